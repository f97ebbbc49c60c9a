#pragma once

// PPD files parsed once per process and shared by the host and every bundle
// it loads: a print dialog opens the printer's PPD in many places (the host's
// printer line and panes, each plug-in), and one parse serves them all.

#include <memory>
#include <string>

#include "platform/system/export.h"

typedef struct ppd_file_s ppd_file_t;

namespace printing {

/// How a shared PPD was read.
enum class PPDReading {
    AsWritten, ///< as libcups reads the file
    Localized, ///< and then localized by libcups (ppdLocalize) for the user's locale
};

/// The PPD file at `path` (in: the file's path), parsed once per process: an
/// open of a file that holds the same bytes as one opened before (by
/// whatever name) returns that parse, a changed file is parsed again, and
/// the last few parses are kept after their last holder lets go. (A file
/// whose device, inode, size and times are as when it was read, and that
/// had not changed for a while then, is not read again to tell.) The result
/// is shared (the parse lives while anyone holds it): holders may set marks
/// (every marker resets them with ppdMarkDefaults first) but must not change
/// texts or options; whoever edits a PPD in place opens its own with
/// ppdOpenFile. Null when libcups cannot open the file; `error` (out, may be
/// null) then receives libcups's reason with its line, else is cleared.
/// Failures are not kept: the next open tries again.
ONDAK_PLATFORM_API std::shared_ptr<ppd_file_t>
OpenSharedPPD(const std::string& path, PPDReading reading = PPDReading::AsWritten, std::string* error = nullptr);

} // namespace printing

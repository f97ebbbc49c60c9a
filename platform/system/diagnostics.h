#pragma once

// The one way the system writes a diagnostic line to standard error.
// Report is for what a user or administrator needs to know (a repaired
// ticket item, a file that could not be read); Trace is for following the
// code and stays silent unless ONDAK_DEBUG is set in the environment. Neither
// may be given a passcode, an accounting code or a fax number.

#include "platform/system/export.h"

namespace diagnostics {

/// One line on standard error: the printf-style text and a line break.
ONDAK_PLATFORM_API void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The same, only when ONDAK_DEBUG is set (to anything but "" or "0").
ONDAK_PLATFORM_API void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Whether Trace writes.
ONDAK_PLATFORM_API bool TracesOn();

} // namespace diagnostics

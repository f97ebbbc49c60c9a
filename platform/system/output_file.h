#pragma once

// The one writer of every file a user names as a command's output (-o,
// --ticket-out, a script's save-png): the rules of WriteOutputFile, and no
// output that is one of the run's own inputs.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/system/export.h"

namespace systemfolders {

/// A file the run reads, with what it is for the messages ("the font").
struct RunInput {
    std::string path;
    std::string role;
};

/// Whether writing `output` would replace one of `inputs`: both name the same
/// existing regular file (same device and inode after links, so a hard link
/// or a symbolic link counts too). The input found goes to `which`. "-", a
/// missing output and inputs that are not regular files never match.
ONDAK_PLATFORM_API bool OutputIsAnInput(const std::string& output, const std::vector<RunInput>& inputs,
                                        const RunInput** which = nullptr);

/// The sentence that refuses `output` because it is `input` (for messages
/// given before anything is written).
ONDAK_PLATFORM_API std::string OutputIsInputMessage(const std::string& output, const RunInput& input);

/// Writes `bytes` to the output `path` as WriteOutputFile does ("-" standard
/// output; a character device or FIFO streamed; a regular file or nothing
/// replaced atomically with at most `mode`; anything else refused), after
/// refusing an output that is one of `inputs` (-EINVAL, nothing written).
/// 0, or a negative errno with `error` naming `path` and the cause.
ONDAK_PLATFORM_API int32_t WriteCommandOutput(const std::string& path, std::string_view bytes, mode_t mode,
                                              const std::vector<RunInput>& inputs, std::string* error);

} // namespace systemfolders

/*
 * Writes a command's output after refusing one that is also an input of the run.
 * WriteCommandOutput checks first and passes the bytes on only when no input matched, so a refusal
 * leaves the file as it was.
 */
#include "platform/system/output_file.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/system/folders.h"

namespace systemfolders {

bool OutputIsAnInput(const std::string& output, const std::vector<RunInput>& inputs, const RunInput** which)
{
    if (output.empty() || output == "-")
        return false;
    struct stat out {};
    if (stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode))
        return false;
    for (const RunInput& input : inputs) {
        struct stat in {};
        // An input that cannot be examined is skipped, not reported.
        if (input.path.empty() || input.path == "-" || stat(input.path.c_str(), &in) != 0 || !S_ISREG(in.st_mode))
            continue;
        // Inode numbers are unique only within one device, so both must agree.
        if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            // Points into the caller's vector, so it is valid only while that vector is unchanged.
            if (which)
                *which = &input;
            return true;
        }
    }
    return false;
}

std::string OutputIsInputMessage(const std::string& output, const RunInput& input)
{
    return output + ": is " + (input.role.empty() ? "one of the files this run reads" : input.role) + " (" +
           input.path + "); nothing written";
}

int32_t WriteCommandOutput(const std::string& path, std::string_view bytes, mode_t mode,
                           const std::vector<RunInput>& inputs, std::string* error)
{
    const RunInput* input = nullptr;
    if (OutputIsAnInput(path, inputs, &input)) {
        if (error)
            *error = OutputIsInputMessage(path, *input);
        return -EINVAL;
    }
    return WriteOutputFile(path, bytes, mode, error);
}

} // namespace systemfolders

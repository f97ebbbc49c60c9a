#pragma once

// Another program run for what it writes: the preview's watermark page
// and a PostScript document turned into PDF.

#include <cstddef>
#include <string>
#include <vector>

namespace host {

struct ChildOutput {
    std::vector<unsigned char> bytes; ///< its standard output (empty unless it ran to the end)
    int spawnError = 0;               ///< errno of a start that failed (ENOENT: no such program)
    bool timedOut = false;            ///< killed at the deadline
    bool tooLarge = false;            ///< killed for writing more than allowed
    int exitStatus = -1;              ///< its exit status; -1 when it did not exit by itself
    bool ok() const { return spawnError == 0 && !timedOut && !tooLarge && exitStatus == 0; }
};

/// Runs `args` (args[0] the program, looked up on PATH when `searchPath`),
/// never through a shell, with standard input and error on /dev/null, and
/// collects its standard output up to `mostBytes`; with `seconds` > 0 it is
/// killed when it has not finished by then.
ChildOutput RunForOutput(std::vector<std::string> args, bool searchPath, size_t mostBytes, int seconds = 0);

} // namespace host

#pragma once

// Runs a program of the build as a user would, in a folder of its own:
// standard input from /dev/null, standard output and error captured.

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int exit = -1; ///< -1 when it could not be started or did not exit
    std::string out;
    std::string err;
};

/// Where the program's standard output goes.
enum class StdoutTo { File, DevFull, Closed };

struct ProgramOptions {
    StdoutTo out = StdoutTo::File;
    bool workInFolder = false;         ///< the folder is also the working folder
    std::vector<std::string> extraEnv; ///< NAME=VALUE entries added last
};

/// Runs `argv` (argv[0] a path) with HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
/// set to `folder`, ONDAK_SYSTEM_ROOT to `folder`/root, PATH=/usr/bin:/bin,
/// and the sanitizers' settings passed on; its output goes to `folder`/.stdout
/// and `folder`/.stderr and is read back.
ProgramRun RunProgram(const std::string& folder, const std::vector<std::string>& argv,
                      const ProgramOptions& options = {});

} // namespace testsupport

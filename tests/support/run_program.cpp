/*
 * Starts a program with posix_spawn, waits for it and hands back its exit code with what it wrote.
 * File actions set up descriptors 0, 1 and 2 in the child alone, so the test process keeps its
 * own, and both output files are read only after the wait. The environment is built from scratch,
 * so of the tester's own settings only the three sanitizer variables get through.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/temp_folder.h"

namespace testsupport {

ProgramRun RunProgram(const std::string& folder, const std::vector<std::string>& argv, const ProgramOptions& options)
{
    ProgramRun r;
    if (argv.empty())
        return r;
    const std::string outPath = folder + "/.stdout", errPath = folder + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they were added, so this change of folder precedes the opens
    // below: a relative `folder` would then be looked up from inside itself.
    if (options.workInFolder)
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.out == StdoutTo::File)
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else if (options.out == StdoutTo::DevFull)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env = {"HOME=" + folder, "XDG_CONFIG_HOME=" + folder, "XDG_DATA_HOME=" + folder,
                                    "ONDAK_SYSTEM_ROOT=" + folder + "/root", "PATH=/usr/bin:/bin"};
    // Sanitizer runs pass their settings (leak suppressions) on.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = getenv(name))
            env.push_back(std::string(name) + "=" + value);
    env.insert(env.end(), options.extraEnv.begin(), options.extraEnv.end());
    std::vector<std::string> args = argv;
    // These point into args and env, so neither vector may change once its pointers are taken.
    std::vector<char*> cargv, cenv;
    for (std::string& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (std::string& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A program killed by a signal keeps exit at -1, but its output is still read back.
    if (WIFEXITED(status))
        r.exit = WEXITSTATUS(status);
    r.out = ReadFileBytes(outPath);
    r.err = ReadFileBytes(errPath);
    return r;
}

} // namespace testsupport

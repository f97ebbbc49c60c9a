/*
 * Runs a program and collects what it writes to standard output, up to a byte limit and an
 * optional time limit. The parent reads a pipe until end of file, a read error or a limit, then
 * kills the child if a limit was hit, and reaps it. A failure to start is reported through
 * spawnError, and bytes are kept only for a result that is ok().
 */
#include "host/child_output.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace host {

// args needs at least the program name, as argv[0] is what gets spawned. With seconds at 0 or less
// there is no deadline.
ChildOutput RunForOutput(std::vector<std::string> args, bool searchPath, size_t mostBytes, int seconds)
{
    ChildOutput result;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // Both pipe ends close on exec; the copy made on standard output does not carry the flag and
    // stays open in the child.
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.spawnError = errno;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                                   : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or read would never report end of file.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        result.spawnError = spawned;
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (seconds > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            pollfd ready{out[0], POLLIN, 0};
            const int polled = left > 0 ? poll(&ready, 1, int(left)) : 0;
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled == 0) {
                result.timedOut = true;
                break;
            }
        }
        unsigned char buffer[65536];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Tested before appending, so exactly mostBytes is accepted and one byte more is too
        // large.
        if (result.bytes.size() + size_t(got) > mostBytes) {
            result.tooLarge = true;
            break;
        }
        result.bytes.insert(result.bytes.end(), buffer, buffer + got);
    }
    close(out[0]);
    // The kill comes before waitpid, which would otherwise wait for a child that may still be
    // running.
    if (result.timedOut || result.tooLarge)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!result.timedOut && !result.tooLarge && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    if (!result.ok())
        result.bytes.clear();
    return result;
}

} // namespace host

// Whole programs from exec: the host's headless main job (the run-example
// command line) against a libcups-only job on the same PPD, time and peak
// memory; and, with a display, the first frame of our dialog window against
// GTK's own print dialog, both taken at the frame clock's after-paint with
// an X round trip (ONDAK_GTK_FIRST_FRAME_FD).
//
// usage: bench_process_start [--pairs N]   (run under scripts/with-xvfb for
//        the window case; without DISPLAY it is left out)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/paired.h"

namespace {

// Times whole child processes in alternating pairs and compares their peak memory. main makes a
// scratch home, then hands RunPairedMeasured one callback per side; each callback starts a fresh
// process through Spawn and returns a Measurement. The headless case runs both programs to exit,
// while the window case, tried when DISPLAY is set, stops at the first frame and kills the
// process. Home() is shared state: main must fill it before anything is spawned, because
// Environment reads it on each call.
const std::string kSource = ONDAK_SOURCE_DIR;
// Must stay below kSource, since globals in one source file are initialized in order of
// definition.
const std::string kPPD = kSource + "/examples/ppd/ondak-c4050-mfp.ppd";
// The scratch home of every program run here.
std::string& Home()
{
    static std::string home;
    return home;
}

// The environment is built from scratch, not inherited, so the caller's settings don't sway the
// timings. A variable not listed here or in extra doesn't reach the child.
std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env = {"HOME=" + Home(),
                                    "XDG_CONFIG_HOME=" + Home() + "/config",
                                    "XDG_DATA_HOME=" + Home() + "/data",
                                    "XDG_CACHE_HOME=" + Home() + "/cache",
                                    "PATH=/usr/bin:/bin",
                                    "NO_AT_BRIDGE=1"};
    if (const char* display = getenv("DISPLAY"))
        env.push_back(std::string("DISPLAY=") + display);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Returns -1 when the process can't be started. argv[0] must be a path, as posix_spawn does not
// search PATH. Both vectors are taken by value because the C arrays need writable char pointers
// that stay valid until the call returns.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int keepFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child finds the pipe at descriptor 3, the number RunToFirstFrame names in the
    // environment. The duplicate loses close-on-exec, so it survives exec while the pipe's
    // original ends don't.
    if (keepFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    std::vector<char*> cargv, cenv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (std::string& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// From spawn to exit; peak resident memory from the kernel's accounting.
bench::Measurement RunToExit(const std::vector<std::string>& argv)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, Environment({}), -1);
    if (pid < 0)
        return {};
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child; RUSAGE_CHILDREN would give the largest of all
    // children reaped so far.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    const auto end = std::chrono::steady_clock::now();
    // A signal or a nonzero exit yields the default Measurement, whose seconds of -1 ends the run
    // of pairs as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {std::chrono::duration<double>(end - start).count(), double(usage.ru_maxrss)};
}

// Reads the peak of a process that is still running, where wait4 can't help yet. For "VmHWM:
// 5120 kB", atof starts after the six-character label, skips the blanks and stops at the unit,
// giving 5120. Without such a line the result is 0, meaning not measured.
double PeakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return atof(line.c_str() + 6);
    return 0;
}

// From spawn to the byte the program writes at its first frame.
bench::Measurement RunToFirstFrame(const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, Environment({"ONDAK_GTK_FIRST_FRAME_FD=3"}), fds[1]);
    // With the parent's write end closed, a child that exits without writing causes end of file:
    // read returns 0 and the measurement fails at once instead of waiting out the 30 seconds.
    close(fds[1]);
    bench::Measurement m;
    if (pid < 0) {
        close(fds[0]);
        return m;
    }
    struct pollfd p = {fds[0], POLLIN, 0};
    char byte = 0;
    if (poll(&p, 1, 30000) == 1 && read(fds[0], &byte, 1) == 1) {
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Read after the clock, so it adds nothing to the time, and before the kill, since a dead
        // process no longer lists its memory.
        m.peakKiB = PeakKiB(pid);
    }
    close(fds[0]);
    // The window would otherwise stay open. Reaping it here also keeps it from running on beside
    // the next measurement.
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return m;
}

// Turns KiB into MiB: medians of 51200 and 20480 print as 50.0, 20.0 and 2.50x. The ratio is 0
// when the floor has no figure.
void PrintMemory(const bench::MeasuredResult& r)
{
    printf("%-44s peak RSS median: ours %.1f MiB, floor/peer %.1f MiB (%.2fx)\n", r.time.label.c_str(),
           r.oursMedianPeakKiB / 1024, r.floorMedianPeakKiB / 1024,
           r.floorMedianPeakKiB > 0 ? r.oursMedianPeakKiB / r.floorMedianPeakKiB : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    // A writable array, because mkdtemp replaces the X characters in place.
    char home[] = "/tmp/ondak-bench-start-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    Home() = home;
    const std::string support = Home() + "/support";
    std::filesystem::create_directories(support);

    const std::vector<std::string> job = {ONDAK_HOST_BINARY,
                                          "--ppd",
                                          kPPD,
                                          "--device-uri",
                                          "lpd://127.0.0.1/print",
                                          "--ticket-in",
                                          kSource + "/examples/tickets/example.plist",
                                          "--script",
                                          kSource + "/examples/scripts/main.script",
                                          "--support-folder",
                                          support,
                                          "--cups-options"};
    // The options form a single argument, since libcups_job parses only argv[2].
    const std::vector<std::string> floorJob = {ONDAK_LIBCUPS_JOB, kPPD, "Duplex=DuplexNoTumble PageSize=A4"};
    std::vector<bench::MeasuredResult> results;
    // Each program starts once as a warm-up and then once per pair, so 16 times by default.
    results.push_back(bench::RunPairedMeasured(
        "headless main job", "ondak-print-dialog --script", [&] { return RunToExit(job); }, "libcups-only job",
        [&] { return RunToExit(floorJob); }, options));

    if (getenv("DISPLAY")) {
        const std::vector<std::string> window = {ONDAK_HOST_BINARY,
                                                 "--gui",
                                                 "--ppd",
                                                 kPPD,
                                                 "--device-uri",
                                                 "lpd://127.0.0.1/print",
                                                 "--ticket-in",
                                                 kSource + "/examples/tickets/example.plist",
                                                 "--support-folder",
                                                 support};
        const std::vector<std::string> peer = {ONDAK_GTK_PRINT_DIALOG};
        results.push_back(bench::RunPairedMeasured(
            "first frame of the window", "ondak-print-dialog --gui", [&] { return RunToFirstFrame(window); },
            "GtkPrintUnixDialog", [&] { return RunToFirstFrame(peer); }, options));
    } else {
        printf("no DISPLAY: the first frame is left out (run under scripts/with-xvfb)\n");
    }

    std::vector<bench::PairedResult> times;
    for (const auto& r : results)
        times.push_back(r.time);
    bench::PrintPaired(times);
    for (const auto& r : results)
        PrintMemory(r);
    // The error code overload doesn't throw, so a failed cleanup leaves the exit status to the
    // results.
    std::error_code ignored;
    std::filesystem::remove_all(Home(), ignored);
    for (const auto& r : results)
        if (r.time.failed)
            return 1;
    return 0;
}

// Type 42 conversion throughput in input bytes per second, beside the peer
// converter ttftotype42 and a floor (plain hexadecimal encoding of the same
// bytes), and the command's peak memory as a multiple of the font size.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/common/paired.h"
#include "watermark/type42.h"

namespace {

const std::string kCommand = ONDAK_TYPE42_COMMAND;
// May be empty: main then leaves out the command pairs and reports 0 for the peer's memory.
const std::string kPeer = ONDAK_TTFTOTYPE42;

// One font in both forms the bench needs: the in-process pairs work on bytes, while the spawned
// commands get only path and read the file themselves.
struct BenchFont {
    std::string label;
    std::string path;
    std::vector<uint8_t> bytes;
};

// Filled once at the start of main and not changed afterwards, so the lambdas may hold references
// to its elements.
std::vector<BenchFont>& Fonts()
{
    static std::vector<BenchFont> fonts;
    return fonts;
}

// A file that cannot be opened gives an empty vector rather than an error; main uses that to leave
// out fonts this machine does not have.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs argv with all output to /dev/null; 0, or -1 when it could not run or
// failed.
long long RunChild(const std::vector<std::string>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The list must end in a null pointer. The pointers before it lead into the strings of argv,
    // which outlive the spawn.
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so argv[0] has to be a path to the program.
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    pid_t waited;
    // A signal can interrupt the wait; giving up there would leave the child unreaped and count a
    // good run as failed.
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

// The peak resident set of `argv` in bytes, measured by this program started
// afresh as a launcher: a child's peak includes whatever its parent held when
// it forked, and this process holds every font.
long long PeakRss(const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // Runs as "--rss-of command args...", which main hands to ReportChildRss; the answer comes
    // back as one decimal number on the pipe.
    std::vector<std::string> launcher = {"/proc/self/exe", "--rss-of"};
    launcher.insert(launcher.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& arg : launcher)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The launcher's standard output becomes the pipe's write end, and it has no use for the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This copy of the write end must go before the read loop. While it is open, read would never
    // report end of file and the loop would hang. After a failed spawn it also makes the loop end
    // at once.
    close(fds[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(fds[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // atoll stops at the newline after the number. A launcher that failed gives -1, so a partial
    // answer is not taken for a measurement.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? atoll(text.c_str()) : -1;
}

// Launcher side: run argv, print its peak resident set in bytes.
int ReportChildRss(char** argv)
{
    pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        // The command's own output must not reach the launcher's standard output, because that is
        // the pipe PeakRss reads the number from.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv);
        // Reached only when execv fails. _exit skips the stdio flushing and exit handlers
        // inherited from the launcher, and the non-zero status makes the launcher report failure.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, where getrusage would sum up all children waited
    // for.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    // Linux counts ru_maxrss in KiB: 5120 becomes 5242880 bytes.
    printf("%lld\n", (long long)usage.ru_maxrss * 1024);
    return 0;
}

// The output vector starts empty on each run, so growing it is part of the time measured.
bool Library(const BenchFont& font)
{
    std::vector<uint8_t> out;
    const int32_t status = convertTTFtoPS42(font.bytes.data(), font.bytes.size(), "Bench", out);
    benchmark::DoNotOptimize(out.data());
    return status == kType42NoErr;
}

// The floor: the font as plain hexadecimal, what a Type 42 program is mostly.
bool HexFloor(const BenchFont& font)
{
    static const char* digits = "0123456789ABCDEF";
    // Two digits for each byte, allocated up front. The byte 0x4F gives index 4 from the high half
    // and 15 from the low half, written as "4F".
    std::vector<uint8_t> out(2 * font.bytes.size());
    uint8_t* o = out.data();
    for (uint8_t b : font.bytes) {
        *o++ = uint8_t(digits[b >> 4]);
        *o++ = uint8_t(digits[b & 15]);
    }
    benchmark::DoNotOptimize(out.data());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before any font is read: the launcher must stay small, or its own memory would
    // show up in the child's peak.
    if (argc >= 3 && std::string(argv[1]) == "--rss-of")
        return ReportChildRss(argv + 2);
    const char* fonts[][2] = {
        {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"LiberationSans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
        {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
        {"NanumGothic", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
        {"DroidSansFallback", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"},
    };
    Fonts().reserve(std::size(fonts));
    for (auto& f : fonts) {
        std::vector<uint8_t> bytes = ReadFile(f[1]);
        if (!bytes.empty())
            Fonts().push_back(BenchFont{f[0], f[1], std::move(bytes)});
    }
    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    const bool havePeer = !kPeer.empty() && access(kPeer.c_str(), X_OK) == 0;
    std::vector<bench::PairedResult> results;
    for (const BenchFont& font : Fonts()) {
        results.push_back(bench::RunPaired("in process/" + font.label,
                                           {"convertTTFtoPS42", [&font] { return Library(font); }},
                                           {"hexadecimal floor", [&font] { return HexFloor(font); }}, options));
        if (havePeer) {
            // Both argument lists are built outside the lambdas, so a timed run does not include
            // putting them together. Both commands write to /dev/null, which keeps disk writes out
            // of the comparison.
            const std::vector<std::string> ours = {kCommand, font.path, "Bench", "-o", "/dev/null"};
            const std::vector<std::string> peer = {kPeer, font.path, "/dev/null"};
            results.push_back(bench::RunPaired("command/" + font.label,
                                               {"ondak-type42", [&ours] { return RunChild(ours) >= 0; }},
                                               {"ttftotype42", [&peer] { return RunChild(peer) >= 0; }}, options));
        }
    }
    printf("Type 42 conversion of whole fonts\n");
    bench::PrintPaired(results);

    // The command's fixed cost: its resident set when it converts nothing.
    const long long baseline = PeakRss({kCommand, "--help"});
    printf("\n%-18s %9s %12s %12s %8s %8s\n", "font", "size KiB", "ours MiB", "peer MiB", "rss x", "net x");
    for (const BenchFont& font : Fonts()) {
        // Never zero, since empty fonts were dropped while loading, so the divisions below are
        // defined.
        const double size = double(font.bytes.size()), mib = 1024.0 * 1024.0;
        const long long ours = PeakRss({kCommand, font.path, "Bench", "-o", "/dev/null"});
        const long long peer = havePeer ? PeakRss({kPeer, font.path, "/dev/null"}) : 0;
        // For a 1 MiB font, a peak of 5 MiB and a baseline of 3 MiB give 5.00 for rss x and 2.00
        // for net x. Without a usable baseline, net x is printed as 0.
        printf("%-18s %9.0f %12.1f %12.1f %8.2f %8.2f\n", font.label.c_str(), size / 1024, double(ours) / mib,
               double(peer) / mib, double(ours) / size, baseline > 0 ? double(ours - baseline) / size : 0.0);
    }
    printf("rss x: the command's peak resident set / font size; net x: the same less its resident set for --help "
           "(%.1f MiB)\n",
           double(baseline) / (1024.0 * 1024.0));
    return 0;
}

// Every command writes its output the same way: "-" is standard output, a
// FIFO or character device is written as a stream and stays what it is, a
// symbolic link is replaced (never written through), and an output that is
// one of the run's inputs is refused with the input left whole.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/canvas.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/watermark/type42_sfnt_writer.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

const std::string kSource = ONDAK_SOURCE_DIR;

struct RunResult {
    int exit = -1;
    std::string out, err;
};

// Runs `argv` in `dir` (its working folder, HOME and XDG folders), stdout and
// stderr captured.
RunResult RunIn(const TempFolder& dir, const std::vector<std::string>& argv)
{
    testsupport::ProgramOptions options;
    options.workInFolder = true;
    const testsupport::ProgramRun run = testsupport::RunProgram(dir.path(), argv, options);
    return {run.exit, run.out, run.err};
}

mode_t ModeOf(const std::string& path, bool follow = true)
{
    struct stat st {};
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return 0;
    return st.st_mode;
}

std::string SmallPNG()
{
    graphics::ImageCanvas canvas(8, 8);
    std::vector<unsigned char> bytes;
    canvas.encodePNG(&bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string FaxTickets()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
           "<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict>"
           "<key>com.ondak.print.FaxOptions</key><dict><key>Value</key><dict>"
           "<key>CoverSheet</key><true/><key>Notes</key><string>Hello</string></dict></dict>"
           "</dict></dict></dict></dict></plist>\n";
}

// One command: how to run it with an output, what its output starts with,
// and how to run it with one of its own inputs as the output.
struct Command {
    const char* name;
    std::string magic;
    // Writes its inputs into `dir`; the arguments that write to `output`.
    std::function<std::vector<std::string>(const TempFolder& dir, const std::string& output)> args;
    // The arguments whose output is one of the run's inputs, and that input.
    std::function<std::vector<std::string>(const TempFolder& dir, std::string* input)> selfArgs;
};

std::vector<Command> Commands()
{
    const auto font = [](const TempFolder& dir) {
        const type42test::Bytes bytes = type42test::MakeFont({8, 12}).build();
        return dir.write("font.ttf", std::string(bytes.begin(), bytes.end()));
    };
    const auto hostScript = [](const TempFolder& dir, const std::string& output) {
        const std::string script = dir.write("png.script", "save-png \"" + output + "\"\n");
        return std::vector<std::string>{ONDAK_HOST_BINARY,
                                        "--ppd",
                                        kSource + "/examples/ppd/ondak-c4050-mfp.ppd",
                                        "--device-uri",
                                        "lpd://192.0.2.1/print",
                                        "--ticket-out",
                                        dir.file("tickets.plist"),
                                        "--script",
                                        script};
    };
    return {
        {"ondak-type42", "%!PS-TrueTypeFont",
         [font](const TempFolder& d, const std::string& out) {
             return std::vector<std::string>{ONDAK_TYPE42_COMMAND, font(d), "F", "-o", out};
         },
         [font](const TempFolder& d, std::string* input) {
             *input = font(d);
             return std::vector<std::string>{ONDAK_TYPE42_COMMAND, *input, "F", "-o", *input};
         }},
        {"ondak-watermark", "\x89PNG",
         [](const TempFolder&, const std::string& out) {
             return std::vector<std::string>{ONDAK_WATERMARK_COMMAND, "--text", "Draft", "--format", "png",
                                             "--resolution",          "18",     "-o",    out};
         },
         [](const TempFolder& d, std::string* input) {
             *input = d.write("picture.png", SmallPNG());
             return std::vector<std::string>{ONDAK_WATERMARK_COMMAND, "--picture", *input, "-o", *input};
         }},
        {"ondak-fax-cover", "%PDF-",
         [](const TempFolder& d, const std::string& out) {
             return std::vector<std::string>{ONDAK_FAX_COVER_COMMAND, "-o", out, d.write("fax.plist", FaxTickets())};
         },
         [](const TempFolder& d, std::string* input) {
             *input = d.write("fax.plist", FaxTickets());
             return std::vector<std::string>{ONDAK_FAX_COVER_COMMAND, "-o", *input, *input};
         }},
        {"ondak-print-dialog save-png", "\x89PNG", hostScript,
         [hostScript](const TempFolder& d, std::string* input) {
             // The script itself is one of the run's inputs.
             *input = d.file("png.script");
             return hostScript(d, *input);
         }},
    };
}

TEST(CommandOutput, DashIsStandardOutput)
{
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const RunResult r = RunIn(dir, c.args(dir, "-"));
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(0u, r.out.find(c.magic)) << r.out.substr(0, 40);
        EXPECT_NE(0, access(dir.file("-").c_str(), F_OK)) << "a file named \"-\" was written";
    }
}

TEST(CommandOutput, AFifoIsWrittenAsAStreamAndStaysAFifo)
{
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const std::string fifo = dir.file("pipe");
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        // The read end is open before the command runs, so it never waits for
        // a writer that will not come (a command that replaces the FIFO); the
        // test ends it once the command has exited.
        const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(readEnd, 0);
        int stop[2];
        ASSERT_EQ(0, pipe(stop));
        std::string received;
        std::thread reader([&] {
            char buf[65536];
            for (;;) {
                pollfd fds[2] = {{readEnd, POLLIN, 0}, {stop[0], POLLIN, 0}};
                poll(fds, 2, -1);
                ssize_t n;
                while ((n = read(readEnd, buf, sizeof buf)) > 0)
                    received.append(buf, size_t(n));
                // The writer closed its end (poll says so only after a writer
                // came), or the command is over.
                if ((fds[0].revents & POLLHUP) || fds[1].revents)
                    return;
            }
        });
        const RunResult r = RunIn(dir, c.args(dir, fifo));
        if (write(stop[1], "x", 1) != 1) {}
        reader.join();
        close(readEnd);
        close(stop[0]);
        close(stop[1]);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_TRUE(S_ISFIFO(ModeOf(fifo, false)));
        EXPECT_EQ(0u, received.find(c.magic)) << received.substr(0, 40);
    }
}

TEST(CommandOutput, ACharacterDeviceIsWrittenAsAStreamAndStaysADevice)
{
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        // As root a null device of our own, inside the folder: an output is
        // never pointed at the machine's /dev. Others cannot replace /dev/null
        // and use a link to it.
        const std::string device = dir.file("null");
        if (geteuid() == 0)
            ASSERT_EQ(0, mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3))) << strerror(errno);
        else
            ASSERT_EQ(0, symlink("/dev/null", device.c_str()));
        const RunResult r = RunIn(dir, c.args(dir, device));
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_TRUE(S_ISCHR(ModeOf(device))) << "the device was replaced";
    }
}

TEST(CommandOutput, ALinkIsReplacedNeverWrittenThrough)
{
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const std::string victim = dir.write("victim", "precious");
        const std::string link = dir.file("out.link");
        ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
        const RunResult r = RunIn(dir, c.args(dir, link));
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ("precious", ReadFileBytes(victim));
        EXPECT_TRUE(S_ISREG(ModeOf(link, false))) << "the link is still there";
        EXPECT_EQ(0u, ReadFileBytes(link).find(c.magic));
    }
}

TEST(CommandOutput, AnOutputThatIsOneOfTheInputsIsRefused)
{
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        std::string input;
        const std::vector<std::string> argv = c.selfArgs(dir, &input);
        const std::string before = ReadFileBytes(input);
        ASSERT_FALSE(before.empty());
        const RunResult r = RunIn(dir, argv);
        EXPECT_NE(0, r.exit) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("nothing written")) << r.err;
        EXPECT_EQ(before, ReadFileBytes(input)) << "the input was overwritten";
    }
}

// A folder or socket is refused by every command (the host's own test covers
// --ticket-out); here a folder, for the commands that used to replace it.
TEST(CommandOutput, AFolderIsRefusedAndLeftAlone)
{
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const std::string folder = dir.file("folder");
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        const RunResult r = RunIn(dir, c.args(dir, folder));
        EXPECT_NE(0, r.exit);
        EXPECT_NE(std::string::npos, r.err.find("is a folder; nothing written")) << r.err;
        EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
    }
}

} // namespace

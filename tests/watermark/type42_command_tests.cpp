// The ondak-type42 command: arguments, default font name, output and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "tests/watermark/type42_process.h"
#include "tests/watermark/type42_sfnt_writer.h"
#include "watermark/type42.h"

using namespace type42test;

namespace {

// Runs the built command as a child process on small fonts made in memory and checks its exit
// status, its output streams and the files it leaves. The expected program text comes from calling
// the converter in this process, so the tests compare the command's own handling of names,
// arguments and files with the library's bytes. The statuses expected are 0 for success, 1 for a
// font or file that is refused and 2 for wrong usage. Runs go through RunProgram, except the
// full-disk case, which needs a limit set inside the child before it starts the command.
const std::string kCommand = ONDAK_TYPE42_COMMAND;

class Type42Command : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with a folder that
    // was not made.
    void SetUp() override { ASSERT_TRUE(dir.ok()); }

    // Writes `font` into the temporary folder and returns its path.
    std::string Save(const Bytes& font, const std::string& name = "font.ttf")
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, font.data(), font.size()));
        return path;
    }

    // MakeFont leaves the 'name' table without records, so it is replaced by one with a single
    // name ID 6 (PostScript name) record for Windows, Unicode, US English. For u"Sample-Bold" that
    // is 6 + 12 + 22 = 40 bytes.
    static Bytes NamedFont(const std::u16string& postScriptName)
    {
        SfntWriter w = MakeFont({8, 12});
        w.find("name")->data = MakeName({{3, 1, 0x409, 6, Utf16BE(postScriptName)}});
        return w.build();
    }

    // Converts in this process to get the exact bytes that the command should write for the same
    // font and name.
    static std::string Library(const Bytes& font, const std::string& name)
    {
        std::vector<uint8_t> out;
        EXPECT_EQ(convertTTFtoPS42(font.data(), font.size(), name, out), kType42NoErr);
        return std::string(out.begin(), out.end());
    }

    // Each test gets its own fixture object and so its own folder. Runs within one test reuse the
    // same capture files there, which are truncated at each start.
    TempDir dir;
};

TEST_F(Type42Command, HelpGoesToStdout)
{
    for (const char* flag : {"--help", "-h"}) {
        RunResult r = RunProgram({kCommand, flag}, dir);
        EXPECT_EQ(r.exitCode, 0);
        // With a start position of 0, rfind can match only at index 0, so this tests that the
        // output begins with the usage line.
        EXPECT_EQ(r.out.rfind("Usage: ondak-type42 [-o FILE] FONT.ttf [FONTNAME]\n", 0), 0u);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Type42Command, DefaultNameComesFromTheNameTable)
{
    Bytes font = NamedFont(u"Sample-Bold");
    RunResult r = RunProgram({kCommand, Save(font)}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Library(font, "Sample-Bold"));
}

TEST_F(Type42Command, GivenNameAndOutputFile)
{
    Bytes font = NamedFont(u"Sample-Bold");
    std::string output = dir.file("out.t42");
    // The name on the command line wins over "Sample-Bold" in the font, and with -o nothing goes
    // to stdout.
    RunResult r = RunProgram({kCommand, "-o", output, Save(font), "Other"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadText(output), Library(font, "Other"));
}

TEST_F(Type42Command, RefusedFontsExitWithTheReason)
{
    // Each font has one defect. This one gets a valid name record, so that the refusal can come
    // from the magic number and not from a missing name.
    HeadSpec badMagic;
    badMagic.magic = 1;
    SfntWriter badMagicFont = MakeFont({4}, badMagic);
    badMagicFont.find("name")->data = MakeName({{3, 1, 0x409, 6, Utf16BE(u"N")}});
    SfntWriter nameFormat1 = MakeFont();
    nameFormat1.find("name")->data = MakeName({{3, 1, 0x409, 6, Utf16BE(u"N")}}, 1);
    const struct {
        const char* what;
        Bytes font;
        std::vector<std::string> messages;
    } cases[] = {
        {"bad magic", badMagicFont.build(), {": not converted: bad magic number in the 'head' table"}},
        {"name format", nameFormat1.build(), {": not converted: 'name' table format is not 0"}},
        {"no PostScript name", MakeFont().build(), {": no PostScript name in the 'name' table; give FONTNAME"}},
    };
    // The cases share one output path, so a file left by one case would also fail the existence
    // check of those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output = dir.file("refused.t42");
        RunResult r = RunProgram({kCommand, "-o", output, Save(c.font)}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        for (const std::string& message : c.messages)
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // The converter's own diagnostics stay out of the command's messages.
        EXPECT_EQ(r.err.find("DEBUG:"), std::string::npos) << r.err;
        // A single newline means the reason is given as one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(Type42Command, UnreadableFileAndUsageErrors)
{
    // A font name is given, so a missing name cannot be the cause of the failure.
    RunResult missing = RunProgram({kCommand, dir.file("absent.ttf"), "F"}, dir);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read " + dir.file("absent.ttf")), std::string::npos);

    // In turn: no font, one operand too many, an unknown option, and -o without its file. Status 2
    // rather than 1 for fonts that are never created shows that the arguments are judged first.
    const std::vector<std::vector<std::string>> usage = {
        {kCommand}, {kCommand, "a.ttf", "Name", "extra"}, {kCommand, "-x", "a.ttf"}, {kCommand, "a.ttf", "-o"}};
    for (const auto& argv : usage) {
        RunResult r = RunProgram(argv, dir);
        EXPECT_EQ(r.exitCode, 2) << argv.size();
        EXPECT_NE(r.err.find("Usage: ondak-type42"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

// A run under a file-size limit (a full disk as far as the program is
// concerned); stderr is captured.
RunResult RunWithSizeLimit(const std::vector<std::string>& argv, const TempDir& dir, rlim_t limit)
{
    // Uses fork and execv because the limit has to be set in the child alone; set in the test
    // process, it would also cap the files the tests write. Stdout is not captured, so `out` stays
    // empty.
    RunResult result;
    const std::string errPath = dir.file(".limited-stderr");
    pid_t pid = fork();
    if (pid == 0) {
        // By default this signal kills a process that writes past the limit. Ignored, which lasts
        // across execv, the write fails with an error that the command can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {
            limit, limit
        };
        // The limit also lasts across execv and covers the stderr file too, so the message itself
        // has to fit within it.
        setrlimit(RLIMIT_FSIZE, &rl);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit leaves the exit handlers and buffered output copied
        // from the parent alone.
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.err = ReadText(errPath);
    return result;
}

// Lists hidden names as well, which matters because the temporary files looked for begin with a
// dot.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Type42Command, OutputFileIsReplacedWholeOrLeftAsItWas)
{
    Bytes font = NamedFont(u"Sample-Bold");
    const std::string fontPath = Save(font);
    const std::string program = Library(font, "Sample-Bold");

    // A full disk (the size limit): the old file stays whole, nothing is left.
    const std::string output = dir.file("kept.t42");
    WriteBytes(output, "old program", 11);
    constexpr rlim_t kLimit = 400; // room for the message, not for the program
    // If the program fitted within the limit, the write would succeed and the case would prove
    // nothing.
    ASSERT_GT(program.size(), kLimit);
    RunResult full = RunWithSizeLimit({kCommand, "-o", output, fontPath}, dir, kLimit);
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_NE(full.err.find("left as it was"), std::string::npos) << full.err;
    EXPECT_EQ(ReadText(output), "old program");
    for (const std::string& name : Entries(dir.path()))
        EXPECT_EQ(name.find(".kept.t42."), std::string::npos) << "temporary file left: " << name;

    // A link at the name is replaced; its target is never written through.
    const std::string target = dir.file("target.txt");
    WriteBytes(target, "target", 6);
    const std::string link = dir.file("link.t42");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    RunResult linked = RunProgram({kCommand, "-o", link, fontPath}, dir);
    EXPECT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_EQ(ReadText(target), "target");
    struct stat st {};
    // lstat looks at the name itself; stat would follow a surviving link and report its regular
    // target.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadText(link), program);
}

TEST_F(Type42Command, OutputThatIsNoRegularFile)
{
    Bytes font = NamedFont(u"Sample-Bold");
    const std::string fontPath = Save(font);
    const std::string program = Library(font, "Sample-Bold");

    // A FIFO is written as a stream and stays a FIFO.
    const std::string fifo = dir.file("pipe.t42");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until the other end is opened too, so the reader has to run beside the
    // command.
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        char buf[4096];
        // read returns 0 once the writer has closed its end, which ends the loop.
        for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
            received.append(buf, size_t(n));
        if (fd >= 0)
            close(fd);
    });
    RunResult piped = RunProgram({kCommand, "-o", fifo, fontPath}, dir);
    // The thread appends to `received`, so it must have finished before the string is compared.
    reader.join();
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(received, program);
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A folder is refused and left alone.
    const std::string folder = dir.file("folder.t42");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    RunResult refused = RunProgram({kCommand, "-o", folder, fontPath}, dir);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is a folder; nothing written"), std::string::npos) << refused.err;
    // Also catches a temporary file left inside the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(Type42Command, FontThatIsAFifoIsRefusedWithoutWaiting)
{
    const std::string fifo = dir.file("font.ttf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nothing ever opens the FIFO for writing, so a plain blocking open in the command would hang,
    // and RunProgram has no timeout.
    RunResult r = RunProgram({kCommand, fifo, "Name"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read " + fifo + ": not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace

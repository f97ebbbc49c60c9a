// The choices --print and --print-options carry: only PPD choice names and
// custom values within the PPD's limits, and an lp line a shell reads as the
// words it shows.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

const std::string kPPD = std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd";

struct HostRun {
    int exit = -1;
    std::string out, err;
};

// The fixed arguments come first and the caller's follow them, so a test passes only its ticket,
// document and print options. Standard output and standard error come back apart, because the
// tests look for the lp line in the first and for complaints in the second.
HostRun RunHost(const TempFolder& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {ONDAK_HOST_BINARY,           "--ppd",  kPPD, "--device-uri",
                                     "ipp://192.0.2.1/ipp/print", "--batch"};
    argv.insert(argv.end(), args.begin(), args.end());
    const testsupport::ProgramRun run = testsupport::RunProgram(dir.path(), argv);
    return {run.exit, run.out, run.err};
}

// Puts one choice under PPDDictionary and leaves Items empty. Line breaks and spaces in the choice
// pass through unchanged, which the test of malformed names relies on. The keyword is not escaped,
// so it must hold no XML special characters.
std::string TicketSet(const std::string& keyword, const std::string& choice)
{
    std::string escaped;
    // The std::string in the last branch gives the whole conditional one type; a bare char would
    // not combine with the literals.
    for (char c : choice)
        escaped += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
           "<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict/>"
           "<key>PPDDictionary</key><dict><key>" +
           keyword + "</key><string>" + escaped + "</string></dict></dict></dict></dict></plist>\n";
}

// The words a POSIX shell makes of the lp line (its first line), one per
// element; the shell runs in `dir` and runs nothing but printf.
std::vector<std::string> ShellWords(const TempFolder& dir, const std::string& out)
{
    // Without a line break, find gives npos and substr takes the whole output.
    const std::string line = out.substr(0, out.find('\n'));
    if (line.rfind("lp ", 0) != 0)
        return {};
    // "set --" turns the words into positional parameters, so none is taken as a command name,
    // though an unquoted substitution would still run. printf reuses its format for each parameter
    // and ends each with byte 036, so words holding spaces or line breaks stay whole.
    const std::string script = dir.write(".words.sh", "set -- " + line.substr(3) + "\nprintf '%s\\036' \"$@\"\n");
    const std::string command = "cd '" + dir.path() + "' && /bin/sh '" + script + "' > .words";
    if (system(command.c_str()) != 0)
        return {};
    std::vector<std::string> words;
    const std::string text = ReadFileBytes(dir.file(".words"));
    // Each separator closes a word: "a", 036, "b", 036 gives "a" and "b", and the search from the
    // end then stops the loop. Empty words are kept.
    for (size_t at = 0, end; (end = text.find('\036', at)) != std::string::npos; at = end + 1)
        words.push_back(text.substr(at, end - at));
    return words;
}

TEST(PrintOptions, CustomValuesAreNumbersWithinThePPDsLimits)
{
    // The example PPD allows custom sizes from 252x360 to 907x1368 points.
    struct Case {
        const char* choice;
        bool sent;
        const char* says; // on stderr when left out
    };
    // At 72 points to the inch, 5x7in is 360x504 points, inside the limits. The 0x cases show that
    // hexadecimal is not accepted: 0x1p9 read as a hexadecimal float would be 512, a width within
    // the limits, yet the expected complaint is about the unit.
    const Case cases[] = {
        {"Custom.300x500", true, ""},
        {"Custom.5x7in", true, ""},
        {"Custom.100x150mm", true, ""},
        {"Custom.-5x500", false, "is not a custom size"},
        {"Custom.1e9x500", false, "is not a custom size"},
        {"Custom.nanxnan", false, "is not a custom size"},
        {"Custom.infx500", false, "is not a custom size"},
        {"Custom.0x10000", false, "is outside the PPD's limits"},
        {"Custom.99999999x500", false, "is outside the PPD's limits"},
        {"Custom.100x100", false, "is outside the PPD's limits"},
        {"Custom.300x500furlong", false, "has an unknown unit"},
        {"Custom.0x1p9x500", false, "has an unknown unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const std::string tickets = dir.write("in.plist", TicketSet("PageSize", c.choice));
        const std::string document = dir.write("doc.pdf", "%PDF-1.4\n%%EOF\n");
        const HostRun r = RunHost(dir, {"--ticket-in", tickets, "--ticket-out", dir.file("out.plist"), "--print",
                                        document, "--print-options"});
        EXPECT_EQ(0, r.exit) << r.err;
        const std::vector<std::string> words = ShellWords(dir, r.out);
        // Without this check, a missing lp line would pass for an option rightly left out.
        ASSERT_FALSE(words.empty()) << r.out;
        const std::string option = std::string("PageSize=") + c.choice;
        bool found = false;
        for (const std::string& w : words)
            found = found || w == option;
        EXPECT_EQ(c.sent, found) << r.out;
        if (!c.sent) {
            EXPECT_NE(std::string::npos, r.err.find(option + " " + c.says)) << r.err;
            EXPECT_NE(std::string::npos, r.err.find("left out of the job")) << r.err;
            // No other size may stand in for the rejected one, so the keyword itself must be
            // absent.
            EXPECT_EQ(std::string::npos, r.out.find("PageSize=")) << r.out;
        }
    }
}

TEST(PrintOptions, AChoiceThatIsNoPPDNameStopsTheJob)
{
    // The first and last values start like a custom size, so a check of the prefix alone would let
    // them through.
    for (const char* choice : {"Custom.1x1\nrm -rf ~", "A4\nsides=two-sided-long-edge", "Custom.1 x1"}) {
        SCOPED_TRACE(choice);
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const std::string tickets = dir.write("in.plist", TicketSet("PageSize", choice));
        const std::string document = dir.write("doc.pdf", "%PDF-1.4\n%%EOF\n");
        const HostRun r = RunHost(dir, {"--ticket-in", tickets, "--ticket-out", dir.file("out.plist"), "--print",
                                        document, "--print-options"});
        // Unlike a custom size outside the limits, which is dropped with exit status 0, such a
        // choice ends the run before an lp line is written.
        EXPECT_EQ(1, r.exit) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("a PPD choice that is no PPD name (keyword \"PageSize\")")) << r.err;
        EXPECT_EQ(std::string::npos, r.out.find("lp ")) << r.out;
        EXPECT_EQ(std::string::npos, r.err.find("rm -rf")) << "the choice was shown: " << r.err;
    }
}

TEST(PrintOptions, TheLpLineIsOneShellWordPerArgument)
{
    TempFolder dir;
    ASSERT_TRUE(dir.ok());
    // A document name a shell would otherwise split, expand and run.
    const std::string name = "it's $(touch injected) `touch injected` a;b.pdf";
    const std::string document = dir.write(name, "%PDF-1.4\n%%EOF\n");
    const std::string tickets = dir.write("in.plist", TicketSet("PageSize", "A4"));
    const HostRun r = RunHost(
        dir, {"--ticket-in", tickets, "--ticket-out", dir.file("out.plist"), "--print", document, "--print-options"});
    ASSERT_EQ(0, r.exit) << r.err;
    const std::vector<std::string> words = ShellWords(dir, r.out);
    // The least expected is -o, its value, "--" and the document; this also keeps the index size()
    // - 2 below from wrapping.
    ASSERT_GE(words.size(), 4u) << r.out;
    EXPECT_EQ(document, words.back()) << r.out;
    EXPECT_EQ("--", words[words.size() - 2]) << r.out;
    bool option = false;
    for (size_t i = 0; i + 1 < words.size(); ++i)
        option = option || (words[i] == "-o" && words[i + 1] == "PageSize=A4");
    EXPECT_TRUE(option) << r.out;
    // ShellWords ran the line inside this folder, so a substitution that escaped its quoting would
    // have left the file here. The check means something only after that call.
    EXPECT_NE(0, access(dir.file("injected").c_str(), F_OK)) << "the shell ran a command of the lp line";
}

} // namespace

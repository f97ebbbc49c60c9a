// ondak-print-dialog as a command: what it writes, what it refuses to read,
// and what it keeps off standard error, run as a user runs it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/watermark/type42_process.h"

namespace {

using type42test::ReadText;
using type42test::TempDir;

// Runs the host program as a child process and judges it from outside: by its exit status, its two
// output streams and the files it leaves. Each test fills a temporary folder with tickets, scripts
// or PPDs, hands their paths to RunHost(), which adds the example printer and batch mode, and then
// looks at the HostRun it gets back. TicketSet() and TicketWithItem() write the input tickets,
// while OptionLines() and LoadedLibraries() pick the interesting lines out of the output and the
// loader's log. Most checks on a refusal look at both the reason given and what was, or was not,
// written.
const std::string kSource = ONDAK_SOURCE_DIR;
const std::string kPPD = kSource + "/examples/ppd/ondak-c4050-mfp.ppd";

// `ppdEntries` goes in as it stands, without escaping, so it must be well-formed pairs of key and
// string. They land in the print settings ticket's PPDDictionary, where the host finds the PPD
// choices.
std::string TicketSet(const std::string& ppdEntries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
           "<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict/>"
           "<key>PPDDictionary</key><dict>" +
           ppdEntries + "</dict></dict></dict></dict></plist>\n";
}

void WriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the function returns. An existing file is emptied first.
    std::ofstream(path, std::ios::binary) << text;
}

struct HostRun {
    int exit = -1;
    std::string out;
    std::string err;
};

// Where the host's standard output goes.
enum class Stdout { File, DevFull, Closed };

// Runs the host in batch mode on the example printer with `args` added, in
// `dir` (HOME and the XDG folders inside it).
HostRun RunHost(const TempDir& dir, std::vector<std::string> args, Stdout where = Stdout::File,
                std::vector<std::string> extraEnv = {})
{
    std::vector<std::string> argv = {ONDAK_HOST_BINARY, "--ppd", kPPD, "--device-uri", "lpd://192.0.2.1/print"};
    // The test's arguments follow the default ones, so a second "--ppd" comes after the example
    // printer's; the tests that bring a PPD of their own count on the later one being used.
    argv.insert(argv.end(), args.begin(), args.end());
    // A script drives the run by itself; without one the host is told to run in batch mode, as it
    // would otherwise open its window.
    if (std::find(args.begin(), args.end(), "--script") == args.end())
        argv.push_back("--batch");
    testsupport::ProgramOptions options;
    options.out = where == Stdout::File      ? testsupport::StdoutTo::File
                  : where == Stdout::DevFull ? testsupport::StdoutTo::DevFull
                                             : testsupport::StdoutTo::Closed;
    options.extraEnv = std::move(extraEnv);
    const testsupport::ProgramRun run = testsupport::RunProgram(dir.path(), argv, options);
    return {run.exit, run.out, run.err};
}

mode_t ModeOf(const std::string& path, bool follow = true)
{
    struct stat st {};
    // A missing file gives 0, which none of the S_IS... tests accepts, so callers need no check of
    // their own. With `follow` false a link is reported as a link and not as what it points to.
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return 0;
    return st.st_mode;
}

// ---- What a run loads ----------------------------------------------------------

// The libraries the dynamic loader initialised in a run, from its own log.
std::string LoadedLibraries(const TempDir& dir, const std::string& prefix)
{
    std::string all;
    // The loader adds the process number to the name it is given and writes one file for each
    // process, so the logs are found by how their names begin, and programs the host starts are
    // counted too.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            for (std::istringstream lines(ReadText(entry.path().string())); lines;) {
                std::string line;
                std::getline(lines, line);
                // The log also tells of libraries that were searched for. The line about the
                // initialiser is written for those really loaded.
                if (line.find("calling init:") != std::string::npos)
                    all += line + "\n";
            }
    return all;
}

TEST(HostLibraries, RunsWithoutAWindowLoadNeitherWindowNorAddressBookLibraries)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"batch", {"--cups-options"}},
        {"script", {"--script", kSource + "/examples/scripts/main.script", "--cups-options"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string prefix = std::string("ld-") + c.what;
        // LD_DEBUG makes the dynamic loader log its work, and LD_DEBUG_OUTPUT sends the log to a
        // file, so that it does not mix with the host's standard error.
        const HostRun r = RunHost(dir, c.args, Stdout::File, {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + dir.file(prefix)});
        ASSERT_EQ(r.exit, 0) << r.err;
        // The names are searched for as parts of the log's lines, so "libpoppler" covers every
        // library whose name begins that way.
        const std::string loaded = LoadedLibraries(dir, prefix);
        // The log is there: the pane's own bundle was initialised.
        ASSERT_NE(loaded.find("OndakFeatures.so"), std::string::npos) << loaded;
        // Nor the address book's stack, the PDF reader, the font subsetter
        // (no text watermark) or gdk-pixbuf (the pane's own pictures at
        // start-up are PNG files cairo reads): these runs use none of them.
        for (const char* unused : {"libgtk-3.so", "libgdk-3.so", "libatk-1.0.so", "libondak-gtk-presenter.so",
                                   "libebook-contacts-1.2.so", "libsoup-3.0.so", "libsecret-1.so", "libpoppler",
                                   "libharfbuzz-subset.so", "libgdk_pixbuf-2.0.so", "libjpeg.so"})
            EXPECT_EQ(loaded.find(unused), std::string::npos) << unused << " loaded:\n" << loaded;
    }
}

// ---- Output -------------------------------------------------------------------

TEST(HostOutput, TicketsReplaceOnlyARegularFileOrNothing)
{
    struct Case {
        const char* what;
        // Makes the target in the folder; returns its path.
        std::string (*make)(const TempDir&);
        int exit;
        const char* stderrText;                 // empty: none expected
        bool (*stillThere)(const std::string&); // the target afterwards
    };
    const Case cases[] = {
        {"nothing there", [](const TempDir& d) { return d.file("new.plist"); }, 0, "",
         [](const std::string& p) { return S_ISREG(ModeOf(p)) && (ModeOf(p) & 07777) == 0600; }},
        {"a readable regular file",
         [](const TempDir& d) {
             WriteText(d.file("old.plist"), "old");
             // Readable by everyone on purpose: the check afterwards wants 0600, so the new
             // tickets must not take over the old file's mode.
             chmod(d.file("old.plist").c_str(), 0644);
             return d.file("old.plist");
         },
         0, "", [](const std::string& p) { return S_ISREG(ModeOf(p)) && (ModeOf(p) & 07777) == 0600; }},
        {"a link to a character device",
         [](const TempDir& d) {
             // The tickets must go through the link to the device. Had the host put a new file in
             // its place, the link itself, which ModeOf() looks at with `follow` false, would be
             // gone.
             symlink("/dev/null", d.file("null").c_str());
             return d.file("null");
         },
         0, "", [](const std::string& p) { return S_ISLNK(ModeOf(p, false)) && S_ISCHR(ModeOf("/dev/null")); }},
        {"a folder",
         [](const TempDir& d) {
             mkdir(d.file("folder").c_str(), 0755);
             return d.file("folder");
         },
         1, "is a folder; nothing written", [](const std::string& p) { return S_ISDIR(ModeOf(p)); }},
        {"a socket",
         [](const TempDir& d) {
             const std::string path = d.file("sock");
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
             // bind() is what makes the socket's entry in the folder, and the entry stays after
             // the descriptor is closed, so the host meets a socket nobody listens on.
             EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
             close(fd);
             return path;
         },
         1, "is neither a regular file, a character device nor a FIFO",
         [](const std::string& p) { return S_ISSOCK(ModeOf(p)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        const std::string target = c.make(dir);
        const HostRun r = RunHost(dir, {"--ticket-out", target});
        EXPECT_EQ(c.exit, r.exit) << r.err;
        if (*c.stderrText) {
            EXPECT_NE(std::string::npos, r.err.find(c.stderrText)) << r.err;
        }
        EXPECT_TRUE(c.stillThere(target));
        // The content is checked only where a regular file is left; the link to /dev/null also
        // ends with 0 but has nothing to read back.
        if (c.exit == 0 && S_ISREG(ModeOf(target))) {
            EXPECT_NE(std::string::npos, ReadText(target).find("<key>TicketSetVersion</key>"));
        }
    }
}

TEST(HostOutput, TicketsGoIntoAFifoAsAStream)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string received;
    // A FIFO opened for writing waits until someone opens it for reading, so the reader must run
    // beside the host. It reads until the host closes its end, when read() returns 0.
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        char buf[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
            received.append(buf, size_t(n));
        if (fd >= 0)
            close(fd);
    });
    const HostRun r = RunHost(dir, {"--ticket-out", fifo});
    // `received` belongs to the thread until it has been joined; reading it earlier would be a
    // data race.
    reader.join();
    EXPECT_EQ(0, r.exit) << r.err;
    // Still a FIFO: the tickets were streamed into it and did not replace it with a file.
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_NE(std::string::npos, received.find("<key>TicketSetVersion</key>"));
}

TEST(HostOutput, AFailedWriteToStandardOutputFailsTheRun)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Stdout where;
        int exit;
    };
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string script = dir.file("print.script");
    WriteText(script, "print-tickets\n");
    WriteText(dir.file("in.plist"), TicketSet("<key>PageSize</key><string>A4</string>"));
    // /dev/full accepts being opened and fails each write as a full disk does. The row for the
    // options sends its tickets to a file, so that the option lines are the output that fails. A
    // failed batch run ends with 1, a failed script with 2.
    const Case cases[] = {
        {"tickets to a full disk", {}, Stdout::DevFull, 1},
        {"tickets to a closed stdout", {}, Stdout::Closed, 1},
        {"tickets as \"-\" to a full disk", {"--ticket-out", "-"}, Stdout::DevFull, 1},
        {"options to a full disk",
         {"--ticket-out", dir.file("t.plist"), "--ticket-in", dir.file("in.plist"), "--cups-options"},
         Stdout::DevFull,
         1},
        {"print-tickets to a full disk",
         {"--script", script, "--ticket-out", dir.file("t2.plist")},
         Stdout::DevFull,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun r = RunHost(dir, c.args, c.where);
        EXPECT_EQ(c.exit, r.exit) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("standard output")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("cannot write")) << r.err;
    }
}

TEST(HostOutput, TicketsNeverReplaceTheDocumentOrThePPD)
{
    struct Case {
        const char* what;
        const char* role; // in the refusal; empty: the run writes the tickets there
    };
    const Case cases[] = {
        {"the document to print", "the document to print (--print)"},
        {"the printer's PPD", "the printer's PPD (--ppd)"},
        {"a hard link to the document", "the document to print (--print)"},
        {"the ticket set read", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        const std::string document = dir.file("doc.pdf"), ppd = dir.file("printer.ppd"), in = dir.file("in.plist");
        WriteText(document, "%PDF-1.4\n%%EOF\n");
        // The run gets a copy of the PPD, so the file at risk is the test's own and not the
        // example in the source folder.
        WriteText(ppd, ReadText(kPPD));
        WriteText(in, TicketSet("<key>PageSize</key><string>A4</string>"));
        std::string target = std::string(c.what) == "the printer's PPD"     ? ppd
                             : std::string(c.what) == "the ticket set read" ? in
                                                                            : document;
        if (std::string(c.what) == "a hard link to the document") {
            target = dir.file("link.plist");
            // A hard link has another path but is the same file, so comparing names would miss it:
            // writing the tickets here would destroy the document.
            ASSERT_EQ(0, link(document.c_str(), target.c_str()));
        }
        const std::string before = ReadText(target);
        // All the files are named in one run, and only `target` changes between the cases, so the
        // refusal has to name the role that the target plays.
        const HostRun r = RunHost(
            dir, {"--ppd", ppd, "--ticket-in", in, "--ticket-out", target, "--print", document, "--print-options"});
        // An empty role marks the one case that must succeed: the ticket set that was read may be
        // replaced by the one written.
        if (*c.role) {
            EXPECT_EQ(1, r.exit) << r.err;
            EXPECT_NE(std::string::npos, r.err.find(std::string("is ") + c.role)) << r.err;
            EXPECT_NE(std::string::npos, r.err.find("nothing written")) << r.err;
            EXPECT_EQ(before, ReadText(target)) << "overwritten";
        } else {
            // Reading a ticket set and writing it back is what the host is for.
            EXPECT_EQ(0, r.exit) << r.err;
            EXPECT_NE(std::string::npos, ReadText(target).find("<key>TicketSetVersion</key>"));
        }
    }
}

// The option lines: what follows the ticket set on standard output.
std::vector<std::string> OptionLines(const std::string& out)
{
    std::vector<std::string> lines;
    // Without a complete ticket set there are no option lines to tell apart, and the result is
    // empty.
    const size_t end = out.find("</plist>\n");
    if (end == std::string::npos)
        return lines;
    // 9 is the length of "</plist>" and its line break, so `rest` begins with the first option
    // line.
    std::string rest = out.substr(end + 9);
    for (size_t at = 0; at < rest.size();) {
        size_t nl = rest.find('\n', at);
        // A last line without a line break still counts; `at` then passes the end and stops the
        // loop.
        if (nl == std::string::npos)
            nl = rest.size();
        lines.push_back(rest.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

TEST(HostOutput, CupsOptionsAreOnlyChoicesOfThePPD)
{
    struct Case {
        const char* what;
        std::string entries;
        int exit;
        const char* line;       // an option line that must be there (empty: none)
        const char* keyword;    // no option line may start with it
        const char* stderrText; // empty: none expected
    };
    // Two outcomes are told apart. A choice or keyword that the PPD merely lacks is left out, and
    // the run goes on with 0. A name with a blank or a line break in it stops the run with 1:
    // printed as it is, "A4\nsides=two-sided-long-edge" would give a second line that reads as an
    // option of its own.
    const Case cases[] = {
        {"a real choice", "<key>PageSize</key><string>A4</string>", 0, "PageSize=A4", "", ""},
        {"a custom size the PPD allows", "<key>PageSize</key><string>Custom.300x500</string>", 0,
         "PageSize=Custom.300x500", "", ""},
        {"a choice the PPD lacks", "<key>Duplex</key><string>Sideways</string><key>PageSize</key><string>A4</string>",
         0, "PageSize=A4", "Duplex=", "Duplex=Sideways is not a choice of the printer's PPD; left out"},
        {"a keyword the PPD lacks", "<key>Frobnicate</key><string>On</string>", 0, "",
         "Frobnicate=", "Frobnicate=On is not a choice"},
        {"a line break in a choice", "<key>PageSize</key><string>A4\nsides=two-sided-long-edge</string>", 1, "",
         "sides=", "is not a PPD name"},
        {"a blank in a custom value", "<key>PageSize</key><string>Custom.1 sides=one</string>", 1, "",
         "PageSize=", "is not a PPD name"},
        {"a keyword with '='", "<key>Page=Size</key><string>A4</string>", 0, "", "Page=", "left out"},
        {"a keyword with a blank", "<key>Page Size</key><string>A4</string>", 1, "", "Page ", "is not a PPD name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        WriteText(dir.file("in.plist"), TicketSet(c.entries));
        const HostRun r = RunHost(dir, {"--ticket-in", dir.file("in.plist"), "--cups-options"});
        EXPECT_EQ(c.exit, r.exit) << r.err;
        const std::vector<std::string> lines = OptionLines(r.out);
        if (*c.line) {
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.line)) << r.out;
        }
        // A refusal covers the whole output: not even the valid options may be printed before it.
        if (c.exit != 0) {
            EXPECT_TRUE(lines.empty()) << "options written after a refusal: " << r.out;
        }
        // The test for an empty keyword is needed because each line begins with the empty string,
        // so rfind() would find it at 0 and fail the cases that forbid nothing.
        for (const std::string& line : lines)
            EXPECT_FALSE(*c.keyword && line.rfind(c.keyword, 0) == 0) << line;
        if (*c.stderrText) {
            EXPECT_NE(std::string::npos, r.err.find(c.stderrText)) << r.err;
        }
    }
}

// ---- Input --------------------------------------------------------------------

TEST(HostInput, ScriptsAndTicketsAreReadOnlyFromRegularFilesOfSaneSize)
{
    struct Case {
        const char* what;
        std::string (*make)(const TempDir&);
        const char* option;
        int exit;
        const char* stderrText;
    };
    const Case cases[] = {
        {"a script that is a folder",
         [](const TempDir& d) {
             mkdir(d.file("scripts").c_str(), 0755);
             return d.file("scripts");
         },
         "--script", 2, "not a regular file"},
        {"a script that is a FIFO",
         [](const TempDir& d) {
             // Nobody writes to this FIFO, so a host that simply opened it to read would wait for
             // ever; the kind of file has to be checked instead.
             mkfifo(d.file("fifo").c_str(), 0600);
             return d.file("fifo");
         },
         "--script", 2, "not a regular file"},
        {"a script from /dev/zero", [](const TempDir&) { return std::string("/dev/zero"); }, "--script", 2,
         "not a regular file"},
        {"a script over 16 MB",
         [](const TempDir& d) {
             const std::string path = d.file("big.script");
             int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
             if (fd >= 0) {
                 // Sets the size without writing any data, so the file takes hardly any disk
                 // space. (16 << 20) + 1 is 16777217 bytes, one more than the limit.
                 if (ftruncate(fd, (off_t(16) << 20) + 1) != 0) {}
                 close(fd);
             }
             return path;
         },
         "--script", 2, "larger than 16 MB"},
        {"a script line over 64 KB",
         [](const TempDir& d) {
             WriteText(d.file("long.script"), "store\ntype \"" + std::string(70000, 'x') + "\"\n");
             return d.file("long.script");
         },
         "--script", 2, "line 2: longer than 65536 bytes"},
        {"tickets that are a FIFO",
         [](const TempDir& d) {
             mkfifo(d.file("tickets").c_str(), 0600);
             return d.file("tickets");
         },
         "--ticket-in", 1, "not a regular file"},
        {"tickets that are a folder",
         [](const TempDir& d) {
             mkdir(d.file("tickets.d").c_str(), 0755);
             return d.file("tickets.d");
         },
         "--ticket-in", 1, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        const std::string path = c.make(dir);
        // Tickets are asked for in each case, so that the check below can show that a refused
        // input stops the run before anything is written.
        const HostRun r = RunHost(dir, {c.option, path, "--ticket-out", dir.file("out.plist")});
        EXPECT_EQ(c.exit, r.exit) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.stderrText)) << r.err;
        EXPECT_NE(0, access(dir.file("out.plist").c_str(), F_OK)) << "tickets were written";
    }
}

TEST(HostInput, ADamagedPPDOfOursIsReportedAsUnreadableWithLibcupsReason)
{
    // Names Ondak as the manufacturer, so the damage that follows must be reported as such and not
    // as a printer of another make.
    const std::string header =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"DAMAGED.PPD\"\n*Manufacturer: \"Ondak\"\n"
        "*Product: \"(Damaged)\"\n*ModelName: \"Ondak Damaged\"\n*ShortNickName: \"Ondak Damaged\"\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a line of 1 MB", header + "*NickName: \"Ondak Damaged\"\n*Foo: \"" + std::string(1 << 20, 'x') + "\"\n"},
        {"UTF-16",
         [&] {
             // The two bytes are the mark of little-endian UTF-16, and each ASCII character then
             // takes two bytes: "A" becomes 41 00. The zero is added as a character, since a
             // string literal would end at it and add nothing.
             std::string utf16 = "\xff\xfe";
             for (char ch : header)
                 utf16 += std::string(1, ch) + '\0';
             return utf16;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        WriteText(dir.file("damaged.ppd"), c.text);
        const HostRun r = RunHost(dir, {"--ppd", dir.file("damaged.ppd"), "--plugin",
                                        std::string(ONDAK_BINARY_DIR) + "/bundles/OndakFeatures.plugin"});
        EXPECT_NE(0, r.exit);
        EXPECT_NE(std::string::npos, r.err.find("the printer's PPD could not be read (")) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("not one of Ondak's")) << r.err;
    }
}

// Wraps one value the way the host reads it: under Items, the key holds a dictionary whose Value
// is `valueXML`. Both arguments go in unescaped, so the value must be a complete element such as
// "<integer>9</integer>".
std::string TicketWithItem(const std::string& key, const std::string& valueXML)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
           "<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict><key>" +
           key + "</key><dict><key>Value</key>" + valueXML + "</dict></dict></dict></dict></dict></plist>\n";
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Moves on by one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(HostInput, WrongKindsOfValueAreNamedOnceAndReadAsTheDefault)
{
    struct Case {
        const char* key;
        std::string value;
        const char* why;
        const char* secret; // never on standard error (empty: none)
    };
    // The values miss in different ways: the wrong kind, such as a string for a number; a number
    // too large, as 9999999999 is for 32 bits; and a number of the right kind outside its range,
    // as 9 is for 1 to 3. The empty value marks the case built in the loop.
    const Case cases[] = {
        {"com.ondak.print.BannerPage", "<string>1</string>", "a string where a 32-bit whole number belongs", ""},
        {"com.ondak.print.PrintingOptimization", "<integer>9999999999</integer>",
         "a number beyond 32 bits where a 32-bit whole number belongs", ""},
        {"com.ondak.print.InvertImageOptions", "<array/>", "an array where a dictionary belongs", ""},
        {"com.ondak.print.InvertImageOptions/MirrorImage", "", "a string where a number belongs", ""},
        {"com.ondak.Act.On", "<integer>9</integer>", "a number out of range where a number from 1 to 3 belongs", ""},
        {"com.ondak.Act.Prm", "<string>yes-please</string>", "a string where a 32-bit number belongs", "yes-please"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        std::string key = c.key, value = c.value;
        if (value.empty()) { // an entry of a dictionary item
            // The ticket holds the dictionary, so the key is cut at the slash, leaving
            // "com.ondak.print.InvertImageOptions", and the wrong value goes inside it under
            // MirrorImage. The message must still name the full path from `c.key`.
            key = key.substr(0, key.find('/'));
            value = "<dict><key>MirrorImage</key><string>on</string></dict>";
        }
        WriteText(dir.file("in.plist"), TicketWithItem(key, value));
        const HostRun r = RunHost(dir, {"--ticket-in", dir.file("in.plist"), "--ticket-out", dir.file("out.plist")});
        EXPECT_EQ(0, r.exit) << r.err;
        const std::string line =
            std::string("ticket item \"") + c.key + "\" ignored: it holds " + c.why + "; the default is used\n";
        // Counts the whole line with its line break: exactly one, so the same item may not be
        // reported again if it is read more than once in a run.
        EXPECT_EQ(1u, Count(r.err, line)) << r.err;
        // The message tells the kind of the value and must not repeat the value itself, which may
        // be something the user typed in private.
        if (*c.secret) {
            EXPECT_EQ(std::string::npos, r.err.find(c.secret)) << r.err;
        }
    }
}

} // namespace

TEST(HostInput, ASessionIsRecordedOnlyFromTheWindow)
{
    TempDir dir;
    const std::string recording = dir.file("session.script");
    WriteText(dir.file("empty.script"), "check-open\n");
    // Two ways of running without the window: the first list has no script, so RunHost() adds
    // "--batch" to it, and the second is driven by a script. Both must be refused.
    const std::vector<std::string> without[] = {{"--record-script", recording},
                                                {"--script", dir.file("empty.script"), "--record-script", recording}};
    for (const auto& args : without) {
        const HostRun r = RunHost(dir, args);
        EXPECT_EQ(r.exit, 64) << r.err;
        EXPECT_NE(r.err.find("--record-script records the window"), std::string::npos) << r.err;
        // access() gives 0 for a file that exists, so any other result shows that the refusal came
        // before the recording was created.
        EXPECT_NE(access(recording.c_str(), F_OK), 0) << "a recording was made";
    }
}

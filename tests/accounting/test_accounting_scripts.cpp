// End to end: ondak-print-dialog runs each script of scripts/ as a user
// would, with the accounting plug-in loaded as a print dialog loads it; the
// runner then checks the written tickets, the exit status and that no code
// reached the diagnostics (see scripts/README).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plist/plist.h"

namespace fs = std::filesystem;

namespace {

// Turns each script file into a test of its own, with the expected results written in the script
// as directive lines. ScriptNames supplies the test parameters, and ReadDirectives splits the
// directives into words and sorts them into a Directives record. The fixture creates a temporary
// directory with a small printer description, and the test runs the dialog program there through
// the shell. Standard output, standard error and the ticket all land in that directory, where they
// are read back and compared before TearDown removes it.
const std::string kScripts = std::string(ONDAK_SOURCE_DIR) + "/tests/accounting/scripts";

std::vector<std::string> ScriptNames()
{
    std::vector<std::string> names;
    // With the error code passed in, a directory that cannot be opened gives an empty list and no
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kScripts, ec))
        if (entry.path().extension() == ".script")
            names.push_back(entry.path().stem().string());
    // Directory entries come in no fixed order, so sorting keeps the order of the tests the same
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

// Words of a directive line: plain words, or double-quoted with \" and \\.
std::vector<std::string> Words(const std::string& line)
{
    // As an example, the line ticket "a b" 3 gives three words: ticket, a b and 3. An empty pair
    // of quotes gives an empty word.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string w;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // The backslash is skipped and the character after it is taken as it stands, so an
                // escaped quote does not end the word.
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                w.push_back(line[i]);
            }
            // Steps over the closing quote. If the line ended without one, the index passes the
            // end and the outer loop stops.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                w.push_back(line[i++]);
        }
        words.push_back(w);
    }
    return words;
}

struct Directives {
    int exitStatus = 0;
    bool bothPlugIns = false;
    bool recordURLs = false;
    // When empty, no version option is passed to the program.
    std::string systemVersion;
    // Pairs of a ticket key and the expected value in the form ValueText gives it.
    std::vector<std::pair<std::string, std::string>> tickets;
    std::vector<std::string> absent;
    // Taken as the raw rest of the line after the word and one separator, so quotes and further
    // spaces are part of the text.
    std::vector<std::string> secrets;
    std::vector<std::string> stderrTexts;
};

Directives ReadDirectives(const std::string& path)
{
    Directives d;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // A directive has its word right after the hash, as in "#exit 1". Lines with a space or a
        // second hash there are ordinary script comments.
        if (line.size() < 2 || line[0] != '#' || line[1] == ' ' || line[1] == '#')
            continue;
        const std::vector<std::string> w = Words(line.substr(1));
        if (w.empty())
            continue;
        // The number of words is part of each match, so a known directive with too many or too few
        // words falls through to the failure at the end and is not silently ignored.
        if (w[0] == "exit" && w.size() == 2)
            d.exitStatus = std::atoi(w[1].c_str());
        else if (w[0] == "plugins" && w.size() == 2)
            d.bothPlugIns = w[1] == "both";
        else if (w[0] == "record-urls" && w.size() == 1)
            d.recordURLs = true;
        else if (w[0] == "system-version" && w.size() == 2)
            d.systemVersion = w[1];
        else if (w[0] == "ticket" && w.size() == 3)
            d.tickets.emplace_back(w[1], w[2]);
        else if (w[0] == "no-ticket" && w.size() == 2)
            d.absent.push_back(w[1]);
        else if (w[0] == "secret")
            d.secrets.push_back(line.substr(line.find("secret") + 7));
        else if (w[0] == "stderr")
            d.stderrTexts.push_back(line.substr(line.find("stderr") + 7));
        else
            ADD_FAILURE() << path << ": cannot read the directive: " << line;
    }
    return d;
}

std::string ValueText(const plist::Value* value)
{
    if (const auto* s = plist::As<plist::String>(value))
        return s->utf8();
    // A number that cannot be read as a 64-bit integer falls through to the XML form at the end.
    if (const auto* n = plist::As<plist::Number>(value)) {
        int64_t i = 0;
        if (n->getInt64(i))
            return std::to_string(i);
    }
    if (const auto* b = plist::As<plist::Boolean>(value))
        return b->value() ? "true" : "false";
    // A null value gives "(none)", so a failed comparison prints something readable.
    return value ? plist::WriteXML(*value) : "(none)";
}

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ScriptedRuns : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ondak-acct-script-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // A minimal description with A4 as its one paper size. The temporary stream closes with
        // the statement, so the file is complete before the program starts.
        std::ofstream(dir_ + "/printer.ppd")
            << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
               "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"ACCOUNT.PPD\"\n"
               "*Manufacturer: \"Ondak\"\n*Product: \"(Accounting Fixture)\"\n*ModelName: \"Ondak Accounting "
               "Fixture\"\n"
               "*ShortNickName: \"Ondak Accounting Fixture\"\n*NickName: \"Ondak Accounting Fixture\"\n"
               "*PSVersion: \"(3010.000) 0\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
               "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
};

TEST_P(ScriptedRuns, Script)
{
    const std::string script = kScripts + "/" + GetParam() + ".script";
    const Directives d = ReadDirectives(script);
    const std::string bundles = std::string(ONDAK_BINARY_DIR) + "/bundles";
    // Running inside the temporary directory lets the later arguments use plain file names. The
    // version variable is removed from the environment so that the caller's setting cannot change
    // a result.
    std::string command =
        "cd '" + dir_ + "' && env -u ONDAK_SYSTEM_VERSION '" + ONDAK_BINARY_DIR + "/bin/ondak-print-dialog'";
    if (d.bothPlugIns)
        command += " --plugin '" + bundles + "/OndakFeatures.plugin'";
    command += " --plugin '" + bundles + "/OndakAccounting.plugin' --ppd printer.ppd --script '" + script +
               "' --ticket-out out.plist";
    if (!d.systemVersion.empty())
        command += " --system-version " + d.systemVersion;
    if (d.recordURLs)
        command += " --record-urls";
    // Input comes from /dev/null, so the program cannot wait on the terminal.
    command += " >stdout 2>stderr </dev/null";
    const int status = system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so this check has to come first.
    ASSERT_TRUE(WIFEXITED(status)) << command;
    const std::string diagnostics = ReadAll(dir_ + "/stderr");
    EXPECT_EQ(WEXITSTATUS(status), d.exitStatus) << diagnostics;
    for (const std::string& secret : d.secrets)
        EXPECT_EQ(diagnostics.find(secret), std::string::npos) << "a code reached the diagnostics: " << diagnostics;
    for (const std::string& text : d.stderrTexts)
        EXPECT_NE(diagnostics.find(text), std::string::npos)
            << "standard error lacks \"" << text << "\": " << diagnostics;
    // Scripts without ticket directives stop here and need no ticket file at all.
    if (d.tickets.empty() && d.absent.empty())
        return;

    std::string error;
    auto root = plist::ReadXMLFile(dir_ + "/out.plist", &error);
    ASSERT_TRUE(root) << error << "\n" << diagnostics;
    // The items lie three dictionaries deep. If any level is absent, the pointer stays null and
    // the ASSERT after the lookup reports it.
    const plist::Dictionary* items = nullptr;
    if (const auto* top = plist::As<plist::Dictionary>(root.get()))
        if (const auto* tickets = top->getAs<plist::Dictionary>("Tickets"))
            if (const auto* settings = tickets->getAs<plist::Dictionary>("PMPrintSettingsTicket"))
                items = settings->getAs<plist::Dictionary>("Items");
    ASSERT_NE(items, nullptr);
    for (const auto& [key, value] : d.tickets) {
        const auto* item = items->getAs<plist::Dictionary>(key);
        ASSERT_NE(item, nullptr) << "no ticket item " << key;
        // Values are compared as text, so the number 2 and the string "2" both satisfy a directive
        // that expects 2.
        EXPECT_EQ(ValueText(item->get("Value")), value) << key;
    }
    for (const std::string& key : d.absent)
        EXPECT_EQ(items->get(key), nullptr) << key;
}

// The file name without its extension becomes the test name. GoogleTest accepts only letters,
// digits and underscores there, so script names must keep to them.
INSTANTIATE_TEST_SUITE_P(Accounting, ScriptedRuns, ::testing::ValuesIn(ScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace

// The panel in the real bundle, driven through ondak-print-dialog as a user
// drives it, and what it leaves in the watermarks file: the record with its
// glyphs and origin, and the font program the printing stage reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/plist/plist.h"
#include "tests/watermark/type42_process.h"

using namespace type42test;

namespace {

// Runs the print dialog host as a separate process on a small script, then checks the exit code,
// stderr, the written tickets and the shared watermarks file. The fixture's run() builds the
// command line inside a temporary directory and parses both property lists back; the helpers pull
// ticket items, glyph lists and font programs out of them. The directory lasts for a whole test,
// so a second run() finds the watermarks file the first one left, and several tests depend on
// that. Others write a watermarks file of their own before the host starts.
const std::string kHost = ONDAK_HOST_BINARY;

// What one run leaves behind. Either reference is null when its file is absent or cannot be
// parsed, which a cancelled dialog relies on to show that no tickets were written.
struct HostRun {
    RunResult result;
    plist::Ref<plist::Value> watermarks; // the watermarks file after the run
    plist::Ref<plist::Value> tickets;    // the ticket set written
};

class BookletWatermarkHost : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        std::filesystem::create_directories(dir.file("support"));
        std::filesystem::create_directories(dir.file("config"));
    }

    // Plays `script` in the host and reads the results back. `args` are further host options and
    // `env` holds NAME=value settings. The exit code is left to the caller to check, since the
    // files are read whatever the outcome.
    HostRun run(const std::string& script, std::vector<std::string> args = {}, std::vector<std::string> env = {})
    {
        const std::string scriptPath = dir.file("run.script");
        EXPECT_TRUE(WriteBytes(scriptPath, script.data(), script.size()));
        // Home, configuration, data and system root all point into the temporary directory, so the
        // user's own settings neither influence the run nor get changed by it.
        std::vector<std::string> argv = {"/usr/bin/env", "HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir.file("config"),
                                         "XDG_DATA_HOME=" + dir.file("data"), "ONDAK_SYSTEM_ROOT=" + dir.file("root")};
        // The order matters to env: NAME=value words count as settings only before the program's
        // name. Extra settings therefore go in front of the host binary and extra options behind
        // it.
        argv.insert(argv.end(), env.begin(), env.end());
        argv.insert(argv.end(), {kHost, "--script", scriptPath, "--ppd",
                                 std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd", "--ticket-out",
                                 dir.file("tickets.plist"), "--support-folder", dir.file("support")});
        argv.insert(argv.end(), args.begin(), args.end());
        HostRun r;
        r.result = RunProgram(argv, dir);
        std::string error;
        r.watermarks = plist::ReadXMLFile(dir.file("support/Ondak/com.ondak.printing.watermarks.plist"), &error);
        r.tickets = plist::ReadXMLFile(dir.file("tickets.plist"), &error);
        return r;
    }

    // The print settings item `key` of the written tickets, as text.
    static std::string ticketString(const HostRun& r, const char* key)
    {
        // Walks Tickets, PMPrintSettingsTicket, Items, `key` and Value, giving up at the first
        // step that is missing or of another type. A value that is not a string thus also reads as
        // "(absent)".
        const auto* set = plist::As<plist::Dictionary>(r.tickets.get());
        const auto* tickets = set ? set->getAs<plist::Dictionary>("Tickets") : nullptr;
        const auto* settings = tickets ? tickets->getAs<plist::Dictionary>("PMPrintSettingsTicket") : nullptr;
        const auto* items = settings ? settings->getAs<plist::Dictionary>("Items") : nullptr;
        const auto* item = items ? items->getAs<plist::Dictionary>(key) : nullptr;
        const auto* value = item ? item->getAs<plist::String>("Value") : nullptr;
        return value ? value->utf8() : "(absent)";
    }

    // The print settings item `key` of the written tickets; null when absent.
    static const plist::Value* ticketItem(const HostRun& r, const char* key)
    {
        // The same walk as in ticketString, but the value is returned whatever its type, for items
        // that hold arrays. It belongs to r.tickets, so the HostRun must outlive the pointer.
        const auto* set = plist::As<plist::Dictionary>(r.tickets.get());
        const auto* tickets = set ? set->getAs<plist::Dictionary>("Tickets") : nullptr;
        const auto* settings = tickets ? tickets->getAs<plist::Dictionary>("PMPrintSettingsTicket") : nullptr;
        const auto* items = settings ? settings->getAs<plist::Dictionary>("Items") : nullptr;
        const auto* item = items ? items->getAs<plist::Dictionary>(key) : nullptr;
        return item ? item->get("Value") : nullptr;
    }

    // Null when the file was not read or its root is not a dictionary. The result is borrowed from
    // `r`.
    static const plist::Dictionary* file(const HostRun& r) { return plist::As<plist::Dictionary>(r.watermarks.get()); }

    // The font program stored under `key`, as text that can be searched. A missing key and an
    // entry that is not data both give an empty string, so a prefix check on the result fails
    // cleanly.
    static std::string program(const HostRun& r, const char* key)
    {
        const auto* data = file(r) ? file(r)->getAs<plist::Data>(key) : nullptr;
        return data ? std::string(data->bytes().begin(), data->bytes().end()) : std::string();
    }

    TempDir dir{"ondak-booklet-watermark"};
};

constexpr const char* kChooseDraft = "panel \"Booklet/Watermark\"\n"
                                     "choose \"Watermark Title\" \"Draft\"\n"
                                     "print\n";

TEST_F(BookletWatermarkHost, BuiltInWatermarkStoresItsGlyphsAndTheirSubset)
{
    HostRun r = run(kChooseDraft);
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    ASSERT_NE(file(r), nullptr) << "no watermarks file";
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.Watermark"), "Draft");
    const std::string name = ticketString(r, "com.ondak.print.watermark.SubsetFontName");
    // regex_match must cover the whole name, so the sixteen lower-case hex digits and the closing
    // "-OD" are required with nothing after them.
    EXPECT_TRUE(std::regex_match(name, std::regex("OD-ArialMT-[0-9a-f]{16}-OD"))) << name;

    const auto* entry = file(r)->getAs<plist::Dictionary>("Draft");
    ASSERT_NE(entry, nullptr);
    const auto* glyphData = entry->getAs<plist::Data>("glyphs");
    ASSERT_NE(glyphData, nullptr) << "the drawn glyphs were not recorded";
    const std::vector<uint8_t>& bytes = glyphData->bytes();
    ASSERT_EQ(bytes.size(), 10u) << "five glyphs of two bytes for \"Draft\"";
    std::vector<uint32_t> glyphs;
    // Glyph numbers are stored low byte first: the bytes 27 01 in hex give 0x0127, which is 295.
    for (size_t i = 0; i < bytes.size(); i += 2)
        glyphs.push_back(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8);
    double x = 0, y = 0;
    // The presence check comes first in the condition, so a missing number fails the assertion
    // instead of dereferencing null.
    ASSERT_TRUE(entry->getAs<plist::Number>("xPos") && entry->getAs<plist::Number>("xPos")->getFloat64(x));
    ASSERT_TRUE(entry->getAs<plist::Number>("yPos") && entry->getAs<plist::Number>("yPos")->getFloat64(y));
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);

    // The subset keeps glyph 0 and the recorded glyphs in their old order,
    // so recorded glyph i is the rank of its old number among them.
    std::set<uint32_t> kept(glyphs.begin(), glyphs.end());
    // Glyph 0 takes rank 0, which moves the drawn glyphs up to start at 1. If the recorded glyphs
    // were 39, 85, 68, 73, 87, the kept set would be 0, 39, 68, 73, 85, 87, and code 1 (old glyph
    // 85) would have to read "dup 1 /g4 put".
    kept.insert(0);
    const std::string text = program(r, name.c_str());
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    ASSERT_EQ(text.rfind("%!PS-TrueTypeFont-", 0), 0u) << "no Type 42 program under " << name;
    EXPECT_NE(text.find("/FontName /" + name + " def\n"), std::string::npos);
    EXPECT_NE(text.find("/FontType 42 def\n"), std::string::npos);
    for (size_t code = 0; code < glyphs.size(); ++code) {
        const size_t rank = size_t(std::distance(kept.begin(), kept.find(glyphs[code])));
        const std::string line = "dup " + std::to_string(code) + " /g" + std::to_string(rank) + " put\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // With five glyphs on codes 0 to 4, code 5 is the first unused one and 255 the last; checking
    // both ends shows that the rest of the encoding is filled in.
    EXPECT_NE(text.find("dup 5 /.notdef put\n"), std::string::npos);
    EXPECT_NE(text.find("dup 255 /.notdef put\n"), std::string::npos);
    // The count includes glyph 0, so five different drawn glyphs give 6. A letter used twice would
    // be counted once, because the set drops duplicates.
    EXPECT_NE(text.find("/CharStrings " + std::to_string(kept.size()) + " dict dup begin\n"), std::string::npos);
    // Only the whole-font program of older systems would sit under the
    // PostScript name itself.
    EXPECT_EQ(file(r)->get("ArialMT"), nullptr);
}

// The glyphs stored with watermark `name`.
std::vector<uint32_t> RecordedGlyphs(const plist::Dictionary* file, const char* name)
{
    const auto* entry = file ? file->getAs<plist::Dictionary>(name) : nullptr;
    const auto* data = entry ? entry->getAs<plist::Data>("glyphs") : nullptr;
    std::vector<uint32_t> glyphs;
    // Null data ends the loop at once and yields an empty list. Testing i + 1 keeps the second
    // byte of a pair within bounds, so an odd last byte is ignored.
    for (size_t i = 0; data && i + 1 < data->bytes().size(); i += 2)
        glyphs.push_back(uint32_t(data->bytes()[i]) | uint32_t(data->bytes()[i + 1]) << 8);
    return glyphs;
}

// The program's codes that show a glyph (not .notdef).
std::set<size_t> DrawingCodes(const std::string& program)
{
    std::set<size_t> codes;
    for (size_t code = 0; code < 256; ++code)
        if (program.find("dup " + std::to_string(code) + " /g") != std::string::npos)
            codes.insert(code);
    return codes;
}

// The codes from `from` up to but not including from + count: Range(6, 3) is 6, 7, 8, and a count
// of 0 gives an empty set.
std::set<size_t> Range(size_t from, size_t count)
{
    std::set<size_t> codes;
    for (size_t i = from; i < from + count; ++i)
        codes.insert(i);
    return codes;
}

// The font programs and the record's glyphs are stored when the job is
// confirmed, never by a sync alone: a cancelled dialog leaves the shared
// file as the built-ins made it.
TEST_F(BookletWatermarkHost, FontProgramsAreStoredAtPrintAndNotWhenCancelled)
{
    const struct {
        const char* ending;
        bool stored;
    } cases[] = {
        {"cancel\n", false}, {"print\n", true}, {"", true}, // a script ending with the dialog open stores as it closes
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ending);
        // The cases share one temporary directory, so the previous case's files must go. A
        // leftover tickets file would otherwise be read as if the next run had written it, and a
        // leftover font program would be counted again.
        std::filesystem::remove_all(dir.file("support"));
        std::filesystem::create_directories(dir.file("support"));
        std::filesystem::remove(dir.file("tickets.plist"));
        // Synced twice before the end, as leaving the dialog's own panes does.
        HostRun r = run(std::string("panel \"Booklet/Watermark\"\n"
                                    "choose \"Watermark Title\" \"Draft\"\n"
                                    "store\n"
                                    "store\n") +
                        k.ending);
        ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
        ASSERT_NE(file(r), nullptr) << "no watermarks file";
        // Counts the keys that start with "OD-", the prefix of subset programs; watermark entries
        // and the list do not have it.
        size_t programs = 0;
        for (const std::string& key : file(r)->keys())
            programs += key.rfind("OD-", 0) == 0 ? 1 : 0;
        const auto* draft = file(r)->getAs<plist::Dictionary>("Draft");
        ASSERT_NE(draft, nullptr);
        if (!k.stored) {
            EXPECT_EQ(programs, 0u);
            EXPECT_EQ(draft->get("glyphs"), nullptr) << "a cancelled job recorded its glyphs";
            EXPECT_EQ(r.tickets.get(), nullptr) << "a cancelled dialog writes no tickets";
            continue;
        }
        // Two syncs followed by the end of the dialog must still add up to a single program.
        EXPECT_EQ(programs, 1u);
        const std::string name = ticketString(r, "com.ondak.print.watermark.SubsetFontName");
        EXPECT_EQ(program(r, name.c_str()).rfind("%!PS-TrueTypeFont-", 0), 0u) << "no program under " << name;
        EXPECT_EQ(RecordedGlyphs(file(r), "Draft").size(), 5u);
    }
}

// Two jobs in one font with different texts: each stores its own program
// and names it; the second never replaces the first one's.
TEST_F(BookletWatermarkHost, TwoTextsInOneFontStoreTwoProgramsEachNamedByItsJob)
{
    // Both runs use the same support folder, so the second job starts with the first job's program
    // already in the file. That is what makes the comparison of the stored bytes below meaningful.
    HostRun draft = run(kChooseDraft);
    ASSERT_EQ(draft.result.exitCode, 0) << draft.result.err;
    const std::string draftName = ticketString(draft, "com.ondak.print.watermark.SubsetFontName");
    const std::string draftProgram = program(draft, draftName.c_str());
    ASSERT_FALSE(draftProgram.empty()) << draftName;

    HostRun confidential = run("panel \"Booklet/Watermark\"\n"
                               "choose \"Watermark Title\" \"Confidential\"\n"
                               "print\n");
    ASSERT_EQ(confidential.result.exitCode, 0) << confidential.result.err;
    const std::string confidentialName = ticketString(confidential, "com.ondak.print.watermark.SubsetFontName");
    EXPECT_TRUE(std::regex_match(confidentialName, std::regex("OD-ArialMT-[0-9a-f]{16}-OD"))) << confidentialName;
    // The hex part is what can tell the two names apart, as both have the same font name in them.
    EXPECT_NE(confidentialName, draftName);
    EXPECT_EQ(program(confidential, draftName.c_str()), draftProgram) << "the first job's program was replaced";

    // Each program draws exactly its own job's glyphs.
    const struct {
        const char* watermark;
        std::string name;
    } jobs[] = {{"Draft", draftName}, {"Confidential", confidentialName}};
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.watermark);
        const std::vector<uint32_t> glyphs = RecordedGlyphs(file(confidential), job.watermark);
        // One glyph is expected for each character: 5 for "Draft" and 12 for "Confidential". Both
        // are looked up in the second run's file, so the first record must have survived too.
        ASSERT_EQ(glyphs.size(), std::string(job.watermark).size());
        // Comparing whole sets catches a missing code as well as a surplus one: for "Draft" the
        // codes must be exactly 0 to 4.
        EXPECT_EQ(DrawingCodes(program(confidential, job.name.c_str())), Range(0, glyphs.size()));
    }
    // The ticket also carries a list with one entry per font program. A text drawn from a single
    // font gives one entry, covering all twelve glyphs from position 0.
    const auto* list = plist::As<plist::Array>(ticketItem(confidential, "com.ondak.print.watermark.SubsetFonts"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1u);
    const auto* only = list->atAs<plist::Dictionary>(0);
    ASSERT_NE(only, nullptr);
    // Starting at -1 keeps a number that was not filled in from passing as the expected first
    // glyph 0.
    int32_t first = -1, count = -1;
    ASSERT_TRUE(only->getAs<plist::String>("SubsetFontName"));
    EXPECT_EQ(only->getAs<plist::String>("SubsetFontName")->utf8(), confidentialName);
    ASSERT_TRUE(only->getAs<plist::Number>("FirstGlyph") && only->getAs<plist::Number>("FirstGlyph")->getInt32(first));
    ASSERT_TRUE(only->getAs<plist::Number>("GlyphCount") && only->getAs<plist::Number>("GlyphCount")->getInt32(count));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 12);
}

// Japanese in DejaVu Sans is drawn partly from another installed font: the
// job stores a program for each font of the line, each drawing its own run
// of the recorded glyphs.
TEST_F(BookletWatermarkHost, TextNeedingAFallbackFontStoresAProgramPerFont)
{
    // The host has not run yet, so the folder for the prepared watermarks file has to be made
    // here.
    std::filesystem::create_directories(dir.file("support/Ondak"));
    dir.write("support/Ondak/com.ondak.printing.watermarks.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>WatermarkListEntries</key><array><string>Draft 社外秘</string></array>
<key>Draft 社外秘</key><dict><key>textString</key><string>Draft 社外秘</string>
<key>fontName</key><string>DejaVuSans</string>
<key>fontSize</key><integer>72</integer><key>angle</key><integer>45</integer><key>density</key><integer>25</integer>
<key>scale</key><integer>100</integer><key>wellColorBlue</key><real>1</real><key>wellColorAlpha</key><real>1</real></dict>
</dict></plist>
)");
    HostRun r = run("panel \"Booklet/Watermark\"\n"
                    "choose \"Watermark Title\" \"Draft 社外秘\"\n"
                    "print\n");
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    const std::vector<uint32_t> glyphs = RecordedGlyphs(file(r), "Draft 社外秘");
    // "Draft " with its space makes six glyphs and the three Japanese characters make three more.
    ASSERT_EQ(glyphs.size(), 9u);
    // Positions 6 to 8 are the Japanese characters. Glyph 0 is a font's missing-glyph shape, so a
    // zero here would mean that no font was found for that character.
    for (size_t i = 6; i < glyphs.size(); ++i)
        EXPECT_NE(glyphs[i], 0u) << "glyph " << i << " has no font";

    const auto* list = plist::As<plist::Array>(ticketItem(r, "com.ondak.print.watermark.SubsetFonts"));
    ASSERT_NE(list, nullptr) << r.result.err;
    // At least two and not exactly two: which installed fonts supply the three characters depends
    // on the machine, and they may come from more than one.
    ASSERT_GE(list->count(), 2u);
    size_t next = 0;
    std::set<std::string> names;
    for (size_t i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(i);
        const auto* entry = list->atAs<plist::Dictionary>(i);
        ASSERT_NE(entry, nullptr);
        int32_t first = -1, count = -1;
        ASSERT_TRUE(entry->getAs<plist::String>("SubsetFontName"));
        const std::string name = entry->getAs<plist::String>("SubsetFontName")->utf8();
        ASSERT_TRUE(entry->getAs<plist::Number>("FirstGlyph")->getInt32(first));
        ASSERT_TRUE(entry->getAs<plist::Number>("GlyphCount")->getInt32(count));
        // The runs must follow each other without gap or overlap. If the first entry starts at 0
        // and counts 6, the next one has to start at 6.
        EXPECT_EQ(size_t(first), next);
        next += size_t(count);
        EXPECT_TRUE(std::regex_match(name, std::regex("OD-[A-Za-z0-9._+-]+-[0-9a-f]{16}-OD"))) << name;
        // The first entry must agree with the single SubsetFontName item, so a reader that knows
        // just that item still finds the program for the start of the line.
        if (i == 0) {
            EXPECT_EQ(name, ticketString(r, "com.ondak.print.watermark.SubsetFontName"));
            EXPECT_EQ(name.rfind("OD-DejaVuSans-", 0), 0u) << name;
        } else {
            EXPECT_NE(name.rfind("OD-DejaVuSans-", 0), 0u) << name << " is not the fallback font's";
        }
        names.insert(name);
        const std::string text = program(r, name.c_str());
        ASSERT_EQ(text.rfind("%!PS-TrueTypeFont-", 0), 0u) << "no program under " << name;
        // Codes follow the glyph's position in the whole line and do not restart for each font: a
        // run with first glyph 6 and count 3 draws codes 6, 7 and 8.
        EXPECT_EQ(DrawingCodes(text), Range(size_t(first), size_t(count)));
    }
    // Together with the check on each start, this shows that the runs cover all nine glyphs; the
    // distinct names show that no two runs share a program.
    EXPECT_EQ(next, glyphs.size());
    EXPECT_EQ(names.size(), list->count());
}

TEST_F(BookletWatermarkHost, OlderSystemStoresTheWholeFontUnderItsPostScriptName)
{
    // The system version passed here selects the older behaviour: no subset name in the ticket,
    // and a program stored under the font's plain name.
    HostRun r = run(kChooseDraft, {"--system-version", "10.3.9"});
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    ASSERT_NE(file(r), nullptr);
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.Watermark"), "Draft");
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.SubsetFontName"), "(absent)");
    const std::string text = program(r, "ArialMT");
    ASSERT_EQ(text.rfind("%!PS-TrueTypeFont-", 0), 0u);
    EXPECT_NE(text.find("/FontName /ArialMT def\n"), std::string::npos);
    // The whole font: far more glyphs than the watermark's five.
    const size_t at = text.find("/CharStrings ");
    ASSERT_NE(at, std::string::npos);
    // "/CharStrings " is 13 characters long, so the substring starts at the glyph count, and stoul
    // stops at the space after it.
    EXPECT_GT(std::stoul(text.substr(at + 13)), 100u);
    EXPECT_EQ(file(r)->get("OD-ArialMT-OD"), nullptr);
}

// The name a ticket brought belongs to another job's program: a job whose
// program cannot be stored names none.
TEST_F(BookletWatermarkHost, NoInstalledFontStoresNothingAndDropsTheEarlierSubsetName)
{
    // A fontconfig without a single font folder: nothing matches at all.
    const std::string config = dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                                           dir.file("fccache") + "</cachedir></fontconfig>\n");
    // This incoming ticket set already names a subset program, which lets the test tell a name
    // that was removed from one that was never set.
    const std::string tickets = dir.write("in.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>
<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict>
<key>com.ondak.print.watermark.SubsetFontName</key><dict><key>Client</key><string>com.ondak.print</string>
<key>Locked</key><false/><key>Value</key><string>OD-Earlier-OD</string></dict>
</dict><key>PPDDictionary</key><dict/></dict></dict></dict></plist>
)");
    // The FONTCONFIG_FILE setting goes in through `env`, so it reaches the host process alone.
    HostRun r = run(kChooseDraft, {"--ticket-in", tickets}, {"FONTCONFIG_FILE=" + config});
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    ASSERT_NE(file(r), nullptr);
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.Watermark"), "Draft");
    // Choosing the watermark still succeeds and the job still prints; what must go is the name
    // "OD-Earlier-OD", along with any font list.
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.SubsetFontName"), "(absent)");
    EXPECT_EQ(ticketItem(r, "com.ondak.print.watermark.SubsetFonts"), nullptr);
    // Checking every key against the built-in names also catches a program stored under an
    // unexpected name.
    for (const std::string& key : file(r)->keys())
        EXPECT_TRUE(key == "WatermarkListEntries" || key == "Draft" || key == "Confidential" || key == "Copy")
            << "stored without a font: " << key;
    EXPECT_NE(r.result.err.find("convertFont: no font for ArialMT"), std::string::npos) << r.result.err;
    EXPECT_NE(r.result.err.find("the font program of watermark \"Draft\" could not be stored"), std::string::npos)
        << r.result.err;
}

TEST_F(BookletWatermarkHost, AFontNamedLikeAWatermarkDoesNotReplaceIt)
{
    // A shared file whose "Draft" names its font "Confidential": the whole
    // font of an older system would go under that name.
    std::filesystem::create_directories(dir.file("support/Ondak"));
    dir.write("support/Ondak/com.ondak.printing.watermarks.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>WatermarkListEntries</key><array><string>Draft</string><string>Confidential</string></array>
<key>Draft</key><dict><key>textString</key><string>Draft</string><key>fontName</key><string>Confidential</string>
<key>fontSize</key><integer>72</integer><key>angle</key><integer>45</integer><key>density</key><integer>25</integer>
<key>scale</key><integer>100</integer><key>wellColorBlue</key><real>1</real><key>wellColorAlpha</key><real>1</real></dict>
<key>Confidential</key><dict><key>textString</key><string>Confidential</string><key>fontName</key><string>ArialMT</string>
<key>fontSize</key><integer>72</integer></dict>
</dict></plist>
)");
    // The older system version matters here: it files the program under the bare font name, which
    // in this file is also the name of a watermark.
    HostRun r = run(kChooseDraft, {"--system-version", "10.3.9"});
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    ASSERT_NE(file(r), nullptr);
    // Had a font program taken this key, the value would be data and not a dictionary, and getAs
    // would return null.
    const auto* kept = file(r)->getAs<plist::Dictionary>("Confidential");
    ASSERT_NE(kept, nullptr) << "the watermark was replaced by a font program";
    ASSERT_NE(kept->getAs<plist::String>("textString"), nullptr);
    EXPECT_EQ(kept->getAs<plist::String>("textString")->utf8(), "Confidential");
    EXPECT_NE(r.result.err.find("a watermark is stored under \"Confidential\""), std::string::npos) << r.result.err;
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.Watermark"), "Draft");
}

// The watermarks file of a run, byte for byte.
std::string FileBytes(const TempDir& dir)
{
    // Raw text and not a parsed tree, so that a file that does not parse can be compared as well.
    return ReadText(dir.file("support/Ondak/com.ondak.printing.watermarks.plist"));
}

// The watermark names in list order. An item that is not a string becomes "?", so it still shows
// up in a comparison, and a missing file or list gives an empty result.
std::vector<std::string> Listed(const plist::Dictionary* file)
{
    std::vector<std::string> names;
    const auto* list = file ? file->getAs<plist::Array>("WatermarkListEntries") : nullptr;
    for (size_t i = 0; list && i < list->count(); ++i)
        names.push_back(list->atAs<plist::String>(i) ? list->atAs<plist::String>(i)->utf8() : "?");
    return names;
}

// A shared watermarks file with one invalid byte is left for an
// administrator: the panel offers the built-in watermarks from memory, says
// once on stderr where the file is, and a save tells the user and writes
// nothing.
TEST_F(BookletWatermarkHost, ADamagedSharedFileIsKeptAndTheBuiltInsServeFromMemory)
{
    std::filesystem::create_directories(dir.file("support/Ondak"));
    // The byte FF cannot occur in UTF-8, so the file is not valid in its declared encoding. The
    // "<" that follows ends the hex escape in the literal.
    const std::string damaged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                "<key>WatermarkListEntries</key><array><string>Ours\xFF</string></array>"
                                "<key>Ours</key><dict/></dict></plist>\n";
    const std::string path = dir.write("support/Ondak/com.ondak.printing.watermarks.plist", damaged);
    // Two different changes are attempted, a new watermark and a deletion. Both must end in the
    // notice, and after the first one the popup must be back on "Confidential".
    HostRun r = run("panel \"Booklet/Watermark\"\n"
                    "choose \"Watermark Title\" \"Confidential\"\n"
                    "expect-item \"Watermark Title\" \"Confidential\"\n"
                    "choose \"Watermark Title\" \"New...\"\n"
                    "expect-window \"WatermarkEditor\"\n"
                    "type @text \"Mine\"\n"
                    "click \"OK Command\"\n"
                    "expect-text @title \"Your change could not be saved.\"\n"
                    "answer \"OK\"\n"
                    "expect-item \"Watermark Title\" \"Confidential\"\n"
                    "choose \"Watermark Title\" \"Delete\"\n"
                    "answer \"Yes Command\"\n"
                    "expect-text @title \"Your change could not be saved.\"\n"
                    "answer \"OK\"\n"
                    "print\n");
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_EQ(FileBytes(dir), damaged);
    // The choice still reaches the ticket, because choosing a built-in watermark does not depend
    // on the file being writable.
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.Watermark"), "Confidential");
    size_t said = 0;
    // Counts how often the file's path appears, moving on one character past each hit. The run
    // tries to save twice, yet the path may be mentioned just once.
    for (size_t at = r.result.err.find(path); at != std::string::npos; at = r.result.err.find(path, at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << r.result.err;
    EXPECT_NE(r.result.err.find("left as it is for an administrator"), std::string::npos) << r.result.err;
}

// Cancel in the editor is a cancel: the previews drawn while the user
// changed "Draft" and while a new "Copy" was being made stored nothing.
TEST_F(BookletWatermarkHost, CancelInTheEditorLeavesEveryEntryAsItWas)
{
    // The first run creates the file and stores the glyphs and program of "Draft". The second run
    // prints "Draft" again, which should store the same data, so any difference in the bytes would
    // come from the cancelled edits.
    HostRun first = run(kChooseDraft);
    ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
    const std::string before = FileBytes(dir);
    ASSERT_FALSE(before.empty());
    // save-png makes the editor draw with the changed angle and colour while its picture is thrown
    // away. Without it the test could pass simply because no preview had been drawn before Cancel.
    HostRun r = run("panel \"Booklet/Watermark\"\n"
                    "choose \"Watermark Title\" \"Draft\"\n"
                    "choose \"Watermark Title\" \"Edit...\"\n"
                    "expect-window \"WatermarkEditor\"\n"
                    "slide @angleSlider -20\n"
                    "drop @swatch 'colr' colour 65535,0,0\n"
                    "save-png \"/dev/null\" \"WatermarkEditor\"\n"
                    "click \"Cancel Command\"\n"
                    "choose \"Watermark Title\" \"New...\"\n"
                    "type @text \"Copy\"\n"
                    "drop @swatch 'colr' colour 0,65535,0\n"
                    "save-png \"/dev/null\" \"WatermarkEditor\"\n"
                    "click \"Cancel Command\"\n"
                    "print\n");
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_EQ(FileBytes(dir), before);
}

// OK refuses a name the file uses for its list or a font program, and an
// empty one, with a notice; a name another watermark has is replaced only
// when the user says so, and is then listed once.
TEST_F(BookletWatermarkHost, TheEditorRefusesReservedNamesAndAsksBeforeReplacing)
{
    // After each refusal, and after "No", the editor must still be open with its text, which is
    // why the second OK on "Copy" needs no new typing. The last part renames "Draft" to the
    // existing "Confidential", so a replacement is confirmed once for a new watermark and once for
    // an edited one.
    HostRun r = run("panel \"Booklet/Watermark\"\n"
                    "choose \"Watermark Title\" \"New...\"\n"
                    "expect-window \"WatermarkEditor\"\n"
                    "type @text \"WatermarkListEntries\"\n"
                    "click \"OK Command\"\n"
                    "expect-text @title \"This name cannot be used.\"\n"
                    "answer \"OK\"\n"
                    "expect-window \"WatermarkEditor\"\n"
                    "clear @text\n"
                    "type @text \"OD-ArialMT-OD\"\n"
                    "click \"OK Command\"\n"
                    "expect-text @title \"This name cannot be used.\"\n"
                    "answer \"OK\"\n"
                    "clear @text\n"
                    "click \"OK Command\"\n"
                    "expect-text @title \"This watermark has no name.\"\n"
                    "answer \"OK\"\n"
                    "type @text \"Copy\"\n"
                    "click \"OK Command\"\n"
                    "expect-text @title \"Replace the existing one?\"\n"
                    "answer \"No Command\"\n"
                    "expect-window \"WatermarkEditor\"\n"
                    "click \"OK Command\"\n"
                    "answer \"Yes Command\"\n"
                    "expect-no-window \"WatermarkEditor\"\n"
                    "expect-item \"Watermark Title\" \"Copy\"\n"
                    "choose \"Watermark Title\" \"Draft\"\n"
                    "choose \"Watermark Title\" \"Edit...\"\n"
                    "clear @text\n"
                    "type @text \"Confidential\"\n"
                    "click \"OK Command\"\n"
                    "answer \"Yes Command\"\n"
                    "expect-item \"Watermark Title\" \"Confidential\"\n"
                    "print\n");
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    ASSERT_NE(file(r), nullptr);
    // The comparison covers order and duplicates: a replaced name listed twice would fail it, and
    // so would "Draft" remaining after its rename.
    EXPECT_EQ(Listed(file(r)), (std::vector<std::string>{"Confidential", "Copy"}));
    EXPECT_EQ(file(r)->get("Draft"), nullptr);
    // The list must still be an array, which shows that the refused name "WatermarkListEntries"
    // did not overwrite it with a watermark's dictionary.
    EXPECT_EQ(file(r)->get("WatermarkListEntries")->type(), plist::Type::Array);
    EXPECT_EQ(ticketString(r, "com.ondak.print.watermark.Watermark"), "Confidential");
}

} // namespace

// The print settings: each shared setting read with its fallbacks, booklet
// layout's two-sided rule, the fold with its finishing code, and the job
// type with the repairs a stored ticket may need.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/printing/print_session.h"
#include "settings/print_settings.h"
#include "settings/ticket_keys.h"
#include "tests/support/stderr_capture.h"

namespace {

using settings::TwoSided;
using testsupport::StderrCapture;

// Writes and reads raw ticket entries next to the settings functions under test, so a test can
// plant values those functions would not write and check the single keys they leave.
struct Ticket {
    printing::Ticket ticket{"PMPrintSettingsTicket", true};

    void number(const char* key, int64_t value)
    {
        ticket.setItem(key, plist::Number::createInt64(value).get(), kPrintingManagerClient);
    }
    void choice(const char* keyword, const char* value) { ticket.ppdDictionary()->setString(keyword, value); }
    // A choice that was never set reads as "", the same as one set to an empty string.
    std::string choice(const char* keyword) const
    {
        const auto* s = ticket.ppdDictionary()->getAs<plist::String>(keyword);
        return s ? s->utf8() : std::string();
    }
    // Gives nothing for a missing entry, one that is no number, or a number that does not fit 32
    // bits.
    std::optional<int32_t> number(const char* key) const
    {
        const auto* n = plist::As<plist::Number>(ticket.getItem(key));
        int32_t v = 0;
        if (n && n->getInt32(v))
            return v;
        return std::nullopt;
    }
    // Color is there in any case, so without a size the job paper is still a stored dictionary
    // that merely lacks its Size.
    void paper(std::optional<int32_t> size)
    {
        auto d = plist::Dictionary::createMutable();
        d->setInt32("Color", 1);
        if (size)
            d->setInt32("Size", *size);
        settings::WriteJobPaper(ticket, *d);
    }
};

TEST(PrintSettings, TwoSidedIsReadFromTheFirstPlaceThatSaysIt)
{
    // An empty optional or an empty choice means the entry is not stored at all. Neighbouring
    // sources disagree on purpose: in the first row 3 means short edge and 2 long edge, so the
    // expected short edge can come from our own number alone.
    struct Case {
        const char* what;
        std::optional<int64_t> finishing, platform;
        const char* choice;
        std::optional<TwoSided> expected;
    } cases[] = {
        {"our own number first", 3, 2, "None", TwoSided::ShortEdge},
        {"then the platform's", std::nullopt, 2, "None", TwoSided::LongEdge},
        {"a number out of range is passed over", 7, std::nullopt, "DuplexNoTumble", TwoSided::LongEdge},
        {"then the PPD choice", std::nullopt, std::nullopt, "DuplexTumble", TwoSided::ShortEdge},
        {"nothing at all", std::nullopt, std::nullopt, "", std::nullopt},
    };
    for (const Case& c : cases) {
        Ticket t;
        if (c.finishing)
            t.number(kFinishingDuplexKey, *c.finishing);
        if (c.platform)
            t.number(kPMDuplexingKey, *c.platform);
        if (*c.choice)
            t.choice(kPPDDuplex, c.choice);
        // Keeps messages, such as one about a value out of range, out of the test output; the text
        // is not examined.
        StderrCapture err;
        EXPECT_EQ(settings::ReadTwoSided(t.ticket, nullptr), c.expected) << c.what;
    }
}

// Follows one ticket from long edge on paper 1 into booklet layout and back. Turning it on has to
// store the user's value, and turning it off has to restore it and then forget it.
TEST(PrintSettings, BookletLayoutForcesShortEdgeAndEndingItGivesTheUsersValueBack)
{
    Ticket t;
    settings::ChooseTwoSided(t.ticket, TwoSided::LongEdge);
    t.paper(1);
    settings::BeginBookletLayout(t.ticket, nullptr);
    // Two-sided printing is kept in three entries, the PPD choice and two numbers, and all three
    // must say short edge together.
    EXPECT_EQ(t.choice(kPPDDuplex), "DuplexTumble");
    EXPECT_EQ(t.number(kFinishingDuplexKey), 3);
    EXPECT_EQ(t.number(kPMDuplexingKey), 3);
    // A second turn-on finds short edge in the ticket: what is remembered
    // stays the user's long edge.
    settings::BeginBookletLayout(t.ticket, nullptr);
    EXPECT_EQ(settings::RememberedTwoSided(t.ticket), TwoSided::LongEdge);

    settings::BookletOptions options;
    options.newSize = 18;
    // Writing the options also switches the job paper to the booklet's size, 18, and keeps the
    // former 1 for the end of the layout.
    settings::WriteBookletOptions(t.ticket, options);
    EXPECT_EQ(settings::ReadJobPaperSize(t.ticket), 18);

    settings::EndBookletLayout(t.ticket);
    EXPECT_FALSE(settings::ReadBookletLayout(t.ticket));
    EXPECT_EQ(settings::ReadTwoSided(t.ticket, nullptr), TwoSided::LongEdge);
    EXPECT_EQ(t.choice(kPPDDuplex), "DuplexNoTumble");
    EXPECT_EQ(settings::ReadJobPaperSize(t.ticket), 1);
    // What was remembered must be gone now; otherwise the second ending below would bring back
    // long edge over the user's later choice.
    EXPECT_FALSE(settings::RememberedTwoSided(t.ticket));
    EXPECT_FALSE(t.ticket.hasItem(kBookletPreviousSizeKey));

    // Ending again changes nothing the user chose since.
    settings::ChooseTwoSided(t.ticket, TwoSided::OneSided);
    settings::EndBookletLayout(t.ticket);
    EXPECT_EQ(settings::ReadTwoSided(t.ticket, nullptr), TwoSided::OneSided);
}

// One-sided is what turning the layout on remembers. The choice made meanwhile replaces that
// memory, so ending gives long edge and not the older value.
TEST(PrintSettings, ChoosingTwoSidedDuringBookletLayoutIsWhatEndingKeeps)
{
    Ticket t;
    settings::ChooseTwoSided(t.ticket, TwoSided::OneSided);
    settings::BeginBookletLayout(t.ticket, nullptr);
    settings::ChooseTwoSided(t.ticket, TwoSided::LongEdge);
    settings::EndBookletLayout(t.ticket);
    EXPECT_EQ(settings::ReadTwoSided(t.ticket, nullptr), TwoSided::LongEdge);
}

// That there was no size has to be remembered too. If ending restored a size just when one had
// been stored, the booklet's 11 would stay behind.
TEST(PrintSettings, AJobPaperWithoutASizeHasNoneAgainAfterTheBooklet)
{
    Ticket t;
    t.paper(std::nullopt);
    settings::BeginBookletLayout(t.ticket, nullptr);
    settings::BookletOptions options;
    options.newSize = 11;
    settings::WriteBookletOptions(t.ticket, options);
    settings::EndBookletLayout(t.ticket);
    EXPECT_EQ(settings::ReadJobPaperSize(t.ticket), std::nullopt);
}

TEST(PrintSettings, TheFoldCarriesTheBookletFinishingCode)
{
    // before is the finishing code present when the fold is written; finishing and bind are what
    // must be there afterwards. The code 24 goes with bind 1, and folds 43 and 53 are the ones
    // that bring it.
    struct Case {
        int32_t before, fold;
        int32_t finishing, bind;
        const char* choice;
    } cases[] = {
        {0, 43, 24, 1, "BiFold"}, {0, 53, 24, 1, "BiFoldStaple"},
        {24, 1, 0, 0, "None"}, // a booklet fold ended takes its finishing along
        {24, 19, 0, 0, "C"},   // so does another fold
        {4, 1, 4, 7, "None"},  // other finishing codes stay
    };
    for (const Case& c : cases) {
        Ticket t;
        settings::WriteFinishingOptions(t.ticket, c.before);
        // Starts with 7 unless the booklet code is set, so each change shows: fold 43 turns 7 into
        // 1, ending a booklet fold turns 1 into 0, and with code 4 the 7 stays.
        settings::WriteBindValue(t.ticket, c.before == 24 ? 1 : 7);
        settings::WriteFold(t.ticket, c.fold);
        EXPECT_EQ(settings::ReadFinishingOptions(t.ticket), c.finishing) << c.fold;
        EXPECT_EQ(settings::ReadBindValue(t.ticket), c.bind) << c.fold;
        EXPECT_EQ(t.choice(kPPDFold), c.choice);
        EXPECT_EQ(settings::ReadFold(t.ticket, nullptr), c.fold);
    }
}

// A null passcode or empty time leaves its key out. The "Unknown" entry is there to show that
// reading a job type carries along keys it does not understand.
plist::Ref<plist::Dictionary> JobDictionary(int32_t type, const char* passcode, std::optional<int64_t> when)
{
    auto d = plist::Dictionary::createMutable();
    d->setInt32("JobType", type);
    if (passcode)
        d->setString("SecurePrintPassword", passcode);
    if (when)
        d->set("DelayedPrintTime", plist::Number::createInt64(*when).get());
    d->setString("Unknown", "kept");
    return d;
}

TEST(PrintSettings, AStoredJobTypeIsCheckedBeforeItIsUsed)
{
    // The time is passed in, so past and future do not depend on the clock. The value is beyond
    // the 32-bit signed range, hence the 64-bit numbers for the delayed time.
    constexpr int64_t kNow = 3'900'000'000;
    // In printer the first flag is job storage and the second a fax card. A type the printer
    // cannot do falls back to 1, while a bad passcode or a past time is dropped and the type
    // stays. An empty diagnostic means the output is not checked for one, not that silence is
    // required.
    struct Case {
        const char* what;
        int32_t type;
        const char* passcode;
        std::optional<int64_t> when;
        settings::PrinterJobTypes printer;
        int32_t expectedType;
        bool passcodeKept, timeKept;
        const char* diagnostic;
    } cases[] = {
        {"a fine secure job", 6, "4817", std::nullopt, {}, 6, true, false, ""},
        {"a passcode of letters", 6, "48a7", std::nullopt, {}, 6, false, false, "not 4 to 10 digits"},
        // Said once per process: the dialog reads the ticket again and again.
        {"a passcode too long", 6, "12345678901", std::nullopt, {}, 6, false, false, ""},
        {"a delayed time past", 7, nullptr, kNow - 60, {}, 7, false, false, "has passed"},
        {"a delayed time to come", 7, nullptr, kNow + 60, {}, 7, false, true, ""},
        {"a saved job without job storage", 3, nullptr, std::nullopt, {false, true}, 1, false, false, "no job storage"},
        {"a fax without a fax card", 5, nullptr, std::nullopt, {true, false}, 1, false, false, "no fax card"},
        {"a fax with one", 5, nullptr, std::nullopt, {true, true}, 5, false, false, ""},
    };
    for (const Case& c : cases) {
        Ticket t;
        t.ticket.setItem(kJobTypeKey, JobDictionary(c.type, c.passcode, c.when).get(), kPrintingManagerClient);
        StderrCapture err;
        const settings::JobType job = settings::ReadJobType(t.ticket, c.printer, kNow);
        const std::string said = err.text();
        EXPECT_EQ(job.type, c.expectedType) << c.what;
        EXPECT_EQ(job.passcode.has_value(), c.passcodeKept) << c.what;
        EXPECT_EQ(job.delayedPrintTime.has_value(), c.timeKept) << c.what;
        if (*c.diagnostic) {
            EXPECT_NE(said.find(c.diagnostic), std::string::npos) << c.what << ": " << said;
        }
        // Holds for rejected passcodes as well: the message may say what is wrong with one but
        // must not quote it.
        if (c.passcode) {
            EXPECT_EQ(said.find(c.passcode), std::string::npos) << "a passcode on standard error";
        }
        // Stops the test on failure, as the next line dereferences others.
        ASSERT_TRUE(job.others);
        EXPECT_TRUE(job.others->contains("Unknown")) << c.what;
    }
}

// Covers when a passcode reaches the ticket: with a secured saved job it is stored, switching the
// securing off removes it, and for a normal job one stored earlier outlasts a write that has none.
TEST(PrintSettings, AnUnsecuredSavedJobIsStoredWithoutThePasscode)
{
    Ticket t;
    settings::JobType job;
    job.type = settings::kJobTypeSavedJob;
    job.passcode = "4817";
    job.securedSavedJob = true;
    settings::WriteJobType(t.ticket, job);
    const auto* d = plist::As<plist::Dictionary>(t.ticket.getItem(kJobTypeKey));
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->get("SecurePrintPassword"), nullptr);
    EXPECT_NE(d->get("SaveDisposition"), nullptr);

    job.securedSavedJob = false;
    settings::WriteJobType(t.ticket, job);
    // Fetched again after the write, since the pointer from before may refer to an entry that has
    // been replaced.
    d = plist::As<plist::Dictionary>(t.ticket.getItem(kJobTypeKey));
    EXPECT_EQ(d->get("SecurePrintPassword"), nullptr);

    // Other job types keep a passcode once given, as the stored one stays.
    job.type = settings::kJobTypeNormal;
    job.securedSavedJob = true;
    settings::WriteJobType(t.ticket, job);
    // The job now has no passcode, so the 4817 found below can come only from the entry already in
    // the ticket.
    job.passcode.reset();
    settings::WriteJobType(t.ticket, job);
    d = plist::As<plist::Dictionary>(t.ticket.getItem(kJobTypeKey));
    ASSERT_NE(d->getAs<plist::String>("SecurePrintPassword"), nullptr);
    EXPECT_EQ(d->getAs<plist::String>("SecurePrintPassword")->utf8(), "4817");
    // SaveDisposition belongs to saved jobs and must not linger once the type has changed.
    EXPECT_EQ(d->get("SaveDisposition"), nullptr);
}

} // namespace

namespace {

using settings::WatermarkFontProgram;

// The programs of a watermark: written lists read back as they are; a
// ticket with only the older single name reads as one program for every
// glyph; a list another job left beside this job's name is not believed.
TEST(PrintSettings, TheWatermarkFontProgramsReadBackAsWrittenAndAStrayListIsIgnored)
{
    // Each program has a name, a first glyph and a count: glyphs 0 to 5 use the first and 6 to 8
    // the second. Together that is the 9 passed when reading.
    const std::vector<WatermarkFontProgram> two = {{"OD-DejaVuSans-0000000000000001-OD", 0, 6},
                                                   {"OD-DroidSansFallbackFull-0000000000000002-OD", 6, 3}};
    Ticket t;
    settings::WriteWatermarkFontPrograms(t.ticket, two);
    EXPECT_EQ(settings::ReadWatermarkFontPrograms(t.ticket, 9), two);
    // The single-name entry is written along with the list and holds the first program's name.
    // That match is how a reader can tell that the list belongs to this job.
    const auto* name = plist::As<plist::String>(t.ticket.getItem(kWatermarkSubsetFontNameKey));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->utf8(), two[0].name);

    // Another name over the list (an older writer): one program, all glyphs.
    t.ticket.setItem(kWatermarkSubsetFontNameKey, plist::String::create("OD-Other-OD").get(), kPrintingManagerClient);
    StderrCapture err;
    // The list starts with a different name than the single entry, so it is passed over and the
    // one name covers all 9 glyphs from 0. The message must name the key that was ignored.
    EXPECT_EQ(settings::ReadWatermarkFontPrograms(t.ticket, 9),
              (std::vector<WatermarkFontProgram>{{"OD-Other-OD", 0, 9}}));
    EXPECT_NE(err.text().find(kWatermarkSubsetFontsKey), std::string::npos) << err.text();

    // None stored: both keys go.
    settings::WriteWatermarkFontPrograms(t.ticket, {});
    EXPECT_FALSE(t.ticket.hasItem(kWatermarkSubsetFontNameKey));
    EXPECT_FALSE(t.ticket.hasItem(kWatermarkSubsetFontsKey));
    EXPECT_TRUE(settings::ReadWatermarkFontPrograms(t.ticket, 9).empty());
}

} // namespace

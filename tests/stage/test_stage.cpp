// The printing stage's library: the job read from the print settings, its
// way through CUPS's job options and private auth-info and back, the PJL it
// writes, and where the per-page code lands in the PostScript.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>

#include "platform/printing/print_session.h"
#include "platform/system/folders.h"
#include "settings/ticket_keys.h"
#include "stage/stage_filter.h"
#include "stage/stage_job.h"
#include "tests/support/temp_folder.h"
#include "watermark/watermark_storage.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

using stage::StageJob;

// Encodes one job into its two halves: the options are returned and the private string goes out
// through the pointer, which must not be null.
std::vector<std::pair<std::string, std::string>> WithSecrets(const StageJob& job, std::string* secrets)
{
    *secrets = stage::EncodeStageSecrets(job);
    return stage::EncodeStageOptions(job);
}

// The check is an EXPECT because gtest's ASSERT macros return without a value and do not compile
// in a function that returns one. After a failed decode the caller still gets whatever is in back,
// with the failure already recorded.
StageJob RoundTrip(const StageJob& job)
{
    std::string secrets, error;
    const auto options = WithSecrets(job, &secrets);
    StageJob back;
    EXPECT_TRUE(stage::DecodeStageJob(options, secrets.c_str(), &back, &error)) << error;
    return back;
}

TEST(StageJob, EveryItemComesBackThroughOptionsAndSecrets)
{
    // The strings are picked to clash with the encoding. Inserts are written as fields parted by *
    // with + between entries, so a fax name holding either character breaks the decoding unless it
    // is escaped. Spaces, commas, slashes, percent signs, ampersands and equals signs are covered
    // in the same way.
    StageJob job;
    job.jobType = 3;
    job.passcode = "2468";
    job.savedJobName = "Q4 report, final*+/%";
    job.savedJobFolder = "Finance & Co";
    job.saveDisposition = 2;
    job.userID = "u 5150";
    job.accountID = "acct&7788=";
    job.faxRecipients = {{"Erika *Muster*", "0301234567"}, {"Lena+Weit", "+442079460018"}};
    job.faxCard = "4111111111111111";
    job.photoQuality = true;
    job.frontCover = stage::Cover{false, {{"MediaColor", "Blue"}}};
    job.backCover = stage::Cover{true, {{"InputSlot", "Tray3"}, {"MediaType", "Bond"}}};
    // The first insert has no paper and the second has one, so an empty paper has to keep its
    // place in the text without shifting the fields around it.
    job.inserts = {{0, 1, {}}, {2, 3, {{"MediaColor", "Yellow"}}}};
    job.exceptions = {{3, 5, {{"MediaType", "TabStock"}}, true, 36.85, 0, -12.5, 1}};
    job.separators = 3;
    job.separatorPaper = {{"MediaColor", "Orange"}};
    job.watermark = "社外秘 / Draft";
    job.watermarkFonts = {{"OD-IPAGothic-0123-OD", 0, 2}, {"OD-DejaVuSans-4567-OD", 2, 3}};
    job.watermarkLayering = 1;
    job.watermarkFirstPageOnly = true;

    const StageJob back = RoundTrip(job);
    EXPECT_EQ(back.jobType, 3);
    EXPECT_EQ(back.passcode, job.passcode);
    EXPECT_EQ(back.savedJobName, job.savedJobName);
    EXPECT_EQ(back.savedJobFolder, job.savedJobFolder);
    EXPECT_EQ(back.saveDisposition, 2);
    EXPECT_EQ(back.userID, job.userID);
    EXPECT_EQ(back.accountID, job.accountID);
    ASSERT_EQ(back.faxRecipients.size(), 2u);
    EXPECT_EQ(back.faxRecipients[0].name, "Erika *Muster*");
    EXPECT_EQ(back.faxRecipients[1].number, "+442079460018");
    EXPECT_EQ(back.faxCard, job.faxCard);
    EXPECT_TRUE(back.photoQuality);
    // Both covers are dereferenced below, so the test must stop here if either is missing.
    ASSERT_TRUE(back.frontCover && back.backCover);
    EXPECT_FALSE(back.frontCover->printed);
    EXPECT_EQ(back.backCover->paper, job.backCover->paper);
    ASSERT_EQ(back.inserts.size(), 2u);
    EXPECT_EQ(back.inserts[1].afterPage, 2);
    EXPECT_EQ(back.inserts[1].count, 3);
    EXPECT_EQ(back.inserts[1].paper, job.inserts[1].paper);
    ASSERT_EQ(back.exceptions.size(), 1u);
    EXPECT_EQ(back.exceptions[0].last, 5);
    EXPECT_TRUE(back.exceptions[0].shift);
    // The shifts travel as text inside an option, and 36.85 has no exact binary form, hence the
    // tolerance.
    EXPECT_NEAR(back.exceptions[0].x1, 36.85, 0.001);
    EXPECT_NEAR(back.exceptions[0].x2, -12.5, 0.001);
    EXPECT_EQ(back.separators, 3);
    EXPECT_EQ(back.separatorPaper, job.separatorPaper);
    EXPECT_EQ(back.watermark, job.watermark);
    EXPECT_EQ(back.watermarkFonts, job.watermarkFonts);
    EXPECT_EQ(back.watermarkLayering, 1);
    EXPECT_TRUE(back.watermarkFirstPageOnly);
}

TEST(StageJob, NoSecretIsInTheJobOptions)
{
    StageJob job;
    job.jobType = 6;
    job.passcode = "4817";
    job.accountID = "acct7788";
    job.faxRecipients = {{"A", "0301234567"}};
    job.faxCard = "4111111111111111";
    std::string secrets;
    // Each option value is searched for each secret, so a passcode tucked into a longer value is
    // found too.
    for (const auto& [name, value] : WithSecrets(job, &secrets))
        for (const char* secret : {"4817", "acct7788", "0301234567", "4111111111111111"})
            EXPECT_EQ(value.find(secret), std::string::npos) << name << "=" << value;
    // Without this check an encoder that simply dropped the passcode would pass the loop above.
    EXPECT_NE(secrets.find("4817"), std::string::npos);
}

TEST(StageJob, SecretsThatDoNotArriveStopTheJob)
{
    StageJob job;
    job.jobType = 6;
    job.passcode = "4817";
    std::string secrets, error;
    const auto options = WithSecrets(job, &secrets);
    StageJob back;
    // With a null string the decoder has only the options to go by, so they must show that secrets
    // are due without containing them. A job that has none decodes with null, as the insert cases
    // below do.
    EXPECT_FALSE(stage::DecodeStageJob(options, nullptr, &back, &error));
    EXPECT_NE(error.find("auth-info-required"), std::string::npos) << error;
    // An empty string counts as not arrived, just like null.
    EXPECT_FALSE(stage::DecodeStageJob(options, "", &back, &error));
}

TEST(StageJob, InsertsBeyondWhatADialogAllowsStopTheJob)
{
    struct Case {
        std::string inserts;
        bool accepted;
    };
    // An entry reads as the page it follows, the sheet count and the paper, with "-" for no paper.
    // The limit applies to the sum: 1 + 99998 = 99999 is accepted, while 1 + 99999 and 50000 +
    // 50000 both reach 100000 and are refused. Zero and negative counts are refused as well, and
    // 2147483647 is the largest 32-bit value, where a careless addition would overflow.
    const Case cases[] = {
        {"0*1*-+3*99998*-", true},
        {"0*1*-+3*99999*-", false},
        {"2*0*-", false},
        {"2*-4*-", false},
        {"2*100000*-", false},
        {"2*2147483647*-", false},
        {"1*50000*-+2*50000*-", false},
    };
    for (const Case& c : cases) {
        StageJob back;
        std::string error;
        EXPECT_EQ(stage::DecodeStageJob({{"ondak-stage-inserts", c.inserts}}, nullptr, &back, &error), c.accepted)
            << c.inserts << ": " << error;
        if (!c.accepted) {
            // A refusal has to tell the user that no part of the job came out, so the wording is
            // checked and not just the result.
            EXPECT_NE(error.find("nothing was printed"), std::string::npos) << error;
        }
    }
}

TEST(StageJob, ReadFromThePrintSettings)
{
    printing::Ticket ticket("PMPrintSettingsTicket", true);
    plist::Ref<plist::Dictionary> type = plist::Dictionary::createMutable();
    type->set("JobType", plist::Number::createInt32(6).get());
    type->set("SecurePrintPassword", plist::String::create("4817").get());
    ticket.setItem(kJobTypeKey, type.get(), kPrintingManagerClient);
    // A quality of 200 is what makes photoQuality true below.
    ticket.setItem(kPrintQualityKey, plist::Number::createInt32(200).get(), kPrintingManagerClient);
    ticket.setItem(kAccountingUserIDKey, plist::String::create("u5150").get(), kPrintingManagerClient);
    ticket.setItem(kWatermarkKey, plist::String::create("Draft").get(), kPrintingManagerClient);
    ticket.setItem(kWatermarkSubsetFontNameKey, plist::String::create("OD-ArialMT-OD").get(), kPrintingManagerClient);
    ticket.setItem(kWatermarkOptionKey, plist::Number::createInt32(3).get(), kPrintingManagerClient);
    plist::Ref<plist::Dictionary> stock = plist::Dictionary::createMutable();
    // The stock stores its colour as a number. The lambda passed to ReadStageJob turns it into the
    // PPD's choice, here 2 into "Blue", and returns an empty string for any other pair.
    stock->set("Color", plist::Number::createInt32(2).get());
    plist::Ref<plist::Dictionary> cover = plist::Dictionary::createMutable();
    // Two imaged sides are read as a printed cover, which is checked through frontCover->printed.
    cover->set("SidesImaged", plist::Number::createInt32(2).get());
    cover->set("Stock", stock.get());
    ticket.setItem(kSpecialPagesFrontCoverKey, cover.get(), kPrintingManagerClient);

    const StageJob job = stage::ReadStageJob(
        ticket, nullptr,
        [](const std::string& keyword, int64_t value) {
            return keyword == "MediaColor" && value == 2 ? std::string("Blue") : std::string();
        },
        0);
    EXPECT_EQ(job.jobType, 6);
    EXPECT_EQ(job.passcode, "4817");
    EXPECT_EQ(job.userID, "u5150");
    EXPECT_TRUE(job.photoQuality);
    EXPECT_EQ(job.watermark, "Draft");
    // The ticket holds a single font name as a plain string. It becomes a list of one entry that
    // starts at position 0 of the watermark text.
    ASSERT_EQ(job.watermarkFonts.size(), 1u);
    EXPECT_EQ(job.watermarkFonts[0].name, "OD-ArialMT-OD");
    EXPECT_EQ(job.watermarkFonts[0].first, 0);
    EXPECT_EQ(job.watermarkLayering, 3);
    ASSERT_TRUE(job.frontCover);
    EXPECT_TRUE(job.frontCover->printed);
    EXPECT_EQ(job.frontCover->paper, (stage::Paper{{"MediaColor", "Blue"}}));
}

TEST(StagePJL, NoValueCanEndItsLine)
{
    StageJob job;
    job.jobType = 3;
    // The quote would close the value, and the line break would start a PJL command of its own.
    // Both are dropped, so the injected command stays inside the quotes as part of the name.
    job.savedJobName = "Name\"\n@PJL SET HOLD = OFF\r";
    // The escape character begins the sequence that leaves the current printer language. Once it
    // is gone, the rest is ordinary text.
    job.savedJobFolder = "F\x1b%-12345X";
    const std::string pjl = stage::StagePJL(job);
    EXPECT_NE(pjl.find("@PJL SET JOBNAME = \"Name@PJL SET HOLD = OFF\"\n"), std::string::npos) << pjl;
    EXPECT_EQ(pjl.find('\x1b'), std::string::npos);
    size_t lines = 0;
    for (char c : pjl)
        lines += c == '\n';
    // Counting the line ends catches a break that slipped through anywhere, including in the
    // folder name.
    EXPECT_EQ(lines, 3u) << pjl; // HOLD, JOBNAME, JOBFOLDER
}

// A three-page document as CUPS's filters write it, with an embedded
// document whose own page comment must not count.
const char* const kDocument =
    "\x1b%-12345X@PJL JOB\n@PJL SET PRINTQUALITY = STANDARD\n@PJL ENTER LANGUAGE = POSTSCRIPT\n"
    "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n%%EndSetup\n"
    "%%Page: 1 1\n%%BeginPageSetup\n%%EndPageSetup\n(one) pop showpage\n"
    "%%Page: 2 2\n%%BeginDocument: x.eps\n%%Page: 1 1\n%%EndDocument\n(two) pop showpage\n"
    "%%Page: 3 3\n(three) pop showpage\n%%Trailer\n%%EOF\n\x1b%-12345X@PJL EOJ\n";

// Returns the text from the first marker, included, up to the second, left out. The second is
// searched for only after the end of the first. If the second is missing the rest of the text is
// returned, and if the first is missing the result is empty, so a check that something is absent
// also passes when the marker was never there.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t a = text.find(from);
    const size_t b = a == std::string::npos ? a : text.find(to, a + from.size());
    return a == std::string::npos ? "" : text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(RewriteJob, PagesAndHeaderGetTheirCode)
{
    StageJob job;
    job.jobType = 6;
    job.passcode = "4817";
    job.photoQuality = true;
    job.inserts = {{1, 2, {}}};
    job.separators = 2;
    std::string out;
    // The return value is the number of pages. It is 3 and not 4 because the page comment inside
    // the embedded document is skipped.
    EXPECT_EQ(stage::RewriteJob(kDocument, job, nullptr, "", &out), 3);
    EXPECT_EQ(out.find("PRINTQUALITY = STANDARD"), std::string::npos);
    const std::string header = out.substr(0, out.find("%!PS"));
    // The new PJL has to stand before ENTER LANGUAGE, since the printer reads what follows that
    // line as PostScript. The quality line already in the job is replaced, so the two values never
    // stand side by side.
    EXPECT_NE(header.find("@PJL SET PRINTQUALITY = PHOTO\n@PJL SET HOLD = ON\n"), std::string::npos) << header;
    EXPECT_NE(header.find("@PJL SET HOLDKEY = \"4817\"\n@PJL ENTER LANGUAGE = POSTSCRIPT\n"), std::string::npos);
    const std::string page1 = Between(out, "%%Page: 1 1", "%%Page: 2 2");
    // "(one) pop showpage" and its line end are 19 characters, so the separator must begin
    // directly after the page's own showpage line and not before the page has been printed.
    EXPECT_EQ(page1.find("%%ondak-stage: separator"), page1.find("(one)") + 19) << page1;
    size_t sheets = 0;
    // One insert entry with a count of 2 has to produce two sheets, each with its own marker.
    for (size_t at = page1.find("inserted sheet"); at != std::string::npos; at = page1.find("inserted sheet", at + 1))
        ++sheets;
    EXPECT_EQ(sheets, 2u);
    // The code after the last page must come before the trailer, as there is no further page
    // comment to place it in front of.
    EXPECT_NE(Between(out, "%%Page: 3 3", "%%Trailer").find("%%ondak-stage: separator"), std::string::npos);
    EXPECT_NE(out.rfind("\x1b%-12345X@PJL EOJ\n"), std::string::npos);
}

TEST(RewriteJob, WithoutJCLTheStageWritesItsOwn)
{
    StageJob job;
    job.userID = "u5150";
    std::string out;
    const std::string ps = "%!PS\n%%Page: 1 1\nshowpage\n%%EOF\n";
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the output begins with this text.
    EXPECT_EQ(stage::RewriteJob(ps, job, nullptr, "", &out), 1);
    EXPECT_EQ(
        out.rfind("\x1b%-12345X@PJL JOB\n@PJL SET USERCODE = \"u5150\"\n@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS", 0), 0u)
        << out;
    EXPECT_NE(out.find("\x1b%-12345X@PJL EOJ\n\x1b%-12345X"), std::string::npos);
    // Nothing to add: the job passes unchanged.
    EXPECT_EQ(stage::RewriteJob(ps, StageJob{}, nullptr, "", &out), 1);
    // An empty job gives back the same bytes, without even the PJL wrapper, and the pages are
    // still counted.
    EXPECT_EQ(out, ps);
}

} // namespace

namespace {

// A PPD whose marked two-sided choice is long edge.
struct TwoSidedPPD {
    ppd_file_t* ppd = nullptr;
    explicit TwoSidedPPD(const char* duplex)
    {
        ppd = ppdOpenFile(ONDAK_SOURCE_DIR "/examples/ppd/ondak-c4050-mfp.ppd");
        // The defaults are marked first because marking them later would undo the Duplex choice
        // made on the next line.
        ppdMarkDefaults(ppd);
        ppdMarkOption(ppd, "Duplex", duplex);
    }
    ~TwoSidedPPD() { ppdClose(ppd); }
};

// The search moves on by one character after each match, so overlapping matches would count
// separately. The markers used here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(RewriteJob, OnTwoSidedJobsInsertedSheetsAreWholeSheets)
{
    StageJob job;
    job.inserts = {{1, 1, {{"MediaColor", "Yellow"}}}};
    // The exception shifts side 1 by 10 points and side 2 by -10, so the translate in the output
    // reveals which side page 3 landed on.
    job.exceptions = {{3, 3, {{"MediaType", "CardStock"}}, true, 10, 0, -10, 0}};
    // These pages have no showpage of their own, so each one counted in the output was added by
    // the stage.
    const std::string ps = "%!PS\n%%Page: 1 1\n(one) pop\n%%Page: 2 2\n(two) pop\n%%Page: 3 3\n(three) pop\n%%EOF\n";
    struct Case {
        const char* duplex;
        size_t blankSides, insertShowpages;
        const char* shift;
    };
    // Two-sided: page 1's back stays blank, the insert is two sides, page 2
    // starts a sheet; page 3 (other paper) starts the next one, on side 1.
    for (const Case& c :
         {Case{"DuplexNoTumble", 2, 2, "10.0000 0.0000 translate"}, Case{"None", 0, 1, "10.0000 0.0000 translate"}}) {
        TwoSidedPPD ppd(c.duplex);
        std::string out;
        ASSERT_EQ(stage::RewriteJob(ps, job, ppd.ppd, "", &out), 3);
        EXPECT_EQ(Count(out, "ondak-stage: blank side"), c.blankSides) << c.duplex << "\n" << out;
        // The slice starts at the insert's marker, so the blank side that fills page 1's sheet
        // lies before it and is not counted.
        const std::string insert = Between(out, "inserted sheet", "%%Page: 2 2");
        EXPECT_EQ(Count(insert, "showpage"), c.insertShowpages) << c.duplex;
        EXPECT_NE(insert.find("<</MediaColor (Yellow)>> setpagedevice"), std::string::npos);
        EXPECT_NE(Between(out, "%%Page: 3 3", "%%EOF").find(c.shift), std::string::npos) << c.duplex;
    }
}

} // namespace

namespace {

// A picture watermark: its pixels, at its scale, centred on the page, as
// Ghostscript renders the stage's PostScript.
TEST(WatermarkProlog, APictureIsDrawnCentredAtItsScale)
{
    testsupport::TempFolder folder("ondak-stage");
    ASSERT_TRUE(folder.ok());
    // Watermarks are stored under the support folder, so it is pointed at the temporary one to
    // keep the test away from the user's own list.
    systemfolders::SetSupportFolder(folder.path());
    // A failed ASSERT or a skip returns early, and the destructor still resets the folder then. As
    // it is declared after the temporary folder, it runs before that folder is destroyed.
    struct Restore {
        ~Restore() { systemfolders::SetSupportFolder(std::nullopt); }
    } restore;

    // 40 x 20 pixels of red, scale 200: 80 x 40 points around the centre.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const std::string png = folder.file("red.png");
    ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    // The braces zero every field, so whatever is not set below starts out as 0 or an empty
    // string.
    WatermarkData data{};
    CopyWatermarkString(data.filename, sizeof data.filename, "red.png");
    CopyWatermarkString(data.filePath, sizeof data.filePath, png);
    data.scale = 200;
    ASSERT_EQ(addWatermark("com.ondak.printing.watermarks.plist", &data), 0);

    StageJob job;
    // The job carries only the picture's name. Its path and its scale have to come from the list
    // that addWatermark has just written.
    job.watermark = "red.png";
    std::string prolog, error;
    ASSERT_TRUE(stage::WatermarkProlog(job, &prolog, &error)) << error;
    // Two red pixels next to each other as hex digits. This is checked before the skip below, so
    // it holds on machines without Ghostscript too.
    EXPECT_NE(prolog.find("<FF0000FF0000"), std::string::npos);

    if (system("command -v gs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Ghostscript is not installed";
    // The page is 200 by 100 points and rendered at 72 dpi, so one pixel is one point. The prolog
    // only defines ODWatermarkDraw; the page has to call it.
    const std::string ps = folder.write("page.ps", "%!PS\n<< /PageSize [200 100] >> setpagedevice\n" + prolog +
                                                       "ODWatermarkDraw showpage\n");
    const std::string ppm = folder.file("page.ppm");
    ASSERT_EQ(system(("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sOutputFile=" + ppm + " " + ps).c_str()),
              0);
    const std::string image = testsupport::ReadFileBytes(ppm);
    // The pixels end the file (Ghostscript's header carries a comment).
    ASSERT_EQ(image.compare(0, 3, "P6\n"), 0);
    ASSERT_GT(image.size(), size_t(200) * 100 * 3);
    // The offset is counted back from the end: 200 x 100 pixels of 3 bytes are the last 60000
    // bytes, however long the header is.
    const size_t pixels = image.size() - size_t(200) * 100 * 3;
    // Rows run from the top down with three bytes to a pixel, so y here is the opposite of
    // PostScript's. The thresholds leave some room for colour conversion.
    auto red = [&](int x, int y) {
        const size_t at = pixels + (size_t(y) * 200 + size_t(x)) * 3;
        return uint8_t(image[at]) > 200 && uint8_t(image[at + 1]) < 50 && uint8_t(image[at + 2]) < 50;
    };
    // The picture spans x 60..140, y 30..70 (from the top).
    EXPECT_TRUE(red(100, 50));
    // The samples lie 2 pixels inside the corners and 3 pixels outside the edges, so rounding at
    // the border cannot decide the result.
    EXPECT_TRUE(red(62, 32));
    EXPECT_TRUE(red(138, 68));
    EXPECT_FALSE(red(57, 50));
    EXPECT_FALSE(red(143, 50));
    EXPECT_FALSE(red(100, 27));
    EXPECT_FALSE(red(100, 73));
}

} // namespace

namespace {

TEST(RewriteJob, CoversAtTheirPages)
{
    const std::string ps = "%!PS\n%%Page: 1 1\n(one) pop\n%%Page: 2 2\n(two) pop\n%%Page: 3 3\n(three) pop\n%%EOF\n";
    TwoSidedPPD ppd("None");
    struct Case {
        bool printed;
        const char* where; // the text the cover's paper code is found in
    };
    // A printed cover is one of the job's own pages on other paper, so its code is looked for at
    // page 1 and page 3. An unprinted one is an extra sheet, put before the first page comment or
    // after the last page's content.
    for (const Case& c : {Case{true, "%%Page: 3 3"}, Case{false, "(three) pop"}}) {
        StageJob job;
        job.backCover = stage::Cover{c.printed, {{"MediaColor", "Green"}}};
        job.frontCover = stage::Cover{c.printed, {{"MediaColor", "Blue"}}};
        std::string out;
        ASSERT_EQ(stage::RewriteJob(ps, job, ppd.ppd, "", &out), 3);
        const std::string front =
            c.printed ? Between(out, "%%Page: 1 1", "%%Page: 2 2") : Between(out, "%!PS", "%%Page: 1 1");
        EXPECT_NE(front.find("<</MediaColor (Blue)>> setpagedevice"), std::string::npos) << out;
        const std::string back = Between(out, c.where, "%%EOF");
        EXPECT_NE(back.find("<</MediaColor (Green)>> setpagedevice"), std::string::npos) << out;
        // The two unprinted covers add one sheet each, while printed covers add none.
        EXPECT_EQ(Count(out, "inserted sheet"), c.printed ? 0u : 2u);
        // The job's own colour again before the trailer.
        EXPECT_NE(back.find("%%BeginFeature: *MediaColor PrinterDefaultColor"), std::string::npos) << out;
        // Page 2 must not ask for the cover's blue, whichever kind of cover is used.
        EXPECT_EQ(Between(out, "%%Page: 2 2", "%%Page: 3 3").find("(Blue)"), std::string::npos);
    }
}

} // namespace

namespace {

TEST(StageJob, TheScaleComesBackAndReversedOrientationsScaleFromTheBottomRight)
{
    StageJob job;
    job.scalePercent = 50;
    StageJob back = RoundTrip(job);
    EXPECT_EQ(back.scalePercent, 50);
    EXPECT_FALSE(back.scaleFromBottomRight);
    // 100 % is no option at all; a value out of range prints unscaled.
    EXPECT_TRUE(stage::EncodeStageOptions(StageJob{}).empty());
    // Both ends of the range are tried: 400 is kept, while 0, 401 and the malformed "5x" fall back
    // to 100. Unlike a bad insert count, a bad scale does not refuse the job. For
    // orientation-requested, 5 and 6 are the reversed values of IPP.
    struct Case {
        const char* name;
        const char* value;
        int32_t percent;
        bool fromBottomRight;
    };
    for (const Case& c : {Case{"ondak-stage-scale", "400", 400, false}, Case{"ondak-stage-scale", "0", 100, false},
                          Case{"ondak-stage-scale", "401", 100, false}, Case{"ondak-stage-scale", "5x", 100, false},
                          Case{"orientation-requested", "6", 100, true}, Case{"orientation-requested", "5", 100, true},
                          Case{"orientation-requested", "4", 100, false}}) {
        std::string error;
        // The same back is decoded into for each case, so the decoder must reset it. After 400 the
        // next case expects 100, and after 5 the case with 4 expects fromBottomRight to be false
        // again.
        ASSERT_TRUE(stage::DecodeStageJob({{c.name, c.value}}, nullptr, &back, &error)) << error;
        EXPECT_EQ(back.scalePercent, c.percent) << c.name << "=" << c.value;
        EXPECT_EQ(back.scaleFromBottomRight, c.fromBottomRight) << c.name << "=" << c.value;
    }
}

TEST(StageJob, TheScaleIsReadFromThePageFormat)
{
    printing::Ticket settings("PMPrintSettingsTicket", true);
    struct Case {
        double scale;
        int32_t orientation;
        int32_t percent;
        bool fromBottomRight;
    };
    // The page format numbers orientations from 1 to 4, with 3 and 4 reversed. This is not IPP's
    // numbering: a 4 is reversed here but not in orientation-requested above. The factor becomes a
    // percentage, so 0.5 gives 50, and 9.0 would be 900, which is past 400 and falls back to 100.
    for (const Case& c : {Case{0.5, 1, 50, false}, Case{1.0, 2, 100, false}, Case{2.5, 3, 250, true},
                          Case{0.75, 4, 75, true}, Case{9.0, 1, 100, false}}) {
        printing::Ticket format("PMPageFormatTicket", true);
        format.setItem(kPMScalingKey, plist::Number::createFloat64(c.scale).get(), kPlatformClient);
        format.setItem(kPMOrientationKey, plist::Number::createInt32(c.orientation).get(), kPlatformClient);
        const StageJob job = stage::ReadStageJob(settings, nullptr, nullptr, 0, &format);
        EXPECT_EQ(job.scalePercent, c.percent) << c.scale;
        EXPECT_EQ(job.scaleFromBottomRight, c.fromBottomRight) << c.orientation;
    }
}

// The box of the pixels that `wanted` picks in a PPM Ghostscript rendered
// (y down), or {-1,...} when none.
struct Box {
    // The corners are inclusive, so a 40 pixel square starting at 100 ends at 139.
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};

// The predicate is a plain function pointer, so only a lambda without captures can be passed. The
// image must hold at least width x height x 3 bytes, or the offset computed from its end would
// wrap around.
Box PixelBox(const std::string& image, int width, int height, bool (*wanted)(uint8_t, uint8_t, uint8_t))
{
    Box box;
    const size_t pixels = image.size() - size_t(width) * size_t(height) * 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
            if (!wanted(uint8_t(image[at]), uint8_t(image[at + 1]), uint8_t(image[at + 2])))
                continue;
            // The first match sets all four corners. Starting from -1, the minimum would otherwise
            // stay at -1 for good.
            if (box.x0 < 0)
                box = {x, y, x, y};
            box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
        }
    return box;
}

TEST(RewriteJob, TheScaleShrinksTheContentNotTheShiftOrTheWatermark)
{
    // Two 200 x 100 point pages as ps2write writes them (the page object
    // saves the page's state, restored after showpage), each with a green
    // 40 x 40 square at 100, 20 (from the bottom left); the watermark a blue
    // square the stage draws in front, in the paper's own coordinates.
    std::string ps = "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n<< /PageSize [200 100] >> setpagedevice\n%%EndSetup\n";
    // Both pages have the same content, so a scale that leaked out of page 1 would show on page 2:
    // 50 % applied twice would draw the square at a quarter of its size.
    for (const char* n : {"1", "2"})
        ps += std::string("%%Page: ") + n + " " + n +
              "\n%%BeginPageSetup\n%%EndPageSetup\n/pagesave save def\n%%EndPageSetup\n"
              "0 0.6 0 setrgbcolor 100 20 40 40 rectfill showpage pagesave restore\n";
    ps += "%%Trailer\n%%EOF\n";
    // The watermark resets the matrix before it draws, which shields it from the page's scale. Its
    // square at 10, 10 with a side of 20 covers x 10 to 29 and, counted from the top of the 100
    // point page, y 70 to 89.
    const std::string mark = "userdict /ODWatermarkDraw { systemdict begin gsave initmatrix initclip 0 0 1 "
                             "setrgbcolor 10 10 20 20 rectfill grestore end } put\n";
    struct Case {
        int32_t percent;
        bool fromBottomRight;
        double shiftX;    // page 1 only
        Box page1, page2; // the square in pixels from the top left, at 72 dpi
    };
    // The square spans x 100 to 140 and y 40 to 80 from the top. At 50 % from the top left these
    // halve to 50 to 70 and 20 to 40. From the bottom right the distances to that corner halve: x
    // starts at 200 - 100 / 2 = 150 and y at 100 - 60 / 2 = 70. At 150 % they grow to 150 to 210
    // and 60 to 120, past the page's edges.
    const Case cases[] = {
        {100, false, 0, {100, 40, 139, 79}, {100, 40, 139, 79}},
        {50, false, 0, {50, 20, 69, 39}, {50, 20, 69, 39}},       // toward the top left corner, on every page
        {50, false, 10, {60, 20, 79, 39}, {50, 20, 69, 39}},      // the shift is the paper's 10 points, not 5
        {50, true, 0, {150, 70, 169, 89}, {150, 70, 169, 89}},    // a page turned half a turn: toward the bottom right
        {150, false, 0, {150, 60, 209, 119}, {150, 60, 209, 119}} // beyond the paper's bottom right (cut off)
    };
    testsupport::TempFolder folder("ondak-stage-scale");
    ASSERT_TRUE(folder.ok());
    const bool haveGhostscript = system("command -v gs >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        StageJob job;
        job.scalePercent = c.percent;
        job.scaleFromBottomRight = c.fromBottomRight;
        job.watermarkLayering = 3;
        // The exception is added only for a real shift and covers page 1 alone, so page 2 shows
        // whether the shift stays on its page.
        if (c.shiftX != 0)
            job.exceptions = {{1, 1, {}, true, c.shiftX, 0, c.shiftX, 0}};
        std::string out;
        ASSERT_EQ(stage::RewriteJob(ps, job, nullptr, mark, &out), 2);
        // The scale comes after the page's saved state, before its content
        // and after the shift; 100 % adds nothing.
        const std::string page = Between(out, "%%Page: 1 1", "%%Page: 2 2");
        const size_t scale = page.find(" dup scale ");
        if (c.percent == 100) {
            EXPECT_EQ(out.find(" scale "), std::string::npos) << out;
        } else {
            ASSERT_NE(scale, std::string::npos) << out;
            // The scale has to follow the save. Placed before it, the scale would be part of the
            // saved state, survive the restore and add up from page to page.
            EXPECT_LT(page.find("pagesave save"), scale) << page;
            EXPECT_LT(scale, page.find("rectfill showpage"));
            if (c.shiftX != 0) {
                // A translate that came after the scale would be scaled with the content, and 10
                // points at 50 % would move the page by only 5.
                EXPECT_LT(page.find("10.0000 0.0000 translate"), scale) << page;
            }
        }
        // The checks on the text above run in any case. Only the rendered comparison needs
        // Ghostscript.
        if (!haveGhostscript)
            continue;
        const std::string in = folder.write("scaled.ps", out);
        // Ghostscript replaces %d with the page number, which gives scaled-1.ppm and scaled-2.ppm.
        // Each case writes over the files of the one before.
        const std::string ppm = folder.file("scaled-%d.ppm");
        ASSERT_EQ(
            system(("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sOutputFile=" + ppm + " " + in).c_str()), 0);
        for (int n : {1, 2}) {
            const std::string image = testsupport::ReadFileBytes(folder.file("scaled-" + std::to_string(n) + ".ppm"));
            ASSERT_GT(image.size(), size_t(200) * 100 * 3);
            // The colours are told apart by a lead of 60 over the other two channels, not by exact
            // values. The square's green of 0.6 is about 153, well clear of that, and white paper
            // matches neither test.
            const Box green =
                PixelBox(image, 200, 100, [](uint8_t r, uint8_t g, uint8_t b) { return g > r + 60 && g > b + 60; });
            const Box blue =
                PixelBox(image, 200, 100, [](uint8_t r, uint8_t g, uint8_t b) { return b > r + 60 && b > g + 60; });
            const Box& want = n == 1 ? c.page1 : c.page2;
            // Cut off by the paper's edge: the square ends there.
            EXPECT_NEAR(green.x0, want.x0, 1) << c.percent << " " << c.shiftX << " page " << n;
            EXPECT_NEAR(green.y0, want.y0, 1) << c.percent << " " << c.shiftX << " page " << n;
            // The expected box may reach past the 200 x 100 page, so its far corner is limited to
            // the last pixel: 209 becomes 199, and 119 becomes 99 on the line below.
            EXPECT_NEAR(green.x1, std::min(want.x1, 199), 1) << c.percent << " " << c.shiftX << " page " << n;
            EXPECT_NEAR(green.y1, std::min(want.y1, 99), 1) << c.percent << " " << c.shiftX << " page " << n;
            // The watermark keeps its size and place on the paper.
            EXPECT_NEAR(blue.x0, 10, 1) << c.percent << " page " << n;
            EXPECT_NEAR(blue.y0, 70, 1) << c.percent << " page " << n;
            EXPECT_NEAR(blue.x1, 29, 1) << c.percent << " page " << n;
            EXPECT_NEAR(blue.y1, 89, 1) << c.percent << " page " << n;
        }
    }
}

} // namespace

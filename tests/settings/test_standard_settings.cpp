// The settings of the dialog's own panes: copies and pages, the sheet layout
// and the page format, read with their repairs and written as the platform
// keeps them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The PPD's sizes are read through the classic API.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "platform/printing/print_session.h"
#include "settings/print_settings.h"
#include "settings/ticket_keys.h"
#include "tests/support/stderr_capture.h"

namespace {

using testsupport::StderrCapture;

// The number goes in as 64 bits, so a row can store a value such as 2^40 that a 32-bit integer
// cannot hold.
void SetNumber(printing::Ticket& t, const char* key, int64_t v)
{
    t.setItem(key, plist::Number::createInt64(v).get(), kPlatformClient);
}

TEST(CopiesAndPages, ReadsWhatWasWrittenAndRepairsWhatCannotPrint)
{
    // An empty optional leaves its key out of the ticket, which keeps "nothing stored" apart from
    // a stored 0.
    struct Row {
        const char* what;
        std::optional<int64_t> copies, first, last;
        settings::CopiesAndPages expected;
        // Whether the read is expected to write anything to stderr, which is not the same as
        // whether it changed a value: 10000 copies are replaced too, but in silence.
        bool repaired;
    } rows[] = {
        {"nothing stored", {}, {}, {}, {1, true, 1, settings::kLastPageOfDocument}, false},
        {"three copies, pages 2 to 5", 3, 2, 5, {3, true, 2, 5}, false},
        {"from page 4 on", {}, 4, {}, {1, true, 4, settings::kLastPageOfDocument}, false},
        {"no copies", 0, {}, {}, {}, true},
        // A repair is said once per key.
        {"too many copies", 10000, {}, {}, {}, false},
        {"a copies count beyond 32 bits", int64_t(1) << 40, {}, {}, {}, false},
        {"the last page before the first", {}, 5, 2, {}, true},
        {"page 0", {}, 0, 3, {}, false},
    };
    // The rows depend on their order. Each one gets a new ticket, yet a key already reported stays
    // quiet, so what was said is remembered outside the ticket. Moving "too many copies" ahead of
    // "no copies" would swap their expected flags.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        printing::Ticket t("PMPrintSettingsTicket", true);
        if (row.copies)
            SetNumber(t, kPMCopiesKey, *row.copies);
        if (row.first)
            SetNumber(t, kPMFirstPageKey, *row.first);
        if (row.last)
            SetNumber(t, kPMLastPageKey, *row.last);
        StderrCapture err;
        const settings::CopiesAndPages read = settings::ReadCopiesAndPages(t);
        const std::string said = err.text();
        EXPECT_EQ(read, row.expected);
        EXPECT_EQ(!said.empty(), row.repaired) << said;
    }

    printing::Ticket t("PMPrintSettingsTicket", true);
    // Each of the four values differs from what an empty ticket reads as (1, true, 1, the last
    // page of the document), so a field that was not written would show up here.
    settings::WriteCopiesAndPages(t, {7, false, 3, 9});
    EXPECT_EQ(settings::ReadCopiesAndPages(t), (settings::CopiesAndPages{7, false, 3, 9}));
    // The round trip alone would accept any stored type that the reader understands. Collation has
    // to be a real Boolean in the ticket, and the entry has to carry the platform's client name.
    const auto* collate = plist::As<plist::Boolean>(t.getItem(kPMCopyCollateKey));
    ASSERT_NE(collate, nullptr);
    EXPECT_FALSE(collate->value());
    EXPECT_EQ(t.getItemInfo(kPMCopiesKey)->client, kPlatformClient);
}

TEST(SheetLayout, PagesPerSheetAreRowsTimesColumnsWithTheirBorder)
{
    struct Row {
        int32_t pages, rows, columns;
    } rows[] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {9, 3, 3}, {16, 4, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pages);
        printing::Ticket t("PMPrintSettingsTicket", true);
        settings::WriteSheetLayout(t, {row.pages, settings::SheetBorder::DoubleThin});
        // The flag is written for a single page as well: 1 gives false with 1 row and 1 column,
        // while 2 gives true with 1 row and 2 columns.
        const auto* nup = plist::As<plist::Boolean>(t.getItem(kPMLayoutNUpKey));
        ASSERT_NE(nup, nullptr);
        EXPECT_EQ(nup->value(), row.pages > 1);
        int32_t r = 0, c = 0;
        ASSERT_TRUE(plist::As<plist::Number>(t.getItem(kPMLayoutRowsKey))->getInt32(r));
        ASSERT_TRUE(plist::As<plist::Number>(t.getItem(kPMLayoutColumnsKey))->getInt32(c));
        EXPECT_EQ(r, row.rows);
        EXPECT_EQ(c, row.columns);
        EXPECT_EQ(settings::ReadSheetLayout(t), (settings::SheetLayout{row.pages, settings::SheetBorder::DoubleThin}));
    }
    // Five pages per sheet is no layout: one page, said once.
    printing::Ticket t("PMPrintSettingsTicket", true);
    t.setItem(kPMLayoutNUpKey, plist::Boolean::create(true).get(), kPlatformClient);
    // 5 rows by 1 column multiply to 5, which is not among the page counts written above, so the
    // read falls back to 1 and names the rows key.
    SetNumber(t, kPMLayoutRowsKey, 5);
    SetNumber(t, kPMLayoutColumnsKey, 1);
    StderrCapture err;
    EXPECT_EQ(settings::ReadSheetLayout(t).pagesPerSheet, 1);
    EXPECT_NE(err.text().find(kPMLayoutRowsKey), std::string::npos);
}

struct Ppd {
    // ONDAK_SOURCE_DIR must expand to a string literal, as it is joined to the path at compile
    // time. The pointer is null when the file cannot be opened, so a test has to check it before
    // use.
    ppd_file_t* file = ppdOpenFile(ONDAK_SOURCE_DIR "/examples/ppd/ondak-c4050-mfp.ppd");
    ~Ppd()
    {
        if (file)
            ppdClose(file);
    }
};

TEST(PageFormat, APaperOfThePPDRoundTripsWithItsRectanglesAsThePlatformKeepsThem)
{
    Ppd ppd;
    ASSERT_NE(ppd.file, nullptr);
    std::optional<settings::PageFormat> a4 = settings::PageFormatOfPaper(ppd.file, "A4");
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->paperName, "A4");
    EXPECT_EQ(a4->widthPoints, 595);
    EXPECT_EQ(a4->heightPoints, 842);
    // Turning the page leaves widthPoints and heightPoints at 595 and 842. Only the oriented
    // getters swap them.
    a4->orientation = settings::Orientation::Landscape;
    a4->scale = 0.75;
    EXPECT_EQ(a4->orientedWidth(), 842);
    EXPECT_EQ(a4->orientedHeight(), 595);

    printing::Ticket format("PMPageFormatTicket");
    settings::WritePageFormat(format, *a4);
    // What the Booklet/Watermark panel reads: bottom - top and right - left.
    const printing::Ticket* paper = format.subTicket(printing::kPaperInfoTicketName);
    ASSERT_NE(paper, nullptr);
    const auto* rect = plist::As<plist::Array>(paper->getItem(kPMPaperRectKey));
    ASSERT_TRUE(rect && rect->count() == 4);
    double v[4];
    for (size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(rect->atAs<plist::Number>(i)->getFloat64(v[i]));
    // The stored rectangle runs top, left, bottom, right and stays upright: it is 842 high
    // although the format is landscape and its oriented height is 595.
    EXPECT_EQ(v[2] - v[0], 842);
    EXPECT_EQ(v[3] - v[1], 595);
    EXPECT_LE(v[0], 0); // the paper's top left corner is outside the printable area
    EXPECT_LE(v[1], 0);

    const settings::PageFormat back = settings::ReadPageFormat(format);
    EXPECT_TRUE(back.hasPaper);
    EXPECT_EQ(back.paperName, "A4");
    EXPECT_EQ(back.widthPoints, 595);
    EXPECT_EQ(back.heightPoints, 842);
    EXPECT_EQ(back.orientation, settings::Orientation::Landscape);
    // 0.75 has an exact binary form, so the scale can be compared exactly. The margins below get a
    // small tolerance because they are worked out again from rectangles with another origin.
    EXPECT_EQ(back.scale, 0.75);
    EXPECT_NEAR(back.imageableLeft, a4->imageableLeft, 1e-9);
    EXPECT_NEAR(back.imageableBottom, a4->imageableBottom, 1e-9);
    EXPECT_NEAR(back.imageableRight, a4->imageableRight, 1e-9);
    EXPECT_NEAR(back.imageableTop, a4->imageableTop, 1e-9);

    // A custom size keeps its name; a paper the PPD lacks is none.
    const std::optional<settings::PageFormat> custom = settings::PageFormatOfPaper(ppd.file, "Custom.300x500");
    // The name itself holds the size, 300 by 500 points, so no entry of that name is needed in the
    // PPD's list of papers.
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->paperName, "Custom.300x500");
    EXPECT_EQ(custom->widthPoints, 300);
    EXPECT_FALSE(settings::PageFormatOfPaper(ppd.file, "Tabloid-Extra"));
}

TEST(PageFormat, OrientationAndScaleOutOfRangeAreRepairedAndAMissingRectangleIsNoPaper)
{
    printing::Ticket format("PMPageFormatTicket");
    SetNumber(format, kPMOrientationKey, 7);
    // NaN compares false with every bound, so a range check written as "below the minimum or above
    // the maximum" would let it through.
    format.setItem(kPMScalingKey, plist::Number::createFloat64(NAN).get(), kPlatformClient);
    StderrCapture err;
    const settings::PageFormat read = settings::ReadPageFormat(format);
    const std::string said = err.text();
    EXPECT_FALSE(read.hasPaper);
    EXPECT_EQ(read.orientation, settings::Orientation::Portrait);
    EXPECT_EQ(read.scale, 1.0);
    EXPECT_NE(said.find(kPMOrientationKey), std::string::npos) << said;
    EXPECT_NE(said.find(kPMScalingKey), std::string::npos) << said;

    // A paper's name without its rectangle is still the paper named.
    format.ensureSubTicket(printing::kPaperInfoTicketName)
        ->setItem(kPMPaperNameKey, plist::String::create("Legal").get(), kPlatformClient);
    EXPECT_EQ(settings::ReadPageFormat(format).paperName, "Legal");
    EXPECT_FALSE(settings::ReadPageFormat(format).hasPaper);

    // Orientation without a paper still counts.
    SetNumber(format, kPMOrientationKey, 4);
    // The 4 replaces the 7 stored earlier in the same ticket. hasPaper is still false at this
    // point, so the reader must not skip the orientation when the rectangle is missing.
    EXPECT_EQ(settings::ReadPageFormat(format).orientation, settings::Orientation::ReverseLandscape);
}

} // namespace

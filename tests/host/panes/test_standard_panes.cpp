// The dialog's own panes with the real bundles, headless: the preview's
// sheets and watermark, and the page size the Booklet/Watermark panel takes
// from the paper pane.

#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>

#include <cstdlib>

#include "host/print_dialog.h"
#include "host/preview_watermark.h"
#include "host/printer.h"
#include "host/script_commands.h"
#include "platform/system/folders.h"
#include "platform/toolkit/render.h"
#include "platform/toolkit/script.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds the print dialog headless, drives it with script lines and checks what its views draw and
// its controls say. The fixture gives each test a home folder of its own; open() loads printer,
// panes and dialog, run() sends script text to that dialog, and control() finds a view by its
// script address. Draw() turns a view into pixels, which the helpers reduce to an aspect ratio, a
// count of bluish pixels or a bounding box, so no reference pictures are needed. open() must come
// before run(), which uses the dialog it makes, and that dialog keeps its state from one run() to
// the next.
class StandardPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.ok());
        // These variables win over LANG. The scripts below name controls by their English titles,
        // such as "Paper Size:", so the language must be settled before open() reads the PPD and
        // the bundles.
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            unsetenv(v);
        setenv("LANG", "en_US.UTF-8", 1);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        mkdir(home.file("support").c_str(), 0700);
        systemfolders::SetSupportFolder(home.file("support"));
        host::SetPreviewToolFolder(std::string(ONDAK_BINARY_DIR) + "/bin");
    }
    // The dialog was built on `panes` and goes before them. `home` is a member and is destroyed
    // after this method, so the support folder is still there while both are torn down.
    void TearDown() override
    {
        dialog.reset();
        panes.clear();
        systemfolders::SetSupportFolder(std::nullopt);
    }
    // Returns void because ASSERT_* compiles only in such functions; the reason for a failure goes
    // to the test's output. An empty `document` means a dialog with nothing to print.
    void open(const std::string& document)
    {
        printing::Printer printer;
        std::string error;
        ASSERT_EQ(host::FindPrinter(std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd",
                                    "lpd://192.168.1.40/print", "", &printer, &error),
                  0)
            << error;
        host::UsePrinter(session, printer);
        for (const char* bundle : {"/OndakFeatures.plugin", "/OndakAccounting.plugin"}) {
            auto pane = std::make_unique<host::Pane>();
            ASSERT_EQ(pane->load(std::string(ONDAK_BUNDLES) + bundle, &error), 0) << error;
            ASSERT_EQ(pane->prologue(), 0);
            // Reached once load and prologue have both succeeded; a pane that fails either is
            // destroyed with its unique_ptr and never gets into the list.
            panes.push_back(std::move(pane));
        }
        dialog = std::make_unique<host::PrintDialog>(session, panes);
        dialog->setDocument(document);
        ASSERT_EQ(dialog->build(&error), 0) << error;
    }
    // Runs script lines against the dialog; the failing line's reason on failure.
    std::string run(const std::string& lines)
    {
        toolkit::ScriptHost scriptHost;
        scriptHost.command = [this](const toolkit::ScriptCommand& c, std::string* message) {
            return host::RunHostScriptCommand(*dialog, session, c, message);
        };
        const toolkit::ScriptResult r = toolkit::RunScript(lines, scriptHost);
        return r.status == 0 ? std::string() : "line " + std::to_string(r.line) + ": " + r.message;
    }
    toolkit::View* control(const std::string& address)
    {
        std::string why;
        toolkit::View* v = toolkit::FindControlForScript(address, false, &why);
        EXPECT_NE(v, nullptr) << why;
        return v;
    }

    // Members are destroyed from the last to the first: dialog, panes, session, folder. Keep this
    // order, so that nothing outlives what it was built on.
    testsupport::TempFolder home{"ondak-standard-panes"};
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    std::unique_ptr<host::PrintDialog> dialog;
};

// Rows from top to bottom without padding: the pixel at (x, y) is argb[y * width + x], with alpha
// in the highest byte, then red, green and blue.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// The view as drawn, at 2 pixels per point.
Pixels Draw(toolkit::View& view)
{
    Pixels p;
    p.width = int(view.frame().width * 2);
    p.height = int(view.frame().height * 2);
    // A new image surface is fully transparent, so a pixel the view leaves alone reads as 0 in all
    // four channels.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, 2, 2);
    toolkit::DrawView(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // Cairo may pad its rows, so the stride rather than width * 4 leads from one row to the next.
    // The copy drops the padding and has to be finished before the surface, which owns `data`, is
    // destroyed.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.argb.push_back(*reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride + ptrdiff_t(x) * 4));
    cairo_surface_destroy(s);
    return p;
}

// Width over height of the dark outline the watermark preview draws around
// its page.
double OutlineAspect(const Pixels& p)
{
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.argb[size_t(y) * size_t(p.width) + size_t(x)];
            const uint32_t r = (c >> 16) & 0xffu, g = (c >> 8) & 0xffu, b = c & 0xffu;
            // Without the alpha test an untouched pixel, all zero, would pass for black and
            // stretch the outline to the whole view.
            if ((c >> 24) > 200 && r < 40 && g < 40 && b < 40) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    // With no dark pixel `right` stays -1 and the result is 0, which no expected page shape comes
    // near; the test also keeps the division from a zero height.
    return right > left && bottom > top ? double(right - left) / double(bottom - top) : 0;
}

// Pixels clearly more blue than red: the default watermarks' colour.
int BluishPixels(const Pixels& p)
{
    int n = 0;
    for (uint32_t c : p.argb) {
        const uint32_t r = (c >> 16) & 0xffu, b = c & 0xffu;
        // The margin is added to red rather than taken as b - r: the values are unsigned, and with
        // r = 200 and b = 100 the difference would wrap to a huge number and count. White and grey
        // have equal channels and never count.
        n += b > r + 30 ? 1 : 0;
    }
    return n;
}

// The box of the pixels `wanted` picks: left, top, right, bottom.
struct PixelBox {
    // Starts inside out, so the first pixel picked sets all four edges, and a box with right <
    // left means that nothing was picked.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

PixelBox BoxOf(const Pixels& p, bool (*wanted)(uint32_t r, uint32_t g, uint32_t b))
{
    PixelBox box;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.argb[size_t(y) * size_t(p.width) + size_t(x)];
            if (!wanted((c >> 16) & 0xffu, (c >> 8) & 0xffu, c & 0xffu))
                continue;
            // The edges are inclusive: a single pixel at (3, 5) gives left = right = 3, so right -
            // left is one less than the width in pixels.
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
        }
    return box;
}

TEST_F(StandardPanesTest, TheBookletWatermarkPreviewTakesThePaperPanesSizeAndOrientation)
{
    open("");
    ASSERT_EQ(run("panel \"Booklet/Watermark\"\nchoose \"Watermark Title\" \"Draft\"\n"), "");
    // Looked up once and drawn again after each change, so the later drawings show what the same
    // view makes of the paper pane's new values.
    toolkit::View* preview = control("@preview");
    ASSERT_NE(preview, nullptr);
    // The tolerance is tight enough to tell the sizes apart: Letter upright is 0.773 and A4
    // upright 0.707, so bands of 0.03 around them do not meet. A4 on its side is 1.415.
    EXPECT_NEAR(OutlineAspect(Draw(*preview)), 612.0 / 792.0, 0.03); // the PPD's Letter, portrait

    ASSERT_EQ(run("pane \"Paper\"\nchoose \"Paper Size:\" \"A4\"\nchoose \"Orientation:\" \"Landscape\"\n"
                  "pane \"Ondak Features\"\n"),
              "");
    EXPECT_NEAR(OutlineAspect(Draw(*preview)), 842.0 / 595.0, 0.03);

    ASSERT_EQ(run("pane \"Paper\"\nchoose \"Orientation:\" \"Portrait\"\npane \"Ondak Features\"\n"), "");
    EXPECT_NEAR(OutlineAspect(Draw(*preview)), 595.0 / 842.0, 0.03);
}

TEST_F(StandardPanesTest, ThePreviewShowsTheFirstSheetOfWhatPrints)
{
    open(std::string(ONDAK_SOURCE_DIR) + "/tests/host/data/six_pages.pdf");
    using Sheets = std::vector<std::vector<int32_t>>;
    struct Row {
        const char* lines;
        Sheets sheets;
        const char* note;
        const char* sheet;
    } rows[] = {
        {"", {{1}}, "Pages 1 to 6 of 6", "Sheet 1 of 6"},
        {"pane \"Copies & Pages\"\ntype @firstPage \"2\"\ntype @lastPage \"5\"\n",
         {{2}},
         "Pages 2 to 5 of 6",
         "Sheet 1 of 4"},
        {"pane \"Layout\"\nchoose \"Pages per Sheet:\" \"2\"\n", {{2, 3}}, "Pages 2 to 5 of 6", "Sheet 1 of 2"},
        {"pane \"Layout\"\nchoose \"Pages per Sheet:\" \"4\"\n", {{2, 3, 4, 5}}, "Pages 2 to 5 of 6", "Sheet 1 of 1"},
        {"pane \"Copies & Pages\"\nclear @firstPage\ntype @firstPage \"6\"\nclear @lastPage\n",
         {{6}},
         "Pages 6 to 6 of 6",
         "Sheet 1 of 1"},
    };
    // The rows build on one another. The range 2 to 5 typed in the second row still holds in the
    // third and fourth: four pages make two sheets at two per sheet and one at four. The last row
    // still has four per sheet, but page 6 is alone; with the last page cleared the range runs to
    // the document's end.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines);
        ASSERT_EQ(run(std::string(row.lines) + "pane \"Preview\"\n"), "");
        EXPECT_EQ(dialog->standardPanes()->previewSheets(), row.sheets);
        EXPECT_EQ(control("@previewNote")->title(), row.note);
        EXPECT_EQ(control("@previewSheet")->title(), row.sheet);
    }
}

// Previous and Next page through every sheet of the job, and no further; a
// smaller job keeps the sheet shown within it.
TEST_F(StandardPanesTest, ThePreviewPagesThroughEverySheet)
{
    open(std::string(ONDAK_SOURCE_DIR) + "/tests/host/data/six_pages.pdf");
    ASSERT_EQ(run("pane \"Layout\"\nchoose \"Pages per Sheet:\" \"2\"\npane \"Preview\"\n"), "");
    using Sheets = std::vector<std::vector<int32_t>>;
    struct Step {
        const char* lines;
        Sheets sheets;
        const char* sheet;
        bool previous, next; // enabled
    } steps[] = {
        {"", {{1, 2}}, "Sheet 1 of 3", false, true},
        {"click @nextSheet\n", {{3, 4}}, "Sheet 2 of 3", true, true},
        {"click @nextSheet\n", {{5, 6}}, "Sheet 3 of 3", true, false},
        {"click @previousSheet\n", {{3, 4}}, "Sheet 2 of 3", true, true},
        {"click @nextSheet\n", {{5, 6}}, "Sheet 3 of 3", true, false},
        // Four per sheet: two sheets, the last of them shown.
        {"pane \"Layout\"\nchoose \"Pages per Sheet:\" \"4\"\npane \"Preview\"\n",
         {{5, 6}},
         "Sheet 2 of 2",
         true,
         false},
        {"click @previousSheet\n", {{1, 2, 3, 4}}, "Sheet 1 of 2", false, true},
    };
    // Each step starts where the one before it ended. The second visit to sheet 3 is there for the
    // step after it: at four per sheet the six pages fill two sheets, so the third no longer
    // exists and the last one, with pages 5 and 6, is shown instead.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lines);
        ASSERT_EQ(run(step.lines), "");
        EXPECT_EQ(dialog->standardPanes()->previewSheets(), step.sheets);
        EXPECT_EQ(control("@previewSheet")->title(), step.sheet);
        EXPECT_EQ(control("@previousSheet")->isEnabled(), step.previous);
        EXPECT_EQ(control("@nextSheet")->isEnabled(), step.next);
    }
}

TEST_F(StandardPanesTest, ThePreviewDrawsTheChosenWatermarkOnItsPages)
{
    open("");
    ASSERT_EQ(run("pane \"Preview\"\n"), "");
    toolkit::View* preview = control("@printPreview");
    ASSERT_NE(preview, nullptr);
    // Document pages count from 1; the 0 is a blank page that stands in when there is no document.
    EXPECT_EQ(dialog->standardPanes()->previewSheets(), (std::vector<std::vector<int32_t>>{{0}}));
    EXPECT_EQ(control("@previewSheet")->title(), "Sheet 1 of 1");
    // The zero here gives the later count its meaning: the bluish pixels found after "Draft" is
    // chosen come from the watermark.
    EXPECT_EQ(BluishPixels(Draw(*preview)), 0); // blank pages, no watermark
    EXPECT_EQ(control("@previewNote")->title(), "No document to preview: the pages are shown blank.");

    ASSERT_EQ(run("pane \"Ondak Features\"\npanel \"Booklet/Watermark\"\nchoose \"Watermark Title\" \"Draft\"\n"
                  "pane \"Preview\"\n"),
              "");
    EXPECT_GT(BluishPixels(Draw(*preview)), 200);
}

// The scale in the preview as the printing stage applies it: the content at
// half its size in the corner of the paper as it feeds (its top left, the
// bottom right upside down; on a landscape sheet, the left one below), the
// paper as large as before.
TEST_F(StandardPanesTest, ThePreviewScalesTheContentTowardThePapersCorner)
{
    open(std::string(ONDAK_SOURCE_DIR) + "/tests/host/data/six_pages.pdf");
    struct Row {
        const char* orientation;
        bool right, below; // the corner the content keeps
    } rows[] = {
        {"Portrait", false, false},
        {"Reverse Portrait", true, true},
        {"Landscape", false, true},
        {"Reverse Landscape", true, false},
    };
    auto white = [](uint32_t r, uint32_t g, uint32_t b) { return r > 250 && g > 250 && b > 250; };
    auto blue = [](uint32_t r, uint32_t g, uint32_t b) { return b > r + 60 && b > g + 60; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.orientation);
        // The scale is set back to 100 because the row before left it at 50; both drawings of a
        // row must differ in scale alone.
        ASSERT_EQ(run(std::string("pane \"Paper\"\nchoose \"Orientation:\" \"") + row.orientation +
                      "\"\nclear \"Scale:\"\ntype \"Scale:\" \"100\"\npane \"Preview\"\n"),
                  "");
        const Pixels whole = Draw(*control("@printPreview"));
        const PixelBox paper = BoxOf(whole, white), full = BoxOf(whole, blue);
        // Makes sure blue content was found at all; an empty box would turn the sizes compared
        // below into nonsense.
        ASSERT_GT(full.right, full.left);
        ASSERT_EQ(run("pane \"Paper\"\nclear \"Scale:\"\ntype \"Scale:\" \"50\"\npane \"Preview\"\n"), "");
        const Pixels half = Draw(*control("@printPreview"));
        const PixelBox paperHalf = BoxOf(half, white), content = BoxOf(half, blue);
        EXPECT_EQ(paperHalf.right - paperHalf.left, paper.right - paper.left); // the paper keeps its size
        EXPECT_EQ(paperHalf.bottom - paperHalf.top, paper.bottom - paper.top);
        // Half as wide and high, in the corner's half of the paper.
        EXPECT_NEAR(content.right - content.left, (full.right - full.left) / 2.0, 3);
        EXPECT_NEAR(content.bottom - content.top, (full.bottom - full.top) / 2.0, 3);
        const int midX = (paper.left + paper.right) / 2, midY = (paper.top + paper.bottom) / 2;
        // Two comparisons for each axis, since one would let content across the middle pass. With
        // the middle at 200, content from 150 to 250 is neither right of 198 nor left of 202, so
        // the second check fails for a row that keeps the left.
        EXPECT_EQ(content.left > midX - 2, row.right) << content.left << " " << midX;
        EXPECT_EQ(content.right < midX + 2, !row.right) << content.right << " " << midX;
        EXPECT_EQ(content.top > midY - 2, row.below) << content.top << " " << midY;
        EXPECT_EQ(content.bottom < midY + 2, !row.below) << content.bottom << " " << midY;
    }
}

// A PostScript document is previewed through Ghostscript when the preview
// is first drawn; without Ghostscript its pages are blank and the line says
// why.
TEST_F(StandardPanesTest, APostScriptDocumentIsPreviewedThroughGhostscript)
{
    // Three pages, each a blue square.
    const std::string ps = home.write("three.ps", "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n"
                                                  "1 1 3 { pop << /PageSize [612 792] >> setpagedevice\n"
                                                  "0 0 1 setrgbcolor 100 100 400 400 rectfill showpage } for\n");
    struct Row {
        bool withGhostscript;
        std::vector<std::vector<int32_t>> sheets;
        const char* sheet;
        const char* note;
    } rows[] = {
        {true, {{1}}, "Sheet 1 of 3", "Pages 1 to 3 of 3"},
        {false,
         {{0}},
         "Sheet 1 of 1",
         "PostScript documents are previewed with Ghostscript, which is not installed: the pages are shown blank."},
    };
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.withGhostscript);
        if (row.withGhostscript && system("command -v gs >/dev/null 2>&1") != 0) {
            // A missing Ghostscript is a failure and not a silent skip; `continue` still lets the
            // row without it run.
            ADD_FAILURE() << "Ghostscript is not installed (scripts/setup installs it)";
            continue;
        }
        if (!row.withGhostscript)
            setenv("PATH", home.file("no-programs").c_str(), 1);
        // open() appends to `panes`, so the last row's panes must go first, and the dialog built
        // on them before that.
        dialog.reset();
        panes.clear();
        open(ps);
        ASSERT_EQ(run("pane \"Preview\"\n"), "");
        // Drawn while PATH is still changed, because the first drawing is what looks for
        // Ghostscript. PATH is put back right after, before a check can fail, and the sheets and
        // notes are read once the drawing has settled them.
        const int blue = BluishPixels(Draw(*control("@printPreview")));
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(dialog->standardPanes()->previewSheets(), row.sheets);
        EXPECT_EQ(control("@previewSheet")->title(), row.sheet);
        EXPECT_EQ(control("@previewNote")->title(), row.note);
        // 10000 pixels are a square of 100 by 100, or 50 points a side at this scale: well under
        // the page's 400 point square, but far more than stray coloured edges.
        if (row.withGhostscript)
            EXPECT_GT(blue, 10000);
        else
            EXPECT_EQ(blue, 0);
    }
}

} // namespace

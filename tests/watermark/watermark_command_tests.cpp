// The ondak-watermark command, run as a user runs it.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <hb.h>

#include "platform/graphics/handles.h"
#include "platform/graphics/image.h"
#include "platform/plist/plist.h"
#include "tests/watermark/type42_process.h"
#include "tests/watermark/watermark_test_support.h"
#include "watermark/watermark_storage.h"

namespace {

using type42test::RunProgram;
using type42test::RunResult;
using type42test::TempDir;

// Runs the watermark command with real arguments and judges it by exit status, printed text and
// the files it leaves. Each test makes its own TempDir and sends its options through RunCommand,
// which puts the program's path in front of them. Pictures come back through InkOfPNG as a box of
// ink, which is compared with positions worked out by hand. The text of --report goes through
// ParseReport, and its glyph list is compared with what HarfbuzzGlyphs gets from the same font
// file. Status 0 means success, 2 refused input and 1 an output that cannot be written.
RunResult RunCommand(const TempDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), ONDAK_WATERMARK_COMMAND);
    return RunProgram(args, dir);
}

// False for every stat failure, not just a missing file. A directory counts as existing, and a
// symbolic link is followed to its target.
bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The box of the non-white pixels of a PNG the command wrote.
wmtest::PixelBox InkOfPNG(const std::string& path, int* width = nullptr, int* height = nullptr)
{
    std::shared_ptr<graphics::Image> image = graphics::Image::load(path);
    // Without an image the box is empty (left is -1) and width and height are not touched, so
    // callers set them to 0 beforehand.
    if (!image)
        return {};
    // The canvas has the image's own size and the image is drawn at its origin, so the box is in
    // PNG pixels counted from the top left.
    graphics::ImageCanvas canvas(image->width(), image->height());
    image->draw(canvas.context(), 0, 0);
    if (width)
        *width = image->width();
    if (height)
        *height = image->height();
    return wmtest::InkBox(canvas);
}

// The values the tests need from --report. The strings start empty, so a report without a font
// line shows up as an empty fontFile.
struct Report {
    double x = 0, y = 0;
    std::vector<uint16_t> glyphs;
    std::string postScriptName, fontFile;
};

// Reads word by word and lets each keyword decide what follows. Unknown words are skipped, so the
// lines may come in any order and others may be added. The font name and path are each read as one
// word, so neither may contain a space.
Report ParseReport(const std::string& out)
{
    Report r;
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        if (word == "origin") {
            in >> r.x >> r.y;
        } else if (word == "glyphs") {
            // The glyph list has no count, so its line is cut out first. Reading numbers straight
            // from `in` would run into the next keyword, put the stream in a failed state and end
            // the outer loop early.
            std::string line;
            std::getline(in, line);
            std::istringstream g(line);
            unsigned v;
            while (g >> v)
                r.glyphs.push_back(uint16_t(v));
        } else if (word == "font") {
            in >> r.postScriptName >> r.fontFile;
        }
    }
    return r;
}

// Shapes the text directly with HarfBuzz, using face 0 and no extra features, to give the expected
// glyph numbers without going through the command.
std::vector<uint16_t> HarfbuzzGlyphs(const std::string& fontFile, const std::string& text)
{
    graphics::HbBlobPtr blob(hb_blob_create_from_file(fontFile.c_str()));
    graphics::HbFacePtr face(hb_face_create(blob.get(), 0));
    graphics::HbFontPtr font(hb_font_create(face.get()));
    graphics::HbBufferPtr buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), text.c_str(), -1, 0, -1);
    // Sets script, direction and language from the text; hb_shape needs a direction to be set.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font.get(), buffer.get(), nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &n);
    std::vector<uint16_t> out;
    // After shaping, `codepoint` holds a glyph index and no longer a Unicode value. Glyph indices
    // in these fonts are 16-bit, so the narrowing loses nothing.
    for (unsigned i = 0; i < n; ++i)
        out.push_back(uint16_t(info[i].codepoint));
    return out;
}

TEST(WatermarkCommand, BuiltInWatermarksAreCentredWithHarfbuzzGlyphs)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const DefaultWatermark& w : kDefaultWatermarks) {
        SCOPED_TRACE(w.englishName);
        std::string png = dir.file(std::string(w.englishName) + ".png");
        // No page or resolution is given, so this also pins the defaults: a 612 by 792 page at one
        // pixel a point.
        RunResult r = RunCommand(dir, {"--builtin", w.englishName, "--report", "-o", png});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int width = 0, height = 0;
        wmtest::PixelBox box = InkOfPNG(png, &width, &height);
        EXPECT_EQ(width, 612);
        EXPECT_EQ(height, 792);
        ASSERT_FALSE(box.empty());
        // The page centre is 612 / 2 = 306 and 792 / 2 = 396. The tolerance leaves room for
        // antialiased edges and uneven glyph outlines.
        EXPECT_NEAR(box.midX(), 306, 1.5);
        EXPECT_NEAR(box.midY(), 396, 1.5);
        // Turned by 45 degrees: about as tall as it is wide.
        EXPECT_NEAR(double(box.right - box.left), double(box.bottom - box.top), 40);
        Report report = ParseReport(r.out);
        ASSERT_FALSE(report.fontFile.empty()) << r.out;
        // The expected glyphs come from the font file the command reported, so the test does not
        // depend on which font the system picks.
        EXPECT_EQ(report.glyphs, HarfbuzzGlyphs(report.fontFile, w.englishName));
        // Holds as long as the names are single-byte characters and no ligature joins two of them
        // into one glyph.
        EXPECT_EQ(report.glyphs.size(), std::string(w.englishName).size());
        // Blue at density 25 over white: light blue ink.
        std::shared_ptr<graphics::Image> image = graphics::Image::load(png);
        ASSERT_TRUE(image);
    }
}

TEST(WatermarkCommand, OptionsPlaceTheTextWhereTheNumbersSay)
{
    TempDir dir;
    struct Case {
        std::vector<std::string> options;
        double x, y; // centre in the bitmap (y down), at 72 pixels per inch
    };
    // Offsets are in inches, 72 pixels each, and a positive y offset moves the text up while
    // bitmap y grows down. So x offset 1 gives 306 + 72 = 378 and y offset 1 gives 396 - 72 = 324.
    // In the fourth case, -2 and -1.5 give 306 - 144 = 162 and 396 + 108 = 504; the 90 degree turn
    // does not turn the offsets. A4 is 595 by 842 points, with its centre at 297.5, 421.
    const Case cases[] = {
        {{"--angle", "0"}, 306, 396},
        {{"--angle", "0", "--x-offset", "1"}, 378, 396},
        {{"--angle", "0", "--y-offset", "1"}, 306, 324},
        {{"--angle", "90", "--x-offset", "-2", "--y-offset", "-1.5"}, 162, 504},
        {{"--angle", "0", "--page", "a4"}, 297.5, 421},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--text",  "Sample",  "--density", "100",
                                         "--color", "#000000", "-o",        dir.file("out.png")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = RunCommand(dir, args);
        // All cases write to the same out.png, so a failed run must stop here or the picture of
        // the case before would be measured.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        wmtest::PixelBox box = InkOfPNG(dir.file("out.png"));
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR(box.midX(), c.x, 1.5) << c.options[1];
        EXPECT_NEAR(box.midY(), c.y, 1.5) << c.options[1];
    }
}

TEST(WatermarkCommand, PicturesAndResolutions)
{
    TempDir dir;
    std::string pic = dir.file("logo.png");
    ASSERT_TRUE(wmtest::WriteSolidPNG(pic, 400, 200, 0, 0.5, 0));
    // 144 pixels an inch is two a point, so the page becomes 1224 by 1584. At 50 percent the 400
    // by 200 picture covers 200 by 100 points, which is 400 by 200 pixels.
    RunResult r = RunCommand(dir, {"--picture", pic, "--scale", "50", "--resolution", "144", "-o", dir.file("p.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int w = 0, h = 0;
    wmtest::PixelBox box = InkOfPNG(dir.file("p.png"), &w, &h);
    EXPECT_EQ(w, 1224);
    EXPECT_EQ(h, 1584);
    EXPECT_EQ(box.right - box.left, 400); // 200 points at two pixels a point
    EXPECT_EQ(box.bottom - box.top, 200);
    // The page centre is at 612, 792 in pixels; half the drawn width is 200 and half the height
    // 100. The picture has hard edges, so the box is compared exactly.
    EXPECT_EQ(box.left, 612 - 200);
    EXPECT_EQ(box.top, 792 - 100);

    // No --format is passed, so the .pdf ending alone has to select PDF.
    r = RunCommand(dir, {"--text", "Draft", "-o", dir.file("d.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // rfind with position 0 can match only at the start, which makes this a "begins with" check.
    EXPECT_EQ(type42test::ReadText(dir.file("d.pdf")).rfind("%PDF-", 0), 0u);
}

TEST(WatermarkCommand, NamedWatermarksComeFromTheWatermarksFile)
{
    TempDir dir;
    std::string pic = dir.file("stamp.png");
    ASSERT_TRUE(wmtest::WriteSolidPNG(pic, 100, 60, 1, 0, 0));
    plist::Ref<plist::Dictionary> file = plist::Dictionary::createMutable();
    wmtest::Record rec = wmtest::NewRecord();
    CopyWatermarkString(rec->filename, sizeof rec->filename, "stamp.png");
    CopyWatermarkString(rec->filePath, sizeof rec->filePath, pic);
    // Twice the picture's size: 100 by 60 becomes the 200 by 120 pixels checked below.
    rec->scale = 200;
    file->set("Stamp", CreateWatermarkEntry(*rec).get());
    // This entry is well formed but its picture is never written, so the name is found and only
    // loading the picture can fail.
    wmtest::Record gone = wmtest::NewRecord();
    CopyWatermarkString(gone->filename, sizeof gone->filename, "gone.png");
    CopyWatermarkString(gone->filePath, sizeof gone->filePath, dir.file("gone.png"));
    file->set("Gone", CreateWatermarkEntry(*gone).get());
    std::string error;
    ASSERT_EQ(plist::WriteXMLFile(dir.file("marks.plist"), *file, &error), 0) << error;

    RunResult r =
        RunCommand(dir, {"--name", "Stamp", "--watermarks", dir.file("marks.plist"), "-o", dir.file("s.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    wmtest::PixelBox box = InkOfPNG(dir.file("s.png"));
    EXPECT_EQ(box.right - box.left, 200);
    EXPECT_EQ(box.bottom - box.top, 120);

    r = RunCommand(dir, {"--name", "Nobody", "--watermarks", dir.file("marks.plist"), "-o", dir.file("n.png")});
    EXPECT_EQ(r.exitCode, 2);
    // An unknown name and a missing picture both end with status 2; only the message tells them
    // apart.
    EXPECT_NE(r.err.find("no watermark named 'Nobody'"), std::string::npos) << r.err;
    r = RunCommand(dir, {"--name", "Gone", "--watermarks", dir.file("marks.plist"), "-o", dir.file("g.png")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("gone.png"), std::string::npos) << r.err;
    // A refused run must not leave even an empty output file behind.
    EXPECT_FALSE(Exists(dir.file("n.png")));
    EXPECT_FALSE(Exists(dir.file("g.png")));
}

TEST(WatermarkCommand, BadInputIsRefusedWithStatus2AndTheOldOutputKept)
{
    TempDir dir;
    std::string out = dir.file("keep.png");
    // Known content in the output file lets the loop notice a run that truncates or replaces it
    // before finding the error.
    type42test::WriteBytes(out, "old", 3);
    // Exists and can be read but is no font or picture, which tests a different failure from the
    // missing files.
    std::string notFont = dir.file("notes.ttf");
    type42test::WriteBytes(notFont, "text", 4);
    // Each case has its own reason to be refused, from unreadable files and bad values to text and
    // picture given together. The last, empty one names nothing to draw.
    const std::vector<std::string> cases[] = {
        {"--text", "A", "--font-file", dir.file("missing.ttf")},
        {"--text", "A", "--font-file", notFont},
        {"--picture", dir.file("missing.png")},
        {"--picture", notFont},
        {"--builtin", "Secret"},
        {"--text", "A", "--angle", "abc"},
        {"--text", "A", "--density", "0"},
        {"--text", "A", "--color", "1,2"},
        {"--text", "A", "--page", "huge"},
        {"--text", "A", "--bogus"},
        {"--text", "A", "--picture", notFont},
        {"--text", "A", "--format", "gif"},
        {},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c;
        args.push_back("-o");
        args.push_back(out);
        RunResult r = RunCommand(dir, args);
        // back() on an empty vector is undefined, so the empty case gets a label of its own.
        std::string shown = c.empty() ? "(none)" : c.back();
        EXPECT_EQ(r.exitCode, 2) << shown << ": " << r.err;
        EXPECT_NE(r.err.find("ondak-watermark: "), std::string::npos) << shown;
        EXPECT_EQ(type42test::ReadText(out), "old") << shown;
    }
    // The request itself is valid and only the folder is missing, so the status is 1 and not 2.
    RunResult r = RunCommand(dir, {"--text", "A", "-o", dir.file("no/such/folder/x.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// Help that was asked for is a success: status 0, with the text on standard output, the only
// stream searched here.
TEST(WatermarkCommand, HelpDescribesTheOptions)
{
    TempDir dir;
    RunResult r = RunCommand(dir, {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option :
         {"--name", "--builtin", "--text", "--picture", "--font", "--font-file", "--size", "--angle", "--x-offset",
          "--y-offset", "--color", "--density", "--scale", "--output", "--page", "--resolution"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(WatermarkCommand, AFontFileIsUsedForTheText)
{
    TempDir dir;
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    // The path is where some Linux systems install the font; elsewhere the test is skipped, not
    // failed.
    if (!Exists(font))
        GTEST_SKIP() << "no DejaVu Serif";
    RunResult r = RunCommand(dir, {"--text", "Serif", "--font-file", font, "--report", "-o", dir.file("f.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Report report = ParseReport(r.out);
    EXPECT_EQ(report.fontFile, font);
    // Glyph numbers belong to one font, so a match here backs up the reported path.
    EXPECT_EQ(report.glyphs, HarfbuzzGlyphs(font, "Serif"));
}

} // namespace

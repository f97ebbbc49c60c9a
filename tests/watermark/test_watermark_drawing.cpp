/*
 * Checks watermark drawing from font choice and measuring to the pixels on the page, then the
 * memory stream and the preview built on it. Drawing runs on bitmaps with one pixel per point, and
 * the tests compare the ink with the origin and glyphs that drawing writes back into the record.
 * Several tests also check that drawing leaves the shared preference file alone, which changes
 * just through the storage calls. The stream tests pair a growing writer with a reader on the same
 * buffer. A preview is created, rendered, shown or asked for its PDF, and then released.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <hb.h>

#include "platform/graphics/fonts.h"
#include "platform/graphics/handles.h"
#include "platform/graphics/pdf.h"
#include "platform/graphics/text.h"
#include "prefs/preference_files.h"
#include "tests/platform/toolkit/lsan_font_caches.h"
#include "tests/prefs/prefs_test_support.h"
#include "tests/watermark/watermark_test_support.h"
#include "watermark/watermark_drawing.h"
#include "watermark/watermark_storage.h"

namespace {

using wmtest::InkBox;
using wmtest::NewRecord;
using wmtest::Record;
using wmtest::TextRecord;

// US Letter in points, 72 to the inch. Its centre, 306, 396, is the base of the expected positions
// in the tests below.
constexpr WatermarkRect kLetter{0, 0, 612, 792};

class WatermarkDrawing : public prefstest::FolderFixture {};

// The glyph identifiers harfbuzz gives for `text` in the font file of `face`.
std::vector<uint16_t> HarfbuzzGlyphs(const graphics::FontFace& face, const std::string& text)
{
    graphics::HbBlobPtr blob(hb_blob_create_from_file(face.filePath.c_str()));
    graphics::HbFacePtr hbFace(hb_face_create(blob.get(), unsigned(face.faceIndex)));
    graphics::HbFontPtr font(hb_font_create(hbFace.get()));
    graphics::HbBufferPtr buffer(hb_buffer_create());
    // Length -1 makes harfbuzz read up to the NUL, and the range 0, -1 takes in the whole text.
    hb_buffer_add_utf8(buffer.get(), text.c_str(), -1, 0, -1);
    // hb_shape needs a direction, script and language; guessing fills them in from the characters,
    // so this has to come between adding the text and shaping it.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font.get(), buffer.get(), nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &n);
    std::vector<uint16_t> out;
    // After shaping, `codepoint` holds a glyph index in the font and no longer a Unicode value,
    // and the index fits the 16 bits the record uses.
    for (unsigned i = 0; i < n; ++i)
        out.push_back(uint16_t(info[i].codepoint));
    return out;
}

// A null array gives an empty vector, so a record without glyphs and one with zero glyphs look the
// same here.
std::vector<uint16_t> RecordGlyphs(const WatermarkData& d)
{
    return d.glyphs ? std::vector<uint16_t>(d.glyphs, d.glyphs + d.glyphCount) : std::vector<uint16_t>{};
}

TEST_F(WatermarkDrawing, TextImageLandsOnTheOffsetCentre)
{
    struct Case {
        int32_t angle;
        float xOffset, yOffset;
        double pageX, pageY; // expected centre of the image, page coordinates
    };
    // Offsets are inches from the page centre with y upwards: -1 and -0.5 give 306 - 72 = 234 and
    // 396 - 36 = 360. The angle turns the image about its own centre, so it does not enter the
    // expected position.
    const Case cases[] = {
        {0, 0, 0, 306, 396},  {0, 1, 0, 378, 396},      {0, 0, 1, 306, 468},   {0, -1, -0.5f, 234, 360},
        {45, 0, 0, 306, 396}, {90, 0.5f, -1, 342, 324}, {-30, 2, 2, 450, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " offsets " + std::to_string(c.xOffset) + "," +
                     std::to_string(c.yOffset));
        Record r = TextRecord("Draft");
        r->angle = c.angle;
        r->xOffset = c.xOffset;
        r->yOffset = c.yOffset;
        graphics::ImageCanvas canvas(612, 792);
        ASSERT_TRUE(canvas.ok());
        // Besides painting, this writes xPos and yPos into the record, which the last two checks
        // of the loop read.
        DrawWatermark(canvas.context(), kLetter, r.get());
        wmtest::PixelBox box = InkBox(canvas, 16);
        ASSERT_FALSE(box.empty());
        // The image's centre (y turned up) is where the offsets say, within the
        // rounding of the measured bounds to whole points.
        EXPECT_NEAR(box.midX(), c.pageX, 1.5);
        EXPECT_NEAR(792 - box.midY(), c.pageY, 1.5);

        WatermarkLineBounds b{};
        ASSERT_TRUE(MeasureWatermarkLine(*r, kLetter, &b, nullptr, nullptr));
        // The origin sits on the bounds' midpoint in whole points.
        const int32_t midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
        // The ink's centre lies midX right of the origin and midY below it. The bounds count
        // downwards and the page upwards, so midY is added where midX is subtracted. Both are
        // integer divisions and drop a half point towards zero.
        EXPECT_DOUBLE_EQ(r->xPos, c.pageX - midX);
        EXPECT_DOUBLE_EQ(r->yPos, c.pageY + midY);
    }
}

TEST_F(WatermarkDrawing, OffsetsMoveTheOriginBy72PointsPerInch)
{
    // Each variant gets its own record because drawing overwrites the origin, and the three
    // origins are compared afterwards.
    Record base = TextRecord("Confidential");
    graphics::ImageCanvas c0(612, 792);
    DrawWatermark(c0.context(), kLetter, base.get());
    Record right = TextRecord("Confidential");
    right->xOffset = 1.0f;
    graphics::ImageCanvas c1(612, 792);
    DrawWatermark(c1.context(), kLetter, right.get());
    Record up = TextRecord("Confidential");
    up->yOffset = 1.0f;
    graphics::ImageCanvas c2(612, 792);
    DrawWatermark(c2.context(), kLetter, up.get());

    EXPECT_DOUBLE_EQ(right->xPos - base->xPos, 72.0);
    EXPECT_DOUBLE_EQ(right->yPos, base->yPos);
    EXPECT_DOUBLE_EQ(up->yPos - base->yPos, 72.0);
    EXPECT_DOUBLE_EQ(up->xPos, base->xPos);
    wmtest::PixelBox b0 = InkBox(c0, 16), b1 = InkBox(c1, 16), b2 = InkBox(c2, 16);
    // A shift by a whole number of pixels leaves the edges of the letters rasterised alike, so the
    // ink boxes can be compared exactly and without a tolerance.
    EXPECT_EQ(b1.left - b0.left, 72);
    EXPECT_EQ(b1.top, b0.top);
    EXPECT_EQ(b2.top - b0.top, -72); // up on the page is up in the bitmap
    EXPECT_EQ(b2.left, b0.left);
}

// The measured image is kept per text, face, size and angle: changing any of
// them measures anew, and coming back gives the first answer again.
TEST_F(WatermarkDrawing, BoundsFollowTextSizeAndAngleWhenDrawnAgain)
{
    Record r = TextRecord("Confidential");
    WatermarkLineBounds first{};
    ASSERT_TRUE(MeasureWatermarkLine(*r, kLetter, &first, nullptr, nullptr));
    // Each entry changes one property on a fresh record, so a measurement wrongly reused from the
    // first one would show as equal bounds. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers.
    struct Change {
        const char* what;
        void (*apply)(WatermarkData*);
    } changes[] = {
        {"angle", [](WatermarkData* d) { d->angle = d->angle == 0 ? 30 : 0; }},
        {"size", [](WatermarkData* d) { d->fontSize *= 2; }},
        {"text", [](WatermarkData* d) { CopyWatermarkString(d->textString, sizeof d->textString, "Copy"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Record changed = TextRecord("Confidential");
        c.apply(changed.get());
        WatermarkLineBounds other{};
        ASSERT_TRUE(MeasureWatermarkLine(*changed, kLetter, &other, nullptr, nullptr));
        // One differing edge is enough; a change need not move all four.
        EXPECT_FALSE(other.left == first.left && other.top == first.top && other.right == first.right &&
                     other.bottom == first.bottom);
        // Measuring alone would not show which bounds the drawing works with, so the record is
        // drawn as well and its origin must follow the new width.
        graphics::ImageCanvas canvas(612, 792);
        DrawWatermark(canvas.context(), kLetter, changed.get());
        // The origin takes the image's half-width in whole points.
        const int32_t halfWidth = (other.left + other.right) / 2;
        EXPECT_DOUBLE_EQ(changed->xPos, double(kLetter.width) / 2 - double(halfWidth));
    }
    WatermarkLineBounds again{};
    ASSERT_TRUE(MeasureWatermarkLine(*r, kLetter, &again, nullptr, nullptr));
    EXPECT_EQ(again.left, first.left);
    EXPECT_EQ(again.top, first.top);
    EXPECT_EQ(again.right, first.right);
    EXPECT_EQ(again.bottom, first.bottom);
}

TEST_F(WatermarkDrawing, OriginIsWrittenInFixedPoint)
{
    // A rectangle whose centre is not on a 1/65536 grid: the target is cut to
    // 16.16 before the image's half-size is taken off.
    Record r = TextRecord("Copy");
    // The half is taken in double, narrowed to float and only then scaled, and the expected values
    // repeat that order to match to the last bit. For the width, 612.3f / 2 scaled by 65536 comes
    // to 20063846.
    WatermarkRect odd{0, 0, 612.3f, 792.7f};
    int32_t x = 0, y = 0;
    WatermarkLineBounds b{};
    ASSERT_TRUE(MeasureWatermarkLine(*r, odd, &b, &x, &y));
    float tx = float(612.3f / 2.0), ty = float(792.7f / 2.0);
    EXPECT_EQ(x, int32_t(tx * 65536.0f) - ((b.left + b.right) / 2) * 65536);
    EXPECT_EQ(y, int32_t(ty * 65536.0f) + ((b.top + b.bottom) / 2) * 65536);
    // One pixel more than the whole part of the page size in each direction, so that the
    // fractional page fits on the canvas.
    graphics::ImageCanvas canvas(613, 793);
    DrawWatermark(canvas.context(), odd, r.get());
    // A 32-bit integer divided by 65536 is exact in a double, so the record's origin in points
    // loses nothing against the fixed-point one.
    EXPECT_DOUBLE_EQ(r->xPos, double(x) / 65536.0);
    EXPECT_DOUBLE_EQ(r->yPos, double(y) / 65536.0);
}

TEST_F(WatermarkDrawing, PictureIsScaledAndCentredWhateverItsOffsetsAndAngle)
{
    std::string png = root + "/block.png";
    ASSERT_TRUE(wmtest::WriteSolidPNG(png, 400, 200, 1, 0, 0));
    struct Case {
        int32_t scale;
        int width, height;
    };
    // The scale is a percentage of the picture's pixel size, with one pixel taken as one point: 50
    // turns 400 × 200 into 200 × 100, whose left edge is 306 - 100 = 206 and top edge 396 - 50 =
    // 346.
    const Case cases[] = {{50, 200, 100}, {100, 400, 200}, {25, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        Record r = NewRecord();
        CopyWatermarkString(r->filename, sizeof r->filename, "block.png");
        CopyWatermarkString(r->filePath, sizeof r->filePath, png);
        r->scale = c.scale;
        // Offsets and angle are set to values that would clearly move and turn a text, so any use
        // of them on a picture would break the box checks below.
        r->xOffset = 2.5f;
        r->yOffset = -1;
        r->angle = 30;
        graphics::ImageCanvas canvas(612, 792);
        DrawWatermark(canvas.context(), kLetter, r.get());
        wmtest::PixelBox box = InkBox(canvas, 200);
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box.right - box.left, c.width);
        EXPECT_EQ(box.bottom - box.top, c.height);
        EXPECT_EQ(box.left, 306 - c.width / 2);
        EXPECT_EQ(box.top, 396 - c.height / 2);
        // Pixels read as alpha, red, green, blue from the top byte down, so this is opaque red.
        EXPECT_EQ(wmtest::PixelAt(canvas, 306, 396), 0xFFFF0000u);
        // Pictures record nothing and store nothing.
        EXPECT_EQ(r->glyphs, nullptr);
        EXPECT_FALSE(prefstest::Exists(shared + "/" + kWatermarksPreferenceFile));
    }
}

TEST_F(WatermarkDrawing, NothingIsDrawnForNoRecordAnEmptyOneOrAPictureThatCannotBeRead)
{
    std::string notImage = root + "/notes.png";
    prefstest::WriteFile(notImage, "not a picture");
    Record missing = NewRecord();
    CopyWatermarkString(missing->filename, sizeof missing->filename, "gone.png");
    CopyWatermarkString(missing->filePath, sizeof missing->filePath, root + "/gone.png");
    missing->scale = 100;
    Record broken = NewRecord();
    CopyWatermarkString(broken->filename, sizeof broken->filename, "notes.png");
    CopyWatermarkString(broken->filePath, sizeof broken->filePath, notImage);
    broken->scale = 100;
    Record empty = NewRecord();
    empty->isText = 1; // a flag alone does not make a text
    // The four ways to have nothing to draw: no record, neither text nor picture, a path without a
    // file, and a file that is not an image. Each must leave the canvas blank rather than fail.
    WatermarkData* records[] = {nullptr, empty.get(), missing.get(), broken.get()};
    for (WatermarkData* r : records) {
        graphics::ImageCanvas canvas(100, 100);
        DrawWatermark(canvas.context(), {0, 0, 100, 100}, r);
        EXPECT_TRUE(InkBox(canvas).empty());
    }
    EXPECT_FALSE(prefstest::Exists(shared + "/" + kWatermarksPreferenceFile));
}

TEST_F(WatermarkDrawing, TextIsChosenByItsTextNotByTheFlag)
{
    Record r = TextRecord("Draft");
    r->isText = 0; // as a record loaded from the file is
    // With the flag at 0 and a file name present, a choice made by either of them would go for the
    // picture and leave the canvas blank.
    CopyWatermarkString(r->filename, sizeof r->filename, "ignored.png");
    graphics::ImageCanvas canvas(612, 792);
    DrawWatermark(canvas.context(), kLetter, r.get());
    EXPECT_FALSE(InkBox(canvas).empty());
    EXPECT_GT(r->glyphCount, 0);
    EXPECT_FALSE(prefstest::Exists(shared + "/" + kWatermarksPreferenceFile)) << "drawing stores nothing";
}

TEST_F(WatermarkDrawing, GlyphsAreThoseHarfbuzzGivesForTheResolvedFont)
{
    // The fourth text has characters of more than one byte, and the last can form ligatures. The
    // glyph count may therefore differ from both bytes and characters, and it is compared with
    // harfbuzz's count instead of the text's length.
    const char* texts[] = {"Draft", "Confidential", "Copy", "Ünïcødé 42", "fi ffl AV"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Record r = TextRecord(text);
        graphics::ImageCanvas canvas(612, 792);
        DrawWatermark(canvas.context(), kLetter, r.get());
        graphics::FontFace face;
        // Glyph indexes mean something in one font file only, so the expected ones have to come
        // from the very face that the record resolves to.
        ASSERT_TRUE(ResolveWatermarkFont(*r, &face));
        EXPECT_EQ(RecordGlyphs(*r), HarfbuzzGlyphs(face, text));
        EXPECT_EQ(r->glyphCount, int32_t(HarfbuzzGlyphs(face, text).size()));
    }
}

TEST_F(WatermarkDrawing, TheLayoutUsesTheResolvedFontFile)
{
    // The last name belongs to no real font, so the fallback is held to the same rule as names
    // that may be installed.
    for (const char* name : {"ArialMT", "DejaVuSans-Bold", "LiberationSerif-Italic", "NoSuchFont-Regular"}) {
        SCOPED_TRACE(name);
        Record r = TextRecord("Watermark", name);
        graphics::FontFace face;
        ASSERT_TRUE(ResolveWatermarkFont(*r, &face));
        graphics::TextStyle style;
        style.face = &face;
        style.size = 72;
        // Without a context the layout is only computed, which is all that is needed to ask for
        // its font files.
        graphics::TextLayout layout(nullptr, "Watermark", style);
        std::vector<std::string> files = layout.runFontFiles();
        // Without this check an empty list would let the loop below pass without comparing
        // anything.
        ASSERT_FALSE(files.empty());
        for (const std::string& f : files)
            EXPECT_EQ(f, face.filePath);
    }
}

TEST_F(WatermarkDrawing, AnInstalledPostScriptNameIsUsedExactly)
{
    graphics::FontFace face;
    // Starts as false, so the check passes only if the resolver sets it. The test needs DejaVu
    // Sans Bold installed.
    bool exact = false;
    ASSERT_TRUE(graphics::ResolveFontByPostScriptName("DejaVuSans-Bold", &face, &exact));
    EXPECT_TRUE(exact);
    EXPECT_EQ(face.postScriptName, "DejaVuSans-Bold");
    EXPECT_EQ(face.family, "DejaVu Sans");
    EXPECT_NE(face.filePath.find("DejaVuSans-Bold"), std::string::npos);
}

TEST_F(WatermarkDrawing, AMissingFontFallsBackToTheFamilyItStandsFor)
{
    struct Case {
        const char* postScriptName;
        const char* family;
    };
    // The style after the hyphen and the endings "MT" and "PSMT" are gone from the family, and the
    // known names regain their spaces. The unknown name keeps its spelling: "NoSuchFontMT-Bold"
    // gives "NoSuchFont".
    const Case cases[] = {
        {"ArialMT", "Arial"},
        {"Arial-BoldMT", "Arial"},
        {"TimesNewRomanPSMT", "Times New Roman"},
        {"CourierNewPSMT", "Courier New"},
        {"NoSuchFontMT-Bold", "NoSuchFont"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postScriptName);
        EXPECT_EQ(graphics::FallbackFamilyFor(c.postScriptName), c.family);
    }
    // Where no ArialMT is installed it is what fontconfig gives for Arial: a
    // metric-compatible family, or Arial itself.
    graphics::FontFace face;
    bool exact = true;
    ASSERT_TRUE(graphics::ResolveFontByPostScriptName("ArialMT", &face, &exact));
    // On a machine with a real ArialMT there is no substitution to compare, and the rest is
    // skipped.
    if (!exact) {
        graphics::FontFace bold;
        ASSERT_TRUE(graphics::ResolveFontByPostScriptName("Arial-BoldMT", &bold, nullptr));
        std::string out;
        // The format prints the first family name alone and adds no newline, so the output can be
        // compared with the face's family as it is.
        FILE* p = popen("fc-match -f '%{family[0]}' Arial", "r");
        ASSERT_NE(p, nullptr);
        char buf[256];
        size_t n = fread(buf, 1, sizeof buf, p);
        pclose(p);
        // fread adds no NUL, so the length has to be passed along.
        out.assign(buf, n);
        EXPECT_EQ(face.family, out);
        EXPECT_EQ(bold.family, out);
        EXPECT_NE(bold.filePath, face.filePath); // the bold face, not the regular one
    }
}

// Every drawing of a watermark (a text, a picture, the editor's and the
// panel's previews) leaves the shared file as it was, even when it draws a
// changed copy of a stored watermark: only a confirmed change is stored.
TEST_F(WatermarkDrawing, DrawingNeverStores)
{
    // The stored entry and the changed record share the text "Draft", and thus the name, but
    // differ in angle (10 and 45). If a drawing stored its record, the entry in the file would
    // change and the byte comparison would catch it.
    Record stored = TextRecord("Draft");
    stored->angle = 10;
    ASSERT_EQ(0, addWatermark(kWatermarksPreferenceFile, stored.get()));
    const std::string path = shared + "/" + kWatermarksPreferenceFile;
    const std::string before = prefstest::ReadFile(path);

    Record changed = TextRecord("Draft");
    changed->angle = 45;
    Record picture = NewRecord();
    // The file name repeats the stored entry's name, so a picture that got stored would also
    // collide with that entry.
    CopyWatermarkString(picture->filename, sizeof picture->filename, "Draft");
    CopyWatermarkString(picture->filePath, sizeof picture->filePath, root + "/missing.png");
    picture->scale = 100;
    // These lambdas capture the records by reference, so they need std::function. An ASSERT inside
    // one returns from that lambda only, and the comparison of the file after the call still runs.
    const struct {
        const char* what;
        std::function<void()> draw;
    } cases[] = {
        {"text",
         [&] {
             graphics::ImageCanvas canvas(612, 792);
             DrawWatermark(canvas.context(), kLetter, changed.get());
         }},
        {"picture",
         [&] {
             graphics::ImageCanvas canvas(612, 792);
             DrawWatermark(canvas.context(), kLetter, picture.get());
         }},
        {"preview",
         [&] {
             WatermarkPreviewBuffer preview;
             ASSERT_EQ(CreateWatermarkPreviewBuffer(&preview), 0);
             ASSERT_EQ(RenderWatermarkPreview(&preview, changed.get()), 0);
             ReleaseWatermarkPreviewBuffer(&preview);
         }},
        {"glyphs only", [&] { RecordWatermarkGlyphs(changed.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.draw();
        EXPECT_EQ(before, prefstest::ReadFile(path));
    }
    EXPECT_GT(changed->glyphCount, 0) << "the glyphs are recorded in the record";
}

// What OK stores is what the page shows: the glyphs and origin of a layout
// without drawing are those of drawing it on the record's page.
TEST_F(WatermarkDrawing, RecordedGlyphsAreThoseOfTheDrawing)
{
    Record drawn = TextRecord("Confidential");
    drawn->xOffset = 0.5f;
    graphics::ImageCanvas canvas(612, 792);
    DrawWatermark(canvas.context(), kLetter, drawn.get());
    // No rectangle is passed here, so the page size comes from the record. The origins can agree
    // only because that size matches the rectangle used for drawing.
    Record laidOut = TextRecord("Confidential");
    laidOut->xOffset = 0.5f;
    ASSERT_TRUE(RecordWatermarkGlyphs(laidOut.get()));
    EXPECT_EQ(RecordGlyphs(*drawn), RecordGlyphs(*laidOut));
    EXPECT_DOUBLE_EQ(drawn->xPos, laidOut->xPos);
    EXPECT_DOUBLE_EQ(drawn->yPos, laidOut->yPos);
    // The page size is filled in so that the missing text is what makes the call answer false.
    Record picture = NewRecord();
    picture->pageWidth = 612;
    picture->pageHeight = 792;
    EXPECT_FALSE(RecordWatermarkGlyphs(picture.get()));
}

// The job's watermark gets its glyphs stored when the dialog stores the job:
// only the glyphs and origin change, and an entry already up to date is not
// written again.
TEST_F(WatermarkDrawing, SavingTheGlyphsChangesOnlyThem)
{
    Record r = TextRecord("Copy");
    r->angle = 30;
    ASSERT_EQ(0, addWatermark(kWatermarksPreferenceFile, r.get()));
    // The entry is found by its name, and the page size is passed in because the origin depends on
    // it.
    ASSERT_EQ(0, SaveWatermarkGlyphs(kWatermarksPreferenceFile, "Copy", 612, 792));
    Record back = NewRecord();
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Copy", back.get()));
    // r is laid out only after it was stored, so this call cannot have supplied the glyphs in the
    // file; it gives the expected values for the ones saved by name.
    ASSERT_TRUE(RecordWatermarkGlyphs(r.get()));
    EXPECT_EQ(RecordGlyphs(*r), RecordGlyphs(*back));
    EXPECT_DOUBLE_EQ(r->xPos, back->xPos);
    EXPECT_EQ(30, back->angle);
    EXPECT_FLOAT_EQ(r->wellColorRed, back->wellColorRed);

    const std::string path = shared + "/" + kWatermarksPreferenceFile;
    struct stat first {};
    ASSERT_EQ(0, stat(path.c_str(), &first));
    // The inode stands in for "was it written": a save that puts a new file in place of the old
    // one changes it, while a skipped save leaves it alone.
    ASSERT_EQ(0, SaveWatermarkGlyphs(kWatermarksPreferenceFile, "Copy", 612, 792));
    struct stat second {};
    ASSERT_EQ(0, stat(path.c_str(), &second));
    EXPECT_EQ(first.st_ino, second.st_ino) << "nothing changed, nothing written";
    // A name that is not in the file answers -43.
    EXPECT_EQ(-43, SaveWatermarkGlyphs(kWatermarksPreferenceFile, "Missing", 612, 792));
}

TEST(MemoryConsumer, GrowsOnlyWhenTheBytesDoNotFitBelowCapacityMinusOne)
{
    struct Case {
        int32_t capacity;
        uint32_t before; // bytes written first
        size_t count;
        uint32_t grown;
    };
    // The bytes fit while position + count stays below the capacity; otherwise the capacity
    // doubles until they do. From 16, 100 bytes need 32, 64, then 128. Starting at 100, 32667 more
    // reach 32767 and still fit in 32768, but 32668 more do not.
    const Case cases[] = {
        {32768, 0, 100, 32768},     {32768, 0, 32767, 32768}, {32768, 0, 32768, 65536}, {32768, 100, 32668, 65536},
        {32768, 100, 32667, 32768}, {16, 0, 100, 128},        {16, 10, 6, 32},          {1, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + " at " + std::to_string(c.before) + " + " +
                     std::to_string(c.count));
        MemoryConsumer w;
        ASSERT_EQ(CreateMemoryConsumer(c.capacity, &w), 0);
        EXPECT_EQ(w.position, 0u);
        std::vector<unsigned char> first(c.before, 0xAB), second(c.count);
        for (size_t i = 0; i < second.size(); ++i)
            second[i] = uint8_t(i * 7);
        // In rows with nothing written before, this is a write of zero bytes, possibly from a null
        // pointer, and it must answer 0 and change nothing.
        ASSERT_EQ(MemoryConsumerPutBytes(&w, first.data(), first.size()), first.size());
        // The first write must not grow the buffer, or `grown` would no longer describe the second
        // write alone.
        ASSERT_EQ(w.capacity(), uint32_t(c.capacity));
        EXPECT_EQ(MemoryConsumerPutBytes(&w, second.data(), second.size()), c.count);
        EXPECT_EQ(w.capacity(), c.grown);
        EXPECT_EQ(w.position, c.before + c.count);
        // Compared from the offset where the second write began, so growing may neither shift nor
        // lose its bytes.
        EXPECT_EQ(0, memcmp(w.bytes() + c.before, second.data(), c.count));
        MemoryConsumerReleaseInfo(&w);
    }
}

TEST(MemoryConsumer, RefusesBadArguments)
{
    MemoryConsumer w;
    EXPECT_EQ(CreateMemoryConsumer(0, &w), -50);
    EXPECT_EQ(CreateMemoryConsumer(-5, &w), -50);
    EXPECT_EQ(CreateMemoryConsumer(16, nullptr), -50);
    // The failed creations above left the writer without a buffer, so it accepts no bytes, and
    // below a reader cannot be made from it.
    EXPECT_EQ(MemoryConsumerPutBytes(&w, "x", 1), 0u); // no buffer
    MemoryProvider r;
    EXPECT_EQ(CreateMemoryProvider(&w, &r), -50);
}

TEST(MemoryProvider, ReadsWhatTheWriterWroteAndKeepsTheBufferAfterTheWritersRelease)
{
    MemoryConsumer w;
    ASSERT_EQ(CreateMemoryConsumer(8, &w), 0);
    MemoryProvider r;
    // The reader is made while the buffer is still empty and 8 bytes large. The 20 bytes written
    // next make it grow to 32, so the reader has to follow the writer's buffer and length rather
    // than keep those it saw here.
    ASSERT_EQ(CreateMemoryProvider(&w, &r), 0);
    const std::string text = "0123456789abcdefghij";
    ASSERT_EQ(MemoryConsumerPutBytes(&w, text.data(), text.size()), text.size());
    char buf[32] = {};
    EXPECT_EQ(MemoryProviderGetBytes(&r, buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "01234");
    EXPECT_EQ(MemoryProviderSkipBytes(&r, 5), 5u);
    // Five bytes read and five skipped leave 10 of the 20, so a request for 32 is answered with
    // 10, and the next one with 0.
    EXPECT_EQ(MemoryProviderGetBytes(&r, buf, 32), 10u);
    EXPECT_EQ(std::string(buf, 10), "abcdefghij");
    EXPECT_EQ(MemoryProviderGetBytes(&r, buf, 32), 0u);
    MemoryProviderRewind(&r);
    // The reader holds the buffer too, so the writer can let go first; the bytes live until the
    // reader's own release.
    MemoryConsumerReleaseInfo(&w);
    EXPECT_EQ(MemoryProviderGetBytes(&r, buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "012");
    MemoryProviderReleaseInfo(&r);
    // Without its buffer the reader answers the count and copies nothing.
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(MemoryProviderGetBytes(&r, buf, 4), 4u);
    EXPECT_EQ(buf[0], 'z');
}

class WatermarkPreview : public prefstest::FolderFixture {};

// What the preview display shows in a 306 × 396 area: the colour at the
// centre, after the page was drawn there at half size.
uint32_t ShownCentre(WatermarkPreviewBuffer* preview, wmtest::PixelBox* box = nullptr)
{
    graphics::ImageCanvas canvas(306, 396);
    // The 612 × 792 page fits the area exactly at half size, which puts its centre at 153, 198.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(DrawPreviewFromBuffer(canvas.context(), {0, 0, 306, 396}, preview));
    if (box)
        *box = InkBox(canvas);
    return wmtest::PixelAt(canvas, 153, 198);
}

TEST_F(WatermarkPreview, ShowsTheLatestRenderingAndHoldsOnlyIt)
{
    WatermarkPreviewBuffer preview;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&preview), 0);
    EXPECT_EQ(preview.writer.capacity(), 32768u);
    std::string red = root + "/red.png", blue = root + "/blue.png";
    ASSERT_TRUE(wmtest::WriteSolidPNG(red, 200, 200, 1, 0, 0));
    ASSERT_TRUE(wmtest::WriteSolidPNG(blue, 200, 200, 0, 0, 1));
    Record r = NewRecord();
    r->pageWidth = 612;
    r->pageHeight = 792;
    r->scale = 100;
    uint32_t sizes[2] = {};
    const std::string* files[] = {&red, &blue};
    const uint32_t colours[] = {0xFFFF0000u, 0xFF0000FFu};
    for (int i = 0; i < 2; ++i) {
        // Both rounds use the same file name and differ only in the path, so the colour shows that
        // the picture is read from the path each time.
        CopyWatermarkString(r->filename, sizeof r->filename, "p.png");
        CopyWatermarkString(r->filePath, sizeof r->filePath, *files[i]);
        // The caller marks the preview stale, and a successful rendering clears the mark.
        preview.outOfDate = true;
        ASSERT_EQ(RenderWatermarkPreview(&preview, r.get()), 0);
        EXPECT_FALSE(preview.outOfDate);
        // Shown without a PDF: it is written only for a reader that asks.
        EXPECT_EQ(ShownCentre(&preview), colours[i]);
        // In the second round the writer still held the first PDF, so rendering must also discard
        // those bytes.
        EXPECT_EQ(preview.writer.position, 0u);
        // A view and not a copy, so it is good only until the preview renders again or is
        // released; the PDF reader below is given its own copy.
        std::string_view bytes;
        ASSERT_EQ(GetPreviewPdfBytes(&preview, &bytes), 0);
        sizes[i] = uint32_t(bytes.size());
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
        EXPECT_EQ(bytes.find("%PDF", 1), std::string::npos); // one document, not two
        // Asked again, the same bytes, not a second document.
        std::string_view again;
        ASSERT_EQ(GetPreviewPdfBytes(&preview, &again), 0);
        EXPECT_EQ(again.data(), bytes.data());
        EXPECT_EQ(again.size(), bytes.size());
        // The PDF shows what was rendered.
        std::unique_ptr<graphics::PdfDocument> doc =
            graphics::PdfDocument::openBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        ASSERT_NE(doc, nullptr);
        graphics::ImageCanvas read(612, 792);
        doc->renderPage(0, read.context());
        EXPECT_EQ(wmtest::PixelAt(read, 306, 396), colours[i]);
    }
    EXPECT_GT(sizes[1], 0u);
    ReleaseWatermarkPreviewBuffer(&preview);
}

// The display replays the page as it was drawn: it never reads the PDF back,
// so even a PDF spoiled after rendering shows the rendering.
TEST_F(WatermarkPreview, IsShownFromThePageAsDrawnNotFromThePdfReadBack)
{
    WatermarkPreviewBuffer preview;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&preview), 0);
    std::string red = root + "/red.png";
    ASSERT_TRUE(wmtest::WriteSolidPNG(red, 200, 200, 1, 0, 0));
    Record r = NewRecord();
    r->pageWidth = 612;
    r->pageHeight = 792;
    r->scale = 100;
    CopyWatermarkString(r->filename, sizeof r->filename, "p.png");
    CopyWatermarkString(r->filePath, sizeof r->filePath, red);
    ASSERT_EQ(RenderWatermarkPreview(&preview, r.get()), 0);
    std::string_view bytes;
    ASSERT_EQ(GetPreviewPdfBytes(&preview, &bytes), 0);
    ASSERT_GT(bytes.size(), 0u);
    // Overwrites the preview's own bytes through the view and keeps their length, so the PDF can
    // no longer be parsed.
    std::memset(const_cast<char*>(bytes.data()), 'x', bytes.size());
    EXPECT_EQ(ShownCentre(&preview), 0xFFFF0000u);
    ReleaseWatermarkPreviewBuffer(&preview);
    // Releasing drops the recorded page along with the PDF.
    EXPECT_EQ(preview.page, nullptr);
}

TEST_F(WatermarkPreview, TextIsPreviewedAtItsDensityOnAWhitePageInABlackFrame)
{
    WatermarkPreviewBuffer preview;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&preview), 0);
    Record r = TextRecord("\u2588\u2588\u2588", "DejaVuSans", 200); // full blocks: solid ink at the centre
    r->angle = 0;
    r->density = 25;
    ASSERT_EQ(RenderWatermarkPreview(&preview, r.get()), 0);
    wmtest::PixelBox box;
    uint32_t centre = ShownCentre(&preview, &box);
    // Black at 25 % over white.
    int g = int((centre >> 8) & 0xFF);
    // Black over white at 25 % leaves 255 × 0.75, about 191. One channel is enough because grey
    // has all three equal.
    EXPECT_NEAR(g, 191, 3);
    // The page fills the area's width exactly (612 × 792 at half size), and
    // the frame is black at the edge.
    graphics::ImageCanvas canvas(306, 396);
    ASSERT_TRUE(DrawPreviewFromBuffer(canvas.context(), {0, 0, 306, 396}, &preview));
    EXPECT_EQ(wmtest::PixelAt(canvas, 0, 198), 0xFF000000u);
    // Past the frame but still left of the text, so the bare page shows here.
    EXPECT_EQ(wmtest::PixelAt(canvas, 10, 198), 0xFFFFFFFFu);
    // The PDF holds the same page: the text at its density on white.
    std::string_view bytes;
    ASSERT_EQ(GetPreviewPdfBytes(&preview, &bytes), 0);
    std::unique_ptr<graphics::PdfDocument> doc =
        graphics::PdfDocument::openBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    ASSERT_NE(doc, nullptr);
    graphics::ImageCanvas page(612, 792);
    doc->renderPage(0, page.context());
    // The PDF is read at full size, so the centre moves to 306, 396, and the margin point 10 of
    // the display becomes 20.
    EXPECT_NEAR(int((wmtest::PixelAt(page, 306, 396) >> 8) & 0xFF), 191, 3);
    EXPECT_EQ(wmtest::PixelAt(page, 20, 396), 0xFFFFFFFFu);
    // A preview stores nothing.
    EXPECT_FALSE(prefstest::Exists(shared + "/" + kWatermarksPreferenceFile));
    ReleaseWatermarkPreviewBuffer(&preview);
}

TEST(WatermarkPreviewDisplay, AnEmptyBufferOnlyErases)
{
    WatermarkPreviewBuffer preview;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&preview), 0);
    // Starts non-empty, so the check below shows that the failed call cleared it.
    std::string_view bytes = "x";
    EXPECT_EQ(GetPreviewPdfBytes(&preview, &bytes), -50) << "nothing rendered, no PDF";
    EXPECT_TRUE(bytes.empty());
    graphics::ImageCanvas canvas(50, 50);
    // The answer false means no page was shown, yet the area is still painted in the given
    // background, here red.
    EXPECT_FALSE(DrawPreviewFromBuffer(canvas.context(), {0, 0, 50, 50}, &preview, 1, 0, 0));
    EXPECT_EQ(wmtest::PixelAt(canvas, 25, 25), 0xFFFF0000u);
    ReleaseWatermarkPreviewBuffer(&preview);
}

} // namespace

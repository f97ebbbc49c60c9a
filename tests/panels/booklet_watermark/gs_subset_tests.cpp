// Ghostscript reads the subset font program convertFont stores and draws the
// recorded glyphs, at the recorded origin, exactly as from its own loading of
// the original .ttf by glyph index.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <hb.h>

#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "platform/graphics/font_subset.h"
#include "platform/graphics/fonts.h"
#include "platform/system/folders.h"
#include "tests/watermark/type42_process.h"
#include "watermark/editor/watermark_editor.h"
#include "watermark/watermark_storage.h"

using namespace type42test;

namespace {

// The path is fixed at build time. When it is empty or names no existing file,
// GhostscriptPages::SetUp skips the test, so a machine without Ghostscript reports skips and not
// failures.
const std::string kGhostscript = ONDAK_GHOSTSCRIPT;

// One font with the text to draw in it. The text is UTF-8 and also serves as the key under which
// the watermark is looked up again, so the same string has to reach convertFont and
// loadWatermarkData.
struct Case {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // characters GoogleTest accepts there: letters, digits and underscores.
    const char* label;
    const char* path;
    // Goes unescaped into the regular expression that checks the stored font name, so a name with
    // characters special to regular expressions would need escaping first.
    const char* postScriptName;
    const char* text;
};

const Case kCases[] = {
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans",
     "Draft \xC3\x85ngstr\xC3\xB6m fi 2026"},
    {"DroidSansFallback", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "DroidSansFallback",
     "\xE6\xA9\x9F\xE5\xAF\x86\xE6\x96\x87\xE6\x9B\xB8 \xE7\xA4\xBE\xE5\xA4\x96\xE7\xA7\x98"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing parameter would be printed as the raw bytes of the struct, which are only
// pointers.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

// 150 dpi on a US Letter page.
constexpr int kDpi = 150, kWidth = 1275, kHeight = 1650;

// Glyphs of the original font by index: its CharStrings rebuilt as /g0,
// /g1, ... so glyphshow reaches every glyph whatever names the font has.
const char* const kProlog = R"PS(
/gname { 20 string cvs dup length 1 add string dup 0 (g) putinterval
         dup 1 4 -1 roll putinterval cvn } bind def
/IndexFont { % source numGlyphs newName -> font
  3 dict begin /nm exch def /n exch def /src exch def
  src length 1 add dict
  src { 1 index /FID eq { pop pop } { 2 index 3 1 roll put } ifelse } forall
  dup /CharStrings n 1 add dict dup begin
    /.notdef 0 def
    0 1 n 1 sub { dup gname exch def } for
  end put
  dup /FontName nm put
  nm exch definefont
  end
} bind def
)PS";

// Gives each test its own folder, points the support folder into it so that watermark files land
// there, and turns PostScript into page bitmaps. Tests must write the Fontmap file into that
// folder before calling render, because each Ghostscript run is told to use it.
class GhostscriptPages : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        // A skip in SetUp keeps the test body from running, but TearDown still runs. That is
        // harmless here, since resetting the support folder does not depend on its having been
        // set.
        if (kGhostscript.empty() || !std::filesystem::exists(kGhostscript))
            GTEST_SKIP() << "Ghostscript is not installed";
        std::filesystem::create_directories(dir.file("support"));
        systemfolders::SetSupportFolder(dir.file("support"));
    }
    // The support folder is state shared by the whole process. Leaving it set would let a later
    // test work in this test's folder.
    void TearDown() override { systemfolders::SetSupportFolder(std::nullopt); }

    // Runs the script through Ghostscript and returns the whole PGM file, header included. The
    // name is used for both the script and the page, so two calls in one test need different
    // names. The checks are EXPECT and not ASSERT because a fatal assertion can't be used in a
    // function that returns a value.
    std::string render(const std::string& name, const std::string& script)
    {
        const std::string scriptPath = dir.file(name + ".ps");
        EXPECT_TRUE(WriteBytes(scriptPath, script.data(), script.size()));
        const std::string page = dir.file(name + ".pgm");
        // Resolution and pixel size have to agree: 8.5 in x 150 = 1275 and 11 in x 150 = 1650, so
        // the bitmap covers exactly one Letter page. The pgmraw device writes one byte per pixel,
        // and TextAlphaBits=4 smooths glyph edges into greys, so a comparison also notices shifts
        // smaller than a pixel.
        RunResult r =
            RunProgram({kGhostscript, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw",
                        "-r" + std::to_string(kDpi), "-g" + std::to_string(kWidth) + "x" + std::to_string(kHeight),
                        "-dTextAlphaBits=4", "-sFONTMAP=" + dir.file("Fontmap"), "-o", page, scriptPath},
                       dir);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // Ghostscript reports PostScript errors on standard output, so the text is searched as
        // well as the exit code checked.
        EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
        return ReadText(page);
    }

    TempDir dir{"ondak-subset-gs"};
};

// Adds the font of the current case to the fixture. The base is already a testing::Test, so the
// parameter comes from WithParamInterface; TestWithParam would bring in a second Test base.
class SubsetGhostscript : public GhostscriptPages, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        GhostscriptPages::SetUp();
        // GTEST_SKIP only returns from the function it stands in, so after a skip in the base
        // SetUp control comes back here and has to be stopped explicitly.
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(GetParam().path))
            GTEST_SKIP() << GetParam().path << " is not installed";
    }
};

// Adds nothing to its base. It gives the TEST_F tests a suite of their own, since
// SubsetGhostscript can only be used with a parameter.
class SubsetGhostscriptType1 : public GhostscriptPages {};

// Counts pixels darker than mid-grey, as proof that a page really shows text. Two blank pages
// would compare equal, so the tests ask for more than 2000 of these on the reference page.
size_t DarkPixels(const std::string& pgm)
{
    // The pixels are the last 1275 x 1650 = 2103750 bytes of the file. Counting back from the end
    // avoids parsing the PGM header, whose length may vary.
    const size_t page = size_t(kWidth) * kHeight;
    // A missing or cut-off page counts as blank, which then fails the caller's check for dark
    // pixels.
    if (pgm.size() < page)
        return 0;
    // The cast matters where char is signed: a light pixel of 200 would read as -56 and be counted
    // as dark.
    return size_t(std::count_if(pgm.end() - std::ptrdiff_t(page), pgm.end(), [](char c) { return uint8_t(c) < 128; }));
}

TEST_P(SubsetGhostscript, StoredSubsetDrawsTheRecordedGlyphsAsTheOriginalFont)
{
    const Case& k = GetParam();
    // The watermark as the editor makes it. A preview stores nothing; its
    // glyphs and origin are recorded in the watermarks file when the job
    // that prints it is stored.
    WatermarkData data{};
    // The defaults come first, so that the fields set below override them and not the other way
    // round.
    SetNewWatermarkDefaults(&data, kWatermarkUnitsInches);
    CopyWatermarkString(data.textString, sizeof data.textString, k.text);
    CopyWatermarkString(data.fontName, sizeof data.fontName, k.postScriptName);
    data.isText = 1;
    data.angle = 30;
    data.fontSize = 60;
    // 612 x 792 points is US Letter, the page render draws: 612 / 72 x 150 = 1275 pixels wide.
    // With another size the recorded origin would belong to a different page.
    data.pageWidth = 612;
    data.pageHeight = 792;
    ASSERT_EQ(addWatermark(kWatermarksFileName, &data), 0);
    WatermarkPreviewBuffer preview;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&preview), 0);
    ASSERT_EQ(RenderWatermarkPreview(&preview, &data), 0);
    ReleaseWatermarkPreviewBuffer(&preview);
    FreeWatermarkGlyphs(&data);

    BookletWatermarkContext context;
    // Storing the job's watermark lays its text out on the job's page.
    context.pageWidth = 612;
    context.pageHeight = 792;
    // convertFont has to run before storeConvertedFonts: both work on the same context, and the
    // font name it leaves there is the key of the stored program.
    ASSERT_EQ(convertFont(&context, k.text), 0);
    const std::string fontName = context.subsetFontName;
    EXPECT_TRUE(std::regex_match(fontName, std::regex(std::string("OD-") + k.postScriptName + "-[0-9a-f]{16}-OD")))
        << fontName;
    ASSERT_EQ(storeConvertedFonts(&context), 0);

    WatermarkData stored{};
    ASSERT_TRUE(loadWatermarkData(kWatermarksFileName, k.text, &stored));
    // A line of only a few glyphs would make the pixel comparison below prove little.
    ASSERT_GT(stored.glyphCount, 5);
    // The glyphs are copied out because FreeWatermarkGlyphs releases the array in the loaded
    // record, while both pages are built from them later.
    std::vector<uint16_t> glyphs(stored.glyphs, stored.glyphs + stored.glyphCount);
    const double x = stored.xPos, y = stored.yPos;
    FreeWatermarkGlyphs(&stored);
    std::string error;
    plist::Ref<plist::Value> file = plist::ReadXMLFile(dir.file("support/Ondak/") + kWatermarksFileName, &error);
    const auto* programData = plist::As<plist::Dictionary>(file.get())
                                  ? plist::As<plist::Dictionary>(file.get())->getAs<plist::Data>(fontName)
                                  : nullptr;
    ASSERT_NE(programData, nullptr) << "no font program under " << fontName;
    const std::string program(programData->bytes().begin(), programData->bytes().end());

    // The same placement for both: the recorded origin, the watermark's size
    // and angle.
    const std::string place = std::to_string(x) + " " + std::to_string(y) + " translate 30 rotate 0 0 moveto\n";
    // The codes are positions in the line, not glyph indexes: three glyphs give <000102>, and the
    // eighteenth gets code 11. A glyph that occurs twice thus has two codes. Each code is a single
    // byte of two hex digits, so this holds for at most 256 glyphs.
    std::string codes = "<";
    static const char* hex = "0123456789ABCDEF";
    for (size_t i = 0; i < glyphs.size(); ++i)
        codes += std::string{hex[i >> 4], hex[i & 15]};
    codes += ">";
    // The program text comes first because it defines the font that findfont then asks for by
    // name.
    const std::string subsetPage =
        program + "/" + fontName + " findfont 60 scalefont setfont\n" + place + codes + " show\nshowpage\n";

    ASSERT_TRUE(WriteBytes(dir.file("Fontmap"), "", 0));
    // Maps the name RefFont to the font file, so the reference page uses Ghostscript's own loading
    // of it. The entry needs its closing semicolon.
    const std::string fontmap = "/RefFont (" + std::string(k.path) + ") ;\n";
    ASSERT_TRUE(WriteBytes(dir.file("Fontmap"), fontmap.data(), fontmap.size()));
    // The number of CharStrings sets how many /gN names IndexFont creates, capped at 65536 because
    // glyph indexes have 16 bits. IndexFont leaves the new font on the stack, hence the pop; the
    // page fetches it again by name.
    std::string referencePage = std::string(kProlog) +
                                "/RefFont findfont dup /CharStrings get length 65536 min /RefIndexed IndexFont pop\n"
                                "/RefIndexed findfont 60 scalefont setfont\n" +
                                place;
    // Each glyphshow moves the current point on by the glyph's width, just as show does for each
    // code. The two pages therefore agree only if the stored program has the right widths as well
    // as the right outlines.
    for (uint16_t g : glyphs)
        referencePage += "/g" + std::to_string(g) + " glyphshow\n";
    referencePage += "showpage\n";

    const std::string fromSubset = render("subset", subsetPage);
    const std::string fromOriginal = render("original", referencePage);
    ASSERT_FALSE(fromSubset.empty());
    EXPECT_GT(DarkPixels(fromOriginal), 2000u) << "the reference page shows nothing";
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both pages of about two million
    // bytes on a mismatch.
    EXPECT_TRUE(fromSubset == fromOriginal) << "the subset draws other pixels than the original font";
}

// PostScript outlines go into a Type 1 program: the same glyphs, drawn by
// name from Ghostscript's own loading of the OpenType file.
TEST_F(SubsetGhostscriptType1, Type1SubsetDrawsAsTheOriginalOpenTypeFont)
{
    // This test goes straight to SubsetFontFile and CreateType1Subset, without a stored watermark,
    // so a failure here points at the font code and not at layout or storage.
    const char* path = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    std::vector<uint16_t> glyphs;
    std::vector<std::string> names;
    // The text is read one byte per character, so \xE9 stands for code point U+00E9 and is not
    // UTF-8. There is no shaping: the 28 characters give 28 glyphs, and f and j stay separate.
    for (char ch : std::string("Watermark, Qualit\xE9 & fj 2026")) {
        hb_codepoint_t glyph = 0;
        // Without the cast a signed char of 0xE9 would widen to a huge code point and the lookup
        // would fail.
        ASSERT_TRUE(hb_font_get_nominal_glyph(font, uint8_t(ch), &glyph)) << ch;
        char name[64];
        ASSERT_TRUE(hb_font_get_glyph_name(font, glyph, name, sizeof name));
        glyphs.push_back(uint16_t(glyph));
        names.push_back(name);
    }
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);

    graphics::FontSubset subset;
    std::string error;
    ASSERT_TRUE(graphics::SubsetFontFile(path, 0, glyphs, &subset, &error)) << error;
    ASSERT_EQ(subset.outlines, graphics::FontOutlines::CFF);
    ASSERT_FALSE(subset.cffTable.empty());
    std::vector<uint8_t> out;
    // Takes the glyph numbers of the subset, not those of the full font. The codes built below
    // count on entry i of newGlyphs standing for glyphs[i].
    ASSERT_EQ(CreateType1Subset(subset.cffTable, "OD-NimbusSans-Regular-OD", subset.newGlyphs, out), 0);
    const std::string program(out.begin(), out.end());
    EXPECT_NE(program.find("/FontType 1 def"), std::string::npos);

    // The origin falls between pixels (212.5 points is about 442.7 pixels at 150 dpi), so rounding
    // of positions is put to the test too.
    const std::string place = "212.5 301.25 translate 20 rotate 0 0 moveto\n";
    std::string codes = "<";
    static const char* hex = "0123456789ABCDEF";
    for (size_t i = 0; i < glyphs.size(); ++i)
        codes += std::string{hex[i >> 4], hex[i & 15]};
    codes += ">";
    const std::string fontmap = "/RefFont (" + std::string(path) + ") ;\n";
    ASSERT_TRUE(WriteBytes(dir.file("Fontmap"), fontmap.data(), fontmap.size()));
    // No IndexFont is needed here: glyphshow can reach the glyphs of this OpenType font by the
    // names HarfBuzz reported.
    std::string reference = "/RefFont findfont 40 scalefont setfont\n" + place;
    for (const std::string& name : names)
        reference += "/" + name + " glyphshow\n";
    const std::string fromSubset =
        render("type1", program + "/OD-NimbusSans-Regular-OD findfont 40 scalefont setfont\n" + place + codes +
                            " show\nshowpage\n");
    const std::string fromOriginal = render("otf", reference + "showpage\n");
    // The loop below indexes both pages with one counter, so their sizes must match first.
    ASSERT_EQ(fromSubset.size(), fromOriginal.size());
    EXPECT_GT(DarkPixels(fromOriginal), 2000u);
    // Counting the differing bytes shows in the failure message whether a few edge pixels or the
    // whole text went wrong.
    size_t differing = 0;
    for (size_t i = 0; i < fromSubset.size(); ++i)
        differing += fromSubset[i] != fromOriginal[i];
    EXPECT_EQ(differing, 0u) << "of " << DarkPixels(fromOriginal) << " dark pixels";
}

// The same through convertFont: a watermark in an OpenType CFF font stores
// a Type 1 program of its recorded glyphs under "OD-<name>-<digest>-OD".
TEST_F(SubsetGhostscriptType1, ConvertFontStoresAType1ProgramForPostScriptOutlines)
{
    const char* installed = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (!std::filesystem::exists(installed))
        GTEST_SKIP() << installed << " is not installed";
    WatermarkData data{};
    SetNewWatermarkDefaults(&data, kWatermarkUnitsInches);
    CopyWatermarkString(data.textString, sizeof data.textString, "Nimbus Watermark");
    CopyWatermarkString(data.fontName, sizeof data.fontName, "NimbusSans-Regular");
    data.isText = 1;
    data.angle = 30;
    data.fontSize = 60;
    data.pageWidth = 612;
    data.pageHeight = 792;
    graphics::FontFace face;
    // Resolving the name first shows which installed file is picked. If that were not the CFF
    // font, the Type 1 checks further down would fail for a reason that is hard to see.
    ASSERT_TRUE(ResolveWatermarkFont(data, &face));
    // The face of that name is often also installed as a Type 1 file, which
    // pango does not draw: the OpenType file is the face.
    EXPECT_EQ(graphics::FontFileOutlines(face.filePath, face.faceIndex), graphics::FontOutlines::CFF) << face.filePath;
    ASSERT_EQ(addWatermark(kWatermarksFileName, &data), 0);
    WatermarkPreviewBuffer preview;
    ASSERT_EQ(CreateWatermarkPreviewBuffer(&preview), 0);
    ASSERT_EQ(RenderWatermarkPreview(&preview, &data), 0);
    ReleaseWatermarkPreviewBuffer(&preview);
    FreeWatermarkGlyphs(&data);

    BookletWatermarkContext context;
    // Storing the job's watermark lays its text out on the job's page.
    context.pageWidth = 612;
    context.pageHeight = 792;
    ASSERT_EQ(convertFont(&context, "Nimbus Watermark"), 0);
    ASSERT_EQ(storeConvertedFonts(&context), 0);
    const std::string fontName = context.subsetFontName;
    EXPECT_TRUE(std::regex_match(fontName, std::regex("OD-NimbusSans-Regular-[0-9a-f]{16}-OD"))) << fontName;
    WatermarkData stored{};
    ASSERT_TRUE(loadWatermarkData(kWatermarksFileName, "Nimbus Watermark", &stored));
    std::vector<uint16_t> glyphs(stored.glyphs, stored.glyphs + stored.glyphCount);
    const double x = stored.xPos, y = stored.yPos;
    FreeWatermarkGlyphs(&stored);
    // "Nimbus Watermark" has 16 characters, the space included, and each is expected to give one
    // glyph.
    ASSERT_EQ(glyphs.size(), 16u);
    std::string error;
    plist::Ref<plist::Value> file = plist::ReadXMLFile(dir.file("support/Ondak/") + kWatermarksFileName, &error);
    const auto* dict = plist::As<plist::Dictionary>(file.get());
    const auto* programData = dict ? dict->getAs<plist::Data>(fontName) : nullptr;
    ASSERT_NE(programData, nullptr);
    const std::string program(programData->bytes().begin(), programData->bytes().end());
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix: the program must open with the Type 1 header carrying the full stored name.
    ASSERT_EQ(program.rfind("%!FontType1-1.0: " + fontName + "\n", 0), 0u);

    hb_blob_t* blob = hb_blob_create_from_file(installed);
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(hbFace);
    std::string reference = "/RefFont findfont 60 scalefont setfont\n";
    const std::string place = std::to_string(x) + " " + std::to_string(y) + " translate 30 rotate 0 0 moveto\n";
    reference += place;
    std::string codes = "<";
    static const char* hex = "0123456789ABCDEF";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        char name[64];
        // The recorded indexes are turned into names through the installed file, so they must come
        // from that same font; otherwise the reference page would show other glyphs.
        ASSERT_TRUE(hb_font_get_glyph_name(font, glyphs[i], name, sizeof name));
        reference += std::string("/") + name + " glyphshow\n";
        codes += std::string{hex[i >> 4], hex[i & 15]};
    }
    codes += ">";
    hb_font_destroy(font);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    const std::string fontmap = "/RefFont (" + std::string(installed) + ") ;\n";
    ASSERT_TRUE(WriteBytes(dir.file("Fontmap"), fontmap.data(), fontmap.size()));
    const std::string fromSubset = render("stored", program + "/" + fontName + " findfont 60 scalefont setfont\n" +
                                                        place + codes + " show\nshowpage\n");
    const std::string fromOriginal = render("original", reference + "showpage\n");
    EXPECT_GT(DarkPixels(fromOriginal), 2000u);
    EXPECT_TRUE(fromSubset == fromOriginal) << "the stored Type 1 program draws other pixels than the font";
}

// A line drawn partly from a fallback font (Japanese in DejaVu Sans): the
// stored programs, each showing its run of the recorded codes, draw what the
// fonts of the line draw, glyph for glyph.
TEST_F(GhostscriptPages, ProgramsOfEveryFontOfTheLineDrawItsGlyphs)
{
    const char* dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejaVu))
        GTEST_SKIP() << dejaVu << " is not installed";
    const char* text = "Draft \xE7\xA4\xBE\xE5\xA4\x96\xE7\xA7\x98";
    WatermarkData data{};
    SetNewWatermarkDefaults(&data, kWatermarkUnitsInches);
    CopyWatermarkString(data.textString, sizeof data.textString, text);
    CopyWatermarkString(data.fontName, sizeof data.fontName, "DejaVuSans");
    data.isText = 1;
    data.angle = 30;
    data.fontSize = 60;
    data.pageWidth = 612;
    data.pageHeight = 792;
    ASSERT_EQ(addWatermark(kWatermarksFileName, &data), 0);
    FreeWatermarkGlyphs(&data);

    BookletWatermarkContext context;
    context.pageWidth = 612;
    context.pageHeight = 792;
    ASSERT_EQ(convertFont(&context, text), 0);
    ASSERT_EQ(storeConvertedFonts(&context), 0);
    WatermarkData stored{};
    ASSERT_TRUE(loadWatermarkData(kWatermarksFileName, text, &stored));
    const std::vector<uint16_t> glyphs(stored.glyphs, stored.glyphs + stored.glyphCount);
    std::vector<uint16_t> laidOut;
    std::vector<graphics::GlyphRun> runs;
    // Lays the stored line out again to learn which font draws which stretch of it. It needs the
    // loaded record, so the record is freed only afterwards.
    ASSERT_TRUE(WatermarkGlyphRuns(stored, &laidOut, &runs));
    const std::string place =
        std::to_string(stored.xPos) + " " + std::to_string(stored.yPos) + " translate 30 rotate 0 0 moveto\n";
    FreeWatermarkGlyphs(&stored);
    // The runs count positions in this new layout. They may be applied to the recorded glyphs only
    // because both lists are equal.
    ASSERT_EQ(laidOut, glyphs);
    ASSERT_GE(runs.size(), 2u) << "the line needs no fallback font here";
    // Programs and runs are paired by their position in the two lists from here on.
    ASSERT_EQ(context.subsetFonts.size(), runs.size());

    std::string error;
    plist::Ref<plist::Value> file = plist::ReadXMLFile(dir.file("support/Ondak/") + kWatermarksFileName, &error);
    const auto* dict = plist::As<plist::Dictionary>(file.get());
    ASSERT_NE(dict, nullptr);
    std::string subsetPage, referencePage = kProlog, fontmap;
    static const char* hex = "0123456789ABCDEF";
    // The first pass gathers the font programs and the Fontmap entries; the second pass writes the
    // text. All fonts are thus defined before the page is placed, and the Fontmap is complete
    // before Ghostscript starts.
    for (size_t k = 0; k < runs.size(); ++k) {
        const settings::WatermarkFontProgram& program = context.subsetFonts[k];
        ASSERT_EQ(size_t(program.firstGlyph), runs[k].firstGlyph);
        ASSERT_EQ(size_t(program.glyphCount), runs[k].glyphCount);
        const auto* bytes = dict->getAs<plist::Data>(program.name);
        ASSERT_NE(bytes, nullptr) << "no program under " << program.name;
        subsetPage += std::string(bytes->bytes().begin(), bytes->bytes().end());
        fontmap += "/Ref" + std::to_string(k) + " (" + runs[k].filePath + ") ;\n";
    }
    ASSERT_TRUE(WriteBytes(dir.file("Fontmap"), fontmap.data(), fontmap.size()));
    // The placement is added once, not per run. A second translate and rotate would add to the
    // first, and the next run has to start where the current point was left.
    subsetPage += place;
    referencePage += place;
    for (size_t k = 0; k < runs.size(); ++k) {
        // The numbered names keep the reference fonts of the runs apart within one page.
        const std::string ref = "/Ref" + std::to_string(k), indexed = "/RefIndexed" + std::to_string(k);
        subsetPage += "/" + context.subsetFonts[k].name + " findfont 60 scalefont setfont <";
        referencePage += ref + " findfont dup /CharStrings get length 65536 min " + indexed + " IndexFont pop\n" +
                         indexed + " findfont 60 scalefont setfont\n";
        // The codes go on counting through the line and do not restart in each font: if the first
        // run has six glyphs, the string of the second begins with 06.
        for (size_t i = runs[k].firstGlyph; i < runs[k].firstGlyph + runs[k].glyphCount; ++i) {
            subsetPage += std::string{hex[i >> 4], hex[i & 15]};
            referencePage += "/g" + std::to_string(glyphs[i]) + " glyphshow\n";
        }
        subsetPage += "> show\n";
    }
    const std::string fromSubset = render("subsets", subsetPage + "showpage\n");
    const std::string fromOriginal = render("originals", referencePage + "showpage\n");
    ASSERT_FALSE(fromSubset.empty());
    EXPECT_GT(DarkPixels(fromOriginal), 2000u) << "the reference page shows nothing";
    EXPECT_TRUE(fromSubset == fromOriginal) << "the programs draw other pixels than the fonts of the line";
}

// The label ends the test's name, as in Fonts/SubsetGhostscript.<test>/DejaVuSans, where the
// default would be a bare index.
INSTANTIATE_TEST_SUITE_P(Fonts, SubsetGhostscript, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

} // namespace

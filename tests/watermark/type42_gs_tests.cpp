// Ghostscript reads the programs ondak-type42 writes for installed fonts and
// draws the same pixels as from its own loading of the .ttf file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/watermark/type42_process.h"
#include "watermark/type42.h"

using namespace type42test;

namespace {

// Runs ondak-type42 on one installed font per case and compares Ghostscript's pages byte for byte.
// SetUp reads the font's tables, then writes the converted program, the PostScript prolog and a
// Fontmap that names the .ttf /RefFont. A test calls Render once for the converted font and once
// for /RefFont and expects equal output. In the text test, a font without format 2.0 glyph names
// gets a single page instead, painted black if its encoding is as expected.
const std::string kCommand = ONDAK_TYPE42_COMMAND;
const std::string kGhostscript = ONDAK_GHOSTSCRIPT;

struct InstalledFont {
    const char* label;
    const char* path;
};

const InstalledFont kFonts[] = {
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"LiberationSans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
    {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
    {"NanumGothic", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
    {"DroidSansFallback", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InstalledFont; without it a case would be shown as the struct's raw bytes.
void PrintTo(const InstalledFont& font, std::ostream* os)
{
    *os << font.label;
}

constexpr int kPageWidth = 612, kPageHeight = 792;
// DrawGlyphs in the prolog has the 25 written out, so both must change together. The 300 sampled
// glyphs fill at most 12 rows.
constexpr int kColumns = 25, kSampleGlyphs = 300;

// Rebuilds a Type 42 font with CharStrings /g0, /g1, ... so that glyphshow
// reaches every glyph by index, whatever names the font has.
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
/DrawGlyphs { % font [indices] -> ; rows of 25 glyphs, each advancing by its width
  /list exch def 18 scalefont setfont
  0 1 list length 1 sub { /j exch def
    j 25 mod 0 eq { 6 770 j 25 idiv 24 mul sub moveto } if
    list j get gname glyphshow
  } for
} bind def
)PS";

struct FontFacts {
    std::vector<uint8_t> bytes;
    std::string postScriptName;
    uint32_t numGlyphs = 0;
    // Ascending, as upper_bound in the glyph test needs. Glyph g runs from entry g up to entry g +
    // 1, and equal neighbours mean an empty glyph.
    std::vector<uint64_t> glyphStarts; // numGlyphs + 1 file offsets
    bool postNames = false;            // post format 2.0
};

// Reads n big-endian bytes, at most 4 to fit the result: 01 F4 gives 1 * 256 + 244 = 500. The at()
// call throws on an index past the end of b.
uint32_t BE(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | b.at(at + i);
    return v;
}

size_t TableOffset(const FontFacts& f, const char* tag)
{
    const uint8_t* table = find_table(BE(std::vector<uint8_t>(tag, tag + 4), 0, 4), f.bytes.data(), f.bytes.size());
    return table ? size_t(table - f.bytes.data()) : size_t(-1);
}

// Returns false when the file reads as empty, as a missing one does, or when
// CopyTrueTypePostScriptName gives a nonzero status; SetUp then skips the case.
bool Inspect(const char* path, FontFacts& f)
{
    std::string text = ReadText(path);
    f.bytes.assign(text.begin(), text.end());
    if (f.bytes.empty() || CopyTrueTypePostScriptName(f.bytes.data(), f.bytes.size(), f.postScriptName))
        return false;
    size_t maxp = TableOffset(f, "maxp"), head = TableOffset(f, "head"), loca = TableOffset(f, "loca"),
           glyf = TableOffset(f, "glyf"), post = TableOffset(f, "post");
    f.numGlyphs = BE(f.bytes, maxp + 4, 2);
    f.postNames = BE(f.bytes, post, 4) == 0x00020000;
    // A 1 here means 32-bit offsets in 'loca', a 0 means 16-bit entries holding half the offset,
    // so an entry of 291 stands for byte 582 of 'glyf'.
    bool longLoca = BE(f.bytes, head + 50, 2) == 1;
    for (uint32_t g = 0; g <= f.numGlyphs; ++g)
        f.glyphStarts.push_back(
            glyf + (longLoca ? BE(f.bytes, loca + size_t(4) * g, 4) : 2 * BE(f.bytes, loca + size_t(2) * g, 2)));
    return true;
}

// File offsets at which the program's sfnts strings end.
std::vector<uint64_t> StringEnds(const std::string& program)
{
    std::vector<uint64_t> ends;
    uint64_t offset = 0;
    size_t at = program.find("/sfnts [\n");
    while (at != std::string::npos && (at = program.find('<', at)) != std::string::npos) {
        size_t end = program.find('>', at);
        size_t digits = 0;
        for (size_t i = at + 1; i < end; ++i)
            digits += program[i] != '\n';
        // For <0001020300> the 10 digits are 5 bytes, of which 4 belong to the font, so the offset
        // grows by 4.
        offset += digits / 2 - 1; // less the pad byte
        ends.push_back(offset);
        at = end;
    }
    return ends;
}

// Counts back from the end, because the length of the PGM header can vary while the pixels take
// one byte each, 612 * 792 = 484704 in all. Anti-aliased greys of 128 and above do not count, and
// output shorter than a page gives 0.
size_t DarkPixels(const std::string& pgm)
{
    size_t page = size_t(kPageWidth) * kPageHeight;
    if (pgm.size() < page)
        return 0;
    return size_t(std::count_if(pgm.end() - std::ptrdiff_t(page), pgm.end(), [](char c) { return uint8_t(c) < 128; }));
}

class Type42Ghostscript : public testing::TestWithParam<InstalledFont> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        if (kGhostscript.empty() || !std::filesystem::exists(kGhostscript))
            GTEST_SKIP() << "Ghostscript is not installed";
        if (!Inspect(GetParam().path, font))
            GTEST_SKIP() << GetParam().path << " is not installed";
        programPath = dir.file("font.t42");
        // No FONTNAME is passed, so the program defines the name that Inspect read from the font,
        // and the scripts can find it under font.postScriptName.
        RunResult r = RunProgram({kCommand, GetParam().path, "-o", programPath}, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        program = ReadText(programPath);
        ASSERT_TRUE(WriteBytes(dir.file("prolog.ps"), kProlog, strlen(kProlog)));
        std::string fontmap = "/RefFont (" + std::string(GetParam().path) + ") ;\n";
        ASSERT_TRUE(WriteBytes(dir.file("Fontmap"), fontmap.data(), fontmap.size()));
    }

    // Renders prolog.ps, the given files and `script` to a grey page.
    std::string Render(const std::string& name, std::vector<std::string> files, const std::string& script)
    {
        std::string scriptPath = dir.file(name + ".ps");
        EXPECT_TRUE(WriteBytes(scriptPath, script.data(), script.size()));
        std::string page = dir.file(name + ".pgm");
        // The prolog comes first because the scripts use its procedures, and the font program must
        // be read before the script that calls findfont on it.
        std::vector<std::string> argv = {kGhostscript,
                                         "-q",
                                         "-dSAFER",
                                         "-dBATCH",
                                         "-dNOPAUSE",
                                         "-sDEVICE=pgmraw",
                                         "-r72",
                                         "-g" + std::to_string(kPageWidth) + "x" + std::to_string(kPageHeight),
                                         "-dTextAlphaBits=4",
                                         "-sFONTMAP=" + dir.file("Fontmap"),
                                         "-o",
                                         page,
                                         dir.file("prolog.ps")};
        argv.insert(argv.end(), files.begin(), files.end());
        argv.push_back(scriptPath);
        RunResult r = RunProgram(argv, dir);
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
        // Standard output is searched too, because Ghostscript reports PostScript errors there.
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
        return ReadText(page);
    }

    TempDir dir;
    FontFacts font;
    std::string programPath;
    std::string program;
};

TEST_P(Type42Ghostscript, GlyphsByIndexMatchGhostscriptsOwnLoading)
{
    // Glyphs spread over the font, and every glyph that a string end cuts
    // through (interpreters must read such a glyph across two strings).
    std::set<uint32_t> glyphs;
    // With 6000 glyphs this takes every 20th, from 0 to 5980. A font of fewer than 300 gives
    // repeats, which the set drops, and has all its glyphs drawn.
    for (int i = 0; i < kSampleGlyphs; ++i)
        glyphs.insert(uint32_t(uint64_t(i) * font.numGlyphs / kSampleGlyphs));
    size_t straddling = 0;
    for (uint64_t end : StringEnds(program)) {
        // The entry before the first start beyond the cut is the glyph there. With starts 100,
        // 140, 140, 200 a cut at 150 finds 200 and steps back to glyph 2, passing over the empty
        // glyph 1. A cut at 140 also gives glyph 2, but at its very start, so it splits nothing.
        auto it = std::upper_bound(font.glyphStarts.begin(), font.glyphStarts.end(), end);
        if (it == font.glyphStarts.begin() || it == font.glyphStarts.end())
            continue;
        uint32_t glyph = uint32_t(it - font.glyphStarts.begin() - 1);
        if (font.glyphStarts[glyph] < end && glyph < font.numGlyphs) {
            glyphs.insert(glyph);
            ++straddling;
        }
    }
    // 31 rows of 25 are 775 glyphs, and the last baseline is then at 770 - 30 * 24 = 50, still on
    // the page.
    ASSERT_LE(glyphs.size(), size_t(kColumns * 31));
    std::string list = "[";
    for (uint32_t g : glyphs)
        list.append(" ").append(std::to_string(g));
    list += " ]";
    std::string n = std::to_string(font.numGlyphs);

    std::string ours =
        Render("ours", {programPath},
               "/" + font.postScriptName + " findfont " + n + " /OursIdx IndexFont " + list + " DrawGlyphs showpage\n");
    std::string reference =
        Render("reference", {}, "/RefFont findfont " + n + " /RefIdx IndexFont " + list + " DrawGlyphs showpage\n");
    // Two failed renders would both be empty and compare equal, and two blank pages likewise,
    // hence this check and the dark-pixel floor.
    ASSERT_FALSE(reference.empty());
    EXPECT_GT(DarkPixels(reference), 2000u) << "the reference page is (nearly) blank";
    EXPECT_TRUE(ours == reference) << "pages differ; " << straddling << " glyphs straddle strings; pages in "
                                   << dir.path();
}

TEST_P(Type42Ghostscript, TextShownThroughTheEncodingMatchesGlyphsByName)
{
    std::string name = "/" + font.postScriptName;
    if (!font.postNames) {
        // No glyph names: the encoding is StandardEncoding as it stands.
        std::string page = Render("encoding", {programPath},
                                  "/ok true def 0 1 255 { dup " + name +
                                      " findfont /Encoding get exch get exch StandardEncoding "
                                      "exch get ne { /ok false def } if } for\n"
                                      "ok { 0 0 moveto 612 0 rlineto 0 792 rlineto -612 0 "
                                      "rlineto closepath fill } if showpage\n");
        // The script fills the page only if all 256 codes agree with StandardEncoding, so a single
        // differing code leaves it white.
        EXPECT_EQ(DarkPixels(page), size_t(kPageWidth) * kPageHeight);
        return;
    }
    // Codes 32-126 through our Encoding and CharStrings, against the same
    // names in Ghostscript's own CharStrings.
    std::string lines;
    for (int row = 0; row < 4; ++row) {
        char hex[8];
        std::string text;
        // Rows start at codes 32, 56, 80 and 104; the last stops at 126, since its end of 128 is
        // cut to 127.
        for (int c = 32 + 24 * row; c < std::min(127, 32 + 24 * (row + 1)); ++c) {
            snprintf(hex, sizeof hex, "%02X", c);
            text += hex;
        }
        lines += "10 " + std::to_string(740 - 40 * row) + " moveto <" + text + "> ";
        lines += "%SHOW%\n";
    }
    std::string oursScript = name + " findfont 24 scalefont setfont\n" + lines + "showpage\n";
    // Enc comes from the converted font, so both pages use the same code-to-name table, and what
    // is compared is the glyph each name draws.
    std::string refScript = "/Enc " + name +
                            " findfont /Encoding get def\n"
                            "/RefFont findfont 24 scalefont setfont\n" +
                            lines + "showpage\n";
    // The loop ends only because the replacement text does not contain the marker itself; 6 is the
    // marker's length.
    auto replace = [](std::string s, const std::string& with) {
        for (size_t at; (at = s.find("%SHOW%")) != std::string::npos;)
            s.replace(at, 6, with);
        return s;
    };
    std::string ours = Render("ours-text", {programPath}, replace(oursScript, "show"));
    std::string reference =
        Render("reference-text", {programPath}, replace(refScript, "{ Enc exch get glyphshow } forall"));
    EXPECT_GT(DarkPixels(reference), 2000u);
    EXPECT_TRUE(ours == reference) << "pages differ; pages in " << dir.path();
}

INSTANTIATE_TEST_SUITE_P(InstalledFonts, Type42Ghostscript, testing::ValuesIn(kFonts),
                         [](const testing::TestParamInfo<InstalledFont>& info) {
                             return std::string(info.param.label);
                         });

} // namespace

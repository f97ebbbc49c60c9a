/*
 * Converts small TrueType fonts, built in memory, to Type 42 PostScript programs and checks the
 * text that comes out. Convert runs the converter, and Parse takes its result apart into header,
 * sfnts strings and trailer, so that the decoded strings can be joined and compared with the font
 * byte for byte. Further tests cover the glyph name tables, the encoding and CharStrings made from
 * 'post', the places where strings and lines are cut, the fonts that are refused, and the lookup
 * of tables and PostScript names. Real fonts are converted at the end if they are installed.
 */
#include "watermark/type42.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/watermark/type42_sfnt_writer.h"
#include "watermark/type42_names.h"

using namespace type42test;

namespace {

// A converted program taken apart again.
struct Program {
    std::string header;                  // up to and including "/sfnts [\n"
    std::vector<std::string> stringText; // between '<' and '>'
    std::vector<Bytes> stringData;       // decoded, pad byte removed
    std::string trailer;                 // after the last '>'
};

// Lower-case digits give -1 like any other character, which is how Parse comes to reject them.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses the sfnts part; fails the test on anything but upper-case hex
// digits and newlines, or a string without its "00" pad.
Program Parse(const std::string& text)
{
    Program program;
    size_t at = text.find("/sfnts [\n");
    EXPECT_NE(at, std::string::npos);
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // Program. The check is followed by a return by hand, which leaves the remaining fields empty.
    if (at == std::string::npos)
        return program;
    // The marker is nine characters long with its line break, so the header ends with that break
    // and at stands on the first '<'.
    at += 9;
    program.header = text.substr(0, at);
    while (at < text.size() && text[at] == '<') {
        size_t end = text.find('>', at);
        EXPECT_NE(end, std::string::npos);
        if (end == std::string::npos)
            break;
        std::string body = text.substr(at + 1, end - at - 1);
        Bytes data;
        data.reserve(body.size() / 2);
        // Holds the first digit of a pair, or -1 between pairs. A value other than -1 after the
        // loop means that half a byte was left over.
        int high = -1;
        int bad = 0;
        for (char c : body) {
            if (c == '\n')
                continue;
            int digit = HexDigit(c);
            // Bad characters are counted and the loop goes on, so a damaged string of many
            // thousand digits gives one failure instead of one per character.
            bad += digit < 0;
            if (high < 0) {
                high = digit;
            } else {
                data.push_back(uint8_t(high << 4 | digit));
                high = -1;
            }
        }
        EXPECT_EQ(bad, 0) << "characters other than upper-case hex digits";
        EXPECT_EQ(high, -1) << "odd number of hex digits";
        EXPECT_FALSE(data.empty());
        if (!data.empty()) {
            // Each sfnts string carries one extra zero byte that is not font data. "<414200>"
            // decodes to 41 42 00; the last byte is checked and dropped, which leaves the two
            // bytes that came from the file.
            EXPECT_EQ(data.back(), 0) << "string without its pad byte";
            data.pop_back();
        }
        program.stringText.push_back(body);
        program.stringData.push_back(data);
        at = end + 1;
    }
    program.trailer = text.substr(at);
    return program;
}

// Every line break of string k follows the byte at file offset o with
// (o + 2k) mod 30 == 29, and there is no other.
void ExpectLineBreaks(const Program& program)
{
    // File offset at which string k begins. Offsets run on through all the strings, because the
    // line pattern depends on the position in the font and not on the position in the string.
    uint64_t offset = 0;
    for (size_t k = 0; k < program.stringText.size(); ++k) {
        const std::string& body = program.stringText[k];
        uint64_t o = offset;
        uint64_t end = offset + program.stringData[k].size();
        size_t digits = 0;
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '\n') {
                // A break may fall only between whole bytes, never between the two digits of one.
                ASSERT_EQ(digits % 2, 0u);
                ASSERT_GT(o, offset) << "line break before any byte of string " << k;
                // o has already moved past the last byte read, so the byte before the break is o -
                // 1. In string 0 the first break follows byte 29; in string 1 breaks follow bytes
                // whose offset leaves 27 when divided by 30, since 27 + 2 = 29.
                ASSERT_EQ((o - 1 + 2 * k) % 30, 29u) << "break after offset " << o - 1 << " in string " << k;
                continue;
            }
            if (++digits % 2 == 0) {
                // The pad byte is read here too, at o == end, and o < end keeps it from needing a
                // break of its own when its offset would fit the pattern.
                if (o < end && (o + 2 * k) % 30 == 29) {
                    ASSERT_TRUE(i + 1 < body.size() && body[i + 1] == '\n')
                        << "no break after offset " << o << " in string " << k;
                }
                ++o;
            }
        }
        offset = end;
    }
}

Bytes Concatenate(const Program& program)
{
    Bytes all;
    for (const Bytes& data : program.stringData)
        all.insert(all.end(), data.begin(), data.end());
    return all;
}

// Without a status pointer the conversion has to succeed, and the test fails here if it does not.
// With one, the status is only handed back, and the caller has to check it.
std::string Convert(const Bytes& font, std::string_view name = "TestFont", int32_t* status = nullptr)
{
    std::vector<uint8_t> out;
    int32_t s = convertTTFtoPS42(font.data(), font.size(), name, out);
    if (status)
        *status = s;
    else
        EXPECT_EQ(s, kType42NoErr) << GetType42StatusText(s);
    return std::string(out.begin(), out.end());
}

std::vector<std::string> EncodingLines(const std::string& text)
{
    std::vector<std::string> names;
    for (int code = 0; code < 256; ++code) {
        // The line break in front and the " /" behind make the match exact: code 1 is not found
        // inside "dup 11 /" or "dup 21 /".
        std::string prefix = "\ndup " + std::to_string(code) + " /";
        size_t at = text.find(prefix);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no encoding line for " << code;
            // An empty name keeps the list at 256 entries, so that an index into it is still the
            // character code after a missing line.
            names.push_back({});
            continue;
        }
        at += prefix.size();
        names.push_back(text.substr(at, text.find(" put\n", at) - at));
    }
    return names;
}

// Writes the digits expected for bytes first to end - 1 of string k, with the same line rule that
// ExpectLineBreaks checks. The pad is not included; callers append "00" where the whole string is
// compared.
std::string Hex(const Bytes& bytes, uint64_t first, uint64_t end, uint64_t k)
{
    std::string text;
    char pair[3];
    for (uint64_t o = first; o < end; ++o) {
        snprintf(pair, sizeof pair, "%02X", bytes[o]);
        text += pair;
        if ((o + 2 * k) % 30 == 29)
            text += '\n';
    }
    return text;
}

// Leaves the rounding to the C library, so that expected numbers follow printf also for ties and
// negative zero.
std::string Printf(const char* format, double value)
{
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

// --- name tables ----------------------------------------------------------

TEST(Type42Names, MacGlyphOrderWithOurSpellings)
{
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, ".notdef"},       {1, ".null"},       {2, "CR"},          {3, "space"},          {36, "A"},
        {97, "asciitilde"},   {98, "Adieresis"},  {142, "dieresis"},  {143, "notequal"},     {147, "plusinus"},
        {151, "mu1"},         {159, "Ohm"},       {168, "increment"}, {172, "nbspace"},      {173, "Agrave"},
        {184, "divide"},      {185, "lozenge"},   {186, "ydieresis"}, {190, "guilsingleft"}, {191, "guilsingright"},
        {209, "Ocircumflex"}, {210, "applelogo"}, {211, "Ograve"},    {217, "tilde"},        {218, "overscore"},
        {219, "breve"},       {225, "caron"},     {226, "Lslash"},    {249, "gbreve"},       {250, "Idot"},
        {251, "Scedilla"},    {257, "dmacron"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(type42::macGlyphEncoding[c.index], c.name) << c.index;
    // An array given too few names would end in empty ones. The set's size shows a repeated name,
    // and the count of "" shows an unfilled entry.
    std::set<std::string_view> distinct(type42::macGlyphEncoding.begin(), type42::macGlyphEncoding.end());
    EXPECT_EQ(distinct.size(), 258u);
    EXPECT_EQ(distinct.count(""), 0u);
}

TEST(Type42Names, StandardEncoding)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0, ".notdef"},
        {31, ".notdef"},
        {32, "space"},
        {39, "quoteright"},
        {65, "A"},
        {96, "quoteleft"},
        {126, "asciitilde"},
        {127, ".notdef"},
        {160, ".notdef"},
        {161, "exclamdown"},
        {175, "fl"},
        {176, ".notdef"},
        {177, "endash"},
        {180, "periodcentered"},
        {181, ".notdef"},
        {182, "paragraph"},
        {189, "perthousand"},
        {190, ".notdef"},
        {191, "questiondown"},
        {192, ".notdef"},
        {193, "grave"},
        {200, "dieresis"},
        {201, ".notdef"},
        {202, "ring"},
        {203, "cedilla"},
        {204, ".notdef"},
        {205, "hungarumlaut"},
        {207, "caron"},
        {208, "emdash"},
        {209, ".notdef"},
        {224, ".notdef"},
        {225, "AE"},
        {226, ".notdef"},
        {227, "ordfeminine"},
        {231, ".notdef"},
        {232, "Lslash"},
        {235, "ordmasculine"},
        {240, ".notdef"},
        {241, "ae"},
        {244, ".notdef"},
        {245, "dotlessi"},
        {247, ".notdef"},
        {248, "lslash"},
        {251, "germandbls"},
        {252, ".notdef"},
        {255, ".notdef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(type42::StandardEncodings[c.code], c.name) << c.code;
    // Counts the codes that have a real name: 149 of the 256, which leaves 107 as ".notdef". This
    // catches a slip at a code that is not among the cases above.
    int named = 0;
    for (std::string_view name : type42::StandardEncodings) {
        EXPECT_FALSE(name.empty());
        named += name != ".notdef";
    }
    EXPECT_EQ(named, 149);
}

// --- the whole program --------------------------------------------------------

TEST(Type42Program, SmallFontExactText)
{
    HeadSpec head;
    // The revision is a 16.16 number: 0x00028000 is 2 + 0x8000 / 65536 = 2.5, printed as "2.5000"
    // in the first line.
    head.fontRevision = 0x00028000;
    // Two glyphs of 4 and 8 bytes give "/CharStrings 2 dict", and the two numbers passed to
    // MakePost3 come back in the VMUsage line. The font is small enough for a single string, so
    // all its digits are made by one Hex call with k = 0.
    Bytes font = MakeFont({4, 8}, head, MakePost3(100, 200)).build();

    std::string expected = "%!PS-TrueTypeFont-1.0000-2.5000\n"
                           "%%VMUsage: 100 200\n"
                           "11 dict begin\n"
                           "/FontName /Tiny-Regular def\n"
                           "/Encoding 256 array\n";
    for (int c = 0; c < 256; ++c)
        expected += "dup " + std::to_string(c) + " /" + std::string(type42::StandardEncodings[c]) + " put\n";
    expected += "readonly def/PaintType 0 def\n"
                "/FontMatrix [1 0 0 1 0 0] def\n"
                "/FontBBox [0.000000 0.000000 1.000000 1.000000] def\n"
                "/FontType 42 def\n"
                "/FontInfo 8 dict dup begin\n"
                "end readonly def\n"
                "/sfnts [\n"
                "<" +
                Hex(font, 0, font.size(), 0) +
                "00>"
                "] def\n"
                "/CharStrings 2 dict dup begin\n"
                "end readonly def\n"
                "FontName currentdict end definefont pop\n";
    EXPECT_EQ(Convert(font, "Tiny-Regular"), expected);
}

TEST(Type42Program, AppendsToWhatTheBufferHolds)
{
    Bytes font = MakeFont().build();
    std::vector<uint8_t> out{'x', 'y'};
    ASSERT_EQ(convertTTFtoPS42(font.data(), font.size(), "F", out), kType42NoErr);
    std::string text(out.begin(), out.end());
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The tests below use the same form on the trailer.
    EXPECT_EQ(text.rfind("xy%!PS-TrueTypeFont-", 0), 0u);
    EXPECT_EQ(text, "xy" + Convert(font, "F"));
}

TEST(Type42Header, FirstLinePrintsVersionAndRevisionWithFourDecimals)
{
    // Ties and negative values as printf rounds them.
    const uint32_t values[] = {0x00010000, 0x00028000, 0x00000800, 0x00001800, 0x00000001,
                               0xFFFFFFFF, 0x0001199A, 0x7FFFFFFF, 0x80000000, 0x00024000};
    for (uint32_t version : values) {
        HeadSpec head;
        head.version = version;
        head.fontRevision = 0x00028000;
        std::string text = Convert(MakeFont({4}, head).build());
        // The cast makes the version signed. 0xFFFFFFFF is then -1 / 65536 and prints as
        // "-0.0000". 0x00000800 is 0.03125, an exact tie that printf rounds to the even digit,
        // 0.0312, while 0x00001800 is 0.09375 and gives 0.0938.
        std::string expected = "%!PS-TrueTypeFont-" + Printf("%.4f", int32_t(version) / 65536.0) + "-2.5000\n";
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), expected) << std::hex << version;
    }
}

TEST(Type42Header, FontBBoxScaledToTheEmIn16Dot16)
{
    const struct {
        int16_t xMin, yMin, xMax, yMax;
        uint16_t unitsPerEm;
    } cases[] = {
        {-200, -300, 2100, 1900, 2048},
        {-32768, 32767, 1, -1, 1},
        {-1, 1, 3, 7, 3},
        {100, -100, 999, -999, 65535},
    };
    for (const auto& c : cases) {
        HeadSpec head;
        head.xMin = c.xMin;
        head.yMin = c.yMin;
        head.xMax = c.xMax;
        head.yMax = c.yMax;
        head.unitsPerEm = c.unitsPerEm;
        std::string text = Convert(MakeFont({4}, head).build());
        std::string expected = "\n/FontBBox [";
        const int16_t box[4] = {c.xMin, c.yMin, c.xMax, c.yMax};
        for (int i = 0; i < 4; ++i) {
            // Follows the integer arithmetic, which drops the remainder towards zero: -1 at 3
            // units per em is -65536 / 3 = -21845, printed as -0.333328 and not -0.333333. The
            // product fits 32 bits even for the extreme -32768, which gives exactly the smallest
            // int32_t.
            int32_t fixed = int32_t(box[i]) * 65536 / int32_t(c.unitsPerEm);
            expected.append(i ? " " : "").append(Printf("%f", fixed / 65536.0));
        }
        expected += "] def\n";
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    HeadSpec head;
    head.xMin = -200;
    head.unitsPerEm = 2048;
    // A value worked out by hand, independent of the formula in the loop: -200 * 65536 / 2048 =
    // -6400, and -6400 / 65536 = -0.09765625, which prints as -0.097656.
    EXPECT_NE(Convert(MakeFont({4}, head).build()).find("/FontBBox [-0.097656 "), std::string::npos);
}

TEST(Type42Header, VMUsageOnlyWhenMaxMemIsSet)
{
    EXPECT_EQ(Convert(MakeFont({4}, {}, MakePost3(0, 0)).build()).find("%%VMUsage"), std::string::npos);
    // A zero minimum does not suppress the line as long as the maximum is set. 4000000000 lies
    // above the largest int32_t, so it would come out negative if it were printed as a signed
    // number.
    EXPECT_NE(Convert(MakeFont({4}, {}, MakePost3(0, 4000000000u)).build())
                  .find("\n%%VMUsage: 0 4000000000\n11 dict begin\n"),
              std::string::npos);
}

TEST(Type42Header, FontNameUsesAtMost511BytesOfWholeCharacters)
{
    Bytes font = MakeFont().build();
    const struct {
        std::string name;
        std::string used;
    } cases[] = {
        {std::string(511, 'a'), std::string(511, 'a')},
        {std::string(600, 'b'), std::string(511, 'b')},
        // A two-byte character across the limit is left out whole.
        {std::string(510, 'c') + "\xC3\xA9" + "tail", std::string(510, 'c')},
        {std::string(509, 'd') + "\xC3\xA9" + "tail", std::string(509, 'd') + "\xC3\xA9"},
        {"", ""},
    };
    // The limit counts bytes. After 509 letters the two-byte character ends at exactly 511 and
    // stays; after 510 it would need 512, so both its bytes go and the name ends at 510.
    for (const auto& c : cases) {
        std::string text = Convert(font, c.name);
        EXPECT_NE(text.find("\n/FontName /" + c.used + " def\n"), std::string::npos) << c.name.size();
    }
}

// --- encoding and CharStrings ------------------------------------------------

TEST(Type42Encoding, Post3KeepsStandardEncodingAndEmptyCharStrings)
{
    // This kind of 'post' table carries no glyph names, so nothing can be matched to a code. The
    // standard names stay, and CharStrings is sized for the three glyphs but has no entries.
    std::string text = Convert(MakeFont({4, 4, 4}).build());
    std::vector<std::string> names = EncodingLines(text);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(names[c], type42::StandardEncodings[c]) << c;
    EXPECT_NE(text.find("] def\n/CharStrings 3 dict dup begin\nend readonly def\n"
                        "FontName currentdict end definefont pop\n"),
              std::string::npos);
}

// Glyph 0 plus one glyph for every name at codes 32 to 126, then `extra`.
std::vector<PostName> AsciiFontNames(const std::vector<std::string>& extra, PostName glyph0 = PostName::Mac(0))
{
    // Codes 32 to 126 all have standard names, so this makes 1 + 95 glyphs with code c at glyph c
    // - 31, and the extra names begin at glyph 96.
    std::vector<PostName> names{glyph0};
    for (int c = 32; c <= 126; ++c)
        names.push_back(PostName::Own(std::string(type42::StandardEncodings[c])));
    for (const std::string& name : extra)
        names.push_back(PostName::Own(name));
    return names;
}

Bytes FontWithNames(const std::vector<PostName>& names)
{
    return MakeFont(std::vector<uint32_t>(names.size(), 4), {}, MakePost2(names)).build();
}

TEST(Type42Encoding, UnencodedGlyphsFillUnusedCodesInCodeOrder)
{
    // 34 free codes from 127 to 160, then 161 whose "exclamdown" is absent.
    std::vector<std::string> extra;
    for (int i = 0; i < 36; ++i)
        extra.push_back("extra" + std::to_string(i));
    std::vector<std::string> names = EncodingLines(Convert(FontWithNames(AsciiFontNames(extra))));
    // The codes below 32 are ".notdef" as well but are not handed out to spare glyphs; filling
    // begins at 127.
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(names[c], ".notdef") << c;
    for (int c = 32; c <= 126; ++c)
        EXPECT_EQ(names[c], type42::StandardEncodings[c]) << c;
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(names[127 + i], "extra" + std::to_string(i));
    // 161 and 162 have standard names, but this font has no glyphs of those names, so they count
    // as free too and take the last two of the 36 extra glyphs.
    EXPECT_EQ(names[161], "extra34");
    EXPECT_EQ(names[162], "extra35");
    for (int c = 163; c < 256; ++c)
        EXPECT_EQ(names[c], ".notdef") << c;
}

TEST(Type42Encoding, AbsentNamesTakeGlyphZerosNameAndGlyphsStayUnique)
{
    // Glyph 0 is not ".notdef": every code whose name is absent takes its
    // name, so no ".notdef" code is left for the extra glyph.
    std::vector<PostName> font = AsciiFontNames({"extra", "A"}, PostName::Own("zero0"));
    std::vector<std::string> names = EncodingLines(Convert(FontWithNames(font)));
    int zeros = 0;
    for (int c = 0; c < 256; ++c) {
        if (c >= 32 && c <= 126) {
            EXPECT_EQ(names[c], type42::StandardEncodings[c]) << c;
        } else {
            // Codes with an absent name must hold "zero0", not ".notdef". Since spare glyphs are
            // placed only on ".notdef" codes, "extra" must not turn up anywhere.
            zeros += names[c] == "zero0";
        }
        EXPECT_NE(names[c], "extra");
    }
    // The 95 codes from 32 to 126 keep their own glyphs, and the second glyph called "A" does not
    // disturb them. The other 161 codes all carry glyph 0's name.
    EXPECT_EQ(zeros, 256 - 95);
}

TEST(Type42Encoding, ExtraGlyphsBeyondTheFreeCodesStayUnencoded)
{
    std::vector<std::string> extra;
    for (int i = 0; i < 200; ++i)
        extra.push_back(std::string("x").append(std::to_string(i)));
    std::vector<std::string> names = EncodingLines(Convert(FontWithNames(AsciiFontNames(extra))));
    std::set<std::string> placed;
    for (int c = 127; c < 256; ++c)
        placed.insert(names[c]);
    // Codes 127 to 255 are free: their standard names are absent and take
    // glyph 0's ".notdef"; 129 glyphs find a code.
    EXPECT_EQ(names[127], "x0");
    EXPECT_EQ(names[255], "x128");
    EXPECT_EQ(placed.count("x129"), 0u);
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(names[c], ".notdef");
}

TEST(Type42CharStrings, GlyphZeroIsNotdefAndOthersByName)
{
    std::vector<PostName> names{PostName::Own("first"), PostName::Mac(2),   PostName::Own("b"),
                                PostName::Mac(250),     PostName::Own("b"), PostName::Mac(0)};
    // Glyph 0 is written as ".notdef" although 'post' calls it "first". The rest follow in glyph
    // order under their own names, Mac(2) as "CR" and Mac(250) as "Idot", and the repeated "b" is
    // written for glyph 2 and again for glyph 4.
    std::string text = Convert(FontWithNames(names));
    EXPECT_NE(text.find("] def\n/CharStrings 6 dict dup begin\n"
                        "/.notdef 0 def\n/CR 1 def\n/b 2 def\n/Idot 3 def\n/b 4 def\n"
                        "/.notdef 5 def\nend readonly def\n"
                        "FontName currentdict end definefont pop\n"),
              std::string::npos);
}

// --- sfnts strings -------------------------------------------------------------

// A font of exactly `size` bytes whose last table is one glyph.
Bytes FontOfSize(size_t size)
{
    // Measures the font with an empty glyph and makes up the difference with glyph data. The size
    // must not be below that base, since the unsigned subtraction would wrap.
    size_t base = MakeFont({0}).build().size();
    return MakeFont({uint32_t(size - base)}).build();
}

TEST(Type42Sfnts, FontOf40000BytesIsOneStringWithLinesOf30Bytes)
{
    Bytes font = FontOfSize(40000);
    ASSERT_EQ(font.size(), 40000u);
    Program program = Parse(Convert(font));
    ASSERT_EQ(program.stringText.size(), 1u);
    EXPECT_EQ(program.stringData[0], font);
    std::string body = program.stringText[0];
    size_t lines = 0;
    for (size_t at = 0; at < body.size(); ++lines) {
        size_t nl = body.find('\n', at);
        if (nl == std::string::npos) {
            EXPECT_EQ(body.substr(at).size(), 2 * 10 + 2u); // bytes 39990-39999 and the pad
            // Leaving by break skips ++lines, so only full lines are counted: 1333 * 30 = 39990
            // bytes, with the last 10 on the short line.
            break;
        }
        EXPECT_EQ(nl - at, 60u) << "line " << lines;
        at = nl + 1;
    }
    EXPECT_EQ(lines, 1333u);
    EXPECT_EQ(body, Hex(font, 0, font.size(), 0) + "00");
    EXPECT_EQ(program.trailer.rfind("] def\n/CharStrings 1 dict dup begin\n", 0), 0u);
}

TEST(Type42Sfnts, LinePatternShiftsByTwoBytesPerString)
{
    // Glyph starts every 20000 bytes: the first string ends at the third.
    SfntWriter writer = MakeFont({20000, 20000, 20000, 20000, 20000}, {}, {}, 1);
    Bytes font = writer.build();
    size_t glyf = writer.offsetOf("glyf");
    Program program = Parse(Convert(font));
    ASSERT_EQ(program.stringData.size(), 2u);
    // A string takes at most 65534 font bytes, which with the pad byte makes 65535, the longest
    // string PostScript allows. The glyph start at 60000 is the last within that reach; the next
    // one, at 80000, is beyond it.
    EXPECT_EQ(program.stringData[0].size(), glyf + 60000);
    EXPECT_EQ(Concatenate(program), font);
    ExpectLineBreaks(program);
    // First line of the second string: up to the byte o with (o + 2) % 30 == 29.
    uint64_t p = glyf + 60000;
    // In string 1 a line ends after a byte whose offset leaves 27 when divided by 30. The formula
    // counts the bytes from p up to and including that one: a remainder of 0 for p gives 28, and a
    // remainder of 28 gives 30.
    uint64_t first = (27 + 30 - p % 30) % 30 + 1;
    EXPECT_EQ(program.stringText[1].substr(0, 2 * first + 1), Hex(font, p, p + first, 1));
    EXPECT_EQ(program.stringText[0], Hex(font, 0, p, 0) + "00");
    EXPECT_EQ(program.stringText[1], Hex(font, p, font.size(), 1) + "00");
}

TEST(Type42Sfnts, OnlyGlyphStartsOnFourByteBoundariesBreak)
{
    // Starts at 0, 30000 and 60002: the last is not a break point.
    SfntWriter writer = MakeFont({30000, 30002, 10000}, {}, {}, 0);
    Bytes font = writer.build();
    Program program = Parse(Convert(font));
    ASSERT_EQ(program.stringData.size(), 2u);
    // The start at 60002 is near enough but not a multiple of four, so the cut falls back to
    // 30000. The two glyphs after it, 40002 bytes together, fit into the second string.
    EXPECT_EQ(program.stringData[0].size(), writer.offsetOf("glyf") + 30000);
    EXPECT_EQ(Concatenate(program), font);
}

TEST(Type42Sfnts, BreakPointsAtOddOffsetsAreNotUsed)
{
    // 'BBBB' starts at an odd offset within reach of the start; an odd-length
    // string would shift the font by its pad byte.
    SfntWriter writer = MakeFont({4});
    writer.add("AAAA", Bytes(30000, 0x11)).add("BBBB", Bytes(40001, 0x22), 1).add("CCCC", Bytes(30000, 0x33));
    Bytes font = writer.build();
    // These three checks guard the layout itself. With BBBB odd but within reach and CCCC out of
    // reach, a first string that ends at AAAA can only mean that BBBB was turned down.
    ASSERT_EQ(writer.offsetOf("BBBB") % 2, 1u);
    ASSERT_LE(writer.offsetOf("BBBB"), 65534u);
    ASSERT_GT(writer.offsetOf("CCCC"), 65534u);
    Program program = Parse(Convert(font));
    ASSERT_GE(program.stringData.size(), 2u);
    EXPECT_EQ(program.stringData[0].size(), writer.offsetOf("AAAA"));
    // The last string is left out, because nothing follows that an odd length could shift, and a
    // font of odd size has to end in one.
    for (size_t k = 0; k + 1 < program.stringData.size(); ++k)
        EXPECT_EQ(program.stringData[k].size() % 2, 0u) << k;
    EXPECT_EQ(Concatenate(program), font);
    ExpectLineBreaks(program);
}

TEST(Type42Sfnts, LongTableOtherThanGlyfIsCutAtEvenOffsets)
{
    SfntWriter writer;
    writer.add("head", MakeHead({}))
        .add("maxp", MakeMaxp(1))
        .add("name", MakeName())
        .add("post", MakePost3())
        .add("cmap", Bytes(150000, 0x5A))
        .add("loca", MakeLoca({0, 4}, 0))
        .add("glyf", Bytes(4, 0x01));
    Bytes font = writer.build();
    uint64_t cmap = writer.offsetOf("cmap");
    int32_t status = 0;
    Program program = Parse(Convert(font, "F", &status));
    EXPECT_EQ(status, kType42NoErr);
    ASSERT_EQ(program.stringData.size(), 4u);
    // The first cut falls on the start of the long table. Two full strings then take 2 * 65534 =
    // 131068 of its 150000 bytes, and the remaining 18932 share the fourth string with the tables
    // behind it.
    EXPECT_EQ(program.stringData[0].size(), cmap);
    EXPECT_EQ(program.stringData[1].size(), 65534u);
    EXPECT_EQ(program.stringData[2].size(), 65534u);
    EXPECT_EQ(program.stringData[3].size(), font.size() - cmap - size_t(2) * 65534);
    EXPECT_EQ(Concatenate(program), font);
    ExpectLineBreaks(program);
    EXPECT_EQ(program.trailer.rfind("] def\n/CharStrings 1 dict", 0), 0u);
}

TEST(Type42Sfnts, GlyphStartsOnTwoByteBoundariesWhenNoOtherWithinReach)
{
    // Glyphs at 0, 30002 and 60002 of 'glyf': from its start, only the
    // 2-byte aligned glyph starts lie within reach.
    SfntWriter writer = MakeFont({30002, 30000, 30000}, {}, {}, 1);
    Bytes font = writer.build();
    uint64_t glyf = writer.offsetOf("glyf");
    Program program = Parse(Convert(font));
    ASSERT_EQ(program.stringData.size(), 3u);
    // From the start of the file, the start of 'glyf' is the only glyph start on a four-byte
    // boundary within reach, so it wins over the farther ones at 30002 and 60002.
    EXPECT_EQ(program.stringData[0].size(), glyf);
    // From 'glyf' on no four-byte start is left within reach, so two-byte ones are accepted and
    // the farthest is taken: 60002 rather than 30002.
    EXPECT_EQ(program.stringData[1].size(), 60002u);
    EXPECT_EQ(Concatenate(program), font);
    ExpectLineBreaks(program);
}

TEST(Type42Sfnts, GlyphTooLongForOneStringIsCutAtAnEvenOffset)
{
    SfntWriter writer = MakeFont({70000, 4}, {}, {}, 1);
    Bytes font = writer.build();
    uint64_t glyf = writer.offsetOf("glyf");
    Program program = Parse(Convert(font));
    ASSERT_EQ(program.stringData.size(), 3u);
    EXPECT_EQ(program.stringData[0].size(), glyf);
    // The next glyph starts at 70000, out of reach, so the glyph itself is cut at the full 65534
    // bytes. Its other 4466 bytes go into the third string along with the second glyph.
    EXPECT_EQ(program.stringData[1].size(), 65534u);
    EXPECT_EQ(Concatenate(program), font);
    EXPECT_EQ(program.trailer.rfind("] def\n/CharStrings 2 dict dup begin\n", 0), 0u);
}

// --- refused fonts ---------------------------------------------------------------

struct RefusalCase {
    const char* what;
    std::function<Bytes()> font;
    int32_t status;
    // An empty text is exact as well: nothing at all may be reported, as for the differing glyph
    // count and the name format.
    std::string message; // exact, or a prefix when it ends in '*'
    // Most rows leave this out and convert under "F"; the rows with bad font names set it, as
    // there the font itself is sound.
    std::string fontName = "F";
};

Bytes Without(const std::string& tag)
{
    SfntWriter w = MakeFont();
    w.remove(tag);
    return w.build();
}

// Builds the font first and then overwrites bytes in it, which gives faults that building from
// whole tables would not. The patch also receives the writer, whose recordOf and offsetOf tell
// where things lie in the built bytes.
Bytes Patched(const std::function<void(SfntWriter&, Bytes&)>& patch, SfntWriter w = MakeFont())
{
    Bytes font = w.build();
    patch(w, font);
    return font;
}

Bytes WithTableLength(const std::string& tag, uint32_t length)
{
    // A directory record holds tag, checksum, offset and length, four bytes each, so the length is
    // at 12 and the offset at 8. Only the directory entry changes; the table's bytes stay where
    // they are.
    return Patched([&](SfntWriter& w, Bytes& f) { PutU32(f, w.recordOf(tag) + 12, length); });
}

const std::string kVital = "DEBUG: Malformed TrueType file - missing vital table.\n";
const std::string kMalformed = "DEBUG: Malformed TrueType file - *";

std::vector<RefusalCase> RefusalCases()
{
    std::vector<RefusalCase> cases = {
        {"no maxp", [] { return Without("maxp"); }, kType42MissingTableErr, kVital},
        {"no head", [] { return Without("head"); }, kType42MissingTableErr, kVital},
        {"no post", [] { return Without("post"); }, kType42MissingTableErr, kVital},
        {"no name", [] { return Without("name"); }, kType42MissingTableErr, kVital},
        {"no loca", [] { return Without("loca"); }, kType42MissingTableErr, kVital},
        {"no glyf", [] { return Without("glyf"); }, kType42NoOutlinesErr,
         "DEBUG: Unsupported TrueType file - no 'glyf' table; only fonts with TrueType "
         "outlines are converted.\n"},
        {"CFF outlines",
         [] {
             SfntWriter w(0x4F54544F);
             w.add("CFF ", Bytes(64, 1))
                 .add("head", MakeHead({}))
                 .add("maxp", MakeMaxp(1))
                 .add("name", MakeName())
                 .add("post", MakePost3());
             return w.build();
         },
         kType42NoOutlinesErr, "DEBUG: Unsupported TrueType file - no 'glyf' table*"},
        {"collection",
         [] {
             Bytes b;
             AddU32(b, Tag("ttcf"));
             AddU32(b, 0x00010000);
             AddU32(b, 1);
             // The collection header here is four 32-bit values, so the one font behind it begins
             // at offset 16.
             AddU32(b, 16);
             Bytes one = MakeFont().build();
             b.insert(b.end(), one.begin(), one.end());
             return b;
         },
         kType42CollectionErr, "DEBUG: Unsupported TrueType file - font collections*"},
        {"bad magic",
         [] {
             HeadSpec h;
             h.magic = 0x5F0F3CF4;
             return MakeFont({4}, h).build();
         },
         kType42BadMagicErr, "DEBUG: Malformed TrueType file - Bad magic number\n"},
        {"post glyph count differs",
         [] {
             // Three names against two glyphs: the 'post' table must agree with the number of
             // glyphs the font has.
             return MakeFont({4, 4}, {}, MakePost2({PostName::Mac(0), PostName::Mac(3), PostName::Mac(4)})).build();
         },
         kType42GlyphCountErr, ""},
        {"name format 1",
         [] {
             SfntWriter w = MakeFont();
             w.find("name")->data = MakeName({}, 1);
             return w.build();
         },
         kType42NameFormatErr, ""},
        {"empty file", [] { return Bytes{}; }, kType42MalformedErr,
         "DEBUG: Malformed TrueType file - table directory*"},
        {"directory past the end", [] { return Patched([](SfntWriter&, Bytes& f) { PutU16(f, 4, 300); }); },
         kType42MalformedErr, "DEBUG: Malformed TrueType file - table directory*"},
        {"table past the end", [] { return WithTableLength("glyf", 13); }, kType42MalformedErr,
         "DEBUG: Malformed TrueType file - table 'glyf'*"},
        {"offset wraps",
         [] {
             return Patched(
                 [](SfntWriter& w, Bytes& f) {
                     // Offset and length add up to 0x100000010, which in 32 bits wraps round to
                     // 0x10 and would look like a table well inside the file. The sum has to be
                     // checked in a way that cannot wrap.
                     PutU32(f, w.recordOf("cvt ") + 8, 0xFFFFFFF0);
                     PutU32(f, w.recordOf("cvt ") + 12, 0x20);
                 },
                 MakeFont().add("cvt ", Bytes(8, 0)));
         },
         kType42MalformedErr, "DEBUG: Malformed TrueType file - table 'cvt '*"},
        {"short head", [] { return WithTableLength("head", 50); }, kType42MalformedErr,
         "DEBUG: Malformed TrueType file - 'head' table is 50 bytes, too short.\n"},
        {"short maxp", [] { return WithTableLength("maxp", 5); }, kType42MalformedErr, kMalformed},
        {"short post", [] { return WithTableLength("post", 20); }, kType42MalformedErr, kMalformed},
        {"empty name", [] { return WithTableLength("name", 1); }, kType42MalformedErr, kMalformed},
        {"short loca", [] { return WithTableLength("loca", 3); }, kType42MalformedErr,
         "DEBUG: Malformed TrueType file - 'loca' table is 3 bytes, too short for 2 glyphs.\n"},
        {"unitsPerEm 0",
         [] {
             HeadSpec h;
             h.unitsPerEm = 0;
             return MakeFont({4}, h).build();
         },
         kType42MalformedErr, "DEBUG: Malformed TrueType file - unitsPerEm in 'head' is 0.\n"},
        {"post indices past the table",
         [] {
             SfntWriter w = MakeFont({4, 4}, {}, MakePost2({PostName::Mac(0), PostName::Mac(5)}));
             Bytes f = w.build();
             // Two glyphs need 32 bytes of header, 2 for the count and 2 * 2 for the indices, 38
             // in all. At 36 bytes the index of the second glyph is outside the table.
             PutU32(f, w.recordOf("post") + 12, 36);
             return f;
         },
         kType42MalformedErr, "DEBUG: Malformed TrueType file - 'post' table is 36 bytes*"},
        {"glyph name string missing",
         [] {
             return Patched(
                 [](SfntWriter& w, Bytes& f) {
                     // The index of glyph 1 follows the 32-byte header, the 2-byte count and the
                     // index of glyph 0, hence 36. Own names start at index 258, so 259 asks for
                     // name 1, the number that the message gives.
                     PutU16(f, w.offsetOf("post") + 36, 259); // the second own name; there is one
                 },
                 MakeFont({4, 4}, {}, MakePost2({PostName::Mac(0), PostName::Own("one")})));
         },
         kType42MalformedErr,
         "DEBUG: Malformed TrueType file - name 1 of glyph 1 lies past the end of the 'post' "
         "table.\n"},
        {"glyph name string cut short",
         [] {
             SfntWriter w = MakeFont({4, 4}, {}, MakePost2({PostName::Mac(0), PostName::Own("abc")}));
             Bytes f = w.build();
             // The stored name is a length byte and three letters, four bytes in all. Counting
             // only three of them leaves the 'c' outside the table.
             PutU32(f, w.recordOf("post") + 12, 32 + 2 + 4 + 3);
             return f;
         },
         kType42MalformedErr, "DEBUG: Malformed TrueType file - name 0 of glyph 1*"},
    };
    // The font is built only when the test runs, after this loop has ended. Capturing the pointer
    // by value is enough, since it points to a string literal.
    for (const char* bad : {"a b", "a)", "x/y", "p%q", "t\nu"}) {
        cases.push_back({"glyph name not a PostScript name",
                         [bad] {
                             return MakeFont({4, 4}, {}, MakePost2({PostName::Mac(0), PostName::Own(bad)})).build();
                         },
                         kType42MalformedErr,
                         "DEBUG: Malformed TrueType file - name of glyph 1 in the 'post' table "
                         "is not a PostScript name.\n"});
    }
    // The name with a NUL is given its length, 3; without it the string would stop at the NUL and
    // be the valid name "a".
    for (std::string bad : {std::string("Font Name"), std::string("F(x)"), std::string("a/b"), std::string("a\0b", 3),
                            std::string("x{")}) {
        cases.push_back({"font name not a PostScript name", [] { return MakeFont().build(); }, kType42BadFontNameErr,
                         "DEBUG: Bad font name*", bad});
    }
    return cases;
}

TEST(Type42Refusal, NothingWrittenAndTheReasonReported)
{
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.what);
        Bytes font = c.font();
        // The buffer starts out filled, so the test sees both that nothing was appended and that
        // what the caller had in it was not cleared.
        std::vector<uint8_t> out{'k', 'e', 'e', 'p'};
        testing::internal::CaptureStderr();
        int32_t status = convertTTFtoPS42(font.data(), font.size(), c.fontName, out);
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << GetType42StatusText(status);
        EXPECT_EQ(std::string(out.begin(), out.end()), "keep");
        if (!c.message.empty() && c.message.back() == '*') {
            std::string prefix = c.message.substr(0, c.message.size() - 1);
            EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
            EXPECT_EQ(message.back(), '\n');
            // A prefix match says nothing about the rest, so the message is also held to one line:
            // a single line break, at its end.
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST(Type42Refusal, NullDataWithSize)
{
    std::vector<uint8_t> out;
    EXPECT_EQ(convertTTFtoPS42(nullptr, 10, "F", out), kType42ParamErr);
    EXPECT_TRUE(out.empty());
}

// --- find_table and the PostScript name ---------------------------------------------

TEST(Type42FindTable, FirstRecordWithTheTag)
{
    SfntWriter w = MakeFont();
    w.add("glyf", Bytes(8, 7));
    Bytes font = w.build();
    EXPECT_EQ(find_table(Tag("head"), font.data(), font.size()), font.data() + w.offsetOf("head"));
    // offsetOf finds the first 'glyf' too; the second one lies further on.
    const uint8_t* glyf = find_table(Tag("glyf"), font.data(), font.size());
    EXPECT_EQ(glyf, font.data() + w.offsetOf("glyf"));
    EXPECT_EQ(find_table(Tag("cmap"), font.data(), font.size()), nullptr);
    // The header takes 12 bytes and a record 16, so 20 bytes end in the middle of the first
    // record.
    EXPECT_EQ(find_table(Tag("head"), font.data(), 20), nullptr); // directory cut off
    // Offset 8 of the record is the table's position. Set to the file size, it leaves no room for
    // even one byte of the table.
    PutU32(font, w.recordOf("head") + 8, uint32_t(font.size()));  // past the end
    EXPECT_EQ(find_table(Tag("head"), font.data(), font.size()), nullptr);
}

Bytes FontWithNameRecords(const std::vector<NameRecord>& records)
{
    SfntWriter w = MakeFont();
    w.find("name")->data = MakeName(records);
    return w.build();
}

TEST(Type42PostScriptName, ReadFromTheNameTable)
{
    const Bytes mac{'M', 'a', 'c', 'N', 'a', 'm', 'e'};
    const struct {
        const char* what;
        // The numbers in a record are platform, encoding, language and name ID, followed by the
        // raw text. ID 6 is the PostScript name, so rows that have only ID 1 find nothing, and a
        // Windows record with ID 4 does not displace a Mac one with ID 6.
        std::vector<NameRecord> records;
        int32_t status;
        std::string name;
    } cases[] = {
        {"windows", {{3, 1, 0x409, 6, Utf16BE(u"WinName-Bold")}}, kType42NoErr, "WinName-Bold"},
        {"windows before mac", {{1, 0, 0, 6, mac}, {3, 1, 0x411, 6, Utf16BE(u"Win")}}, kType42NoErr, "Win"},
        {"US English preferred",
         {{3, 1, 0x411, 6, Utf16BE(u"Other")}, {3, 1, 0x409, 6, Utf16BE(u"US")}},
         kType42NoErr,
         "US"},
        {"mac only", {{1, 0, 0, 6, mac}, {3, 1, 0x409, 4, Utf16BE(u"Full")}}, kType42NoErr, "MacName"},
        {"mac non-ASCII skipped", {{1, 0, 0, 6, Bytes{'A', 0xA5}}}, kType42NoPostScriptNameErr, ""},
        {"non-BMP", {{3, 10, 0x409, 6, Utf16BE(u"A\U0001F600")}}, kType42NoErr, "A\xF0\x9F\x98\x80"},
        {"unpaired surrogate falls back",
         {{3, 1, 0x409, 6, Bytes{0xD8, 0x00}}, {1, 0, 0, 6, mac}},
         kType42NoErr,
         "MacName"},
        {"odd UTF-16 length", {{3, 1, 0x409, 6, Bytes{0, 'A', 0}}}, kType42NoPostScriptNameErr, ""},
        {"none", {{3, 1, 0x409, 1, Utf16BE(u"Family")}}, kType42NoPostScriptNameErr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes font = FontWithNameRecords(c.records);
        std::string name = "unchanged";
        EXPECT_EQ(CopyTrueTypePostScriptName(font.data(), font.size(), name), c.status);
        // On failure the caller's string must keep its old value, which is why it starts as
        // "unchanged" and not empty.
        EXPECT_EQ(name, c.status == kType42NoErr ? c.name : "unchanged");
    }
}

TEST(Type42PostScriptName, TextOutsideTheTableIsSkippedAndCountIsBounded)
{
    SfntWriter w = MakeFont();
    w.find("name")->data = MakeName({{3, 1, 0x409, 6, Utf16BE(u"Good")}});
    Bytes font = w.build();
    size_t name = w.offsetOf("name");
    // The table has a 6-byte header, and in each 12-byte record the string offset sits at 10, so
    // this moves the text of the first record.
    PutU16(font, name + 6 + 10, 0x7000); // string offset far outside the table
    std::string result;
    EXPECT_EQ(CopyTrueTypePostScriptName(font.data(), font.size(), result), kType42NoPostScriptNameErr);
    PutU16(font, name + 2, 5000); // more records than the table holds
    // Text out of bounds only makes its record unusable, as if there were no such name. A count of
    // 5000 records, 60000 bytes, cannot be true of this table and makes the font malformed.
    EXPECT_EQ(CopyTrueTypePostScriptName(font.data(), font.size(), result), kType42MalformedErr);
    EXPECT_EQ(result, "");
}

// --- installed fonts ------------------------------------------------------------------

struct InstalledFont {
    const char* path;
    const char* postScriptName;
};

const InstalledFont kInstalledFonts[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans"},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "LiberationSans"},
    {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "IPAGothic"},
    {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "NanumGothic"},
    {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "DroidSansFallback"},
};

Bytes ReadFile(const char* path)
{
    // A file that cannot be opened gives an empty result rather than an error, and the test below
    // takes that as "not installed".
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Type42InstalledFonts, ProgramCarriesTheWholeFileInEvenStrings)
{
    int converted = 0;
    for (const InstalledFont& f : kInstalledFonts) {
        SCOPED_TRACE(f.path);
        Bytes font = ReadFile(f.path);
        if (font.empty())
            continue;
        std::string name;
        ASSERT_EQ(CopyTrueTypePostScriptName(font.data(), font.size(), name), kType42NoErr);
        EXPECT_EQ(name, f.postScriptName);
        std::string text = Convert(font, name);
        Program program = Parse(text);
        EXPECT_EQ(Concatenate(program), font);
        for (size_t k = 0; k < program.stringData.size(); ++k) {
            EXPECT_LE(program.stringData[k].size(), 65534u);
            if (k + 1 < program.stringData.size()) {
                EXPECT_EQ(program.stringData[k].size() % 2, 0u);
            }
        }
        ExpectLineBreaks(program);
        // The line break in front of "end" is there with or without glyph entries, since it
        // follows either the last of them or the line that opens CharStrings. The same ending
        // therefore suits all the fonts.
        const std::string end = "\nend readonly def\nFontName currentdict end definefont pop\n";
        ASSERT_GE(program.trailer.size(), end.size());
        EXPECT_EQ(program.trailer.substr(program.trailer.size() - end.size()), end);
        ++converted;
    }
    // Some of the fonts may be absent without notice, but with none at all the test is reported as
    // skipped, not as passed.
    if (converted == 0)
        GTEST_SKIP() << "none of the fonts is installed";
}

} // namespace

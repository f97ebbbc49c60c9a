// The PPD charsets converted without ICU ("ISO-8859-1", "UTF-8") give what
// ICU gives for them: the same conversions under other names of the same
// charsets ("latin1", "utf8") still go through ICU.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vocabulary/ppd_text.h"

namespace {

struct Outcome {
    bool ok = false;
    std::string text;
    // Two refusals are equal whatever text they left behind, so an expected {false, ""} matches a
    // failed conversion even if it had already written part of its output.
    bool operator==(const Outcome& o) const { return ok == o.ok && (!ok || text == o.text); }
};

Outcome Decode(const std::string& bytes, const char* charset, bool strict)
{
    Outcome r;
    r.ok = ppdtext::DecodeToUTF8(bytes, charset, strict, &r.text);
    return r;
}

Outcome Encode(const std::string& utf8, const char* charset)
{
    Outcome r;
    r.ok = ppdtext::EncodeFromUTF8(utf8, charset, &r.text);
    return r;
}

TEST(PPDText, DirectConversionsGiveWhatICUGives)
{
    std::vector<std::string> bytes = {"", "Letter", "A4 (210 x 297 mm)", "\x1A", "x\x1Ay"};
    // Puts each byte value between two letters. For UTF-8 a lead byte such as 0xC3 is then
    // followed by 'z' and is ill-formed, and b = 0 gives a three-byte string with a NUL in the
    // middle.
    for (int b = 0; b < 256; ++b)
        bytes.push_back(std::string("a") + char(b) + "z");
    // UTF-8 as PPD files hold it, and as they should not.
    for (const char* text : {"Bac d\xC3\xA9"
                             "di\xC3\xA9",
                             "\xE7\xB4\x99", "\xF0\x9F\x96\xA8", "\xC3", "\xED\xA0\x80", "\xC0\xAF",
                             "\xEF\xBB\xBF"
                             "BOM",
                             "\xFF\xFE"})
        bytes.emplace_back(text);
    const struct {
        const char* direct;
        const char* icu;
    } charsets[] = {{"ISO-8859-1", "latin1"}, {"UTF-8", "utf8"}};
    for (const auto& c : charsets) {
        SCOPED_TRACE(c.direct);
        for (const std::string& b : bytes)
            for (bool strict : {true, false}) {
                // ICU's answer is the expected one, refusals included, so no table of right
                // results is needed for either charset.
                const Outcome icu = Decode(b, c.icu, strict);
                EXPECT_EQ(Decode(b, c.direct, strict), icu) << "decoding bytes \"" << b << "\" strict " << strict;
                // Only a successful decoding leaves text worth encoding again; it is sent back
                // through the same pair of charsets.
                if (icu.ok) {
                    EXPECT_EQ(Encode(icu.text, c.direct), Encode(icu.text, c.icu)) << "encoding " << icu.text;
                }
            }
        // Characters beyond Latin-1 and ill-formed UTF-8 cannot be encoded.
        for (const char* text : {"\xC4\x80", "\xE2\x82\xAC uro", "\xF0\x9F\x96\xA8", "\xC3", "ok"})
            EXPECT_EQ(Encode(text, c.direct), Encode(text, c.icu)) << "encoding " << text;
    }
}

// Converters are reused: each conversion stands alone, whatever was
// converted before with the same charset.
TEST(PPDText, EachConversionStandsAloneWhateverCameBefore)
{
    const struct {
        const char* what;
        bool decode;
        std::string in;
        const char* charset;
        // Counts only for decoding steps: Encode takes no such argument, so the value in an
        // encoding row has no effect.
        bool strict;
        // The order of the rows is part of the test. A half-read pair (0x82 alone) comes just
        // before a whole one, and a lenient decoding just before a strict one, so state left in a
        // reused converter would change the next result.
        Outcome expected;
    } steps[] = {
        {"a truncated pair is refused", true, "\x82", "Shift_JIS", true, {false, ""}},
        {"then a whole pair reads alone", true, "\x82\xA0", "Shift_JIS", true, {true, "\u3042"}},
        {"leniently, a bad byte shows as U+FFFD", true, "a\x82", "Shift_JIS", false, {true, "a\uFFFD"}},
        {"strict again after lenient: refused", true, "a\x82", "Shift_JIS", true, {false, ""}},
        {"Latin-1 through ICU decodes", true, "caf\xE9", "latin1", true, {true, "caf\u00E9"}},
        {"a character Latin-1 lacks is refused", false, "\u65E5", "latin1", true, {false, ""}},
        {"then one it has encodes", false, "\u00E9", "latin1", true, {true, "\xE9"}},
        {"Shift_JIS encodes", false, "\u3042", "Shift_JIS", true, {true, "\x82\xA0"}},
        {"an unknown charset is refused", true, "x", "no-such-charset", true, {false, ""}},
    };
    // The second round meets converters that have already been used, and its first step follows
    // the refused unknown charset.
    for (int round = 0; round < 2; ++round) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(s.what) + (round ? " (again)" : ""));
            EXPECT_EQ(s.decode ? Decode(s.in, s.charset, s.strict) : Encode(s.in, s.charset), s.expected);
        }
    }
}

} // namespace

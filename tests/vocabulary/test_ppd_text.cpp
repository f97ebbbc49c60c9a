// Text conversions of PPD strings: each call stands alone, whatever was
// converted before with the same charset (converters are reused).

#include <gtest/gtest.h>

#include <string>

#include "vocabulary/ppd_text.h"

namespace {

enum class Direction { Decode, Encode };
constexpr Direction Decode = Direction::Decode;
constexpr Direction Encode = Direction::Encode;

TEST(PPDText, EachConversionStandsAloneWhateverCameBefore)
{
    const struct {
        const char* what;
        Direction direction;
        std::string in;
        const char* charset;
        bool strict;
        bool converts;
        std::string out;
    } steps[] = {
        {"a truncated pair is refused", Decode, "\x82", "Shift_JIS", true, false, ""},
        {"then a whole pair reads alone", Decode, "\x82\xA0", "Shift_JIS", true, true, "\u3042"},
        {"leniently, a bad byte shows as U+FFFD", Decode, "a\x82", "Shift_JIS", false, true, "a\uFFFD"},
        {"strict again after lenient: refused", Decode, "a\x82", "Shift_JIS", true, false, ""},
        {"Latin-1 decodes", Decode, "caf\xE9", "ISO-8859-1", true, true, "caf\u00E9"},
        {"a character Latin-1 lacks is refused", Encode, "\u65E5", "ISO-8859-1", true, false, ""},
        {"then one it has encodes", Encode, "\u00E9", "ISO-8859-1", true, true, "\xE9"},
        {"Shift_JIS encodes", Encode, "\u3042", "Shift_JIS", true, true, "\x82\xA0"},
        {"an unknown charset is refused", Decode, "x", "no-such-charset", true, false, ""},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(s.what) + (round ? " (again)" : ""));
            std::string out;
            const bool converted = s.direction == Decode ? ppdtext::DecodeToUTF8(s.in, s.charset, s.strict, &out)
                                                         : ppdtext::EncodeFromUTF8(s.in, s.charset, &out);
            EXPECT_EQ(converted, s.converts);
            if (s.converts) {
                EXPECT_EQ(out, s.out);
            }
        }
    }
}

} // namespace

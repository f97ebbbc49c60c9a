/*
 * Turns four-character codes into text and back, and passes UTF conversions on to the system-wide
 * functions.
 */
#include "platform/toolkit/types.h"

#include <cstdio>

#include "platform/system/utf.h"

namespace toolkit {

std::string FourCCString(FourCharCode code)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char c = static_cast<unsigned char>((code >> shift) & 0xFF);
        // The backslash is escaped as well, so a real one is never taken for the start of an
        // escape: 'a', 0x5C, 0x01, 'b' gives a\x5C\x01b.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

bool ParseFourCC(std::string_view text, FourCharCode* out)
{
    if (text.size() != 4 || !out)
        return false;
    FourCharCode code = 0;
    // The first byte ends up highest, as in FourCC: "ok  " becomes 0x6F6B2020.
    for (char c : text)
        code = (code << 8) | static_cast<unsigned char>(c);
    *out = code;
    return true;
}

// One conversion for the whole system (platform/system/utf.h).
std::u16string Utf8ToUtf16(std::string_view s)
{
    return utf::Utf8ToUtf16(s);
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    utf::Utf16ToUtf8(s, out, false);
    return out;
}

} // namespace toolkit

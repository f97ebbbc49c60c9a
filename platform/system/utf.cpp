/*
 * Converts between UTF-8 and UTF-16 and repairs ill-formed text. DecodeUtf8 is the shared reading
 * step: the scan, the repair, the conversion to UTF-16 and the length count all loop over it and
 * end because it moves pos forward even on failure. AppendUtf8 is the matching writing step. The
 * functions share no state, and each caller decides what a bad sequence turns into.
 */
#include "platform/system/utf.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace utf {

void AppendUtf8(std::string& out, char32_t cp)
{
    if (IsSurrogate(cp) || cp > 0x10FFFF)
        cp = kReplacementChar;
    uint8_t bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    // The UNSAFE macro does not check its value, so the replacement above must come first.
    U8_APPEND_UNSAFE(bytes, length, UChar32(cp));
    out.append(reinterpret_cast<const char*>(bytes), size_t(length));
}

bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp)
{
    // ICU advances past the maximal valid prefix of an ill-formed sequence,
    // which is what one U+FFFD stands for. A window of four bytes keeps the
    // 32-bit index in range whatever the text's length.
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data() + pos);
    // pos must be below s.size(): the subtraction is unsigned, and U8_NEXT reads its first byte
    // without looking at length.
    const int32_t length = int32_t(std::min<size_t>(s.size() - pos, U8_MAX_LENGTH));
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    pos += size_t(i);
    // On failure pos has already moved but cp keeps its old value, so callers must set cp
    // themselves before using it.
    if (c < 0)
        return false;
    cp = char32_t(c);
    return true;
}

size_t FindInvalidUtf8(std::string_view s)
{
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        // ASCII runs are the common case.
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++pos;
            continue;
        }
        // DecodeUtf8 moves pos even when it fails, so the start is remembered for the result.
        const size_t start = pos;
        if (!DecodeUtf8(s, pos, cp)) {
            return start;
        }
    }
    return std::string_view::npos;
}

std::string SanitizeUtf8(std::string_view s)
{
    if (FindInvalidUtf8(s) == std::string_view::npos) {
        return std::string(s);
    }
    std::string out;
    // U+FFFD takes three bytes and may replace a single one, so the result can outgrow the input.
    // The 8 spare bytes cover a few of these before the string has to grow.
    out.reserve(s.size() + 8);
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        const size_t start = pos;
        if (DecodeUtf8(s, pos, cp)) {
            out.append(s.substr(start, pos - start));
        } else {
            AppendUtf8(out, kReplacementChar);
        }
    }
    return out;
}

// Appends to out without clearing it. On a strict failure, out keeps what was converted before the
// bad unit. badIndex is written only on that failure.
bool Utf16ToUtf8(std::u16string_view in, std::string& out, bool strict, size_t* badIndex)
{
    out.reserve(out.size() + in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t u = in[i];
        if (IsHighSurrogate(u) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i
            // below steps over the low half.
            u = CombineSurrogates(u, in[i + 1]);
            ++i;
        } else if (IsSurrogate(u)) {
            if (strict) {
                if (badIndex)
                    *badIndex = i;
                return false;
            }
            u = kReplacementChar;
        }
        AppendUtf8(out, u);
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // UTF-16 never needs more units than the UTF-8 text has bytes: one byte gives one unit, four
    // bytes give two, and a bad sequence of at least one byte gives one.
    out.reserve(s.size());
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        if (!DecodeUtf8(s, pos, cp))
            cp = kReplacementChar;
        if (U_IS_BMP(cp)) {
            out.push_back(char16_t(cp));
        } else {
            out.push_back(char16_t(U16_LEAD(cp)));
            out.push_back(char16_t(U16_TRAIL(cp)));
        }
    }
    return out;
}

size_t Utf16Length(std::string_view s)
{
    size_t n = 0;
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        if (!DecodeUtf8(s, pos, cp)) {
            cp = kReplacementChar;
        }
        // Counts bad sequences and pairs by the rules of Utf8ToUtf16, so the result equals the
        // size of the string that function returns.
        n += cp >= 0x10000 ? 2 : 1;
    }
    return n;
}

// Replaces out. The bytes 12 34 give 0x1234 in big-endian order and 0x3412 in little-endian; five
// bytes give two units and false. Surrogates are not checked for pairing.
bool BytesToUtf16(std::string_view bytes, bool bigEndian, std::u16string& out)
{
    const size_t units = bytes.size() / 2;
    out.resize(units);
    for (size_t i = 0; i < units; ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return bytes.size() % 2 == 0;
}

} // namespace utf

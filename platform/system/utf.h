#pragma once

// UTF-8 and UTF-16 for the whole system, on ICU: encoding, decoding with
// U+FFFD for each maximal ill-formed subsequence, surrogate checks. Use
// these instead of hand-written conversions.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system/export.h"

namespace utf {

constexpr char32_t kReplacementChar = 0xFFFD;

/// Appends the UTF-8 form of `cp` to `out`; surrogates and values above
/// U+10FFFF are written as U+FFFD.
ONDAK_PLATFORM_API void AppendUtf8(std::string& out, char32_t cp);

/// Decodes one code point of well-formed UTF-8 at `s[pos]`. On success sets
/// `cp`, advances `pos` past it and returns true. On an ill-formed sequence
/// returns false and advances `pos` past its maximal valid prefix (at least
/// one byte), so that one U+FFFD can stand for it.
ONDAK_PLATFORM_API bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp);

/// Offset of the first ill-formed UTF-8 sequence, or npos when `s` is well formed.
ONDAK_PLATFORM_API size_t FindInvalidUtf8(std::string_view s);

/// `s` with every ill-formed sequence replaced by U+FFFD.
ONDAK_PLATFORM_API std::string SanitizeUtf8(std::string_view s);

/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD, or, when `strict`,
/// make the function return false. `badIndex` (if given) receives the index
/// of the first unpaired surrogate.
ONDAK_PLATFORM_API bool Utf16ToUtf8(std::u16string_view in, std::string& out, bool strict, size_t* badIndex = nullptr);

/// Well-formed UTF-8 to UTF-16 (ill-formed sequences count as U+FFFD).
ONDAK_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view s);

/// Number of UTF-16 code units the UTF-8 text needs.
ONDAK_PLATFORM_API size_t Utf16Length(std::string_view s);

/// Big- or little-endian UTF-16 bytes to code units; an odd trailing byte is
/// left out and reported through the return value (false).
ONDAK_PLATFORM_API bool BytesToUtf16(std::string_view bytes, bool bigEndian, std::u16string& out);

/// Surrogate code units (and code points, which are not characters).
constexpr bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}
constexpr bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
/// The code point of a high and low surrogate pair.
constexpr char32_t CombineSurrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

/// The value of one hexadecimal digit (either case), or -1.
constexpr int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace utf

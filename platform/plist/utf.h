#pragma once

// Unicode helpers shared by the string value and the two readers. Internal to
// the property-list library.

#include <cstddef>
#include <string>
#include <string_view>

namespace plist::detail {

constexpr char32_t kReplacementChar = 0xFFFD;

/// Appends the UTF-8 form of `cp` to `out`; surrogates and values above
/// U+10FFFF are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

/// Decodes one code point of well-formed UTF-8 at `s[pos]`. On success sets
/// `cp`, advances `pos` past it and returns true. On an ill-formed sequence
/// returns false and advances `pos` past its maximal valid prefix (at least
/// one byte), so that one U+FFFD can stand for it.
bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp);

/// Offset of the first ill-formed UTF-8 sequence, or npos when `s` is well formed.
size_t FindInvalidUtf8(std::string_view s);

/// `s` with every ill-formed sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view s);

/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD, or, when `strict`,
/// make the function return false. `badIndex` (if given) receives the index
/// of the first unpaired surrogate.
bool Utf16ToUtf8(std::u16string_view in, std::string& out, bool strict, size_t* badIndex = nullptr);

/// Well-formed UTF-8 to UTF-16 (ill-formed sequences count as U+FFFD).
std::u16string Utf8ToUtf16(std::string_view s);

/// Number of UTF-16 code units the UTF-8 text needs.
size_t Utf16Length(std::string_view s);

/// Big- or little-endian UTF-16 bytes to code units; an odd trailing byte is
/// left out and reported through the return value (false).
bool BytesToUtf16(std::string_view bytes, bool bigEndian, std::u16string& out);

} // namespace plist::detail

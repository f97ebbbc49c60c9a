#pragma once

// The two fixed name tables of the Type 42 conversion.

#include <array>
#include <string_view>

namespace type42 {

/// The 258 names of the standard Macintosh glyph order of the 'post' table,
/// with the spellings our output has always used at 2, 147, 151, 159, 168,
/// 172, 190, 191, 210, 218, 250 and 257.
extern const std::array<std::string_view, 258> macGlyphEncoding;

/// Adobe's StandardEncoding, ".notdef" in every unused position.
extern const std::array<std::string_view, 256> StandardEncodings;

} // namespace type42

#pragma once

// Character-set conversion for PPD strings, through ICU.

#include <string>
#include <string_view>

namespace ppdtext {

/// Decodes `bytes` in charset `charset` (an ICU converter name) into UTF-8.
/// With `strict`, bytes that do not decode make it fail (false); otherwise
/// they become U+FFFD. False as well for an unknown charset.
bool DecodeToUTF8(std::string_view bytes, const char* charset, bool strict, std::string* out);

/// Encodes UTF-8 text into `charset`; false when the text is not valid UTF-8
/// or holds a character the charset lacks.
bool EncodeFromUTF8(std::string_view utf8, const char* charset, std::string* out);

/// `bytes` as valid UTF-8: unchanged when they already are, with U+FFFD for
/// each bad sequence otherwise.
std::string SanitizeUTF8(std::string_view bytes);

/// True when `bytes` is well-formed UTF-8.
bool IsValidUTF8(std::string_view bytes);

} // namespace ppdtext

#pragma once

// Sets of Unicode characters (what a text field allows).

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/export.h"

namespace toolkit {

class ONDAK_PLATFORM_API CharacterSet {
public:
    CharacterSet() = default;
    /// The characters of a UTF-8 string.
    static CharacterSet fromString(std::string_view utf8);
    /// The characters of a UTF-16 string (surrogate pairs as one character).
    static CharacterSet fromUtf16(std::u16string_view utf16);
    /// U+0030 to U+0039.
    static CharacterSet decimalDigits();
    /// An inclusive range of code points.
    static CharacterSet range(char32_t first, char32_t last);

    bool contains(char32_t c) const;
    /// True when every character of `text` (code units; a surrogate pair
    /// counts as its character) is in the set.
    bool containsAll(std::u16string_view text) const;
    /// Adds the characters of `other`.
    void add(const CharacterSet& other);
    void add(char32_t c) { addRange(c, c); }
    void addRange(char32_t first, char32_t last);
    /// The set of every character not in this one.
    CharacterSet inverted() const;
    bool empty() const { return ranges_.empty(); }

private:
    std::vector<std::pair<char32_t, char32_t>> ranges_; // sorted, disjoint, not touching
};

} // namespace toolkit

/*
 * Keeps a set of code points as a list of inclusive ranges, sorted, disjoint and not touching.
 * addRange restores that form after each addition, and contains() and inverted() depend on it.
 * UTF-8 text is turned into UTF-16 first, and a surrogate pair counts as one character both when a
 * set is built and when text is checked.
 */
#include "platform/system/character_set.h"

#include <algorithm>

#include "platform/system/utf.h"

namespace toolkit {

namespace {
constexpr char32_t kLastCodePoint = 0x10FFFF;
}

CharacterSet CharacterSet::fromString(std::string_view utf8)
{
    return fromUtf16(utf::Utf8ToUtf16(utf8));
}

CharacterSet CharacterSet::fromUtf16(std::u16string_view s)
{
    CharacterSet set;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (utf::IsHighSurrogate(c) && i + 1 < s.size() && utf::IsLowSurrogate(s[i + 1])) {
            c = utf::CombineSurrogates(c, s[i + 1]);
            ++i;
        }
        set.add(c);
    }
    return set;
}

CharacterSet CharacterSet::decimalDigits()
{
    return range(U'0', U'9');
}

CharacterSet CharacterSet::range(char32_t first, char32_t last)
{
    CharacterSet set;
    set.addRange(first, last);
    return set;
}

bool CharacterSet::contains(char32_t c) const
{
    // Finds the first range starting after c; only the one before it can hold c. With 0x30-0x39
    // and 0x41-0x5A, 0x3F lands on the second range, steps back to the first and fails against
    // 0x39.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                               [](char32_t v, const std::pair<char32_t, char32_t>& r) { return v < r.first; });
    if (it == ranges_.begin())
        return false;
    --it;
    return c >= it->first && c <= it->second;
}

bool CharacterSet::containsAll(std::u16string_view s) const
{
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (!contains(c))
            return false;
    }
    return true;
}

void CharacterSet::addRange(char32_t first, char32_t last)
{
    if (first > last)
        std::swap(first, last);
    if (first > kLastCodePoint)
        return;
    last = std::min(last, kLastCodePoint);
    ranges_.emplace_back(first, last);
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<char32_t, char32_t>> merged;
    for (const auto& r : ranges_) {
        // The + 1 also joins ranges that merely touch: 0x30-0x39 followed by 0x3A-0x3F becomes
        // 0x30-0x3F.
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    ranges_ = std::move(merged);
}

void CharacterSet::add(const CharacterSet& other)
{
    for (const auto& r : other.ranges_)
        addRange(r.first, r.second);
}

CharacterSet CharacterSet::inverted() const
{
    CharacterSet out;
    char32_t next = 0;
    for (const auto& r : ranges_) {
        // Collects the gaps: 0x30-0x39 yields 0x0-0x2F and 0x3A-0x10FFFF. A range ending at
        // 0x10FFFF pushes `next` past the limit, so no last gap is added.
        if (r.first > next)
            out.ranges_.emplace_back(next, r.first - 1);
        next = r.second + 1;
    }
    if (next <= kLastCodePoint)
        out.ranges_.emplace_back(next, kLastCodePoint);
    return out;
}

} // namespace toolkit

#pragma once

// The page field of the insert and exception dialogs: text such as "1-3,5"
// turned into page ranges.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/plist/plist.h"
#include "plugin/ondak_types.h"

namespace bundle {
class Bundle;
}

/// One element of a parse result.
struct PageRange {
    int32_t first = 0; ///< first page of the range
    int32_t count = 0; ///< number of pages, at least 1

    bool operator==(const PageRange&) const = default;
};

inline constexpr int32_t kMaxPageNumber = 99999;

// Status codes of the page field.
inline constexpr int32_t kPageRangeNoErr = 0;
inline constexpr int32_t kPageRangeParamErr = kParamErr;
inline constexpr int32_t kPageRangeTooLarge = 1000;
inline constexpr int32_t kPageRangeMalformed = 1001;
inline constexpr int32_t kPageRangeReversed = 1002;
inline constexpr int32_t kPageRangeBelowOne = 1003;

/// The result of CreatePageRangesBySeparatingString: the ranges in the order
/// of the text, read either as one element per range or as one element per
/// page (count 1, ascending within each range). Per-page results are kept as
/// their ranges and expanded on access, so a short text naming billions of
/// pages costs no more memory than its ranges.
class PageRangeArray {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PageRange;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = PageRange;

        const_iterator() = default;
        PageRange operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return run_ == o.run_ && offset_ == o.offset_; }

    private:
        friend class PageRangeArray;
        const_iterator(const PageRangeArray* array, size_t run, int32_t offset)
            : array_(array), run_(run), offset_(offset)
        {
        }
        const PageRangeArray* array_ = nullptr;
        size_t run_ = 0;
        int32_t offset_ = 0;
    };

    /// `separate`: one element per range (true) or per page (false).
    explicit PageRangeArray(bool separate) : separate_(separate) {}

    bool separate() const { return separate_; }
    /// Number of elements (pages when not separate; may exceed 32 bits).
    int64_t count() const { return separate_ ? static_cast<int64_t>(ranges_.size()) : pageCount_; }
    bool empty() const { return ranges_.empty(); }
    /// Element `index` (0 <= index < count()); out of range gives {0, 0}.
    PageRange at(int64_t index) const;
    /// The ranges as read, whatever `separate` says.
    const std::vector<PageRange>& ranges() const { return ranges_; }

    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, ranges_.size(), 0); }

    /// Appends the range first..first + count - 1 (count >= 1).
    void appendRange(int32_t first, int32_t count);

private:
    bool separate_;
    std::vector<PageRange> ranges_;
    // Pages before each range, for indexed access to per-page results.
    std::vector<int64_t> pagesBefore_;
    int64_t pageCount_ = 0;
};

/// Parses `text` (borrowed) into page ranges. On success (0) `out` receives a
/// new result the caller owns. Otherwise `out` is left empty and the status
/// says why: -50 no text or no `out`, 1000 a page number above 99999, 1001
/// malformed or naming no page, 1002 a range that ends before it begins.
int32_t CreatePageRangesBySeparatingString(const plist::String* text, bool separate,
                                           std::unique_ptr<PageRangeArray>* out);
/// The same for UTF-8 text.
int32_t CreatePageRangesBySeparatingString(std::string_view utf8, bool separate, std::unique_ptr<PageRangeArray>* out);

/// Shows the caution alert for a non-zero page field status (1000 to 1003)
/// with texts from `bundle`'s (borrowed) "Localizable" table; any other status
/// shows nothing. Returns 0, or -50 without a bundle for a status that has an
/// alert.
int32_t SpecialPagesUserNotification(int32_t status, bundle::Bundle* bundle);

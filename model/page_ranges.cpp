/*
 * Parses page field text into ranges and gives access to them by range or by page. The parser
 * walks the text once, feeding numbers, commas and hyphens to a small state machine that appends a
 * range whenever one is complete. The array stores only ranges plus running page totals; its
 * iterator and at() work out single pages from these on demand. A result reaches the caller only
 * when the whole text parsed without error.
 */
#include "model/page_ranges.h"

#include <algorithm>

// ---- PageRangeArray ---------------------------------------------------------

PageRange PageRangeArray::const_iterator::operator*() const
{
    const PageRange& range = array_->ranges_[run_];
    if (array_->separate_)
        return range;
    return PageRange{range.first + offset_, 1};
}

PageRangeArray::const_iterator& PageRangeArray::const_iterator::operator++()
{
    // In separate mode the first test already succeeds, so offset_ stays 0. Resetting it after the
    // last page of a range is what lets the iterator compare equal to end().
    if (array_->separate_ || ++offset_ >= array_->ranges_[run_].count) {
        ++run_;
        offset_ = 0;
    }
    return *this;
}

void PageRangeArray::appendRange(int32_t first, int32_t count)
{
    // Stored before pageCount_ grows, so each entry counts the pages of the earlier ranges only.
    // "1-3,5" gives {0, 3} and a total of 4. Counts of at least 1 keep the entries ascending, as
    // the binary search in at() needs.
    pagesBefore_.push_back(pageCount_);
    ranges_.push_back(PageRange{first, count});
    pageCount_ += count;
}

PageRange PageRangeArray::at(int64_t index) const
{
    if (index < 0 || index >= count())
        return PageRange{};
    if (separate_)
        return ranges_[static_cast<size_t>(index)];
    // The last range that starts at or before the index.
    const auto after = std::upper_bound(pagesBefore_.begin(), pagesBefore_.end(), index);
    // The first entry is 0 and the index is not negative, so at least one entry lies before
    // `after` and the subtraction cannot wrap. With "1-3,5", index 2 finds run 0 and page 1 + 2 =
    // 3; index 3 finds run 1 and page 5.
    const size_t run = static_cast<size_t>(after - pagesBefore_.begin()) - 1;
    return PageRange{ranges_[run].first + static_cast<int32_t>(index - pagesBefore_[run]), 1};
}

// ---- the parser -------------------------------------------------------------

namespace {

// Idle has no number pending, Number holds one in first_, Dash has seen a hyphen after it, and
// LeadingDash a hyphen with no number before it. The last three are errors that stop the parser,
// so the first error in the text decides the status.
enum class State { Idle, LeadingDash, Dash, Number, TooLarge, Malformed, Reversed };

class PageRangeParser {
public:
    explicit PageRangeParser(bool separate) : result_(std::make_unique<PageRangeArray>(separate)) {}

    int32_t run(std::string_view text)
    {
        size_t i = 0;
        while (!terminal()) {
            if (i >= text.size()) {
                endOfText();
                break;
            }
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                // One number per run of digits; anything beyond the largest
                // page number only needs to be known as too large.
                int32_t value = 0;
                while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                    // Growth stops once the limit is passed, so the value stays at most 999999 and
                    // cannot overflow. The remaining digits are still consumed, or they would be
                    // read as another number.
                    if (value <= kMaxPageNumber)
                        value = value * 10 + (text[i] - '0');
                    ++i;
                }
                digits(value);
                continue;
            }
            if (c == ',')
                comma();
            else if (c == '-')
                hyphen();
            // Any other character only separates numbers.
            ++i;
        }
        switch (state_) {
        case State::TooLarge:
            return kPageRangeTooLarge;
        case State::Malformed:
            return kPageRangeMalformed;
        case State::Reversed:
            return kPageRangeReversed;
        default:
            // Text that completes no range, such as "" or ",,", never leaves Idle and counts as
            // malformed.
            return appended_ ? kPageRangeNoErr : kPageRangeMalformed;
        }
    }

    std::unique_ptr<PageRangeArray> take() { return std::move(result_); }

private:
    bool terminal() const
    {
        return state_ == State::TooLarge || state_ == State::Malformed || state_ == State::Reversed;
    }

    void digits(int32_t n)
    {
        // Two numbers with no comma or hyphen between them are separate pages: "4 7" closes page 4
        // before 7 is taken up.
        if (state_ == State::Number) {
            closeRange(first_, first_);
            if (terminal())
                return;
        }
        if (n > kMaxPageNumber) {
            state_ = State::TooLarge;
            return;
        }
        switch (state_) {
        case State::Idle:
            first_ = n;
            state_ = State::Number;
            break;
        // After a leading hyphen first_ is still 1, so "-5" means pages 1 to 5.
        case State::LeadingDash:
        case State::Dash:
            closeRange(first_, n);
            break;
        default:
            break;
        }
    }

    void comma()
    {
        switch (state_) {
        case State::LeadingDash:
            state_ = State::Malformed;
            break;
        // An open end runs to the largest page number: "7-" becomes 7 to 99999, which is 99993
        // pages.
        case State::Dash:
            closeRange(first_, last_);
            break;
        case State::Number:
            closeRange(first_, first_);
            break;
        default:
            break;
        }
    }

    void hyphen()
    {
        switch (state_) {
        case State::Idle:
            state_ = State::LeadingDash;
            break;
        // A second hyphen before the closing number, as in "1--3", is an error even with other
        // characters between the two.
        case State::LeadingDash:
        case State::Dash:
            state_ = State::Malformed;
            break;
        case State::Number:
            state_ = State::Dash;
            break;
        default:
            break;
        }
    }

    void endOfText()
    {
        switch (state_) {
        case State::LeadingDash:
            state_ = State::Malformed;
            break;
        case State::Dash:
            closeRange(first_, last_);
            break;
        case State::Number:
            closeRange(first_, first_);
            break;
        default:
            break;
        }
    }

    void closeRange(int32_t first, int32_t last)
    {
        // Equal ends pass and give one page; "5-3" stops here.
        if (last < first) {
            state_ = State::Reversed;
            return;
        }
        result_->appendRange(first, last - first + 1);
        // Both bounds return to their defaults, because the next item may omit either one: in
        // "7,-5" the second range must start at 1, not 7.
        first_ = 1;
        last_ = kMaxPageNumber;
        state_ = State::Idle;
        appended_ = true;
    }

    std::unique_ptr<PageRangeArray> result_;
    State state_ = State::Idle;
    int32_t first_ = 1;
    int32_t last_ = kMaxPageNumber;
    bool appended_ = false;
};

} // namespace

int32_t CreatePageRangesBySeparatingString(std::string_view utf8, bool separate, std::unique_ptr<PageRangeArray>* out)
{
    if (!out)
        return kPageRangeParamErr;
    // Cleared before parsing, so a failure never leaves an earlier result behind. Ranges read
    // before the error are dropped with the parser.
    out->reset();
    PageRangeParser parser(separate);
    const int32_t status = parser.run(utf8);
    if (status == kPageRangeNoErr)
        *out = parser.take();
    return status;
}

int32_t CreatePageRangesBySeparatingString(const plist::String* text, bool separate,
                                           std::unique_ptr<PageRangeArray>* out)
{
    if (!out)
        return kPageRangeParamErr;
    if (!text) {
        out->reset();
        return kPageRangeParamErr;
    }
    return CreatePageRangesBySeparatingString(std::string_view(text->utf8()), separate, out);
}

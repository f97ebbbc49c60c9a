// The page field parser: the table of entries, per-page results, and huge or
// hostile texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/page_ranges.h"

namespace {

// Exercises CreatePageRangesBySeparatingString and the PageRangeArray it hands back. With the flag
// true, each element is a range given as first page and count; with false, the same ranges are
// presented as single pages with a count of 1. The expected results are 0 for success, 1000 for a
// page number above 99999, 1001 for text that names no proper range, 1002 for a range that runs
// backwards and -50 for a missing argument. All gathers the elements through the array's iterator,
// and Show prints them when a comparison fails.
std::vector<PageRange> All(const PageRangeArray& array)
{
    std::vector<PageRange> out;
    for (PageRange r : array)
        out.push_back(r);
    return out;
}

// Writes each range as first page, "x" and count, so "1-3,5" prints as "1x3 5x1 ".
std::string Show(const std::vector<PageRange>& ranges)
{
    std::string s;
    for (const PageRange& r : ranges)
        s += std::to_string(r.first) + "x" + std::to_string(r.count) + " ";
    return s;
}

TEST(PageRanges, EntriesAndTheirResults)
{
    struct Case {
        const char* text;
        int32_t status;
        std::vector<PageRange> ranges; // separate: first page and count
    };
    // An open end runs to page 99999, so "4-" holds 99999 - 4 + 1 = 99996 pages, and an open start
    // begins at page 1. That makes "-0" a backward range from 1 to 0. In "1-3-5" the second hyphen
    // starts a new range with an open start, giving 1-3 and 1-5. Letters are skipped, and leading
    // zeros do not make a number too large. Page 0 is accepted when typed, so "0-" counts 100000
    // pages.
    const Case cases[] = {
        {"1,3", 0, {{1, 1}, {3, 1}}},
        {"1-3,5", 0, {{1, 3}, {5, 1}}},
        {"2-2", 0, {{2, 1}}},
        {"-4", 0, {{1, 4}}},
        {"4-", 0, {{4, 99996}}},
        {"5-,7", 0, {{5, 99995}, {7, 1}}},
        {"1 2", 0, {{1, 1}, {2, 1}}},
        {"1 - 3", 0, {{1, 3}}},
        {"1,,2", 0, {{1, 1}, {2, 1}}},
        {",1", 0, {{1, 1}}},
        {"", 1001, {}},
        {",", 1001, {}},
        {" ", 1001, {}},
        {"-", 1001, {}},
        {"1,-", 1001, {}},
        {"1--3", 1001, {}},
        {"-,", 1001, {}},
        {"--", 1001, {}},
        {"3-1", 1002, {}},
        {"7-5,1", 1002, {}},
        {"1,3-2", 1002, {}},
        {"-0", 1002, {}},
        {"100000", 1000, {}},
        {"1,100000", 1000, {}},
        {"1 100000", 1000, {}},
        {"-100000", 1000, {}},
        {"2-100000", 1000, {}},
        {"99999", 0, {{99999, 1}}},
        {"000000000000000000000000000005", 0, {{5, 1}}},
        {"1-3-5", 0, {{1, 3}, {1, 5}}},
        {"0", 0, {{0, 1}}},
        {"0-", 0, {{0, 100000}}},
        {"1,2-", 0, {{1, 1}, {2, 99998}}},
        {"a1b-c3d", 0, {{1, 3}}},
        {"é1–3", 0, {{1, 1}, {3, 1}}}, // an en dash is not a hyphen
        {"1-3,", 0, {{1, 3}}},
        {"12 , 14", 0, {{12, 1}, {14, 1}}},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so an array found here comes from this call.
        std::unique_ptr<PageRangeArray> out;
        const int32_t status = CreatePageRangesBySeparatingString(c.text, true, &out);
        EXPECT_EQ(status, c.status) << '"' << c.text << '"';
        if (c.status == 0) {
            ASSERT_TRUE(out) << c.text;
            EXPECT_TRUE(out->separate());
            EXPECT_EQ(All(*out), c.ranges) << '"' << c.text << "\" gave " << Show(All(*out));
            EXPECT_EQ(out->count(), static_cast<int64_t>(c.ranges.size()));
        } else {
            EXPECT_FALSE(out) << "no array on failure: " << c.text;
        }
    }
}

TEST(PageRanges, PerPageResultsCountOne)
{
    std::unique_ptr<PageRangeArray> out;
    ASSERT_EQ(CreatePageRangesBySeparatingString("2-4", false, &out), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(All(*out), (std::vector<PageRange>{{2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(out->count(), 3);

    // The order of the text is kept: 7 stays ahead of 2 and nothing is sorted. The new array also
    // replaces the one from the call above.
    ASSERT_EQ(CreatePageRangesBySeparatingString("7,2-3,5", false, &out), 0);
    EXPECT_EQ(All(*out), (std::vector<PageRange>{{7, 1}, {2, 1}, {3, 1}, {5, 1}}));
    // Access by index has to agree with the iterator at each position.
    for (int64_t i = 0; i < out->count(); ++i)
        EXPECT_EQ(out->at(i), All(*out)[static_cast<size_t>(i)]);
    // An index outside 0 to count() - 1 yields a default PageRange; with four pages, 4 is the
    // first index past the end.
    EXPECT_EQ(out->at(-1), PageRange{});
    EXPECT_EQ(out->at(4), PageRange{});
}

TEST(PageRanges, MissingArguments)
{
    // Starts out holding an array, so the check after the failed call shows that the old result is
    // dropped.
    std::unique_ptr<PageRangeArray> out = std::make_unique<PageRangeArray>(true);
    EXPECT_EQ(CreatePageRangesBySeparatingString(static_cast<const plist::String*>(nullptr), true, &out), -50);
    EXPECT_FALSE(out);
    plist::Ref<plist::String> text = plist::String::create("1");
    EXPECT_EQ(CreatePageRangesBySeparatingString(text.get(), true, nullptr), -50);
    EXPECT_EQ(CreatePageRangesBySeparatingString(text.get(), true, &out), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(All(*out), (std::vector<PageRange>{{1, 1}}));
}

TEST(PageRanges, HugeAndHostileTexts)
{
    std::unique_ptr<PageRangeArray> out;

    // Digit runs far beyond 64 bits are simply too large.
    EXPECT_EQ(CreatePageRangesBySeparatingString(std::string(5000, '9'), true, &out), 1000);
    // This is 2^64 + 1, which would wrap round to page 1 in an unchecked 64-bit sum.
    EXPECT_EQ(CreatePageRangesBySeparatingString("18446744073709551617", true, &out), 1000);
    EXPECT_EQ(CreatePageRangesBySeparatingString("1-" + std::string(100, '7'), true, &out), 1000);

    // A million characters of blanks name no page.
    EXPECT_EQ(CreatePageRangesBySeparatingString(std::string(1000000, ' '), true, &out), 1001);

    // A million characters of open ranges, one page each way: one third of a
    // million ranges of 99999 pages, over thirty billion pages when not
    // separated, answered without expanding them.
    std::string open;
    // Stops at 1000002 characters, which makes 333334 ranges and 33333066666 pages, a count that
    // needs 64 bits.
    while (open.size() < 1000000)
        open += "1-,";
    const int64_t ranges = static_cast<int64_t>(open.size() / 3);
    ASSERT_EQ(CreatePageRangesBySeparatingString(open, false, &out), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->count(), ranges * 99999);
    // Only the parsed ranges are stored, even when the array presents single pages.
    EXPECT_EQ(out->ranges().size(), static_cast<size_t>(ranges));
    EXPECT_EQ(out->at(0), (PageRange{1, 1}));
    // Index 99998 is the last page of the first range, and the next index starts the second range
    // at page 1 again.
    EXPECT_EQ(out->at(99998), (PageRange{99999, 1}));
    EXPECT_EQ(out->at(99999), (PageRange{1, 1}));
    EXPECT_EQ(out->at(out->count() - 1), (PageRange{99999, 1}));

    ASSERT_EQ(CreatePageRangesBySeparatingString(open, true, &out), 0);
    EXPECT_EQ(out->count(), ranges);

    // One range of all 99999 pages, walked page by page.
    ASSERT_EQ(CreatePageRangesBySeparatingString("-", false, &out), 1001);
    ASSERT_EQ(CreatePageRangesBySeparatingString("1-99999", false, &out), 0);
    int64_t seen = 0;
    int32_t expected = 1;
    for (PageRange r : *out) {
        ASSERT_EQ(r, (PageRange{expected, 1}));
        ++expected;
        ++seen;
    }
    // The loop cannot notice an iterator that stops early, so the number of steps is checked
    // afterwards.
    EXPECT_EQ(seen, 99999);

    // A fault at the very end of a long text still fails the whole entry.
    std::string late(999990, ',');
    late += "5,3-2";
    EXPECT_EQ(CreatePageRangesBySeparatingString(late, true, &out), 1002);
    EXPECT_FALSE(out);
}

} // namespace

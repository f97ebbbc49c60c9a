// The insert and exception lists: ordering and overlap rules, update,
// promotion, clones, ownership (a lifetime-counting page type) and the
// dictionaries, checked against tables and against a plain transcription of
// the exception walk.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/special_page_list.h"

namespace {

// Pages that count how many of them are alive, so the tests can tell that the
// lists free what they own and nothing else.
struct Lifetimes {
    // Counts live pages across every list in the test.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static inline int live = 0;
};

// The list copies pages through the virtual clone(), so a test page must override it and count
// itself in each constructor. Without the override a list would hold plain inserts, and neither
// their creation nor their deletion would reach the counter.
class CountedInsert : public Insert {
public:
    explicit CountedInsert(int32_t start, int32_t quantity = 1)
    {
        setStartPage(start);
        setQuantity(quantity);
        ++Lifetimes::live;
    }
    // Spelled out because an implicit copy constructor would copy without counting, while the
    // destructor would still count down: one clone made and freed would leave live at -1.
    CountedInsert(const CountedInsert& other) : Insert(other) { ++Lifetimes::live; }
    ~CountedInsert() override { --Lifetimes::live; }
    std::unique_ptr<SpecialPage> clone() const override { return std::make_unique<CountedInsert>(*this); }
};

class CountedException : public ExceptionPage {
public:
    // The tag travels in the lighten/darken attribute, which the tests here use as a label: after
    // a split, both remaining pieces of a range still show which one they came from.
    CountedException(int32_t start, int32_t end, int32_t tag = kUnsetValue)
    {
        setStartPage(start);
        setEndPage(end);
        setLightenDarken(tag);
        ++Lifetimes::live;
    }
    CountedException(const CountedException& other) : ExceptionPage(other) { ++Lifetimes::live; }
    ~CountedException() override { --Lifetimes::live; }
    std::unique_ptr<SpecialPage> clone() const override { return std::make_unique<CountedException>(*this); }
};

// TearDown runs after the test body has returned and its local pages and lists are gone, so the
// count must be back at zero. Above zero a page was never destroyed; below zero one was destroyed
// more often than it was counted.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override { Lifetimes::live = 0; }
    void TearDown() override { EXPECT_EQ(Lifetimes::live, 0) << "pages leaked or freed twice"; }
};

struct Range {
    int32_t start, end, tag;
    bool operator==(const Range&) const = default;
};

std::string Show(const std::vector<Range>& ranges)
{
    std::string s;
    for (const Range& r : ranges)
        s += std::to_string(r.start) + "-" + std::to_string(r.end) + "(" + std::to_string(r.tag) + ") ";
    return s;
}

// Copies plain values out of the list, so a result holds no pointers into it and stays usable
// after the next add splits or deletes pages.
std::vector<Range> Ranges(const ExceptionPageList& list)
{
    std::vector<Range> out;
    for (int32_t i = 0; i < list.count(); ++i) {
        const ExceptionPage* e = list.pageAtIndex(i);
        out.push_back({e->startPage(), e->endPage(), e->lightenDarken()});
    }
    return out;
}

// The exception walk exactly as written, on plain values.
void ReferenceAdd(std::vector<Range>& list, const Range& n)
{
    // The index advances only past an entry that stays wholly in front of the new range. Where an
    // entry is cut at its head or erased, i stays put, and the next pass judges what now stands
    // there.
    size_t i = 0;
    while (i < list.size()) {
        Range& e = list[i];
        if (n.start > e.end) {
            ++i;
        } else if (n.start < e.start) {
            // The entry begins after the new range ends, so this is the place: adding 3-4 to 1-2,
            // 6-7 inserts before 6-7. Returning here leaves later entries untouched, even if
            // someone has put them out of order.
            if (n.end < e.start) {
                list.insert(list.begin() + static_cast<long>(i), n);
                return;
            } else if (n.end < e.end) {
                // Only the head of the entry is covered: adding 1-3 to 3-5 leaves 4-5. The next
                // pass then finds 1-3 ending before page 4 and inserts it.
                e.start = n.end + 1;
            } else {
                list.erase(list.begin() + static_cast<long>(i));
            }
        } else if (n.start == e.start) {
            if (n.end < e.end)
                e.start = n.end + 1;
            else
                list.erase(list.begin() + static_cast<long>(i));
        } else {
            // Copied before e is shortened, because the tail needs the original end and tag.
            // Adding 4-6 to 1-10 turns e into 1-3 and puts 7-10 behind it; i then moves to the
            // tail, and the next pass inserts 4-6 before it. The insertion can also invalidate the
            // reference e, so both edits come first.
            Range tail = e;
            if (n.end < e.end) {
                tail.start = n.end + 1;
                e.end = n.start - 1;
                list.insert(list.begin() + static_cast<long>(i) + 1, tail);
            } else {
                e.end = n.start - 1;
            }
            ++i;
        }
    }
    list.push_back(n);
}

// Builds counted ranges and hands them to add as borrowed pointers.
int32_t AddRanges(ExceptionPageList& list, const std::vector<Range>& ranges)
{
    // These pages are destroyed when the function returns, so whatever the list keeps must be its
    // own copies. The pointers are taken only after the vector has stopped growing, since a
    // reallocation would leave them dangling.
    std::vector<CountedException> pages;
    pages.reserve(ranges.size());
    for (const Range& r : ranges)
        pages.emplace_back(r.start, r.end, r.tag);
    std::vector<const SpecialPage*> borrowed;
    for (const auto& p : pages)
        borrowed.push_back(&p);
    return list.add(borrowed);
}

std::vector<int32_t> Starts(const InsertList& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.count(); ++i)
        out.push_back(list.pageAtIndex(i)->startPage());
    return out;
}

std::vector<int32_t> Quantities(const InsertList& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.count(); ++i)
        out.push_back(list.pageAtIndex(i)->quantity());
    return out;
}

TEST_F(ListTest, InsertsSortByStartPageKeepingTheOrderOfAdding)
{
    InsertList list;
    CountedInsert a(5, 1), b(2, 2), c(5, 3);
    const SpecialPage* pages[] = {&a, &b, &c};
    ASSERT_EQ(list.add(pages), 0);
    EXPECT_EQ(Starts(list), (std::vector<int32_t>{2, 5, 5}));
    EXPECT_EQ(Quantities(list), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(Lifetimes::live, 6) << "the list holds clones; the array stays the caller's";
    EXPECT_NE(list.pageAtIndex(0), &b);
}

TEST_F(ListTest, ExceptionRulesTable)
{
    struct Case {
        std::vector<Range> before;
        Range added;
        std::vector<Range> after;
    };
    const int32_t N = 99; // tag of the new range
    // The row adding 2-10 goes through several branches in one walk: 1-2 shrinks to 1-1, 4-5 and
    // 7-8 are erased, and 10-11 becomes 11-11. The last row must not compute n.end + 1, since
    // INT32_MAX + 1 would overflow: the new range ends with the old one, so there is no tail.
    const Case cases[] = {
        {{{1, 10, 1}}, {4, 6, N}, {{1, 3, 1}, {4, 6, N}, {7, 10, 1}}},
        {{{3, 5, 1}}, {1, 8, N}, {{1, 8, N}}},
        {{{3, 5, 1}}, {5, 9, N}, {{3, 4, 1}, {5, 9, N}}},
        {{{3, 5, 1}}, {1, 3, N}, {{1, 3, N}, {4, 5, 1}}},
        {{{1, 2, 1}, {6, 7, 2}}, {3, 4, N}, {{1, 2, 1}, {3, 4, N}, {6, 7, 2}}},
        {{{1, 2, 1}, {6, 7, 2}}, {9, 9, N}, {{1, 2, 1}, {6, 7, 2}, {9, 9, N}}},
        {{{2, 8, 1}}, {2, 3, N}, {{2, 3, N}, {4, 8, 1}}},
        {{{2, 8, 1}}, {2, 8, N}, {{2, 8, N}}},
        {{{2, 8, 1}}, {2, 12, N}, {{2, 12, N}}},
        {{{1, 2, 1}, {4, 5, 2}, {7, 8, 3}, {10, 11, 4}}, {2, 10, N}, {{1, 1, 1}, {2, 10, N}, {11, 11, 4}}},
        {{{5, 5, 1}}, {5, 5, N}, {{5, 5, N}}},
        {{}, {0, 0, N}, {{0, 0, N}}},
        {{{kUnsetValue, -1, 1}},
         {kUnsetValue, kUnsetValue, N},
         {{kUnsetValue, kUnsetValue, N}, {kUnsetValue + 1, -1, 1}}},
        {{{1, INT32_MAX, 1}}, {INT32_MAX, INT32_MAX, N}, {{1, INT32_MAX - 1, 1}, {INT32_MAX, INT32_MAX, N}}},
    };
    for (const Case& c : cases) {
        ExceptionPageList list;
        ASSERT_EQ(AddRanges(list, c.before), 0);
        ASSERT_EQ(Ranges(list), c.before);
        ASSERT_EQ(AddRanges(list, {c.added}), 0);
        EXPECT_EQ(Ranges(list), c.after) << "before " << Show(c.before) << "adding " << Show({c.added});
    }
}

TEST_F(ListTest, SplitRangesKeepEveryAttribute)
{
    CountedException wide(1, 10);
    wide.setPlex(2);
    wide.imageShift().option = 1;
    wide.imageShift().x1 = 13;
    wide.stock().setCustomName("Blue");
    ExceptionPageList list;
    const SpecialPage* first[] = {&wide};
    list.add(first);
    AddRanges(list, {{4, 6, 0}});
    ASSERT_EQ(list.count(), 3);
    // Index 0 is 1-3 and index 2 is 7-10, the two remains of the wide range. Index 1 is the added
    // 4-6, which never had these attributes.
    for (int32_t i : {0, 2}) {
        const ExceptionPage* part = list.pageAtIndex(i);
        EXPECT_EQ(part->plex(), 2);
        EXPECT_EQ(part->imageShift().x1, 13);
        EXPECT_EQ(part->stock().customName()->utf8(), "Blue");
        EXPECT_NE(dynamic_cast<const CountedException*>(part), nullptr) << "tails are clones of the range";
    }
}

TEST_F(ListTest, ExceptionListMatchesTheWalkOnRandomRanges)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        ExceptionPageList list;
        std::vector<Range> expected;
        const int steps = 1 + static_cast<int>(random() % 12);
        for (int step = 0; step < steps; ++step) {
            const int32_t a = static_cast<int32_t>(random() % 40);
            const int32_t b = a + static_cast<int32_t>(random() % 12);
            // Starts lie in 0 to 39 and ranges cover 1 to 12 pages, so overlaps are frequent. With
            // fewer than 100 steps in a round, round * 100 + step gives each range a tag of its
            // own.
            const Range n{a, b, round * 100 + step};
            ReferenceAdd(expected, n);
            ASSERT_EQ(AddRanges(list, {n}), 0);
            ASSERT_EQ(Ranges(list), expected) << "round " << round << " step " << step;
        }
    }
}

TEST_F(ListTest, PagesChangedFromOutsideFallBackToTheWalk)
{
    // A caller who edits page numbers in place may leave the list unsorted,
    // overlapping or with reversed ranges; the next add must still do exactly
    // what the walk does.
    std::mt19937 random(777);
    for (int round = 0; round < 200; ++round) {
        ExceptionPageList list;
        std::vector<Range> expected;
        for (int step = 0; step < 8; ++step) {
            const int32_t a = static_cast<int32_t>(random() % 30);
            const Range n{a, a + static_cast<int32_t>(random() % 6), step};
            ReferenceAdd(expected, n);
            AddRanges(list, {n});
            if (list.count() > 1 && random() % 3 == 0) {
                const int32_t i = static_cast<int32_t>(random() % static_cast<unsigned>(list.count()));
                const int32_t start = static_cast<int32_t>(random() % 40);
                list.pageAtIndex(i)->setStartPage(start);
                // Sometimes even ending before it starts.
                list.pageAtIndex(i)->setEndPage(start + static_cast<int32_t>(random() % 7) - 2);
                // The end drawn above lies from start - 2 to start + 4, so a draw of 0 or 1
                // reverses the range. The values are read back from the list, so both sides enter
                // the next add with the same numbers.
                expected[static_cast<size_t>(i)].start = list.pageAtIndex(i)->startPage();
                expected[static_cast<size_t>(i)].end = list.pageAtIndex(i)->endPage();
            }
            ASSERT_EQ(Ranges(list), expected) << "round " << round << " step " << step;
        }
    }
}

TEST_F(ListTest, InsertsChangedFromOutsideUseTheLinearRule)
{
    InsertList list;
    CountedInsert a(1), b(5), c(9);
    const SpecialPage* pages[] = {&a, &b, &c};
    list.add(pages);
    list.pageAtIndex(0)->setStartPage(7); // now 7, 5, 9: no longer sorted
    CountedInsert six(6);
    const SpecialPage* more[] = {&six};
    // The rule is a scan from the front for the first insert with a later start. A binary search
    // over 7, 5, 9 would look at the 5 first, go right and put the 6 before the 9.
    list.add(more);
    // The first insert starting after 6 is the 7 at the front.
    EXPECT_EQ(Starts(list), (std::vector<int32_t>{6, 7, 5, 9}));
}

TEST_F(ListTest, RefusesWrongPagesWithoutChangingAnything)
{
    ExceptionPageList exceptions;
    AddRanges(exceptions, {{1, 10, 1}});
    CountedException reversed(5, 2);
    CountedException fine(3, 4);
    CountedInsert insert(3);
    // The acceptable page has to come first: a list that added pages while still checking would
    // already have cut 1-10 into 1-2, 3-4 and 5-10 when it met the bad one.
    const SpecialPage* withReversed[] = {&fine, &reversed};
    EXPECT_EQ(exceptions.add(withReversed), -50);
    const SpecialPage* withInsert[] = {&fine, &insert};
    EXPECT_EQ(exceptions.add(withInsert), -50);
    const SpecialPage* withNull[] = {&fine, nullptr};
    EXPECT_EQ(exceptions.add(withNull), -50);
    EXPECT_EQ(Ranges(exceptions), (std::vector<Range>{{1, 10, 1}}));

    InsertList inserts;
    const SpecialPage* wrong[] = {&insert, &fine};
    EXPECT_EQ(inserts.add(wrong), -50);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(inserts.add({}), 0);
}

TEST_F(ListTest, AddingTheListsOwnPagesIsSafe)
{
    ExceptionPageList list;
    AddRanges(list, {{1, 4, 1}, {6, 9, 2}});
    // These pointers lead to pages that the list owns. Adding 1-4 removes the equal 1-4 already
    // there, so the list has to copy the pages before it starts deleting; otherwise it would read
    // freed memory.
    const SpecialPage* own[] = {list.pageAtIndex(0), list.pageAtIndex(1)};
    ASSERT_EQ(list.add(own), 0);
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{1, 4, 1}, {6, 9, 2}}));
    EXPECT_EQ(Lifetimes::live, 2);
}

TEST_F(ListTest, AccessAndRemovalByIdentity)
{
    InsertList list;
    CountedInsert a(1), b(2);
    const SpecialPage* pages[] = {&a, &b};
    list.add(pages);
    EXPECT_EQ(list.pageAtIndex(-1), nullptr);
    EXPECT_EQ(list.pageAtIndex(2), nullptr);
    Insert* second = list.pageAtIndex(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list.indexOfPage(second), 1);
    EXPECT_EQ(list.indexOfPage(&b), -1) << "an equal page elsewhere is not in the list";
    EXPECT_EQ(list.indexOfPage(nullptr), -1);
    list.remove(&b); // foreign: nothing happens
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(Lifetimes::live, 4);
    list.remove(second);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(Lifetimes::live, 3) << "remove deletes the page";
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(Lifetimes::live, 2);
}

TEST_F(ListTest, UpdateReplacesThePageByTheArray)
{
    ExceptionPageList list;
    AddRanges(list, {{1, 3, 1}, {5, 8, 2}});
    ExceptionPage* edited = list.pageAtIndex(1);
    ASSERT_NE(edited, nullptr);

    // The dialog's new ranges replace the edited one.
    CountedException n1(5, 5, 7), n2(7, 12, 8);
    const SpecialPage* replacement[] = {&n1, &n2};
    // The edited range must be out of the list before the new ones go in. Were 5-8 still there,
    // adding 5-5 and 7-12 would cut it down and leave 6-6 with tag 2 behind.
    ASSERT_EQ(list.update(edited, replacement), 0);
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{1, 3, 1}, {5, 5, 7}, {7, 12, 8}}));
    EXPECT_EQ(Lifetimes::live, 2 + 3);

    // The edited page itself in the array: cloned before it is deleted.
    ExceptionPage* first = list.pageAtIndex(0);
    first->setEndPage(4);
    const SpecialPage* itself[] = {first};
    ASSERT_EQ(list.update(first, itself), 0);
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{1, 4, 1}, {5, 5, 7}, {7, 12, 8}}));

    // A foreign page changes nothing.
    EXPECT_EQ(list.update(&n1, replacement), 0);
    EXPECT_EQ(list.count(), 3);

    // A refused array puts the page back where it was.
    CountedException reversed(9, 2);
    const SpecialPage* bad[] = {&reversed};
    ExceptionPage* middle = list.pageAtIndex(1);
    EXPECT_EQ(list.update(middle, bad), -50);
    EXPECT_EQ(list.pageAtIndex(1), middle);
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{1, 4, 1}, {5, 5, 7}, {7, 12, 8}}));
}

TEST_F(ListTest, PromotionAndDemotion)
{
    InsertList list;
    CountedInsert at0(0), at3(3);
    const SpecialPage* pages[] = {&at0, &at3};
    list.add(pages);
    Insert* first = list.pageAtIndex(0);
    Insert* second = list.pageAtIndex(1);
    EXPECT_FALSE(list.canPromote(second)) << "the one before starts at page 0";
    EXPECT_FALSE(list.canPromote(first)) << "the first cannot move up";
    // The check looks at the neighbour that would be passed, not at the page that moves. That is
    // why this exchange is allowed as a demotion of the first page but refused as a promotion of
    // the second.
    EXPECT_TRUE(list.canDemote(first)) << "the one after starts at page 3";
    EXPECT_FALSE(list.canDemote(second)) << "the last cannot move down";
    EXPECT_FALSE(list.canPromote(&at3)) << "not in the list";
    EXPECT_FALSE(list.canDemote(nullptr));

    list.promote(second); // refused: nothing moves
    EXPECT_EQ(list.pageAtIndex(0), first);
    list.demote(first);
    EXPECT_EQ(list.pageAtIndex(0), second);
    EXPECT_EQ(list.pageAtIndex(1), first);
    EXPECT_EQ(Starts(list), (std::vector<int32_t>{3, 0})) << "start pages stay, order is left";
    EXPECT_TRUE(list.canPromote(first));
    list.promote(first);
    EXPECT_EQ(list.pageAtIndex(0), first);

    // A copy re-sorts through add.
    list.demote(first);
    // The source order is 3, 0 here, so a copy does not keep an order made by hand.
    InsertList copy(list);
    EXPECT_EQ(Starts(copy), (std::vector<int32_t>{0, 3}));
    // After a demotion the list falls back to the linear rule.
    CountedInsert at1(1);
    const SpecialPage* more[] = {&at1};
    list.add(more);
    // The first insert that starts after page 1 is the 3 at the front.
    EXPECT_EQ(Starts(list), (std::vector<int32_t>{1, 3, 0}));
}

TEST_F(ListTest, ClonesAndCopiesHoldTheirOwnPages)
{
    // Held by pointer so that the source can be destroyed before the clone; reading the clone
    // afterwards shows that it shares no page with it.
    auto exceptions = std::make_unique<ExceptionPageList>();
    AddRanges(*exceptions, {{1, 2, 1}, {4, 6, 2}});
    std::unique_ptr<SpecialPageList> clone = exceptions->clone();
    ASSERT_NE(dynamic_cast<ExceptionPageList*>(clone.get()), nullptr);
    EXPECT_EQ(Ranges(static_cast<ExceptionPageList&>(*clone)), Ranges(*exceptions));
    EXPECT_NE(clone->pageAtIndex(0), exceptions->pageAtIndex(0));
    EXPECT_EQ(Lifetimes::live, 4);
    exceptions.reset();
    EXPECT_EQ(Lifetimes::live, 2) << "the destructor deletes what the list holds";
    EXPECT_EQ(clone->pageAtIndex(1)->startPage(), 4);

    InsertList inserts;
    CountedInsert a(4), b(1);
    const SpecialPage* pages[] = {&a, &b};
    inserts.add(pages);
    std::unique_ptr<SpecialPageList> insertClone = inserts.clone();
    ASSERT_NE(dynamic_cast<InsertList*>(insertClone.get()), nullptr);
    EXPECT_EQ(Starts(static_cast<InsertList&>(*insertClone)), (std::vector<int32_t>{1, 4}));
}

TEST_F(ListTest, TicketArraysInListOrder)
{
    InsertList empty;
    EXPECT_FALSE(empty.asTicket()) << "an empty list gives no array";

    ExceptionPageList list;
    AddRanges(list, {{6, 7, 1}, {1, 2, 2}});
    plist::Ref<plist::Array> array = list.asTicket();
    ASSERT_TRUE(array);
    ASSERT_EQ(array->count(), 2u);
    int32_t start = 0;
    ASSERT_NE(array->atAs<plist::Dictionary>(0), nullptr);
    array->atAs<plist::Dictionary>(0)->getAs<plist::Number>("StartPage")->getInt32(start);
    EXPECT_EQ(start, 1);
    array->atAs<plist::Dictionary>(1)->getAs<plist::Number>("StartPage")->getInt32(start);
    EXPECT_EQ(start, 6);
}

TEST_F(ListTest, ManyRangesInAnyOrderStaySortedAndDisjoint)
{
    ExceptionPageList list;
    std::vector<Range> ranges;
    // 7919 and 2000 have no common factor, so (i * 7919) % 2000 takes each value from 0 to 1999
    // once, in scattered order: i = 1 gives 1919 and the range 5757-5758. The factor 3 leaves one
    // free page between ranges, so none may cut another and all 2000 must survive.
    for (int32_t i = 0; i < 2000; ++i)
        ranges.push_back({(i * 7919) % 2000 * 3, (i * 7919) % 2000 * 3 + 1, i});
    ASSERT_EQ(AddRanges(list, ranges), 0);
    ASSERT_EQ(list.count(), 2000);
    for (int32_t i = 0; i + 1 < list.count(); ++i)
        ASSERT_LT(list.pageAtIndex(i)->endPage(), list.pageAtIndex(i + 1)->startPage());
}

} // namespace

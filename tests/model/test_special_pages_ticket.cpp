// Special pages in the print settings ticket: the keys, removal of empty
// entries, reading lists back through add, and the booklet rule for covers.

#include <gtest/gtest.h>

#include "model/special_pages_ticket.h"
#include "platform/printing/print_session.h"

namespace {

using plist::Dictionary;
using plist::Ref;

class SpecialPagesTicket : public ::testing::Test {
protected:
    printing::Ticket ticket{"PMPrintSettingsTicket", true};
};

// The ends are set without a check here, so this also builds the reversed 20-12 that loading has
// to skip.
Ref<Dictionary> ExceptionDictionary(int32_t start, int32_t end)
{
    ExceptionPage range;
    range.setStartPage(start);
    range.setEndPage(end);
    return range.asTicket();
}

TEST_F(SpecialPagesTicket, ListsAreStoredUnderTheirKeysAndEmptyOnesRemoved)
{
    InsertList inserts;
    Insert insert;
    insert.setStartPage(3);
    const SpecialPage* pages[] = {&insert};
    inserts.add(pages);
    ASSERT_EQ(StoreSpecialPageList(&ticket, kSpecialPagesInsertListKey, inserts), 0);
    const printing::TicketItem* item = ticket.getItemInfo(kSpecialPagesInsertListKey);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->client, "com.ondak.print");
    EXPECT_FALSE(item->locked);
    ASSERT_NE(plist::As<plist::Array>(item->value.get()), nullptr);
    EXPECT_EQ(plist::As<plist::Array>(item->value.get())->count(), 1u);

    inserts.clear();
    // The key was just written, so this shows that storing an empty list takes the old entry away
    // instead of leaving an empty array under the key.
    ASSERT_EQ(StoreSpecialPageList(&ticket, kSpecialPagesInsertListKey, inserts), 0);
    EXPECT_FALSE(ticket.hasItem(kSpecialPagesInsertListKey));
    EXPECT_EQ(StoreSpecialPageList(&ticket, kSpecialPagesInsertListKey, inserts), 0) << "already absent";
    EXPECT_EQ(StoreSpecialPageList(nullptr, kSpecialPagesInsertListKey, inserts), -50);
}

TEST_F(SpecialPagesTicket, ReadingListsResolvesOrderAndOverlaps)
{
    // Built by hand rather than with StoreSpecialPageList, because a list would have resolved the
    // overlap before it was stored. Here 1-10 and 4-6 reach the loader uncut.
    Ref<plist::Array> exceptions = plist::Array::createMutable();
    exceptions->append(ExceptionDictionary(1, 10).get());
    exceptions->append(ExceptionDictionary(4, 6).get());
    exceptions->append(plist::String::create("not a range").get());
    exceptions->append(ExceptionDictionary(20, 12).get()); // ends before it starts: skipped
    ticket.setItem(kSpecialPagesExceptionListKey, exceptions.get(), "com.ondak.print");

    ExceptionPageList list;
    // Loading has to replace what the list held. If it only added, 50-60 would remain as a fourth
    // entry.
    ExceptionPage stale;
    stale.setStartPage(50);
    stale.setEndPage(60);
    const SpecialPage* old[] = {&stale};
    list.add(old);
    ASSERT_EQ(LoadExceptionPageList(&ticket, list), 0);
    ASSERT_EQ(list.count(), 3);
    // 4-6 cuts 1-10 into 1-3 and 7-10; the string and the reversed range add nothing and do not
    // make the load fail.
    const int32_t expected[][2] = {{1, 3}, {4, 6}, {7, 10}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.pageAtIndex(i)->startPage(), expected[i][0]);
        EXPECT_EQ(list.pageAtIndex(i)->endPage(), expected[i][1]);
    }

    Ref<plist::Array> inserts = plist::Array::createMutable();
    for (int32_t start : {5, 2, 5}) {
        Insert insert;
        insert.setStartPage(start);
        // The count is read before the append, so the quantity records both page and position: 50,
        // 21 and 52. Sorted by start page with equal pages in stored order, they come back as 21,
        // 50, 52.
        insert.setQuantity(start * 10 + static_cast<int32_t>(inserts->count()));
        inserts->append(insert.asTicket().get());
    }
    ticket.setItem(kSpecialPagesInsertListKey, inserts.get(), "com.ondak.print");
    InsertList insertList;
    ASSERT_EQ(LoadInsertList(&ticket, insertList), 0);
    ASSERT_EQ(insertList.count(), 3);
    EXPECT_EQ(insertList.pageAtIndex(0)->quantity(), 21);
    EXPECT_EQ(insertList.pageAtIndex(1)->quantity(), 50);
    EXPECT_EQ(insertList.pageAtIndex(2)->quantity(), 52);

    // insertList still holds the three inserts from above, so the count of 0 below shows that the
    // load emptied it.
    ticket.removeItem(kSpecialPagesInsertListKey);
    ASSERT_EQ(LoadInsertList(&ticket, insertList), 0);
    EXPECT_EQ(insertList.count(), 0) << "a missing key is an empty list";
    EXPECT_EQ(LoadInsertList(nullptr, insertList), -50);
}

TEST_F(SpecialPagesTicket, CoversRoundTripAndAbsentCoversRemoveTheirKeys)
{
    auto front = std::make_unique<Cover>();
    front->setSidesImaged(4);
    std::unique_ptr<Cover> back;
    // Something must be stored under the back cover key beforehand, or its absence after the sync
    // would prove nothing.
    ticket.setItem(kSpecialPagesBackCoverKey, Dictionary::create().get(), "com.ondak.print");
    ASSERT_EQ(SyncCovers(&ticket, kSyncToTicket, front, back), 0);
    EXPECT_TRUE(ticket.hasItem(kSpecialPagesFrontCoverKey));
    EXPECT_FALSE(ticket.hasItem(kSpecialPagesBackCoverKey));
    EXPECT_EQ(ticket.getItemInfo(kSpecialPagesFrontCoverKey)->client, "com.ondak.print");

    // The two pointers start out opposite to what the ticket holds: the front empty, the back
    // filled. One call then has to both create a cover and drop one.
    std::unique_ptr<Cover> readFront, readBack = std::make_unique<Cover>();
    ASSERT_EQ(SyncCovers(&ticket, kSyncFromTicket, readFront, readBack), 0);
    ASSERT_TRUE(readFront);
    EXPECT_EQ(readFront->sidesImaged(), 4);
    EXPECT_FALSE(readBack) << "the old back cover is gone and the ticket has none";
    EXPECT_EQ(SyncCovers(&ticket, 7, readFront, readBack), -50);
    EXPECT_EQ(SyncCovers(nullptr, kSyncToTicket, readFront, readBack), -50);
}

// Booklet layout or not, the covers are read as the user stored them (a
// booklet's back cover once became the front's twin, and a back cover alone
// vanished).
TEST_F(SpecialPagesTicket, CoversAreReadAsStoredWithOrWithoutBookletLayout)
{
    struct Case {
        const char* name;
        bool withFront;
        bool booklet; // the ticket's boolean, when present
        bool bookletPresent;
        bool expectBack;
        int32_t backSides; // expected sidesImaged of the back cover
    };
    // In the last row the booklet value has no effect, because bookletPresent is false and the key
    // is never set.
    const Case cases[] = {
        {"booklet, both covers: back read as it stands", true, true, true, true, 3},
        {"booklet, only a back cover: kept", false, true, true, true, 3},
        {"booklet false: back read as it stands", true, false, true, true, 3},
        {"no booklet key: back read as it stands", false, false, false, true, 3},
    };
    for (const Case& c : cases) {
        // A ticket per case; with the shared one, a front cover or booklet key from an earlier row
        // would still be there in the next.
        printing::Ticket t("PMPrintSettingsTicket", true);
        Cover front, back;
        // The counts differ so that a back cover copied from the front would read 2 instead of 3.
        front.setSidesImaged(2);
        back.setSidesImaged(3);
        if (c.withFront)
            t.setItem(kSpecialPagesFrontCoverKey, front.asTicket().get(), "com.ondak.print");
        t.setItem(kSpecialPagesBackCoverKey, back.asTicket().get(), "com.ondak.print");
        if (c.bookletPresent)
            t.setItem(kBookletLayoutKey, plist::Boolean::create(c.booklet).get(), "com.ondak.print");
        std::unique_ptr<Cover> readFront, readBack;
        ASSERT_EQ(SyncCovers(&t, kSyncFromTicket, readFront, readBack), 0) << c.name;
        EXPECT_EQ(static_cast<bool>(readFront), c.withFront) << c.name;
        ASSERT_EQ(static_cast<bool>(readBack), c.expectBack) << c.name;
        if (c.expectBack) {
            EXPECT_EQ(readBack->sidesImaged(), c.backSides) << c.name;
            // Each unique_ptr deletes its cover, so both pointing at one object would free it
            // twice.
            EXPECT_NE(readBack.get(), readFront.get());
        }
    }
}

} // namespace

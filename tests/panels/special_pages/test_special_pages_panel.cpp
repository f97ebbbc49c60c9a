// The Special Pages panel without its window: the operations' answers, the
// synchronisation with the ticket, the list's order and kept selection, the
// row texts and attribute summaries, undo, what the dialogs' OK makes of a
// page text, and the pictures the panel and dialogs name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/page_ranges.h"
#include "model/special_pages_ticket.h"
#include "panels/special_pages/special_pages_panel.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/image.h"
#include "platform/toolkit/user_actions.h"
#include "platform/toolkit/window.h"
#include "platform/toolkit/views.h"

namespace fs = std::filesystem;

namespace {

// Tests the panel on two levels. The lifecycle and opened-panel tests go through the operation
// table in the order Prologue, Initialize, Open, Sync, Close, Terminate, with a print session's
// ticket as the input and output. The list tests skip that table: they fill a context by hand and
// call the rebuild, button and undo functions on it directly. Both levels share the global
// _specialPagesContext, which has to be set while a context is in use and null again afterwards.
// The remaining tests call the summary, page text and picture loading functions without any
// context, and the expected texts come from a temporary bundle built out of the source tree's
// resources.
PlugInIntfVTable Table()
{
    PanelInterface* object = nullptr;
    EXPECT_EQ(GetSpecialPagesPanelInterface(&object), 0);
    // The panel's own object, one for the process: copied, never freed.
    return *object->vtable;
}

// Builds the kind of dictionary the ticket holds for a cover, an insert, an exception or a stock.
// The values go in through WriteTicketValue, the panel code's own writer, so a test needs to know
// only the keys and the numbers.
plist::Ref<plist::Dictionary> Record(std::initializer_list<std::pair<const char*, int32_t>> numbers)
{
    auto d = plist::Dictionary::createMutable();
    for (const auto& [key, value] : numbers)
        WriteTicketValue(d.get(), key, value);
    return d;
}

// A bundle whose string table is the plug-in's own fragments.
class StringsBundle {
public:
    // Lays out a small plug-in bundle on disk and opens it. The layout and the strings come from
    // the source tree, so the tests compare against the real wording, and ONDAK_SOURCE_DIR must
    // still exist when they run.
    StringsBundle()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ondak-special-pages-XXXXXX";
        dir_ = mkdtemp(pattern);
        const fs::path contents = dir_ / "Strings.plugin" / "Contents";
        fs::create_directories(contents / "Resources" / "English.lproj");
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.ondak.test.specialpages</string></dict></plist>\n";
        const fs::path resources = fs::path(ONDAK_SOURCE_DIR) / "resources" / "OndakFeatures";
        fs::copy_file(resources / "SpecialPages.layout", contents / "Resources" / "SpecialPages.layout");
        std::ofstream strings(contents / "Resources" / "English.lproj" / "Localizable.strings");
        const fs::path source = resources / "Localizable.strings.d";
        // The directory is read in no defined order, so the fragments must not depend on which
        // comes first. The newline after each one keeps an unterminated last line from running
        // into the next fragment.
        for (const auto& entry : fs::directory_iterator(source)) {
            std::ifstream in(entry.path());
            strings << in.rdbuf() << "\n";
        }
        // Closing flushes the table to disk. Without it, the bundle could be opened while part of
        // the text is still in the stream's buffer.
        strings.close();
        std::string error;
        bundle = bundle::Bundle::open((dir_ / "Strings.plugin").string(), &error);
        // A constructor cannot use the fatal ASSERT macros, so a failed open is only recorded here
        // and the test goes on with a null bundle.
        EXPECT_NE(bundle, nullptr) << error;
    }
    ~StringsBundle() { fs::remove_all(dir_); }
    bundle::Bundle* bundle = nullptr;

private:
    // The temporary root above Strings.plugin. The destructor removes the whole tree, so an
    // instance has to live as long as a test needs its files.
    fs::path dir_;
};

TEST(SpecialPagesPanel, OperationsWithoutContextAnswer9530)
{
    const PlugInIntfVTable t = Table();
    // These three header entries are null, so a caller has to test them before calling through
    // them.
    EXPECT_EQ(t.plugInHeader.Retain, nullptr);
    EXPECT_EQ(t.plugInHeader.Release, nullptr);
    EXPECT_EQ(t.plugInHeader.GetAPIVersion, nullptr);
    printing::PrintSession session;
    auto* s = reinterpret_cast<OndakPrintSessionRef>(&session);
    auto host = toolkit::View::create(toolkit::ViewKind::Container, {}, {0, 0, 540, 455});
    // The session and the host view are real, and the null second argument is also what the
    // successful Initialize calls pass. That leaves the zero context as the one reason for the
    // refusal.
    EXPECT_EQ(t.Initialize(0, nullptr, 0, reinterpret_cast<OndakViewRef>(host.get()), s), kPMInvalidPDEContext);
    EXPECT_EQ(t.Sync(0, s, 0), kPMInvalidPDEContext);
    EXPECT_EQ(t.GetSummaryText(0, nullptr, nullptr), kPMInvalidPDEContext);
    EXPECT_EQ(t.Open(0), kPMInvalidPDEContext);
    EXPECT_EQ(t.Close(0), kPMInvalidPDEContext);
    EXPECT_EQ(t.Terminate(0, 0), kPMInvalidPDEContext);
    // A null result pointer is a different mistake from a bad context and has its own status.
    EXPECT_EQ(GetSpecialPagesPanelInterface(nullptr), kPDEParamErr);
}

TEST(SpecialPagesPanel, LifecycleLoadsAndStoresTheTicket)
{
    const PlugInIntfVTable t = Table();
    PMPDEContext context = 0;
    OSType creator = 0;
    OndakValueRef kind = nullptr, title = nullptr;
    uint32_t h = 1, v = 1;
    ASSERT_EQ(t.Prologue(&context, &creator, &kind, &title, &h, &v), 0);
    // The kind and title handed out by Prologue belong to the caller, who has to release them.
    OndakValueRelease(kind);
    OndakValueRelease(title);
    // The opaque context value is the address of the SpecialPagesContext, which lets the tests
    // look at the panel's state directly. Prologue also publishes the same pointer in the global.
    auto* c = reinterpret_cast<SpecialPagesContext*>(context);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(_specialPagesContext, c);
    EXPECT_EQ(creator, 0x4F504445u);

    printing::PrintSession session;
    auto* s = reinterpret_cast<OndakPrintSessionRef>(&session);
    printing::Ticket& ticket = session.printSettings();
    // The records are stored out of page order, 7 before 2. After loading, index 0 starts at page
    // 2, and index 1 is the record for page 7 with quantity 2, which shows that loading sorts by
    // start page.
    auto inserts = plist::Array::createMutable();
    inserts->append(Record({{"StartPage", 7}, {"Quantity", 2}}));
    inserts->append(Record({{"StartPage", 2}, {"Quantity", 1}}));
    ticket.setItem(kSpecialPagesInsertListKey, inserts.get(), kSpecialPagesClient);
    auto job = Record({{"Color", 4}});
    ticket.setItem("com.ondak.print.JobLevelStock", job.get(), kSpecialPagesClient);

    // Without a host view Initialize refuses.
    EXPECT_EQ(t.Initialize(context, nullptr, 0, nullptr, s), kPMInvalidPDEContext);
    auto host = toolkit::View::create(toolkit::ViewKind::Container, {}, {0, 0, 540, 455});
    // The same context is used again after the refused call, so a failed Initialize must leave it
    // fit for another attempt.
    ASSERT_EQ(t.Initialize(context, nullptr, 0, reinterpret_cast<OndakViewRef>(host.get()), s), 0);
    ASSERT_EQ(c->inserts->count(), 2);
    EXPECT_EQ(c->inserts->pageAtIndex(0)->startPage(), 2);
    EXPECT_EQ(c->inserts->pageAtIndex(1)->quantity(), 2);
    // A missing list key gives an empty list, while a missing cover key gives a null pointer. Code
    // that uses the covers has to test for null first.
    EXPECT_EQ(c->exceptions->count(), 0);
    ASSERT_NE(c->jobStock, nullptr);
    EXPECT_EQ(c->jobStock->color(), 4);
    EXPECT_EQ(c->frontCover, nullptr);

    // Both start as non-null junk, so the null checks below prove that GetSummaryText writes its
    // results and does not just leave them alone.
    OndakValueRef titles = reinterpret_cast<OndakValueRef>(1), values = reinterpret_cast<OndakValueRef>(1);
    EXPECT_EQ(t.GetSummaryText(context, &titles, &values), 0);
    EXPECT_EQ(titles, nullptr);
    EXPECT_EQ(values, nullptr);

    // Emptied lists remove their keys; a cover appears under its key.
    c->inserts->clear();
    c->frontCover = std::make_unique<Cover>();
    c->frontCover->setSidesImaged(2);
    // The last argument of Sync gives the direction: 0 writes the panel's state into the ticket, 1
    // loads the state from the ticket.
    EXPECT_EQ(t.Sync(context, s, 0), 0);
    EXPECT_EQ(ticket.getItem(kSpecialPagesInsertListKey), nullptr);
    EXPECT_EQ(ticket.getItem(kSpecialPagesExceptionListKey), nullptr);
    const auto* front = plist::As<plist::Dictionary>(ticket.getItem(kSpecialPagesFrontCoverKey));
    ASSERT_NE(front, nullptr);
    int32_t sides = 0;
    EXPECT_TRUE(GetCFIndexFromCFDictionary(front, "SidesImaged", &sides));
    EXPECT_EQ(sides, 2);

    // A sync from the ticket keeps the undo snapshot.
    TakeSpecialPagesUndoSnapshot(c);
    // The cover is read back from the record the previous Sync wrote, so the value 2 has made the
    // full trip from panel to ticket and back.
    EXPECT_EQ(t.Sync(context, s, 1), 0);
    EXPECT_TRUE(HasSpecialPagesUndoSnapshot(c));
    ASSERT_NE(c->frontCover, nullptr);
    EXPECT_EQ(c->frontCover->sidesImaged(), 2);

    EXPECT_EQ(t.Close(context), 0);
    EXPECT_EQ(t.Terminate(context, 0), 0);
    EXPECT_EQ(_specialPagesContext, nullptr);
}

// The panel opened in a window, driven by clicks on its buttons.
class OpenedPanel : public ::testing::Test {
protected:
    // Stops before Initialize on purpose. Initialize loads the ticket, so each test first fills
    // the session as it needs and then calls open().
    void SetUp() override
    {
        table_ = Table();
        OndakValueRef kind = nullptr, title = nullptr;
        OSType creator = 0;
        uint32_t h = 0, v = 0;
        ASSERT_EQ(table_.Prologue(&context_, &creator, &kind, &title, &h, &v), 0);
        OndakValueRelease(kind);
        OndakValueRelease(title);
        c = reinterpret_cast<SpecialPagesContext*>(context_);
        // The test bundle has to be in place before open(), so that the controls and row texts are
        // built from its layout and strings.
        c->bundle = strings_.bundle;
        window_ = toolkit::Window::create("Print", {0, 0, 540, 455});
        auto host = toolkit::View::create(toolkit::ViewKind::Container, {}, {0, 0, 540, 455});
        // Ownership of the host moves into the window on the next line, so its address is taken
        // now. It stays good for as long as window_ lives.
        host_ = host.get();
        window_->root()->addSubview(std::move(host));
        window_->show();
    }
    void TearDown() override
    {
        // The context is still 0 when Prologue failed, and then there is nothing to end. Fixture
        // members are destroyed after TearDown, so the window and its views still exist while
        // Terminate runs.
        if (context_)
            table_.Terminate(context_, 0);
    }
    // Runs Initialize and Open against the current ticket. The assertions are fatal only to this
    // function, so a test that calls it carries on after a failure here.
    void open()
    {
        auto* s = reinterpret_cast<OndakPrintSessionRef>(&session);
        ASSERT_EQ(table_.Initialize(context_, nullptr, 0, reinterpret_cast<OndakViewRef>(host_), s), 0);
        ASSERT_EQ(table_.Open(context_), 0);
        EXPECT_EQ(table_.Open(context_), kPMInvalidPDEContext); // once only
        ASSERT_NE(c->listView, nullptr);
    }
    // The move tests give every insert the same start page and a different quantity, so the
    // quantities act as labels that show the order.
    std::vector<int32_t> quantities() const
    {
        std::vector<int32_t> q;
        for (int32_t i = 0; i < c->inserts->count(); ++i)
            q.push_back(c->inserts->pageAtIndex(i)->quantity());
        return q;
    }

    // Declared first and so destroyed last, which keeps the bundle's files on disk until the
    // window and the session are gone.
    StringsBundle strings_;
    PlugInIntfVTable table_{};
    PMPDEContext context_ = 0;
    std::unique_ptr<toolkit::Window> window_;
    toolkit::View* host_ = nullptr;
    printing::PrintSession session;
    SpecialPagesContext* c = nullptr;
};

TEST_F(OpenedPanel, MovingTwoNeighboursDownMovesThemTogether)
{
    auto inserts = plist::Array::createMutable();
    // All three inserts follow page 3. Sharing a page is what allows them to change places, since
    // the page order itself is fixed.
    for (int32_t q : {1, 2, 3})
        inserts->append(Record({{"StartPage", 3}, {"Quantity", q}}));
    session.printSettings().setItem(kSpecialPagesInsertListKey, inserts.get(), kSpecialPagesClient);
    open();
    ASSERT_EQ(c->listView->itemCount(), 3u);
    c->listView->setSelection({c->listView->itemAtRow(0), c->listView->itemAtRow(1)});
    ASSERT_TRUE(c->moveDownButton->isEnabled());
    // The selected pair moves as a block: 1, 2, 3 becomes 3, 1, 2, so the insert below it jumps
    // over both. Moving the rows one by one from the top would only swap the pair within itself.
    ASSERT_EQ(toolkit::UserClick(c->moveDownButton), 0);
    EXPECT_EQ(quantities(), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(c->listView->selectedItems().size(), 2u);
    // Nothing is selected anew before this click, so it works only because the selection survived
    // the list's rebuild after the first move.
    ASSERT_EQ(toolkit::UserClick(c->moveUpButton), 0);
    EXPECT_EQ(quantities(), (std::vector<int32_t>{1, 2, 3}));
    // Undo goes back one step: before the move up.
    ASSERT_EQ(toolkit::UserClick(c->undoButton), 0);
    EXPECT_EQ(quantities(), (std::vector<int32_t>{3, 1, 2}));
    // The single snapshot was used up by the undo, so there is nothing further to go back to.
    EXPECT_FALSE(c->undoButton->isEnabled());
}

TEST_F(OpenedPanel, TwoSelectedNeighboursAtTheTopDoNotSwap)
{
    auto inserts = plist::Array::createMutable();
    for (int32_t q : {1, 2, 3})
        inserts->append(Record({{"StartPage", 3}, {"Quantity", q}}));
    session.printSettings().setItem(kSpecialPagesInsertListKey, inserts.get(), kSpecialPagesClient);
    open();
    c->listView->setSelection({c->listView->itemAtRow(0), c->listView->itemAtRow(1)});
    UpdateSpecialPagesCommandButtons(c);
    EXPECT_FALSE(c->moveUpButton->isEnabled());
    EXPECT_TRUE(c->moveDownButton->isEnabled());
    // The click goes to a disabled button, so its result is not checked. What counts is that the
    // order stays 1, 2, 3.
    toolkit::UserClick(c->moveUpButton);
    EXPECT_EQ(quantities(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(OpenedPanel, NUpTurnedOnAfterTheLastSyncStopsAddingInserts)
{
    open();
    ASSERT_TRUE(c->addInsertsButton->isEnabled());
    // The setting is changed behind the panel's back, with no Sync, so the button is still enabled
    // from the earlier state. The click handler therefore has to read the ticket again before it
    // adds anything.
    session.printSettings().setItem("com.apple.print.PrintSettings.PMLayoutNUp", plist::Boolean::create(true).get(),
                                    "com.apple.printingmanager");
    // The click itself succeeds with 0 although it adds nothing: the handler only turns the button
    // off and leaves the list empty.
    ASSERT_EQ(toolkit::UserClick(c->addInsertsButton), 0);
    EXPECT_FALSE(c->addInsertsButton->isEnabled());
    EXPECT_EQ(c->inserts->count(), 0);
    EXPECT_TRUE(c->addCoversButton->isEnabled());
    // The next synchronisation keeps both add buttons off.
    EXPECT_EQ(table_.Sync(context_, reinterpret_cast<OndakPrintSessionRef>(&session), 1), 0);
    EXPECT_FALSE(c->addInsertsButton->isEnabled());
    EXPECT_FALSE(c->addExceptionsButton->isEnabled());
}

// Booklet layout in the ticket: the back cover becomes the front cover's
// twin, and only covers can be added.
TEST_F(OpenedPanel, BookletLayoutKeepsTheCoversAndOffersOnlyCovers)
{
    // The covers made here differ only in stock colour, so the colour alone tells which of them a
    // later record came from.
    auto cover = [](int32_t color) {
        auto stock = Record({{"Size", 4}, {"Color", color}, {"Type", 23}});
        auto d = Record({{"StartPage", 0}, {"SidesImaged", 1}});
        d->set("Stock", stock.get());
        return d;
    };
    session.printSettings().setItem(kSpecialPagesFrontCoverKey, cover(2).get(), kSpecialPagesClient);
    session.printSettings().setItem(kSpecialPagesBackCoverKey, cover(5).get(), kSpecialPagesClient);
    session.printSettings().setItem("com.ondak.print.BookletLayout", plist::Boolean::create(true).get(),
                                    kSpecialPagesClient);
    open();
    EXPECT_EQ(c->listView->itemCount(), 2u);
    EXPECT_FALSE(c->addInsertsButton->isEnabled());
    EXPECT_FALSE(c->addExceptionsButton->isEnabled());
    EXPECT_TRUE(c->addCoversButton->isEnabled());
    // Writes the panel's state to the ticket while the booklet setting is on. The back cover's
    // record must still exist afterwards, and its stock colour is 5, the value it was loaded with.
    ASSERT_EQ(table_.Sync(context_, reinterpret_cast<OndakPrintSessionRef>(&session), 0), 0);
    const auto* back = plist::As<plist::Dictionary>(session.printSettings().getItem(kSpecialPagesBackCoverKey));
    ASSERT_NE(back, nullptr);
    const auto* stock = back->getAs<plist::Dictionary>("Stock");
    ASSERT_NE(stock, nullptr);
    int32_t color = 0;
    ASSERT_TRUE(stock->getAs<plist::Number>("Color")->getInt32(color));
    EXPECT_EQ(color, 5);
}

// Holds a context without Prologue, window or ticket. The view is owned by listView, while list
// and context.listView only point at it.
struct ListFixture : ::testing::Test {
    SpecialPagesContext context;
    toolkit::ViewPtr listView = toolkit::View::create(toolkit::ViewKind::ListView);
    toolkit::ListView* list = toolkit::AsKind<toolkit::ListView>(listView.get());

    void SetUp() override
    {
        // Does by hand what Prologue does for a real panel. TearDown clears the pointer again,
        // because the context is a member and would leave the global dangling after the test.
        _specialPagesContext = &context;
        context.listView = list;
        // Several cases select two rows at once, which needs multiple selection to be allowed.
        list->setAllowsMultipleSelection(true);
        context.inserts = std::make_unique<InsertList>();
        context.exceptions = std::make_unique<ExceptionPageList>();
    }
    void TearDown() override { _specialPagesContext = nullptr; }

    // Works through the list's own add, which takes an array of page pointers, here with one
    // element. The insert is a local and is gone on return, so tests fetch the stored entry
    // through pageAtIndex.
    void addInsert(int32_t start)
    {
        Insert insert;
        insert.setStartPage(start);
        const SpecialPage* pages[] = {&insert};
        ASSERT_EQ(context.inserts->add(pages), 0);
    }
    void addRange(int32_t start, int32_t end)
    {
        ExceptionPage range;
        range.setStartPage(start);
        range.setEndPage(end);
        const SpecialPage* pages[] = {&range};
        ASSERT_EQ(context.exceptions->add(pages), 0);
    }
    // Reads the rows in the order shown. An item's ID is the address of its page object, so it can
    // be cast back to ask for the column text.
    std::vector<std::string> pageColumn()
    {
        std::vector<std::string> texts;
        for (toolkit::ListItemID item : list->rows())
            texts.push_back(SpecialPagesListItemText(&context, reinterpret_cast<const SpecialPage*>(item),
                                                     kSpecialPagesPageColumn));
        return texts;
    }
};

TEST_F(ListFixture, MergesByStartPageExceptionFirstAndKeepsTheSelection)
{
    StringsBundle strings;
    context.bundle = strings.bundle;
    context.frontCover = std::make_unique<Cover>();
    context.backCover = std::make_unique<Cover>();
    addInsert(3);
    addInsert(0);
    addRange(3, 5);
    addRange(8, 8);
    // Start pages are 0 and 3 for the inserts, 3 and 8 for the exceptions. The covers frame the
    // merged rows, start 0 reads as "Before Page 1", the range 3-5 precedes the insert at 3, and
    // the range 8-8 shrinks to "8".
    RebuildSpecialPagesList(&context);
    EXPECT_EQ(pageColumn(), (std::vector<std::string>{"Front", "Before Page 1", "3-5", "3", "8", "Back"}));
    EXPECT_EQ(SpecialPagesListItemText(&context, context.inserts->pageAtIndex(1), kSpecialPagesTypeColumn), "Insert");
    EXPECT_EQ(SpecialPagesListItemText(&context, context.exceptions->pageAtIndex(0), kSpecialPagesTypeColumn),
              "Exception");
    EXPECT_EQ(SpecialPagesListItemText(&context, context.backCover.get(), kSpecialPagesTypeColumn), "Cover");

    // The selected insert and range stay selected; a deleted row drops out.
    Insert* insert3 = context.inserts->pageAtIndex(1);
    ExceptionPage* range8 = context.exceptions->pageAtIndex(1);
    // One item of each kind is selected. Removing the range takes the list from six rows to five,
    // and the rebuild has to keep the insert selected while dropping the ID that no longer has a
    // row.
    list->setSelection({reinterpret_cast<toolkit::ListItemID>(insert3), reinterpret_cast<toolkit::ListItemID>(range8)});
    context.exceptions->remove(range8);
    RebuildSpecialPagesList(&context);
    EXPECT_EQ(list->itemCount(), 5u);
    EXPECT_EQ(list->selectedItems(),
              (std::vector<toolkit::ListItemID>{reinterpret_cast<toolkit::ListItemID>(insert3)}));
}

TEST_F(ListFixture, CommandButtonsFollowTheSelectionAndTheSnapshot)
{
    auto make = [] { return toolkit::View::create(toolkit::ViewKind::PushButton); };
    // These locals own the buttons and the context only points at them, so they have to last until
    // the final update in this test.
    toolkit::ViewPtr edit = make(), del = make(), all = make(), undo = make(), up = make(), down = make();
    context.editButton = edit.get();
    context.deleteButton = del.get();
    context.deleteAllButton = all.get();
    context.undoButton = undo.get();
    context.moveUpButton = up.get();
    context.moveDownButton = down.get();
    // Row 0 is the insert before page 1, and rows 1 and 2 both follow page 4. Only rows 1 and 2
    // share a page, so they are the only ones that can trade places.
    addInsert(0);
    addInsert(4);
    addInsert(4);
    RebuildSpecialPagesList(&context);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    // Delete All depends on the list having rows and not on a selection, unlike Edit and Delete
    // above it.
    EXPECT_TRUE(all->isEnabled());
    EXPECT_FALSE(undo->isEnabled());

    // Each case gives the selected rows and the expected state of three buttons. Edit needs
    // exactly one row, so the pair turns it off, while Delete is expected to be enabled in all
    // four cases.
    struct Case {
        std::vector<int> rows;
        bool edit, up, down;
    } cases[] = {
        {{0}, true, false, false}, // the first row cannot go up, nor past the inserts after page 4
        {{1}, true, false, true},  // the first after page 4 cannot pass the one before page 1
        {{2}, true, true, false},
        {{1, 2}, false, false, false}, // a block that cannot move up does not swap within itself
    };
    for (const Case& k : cases) {
        std::vector<toolkit::ListItemID> items;
        for (int r : k.rows)
            items.push_back(list->itemAtRow(r));
        list->setSelection(items);
        UpdateSpecialPagesCommandButtons(&context);
        EXPECT_EQ(edit->isEnabled(), k.edit) << k.rows.size();
        EXPECT_TRUE(del->isEnabled());
        EXPECT_EQ(up->isEnabled(), k.up) << k.rows.back();
        EXPECT_EQ(down->isEnabled(), k.down) << k.rows.back();
    }
    TakeSpecialPagesUndoSnapshot(&context);
    UpdateSpecialPagesCommandButtons(&context);
    // Undo follows the existence of a snapshot, whatever is selected.
    EXPECT_TRUE(undo->isEnabled());
}

TEST_F(ListFixture, UndoRestoresOneLevel)
{
    context.frontCover = std::make_unique<Cover>();
    context.frontCover->setSidesImaged(4);
    addInsert(2);
    addRange(1, 4);
    // Without a snapshot, restoring reports false, so a caller can tell that nothing was brought
    // back.
    EXPECT_FALSE(RestoreSpecialPagesUndoSnapshot(&context));
    TakeSpecialPagesUndoSnapshot(&context);
    // Changes all three kinds of state after the snapshot: the cover goes, the inserts are emptied
    // and a second range is added. The restore has to reverse each, so the exceptions must be back
    // to one, ending at page 4.
    context.frontCover.reset();
    context.inserts->clear();
    addRange(3, 9);
    ASSERT_TRUE(RestoreSpecialPagesUndoSnapshot(&context));
    ASSERT_NE(context.frontCover, nullptr);
    EXPECT_EQ(context.frontCover->sidesImaged(), 4);
    EXPECT_EQ(context.backCover, nullptr);
    ASSERT_EQ(context.inserts->count(), 1);
    EXPECT_EQ(context.inserts->pageAtIndex(0)->startPage(), 2);
    ASSERT_EQ(context.exceptions->count(), 1);
    EXPECT_EQ(context.exceptions->pageAtIndex(0)->endPage(), 4);
    // Restoring consumes the snapshot and does not save the state it replaces, so a second undo
    // has nothing to work with and there is no redo.
    EXPECT_FALSE(HasSpecialPagesUndoSnapshot(&context));
    EXPECT_FALSE(RestoreSpecialPagesUndoSnapshot(&context));
}

TEST(SpecialPageSummary, AttributesByKindAndDuplexMode)
{
    StringsBundle strings;
    // This ticket carries no duplex item at all, so a missing setting has to count as one-sided.
    printing::Ticket simplex("PMPrintSettingsTicket", true);
    printing::Ticket duplex("PMPrintSettingsTicket", true);
    duplex.setItem("com.apple.print.PrintSettings.PMDuplexing", plist::Number::createInt32(2).get(), "O");

    Cover printedBoth;
    printedBoth.setSidesImaged(4);
    Cover printedFront;
    printedFront.setSidesImaged(2);
    // No sides are set on this cover, and that alone makes its summary say "Blank or Preprinted".
    Cover blank;
    blank.stock().setCustomName("Letterhead 2025");
    Insert insert;
    insert.setQuantity(3);
    // The custom name is given together with kStockColorCustom, and the summary then shows the
    // name "Sky" as the colour.
    insert.stock().setColor(kStockColorCustom);
    insert.stock().setCustomColor("Sky");
    ExceptionPage range;
    // The page's own plex is described even with the one-sided ticket, so an exception's sides do
    // not depend on the job's duplex setting. The unset value further down gives no such text.
    range.setPlex(3);
    ExceptionPage fromTray;
    fromTray.setPlex(kUnsetValue);
    fromTray.stock().setColor(kStockColorCustom);
    fromTray.stock().setCustomColor("Sky");
    // A tray other than the inserter keeps the paper's attributes; its own
    // name comes from the PPD, which this test has none of.
    fromTray.stock().setSource(4);

    // Attributes are joined with "; ", so an insert of quantity 3 on Sky paper reads "Sheets [3];
    // Sky". An attribute with nothing to say leaves no separator behind, and a page with none
    // gives an empty string.
    struct Case {
        const SpecialPage* page;
        const printing::Ticket* ticket;
        const char* text;
    } cases[] = {
        {&printedBoth, &duplex, "Printed"},
        {&printedBoth, &simplex, ""}, // one-sided jobs know no printing on both sides
        {&printedBoth, nullptr, ""},
        {&printedFront, &simplex, "Printed"},
        {&blank, &duplex, "Paper Name: Letterhead 2025; Blank or Preprinted"},
        {&insert, &simplex, "Sheets [3]; Sky"},
        {&range, &simplex, "2-Sided, Short Edge"},
        {&fromTray, &simplex, "Sky"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CopySpecialPageSummary(strings.bundle, const_cast<printing::Ticket*>(k.ticket), k.page), k.text)
            << k.text;
    // A null page is accepted and gives an empty text.
    EXPECT_EQ(CopySpecialPageSummary(strings.bundle, nullptr, nullptr), "");
}

TEST(SpecialPageDialogs, InsertsFromPageText)
{
    Stock stock;
    stock.setColor(5);
    std::vector<std::unique_ptr<Insert>> out;
    // Choice 2 places the insert before page 1: the text is not parsed, and a single insert with
    // start page 0 results.
    ASSERT_EQ(MakeInsertsFromPageText(2, "ignored", 3, stock, &out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->startPage(), 0);
    EXPECT_EQ(out[0]->quantity(), 3);

    // Choice 1 makes one insert for each page named, so "2-4" gives pages 2, 3 and 4, each with
    // the full quantity and the same stock. The count of 3 also shows that the insert from the
    // previous call was replaced and not added to.
    ASSERT_EQ(MakeInsertsFromPageText(1, "2-4", 2, stock, &out), 0);
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i]->startPage(), int32_t(i) + 2);
        EXPECT_EQ(out[i]->quantity(), 2);
        EXPECT_EQ(out[i]->stock().color(), 5);
    }
    // Each text fails for a different reason and returns its own status. The output has to be
    // empty after each failure, although it still held three inserts when the first one ran.
    struct Bad {
        const char* text;
        int32_t status;
    } bad[] = {{"5-2", kPageRangeReversed}, {"-", kPageRangeMalformed}, {"100000", kPageRangeTooLarge}};
    for (const Bad& b : bad) {
        EXPECT_EQ(MakeInsertsFromPageText(1, b.text, 1, stock, &out), b.status) << b.text;
        EXPECT_TRUE(out.empty()) << b.text;
    }
}

TEST(SpecialPageDialogs, ExceptionsFromPageText)
{
    ExceptionPage working;
    working.setPlex(2);
    working.stock().setType(12);
    working.imageShift().option = 1;
    working.imageShift().x1 = 13;
    std::vector<std::unique_ptr<ExceptionPage>> out;
    // Each part of the text becomes one exception, unlike the inserts, which are split by page:
    // "2-3,6" gives the ranges 2-3 and 6-6. The working page supplies all the other attributes,
    // including the image shift.
    ASSERT_EQ(MakeExceptionsFromPageText("2-3,6", working, &out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->startPage(), 2);
    EXPECT_EQ(out[0]->endPage(), 3);
    EXPECT_EQ(out[1]->startPage(), 6);
    EXPECT_EQ(out[1]->endPage(), 6);
    for (const auto& page : out) {
        EXPECT_EQ(page->plex(), 2);
        EXPECT_EQ(page->stock().type(), 12);
        EXPECT_EQ(page->imageShift().x1, 13);
    }
    // The first part is valid and the second starts below page 1. The whole text is refused, so
    // page 4 must not be left in the output.
    EXPECT_EQ(MakeExceptionsFromPageText("4,0-3", working, &out), kPageRangeBelowOne);
    EXPECT_TRUE(out.empty());
    // The reverse direction, from a range to the text of the page field. Equal ends give a single
    // number, so 3 to 3 reads "3" and not "3-3".
    ExceptionPage range;
    range.setStartPage(3);
    range.setEndPage(9);
    EXPECT_EQ(ExceptionPageFieldText(range), "3-9");
    range.setEndPage(3);
    EXPECT_EQ(ExceptionPageFieldText(range), "3");
}

TEST(SpecialPagesPictures, EveryNamedPictureDecodes)
{
    const fs::path resources = fs::path(ONDAK_SOURCE_DIR) / "resources" / "OndakFeatures";
    // An .icns file can hold several sizes, so the expected width checks which one is chosen as
    // well as whether the file decodes.
    struct Picture {
        const char* name;
        int32_t width;
    } pictures[] = {
        {"ButtonGraphic_AddCovers.icns", 32},
        {"ButtonGraphic_AddInserts.icns", 32},
        {"ButtonGraphic_AddExceptions.icns", 32},
        {"ButtonGraphic_Edit.icns", 32},
        {"ButtonGraphic_Delete.icns", 32},
        {"ButtonGraphic_DeleteAll.icns", 32},
        {"ButtonGraphic_Undo.icns", 32},
        {"ButtonGraphic_Move_Up.icns", 32},
        {"ButtonGraphic_Move_Down.icns", 32},
        {"SpclPgs_CoversOptions_None.gif", 80},
        {"SpclPgs_CoversOptions_FrontOnly.gif", 80},
        {"SpclPgs_CoversOptions_BackOnly.gif", 80},
        {"SpclPgs_CoversOptions_Same.gif", 80},
        {"SpclPgs_CoversOptions_Different.gif", 80},
        {"SpclPgs_CoversPrinting-Blank.gif", 60},
        {"SpclPgs_CoversPrinting-FrontSide.gif", 60},
        {"SpclPgs_CoversPrinting-BackSide.gif", 60},
        {"SpclPgs_CoversPrinting-BothSides.gif", 60},
        {"SpclPgs_InsertsOptions-BeforePage1.gif", 80},
        {"SpclPgs_InsertsOptions-AfterPage(s).gif", 80},
        {"2SidedPrinting_1Sided.gif", 48},
        {"2SidedPrinting_2Sided.gif", 48},
        {"2SidedPrinting_2SidedFlip.gif", 48},
        {"2SidedPrinting_PrnDef.gif", 60},
        {"ImageOptions_ImageShift.gif", 64},
    };
    for (const Picture& p : pictures) {
        std::string error;
        std::shared_ptr<toolkit::Image> image = toolkit::Image::load((resources / p.name).string(), &error);
        // Fatal, because the next line reads the image. A missing picture ends the test there,
        // while a wrong width is only recorded and the rest are still checked.
        ASSERT_NE(image, nullptr) << p.name << ": " << error;
        EXPECT_EQ(image->width(), p.width) << p.name;
    }
}

} // namespace

// The panel's operations on a session of its own: the page size it takes,
// the watermark menu and its marks, the covers rule of booklet layout, and
// the subset program's encoding.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "model/special_pages_ticket.h"
#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "platform/bundle/bundle.h"
#include "platform/graphics/font_subset.h"
#include "platform/system/folders.h"
#include "platform/toolkit/window.h"
#include "plugin/ticket_access.h"
#include "tests/support/temp_folder.h"
#include "tests/vocabulary/ppd_test_support.h"
#include "watermark/type42.h"

namespace {

using toolkit::Menu;
using toolkit::MenuItem;

// Drives the watermark panel through its plug-in function table against a real print session,
// window and features bundle, then looks at the panel's context, its menus or the ticket. SetUp
// redirects the support folder before the panel can run. start() calls Prologue, which creates the
// context, and then Initialize; tests that need the menus call Open after that. A test that starts
// several times has to Terminate and zero context_ between rounds, because TearDown terminates
// whatever context_ still holds. The font subset test at the end uses none of this and works on a
// font file alone.
class BookletWatermarkPanel : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.ok());
        std::filesystem::create_directories(folder_.file("support"));
        // The shared watermark list lives below this folder, so the redirection keeps the tests
        // away from the user's own list. The setting is global, which is why TearDown clears it.
        systemfolders::SetSupportFolder(folder_.file("support"));
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        SetPDEBundle(bundle_);
        printer_ = std::make_unique<ppdtest::CurrentPrinter>(std::string(ONDAK_SOURCE_DIR) +
                                                             "/examples/ppd/ondak-c4050-mfp.ppd");
        window_ = toolkit::Window::create("Print", {0, 0, 560, 420});
        window_->show();
        PanelInterface* object = nullptr;
        ASSERT_EQ(GetBookletWatermarkPanelInterface(&object), 0);
        table_ = *object->vtable;
    }
    void TearDown() override
    {
        // context_ is zero when start() never ran or the test has already terminated the panel.
        // The panel goes before the printer because it was given that printer's session.
        if (context_)
            table_.Terminate(context_, 0);
        printer_.reset();
        SetPDEBundle(nullptr);
        systemfolders::SetSupportFolder(std::nullopt);
    }

    // Fatal assertions in here leave start() only, not the test that called it.
    void start()
    {
        OSType creator = 0;
        OndakValueRef kind = nullptr, title = nullptr;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(table_.Prologue(&context_, &creator, &kind, &title, &w, &h), 0);
        EXPECT_EQ(creator, 0x4F73686Cu);
        // Prologue hands both values over to the caller, who has to release them.
        OndakValueRelease(kind);
        OndakValueRelease(title);
        // The context exists only after Prologue, and Initialize should already find the bundle in
        // it, so the bundle is set between the two calls.
        c()->bundle = bundle_;
        ASSERT_EQ(table_.Initialize(context_, nullptr, 0, reinterpret_cast<OndakViewRef>(window_->root()), session()),
                  0);
    }
    OndakPrintSessionRef session() { return reinterpret_cast<OndakPrintSessionRef>(&printer_->session()); }
    printing::Ticket& ticket() { return printer_->session().printSettings(); }
    // Meaningful only between start() and Terminate; outside that span context_ is zero or stale.
    BookletWatermarkContext* c() { return reinterpret_cast<BookletWatermarkContext*>(context_); }

    testsupport::TempFolder folder_{"ondak-booklet-watermark-panel"};
    bundle::Bundle* bundle_ = nullptr;
    std::unique_ptr<ppdtest::CurrentPrinter> printer_;
    std::unique_ptr<toolkit::Window> window_;
    PlugInIntfVTable table_{};
    PMPDEContext context_ = 0;
};

// Orientations 1 and 3 keep the upright 595 by 842 page, while 2 and 4 swap the two sides.
TEST_F(BookletWatermarkPanel, PageSizeComesFromThePaperRectangleTurnedForLandscape)
{
    struct Row {
        int32_t orientation;
        double width, height;
    } rows[] = {{1, 595.0, 842.0}, {2, 842.0, 595.0}, {3, 595.0, 842.0}, {4, 842.0, 595.0}};
    for (const Row& row : rows) {
        printing::Ticket& format = printer_->session().pageFormat();
        format.setItem("com.apple.print.PageFormat.PMOrientation", plist::Number::createInt32(row.orientation).get(),
                       "com.apple.printingmanager");
        // The expected sizes fix the order of the four numbers: the third, 842, is the upright
        // height and the fourth, 595, the width.
        auto rect = plist::Array::createMutable();
        for (double v : {0.0, 0.0, 842.0, 595.0})
            rect->append(plist::Number::createFloat64(v));
        format.ensureSubTicket(printing::kPaperInfoTicketName)
            ->setItem("com.apple.print.PaperInfo.PMUnadjustedPaperRect", rect.get(), "com.apple.printingmanager");
        // The page format is filled in first because the size is taken during start(); Open is not
        // called in this test.
        start();
        EXPECT_EQ(c()->pageWidth, row.width) << "orientation " << row.orientation;
        EXPECT_EQ(c()->pageHeight, row.height) << "orientation " << row.orientation;
        table_.Terminate(context_, 0);
        // Zeroed so that TearDown does not terminate the same context a second time.
        context_ = 0;
    }
}

// The three watermark names store their list index 0 to 2, and the fixed rows below them store
// negative values. "None" and "Confidential" both store 1, so only the command tells these two
// apart.
TEST_F(BookletWatermarkPanel, TheMenuHoldsTheMapRowsWithTheListAfterTheFirst)
{
    start();
    ASSERT_EQ(table_.Open(context_), 0);
    Menu* menu = PopupMenuOf(c()->watermarkPopup);
    ASSERT_NE(menu, nullptr);
    struct Row {
        const char* text;
        toolkit::FourCharCode command;
        int64_t value;
    } rows[] = {{"None", kWatermarkNoneCommand, 1},
                {"Draft", kWatermarkChooseCommand, 0},
                {"Confidential", kWatermarkChooseCommand, 1},
                {"Copy", kWatermarkChooseCommand, 2},
                {"", 0, -5},
                {"Options", toolkit::FourCC("OWmO"), -6},
                {"New\xE2\x80\xA6", kWatermarkNewCommand, -7},
                {"Edit\xE2\x80\xA6", kWatermarkEditCommand, -8},
                {"Delete", kWatermarkDeleteCommand, -9}};
    // Fatal, because the loop indexes rows by menu position and would run past the array if the
    // menu were longer.
    ASSERT_EQ(menu->count(), std::size(rows));
    // Menu items count from 1, the array from 0.
    for (uint16_t i = 1; i <= menu->count(); ++i) {
        const MenuItem* item = menu->item(i);
        const Row& row = rows[i - 1];
        EXPECT_EQ(item->storedValue, row.value) << "item " << i;
        EXPECT_EQ(item->command, row.command) << "item " << i;
        if (*row.text)
            EXPECT_EQ(item->text, row.text) << "item " << i;
        else
            EXPECT_TRUE(item->separator) << "item " << i;
    }
    EXPECT_EQ(c()->watermarkPopup->maximum(), 9);
    // Options is item 6 here: "None", three names and a separator come before it. A change in the
    // number of built-in names moves this position.
    const Menu* options = menu->item(6)->submenu.get();
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->count(), 6);
    EXPECT_EQ(options->item(1)->command, kWatermarkBackgroundCommand);
    EXPECT_TRUE(options->item(4)->separator);
    EXPECT_EQ(options->item(6)->command, kWatermarkFirstPageCommand);
}

// Calls the marking function directly after changing the context, so no click has to be simulated.
TEST_F(BookletWatermarkPanel, MarksFollowTheChoice)
{
    start();
    ASSERT_EQ(table_.Open(context_), 0);
    Menu* menu = PopupMenuOf(c()->watermarkPopup);
    Menu* options = menu->item(6)->submenu.get();
    auto checked = [&](uint16_t i) { return options->item(i)->mark == toolkit::kMarkCheck; };
    // No watermark: nothing to edit, delete or set; the defaults are checked.
    MarkWatermarkMenu(c());
    EXPECT_FALSE(menu->item(8)->enabled);
    EXPECT_FALSE(menu->item(9)->enabled);
    // Item 4 is the submenu's separator and is left out.
    for (uint16_t i : {1, 2, 3, 5, 6})
        EXPECT_FALSE(options->item(i)->enabled) << i;
    EXPECT_TRUE(checked(2)); // blend
    EXPECT_TRUE(checked(5)); // all pages
    EXPECT_FALSE(checked(1) || checked(3) || checked(6));

    // Layering 1 is shown by a check on item 1, and pages 5 by a check on item 6.
    c()->watermarkItem = 3;
    c()->layering = 1;
    c()->pages = 5;
    MarkWatermarkMenu(c());
    EXPECT_TRUE(menu->item(8)->enabled);
    EXPECT_TRUE(menu->item(9)->enabled);
    for (uint16_t i : {1, 2, 3, 5, 6})
        EXPECT_TRUE(options->item(i)->enabled) << i;
    EXPECT_TRUE(checked(1));
    EXPECT_TRUE(checked(6));
    // Items 2 and 5 were checked by the first call, so this proves that old marks are taken off
    // and not only new ones added.
    EXPECT_FALSE(checked(2) || checked(3) || checked(5));
}

// Covers are the user's: booklet layout keeps a back cover equal to the
// front (so "Same Covers" reopens as chosen) and one that differs.
TEST_F(BookletWatermarkPanel, BookletLayoutKeepsTheCoversAsChosen)
{
    // Builds a new dictionary on each call, so the expected cover is never the very object stored
    // in the ticket.
    auto cover = [](int32_t color) {
        auto d = plist::Dictionary::createMutable();
        auto stock = plist::Dictionary::createMutable();
        stock->setInt32("Color", color);
        d->set("Stock", stock);
        d->setInt32("SidesImaged", 1);
        return d;
    };
    // The front cover always has colour 2. A back colour of 2 is therefore the same cover, and 3 a
    // different one.
    struct Row {
        int32_t layout, backColor;
    } rows[] = {{1, 2}, {1, 3}, {2, 2}};
    for (const Row& row : rows) {
        ticket().setItem(kSpecialPagesFrontCoverKey, cover(2).get(), kSpecialPagesClient);
        ticket().setItem(kSpecialPagesBackCoverKey, cover(row.backColor).get(), kSpecialPagesClient);
        start();
        ASSERT_EQ(table_.Open(context_), 0);
        window_->root()->setActive(true);
        c()->bookletLayout = row.layout;
        // Direction 0 writes to the ticket, the step at which a back cover could get lost or
        // altered.
        ASSERT_EQ(table_.Sync(context_, session(), 0), 0);
        const auto* back = plist::As<plist::Dictionary>(ticket().getItem(kSpecialPagesBackCoverKey));
        ASSERT_NE(back, nullptr) << "layout " << row.layout << " back colour " << row.backColor;
        // Compares contents, not addresses: a rewritten but equal cover passes.
        EXPECT_TRUE(back->equals(*cover(row.backColor)));
        EXPECT_NE(ticket().getItem(kSpecialPagesFrontCoverKey), nullptr);
        table_.Terminate(context_, 0);
        context_ = 0;
    }
}

// The distinct glyphs in rising order are 36, 50 and 70, which become 1, 2 and 3. The recorded
// list 70, 36, 70, 50 thus turns into 3, 1, 3, 2, and glyph 0 brings the count to 4.
TEST(BookletWatermarkSubset, CodeIShowsTheIthRecordedGlyph)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    // Glyphs recorded out of order and twice; the subset renumbers them 1..3.
    const std::vector<uint16_t> recorded = {70, 36, 70, 50};
    graphics::FontSubset subset;
    std::string error;
    ASSERT_TRUE(graphics::SubsetFontFile(path, 0, recorded, &subset, &error)) << error;
    EXPECT_EQ(subset.glyphCount, 4u);
    EXPECT_EQ(subset.newGlyphs, (std::vector<uint32_t>{3, 1, 3, 2}));
    // One byte is put in beforehand to show that the subset is appended and does not replace the
    // buffer.
    std::vector<uint8_t> out = {'%'};
    ASSERT_EQ(CreateType42Subset(subset.fontData, subset.glyphCount, "OD-DejaVuSans-OD", subset.newGlyphs, out), 0);
    const std::string text(out.begin() + 1, out.end());
    EXPECT_EQ(out.front(), '%') << "what the buffer held is kept";
    // Character code i selects the glyph recorded at position i, so codes 0 and 2 both show g3.
    // Codes from 4 up to 255 fall back to .notdef, and each glyph has a single CharStrings entry
    // however often it was recorded.
    for (const char* line : {"/FontName /OD-DejaVuSans-OD def\n", "dup 0 /g3 put\n", "dup 1 /g1 put\n",
                             "dup 2 /g3 put\n", "dup 3 /g2 put\n", "dup 4 /.notdef put\n", "dup 255 /.notdef put\n",
                             "/CharStrings 4 dict dup begin\n/.notdef 0 def\n/g1 1 def\n/g2 2 def\n/g3 3 def\nend"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("dup 256 "), std::string::npos);
    EXPECT_NE(text.find("/sfnts ["), std::string::npos);

    // A glyph the face does not have is refused, not stored as another.
    EXPECT_FALSE(graphics::SubsetFontFile(path, 0, {65000}, &subset, &error));
    EXPECT_NE(error.find("glyph 65000"), std::string::npos) << error;
}

// On first use another program may hold the shared file's lock past the
// timeout: nothing is written, and the built-in watermarks serve from
// memory, previewed as they are.
TEST_F(BookletWatermarkPanel, ALockHeldOnFirstUseLeavesTheBuiltInsInMemory)
{
    // open() with O_CREAT makes the lock file but not its folder, and the panel has not yet run to
    // create it.
    std::filesystem::create_directories(folder_.file("support/Ondak"));
    const std::string lockPath = folder_.file("support/Ondak/.com.ondak.printing.watermarks.plist.lock");
    const int held = open(lockPath.c_str(), O_RDWR | O_CREAT, 0660);
    ASSERT_GE(held, 0);
    // An flock lock belongs to the open file description, so the panel's own open of this file is
    // shut out even though it happens in the same process.
    ASSERT_EQ(0, flock(held, LOCK_EX));
    const int timeout = systemfolders::FileLockTimeout();
    // Shortened so that start() gives up quickly. The value is process-wide, so the old one is put
    // back right after.
    systemfolders::SetFileLockTimeout(20);
    testing::internal::CaptureStderr();
    start();
    const std::string err = testing::internal::GetCapturedStderr();
    systemfolders::SetFileLockTimeout(timeout);
    // Closing the only descriptor releases the lock.
    close(held);
    EXPECT_NE(err.find("another program has held the lock file " + lockPath), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(folder_.file("support/Ondak/com.ondak.printing.watermarks.plist")));
    EXPECT_EQ(BookletWatermarkList(), (std::vector<std::string>{"Draft", "Confidential", "Copy"}));
    WatermarkData draft{};
    ASSERT_TRUE(loadChosenWatermark(c(), "Draft", &draft));
    EXPECT_STREQ(draft.textString, "Draft");
    EXPECT_EQ(draft.angle, 45);
    // Loading gives the caller glyph storage that has to be released.
    FreeWatermarkGlyphs(&draft);
}

} // namespace

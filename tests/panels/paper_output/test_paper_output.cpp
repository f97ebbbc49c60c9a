// The Paper/Output panel on a printer with the booklet finisher, driven
// through its panel interface and by scripts as a user would, with feature
// tables richer than the one the plug-in ships.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/booklet_creation.h"
#include "panels/paper_output/paper_output_panel.h"
#include "settings/ticket_keys.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/script.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "plugin/ticket_access.h"
#include "tests/vocabulary/ppd_test_support.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/view_helpers.h"
#include "model/stock.h"

namespace fs = std::filesystem;

namespace {

// Every finishing feature, decided by the finisher PPD's installable options.
const InstalledFeatureMap kFullFinisher[] = {
    {"BookletFoldKey", "Option11", "True", nullptr, 0},
    {"SingleStapleKey", "Option2", "True", "1 Staple", 0},
    {"DualStapleKey", "Option2", "True", "2 Staples", 0},
    {"MultipleStapleKey", "Option11", "True", "Multiple Staples", 0},
    {"GenericPunchKey", "Option12", "Universal", "HolePunch", 0},
    {"DualPunchKey", "Option12", "TwoThree", "2 Hole Punch", 0},
    {"TriplePunchKey", "Option12", "TwoThree", "3 Hole Punch", 0},
    {"QuadruplePunchKey", "Option12", "Four", "4 Hole Punch", 0},
    {"CFoldKey", "Option10", "True", "FoldCFold", 0},
    {"ZFoldKey", "Option10", "True", "FoldZFold", 0},
    {"ZFoldHalfSheetKey", "Option13", "True", "Z Fold Half Sheet", 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};
// Both punches at once (the generic one wins), no fold at all.
const InstalledFeatureMap kGenericPunchNoFold[] = {
    {"BookletFoldKey", "Option11", "True", nullptr, 0},
    {"SingleStapleKey", "Option2", "True", "1 Staple", 0},
    {"GenericPunchKey", "Option11", "True", "HolePunch", 0},
    {"DualPunchKey", "Option11", "True", "2 Hole Punch", 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};
// No booklet finisher: separate stapling and hole-punch sections.
const InstalledFeatureMap kStapleAndPunch[] = {
    {"SingleStapleKey", "Option2", "True", "1 Staple", 0},
    {"DualStapleKey", "Option2", "True", "2 Staples", 0},
    {"TriplePunchKey", "Option4", "True", "3 Hole Punch", 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

// Resolves a path against the source tree, so the tests do not depend on the directory they are
// run from.
std::string Source(const std::string& relative)
{
    return (fs::path(ONDAK_SOURCE_DIR) / relative).string();
}

// A plain copy of what a menu item shows, so that whole menus can be compared with a list of
// expected values.
struct MenuRow {
    std::string key; // the item's text key, or its text; "-" for a separator
    std::string command;
    int64_t value;
    bool checked;
};

// Unpacks the code from the highest byte down, so 0x4850756E gives "HPun". Zero means no command
// and gives an empty string instead of four null characters.
std::string FourCCText(toolkit::FourCharCode code)
{
    if (!code)
        return "";
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// Reads the menu behind a button or popup in its displayed order. A view that is not a menu
// control yields no rows, so a comparison fails with a readable difference.
std::vector<MenuRow> Rows(toolkit::View* button)
{
    std::vector<MenuRow> rows;
    auto* control = toolkit::AsKind<toolkit::MenuControl>(button);
    if (!control)
        return rows;
    toolkit::Menu* menu = control->menu();
    for (uint16_t i = 1; i <= menu->count(); ++i) {
        const toolkit::MenuItem* item = menu->item(i);
        if (item->separator)
            rows.push_back({"-", "", 0, false});
        else
            rows.push_back({item->textKey.empty() ? item->text : item->textKey, FourCCText(item->command),
                            item->storedValue, item->mark == toolkit::kMarkCheck});
    }
    return rows;
}

// Separators stay in the list as "-", so a comparison also covers how the menu is grouped.
std::vector<std::string> Keys(const std::vector<MenuRow>& rows)
{
    std::vector<std::string> keys;
    for (const MenuRow& r : rows)
        keys.push_back(r.key);
    return keys;
}

// Returns the commands of the checked rows, not their keys. Several may come back, since the
// finishing menu marks one row in each of its groups.
std::vector<std::string> Checked(const std::vector<MenuRow>& rows)
{
    std::vector<std::string> keys;
    for (const MenuRow& r : rows)
        if (r.checked)
            keys.push_back(r.command);
    return keys;
}

// Runs the panel from a plug-in bundle put together in a temporary folder. SetUp prepares bundle,
// window and interface but no printer; each test picks its printer and feature table with start(),
// then calls open() if it needs the controls. Tests change the context directly or run a user
// script, and use sync() to move values between context and ticket.
class PaperOutputPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path contents = fs::path(tmp_.path()) / "Features.plugin" / "Contents";
        const fs::path resources = contents / "Resources";
        fs::create_directories(resources / "English.lproj");
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.ondak.test.paperoutput</string></dict></plist>\n";
        const fs::path source = Source("resources/OndakFeatures");
        for (const char* layout : {"PaperOutput.layout", "BookletCreation.layout", "StockDialogs.layout"})
            fs::copy_file(source / layout, resources / layout);
        // The strings are kept in several part files and are joined here into the one table the
        // bundle has. The directory iterator promises no order, so the result must not depend on
        // which part comes first. The added newline keeps the last line of one part from running
        // into the next.
        std::ofstream strings(resources / "English.lproj" / "Localizable.strings");
        for (const auto& entry : fs::directory_iterator(source / "Localizable.strings.d")) {
            std::ifstream in(entry.path());
            strings << in.rdbuf() << "\n";
        }
        // Closed before the bundle is opened, because text still in the stream's buffer would be
        // missing from the file.
        strings.close();
        std::string error;
        bundle_ = bundle::Bundle::open((contents.parent_path()).string(), &error);
        ASSERT_NE(bundle_, nullptr) << error;
        SetPDEBundle(bundle_);
        window_ = toolkit::Window::create("Print", {0, 0, 560, 520});
        window_->show();
        ASSERT_EQ(GetPaperOutputPanelInterface(&interface_), 0);
    }
    // Terminate comes while the printer still exists, as the panel was given its session. The
    // global bundle setting is cleared last so that it does not outlive the test.
    void TearDown() override
    {
        if (context_)
            interface_->vtable->Terminate(context_, 0);
        printer_.reset();
        SetPDEBundle(nullptr);
    }

    // A printer with `ppd`, its options read with `table`, and the panel
    // initialized on it (not yet opened).
    void start(const InstalledFeatureMap* table, const char* ppd = "examples/ppd/ondak-c4050-mfp-finisher.ppd")
    {
        // The order matters: the options are loaded into the current PPD, which the printer
        // provides, and the panel must find them in place when it is initialized.
        printer_ = std::make_unique<ppdtest::CurrentPrinter>(Source(ppd));
        LoadInstallableOptions(PPDGetCurrent(), table);
        OSType creator = 0;
        OndakValueRef kind = nullptr, title = nullptr;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(interface_->vtable->Prologue(&context_, &creator, &kind, &title, &w, &h), 0);
        OndakValueRelease(kind);
        OndakValueRelease(title);
        ASSERT_EQ(interface_->vtable->Initialize(context_, nullptr, 0, reinterpret_cast<OndakViewRef>(window_->root()),
                                                 session()),
                  0);
    }
    // Kept apart from start() because several tests check what the panel does before its first
    // opening.
    void open() { ASSERT_EQ(interface_->vtable->Open(context_), 0); }
    // Direction 0 writes the context to the ticket, and 1 reads the ticket into the context.
    OSStatus sync(uint8_t direction) { return interface_->vtable->Sync(context_, session(), direction); }
    OndakPrintSessionRef session() { return reinterpret_cast<OndakPrintSessionRef>(&printer_->session()); }
    printing::Ticket& ticket() { return printer_->session().printSettings(); }
    PaperOutputContext* c() { return reinterpret_cast<PaperOutputContext*>(context_); }

    // A missing key or a value of another type gives INT32_MIN, so a test expecting 0 or 1 cannot
    // pass by accident.
    int32_t number(const char* key)
    {
        const auto* n = plist::As<plist::Number>(ticket().getItem(key));
        int32_t v = INT32_MIN;
        if (n)
            n->getInt32(v);
        return v;
    }
    // An empty string means that the ticket holds no choice for the keyword.
    std::string choice(const char* keyword)
    {
        plist::Ref<plist::String> s = PPDCopyCurrentChoice(&ticket(), keyword);
        return s ? s->utf8() : "";
    }
    // A missing key and a stored false both return false. Tests that must tell them apart pass
    // `present`.
    bool boolean(const char* key, bool* present = nullptr)
    {
        const auto* b = plist::As<plist::Boolean>(ticket().getItem(key));
        if (present)
            *present = b != nullptr;
        return b && b->value();
    }
    // "options" runs the booklet options dialog on options_.
    toolkit::ScriptResult run(const std::string& script)
    {
        toolkit::ScriptHost host;
        // The toolkit hands commands it does not know itself to this function. Script lines after
        // "options" act on the dialog while it is still open, since the call returns only when the
        // dialog closes.
        host.command = [this](const toolkit::ScriptCommand& command, std::string*) -> int32_t {
            if (command.name != "options")
                return toolkit::kScriptUnknownCommand;
            // The dialog's result goes into optionsStatus_ and not into the script status, so
            // cancelling does not make the script fail.
            optionsStatus_ = RunModalBookletOptionsDialog(&options_);
            return 0;
        };
        return toolkit::RunScript(script, host);
    }

    ppdtest::TempDir tmp_;
    bundle::Bundle* bundle_ = nullptr;
    std::unique_ptr<toolkit::Window> window_;
    std::unique_ptr<ppdtest::CurrentPrinter> printer_;
    PanelInterface* interface_ = nullptr;
    PMPDEContext context_ = 0;
    BookletCreationParams options_;
    // Starts at 1, which is neither the 0 of OK nor the -1 of Cancel, so a dialog that never ran
    // is noticed.
    int32_t optionsStatus_ = 1;
};

// With Option12 at "TwoThree" the rows for the 2-hole and 3-hole punches match, while those asking
// for "Universal" and "Four" do not. The menu therefore offers exactly these two punches.
TEST_F(PaperOutputPanel, FullFinisherMenuOffersTheGenericPunchOnly)
{
    // Option12 "TwoThree" is the PPD's default: the 2- and 3-hole punches.
    start(kFullFinisher);
    open();
    EXPECT_EQ(c()->hasBookletFolder, 1);
    EXPECT_EQ(c()->hasStapler, 1);
    EXPECT_EQ(c()->hasPuncher, 1);
    EXPECT_EQ(Keys(Rows(c()->finishingButton)),
              (std::vector<std::string>{"No Staple Value", "1 Staple", "2 Staples", "Multiple Staples", "-",
                                        "NoHolePunch", "2 Hole Punch", "3 Hole Punch", "-", "No Fold", "BiFoldNoStaple",
                                        "FoldCFold", "FoldZFold", "Z Fold Half Sheet", "-", "Booklet Creation..."}));
    // With a booklet finisher everything sits in one finishing menu, and the separate popups are
    // not made.
    EXPECT_EQ(c()->staplePopup, nullptr);
    EXPECT_EQ(c()->punchPopup, nullptr);
    // Staple, punch and fold form separate groups, and each starts with its "none" row checked.
    EXPECT_EQ(Checked(Rows(c()->finishingButton)), (std::vector<std::string>{"Stp0", "Hpn0", "Fld0"}));
}

// The plug-in's own table, on the example printers as they are shipped.
TEST_F(PaperOutputPanel, ShippedTableOnTheFinisherExampleOffersTheWholeFinishingMenu)
{
    // The shipped table has to give the same sixteen rows on this printer as the full table above.
    start(InstalledFeatures);
    open();
    EXPECT_EQ(c()->hasBookletFolder, 1);
    EXPECT_EQ(Keys(Rows(c()->finishingButton)),
              (std::vector<std::string>{"No Staple Value", "1 Staple", "2 Staples", "Multiple Staples", "-",
                                        "NoHolePunch", "2 Hole Punch", "3 Hole Punch", "-", "No Fold", "BiFoldNoStaple",
                                        "FoldCFold", "FoldZFold", "Z Fold Half Sheet", "-", "Booklet Creation..."}));
    EXPECT_EQ(c()->staplePopup, nullptr);
    EXPECT_EQ(c()->punchPopup, nullptr);
}

// This printer gets no combined menu from the shipped table; it offers two popups, each beginning
// with its own "None".
TEST_F(PaperOutputPanel, ShippedTableOnTheFullExampleOffersItsStaplesAndPunches)
{
    start(InstalledFeatures, "examples/ppd/ondak-c4050-mfp.ppd");
    open();
    EXPECT_EQ(c()->finishingButton, nullptr);
    ASSERT_NE(c()->staplePopup, nullptr);
    ASSERT_NE(c()->punchPopup, nullptr);
    EXPECT_EQ(Keys(Rows(c()->staplePopup)), (std::vector<std::string>{"None", "1 Staple", "2 Staples"}));
    EXPECT_EQ(Keys(Rows(c()->punchPopup)),
              (std::vector<std::string>{"None", "2 Hole Punch", "3 Hole Punch", "4 Hole Punch"}));
}

// Both punch rows of this table ask for Option11 "True", so both match, and the generic one pushes
// the 2-hole punch out of the menu. As no fold row exists, the fold group disappears together with
// its separator, leaving a single "-" before the last item.
TEST_F(PaperOutputPanel, GenericPunchAndNoFoldGiveOneSeparatorBeforeBookletCreation)
{
    start(kGenericPunchNoFold);
    open();
    const std::vector<MenuRow> rows = Rows(c()->finishingButton);
    EXPECT_EQ(Keys(rows), (std::vector<std::string>{"No Staple Value", "1 Staple", "-", "NoHolePunch", "HolePunch", "-",
                                                    "Booklet Creation..."}));
    EXPECT_EQ(rows[4].command, "HPun");
    // The generic punch is stored as 2; the 2-hole and 3-hole punches elsewhere in these tests are
    // 3 and 4.
    EXPECT_EQ(rows[4].value, 2);
    plist::Ref<plist::String> summary;
    CreateFinishingString(c(), &summary);
    // The summary still has a fold line although the menu offers no fold.
    EXPECT_EQ(summary->utf8(), "- No Staple\n- No Hole Punch\n- No Fold\n");
}

// The table has no booklet fold row, and that is what splits the choices into two popups.
TEST_F(PaperOutputPanel, WithoutTheBookletFinisherStapleAndPunchHaveTheirOwnPopups)
{
    start(kStapleAndPunch, "examples/ppd/ondak-c4050-mfp.ppd");
    open();
    EXPECT_EQ(c()->finishingButton, nullptr);
    ASSERT_NE(c()->staplePopup, nullptr);
    ASSERT_NE(c()->punchPopup, nullptr);
    EXPECT_EQ(Keys(Rows(c()->staplePopup)), (std::vector<std::string>{"None", "1 Staple", "2 Staples"}));
    EXPECT_EQ(Keys(Rows(c()->punchPopup)), (std::vector<std::string>{"None", "3 Hole Punch"}));
    EXPECT_EQ(c()->staplePopup->maximum(), 3);
    // Controls are found by their visible titles here. After each choice the script checks which
    // image file the picture control was given, so the picture has to follow at once and not only
    // on the next sync.
    const auto r = run("choose \"Stapling:\" \"2 Staples\"\n"
                       "expect-property @staplePicture 'OPOU' 'pict' string \"OfficeFinishing_2St.gif\"\n"
                       "choose \"Hole Punch:\" \"3-Hole Punch\"\n"
                       "expect-property @punchPicture 'OPOU' 'pict' string \"OfficeFinishing_3Hp.gif\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // In these fields 1 stands for none. A dual staple is held as 10, which the sync below turns
    // into the choice "DualLandscape".
    EXPECT_EQ(c()->stapleDual, 10);
    EXPECT_EQ(c()->punch, 4);
    EXPECT_EQ(c()->finishingOptions, 0); // the popups leave the finishing code alone
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(choice("StapleLocation"), "DualLandscape");
    EXPECT_EQ(choice("ODPunch"), "3HolePunch");
}

// Runs three choices in a row on one panel, each starting from what the one before left behind.
TEST_F(PaperOutputPanel, FoldClearsStaplesAndPunchWhilePunchClearsOnlyMultipleStaples)
{
    start(kFullFinisher);
    open();
    auto r = run("choose @finishing \"Multiple Staples\"\n"
                 "choose @finishing \"2-Hole Punch\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // Multiple staples are held as 54, so 1 means that the punch has cleared them.
    EXPECT_EQ(c()->stapleMultiple, 1);
    EXPECT_EQ(c()->punch, 3);
    EXPECT_EQ(c()->finishingOptions, kFinishingPunch);
    // A single staple, unlike multiple staples, survives the punch, and the picture shows both
    // together.
    r = run("choose @finishing \"1 Staple\"\n"
            "choose @finishing \"2-Hole Punch\"\n"
            "expect-property @finishingPicture 'OPOU' 'pict' string \"OfficeFinishing_1St&2Hp.gif\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(c()->stapleSingle, 5); // a punch keeps a single staple
    EXPECT_EQ(Checked(Rows(c()->finishingButton)), (std::vector<std::string>{"Stp1", "Hpn2", "Fld0"}));
    r = run("choose @finishing \"FoldCFold\"\n"
            "expect-property @finishingPicture 'OPOU' 'pict' string \"OfficeFinishing_CFold.gif\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // The fold puts the staple, 5 until now, and the 2-hole punch, 3 until now, back to 1, and the
    // fold code alone remains.
    EXPECT_EQ(c()->stapleSingle, 1);
    EXPECT_EQ(c()->punch, 1);
    EXPECT_EQ(c()->fold, 19);
    EXPECT_EQ(c()->finishingOptions, kFinishingFold);
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(choice("ODFold"), "C");
    EXPECT_EQ(choice("StapleLocation"), "None");
    // Written as a plain number to pin down what the ticket carries, even if the constant were
    // changed along with the code.
    EXPECT_EQ(number("com.ondak.print.FinishingOptions"), 40);
}

// Covers the whole round trip. Two-sided starts at long edge (2), booklet layout forces it to 3
// and remembers the 2, and choosing a staple ends the layout and brings the 2 back.
TEST_F(PaperOutputPanel, BookletCreationWithFoldTurnsTwoSidedOnAndAStapleLeavesIt)
{
    start(kFullFinisher);
    open();
    // Clicking the fold button is enough to turn the layout on and enable the gutter; the script
    // never clicks the layout button itself. After OK the two-sided popup is disabled but goes on
    // showing the user's own choice.
    auto r = run("choose \"Two Sided Printing:\" \"DuplexNoTumble\"\n"
                 "choose @finishing \"1 Staple\"\n"
                 "choose @finishing \"Booklet Creation...\"\n"
                 "expect-window \"BookletCreation\"\n"
                 "expect-disabled @gutter\n"
                 "expect-text @gutterRange \"(0 to 216)\"\n"
                 "expect-text @creepRange \"(0.0 to 10.0)\"\n"
                 "expect-item @newSize \"Off\"\n"
                 "click @fold\n"
                 "expect-checked @layoutOn\n"
                 "expect-enabled @gutter\n"
                 "expect-enabled @drawOutlines\n"
                 "click @ok\n"
                 "expect-no-window \"BookletCreation\"\n"
                 "expect-disabled \"Two Sided Printing:\"\n"
                 "expect-item \"Two Sided Printing:\" \"DuplexNoTumble\"\n"
                 "expect-property @finishingPicture 'OPOU' 'pict' string \"OfficeFinishing_Bklt_Fold_Layout.gif\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(c()->finishingOptions, kFinishingBooklet);
    EXPECT_EQ(c()->fold, 43);
    EXPECT_EQ(c()->bookletLayout, 1);
    // The value in force is 3, although the popup still displays the long edge choice that will
    // return later.
    EXPECT_EQ(c()->duplex, 3);
    EXPECT_EQ(c()->bindValue, 1);
    // The staple chosen before the dialog is gone, because booklet finishing replaces it.
    EXPECT_EQ(c()->stapleSingle, 1);
    EXPECT_EQ(c()->offsetSubsetEnabled, 0);
    // Already in the ticket before any sync, so closing the dialog must write it.
    EXPECT_TRUE(boolean("com.ondak.print.BookletLayout"));
    // The booklet row is the only one checked; the "none" rows of the three groups lose their
    // marks.
    EXPECT_EQ(Checked(Rows(c()->finishingButton)), (std::vector<std::string>{"Bkcr"}));
    plist::Ref<plist::String> summary;
    CreateFinishingString(c(), &summary);
    EXPECT_EQ(summary->utf8(), "- Booklet Fold\n- Booklet Layout\n");
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(number("com.ondak.print.FinishingDuplex"), 3);
    EXPECT_EQ(choice("Duplex"), "DuplexTumble");
    // The script never typed a gutter, so this is the panel's default value.
    EXPECT_EQ(number("com.ondak.print.Gutter"), 24);
    bool present = false;
    // With the new size at "Off" the key is written as false, not left out, which is why presence
    // is checked as well.
    EXPECT_FALSE(boolean("com.ondak.print.BookletForceNewSize", &present));
    EXPECT_TRUE(present);
    const auto* stock = plist::As<plist::Dictionary>(ticket().getItem("com.ondak.print.JobLevelStock"));
    ASSERT_NE(stock, nullptr);
    // The job's stock is written without a size when no new size was chosen.
    EXPECT_EQ(stock->get("Size"), nullptr);

    r = run("choose @finishing \"1 Staple\"\n"
            "expect-enabled \"Two Sided Printing:\"\n"
            "expect-item \"Two Sided Printing:\" \"DuplexNoTumble\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // 2 means that booklet layout is off; 1 means on.
    EXPECT_EQ(c()->bookletLayout, 2);
    EXPECT_EQ(c()->duplex, 2);
    EXPECT_EQ(c()->finishingOptions, kFinishingSingleStaple);
    // Ending the layout writes false over the old true and does not remove the key.
    EXPECT_FALSE(boolean("com.ondak.print.BookletLayout", &present));
    EXPECT_TRUE(present);
    // The user's long edge came back, and nothing is remembered any more.
    EXPECT_EQ(choice("Duplex"), "DuplexNoTumble");
    // The remembered value must go once it has been used, or a later end of booklet layout could
    // bring back an outdated choice.
    EXPECT_FALSE(ticket().hasItem(kBookletPreviousDuplexKey));
}

// Checks that two-sided printing is restored only when booklet layout was really on before, first
// with a dialog that changes nothing and then with three visits that turn it on, keep it and end
// it.
TEST_F(PaperOutputPanel, BookletLayoutEndingOffRestoresTheRememberedTwoSidedValueOnly)
{
    start(kFullFinisher);
    open();
    // Never on: two-sided stays as the user chose it.
    auto r = run("choose \"Two Sided Printing:\" \"None\"\n"
                 "choose @finishing \"Booklet Creation...\"\n"
                 "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // 1 is one-sided. Pressing OK with the layout off both before and after must not touch it.
    EXPECT_EQ(c()->duplex, 1);
    EXPECT_EQ(c()->finishingOptions, 0);
    EXPECT_EQ(choice("Duplex"), "None");

    // A fold turns booklet layout on; a second run without the fold keeps the
    // layout but takes the booklet finishing away; a third ends the layout
    // and gives the long edge back.
    r = run("choose \"Two Sided Printing:\" \"DuplexNoTumble\"\n"
            "choose @finishing \"Booklet Creation...\"\n"
            "click @fold\n"
            "click @ok\n"
            "choose @finishing \"Booklet Creation...\"\n"
            "click @foldNone\n"
            "click @layoutOn\n"
            "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(sync(0), 0);
    // The layout outlived the removal of the fold, so short edge printing stays in force.
    EXPECT_EQ(c()->bookletLayout, 1);
    EXPECT_EQ(choice("Duplex"), "DuplexTumble");
    // Both numbers are written as 0, so the ticket no longer asks for booklet finishing although
    // the layout is still on.
    EXPECT_EQ(number("com.ondak.print.FinishingOptions"), 0);
    EXPECT_EQ(number("com.ondak.print.FinishingBindValue"), 0);
    r = run("choose @finishing \"Booklet Creation...\"\n"
            "click @layoutNone\n"
            "click @ok\n"
            "expect-enabled \"Two Sided Printing:\"\n"
            "expect-item \"Two Sided Printing:\" \"DuplexNoTumble\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(choice("Duplex"), "DuplexNoTumble");
    // The panel's own key and the print system's key carry the same number, 2 for long edge.
    EXPECT_EQ(number("com.ondak.print.FinishingDuplex"), 2);
    EXPECT_EQ(number("com.apple.print.PrintSettings.PMDuplexing"), 2);
}

// The first visit types a value that is too large and cancels; the second enters valid values and
// confirms them.
TEST_F(PaperOutputPanel, BookletDialogRefusesGutterOutsideItsRangeAndCancelKeepsTheValues)
{
    start(kFullFinisher);
    open();
    // The upper limit is applied when the field loses focus, so the script moves to another field
    // before it looks: 300 becomes 216.
    auto r = run("choose @finishing \"Booklet Creation...\"\n"
                 "click @foldStaple\n"
                 "clear @gutter\n"
                 "type @gutter \"300\"\n"
                 "focus @creep\n"
                 "expect-text @gutter \"216\"\n"
                 "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // The fold button and the gutter were both changed in the dialog, yet after Cancel the context
    // still holds its earlier values, 1, 2 and 24.
    EXPECT_EQ(c()->fold, 1);
    EXPECT_EQ(c()->bookletLayout, 2);
    EXPECT_EQ(c()->gutter, 24);
    r = run("choose @finishing \"Booklet Creation...\"\n"
            "click @foldStaple\n"
            "clear @gutter\n"
            "type @gutter \"36\"\n"
            "clear @creep\n"
            "type @creep \"2.5\"\n"
            "check @drawOutlines\n"
            "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // 53 is the booklet fold with staple, as against 43 for the fold alone.
    EXPECT_EQ(c()->fold, 53);
    EXPECT_EQ(c()->gutter, 36);
    // Creep is held in tenths, so the typed 2.5 becomes 25.
    EXPECT_EQ(c()->creep, 25);
    EXPECT_EQ(c()->bookletDrawOutlines, 2);
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(number("com.ondak.print.Gutter"), 36);
    EXPECT_EQ(number("com.ondak.print.Creep"), 25);
    EXPECT_EQ(number("com.ondak.print.BookletDrawOutlines"), 2);
    EXPECT_EQ(choice("ODFold"), "BiFoldStaple");
    // Items are stored together with the client that set them, and the panel signs its own with
    // "O".
    EXPECT_EQ(ticket().getItemInfo("com.ondak.print.Gutter")->client, "O");
}

TEST_F(PaperOutputPanel, AnInsertDisablesTheBookletChoices)
{
    start(kFullFinisher);
    open();
    // One empty dictionary will do: that the list has an entry counts, not what the entry says. It
    // is added after open(), so the dialog has to look at the ticket when it comes up. The two
    // "none" buttons stay enabled so that a booklet setting can still be switched off.
    auto inserts = plist::Array::createMutable();
    inserts->append(plist::Dictionary::createMutable());
    ticket().setItem("com.ondak.print.SpecialPages.InsertList", inserts.get(), "O");
    const auto r = run("choose @finishing \"Booklet Creation...\"\n"
                       "expect-disabled @fold\n"
                       "expect-disabled @foldStaple\n"
                       "expect-disabled @layoutOn\n"
                       "expect-enabled @foldNone\n"
                       "expect-enabled @layoutNone\n"
                       "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
}

TEST_F(PaperOutputPanel, JobTypeDictionaryDefaultsAndSaveDisposition)
{
    // The panel is not opened here, so the defaults and the writing of the job type have to work
    // from initialization alone.
    start(kFullFinisher);
    EXPECT_EQ(c()->jobType, 1);
    EXPECT_EQ(c()->useJobName, 1);
    EXPECT_EQ(c()->usePublicFolder, 1);
    EXPECT_EQ(c()->saveDisposition, 1);
    ASSERT_TRUE(c()->savedJobName);
    EXPECT_EQ(c()->savedJobName->utf8(), "");
    const int64_t midnight = c()->delayedPrintTime;
    // A day has 86400 seconds, so a remainder of 0 means the default time falls exactly on
    // midnight.
    EXPECT_EQ(midnight % 86400, 0);
    ASSERT_EQ(sync(0), 0);
    const auto* d = plist::As<plist::Dictionary>(ticket().getItem("com.ondak.print.JobType"));
    ASSERT_NE(d, nullptr);
    // Only four keys are written for an ordinary job. The save disposition, although it is 1 in
    // the context, and the empty passcode are left out.
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"DelayedPrintTime", "JobType", "MediaType", "UseJobName"}));
    int64_t when = 0;
    // Read as 64 bits because seconds counted from 1904 passed the 32-bit signed limit of
    // 2147483647 early in 1972.
    ASSERT_TRUE(CFDictionaryGetNumber(d, "DelayedPrintTime", &when, plist::NumberKind::Int64));
    EXPECT_EQ(when, midnight);

    // Job type 3 is one for which the save disposition belongs in the ticket; with type 1 further
    // down it has to vanish again.
    c()->jobType = 3;
    c()->saveDisposition = 2;
    c()->passcode = plist::String::create("4711");
    c()->securedSavedJob = 1;
    ASSERT_EQ(sync(0), 0);
    d = plist::As<plist::Dictionary>(ticket().getItem("com.ondak.print.JobType"));
    int32_t n = 0;
    ASSERT_TRUE(GetCFIndexFromCFDictionary(d, "SaveDisposition", &n));
    EXPECT_EQ(n, 2);
    c()->jobType = 1;
    c()->passcode = nullptr;
    ASSERT_EQ(sync(0), 0);
    // Looked up anew after each sync, since the pointer belongs to the ticket and writing may have
    // replaced the dictionary behind it.
    d = plist::As<plist::Dictionary>(ticket().getItem("com.ondak.print.JobType"));
    EXPECT_EQ(d->get("SaveDisposition"), nullptr);
    // A passcode once set stays.
    ASSERT_NE(d->getAs<plist::String>("SecurePrintPassword"), nullptr);
    EXPECT_EQ(d->getAs<plist::String>("SecurePrintPassword")->utf8(), "4711");
    ASSERT_EQ(sync(1), 0);
    EXPECT_EQ(c()->securedSavedJob, 1u);
}

// Each choice must land in one of three fields and leave the other two at 1. As the cases run on
// the same context, every read also has to clear what the previous case set, for instance the dual
// value 10 before "SinglePortrait" is read.
TEST_F(PaperOutputPanel, StapleLocationReadsIntoItsFamily)
{
    start(kFullFinisher);
    struct Case {
        const char* choice;
        int32_t single, dual, multiple;
    } cases[] = {
        {"DualLandscape", 1, 10, 1}, {"SinglePortrait", 5, 1, 1}, {"MultipleStaples", 1, 1, 54}, {"None", 1, 1, 1}};
    for (const Case& k : cases) {
        PPDSetCurrentChoice(&ticket(), "StapleLocation", k.choice);
        ASSERT_EQ(sync(1), 0);
        EXPECT_EQ(c()->stapleSingle, k.single) << k.choice;
        EXPECT_EQ(c()->stapleDual, k.dual) << k.choice;
        EXPECT_EQ(c()->stapleMultiple, k.multiple) << k.choice;
        // Writes straight back to show that the value just read leads to the same keyword again.
        ASSERT_EQ(sync(0), 0);
        EXPECT_EQ(choice("StapleLocation"), k.choice);
    }
}

// Before the first opening a sync leaves all three two-sided entries out of the ticket, even
// though the context holds a value.
TEST_F(PaperOutputPanel, TwoSidedIsWrittenOnlyAfterTheFirstOpen)
{
    start(kFullFinisher);
    c()->duplex = 3;
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(ticket().getItem("com.ondak.print.FinishingDuplex"), nullptr);
    EXPECT_EQ(ticket().getItem("com.apple.print.PrintSettings.PMDuplexing"), nullptr);
    EXPECT_EQ(choice("Duplex"), "");
    open();
    // Set again so that the result does not depend on what opening does to the field.
    c()->duplex = 3;
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(number("com.ondak.print.FinishingDuplex"), 3);
    EXPECT_EQ(number("com.apple.print.PrintSettings.PMDuplexing"), 3);
    EXPECT_EQ(choice("Duplex"), "DuplexTumble");
}

// Takes the two conditions one at a time: first booklet off, then booklet on in an inactive view,
// and last both fulfilled. The gutter may appear only in the last case.
TEST_F(PaperOutputPanel, BookletKeysOnlyWhileTheViewIsActiveAndBookletIsOn)
{
    start(kFullFinisher);
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(ticket().getItem("com.ondak.print.Gutter"), nullptr); // booklet off
    c()->bookletLayout = 1;
    c()->gutter = 30;
    // A size other than "Off" has two effects in the ticket: the force flag becomes true, and the
    // number goes into the job's stock as "Size".
    c()->bookletNewSize = 2;
    window_->root()->setActive(false);
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(ticket().getItem("com.ondak.print.Gutter"), nullptr);
    window_->root()->setActive(true);
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(number("com.ondak.print.Gutter"), 30);
    EXPECT_TRUE(boolean("com.ondak.print.BookletForceNewSize"));
    const auto* stock = plist::As<plist::Dictionary>(ticket().getItem("com.ondak.print.JobLevelStock"));
    int32_t size = 0;
    ASSERT_TRUE(GetCFIndexFromCFDictionary(stock, "Size", &size));
    EXPECT_EQ(size, 2);
    // Every dialog starts with booklet layout off.
    ASSERT_EQ(interface_->vtable->Initialize(context_, nullptr, 0, reinterpret_cast<OndakViewRef>(window_->root()),
                                             session()),
              0);
    // The field was 1 just before, so a second Initialize on the same context must reset it.
    EXPECT_EQ(c()->bookletLayout, 2);
}

TEST_F(PaperOutputPanel, SubsetPagesAreNeitherReadNorWrittenWhileSubsetsAreOff)
{
    start(kFullFinisher);
    // 7 differs from the default of 1, so a value that was read by mistake would show.
    ticket().setItem("com.ondak.print.FinishingOffsetPagesPerSubset", plist::Number::createInt32(7).get(), "x");
    ASSERT_EQ(sync(1), 0);
    EXPECT_EQ(c()->pagesPerSubset, 1);
    // Removed first, otherwise the item put in by the test would look like one written by the
    // panel.
    ticket().removeItem("com.ondak.print.FinishingOffsetPagesPerSubset");
    ASSERT_EQ(sync(0), 0);
    EXPECT_EQ(ticket().getItem("com.ondak.print.FinishingOffsetPagesPerSubset"), nullptr);
}

// Option 1 adds nothing to the summary, while 2 and 3 both add the line with the separators'
// colour.
TEST_F(PaperOutputPanel, SeparatorsLineOnlyForBlankAndPrintedSeparators)
{
    start(kFullFinisher);
    open();
    for (int32_t option : {1, 2, 3}) {
        ASSERT_NE(c()->paperSummaryView, nullptr);
        // The text is set afresh in every round because the function under test appends to what is
        // there.
        UpdateSummaryTextView(c()->paperSummaryView, "- Letter");
        Stock separators;
        separators.setColor(2); // Blue
        ASSERT_EQ(AppendSeparatorSummary(c()->paperSummaryView, bundle_, option, &separators), 0);
        auto* text = toolkit::AsKind<toolkit::TextField>(c()->paperSummaryView);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), option == 1 ? "- Letter" : "- Letter\n- Separators: Blue") << option;
    }
    // Without a view there is nothing to append to, and the call reports a parameter error.
    EXPECT_EQ(AppendSeparatorSummary(nullptr, bundle_, 2, nullptr), -50);
}

TEST_F(PaperOutputPanel, PictureRules)
{
    // The rules are called directly on fields set by hand, so the panel is never opened and no
    // control has to exist.
    start(kFullFinisher);
    struct Case {
        int32_t printQuality;
        const char* picture;
    } qualities[] = {{201, "ImageOptions_ImgQual_Enhanced.gif"},
                     {200, "ImageOptions_ImgQual_Photo.gif"},
                     {2, "ImageOptions_ImgQual_Standard.gif"},
                     {8, "ImageOptions_ImgQual_FastColor.gif"},
                     {9, ""}};
    // A quality outside the known ones, such as 9, gives an empty name and not some default
    // picture.
    for (const Case& k : qualities) {
        c()->printQuality = k.printQuality;
        EXPECT_EQ(PaperOutputPictureName(c(), kPicturePrintQuality), k.picture) << k.printQuality;
    }
    c()->fold = 53;
    c()->bookletLayout = 2;
    EXPECT_EQ(PaperOutputPictureName(c(), kPictureFinishing), "OfficeFinishing_BKlt_Fold&Stple.gif");
    // The fold goes back to none so that staple and punch decide: 54 and 5 give the picture with
    // four staples and four holes.
    c()->fold = 1;
    c()->stapleMultiple = 54;
    c()->punch = 5;
    EXPECT_EQ(PaperOutputPictureName(c(), kPictureFinishing), "OfficeFinishing_4St&4Hp.gif");
    c()->bookletLayout = 1;
    EXPECT_EQ(PaperOutputPictureName(c(), kPictureDuplex), "2SidedPrinting_2Sided.gif");
    // The arguments are fold, layout and outlines. Fold 43 with the layout on and outlines at 2
    // gives the outlined picture, while with the layout off the outlines setting makes no
    // difference.
    EXPECT_STREQ(BookletCreationPictureName(43, 1, 2), "BookletCreation_Booklet-Fold-Outlines.gif");
    EXPECT_STREQ(BookletCreationPictureName(7, 2, 2), "BookletCreation_None.gif");
    // Every picture the rules can name is in the bundle's resources.
    for (const char* name : {"OfficeFinishing_BKlt_Fold&Stple.gif", "OfficeFinishing_4St&4Hp.gif",
                             "ProductionFinishing_ZFold_Half_Left.gif", "JobType_DelayPrint.gif",
                             "BookletCreation_Booklet-Fold-Staple-Outlines.gif", "2SidedPrinting_2SidedFlip.gif"})
        EXPECT_TRUE(fs::exists(Source(std::string("resources/OndakFeatures/") + name))) << name;
}

TEST_F(PaperOutputPanel, CloseDropsTheSummariesAndOpenMakesThemAgainWhereTheyWere)
{
    start(kFullFinisher);
    open();
    ASSERT_NE(c()->finishingSummaryView, nullptr);
    // Copied by value, since Close destroys the view it comes from.
    const toolkit::Rect frame = c()->finishingSummaryView->frame();
    toolkit::View* menuButton = c()->finishingButton;
    ASSERT_EQ(interface_->vtable->Close(context_), 0);
    EXPECT_EQ(c()->paperSummaryView, nullptr);
    EXPECT_EQ(c()->finishingSummaryView, nullptr);
    // Shows that the view has left the window and that the context has not merely dropped its
    // pointer.
    EXPECT_EQ(window_->findViewByName("finishingSummary"), nullptr);
    // Changed while the panel is closed, so the new summary must be built from the context and not
    // from the old text.
    c()->stapleSingle = 5;
    open();
    ASSERT_NE(c()->finishingSummaryView, nullptr);
    EXPECT_EQ(c()->finishingSummaryView->frame().x, frame.x);
    EXPECT_EQ(c()->finishingSummaryView->frame().y, frame.y);
    EXPECT_EQ(c()->finishingSummaryView->frame().width, frame.width);
    EXPECT_EQ(c()->finishingButton, menuButton); // the other controls stay
    // The stock menu keeps its own pointer to the summary, which has to follow to the new view or
    // it would refer to the destroyed one.
    EXPECT_EQ(c()->stockMenuData.summaryView, c()->paperSummaryView);
    auto* text = toolkit::AsKind<toolkit::TextField>(c()->finishingSummaryView);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "- 1 Staple\n- No Hole Punch\n- No Fold\n");
}

// Runs the same dialog function on two printers in one test and expects a different window for
// each: the plain one without fold buttons, then the one with finishing choices.
TEST_F(PaperOutputPanel, BookletOptionsWindowFollowsTheBookletFinisher)
{
    start(kStapleAndPunch, "examples/ppd/ondak-c4050-mfp.ppd");
    options_.bundle = bundle_;
    options_.fold = 43;
    options_.gutter = 10;
    auto r = run("options\n"
                 "expect-window \"BookletOptions\"\n"
                 "expect-title @layoutOn \"Booklet Layout\"\n"
                 "click @layoutOn\n"
                 "expect-enabled @gutter\n"
                 "expect-item @newSize \"Off\"\n"
                 "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(optionsStatus_, 0);
    EXPECT_EQ(options_.layout, 1);
    EXPECT_EQ(options_.fold, 43); // no fold buttons here: the fold stays
    // Leaving the new size at "Off" gives back the unset value and not a paper number.
    EXPECT_EQ(options_.newSize, kUnsetValue);
    EXPECT_EQ(options_.gutter, 10);
    interface_->vtable->Terminate(context_, 0);
    context_ = 0;
    // Destroyed here because start() builds the new printer before its assignment would drop the
    // old one, and the two must not overlap.
    printer_.reset();
    start(kFullFinisher);
    r = run("options\n"
            "expect-window \"BookletFinishingOptions\"\n"
            "click @foldNone\n"
            "expect-checked @layoutNone\n"
            "expect-disabled @creep\n"
            "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(optionsStatus_, -1);
    // The dialog already showed the layout as off, yet after Cancel the caller's value from the
    // first run is unchanged.
    EXPECT_EQ(options_.layout, 1);
}

TEST_F(PaperOutputPanel, NoSummaryLinesAndNullContexts)
{
    start(kFullFinisher);
    // The outputs begin with a made-up non-null value, so the checks prove that the call really
    // sets them to null. They are never released or followed.
    OndakValueRef titles = reinterpret_cast<OndakValueRef>(1), values = reinterpret_cast<OndakValueRef>(1);
    EXPECT_EQ(interface_->vtable->GetSummaryText(context_, &titles, &values), 0);
    EXPECT_EQ(titles, nullptr);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(interface_->vtable->Open(0), -9530);
    // Sync refuses a missing context and a missing session with the same code, which differs from
    // the one Open returns.
    EXPECT_EQ(interface_->vtable->Sync(0, session(), 1), -30879);
    EXPECT_EQ(interface_->vtable->Sync(context_, nullptr, 1), -30879);
}

} // namespace

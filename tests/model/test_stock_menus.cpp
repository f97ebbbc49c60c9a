// The stock menus, their command handling, the summary text and the icon
// layers, on a small PPD written for each test and the plug-in's own texts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/stock_menus.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/user_actions.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "tests/vocabulary/ppd_test_support.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/view_helpers.h"

namespace {

using toolkit::FourCC;
using toolkit::Menu;

std::string Header()
{
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Ondak\"\n*Product: \"(Test)\"\n*ModelName: \"Test\"\n"
           "*ShortNickName: \"Test\"\n*NickName: \"Test\"\n*PSVersion: \"(3010.000) 0\"\n";
}

// The Odd size has no counterpart among the stock sizes, so the expected menus skip it and hold
// only Letter and A4.
const char* const kSizes = "*OpenUI *PageSize/Paper Size: PickOne\n*DefaultPageSize: Letter\n"
                           "*PageSize Letter/Letter: \"\"\n*PageSize A4/A4: \"\"\n*PageSize Odd/Not Mapped: \"\"\n"
                           "*CloseUI: *PageSize\n";
// Two "Unspecified" colours: only the first goes for special pages.
const char* const kColors = "*OpenUI *MediaColor/Paper Color: PickOne\n*DefaultMediaColor: White\n"
                            "*MediaColor White/White: \"\"\n*MediaColor Unspecified/Any Color: \"\"\n"
                            "*MediaColor Blue/Blue: \"\"\n*MediaColor Clear/Clear: \"\"\n"
                            "*MediaColor Unspecified/Any Color Again: \"\"\n*CloseUI: *MediaColor\n";
// SystemDefault between two runs of "Unspecified", one of them doubled.
const char* const kTypes =
    "*OpenUI *MediaType/Paper Type: PickOne\n*DefaultMediaType: Standard\n"
    "*MediaType Standard/Plain: \"\"\n*MediaType Unspecified/Any Type: \"\"\n"
    "*MediaType SystemDefault/Printer Default: \"\"\n*MediaType Unspecified/Any Type 2: \"\"\n"
    "*MediaType Unspecified/Any Type 3: \"\"\n*MediaType Transparency/Transparency: \"\"\n"
    "*MediaType TabStock/Tab Stock: \"\"\n*MediaType Envelopes/Envelope: \"\"\n*CloseUI: *MediaType\n";

// Both choices are always listed and only the default changes, so what counts as installed is the
// default of the option, not its presence in the PPD.
std::string Inserter(bool installed)
{
    return std::string("*OpenGroup: InstallableOptions/Options Installed\n"
                       "*OpenUI *Option9/Post-Print Inserter: Boolean\n*DefaultOption9: ") +
           (installed ? "True" : "False") +
           "\n*Option9 True/Installed: \"\"\n*Option9 False/Not Installed: \"\"\n*CloseUI: *Option9\n"
           "*CloseGroup: InstallableOptions\n";
}

// Text and stored value of each item; separators as "-".
std::vector<std::pair<std::string, int64_t>> Items(const Menu& menu)
{
    std::vector<std::pair<std::string, int64_t>> items;
    // Menu items are numbered from 1, and separators take a number like the others. In these tests
    // 0 stands for an item that was not found.
    for (uint16_t i = 1; i <= menu.count(); ++i) {
        const toolkit::MenuItem* item = menu.item(i);
        items.emplace_back(item->separator ? "-" : item->text, item->separator ? 0 : item->storedValue);
    }
    return items;
}

using ItemList = std::vector<std::pair<std::string, int64_t>>;
constexpr int64_t kUnset = kUnsetValue;

class StockMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        // An ASSERT that fails in SetUp keeps gtest from running the test body, so the tests can
        // use bundle_ without a check.
        ASSERT_NE(bundle_, nullptr) << error;
    }
    // The dialog functions are set for the whole program, so a fake one left in place would answer
    // for the tests that follow.
    void TearDown() override { SetStockSelectionDialogs(nullptr, nullptr); }

    // Makes `ppd` the current printer's PPD and loads its installable
    // options as the shell does.
    void usePPD(const std::string& body)
    {
        // Destroys the old printer before the new one is built. With the assignment alone the
        // order would be reversed, and the old destructor would run while the new printer is
        // already current.
        printer_.reset();
        printer_ = std::make_unique<ppdtest::CurrentPrinter>(dir_.write("t.ppd", Header() + body));
        // Has to follow the line above, because it reads the PPD that is current at this moment. A
        // test that calls usePPD again gets the options of the new body.
        LoadInstallableOptions(PPDGetCurrent(), InstalledFeatures);
    }

    // Declared before printer_, so it is destroyed after it, and the directory with the PPD file
    // outlives the printer that uses it.
    ppdtest::TempDir dir_;
    std::unique_ptr<ppdtest::CurrentPrinter> printer_;
    bundle::Bundle* bundle_ = nullptr;
};

// ---- menus ------------------------------------------------------------------------

struct SubmenuCase {
    JobContext context;
    ItemList sizes, colors, types;
};

TEST_F(StockMenus, SubmenusFollowTheContext)
{
    usePPD(std::string(kSizes) + kColors + kTypes);
    // At job level the menus follow the PPD apart from the unmapped size, repeated choices
    // included. In the other two contexts the first Any Color is dropped and the job setting item
    // heads the colours. Of the types, the three with value 34 and Printer Default are dropped,
    // and the job setting item comes second, after Plain.
    const SubmenuCase cases[] = {
        {kJobContextJobLevel,
         {{"Letter", 1}, {"A4", 4}},
         {{"White", 1}, {"Any Color", 22}, {"Blue", 2}, {"Clear", 6}, {"Any Color Again", 22}},
         {{"Plain", 1},
          {"Any Type", 34},
          {"Printer Default", 23},
          {"Any Type 2", 34},
          {"Any Type 3", 34},
          {"Transparency", 2},
          {"Tab Stock", 24},
          {"Envelope", 8}}},
        {kJobContextCover,
         {{"Use Job Setting", kUnset}, {"Letter", 1}, {"A4", 4}},
         {{"Use Job Setting", kUnset}, {"White", 1}, {"Blue", 2}, {"Clear", 6}, {"Any Color Again", 22}},
         {{"Plain", 1}, {"Use Job Setting", kUnset}, {"Transparency", 2}, {"Tab Stock", 24}, {"Envelope", 8}}},
        {kJobContextException,
         {{"Use Job Setting", kUnset}, {"Letter", 1}, {"A4", 4}},
         {{"Use Job Setting", kUnset}, {"White", 1}, {"Blue", 2}, {"Clear", 6}, {"Any Color Again", 22}},
         {{"Plain", 1}, {"Use Job Setting", kUnset}, {"Transparency", 2}, {"Tab Stock", 24}, {"Envelope", 8}}},
    };
    for (const SubmenuCase& c : cases) {
        auto menu = Menu::create();
        // The three fills reuse this menu, so each must first remove what is there: the stale
        // item, then the sizes, then the colours.
        menu->appendItem("stale");
        ASSERT_EQ(PopulateStockSizeMenu(menu.get(), bundle_, c.context), 0);
        EXPECT_EQ(Items(*menu), c.sizes) << "context " << c.context;
        ASSERT_EQ(PopulateStockColorMenu(menu.get(), bundle_, c.context), 0);
        EXPECT_EQ(Items(*menu), c.colors) << "context " << c.context;
        ASSERT_EQ(PopulateStockTypeMenu(menu.get(), bundle_, c.context), 0);
        EXPECT_EQ(Items(*menu), c.types) << "context " << c.context;
        for (uint16_t i = 1; i <= menu->count(); ++i)
            EXPECT_EQ(menu->item(i)->command, kStockTypeCommand);
    }
    EXPECT_EQ(PopulateStockSizeMenu(nullptr, bundle_, kJobContextCover), -50);
}

TEST_F(StockMenus, APPDWithoutTheOptionsKeepsOnlyTheJobSettingItem)
{
    usePPD("*OpenUI *Duplex/Two-Sided: PickOne\n*DefaultDuplex: None\n*Duplex None/Off: \"\"\n*CloseUI: *Duplex\n");
    for (JobContext context : {kJobContextJobLevel, kJobContextInsert}) {
        // Without PPD choices the job level has nothing to show, while a special page can still
        // follow the job.
        const ItemList expected = context == kJobContextJobLevel ? ItemList{} : ItemList{{"Use Job Setting", kUnset}};
        auto menu = Menu::create();
        ppdtest::StderrCapture err;
        PopulateStockSizeMenu(menu.get(), bundle_, context);
        EXPECT_EQ(Items(*menu), expected);
        PopulateStockColorMenu(menu.get(), bundle_, context);
        EXPECT_EQ(Items(*menu), expected);
        PopulateStockTypeMenu(menu.get(), bundle_, context);
        EXPECT_EQ(Items(*menu), expected);
        // The capture is made anew for each context, so the message has to appear on both passes.
        EXPECT_NE(err.text().find("Expected PPD option not found: MediaType"), std::string::npos);
    }
}

struct StockMenuCase {
    JobContext context;
    bool inserterInstalled;
    std::vector<std::string> titles;
};

TEST_F(StockMenus, TheStockMenuOffersTheInserterOnlyToCoversAndInserts)
{
    // The first and the fourth row have the inserter installed and still do not offer it; the last
    // has the right context but no inserter. Both conditions must hold.
    const StockMenuCase cases[] = {
        {kJobContextJobLevel, true, {"Color", "Type", "-", "-"}},
        {kJobContextCover, true, {"Size", "Color", "Type", "-", "-", "Tray 6 (Inserter)"}},
        {kJobContextInsert, true, {"Size", "Color", "Type", "-", "-", "Tray 6 (Inserter)"}},
        {kJobContextException, true, {"Size", "Color", "Type", "-", "-"}},
        {kJobContextCover, false, {"Size", "Color", "Type", "-", "-"}},
    };
    for (const StockMenuCase& c : cases) {
        usePPD(std::string(kSizes) + kColors + kTypes + Inserter(c.inserterInstalled));
        auto menu = Menu::create();
        ASSERT_EQ(PopulateStockMenu(menu.get(), bundle_, c.context, nullptr), 0);
        std::vector<std::string> titles;
        for (const auto& item : Items(*menu))
            titles.push_back(item.first);
        EXPECT_EQ(titles, c.titles) << "context " << c.context << " inserter " << c.inserterInstalled;
        // Job level has no Size item, so Color and Type stand at 1 and 2 there and at 2 and 3
        // elsewhere; first is that shift.
        const uint16_t first = c.context == kJobContextJobLevel ? 0 : 1;
        if (first) {
            EXPECT_EQ(menu->item(1)->command, kStockSizeCommand);
            ASSERT_TRUE(menu->item(1)->submenu);
            // Use Job Setting, Letter and A4; the unmapped size is not counted.
            EXPECT_EQ(menu->item(1)->submenu->count(), 3);
        }
        // Unlike Size, the Color and Type items carry no command of their own; the items in their
        // submenus do.
        EXPECT_EQ(menu->item(first + 1)->command, 0u);
        ASSERT_TRUE(menu->item(first + 2)->submenu);
        EXPECT_EQ(menu->item(first + 2)->command, 0u);
        if (titles.back() == "Tray 6 (Inserter)") {
            EXPECT_EQ(menu->item(menu->count())->command, kStockSourceCommand);
            EXPECT_EQ(menu->item(menu->count())->storedValue, kStockSourcePostPrintInserter);
        }
    }
}

// ---- commands through a menu button ------------------------------------------------

class StockButton : public StockMenus {
protected:
    // The order matters: the PPD comes first because the menus are built from it, then data_ is
    // filled, and only then is the button initialised with it. Tests change stock_ after this,
    // since DefaultStock would overwrite their settings.
    void install(JobContext context)
    {
        usePPD(std::string(kSizes) + kColors + kTypes + Inserter(true) +
               "*CustomPageSize True: \"\"\n*ParamCustomPageSize Width: 1 points 252 907\n"
               "*ParamCustomPageSize Height: 2 points 360 1368\n");
        window_ = toolkit::Window::create("Test", {0, 0, 400, 300});
        auto button = toolkit::View::create(toolkit::ViewKind::MenuButton, {FourCC("Otst"), 1}, {10, 10, 120, 22});
        auto summary = toolkit::View::create(toolkit::ViewKind::TextView, {FourCC("Otst"), 2}, {10, 40, 200, 100});
        // The window takes ownership in addSubview, so the plain pointers are taken before the
        // move and are valid only while window_ lives.
        button_ = button.get();
        summary_ = summary.get();
        window_->root()->addSubview(std::move(button));
        window_->root()->addSubview(std::move(summary));
        SetupTextViewControl(summary_, 11);
        data_.bundle = bundle_;
        data_.stock = &stock_;
        data_.context = context;
        data_.summaryView = summary_;
        DefaultStock(stock_, context);
        ASSERT_EQ(InitializeStockMenuButton(button_, &data_), 0);
        // What the hosting dialog sees after the stock handler.
        host_.install(window_->root(), {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                      [this](toolkit::Event& e) {
                          // The button lies below the root, so a command arrives here only if the
                          // stock handler lets it travel on.
                          seen_.push_back(e.command.id);
                          return 0;
                      });
    }
    // Chooses the item whose stored value is `value` in submenu `title`.
    void choose(const std::string& title, int64_t value)
    {
        // Looks items up by title and stored value, not by position, and drives the button as a
        // user would, so the event passes through the installed handlers. Submenu position 0 means
        // the menu offers no such value.
        Menu* menu = data_.menu;
        const uint16_t index = menu->findItemByKeyOrText(title);
        ASSERT_NE(index, 0) << title;
        const uint16_t sub = menu->item(index)->submenu->findItemByStoredValue(value);
        ASSERT_NE(sub, 0) << title << " " << value;
        ASSERT_EQ(toolkit::UserChooseSubmenuItem(button_, {index, sub}), 0);
    }
    std::string summary() const { return AsKindText(); }
    std::string AsKindText() const
    {
        // If the view has another kind, the text returned here makes the comparison fail with a
        // readable message instead of dereferencing null.
        auto* text = toolkit::AsKind<toolkit::TextView>(summary_);
        return text ? text->text() : std::string("(no text view)");
    }

    // Members are destroyed in reverse order, so host_ with its handler goes before the window it
    // is installed on.
    std::unique_ptr<toolkit::Window> window_;
    toolkit::View* button_ = nullptr;
    toolkit::View* summary_ = nullptr;
    Stock stock_;
    _StockMenuCommandEventHandlerData data_;
    toolkit::ScopedEventHandler host_;
    std::vector<toolkit::FourCharCode> seen_;
};

TEST_F(StockButton, EachChoiceEditsTheStockAndReachesTheHost)
{
    install(kJobContextCover);
    // A stock that is only a name: picking a colour from the menu has to drop both the name and
    // the name-only flag, or the summary would go on showing the name.
    stock_.setCustomName("Board paper");
    stock_.setCustomNameOnly(true);
    choose("Color", 2);
    EXPECT_EQ(stock_.color(), 2);
    EXPECT_EQ(stock_.customName()->utf8(), "");
    EXPECT_FALSE(stock_.customNameOnly());
    EXPECT_EQ(summary(), "- Blue");

    // The inserter: only the inserter line, whatever else the stock holds.
    const uint16_t inserter = data_.menu->findItemByCommand(kStockSourceCommand);
    ASSERT_NE(inserter, 0);
    // The inserter is an item of the menu itself, not of a submenu, so choose() cannot reach it.
    ASSERT_EQ(toolkit::UserChooseMenuItem(button_, inserter), 0);
    EXPECT_EQ(stock_.source(), kStockSourcePostPrintInserter);
    EXPECT_EQ(summary(), "- Tray 6 (Inserter)");

    // A colour after the inserter takes the stock off the inserter again.
    choose("Color", 6);
    EXPECT_EQ(stock_.source(), kUnsetValue);
    choose("Type", 2);
    EXPECT_EQ(stock_.type(), 2);
    EXPECT_EQ(stock_.color(), 6);
    choose("Size", 4);
    EXPECT_EQ(stock_.size(), 4);
    EXPECT_EQ(summary(), "- A4\n- Clear\n- Transparency");
    choose("Type", kUnsetValue);
    EXPECT_EQ(stock_.type(), kUnsetValue);

    // One entry for each of the six menu choices, in their order. A missing one would mean that a
    // handler kept the command from the host.
    const std::vector<toolkit::FourCharCode> expected = {kStockColorCommand, kStockSourceCommand, kStockColorCommand,
                                                         kStockTypeCommand,  kStockSizeCommand,   kStockTypeCommand};
    EXPECT_EQ(seen_, expected);

    // Finalising removes every handler: choices no longer edit the stock.
    ASSERT_EQ(FinalizeStockMenuButton(&data_), 0);
    EXPECT_TRUE(data_.handlers.empty());
    // The menu stays attached after finalising and the choice can still be made; only its effect
    // is gone, so the colour stays at 6.
    choose("Color", 2);
    EXPECT_EQ(stock_.color(), 6);
}

// The fake dialog is a plain function; what it answers and saw lives here.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
int32_t gDialogAnswer = 2;
int32_t gDialogWidth = 0, gDialogLength = 0;
int32_t gDialogCalls = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
int32_t AnswerCustomSize(bundle::Bundle*, int32_t* result, int32_t* width, int32_t* length)
{
    ++gDialogCalls;
    // Width and length go both ways. They are noted before being overwritten, so the test sees the
    // size the dialog was opened with.
    gDialogWidth = *width;
    gDialogLength = *length;
    *result = gDialogAnswer;
    if (gDialogAnswer == 1) {
        *width = 15000;
        *length = 20000;
    }
    return 0;
}

TEST_F(StockButton, TheCustomSizeClearsTheNameEvenWhenCancelled)
{
    install(kJobContextInsert);
    const uint16_t sizes = data_.menu->findItemByKeyOrText("Size");
    ASSERT_NE(data_.menu->item(sizes)->submenu->findItemByStoredValue(kStockSizeCustom), 0)
        << "libcups offers the custom size of a PPD with custom page sizes";
    SetStockSelectionDialogs(&AnswerCustomSize, nullptr);
    stock_.setSize(4);
    stock_.setCustomName("Named");
    gDialogAnswer = 2;
    choose("Size", kStockSizeCustom);
    EXPECT_EQ(gDialogCalls, 1);
    // The stock has the named size 4 and no dimensions of its own, so the dialog is opened with
    // unset values.
    EXPECT_EQ(gDialogWidth, kUnsetValue);
    EXPECT_EQ(stock_.size(), 4);
    EXPECT_EQ(stock_.customName()->utf8(), "");

    gDialogAnswer = 1;
    choose("Size", kStockSizeCustom);
    EXPECT_EQ(stock_.size(), kStockSizeCustom);
    EXPECT_EQ(stock_.width(), 15000);
    EXPECT_EQ(stock_.length(), 20000);
    // The next run starts from the stock's own size.
    choose("Size", kStockSizeCustom);
    EXPECT_EQ(gDialogWidth, 15000);
    EXPECT_EQ(gDialogLength, 20000);
}

TEST_F(StockButton, InstallingAgainReplacesTheHandlers)
{
    install(kJobContextJobLevel);
    // Installs on the same data without finalising first. A leftover handler from the first call
    // would survive the single Finalize below, and the colour would then change to 6.
    ASSERT_EQ(InitializeStockMenuButton(button_, &data_), 0);
    choose("Color", 2);
    EXPECT_EQ(stock_.color(), 2);
    // Nothing of the first installation is left behind once finalised.
    ASSERT_EQ(FinalizeStockMenuButton(&data_), 0);
    choose("Color", 6);
    EXPECT_EQ(stock_.color(), 2);
}

TEST_F(StockButton, TheHandlerNeverConsumesACommand)
{
    install(kJobContextJobLevel);
    // One command the handler acts on and one it does not know; both must come back as not
    // handled, because that is what lets them reach the dialog. The handler is called directly,
    // since a choice through the button would hide its result.
    for (toolkit::FourCharCode command : {kStockDefaultCommand, FourCC("Oxyz")}) {
        toolkit::Event e(toolkit::kEventClassCommand, toolkit::kEventCommandProcess);
        e.command.id = command;
        EXPECT_EQ(StockMenuCommandEventHandler(e, &data_), toolkit::kEventNotHandledErr);
    }
    // Only commands have to travel on; the event that enables menu items is answered with 0.
    toolkit::Event enable(toolkit::kEventClassMenu, toolkit::kEventMenuEnableItems);
    EXPECT_EQ(StockMenuCommandEventHandler(enable, &data_), 0);
    // 'Sdef' gives the job's default paper.
    EXPECT_EQ(stock_.size(), kStockSizeLetter);
    EXPECT_EQ(stock_.color(), kStockColorWhite);
    EXPECT_EQ(stock_.type(), kStockTypeStandard);
}

TEST_F(StockButton, ASizeOnlyPopupOffersSizesAndEditsTheSize)
{
    install(kJobContextCover);
    auto popup = toolkit::View::create(toolkit::ViewKind::PopupButton, {FourCC("Otst"), 3}, {10, 150, 120, 22});
    toolkit::View* raw = popup.get();
    window_->root()->addSubview(std::move(popup));
    _StockMenuCommandEventHandlerData sizes;
    sizes.bundle = bundle_;
    sizes.stock = &stock_;
    sizes.context = kJobContextCover;
    sizes.summaryView = summary_;
    ASSERT_EQ(InitializeStockSizeMenuButton(raw, &sizes), 0);
    // Custom comes from the custom page size lines that install adds; without them the list has
    // three items.
    const ItemList expected = {{"Use Job Setting", kUnset}, {"Letter", 1}, {"A4", 4}, {"Custom", 75}};
    EXPECT_EQ(Items(*sizes.menu), expected);
    EXPECT_EQ(raw->maximum(), 4);
    ASSERT_EQ(toolkit::UserChooseMenuItem(raw, 3), 0);
    EXPECT_EQ(stock_.size(), 4);
    EXPECT_EQ(summary(), "- A4");
    EXPECT_EQ(FinalizeStockSizeMenuButton(&sizes), 0);
    // Item 2 is Letter with value 1. The size staying at 4 shows that the handler is gone.
    ASSERT_EQ(toolkit::UserChooseMenuItem(raw, 2), 0);
    EXPECT_EQ(stock_.size(), 4);
    EXPECT_EQ(InitializeStockSizeMenuButton(raw, nullptr), -50);
}

// ---- summary -----------------------------------------------------------------------

struct SummaryCase {
    const char* name;
    JobContext context;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // starts from a fresh stock.
    void (*make)(Stock&);
    const char* expected;
};

TEST_F(StockMenus, SummaryLines)
{
    usePPD(std::string(kSizes) + kColors + kTypes + Inserter(true));
    const SummaryCase cases[] = {
        {"job Letter White Standard", kJobContextJobLevel, [](Stock& s) { DefaultStock(s, kJobContextJobLevel); },
         "- White|- Plain"},
        {"special all unset", kJobContextCover, [](Stock& s) { DefaultStock(s, kJobContextCover); }, ""},
        {"inserter hides the rest", kJobContextCover,
         [](Stock& s) {
             s.setSize(1);
             s.setColor(2);
             s.setCustomName("Name");
             s.setSource(10);
         },
         "- Tray 6 (Inserter)"},
        // A tray keeps what else was chosen for the paper (this PPD names no
        // trays, so there is no tray line).
        {"a tray keeps the paper's attributes", kJobContextCover,
         [](Stock& s) {
             s.setColor(2);
             s.setSource(3);
         },
         "- Blue"},
        {"name only", kJobContextInsert,
         [](Stock& s) {
             s.setSize(1);
             s.setCustomName("Board");
             // With the flag set the size is left out, although Letter is in the PPD; the next
             // row, without the flag, lists the attributes after the name.
             s.setCustomNameOnly(true);
         },
         "Name: Board"},
        {"name then attributes", kJobContextInsert,
         [](Stock& s) {
             DefaultStock(s, kJobContextInsert);
             s.setCustomName("Board");
             s.setSize(4);
             s.setColor(2);
         },
         "Name: Board|- A4|- Blue"},
        {"custom colour", kJobContextJobLevel,
         [](Stock& s) {
             DefaultStock(s, kJobContextJobLevel);
             // Colour 10 takes its text from the custom colour and gets a Color: label in place of
             // the dash.
             s.setColor(10);
             s.setCustomColor("Sea");
         },
         "Color: Sea|- Plain"},
        {"ordered with modulus", kJobContextException,
         [](Stock& s) {
             DefaultStock(s, kJobContextException);
             s.setType(6);
             s.setCustomType("Coloured sets");
             // The modulus is added in parentheses after the name of the type; the next row leaves
             // it unset and gets the name alone.
             s.setModulus(5);
         },
         "- Coloured sets (5)"},
        {"ordered without modulus", kJobContextException,
         [](Stock& s) {
             DefaultStock(s, kJobContextException);
             s.setType(6);
             s.setCustomType("Coloured sets");
         },
         "- Coloured sets"},
        {"pre-cut tab", kJobContextException,
         [](Stock& s) {
             DefaultStock(s, kJobContextException);
             // The PPD of this test lists no pre-cut tab, so the text cannot come from its paper
             // types.
             s.setType(4);
             s.setModulus(3);
         },
         "- Pre-Cut Tab (3)"},
        {"tab stock with modulus", kJobContextException,
         [](Stock& s) {
             DefaultStock(s, kJobContextException);
             s.setType(24);
             s.setModulus(5);
         },
         "- Tab Stock (5)"},
        {"tab stock without modulus", kJobContextException,
         [](Stock& s) {
             DefaultStock(s, kJobContextException);
             s.setType(24);
             // 0 counts as no modulus, so no "(0)" is appended.
             s.setModulus(0);
         },
         "- Tab Stock"},
        {"custom type", kJobContextException,
         [](Stock& s) {
             DefaultStock(s, kJobContextException);
             s.setType(7);
             s.setCustomType("Vellum");
         },
         "- Vellum"},
        {"size ignored at job level, unknown choice left out", kJobContextJobLevel,
         [](Stock& s) {
             DefaultStock(s, kJobContextJobLevel);
             s.setSize(4);
             // 13 is a colour this PPD does not list. It gives no line at all, and size 4 gives
             // none because of the context, so only the type remains.
             s.setColor(13);
         },
         "- Plain"},
    };
    for (const SummaryCase& c : cases) {
        Stock stock;
        c.make(stock);
        plist::Ref<plist::String> text = GenerateStockSummary(bundle_, c.context, &stock, "|");
        // A stock with nothing set gives an empty string, not null; a missing stock gives null, as
        // checked after the loop.
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->utf8(), c.expected) << c.name;
    }
    EXPECT_FALSE(GenerateStockSummary(bundle_, kJobContextJobLevel, nullptr, "\n"));
}

TEST_F(StockMenus, TheSummaryViewShowsWhatAnEmptySummaryMeans)
{
    usePPD(std::string(kSizes) + kColors + kTypes);
    auto view = toolkit::View::create(toolkit::ViewKind::TextView, {}, {0, 0, 200, 80});
    SetupTextViewControl(view.get(), 11);
    auto text = [&] { return toolkit::AsKind<toolkit::TextView>(view.get())->text(); };
    Stock stock;
    DefaultStock(stock, kJobContextCover);
    // The same empty summary is worded by context: special pages fall back to the job, the job
    // falls back to the printer.
    ASSERT_EQ(ShowStockSummary(bundle_, view.get(), &stock, kJobContextCover), 0);
    EXPECT_EQ(text(), "Use Job Setting");
    Stock unset(nullptr); // colour and type unset at the job level
    ASSERT_EQ(ShowStockSummary(bundle_, view.get(), &unset, kJobContextJobLevel), 0);
    EXPECT_EQ(text(), "Printer Default");
    DefaultStock(stock, kJobContextJobLevel);
    ASSERT_EQ(ShowStockSummary(bundle_, view.get(), &stock, kJobContextJobLevel), 0);
    EXPECT_EQ(text(), "- White\n- Plain");
    // No stock clears the view, whereas an unset stock fills it with words. A missing bundle or
    // view, by contrast, is an error.
    ASSERT_EQ(ShowStockSummary(bundle_, view.get(), nullptr, kJobContextJobLevel), 0);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(ShowStockSummary(nullptr, view.get(), &stock, kJobContextJobLevel), -50);
    EXPECT_EQ(ShowStockSummary(bundle_, nullptr, &stock, kJobContextJobLevel), -50);
}

// ---- icon ----------------------------------------------------------------------------

struct IconCase {
    int32_t type, color, punched;
    // The paper image comes first and its overlays follow in the order of the list.
    std::vector<std::string> names;
};

TEST(StockIcon, LayersFollowTypeColourAndPunching)
{
    // Some rows show special handling: a clear transparency has no gloss overlay while a blue one
    // has; an envelope has its own punch overlay; type 11 looks punched without the attribute;
    // colours 10 and 14 use the white image. In the type 25 row the punch overlay stands between
    // the two overlays of the type itself.
    const IconCase cases[] = {
        {8, 5, 2, {"Paper_Envelope-Pink.gif", "Paper_Overlay-HolePunchedEnvelope.gif"}},
        {2, 6, kUnsetValue, {"Paper_Plain-Clear.gif"}},
        {2, 2, kUnsetValue, {"Paper_Plain-Blue.gif", "Paper_Overlay-LightweightGloss.gif"}},
        {1, 1, kUnsetValue, {"Paper_Plain-White.gif"}},
        {kUnsetValue, kUnsetValue, kUnsetValue, {"Paper_Plain-White.gif"}},
        {10, 10, kUnsetValue, {"Paper_Plain-White.gif", "Paper_Overlay-Recycled.gif"}},
        {11, 3, kUnsetValue, {"Paper_Plain-Yellow.gif", "Paper_Overlay-HolePunched.gif"}},
        {25,
         11,
         2,
         {"Paper_Plain-Ivory.gif", "Paper_Overlay-Labels.gif", "Paper_Overlay-HolePunched.gif",
          "Paper_Overlay-LablesHeavyweight.gif"}},
        {9, 12, kUnsetValue, {"Paper_Plain-Gray.gif", "Paper_Overlay-Labels.gif"}},
        {5, 13, kUnsetValue, {"Paper_FullCutTab-Orange.gif"}},
        {24, 7, kUnsetValue, {"Paper_Pre-CutTab-Buff.gif"}},
        {33, 8, kUnsetValue, {"Paper_Pre-CutTab-Goldenrod.gif"}},
        {4, 9, kUnsetValue, {"Paper_Pre-CutTab-Red.gif"}},
        {26, 4, kUnsetValue, {"Paper_Reloaded-Green.gif", "Paper_Overlay-HeavyweightReloaded.gif"}},
        {30, 1, kUnsetValue, {"Paper_Reloaded-White.gif", "Paper_Overlay-LightweightGlossReloaded.gif"}},
        {32, 1, kUnsetValue, {"Paper_Reloaded-White.gif", "Paper_Overlay-HeavyweightGlossReloaded.gif"}},
        {37, 1, kUnsetValue, {"Paper_Plain-White.gif", "Paper_Overlay-HeavyweightGloss.gif"}},
        {15, 1, kUnsetValue, {"Paper_Plain-White.gif", "Paper_Overlay-Custom1.gif"}},
        {21, 1, kUnsetValue, {"Paper_Plain-White.gif", "Paper_Overlay-Custom7.gif"}},
        {45, 2, kUnsetValue, {"Paper_Plain-Blue.gif", "Paper_Overlay-Archival.gif", "Paper_Overlay-Heavyweight.gif"}},
        {40, 14, kUnsetValue, {"Paper_Plain-White.gif", "Paper_Overlay-RoughSurface.gif"}},
        {13, 1, kUnsetValue, {"Paper_Plain-White.gif"}},
    };
    for (const IconCase& c : cases) {
        Stock stock;
        stock.setType(c.type);
        stock.setColor(c.color); // after the type, so a transparency keeps the colour asked for
        stock.setPunched(c.punched);
        EXPECT_EQ(StockIconImageNames(stock), c.names) << "type " << c.type << " colour " << c.color;
    }
}

} // namespace

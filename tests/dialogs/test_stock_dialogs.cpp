// The stock selection dialogs driven by scripts in-process, as a user would,
// on the example printer's PPD (or none); their arithmetic as tables; the
// separators in the ticket.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/spin_control.h"
#include "model/stock_menus.h"
#include "dialogs/stock_dialogs.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "platform/system/locale.h"
#include "platform/toolkit/script.h"
#include "platform/system/services.h"
#include "tests/vocabulary/ppd_test_support.h"
#include "vocabulary/images.h"

namespace {

// ---- arithmetic -----------------------------------------------------------------

struct ConversionCase {
    // The size as the dialog's callers hold it: 21590 is 215.90 mm, or 8.5 inches.
    int32_t hundredthsMillimetre;
    int32_t units;
    // The field's value without its decimal point: 850 stands for 8.50 inches, 2100 for 210.0 mm.
    int32_t shown;
    // What converting the shown value gives, which differs from the input when digits were dropped
    // on the way.
    int32_t back;
};

TEST(CustomSizeArithmetic, ShownValuesAndBack)
{
    const ConversionCase cases[] = {
        {21590, kCustomSizeUnitsInches, 850, 21590},  // Letter width: 8.50 in
        {27940, kCustomSizeUnitsInches, 1100, 27940}, // 11.00 in
        {21000, kCustomSizeUnitsInches, 826, 20980},  // A4 width: 826.77 rounds, /10 truncates
        {21000, kCustomSizeUnitsMillimetres, 2100, 21000},
        {29749, kCustomSizeUnitsMillimetres, 2974, 29740}, // tenths of a millimetre truncate
        {0, kCustomSizeUnitsInches, 0, 0},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(CustomSizeFromHundredthsMillimetre(c.hundredthsMillimetre, c.units), c.shown)
            << c.hundredthsMillimetre << " in unit " << c.units;
        // Starts from the shown value, not from the original. A4 width in inches is shown as 826,
        // and 826 x 25.4 = 20980.4 gives 20980, so a trip through inches loses 0.2 mm.
        EXPECT_EQ(CustomSizeToHundredthsMillimetre(c.shown, c.units), c.back) << c.shown << " in unit " << c.units;
    }
}

TEST(CustomSizeArithmetic, UnitChangesAndLimits)
{
    // Both sides are field values here. 850 x 2.54 = 2159, and 2100 / 2.54 = 826.77 rounds to 827,
    // whereas the same width converted from hundredths of a millimetre is shown as 826.
    struct Case {
        int32_t value, from, to, expected;
    } const cases[] = {
        {850, kCustomSizeUnitsInches, kCustomSizeUnitsMillimetres, 2159},
        {2159, kCustomSizeUnitsMillimetres, kCustomSizeUnitsInches, 850},
        {2100, kCustomSizeUnitsMillimetres, kCustomSizeUnitsInches, 827},
        {850, kCustomSizeUnitsInches, kCustomSizeUnitsInches, 850},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomSizeConvertUnits(c.value, c.from, c.to), c.expected) << c.value;
    // PPD limits come in points, 72 to the inch, and are rounded to the nearest field value: 907 /
    // 72 = 12.597 inches gives 1260, and the same limit in millimetres is 319.97, giving 3200.
    struct Limit {
        float points;
        int32_t units, expected;
    } const limits[] = {
        {432, kCustomSizeUnitsInches, 600},       {864, kCustomSizeUnitsInches, 1200},
        {432, kCustomSizeUnitsMillimetres, 1524}, {907, kCustomSizeUnitsInches, 1260},
        {907, kCustomSizeUnitsMillimetres, 3200}, {252, kCustomSizeUnitsMillimetres, 889},
    };
    for (const Limit& l : limits)
        EXPECT_EQ(CustomSizeLimitFromPoints(l.points, l.units), l.expected) << l.points;
}

// ---- dialogs ---------------------------------------------------------------------

class StockDialogs : public ::testing::Test {
protected:
    // Prepares the bundle and images but no printer, so a test that needs PPD limits or choices
    // calls usePPD before run.
    void SetUp() override
    {
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        images_ = CreateImageLoader(bundle_->resourcesPath());
        // Help pages are recorded instead of opened. The lambda holds this fixture's address,
        // which is why TearDown must remove it.
        toolkit::SetURLOpener([this](const std::string& url) {
            opened_.push_back(url);
            return 0;
        });
        // 0 means that no unit has been chosen yet, so the custom size dialog picks one from the
        // locale.
        gCurrentUnits = 0;
    }
    // The URL opener, the locale and the unit are process-wide, so they are put back for the tests
    // that follow.
    void TearDown() override
    {
        toolkit::SetURLOpener({});
        toolkit::SetCurrentLocale("");
        ForgetSpinControlLocaleForTesting();
        gCurrentUnits = 0;
    }
    // Keeps the printer current until the fixture is destroyed or another path is given.
    void usePPD(const std::string& path) { printer_ = std::make_unique<ppdtest::CurrentPrinter>(path); }

    // "custom" runs the custom size dialog on width_/length_, "advanced" the
    // advanced selection on stock_ in context_, "separators" the separators
    // dialog on option_ and stock_.
    toolkit::ScriptResult run(const std::string& script, const std::string& locale = "en_US")
    {
        toolkit::SetCurrentLocale(locale);
        // Follows the locale change, so that spin controls take up the new decimal separator
        // instead of one remembered from an earlier run.
        ForgetSpinControlLocaleForTesting();
        toolkit::ScriptHost host;
        // Called for script commands such as the opening word of each script. The dialog runs
        // modally inside this call, and the script lines after that word act on it while it is
        // open.
        host.command = [this](const toolkit::ScriptCommand& c, std::string*) -> int32_t {
            // Cleared for each dialog, so a result left by an earlier run in the same test cannot
            // pass for a new one.
            result_ = 0;
            if (c.name == "custom")
                status_ = RunModalCustomStockSizeDialog(bundle_, &result_, &width_, &length_);
            else if (c.name == "advanced")
                status_ = RunModalAdvancedStockSelection(bundle_, 0, context_, true, &stock_, &result_);
            else if (c.name == "separators")
                status_ = RunModalSeparatorsDialog(bundle_, &option_, &stock_, &result_);
            else
                return toolkit::kScriptUnknownCommand;
            // Tells the script only that the command was known; what the dialog itself returned is
            // kept in status_.
            return 0;
        };
        return toolkit::RunScript(script, host);
    }

    bundle::Bundle* bundle_ = nullptr;
    std::unique_ptr<ImageLoader> images_;
    std::unique_ptr<ppdtest::CurrentPrinter> printer_;
    std::vector<std::string> opened_;
    // Unset means that there is no size yet, and the dialog then starts from the locale's usual
    // paper. The values carry over between runs within one test.
    int32_t width_ = kUnsetValue, length_ = kUnsetValue;
    int32_t result_ = 0, status_ = -1;
    // Decides which controls the advanced dialog offers, so a test changes it before calling run.
    JobContext context_ = kJobContextJobLevel;
    int32_t option_ = kSeparatorOptionNone;
    Stock stock_;
};

// With no size and no unit given, the US locale alone produces Letter in inches. OK reports 1,
// writes the size in hundredths of a millimetre and stores the unit for later runs.
TEST_F(StockDialogs, CustomSizeOpensAsLetterInTheUSAndReturnsIt)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    const auto r = run("custom\n"
                       "expect-window \"Custom Size Setup\"\n"
                       "expect-text @width \"8.50\"\n"
                       "expect-text @length \"11.00\"\n"
                       "expect-text @widthUnits \"Inches\"\n"
                       "expect-value @units 1\n"
                       "click @ok\n"
                       "expect-no-window \"Custom Size Setup\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(width_, 21590);
    EXPECT_EQ(length_, 27940);
    EXPECT_EQ(gCurrentUnits, kCustomSizeUnitsInches);
}

TEST_F(StockDialogs, MillimetresConvertTheShownValuesAndStayForTheNextRun)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    auto r = run("custom\n"
                 "click @millimeters\n"
                 "expect-text @width \"215.9\"\n"
                 "expect-text @length \"279.4\"\n"
                 "expect-text @lengthUnits \"Millimeters\"\n"
                 "clear @width\n"
                 "type @width \"200.5\"\n"
                 "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(width_, 20050);
    EXPECT_EQ(length_, 27940);
    // The next run opens in millimetres although the locale is the US's.
    r = run("custom\n"
            "expect-value @units 2\n"
            "expect-text @width \"200.5\"\n"
            "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // The second run is cancelled, so the width confirmed in the first one must survive.
    EXPECT_EQ(result_, 2);
    EXPECT_EQ(width_, 20050);
}

// OK checks the limits before it closes the dialog. The offending field is set to the limit it
// passed, not to its former 8.50, and the valid length stays. Cancelling afterwards must still
// leave the caller's original size.
TEST_F(StockDialogs, ASizeBeyondThePrintersLimitsIsRefusedAndTheDialogStaysOpen)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    width_ = 21590;
    length_ = 27940;
    const auto r = run("custom\n"
                       "clear @width\n"
                       "type @width \"13.00\"\n" // the PPD allows 907 points, 12.60 in
                       "click @ok\n"
                       "expect-window \"Alert\"\n"
                       "expect-text @title \"The paper size is not valid.\"\n"
                       "answer \"OK\"\n"
                       "expect-window \"Custom Size Setup\"\n"
                       "expect-text @width \"12.60\"\n"
                       "expect-text @length \"11.00\"\n"
                       "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 2);
    EXPECT_EQ(width_, 21590);
    EXPECT_EQ(length_, 27940);
}

// The filter rejects letters with a beep, which leaves the field empty. An empty field is no valid
// size either, so OK raises the alert and fills in the minimum. The caller's length stays unset
// because the dialog ends with Cancel.
TEST_F(StockDialogs, LettersNeverReachTheSize)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    const auto r = run("custom\n"
                       "clear @length\n"
                       "type @length \"ab\"\n"
                       "expect-beep\n"
                       "expect-text @length \"\"\n"
                       "click @ok\n"
                       "expect-window \"Alert\"\n"
                       "answer \"OK\"\n"
                       "expect-text @length \"5.00\"\n" // put back to the least the PPD allows
                       "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 2);
    EXPECT_EQ(length_, kUnsetValue);
}

// No printer is set here, so the built-in limits apply. The arrow stops at 6.00 with a beep
// however many presses remain, and a typed 12.01 is refused and set to 12.00. The second OK
// accepts the corrected fields: 600 gives 15240 and 1200 gives 30480.
TEST_F(StockDialogs, WithoutAPPDTheLimitsAreSixToTwelveInches)
{
    const auto r = run("custom\n"
                       "arrow @widthArrows down 300\n"
                       "expect-text @width \"6.00\"\n"
                       "expect-beep\n"
                       "clear @length\n"
                       "type @length \"12.01\"\n"
                       "click @ok\n"
                       "expect-window \"Alert\"\n"
                       "answer \"OK\"\n"
                       "expect-text @length \"12.00\"\n"
                       "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(width_, 15240);
    EXPECT_EQ(length_, 30480);
}

// The preset unit wins over the German locale at first: 15000 is 5.9055 inches, shown as 5,90 with
// the locale's comma. Defaults then drops both size and unit in favour of A4 in millimetres. Help
// leaves the dialog open, so the OK that follows still returns 21000 by 29700.
TEST_F(StockDialogs, DefaultsFollowTheLocaleAndHelpOpensItsPage)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    width_ = 15000;
    length_ = 20000;
    gCurrentUnits = kCustomSizeUnitsInches;
    const auto r = run("custom\n"
                       "expect-text @width \"5,90\"\n"
                       "click @defaults\n"
                       "expect-value @units 2\n"
                       "expect-text @width \"210,0\"\n"
                       "expect-text @length \"297,0\"\n"
                       "click @help\n"
                       "click @ok\n",
                       "de_DE");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(width_, 21000);
    EXPECT_EQ(length_, 29700);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_NE(opened_[0].find("Paper_Output/Paper/idh_other_paper_type.htm"), std::string::npos) << opened_[0];
}

// Null output pointers are refused with -50 before a window opens, which is why no script is
// needed to close one.
TEST_F(StockDialogs, CustomSizeWantsItsOutParameters)
{
    int32_t result = 0, width = 0;
    EXPECT_EQ(RunModalCustomStockSizeDialog(bundle_, nullptr, &width, &width), -50);
    EXPECT_EQ(RunModalCustomStockSizeDialog(bundle_, &result, nullptr, &width), -50);
    EXPECT_EQ(RunModalCustomStockSizeDialog(bundle_, &result, &width, nullptr), -50);
}

// At the job level the size is shown but cannot be chosen, and the finer attributes are hidden.
// Defaults still resets the whole stock: size 4, which is A4, becomes Letter although its control
// is disabled, and Blue Bond becomes White Standard.
TEST_F(StockDialogs, AdvancedSelectionAtTheJobLevel)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    stock_.setSize(4);
    stock_.setColor(2);
    stock_.setType(13);
    const auto r = run("advanced\n"
                       "expect-window \"Advanced Paper Selection\"\n"
                       "expect-disabled @size\n"
                       "expect-hidden @punched\n"
                       "expect-hidden @weight\n"
                       "expect-hidden @coated\n"
                       "expect-item @color \"Blue\"\n"
                       "expect-item @type \"Bond\"\n"
                       "click @defaults\n"
                       "expect-item @color \"White\"\n"
                       "expect-item @type \"Standard\"\n"
                       "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(stock_.size(), kStockSizeLetter);
    EXPECT_EQ(stock_.color(), kStockColorWhite);
    EXPECT_EQ(stock_.type(), kStockTypeStandard);
}

// For an insert the size can be chosen and starts as the job's own. The dialog edits a copy, so
// three changed menus and the automatic change to Clear vanish on Cancel, and the custom name is
// kept as well.
TEST_F(StockDialogs, AdvancedSelectionCancelledLeavesTheStock)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    context_ = kJobContextInsert;
    DefaultStock(stock_, context_);
    stock_.setCustomName("Named");
    const Stock before(stock_);
    const auto r = run("advanced\n"
                       "expect-enabled @size\n"
                       "expect-item @size \"UseJobSetting\"\n"
                       "choose @size \"A4\"\n"
                       "choose @color \"Green\"\n"
                       "choose @type \"Transparency\"\n"
                       "expect-item @color \"Clear\"\n" // a transparency turns the colour to Clear
                       "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 2);
    EXPECT_TRUE(stock_ == before);
    EXPECT_EQ(stock_.customName()->utf8(), "Named");
}

// The counterpart of the cancelled run: OK copies the edited stock back. Only size and type are
// chosen, yet the colour comes back as Clear because the type forces it, and the custom name is
// emptied.
TEST_F(StockDialogs, AdvancedSelectionConfirmedTakesTheCopy)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    context_ = kJobContextCover;
    DefaultStock(stock_, context_);
    stock_.setCustomName("Named");
    const auto r = run("advanced\n"
                       "choose @size \"A4\"\n"
                       "choose @type \"Transparency\"\n"
                       "click @help\n"
                       "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(stock_.size(), 4);
    EXPECT_EQ(stock_.type(), kStockTypeTransparency);
    EXPECT_EQ(stock_.color(), kStockColorClear);
    EXPECT_EQ(stock_.customName()->utf8(), "");
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_NE(opened_[0].find("paper_output/paper/db_adv_paper_select_d.htm"), std::string::npos) << opened_[0];
}

// Without separators the colour menu is disabled and shows White, although the stock came in with
// colour 3. Choosing an option enables it and the preview follows both menus. Clear has no
// separator picture of its own, so the White one is shown.
TEST_F(StockDialogs, SeparatorsPreviewFollowsOptionAndColour)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    stock_.setColor(3);
    const auto r = run("separators\n"
                       "expect-window \"Transparency Separators\"\n"
                       "expect-item @option \"Separator Option None\"\n"
                       "expect-disabled @color\n"
                       "expect-item @color \"White\"\n"
                       "expect-property @preview 'OPDE' 'SImg' utf16 \"Paper_TransparencySeparators_NoSeps.gif\"\n"
                       "choose @option \"Separator Option Printed\"\n"
                       "expect-enabled @color\n"
                       "choose @color \"Clear\"\n"
                       "expect-property @preview 'OPDE' 'SImg' utf16 "
                       "\"Paper_TransparencySeparators_PrntdSeps-White.gif\"\n"
                       "choose @option \"Separator Option Blank\"\n"
                       "choose @color \"Pink\"\n"
                       "expect-property @preview 'OPDE' 'SImg' utf16 "
                       "\"Paper_TransparencySeparators_BlnkSeps-Pink.gif\"\n"
                       "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(option_, kSeparatorOptionBlank);
    EXPECT_EQ(stock_.color(), 5);
}

// Two runs share the members: the first is cancelled after a colour change, so the second must
// start from Printed and Blue again. Defaults then goes back to no separators.
TEST_F(StockDialogs, SeparatorsCancelAndDefaults)
{
    usePPD(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
    option_ = kSeparatorOptionPrinted;
    stock_.setColor(2);
    auto r = run("separators\n"
                 "expect-item @color \"Blue\"\n"
                 "expect-enabled @color\n"
                 "choose @color \"Red\"\n"
                 "click @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 2);
    EXPECT_EQ(option_, kSeparatorOptionPrinted);
    EXPECT_EQ(stock_.color(), 2);
    r = run("separators\n"
            "click @defaults\n"
            "expect-item @option \"Separator Option None\"\n"
            "expect-disabled @color\n"
            "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(option_, kSeparatorOptionNone);
    EXPECT_EQ(stock_.color(), 2); // option 1 leaves the colour alone
}

// ---- separators in the ticket ------------------------------------------------------------

int32_t NumberItem(const printing::Ticket& ticket, const char* key)
{
    // The cast gives null for a missing item or one that is not a number, and a number that does
    // not fit 32 bits fails the read. All of these come back as -1, a value the tests here do not
    // store.
    const plist::Number* n = plist::As<plist::Number>(ticket.getItem(key));
    int32_t v = -1;
    return n && n->getInt32(v) ? v : -1;
}

// Writing and reading are asymmetric around option 1: a write leaves an older colour item in the
// ticket, and a read ignores it.
TEST(SeparatorsTicket, WritesTheColourOnlyWithSeparators)
{
    printing::Ticket ticket(printing::kPrintSettingsTicketName, true);
    Stock stock;
    stock.setColor(4);
    ASSERT_EQ(SyncSeparatorsToTicket(&ticket, kSeparatorOptionPrinted, &stock), 0);
    EXPECT_EQ(NumberItem(ticket, kSeparatorOptionKey), 3);
    EXPECT_EQ(NumberItem(ticket, kSeparatorColorKey), 4);
    // Other readers of the ticket see who set an item and whether it is locked, so both are part
    // of what is checked.
    EXPECT_EQ(ticket.getItemInfo(kSeparatorColorKey)->client, "O");
    EXPECT_FALSE(ticket.getItemInfo(kSeparatorColorKey)->locked);

    // A colour different from the stored 4, so that a wrongly written item would show.
    stock.setColor(9);
    ASSERT_EQ(SyncSeparatorsToTicket(&ticket, kSeparatorOptionNone, &stock), 0);
    EXPECT_EQ(NumberItem(ticket, kSeparatorOptionKey), 1);
    EXPECT_EQ(NumberItem(ticket, kSeparatorColorKey), 4); // kept as it was

    // Reading option 1 back ignores the kept colour.
    int32_t option = 0;
    auto read = std::make_unique<Stock>();
    // Preset to a colour that is neither in the ticket nor the default, which proves that the read
    // replaced the stock.
    read->setColor(7);
    SyncSeparatorsFromTicket(&ticket, &option, &read);
    EXPECT_EQ(option, 1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->color(), kStockColorWhite);
    EXPECT_EQ(read->type(), kUnsetValue);
}

// The outputs are filled in even when the call reports a missing item, so callers can use them
// without looking at the status.
TEST(SeparatorsTicket, ReadingReplacesTheStockAndReportsTheLastLookup)
{
    printing::Ticket ticket(printing::kPrintSettingsTicketName, true);
    int32_t option = 0;
    auto stock = std::make_unique<Stock>();
    stock->setType(2);
    // Used only as an address in the failure message: the object it points to may be gone after
    // the read. The type set above tells old from new, since a new object could be given the same
    // address.
    const Stock* old = stock.get();
    EXPECT_EQ(SyncSeparatorsFromTicket(&ticket, &option, &stock), printing::kItemNotFound);
    EXPECT_EQ(option, 1);
    EXPECT_NE(stock.get(), nullptr);
    EXPECT_EQ(stock->type(), kUnsetValue) << "a fresh default stock, not " << old;

    Stock written;
    written.setColor(8);
    SyncSeparatorsToTicket(&ticket, kSeparatorOptionBlank, &written);
    EXPECT_EQ(SyncSeparatorsFromTicket(&ticket, &option, &stock), 0);
    // Both items are present this time, so the last lookup succeeds and the status is 0.
    EXPECT_EQ(option, 2);
    EXPECT_EQ(stock->color(), 8);

    // A separator option without a colour item: the option's lookup
    // succeeded, the colour's did not, and that is what is reported.
    printing::Ticket optionOnly(printing::kPrintSettingsTicketName, true);
    // Number::create takes the value by address, hence the named variable.
    int32_t three = 3;
    optionOnly.setItem(kSeparatorOptionKey, plist::Number::create(plist::NumberKind::Int32, &three).get(), "O");
    EXPECT_EQ(SyncSeparatorsFromTicket(&optionOnly, &option, &stock), printing::kItemNotFound);
    EXPECT_EQ(option, 3);
    EXPECT_EQ(stock->color(), kStockColorWhite);

    // A null ticket, option or stock pointer is refused with -50, in the reading direction and,
    // for the ticket, in the writing one.
    EXPECT_EQ(SyncSeparatorsFromTicket(nullptr, &option, &stock), -50);
    EXPECT_EQ(SyncSeparatorsFromTicket(&ticket, nullptr, &stock), -50);
    EXPECT_EQ(SyncSeparatorsFromTicket(&ticket, &option, nullptr), -50);
    EXPECT_EQ(SyncSeparatorsToTicket(nullptr, 1, &written), -50);
}

// The option picks the picture family and the colour its ending. Option 1 has a single picture
// whatever the colour, colours 6 and 10 fall back to White, and an option outside 1 to 3, such as
// 4, gives an empty name.
TEST(SeparatorsPreview, NamesByOptionAndColour)
{
    struct Case {
        int32_t option, color;
        const char* name;
    } const cases[] = {
        {1, 3, "Paper_TransparencySeparators_NoSeps.gif"},
        {2, 3, "Paper_TransparencySeparators_BlnkSeps-Yellow.gif"},
        {3, 6, "Paper_TransparencySeparators_PrntdSeps-White.gif"},
        {2, 10, "Paper_TransparencySeparators_BlnkSeps-White.gif"},
        {3, 13, "Paper_TransparencySeparators_PrntdSeps-Orange.gif"},
        {4, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeparatorPreviewImageName(c.option, c.color), c.name) << c.option << "/" << c.color;
}

} // namespace

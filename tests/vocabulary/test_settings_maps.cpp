/*
 * Tests the setting maps that fill menus and popup buttons, and the way from a selected item to
 * its ticket value and back. A map's rows become menu items with a localized text, a stored value
 * and a command; rows with a gate appear only when the matching installed feature is loaded. The
 * loaded features are state outside the fixture, so each fixture test starts and ends with them
 * unloaded. The closing tests read the maps directly and check their row counts, selected values
 * and the presence of their labels in the English string tables.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "ppd_test_support.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/settings_maps.h"

namespace {

using toolkit::FourCC;

// Ticket values are int32_t, so the four-character code is cast once here for all comparisons.
constexpr int32_t kOujn = int32_t(FourCC("Oujn"));

// Gives each test an opened bundle for localized texts and a way to choose which features count as
// installed.
class SettingsMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears anything loaded earlier in the process, so the gated rows start from a known
        // state.
        UnloadInstallableOptions();
        bundle_ = bundle::Bundle::open(ppdtest::FixtureBundlePath());
        ASSERT_NE(bundle_, nullptr);
    }
    // Runs before the members are destroyed, so the features are unloaded while table_ still
    // exists.
    void TearDown() override { UnloadInstallableOptions(); }

    // Loads a feature table in which the given features are installed.
    void Install(bool jobStorage, bool fax)
    {
        // Unloads before the rows of the previous call are cleared from table_.
        UnloadInstallableOptions();
        table_.clear();
        // A feature that is not installed is left out of the table altogether. With a null printer
        // description, the rows that are present count as installed.
        if (jobStorage)
            table_.push_back({"JobStorage", nullptr, "True", nullptr, 0});
        if (fax)
            table_.push_back({"FaxKey", nullptr, "True", nullptr, 0});
        // A null feature key ends the table; the loader gets only a pointer and no length.
        table_.push_back({nullptr, nullptr, nullptr, nullptr, 0});
        LoadInstallableOptions(nullptr, table_.data());
    }

    // The fallback is the same text that menu filling shows for a missing key. Two missing texts
    // would therefore compare equal, which is why some tests also check that the text is not the
    // fallback.
    std::string Text(const char* key) { return bundle_->localizedString(key, "STRING NOT FOUND"); }

    bundle::Bundle* bundle_ = nullptr;
    // A member rather than a local of Install, so the rows passed to LoadInstallableOptions
    // outlive that call.
    std::vector<InstalledFeatureMap> table_;
};

// Items are numbered from 1. A separator is given as "-", the label key its row has in the map.
std::vector<std::string> Keys(const toolkit::Menu& menu)
{
    std::vector<std::string> out;
    for (uint16_t i = 1; i <= menu.count(); ++i)
        out.push_back(menu.item(i)->separator ? "-" : menu.item(i)->textKey);
    return out;
}

TEST_F(SettingsMapsTest, JobTypesFollowTheInstalledFeatures)
{
    const struct {
        bool storage, fax;
        std::vector<std::string> keys;
    } cases[] = {
        {false, false, {"Normal", "SecurePrint", "SampleSet", "DelayedPrint"}},
        {true, false, {"Normal", "SecurePrint", "SampleSet", "DelayedPrint", "SavedJob"}},
        {false, true, {"Normal", "SecurePrint", "SampleSet", "DelayedPrint", "Fax"}},
        {true, true, {"Normal", "SecurePrint", "SampleSet", "DelayedPrint", "SavedJob", "Fax"}},
    };
    for (const auto& c : cases) {
        Install(c.storage, c.fax);
        auto menu = toolkit::Menu::create();
        // The return value counts the rows actually added, so closed gates lower it: 4 with
        // neither feature, 5 with one, 6 with both.
        EXPECT_EQ(PopulateMenuFromMap(bundle_, menu.get(), JobTypeMap, 0, 0), int32_t(c.keys.size()));
        EXPECT_EQ(Keys(*menu), c.keys);
    }
}

TEST_F(SettingsMapsTest, JobTypesOfTheExamplePrinters)
{
    // Here the features come from real descriptions through the InstalledFeatures table. The full
    // printer opens both gates and shows all 6 rows; the basic one shows the 4 that have no gate.
    for (const auto& [file, count] : {std::pair{"ondak-c4050-mfp.ppd", 6}, std::pair{"ondak-c4050-mfp-basic.ppd", 4}}) {
        // The printer must be current before PPDGetCurrent is called, and each pass of the loop
        // sets up its own.
        ppdtest::CurrentPrinter printer(ppdtest::ExamplePPD(file));
        ASSERT_NE(PPDGetCurrent(), nullptr);
        LoadInstallableOptions(PPDGetCurrent(), InstalledFeatures);
        auto menu = toolkit::Menu::create();
        EXPECT_EQ(PopulateMenuFromMap(bundle_, menu.get(), JobTypeMap, 0, 0), count) << file;
    }
}

TEST_F(SettingsMapsTest, ItemsCarryLocalizedTextsValuesAndCommands)
{
    auto menu = toolkit::Menu::create();
    // An item already in the menu must survive: 6 rows are added, the count becomes 7, and the
    // first watermark row is item 2.
    menu->appendItem("kept");
    EXPECT_EQ(PopulateMenuFromMap(bundle_, menu.get(), WatermarkMap, 0, 0), 6);
    ASSERT_EQ(menu->count(), 7) << "appends";
    EXPECT_EQ(menu->item(2)->text, Text("NoWatermark"));
    EXPECT_EQ(menu->item(2)->storedValue, 1);
    EXPECT_EQ(menu->item(2)->command, FourCC("OWmX"));
    EXPECT_TRUE(menu->item(3)->separator);
    // Separators take part in the numbering and carry a stored value like other items.
    EXPECT_EQ(menu->item(3)->storedValue, -5);
    EXPECT_EQ(menu->item(7)->command, FourCC("OWmD"));
    EXPECT_EQ(menu->item(7)->storedValue, -9);

    // With 0 as the last argument the items keep the commands of their rows; another value
    // replaces the command on every item, separators included.
    auto overridden = toolkit::Menu::create();
    PopulateMenuFromMap(bundle_, overridden.get(), WatermarkMap, 0, FourCC("ODcm"));
    for (uint16_t i = 1; i <= overridden->count(); ++i)
        EXPECT_EQ(overridden->item(i)->command, FourCC("ODcm"));
    // A menu remembers which map filled it, by address; a menu that was never filled yields null.
    EXPECT_EQ(GetMenuSettingMap(overridden.get()), WatermarkMap);
    EXPECT_EQ(GetMenuSettingMap(toolkit::Menu::create().get()), nullptr);
}

TEST_F(SettingsMapsTest, UnsetRowsAreLabelledByContextAndMissingKeysShowTheFallback)
{
    // INT32_MIN marks a row as unset, and its own label is then replaced: "PrinterDefault" in
    // context 0, "UseJobSetting" in contexts 2, 3 and 4. The second row has an ordinary value but
    // a key the string table lacks, so it shows the fallback.
    const SettingMap map[] = {
        {"Ignored", INT32_MIN, 0, nullptr, false},
        {"NoSuchKeyInTheTable", 1, 0, nullptr, false},
        {nullptr, 0, 0, nullptr, false},
    };
    auto jobLevel = toolkit::Menu::create();
    ASSERT_EQ(PopulateMenuFromMap(bundle_, jobLevel.get(), map, 0, 0), 2);
    EXPECT_EQ(jobLevel->item(1)->text, Text("PrinterDefault"));
    EXPECT_NE(jobLevel->item(1)->text, "STRING NOT FOUND");
    EXPECT_EQ(jobLevel->item(1)->storedValue, INT32_MIN);
    EXPECT_EQ(jobLevel->item(2)->text, "STRING NOT FOUND");
    for (int32_t context : {2, 3, 4}) {
        auto special = toolkit::Menu::create();
        PopulateMenuFromMap(bundle_, special.get(), map, context, 0);
        EXPECT_EQ(special->item(1)->text, Text("UseJobSetting")) << context;
        EXPECT_NE(special->item(1)->text, "STRING NOT FOUND");
    }
    // A missing bundle still produces items, labelled with the fallback. A missing menu or map
    // adds nothing and returns 0.
    auto noBundle = toolkit::Menu::create();
    PopulateMenuFromMap(nullptr, noBundle.get(), PlexMap, 0, 0);
    EXPECT_EQ(noBundle->item(1)->text, "STRING NOT FOUND");
    EXPECT_EQ(PopulateMenuFromMap(bundle_, nullptr, PlexMap, 0, 0), 0);
    EXPECT_EQ(PopulateMenuFromMap(bundle_, noBundle.get(), nullptr, 0, 0), 0);
}

TEST_F(SettingsMapsTest, PopupsAreRefilledWithoutTouchingTheSelection)
{
    toolkit::ViewPtr popup = toolkit::View::create(toolkit::ViewKind::PopupButton);
    EXPECT_EQ(PopulatePopupButtonFromMap(bundle_, popup.get(), CoverOptionMap, 0, 0), 5);
    EXPECT_EQ(popup->maximum(), 5);
    // Item 2 is valid in both maps, so going from 5 rows to 3 must leave it selected while the
    // maximum follows the new count. The ticket value read afterwards belongs to PlexMap's second
    // row.
    popup->setValue(2);
    EXPECT_EQ(PopulatePopupButtonFromMap(bundle_, popup.get(), PlexMap, 0, 0), 3);
    EXPECT_EQ(popup->maximum(), 3);
    EXPECT_EQ(popup->value(), 2);
    auto* control = toolkit::AsKind<toolkit::MenuControl>(popup.get());
    EXPECT_EQ(control->menu()->count(), 3);
    EXPECT_EQ(GetPopupButtonTicketValue(popup.get()), 2);
    EXPECT_EQ(PopulatePopupButtonFromMap(bundle_, nullptr, PlexMap, 0, 0), 0);
    // A view of another kind is turned down like a null one: nothing is filled and 0 is returned.
    toolkit::ViewPtr field = toolkit::View::create(toolkit::ViewKind::TextField);
    EXPECT_EQ(PopulatePopupButtonFromMap(bundle_, field.get(), PlexMap, 0, 0), 0);
}

TEST_F(SettingsMapsTest, SelectingByTicketValueFindsTheFirstItem)
{
    toolkit::ViewPtr popup = toolkit::View::create(toolkit::ViewKind::PopupButton);
    PopulatePopupButtonFromMap(bundle_, popup.get(), OnOffMap, 0, 0);
    // Starts on the other item, so that a successful selection shows as a move to item 1.
    popup->setValue(2);
    EXPECT_TRUE(SetPopupButtonToTicketValue(popup.get(), kOujn));
    EXPECT_EQ(popup->value(), 1);
    popup->setValue(2);
    // No row of OnOffMap carries 1. The call reports failure and the selection stays where it was.
    EXPECT_FALSE(SetPopupButtonToTicketValue(popup.get(), 1));
    EXPECT_EQ(popup->value(), 2) << "unchanged";
    EXPECT_FALSE(SetPopupButtonToTicketValue(nullptr, kOujn));

    PopulatePopupButtonFromMap(bundle_, popup.get(), BookletLayoutOrderMap, 0, 0);
    popup->setValue(2);
    EXPECT_TRUE(SetPopupButtonToTicketValue(popup.get(), kOujn));
    EXPECT_EQ(popup->value(), 1);
    EXPECT_STREQ(LocalizedKeyForTicketValue(BookletLayoutOrderMap, kOujn), "RightToLeft");

    // Refilling replaces the values that can be selected: 3 comes from PlexMap, and reading the
    // popup gives the same number back.
    PopulatePopupButtonFromMap(bundle_, popup.get(), PlexMap, 0, 0);
    EXPECT_TRUE(SetPopupButtonToTicketValue(popup.get(), 3));
    EXPECT_EQ(GetPopupButtonTicketValue(popup.get()), 3);
}

// INT32_MIN doubles as the answer for "nothing selected", here for a null popup and for one that
// was never filled.
TEST_F(SettingsMapsTest, ReadingAPopupWithoutSelectionIsNotSet)
{
    EXPECT_EQ(GetPopupButtonTicketValue(nullptr), INT32_MIN);
    toolkit::ViewPtr empty = toolkit::View::create(toolkit::ViewKind::PopupButton);
    EXPECT_EQ(GetPopupButtonTicketValue(empty.get()), INT32_MIN);
}

// Positions count all rows of the map, shown or not. With only fax installed, Fax is the fifth
// menu item, yet position 5 still yields 3, the value of SavedJob, and Fax's 5 is at position 6. A
// menu position may be passed only where no earlier row is hidden.
TEST_F(SettingsMapsTest, UIToTicketCountsEveryRowOfTheMap)
{
    for (bool installed : {false, true}) {
        Install(installed, installed);
        EXPECT_EQ(UIToTicket(JobTypeMap, 5), 3);
        EXPECT_EQ(UIToTicket(JobTypeMap, 6), 5);
        EXPECT_EQ(UIToTicket(JobTypeMap, 1), 1);
    }
    // Positions run from 1 to the number of rows; anything outside, or a null map, gives
    // INT32_MIN.
    EXPECT_EQ(UIToTicket(JobTypeMap, 0), INT32_MIN);
    EXPECT_EQ(UIToTicket(JobTypeMap, 7), INT32_MIN);
    EXPECT_EQ(UIToTicket(JobTypeMap, -1), INT32_MIN);
    EXPECT_EQ(UIToTicket(nullptr, 1), INT32_MIN);
}

TEST_F(SettingsMapsTest, LocalizedKeyForTicketValueHonoursGates)
{
    EXPECT_STREQ(LocalizedKeyForTicketValue(PlexMap, 3), "DuplexShort");
    EXPECT_EQ(LocalizedKeyForTicketValue(PlexMap, 4), nullptr);
    EXPECT_EQ(LocalizedKeyForTicketValue(nullptr, 1), nullptr);
    // The value 3 belongs to SavedJob, whose gate depends on job storage. Its key is found only
    // once that feature is loaded, unlike UIToTicket, which ignores gates.
    Install(false, false);
    EXPECT_EQ(LocalizedKeyForTicketValue(JobTypeMap, 3), nullptr);
    Install(true, false);
    EXPECT_STREQ(LocalizedKeyForTicketValue(JobTypeMap, 3), "SavedJob");
    // The result is the row's own pointer, not a copy.
    EXPECT_EQ(LocalizedKeyForTicketValue(JobTypeMap, 3), JobTypeMap[4].labelKey);
    EXPECT_STREQ(LocalizedKeyForTicketValue(WatermarkMap, -5), "-");
}

// Every map the plug-in exports, each with its row count.
const std::vector<std::pair<const SettingMap*, size_t>> kAllMaps = {
    {JobTypeMap, 6},
    {PlexMap, 3},
    {CoverOptionMap, 5},
    {InsertOptionMap, 2},
    {CoverSidesImagedMap, 2},
    {CoverSidesDuplexImagedMap, 2},
    {CoverSidesSimplexImagedMap, 2},
    {PrintQualityMap, 2},
    {SeparatorOptionMap, 3},
    {TabStockSetupMap, 4},
    {BookletLayoutOrderMap, 2},
    {OnOffMap, 2},
    {AdvancedMirrorImageMap, 2},
    {PrintingOptimizationMap, 2},
    {EnabledDisabledMap, 2},
    {PageBordersMap, 2},
    {WatermarkMap, 6},
    {WatermarkOptionsMap, 6},
    {FaxResolutionMap, 3},
    {FaxSendSpeedMap, 3},
    {ConfirmationSheetMap, 2},
    {CoverSheetMap, 2},
    {CoverSheetRecipientMap, 3},
    {CoverSheetSenderMap, 2},
    {CoverSheetImageMap, 6},
    {FaxCoverSizeMap, 2},
    {JobNameMap, 1},
    {FolderNameMap, 1},
    {LoginNameMap, 1},
    {TabStockRadioMap, 2},
    {SavedJobSaveOptionRadioMap, 2},
    {OutputOptionsMap, 2},
    {OPIPrescanMap, 4},
    {OPISubsitutionMap, 3},
    {RotateImageMap, 3},
    {PrinterEmulationMap, 3},
    {BookletWatermarkBackgroundFormsMap, 3},
    {ResolutionMap, 1},
};

// Reads the rows directly, so gates play no part and the counts hold whatever features are loaded.
TEST(SettingsMaps, EveryMapHasItsRowsAndEnds)
{
    for (const auto& [map, rows] : kAllMaps) {
        size_t n = 0;
        while (map[n].labelKey)
            ++n;
        EXPECT_EQ(n, rows) << map[0].labelKey;
        // The end row must have no gate key either.
        EXPECT_EQ(map[n].gateKey, nullptr);
    }
    // UIToTicket counts from 1 and the array from 0, so position 4 and index 3 are the same row.
    EXPECT_EQ(UIToTicket(CoverSheetImageMap, 4), -7);
    EXPECT_EQ(CoverSheetImageMap[3].command, FourCC("LFin"));
    EXPECT_EQ(UIToTicket(JobNameMap, 1), kOujn);
    EXPECT_EQ(UIToTicket(FolderNameMap, 1), int32_t(FourCC("Ofln")));
    EXPECT_EQ(UIToTicket(LoginNameMap, 1), int32_t(FourCC("JnUL")));
    // Label keys are looked up in the string table letter for letter, so a key can change only
    // together with its table entry.
    EXPECT_STREQ(TabStockSetupMap[1].labelKey, "0.5\" (8.5x11\" Template)");
    EXPECT_STREQ(WatermarkOptionsMap[5].labelKey, "WatermarmPrintOnPage1Only");
}

TEST(SettingsMaps, TheStringTableHasEveryLabelKey)
{
    // The bundle's English table is joined from these fragments.
    const std::filesystem::path resources = std::filesystem::path(ONDAK_SOURCE_DIR) / "resources/OndakFeatures";
    std::vector<plist::Ref<plist::Dictionary>> tables;
    // The order in which the directory is read does not matter, because a key may be found in any
    // of the tables.
    for (const auto& entry : std::filesystem::directory_iterator(resources / "Localizable.strings.d")) {
        std::string error;
        auto table = plist::ReadStringsTableFile(entry.path().string(), &error);
        ASSERT_TRUE(table) << error;
        tables.push_back(table);
    }
    // A key counts as present only if its entry is a string.
    const auto has = [&](const char* key) {
        for (const auto& t : tables)
            if (t->getAs<plist::String>(key))
                return true;
        return false;
    };
    for (const auto& [map, rows] : kAllMaps) {
        for (const SettingMap* row = map; row->labelKey; ++row) {
            // "-" stands for a separator, which shows no text and needs no entry.
            if (std::string(row->labelKey) != "-") {
                EXPECT_TRUE(has(row->labelKey)) << row->labelKey;
            }
        }
    }
    for (const InstalledFeatureMap* row = InstalledFeatures; row->featureKey; ++row) {
        // A feature row may have no label, so null is skipped.
        if (row->labelKey) {
            EXPECT_TRUE(has(row->labelKey)) << row->labelKey;
        }
    }
    // These two replace the label of unset rows when a menu is filled, so they are asked for by
    // name.
    EXPECT_TRUE(has("PrinterDefault"));
    EXPECT_TRUE(has("UseJobSetting"));
}

} // namespace

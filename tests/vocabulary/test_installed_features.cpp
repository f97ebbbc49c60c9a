/*
 * Checks how a PPD's installable options decide which features count as present, and what menus
 * and tickets may then offer. LoadInstallableOptions reads the option group of an open PPD into
 * process-wide state together with a feature table, and the getInstalled... and label lookups
 * answer from that state without being given a PPD. A load is refused while a set is held, so the
 * tests unload before and after themselves. Later tests rewrite defaults in example PPDs to switch
 * hardware off, then check the menus, the replaced ticket choices and the conflicts with paper.
 * The device profile is a second process-wide object, read from the current plugin bundle.
 */
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "platform/toolkit/menu.h"
#include "plugin/ticket_access.h"
#include "ppd_test_support.h"
#include "vocabulary/device_profile.h"
#include "vocabulary/installed_features.h"
#include "platform/system/c_ptr.h"

namespace {

using ppdtest::ExamplePPD;
using ppdtest::MiniPPD;
using ppdtest::TempDir;

using PPDPtr = CPtr<ppd_file_t, ppdClose>;

// ppdOpenFile returns null for a file it can't read, so callers assert on the result before using
// it. The pointer closes the PPD when it goes out of scope.
PPDPtr Open(const std::string& path)
{
    return PPDPtr(ppdOpenFile(path.c_str()));
}

// Unloads on both sides of a test, because a set left over from elsewhere would make the test's
// first load return false and answer with the old values.
class InstalledFeaturesTest : public ::testing::Test {
protected:
    void SetUp() override { UnloadInstallableOptions(); }
    void TearDown() override { UnloadInstallableOptions(); }
};

TEST_F(InstalledFeaturesTest, TheShellsTableAsListed)
{
    // The whole table is pinned, row order included. Order matters where a key has several rows,
    // such as DualPunchKey with Option12 and Option4: the first row that passes supplies the
    // ticket value and label.
    const InstalledFeatureMap expected[] = {
        {"FaxKey", "Option5", "True", nullptr, 0},
        {"CFoldKey", "Option10", "True", "FoldCFold", 0},
        {"ZFoldKey", "Option10", "True", "FoldZFold", 0},
        {"PostPrintInserterKey", "Option9", "True", "Tray 6 Inserter Value", 0},
        {"JobStorage", "Option8", "True", nullptr, 0},
        {"SingleStapleKey", "Option2", "True", "1 Staple", 0},
        // After the six rows above: one row for every finishing key a panel
        // or dialog asks for, so that the features reach real printers.
        {"DualStapleKey", "Option2", "True", "2 Staples", 0},
        {"MultipleStapleKey", "Option11", "True", "Multiple Staples", 0},
        {"GenericPunchKey", "Option12", "Universal", "HolePunch", 0},
        {"DualPunchKey", "Option12", "TwoThree", "2 Hole Punch", 0},
        {"TriplePunchKey", "Option12", "TwoThree", "3 Hole Punch", 0},
        {"QuadruplePunchKey", "Option12", "Four", "4 Hole Punch", 0},
        {"DualPunchKey", "Option4", "True", "2 Hole Punch", 0},
        {"TriplePunchKey", "Option4", "True", "3 Hole Punch", 0},
        {"QuadruplePunchKey", "Option4", "True", "4 Hole Punch", 0},
        {"ZFoldHalfSheetKey", "Option13", "True", "Z Fold Half Sheet", 0},
        {"BookletFoldKey", "Option11", "True", nullptr, 0},
        {"BiFoldMultiple", "Option11", "True", nullptr, 0},
        {"BiFoldStapleMultiple", "Option11", "True", nullptr, 0},
    };
    // Compares by content when both strings exist. Otherwise it compares the pointers, which are
    // equal only if both are null.
    const auto same = [](const char* a, const char* b) { return a && b ? std::string(a) == b : a == b; };
    size_t i = 0;
    // The table has no stored length. It ends at the first row whose featureKey is null.
    for (; InstalledFeatures[i].featureKey; ++i) {
        // Fatal, so that a table longer than the list is never compared past the end of
        // `expected`. A shorter table is caught by the count after the loop.
        ASSERT_LT(i, std::size(expected));
        const InstalledFeatureMap& row = InstalledFeatures[i];
        EXPECT_TRUE(same(row.featureKey, expected[i].featureKey)) << i;
        EXPECT_TRUE(same(row.optionKeyword, expected[i].optionKeyword)) << i;
        EXPECT_TRUE(same(row.requiredChoice, expected[i].requiredChoice)) << i;
        EXPECT_TRUE(same(row.labelKey, expected[i].labelKey)) << i;
        EXPECT_EQ(row.ticketValue, expected[i].ticketValue) << i;
    }
    EXPECT_EQ(i, std::size(expected));
}

// One example PPD with the expected return value of the load, followed by the expected answer for
// each of six features.
struct FeatureCase {
    const char* file;
    bool loaded;
    bool fax, cFold, zFold, inserter, storage, staple;
};

// Inherits the unloading around each case, so every file starts from an empty state.
class ExampleFeatures : public InstalledFeaturesTest, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(ExampleFeatures, FollowTheInstallableOptionsGroup)
{
    const FeatureCase& c = GetParam();
    PPDPtr ppd = Open(ExamplePPD(c.file));
    ASSERT_TRUE(ppd);
    EXPECT_EQ(LoadInstallableOptions(ppd.get(), InstalledFeatures), c.loaded);
    EXPECT_EQ(getInstalledFeature("FaxKey"), c.fax);
    EXPECT_EQ(getInstalledFeature("CFoldKey"), c.cFold);
    EXPECT_EQ(getInstalledFeature("ZFoldKey"), c.zFold);
    EXPECT_EQ(getInstalledFeature("PostPrintInserterKey"), c.inserter);
    EXPECT_EQ(getInstalledFeature("JobStorage"), c.storage);
    EXPECT_EQ(getInstalledFeature("SingleStapleKey"), c.staple);
    // A key that no row has and a null key both read as not installed rather than as an error.
    EXPECT_FALSE(getInstalledFeature("NoSuchFeature"));
    EXPECT_FALSE(getInstalledFeature(nullptr));
}

// The flags follow the field order of FeatureCase: loaded, fax, C fold, Z fold, inserter, storage,
// staple. Both folds hang on Option10 being True, so they agree in every row. The c1010 file has
// no group and fails to load, while the ql2600 file loads its group and still has none of the
// features.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleFeatures,
    ::testing::Values(FeatureCase{"ondak-c4050-mfp.ppd", true, true, false, false, false, true, true},
                      FeatureCase{"ondak-c4050-mfp-basic.ppd", true, false, true, true, false, false, false},
                      FeatureCase{"ondak-c4050-mfp-ja.ppd", true, true, false, false, false, true, true},
                      FeatureCase{"ondak-c1010-noinstallable.ppd", false, false, false, false, false, false, false},
                      FeatureCase{"quillmark-ql2600.ppd", true, false, false, false, false, false, false}));

TEST_F(InstalledFeaturesTest, StoresEachOptionWithItsDefaultChoice)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    // Marks made before loading do not count: the defaults are marked anew.
    ppdMarkOption(ppd.get(), "Option5", "False");
    ASSERT_TRUE(LoadInstallableOptions(ppd.get(), InstalledFeatures));
    plist::String* choice = nullptr;
    // The string handed out belongs to the loaded set. The second lookup below returns the same
    // pointer, so the caller gets no copy of its own.
    ASSERT_TRUE(getInstallableOptionValue("Option5", &choice));
    EXPECT_EQ(choice->utf8(), "True");
    plist::String* again = nullptr;
    ASSERT_TRUE(getInstallableOptionValue("Option5", &again));
    EXPECT_EQ(again, choice) << "the stored string, not a copy";
    ASSERT_TRUE(getInstallableOptionValue("OptionalTrays", &choice));
    EXPECT_EQ(choice->utf8(), "TwoTrays");
    // An option outside the installable group is not stored, so asking for its value fails.
    EXPECT_FALSE(getInstallableOptionValue("Jog", &choice)) << "not in the group";
    EXPECT_FALSE(getInstallableOptionValue(nullptr, &choice));
}

TEST_F(InstalledFeaturesTest, AMissingOptionMeansNotInstalled)
{
    // The group holds nothing but Option2, so most rows of the table name an option this PPD
    // doesn't have. That neither fails the load nor counts as installed.
    TempDir dir;
    PPDPtr ppd =
        Open(dir.write("t.ppd", MiniPPD("*LanguageEncoding: ISOLatin1\n",
                                        "*OpenGroup: InstallableOptions/Options\n*OpenUI *Option2/Finisher: Boolean\n"
                                        "*DefaultOption2: True\n*Option2 True/Yes: \"\"\n*Option2 False/No: \"\"\n"
                                        "*CloseUI: *Option2\n*CloseGroup: InstallableOptions\n")));
    ASSERT_TRUE(ppd);
    EXPECT_TRUE(LoadInstallableOptions(ppd.get(), InstalledFeatures));
    EXPECT_FALSE(getInstalledFeature("FaxKey"));
    EXPECT_TRUE(getInstalledFeature("SingleStapleKey"));
}

TEST_F(InstalledFeaturesTest, OnlyTheFirstGroupOfThatExactNameCounts)
{
    TempDir dir;
    // A complete Option5 with default True, which would switch FaxKey on. The group's name,
    // Installable instead of InstallableOptions, is thus the only reason for the load to fail.
    const std::string option5 = "*OpenUI *Option5/Fax: Boolean\n*DefaultOption5: True\n*Option5 True/Yes: \"\"\n"
                                "*Option5 False/No: \"\"\n*CloseUI: *Option5\n";
    PPDPtr ppd =
        Open(dir.write("t.ppd", MiniPPD("*LanguageEncoding: ISOLatin1\n",
                                        "*OpenGroup: Installable/Options\n" + option5 + "*CloseGroup: Installable\n")));
    ASSERT_TRUE(ppd);
    EXPECT_FALSE(LoadInstallableOptions(ppd.get(), InstalledFeatures));
    EXPECT_FALSE(getInstalledFeature("FaxKey"));
}

TEST_F(InstalledFeaturesTest, ASecondLoadKeepsTheFirstTableAndValues)
{
    // The two files disagree on the fax (present in the first, absent in the second), so FaxKey
    // shows whose values are in force.
    PPDPtr full = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    PPDPtr basic = Open(ExamplePPD("ondak-c4050-mfp-basic.ppd"));
    ASSERT_TRUE(full && basic);
    ASSERT_TRUE(LoadInstallableOptions(full.get(), InstalledFeatures));
    // The row names no option and would therefore count as installed if this table were taken
    // over. The empty braces give a null featureKey, which ends the table.
    const InstalledFeatureMap other[] = {{"Other", nullptr, "True", nullptr, 1}, {}};
    EXPECT_FALSE(LoadInstallableOptions(basic.get(), other));
    EXPECT_TRUE(getInstalledFeature("FaxKey"));
    EXPECT_FALSE(getInstalledFeature("Other"));
    UnloadInstallableOptions();
    EXPECT_FALSE(getInstalledFeature("FaxKey")) << "nothing loaded";
    // After an unload the next load is accepted, and the answers now come from the basic file.
    ASSERT_TRUE(LoadInstallableOptions(basic.get(), InstalledFeatures));
    EXPECT_FALSE(getInstalledFeature("FaxKey"));
    UnloadInstallableOptions();
    // Unloading with nothing loaded is allowed and changes nothing.
    UnloadInstallableOptions();
}

TEST_F(InstalledFeaturesTest, WithoutTheGroupOrAPPDNothingIsInstalledButTheSetIsLoaded)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c1010-noinstallable.ppd"));
    ASSERT_TRUE(ppd);
    // False here means that the PPD has no such group. The state still becomes loaded, with no
    // options in it, so the next load is refused until an unload.
    EXPECT_FALSE(LoadInstallableOptions(ppd.get(), InstalledFeatures));
    for (const InstalledFeatureMap* row = InstalledFeatures; row->featureKey; ++row)
        EXPECT_FALSE(getInstalledFeature(row->featureKey)) << row->featureKey;
    PPDPtr full = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    EXPECT_FALSE(LoadInstallableOptions(full.get(), InstalledFeatures)) << "already loaded, though empty";
    UnloadInstallableOptions();
    // A null PPD behaves like one without the group: the load returns false but occupies the
    // state, so the load of the full file below is refused too. The return value alone doesn't
    // tell these cases apart.
    EXPECT_FALSE(LoadInstallableOptions(nullptr, InstalledFeatures));
    EXPECT_FALSE(getInstalledFeature("FaxKey"));
    EXPECT_FALSE(LoadInstallableOptions(full.get(), InstalledFeatures));
}

TEST_F(InstalledFeaturesTest, RowsWithoutAnOptionOrSharingAKey)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    // A row without an option passes for any printer. Of the rows sharing a key, Option10 is off
    // in this PPD while Option8 and Option5 are True, so the second "Shared" row is the first to
    // pass and gives value 2 and the label FoldZFold.
    const InstalledFeatureMap table[] = {
        {"Always", nullptr, "True", "1 Staple", 7},    {"Shared", "Option10", "True", "FoldCFold", 1},
        {"Shared", "Option8", "True", "FoldZFold", 2}, {"Shared", "Option5", "True", nullptr, 3},
        {nullptr, nullptr, nullptr, nullptr, 0},
    };
    ASSERT_TRUE(LoadInstallableOptions(ppd.get(), table));
    int32_t value = 0;
    EXPECT_TRUE(getInstalledFeature("Always"));
    EXPECT_TRUE(getInstallableOptionTicketValue("Always", &value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(getInstalledFeature("Shared"));
    EXPECT_TRUE(getInstallableOptionTicketValue("Shared", &value));
    EXPECT_EQ(value, 2) << "the first row that passes";
    bundle::Bundle* fixture = bundle::Bundle::open(ppdtest::FixtureBundlePath());
    ASSERT_NE(fixture, nullptr);
    plist::Ref<plist::String> label = CopyLocalizedStringForInstalledFeatureFromPlugin("Shared", fixture);
    ASSERT_TRUE(label);
    // The label must be the text the bundle itself gives for the winning row's key. The "?" is
    // returned if the bundle lacks the key, which differs from the lookup's own fallback text and
    // would fail the test.
    EXPECT_EQ(label->utf8(), fixture->localizedString("FoldZFold", "?"));
}

TEST_F(InstalledFeaturesTest, TicketValuesOfInstalledFeatures)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    ASSERT_TRUE(LoadInstallableOptions(ppd.get(), InstalledFeatures));
    for (const char* key : {"FaxKey", "JobStorage", "SingleStapleKey"}) {
        // Starts at 99 so that the expected 0 proves the value was written.
        int32_t value = 99;
        EXPECT_TRUE(getInstallableOptionTicketValue(key, &value)) << key;
        EXPECT_EQ(value, 0) << key;
    }
    int32_t value = 99;
    EXPECT_FALSE(getInstallableOptionTicketValue("CFoldKey", &value));
    // A feature that is not installed leaves the caller's variable as it was.
    EXPECT_EQ(value, 99);
    // A null output pointer gives false even though the feature is installed, so this call can't
    // serve as a test for presence.
    EXPECT_FALSE(getInstallableOptionTicketValue("FaxKey", nullptr));
    EXPECT_FALSE(getInstallableOptionTicketValue(nullptr, &value));
}

TEST_F(InstalledFeaturesTest, LocalizedNamesOfInstalledFeatures)
{
    bundle::Bundle* fixture = bundle::Bundle::open(ppdtest::FixtureBundlePath());
    ASSERT_NE(fixture, nullptr);
    std::string error;
    // The expected text is read from the source strings table, so the test follows changes of
    // wording. It still requires the key "1 Staple" to exist there.
    auto strings = plist::ReadStringsTableFile(
        std::string(ONDAK_SOURCE_DIR) + "/resources/OndakFeatures/Localizable.strings.d/ppd.strings", &error);
    ASSERT_TRUE(strings) << error;
    ASSERT_TRUE(strings->getAs<plist::String>("1 Staple"));

    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    ASSERT_TRUE(LoadInstallableOptions(ppd.get(), InstalledFeatures));
    // Being installed isn't enough for a name: the table's row for FaxKey has a null label, so
    // there is nothing to look up.
    EXPECT_FALSE(CopyLocalizedStringForInstalledFeatureFromPlugin("FaxKey", fixture)) << "installed, no label";
    plist::Ref<plist::String> staple = CopyLocalizedStringForInstalledFeatureFromPlugin("SingleStapleKey", fixture);
    ASSERT_TRUE(staple);
    EXPECT_EQ(staple->utf8(), strings->getAs<plist::String>("1 Staple")->utf8());
    EXPECT_FALSE(CopyLocalizedStringForInstalledFeatureFromPlugin("CFoldKey", fixture)) << "not installed";
    EXPECT_FALSE(CopyLocalizedStringForInstalledFeatureFromPlugin("SingleStapleKey", nullptr));
    EXPECT_FALSE(CopyLocalizedStringForInstalledFeatureFromPlugin(nullptr, fixture));

    // With no option named, the row passes even without a PPD. This isolates the case of an
    // installed feature whose label key is in no strings table.
    const InstalledFeatureMap unknownLabel[] = {{"Odd", nullptr, "True", "NoSuchLabelKey", 0}, {}};
    // Needed because the set loaded above is still held and would make the next load keep the old
    // table.
    UnloadInstallableOptions();
    // Returns false for the null PPD, yet the table is taken over, which the label lookup below
    // relies on.
    ASSERT_FALSE(LoadInstallableOptions(nullptr, unknownLabel));
    // An unknown label key gives a visible fallback text instead of null. Null is kept for
    // features that are not installed or have no label.
    EXPECT_EQ(CopyLocalizedStringForInstalledFeatureFromPlugin("Odd", fixture)->utf8(), "STRING NOT FOUND");
}

// ---- device profile -------------------------------------------------------------

class DeviceProfileTest : public ::testing::Test {
protected:
    // The profile is loaded once per process, so one left by another test would hide what
    // ODPInitialize does here.
    void SetUp() override { ODPFinalize(); }
    void TearDown() override
    {
        ODPFinalize();
        // The current plugin bundle is process-wide as well and is cleared so that later tests
        // don't inherit the fixture.
        SetPDEBundle(nullptr);
    }
};

TEST_F(DeviceProfileTest, LoadsTheShippedProfileFromThePluginsBundle)
{
    bundle::Bundle* fixture = bundle::Bundle::open(ppdtest::FixtureBundlePath());
    ASSERT_NE(fixture, nullptr);
    // Must come before ODPInitialize, which finds the profile through the current plugin bundle
    // and takes no argument.
    SetPDEBundle(fixture);
    EXPECT_EQ(ODPInitialize(), 0);
    auto* profile = plist::As<plist::Dictionary>(ODPGetDeviceProfile());
    ASSERT_NE(profile, nullptr);
    // The profile is shared by all callers through one pointer, so it is handed out as an
    // immutable dictionary.
    EXPECT_FALSE(profile->isMutable());
    std::string error;
    auto shipped =
        plist::ReadXMLFile(std::string(ONDAK_SOURCE_DIR) + "/resources/OndakFeatures/Device Profile.plist", &error);
    ASSERT_TRUE(shipped) << error;
    // Compares by content with the file in the source tree, so a stale copy in the fixture bundle
    // would fail here.
    EXPECT_TRUE(profile->equals(*shipped));
    plist::Value* loaded = ODPGetDeviceProfile();
    EXPECT_EQ(ODPInitialize(), 0);
    // A second initialise succeeds without reading again: the pointer is the same as before.
    EXPECT_EQ(ODPGetDeviceProfile(), loaded) << "loaded once";
    ODPFinalize();
    EXPECT_EQ(ODPGetDeviceProfile(), nullptr);
    // Finalising again with no profile loaded is allowed.
    ODPFinalize();
}

TEST_F(DeviceProfileTest, FailuresLeaveTheProfileUnloaded)
{
    SetPDEBundle(nullptr);
    // Three failures have three statuses: -50 without a current bundle, -43 when the bundle has no
    // profile file, and -39 when the file can't be parsed. After each of them the profile stays
    // null.
    EXPECT_EQ(ODPInitialize(), -50);
    EXPECT_EQ(ODPGetDeviceProfile(), nullptr);

    TempDir dir;
    // Just enough of an Info.plist for the folders below to open as bundles.
    const std::string info =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
        "<string>com.ondak.test.noprofile</string></dict></plist>\n";
    dir.write("NoProfile.plugin/Contents/Info.plist", info);
    dir.write("Damaged.plugin/Contents/Info.plist", info);
    // The key has no value and the dict is never closed, so the file is found but parsing fails.
    dir.write("Damaged.plugin/Contents/Resources/Device Profile.plist", "<plist><dict><key>x</key></plist>");

    SetPDEBundle(bundle::Bundle::open(dir.path() + "/NoProfile.plugin"));
    // Makes sure the bundle really opened. With a null bundle the next call would repeat the -50
    // case instead of reaching the search for the file.
    ASSERT_NE(GetPDEBundle(), nullptr);
    EXPECT_EQ(ODPInitialize(), -43);
    EXPECT_EQ(ODPGetDeviceProfile(), nullptr);

    SetPDEBundle(bundle::Bundle::open(dir.path() + "/Damaged.plugin"));
    ASSERT_NE(GetPDEBundle(), nullptr);
    // Set up before the call so that it catches the message, which has to name the profile.
    ppdtest::StderrCapture err;
    EXPECT_EQ(ODPInitialize(), -39);
    EXPECT_NE(err.text().find("Device Profile"), std::string::npos);
    EXPECT_EQ(ODPGetDeviceProfile(), nullptr);
}

} // namespace

namespace {

// An example PPD with the installable options' defaults changed, as a
// queue holds them after `lpadmin -o Option3=False`.
std::string WithDefaults(const TempDir& dir, const std::string& example,
                         const std::vector<std::pair<std::string, std::string>>& defaults)
{
    std::string text = testsupport::ReadFileBytes(ExamplePPD(example));
    for (const auto& [option, choice] : defaults) {
        // The colon and space are part of the search text, so Option1 can't match the line of
        // Option10. For Option3 and False, the line "*DefaultOption3: True" becomes
        // "*DefaultOption3: False", and the text from its newline on is kept.
        const std::string line = "*Default" + option + ": ";
        const size_t at = text.find(line);
        // Not fatal, because a function that returns a value can't use ASSERT. The condition below
        // then skips the replacement, and the file is written without that change.
        EXPECT_NE(at, std::string::npos) << option;
        if (at != std::string::npos)
            text.replace(at, text.find('\n', at) - at, line + choice);
    }
    return dir.write(example, text);
}

// Fills a menu for one PPD keyword and returns the items' text keys in menu order. The keys are
// the PPD's choice names, such as DuplexTumble.
std::vector<std::string> OfferedChoices(ppd_file_t* ppd, const char* keyword)
{
    auto menu = toolkit::Menu::create();
    PPDPopulateMenuWithChoices(menu.get(), ppd, keyword, 0, false);
    std::vector<std::string> keys;
    // Menu items count from 1, so the last index equals the count.
    for (uint16_t i = 1; i <= menu->count(); ++i)
        keys.push_back(menu->item(i)->textKey);
    return keys;
}

using Choices = std::vector<std::string>;

// With the hardware off, the menus of every example printer offer no
// choice the PPD's constraints tie to it; with it on they offer them all.
TEST_F(InstalledFeaturesTest, ChoicesOfMissingHardwareAreNotOffered)
{
    const char* const both[] = {"ondak-c4050-mfp.ppd", "ondak-c4050-mfp-finisher.ppd"};
    // Each case ties a menu's keyword to one installable option with two settings. With
    // OptionalTrays at OneTray, for example, InputSlot offers only Auto, Tray1 and Bypass, while
    // FourTrays adds Tray2 to Tray4.
    const struct {
        std::vector<const char*> examples;
        const char* keyword;
        const char* option;
        const char* off; // the hardware missing (or the smaller kit)
        const char* on;
        Choices offeredOff;
        Choices offeredOn; // empty: more than one choice
    } cases[] = {
        {{both[0], both[1]},
         "Duplex",
         "Option3",
         "False",
         "True",
         {"None"},
         {"None", "DuplexNoTumble", "DuplexTumble"}},
        {{both[0], both[1]},
         "InputSlot",
         "OptionalTrays",
         "OneTray",
         "FourTrays",
         {"Auto", "Tray1", "Bypass"},
         {"Auto", "Tray1", "Tray2", "Tray3", "Tray4", "Bypass"}},
        {{both[0], both[1]},
         "OutputBin",
         "Option10",
         "False",
         "True",
         {"Auto", "Top", "Side", "Stacker"},
         {"Auto", "Top", "Side", "Stacker", "Booklet"}},
        {{both[0]}, "ODPunch", "Option4", "False", "True", {"None"}, {}},
        // The finisher's punch kit: each kit punches its own holes.
        {{both[1]},
         "ODPunch",
         "Option12",
         "Four",
         "TwoThree",
         {"None", "4HolePunch"},
         {"None", "2HolePunch", "3HolePunch"}},
    };
    for (const auto& k : cases) {
        for (const char* example : k.examples) {
            SCOPED_TRACE(std::string(example) + " " + k.keyword);
            for (bool installed : {false, true}) {
                // Each pass gets its own folder, since both settings of an example are written
                // under the same file name.
                TempDir dir;
                PPDPtr ppd = Open(WithDefaults(dir, example, {{k.option, installed ? k.on : k.off}}));
                ASSERT_TRUE(ppd);
                // Loading marks the PPD's defaults, which include the setting just written into
                // the file.
                LoadInstallableOptions(ppd.get(), InstalledFeatures);
                const Choices offered = OfferedChoices(ppd.get(), k.keyword);
                // For the case without an expected list it is enough that more than the lone None
                // of the missing hardware is offered.
                if (installed && k.offeredOn.empty()) {
                    EXPECT_GT(offered.size(), 1u);
                } else {
                    EXPECT_EQ(offered, installed ? k.offeredOn : k.offeredOff) << (installed ? "installed" : "off");
                }
                // None asks for no hardware, so no installable option may forbid it, whether the
                // hardware is on or off. Null means that nothing stands in the way.
                EXPECT_EQ(PPDInstallableForbiddingChoice(ppd.get(), k.keyword, "None"), nullptr);
                // Without this the next pass's load would be refused and the previous pass's
                // values would stay in force.
                UnloadInstallableOptions();
            }
        }
    }
}

// A ticket's choices that need missing hardware are named with what
// replaces them: the PPD's default when it is allowed, else the first
// allowed choice.
TEST_F(InstalledFeaturesTest, TicketChoicesNeedingMissingHardwareGetAnAllowedOne)
{
    TempDir dir;
    // InputSlot's own default is moved to Tray3, which one tray rules out. This forces the second
    // way of finding a replacement, the first allowed choice.
    PPDPtr ppd = Open(WithDefaults(dir, "ondak-c4050-mfp.ppd",
                                   {{"Option3", "False"}, {"OptionalTrays", "OneTray"}, {"InputSlot", "Tray3"}}));
    ASSERT_TRUE(ppd);
    LoadInstallableOptions(ppd.get(), InstalledFeatures);
    plist::Ref<plist::Dictionary> chosen = plist::Dictionary::createMutable();
    // DuplexTumble needs Option3 and Tray4 needs the optional trays, both switched off above.
    // Plain needs neither, so two replacements are expected and not three.
    chosen->setString("Duplex", "DuplexTumble");
    chosen->setString("InputSlot", "Tray4");
    chosen->setString("MediaType", "Plain");
    const std::vector<PPDChoiceReplacement> r = PPDChoicesNeedingMissingHardware(ppd.get(), chosen.get());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].keyword, "Duplex");
    EXPECT_EQ(r[0].hardware, "Option3");
    // With Option3 off, None is the only Duplex choice left.
    EXPECT_EQ(r[0].allowed, "None");
    EXPECT_EQ(r[1].keyword, "InputSlot");
    EXPECT_EQ(r[1].choice, "Tray4");
    EXPECT_EQ(r[1].hardware, "OptionalTrays");
    // The default Tray3 needs the missing trays too.
    EXPECT_EQ(r[1].allowed, "Auto");
}

} // namespace

namespace {

// Two choices the PPD forbids together: the one done with the paper gives
// way to the paper, to its default or first choice that clashes with none.
TEST_F(InstalledFeaturesTest, ChoicesThePPDForbidsTogetherGiveWayToThePaper)
{
    PPDPtr ppd = Open(ExamplePPD("ondak-c4050-mfp.ppd"));
    ASSERT_TRUE(ppd);
    LoadInstallableOptions(ppd.get(), InstalledFeatures);
    // Each case pairs a choice with a paper that the PPD doesn't allow beside it, and names the
    // choice that should take its place.
    const struct {
        const char* keyword;
        const char* choice;
        const char* paper;
        const char* allowed;
    } cases[] = {
        {"Duplex", "DuplexTumble", "Transparency", "None"},
        {"Duplex", "DuplexNoTumble", "Labels", "None"},
        {"StapleLocation", "SinglePortrait", "Transparency", "None"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.keyword) + " " + k.paper);
        plist::Ref<plist::Dictionary> chosen = plist::Dictionary::createMutable();
        chosen->setString(k.keyword, k.choice);
        chosen->setString("MediaType", k.paper);
        PPDChoiceReplacement r;
        ASSERT_TRUE(PPDChoiceInConflict(ppd.get(), chosen.get(), &r));
        EXPECT_EQ(r.keyword, k.keyword);
        EXPECT_EQ(r.choice, k.choice);
        // For a conflict between two choices this field holds the other side as keyword and
        // choice, such as "MediaType Transparency", rather than the name of an installable option.
        EXPECT_EQ(r.hardware, std::string("MediaType ") + k.paper);
        EXPECT_EQ(r.allowed, k.allowed);
        // Applying the replacement must settle the conflict. The paper is left alone, and the
        // second call must find nothing more to change.
        chosen->setString(r.keyword, r.allowed);
        EXPECT_FALSE(PPDChoiceInConflict(ppd.get(), chosen.get(), &r)) << r.keyword << " " << r.choice;
    }
    // Plain paper two-sided is no conflict.
    plist::Ref<plist::Dictionary> plain = plist::Dictionary::createMutable();
    // The same two-sided choice that clashed with Transparency above passes with Standard paper,
    // so the paper was the cause.
    plain->setString("Duplex", "DuplexTumble");
    plain->setString("MediaType", "Standard");
    PPDChoiceReplacement r;
    EXPECT_FALSE(PPDChoiceInConflict(ppd.get(), plain.get(), &r));
}

} // namespace

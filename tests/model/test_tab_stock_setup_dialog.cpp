// The tab stock setup dialog driven by scripts, as a user would: units by the
// locale's measurement system, the templates, the custom shift with its unit
// conversions, OK, Cancel and help.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/spin_control.h"
#include "model/tab_stock_setup.h"
#include "platform/bundle/bundle.h"
#include "platform/system/locale.h"
#include "platform/toolkit/script.h"
#include "platform/system/services.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary bundle from SetUp, then calls run() one or more times. The
// dialog works directly on options_, which outlives a single run, so a second run within one test
// opens on what the first one stored.
class TabStockSetupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array, and dir_
        // can take its value only after the call.
        char pattern[] = "/tmp/ondak-model-tabstock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const fs::path contents = dir_ / "TabStock.plugin" / "Contents";
        const fs::path resources = contents / "Resources";
        fs::create_directories(resources / "English.lproj");
        fs::create_directories(resources / "Help" / "Special_Pages" / "Add_Exceptions");
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before the bundle is opened below.
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.ondak.test.tabstock</string>"
               "<key>CFBundleHelpBookName</key><string>Help</string></dict></plist>\n";
        std::ofstream(resources / "Help" / "index.html") << "<html></html>\n";
        std::ofstream(resources / "Help" / "Special_Pages" / "Add_Exceptions" / "M_Tab_Mrgin_Shift_Setup.htm")
            << "<html></html>\n";
        // The real layout and string fragments of the plug-in.
        const fs::path source = fs::path(ONDAK_SOURCE_DIR) / "resources" / "OndakFeatures";
        fs::copy_file(source / "TabStockSetup.layout", resources / "TabStockSetup.layout");
        // The fragments are joined into one strings file. A directory iterator promises no order,
        // so no fragment may depend on another coming first.
        std::ofstream strings(resources / "English.lproj" / "Localizable.strings");
        for (const auto& entry : fs::directory_iterator(source / "Localizable.strings.d")) {
            std::ifstream in(entry.path());
            // The added newline keeps a fragment without a final line break from running into the
            // next one.
            strings << in.rdbuf() << "\n";
        }
        // This stream is still in scope when the bundle is opened, so it is closed by hand;
        // otherwise the last strings could still sit in its buffer.
        strings.close();
        std::string error;
        bundle_ = bundle::Bundle::open((dir_ / "TabStock.plugin").string(), &error);
        ASSERT_NE(bundle_, nullptr) << error;
        // Records the URLs passed to the opener for the help test to inspect. The lambda holds
        // `this`, so it must not stay installed after the fixture is gone.
        toolkit::SetURLOpener([this](const std::string& url) {
            opened_.push_back(url);
            return 0;
        });
    }
    // The URL opener and the locale are set through free functions and not held by the fixture, so
    // both are put back here before the next test.
    void TearDown() override
    {
        toolkit::SetURLOpener({});
        toolkit::SetCurrentLocale("");
        fs::remove_all(dir_);
    }

    // Runs `script` in `locale`; "open" runs the dialog on options_.
    toolkit::ScriptResult run(const std::string& locale, const std::string& script)
    {
        toolkit::SetCurrentLocale(locale);
        // One test may run under several locales in the same process, so the spin control has to
        // drop its locale after each change and before the dialog opens.
        ForgetSpinControlLocaleForTesting();
        toolkit::ScriptHost host;
        // Returns 0 for "open" whatever the dialog returned. The script's own outcome is in the
        // ScriptResult, while the dialog's status and button are left in status_ and result_ for
        // the test to check.
        host.command = [this](const toolkit::ScriptCommand& c, std::string* message) -> int32_t {
            if (c.name != "open")
                return toolkit::kScriptUnknownCommand;
            // OK gives 1 and Cancel gives 2, so starting from 0 keeps a result of an earlier run
            // from passing for this one.
            result_ = 0;
            status_ = RunModalTabStockSetupDialog(bundle_, &stock_, &options_, &result_);
            return 0;
        };
        return toolkit::RunScript(script, host);
    }

    // A set option with its x1 shift in millimetres; the other lengths keep their defaults. 13
    // would open as a template instead of Custom.
    _IS_Options custom(int32_t millimetres)
    {
        _IS_Options o;
        o.option = 1;
        o.inches = false;
        o.x1 = millimetres;
        return o;
    }

    fs::path dir_;
    bundle::Bundle* bundle_ = nullptr;
    Stock stock_;
    _IS_Options options_;
    int32_t result_ = 0;
    // Starts at a value that is not success, so a script that never reaches "open" cannot pass a
    // check for 0.
    int32_t status_ = -1;
    std::vector<std::string> opened_;
};

// Default options open as None, and OK on None leaves the option unset. @units is 1 for inches,
// which en_US selects, and 2 for millimetres, as the en_GB test shows.
TEST_F(TabStockSetupDialog, NoShiftShowsNoneWithTheValueEntryDisabled)
{
    const auto r = run("en_US", "open\n"
                                "expect-window \"Tab Stock Setup\"\n"
                                "expect-item @choice \"None\"\n"
                                "expect-disabled @shift\n"
                                "expect-disabled @shiftArrows\n"
                                "expect-disabled @inches\n"
                                "expect-value @units 1\n"
                                "expect-text @shiftLabel \"Tab Margin Shift:\"\n"
                                "click @ok\n"
                                "expect-no-window \"Tab Stock Setup\"\n");
    // A script that stopped early makes the later checks meaningless, so its status is asserted
    // first and its message says why.
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(options_.option, kUnsetValue);
}

// Going from Custom to None and back checks that the entry is disabled again and not merely
// enabled once. The typed 0.8 is held as 8 tenths of an inch.
TEST_F(TabStockSetupDialog, CustomInInchesStoresMillimetres)
{
    const auto r = run("en_US", "open\n"
                                "choose @choice \"Custom\"\n"
                                "expect-enabled @shift\n"
                                "expect-enabled @inches\n"
                                "choose @choice \"None\"\n"
                                "expect-disabled @shift\n"
                                "expect-disabled @millimeters\n"
                                "choose @choice \"Custom\"\n"
                                "clear @shift\n"
                                "type @shift \"0.8\"\n"
                                "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(options_.option, 1);
    // The unit shown in the dialog is not stored: the record is in millimetres even though the
    // user typed inches.
    EXPECT_FALSE(options_.inches);
    EXPECT_EQ(options_.x1, 20); // (8 x 25 + 5) / 10
}

// Going to inches gives (30 x 10 + 13) / 25 = 12 tenths, shown as 1.2 while the arrows hold the
// integer 12. Going back gives 305 / 10 = 30, so this length survives the round trip.
TEST_F(TabStockSetupDialog, MetricShowsMillimetresAndConvertsOnUnitChange)
{
    options_ = custom(30);
    // A length the dialog does not edit; it must come through OK unchanged.
    options_.y1 = 7;
    const auto r = run("en_GB", "open\n"
                                "expect-item @choice \"Custom\"\n"
                                "expect-value @units 2\n"
                                "expect-text @shift \"30\"\n"
                                "click @inches\n"
                                "expect-text @shift \"1.2\"\n"
                                "expect-value @shiftArrows 12\n"
                                "click @millimeters\n"
                                "expect-text @shift \"30\"\n"
                                "click @inches\n"
                                "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(options_.x1, 30); // 12 tenths of an inch: (12 x 25 + 5) / 10
    EXPECT_EQ(options_.y1, 7);
}

// The upper limit is 50 in millimetres and 20 tenths in inches. 50 mm converts to (500 + 13) / 25
// = 20, so the value sits at the limit in both units, and an up arrow beeps and leaves it there.
TEST_F(TabStockSetupDialog, UnitLimitsFollowTheUnit)
{
    options_ = custom(50);
    const auto r = run("en_GB", "open\n"
                                "expect-text @shift \"50\"\n"
                                "arrow @shiftArrows up\n"
                                "expect-beep\n"
                                "expect-value @shiftArrows 50\n"
                                "click @inches\n"
                                "expect-text @shift \"2.0\"\n"
                                "arrow @shiftArrows up\n"
                                "expect-beep\n"
                                "arrow @shiftArrows down\n"
                                "expect-text @shift \"1.9\"\n"
                                "click @ok\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(options_.x1, 48); // (19 x 25 + 5) / 10
}

// Both templates store 13 mm, so the record cannot tell which one was picked. On reopening, the
// unit of the dialog decides, which is why the last case picks the millimetre template and finds
// the inch one.
TEST_F(TabStockSetupDialog, TemplatesStoreThirteenMillimetresAndReopenInTheUsersUnit)
{
    struct Case {
        const char* locale;
        const char* chosen;
        const char* reopenLocale;
        const char* reopened;
    };
    // The escapes are resolved twice: C++ turns each one into a backslash and a quote, which the
    // script then reads as an inch mark inside its quoted argument.
    const Case cases[] = {
        {"en_GB", "12.7 mm (A4 Template)", "en_US", "0.5\\\" (8.5x11\\\" Template)"},
        {"en_US", "0.5\\\" (8.5x11\\\" Template)", "en_GB", "12.7 mm (A4 Template)"},
        {"en_US", "12.7 mm (A4 Template)", "en_US", "0.5\\\" (8.5x11\\\" Template)"},
    };
    for (const Case& c : cases) {
        // Without this reset the second case would open on the 13 mm left by the first instead of
        // on None.
        options_ = _IS_Options{};
        auto r = run(c.locale,
                     std::string("open\nchoose @choice \"") + c.chosen + "\"\nexpect-disabled @shift\nclick @ok\n");
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(options_.option, 1);
        EXPECT_FALSE(options_.inches);
        EXPECT_EQ(options_.x1, 13);
        // Reopens on the record just stored and leaves with Cancel, so the check itself does not
        // alter it.
        r = run(c.reopenLocale, std::string("open\nexpect-item @choice \"") + c.reopened + "\"\nclick @cancel\n");
        EXPECT_EQ(r.status, 0) << c.chosen << ": " << r.message;
    }
}

// The choice is changed before Cancel, so the test fails if the dialog writes to the options
// before OK is clicked.
TEST_F(TabStockSetupDialog, CancelChangesNothing)
{
    options_ = custom(30);
    const auto r = run("en_GB", "open\n"
                                "choose @choice \"None\"\n"
                                "click @cancel\n"
                                "expect-no-window \"Tab Stock Setup\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 2);
    EXPECT_EQ(options_.option, 1);
    EXPECT_EQ(options_.x1, 30);
}

// Cancel after help also shows that the help button leaves the dialog open.
TEST_F(TabStockSetupDialog, HelpOpensItsPage)
{
    const auto r = run("en_US", "open\nclick @help\nclick @cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // Asserted rather than expected, because the next check indexes the first element.
    ASSERT_EQ(opened_.size(), 1u);
    // Compares just the end of the path, since its beginning depends on the temporary directory.
    EXPECT_NE(opened_[0].find("Special_Pages/Add_Exceptions/M_Tab_Mrgin_Shift_Setup.htm"), std::string::npos)
        << opened_[0];
}

// These calls run without a script, so each one has to return by itself before a window waits for
// input. A null bundle, options or result pointer gives -50.
TEST_F(TabStockSetupDialog, MissingArgumentsAndResources)
{
    int32_t result = 0;
    EXPECT_EQ(RunModalTabStockSetupDialog(nullptr, &stock_, &options_, &result), -50);
    EXPECT_EQ(RunModalTabStockSetupDialog(bundle_, &stock_, nullptr, &result), -50);
    EXPECT_EQ(RunModalTabStockSetupDialog(bundle_, &stock_, &options_, nullptr), -50);
    // Must stay last, since the dialog cannot be built from this bundle once its layout is gone.
    // Any nonzero status is accepted here.
    fs::remove(dir_ / "TabStock.plugin" / "Contents" / "Resources" / "TabStockSetup.layout");
    EXPECT_NE(RunModalTabStockSetupDialog(bundle_, &stock_, &options_, &result), 0);
}

} // namespace

// The shell as the host drives it: panels found by name, skipped when absent
// or failing, forwarded to in load order, the last-shown rule, the outside
// colour-options panel present or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plist/plist.h"

namespace fs = std::filesystem;

namespace {

class ShellLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ondak-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ppd_ = dir_ + "/fixture.ppd";
        std::ofstream(ppd_) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                               "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                               "*PCFileName: \"FIXTURE.PPD\"\n*Manufacturer: \"Ondak\"\n"
                               "*Product: \"(Fixture)\"\n*ModelName: \"Ondak Fixture\"\n"
                               "*ShortNickName: \"Ondak Fixture\"\n*NickName: \"Ondak Fixture\"\n"
                               "*PSVersion: \"(3010.000) 0\"\n"
                               "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                               "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the host on the fixture bundle (with `script` when not empty);
    // returns the exit status.
    int runHost(bool withColorPanel, std::string* log, const std::string& script = {})
    {
        const std::string root = dir_ + "/root";
        if (withColorPanel) {
            fs::path target = root + ONDAK_COLOR_PANEL_BUNDLE;
            fs::create_directories(target.parent_path());
            fs::create_directory_symlink(std::string(ONDAK_FIXTURE_BUNDLES) + "/ColorOptions.plugin", target);
        }
        const std::string logPath = dir_ + "/calls.log";
        fs::remove(logPath);
        std::string scriptArgs = " --batch";
        if (!script.empty()) {
            std::ofstream(dir_ + "/run.script") << script;
            scriptArgs = " --script '" + dir_ + "/run.script'";
        }
        const std::string cmd = "ONDAK_FIXTURE_LOG='" + logPath + "' ONDAK_SYSTEM_ROOT='" + root + "' '" +
                                ONDAK_HOST_BINARY + "' --plugin '" + ONDAK_FIXTURE_BUNDLES +
                                "/ShellFixture.plugin' --ppd '" + ppd_ + "' --ticket-out '" + dir_ + "/out.plist'" +
                                scriptArgs + " 2>'" + dir_ + "/stderr'";
        const int status = system(cmd.c_str());
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        *log = text.str();
        std::ifstream err(dir_ + "/stderr");
        std::stringstream errText;
        errText << err.rdbuf();
        stderr_ = errText.str();
        return WEXITSTATUS(status);
    }

    std::string dir_;
    std::string ppd_;
    std::string stderr_;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(ShellLoading, ForwardsEveryOperationInLoadOrder)
{
    std::string log;
    ASSERT_EQ(runHost(false, &log), 0) << stderr_;
    // Panel C fails its Prologue and no colour panel is installed: A, B and
    // D remain, numbered 1 to 3.
    const auto lines = Lines(log);
    ASSERT_GE(lines.size(), 4u) << log;
    const std::vector<std::string> prologues(lines.begin(), lines.begin() + 4);
    EXPECT_EQ(prologues, (std::vector<std::string>{"Panel A Prologue", "Panel B Prologue", "Panel C Prologue",
                                                   "Panel D Prologue"}));
    const std::vector<std::string> rest(lines.begin() + 4, lines.end());
    const std::vector<std::string> wanted = {
        "Panel A Initialize", "Panel B Initialize", "Panel D Initialize",
        "Panel A Sync load",  "Panel B Sync load",  "Panel D Sync load",  // the shell's Initialize
        "Panel A Sync load",  "Panel B Sync load",  "Panel D Sync load",  // the dialog's load
        "Panel A Sync load",  "Panel B Sync load",  "Panel D Sync load",  // showing panel 1
        "Panel A Open",                                                   // only the panel shown opens
        "Panel B Sync store", "Panel D Sync store", "Panel A Sync store", // the shown panel last
        "Panel A Close",                                                  // only the panel opened closes
        "Panel A Terminate",  "Panel B Terminate",  "Panel D Terminate",
    };
    EXPECT_EQ(rest, wanted);

    std::string error;
    auto tickets = plist::ReadXMLFile(dir_ + "/out.plist", &error);
    ASSERT_TRUE(tickets) << error;
    auto* items = plist::As<plist::Dictionary>(tickets.get())
                      ->getAs<plist::Dictionary>("Tickets")
                      ->getAs<plist::Dictionary>("PMPrintSettingsTicket")
                      ->getAs<plist::Dictionary>("Items");
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->contains("com.ondak.test.Panel A"));
    EXPECT_TRUE(items->contains("com.ondak.test.Panel D"));
    // The shell's own items, written on every store.
    auto value = [&](const char* key) {
        auto* entry = items->getAs<plist::Dictionary>(key);
        auto* s = entry ? entry->getAs<plist::String>("Value") : nullptr;
        return s ? s->utf8() : std::string("(none)");
    };
    EXPECT_EQ(value("com.ondak.print.ControllerInformation.ControllerFamily"), "Tesmoor");
    EXPECT_EQ(value("com.ondak.print.ControllerInformation.ControllerVersion"), "5.0");
    EXPECT_TRUE(items->contains("com.ondak.print.OPIFOptions"));
}

// The lines of `log` from the first that equals `from`.
std::vector<std::string> After(const std::string& log, const std::string& from)
{
    auto lines = Lines(log);
    auto it = std::find(lines.begin(), lines.end(), from);
    return std::vector<std::string>(it, lines.end());
}

TEST_F(ShellLoading, SwitchingStoresTheLeftPanelThenReloadsTheOthers)
{
    std::string log;
    // Four panels with the colour panel: A 1, B 2, Colour 3, D 4.
    ASSERT_EQ(runHost(true, &log,
                      "panel \"Panel B\"\n"
                      "expect-value @chooser 2\n"
                      "panel \"Panel D\"\n"
                      "expect-value @chooser 4\n"),
              0)
        << stderr_;
    const auto tail = After(log, "Panel A Sync store");
    ASSERT_GE(tail.size(), 10u) << log;
    // Leaving 1 for 2: A stores, B, Colour, D reload; B, shown for the first
    // time, opens (reads its layout) only now.
    EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 5),
              (std::vector<std::string>{"Panel A Sync store", "Panel B Sync load", "Colour Sync load",
                                        "Panel D Sync load", "Panel B Open"}));
    // Leaving 2 for 4: B stores first, then 1, 3 and 4 reload, and D opens.
    EXPECT_EQ(std::vector<std::string>(tail.begin() + 5, tail.begin() + 10),
              (std::vector<std::string>{"Panel B Sync store", "Panel A Sync load", "Colour Sync load",
                                        "Panel D Sync load", "Panel D Open"}));
    // The colour panel was never shown: never opened, never closed.
    EXPECT_EQ(log.find("Colour Open"), std::string::npos) << log;
    EXPECT_EQ(log.find("Colour Close"), std::string::npos) << log;
    EXPECT_NE(log.find("Panel B Close"), std::string::npos) << log;
}

TEST_F(ShellLoading, ArrowsWrapAroundAndTheSamePanelDoesNothing)
{
    std::string log;
    ASSERT_EQ(runHost(false, &log,
                      "click @previous\n" // from panel 1 to the last
                      "expect-value @chooser 3\n"
                      "expect-visible @panelArea\n"
                      "click @next\n" // from the last to panel 1
                      "expect-value @chooser 1\n"
                      "click @next\n"
                      "expect-value @chooser 2\n"),
              0)
        << stderr_;
    // Choosing the panel already shown stores and reloads nothing.
    std::string again;
    ASSERT_EQ(runHost(false, &again, "panel \"Panel A\"\nexpect-value @chooser 1\n"), 0) << stderr_;
    const auto lines = Lines(again);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Panel A Sync store")), 1)
        << "only the final store, no switch";
}

TEST_F(ShellLoading, OutsideColourPanelTakesItsPlace)
{
    std::string log;
    ASSERT_EQ(runHost(true, &log), 0);
    const auto lines = Lines(log);
    ASSERT_GE(lines.size(), 5u) << log;
    const std::vector<std::string> prologues(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(prologues, (std::vector<std::string>{"Panel A Prologue", "Panel B Prologue", "Panel C Prologue",
                                                   "Colour Prologue", "Panel D Prologue"}));
    EXPECT_NE(log.find("Colour Sync store"), std::string::npos);
    EXPECT_NE(log.find("Colour Terminate"), std::string::npos);
}

TEST_F(ShellLoading, BrokenBundleIsAClearError)
{
    fs::create_directories(dir_ + "/Broken.plugin/Contents");
    std::ofstream(dir_ + "/Broken.plugin/Contents/Info.plist") << "<plist><dict><key>x</key>";
    const std::string cmd = "'" + std::string(ONDAK_HOST_BINARY) + "' --plugin '" + dir_ + "/Broken.plugin' --ppd '" +
                            ppd_ + "' 2>'" + dir_ + "/stderr' >/dev/null";
    EXPECT_NE(WEXITSTATUS(system(cmd.c_str())), 0);
    std::ifstream err(dir_ + "/stderr");
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(text.str().find("Info.plist"), std::string::npos) << text.str();
}

} // namespace

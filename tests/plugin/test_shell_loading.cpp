// The shell as the host drives it: panels found by name, skipped when absent
// or failing, forwarded to in load order, the last-shown rule, the outside
// colour-options panel present or not.

#include <gtest/gtest.h>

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

    // Runs the host on the fixture bundle; returns the exit status.
    int runHost(bool withColorPanel, std::string* log)
    {
        const std::string root = dir_ + "/root";
        if (withColorPanel) {
            fs::path target = root + ONDAK_COLOR_PANEL_BUNDLE;
            fs::create_directories(target.parent_path());
            fs::create_directory_symlink(std::string(ONDAK_FIXTURE_BUNDLES) + "/ColorOptions.plugin", target);
        }
        const std::string logPath = dir_ + "/calls.log";
        fs::remove(logPath);
        const std::string cmd = "ONDAK_FIXTURE_LOG='" + logPath + "' ONDAK_SYSTEM_ROOT='" + root + "' '" +
                                ONDAK_HOST_BINARY + "' --plugin '" + ONDAK_FIXTURE_BUNDLES +
                                "/ShellFixture.plugin' --ppd '" + ppd_ + "' --ticket-out '" + dir_ + "/out.plist' 2>'" + dir_ +
                                "/stderr'";
        const int status = system(cmd.c_str());
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        *log = text.str();
        return WEXITSTATUS(status);
    }

    std::string dir_;
    std::string ppd_;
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
    ASSERT_EQ(runHost(false, &log), 0);
    // Panel B fails its Prologue, Booklet/Watermark has no entry, and no
    // colour panel is installed: A and D remain, in table order.
    const std::vector<std::string> expected = {
        "Panel A Prologue", "Panel B Prologue", "Panel D Prologue",
        "Panel A Initialize", "Panel D Initialize",
        "Panel A Sync load", "Panel D Sync load",   // Initialize's own load
        "Panel A Sync load", "Panel D Sync load",   // the dialog's load
        "Panel A Open", "Panel D Open",
        "Panel A Sync store", "Panel D Sync store",
        "Panel A Close", "Panel D Close",
        "Panel A Terminate", "Panel D Terminate",
    };
    EXPECT_EQ(Lines(log), expected);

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
}

TEST_F(ShellLoading, OutsideColourPanelTakesItsPlace)
{
    std::string log;
    ASSERT_EQ(runHost(true, &log), 0);
    const auto lines = Lines(log);
    const std::vector<std::string> prologues(lines.begin(), lines.begin() + 4);
    EXPECT_EQ(prologues, (std::vector<std::string>{"Panel A Prologue", "Panel B Prologue", "Colour Prologue",
                                                    "Panel D Prologue"}));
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

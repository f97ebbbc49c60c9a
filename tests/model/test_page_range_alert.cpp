// The page field alerts, driven through a script as a user would answer them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/page_ranges.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/application.h"
#include "platform/toolkit/script.h"

namespace fs = std::filesystem;

namespace {

// Runs SpecialPagesUserNotification against a small plugin bundle written to a temporary
// directory. SetUp builds and opens the bundle, and run() plays a toolkit script whose "notify"
// command raises the alert while the other script lines inspect and answer the window. The
// function's return value travels back through lastStatus_, separately from the script's own
// result. Each test therefore checks both what was shown and what was returned.
class PageRangeAlert : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array, and dir_
        // can take the name only after the call.
        char pattern[] = "/tmp/ondak-model-alert-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const fs::path contents = dir_ / "Alert.plugin" / "Contents";
        fs::create_directories(contents / "Resources" / "English.lproj");
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the bundle is opened.
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.ondak.test.alert</string></dict></plist>\n";
        // "Invalid Range Order" is left out on purpose.
        std::ofstream(contents / "Resources" / "English.lproj" / "Localizable.strings")
            << "\"Page Number Limit Title\" = \"Page number too large\";\n"
               "\"Page Number Limit\" = \"Use at most %d digits (100%% sure).\";\n"
               "\"Invalid Pages Title\" = \"Invalid pages\";\n"
               "\"Invalid Page Ranges\" = \"Type pages like 1-3,5.\";\n"
               "\"Invalid Ranges Title\" = \"Invalid range\";\n"
               "\"Invalid Page Numbers Title\" = \"Invalid page number\";\n"
               "\"Invalid Page Numbers Message\" = \"Pages start at 1.\";\n";
        std::string error;
        bundle_ = bundle::Bundle::open((dir_ / "Alert.plugin").string(), &error);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null bundle.
        ASSERT_NE(bundle_, nullptr) << error;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `script`; the host command "notify N" shows the alert for status N.
    toolkit::ScriptResult run(const std::string& script)
    {
        toolkit::ScriptHost host;
        host.command = [this](const toolkit::ScriptCommand& c, std::string* message) -> int32_t {
            if (c.name != "notify" || c.args.size() != 1)
                return toolkit::kScriptUnknownCommand;
            // The alert's status is kept aside and the command itself reports 0, so an error from
            // the function does not end up as a script failure.
            lastStatus_ = SpecialPagesUserNotification(std::atoi(c.args[0].c_str()), bundle_);
            return 0;
        };
        return toolkit::RunScript(script, host);
    }

    fs::path dir_;
    bundle::Bundle* bundle_ = nullptr;
    // Starts at -1 so that a later check for 0 cannot pass unless the command has run.
    int32_t lastStatus_ = -1;
};

TEST_F(PageRangeAlert, EachStatusShowsItsTitleAndMessage)
{
    struct Case {
        int32_t status;
        const char* title;
        const char* message;
    };
    // The message for 1000 goes through formatting: %d becomes 5, the longest page number allowed,
    // and %% becomes a single percent sign. Status 1002 uses the key left out of the strings file,
    // so its message is the fallback text while its title is still found.
    const Case cases[] = {
        {1000, "Page number too large", "Use at most 5 digits (100% sure)."},
        {1001, "Invalid pages", "Type pages like 1-3,5."},
        {1002, "Invalid range", "STRING NOT FOUND"},
        {1003, "Invalid page number", "Pages start at 1."},
    };
    for (const Case& c : cases) {
        // The order matters: the window must be found and its texts compared before "OK" is
        // answered, and the last line then proves that the answer closed it.
        const std::string script = "notify " + std::to_string(c.status) +
                                   "\n"
                                   "expect-window \"Alert\"\n"
                                   "expect-text @title \"" +
                                   c.title +
                                   "\"\n"
                                   "expect-text @message \"" +
                                   c.message +
                                   "\"\n"
                                   "answer \"OK\"\n"
                                   "expect-no-window \"Alert\"\n";
        const toolkit::ScriptResult result = run(script);
        EXPECT_EQ(result.status, 0) << c.status << ": " << result.message;
        EXPECT_EQ(lastStatus_, 0);
    }
}

TEST_F(PageRangeAlert, OtherStatusesShowNothing)
{
    // 999 and 1004 sit just outside the range 1000 to 1003 that has alerts.
    for (int32_t status : {0, -50, 999, 1004, 1}) {
        const toolkit::ScriptResult result = run("notify " + std::to_string(status) + "\nexpect-no-window \"Alert\"\n");
        EXPECT_EQ(result.status, 0) << status << ": " << result.message;
        EXPECT_EQ(lastStatus_, 0);
    }
    // A missing bundle is an error only when there is an alert to show; status 0 still returns 0.
    EXPECT_EQ(SpecialPagesUserNotification(1001, nullptr), -50);
    EXPECT_EQ(SpecialPagesUserNotification(0, nullptr), 0);
}

} // namespace

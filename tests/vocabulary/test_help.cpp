// Help pages open through the platform's opener, which the tests replace.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/system/services.h"
#include "platform/toolkit/script.h"
#include "platform/toolkit/types.h"
#include "tests/support/temp_folder.h"
#include "vocabulary/help.h"

namespace {

class Help : public ::testing::Test {
protected:
    // The opener is process-wide and its lambda holds `this`, so it must not outlive the fixture
    // object. Returning 0 stands for a successful open, and each URL is kept in call order.
    void SetUp() override
    {
        toolkit::SetURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return 0;
        });
        std::string error;
        book = bundle::Bundle::open(std::string(ONDAK_TEST_DATA) + "/HelpFixture.plugin", &error);
        // A failed open stops the test here, with the bundle's own error text, before a test body
        // can pass a null `book` to DisplayHelp.
        ASSERT_NE(book, nullptr) << error;
    }
    // Null brings back the default opener, which drops the lambda that points into this fixture.
    void TearDown() override { toolkit::SetURLOpener(nullptr); }

    std::string bookURL(const std::string& page)
    {
        return "file://" + std::string(ONDAK_TEST_DATA) +
               "/HelpFixture.plugin/Contents/Resources/English.lproj/HelpBook/" + page;
    }

    bundle::Bundle* book = nullptr;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(Help, PagesAnchorsAndTheStartPage)
{
    EXPECT_EQ(DisplayHelp(book, nullptr, nullptr), 0);
    EXPECT_EQ(DisplayHelp(book, "Sub/page.htm", nullptr), 0);
    EXPECT_EQ(DisplayHelp(book, "Sub/page.htm", "top"), 0);
    // An anchor without a page is looked up in the book: "duplex" leads to Sub/m_duplex.htm, and
    // the anchor stays on the URL.
    EXPECT_EQ(DisplayHelp(book, nullptr, "duplex"), 0);
    // Empty strings count as absent, like null, so this call ends at the start page again.
    EXPECT_EQ(DisplayHelp(book, "", ""), 0);
    // A fatal check, since the indexing below would run past the end if a call had opened nothing.
    ASSERT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[0], bookURL("index.html"));
    EXPECT_EQ(opened[1], bookURL("Sub/page.htm"));
    EXPECT_EQ(opened[2], bookURL("Sub/page.htm") + "#top");
    EXPECT_EQ(opened[3], bookURL("Sub/m_duplex.htm") + "#duplex");
    EXPECT_EQ(opened[4], bookURL("index.html"));
}

TEST_F(Help, MissingBookPageOrAnchor)
{
    EXPECT_EQ(DisplayHelp(book, "Sub/none.htm", nullptr), -43);
    EXPECT_EQ(DisplayHelp(book, "../../Info.plist", nullptr), -43);
    EXPECT_EQ(DisplayHelp(book, nullptr, "nowhere"), -43);
    // Without a bundle the status is -50, which sets a bad argument apart from the -43 of a page
    // or anchor that isn't found.
    EXPECT_EQ(DisplayHelp(nullptr, nullptr, nullptr), -50);
    std::string error;
    bundle::Bundle* noHelp = bundle::Bundle::open(std::string(ONDAK_TEST_DATA) + "/NoHelp.plugin", &error);
    ASSERT_NE(noHelp, nullptr) << error;
    EXPECT_EQ(DisplayHelp(noHelp, nullptr, nullptr), -50); // the entry is not a string
    // Each failure above is found before the opener is called, so nothing was recorded.
    EXPECT_TRUE(opened.empty());
}

TEST_F(Help, TheOpenersStatusIsReturned)
{
    // This replaces the recorder from SetUp. The -36 is an arbitrary nonzero status that
    // DisplayHelp has to hand back unchanged.
    toolkit::SetURLOpener([](const std::string&) { return -36; });
    EXPECT_EQ(DisplayHelp(book, nullptr, nullptr), -36);
}

// With no xdg-open on PATH the default opener cannot open anything: the
// help button says so in an alert instead of doing nothing.
TEST_F(Help, NoOpenerInstalledIsSaidInAnAlert)
{
    toolkit::SetURLOpener(nullptr);
    // An empty folder as the whole PATH makes the search for xdg-open fail whatever the machine
    // has installed.
    testsupport::TempFolder empty("ondak-no-opener");
    ASSERT_TRUE(empty.ok());
    const char* had = getenv("PATH");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string oldPath = had ? had : "";
    setenv("PATH", empty.path().c_str(), 1);
    int32_t status = 0;
    toolkit::ScriptHost host;
    // The script's `help` command runs DisplayHelp and keeps its result in `status`. The command
    // itself returns 0, so that the failure under test doesn't count as a failed script step.
    host.command = [&](const toolkit::ScriptCommand& c, std::string*) -> int32_t {
        if (c.name != "help")
            return toolkit::kScriptUnknownCommand;
        status = DisplayHelp(book, nullptr, nullptr);
        return 0;
    };
    const toolkit::ScriptResult result = toolkit::RunScript("help\n"
                                                            "expect-window \"NoURLOpener\"\n"
                                                            "expect-text @title \"No opener\"\n"
                                                            "expect-text @message \"Install one.\"\n"
                                                            "answer \"OK\"\n"
                                                            "expect-no-window \"NoURLOpener\"\n",
                                                            host);
    // PATH belongs to the whole process, so it is put back before the results are checked and
    // before later tests run.
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(status, toolkit::kNoURLOpenerErr);
}

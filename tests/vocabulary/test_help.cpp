// Help pages open through the platform's opener, which the tests replace.

#include <gtest/gtest.h>

#include "platform/bundle/bundle.h"
#include "platform/system/services.h"
#include "platform/toolkit/types.h"
#include "vocabulary/help.h"

namespace {

// Replaces the URL opener with one that records each address, so a test can compare what
// DisplayHelp asked for without starting a browser.
class Help : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolkit::SetURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return 0;
        });
        std::string error;
        book = bundle::Bundle::open(std::string(ONDAK_TEST_DATA) + "/HelpFixture.plugin", &error);
        ASSERT_NE(book, nullptr) << error;
    }
    // The opener holds `this`, so it must be gone before the fixture is destroyed.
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
    // With an anchor but no page, the page holding the anchor has to be found: "duplex" leads to
    // Sub/m_duplex.htm below.
    EXPECT_EQ(DisplayHelp(book, nullptr, "duplex"), 0);
    // Empty strings count as absent, so this opens the start page like the first call.
    EXPECT_EQ(DisplayHelp(book, "", ""), 0);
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
    // A path that climbs out of the help book gets the same status as a page that does not exist.
    EXPECT_EQ(DisplayHelp(book, "../../Info.plist", nullptr), -43);
    EXPECT_EQ(DisplayHelp(book, nullptr, "nowhere"), -43);
    EXPECT_EQ(DisplayHelp(nullptr, nullptr, nullptr), -50);
    std::string error;
    bundle::Bundle* noHelp = bundle::Bundle::open(std::string(ONDAK_TEST_DATA) + "/NoHelp.plugin", &error);
    ASSERT_NE(noHelp, nullptr) << error;
    EXPECT_EQ(DisplayHelp(noHelp, nullptr, nullptr), -50); // the entry is not a string
    // None of the failures above may reach the opener.
    EXPECT_TRUE(opened.empty());
}

TEST_F(Help, TheOpenersStatusIsReturned)
{
    // Takes the place of the recording opener for this test; TearDown removes it as well.
    toolkit::SetURLOpener([](const std::string&) { return -36; });
    EXPECT_EQ(DisplayHelp(book, nullptr, nullptr), -36);
}

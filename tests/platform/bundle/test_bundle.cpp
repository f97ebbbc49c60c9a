/*
 * Builds small plug-in folders on disk and checks how bundle::Bundle opens them, finds them again
 * and looks up their texts, resources and symbols. A test works in a fresh temporary folder:
 * makeBundle writes a .plugin tree there and returns its path for Bundle::open. An opened bundle
 * can be found by its identifier, so the tests give each bundle its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/bundle/bundle.h"

namespace fs = std::filesystem;

namespace {

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ondak-bundle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string makeBundle(const std::string& name, const std::string& identifier)
    {
        const std::string root = dir_ + "/" + name + ".plugin";
        // Creating the deepest folder creates its parents too, Contents included. An ofstream
        // makes no folders, so this must come before the files.
        fs::create_directories(root + "/Contents/Resources/English.lproj/Help");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the caller opens the bundle.
        std::ofstream(root + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>"
            << identifier
            << "</string><key>CFBundleShortVersionString</key><string>2.1</string>"
               "<key>CFBundleVersion</key><string>2.1.7</string>"
               "<key>CFBundleHelpBookName</key><string>Help</string></dict></plist>\n";
        std::ofstream(root + "/Contents/Resources/English.lproj/Localizable.strings")
            << "/* texts */\n\"PDE Shell\" = \"Printer Features\";\n\"Quote\" = \"say \\\"hi\\\"\";\n";
        std::ofstream(root + "/Contents/Resources/Device Profile.plist") << "<plist/>";
        std::ofstream(root + "/Contents/Resources/English.lproj/Help/index.html") << "<html/>";
        return root;
    }

    std::string dir_;
};

TEST_F(BundleTest, OpensReadsInfoAndFindsByIdentifier)
{
    const std::string path = makeBundle("One", "com.ondak.test.one");
    std::string error;
    bundle::Bundle* b = bundle::Bundle::open(path, &error);
    ASSERT_NE(b, nullptr) << error;
    EXPECT_EQ(b->identifier(), "com.ondak.test.one");
    EXPECT_EQ(b->shortVersion(), "2.1");
    EXPECT_EQ(b->version(), "2.1.7");
    EXPECT_EQ(b->helpBookName(), "Help");
    EXPECT_EQ(bundle::Bundle::open(path), b) << "a bundle is opened once";
    EXPECT_EQ(bundle::Bundle::findByIdentifier("com.ondak.test.one"), b);
    EXPECT_EQ(bundle::Bundle::findByIdentifier("com.ondak.test.none"), nullptr);
}

TEST_F(BundleTest, LocalizedStringsAndResources)
{
    bundle::Bundle* b = bundle::Bundle::open(makeBundle("Two", "com.ondak.test.two"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->localizedString("PDE Shell", "STRING NOT FOUND"), "Printer Features");
    EXPECT_EQ(b->localizedString("Quote", ""), "say \"hi\"");
    EXPECT_EQ(b->localizedString("Absent", "STRING NOT FOUND"), "STRING NOT FOUND");
    // The key exists in Localizable.strings, but the named table does not, so the fallback must
    // win over "Printer Features".
    EXPECT_EQ(b->localizedString("PDE Shell", "fallback", "NoSuchTable"), "fallback");

    EXPECT_EQ(b->resourcePath("Device Profile", "plist"), b->resourcesPath() + "/Device Profile.plist");
    // The caller names only Help; the lookup itself must find the folder inside English.lproj.
    EXPECT_EQ(b->resourcePath("index", "html", "Help"), b->resourcesPath() + "/English.lproj/Help/index.html");
    EXPECT_EQ(b->resourcePath("missing", "png"), "");
}

TEST_F(BundleTest, RefusesWhatIsNotABundle)
{
    std::string error;
    EXPECT_EQ(bundle::Bundle::open(dir_ + "/none.plugin", &error), nullptr);
    EXPECT_NE(error.find("none.plugin"), std::string::npos);

    fs::create_directories(dir_ + "/Bad.plugin/Contents");
    // The root is an array where the bundle's information needs a dictionary.
    std::ofstream(dir_ + "/Bad.plugin/Contents/Info.plist") << "<plist><array/></plist>";
    EXPECT_EQ(bundle::Bundle::open(dir_ + "/Bad.plugin", &error), nullptr);
    EXPECT_NE(error.find("Info.plist"), std::string::npos) << error;

    // The tree has an Info.plist but no executable: opening succeeds, and only the symbol lookup
    // fails, with an error that names the bundle.
    bundle::Bundle* b = bundle::Bundle::open(makeBundle("NoCode", "com.ondak.test.nocode"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->symbol("Anything", &error), nullptr);
    EXPECT_NE(error.find("NoCode"), std::string::npos) << error;
}

} // namespace

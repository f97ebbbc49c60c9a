/*
 * Exercises bundle lookup and mnemonic parsing against real directories. The fixture gives each
 * test its own temporary folder, and makeBundle writes a small bundle tree there for Bundle::open
 * to read. Language tests wrap their queries in ScopedLanguageEnvironment, which must stay alive
 * while the queries run because the expected answers depend on the locale variables. The two plain
 * TEST cases need no folder: one maps locale variables to an ordered list of localization names,
 * the other takes marked titles apart and puts them together again. The last fixture test joins
 * both halves, reading marked titles out of localized tables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/bundle/mnemonic.h"

namespace fs = std::filesystem;

namespace {

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ondak-bundle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes a bundle named after `name` and returns its root path. Each stream is a temporary
    // that closes at the end of its statement, so the files are complete on disk before the caller
    // opens the bundle. Tests that need more languages or entries add them to the returned tree.
    std::string makeBundle(const std::string& name, const std::string& identifier)
    {
        const std::string root = dir_ + "/" + name + ".plugin";
        fs::create_directories(root + "/Contents/Resources/English.lproj/Help");
        std::ofstream(root + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>"
            << identifier
            << "</string><key>CFBundleShortVersionString</key><string>2.1</string>"
               "<key>CFBundleVersion</key><string>2.1.7</string>"
               "<key>CFBundleHelpBookName</key><string>Help</string></dict></plist>\n";
        // The Quote entry reaches the file with its inner quotes still backslash-escaped, so
        // reading it back as say "hi" proves that the table reader undoes the escapes.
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
    // Compares pointers, not contents: a second open of the same path has to yield the same
    // object, and the identifier lookup below must find that object too.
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
    // The key exists in the default table, so getting the fallback here shows that a named table
    // is searched on its own, without falling back to Localizable.
    EXPECT_EQ(b->localizedString("PDE Shell", "fallback", "NoSuchTable"), "fallback");

    // The profile lies directly in the resources folder while index.html lies inside
    // English.lproj, so the two lookups cover both the unlocalized and the localized place. A miss
    // gives an empty path.
    EXPECT_EQ(b->resourcePath("Device Profile", "plist"), b->resourcesPath() + "/Device Profile.plist");
    EXPECT_EQ(b->resourcePath("index", "html", "Help"), b->resourcesPath() + "/English.lproj/Help/index.html");
    EXPECT_EQ(b->resourcePath("missing", "png"), "");
}

TEST_F(BundleTest, RefusesWhatIsNotABundle)
{
    std::string error;
    EXPECT_EQ(bundle::Bundle::open(dir_ + "/none.plugin", &error), nullptr);
    EXPECT_NE(error.find("none.plugin"), std::string::npos);

    fs::create_directories(dir_ + "/Bad.plugin/Contents");
    // A readable property list whose root is an array: being parseable isn't enough, since the
    // bundle's info has to be a dictionary.
    std::ofstream(dir_ + "/Bad.plugin/Contents/Info.plist") << "<plist><array/></plist>";
    EXPECT_EQ(bundle::Bundle::open(dir_ + "/Bad.plugin", &error), nullptr);
    EXPECT_NE(error.find("Info.plist"), std::string::npos) << error;

    // makeBundle writes no executable. Such a bundle still opens, and the lack of code shows up
    // only when a symbol is asked for.
    bundle::Bundle* b = bundle::Bundle::open(makeBundle("NoCode", "com.ondak.test.nocode"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->symbol("Anything", &error), nullptr);
    EXPECT_NE(error.find("NoCode"), std::string::npos) << error;
}

// The message locale's variables, set for one test and put back after it.
class ScopedLanguageEnvironment {
public:
    ScopedLanguageEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const char* var : kVars) {
            const char* v = getenv(var);
            // Copies the value into a string, because the pointer from getenv may not survive the
            // unsetenv that follows. nullopt keeps "was unset" apart from "was set but empty", so
            // the destructor can restore either state.
            saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(var);
        }
        // Runs after all of kVars has been cleared, so the machine's own locale can't leak into a
        // test. Only names listed in kVars are put back later; a new variable used by a test has
        // to be added there as well.
        for (const auto& [var, value] : values)
            setenv(var, value, 1);
        bundle::SetPreferredLocalization("");
    }
    ~ScopedLanguageEnvironment()
    {
        for (const auto& [var, value] : saved_) {
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
    }

private:
    static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PreferredLocalizations, FollowTheMessageLocaleVariablesInOrder)
{
    using Env = std::initializer_list<std::pair<const char*, const char*>>;
    // Each language expands from its name to its codes: de_DE.UTF-8 gives German, de_DE, de, with
    // the encoding dropped. LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty LC_ALL
    // counts as unset. LANGUAGE entries follow the locale's own, except that a C locale ignores
    // them and gives English. sr_RS@latin loses its modifier and yields codes alone, with no
    // language name in front.
    const struct {
        Env env;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {"English"}},
        {{{"LANG", "de_DE.UTF-8"}}, {"German", "de_DE", "de"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_CA.UTF-8"}}, {"French", "fr_CA", "fr"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "ja_JP.UTF-8"}}, {"Japanese", "ja_JP", "ja"}},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.eucJP"}}, {"Japanese", "ja_JP", "ja"}},
        {{{"LANG", "C"}, {"LANGUAGE", "fr"}}, {"English"}},
        {{{"LANG", "C.UTF-8"}}, {"English"}},
        {{{"LANGUAGE", "de:fr"}}, {"German", "de", "French", "fr"}},
        {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "fr:de_CH"}},
         {"Spanish", "es_ES", "es", "French", "fr", "German", "de_CH", "de"}},
        {{{"LANG", "sr_RS@latin"}}, {"sr_RS", "sr"}},
    };
    for (const auto& c : cases) {
        ScopedLanguageEnvironment env(c.env);
        EXPECT_EQ(bundle::PreferredLocalizations(), c.expected) << (c.env.size() ? c.env.begin()->second : "(none)");
    }
    // An explicit choice replaces the whole list: just the one name is returned, without the de
    // codes that a German locale would add.
    bundle::SetPreferredLocalization("German");
    EXPECT_EQ(bundle::PreferredLocalizations(), std::vector<std::string>{"German"});
    bundle::SetPreferredLocalization("");
}

TEST_F(BundleTest, TextsComeFromTheUsersLanguageKeyByKey)
{
    const std::string root = makeBundle("Lang", "com.ondak.test.lang");
    fs::create_directories(root + "/Contents/Resources/French.lproj");
    std::ofstream(root + "/Contents/Resources/French.lproj/Localizable.strings")
        << "\"PDE Shell\" = \"Fonctions de l'imprimante\";\n\"Both\" = \"Deux\";\n";
    // Append mode keeps the entries makeBundle wrote; truncating would lose PDE Shell and Quote,
    // which the checks below rely on.
    std::ofstream(root + "/Contents/Resources/English.lproj/Localizable.strings", std::ios::app)
        << "\"Both\" = \"Two\";\n\"Twin\" = \"Two\";\n";
    bundle::Bundle* b = bundle::Bundle::open(root);
    ASSERT_NE(b, nullptr);
    {
        // The bundle was opened before this block, and the same object is queried under three
        // environments, so its answers must follow the variables at the time of the call and not
        // those at opening.
        ScopedLanguageEnvironment env({{"LANG", "fr_FR.UTF-8"}});
        EXPECT_EQ(b->localization(), "French");
        EXPECT_EQ(b->localizedString("PDE Shell", "-"), "Fonctions de l'imprimante");
        EXPECT_EQ(b->localizedString("Quote", "-"), "say \"hi\"") << "a key French lacks shows in English";
        EXPECT_EQ(b->localizedString("Absent", "STRING NOT FOUND"), "STRING NOT FOUND");
        EXPECT_EQ(b->localizedStringIn("English", "PDE Shell", "-"), "Printer Features");
        EXPECT_EQ(b->keysForLocalizedText("Deux"), std::vector<std::string>{"Both"});
        // Twin has no French entry and so shows its English text, which is why the search for Two
        // still finds it.
        EXPECT_EQ(b->keysForLocalizedText("Two"), std::vector<std::string>{"Twin"}) << "Both shows as Deux in French";
    }
    {
        // Japanese comes first in the preference list, but the bundle has no such folder, so the
        // search moves on to French from LANGUAGE.
        ScopedLanguageEnvironment env({{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr"}});
        EXPECT_EQ(b->localization(), "French") << "the next language the bundle has";
    }
    {
        ScopedLanguageEnvironment env({{"LANG", "ja_JP.UTF-8"}});
        EXPECT_EQ(b->localization(), "English");
        EXPECT_EQ(b->localizedString("PDE Shell", "-"), "Printer Features");
        EXPECT_EQ(b->keysForLocalizedText("Two"), (std::vector<std::string>{"Both", "Twin"}));
    }
}

struct MnemonicCase {
    const char* marked;
    const char* shown; // on the control
    char32_t key;      // 0: none
    // Counted in UTF-8 bytes, not characters: in プリント(P) the four kana take 12 bytes and the
    // parenthesis one, which puts P at 13. It is npos when there is no key.
    size_t offset;     // of the letter in `shown`
    const char* plain; // where no mnemonic shows
    const char* fault; // a word of WellFormedMnemonic's answer; "" when well formed
};

TEST(Mnemonic, MarkedTitlesTakenApart)
{
    constexpr size_t kNone = std::string::npos;
    // A doubled underscore stands for a literal one and a single one marks the next letter, so
    // __init_3 shows as _init3 with key 3 at offset 5. Keys are reported in lower case. The plain
    // form drops a parenthesized mnemonic whole, together with the space before it: Name (_N):
    // becomes Name:. Of several marks the first wins.
    const MnemonicCase cases[] = {
        {"_Print", "Print", U'p', 0, "Print", ""},
        {"Mirrored _Output:", "Mirrored Output:", U'o', 9, "Mirrored Output:", ""},
        {"プリント(_P)", "プリント(P)", U'p', 13, "プリント", ""},
        {"Name (_N):", "Name (N):", U'n', 6, "Name:", ""},
        {"Copies", "Copies", 0, kNone, "Copies", ""},
        {"a__b", "a_b", 0, kNone, "a_b", ""},
        {"__init_3", "_init3", U'3', 5, "_init3", ""},
        {"_A_B", "AB", U'a', 0, "AB", "more than one"},
        {"Menu_", "Menu", 0, kNone, "Menu", "before no letter"},
        {"_Édition", "Édition", 0, kNone, "Édition", "before no letter"},
    };
    for (const MnemonicCase& c : cases) {
        SCOPED_TRACE(c.marked);
        const bundle::MnemonicTitle t = bundle::ParseMnemonic(c.marked);
        EXPECT_EQ(t.text, c.shown);
        EXPECT_EQ(t.key, c.key);
        EXPECT_EQ(t.offset, c.offset);
        EXPECT_EQ(bundle::StripMnemonic(c.marked), c.plain);
        const std::string fault = bundle::WellFormedMnemonic(c.marked);
        if (*c.fault) {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
            // Faulty titles skip the round trip because parsing drops their stray markers: _A_B is
            // shown as AB with key a, from which the second marker can't be rebuilt.
            continue;
        }
        EXPECT_EQ(fault, "");
        EXPECT_EQ(bundle::MarkedTitle(t), c.marked) << "marked again, it reads the same";
    }
    // Names that aren't titles need their underscores doubled before they are parsed, or the L of
    // LaserJet would be taken as a mnemonic.
    EXPECT_EQ(bundle::EscapeMnemonic("HP_LaserJet_4"), "HP__LaserJet__4");
    EXPECT_EQ(bundle::ParseMnemonic(bundle::EscapeMnemonic("HP_LaserJet_4")).text, "HP_LaserJet_4");
}

TEST_F(BundleTest, TablesGiveTitlesWithTheirMarkerAndTextsWithout)
{
    const std::string root = makeBundle("Marks", "com.ondak.test.marks");
    std::ofstream(root + "/Contents/Resources/English.lproj/Localizable.strings", std::ios::app)
        << "\"Print\" = \"_Print\";\n";
    fs::create_directories(root + "/Contents/Resources/Japanese.lproj");
    std::ofstream(root + "/Contents/Resources/Japanese.lproj/Localizable.strings") << "\"Print\" = \"印刷(_P)\";\n";
    bundle::Bundle* b = bundle::Bundle::open(root);
    ASSERT_NE(b, nullptr);
    {
        ScopedLanguageEnvironment env({{"LANG", "en_US.UTF-8"}});
        EXPECT_EQ(b->localizedString("Print", "-"), "Print");
        EXPECT_EQ(b->localizedTitle("Print", "-"), "_Print");
        EXPECT_EQ(b->localizedTitle("Absent", "Ab_sent"), "Ab_sent") << "the fallback as given";
        // The table holds _Print, yet the search is for the text without its marker.
        EXPECT_EQ(b->keysForLocalizedText("Print"), std::vector<std::string>{"Print"});
    }
    {
        ScopedLanguageEnvironment env({{"LANG", "ja_JP.UTF-8"}});
        EXPECT_EQ(b->localizedString("Print", "-"), "印刷");
        EXPECT_EQ(b->localizedTitle("Print", "-"), "印刷(_P)");
        // Naming the language bypasses the Japanese environment and still keeps the marker.
        EXPECT_EQ(b->localizedTitleIn("English", "Print", "-"), "_Print");
        // A script finds the control by what it shows, or by the plain text.
        EXPECT_EQ(b->keysForLocalizedText("印刷(P)"), std::vector<std::string>{"Print"});
        EXPECT_EQ(b->keysForLocalizedText("印刷"), std::vector<std::string>{"Print"});
    }
}

} // namespace

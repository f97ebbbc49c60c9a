/*
 * Checks how the system folders are located, how paths turn into file URLs and back, and what the
 * whole-file create, write and read helpers return. Most tests run on the shared fixture, which
 * points the folders into a fresh temporary root before each test and clears the overrides
 * afterwards. A test of the environment-driven defaults first drops the override with std::nullopt
 * and then sets its variables through a local object that restores them on leaving. File
 * operations answer 0 or a negated errno, so failures are compared with values such as -EEXIST.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/system/folders.h"
#include "tests/prefs/prefs_test_support.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    // A null value unsets the variable, so a test can tell an absent variable from one with a
    // value.
    void set(const char* name, const char* value)
    {
        // Only the first call for a name records the old value; a test that sets XDG_CONFIG_HOME
        // four times must still get back what the process started with.
        if (!saved_.count(name)) {
            const char* old = getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        // Also runs when a failed ASSERT returns from the test early, so changed variables do not
        // leak into the next test.
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class Folders : public prefstest::FolderFixture {};

TEST_F(Folders, UserPreferencesFollowTheXdgRules)
{
    // The fixture's override must go first, or the lookups below would not reach the variables.
    systemfolders::SetUserPreferencesFolder(std::nullopt);
    Environment env;
    std::string home = root + "/home";
    ASSERT_EQ(0, mkdir(home.c_str(), 0700));
    // The fallback folder has to exist, since a lookup of a missing folder gives no value, as the
    // last case shows.
    ASSERT_EQ(0, mkdir((home + "/.config").c_str(), 0700));
    env.set("HOME", home.c_str());

    env.set("XDG_CONFIG_HOME", userPrefs.c_str());
    EXPECT_EQ(userPrefs, systemfolders::UserPreferencesFolder().value_or(""));
    env.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(home + "/.config", systemfolders::UserPreferencesFolder().value_or("")) << "relative values are ignored";
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(home + "/.config", systemfolders::UserPreferencesFolder().value_or(""));
    env.set("XDG_CONFIG_HOME", (root + "/absent").c_str());
    EXPECT_FALSE(systemfolders::UserPreferencesFolder()) << "never created";
    EXPECT_FALSE(prefstest::Exists(root + "/absent"));
}

TEST_F(Folders, AddressBookDefaultsToTheUsersContacts)
{
    systemfolders::SetAddressBookFolder(std::nullopt);
    Environment env;
    env.set("HOME", "/home/someone");
    env.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ("/home/someone/.local/share/contacts", systemfolders::AddressBookFolder());
    // The trailing slash must not be doubled: "/data/" gives "/data/contacts".
    env.set("XDG_DATA_HOME", "/data/");
    EXPECT_EQ("/data/contacts", systemfolders::AddressBookFolder());
    systemfolders::SetAddressBookFolder(contacts);
    EXPECT_EQ(contacts, systemfolders::AddressBookFolder());
}

TEST_F(Folders, SupportFolderIsNeverCreated)
{
    EXPECT_EQ(support, systemfolders::SupportFolder().value_or(""));
    systemfolders::SetSupportFolder(root + "/none");
    EXPECT_FALSE(systemfolders::SupportFolder());
    EXPECT_FALSE(prefstest::Exists(root + "/none"));
}

TEST(FileURLs, RoundTripAndRefuseMalformedOnes)
{
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/var/lib/ondak/Application Support/", "file:///var/lib/ondak/Application%20Support/"},
        {"/a/%b#c?d", "file:///a/%25b%23c%3Fd"},
        {"/\xC3\xA9", "file:///%C3%A9"},
    };
    // Each pair is checked in both directions. The percent sign must itself be escaped, so "%b"
    // becomes "%25b", and a non-ASCII character is escaped byte by byte.
    for (const Case& c : cases) {
        EXPECT_EQ(c.url, systemfolders::FileURLFromPath(c.path));
        EXPECT_EQ(c.path, systemfolders::PathFromFileURL(c.url).value_or("?"));
    }
    EXPECT_EQ("/x", systemfolders::PathFromFileURL("file://localhost/x").value_or("?"));
    // Refused are another scheme, a foreign host, a truncated escape, non-hex digits, an escaped
    // NUL that would cut a C string short, and a URL without a path.
    for (const char* bad : {"http://host/x", "file://host/x", "file:///x%2", "file:///x%zz", "file:///x%00y", "file:"})
        EXPECT_FALSE(systemfolders::PathFromFileURL(bad)) << bad;
}

TEST_F(Folders, CreateNeverReplacesAnExistingFile)
{
    std::string path = root + "/card.vcf";
    ASSERT_EQ(0, systemfolders::CreateFileAtomically(path, "first", 0600));
    EXPECT_EQ(-EEXIST, systemfolders::CreateFileAtomically(path, "second", 0600));
    EXPECT_EQ("first", prefstest::ReadFile(path));
    ASSERT_EQ(0, systemfolders::WriteFileAtomically(path, "third", 0600));
    EXPECT_EQ("third", prefstest::ReadFile(path));
}

TEST_F(Folders, AFolderLinkIsRefusedWhenAsked)
{
    std::string real = root + "/real";
    ASSERT_EQ(0, mkdir(real.c_str(), 0755));
    ASSERT_EQ(0, symlink(real.c_str(), (root + "/link").c_str()));
    // The last argument says whether the folder itself may be reached through a link.
    EXPECT_EQ(-ELOOP, systemfolders::WriteFileAtomically(root + "/link/f", "x", 0644, false));
    EXPECT_FALSE(prefstest::Exists(real + "/f"));
    EXPECT_EQ(0, systemfolders::WriteFileAtomically(root + "/link/f", "x", 0644, true))
        << "the user's own folders may be links";
    EXPECT_EQ("x", prefstest::ReadFile(real + "/f"));
}

TEST_F(Folders, ReadRefusesWhatIsNoRegularFileOrTooBig)
{
    std::string bytes;
    EXPECT_EQ(-ENOENT, systemfolders::ReadWholeFile(root + "/none", bytes, false));
    EXPECT_EQ(-EINVAL, systemfolders::ReadWholeFile(root, bytes, true));
    prefstest::WriteFile(root + "/f", "0123456789");
    // The size limit is inclusive: ten bytes fail with a limit of 9 and pass with 10.
    EXPECT_EQ(-EFBIG, systemfolders::ReadWholeFile(root + "/f", bytes, false, 9));
    EXPECT_EQ(0, systemfolders::ReadWholeFile(root + "/f", bytes, false, 10));
    EXPECT_EQ("0123456789", bytes);
    ASSERT_EQ(0, symlink((root + "/f").c_str(), (root + "/l").c_str()));
    EXPECT_EQ(-ELOOP, systemfolders::ReadWholeFile(root + "/l", bytes, false));
    EXPECT_EQ(0, systemfolders::ReadWholeFile(root + "/l", bytes, true));
}

} // namespace

// A staged or test root moves the machine's support folder below it, so a
// run rooted there never reaches the real one.
TEST_F(Folders, SupportFolderLiesBelowTheSystemRoot)
{
    systemfolders::SetSupportFolder(std::nullopt);
    Environment env;
    const std::string staged = root + "/staged";
    env.set("ONDAK_SYSTEM_ROOT", staged.c_str());
    EXPECT_FALSE(systemfolders::SupportFolder()) << "the staged folder does not exist yet";
    // The two parts are joined without a separator, so ONDAK_SUPPORT_DIR has to begin with a slash
    // to lie below the root.
    const std::string below = staged + ONDAK_SUPPORT_DIR;
    ASSERT_EQ(0, system(("mkdir -p '" + below + "'").c_str()));
    EXPECT_EQ(below, systemfolders::SupportFolder().value_or(""));
}

/*
 * Checks reading, writing and locking of property-list preference files in two places: a shared
 * folder that is created on demand and a per-user folder that is not. The tests make the public
 * calls and then look at the disk directly, through modes, listings and raw bytes, so a followed
 * link or a leftover temporary shows even where the call reports success. Failures are provoked
 * through a hook called at numbered write steps, and in forked children that exit midway, hit a
 * size limit or compete for a lock. The write hook, the umask and the lock timeout apply to the
 * whole process, so a test that changes them in the parent puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "prefs/preference_files.h"
#include "tests/prefs/prefs_test_support.h"

using prefstest::Exists;
using prefstest::ReadFile;
using prefstest::WriteFile;

namespace {

// The paths root, support, shared and userPrefs come from the base fixture. The folder named by
// shared does not exist when a test starts, which is why one test can mkdir it itself and others
// first have to make a call that creates it.
class PreferenceFiles : public prefstest::FolderFixture {
protected:
    // Dict({}) gives an empty but non-null dictionary, so a write refused in a test is refused for
    // its name or folder and not for want of a value.
    static plist::Ref<plist::Dictionary> Dict(std::initializer_list<std::pair<const char*, const char*>> items)
    {
        plist::Ref<plist::Dictionary> d = plist::Dictionary::createMutable();
        for (auto& [k, v] : items)
            d->setString(k, v);
        return d;
    }
    // Hidden names are listed too, since temporaries and lock files begin with a dot. A folder
    // that cannot be opened gives an empty list, so an empty result alone does not prove that the
    // folder is there.
    std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            closedir(d);
        }
        // readdir promises no order; sorting lets the tests compare against a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Packs in syntax that a simple writer would not produce: a comment before the root, a numeric
// character reference, an entity, a CDATA section holding angle brackets, base64 broken over two
// lines, a negative integer and a real.
constexpr const char* kOtherWriter = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- written by hand, as an older version might have -->
<plist version="1.0">
<dict>
	<key>WatermarkListEntries</key>
	<array><string>Caf&#233; &amp; Co</string><string><![CDATA[<draft>]]></string></array>
	<key>blob</key>
	<data>
	AAEC
	/w==
	</data>
	<key>n</key><integer>-7</integer>
	<key>r</key><real>0.5</real>
</dict>
</plist>
)";

TEST_F(PreferenceFiles, URLAppendsOndakAndTheNameAndCreatesTheFolder)
{
    std::optional<std::string> url = CopyPreferenceFileURL("a.plist");
    ASSERT_TRUE(url);
    // The folder's URL is built with a trailing slash so that the rest can be appended as plain
    // text. The space in the support folder's name must come out as %20, and PathFromFileURL must
    // turn it back.
    EXPECT_EQ(systemfolders::FileURLFromPath(support + "/") + "Ondak/a.plist", *url);
    EXPECT_NE(std::string::npos, url->find("Application%20Support/Ondak/a.plist"));
    EXPECT_EQ(shared + "/a.plist", systemfolders::PathFromFileURL(*url).value_or(""));

    struct stat st {
    }, parent{};
    // lstat looks at the entry itself, so a symbolic link to a folder would not pass the S_ISDIR
    // check below.
    ASSERT_EQ(0, lstat(shared.c_str(), &st));
    ASSERT_EQ(0, stat(support.c_str(), &parent));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 keeps the set-ID and sticky bits beside the nine permission bits: 02775 is
    // 02000 for set-group-ID plus rwxrwxr-x. A plain mkdir under a usual umask of 022 would give
    // 0755 and lock out the group.
    EXPECT_EQ(02775u, st.st_mode & 07777) << "group-writable, set-group-ID, not world-writable";
    EXPECT_EQ(parent.st_gid, st.st_gid);
    EXPECT_FALSE(Exists(shared + "/a.plist")) << "only the folder is made";
}

TEST_F(PreferenceFiles, ExistingFolderKeepsItsMode)
{
    ASSERT_EQ(0, mkdir(shared.c_str(), 0700));
    // chmod is not filtered by the umask, so the folder has exactly 0750, which differs from the
    // 02775 of a newly made one and would show if the call adjusted it.
    ASSERT_EQ(0, chmod(shared.c_str(), 0750));
    ASSERT_TRUE(CopyPreferenceFileURL("a.plist"));
    struct stat st {};
    ASSERT_EQ(0, stat(shared.c_str(), &st));
    EXPECT_EQ(0750u, st.st_mode & 07777);
}

// Just the last level, Ondak, is ever made on demand. With its parent absent, the read and the
// write both fail, and the parent is not created as a side effect.
TEST_F(PreferenceFiles, MissingSupportFolderGivesNothingAndCreatesNothing)
{
    systemfolders::SetSupportFolder(root + "/missing/Application Support");
    EXPECT_FALSE(CopyPreferenceFileURL("a.plist"));
    EXPECT_FALSE(CopyXMLData("a.plist"));
    EXPECT_EQ(kPreferenceNoLocation, WriteSharedPreferenceFile("a.plist", Dict({{"k", "v"}}).get()));
    EXPECT_FALSE(Exists(root + "/missing"));
}

// A link to a real folder looks like a folder to stat, so the refusal depends on examining the
// entry without following it. The second half puts a regular file at the same name, which must be
// refused and left as it is.
TEST_F(PreferenceFiles, OndakThatIsNoRealFolderIsRefused)
{
    std::string elsewhere = root + "/elsewhere";
    ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0755));
    ASSERT_EQ(0, symlink(elsewhere.c_str(), shared.c_str()));
    EXPECT_FALSE(CopyPreferenceFileURL("a.plist"));
    EXPECT_EQ(kPreferenceNoLocation, WriteSharedPreferenceFile("a.plist", Dict({{"k", "v"}}).get()));
    EXPECT_TRUE(Entries(elsewhere).empty()) << "nothing written through the link";

    // Removes the link and not its target, which frees the name for the regular file.
    ASSERT_EQ(0, unlink(shared.c_str()));
    WriteFile(shared, "not a folder");
    EXPECT_FALSE(CopyPreferenceFileURL("a.plist"));
    EXPECT_EQ("not a folder", ReadFile(shared));
}

TEST_F(PreferenceFiles, NamesThatLeaveTheFolderAreRefused)
{
    // The empty name and "." stand for the folder itself, ".." for its parent, and the last two
    // contain a slash. Followed from the shared folder, "../escape.plist" would land in support,
    // which is where the check after the loop looks.
    for (const char* name : {"", ".", "..", "../escape.plist", "sub/x.plist"}) {
        EXPECT_FALSE(CopyPreferenceFileURL(name)) << name;
        EXPECT_FALSE(WriteUserPreferences(name, Dict({}).get())) << name;
    }
    EXPECT_FALSE(Exists(support + "/escape.plist"));
}

// A file that was never written is the normal first-run state, so the read returns none without a
// message, unlike the damaged file of the next test. The folder is still made on the way.
TEST_F(PreferenceFiles, FirstReadCreatesTheFolderAndYieldsNone)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CopyXMLData(kWatermarksPreferenceFile));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(Exists(shared));
}

TEST_F(PreferenceFiles, DamagedSharedFileIsReportedAndKept)
{
    // Called for its side effect of creating the shared folder; the name passed does not matter,
    // as no file is made for it.
    ASSERT_TRUE(CopyPreferenceFileURL("x"));
    const std::string damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    WriteFile(shared + "/bad.plist", damaged);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CopyXMLData("bad.plist"));
    std::string err = testing::internal::GetCapturedStderr();
    const std::string prefix = "CopyXMLData()::CFPropertyListCreateFromXMLData() error: ";
    // rfind with start position 0 can match at the very beginning or not at all, so this is a
    // "starts with" test.
    ASSERT_EQ(0u, err.rfind(prefix, 0)) << err;
    // The extra 1 is the closing newline: the text must be longer than prefix plus newline, so at
    // least one character of description is there.
    EXPECT_GT(err.size(), prefix.size() + 1) << "the parser's description follows";
    EXPECT_EQ('\n', err.back());
    // The first newline found is also the last character, so the message cannot span two lines.
    EXPECT_EQ(err.size() - 1, err.find('\n')) << "one line";
    EXPECT_EQ(damaged, ReadFile(shared + "/bad.plist"));

    // Damage does not block the file for good: a write replaces it whole, and the next read
    // succeeds.
    ASSERT_EQ(0, WriteSharedPreferenceFile("bad.plist", Dict({{"k", "v"}}).get()));
    plist::Ref<plist::Value> fresh = CopyXMLData("bad.plist");
    ASSERT_TRUE(plist::As<plist::Dictionary>(fresh.get()));
}

// Callers change what they read in place, so not just the root but also the nested array, strings
// and data must be mutable, whoever wrote the file.
TEST_F(PreferenceFiles, OtherWritersFilesAreReadAsMutableTrees)
{
    ASSERT_TRUE(CopyPreferenceFileURL("x"));
    WriteFile(shared + "/other.plist", kOtherWriter);
    plist::Ref<plist::Value> value = CopyXMLData("other.plist");
    auto* dict = plist::As<plist::Dictionary>(value.get());
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->isMutable());
    auto* list = dict->getAs<plist::Array>("WatermarkListEntries");
    ASSERT_TRUE(list);
    ASSERT_EQ(2u, list->count());
    EXPECT_TRUE(list->isMutable());
    // The reference &#233; is U+00E9, which is the two bytes C3 A9 in UTF-8.
    EXPECT_EQ("Caf\xC3\xA9 & Co", list->atAs<plist::String>(0)->utf8());
    EXPECT_EQ("<draft>", list->atAs<plist::String>(1)->utf8());
    EXPECT_TRUE(list->atAs<plist::String>(0)->isMutable());
    auto* blob = dict->getAs<plist::Data>("blob");
    ASSERT_TRUE(blob);
    // The line break and tabs inside the data element must be skipped for the two base64 pieces to
    // join into these four bytes.
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 0xFF}), blob->bytes());
    EXPECT_TRUE(blob->isMutable());

    // Changed in place and written back whole.
    EXPECT_TRUE(list->atAs<plist::String>(1)->append("!"));
    ASSERT_EQ(0, WriteSharedPreferenceFile("other.plist", dict));
    plist::Ref<plist::Value> again = CopyXMLData("other.plist");
    // dict already holds the appended "!", so equality shows that the edit and the untouched
    // values both survived the round trip.
    EXPECT_TRUE(again->equals(*dict));
    prefstest::ExpectPlistlibAgrees(shared + "/other.plist");
}

TEST_F(PreferenceFiles, SharedReadsDoNotFollowLinks)
{
    ASSERT_TRUE(CopyPreferenceFileURL("x"));
    // The target is the same well-formed text that the previous test reads with success, so
    // getting none below is due to the link and not to the content.
    WriteFile(root + "/secret.plist", kOtherWriter);
    ASSERT_EQ(0, symlink((root + "/secret.plist").c_str(), (shared + "/link.plist").c_str()));
    EXPECT_FALSE(CopyXMLData("link.plist"));
    // Opening a FIFO for reading normally blocks until a writer turns up. There is none here, so a
    // reader that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(0, mkfifo((shared + "/fifo.plist").c_str(), 0644));
    EXPECT_FALSE(CopyXMLData("fifo.plist")) << "a FIFO neither hangs nor reads";
}

// The new file takes over the name w.plist, so the link goes and its target keeps its content.
// Writing through an open of that name would have overwritten the victim.
TEST_F(PreferenceFiles, SharedWriteReplacesALinkInsteadOfFollowingIt)
{
    ASSERT_TRUE(CopyPreferenceFileURL("x"));
    WriteFile(root + "/victim", "precious");
    ASSERT_EQ(0, symlink((root + "/victim").c_str(), (shared + "/w.plist").c_str()));
    ASSERT_EQ(0, WriteSharedPreferenceFile("w.plist", Dict({{"k", "v"}}).get()));
    EXPECT_EQ("precious", ReadFile(root + "/victim"));
    struct stat st {};
    ASSERT_EQ(0, lstat((shared + "/w.plist").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(PreferenceFiles, SharedFilesAreReadableByAllWhateverTheUmask)
{
    // Under this umask a file created with 0644 ends up 0600, so the mode has to be set explicitly
    // after creation for the check below to pass.
    mode_t old = umask(077);
    int32_t status = WriteSharedPreferenceFile("m.plist", Dict({{"k", "v"}}).get());
    // Put back before the first ASSERT, which leaves the test on failure and would let the umask
    // leak into later tests.
    umask(old);
    ASSERT_EQ(0, status);
    struct stat st {};
    ASSERT_EQ(0, stat((shared + "/m.plist").c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777);
    EXPECT_EQ(getuid(), st.st_uid);
    // The exact list also shows that a write by itself makes no lock file; those come from the
    // Lock calls.
    EXPECT_EQ((std::vector<std::string>{"m.plist"}), Entries(shared)) << "no temporary file is left";
    prefstest::ExpectPlistlibAgrees(shared + "/m.plist");
}

// Unlike the shared folder, the user's folder is not created on demand. The read gives null here
// and not an empty dictionary, so callers have to tell a missing folder from a missing file.
TEST_F(PreferenceFiles, UserPreferencesOfAMissingFolderAreNone)
{
    systemfolders::SetUserPreferencesFolder(root + "/nowhere");
    EXPECT_FALSE(CopyUserPreferences(kInputHistoryPreferenceFile));
    EXPECT_FALSE(WriteUserPreferences(kInputHistoryPreferenceFile, Dict({}).get()));
    EXPECT_FALSE(Exists(root + "/nowhere"));
}

// With the folder present but no file, the read gives an empty mutable dictionary that can be
// filled and written straight back. A shared read gives none in the same case.
TEST_F(PreferenceFiles, MissingUserFileReadsEmptyAndWritesBackJustTheKey)
{
    plist::Ref<plist::Dictionary> prefs = CopyUserPreferences(kInputHistoryPreferenceFile);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(0u, prefs->count());
    EXPECT_TRUE(prefs->isMutable());
    plist::Ref<plist::Array> history = plist::Array::createMutable();
    history->append(plist::String::create("1234").get());
    ASSERT_TRUE(prefs->set("JobName", history.get()));
    ASSERT_TRUE(WriteUserPreferences(kInputHistoryPreferenceFile, prefs.get()));

    std::string path = userPrefs + "/" + kInputHistoryPreferenceFile;
    plist::Ref<plist::Dictionary> back = CopyUserPreferences(kInputHistoryPreferenceFile);
    ASSERT_TRUE(back);
    EXPECT_EQ((std::vector<std::string>{"JobName"}), back->keys());
    EXPECT_TRUE(back->equals(*prefs));
    EXPECT_TRUE(back->getAs<plist::Array>("JobName")->isMutable());
    EXPECT_TRUE(back->getAs<plist::Array>("JobName")->atAs<plist::String>(0)->isMutable());
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // Private to the user, where a shared file gets 0644.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    prefstest::ExpectPlistlibAgrees(path);
}

TEST_F(PreferenceFiles, DamagedOrForeignUserFilesReadEmptyAndQuietly)
{
    std::string path = userPrefs + "/" + kInputHistoryPreferenceFile;
    // Text that is no XML, an empty file, and a well-formed list whose root is an array and not a
    // dictionary. All three read as empty without a message, so the next write replaces whatever
    // was there.
    for (const char* content : {"garbage", "", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"}) {
        WriteFile(path, content);
        testing::internal::CaptureStderr();
        plist::Ref<plist::Dictionary> prefs = CopyUserPreferences(kInputHistoryPreferenceFile);
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        ASSERT_TRUE(prefs) << content;
        EXPECT_EQ(0u, prefs->count()) << content;
    }
    ASSERT_TRUE(WriteUserPreferences(kInputHistoryPreferenceFile, Dict({{"k", "v"}}).get()));
    EXPECT_EQ(1u, CopyUserPreferences(kInputHistoryPreferenceFile)->count());
}

// The write hook is a plain function pointer; its settings live here.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
int gFailStep = 0;
// The errno value is stored positive and comes back from a write negated: EIO makes
// WriteSharedPreferenceFile return -EIO. While gFailStep is 0 no step tried here matches, as they
// are counted from 1.
int gFailErrno = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
int FailAtStep(systemfolders::WriteStep step)
{
    // A result of 0 lets the write go on; another value makes it fail at this step as if the
    // system had returned that errno.
    return int(step) == gFailStep ? gFailErrno : 0;
}

TEST_F(PreferenceFiles, FailedUserWriteIsReportedAndKeepsTheOldFile)
{
    ASSERT_TRUE(WriteUserPreferences(kInputHistoryPreferenceFile, Dict({{"old", "1"}}).get()));
    std::string path = userPrefs + "/" + kInputHistoryPreferenceFile;
    std::string before = ReadFile(path);
    // At this point part of the new data has been written, so the old file survives because the
    // data goes to a temporary name first.
    gFailStep = int(systemfolders::WriteStep::HalfWritten);
    gFailErrno = ENOSPC;
    systemfolders::SetWriteHook(FailAtStep);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteUserPreferences(kInputHistoryPreferenceFile, Dict({{"new", "2"}}).get()));
    // 28 is the value of ENOSPC. The user write returns just false, so this line on standard error
    // is where the cause can be seen.
    EXPECT_EQ("WriteUserPreferences() failed (-28)\n", testing::internal::GetCapturedStderr());
    // Left in place, the hook would make later writes of the same process fail too.
    systemfolders::SetWriteHook(nullptr);
    EXPECT_EQ(before, ReadFile(path));
    EXPECT_EQ((std::vector<std::string>{kInputHistoryPreferenceFile}), Entries(userPrefs));
}

// Every step of a failed shared write leaves the old file and no stray file.
TEST_F(PreferenceFiles, FailedSharedWriteAtAnyStepKeepsTheOldFile)
{
    ASSERT_EQ(0, WriteSharedPreferenceFile("s.plist", Dict({{"old", "1"}}).get()));
    std::string before = ReadFile(shared + "/s.plist");
    // Closed is the last step tried: once the rename has happened the new file is in place, and
    // the old one can no longer be kept.
    for (int step = 1; step <= int(systemfolders::WriteStep::Closed); ++step) {
        gFailStep = step;
        gFailErrno = EIO;
        systemfolders::SetWriteHook(FailAtStep);
        EXPECT_EQ(-EIO, WriteSharedPreferenceFile("s.plist", Dict({{"new", "2"}}).get())) << step;
        systemfolders::SetWriteHook(nullptr);
        EXPECT_EQ(before, ReadFile(shared + "/s.plist")) << step;
        EXPECT_EQ((std::vector<std::string>{"s.plist"}), Entries(shared)) << step;
    }
}

// A process killed at each step of the write leaves the old or the new file,
// whole: old before the rename, new from the rename on.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
int gCrashStep = 0;
int CrashAtStep(systemfolders::WriteStep step)
{
    // _exit runs no destructors and no exit handlers, so nothing tidies up, much as when the
    // process is killed. The status 42 tells this exit from the child's ordinary 0.
    if (int(step) == gCrashStep)
        _exit(42);
    return 0;
}

// Each step gets its own child, which dies there, while the parent inspects what is left on disk.
// The parent never sets the hook: fork gives the child its own copy of the globals.
TEST_F(PreferenceFiles, CrashAtEveryStepLeavesOldOrNewWhole)
{
    plist::Ref<plist::Dictionary> oldValue = Dict({{"old", "1"}});
    plist::Ref<plist::Dictionary> newValue = plist::Dictionary::createMutable();
    // Big enough that "half written" is a real half.
    newValue->set("blob", plist::Data::create(std::vector<uint8_t>(200000, 0x5A)).get());
    for (int step = 1; step <= int(systemfolders::WriteStep::FolderFlushed); ++step) {
        // Starts each round from the old content, since a round that got past the rename leaves
        // the new one.
        ASSERT_EQ(0, WriteSharedPreferenceFile("c.plist", oldValue.get()));
        std::string oldBytes = ReadFile(shared + "/c.plist");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            gCrashStep = step;
            systemfolders::SetWriteHook(CrashAtStep);
            WriteSharedPreferenceFile("c.plist", newValue.get());
            // Reached when the hook was not called for this step. The 0 then fails the check for
            // 42, so a step that is never announced does not go unnoticed. It also keeps the child
            // from running on into the test framework.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(42, WEXITSTATUS(status)) << "the child died at step " << step;

        plist::Ref<plist::Value> now = CopyXMLData("c.plist");
        ASSERT_TRUE(now) << "step " << step;
        // The rename is the dividing line: from that step on readers must see the new value,
        // before it the old one.
        bool renamed = step >= int(systemfolders::WriteStep::Renamed);
        EXPECT_TRUE(now->equals(renamed ? *newValue : *oldValue)) << "step " << step;
        if (!renamed) {
            // Compares bytes as well, which is stricter than equal values: the old file must not
            // even have been rewritten.
            EXPECT_EQ(oldBytes, ReadFile(shared + "/c.plist")) << "step " << step;
        }

        // The only leftover a crash may leave is its hidden temporary file.
        for (const std::string& name : Entries(shared)) {
            // Removed here because the next writer would leave it alone as too young, and it would
            // turn up again in the next round's listing.
            if (name != "c.plist") {
                EXPECT_EQ(0u, name.rfind(".c.plist.", 0)) << name;
                unlink((shared + "/" + name).c_str());
            }
        }
    }
}

// A real write error (the file size limit standing in for a full disk).
TEST_F(PreferenceFiles, RealWriteErrorKeepsTheOldFile)
{
    ASSERT_EQ(0, WriteSharedPreferenceFile("f.plist", Dict({{"old", "1"}}).get()));
    std::string before = ReadFile(shared + "/f.plist");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, write fails with EFBIG instead and the error path gets to run.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        // Set in the child alone, since a lowered hard limit cannot be raised again without
        // privilege. The 100000 bytes of data below are far over the 4096 allowed.
        setrlimit(RLIMIT_FSIZE, &limit);
        plist::Ref<plist::Dictionary> big = plist::Dictionary::createMutable();
        big->set("blob", plist::Data::create(std::vector<uint8_t>(100000, 1)).get());
        int32_t status = WriteSharedPreferenceFile("f.plist", big.get());
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels in the exit status.
        _exit(status == -EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the write reported -EFBIG";
    EXPECT_EQ(before, ReadFile(shared + "/f.plist"));
    // In contrast to a crash, a write that fails while the process lives on removes its temporary
    // file.
    EXPECT_EQ((std::vector<std::string>{"f.plist"}), Entries(shared));
}

// A null value is refused by both writers, with its own code for the shared one, and leaves no
// empty file behind.
TEST_F(PreferenceFiles, NothingToSerializeWritesNothing)
{
    EXPECT_EQ(kPreferenceSerializeFailed, WriteSharedPreferenceFile("n.plist", nullptr));
    EXPECT_FALSE(WriteUserPreferences("n.plist", nullptr));
    EXPECT_FALSE(Exists(shared + "/n.plist"));
    EXPECT_FALSE(Exists(userPrefs + "/n.plist"));
}

// Writers killed between creating and renaming their file leave it behind;
// the next writer of the same file removes those that are old and that no
// live writer holds, and nothing else.
TEST_F(PreferenceFiles, NextWriterRemovesOnlyDeadWritersStaleTemporaries)
{
    ASSERT_EQ(0, WriteSharedPreferenceFile("s.plist", Dict({{"v", "0"}}).get()));
    // old sets the modification time back, held takes a lock on the file, and removed is what the
    // next write is expected to do.
    struct Planted {
        const char* name;
        bool old;
        bool held;
        bool removed;
    };
    // The first row meets every condition for removal and each later row breaks one: age, lock,
    // file name, suffix, leading dot. The suffix "notarandomsuffix" has 16 characters like the
    // others, but they are not all hexadecimal digits.
    const Planted cases[] = {
        {".s.plist.0123456789abcdef", true, false, true},   // a dead writer's, old
        {".s.plist.fedcba9876543210", false, false, false}, // too young: may still be written
        {".s.plist.00112233445566aa", true, true, false},   // old, but a writer holds it
        {".t.plist.0123456789abcdef", true, false, false},  // another file's
        {".s.plist.notarandomsuffix", true, false, false},  // not of our naming
        {"s.plist.0123456789abcdef", true, false, false},   // not hidden
    };
    std::vector<int> heldFds;
    for (const Planted& c : cases) {
        const std::string path = shared + "/" + c.name;
        WriteFile(path, std::string(4096, 'x'));
        if (c.old) {
            // Twice the limit, so the age is past it by a wide margin. The cast makes the product
            // a time_t.
            struct timeval times[2] = {{time(nullptr) - time_t(2) * systemfolders::kStaleTemporarySeconds, 0},
                                       {time(nullptr) - time_t(2) * systemfolders::kStaleTemporarySeconds, 0}};
            ASSERT_EQ(0, utimes(path.c_str(), times));
        }
        if (c.held) {
            // flock belongs to the open file description, so this descriptor conflicts with one
            // the writer opens, even within one process. Read-only access is enough for an
            // exclusive lock.
            int fd = open(path.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(0, flock(fd, LOCK_EX));
            heldFds.push_back(fd);
        }
    }
    ASSERT_EQ(0, WriteSharedPreferenceFile("s.plist", Dict({{"v", "1"}}).get()));
    // Checked while the descriptors are still open, as closing them would release the locks that
    // protect the held file.
    for (const Planted& c : cases)
        EXPECT_EQ(!c.removed, Exists(shared + "/" + c.name)) << c.name;
    for (int fd : heldFds)
        close(fd);
    plist::Ref<plist::Value> now = CopyXMLData("s.plist");
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->equals(*Dict({{"v", "1"}})));
}

// Twenty processes adding one key each to the same file, shared and per
// user: with the lock held across the read-modify-write no key is lost.
TEST_F(PreferenceFiles, TwentyConcurrentWritersLoseNoUpdate)
{
    constexpr int kWriters = 20;
    for (bool sharedFile : {true, false}) {
        SCOPED_TRACE(sharedFile ? "shared file" : "user preferences");
        std::vector<pid_t> children;
        for (int i = 0; i < kWriters; ++i) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const std::string key = "writer" + std::to_string(i);
                bool ok;
                if (sharedFile) {
                    // Taken before the read and kept until the end of this block, after the write.
                    // Locking the write alone would let two processes read the same state, and the
                    // later one would drop the other's key.
                    const auto lock = LockSharedPreferenceFile("many.plist");
                    plist::Ref<plist::Value> v = CopyXMLData("many.plist");
                    // The first writer finds no file and starts from an empty dictionary.
                    // Otherwise retained gives d its own reference to the dictionary that v holds.
                    plist::Ref<plist::Dictionary> d = plist::As<plist::Dictionary>(v.get())
                                                          ? plist::retained(plist::As<plist::Dictionary>(v.get()))
                                                          : plist::Dictionary::createMutable();
                    d->setString(key, "1");
                    // The write is skipped if the lock was not had, and the child then reports
                    // failure.
                    ok = lock && lock->locked() && WriteSharedPreferenceFile("many.plist", d.get()) == 0;
                } else {
                    const auto lock = LockUserPreferences("many.plist");
                    plist::Ref<plist::Dictionary> d = CopyUserPreferences("many.plist");
                    // Needs no fallback like the one above, as a missing user file already reads
                    // as an empty dictionary.
                    d->setString(key, "1");
                    ok = lock && lock->locked() && WriteUserPreferences("many.plist", d.get());
                }
                _exit(ok ? 0 : 1);
            }
            children.push_back(child);
        }
        for (pid_t child : children) {
            int status = 0;
            // All children are waited for before the file is read, so the keys counted below are
            // final.
            ASSERT_EQ(child, waitpid(child, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        plist::Ref<plist::Dictionary> d;
        if (sharedFile) {
            plist::Ref<plist::Value> v = CopyXMLData("many.plist");
            ASSERT_TRUE(plist::As<plist::Dictionary>(v.get()));
            d = plist::retained(plist::As<plist::Dictionary>(v.get()));
        } else {
            d = CopyUserPreferences("many.plist");
        }
        std::vector<std::string> keys = d->keys();
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> want;
        for (int i = 0; i < kWriters; ++i)
            want.push_back("writer" + std::to_string(i));
        // Sorted as text like the keys read back: "writer10" comes before "writer2", so counting
        // order would not match.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(want, keys);
    }
}

// One process may take the lock of a file again while it holds it (a store
// that calls another store), and two files' locks are independent.
TEST_F(PreferenceFiles, LocksNestInOneProcess)
{
    const auto outer = LockSharedPreferenceFile("n.plist");
    ASSERT_TRUE(outer && outer->locked());
    {
        // Two separate flock descriptors would block each other even within one process, so the
        // inner lock has to build on the one already held.
        const auto inner = LockSharedPreferenceFile("n.plist");
        ASSERT_TRUE(inner && inner->locked());
        EXPECT_EQ(0, WriteSharedPreferenceFile("n.plist", Dict({{"a", "1"}}).get()));
    }
    // Still held after the inner one went: another process cannot take it.
    int fd = open((shared + "/.n.plist.lock").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the attempt fail at once instead of waiting. This fresh open has its own file
    // description, so it stands where another process would.
    EXPECT_NE(0, flock(fd, LOCK_EX | LOCK_NB));
    close(fd);
}

// Lock files can be opened only by those who may write the folder (0660 in
// the shared folder, 0600 in the user's), whatever the umask, so no other
// user can hold one and block every dialog; one that others could open
// (an older 0644 one) is tightened when it is ours and replaced when not.
TEST_F(PreferenceFiles, LockFilesCannotBeHeldByOtherUsers)
{
    ASSERT_TRUE(CopyPreferenceFileURL("x"));
    // A failed stat gives 0777777, which no mode masked with 07777 can equal, so a missing file
    // fails the comparison.
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0777777u;
    };
    // With nothing masked, each permission bit asked for at creation shows up in the result.
    mode_t old = umask(0);
    {
        const auto sharedLock = LockSharedPreferenceFile("a.plist");
        const auto userLock = LockUserPreferences("a.plist");
        ASSERT_TRUE(sharedLock && sharedLock->locked());
        ASSERT_TRUE(userLock && userLock->locked());
    }
    umask(old);
    // The locks are released by now, yet the files are still there: releasing a lock does not
    // delete its file.
    EXPECT_EQ(0660u, modeOf(shared + "/.a.plist.lock"));
    EXPECT_EQ(0600u, modeOf(userPrefs + "/.a.plist.lock"));

    const std::string ours = shared + "/.b.plist.lock";
    WriteFile(ours, "");
    // Ours but too open: locking it must tighten the mode to 0660 and still succeed.
    ASSERT_EQ(0, chmod(ours.c_str(), 0644));
    ASSERT_TRUE(LockSharedPreferenceFile("b.plist")->locked());
    EXPECT_EQ(0660u, modeOf(ours));

    // The checks above have run by this point; what gets skipped is the part that has to change
    // user.
    if (geteuid() != 0)
        GTEST_SKIP() << "another user needs root to play";
    // A user outside the folder's group cannot even open it, let alone hold it.
    ASSERT_EQ(0, chmod(root.c_str(), 0755));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Status 3
        // keeps a failed switch apart from a lock file that could be opened.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = open((shared + "/.a.plist.lock").c_str(), O_RDONLY);
        // EACCES in particular: a missing file would also fail to open, but would prove nothing
        // about the mode.
        _exit(fd < 0 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string theirs = shared + "/.c.plist.lock";
    WriteFile(theirs, "");
    ASSERT_EQ(0, chmod(theirs.c_str(), 0644));
    // Now the file belongs to another user, so tightening its mode would not do: its owner could
    // open it up again or still have it open.
    ASSERT_EQ(0, chown(theirs.c_str(), 65534, 65534));
    struct stat planted {};
    ASSERT_EQ(0, stat(theirs.c_str(), &planted));
    {
        const auto lock = LockSharedPreferenceFile("c.plist");
        ASSERT_TRUE(lock && lock->locked());
        // The planted file no longer is the lock: holding it blocks no one.
        int fd = open((shared + "/.c.plist.lock").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // Were the lock on the planted file while the name led to its replacement, this attempt
        // would succeed and two processes could both believe they hold the lock.
        EXPECT_NE(0, flock(fd, LOCK_EX | LOCK_NB)) << "the lock held is the one at the name";
        close(fd);
    }
    struct stat now {};
    ASSERT_EQ(0, stat(theirs.c_str(), &now));
    EXPECT_NE(planted.st_ino, now.st_ino);
    EXPECT_EQ(geteuid(), now.st_uid);
    EXPECT_EQ(0660u, now.st_mode & 07777);
}

// A lock held elsewhere (here through a descriptor of this test) is waited
// for until the timeout and then reported as not had.
TEST_F(PreferenceFiles, LocksGiveUpAfterTheTimeout)
{
    ASSERT_TRUE(CopyPreferenceFileURL("x"));
    const std::string lockPath = shared + "/.t.plist.lock";
    WriteFile(lockPath, "");
    int held = open(lockPath.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    // The lock call below opens the file anew, so it meets this lock as if another process held
    // it.
    ASSERT_EQ(0, flock(held, LOCK_EX));
    const int timeout = systemfolders::FileLockTimeout();
    systemfolders::SetFileLockTimeout(20);
    const auto lock = LockSharedPreferenceFile("t.plist");
    // Put back before the assertions, so a failing one cannot leave the short timeout to later
    // tests.
    systemfolders::SetFileLockTimeout(timeout);
    // The call returns an object even though the lock was not had, so callers must ask locked() as
    // well as test the result itself.
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->locked());
    EXPECT_EQ(systemfolders::FileLock::State::TimedOut, lock->state());
    EXPECT_EQ(lockPath, lock->lockPath());
    // Closing the sole descriptor releases the lock. The next attempt then succeeds although the
    // timed-out object is still alive.
    close(held);
    EXPECT_TRUE(LockSharedPreferenceFile("t.plist")->locked());
}

} // namespace

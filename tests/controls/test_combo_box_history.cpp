// The combo box with history: special entries from a map, the history in
// the user's input-history file, and what confirming records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/combo_box_history.h"
#include "platform/bundle/bundle.h"
#include "platform/system/folders.h"
#include "platform/toolkit/toolkit.h"
#include "prefs/preference_files.h"
#include "tests/support/temp_folder.h"

using namespace toolkit;

namespace {

// Takes a combo box through its cycle of initializing with a map and a history, changing its text,
// and finalizing with or without saving. The preferences folder points to a temporary one, so each
// test writes the history file it needs, then checks the rows offered, the value read back and
// what the file holds afterwards. The options are shared through the fixture and must be changed
// before the box is initialized.
constexpr int32_t kUseJobName = 0x4F756A6E; // 'Oujn'

class ComboBoxHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is redirected before any box exists, so that no test reads or writes the real
        // user's history.
        ASSERT_TRUE(folder.ok());
        systemfolders::SetUserPreferencesFolder(folder.path());
        std::string error;
        bundle = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle, nullptr) << error;
        window = Window::create("W", {0, 0, 300, 100});
        window->show();
        ViewPtr v = View::create(ViewKind::ComboBox, {}, {0, 0, 200, 22});
        // The typed pointer is taken before the view moves into the window, which owns it from
        // then on.
        box = AsKind<ComboBox>(v.get());
        window->root()->addSubview(std::move(v));
        options.bundle = bundle;
        options.map = JobNameMap;
        options.historyKey = "savedJobNames";
        options.historyLimit = 10;
        options.maximumLength = 40;
        options.allowedCharacters = std::make_shared<CharacterSet>(CharacterSet::range(0x20, 0x7E));
    }
    // The redirection outlasts the fixture unless it is undone, and would leave later tests
    // pointing at this test's temporary folder.
    void TearDown() override { systemfolders::SetUserPreferencesFolder(std::nullopt); }

    // Replaces the whole file. The unrelated "otherKey" is there so that a test can see whether
    // saving one history preserves the rest.
    void storeHistory(const std::vector<std::string>& names)
    {
        auto array = plist::Array::createMutable();
        for (const auto& n : names)
            array->append(plist::String::create(n));
        auto file = plist::Dictionary::createMutable();
        file->set("savedJobNames", array.get());
        file->setString("otherKey", "kept");
        ASSERT_TRUE(WriteUserPreferences(kInputHistoryPreferenceFile, file.get()));
    }

    // Selecting everything first makes the typed text replace the old one. The keys go through the
    // window to the focused box, so typing limits apply as they do for a user.
    void typeText(const std::string& text)
    {
        UserFocus(box);
        box->selectAll();
        UserTypeText(window.get(), Utf8ToUtf16(text));
    }

    testsupport::TempFolder folder{"ondak-combo"};
    bundle::Bundle* bundle = nullptr;
    std::unique_ptr<Window> window;
    ComboBox* box = nullptr;
    OComboBoxOptions options;
};

TEST_F(ComboBoxHistory, TheMapRowComesFirstAndStandsForItsNumber)
{
    storeHistory({"Budget", "Minutes"});
    ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
    EXPECT_EQ(box->items(), (std::vector<std::string>{"Use Document Name", "Budget", "Minutes"}));

    // Menu items count from 1, so this picks the map row. Its value is the number from the map and
    // not the text shown.
    ASSERT_EQ(UserChooseMenuItem(box, 1), kNoErr);
    OComboBoxValue value;
    ASSERT_EQ(OComboBoxCopyValue(box, &value), 0);
    EXPECT_TRUE(value.isNumber);
    EXPECT_EQ(value.number, kUseJobName);

    OComboBoxSetValue(box, std::string("Budget"));
    ASSERT_EQ(OComboBoxCopyValue(box, &value), 0);
    EXPECT_FALSE(value.isNumber);
    EXPECT_EQ(value.text, "Budget");
    // A number found in the map shows its title, while one that is not, such as 123, shows as
    // plain digits.
    OComboBoxSetValue(box, kUseJobName);
    EXPECT_EQ(box->text(), "Use Document Name");
    OComboBoxSetValue(box, 123);
    EXPECT_EQ(box->text(), "123");

    // An empty text has a status of its own, so a caller can tell it from a real value.
    box->setText("");
    value = {};
    EXPECT_EQ(OComboBoxCopyValue(box, &value), kOComboBoxEmptyValue);
    EXPECT_EQ(OComboBoxFinalize(box, false), 0);
}

TEST_F(ComboBoxHistory, ANewNameGoesFirstAndTheOldestFallsOffAtTen)
{
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back("job" + std::to_string(i));
    storeHistory(ten);
    ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
    typeText("Fresh");
    ASSERT_EQ(OComboBoxFinalize(box, true), 0);
    std::vector<std::string> want{"Fresh"};
    // With a limit of 10, "Fresh" followed by job1 to job9 fills the history, and job10 is
    // dropped.
    want.insert(want.end(), ten.begin(), ten.end() - 1);
    EXPECT_EQ(OComboBoxReadHistory("savedJobNames"), want);
    // Other histories in the file are kept.
    auto file = CopyUserPreferences(kInputHistoryPreferenceFile);
    ASSERT_NE(file->getAs<plist::String>("otherKey"), nullptr);
    EXPECT_EQ(file->getAs<plist::String>("otherKey")->utf8(), "kept");
}

TEST_F(ComboBoxHistory, WhatTheListOffersOrAnEmptyTextLeavesTheFileAlone)
{
    // Four reasons not to write: the name is already in the history, there is no text, the text is
    // a map row, or the caller did not ask to save.
    struct Case {
        const char* typed;
        bool save;
    } cases[] = {{"Minutes", true}, {"", true}, {"Use Document Name", true}, {"Brand new", false}};
    for (const Case& c : cases) {
        storeHistory({"Budget", "Minutes"});
        // Comparing the raw bytes also catches a rewrite that merely moves "Minutes" to the front.
        const std::string before = testsupport::ReadFileBytes(folder.file(kInputHistoryPreferenceFile));
        // Each round ends with a finalize, which lets the same box be initialized again.
        ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
        box->setText(c.typed);
        EXPECT_EQ(OComboBoxFinalize(box, c.save), 0);
        EXPECT_EQ(testsupport::ReadFileBytes(folder.file(kInputHistoryPreferenceFile)), before) << c.typed;
    }
}

TEST_F(ComboBoxHistory, UnacceptableEntriesStayInTheFileButAreNotOffered)
{
    // One character over the maximum of 40, while "\x7f" is one past the last allowed character,
    // 0x7E. Each entry fails exactly one rule.
    const std::string tooLong(41, 'x');
    storeHistory({"Good", tooLong, "bad\x7f", "Also good"});
    ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
    EXPECT_EQ(box->items(), (std::vector<std::string>{"Use Document Name", "Good", "Also good"}));
    typeText("Third");
    ASSERT_EQ(OComboBoxFinalize(box, true), 0);
    // Saving works on the stored list and not on the rows offered, so the two hidden entries keep
    // their places behind the new one.
    EXPECT_EQ(OComboBoxReadHistory("savedJobNames"),
              (std::vector<std::string>{"Third", "Good", tooLong, "bad\x7f", "Also good"}));
}

TEST_F(ComboBoxHistory, TypingIsLimitedByTheOptions)
{
    options.allowedCharacters = std::make_shared<CharacterSet>(CharacterSet::range('a', 'z'));
    options.maximumLength = 5;
    ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
    // The slash is filtered out without using up length, so a to e fill the five places and the
    // rest is refused.
    typeText("ab/cdefg");
    EXPECT_EQ(box->text(), "abcde");
    EXPECT_EQ(OComboBoxFinalize(box, false), 0);
    // The context is gone after finalizing.
    OComboBoxValue value;
    EXPECT_NE(OComboBoxCopyValue(box, &value), 0);
}

TEST_F(ComboBoxHistory, AMissingPreferencesFolderReadsAsNoHistory)
{
    // The folder named here does not exist. Reading then counts as an empty history, but saving
    // has nowhere to write and must report an error.
    systemfolders::SetUserPreferencesFolder(folder.file("missing"));
    ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
    EXPECT_EQ(box->items(), (std::vector<std::string>{"Use Document Name"}));
    typeText("Name");
    EXPECT_NE(OComboBoxFinalize(box, true), 0);
}

// An input-history file with one bad byte is never replaced by the new
// entries: it is kept for the user, the history goes on in memory (offered
// by the next box of the process), and stderr says so once, naming it.
TEST_F(ComboBoxHistory, ADamagedHistoryFileIsKeptAndTheHistoryGoesOnInMemory)
{
    storeHistory({"Budget", "Minutes"});
    const std::string path = folder.file(kInputHistoryPreferenceFile);
    std::string damaged = testsupport::ReadFileBytes(path);
    // The byte FF cannot occur in UTF-8, so overwriting the B of "Budget" spoils the file without
    // changing its length.
    damaged[damaged.find("Budget")] = '\xFF';
    folder.write(kInputHistoryPreferenceFile, damaged);

    // Capture begins before the first initialize, since reading the file may already produce the
    // message.
    testing::internal::CaptureStderr();
    ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
    typeText("Fresh");
    // The status reports the damaged file even though the entry was taken into memory, as the next
    // initialize shows.
    EXPECT_EQ(OComboBoxFinalize(box, true), kPreferenceFileDamaged);
    ASSERT_EQ(OComboBoxInitializeWithMapAndHistory(box, &options), 0);
    EXPECT_EQ(box->items(), (std::vector<std::string>{"Use Document Name", "Fresh"}));
    typeText("Second");
    EXPECT_EQ(OComboBoxFinalize(box, true), kPreferenceFileDamaged);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(testsupport::ReadFileBytes(path), damaged);
    EXPECT_EQ(OComboBoxReadHistory("savedJobNames"), (std::vector<std::string>{"Second", "Fresh"}));
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(0u, err.rfind("input history: " + path + " cannot be used (it is not a property list: ", 0)) << err;
    EXPECT_NE(err.find("text is not valid UTF-8); it is kept as it is, and the entries typed now are kept in memory "
                       "only\n"),
              std::string::npos)
        << err;
    // If the first line break is also the last character, exactly one line was written in spite of
    // two saves.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "said once";
}

} // namespace

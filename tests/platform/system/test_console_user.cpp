// The console user, read from a logind state folder made for each case.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/system/system_info.h"

namespace {

namespace fs = std::filesystem;

// The tests lay out seats/ and sessions/ in a fresh temporary folder with write() and point the
// lookup at dir_, so the result doesn't depend on who is logged in on the machine.
class ConsoleUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer; tmpl holds the
        // folder's real name only afterwards.
        std::string tmpl = (fs::temp_directory_path() / "ondak-logind-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        // Environment changes outlive a test; without this a later one in the same process would
        // still see the deleted folder's name.
        unsetenv("ONDAK_LOGIND_STATE_DIR");
    }
    void write(const std::string& relative, const std::string& text)
    {
        fs::create_directories(fs::path(dir_ / relative).parent_path());
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a lookup reads it.
        std::ofstream(dir_ / relative) << text;
    }
    fs::path dir_;
};

constexpr const char* kSeat = "# This is private data. Do not parse.\nIS_SEAT0=1\nACTIVE=4\nACTIVE_UID=1000\n";

TEST_F(ConsoleUser, OwnerOfTheActiveSessionOfTheFirstSeat)
{
    write("seats/seat0", kSeat);
    write("sessions/4", "UID=1000\nUSER=ilse.brandt\nACTIVE=1\nSEAT=seat0\nCLASS=user\n");
    write("sessions/c1", "UID=1001\nUSER=remote\nCLASS=user\n");
    EXPECT_EQ(systeminfo::ConsoleUserNameIn(dir_.string()), "ilse.brandt");
    // The platform's own lookup reads the folder the environment names.
    setenv("ONDAK_LOGIND_STATE_DIR", dir_.c_str(), 1);
    EXPECT_EQ(systeminfo::ConsoleUserName(), "ilse.brandt");
}

TEST_F(ConsoleUser, SessionWithoutANameIsNamedByItsUserID)
{
    write("seats/seat0", kSeat);
    write("sessions/4", "UID=0\nACTIVE=1\n");
    EXPECT_EQ(systeminfo::ConsoleUserNameIn(dir_.string()), "root");
}

TEST_F(ConsoleUser, NobodyAtTheConsole)
{
    // The seat's ACTIVE value names the file under sessions/. With ../evil the path
    // sessions/../evil would reach a file that does exist, and sessions/x is written so that there
    // is a sessions folder to step out of. When the session file is gone, the seat's
    // ACTIVE_UID=1000 isn't used in its place.
    const std::map<std::string, std::map<std::string, std::string>> cases = {
        {"no logind state", {}},
        {"no first seat", {{"seats/seat1", kSeat}, {"sessions/4", "USER=ilse\n"}}},
        {"no active session", {{"seats/seat0", "IS_SEAT0=1\nSESSIONS=\n"}, {"sessions/4", "USER=ilse\n"}}},
        {"session file gone", {{"seats/seat0", kSeat}}},
        {"login screen", {{"seats/seat0", kSeat}, {"sessions/4", "UID=113\nUSER=lightdm\nCLASS=greeter\n"}}},
        {"lock screen", {{"seats/seat0", kSeat}, {"sessions/4", "USER=ilse\nCLASS=lock-screen\n"}}},
        {"session outside the folder",
         {{"seats/seat0", "ACTIVE=../evil\n"}, {"evil", "USER=evil\n"}, {"sessions/x", ""}}},
        {"unknown user ID", {{"seats/seat0", kSeat}, {"sessions/4", "UID=4294000000\n"}}},
        {"name with a line break", {{"seats/seat0", kSeat}, {"sessions/4", "USER=a\rb\n"}}},
    };
    for (const auto& [what, files] : cases) {
        SCOPED_TRACE(what);
        std::error_code ec;
        // Files left from the previous case could supply a seat or session that this one is meant
        // to lack.
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
        for (const auto& [path, text] : files)
            write(path, text);
        EXPECT_EQ(systeminfo::ConsoleUserNameIn(dir_.string()), "");
    }
}

} // namespace

// Assigned passcodes and the delayed print time, across midnight and the
// daylight-saving changes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include "panels/paper_output/job_type_dialogs.h"

namespace {

constexpr int64_t kSeconds1904To1970 = 2082844800;

class LocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // What the local clock shows at the moment it first shows that time, in
    // local seconds since 1904, the way the system reports the present.
    static int64_t At(int y, int mo, int d, int h, int mi)
    {
        struct tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_isdst = -1;
        const time_t moment = mktime(&t);
        struct tm local {};
        localtime_r(&moment, &local);
        return int64_t(moment) + local.tm_gmtoff + kSeconds1904To1970;
    }
    // A wall-clock reading as seconds since 1904 (the clock's fields, no zone).
    static int64_t Wall(int y, int mo, int d, int h, int mi)
    {
        struct tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        return int64_t(timegm(&t)) + kSeconds1904To1970;
    }

private:
    std::optional<std::string> saved_;
};

struct DelayCase {
    const char* what;
    int now[5];    // y mo d h mi
    int chosen[2]; // h mi
    int want[5];
};

TEST_F(LocalZone, TheDelayedTimeLiesWithinTheNextDay)
{
    const DelayCase cases[] = {
        {"earlier today moves to tomorrow", {2026, 6, 10, 10, 0}, {9, 0}, {2026, 6, 11, 9, 0}},
        {"later today stays today", {2026, 6, 10, 10, 0}, {11, 0}, {2026, 6, 10, 11, 0}},
        {"the same minute is not earlier", {2026, 6, 10, 10, 0}, {10, 0}, {2026, 6, 10, 10, 0}},
        {"across midnight", {2026, 12, 31, 23, 50}, {0, 10}, {2027, 1, 1, 0, 10}},
        {"the night the clocks go forward", {2026, 3, 28, 23, 30}, {1, 0}, {2026, 3, 29, 1, 0}},
        {"the day the clocks go forward", {2026, 3, 29, 12, 0}, {8, 0}, {2026, 3, 30, 8, 0}},
        {"the night the clocks go back", {2026, 10, 24, 22, 0}, {21, 0}, {2026, 10, 25, 21, 0}},
        {"the day the clocks go back", {2026, 10, 25, 4, 0}, {3, 30}, {2026, 10, 26, 3, 30}},
    };
    // The zone must be the real one, or the daylight-saving rows test nothing.
    struct tm summer {
    }, winter{};
    summer.tm_year = winter.tm_year = 126;
    summer.tm_mon = 6;
    summer.tm_mday = winter.tm_mday = 1;
    summer.tm_isdst = winter.tm_isdst = -1;
    mktime(&summer);
    mktime(&winter);
    ASSERT_EQ(summer.tm_gmtoff, 7200);
    ASSERT_EQ(winter.tm_gmtoff, 3600);
    for (const DelayCase& c : cases) {
        const int64_t now = At(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]);
        EXPECT_EQ(DelayedPrintTimeForTimeOfDay(c.chosen[0], c.chosen[1], 0, now),
                  Wall(c.want[0], c.want[1], c.want[2], c.want[3], c.want[4]))
            << c.what;
    }
}

TEST(AssignedPasscode, FourDigitsFrom1000To9999AndNotAllAlike)
{
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) {
        const std::string code = GenerateSecurePasscode();
        ASSERT_EQ(code.size(), 4u) << code;
        const int value = std::stoi(code);
        EXPECT_GE(value, 1000);
        EXPECT_LE(value, 9999);
        seen.insert(code);
    }
    EXPECT_GT(seen.size(), 1u);
}

} // namespace

// The system version checks, with the version the platform reports.

#include <gtest/gtest.h>

#include "platform/system/system_info.h"
#include "vocabulary/system_version.h"

namespace {

class SystemVersion : public ::testing::Test {
protected:
    // Back to what the platform reports by default.
    void TearDown() override
    {
        systeminfo::SetSystemVersion(systeminfo::SystemVersion{10, 5, 0});
        ForgetSystemVersionForTesting();
    }
    static void Report(std::optional<systeminfo::SystemVersion> v)
    {
        systeminfo::SetSystemVersion(v);
        ForgetSystemVersionForTesting();
    }
};

} // namespace

TEST_F(SystemVersion, ComparesMajorAndMinor)
{
    struct Case {
        systeminfo::SystemVersion version;
        bool on104, on105;
    } cases[] = {
        {{10, 3, 9}, false, false}, {{10, 4, 0}, true, false}, {{10, 4, 11}, true, false}, {{10, 5, 0}, true, true},
        {{10, 6, 8}, true, true},   {{11, 0, 0}, true, true},  {{9, 9, 9}, false, false},
    };
    for (const Case& c : cases) {
        Report(c.version);
        EXPECT_EQ(RunningOn104OrLater(), c.on104) << c.version.major << "." << c.version.minor;
        EXPECT_EQ(RunningOn105OrLater(), c.on105) << c.version.major << "." << c.version.minor;
    }
}

TEST_F(SystemVersion, UnknownVersionCountsAsOlder)
{
    // A version that cannot be had counts as 10.3.0 and 10.4.0.
    Report(std::nullopt);
    EXPECT_FALSE(RunningOn104OrLater());
    EXPECT_FALSE(RunningOn105OrLater());
}

TEST_F(SystemVersion, AnswersAreKeptOncePerProcess)
{
    Report(systeminfo::SystemVersion{10, 4, 0});
    EXPECT_FALSE(RunningOn105OrLater());
    systeminfo::SetSystemVersion(systeminfo::SystemVersion{10, 5, 0});
    EXPECT_FALSE(RunningOn105OrLater()); // still the first answer
}

/*
 * Tells whether the system is at least 10.4 or 10.5, keeping each answer in an optional that stays
 * empty until the first question and is emptied again by the test reset.
 */
#include "vocabulary/system_version.h"

#include <optional>

#include "platform/system/system_info.h"

namespace {

// Cached once per process; tests forget them (ForgetSystemVersionForTesting).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::optional<bool> g104;
std::optional<bool> g105;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool AtLeast(int major, int minor, systeminfo::SystemVersion fallback)
{
    std::optional<systeminfo::SystemVersion> v = systeminfo::GetSystemVersion();
    systeminfo::SystemVersion s = v ? *v : fallback;
    // The minor number counts only when the majors are equal: 11.0 passes for 10.5, while the
    // fallback 10.4.0 does not.
    return s.major > major || (s.major == major && s.minor >= minor);
}

} // namespace

bool RunningOn104OrLater()
{
    if (!g104)
        g104 = AtLeast(10, 4, {10, 3, 0});
    return *g104;
}

bool RunningOn105OrLater()
{
    if (!g105)
        g105 = AtLeast(10, 5, {10, 4, 0});
    return *g105;
}

void ForgetSystemVersionForTesting()
{
    g104.reset();
    g105.reset();
}

#include <gtest/gtest.h>

#include "shell/pde_shell.h"

namespace {

TEST(ShellRules, ComputerNamesOutsideLatin1AreNotWritten)
{
    struct Case {
        const char* name;
        bool usable;
    } cases[] = {
        {"Reception Mac", true},
        {"B\xC3\xBCro", true},       // ü
        {"Drucker \xC3\xBF", false}, // ÿ is U+00FF, the first refused
        {"", false},
        {"Tab\tName", false}, // below U+0020
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         false},                        // Łódź: U+0141 lies above U+00FE
        {"Caf\xC3\xA9 \xC3\xBE", true}, // é and þ (U+00FE) are the last allowed
        {"bad \xFF byte", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputerNameIsUsable(c.name), c.usable) << c.name;
}

} // namespace

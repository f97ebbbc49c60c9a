// Locale numbers and digit counts.

#include <gtest/gtest.h>

#include "platform/system/locale.h"
#include "vocabulary/numbers.h"

namespace {

// The locale is set through a free function and outlives a test object, so each test starts from
// en_US and resets it afterwards.
class Numbers : public ::testing::Test {
protected:
    void SetUp() override { toolkit::SetCurrentLocale("en_US"); }
    void TearDown() override { toolkit::SetCurrentLocale(""); }

    static std::string Format(int32_t value, uint32_t decimals)
    {
        plist::Ref<plist::String> s = CreateLocalizedCFStringFromNumberWithDecimals(value, decimals);
        // A null result becomes visible text, so it fails the comparison instead of being
        // dereferenced.
        return s ? s->utf8() : std::string("(none)");
    }
};

} // namespace

TEST_F(Numbers, EnglishFormatting)
{
    // The value is an integer scaled by a power of ten: 2159 with 2 decimals is 21.59, and 5 with
    // 3 is padded to 0.005. INT32_MIN is included because its magnitude does not fit int32_t.
    struct Case {
        int32_t value;
        uint32_t decimals;
        const char* shown;
    } cases[] = {
        {0, 1, "0.0"},
        {10, 1, "1.0"},
        {-250, 2, "-2.50"},
        {2159, 2, "21.59"},
        {125, 1, "12.5"},
        {45, 0, "45"},
        {1234567, 0, "1,234,567"},
        {-7, 0, "-7"},
        {5, 3, "0.005"},
        {123456, 1, "12,345.6"},
        {INT32_MIN, 0, "-2,147,483,648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.value, c.decimals), c.shown) << c.value << "/" << c.decimals;
}

TEST_F(Numbers, GermanUsesItsSeparators)
{
    toolkit::SetCurrentLocale("de_DE");
    EXPECT_EQ(Format(125, 1), "12,5");
    EXPECT_EQ(Format(1234567, 0), "1.234.567");
    EXPECT_EQ(Format(-250, 2), "-2,50");
}

TEST_F(Numbers, ManyDecimalsStayBounded)
{
    // Of the 40 decimals asked for, 20 are shown, so the digit 1 in the fortieth place drops out
    // and only zeros remain.
    EXPECT_EQ(Format(1, 40), "0." + std::string(20, '0'));
}

TEST(CountDigits, CountsTheMagnitude)
{
    // The sign is not counted and zero has one digit.
    struct Case {
        int32_t value, digits;
    } cases[] = {{0, 1},     {9, 1},      {10, 2},         {-999, 3},       {1000, 4},
                 {99999, 5}, {100000, 6}, {INT32_MAX, 10}, {INT32_MIN, 10}, {-1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CountDigits(c.value), c.digits) << c.value;
}

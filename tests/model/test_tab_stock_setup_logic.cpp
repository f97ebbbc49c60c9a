// The tab stock setup dialog's conversions and its reading and storing of
// the image shift options, without the window.

#include <gtest/gtest.h>

#include <climits>

#include "model/tab_stock_setup.h"

namespace {

// Both directions round to the nearest unit, with negative values mirroring positive ones. To
// tenths of an inch it is (mm x 10 + 13) / 25, so 2 mm gives 33 / 25 = 1 and 1 mm gives 0. Not
// each length survives a round trip: 49 mm becomes 20 tenths, which is 50 mm.
TEST(TabStockSetupLogic, UnitConversions)
{
    struct Case {
        int32_t millimetres, tenthsInch; // mm -> in
    };
    const Case toInches[] = {{0, 0}, {1, 0}, {2, 1}, {13, 5}, {20, 8}, {25, 10}, {50, 20}, {-13, -5}, {-2, -1}};
    for (const Case& c : toInches)
        EXPECT_EQ(TabStockMillimetresToTenthsInch(c.millimetres), c.tenthsInch) << c.millimetres;
    // The fields keep their order, so here the expected result comes first: {3, 1} means that 1
    // tenth gives (25 + 5) / 10 = 3 mm.
    const Case toMillimetres[] = {{0, 0}, {3, 1}, {13, 5}, {20, 8}, {50, 20}, {-13, -5}, {-3, -1}};
    for (const Case& c : toMillimetres)
        EXPECT_EQ(TabStockTenthsInchToMillimetres(c.tenthsInch), c.millimetres) << c.tenthsInch;
    // Extreme values saturate instead of wrapping.
    EXPECT_EQ(TabStockTenthsInchToMillimetres(INT32_MAX), INT32_MAX);
    // Multiplying by 2.5 leaves the 32-bit range, so the result stays at the limit.
    EXPECT_EQ(TabStockTenthsInchToMillimetres(INT32_MIN), INT32_MIN);
    // This direction shrinks the value, so nothing saturates and the exact result, -858993459, is
    // expected. The product needs 64 bits on the way.
    EXPECT_EQ(TabStockMillimetresToTenthsInch(INT32_MIN), static_cast<int32_t>(-((int64_t{1} << 31) * 10 + 13) / 25));
}

// The record is first brought to the dialog's unit. An unset option wins over x1, so 13 still
// shows None, while 13 mm, or 5 tenths of an inch, selects the template of the dialog's unit. Only
// Custom yields a spin value; the other choices give 0.
TEST(TabStockSetupLogic, OpeningChoosesWhatTheOptionsHold)
{
    struct Case {
        const char* name;
        int32_t option;
        bool recordInches;
        int32_t x1;
        bool dialogInches;
        int32_t choice;
        int32_t spin;
    };
    const Case cases[] = {
        {"unset option shows None", kUnsetValue, false, 13, false, kTabStockSetupNone, 0},
        {"13 mm in a metric dialog", 1, false, 13, false, kTabStockSetupMillimetreTemplate, 0},
        {"13 mm in a U.S. dialog", 1, false, 13, true, kTabStockSetupInchTemplate, 0},
        {"custom millimetres", 1, false, 30, false, kTabStockSetupCustom, 30},
        {"custom shown in inches", 1, false, 20, true, kTabStockSetupCustom, 8},
        {"a record in tenths of an inch", 1, true, 8, false, kTabStockSetupCustom, 20},
        {"half an inch is the template", 1, true, 5, true, kTabStockSetupInchTemplate, 0},
        {"other option values count as set", 7, false, 40, false, kTabStockSetupCustom, 40},
    };
    for (const Case& c : cases) {
        _IS_Options options;
        options.option = c.option;
        options.inches = c.recordInches;
        options.x1 = c.x1;
        // Starts at a value no case expects, so the function must write the spin value for None
        // and the templates too.
        int32_t spin = -1;
        EXPECT_EQ(TabStockSetupInitialChoice(options, c.dialogInches, &spin), c.choice) << c.name;
        EXPECT_EQ(spin, c.spin) << c.name;
    }
}

// None changes the option and leaves x1 at 99, a number that no other case produces. The three
// other lengths have distinct values, so a mix-up between them would show.
TEST(TabStockSetupLogic, OkStoresMillimetres)
{
    struct Case {
        const char* name;
        int32_t choice;
        int32_t spin;
        bool dialogInches;
        int32_t option;
        int32_t x1;
    };
    const Case cases[] = {
        {"None unsets the option", kTabStockSetupNone, 0, false, kUnsetValue, 99},
        {"inch template", kTabStockSetupInchTemplate, 0, true, 1, 13},
        {"millimetre template", kTabStockSetupMillimetreTemplate, 0, false, 1, 13},
        {"custom millimetres", kTabStockSetupCustom, 30, false, 1, 30},
        {"custom 0.8 inch", kTabStockSetupCustom, 8, true, 1, 20},
    };
    for (const Case& c : cases) {
        _IS_Options options;
        options.option = 1;
        options.inches = false;
        options.x1 = 99;
        options.y1 = 4;
        options.x2 = 5;
        options.y2 = 6;
        TabStockSetupApply(c.choice, c.spin, c.dialogInches, options);
        EXPECT_EQ(options.option, c.option) << c.name;
        EXPECT_EQ(options.x1, c.x1) << c.name;
        EXPECT_FALSE(options.inches) << c.name;
        EXPECT_EQ(options.y1, 4) << c.name;
        EXPECT_EQ(options.x2, 5) << c.name;
        EXPECT_EQ(options.y2, 6) << c.name;
    }
}

// Storing in millimetres changes the unit of the whole record, so the lengths the dialog does not
// edit have to be converted along with it: 5 becomes (125 + 5) / 10 = 13 and 10 becomes 255 / 10 =
// 25. Left alone, 5 would now read as 5 mm.
TEST(TabStockSetupLogic, OkOnARecordInInchesKeepsTheOtherLengths)
{
    _IS_Options options;
    // Starts as not valid and unset, to show that OK marks the record valid as well as setting the
    // option.
    options.valid = false;
    options.option = kUnsetValue;
    options.inches = true;
    options.y1 = 5;  // half an inch
    options.x2 = 10; // one inch
    TabStockSetupApply(kTabStockSetupMillimetreTemplate, 0, false, options);
    EXPECT_TRUE(options.valid);
    EXPECT_EQ(options.option, 1);
    EXPECT_FALSE(options.inches);
    EXPECT_EQ(options.x1, 13);
    EXPECT_EQ(options.y1, 13);
    EXPECT_EQ(options.x2, 25);
    EXPECT_EQ(options.y2, 0);
}

} // namespace

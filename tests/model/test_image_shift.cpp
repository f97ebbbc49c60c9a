// Image shift options: defaults, the dictionary and its unit conversions.

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "model/image_shift.h"

namespace {

using plist::Dictionary;
using plist::Ref;

// Checks the conversion between an _IS_Options record and its dictionary in both directions. A
// test fills a record, has ImageShiftCreateTicketFromOptions write it, inspects the keys through
// IntAt and reads them into a second record with ImageShiftSetOptionsFromTicket. Positions are
// written as tenths of a millimetre and marked by FullPrecision; without that mark the reader
// takes the numbers as they stand. IntAt fails the test for an absent key or a number that is not
// Int32, but returns -1 for the absent key so that the remaining checks still run.
int32_t IntAt(const Dictionary& d, const char* key)
{
    int32_t v = -1;
    const auto* n = d.getAs<plist::Number>(key);
    EXPECT_NE(n, nullptr) << key;
    if (n) {
        EXPECT_EQ(n->kind(), plist::NumberKind::Int32) << key;
        n->getInt32(v);
    }
    return v;
}

TEST(ImageShift, InitializeSetsTheDefaults)
{
    // Each field starts away from its default, so one that the initializer skipped would show up
    // below.
    _IS_Options options{false, 1, false, 1, 2, 3, 4};
    ASSERT_EQ(ImageShiftInitialize(&options), 0);
    EXPECT_TRUE(options.valid);
    EXPECT_EQ(options.option, kUnsetValue);
    EXPECT_TRUE(options.inches);
    EXPECT_EQ(options.x1, 0);
    EXPECT_EQ(options.x2, 0);
    EXPECT_EQ(options.y1, 0);
    EXPECT_EQ(options.y2, 0);
    EXPECT_EQ(ImageShiftInitialize(nullptr), -50);
}

TEST(ImageShift, NoDictionaryWithoutAnOption)
{
    _IS_Options options;
    EXPECT_FALSE(ImageShiftCreateTicketFromOptions(&options)) << "option unset";
    // With the option now set, the cleared valid flag is the sole reason left for getting no
    // dictionary.
    options.option = 1;
    options.valid = false;
    EXPECT_FALSE(ImageShiftCreateTicketFromOptions(&options)) << "not valid";
    EXPECT_FALSE(ImageShiftCreateTicketFromOptions(nullptr));
}

TEST(ImageShift, WritesTenthsOfAMillimetreAndReadsBack)
{
    struct Case {
        bool inches;
        int32_t value;    // in the record's unit
        int32_t written;  // tenths of a millimetre
        int32_t readBack; // in the record's unit
    };
    // An inch record counts tenths of an inch, so 5 becomes 5 * 25.4 = 127. A metric record counts
    // whole millimetres, so 30 becomes 300. Writing rounds to the nearest number while reading
    // truncates, which is why 2 survives (50.8 -> 51 -> 2.007 -> 2) and 3 does not. The last case
    // needs int64_t because INT32_MIN * 10 does not fit in 32 bits.
    const Case cases[] = {
        {false, 30, 300, 30},
        {true, 5, 127, 5},
        {true, 1, 25, 0}, // 2.54 rounds to 25, which is 0.98 tenths
        {true, 2, 51, 2},
        {true, -5, -127, -5},
        {true, 0, 0, 0},
        {false, -13, -130, -13},
        {true, 3, 76, 2},                              // 76.2 -> 76 -> 2.99 truncated
        {false, INT32_MAX, INT32_MAX, INT32_MAX / 10}, // clamped, not wrapped
        {true, INT32_MIN, INT32_MIN, static_cast<int32_t>(int64_t{INT32_MIN} * 10 / 254)},
    };
    for (const Case& c : cases) {
        _IS_Options options;
        // The valid flag is left at its default, which has to be true for a dictionary to be made.
        options.option = 1;
        options.inches = c.inches;
        options.x1 = c.value;
        options.y1 = c.value;
        options.x2 = c.value;
        options.y2 = c.value;
        Ref<Dictionary> d = ImageShiftCreateTicketFromOptions(&options);
        ASSERT_TRUE(d);
        EXPECT_EQ(IntAt(*d, "Option"), 1);
        // Inches is stored as an Int32 of 1 or 0, whereas FullPrecision is a real Boolean.
        EXPECT_EQ(IntAt(*d, "Inches"), c.inches ? 1 : 0);
        const auto* full = d->getAs<plist::Boolean>("FullPrecision");
        ASSERT_NE(full, nullptr);
        EXPECT_TRUE(full->value());
        for (const char* key : {"X1", "Y1", "X2", "Y2"})
            EXPECT_EQ(IntAt(*d, key), c.written) << key << " for " << c.value;

        _IS_Options back;
        // Cleared so that the check below proves the reader sets the flag itself.
        back.valid = false;
        ASSERT_EQ(ImageShiftSetOptionsFromTicket(&back, d.get()), 0);
        EXPECT_TRUE(back.valid);
        EXPECT_EQ(back.option, 1);
        EXPECT_EQ(back.inches, c.inches);
        EXPECT_EQ(back.x1, c.readBack) << c.value;
        EXPECT_EQ(back.y1, c.readBack);
        EXPECT_EQ(back.x2, c.readBack);
        EXPECT_EQ(back.y2, c.readBack);
    }
}

TEST(ImageShift, ReadingWithoutFullPrecisionKeepsTheDictionaryUnit)
{
    struct Case {
        const char* name;
        std::function<void(Dictionary&)> fill;
        // The last four values are x1, x2, y1 and y2 in that order, so X1 = 13 and Y2 = 7 appear
        // as 13, 0, 0, 7.
        _IS_Options expected;
    };
    const Case cases[] = {
        {"empty", [](Dictionary&) {}, {true, kUnsetValue, true, 0, 0, 0, 0}},
        {"values as they stand",
         [](Dictionary& d) {
             d.setInt32("Option", 1);
             d.setInt32("Inches", 0);
             d.setInt32("X1", 13);
             d.setInt32("Y2", 7);
         },
         {true, 1, false, 13, 0, 0, 7}},
        {"any non-zero Inches is true",
         [](Dictionary& d) {
             d.setInt32("Inches", 5);
             d.setInt32("X2", 3);
         },
         {true, kUnsetValue, true, 0, 3, 0, 0}},
        {"FullPrecision false converts nothing",
         [](Dictionary& d) {
             d.setBool("FullPrecision", false);
             d.setInt32("X1", 127);
         },
         {true, kUnsetValue, true, 127, 0, 0, 0}},
        {"wrong kinds read as absent",
         [](Dictionary& d) {
             d.setString("Option", "1");
             d.setString("Inches", "0");
             d.setString("X1", "13");
         },
         {true, kUnsetValue, true, 0, 0, 0, 0}},
        {"option values from elsewhere are carried",
         [](Dictionary& d) { d.setInt32("Option", 7); },
         {true, 7, true, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Ref<Dictionary> d = Dictionary::createMutable();
        c.fill(*d);
        // The 9s match no expected value, so an absent key must reset its field to the default
        // instead of leaving the old number.
        _IS_Options options{false, 3, false, 9, 9, 9, 9};
        ASSERT_EQ(ImageShiftSetOptionsFromTicket(&options, d.get()), 0) << c.name;
        EXPECT_EQ(options.valid, c.expected.valid) << c.name;
        EXPECT_EQ(options.option, c.expected.option) << c.name;
        EXPECT_EQ(options.inches, c.expected.inches) << c.name;
        EXPECT_EQ(options.x1, c.expected.x1) << c.name;
        EXPECT_EQ(options.x2, c.expected.x2) << c.name;
        EXPECT_EQ(options.y1, c.expected.y1) << c.name;
        EXPECT_EQ(options.y2, c.expected.y2) << c.name;
    }
}

TEST(ImageShift, ReadingRefusesMissingArguments)
{
    _IS_Options options;
    // A marker value: a refused read must leave the record's contents alone.
    options.x1 = 42;
    EXPECT_EQ(ImageShiftSetOptionsFromTicket(&options, nullptr), -50);
    EXPECT_EQ(options.x1, 42);
    Ref<Dictionary> d = Dictionary::createMutable();
    EXPECT_EQ(ImageShiftSetOptionsFromTicket(nullptr, d.get()), -50);
}

} // namespace

/*
 * Pins down the tables that link printer description keywords and choices to ticket numbers, and
 * the lookups that run over them in both directions. The first tests fix the order, sizes and
 * selected rows of the tables; the later ones rely on that order, since a choice or number that
 * occurs twice resolves to its first pair. Tables end at a null keyword or null choice, and the
 * tests walk them by that rule. Nothing here opens a printer description or changes shared state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "vocabulary/keyword_maps.h"

namespace {

// Counts up to the null choice, which is not included. The map must not be null and must have that
// end row.
size_t PairCount(const PPDChoiceValue* map)
{
    size_t n = 0;
    while (map[n].choice)
        ++n;
    return n;
}

TEST(MainKeywordMap, ListsEveryKeywordInOrderWithItsValueMap)
{
    // Maps are compared by address, not by content, so keywords that share a map must point to the
    // same one: InputSlotMap serves InputSlot, both cover sheets and ODSlipSheetSource.
    const std::vector<std::pair<const char*, const PPDChoiceValue*>> expected = {
        {"JCLBanner", BannerPageMap},
        {"ODKGrayline", ODKGrayLineMap},
        {"Jog", RequestOffsetMap},
        {"JCLTrueGrayGraphics", JCLTrueGrayGraphicsMap},
        {"JCLTrueGrayImages", JCLTrueGrayImagesMap},
        {"ODImageQuality", LightenDarkenMap},
        {"MediaColor", MediaColorMap},
        {"MediaType", MediaTypeMap},
        {"Duplex", PPDDuplexMap},
        {"JCLPrintQuality", JCLPrintQualityMap},
        {"JCLRGBColorSpace", ODRGBColorSpaceMap},
        {"JCLCMYKColorSpace", ODCMYKColorSpaceMap},
        {"JCLColorCorrection", JCLColorCorrectionMap},
        {"PageSize", PageSizeMap},
        {"OutputBin", OutputBinMap},
        {"ODFold", ODFoldMap},
        {"ODPunch", ODPunchMap},
        {"StapleLocation", ODStapleMap},
        {"ODEconomode", DraftModeMap},
        {"ODOutputOption", PPDOutputOptionMap},
        {"Resolution", PPDResolutionMap},
        {"ODColorMode", ColorModeMap},
        {"InputSlot", InputSlotMap},
        {"ODFeedEdge", FeedEdgeMap},
        {"ODFrontCoverSheet", InputSlotMap},
        {"ODBackCoverSheet", InputSlotMap},
        {"ODSlipSheetPrint", SlipSheetMap},
        {"ODSlipSheetSource", InputSlotMap},
        {"ODSlipSheetType", MediaTypeMap},
    };
    size_t i = 0;
    for (; MainKeywordMap[i].keyword; ++i) {
        // Stops the test before expected is read past its end if the table has grown. A table that
        // has become shorter is caught by the comparison after the loop.
        ASSERT_LT(i, expected.size());
        EXPECT_STREQ(MainKeywordMap[i].keyword, expected[i].first);
        EXPECT_EQ(MainKeywordMap[i].valueMap, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(i, expected.size());
    // The end row has a null map as well as a null keyword.
    EXPECT_EQ(MainKeywordMap[i].valueMap, nullptr);
}

TEST(MainKeywordMap, ValueMapsKeepEveryListedPairIncludingDuplicates)
{
    // The long maps as listed, duplicates included.
    EXPECT_EQ(PairCount(PageSizeMap), 57u);
    EXPECT_EQ(PairCount(MediaTypeMap), 48u);
    EXPECT_EQ(PairCount(MediaColorMap), 22u);
    EXPECT_EQ(PairCount(OutputBinMap), 22u);
    EXPECT_EQ(PairCount(LightenDarkenMap), 11u);
    EXPECT_EQ(PairCount(PPDResolutionMap), 7u);
    EXPECT_EQ(PairCount(InputSlotMap), 8u);
    EXPECT_EQ(PairCount(GlossLevelMap), 2u);

    // The choice 3x5 stands at both 7 and 55, and Custom is the last of the 57 rows. Removing a
    // duplicate would shift the rows after it and break these positions.
    EXPECT_STREQ(PageSizeMap[0].choice, "Letter");
    EXPECT_STREQ(PageSizeMap[7].choice, "3x5");
    EXPECT_STREQ(PageSizeMap[55].choice, "3x5");
    EXPECT_STREQ(PageSizeMap[56].choice, "Custom");
    EXPECT_EQ(PageSizeMap[56].value, 75);
    // CardStock is listed with 12 and again with 43. Going from choice to number yields 12, the
    // first row, while going from 43 back to a choice still yields CardStock through the second
    // row.
    EXPECT_STREQ(MediaTypeMap[19].choice, "CardStock");
    EXPECT_EQ(MediaTypeMap[19].value, 12);
    EXPECT_STREQ(MediaTypeMap[22].choice, "CardStock");
    EXPECT_EQ(MediaTypeMap[22].value, 43);
}

// Used in both directions: the lookup by choice expects value, and the lookup by number expects
// choice.
struct ChoiceCase {
    const char* keyword;
    const char* choice;
    int32_t value;
};

TEST(PPDTicketValueForChoice, LooksUpTheFirstPairOfTheKeywordsMap)
{
    // A result of -1 stands for an unknown keyword, an unknown choice or a null argument. Matching
    // is case-sensitive, so "jog" and "none" fail. INT32_MIN is a real result, the number of
    // PrinterDefault.
    const ChoiceCase cases[] = {
        {"Jog", "None", 0},
        {"Jog", "EndOfSet", 1},
        {"Jog", "Staple", -1},
        {"NoSuchKeyword", "None", -1},
        {"MediaType", "CardStock", 12},
        {"MediaType", "CardStockF", 43},
        {"PageSize", "3x5", 80},
        {"PageSize", "Custom", 75},
        {"OutputBin", "PrinterDefault", INT32_MIN},
        {"OutputBin", "Bottom", 5},
        {"ODImageQuality", "Darken5", 5},
        {"ODFrontCoverSheet", "Bypass", 100},
        {"ODSlipSheetType", "Transparency", 2},
        {"jog", "None", -1},
        {"Jog", "none", -1},
        {nullptr, "None", -1},
        {"Jog", nullptr, -1},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(PPDTicketValueForChoice(c.keyword, c.choice), c.value)
            << (c.keyword ? c.keyword : "(null)") << " " << (c.choice ? c.choice : "(null)");
}

// For Lighten1 the plain lookup returns -1, the same as for a missing choice; only the boolean of
// PPDFindTicketValueForChoice tells the two apart.
TEST(PPDTicketValueForChoice, AChoiceNumberedMinusOneIsFoundByPresence)
{
    EXPECT_EQ(PPDTicketValueForChoice("ODImageQuality", "Lighten1"), -1);
    int32_t value = 0;
    EXPECT_TRUE(PPDFindTicketValueForChoice("ODImageQuality", "Lighten1", &value));
    EXPECT_EQ(value, -1);
    // A value no earlier step produced, to show that a failed lookup leaves the output untouched.
    value = 7;
    EXPECT_FALSE(PPDFindTicketValueForChoice("ODImageQuality", "Lighten6", &value));
    EXPECT_EQ(value, 7);
}

TEST(PPDChoiceForTicketValue, YieldsTheFirstPairsOwnString)
{
    // Several choices can share a number: Upper and Bottom of OutputBin are both 5, and 5 gives
    // back Upper because its row comes first.
    const ChoiceCase cases[] = {
        {"OutputBin", "Upper", 5},
        {"MediaType", "CardStock", 43},
        {"MediaType", "CardStock", 12},
        {"PageSize", "3x5", 80},
        {"OutputBin", "PrinterDefault", INT32_MIN},
        {"ODFrontCoverSheet", "Auto", 0},
        {"Jog", "None", 0},
        {"Duplex", "DuplexTumble", 3},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_STREQ(PPDChoiceForTicketValue(c.keyword, c.value), c.choice) << c.keyword << " " << c.value;
    // The map's own string, not a copy.
    EXPECT_EQ(PPDChoiceForTicketValue("OutputBin", 5), OutputBinMap[7].choice);
    EXPECT_EQ(PPDChoiceForTicketValue("NoSuchKeyword", 1), nullptr);
    EXPECT_EQ(PPDChoiceForTicketValue("Jog", 2), nullptr);
    EXPECT_EQ(PPDChoiceForTicketValue(nullptr, 0), nullptr);
}

TEST(PPDChoiceForTicketValue, RoundTripsToTheFirstChoiceCarryingEachValue)
{
    for (const PPDKeywordMap* entry = MainKeywordMap; entry->keyword; ++entry) {
        for (const PPDChoiceValue* pair = entry->valueMap; pair->choice; ++pair) {
            const char* back = PPDChoiceForTicketValue(entry->keyword, pair->value);
            ASSERT_NE(back, nullptr);
            const PPDChoiceValue* first = entry->valueMap;
            // Needs no end check: pair itself lies in this map and carries the value, so the loop
            // stops there at the latest.
            while (first->value != pair->value)
                ++first;
            // Compares addresses, so an equal string from another row would fail. Starting at
            // Bottom, for example, must lead to the string in Upper's row.
            EXPECT_EQ(back, first->choice) << entry->keyword << " " << pair->choice;
        }
    }
}

// GlossLevelMap exists as a table, but no main keyword may lead to it.
TEST(PPDValueMapForKeyword, GlossLevelMapIsReachedByNoKeyword)
{
    for (const PPDKeywordMap* entry = MainKeywordMap; entry->keyword; ++entry)
        EXPECT_NE(entry->valueMap, GlossLevelMap) << entry->keyword;
    EXPECT_EQ(PPDValueMapForKeyword("ODSlipSheetSource"), InputSlotMap);
    EXPECT_EQ(PPDValueMapForKeyword("GlossLevel"), nullptr);
}

} // namespace

/*
 * Translates between PPD choice keywords and ticket numbers through static tables. A lookup first
 * scans MainKeywordMap for the main keyword, then scans the value map found there for the choice
 * or the number, comparing text exactly, including case. The scans have no length to go by and
 * stop at the null row that closes each table. Nothing here changes at run time, so the functions
 * keep no state and the strings they return stay valid while the plug-in is loaded.
 */
#include "vocabulary/keyword_maps.h"

#include <cstdint>
#include <cstring>

#include "plugin/ondak_types.h"

// Value maps as the printer family's PPDs name their choices. Where a map
// lists a choice or a value twice, the first pair wins every lookup.

namespace {
// Not set: the printer's default applies.
constexpr int32_t kUnset = kUnsetValue;
} // namespace

// Const arrays at namespace scope would be private to this file in C++; the extern declarations in
// the header give these maps external linkage, so a new map needs one there too if other files are
// to use it.
const PPDChoiceValue BannerPageMap[] = {
    {"True", 1},
    {"False", 0},
    {nullptr, 0},
};

const PPDChoiceValue ODKGrayLineMap[] = {
    {"PrinterDefault", 0}, {"Automatic", 1}, {"PureBlack", 2}, {"Composite", 3}, {nullptr, 0},
};

const PPDChoiceValue RequestOffsetMap[] = {
    {"EndOfSet", 1},
    {"None", 0},
    {nullptr, 0},
};

// Here False is 1 and True is 2, unlike BannerPageMap, where they are 0 and 1, so a flag cannot be
// stored as the number directly.
const PPDChoiceValue JCLTrueGrayGraphicsMap[] = {
    {"False", 1},
    {"True", 2},
    {nullptr, 0},
};

const PPDChoiceValue JCLTrueGrayImagesMap[] = {
    {"False", 1},
    {"True", 2},
    {nullptr, 0},
};

// The numbers are signed steps from -5 to 5 around Normal at 0, so a negative result can be a real
// value.
const PPDChoiceValue LightenDarkenMap[] = {
    {"Lighten5", -5}, {"Lighten4", -4}, {"Lighten3", -3}, {"Lighten2", -2}, {"Lighten1", -1}, {"Normal", 0},
    {"Darken1", 1},   {"Darken2", 2},   {"Darken3", 3},   {"Darken4", 4},   {"Darken5", 5},   {nullptr, 0},
};

const PPDChoiceValue MediaColorMap[] = {
    {"PrinterDefaultColor", 23},
    {"Buff", 7},
    {"Blue", 2},
    {"Clear", 6},
    {"Gray", 12},
    {"Green", 4},
    {"Ivory", 11},
    {"Orange", 13},
    {"Other", 14},
    {"Pink", 5},
    {"Red", 9},
    {"White", 1},
    {"Yellow", 3},
    {"Goldenrod", 8},
    {"Unspecified", 22},
    {"Custom1", 15},
    {"Custom2", 16},
    {"Custom3", 17},
    {"Custom4", 18},
    {"Custom5", 19},
    {"Custom6", 20},
    {"Custom7", 21},
    {nullptr, 0},
};

// CardStock appears twice: looking it up by name gives 12, from the earlier row. Looking up 43
// gives CardStock as well, because its second row stands before CardStockF. Dropping either row or
// changing their order would change these answers.
const PPDChoiceValue MediaTypeMap[] = {
    {"SystemDefault", 23},
    {"Transparency", 2},
    {"Labels", 9},
    {"Punched", 11},
    {"Recycled", 10},
    {"PrePrinted", 3},
    {"Bond", 13},
    {"Letterhead", 14},
    {"TabStock", 24},
    {"Envelopes", 8},
    {"Other", 22},
    {"Custom1", 15},
    {"Custom2", 16},
    {"Custom3", 17},
    {"Custom4", 18},
    {"Custom5", 19},
    {"Custom6", 20},
    {"Custom7", 21},
    {"Standard", 1},
    {"CardStock", 12},
    {"Archive", 45},
    {"CardStock2", 26},
    {"CardStock", 43},
    {"CardStockF", 43},
    {"HeavyweightLabels", 25},
    {"ExtraHeavyweight", 27},
    {"ExtraHeavyweight2", 28},
    {"LightGlossy", 29},
    {"LightGlossy2", 30},
    {"LightGlossyF", 44},
    {"HeavyGlossy", 31},
    {"HeavyGlossy2", 32},
    {"HeavyTabStock", 33},
    {"Unspecified", 34},
    {"ExtraHeavyPlus", 35},
    {"ExtraHeavyPlus2", 36},
    {"ExtraHeavyGlossy", 37},
    {"ExtraHeavyGlossy2", 38},
    {"ExtraHeavyLabels", 39},
    {"Rough", 40},
    {"Standard2", 41},
    {"Light", 42},
    {"Postcard", 46},
    {"GlossCoating", 47},
    {"GlossCoatingReloaded", 48},
    {"HeavyWeightGlossCoating", 49},
    {"HeavyWeightGlossCoatingReloaded", 51},
    {"ExtraHeavyWeightGlossReloaded", 50},
    {nullptr, 0},
};

const PPDChoiceValue PPDDuplexMap[] = {
    {"None", 1},
    {"DuplexNoTumble", 2},
    {"DuplexTumble", 3},
    {nullptr, 0},
};

const PPDChoiceValue JCLPrintQualityMap[] = {
    {"TonerSaver", 1},  {"Standard", 2},       {"Enhanced", 3}, {"HighSpeed", 4},
    {"HighQuality", 5}, {"HighResolution", 6}, {nullptr, 0},
};

const PPDChoiceValue ODRGBColorSpaceMap[] = {
    {"OndakRGB", 1}, {"sRGB", 2}, {"AppleRGB", 3}, {"AdobeRGB", 4}, {nullptr, 0},
};

const PPDChoiceValue ODCMYKColorSpaceMap[] = {
    {"SNAP", 1}, {"SWOP", 2}, {"EuroScale", 3}, {"Commercial", 4}, {"JapanColor", 5}, {nullptr, 0},
};

const PPDChoiceValue JCLColorCorrectionMap[] = {
    {"Auto", 1}, {"sRGB", 2}, {"BlackWhite", 3}, {"PressMatch", 4}, {"None", 5}, {"Standard", 6}, {nullptr, 0},
};

// The numbers follow neither row order nor paper size, so a new size needs a number not yet used
// here, or the reverse lookup will return the earlier row. 3x5 is listed twice with 80, and the
// second row changes no result.
const PPDChoiceValue PageSizeMap[] = {
    {"Letter", 1},
    {"Legal", 2},
    {"Tabloid", 3},
    {"A4", 4},
    {"A3", 5},
    {"FanFoldGermanLegal", 16},
    {"8.5x13", 12},
    {"3x5", 80},
    {"Officio", 78},
    {"Statement", 17},
    {"A5", 18},
    {"A6", 40},
    {"Executive", 21},
    {"B5", 6},
    {"A4Cover", 7},
    {"A4Tab", 203},
    {"9x11", 8},
    {"9x11L", 82},
    {"B4", 14},
    {"5x7", 41},
    {"B6", 42},
    {"8x10", 10},
    {"GovernmentLetter", 83},
    {"4x6Pcard", 43},
    {"114x152Pcard", 81},
    {"EnvMonarch", 44},
    {"Env9", 77},
    {"Env10", 45},
    {"EnvDL", 46},
    {"EnvC5", 20},
    {"JISB5", 55},
    {"JISB4", 56},
    {"JISB6", 57},
    {"SpanishFolio", 22},
    {"EnvC4", 58},
    {"4x6", 59},
    {"100x148Postcard", 60},
    {"148x200Postcard", 61},
    {"TabloidExtra", 11},
    {"12x19", 71},
    {"13x19", 66},
    {"SRA3", 15},
    {"220x330", 24},
    {"815", 23},
    {"16K", 29},
    {"8K1", 67},
    {"16K1", 68},
    {"EnvB5", 73},
    {"Env6x9", 25},
    {"Env9x12", 26},
    {"EnvC6", 74},
    {"OD11x15", 63},
    {"EnvChou3", 69},
    {"5p5x7", 76},
    {"OD6x9", 62},
    {"3x5", 80},
    {"Custom", 75},
    {nullptr, 0},
};

// Upper, Center and Bottom share 5, so the order of these rows decides which name 5 converts back
// to. PrinterDefault is a known choice whose number is kUnset, which is different from a choice
// that is not listed.
const PPDChoiceValue OutputBinMap[] = {
    {"Auto", 1},
    {"Side", 3},
    {"Top", 2},
    {"TopTray", 18},
    {"Stacker", 4},
    {"TopTrayHCS", 16},
    {"StackerTrayHCS", 17},
    {"Upper", 5},
    {"Lower", 6},
    {"Booklet", 7},
    {"Middle", 11},
    {"Middle2", 15},
    {"PrinterDefault", kUnset},
    {"Center", 5},
    {"Bottom", 5},
    {"EnvFolder", 13},
    {"SBM", 14},
    {"CentreTray1", 24},
    {"CentreTray2", 25},
    {"RightTopTray", 26},
    {"RightMiddleTray", 27},
    {"Finisher", 23},
    {nullptr, 0},
};

const PPDChoiceValue ODFoldMap[] = {
    {"None", 1}, {"C", 19}, {"Z", 20}, {"ZFoldHalfSheet", 36}, {"BiFold", 43}, {"BiFoldStaple", 53}, {nullptr, 0},
};

const PPDChoiceValue ODPunchMap[] = {
    {"None", 1}, {"HolePunch", 2}, {"2HolePunch", 3}, {"3HolePunch", 4}, {"4HolePunch", 5}, {nullptr, 0},
};

const PPDChoiceValue ODStapleMap[] = {
    {"None", 1}, {"SinglePortrait", 5}, {"DualLandscape", 10}, {"MultipleStaples", 54}, {nullptr, 0},
};

const PPDChoiceValue DraftModeMap[] = {
    {"None", 2},
    {"Draft", 1},
    {nullptr, 0},
};

const PPDChoiceValue PPDOutputOptionMap[] = {
    {"True", 1},
    {"False", 0},
    {nullptr, 0},
};

// The numbers are codes and do not rise with resolution: 300x300dpi is 1 while 200x200dpi is 5, so
// they must not be compared to find the finer setting.
const PPDChoiceValue PPDResolutionMap[] = {
    {"200x100dpi", 6},  {"200x200dpi", 5},   {"300x300dpi", 1},   {"600x600dpi", 2},
    {"1200x600dpi", 3}, {"1200x1200dpi", 4}, {"1800x1800dpi", 7}, {nullptr, 0},
};

const PPDChoiceValue ColorModeMap[] = {
    {"Grayscale", 1},
    {"Color", 2},
    {nullptr, 0},
};

// Four main keywords share this map, so a row added for InputSlot is also accepted for both cover
// sheets and the slip sheet source. Auto has the number 0, the same as the closing row, which is
// why scans test the choice pointer and not the number.
const PPDChoiceValue InputSlotMap[] = {
    {"Auto", 0},  {"Tray1", 1}, {"Tray2", 2},    {"Tray3", 3}, {"Tray4", 4},
    {"Tray5", 5}, {"Tray6", 6}, {"Bypass", 100}, {nullptr, 0},
};

const PPDChoiceValue FeedEdgeMap[] = {
    {"LongEdge", 1},
    {"ShortEdge", 2},
    {nullptr, 0},
};

const PPDChoiceValue SlipSheetMap[] = {
    {"None", 1},
    {"Blank", 2},
    {"Printed", 3},
    {nullptr, 0},
};

const PPDChoiceValue GlossLevelMap[] = {
    {"Normal", 1},
    {"Enhanced", 2},
    {nullptr, 0},
};

// New entries go above the null row, since the scan never looks past it.
ONDAK_EXTERN_C ONDAK_EXPORT const PPDKeywordMap MainKeywordMap[] = {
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
    {nullptr, nullptr},
};

const PPDChoiceValue* PPDValueMapForKeyword(const char* keyword)
{
    if (!keyword)
        return nullptr;
    for (const PPDKeywordMap* entry = MainKeywordMap; entry->keyword; ++entry)
        if (std::strcmp(entry->keyword, keyword) == 0)
            return entry->valueMap;
    return nullptr;
}

// A null value pointer is accepted and turns the call into a test for whether the choice exists.
// On failure the caller's variable is left untouched.
bool PPDFindTicketValueForChoice(const char* keyword, const char* choice, int32_t* value)
{
    const PPDChoiceValue* map = PPDValueMapForKeyword(keyword);
    if (!map || !choice)
        return false;
    for (; map->choice; ++map) {
        if (std::strcmp(map->choice, choice) == 0) {
            if (value)
                *value = map->value;
            return true;
        }
    }
    return false;
}

int32_t PPDTicketValueForChoice(const char* keyword, const char* choice)
{
    int32_t value = -1;
    return PPDFindTicketValueForChoice(keyword, choice, &value) ? value : -1;
}

// Undoes PPDFindTicketValueForChoice only where the number is unique in the map: Duplex with 2
// gives DuplexNoTumble, but Center in OutputBin goes to 5 and comes back as Upper.
const char* PPDChoiceForTicketValue(const char* keyword, int32_t value)
{
    const PPDChoiceValue* map = PPDValueMapForKeyword(keyword);
    if (!map)
        return nullptr;
    for (; map->choice; ++map)
        if (map->value == value)
            return map->choice;
    return nullptr;
}

#pragma once

// The main keyword map: for each PPD main keyword the dialog understands, the
// number that stands for each of its choices. Lookups take the first matching
// pair, so the order of the pairs (duplicates included) is part of the data.

#include <cstdint>

#include "platform/system/export.h"

/// One pair of a value map: a PPD choice keyword and its ticket number. A
/// pair whose choice is null ends the map.
struct PPDChoiceValue {
    const char* choice;
    int32_t value;
};

/// One entry of the main keyword map: a PPD main keyword and its value map.
/// An entry whose keyword is null ends the map. Several keywords may share
/// one value map.
struct PPDKeywordMap {
    const char* keyword;
    const PPDChoiceValue* valueMap;
};

/// The main keyword map, exported with the plug-in; static data, never freed.
ONDAK_EXTERN_C ONDAK_EXPORT const PPDKeywordMap MainKeywordMap[];

// Value maps (static data). Each ends with a {nullptr, 0} pair.
extern const PPDChoiceValue BannerPageMap[];
extern const PPDChoiceValue ODKGrayLineMap[];
extern const PPDChoiceValue RequestOffsetMap[];
extern const PPDChoiceValue JCLTrueGrayGraphicsMap[];
extern const PPDChoiceValue JCLTrueGrayImagesMap[];
extern const PPDChoiceValue LightenDarkenMap[];
extern const PPDChoiceValue MediaColorMap[];
extern const PPDChoiceValue MediaTypeMap[];
extern const PPDChoiceValue PPDDuplexMap[];
extern const PPDChoiceValue JCLPrintQualityMap[];
extern const PPDChoiceValue ODRGBColorSpaceMap[];
extern const PPDChoiceValue ODCMYKColorSpaceMap[];
extern const PPDChoiceValue JCLColorCorrectionMap[];
extern const PPDChoiceValue PageSizeMap[];
extern const PPDChoiceValue OutputBinMap[];
extern const PPDChoiceValue ODFoldMap[];
extern const PPDChoiceValue ODPunchMap[];
extern const PPDChoiceValue ODStapleMap[];
extern const PPDChoiceValue DraftModeMap[];
extern const PPDChoiceValue PPDOutputOptionMap[];
extern const PPDChoiceValue PPDResolutionMap[];
extern const PPDChoiceValue ColorModeMap[];
extern const PPDChoiceValue InputSlotMap[];
extern const PPDChoiceValue FeedEdgeMap[];
extern const PPDChoiceValue SlipSheetMap[];
/// Kept with the others although no main keyword leads to it.
extern const PPDChoiceValue GlossLevelMap[];

/// The value map of `keyword` (compared exactly), or null when the main
/// keyword map lacks it or `keyword` is null. Borrowed static data.
const PPDChoiceValue* PPDValueMapForKeyword(const char* keyword);

/// The value of `choice` in the value map of `keyword`; -1 when an argument
/// is missing, the keyword is not in the main keyword map or the choice is
/// not in its value map.
int32_t PPDTicketValueForChoice(const char* keyword, const char* choice);

/// Like PPDTicketValueForChoice, but tells a missing choice (false) apart
/// from a choice whose value is -1 ("Lighten1"); `*value` is set on success.
bool PPDFindTicketValueForChoice(const char* keyword, const char* choice, int32_t* value);

/// The choice of the first pair carrying `value` in the value map of
/// `keyword`: the map's own static string, not a copy (never free it); null
/// when not found.
const char* PPDChoiceForTicketValue(const char* keyword, int32_t value);

/*
 * Defines constant tables that pair a name with a number and, in some rows, with a four-character
 * code or with a second string and a set flag. There is no logic here beyond building the rows:
 * the tables are exported under their own names for other code to search. Each one ends with the
 * END row, whose name is null, because a reader that holds only a pointer cannot know the length.
 * Row order and numbers are independent of each other, so neither can be derived from the other.
 */
#include "vocabulary/settings_maps.h"

#include "platform/toolkit/types.h"
#include "plugin/ondak_types.h"

// The settings maps of the feature plug-in, apart from the functions that
// read them, so that a bundle that uses only the functions does not carry
// (or export) the maps.

namespace {

using toolkit::FourCC;

// Gives a four-character code as a signed number for the second column; the third column takes
// FourCC directly. The parameter is an array of five chars, four letters plus the terminator, so a
// literal of another length does not compile.
constexpr int32_t Code(const char (&s)[5])
{
    return int32_t(toolkit::FourCC(s));
}

} // namespace

// ---- the maps -------------------------------------------------------------------

#define END                                                                                                            \
    {                                                                                                                  \
        nullptr, 0, 0, nullptr, false                                                                                  \
    }

// The numbers do not follow the row order: SecurePrint is the second row but has 6, and 2 and 4
// are not used. Only SavedJob and Fax carry a second string, and just these two rows set the flag.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap JobTypeMap[] = {
    {"Normal", 1, 0, nullptr, false},
    {"SecurePrint", 6, 0, nullptr, false},
    {"SampleSet", 8, 0, nullptr, false},
    {"DelayedPrint", 7, 0, nullptr, false},
    {"SavedJob", 3, 0, "JobStorage", true},
    {"Fax", 5, 0, "FaxKey", true},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap PlexMap[] = {
    {"Simplex", 1, 0, nullptr, false},
    {"Duplex", 2, 0, nullptr, false},
    {"DuplexShort", 3, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverOptionMap[] = {
    {"No Covers", 1, 0, nullptr, false},        {"Front Cover Only", 2, 0, nullptr, false},
    {"Back Cover Only", 3, 0, nullptr, false},  {"Same Covers", 4, 0, nullptr, false},
    {"Different Covers", 5, 0, nullptr, false}, END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap InsertOptionMap[] = {
    {"After Page", 1, 0, nullptr, false},
    {"SpecialPageSummaryBefore1", 2, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverSidesImagedMap[] = {
    {"CoverPrinted", 4, 0, nullptr, false},
    {"CoverBlankorPreprinted", 1, 0, nullptr, false},
    END,
};

// Has the same rows and numbers as CoverSidesImagedMap but is a separate table, so a change to one
// does not reach the other.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverSidesDuplexImagedMap[] = {
    {"CoverPrinted", 4, 0, nullptr, false},
    {"CoverBlankorPreprinted", 1, 0, nullptr, false},
    END,
};

// CoverPrinted is 2 here and 4 in the duplex table, while CoverBlankorPreprinted is 1 in both. A
// number has to be read with the table it came from: 4 has no row here.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverSidesSimplexImagedMap[] = {
    {"CoverPrinted", 2, 0, nullptr, false},
    {"CoverBlankorPreprinted", 1, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap PrintQualityMap[] = {
    {"PhotoKeyHarlowen", 200, 0, nullptr, false},
    {"StandardKeyHarlowen", 201, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap SeparatorOptionMap[] = {
    {"Separator Option None", 1, 0, nullptr, false},
    {"Separator Option Blank", 2, 0, nullptr, false},
    {"Separator Option Printed", 3, 0, nullptr, false},
    END,
};

// The escaped inch marks are part of the names, so a lookup by name has to include them.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap TabStockSetupMap[] = {
    {"None", 1, 0, nullptr, false},
    {"0.5\" (8.5x11\" Template)", 2, 0, nullptr, false},
    {"12.7 mm (A4 Template)", 3, 0, nullptr, false},
    {"Custom", 4, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap BookletLayoutOrderMap[] = {
    {"RightToLeft", Code("Oujn"), 0, nullptr, false},
    {"LeftToRight", Code("Oujn"), 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap OnOffMap[] = {
    {"On", Code("Oujn"), 0, nullptr, false},
    {"Off", Code("Oujn"), 0, nullptr, false},
    END,
};

// Disabled is 2, not 0, so the number must be compared and not tested as true or false.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AdvancedMirrorImageMap[] = {
    {"Enabled", 1, 0, nullptr, false},
    {"Disabled", 2, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap PrintingOptimizationMap[] = {
    {"Speed", 1, 0, nullptr, false},
    {"Economy", 2, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap EnabledDisabledMap[] = {
    {"Enabled", 1, 0, nullptr, false},
    {"Disabled", 2, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap PageBordersMap[] = {
    {"No Page Borders", 1, 0, nullptr, false},
    {"Draw Page Borders", 2, 0, nullptr, false},
    END,
};

// NoWatermark has a positive number and the rows after it run from -5 to -9, so the sign alone
// separates the two groups. The third column holds a four-character code in each row except the
// "-" row, where it is 0.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap WatermarkMap[] = {
    {"NoWatermark", 1, FourCC("OWmX"), nullptr, false},
    {"-", -5, 0, nullptr, false},
    {"Options", -6, FourCC("OWmO"), nullptr, false},
    {"New...", -7, FourCC("OWmN"), nullptr, false},
    {"Edit...", -8, FourCC("OWmE"), nullptr, false},
    {"Delete", -9, FourCC("OWmD"), nullptr, false},
    END,
};

// The "-" row splits the numbers 1 to 3 from 4 and 5. It has the same -5 as in WatermarkMap and no
// code.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap WatermarkOptionsMap[] = {
    {"WatermarkBackground", 1, FourCC("OWmB"), nullptr, false},
    {"WatermarkBlend", 2, FourCC("OWmL"), nullptr, false},
    {"WatermarkForeground", 3, FourCC("OWmF"), nullptr, false},
    {"-", -5, 0, nullptr, false},
    {"WatermarkPrintOnAllPages", 4, FourCC("OWmA"), nullptr, false},
    {"WatermarmPrintOnPage1Only", 5, FourCC("OWm1"), nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap FaxResolutionMap[] = {
    {"Standard", 1, 0, nullptr, false},
    {"Fine", 2, 0, nullptr, false},
    {"Superfine", 3, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap FaxSendSpeedMap[] = {
    {"Forced 4800 bps", 1, 0, nullptr, false},
    {"G3 (14.4 Kbps)", 2, 0, nullptr, false},
    {"Super G3 (33.6 Kbps)", 3, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap ConfirmationSheetMap[] = {
    {"Print a Confirmation Sheet", 1, 0, nullptr, false},
    {"Do Not Print a Confirmation Sheet", 2, 0, nullptr, false},
    END,
};

// Not printing comes first here, with 1, and printing has 2. ConfirmationSheetMap has it the other
// way round, so the numbers cannot be exchanged between the two tables.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverSheetMap[] = {
    {"Do Not Print a Cover Sheet", 1, 0, nullptr, false},
    {"Print a Cover Sheet...", 2, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverSheetRecipientMap[] = {
    {"Show All Recipients", 1, 0, nullptr, false},
    {"Hide Recipient's Information", 2, 0, nullptr, false},
    {"Show Custom Text", 3, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverSheetSenderMap[] = {
    {"Show Sender's Information", 1, 0, nullptr, false},
    {"Hide Sender's Information", 2, 0, nullptr, false},
    END,
};

// Repeats the numbers of WatermarkMap but not all of its codes: the first three rows agree, while
// -7 goes with LFin here and OWmN there. The number alone does not tell which table it came from.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap CoverSheetImageMap[] = {
    {"NoWatermark", 1, FourCC("OWmX"), nullptr, false},
    {"-", -5, 0, nullptr, false},
    {"Cover Sheet Paper Size", -6, FourCC("OWmO"), nullptr, false},
    {"New...", -7, FourCC("LFin"), nullptr, false},
    {"Edit...", -8, FourCC("LFie"), nullptr, false},
    {"Delete", -9, FourCC("LFid"), nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap FaxCoverSizeMap[] = {
    {"StockSizeLetter", 1, FourCC("FwmL"), nullptr, false},
    {"StockSizeA4", 4, FourCC("FwmA"), nullptr, false},
    END,
};

// The code sits in the number column and the third column stays 0, unlike WatermarkMap, which
// pairs a small number with a code in the third column.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap JobNameMap[] = {
    {"UseJobName", Code("Oujn"), 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap FolderNameMap[] = {
    {"PublicFolder", Code("Ofln"), 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap LoginNameMap[] = {
    {"UseLoginName", Code("JnUL"), 0, nullptr, false},
    END,
};

// Only the labels are used: they title two radio buttons, by position.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap TabStockRadioMap[] = {
    {"Inches", 0, 0, nullptr, false},
    {"Millimeters", 0, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap SavedJobSaveOptionRadioMap[] = {
    {"Save", 0, 0, nullptr, false},
    {"SavePrint", 0, 0, nullptr, false},
    END,
};

// Face Down has the number 0, the same as END. A loop over the rows has to stop on the null name;
// stopping on a 0 would end it at the first row.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap OutputOptionsMap[] = {
    {"Face Down", 0, 0, nullptr, false},
    {"Face Up", 1, 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap OPIPrescanMap[] = {
    {"PrinterDefault", Code("Oujn"), 0, nullptr, false},
    {"None", Code("Oujn"), 0, nullptr, false},
    {"Scan", Code("Oujn"), 0, nullptr, false},
    {"Gather", Code("Oujn"), 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap OPISubsitutionMap[] = {
    {"PrinterDefault", Code("Oujn"), 0, nullptr, false},
    {"True", Code("Oujn"), 0, nullptr, false},
    {"False", Code("Oujn"), 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap RotateImageMap[] = {
    {"PrinterDefault", Code("Oujn"), 0, nullptr, false},
    {"Off", Code("Oujn"), 0, nullptr, false},
    {"On", Code("Oujn"), 0, nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap PrinterEmulationMap[] = {
    {"PrinterDefault", Code("Oujn"), 0, nullptr, false},
    {"None", Code("Oujn"), 0, nullptr, false},
    {"Ondak ProPress 9110", Code("Oujn"), 0, nullptr, false},
    END,
};

// The "-" row has 2 here, not the -5 it has in WatermarkMap, so such a row cannot be recognised by
// one number across the tables.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap BookletWatermarkBackgroundFormsMap[] = {
    {"None", 1, FourCC("BfCn"), nullptr, false},
    {"-", 2, 0, nullptr, false},
    {"Setup...", 3, FourCC("BfCs"), nullptr, false},
    END,
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap ResolutionMap[] = {
    {"600 x 600 Resolution", 2, 0, nullptr, false},
    END,
};

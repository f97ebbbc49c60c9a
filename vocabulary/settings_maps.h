#pragma once

// Settings maps: static tables that tie the items of a popup menu (a
// localized label each) to the numbers the ticket stores, with an optional
// command and an optional gate on an installed feature.

#include <cstdint>

#include "platform/bundle/bundle.h"
#include "platform/system/export.h"

namespace toolkit {
class Menu;
class View;
} // namespace toolkit

/// One row of a settings map. A row whose label key is null ends the map.
struct SettingMap {
    const char* labelKey; ///< key in the bundle's "Localizable" table; "-" marks a separator
    int32_t value;        ///< the ticket number; INT32_MIN (not set) is labelled by context
    uint32_t command;     ///< four-character command, or 0
    const char* gateKey;  ///< installed-feature key, or null (always shown)
    bool requiredState;   ///< shown only when the gate's installed state equals this
};

/// Appends one item per shown row of `map`, in map order, to `menu`: the
/// label localized from `bundle` ("STRING NOT FOUND" for a missing key; a row
/// whose value is INT32_MIN is labelled "PrinterDefault" for job context 0
/// and "UseJobSetting" otherwise), `command` when it is not 0 or else the
/// row's own, and the row's value as stored value. A row with a gate key is
/// shown when getInstalledFeature of the key equals its required state.
/// Rows labelled "-" become separator items (still carrying their value).
/// Sets the menu's own stored value to the map. Returns the number of items
/// added (0 for a null menu or map).
int32_t PopulateMenuFromMap(bundle::Bundle* bundle, toolkit::Menu* menu, const SettingMap* map, int32_t jobContext,
                            uint32_t command);

/// Empties the menu of `popup` (a popup or menu button), fills it with
/// PopulateMenuFromMap, sets the popup's maximum to the number of items
/// added and returns it; the selection is not changed. 0 for a null popup or
/// map, or a view without a menu.
int32_t PopulatePopupButtonFromMap(bundle::Bundle* bundle, toolkit::View* popup, const SettingMap* map,
                                   int32_t jobContext, uint32_t command);

/// Selects the first item (counting from 1) whose stored value is `value`
/// and returns true; false, with the popup unchanged, when no item carries
/// it or `popup` is null or has no menu.
bool SetPopupButtonToTicketValue(toolkit::View* popup, int32_t value);

/// The stored value of the popup's selected item; INT32_MIN (not set) when
/// there is no popup or no selected item.
int32_t GetPopupButtonTicketValue(toolkit::View* popup);

/// The value of the row at 1-based `position`, counting every row of the map
/// (also rows a gate hides); INT32_MIN (not set) for a null map or a
/// position outside the map.
int32_t UIToTicket(const SettingMap* map, int32_t position);

/// The label key (the row's own static string) of the first row whose value
/// is `value` and whose gate, if any, is satisfied; null when there is none.
const char* LocalizedKeyForTicketValue(const SettingMap* map, int32_t value);

/// The map a menu was filled from (its stored value), or null when the menu
/// was not filled by PopulateMenuFromMap. Borrowed static data.
const SettingMap* GetMenuSettingMap(const toolkit::Menu* menu);

// ---- the maps (exported with the plug-in; static data) ------------------------

#define ONDAK_SETTING_MAP(name) ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap name[]
ONDAK_SETTING_MAP(JobTypeMap);
ONDAK_SETTING_MAP(PlexMap);
ONDAK_SETTING_MAP(CoverOptionMap);
ONDAK_SETTING_MAP(InsertOptionMap);
ONDAK_SETTING_MAP(CoverSidesImagedMap);
ONDAK_SETTING_MAP(CoverSidesDuplexImagedMap);
ONDAK_SETTING_MAP(CoverSidesSimplexImagedMap);
ONDAK_SETTING_MAP(PrintQualityMap);
ONDAK_SETTING_MAP(SeparatorOptionMap);
ONDAK_SETTING_MAP(TabStockSetupMap);
ONDAK_SETTING_MAP(BookletLayoutOrderMap);
ONDAK_SETTING_MAP(OnOffMap);
ONDAK_SETTING_MAP(AdvancedMirrorImageMap);
ONDAK_SETTING_MAP(PrintingOptimizationMap);
ONDAK_SETTING_MAP(EnabledDisabledMap);
ONDAK_SETTING_MAP(PageBordersMap);
ONDAK_SETTING_MAP(WatermarkMap);
ONDAK_SETTING_MAP(WatermarkOptionsMap);
ONDAK_SETTING_MAP(FaxResolutionMap);
ONDAK_SETTING_MAP(FaxSendSpeedMap);
ONDAK_SETTING_MAP(ConfirmationSheetMap);
ONDAK_SETTING_MAP(CoverSheetMap);
ONDAK_SETTING_MAP(CoverSheetRecipientMap);
ONDAK_SETTING_MAP(CoverSheetSenderMap);
ONDAK_SETTING_MAP(CoverSheetImageMap);
ONDAK_SETTING_MAP(FaxCoverSizeMap);
ONDAK_SETTING_MAP(JobNameMap);
ONDAK_SETTING_MAP(FolderNameMap);
ONDAK_SETTING_MAP(LoginNameMap);
ONDAK_SETTING_MAP(TabStockRadioMap);
ONDAK_SETTING_MAP(SavedJobSaveOptionRadioMap);
// Exported for other parts of the driver; no code of this plug-in uses them.
ONDAK_SETTING_MAP(OutputOptionsMap);
ONDAK_SETTING_MAP(OPIPrescanMap);
ONDAK_SETTING_MAP(OPISubsitutionMap);
ONDAK_SETTING_MAP(RotateImageMap);
ONDAK_SETTING_MAP(PrinterEmulationMap);
ONDAK_SETTING_MAP(BookletWatermarkBackgroundFormsMap);
ONDAK_SETTING_MAP(ResolutionMap);
#undef ONDAK_SETTING_MAP

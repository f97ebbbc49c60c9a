#pragma once

// The accounting plug-in's settings maps (rows as every settings map has
// them; label keys are keys of the bundle's "Localizable" table).

#include "platform/system/export.h"
#include "vocabulary/settings_maps.h"

/// Accounting system popup: "None" 1, "OSA or Ledgrin" 2, "Ondak Network Accounting" 3.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingMap[];
/// Account type popups: "Default Group Account" 1, "General Account" 2, "Group Account" 3.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingTypeMap[];
/// Published for other parts of the driver; no control of the pane uses it.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingPromptMap[];
/// Published for other parts of the driver; no control of the pane uses it.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingNetworkPromptMap[];

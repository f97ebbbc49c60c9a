/*
 * Holds the constant rows behind the accounting popups and the published prompt settings, each
 * pairing a label key with its value and each table ending in a row with a null label.
 */
#include "accounting/accounting_maps.h"

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingMap[] = {
    {"None", 1, 0, nullptr, false},
    {"OSA or Ledgrin", 2, 0, nullptr, false},
    {"Ondak Network Accounting", 3, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

// The event handlers accept popup values from 1 to 3 as a range, so these values must stay
// contiguous and match the account type constants.
ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingTypeMap[] = {
    {"Default Group Account", 1, 0, nullptr, false},
    {"General Account", 2, 0, nullptr, false},
    {"Group Account", 3, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingPromptMap[] = {
    {"Do Not Prompt", 1, 0, nullptr, false},
    {"Always Prompt", 2, 0, nullptr, false},
    {"Only Prompt For Color", 3, 0, nullptr, false},
    {"Only Prompt For Fax", 4, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

ONDAK_EXTERN_C ONDAK_EXPORT const SettingMap AccountingNetworkPromptMap[] = {
    {"Do Not Prompt", 1, 0, nullptr, false},
    {"Always Prompt", 2, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

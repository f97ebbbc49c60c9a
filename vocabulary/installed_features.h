#pragma once

// Which optional hardware the printer has, as the user set it in the PPD's
// "InstallableOptions" group, answered through feature keys.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "platform/system/export.h"

typedef struct ppd_file_s ppd_file_t;

/// One row of a feature table. A row whose feature key is null ends the
/// table; several rows may share a feature key.
struct InstalledFeatureMap {
    const char* featureKey;     ///< the name the panels ask for
    const char* optionKeyword;  ///< the deciding installable option; null: always installed
    const char* requiredChoice; ///< the option's choice that means installed
    const char* labelKey;       ///< key of the feature's localized name, or null
    int32_t ticketValue;        ///< what getInstallableOptionTicketValue reports
};

/// The feature table the shell loads; exported with the plug-in, static data.
ONDAK_EXTERN_C ONDAK_EXPORT const InstalledFeatureMap InstalledFeatures[];

/// Reads the installable options of `ppd` once per dialog: when nothing is
/// loaded, remembers `table` (borrowed; it must outlive the load), resets
/// the PPD's marks to its defaults and stores, for each option of the first
/// group named "InstallableOptions", the option keyword with its first
/// marked choice. True when at least one option was stored; false when
/// options were already loaded (nothing changes then), when the PPD has no
/// such group or when `ppd` is null (both leave an empty set loaded).
bool LoadInstallableOptions(ppd_file_t* ppd, const InstalledFeatureMap* table);

/// Forgets the loaded options and the table, if any.
void UnloadInstallableOptions();

/// True when `optionKeyword` was loaded; `*choice` is then the stored choice
/// keyword (borrowed, valid until UnloadInstallableOptions).
bool getInstallableOptionValue(const char* optionKeyword, plist::String** choice);

/// True when some row of the loaded table has `featureKey` and either no
/// option keyword or an option whose loaded choice is the row's required
/// choice. False for a null or unknown key and when nothing is loaded.
bool getInstalledFeature(const char* featureKey);

/// The same test; on success stores the passing row's ticket value in
/// `*value` and returns true. False when either argument is missing.
bool getInstallableOptionTicketValue(const char* featureKey, int32_t* value);

/// The localized text (from `bundle`'s "Localizable" table, fallback
/// "STRING NOT FOUND") of the label key of the first row of `featureKey`
/// that passes the test, as a new string the caller owns; null when no row
/// passes, the passing row has no label key or an argument is missing.
plist::Ref<plist::String> CopyLocalizedStringForInstalledFeatureFromPlugin(const char* featureKey,
                                                                           bundle::Bundle* bundle);
/// The label key behind CopyLocalizedStringForInstalledFeatureFromPlugin (a
/// menu item's key, which scripts name it by); null in the same cases.
/// Borrowed from the table.
const char* GetInstalledFeatureLabelKey(const char* featureKey);

/// The installable option that rules out `choice` of the PPD option
/// `keyword`: a constraint of `ppd` (*UIConstraints, *NonUIConstraints)
/// pairs that choice with the option's loaded choice (a constraint naming no
/// choice stands for every choice but "None", "False" and "Off"), so the
/// printer lacks what the choice needs ("Option3" for "Duplex"
/// "DuplexNoTumble" while the duplex unit is not installed). Null when no
/// loaded installable option rules it out (also when nothing is loaded).
/// Borrowed from `ppd`.
const char* PPDInstallableForbiddingChoice(ppd_file_t* ppd, const char* keyword, const char* choice);

/// One PPD choice of a ticket that needs hardware the printer lacks, and
/// what goes in its place.
struct PPDChoiceReplacement {
    std::string keyword;  ///< the PPD option
    std::string choice;   ///< the choice the ticket holds
    std::string hardware; ///< the installable option that rules it out
    /// Its replacement: the PPD's default when allowed, else the first
    /// allowed choice; empty when none is.
    std::string allowed;
};

/// The choices of `chosen` (main keyword to choice, as a ticket's PPD
/// dictionary holds them) that the loaded installable options rule out
/// (PPDInstallableForbiddingChoice), in keyword order.
std::vector<PPDChoiceReplacement> PPDChoicesNeedingMissingHardware(ppd_file_t* ppd, const plist::Dictionary* chosen);

/// The first pair of `chosen`'s choices that a constraint of `ppd` forbids
/// together (neither an installable option), as the choice that gives way:
/// of paper (PageSize, PageRegion, MediaType, MediaColor, InputSlot) and
/// anything else the other one ("Duplex" before "MediaType" "Transparency"),
/// else the second of the constraint. `hardware` then names the choice it
/// gives way to ("MediaType Transparency"); `allowed` is its default when
/// that clashes with none of `chosen`, else its first choice that clashes
/// with none, else empty. False when no two choices clash.
bool PPDChoiceInConflict(ppd_file_t* ppd, const plist::Dictionary* chosen, PPDChoiceReplacement* out);
#include "vocabulary/installed_features.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstring>

#include "vocabulary/ppd_text.h"

ONDAK_EXTERN_C ONDAK_EXPORT const InstalledFeatureMap InstalledFeatures[] = {
    {"FaxKey", "Option5", "True", nullptr, 0},
    {"CFoldKey", "Option10", "True", "FoldCFold", 0},
    {"ZFoldKey", "Option10", "True", "FoldZFold", 0},
    {"PostPrintInserterKey", "Option9", "True", "Tray 6 Inserter Value", 0},
    {"JobStorage", "Option8", "True", nullptr, 0},
    {"SingleStapleKey", "Option2", "True", "1 Staple", 0},
    // Every further key a panel or dialog asks for, bound to the installable
    // option of the Ondak PPDs that means the hardware is there; without
    // these rows the features are offered on no printer at all.
    {"DualStapleKey", "Option2", "True", "2 Staples", 0},
    {"MultipleStapleKey", "Option11", "True", "Multiple Staples", 0},
    {"GenericPunchKey", "Option12", "Universal", "HolePunch", 0},
    {"DualPunchKey", "Option12", "TwoThree", "2 Hole Punch", 0},
    {"TriplePunchKey", "Option12", "TwoThree", "3 Hole Punch", 0},
    {"QuadruplePunchKey", "Option12", "Four", "4 Hole Punch", 0},
    // A hole punch unit without a punch kit option punches 2, 3 or 4 holes.
    {"DualPunchKey", "Option4", "True", "2 Hole Punch", 0},
    {"TriplePunchKey", "Option4", "True", "3 Hole Punch", 0},
    {"QuadruplePunchKey", "Option4", "True", "4 Hole Punch", 0},
    {"ZFoldHalfSheetKey", "Option13", "True", "Z Fold Half Sheet", 0},
    {"BookletFoldKey", "Option11", "True", nullptr, 0},
    {"BiFoldMultiple", "Option11", "True", nullptr, 0},
    {"BiFoldStapleMultiple", "Option11", "True", nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

namespace {

plist::Ref<plist::Dictionary> gInstallableOptions;
const InstalledFeatureMap* gFeatureTable = nullptr;

bool RowInstalled(const InstalledFeatureMap& row)
{
    if (!row.optionKeyword)
        return true;
    plist::String* choice = nullptr;
    return row.requiredChoice && getInstallableOptionValue(row.optionKeyword, &choice) &&
           choice->utf8() == row.requiredChoice;
}

const InstalledFeatureMap* FirstInstalledRow(const char* featureKey)
{
    if (!featureKey || !gFeatureTable)
        return nullptr;
    for (const InstalledFeatureMap* row = gFeatureTable; row->featureKey; ++row)
        if (std::strcmp(row->featureKey, featureKey) == 0 && RowInstalled(*row))
            return row;
    return nullptr;
}

} // namespace

bool LoadInstallableOptions(ppd_file_t* ppd, const InstalledFeatureMap* table)
{
    if (gInstallableOptions || gFeatureTable)
        return false;
    gFeatureTable = table;
    gInstallableOptions = plist::Dictionary::createMutable();
    if (!ppd)
        return false;
    ppdMarkDefaults(ppd);
    for (int g = 0; g < ppd->num_groups; ++g) {
        const ppd_group_t& group = ppd->groups[g];
        if (std::strcmp(group.name, "InstallableOptions") != 0)
            continue;
        for (int o = 0; o < group.num_options; ++o) {
            const ppd_option_t& option = group.options[o];
            for (int c = 0; c < option.num_choices; ++c) {
                if (!option.choices[c].marked)
                    continue;
                // Keywords that are not UTF-8 cannot be asked for by name.
                if (ppdtext::IsValidUTF8(option.keyword) && ppdtext::IsValidUTF8(option.choices[c].choice))
                    gInstallableOptions->setString(option.keyword, option.choices[c].choice);
                break;
            }
        }
        break;
    }
    return gInstallableOptions->count() > 0;
}

void UnloadInstallableOptions()
{
    if (!gInstallableOptions)
        return;
    gInstallableOptions.reset();
    gFeatureTable = nullptr;
}

bool getInstallableOptionValue(const char* optionKeyword, plist::String** choice)
{
    if (!optionKeyword || !gInstallableOptions)
        return false;
    plist::String* found = gInstallableOptions->getAs<plist::String>(optionKeyword);
    if (!found)
        return false;
    if (choice)
        *choice = found;
    return true;
}

bool getInstalledFeature(const char* featureKey)
{
    return FirstInstalledRow(featureKey) != nullptr;
}

bool getInstallableOptionTicketValue(const char* featureKey, int32_t* value)
{
    if (!value)
        return false;
    const InstalledFeatureMap* row = FirstInstalledRow(featureKey);
    if (!row)
        return false;
    *value = row->ticketValue;
    return true;
}

const char* GetInstalledFeatureLabelKey(const char* featureKey)
{
    const InstalledFeatureMap* row = FirstInstalledRow(featureKey);
    return row ? row->labelKey : nullptr;
}

plist::Ref<plist::String> CopyLocalizedStringForInstalledFeatureFromPlugin(const char* featureKey,
                                                                           bundle::Bundle* bundle)
{
    if (!bundle)
        return nullptr;
    const InstalledFeatureMap* row = FirstInstalledRow(featureKey);
    if (!row || !row->labelKey)
        return nullptr;
    return plist::String::create(bundle->localizedString(row->labelKey, "STRING NOT FOUND"));
}

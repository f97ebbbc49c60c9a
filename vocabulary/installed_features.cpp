/*
 * Loads the installed options of a PPD into one process-wide dictionary and answers from it
 * whether a feature key is available and which ticket choices the hardware rules out; it also
 * finds ticket choices that exclude each other. LoadInstallableOptions has to run first, and
 * UnloadInstallableOptions before another load; in between, the dictionary and the borrowed
 * feature table stay as they are. Feature queries go through FirstInstalledRow, which walks that
 * table, while the constraint functions walk the PPD's constraint list and try both sides of an
 * entry. Without a load, feature queries fail and no choice is ruled out by hardware.
 */
#include "vocabulary/installed_features.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstring>

#include "vocabulary/ppd_text.h"

// Row order matters where a key repeats, because the first row that passes supplies the label and
// the ticket value: DualPunchKey is tried against Option12, then against Option4. The row of nulls
// has to stay last, since a search that finds nothing stops only there.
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

// The printer's installed options, taken once per process.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
plist::Ref<plist::Dictionary> gInstallableOptions;
// Set and cleared together with gInstallableOptions; borrowed, so it is not freed here.
const InstalledFeatureMap* gFeatureTable = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool RowInstalled(const InstalledFeatureMap& row)
{
    if (!row.optionKeyword)
        return true;
    plist::String* choice = nullptr;
    // The null test comes first because the choice is compared as text, so a row that names an
    // option but no required choice does not pass. The comparison is exact: "true" does not
    // satisfy "True".
    return row.requiredChoice && getInstallableOptionValue(row.optionKeyword, &choice) &&
           choice->utf8() == row.requiredChoice;
}

// Skips rows that have the key but fail the test. With Option12 at "Four" and Option4 at "True",
// DualPunchKey fails its first row ("TwoThree") and passes on its second.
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
    // An empty load counts as loaded too: after a call with a null PPD, the next call ends here
    // until UnloadInstallableOptions has run.
    if (gInstallableOptions || gFeatureTable)
        return false;
    gFeatureTable = table;
    gInstallableOptions = plist::Dictionary::createMutable();
    if (!ppd)
        return false;
    // Has to come before the loop, which stores whatever is marked; marks the caller set on this
    // PPD earlier are lost.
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
                // The scan ends at the first marked choice even when its text was rejected as not
                // UTF-8. Such an option stays unknown, and table rows that depend on it fail.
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
    // Label keys handed out earlier belong to the table, not to this dictionary, so they stay
    // valid.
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
    // With a null `choice` the call is a plain test for presence.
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
    // When no row passes, `*value` keeps what the caller put there.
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
    // A feature can be installed and still have no name: with Option5 at "True", FaxKey passes,
    // but its label key is null and so is the result.
    const InstalledFeatureMap* row = FirstInstalledRow(featureKey);
    if (!row || !row->labelKey)
        return nullptr;
    return plist::String::create(bundle->localizedString(row->labelKey, "STRING NOT FOUND"));
}

namespace {

// A constraint's choice against an actual one: none named means any choice
// that turns the option on.
bool ConstraintMatches(const char* constrained, const char* actual)
{
    // The PPD structure holds these names in arrays, so a constraint without a choice has an empty
    // string here, not a null pointer.
    if (!constrained[0])
        return std::strcmp(actual, "None") != 0 && std::strcmp(actual, "False") != 0 && std::strcmp(actual, "Off") != 0;
    return std::strcmp(constrained, actual) == 0;
}

// The loaded choice of `option` when it is an installable option.
const char* LoadedChoice(const char* option)
{
    // A null result also serves PPDChoiceInConflict as the sign that an option is not hardware.
    plist::String* choice = nullptr;
    if (!gInstallableOptions || !getInstallableOptionValue(option, &choice) || !choice)
        return nullptr;
    return choice->utf8().c_str();
}

} // namespace

const char* PPDInstallableForbiddingChoice(ppd_file_t* ppd, const char* keyword, const char* choice)
{
    if (!ppd || !keyword || !choice || !gInstallableOptions)
        return nullptr;
    // Take a constraint of Option3 "False" with Duplex and no choice named, while Option3 is
    // loaded as "False". Asked about Duplex "DuplexNoTumble", the side whose option is Duplex
    // matches on both choices and "Option3" is returned; asked about Duplex "None", nothing
    // matches.
    for (int i = 0; i < ppd->num_consts; ++i) {
        const ppd_const_t& c = ppd->consts[i];
        // Either side may be the installable one.
        const struct {
            const char *hardware, *hardwareChoice, *option, *optionChoice;
        } sides[] = {{c.option1, c.choice1, c.option2, c.choice2}, {c.option2, c.choice2, c.option1, c.choice1}};
        for (const auto& side : sides) {
            if (std::strcmp(side.option, keyword) != 0)
                continue;
            const char* loaded = LoadedChoice(side.hardware);
            if (loaded && ConstraintMatches(side.hardwareChoice, loaded) &&
                ConstraintMatches(side.optionChoice, choice))
                return side.hardware;
        }
    }
    return nullptr;
}

std::vector<PPDChoiceReplacement> PPDChoicesNeedingMissingHardware(ppd_file_t* ppd, const plist::Dictionary* chosen)
{
    std::vector<PPDChoiceReplacement> out;
    if (!ppd || !chosen)
        return out;
    for (const auto& [keyword, value] : chosen->items()) {
        const auto* choice = plist::As<plist::String>(value.get());
        if (!choice)
            continue;
        const char* hardware = PPDInstallableForbiddingChoice(ppd, keyword.c_str(), choice->utf8().c_str());
        if (!hardware)
            continue;
        PPDChoiceReplacement r{keyword, choice->utf8(), hardware, {}};
        // An option the PPD does not know is still reported, with `allowed` left empty.
        if (ppd_option_t* option = ppdFindOption(ppd, keyword.c_str())) {
            if (!PPDInstallableForbiddingChoice(ppd, keyword.c_str(), option->defchoice))
                r.allowed = option->defchoice;
            // Runs only if the default was ruled out, and stops at the first choice in PPD order
            // that the hardware permits. Clashes with other choices of the ticket are not weighed
            // here.
            for (int i = 0; r.allowed.empty() && i < option->num_choices; ++i)
                if (!PPDInstallableForbiddingChoice(ppd, keyword.c_str(), option->choices[i].choice))
                    r.allowed = option->choices[i].choice;
        }
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

// Membership decides who gives way in PPDChoiceInConflict: an option listed here keeps its choice
// against one that is not.
bool IsPaperOption(const char* keyword)
{
    for (const char* paper : {"PageSize", "PageRegion", "MediaType", "MediaColor", "InputSlot"})
        if (std::strcmp(keyword, paper) == 0)
            return true;
    return false;
}

const char* ChosenChoice(const plist::Dictionary* chosen, const char* keyword)
{
    const auto* s = chosen ? chosen->getAs<plist::String>(keyword) : nullptr;
    return s ? s->utf8().c_str() : nullptr;
}

// True when `choice` of `keyword` clashes with a choice of `chosen` other
// than its own option's.
bool ClashesWithChosen(ppd_file_t* ppd, const plist::Dictionary* chosen, const char* keyword, const char* choice)
{
    for (int i = 0; i < ppd->num_consts; ++i) {
        const ppd_const_t& c = ppd->consts[i];
        const struct {
            const char *option, *optionChoice, *other, *otherChoice;
        } sides[] = {{c.option1, c.choice1, c.option2, c.choice2}, {c.option2, c.choice2, c.option1, c.choice1}};
        for (const auto& side : sides) {
            if (std::strcmp(side.option, keyword) != 0 || !ConstraintMatches(side.optionChoice, choice))
                continue;
            // Constraints whose other option is absent from the ticket cannot clash, so only what
            // `chosen` really holds counts.
            const char* other = ChosenChoice(chosen, side.other);
            if (other && std::strcmp(side.other, keyword) != 0 && ConstraintMatches(side.otherChoice, other))
                return true;
        }
    }
    return false;
}

} // namespace

bool PPDChoiceInConflict(ppd_file_t* ppd, const plist::Dictionary* chosen, PPDChoiceReplacement* out)
{
    if (!ppd || !chosen || !out)
        return false;
    // Reports one pair per call, in constraint order. To settle several, the caller has to change
    // `chosen` and ask again; `*out` is written only when a pair is found.
    for (int i = 0; i < ppd->num_consts; ++i) {
        const ppd_const_t& c = ppd->consts[i];
        if (LoadedChoice(c.option1) || LoadedChoice(c.option2))
            continue; // hardware: PPDChoicesNeedingMissingHardware
        const char* first = ChosenChoice(chosen, c.option1);
        const char* second = ChosenChoice(chosen, c.option2);
        if (!first || !second || !ConstraintMatches(c.choice1, first) || !ConstraintMatches(c.choice2, second))
            continue;
        // Paper stays; what is done with it gives way.
        const bool firstGives = IsPaperOption(c.option2) && !IsPaperOption(c.option1);
        // Duplex gives way to MediaType whichever of the two the constraint lists first. When both
        // options are paper, or neither is, the constraint's second option gives way.
        const char* keyword = firstGives ? c.option1 : c.option2;
        const char* winner = firstGives ? c.option2 : c.option1;
        *out = PPDChoiceReplacement{
            keyword, firstGives ? first : second, std::string(winner) + " " + (firstGives ? second : first), {}};
        // The ticket's present choice cannot come back as its own replacement, because the
        // constraint just found still rules it out against the winner.
        if (ppd_option_t* option = ppdFindOption(ppd, keyword)) {
            if (!ClashesWithChosen(ppd, chosen, keyword, option->defchoice))
                out->allowed = option->defchoice;
            for (int k = 0; out->allowed.empty() && k < option->num_choices; ++k)
                if (!ClashesWithChosen(ppd, chosen, keyword, option->choices[k].choice))
                    out->allowed = option->choices[k].choice;
        }
        return true;
    }
    return false;
}

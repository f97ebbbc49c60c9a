// Finishing, two-sided, print quality and output destination of the
// Paper/Output panel: the menus, their commands, the summary texts and the
// picture rules.

#include <cstdio>
#include <string>

#include "model/stock.h"
#include "model/stock_menus.h"
#include "dialogs/booklet_creation.h"
#include "panels/paper_output/job_type_dialogs.h"
#include "panels/paper_output/paper_output_internal.h"
#include "dialogs/stock_dialogs.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "settings/print_settings.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"

namespace {

using toolkit::FourCharCode;
using toolkit::Menu;
using toolkit::View;

// One row of a finishing menu. The value becomes the item's stored value: HandleFinishingCommand
// copies it into the record for most commands, and MarkFinishingMenu compares it with the record
// to place the check marks. AppendFeatureRow prefers textKey, when there is one, to the name the
// feature brings along.
struct FinishingRow {
    const char* featureKey; ///< null: a fixed text
    const char* textKey;    ///< for rows without a feature
    FourCharCode command;
    int32_t value;
};

// The values land in three separate fields: 5 in stapleSingle, 10 in stapleDual, 54 in
// stapleMultiple. FinishingPicture tests for exactly these numbers, so a change here must be made
// there too.
constexpr FinishingRow kStapleRows[] = {
    {"SingleStapleKey", nullptr, kSingleStapleCommand, 5},
    {"DualStapleKey", nullptr, kDualStapleCommand, 10},
    {"MultipleStapleKey", nullptr, kMultipleStapleCommand, 54},
};
// The value is a ticket number, not a count of holes: 3 means two holes, 4 three and 5 four.
// PunchPicture and CreateFinishingString use the same mapping.
constexpr FinishingRow kSpecificPunchRows[] = {
    {"DualPunchKey", nullptr, kDualPunchCommand, 3},
    {"TriplePunchKey", nullptr, kTriplePunchCommand, 4},
    {"QuadruplePunchKey", nullptr, kQuadruplePunchCommand, 5},
};
// Punching without a stated number of holes. The summary names it with the plain "HolePunch" key,
// while PunchPicture shows it with the three-hole picture.
constexpr FinishingRow kGenericPunchRow = {"GenericPunchKey", nullptr, kPunchCommand, 2};
// Decides whether the menu gets a fold section at all. The keys repeat those of kFoldRows, so a
// new fold has to be added to both tables.
constexpr const char* kFoldFeatures[] = {"CFoldKey", "ZFoldKey", "ZFoldHalfSheetKey"};
// These rows carry a text key, so they appear under a fixed text even when the installed feature
// supplies no name of its own.
constexpr FinishingRow kFoldRows[] = {
    {"CFoldKey", "FoldCFold", kCFoldCommand, 19},
    {"ZFoldKey", "FoldZFold", kZFoldCommand, 20},
    {"ZFoldHalfSheetKey", "Z Fold Half Sheet", kZFoldHalfSheetCommand, 36},
};

// Null when the view is not a menu control, so callers must test the result before they use the
// menu.
Menu* MenuOf(View* view)
{
    auto* control = toolkit::AsKind<toolkit::MenuControl>(view);
    return control ? control->menu() : nullptr;
}

void AppendKeyed(Menu* menu, bundle::Bundle* bundle, const char* key, FourCharCode command, int32_t value)
{
    // The item is first appended with its text, then given the same text again together with its
    // key, which appendItem has no parameter for.
    const uint16_t item = menu->appendItem(CopyLocalizedString(bundle, key), command, value);
    menu->setItemText(item, CopyLocalizedString(bundle, key), key);
}

// Consecutive separators are shown as one.
void AppendSeparator(Menu* menu)
{
    // Items count from 1, so item(count()) is the last one. The count test also keeps an empty
    // menu from starting with a separator.
    if (menu->count() > 0 && !menu->item(menu->count())->separator)
        menu->appendSeparator();
}

// Appends the row's item when its feature is installed and named; returns
// whether the feature is installed (a feature without a name still counts).
bool AppendFeatureRow(Menu* menu, bundle::Bundle* bundle, const FinishingRow& row)
{
    if (!getInstalledFeature(row.featureKey))
        return false;
    // Without a menu the function only reports whether the feature is installed.
    // BuildFinishingControls relies on this to set the hardware flags with no menu at hand.
    if (menu) {
        if (row.textKey) {
            AppendKeyed(menu, bundle, row.textKey, row.command, row.value);
        } else if (plist::Ref<plist::String> name =
                       CopyLocalizedStringForInstalledFeatureFromPlugin(row.featureKey, bundle)) {
            const uint16_t item = menu->appendItem(name->utf8(), row.command, row.value);
            menu->setItemText(item, name->utf8(), GetInstalledFeatureLabelKey(row.featureKey));
        }
    }
    return true;
}

// Staple rows after `noStapleKey`; sets hasStapler.
void AppendStapleRows(PaperOutputContext* c, Menu* menu, const char* noStapleKey)
{
    // The "no staple" item is added even when no stapler is installed, so a staple menu is not
    // left empty.
    if (menu)
        AppendKeyed(menu, c->bundle, noStapleKey, kNoStapleCommand, 1);
    // The flag is only ever raised here. With no staple feature installed it keeps the value it
    // had, and repeated calls do no harm.
    for (const FinishingRow& row : kStapleRows)
        if (AppendFeatureRow(menu, c->bundle, row))
            c->hasStapler = 1;
}

// Punch rows, preceded by `noPunchKey` when any punch feature is installed;
// the generic punch excludes the specific ones. Sets hasPuncher.
void AppendPunchRows(PaperOutputContext* c, Menu* menu, const char* noPunchKey)
{
    // The specific punch features are looked up only when the generic one is missing, because the
    // two kinds must not appear together.
    const bool generic = getInstalledFeature(kGenericPunchRow.featureKey);
    bool any = generic;
    if (!generic)
        for (const FinishingRow& row : kSpecificPunchRows)
            any = any || getInstalledFeature(row.featureKey);
    // Unlike the staple rows, nothing at all is added without a puncher, not even the "no punch"
    // item.
    if (!any)
        return;
    c->hasPuncher = 1;
    if (menu)
        AppendKeyed(menu, c->bundle, noPunchKey, kNoPunchCommand, 1);
    if (generic) {
        AppendFeatureRow(menu, c->bundle, kGenericPunchRow);
        return;
    }
    // At least one of these features is installed, but not necessarily each of them;
    // AppendFeatureRow skips the others.
    for (const FinishingRow& row : kSpecificPunchRows)
        AppendFeatureRow(menu, c->bundle, row);
}

// Fills the single finishing menu in the order stapling, punching, folding, booklet. Sections may
// be missing, and AppendSeparator then closes the gap: with neither puncher nor fold, the
// separator after the staples is still last when the booklet item is due, so no second one is
// added.
void BuildFinishingMenu(PaperOutputContext* c, Menu* menu)
{
    menu->deleteAllItems();
    AppendStapleRows(c, menu, "No Staple Value");
    AppendSeparator(menu);
    AppendPunchRows(c, menu, "NoHolePunch");
    bool anyFold = false;
    for (const char* key : kFoldFeatures)
        anyFold = anyFold || getInstalledFeature(key);
    // "No Fold" and the bi-fold have no feature test of their own; they come with the section as
    // soon as one of the listed folds is installed.
    if (anyFold) {
        AppendSeparator(menu);
        AppendKeyed(menu, c->bundle, "No Fold", kNoFoldCommand, 1);
        AppendKeyed(menu, c->bundle, "BiFoldNoStaple", kBiFoldCommand, 43);
        for (const FinishingRow& row : kFoldRows)
            AppendFeatureRow(menu, c->bundle, row);
    }
    AppendSeparator(menu);
    // The stored value is 0 because this command opens a dialog; neither the command handler nor
    // the check marks look at its value.
    const uint16_t item =
        menu->appendItem(CopyLocalizedString(c->bundle, "Booklet Creation..."), kBookletCreationCommand, 0);
    menu->setItemText(item, CopyLocalizedString(c->bundle, "Booklet Creation..."), "Booklet Creation...");
}

// Refills the separate staple or punch popup. This also sets hasStapler or hasPuncher again
// through the row functions, which changes nothing when they are already set.
void RebuildPopup(View* popup, PaperOutputContext* c, bool staple)
{
    Menu* menu = MenuOf(popup);
    if (!menu)
        return;
    menu->deleteAllItems();
    if (staple)
        AppendStapleRows(c, menu, "None");
    else
        AppendPunchRows(c, menu, "None");
    // The popups' choices arrive as control hits, not as finishing commands.
    for (uint16_t i = 1; i <= menu->count(); ++i)
        menu->setItemCommand(i, 0);
    // The item count depends on the installed features, so the control's maximum has to be set
    // again after each rebuild.
    popup->setMaximum(menu->count());
}

// Either sign is enough. A job can have booklet layout without a booklet fold, in which case
// RunBookletCreation leaves finishingOptions at kFinishingNone and only bookletLayout tells.
bool InBookletMode(const PaperOutputContext* c)
{
    return c->finishingOptions == kFinishingBooklet || c->bookletLayout == 1;
}

// "- <text>\n" for a localized key, or nothing when the key has no text.
void AppendLine(std::string& out, bundle::Bundle* bundle, const char* key)
{
    if (!bundle || !key)
        return;
    // The empty default makes a missing text recognizable, so that no bare "- " line gets into the
    // summary.
    const std::string text = bundle->localizedString(key, "");
    if (text.empty())
        return;
    out += "- " + text + "\n";
}

// Mind the argument order: three, two, four, other. Values 2 and 4 both give the three-hole
// picture; punch 3, for instance, returns the second picture argument, the one for two holes.
const char* PunchPicture(int32_t punch, const char* three, const char* two, const char* four, const char* other)
{
    switch (punch) {
    case 2:
    case 4:
        return three;
    case 3:
        return two;
    case 5:
        return four;
    default:
        return other;
    }
}

const char* FinishingPicture(const PaperOutputContext* c)
{
    // A fold of 1 means unfolded, and only then do staples and holes decide the picture. The first
    // staple kind that matches wins and is combined with the punch: stapleDual 10 with punch 3
    // gives "OfficeFinishing_2St&2Hp.gif".
    if (c->fold == 1) {
        if (c->stapleSingle == 5)
            return PunchPicture(c->punch, "OfficeFinishing_1St&3Hp.gif", "OfficeFinishing_1St&2Hp.gif",
                                "OfficeFinishing_1St&4Hp.gif", "OfficeFinishing_1St.gif");
        if (c->stapleDual == 10)
            return PunchPicture(c->punch, "OfficeFinishing_2St&3Hp.gif", "OfficeFinishing_2St&2Hp.gif",
                                "OfficeFinishing_2St&4Hp.gif", "OfficeFinishing_2St.gif");
        if (c->stapleMultiple == 54)
            return PunchPicture(c->punch, "OfficeFinishing_4St&3Hp.gif", "OfficeFinishing_4St&2Hp.gif",
                                "OfficeFinishing_4St&4Hp.gif", "OfficeFinishing_4St.gif");
        if (c->punch != 1)
            return PunchPicture(c->punch, "OfficeFinishing_3Hp.gif", "OfficeFinishing_2Hp.gif",
                                "OfficeFinishing_4Hp.gif", "OfficeFinishing_None.gif");
        // Reached only with neither one of the staple values above nor a punch. Layout 1 is on and
        // 2 is off, the value UnselectBooklet writes; other values give no picture.
        if (c->bookletLayout == 1)
            return "OfficeFinishing_Bklt_Layout.gif";
        if (c->bookletLayout == 2)
            return "OfficeFinishing_None.gif";
        return "";
    }
    // A folded job shows its fold alone, whatever the staple and punch fields hold. For 43 and 53
    // the picture also depends on whether booklet layout is on.
    switch (c->fold) {
    case 19:
        return "OfficeFinishing_CFold.gif";
    case 20:
        return "OfficeFinishing_ZFold.gif";
    case 36:
        return "ProductionFinishing_ZFold_Half_Left.gif";
    case 43:
        return c->bookletLayout == 1   ? "OfficeFinishing_Bklt_Fold_Layout.gif"
               : c->bookletLayout == 2 ? "OfficeFinishing_Bklt_Fold.gif"
                                       : "";
    case 53:
        return c->bookletLayout == 1   ? "OfficeFinishing_Bklt_Fold&Stpl_Layout.gif"
               : c->bookletLayout == 2 ? "OfficeFinishing_BKlt_Fold&Stple.gif"
                                       : "";
    default:
        return "";
    }
}

// The common tail of every finishing command.
void AfterFinishingCommand(PaperOutputContext* c)
{
    // All three steps read the record, so a command must have finished changing it before this
    // runs. Separator and stock commands come through here as well.
    MarkFinishingMenu(c);
    RefreshFinishingSummary(c);
    RedrawPicture(c, kPictureFinishing);
}

// Booklet layout forces short-edge printing and gives the user's choice
// back when it ends; the settings keep the value to go back to.
void ApplyBookletLayout(PaperOutputContext* c, PMTicketRef ticket, bool wasOn)
{
    // Without a ticket the two-sided choice in the record stays as it was, although bookletLayout
    // may already have changed.
    if (!ticket)
        return;
    // Ending the layout is done only if it was on before; otherwise there is no remembered choice
    // to restore and it is enough to write the key as false.
    if (c->bookletLayout == 1)
        settings::BeginBookletLayout(*ticket, PPDGetCurrent());
    else if (wasOn)
        settings::EndBookletLayout(*ticket);
    else
        PaperOutputWriteBool(ticket, kBookletLayoutKey, false, kPrintingManagerClient);
    // Beginning or ending the layout can change the two-sided setting in the ticket, so it is read
    // back into the record. If it cannot be read, the record keeps its value.
    if (std::optional<settings::TwoSided> sides = settings::ReadTwoSided(*ticket, PPDGetCurrent()))
        c->duplex = int32_t(*sides);
    // Without a duplex unit the record falls back to 1, one-sided, whatever the ticket says.
    if (!TwoSidedInstalled())
        c->duplex = 1;
    // Keeps duplexRead in step with duplex, as HandleControlHit does after it has stored a choice.
    c->duplexRead = c->duplex;
}

// The dialog works on a copy of the booklet fields, so a result other than 0 leaves the record
// untouched. After a confirmed dialog the steps are: copy back, write the ticket, refresh the
// two-sided popup, then adjust the finishing fields that a booklet rules out.
void RunBookletCreation(PaperOutputContext* c)
{
    BookletCreationParams params;
    params.bundle = c->bundle;
    params.fold = c->fold;
    params.layout = c->bookletLayout;
    params.drawOutlines = c->bookletDrawOutlines;
    params.newSize = c->bookletNewSize;
    params.gutter = c->gutter;
    params.creep = c->creep;
    if (RunModalBookletCreationDialog(&params) != 0)
        return;
    // Must be taken before the record is overwritten, since ApplyBookletLayout needs the old state
    // to know whether there is a layout to end.
    const bool wasOn = c->bookletLayout == 1;
    c->fold = params.fold;
    c->bookletLayout = params.layout;
    c->bookletDrawOutlines = params.drawOutlines;
    c->bookletNewSize = params.newSize;
    c->gutter = params.gutter;
    c->creep = params.creep;

    OSStatus status = 0;
    PMTicketRef ticket = PaperOutputTicket(c, &status);
    // When the ticket has no job paper yet, the record's stock is written first, so that the paper
    // is in place before the booklet settings that depend on it. A paper already in the ticket is
    // left alone.
    if (ticket && c->jobStock && !settings::ReadJobPaper(*ticket)) {
        c->jobStockRead = c->jobStock->asTicket();
        settings::WriteJobPaper(*ticket, *c->jobStockRead);
    }
    ApplyBookletLayout(c, ticket, wasOn);
    if (ticket && c->bookletLayout == 1)
        PaperOutputWriteBookletOptions(c, ticket);
    // Comes after ApplyBookletLayout, which may have changed duplex; the popup would otherwise
    // show the old choice.
    ShowDuplexPopup(c);

    // A booklet fold excludes ordinary finishing, so staples and punch go back to 1, their "none"
    // value.
    if (settings::IsBookletFold(c->fold)) {
        c->finishingOptions = kFinishingBooklet;
        c->stapleSingle = c->stapleDual = c->stapleMultiple = 1;
        c->punch = 1;
        c->bindValue = 1;
    } else if (c->finishingOptions == kFinishingBooklet) {
        // No booklet fold any more: the booklet finishing goes with it.
        c->finishingOptions = kFinishingNone;
        c->bindValue = 0;
    }
    // Offsetting of subsets is switched off for booklets. This tests finishingOptions, not the
    // layout, so layout without a booklet fold keeps its offset settings.
    if (c->finishingOptions == kFinishingBooklet) {
        c->offsetSubsetEnabled = 0;
        c->pagesPerSubset = 0;
        c->offset = 1;
    }
}

void RunSeparators(PaperOutputContext* c)
{
    // Created at the first use and kept in the record, so that the next run of the dialog starts
    // from the same stock object.
    if (!c->separatorStock) {
        c->separatorStock = new Stock;
        DefaultStock(*c->separatorStock, kJobContextJobLevel);
    }
    // Starts at a value other than 1, so a dialog that leaves it alone does not count as confirmed
    // and the summary is not refreshed.
    int32_t result = 2;
    RunModalSeparatorsDialog(c->bundle, &c->separatorOption, c->separatorStock, &result);
    if (result == 1)
        RefreshPaperSummary(c);
}

// Menu commands; true when the command was one of the panel's.
bool HandleFinishingCommand(PaperOutputContext* c, FourCharCode command, int32_t itemValue)
{
    if (command == kNoStapleCommand) {
        // Leaves booklet mode but keeps punch and any other fold, because removing the staples
        // says nothing about those.
        UnselectBooklet(c);
        c->stapleSingle = c->stapleDual = c->stapleMultiple = 1;
    } else if (command == kSingleStapleCommand) {
        // Runs while finishingOptions still says booklet, because UnselectBooklet resets bindValue
        // only in that state.
        UnselectBooklet(c);
        c->finishingOptions = kFinishingSingleStaple;
        c->stapleSingle = itemValue;
        // At most one of the three staple fields may differ from 1, so choosing one kind resets
        // the other two. The punch stays: dual staple after a two-hole punch leaves stapleDual 10
        // and punch 3.
        c->stapleDual = c->stapleMultiple = 1;
        c->fold = 1;
    } else if (command == kDualStapleCommand) {
        UnselectBooklet(c);
        c->finishingOptions = kFinishingDualStaple;
        c->stapleSingle = 1;
        c->stapleDual = itemValue;
        c->stapleMultiple = 1;
        c->fold = 1;
    } else if (command == kMultipleStapleCommand) {
        UnselectBooklet(c);
        c->finishingOptions = kFinishingMultipleStaple;
        c->stapleSingle = c->stapleDual = 1;
        // Written as a constant, the same number the menu row carries. Unlike single and dual
        // staples, this choice also clears the punch.
        c->stapleMultiple = 54;
        c->fold = 1;
        c->punch = 1;
    } else if (command == kPunchCommand || command == kDualPunchCommand || command == kTriplePunchCommand ||
               command == kQuadruplePunchCommand) {
        UnselectBooklet(c);
        c->finishingOptions = kFinishingPunch;
        c->fold = 1;
        // The counterpart of the rule above: a punch removes multiple staples, while single or
        // dual ones stay.
        c->stapleMultiple = 1;
        c->punch = itemValue;
    } else if (command == kNoPunchCommand) {
        UnselectBooklet(c);
        c->punch = itemValue;
    } else if (command == kBiFoldCommand || command == kCFoldCommand || command == kZFoldCommand ||
               command == kZFoldHalfSheetCommand) {
        c->finishingOptions = kFinishingFold;
        // A fold cannot be combined with staples or holes in this menu, so both go back to 1.
        c->stapleSingle = c->stapleDual = c->stapleMultiple = 1;
        c->punch = 1;
        UnselectBooklet(c);
        c->fold = itemValue;
    } else if (command == kNoFoldCommand) {
        UnselectBooklet(c);
        c->fold = itemValue;
    } else if (command == kBookletCreationCommand) {
        // Booklet mode is not ended first: the dialog has to open with the current booklet values
        // and decides itself what becomes of them.
        RunBookletCreation(c);
    } else if (command == kSeparatorsOptionCommand) {
        RunSeparators(c);
    } else if (command == kStockTypeCommand) {
        // The stock menu has already refreshed the summary with the new type.
        if (c->jobStock && c->jobStock->type() == kStockTypeTransparency)
            AppendSeparatorSummary(c->paperSummaryView, c->bundle, c->separatorOption, c->separatorStock);
    } else {
        // Leaves before the common tail, so a foreign command causes no refresh and the event
        // handler can pass it on.
        return false;
    }
    AfterFinishingCommand(c);
    return true;
}

void HandleControlHit(PaperOutputContext* c, View* hit)
{
    if (hit == c->duplexPopup) {
        c->duplex = GetPopupButtonTicketValue(hit);
        // The user's choice, stored at once: it ends what booklet layout
        // remembered.
        OSStatus status = 0;
        // The choice is stored only with a ticket and for a number that stands for a two-sided
        // setting. Otherwise it stays in the record, and duplexRead keeps its old value.
        if (PMTicketRef ticket = PaperOutputTicket(c, &status))
            if (std::optional<settings::TwoSided> sides = settings::TwoSidedFromNumber(c->duplex)) {
                settings::ChooseTwoSided(*ticket, *sides);
                c->duplexRead = c->duplex;
            }
        RedrawPicture(c, kPictureDuplex);
    } else if (hit == c->staplePopup) {
        // All three fields are reset first, so that only the chosen kind is left and the value 1
        // needs no case. Choosing 10 gives 1, 10, 1, and CurrentStapleValue then returns 10.
        c->stapleSingle = c->stapleDual = c->stapleMultiple = 1;
        const int32_t v = GetPopupButtonTicketValue(hit);
        if (v == 5 || v == 6)
            c->stapleSingle = v;
        else if (v == 10 || v == 12)
            c->stapleDual = v;
        else if (v == 54)
            c->stapleMultiple = v;
        RedrawPicture(c, kPictureStaple);
    } else if (hit == c->punchPopup) {
        c->punch = GetPopupButtonTicketValue(hit);
        RedrawPicture(c, kPicturePunch);
    } else if (hit == c->finishingButton) {
        // The menu's choices themselves arrive as commands through HandleFinishingCommand; the hit
        // only calls for a redraw.
        RedrawPicture(c, kPictureFinishing);
    } else if (hit == c->outputDestinationPopup) {
        c->outputBin = GetPopupButtonTicketValue(hit);
    } else if (hit == c->printQualityPopup) {
        c->printQuality = GetPopupButtonTicketValue(hit);
        RedrawPicture(c, kPicturePrintQuality);
    } else if (hit == c->jobTypePopup) {
        const int32_t before = c->jobType;
        c->jobType = GetPopupButtonTicketValue(hit);
        // Must come before the isEnabled test below, which relies on the button matching the new
        // job type.
        EnableDisableJobTypeSetupButton(c);
        RedrawPicture(c, kPictureJobType);
        // A job type that needs a setup opens it at once; cancelling that
        // setup leaves the job as it was before the choice.
        if (c->setupButton && c->setupButton->isEnabled() && c->jobType != before) {
            // Set only around the SendEvent call. The setup branch below takes it as the sign that
            // the setup was opened by a job type choice, so a later direct click on the button
            // cannot roll the job type back.
            c->jobTypeBeforeSetup = before;
            toolkit::Event setupHit(toolkit::kEventClassControl, toolkit::kEventControlHit);
            setupHit.view = c->setupButton;
            setupHit.window = c->setupButton->window();
            toolkit::SendEvent(c->setupButton, setupHit);
            c->jobTypeBeforeSetup = kUnsetValue;
        }
    } else if (hit == c->setupButton) {
        bool confirmed = false;
        const int32_t status = RunJobTypeSetup(c, &confirmed);
        // Undoes the choice only when the setup ran without an error, was not confirmed and was
        // opened from the popup. Record, popup, button and picture must all go back together.
        if (status == 0 && !confirmed && c->jobTypeBeforeSetup != kUnsetValue) {
            c->jobType = c->jobTypeBeforeSetup;
            SetPopupButtonToTicketValue(c->jobTypePopup, c->jobType);
            EnableDisableJobTypeSetupButton(c);
            RedrawPicture(c, kPictureJobType);
        }
    }
}

} // namespace

int32_t CurrentStapleValue(const PaperOutputContext* c)
{
    // Single comes before dual and dual before multiple, the same order CreateFinishingString
    // uses.
    if (c->stapleSingle != 1)
        return c->stapleSingle;
    if (c->stapleDual != 1)
        return c->stapleDual;
    if (c->stapleMultiple != 1)
        return c->stapleMultiple;
    return 1;
}

// Sets up one of two arrangements: with a booklet folder, a single menu behind the finishing
// button; without one, separate staple and punch popups. The hardware flags are set along the way,
// so the summary has to be refreshed after that.
void BuildFinishingControls(PaperOutputContext* c)
{
    if (getInstalledFeature("BookletFoldKey")) {
        // This flag also makes CreateFinishingString add a fold line to the summary.
        c->hasBookletFolder = 1;
        if (Menu* menu = MenuOf(c->finishingButton))
            BuildFinishingMenu(c, menu);
    } else {
        // The features still count for the summary when a section is absent.
        AppendStapleRows(c, nullptr, "None");
        AppendPunchRows(c, nullptr, "None");
        if (c->staplePopup) {
            RebuildPopup(c->staplePopup, c, true);
            SetLocalizedStaticText(c->bundle, "Stapling:", c->stapleLabel);
            // The record may hold a value with no item, such as 6, for which there is no staple
            // row. The popup then shows "None", while the record keeps its value.
            if (!SetPopupButtonToTicketValue(c->staplePopup, CurrentStapleValue(c)))
                SetPopupButtonToTicketValue(c->staplePopup, 1);
        }
        if (c->punchPopup) {
            RebuildPopup(c->punchPopup, c, false);
            SetLocalizedStaticText(c->bundle, "Hole Punch:", c->punchLabel);
            SetPopupButtonToTicketValue(c->punchPopup, c->punch);
        }
    }
    SetLocalizedStaticText(c->bundle, "Finishing Label", c->finishingLabel);
    MarkFinishingMenu(c);
    RefreshFinishingSummary(c);
}

// Ends both forms of booklet mode, which are independent of each other. It does nothing when
// neither is on, so commands can call it freely.
void UnselectBooklet(PaperOutputContext* c)
{
    if (!c)
        return;
    if (c->bookletLayout == 1) {
        c->bookletLayout = 2;
        OSStatus status = 0;
        // Passing true for wasOn brings back the two-sided choice from before the layout; the
        // popup is then updated to show it.
        ApplyBookletLayout(c, PaperOutputTicket(c, &status), true);
        ShowDuplexPopup(c);
    }
    // Only a fold that came with booklet finishing is reset. Another fold, such as 19, survives
    // when just the layout was on.
    if (c->finishingOptions == kFinishingBooklet) {
        c->finishingOptions = kFinishingNone;
        c->bindValue = 0;
        c->fold = 1;
    }
}

int32_t MarkFinishingMenu(PaperOutputContext* c)
{
    if (!c || !c->finishingButton)
        return toolkit::kViewNotFoundErr;
    Menu* menu = MenuOf(c->finishingButton);
    if (!menu)
        return toolkit::kViewNotFoundErr;
    // In booklet mode only the booklet item is checked. The record's fold may be 43, which would
    // otherwise check the bi-fold item as well.
    const bool booklet = InBookletMode(c);
    // Each section is judged on its own, so several items can be checked at once: stapleDual 10,
    // punch 3 and fold 1 check the dual staple, the two-hole punch and "No Fold".
    for (uint16_t i = 1; i <= menu->count(); ++i) {
        const toolkit::MenuItem* item = menu->item(i);
        const FourCharCode command = item->command;
        const int64_t value = item->storedValue;
        bool on = false;
        if (booklet)
            on = command == kBookletCreationCommand;
        else if (command == kNoStapleCommand)
            on = c->stapleSingle == 1 && c->stapleDual == 1 && c->stapleMultiple == 1;
        else if (command == kSingleStapleCommand)
            on = c->stapleSingle == value;
        else if (command == kDualStapleCommand)
            on = c->stapleDual == value;
        else if (command == kMultipleStapleCommand)
            on = c->stapleMultiple == value;
        else if (command == kPunchCommand || command == kNoPunchCommand || command == kDualPunchCommand ||
                 command == kTriplePunchCommand || command == kQuadruplePunchCommand)
            on = c->punch == value;
        else if (command == kNoFoldCommand || command == kBiFoldCommand || command == kCFoldCommand ||
                 command == kZFoldCommand || command == kZFoldHalfSheetCommand)
            on = c->fold == value;
        // Written for items that are off as well, which clears the marks of the previous choice.
        menu->setItemMark(i, on ? toolkit::kMarkCheck : toolkit::kMarkNone);
    }
    return 0;
}

int32_t CreateFinishingString(PaperOutputContext* c, plist::Ref<plist::String>* out)
{
    if (!c || !out)
        return -50;
    std::string text;
    // A booklet gets a fold line and, with layout on, a layout line; staples and punch are left
    // out. Fold 53 with layout 1 uses the keys "Booklet FoldStaple" and "Booklet Layout".
    if (InBookletMode(c)) {
        AppendLine(text, c->bundle, c->fold == 43 ? "Booklet Fold" : c->fold == 53 ? "Booklet FoldStaple" : "No Fold");
        if (c->bookletLayout == 1)
            AppendLine(text, c->bundle, "Booklet Layout");
    } else {
        // Outside booklet mode a line appears only for installed hardware, so the text can end up
        // empty; that still counts as success.
        if (c->hasStapler)
            AppendLine(text, c->bundle,
                       c->stapleSingle != 1     ? "1 Staple"
                       : c->stapleDual != 1     ? "2 Staples"
                       : c->stapleMultiple != 1 ? "Multiple Staples"
                                                : "No Staple Value");
        if (c->hasPuncher) {
            // The keys name the number of holes, the values do not: punch 3 gives "2 Hole Punch".
            // Values outside 2 to 5 read as no punch.
            const char* key = c->punch == 2   ? "HolePunch"
                              : c->punch == 3 ? "2 Hole Punch"
                              : c->punch == 4 ? "3 Hole Punch"
                              : c->punch == 5 ? "4 Hole Punch"
                                              : "NoHolePunch";
            AppendLine(text, c->bundle, key);
        }
        if (c->hasBookletFolder) {
            const char* key = c->fold == 19   ? "FoldCFold"
                              : c->fold == 20 ? "FoldZFold"
                              : c->fold == 36 ? "Z Fold Half Sheet"
                              : c->fold == 43 ? "BiFoldNoStaple"
                                              : "No Fold";
            AppendLine(text, c->bundle, key);
        }
    }
    *out = plist::String::create(text);
    return 0;
}

int32_t AppendSeparatorSummary(View* view, bundle::Bundle* bundle, int32_t separatorOption, const Stock* separatorStock)
{
    if (!view || !bundle)
        return -50;
    // With any other separator option there is nothing to add; that is a success and the view
    // stays as it is.
    if (separatorOption != kSeparatorOptionBlank && separatorOption != kSeparatorOptionPrinted)
        return 0;
    // The summary text lives in the text view SetupTextViewControl made.
    auto* field = toolkit::AsKind<toolkit::TextField>(view);
    if (!field && view->childCount() > 0)
        field = toolkit::AsKind<toolkit::TextField>(view->childAt(0));
    if (!field)
        return -50;
    // Stays empty when there is no stock, or when its colour has no PPD choice or no text. The
    // line is still added, ending after the colon.
    std::string colour;
    if (separatorStock)
        if (const char* choice = PPDChoiceForTicketValue("MediaColor", separatorStock->color()))
            if (plist::Ref<plist::String> text = PPDCopyChoiceText(PPDGetCurrent(), "MediaColor", choice))
                colour = text->utf8();
    const std::string line = FormatLocalizedString(
        "- %@%@%@", {CopyLocalizedString(bundle, "Separators"), CopyLocalizedString(bundle, ":"), colour});
    // Adds to the text already there, so a second call would repeat the line. The summary has to
    // be rebuilt before each call.
    UpdateSummaryTextView(view, FormatLocalizedString("%@\n%@", {field->text(), line}));
    return 0;
}

std::string PaperOutputPictureName(const PaperOutputContext* c, PaperOutputPicture picture)
{
    if (!c)
        return {};
    switch (picture) {
    case kPictureJobType:
        // The popup's current value takes precedence over the record, which serves only when there
        // is no popup. The staple and punch pictures follow the same rule.
        switch (c->jobTypePopup ? GetPopupButtonTicketValue(c->jobTypePopup) : c->jobType) {
        case 1:
            return "JobType_NormalPrint.gif";
        case 2:
            return "JobType_HoldJob.gif";
        case 3:
            return "JobType_SavedJob.gif";
        case 5:
            return "JobType_Fax.gif";
        case 6:
            return "JobType_SecurePrint.gif";
        case 7:
            return "JobType_DelayPrint.gif";
        case 8:
            return "JobType_SampleSet.gif";
        case 9:
            return "JobType_BackgroundForm.gif";
        default:
            return {};
        }
    case kPictureDuplex:
        // Booklet layout shows the two-sided picture whatever duplex holds.
        if (c->bookletLayout == 1)
            return "2SidedPrinting_2Sided.gif";
        switch (c->duplex) {
        case 1:
            return "2SidedPrinting_1Sided.gif";
        case 2:
            return "2SidedPrinting_2Sided.gif";
        case 3:
            return "2SidedPrinting_2SidedFlip.gif";
        default:
            return {};
        }
    case kPictureStaple:
        switch (c->staplePopup ? GetPopupButtonTicketValue(c->staplePopup) : CurrentStapleValue(c)) {
        case 1:
            return "OfficeFinishing_None.gif";
        case 5:
        case 6:
            return "OfficeFinishing_1St-Port.gif";
        case 10:
        case 12:
            return "OfficeFinishing_2St.gif";
        case 54:
            return "OfficeFinishing_4St.gif";
        default:
            return {};
        }
    case kPicturePunch:
        // The last argument separates the value 1, which has the "none" picture, from unknown
        // values, which have no picture at all.
        return PunchPicture(c->punchPopup ? GetPopupButtonTicketValue(c->punchPopup) : c->punch,
                            "OfficeFinishing_3Hp.gif", "OfficeFinishing_2Hp.gif", "OfficeFinishing_4Hp.gif",
                            (c->punchPopup ? GetPopupButtonTicketValue(c->punchPopup) : c->punch) == 1
                                ? "OfficeFinishing_None.gif"
                                : "");
    case kPictureFinishing:
        return FinishingPicture(c);
    case kPicturePrintQuality:
        // Some values share a picture: 3 and 201 are shown as enhanced, 6 and 200 as photo.
        switch (c->printQuality) {
        case 2:
            return "ImageOptions_ImgQual_Standard.gif";
        case 3:
        case 201:
            return "ImageOptions_ImgQual_Enhanced.gif";
        case 8:
            return "ImageOptions_ImgQual_FastColor.gif";
        case 6:
        case 200:
            return "ImageOptions_ImgQual_Photo.gif";
        default:
            return {};
        }
    default:
        return {};
    }
}

// Takes menu commands and control hits; userData must be the panel's PaperOutputContext. A command
// the panel knows ends here with 0, while everything else is reported as not handled and travels
// on.
int32_t pdeShellPaperOutputEventHandler(toolkit::Event& event, void* userData)
{
    auto* c = static_cast<PaperOutputContext*>(userData);
    if (!c)
        return toolkit::kEventNotHandledErr;
    if (event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess)) {
        // Stays 0 when the command comes without a menu or the menu has no such item; the handler
        // then gets 0 as the item's value.
        int32_t itemValue = 0;
        if (event.command.menu)
            if (const toolkit::MenuItem* item = event.command.menu->item(event.command.menuItem))
                itemValue = static_cast<int32_t>(item->storedValue);
        if (HandleFinishingCommand(c, event.command.id, itemValue))
            return 0;
        return toolkit::kEventNotHandledErr;
    }
    if (event.is(toolkit::kEventClassControl, toolkit::kEventControlHit) && event.view)
        HandleControlHit(c, event.view);
    // Hits go on, so the controls behave as usual.
    return toolkit::kEventNotHandledErr;
}

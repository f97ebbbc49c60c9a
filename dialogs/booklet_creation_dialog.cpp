// The booklet dialog: fold, layout, outlines, fit to a new size, gutter and
// creep, opened as booklet creation from the finishing menu and as booklet
// options from the Booklet/Watermark panel.

#include <cstdio>
#include <memory>
#include <string>

#include "controls/spin_control.h"
#include "platform/system/diagnostics.h"
#include "model/special_pages_ticket.h"
#include "model/stock.h"
#include "model/stock_menus.h"
#include "dialogs/booklet_creation.h"
#include "platform/printing/print_session.h"
#include "plugin/ticket_access.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/application.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/images.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/numbers.h"
#include "vocabulary/settings_maps.h"
#include "settings/ticket_keys.h"

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

// Shared by the views this dialog looks up. The spin controls rely on it too, since a field and
// its arrows find each other by number under the same signature.
constexpr FourCharCode kSignature = FourCC("OBKC");
// One description holds the windows for booklet creation and for booklet options; the window name
// passed to RunBookletDialog picks one.
constexpr const char* kDescription = "BookletCreation";
constexpr const char* kHelpPage = "Paper_Output/Finishing/M_Booklet_Creation_Overview.htm";
constexpr FourCharCode kOKCommand = FourCC("ok  ");
constexpr FourCharCode kCancelCommand = FourCC("not!");
constexpr FourCharCode kHelpCommand = FourCC("Ohlp");
constexpr int32_t kDialogModeEdit = 1;

// These numbers must match the view identifiers in the window description. The same set serves
// each window the dialog can open.
enum ControlID : int32_t {
    kFinishingLabelID = 1,
    kFoldNoneID = 2,
    kFoldID = 3,
    kFoldStapleID = 4,
    kLayoutLabelID = 5,
    kLayoutNoneID = 6,
    kLayoutOnID = 7,
    kDrawOutlinesID = 8,
    kNewSizeLabelID = 9,
    kNewSizeID = 10,
    kGutterLabelID = 11,
    kGutterFieldID = 12,
    kGutterArrowsID = 13,
    kGutterUnitsID = 14,
    kGutterRangeID = 15,
    kGutterPictureID = 16,
    kCreepLabelID = 17,
    kCreepFieldID = 18,
    kCreepArrowsID = 19,
    kCreepUnitsID = 20,
    kCreepRangeID = 21,
    kCreepPictureID = 22,
    kBookletPictureID = 23,
    kOKID = 24,
    kCancelID = 25,
};

// Lives on the stack of RunBookletDialog for one run of the dialog. The event handler holds a
// reference to it, so it must outlast that handler. The view pointers are borrowed from the window
// and may be null, which is why they are tested before use.
struct BookletCreationContext {
    BookletCreationParams* params = nullptr; ///< the working copy
    _StockMenuCommandEventHandlerData sizeData;
    // Owns the stock that sizeData.stock points to, so it must stay alive until the size menu has
    // been finalized.
    std::unique_ptr<Stock> sizeStock;
    // True only after the size menu was set up successfully; without it there is nothing to
    // finalize.
    bool sizeReady = false;
    toolkit::Window* window = nullptr;
    // Starts true and is cleared only by an accepted OK, so a dialog that ends in another way
    // leaves the caller's values alone.
    bool cancelled = true;
    int32_t mode = 1; ///< 1 booklet creation, 2 booklet options
    View* foldNone = nullptr;
    View* fold = nullptr;
    View* foldStaple = nullptr;
    View* layoutNone = nullptr;
    View* layoutOn = nullptr;
    View* drawOutlines = nullptr;
    View* newSize = nullptr;
    View* gutterField = nullptr;
    View* gutterArrows = nullptr;
    View* gutterUnits = nullptr;
    View* creepField = nullptr;
    View* creepArrows = nullptr;
    View* creepUnits = nullptr;
    View* picture = nullptr;
};

View* Find(toolkit::Window* w, int32_t id)
{
    return w->findView({kSignature, id});
}

bool IsOn(View* v)
{
    return v && v->value() != 0;
}

void SetOn(View* v, bool on)
{
    if (v)
        v->setValue(on ? 1 : 0);
}

void SetEnabled(View* v, bool enabled)
{
    if (v)
        v->setEnabled(enabled);
}

// Stores the name as UTF-16 bytes without a terminating zero, so the property's size gives its
// length. The view must not be null.
void SetPictureName(View* view, const char* name)
{
    const std::u16string utf16 = toolkit::Utf8ToUtf16(name);
    view->setProperty(kIconPropertyCreator, kIconPropertyTag, utf16.data(), utf16.size() * sizeof(char16_t));
}

// Carries the working copy into the controls, then derives the enabled states and the picture from
// it. A fold other than 43 or 53 shows as no fold.
void WriteValuesToUI(BookletCreationContext& d)
{
    const BookletCreationParams& p = *d.params;
    SetOn(d.foldNone, p.fold != 43 && p.fold != 53);
    SetOn(d.fold, p.fold == 43);
    SetOn(d.foldStaple, p.fold == 53);
    SetOn(d.layoutNone, p.layout == 2);
    SetOn(d.layoutOn, p.layout == 1);
    SetOn(d.drawOutlines, p.drawOutlines == 2);
    if (d.newSize)
        SetPopupButtonToTicketValue(d.newSize, p.newSize);
    // SetSpinControlValue is used instead of setValue because it also rewrites the text field and
    // marks the value valid. It needs the arrows' range to be in place already.
    if (d.gutterArrows)
        SetSpinControlValue(d.gutterArrows, p.gutter);
    if (d.creepArrows)
        SetSpinControlValue(d.creepArrows, p.creep);
    // Outlines, new size, gutter and creep apply only to a booklet layout. With the layout off
    // they are disabled but keep their values, so turning it on again brings them back.
    const bool on = p.layout == 1;
    for (View* v : {d.drawOutlines, d.newSize, d.gutterField, d.gutterArrows, d.gutterUnits, d.creepField,
                    d.creepArrows, d.creepUnits})
        SetEnabled(v, on);
    if (d.picture) {
        SetPictureName(d.picture, BookletCreationPictureName(p.fold, p.layout, p.drawOutlines));
        d.picture->setNeedsDisplay();
    }
}

// The reverse of WriteValuesToUI. A control that is missing, or a group with no button on, leaves
// its value in the working copy as it was.
void ReadValuesFromUI(BookletCreationContext& d)
{
    BookletCreationParams& p = *d.params;
    if (IsOn(d.foldNone))
        p.fold = 1;
    else if (IsOn(d.fold))
        p.fold = 43;
    else if (IsOn(d.foldStaple))
        p.fold = 53;
    if (IsOn(d.layoutNone))
        p.layout = 2;
    else if (IsOn(d.layoutOn))
        p.layout = 1;
    if (d.drawOutlines)
        p.drawOutlines = IsOn(d.drawOutlines) ? 2 : 1;
    if (d.newSize)
        p.newSize = GetPopupButtonTicketValue(d.newSize);
    // Read from the arrows, not from the text, so typed text counts only once SpinControlValidate
    // has parsed it. Creep is in tenths: 25 means 2.5.
    if (d.gutterArrows)
        p.gutter = d.gutterArrows->value();
    if (d.creepArrows)
        p.creep = d.creepArrows->value();
}

// A typed gutter or creep is taken when it lies in its spin range.
bool SpinValuesAreValid(const BookletCreationContext& d)
{
    // Disabled arrows are skipped, so a bad number left behind when the layout was turned off
    // cannot block OK.
    for (View* arrows : {d.gutterArrows, d.creepArrows})
        if (arrows && arrows->isEnabled() && !SpinControlIsInputValid(arrows))
            return false;
    return true;
}

// Applies the rules between the controls after a click: the fold and layout buttons are switched
// by hand as two groups, then the result is read into the working copy and written back so that
// enabled states and picture follow.
void HandleHit(BookletCreationContext& d, View* hit)
{
    if (hit == d.foldNone || hit == d.fold || hit == d.foldStaple) {
        SetOn(d.foldNone, hit == d.foldNone);
        SetOn(d.fold, hit == d.fold);
        SetOn(d.foldStaple, hit == d.foldStaple);
        // A booklet fold asks for the booklet layout; no fold ends it.
        const bool booklet = hit != d.foldNone;
        // Choosing the booklet fold while the layout is off turns the layout on and with it the
        // gutter, creep and size controls.
        SetOn(d.layoutOn, booklet);
        SetOn(d.layoutNone, !booklet);
    } else if (hit == d.layoutNone || hit == d.layoutOn) {
        // The fold is left alone here, so a fold without a booklet layout is possible: fold 43
        // with layout 2 shows "BookletCreation_Fold.gif".
        SetOn(d.layoutNone, hit == d.layoutNone);
        SetOn(d.layoutOn, hit == d.layoutOn);
    } else if (hit == d.gutterField || hit == d.creepField) {
        // Going on would rewrite both fields from their arrows and replace what the user is in the
        // middle of typing.
        return; // a click into a field changes nothing yet
    }
    ReadValuesFromUI(d);
    // This also rewrites the gutter and creep texts: 300 typed as gutter was clamped to 216 in the
    // arrows, and a click on another control now shows 216 as a valid value.
    WriteValuesToUI(d);
}

int32_t BookletCreationEventHandler(BookletCreationContext& d, toolkit::Event& event)
{
    if (event.is(toolkit::kEventClassControl, toolkit::kEventControlHit)) {
        if (event.view)
            HandleHit(d, event.view);
        // Reported as not handled, so the click is still open to other handlers.
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess))
        return toolkit::kEventNotHandledErr;
    const FourCharCode command = event.command.id;
    if (command == kOKCommand) {
        // Parses the text as it stands now, so that the check and the reading below see the same
        // numbers as the user. Disabled fields are left out, as in SpinValuesAreValid.
        for (View* field : {d.gutterField, d.creepField})
            if (field && field->isEnabled())
                SpinControlValidate(field);
        // A gutter of 300 is clamped to 216 and flagged invalid, so OK beeps and the dialog stays
        // open for a correction. Returning 0 ends the command here.
        if (!SpinValuesAreValid(d)) {
            toolkit::Beep();
            return 0;
        }
        // The controls are read before the modal loop is told to end; RunBookletDialog then copies
        // the working values out because cancelled is false.
        ReadValuesFromUI(d);
        d.cancelled = false;
        d.window->quitModal(1);
        return 0;
    }
    if (command == kCancelCommand) {
        d.window->quitModal(2);
        return 0;
    }
    if (command == kHelpCommand) {
        DisplayHelp(d.params->bundle, kHelpPage, nullptr);
        return 0;
    }
    return toolkit::kEventNotHandledErr;
}

// A null ticket, or an item that is not an array, counts as empty.
bool NonEmptyArray(const printing::Ticket* ticket, const char* key)
{
    const auto* a = ticket ? plist::As<plist::Array>(ticket->getItem(key)) : nullptr;
    return a && a->count() > 0;
}

// Sets up what gutter and creep have in common: label, range text with its two limits, the tie
// between arrows and field, and the picture. The limits are for display only; the caller sets the
// arrows' real range beforehand.
void InitializeSpin(BookletCreationContext& d, bundle::Bundle* bundle, int32_t labelID, const char* labelKey,
                    int32_t rangeID, const char* rangeKey, const FormatArgument& low, const FormatArgument& high,
                    View* arrows, int32_t pictureID, const char* picture)
{
    SetLocalizedStaticText(bundle, labelKey, Find(d.window, labelID));
    SetLocalizedStaticText(bundle, rangeKey, Find(d.window, rangeID), low, high);
    if (arrows)
        CreateSpinControl(arrows);
    if (View* v = Find(d.window, pictureID)) {
        SetPictureName(v, picture);
        InitializeIcon(v);
    }
}

// Prepares the window in a fixed order: find the views, set the texts, apply the ticket's
// restrictions, fill the size menu, set the spin ranges, and only then write the values, which
// depend on the menu and the ranges.
void InitializeUI(BookletCreationContext& d, int32_t mode)
{
    bundle::Bundle* bundle = d.params->bundle;
    toolkit::Window* w = d.window;
    d.mode = mode;
    d.foldNone = Find(w, kFoldNoneID);
    d.fold = Find(w, kFoldID);
    d.foldStaple = Find(w, kFoldStapleID);
    d.layoutNone = Find(w, kLayoutNoneID);
    d.layoutOn = Find(w, kLayoutOnID);
    d.drawOutlines = Find(w, kDrawOutlinesID);
    d.newSize = Find(w, kNewSizeID);
    d.gutterField = Find(w, kGutterFieldID);
    d.gutterArrows = Find(w, kGutterArrowsID);
    d.gutterUnits = Find(w, kGutterUnitsID);
    d.creepField = Find(w, kCreepFieldID);
    d.creepArrows = Find(w, kCreepArrowsID);
    d.creepUnits = Find(w, kCreepUnitsID);
    d.picture = Find(w, kBookletPictureID);

    SetLocalizedStaticText(bundle, "Booklet Finishing:", Find(w, kFinishingLabelID));
    SetLocalizedControlTitle(bundle, "None", d.foldNone);
    SetLocalizedControlTitle(bundle, "Booklet Fold", d.fold);
    SetLocalizedControlTitle(bundle, "Booklet Fold and Staple", d.foldStaple);
    SetLocalizedStaticText(bundle, "Booklet Layout:", Find(w, kLayoutLabelID));
    SetLocalizedControlTitle(bundle, "None", d.layoutNone);
    SetLocalizedControlTitle(bundle, "Booklet Layout", d.layoutOn);
    SetLocalizedControlTitle(bundle, "Draw Outlines", d.drawOutlines);
    SetLocalizedStaticText(bundle, "Fit to New Size Label", Find(w, kNewSizeLabelID));

    OSStatus status = 0;
    printing::Ticket* ticket = nullptr;
    // Without a session or a print settings ticket the pointer stays null; the dialog then opens
    // without restrictions and with a default stock.
    if (PMPrintSession session = GetCurrentPrintSession())
        if (GetTicketFromSession(session, printing::kPrintSettingsTicketName, &ticket) != 0)
            ticket = nullptr;
    (void)status;
    // Inserts and exceptions cannot be placed in an imposed booklet.
    const bool restricted =
        NonEmptyArray(ticket, kSpecialPagesInsertListKey) || NonEmptyArray(ticket, kSpecialPagesExceptionListKey);
    // The two "None" buttons stay enabled. WriteValuesToUI does not touch the enabled state of
    // these three views, so the restriction holds for as long as the dialog is open.
    for (View* v : {d.layoutOn, d.fold, d.foldStaple})
        SetEnabled(v, !restricted);

    const auto* stored = ticket ? plist::As<plist::Dictionary>(ticket->getItem(kJobLevelStockKey)) : nullptr;
    // The size menu always gets a stock to work on: one built from the ticket's job-level
    // dictionary, or a default one.
    d.sizeStock = stored ? std::make_unique<Stock>(stored) : std::make_unique<Stock>();
    d.sizeData.bundle = bundle;
    d.sizeData.stock = d.sizeStock.get();
    d.sizeData.dialogMode = kDialogModeEdit;
    d.sizeData.context = kJobContextException;
    if (d.newSize && InitializeStockSizeMenuButton(d.newSize, &d.sizeData) == 0) {
        d.sizeReady = true;
        if (auto* popup = toolkit::AsKind<toolkit::MenuControl>(d.newSize))
            if (toolkit::Menu* menu = popup->menu()) {
                // Items are numbered from 1. The first one is renamed to "Off", the choice for not
                // fitting to a new size.
                if (menu->count() > 0)
                    menu->setItemText(1, CopyLocalizedString(bundle, "Off"), "Off");
                // Taken after the menu is filled, so that the popup's range covers its items.
                d.newSize->setMaximum(menu->count());
            }
    }

    // The ranges the labels show are the ones the spin controls keep.
    if (d.gutterArrows) {
        // The range must be set before WriteValuesToUI runs, because SetSpinControlValue refuses a
        // value the arrows would clamp.
        d.gutterArrows->setMinimum(kBookletGutterMinimum);
        d.gutterArrows->setMaximum(kBookletGutterMaximum);
    }
    if (d.creepArrows) {
        d.creepArrows->setMinimum(kBookletCreepMinimum);
        d.creepArrows->setMaximum(kBookletCreepMaximum);
    }
    InitializeSpin(d, bundle, kGutterLabelID, "Gutter Label", kGutterRangeID, "Gutter Range Label",
                   kBookletGutterMinimum, kBookletGutterMaximum, d.gutterArrows, kGutterPictureID,
                   "BookletCreation_Gutter.gif");
    // Creep is kept in tenths, so its limits are formatted with one decimal place: 100 is shown as
    // 10.0 in an English locale. The gutter limits are whole points and go in as plain numbers.
    InitializeSpin(d, bundle, kCreepLabelID, "Creep Label", kCreepRangeID, "Creep Range Label",
                   CreateLocalizedCFStringFromNumberWithDecimals(kBookletCreepMinimum, 1),
                   CreateLocalizedCFStringFromNumberWithDecimals(kBookletCreepMaximum, 1), d.creepArrows,
                   kCreepPictureID, "BookletCreation_Creep.gif");
    if (d.picture)
        InitializeIcon(d.picture);
    SetLocalizedControlTitle(bundle, "OK Command", Find(w, kOKID));
    SetLocalizedControlTitle(bundle, "Cancel Command", Find(w, kCancelID));
    WriteValuesToUI(d);
}

// Runs one dialog from loading the window to handing back the result. Returns -50 for missing
// parameters or bundle, the status of a failed load or modal run, -1 on cancel, and 0 once the
// edited values are copied to the caller.
int32_t RunBookletDialog(BookletCreationParams* params, const char* windowName, const char* titleKey, int32_t mode)
{
    if (!params || !params->bundle)
        return -50;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    int32_t status = toolkit::CreateWindowFromDescription(*params->bundle, kDescription, windowName, &window, &error);
    if (status != 0) {
        diagnostics::Report("Booklet dialog: %s", error.c_str());
        return status;
    }
    SetLocalizedWindowTitle(params->bundle, titleKey, window.get());

    // All editing happens on this copy, so cancelling or a failed run leaves the caller's
    // parameters unchanged.
    BookletCreationParams working = *params;
    BookletCreationContext d;
    d.params = &working;
    d.window = window.get();
    InitializeUI(d, mode);

    toolkit::EventHandlerRef handler;
    // The handler captures the context by reference and needs its view pointers, so it is
    // installed after InitializeUI.
    toolkit::InstallEventHandler(
        window.get(),
        {{toolkit::kEventClassControl, toolkit::kEventControlHit},
         {toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
        [&d](toolkit::Event& event) { return BookletCreationEventHandler(d, event); }, &handler);
    int32_t result = 2;
    status = window->runModal(&result);
    // Removed before the context goes out of scope: it is declared after the window and so
    // destroyed first, and a handler left on the window would refer to a dead object.
    toolkit::RemoveEventHandler(handler);
    // Done ahead of the returns below, so the size menu is finalized on failure and cancel too.
    if (d.sizeReady)
        FinalizeStockSizeMenuButton(&d.sizeData);
    if (status != 0)
        return status;
    // The outcome is taken from this flag, not from the number passed to quitModal.
    if (d.cancelled)
        return -1;
    *params = working;
    return 0;
}

} // namespace

// Outlines matter only with the layout on: fold 43, layout 1 and outlines 2 give
// "BookletCreation_Booklet-Fold-Outlines.gif", while layout 2 gives "BookletCreation_Fold.gif"
// with or without outlines. The result is a string literal, so the caller does not free it.
const char* BookletCreationPictureName(int32_t fold, int32_t layout, int32_t drawOutlines)
{
    const bool on = layout == 1;
    const bool outlines = drawOutlines == 2;
    if (fold == 43)
        return !on        ? "BookletCreation_Fold.gif"
               : outlines ? "BookletCreation_Booklet-Fold-Outlines.gif"
                          : "BookletCreation_Booklet-Fold.gif";
    if (fold == 53)
        return !on        ? "BookletCreation_Fold-Staple.gif"
               : outlines ? "BookletCreation_Booklet-Fold-Staple-Outlines.gif"
                          : "BookletCreation_Booklet-Fold-Staple.gif";
    // Reached for any fold other than 43 and 53, in line with WriteValuesToUI, which shows such a
    // value as no fold.
    return !on        ? "BookletCreation_None.gif"
           : outlines ? "BookletCreation_Booklet-Outlines.gif"
                      : "BookletCreation_Booklet.gif";
}

int32_t RunModalBookletCreationDialog(BookletCreationParams* params)
{
    return RunBookletDialog(params, "BookletCreation", "Booklet Creation", 1);
}

int32_t RunModalBookletOptionsDialog(BookletCreationParams* params)
{
    // One of the three features is enough to choose the window with the finishing choices.
    const bool finisher = getInstalledFeature("BookletFoldKey") || getInstalledFeature("BiFoldMultiple") ||
                          getInstalledFeature("BiFoldStapleMultiple");
    return RunBookletDialog(params, finisher ? "BookletFinishingOptions" : "BookletOptions", "Booklet Options Title",
                            2);
}

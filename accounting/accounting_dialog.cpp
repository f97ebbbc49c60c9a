#include "accounting/accounting_dialog.h"
#include "platform/system/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "accounting/accounting_maps.h"
#include "accounting/accounting_pane.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"

using toolkit::AsKind;
using toolkit::Event;
using toolkit::View;

namespace {

View* Find(toolkit::Window& window, int32_t id)
{
    return window.findView({kAccountingSignature, id});
}

void Enable(View* v, bool enabled)
{
    if (v)
        v->setEnabled(enabled);
}

// A view that is not a text field counts as holding nothing, just like an empty field.
bool HoldsText(const View* v)
{
    const auto* field = AsKind<toolkit::TextField>(v);
    return field && field->length() > 0;
}

// Leaves one byte of the identifier buffer for the terminating zero. The clamp runs on the signed
// value, so a gMaxChars of -1 gives 0 rather than wrapping to a huge size_t.
size_t TakenBytes()
{
    return static_cast<size_t>(std::clamp<int32_t>(gMaxChars, 0, int32_t(kIdentifierBufferSize - 1)));
}

// Puts the initial text into a dialog field: the pane's default field when
// it holds text, else the stored default code. Nothing longer than what the
// dialog sends is shown, so what the user confirms is what goes out.
bool FillIdentifierField(View* dialogField, View* paneField, const char* storedDefault)
{
    auto* field = AsKind<toolkit::TextField>(dialogField);
    if (!field)
        return false;
    // The pane's field pointers stay null until InitializeWindow has filled them; the stored code
    // is used until then.
    const auto* pane = AsKind<toolkit::TextField>(paneField);
    const bool fromPane = pane && pane->length() > 0;
    const std::string text = fromPane ? pane->text() : std::string(storedDefault);
    field->setText(IdentifierPrefix(text, TakenBytes()));
    // The caller uses this to decide whether OK may be enabled before the user has typed.
    return fromPane;
}

// A button that is hidden, disabled or absent from the current window cannot be triggered by a
// command either.
bool IsUsable(const View* v)
{
    return v && v->isVisibleInWindow() && v->isEnabledInWindow();
}

// Ends the modal loop only; RunCheckWindow hides the window and clears the pointers once runModal
// returns.
void Quit(AccountingContext* context, int32_t result)
{
    if (context->dialogWindow)
        context->dialogWindow->quitModal(result);
}

// Runs a window of the check modally with the dialog's handler; the status
// of the modal loop. The window is the context's dialog window meanwhile.
int32_t RunCheckWindow(AccountingContext* context, toolkit::Window& window)
{
    // Scoped to this call, so the handler goes away while the caller still owns the window.
    toolkit::ScopedEventHandler handler;
    handler.install(&window,
                    {{toolkit::kEventClassControl, toolkit::kEventControlHit},
                     {toolkit::kEventClassCommand, toolkit::kEventCommandProcess},
                     {toolkit::kEventClassKeyboard, toolkit::kEventRawKeyUp},
                     {toolkit::kEventClassWindow, toolkit::kEventWindowClose}},
                    [context](Event& e) { return AccountingDialogEventHandler(e, context); });
    // Has to be set before the loop starts: AccountingDialogEventHandler ignores events while it
    // is null, and AccountingPrintCheck takes a non-null value as a sign that a check is already
    // running.
    context->dialogWindow = &window;
    int32_t result = 0;
    // The modal result is not looked at; the answer is in `cancelled`, which the event handler
    // sets before it quits the loop.
    const int32_t status = window.runModal(&result);
    window.hide();
    context->dialogWindow = nullptr;
    // The caller frees the window soon after this, and both the key filter and the event handler
    // compare against or use these pointers.
    context->dialog = {};
    // A loop that ended without an answer stops the print like Cancel.
    if (status != 0)
        context->cancelled = 1;
    return status;
}

int32_t LoadCheckWindow(AccountingContext* context, const char* name, std::unique_ptr<toolkit::Window>* out)
{
    if (!context->bundle)
        return toolkit::kFileNotFoundErr;
    std::string error;
    const int32_t status =
        toolkit::CreateWindowFromDescription(*context->bundle, kAccountingDescription, name, out, &error);
    if (status != 0)
        diagnostics::Report("OndakAccounting: window \"%s\" cannot be loaded: %s", name, error.c_str());
    return status;
}

// Default codes: present ones go with the job, missing ones stop it.
int32_t CheckDefaultCodes(AccountingContext* context)
{
    bool missing = false;
    // Tests one code and brings the stored copy up to date. Without a text field the stored code
    // decides. With a field, its text decides, so a field the user has emptied counts as missing
    // even when the stored code is not empty.
    auto take = [&missing](View* field, char* stored) {
        if (!AsKind<toolkit::TextField>(field)) {
            missing = missing || stored[0] == '\0';
            return;
        }
        if (!HoldsText(field)) {
            missing = true;
            return;
        }
        ReadIdentifierField(field, stored);
    };
    take(context->controls.defaultUserField, context->defaultUserID);
    // The default group needs no account code, so an empty account field does not stop the job in
    // that case.
    if (context->accountType != kAccountTypeDefaultGroup)
        take(context->controls.defaultAccountField, context->defaultAccountID);

    // The job's codes are written only after both tests, so a missing account code does not leave
    // a new user code in the job's record.
    if (!missing) {
        CopyIdentifier(context->userID, kIdentifierBufferSize, context->defaultUserID);
        if (context->accountType != kAccountTypeDefaultGroup)
            CopyIdentifier(context->accountID, kIdentifierBufferSize, context->defaultAccountID);
        // "Not handled" is the answer that lets the print command carry on to its usual handler.
        return toolkit::kEventNotHandledErr;
    }

    std::unique_ptr<toolkit::Window> alert;
    if (const int32_t status = LoadCheckWindow(context, kAccountingAlertWindow, &alert); status != 0)
        return status;
    if (View* picture = Find(*alert, kAlertPictureID)) {
        // A picture name already on the view wins; the error icon is only the fallback.
        if (PictureName(picture).empty())
            SetPictureName(picture, kErrorPicture);
        EnsurePictureImporter(context);
        toolkit::InstallEventHandler(picture, {{toolkit::kEventClassControl, toolkit::kEventControlDraw}},
                                     AccountingDrawEventHandler, context);
    }
    // The status can be dropped here: the alert's button, its close box and a failed loop each set
    // `cancelled`.
    RunCheckWindow(context, *alert);
    return 0;
}

} // namespace

// Device accounting with the auxiliary interface gives "FDI Ledgrin", network accounting with it
// gives "FDI". A null context gives "Accounting".
const char* AccountingPromptWindowName(const AccountingContext* context)
{
    const bool device = context && context->accountingSystem == kAccountingDevice;
    if (context && context->auxiliaryInterface)
        return device ? kFDILedgrinPromptWindow : kFDIPromptWindow;
    return device ? kLedgrinPromptWindow : kAccountingPromptWindow;
}

// Recomputes the state from the context and the field contents, so it can run after any event. It
// works on context->dialog, which must be filled first; controls the loaded window lacks are null
// and skipped.
void setAccountingPromptControls(AccountingContext* context)
{
    if (!context)
        return;
    AccountingDialogControls& d = context->dialog;
    // enterAtDevice can still be 1 from earlier, so it counts only while the auxiliary interface
    // is on.
    const bool atDevice = context->auxiliaryInterface && context->enterAtDevice;
    if (context->accountingSystem == kAccountingDevice) {
        if (d.enterAtDeviceRadio)
            d.enterAtDeviceRadio->setValue(atDevice ? 1 : 0);
        if (d.enterNowRadio)
            d.enterNowRadio->setValue(atDevice ? 0 : 1);
        // The group keeps a value of its own besides those of its buttons: 1 for entering at the
        // device, 2 for entering now. Both are set so that they agree.
        if (auto* group = AsKind<toolkit::RadioGroup>(d.enterNowRadio ? d.enterNowRadio->parent() : nullptr))
            group->setValue(atDevice ? 1 : 2);
        Enable(d.auxInfoNote, atDevice);
        Enable(d.userLabel, !atDevice);
        Enable(d.userField, !atDevice);
        const bool accountID = !atDevice && context->accountType != kAccountTypeDefaultGroup;
        Enable(d.accountLabel, accountID);
        Enable(d.accountField, accountID);
        Enable(d.typeLabel, !atDevice);
        Enable(d.typePopup, !atDevice);
        if (atDevice)
            Enable(d.okButton, true);
    }
    // No code is typed in this case, so empty fields must not hold back OK.
    if (atDevice) {
        Enable(d.okButton, true);
        return;
    }
    bool complete = HoldsText(d.userField);
    // Network accounting needs both codes whatever the account type. Device accounting with type 1
    // needs the user code alone: "42" with an empty account enables OK, while type 2 or 3 keeps it
    // disabled until the account field has text.
    const bool needsAccount =
        context->accountingSystem == kAccountingNetwork ||
        (context->accountingSystem == kAccountingDevice &&
         (context->accountType == kAccountTypeGeneral || context->accountType == kAccountTypeGroup));
    if (needsAccount)
        complete = complete && HoldsText(d.accountField);
    Enable(d.okButton, complete);
}

int32_t AccountingDialogEventHandler(Event& event, void* userData)
{
    auto* context = static_cast<AccountingContext*>(userData);
    // The same handler serves the dialog and the alert; outside RunCheckWindow there is no window
    // to act on.
    if (!context || !context->dialogWindow)
        return toolkit::kEventNotHandledErr;
    AccountingDialogControls& d = context->dialog;

    // By key-up the field already holds the typed character, so OK follows the new text. The event
    // is passed on because it is only observed here.
    if (event.is(toolkit::kEventClassKeyboard, toolkit::kEventRawKeyUp)) {
        setAccountingPromptControls(context);
        return toolkit::kEventNotHandledErr;
    }
    if (event.is(toolkit::kEventClassWindow, toolkit::kEventWindowClose)) {
        context->cancelled = 1;
        Quit(context, toolkit::kModalResultCancel);
        return toolkit::kNoErr;
    }

    int32_t id = 0;
    if (event.is(toolkit::kEventClassControl, toolkit::kEventControlHit)) {
        // View IDs are small numbers that are unique only together with the signature, so views
        // with another signature are left alone.
        if (!event.view || event.view->viewID().signature != kAccountingSignature)
            return toolkit::kEventNotHandledErr;
        id = event.view->viewID().id;
    } else if (event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess)) {
        // Commands that come without a click (keys, menus) act as their
        // button would, and only when that button could be clicked.
        View* alertButton = Find(*context->dialogWindow, kAlertButtonID);
        // While the alert runs, context->dialog is empty and d.okButton is null, so the OK command
        // falls through to the alert's button.
        if (event.command.id == kOKCommand && IsUsable(d.okButton))
            id = kDialogOKButtonID;
        else if (event.command.id == kOKCommand && IsUsable(alertButton))
            id = kAlertButtonID;
        else if (event.command.id == kCancelCommand && IsUsable(d.cancelButton))
            id = kDialogCancelButtonID;
        else if (event.command.id == kHelpCommand)
            return ShowAccountingHelp(context);
        else if (event.command.id == kOKCommand || event.command.id == kCancelCommand)
            return toolkit::kNoErr; // its button is disabled: nothing happens
        else
            return toolkit::kEventNotHandledErr;
    } else {
        return toolkit::kEventNotHandledErr;
    }

    switch (id) {
    case kDialogOKButtonID:
        context->cancelled = 0;
        Quit(context, toolkit::kModalResultOK);
        return toolkit::kNoErr;
    case kDialogCancelButtonID:
        context->cancelled = 1;
        Quit(context, toolkit::kModalResultCancel);
        return toolkit::kNoErr;
    // The alert has nothing to confirm, only missing codes to report, so its button stops the job
    // although the loop ends with the OK result.
    case kAlertButtonID:
        context->cancelled = 1;
        Quit(context, toolkit::kModalResultOK);
        return toolkit::kNoErr;
    case kTypePopupID: {
        // A value outside 1 to 3 leaves the account type as it was.
        const int32_t value = GetPopupButtonTicketValue(d.typePopup);
        if (value >= kAccountTypeDefaultGroup && value <= kAccountTypeGroup)
            context->accountType = value;
        setAccountingPromptControls(context);
        return toolkit::kNoErr;
    }
    case kEnterAtDeviceRadioID:
        context->enterAtDevice = 1;
        setAccountingPromptControls(context);
        return toolkit::kNoErr;
    case kEnterNowRadioID:
        context->enterAtDevice = 0;
        setAccountingPromptControls(context);
        return toolkit::kNoErr;
    default:
        return toolkit::kEventNotHandledErr;
    }
}

int32_t RunModalAccountingDialog(AccountingContext* context)
{
    if (!context)
        return kPMInvalidPDEContext;
    // The auxiliary interface brings up the dialog even when prompting is off, because the user
    // must be able to choose between entering at the device and entering now.
    if (!context->promptForEveryJob && !context->auxiliaryInterface)
        return CheckDefaultCodes(context);

    std::unique_ptr<toolkit::Window> window;
    if (const int32_t status = LoadCheckWindow(context, AccountingPromptWindowName(context), &window); status != 0)
        return status;
    SetLocalizedWindowTitle(context->bundle, "Accounting", window.get());

    AccountingDialogControls d;
    d.userLabel = Find(*window, kUserLabelID);
    d.userField = Find(*window, kUserFieldID);
    d.accountLabel = Find(*window, kAccountLabelID);
    d.accountField = Find(*window, kAccountFieldID);
    d.typeLabel = Find(*window, kTypeLabelID);
    d.typePopup = Find(*window, kTypePopupID);
    d.enterAtDeviceRadio = Find(*window, kEnterAtDeviceRadioID);
    d.enterNowRadio = Find(*window, kEnterNowRadioID);
    d.auxInfoNote = Find(*window, kAuxInfoNoteID);
    d.okButton = Find(*window, kDialogOKButtonID);
    d.cancelButton = Find(*window, kDialogCancelButtonID);

    if (auto* f = AsKind<toolkit::TextField>(d.userField))
        f->setPassword(context->maskUserID != 0);
    if (auto* f = AsKind<toolkit::TextField>(d.accountField))
        f->setPassword(context->maskAccountID != 0);
    const bool userFromPane =
        FillIdentifierField(d.userField, context->controls.defaultUserField, context->defaultUserID);
    const bool accountFromPane =
        FillIdentifierField(d.accountField, context->controls.defaultAccountField, context->defaultAccountID);
    if (d.typePopup) {
        // The rows go in first, so that there is a row to select for the record's account type.
        PopulatePopupButtonFromMap(context->bundle, d.typePopup, AccountingTypeMap, 0, 0);
        SetPopupButtonToTicketValue(d.typePopup, context->accountType);
    }
    InstallAccountKeyFilter(d.userField);
    InstallAccountKeyFilter(d.accountField);
    // Must come before setAccountingPromptControls and the modal loop, which reach the controls
    // through the context. The key filter also recognizes the dialog's fields by these pointers
    // and applies the shorter limit to them.
    context->dialog = d;

    const bool device = context->accountingSystem == kAccountingDevice;
    if (context->auxiliaryInterface && device)
        setAccountingPromptControls(context);
    if (device) {
        Enable(d.accountField, false);
        Enable(d.accountLabel, false);
    }
    // Where codes are to be typed, OK starts disabled. The next key-up or a change of type or
    // radio button applies the full rule.
    if (!context->auxiliaryInterface || (device && !context->enterAtDevice)) {
        if (d.userField)
            window->setFocus(d.userField);
        Enable(d.okButton, false);
    }
    // Both texts came from the pane's fields, so the dialog can be confirmed without typing.
    if (userFromPane && accountFromPane)
        Enable(d.okButton, true);

    const int32_t status = RunCheckWindow(context, *window);
    if (status != 0)
        return status;
    if (!context->cancelled) {
        // Entering at the printer only counts with the auxiliary interface;
        // a stale flag must not throw away the codes just typed.
        if (context->auxiliaryInterface && context->enterAtDevice) {
            // The codes are entered at the printer, so the record is switched to no accounting and
            // no codes are copied. AccountingPrintCheck does nothing while the system has this
            // value.
            context->accountingSystem = kAccountingNone;
        } else {
            // context->dialog is empty by now, but the local copy still points into the window,
            // which lives until this function returns.
            const auto* user = AsKind<toolkit::TextField>(d.userField);
            const auto* account = AsKind<toolkit::TextField>(d.accountField);
            CopyIdentifier(context->userID, kIdentifierBufferSize, user ? user->text() : std::string(), TakenBytes());
            CopyIdentifier(context->accountID, kIdentifierBufferSize, account ? account->text() : std::string(),
                           TakenBytes());
        }
        return toolkit::kEventNotHandledErr;
    }

    // Reached only when the user cancelled; a failed loop has returned its status above without
    // this message.
    toolkit::AlertSpec stop;
    stop.type = toolkit::AlertType::Stop;
    stop.title = AccountingLocalizedString(context, "Cancel Alert");
    stop.titleKey = "Cancel Alert";
    stop.buttons = {{AccountingLocalizedString(context, "OK Command"), "OK Command"}};
    stop.cancelButton = 1;
    toolkit::RunAlert(stop, nullptr);
    return 0;
}

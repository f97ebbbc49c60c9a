#include "accounting/accounting_pane.h"
#include "platform/system/diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "accounting/accounting_dialog.h"
#include "accounting/accounting_maps.h"
#include "platform/toolkit/application.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/system_version.h"
#include "platform/system/utf.h"

using toolkit::AsKind;
using toolkit::Event;
using toolkit::View;

namespace {

// A control the layout lacks comes back as null, and the small helpers below skip null views.
View* Find(View* content, int32_t id)
{
    return content ? content->findView({kAccountingSignature, id}) : nullptr;
}

void Show(View* v, bool visible)
{
    if (v)
        v->setVisible(visible);
}

void Enable(View* v, bool enabled)
{
    if (v)
        v->setEnabled(enabled);
}

void Check(View* v, bool on)
{
    if (v)
        v->setValue(on ? 1 : 0);
}

// Rounds each edge to a whole number and limits it to 16 bits. A frame at x 20, y 40.6, 100 wide
// and 16 high becomes top 41, left 20, bottom 57, right 120.
SavedFrame ToSaved(const toolkit::Rect& r)
{
    auto clamp16 = [](float f) {
        const long v = std::lround(f);
        return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
    };
    return {clamp16(r.top()), clamp16(r.left()), clamp16(r.bottom()), clamp16(r.right())};
}

// Turns edges back into origin and size: top 41, left 20, bottom 57, right 120 gives x 20, y 41,
// width 100, height 16.
toolkit::Rect FromSaved(const SavedFrame& s)
{
    return {float(s.left), float(s.top), float(s.right - s.left), float(s.bottom - s.top)};
}

// The default account ID label and field take the place of the account type
// label and popup for network accounting; their home frames are kept.
void MoveAccountIDUp(AccountingContext* context)
{
    AccountingPaneControls& c = context->controls;
    // All four views are needed to work out the new places; if one is missing, nothing moves.
    if (!c.defaultAccountLabel || !c.defaultAccountField || !c.defaultTypeLabel || !c.defaultTypePopup)
        return;
    // Saved once only. setControls runs after nearly every hit, and a second save would record the
    // moved frames as the home position.
    if (context->savedAccountLabelFrame.isEmpty() && context->savedAccountFieldFrame.isEmpty()) {
        context->savedAccountLabelFrame = ToSaved(c.defaultAccountLabel->frame());
        context->savedAccountFieldFrame = ToSaved(c.defaultAccountField->frame());
    }
    const toolkit::Rect label = c.defaultAccountLabel->frame();
    const toolkit::Rect field = c.defaultAccountField->frame();
    const toolkit::Rect typeLabel = c.defaultTypeLabel->frame();
    const toolkit::Rect typePopup = c.defaultTypePopup->frame();
    const toolkit::Rect newLabel{typeLabel.x, typeLabel.y, label.width, label.height};
    // The field lines up with the type popup horizontally but sits 8 units below the moved label.
    // With the type label at y 100 and an account label 16 high, the field starts at y 124.
    const toolkit::Rect newField{typePopup.x, newLabel.bottom() + 8, field.width, field.height};
    if (!(c.defaultAccountLabel->frame() == newLabel))
        c.defaultAccountLabel->setFrame(newLabel);
    if (!(c.defaultAccountField->frame() == newField))
        c.defaultAccountField->setFrame(newField);
}

// An empty saved frame means the view was never moved, so it stays where it is. The saved frames
// are kept, ready for the next change of system.
void RestoreAccountIDFrames(AccountingContext* context)
{
    AccountingPaneControls& c = context->controls;
    if (c.defaultAccountLabel && !context->savedAccountLabelFrame.isEmpty())
        c.defaultAccountLabel->setFrame(FromSaved(context->savedAccountLabelFrame));
    if (c.defaultAccountField && !context->savedAccountFieldFrame.isEmpty())
        c.defaultAccountField->setFrame(FromSaved(context->savedAccountFieldFrame));
}

// Puts the record's stored codes back into the fields, replacing whatever text they show.
void ShowDefaultIDs(AccountingContext* context)
{
    if (auto* f = AsKind<toolkit::TextField>(context->controls.defaultUserField))
        f->setText(context->defaultUserID);
    if (auto* f = AsKind<toolkit::TextField>(context->controls.defaultAccountField))
        f->setText(context->defaultAccountID);
}

// Apart from the editing keys, only ASCII letters, digits and the listed marks pass. Each of these
// takes one byte in UTF-8, so a limit in characters is also a limit in bytes for typed text.
bool IsAcceptedKey(char16_t key)
{
    if ((key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z') || (key >= u'0' && key <= u'9'))
        return true;
    static constexpr char16_t kMarks[] = u" !#$%&'()*-./:=@\\^_~";
    for (const char16_t* m = kMarks; *m; ++m)
        if (key == *m)
            return true;
    return key == toolkit::kKeyBackspace || key == toolkit::kKeyDelete || key == toolkit::kKeyTab ||
           key == toolkit::kKeyLeftArrow || key == toolkit::kKeyRightArrow;
}

// These keys never lengthen the text, so they must keep working in a field that is already full.
bool IsEditingKey(char16_t key)
{
    return key == toolkit::kKeyBackspace || key == toolkit::kKeyDelete || key == toolkit::kKeyLeftArrow ||
           key == toolkit::kKeyRightArrow;
}

// The null test on `control` matters: dialog pointers are null while no dialog runs, and a null
// control would otherwise match them.
bool IsDialogIdentifierField(const View* control)
{
    return gContext && control && (control == gContext->dialog.userField || control == gContext->dialog.accountField);
}

} // namespace

// ---- pictures --------------------------------------------------------------------

void EnsurePictureImporter(AccountingContext* context)
{
    if (context && !context->pictures && context->bundle)
        context->pictures = CreateImageLoader(context->bundle->resourcesPath());
}

// Stores the UTF-16 units without a terminator; the length of the property gives the length of the
// name. "Accounting-On.gif" has 17 characters and takes 34 bytes. The view is marked for redrawing
// because its draw handler reads the name at that time.
void SetPictureName(View* view, const std::string& fileName)
{
    if (!view)
        return;
    const std::u16string name = toolkit::Utf8ToUtf16(fileName);
    view->setProperty(kPictureCreator, kPictureTag, name.data(), name.size() * sizeof(char16_t));
    view->setNeedsDisplay();
}

// Returns an empty string when no name was set, which the missing-codes alert uses to choose its
// fallback icon.
std::string PictureName(const View* view)
{
    if (!view)
        return {};
    const std::vector<uint8_t>* bytes = view->propertyBytes(kPictureCreator, kPictureTag);
    if (!bytes)
        return {};
    // The division drops an odd last byte, and copying avoids reading 16-bit units from a byte
    // buffer that may not be aligned for them.
    std::u16string name(bytes->size() / sizeof(char16_t), u'\0');
    std::memcpy(name.data(), bytes->data(), name.size() * sizeof(char16_t));
    return toolkit::Utf16ToUtf8(name);
}

// Looks up the name on every draw, so one handler serves both the pane's picture and the alert's
// icon.
int32_t AccountingDrawEventHandler(Event& event, void* userData)
{
    auto* context = static_cast<AccountingContext*>(userData);
    View* view = event.view;
    if (!context || !view || !event.is(toolkit::kEventClassControl, toolkit::kEventControlDraw))
        return toolkit::kEventNotHandledErr;
    EnsurePictureImporter(context);
    DrawImage(PictureName(view).c_str(), view, false);
    return toolkit::kNoErr;
}

// ---- building the pane -----------------------------------------------------------

int32_t InitializeWindow(AccountingContext* context)
{
    if (!context || !context->pane || !context->bundle)
        return toolkit::kParamErr;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    int32_t status = toolkit::CreateWindowFromDescription(*context->bundle, kAccountingDescription,
                                                          kAccountingPaneWindow, &window, &error);
    if (status != 0) {
        diagnostics::Report("OndakAccounting: the pane cannot be loaded: %s", error.c_str());
        return status;
    }
    View* content = window->findView({kAccountingSignature, kPaneViewID});
    if (!content) {
        diagnostics::Report("OndakAccounting: the pane's layout has no view 'OAct' %d", kPaneViewID);
        return toolkit::kViewNotFoundErr;
    }
    toolkit::ViewPtr owned = content->removeFromParent();
    const toolkit::Rect parent = context->pane->bounds();
    const toolkit::Rect frame = owned->frame();
    owned->setFrame({std::floor((parent.width - frame.width) / 2), std::floor((parent.height - frame.height) / 2),
                     frame.width, frame.height});
    context->pane->addSubview(std::move(owned));

    AccountingPaneControls& c = context->controls;
    c.content = content;
    c.systemLabel = Find(content, kSystemLabelID);
    c.systemPopup = Find(content, kSystemPopupID);
    c.picture = Find(content, kPictureID);
    c.noAccountingText = Find(content, kNoAccountingTextID);
    c.promptCheck = Find(content, kPromptCheckID);
    c.maskUserCheck = Find(content, kMaskUserCheckID);
    c.maskAccountCheck = Find(content, kMaskAccountCheckID);
    c.useDefaultsCheck = Find(content, kUseDefaultsCheckID);
    c.defaultUserLabel = Find(content, kDefaultUserLabelID);
    c.defaultUserField = Find(content, kDefaultUserFieldID);
    c.defaultAccountLabel = Find(content, kDefaultAccountLabelID);
    c.defaultAccountField = Find(content, kDefaultAccountFieldID);
    c.defaultTypeLabel = Find(content, kDefaultTypeLabelID);
    c.defaultTypePopup = Find(content, kDefaultTypePopupID);
    c.auxiliaryCheck = Find(content, kAuxiliaryCheckID);

    PopulatePopupButtonFromMap(context->bundle, c.systemPopup, AccountingMap, 0, 0);
    PopulatePopupButtonFromMap(context->bundle, c.defaultTypePopup, AccountingTypeMap, 0, 0);
    SetPopupButtonToTicketValue(c.systemPopup, context->accountingSystem);
    SetPopupButtonToTicketValue(c.defaultTypePopup, context->accountType);
    Check(c.promptCheck, context->promptForEveryJob);
    Check(c.useDefaultsCheck, !context->promptForEveryJob);
    Check(c.maskUserCheck, context->maskUserID);
    Check(c.maskAccountCheck, context->maskAccountID);
    EnsurePictureImporter(context);
    if (c.picture)
        toolkit::InstallEventHandler(c.picture, {{toolkit::kEventClassControl, toolkit::kEventControlDraw}},
                                     AccountingDrawEventHandler, context);
    return 0;
}

// ---- enabling ----------------------------------------------------------------------

void setControls(AccountingContext* context)
{
    if (!context)
        return;
    AccountingPaneControls& c = context->controls;
    const int32_t system = context->accountingSystem;
    const bool accounting = system == kAccountingDevice || system == kAccountingNetwork;

    SetPictureName(c.picture, system == kAccountingNone ? kAccountingOffPicture : kAccountingOnPicture);

    // Without accounting only the system label, its popup, the picture and the explaining text
    // remain. The early return leaves gMaxChars at its last value.
    if (!accounting) {
        for (View* v : {c.promptCheck, c.useDefaultsCheck, c.defaultUserLabel, c.defaultUserField,
                        c.defaultAccountLabel, c.defaultAccountField, c.maskUserCheck, c.maskAccountCheck,
                        c.defaultTypeLabel, c.defaultTypePopup, c.auxiliaryCheck})
            Show(v, false);
        Show(c.noAccountingText, true);
        return;
    }

    for (View* v : {c.promptCheck, c.useDefaultsCheck, c.defaultUserLabel, c.defaultUserField, c.defaultAccountLabel,
                    c.defaultAccountField, c.maskUserCheck, c.maskAccountCheck})
        Show(v, true);
    Show(c.noAccountingText, false);

    // Network accounting has no account types, so the account ID moves into the space they leave.
    // The limit set here governs both what the dialog's fields accept and what is sent from them.
    if (system == kAccountingNetwork) {
        Show(c.defaultTypeLabel, false);
        Show(c.defaultTypePopup, false);
        Show(c.auxiliaryCheck, false);
        MoveAccountIDUp(context);
        gMaxChars = kNetworkMaxChars;
    } else {
        RestoreAccountIDFrames(context);
        Show(c.defaultTypeLabel, true);
        Show(c.defaultTypePopup, true);
        Show(c.auxiliaryCheck, true);
        gMaxChars = kDeviceMaxChars;
    }

    if (context->promptForEveryJob) {
        Check(c.promptCheck, true);
        Check(c.useDefaultsCheck, false);
        for (View* v : {c.defaultUserField, c.defaultUserLabel, c.defaultAccountField, c.defaultAccountLabel})
            Enable(v, false);
        // The type is then chosen in the dialog for each job, so a type picked earlier in the pane
        // is given up and the dialog opens with the default group.
        context->accountType = kAccountTypeDefaultGroup;
        SetPopupButtonToTicketValue(c.defaultTypePopup, context->accountType);
        Enable(c.defaultTypePopup, false);
        Enable(c.defaultTypeLabel, false);
        Check(c.maskUserCheck, context->maskUserID);
        Check(c.maskAccountCheck, context->maskAccountID);
        // Masking affects the dialog's fields, so these boxes are offered when prompting is on.
        Enable(c.maskUserCheck, true);
        Enable(c.maskAccountCheck, true);
    } else {
        Check(c.promptCheck, false);
        Check(c.useDefaultsCheck, true);
        Enable(c.defaultUserField, true);
        Enable(c.defaultUserLabel, true);
        // Only device accounting with the default group does without an account ID; for network
        // accounting the field is editable whatever the stored type is.
        const bool accountID = !(system == kAccountingDevice && context->accountType == kAccountTypeDefaultGroup);
        Enable(c.defaultAccountField, accountID);
        Enable(c.defaultAccountLabel, accountID);
        Enable(c.defaultTypePopup, true);
        Enable(c.defaultTypeLabel, true);
        Enable(c.maskUserCheck, false);
        Enable(c.maskAccountCheck, false);
    }
}

// ---- key filter ----------------------------------------------------------------------

bool accountKeyFilter(View* control, char16_t key)
{
    // Without a record, or with accounting off, the limit stays 0 and only editing keys pass,
    // unless text is selected.
    size_t limit = 0;
    if (gContext) {
        if (gContext->accountingSystem == kAccountingDevice)
            limit = kDeviceKeyLimit;
        else if (gContext->accountingSystem == kAccountingNetwork)
            limit = kNetworkKeyLimit;
    }
    // The accounting dialog keeps no more than it sends with the job, so
    // nothing typed there is dropped without the user seeing it.
    if (IsDialogIdentifierField(control))
        limit = std::min(limit, static_cast<size_t>(std::max(0, gMaxChars)));
    const auto* field = AsKind<toolkit::TextField>(control);
    const size_t length = field ? field->length() : 0;
    const bool selection = field && field->selectionStart() != field->selectionEnd();
    if (length >= limit && !selection && !IsEditingKey(key)) {
        toolkit::Beep();
        return false;
    }
    if (!IsAcceptedKey(key)) {
        toolkit::Beep();
        return false;
    }
    return true;
}

void InstallAccountKeyFilter(View* view)
{
    auto* field = AsKind<toolkit::TextField>(view);
    if (!field)
        return;
    field->setKeyFilter([](View& f, char16_t* key, uint32_t*) {
        return accountKeyFilter(&f, key ? *key : 0) ? toolkit::KeyFilterResult::Pass : toolkit::KeyFilterResult::Block;
    });
    // Characters outside the basic plane come as surrogate pairs, which the
    // field inserts without asking its filter; none of them is accepted.
    toolkit::InstallEventHandler(field, {{toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent}},
                                 [](Event& e) -> int32_t {
                                     // One surrogate refuses the whole event. Returning kNoErr
                                     // marks it as handled, so the field does not insert the text.
                                     for (char16_t u : e.text) {
                                         if (utf::IsSurrogate(u)) {
                                             toolkit::Beep();
                                             return toolkit::kNoErr;
                                         }
                                     }
                                     // Ordinary text goes on to the field, whose key filter then
                                     // judges each key.
                                     return toolkit::kEventNotHandledErr;
                                 });
}

// `buffer` must hold kIdentifierBufferSize bytes, since its size is not passed. When false is
// returned the buffer is unchanged. The text is limited by the buffer here, not by gMaxChars.
bool ReadIdentifierField(View* view, char* buffer)
{
    const auto* field = AsKind<toolkit::TextField>(view);
    if (!field || !buffer)
        return false;
    CopyIdentifier(buffer, kIdentifierBufferSize, field->text());
    return true;
}

// ---- events ----------------------------------------------------------------------------

std::string AccountingLocalizedString(const AccountingContext* context, const char* key)
{
    // A null key gives an empty string, while a missing bundle gives the same marker text a caller
    // can recognize as not found.
    if (!key)
        return {};
    if (!context || !context->bundle)
        return kStringNotFound;
    return CopyLocalizedString(context->bundle, key);
}

int32_t ShowAccountingHelp(AccountingContext* context)
{
    if (!context)
        return kPMInvalidPDEContext;
    // The help page is looked up in the feature plug-in's bundle when one is known, otherwise in
    // this plug-in's own.
    bundle::Bundle* book = context->featureBundle ? context->featureBundle : context->bundle;
    return DisplayHelp(book, kAccountingHelpPage, nullptr);
}

// Shared by both ways of noticing a print. A command that ends in cancelling returns
// kPDEConsumedOKCommand; for a button click the result of the check is returned unchanged, which
// is 0 on cancelling.
int32_t AccountingPrintCheck(AccountingContext* context, bool okCommand)
{
    if (!context || context->accountingSystem == kAccountingNone)
        return toolkit::kEventNotHandledErr;
    // A second confirmation while the check's own dialog runs is not a new job.
    if (context->dialogWindow)
        return 0;
    // Cleared for each attempt, so an earlier cancelled job does not stop this one.
    context->cancelled = 0;
    const int32_t result = RunModalAccountingDialog(context);
    if (okCommand && context->cancelled)
        return kPDEConsumedOKCommand;
    return result;
}

// Handles two jobs: starting the check when the user confirms the print dialog, and applying hits
// on the pane's controls. The confirmation is seen as the OK command on 10.5 or later and as a hit
// on the default button before that, never both, so one confirmation starts one check.
int32_t accountingEventHandler(Event& event, void* userData)
{
    auto* context = static_cast<AccountingContext*>(userData);
    if (!context)
        return toolkit::kEventNotHandledErr;

    if (event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess)) {
        if (event.command.id == kOKCommand && RunningOn105OrLater())
            return AccountingPrintCheck(context, true);
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassControl, toolkit::kEventControlHit) || !event.view)
        return toolkit::kEventNotHandledErr;

    View* hit = event.view;
    if (!RunningOn105OrLater()) {
        View* defaultButton = context->defaultButton;
        // The remembered button may have been destroyed since it was stored, so it is tested first
        // and the window is asked for its current one if needed.
        if (!toolkit::IsLiveView(defaultButton))
            defaultButton = context->window ? context->window->defaultButton() : nullptr;
        if (defaultButton && hit == defaultButton)
            return AccountingPrintCheck(context, false);
    }
    // Placed after the print check on purpose: codes must be checked even if the user never opened
    // the pane, but its controls matter only once it is open.
    if (!context->opened)
        return toolkit::kEventNotHandledErr;

    AccountingPaneControls& c = context->controls;
    if (hit == c.systemPopup) {
        const int32_t value = GetPopupButtonTicketValue(c.systemPopup);
        // An unknown popup value keeps the current system; setControls still runs and redraws from
        // the record.
        if (value == kAccountingNone || value == kAccountingDevice || value == kAccountingNetwork)
            context->accountingSystem = value;
        setControls(context);
    } else if (hit == c.promptCheck) {
        // The box's own value is not read. A hit always selects this choice, so the two boxes
        // behave like radio buttons and clicking a checked one leaves it checked.
        context->promptForEveryJob = 1;
        Check(c.useDefaultsCheck, false);
        setControls(context);
    } else if (hit == c.useDefaultsCheck) {
        context->promptForEveryJob = 0;
        Check(c.promptCheck, false);
        setControls(context);
        // Comes after setControls has enabled the fields again and shows the stored codes in them.
        ShowDefaultIDs(context);
    } else if (hit == c.maskUserCheck) {
        // No other control depends on the mask flags, so setControls need not run; the dialog
        // reads them when it opens.
        context->maskUserID = c.maskUserCheck->value() ? 1 : 0;
    } else if (hit == c.maskAccountCheck) {
        context->maskAccountID = c.maskAccountCheck->value() ? 1 : 0;
    } else if (hit == c.defaultTypePopup) {
        const int32_t value = GetPopupButtonTicketValue(c.defaultTypePopup);
        if (value >= kAccountTypeDefaultGroup && value <= kAccountTypeGroup)
            context->accountType = value;
        setControls(context);
    } else if (hit == c.auxiliaryCheck) {
        context->auxiliaryInterface = c.auxiliaryCheck->value() ? 1 : 0;
    } else {
        return toolkit::kEventNotHandledErr;
    }
    return toolkit::kNoErr;
}

// Answers the help command only. The OK command is passed on, so that accountingEventHandler can
// start the check.
int32_t accountingCommandHandler(Event& event, void* userData)
{
    auto* context = static_cast<AccountingContext*>(userData);
    if (!context || !event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess) ||
        event.command.id != kHelpCommand)
        return toolkit::kEventNotHandledErr;
    return ShowAccountingHelp(context);
}

/*
 * Runs the modal setup dialogs for the secure print, delayed print and saved job types, and picks
 * the dialog for a record's job type. Each run function loads a window, fills a context struct on
 * the stack with borrowed views, sets the controls, and installs an event handler just for the
 * modal loop. The handler checks the input and ends the loop with 1 for OK or 2 for Cancel. Values
 * go back to the caller's record after the loop, and only when it ended with OK, so a cancelled
 * dialog leaves them as they were. The views must be looked up before anything reads or sets them.
 */
#include "panels/paper_output/job_type_dialogs.h"
#include "platform/system/diagnostics.h"

#include <cstdio>
#include <memory>
#include <string>
#include <strings.h>

#include "controls/combo_box_history.h"
#include "controls/input_limit.h"
#include "fax/fax_recipient.h"
#include "fax/lan_fax_setup.h"
#include "panels/paper_output/paper_output_internal.h"
#include "platform/system/system_info.h"
#include "platform/toolkit/application.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

// The three dialogs share these command ids; each handler switches on them and leaves other
// commands unhandled.
constexpr FourCharCode kOKCommand = FourCC("ok  ");
constexpr FourCharCode kCancelCommand = FourCC("not!");
constexpr FourCharCode kHelpCommand = FourCC("Ohlp");

constexpr int64_t kSecondsPerDay = 86400;
constexpr const char* kSavedJobNamesKey = "savedJobNames";
constexpr const char* kFolderNamesKey = "folderNames";
constexpr int32_t kHistoryLimit = 10;
constexpr int32_t kJobNameMaximumLength = 40;
constexpr int32_t kFolderMaximumLength = 63;
// Combo box numbers that stand for "no own name" and "no own folder". RestoreUIValuesFromData sets
// them, and SaveUIValuesToData takes a numeric value as the matching use flag rather than as text.
constexpr int32_t kUseJobNameValue = 0x4F756A6E;   // 'Oujn'
constexpr int32_t kPublicFolderValue = 0x4F666C6E; // 'Ofln'

// Controls are addressed by the dialog's signature and a number, so the ids used below have to
// agree with the window descriptions.
View* Find(toolkit::Window* w, FourCharCode signature, int32_t id)
{
    return w->findView({signature, id});
}

// Accepts null, so a control the window lacks is skipped.
void SetEnabled(View* v, bool enabled)
{
    if (v)
        v->setEnabled(enabled);
}

// A missing view, or one that is not a text field, reads as empty text. The passcode checks then
// treat it as too short.
std::string TextOf(View* v)
{
    auto* field = toolkit::AsKind<toolkit::TextField>(v);
    return field ? field->text() : std::string();
}

void SetTextOf(View* v, const std::string& text)
{
    if (auto* field = toolkit::AsKind<toolkit::TextField>(v))
        field->setText(text);
}

// The file name is stored on the view as a UTF-16 property, with its length in bytes and no
// terminator. It has to be there before InitializeIcon is called on the view.
void ShowPicture(View* view, const char* name)
{
    if (!view)
        return;
    const std::u16string utf16 = toolkit::Utf8ToUtf16(name);
    view->setProperty(kIconPropertyCreator, kIconPropertyTag, utf16.data(), utf16.size() * sizeof(char16_t));
    InitializeIcon(view);
}

// Caution level, one default button, no time-out.
void ShowNotice(bundle::Bundle* bundle, const char* headerKey, const char* messageKey,
                const std::vector<FormatArgument>& arguments)
{
    // Both the keys and the finished texts are filled in; the arguments are put into the message
    // but not the title.
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = headerKey;
    alert.title = CopyLocalizedString(bundle, headerKey);
    alert.messageKey = messageKey;
    alert.message = FormatLocalizedString(CopyLocalizedString(bundle, messageKey), arguments);
    alert.cancelButton = 1;
    // RunAlert needs somewhere to put the button, but the choice is not used: the notice just
    // informs.
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
}

void ShowMismatchNotice(bundle::Bundle* bundle)
{
    ShowNotice(bundle, "Invalid Secure Print Passcode Header", "Invalid Secure Print Passcode Message",
               {kPasscodeMinimumLength, kPasscodeMaximumLength});
}

// A passcode for a field left short: both fields get it, and the user is
// told it, since the printer asks for it.
bool AssignGeneratedPasscode(bundle::Bundle* bundle, View* passcode, View* confirmation)
{
    // An empty result means the random source failed. The false returned then makes the OK
    // handlers return without quitModal, so the dialog stays open and no passcode is made up by
    // other means.
    const std::string generated = GenerateSecurePasscode();
    if (generated.empty()) {
        diagnostics::Report("Secure passcode: the system's random source failed");
        toolkit::Beep();
        return false;
    }
    // Setting both fields keeps them equal, so the OK handlers can accept the passcode without
    // comparing. The run functions later read it back from the passcode field, not from here.
    SetTextOf(passcode, generated);
    SetTextOf(confirmation, generated);
    ShowNotice(bundle, "Passcode Required Header", "Passcode Required Message",
               {kPasscodeMinimumLength, kPasscodeMaximumLength, generated});
    return true;
}

void LimitPasscodeField(View* field)
{
    // Built on the first call and shared by the passcode and confirmation fields of both dialogs
    // that have them.
    static const auto digits = std::make_shared<const toolkit::CharacterSet>(toolkit::CharacterSet::decimalDigits());
    LimitInputLengthAndCharacters(field, kPasscodeMinimumLength, kPasscodeMaximumLength, digits);
}

std::shared_ptr<const toolkit::CharacterSet> SavedJobCharacters()
{
    // U+0020-U+007E and U+00A0-U+00FF without " * / : ; < > ? \ |
    auto set = std::make_shared<toolkit::CharacterSet>();
    // Each gap between the ranges is a forbidden character or a run of them: 0x22 is the double
    // quote, 0x2A the asterisk, 0x2F the slash, and 0x3A to 0x3C the colon, semicolon and
    // less-than sign. Widening a range by one would let one of them in.
    set->addRange(0x20, 0x21);
    set->addRange(0x23, 0x29);
    set->addRange(0x2B, 0x2E);
    set->addRange(0x30, 0x39);
    set->add(0x3D);
    set->addRange(0x40, 0x5B);
    set->addRange(0x5D, 0x7B);
    set->addRange(0x7D, 0x7E);
    set->addRange(0xA0, 0xFF);
    return set;
}

// One event list serves all three dialogs; a handler returns kEventNotHandledErr for what it does
// not use. The callers keep the returned object in a block around runModal, so it is destroyed
// before the results are read and before the context its lambda refers to.
toolkit::ScopedEventHandler InstallDialogHandler(toolkit::Window* window, toolkit::EventHandlerFunction handler)
{
    toolkit::ScopedEventHandler h;
    h.install(window,
              {{toolkit::kEventClassControl, toolkit::kEventControlHit},
               {toolkit::kEventClassCommand, toolkit::kEventCommandProcess},
               {kEventClassInputLimit, kEventInputEmpty},
               {kEventClassInputLimit, kEventInputTooShort},
               {kEventClassInputLimit, kEventInputSufficient}},
              std::move(handler));
    return h;
}

// Returns null whenever the status is not 0, and the callers hand that status on. A null bundle
// gives kParamErr without trying to create a window.
std::unique_ptr<toolkit::Window> LoadDialog(bundle::Bundle* bundle, const char* description, const char* window,
                                            int32_t* status)
{
    std::unique_ptr<toolkit::Window> w;
    std::string error;
    *status = bundle ? toolkit::CreateWindowFromDescription(*bundle, description, window, &w, &error)
                     : platformstatus::kParamErr;
    if (*status != 0) {
        diagnostics::Report("%s dialog: %s", description, error.c_str());
        return nullptr;
    }
    return w;
}

// ---- secure print ------------------------------------------------------------

constexpr FourCharCode kSecureSignature = FourCC("OSEC");

// Lives on the stack of RunModalSecurePrintSetup. The window is owned there and declared earlier,
// so it outlives this struct and the view pointers in it.
struct SecurePrintContext {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* window = nullptr;
    View* passcode = nullptr;
    View* confirmLabel = nullptr;
    View* confirm = nullptr;
    View* confirmHint = nullptr;
};

void EnableConfirmation(SecurePrintContext& s, bool enabled)
{
    SetEnabled(s.confirmLabel, enabled);
    SetEnabled(s.confirm, enabled);
    SetEnabled(s.confirmHint, enabled);
}

// Looks up the views the event handler relies on, so it has to run before the handler is
// installed. An existing passcode is put into both fields, which lets the user press OK without
// typing it again.
void InitializeSecurePrintSetup(SecurePrintContext& s, const plist::String* passcode)
{
    toolkit::Window* w = s.window;
    bundle::Bundle* b = s.bundle;
    SetLocalizedWindowTitle(b, "SecurePrintSetupTitle", w);
    SetLocalizedStaticText(b, "SecurePrintHintText", Find(w, kSecureSignature, 2));
    SetLocalizedStaticText(b, "Passcode:", Find(w, kSecureSignature, 3));
    SetLocalizedStaticText(b, "Min-Max Digits", Find(w, kSecureSignature, 5), kPasscodeMinimumLength,
                           kPasscodeMaximumLength);
    SetLocalizedStaticText(b, "ConfirmPasscode:", Find(w, kSecureSignature, 6));
    SetLocalizedStaticText(b, "Min-Max Digits", Find(w, kSecureSignature, 8), kPasscodeMinimumLength,
                           kPasscodeMaximumLength);
    SetLocalizedControlTitle(b, "OK Command", Find(w, kSecureSignature, 11));
    SetLocalizedControlTitle(b, "Cancel Command", Find(w, kSecureSignature, 10));
    ShowPicture(Find(w, kSecureSignature, 1), "JobType_SecurePrint.gif");
    s.passcode = Find(w, kSecureSignature, 4);
    s.confirmLabel = Find(w, kSecureSignature, 6);
    s.confirm = Find(w, kSecureSignature, 7);
    s.confirmHint = Find(w, kSecureSignature, 8);
    LimitPasscodeField(s.passcode);
    LimitPasscodeField(s.confirm);
    // A null or an empty passcode counts as none: both fields are left alone and the confirmation
    // starts disabled.
    const bool given = passcode && !passcode->utf8().empty();
    if (given) {
        SetTextOf(s.passcode, passcode->utf8());
        SetTextOf(s.confirm, passcode->utf8());
    }
    EnableConfirmation(s, given);
    if (s.passcode)
        w->setFocus(s.passcode);
}

// Returning 0 means the event was handled, not that the dialog is done; only quitModal ends the
// loop. The passcode is not stored here but by RunModalSecurePrintSetup, after the loop.
int32_t SecurePrintEventHandler(SecurePrintContext& s, toolkit::Event& event)
{
    if (event.eventClass() == kEventClassInputLimit) {
        // InputEventHandler: the confirmation opens once the passcode is long enough.
        if (event.view == s.passcode)
            EnableConfirmation(s, event.kind() == kEventInputSufficient);
        // Reported as not handled even though it was used here. Events from the confirmation field
        // change nothing; for the passcode field, both empty and too short close the confirmation.
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess))
        return toolkit::kEventNotHandledErr;
    switch (event.command.id) {
    case kOKCommand: {
        // With a minimum of 4, "123" is replaced by a generated passcode and the dialog closes
        // after the notice. "1234" confirmed as "1243" brings the mismatch notice and the dialog
        // stays open with both texts. For digits, strcasecmp is an exact comparison.
        const std::string passcode = TextOf(s.passcode);
        // A short passcode is replaced whatever the confirmation holds: the
        // confirmation cannot be typed until the passcode is long enough.
        if (int32_t(passcode.size()) < kPasscodeMinimumLength) {
            if (!AssignGeneratedPasscode(s.bundle, s.passcode, s.confirm))
                return 0;
        } else if (strcasecmp(passcode.c_str(), TextOf(s.confirm).c_str()) != 0) {
            ShowMismatchNotice(s.bundle);
            return 0;
        }
        s.window->quitModal(1);
        return 0;
    }
    case kCancelCommand:
        s.window->quitModal(2);
        return 0;
    case kHelpCommand:
        DisplayHelp(s.bundle, "How_to/m_ht_use_Secure_Print.htm", nullptr);
        return 0;
    default:
        return toolkit::kEventNotHandledErr;
    }
}

// ---- delayed print -----------------------------------------------------------

constexpr FourCharCode kDelayedSignature = FourCC("ODLY");

struct DelayedPrintContext {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* window = nullptr;
    toolkit::TimeField* time = nullptr;
};

// Shows just the time of day of the stored moment; the date is worked out anew on OK.
void InitializeDelayedPrintSetup(DelayedPrintContext& d, int64_t when)
{
    toolkit::Window* w = d.window;
    SetLocalizedWindowTitle(d.bundle, "DelayedPrint", w);
    SetLocalizedStaticText(d.bundle, "TimeToPrint:", Find(w, kDelayedSignature, 2));
    SetLocalizedControlTitle(d.bundle, "OK Command", Find(w, kDelayedSignature, 6));
    SetLocalizedControlTitle(d.bundle, "Cancel Command", Find(w, kDelayedSignature, 5));
    ShowPicture(Find(w, kDelayedSignature, 1), "JobType_DelayPrint.gif");
    d.time = toolkit::AsKind<toolkit::TimeField>(Find(w, kDelayedSignature, 3));
    // The remainder of a negative time is negative in C++, so a day is added to bring it into 0 to
    // 86399. For example, 100000 gives 13600, shown as 3:46:40, and -1 gives 86399, shown as
    // 23:59:59.
    int64_t ofDay = when % kSecondsPerDay;
    if (ofDay < 0)
        ofDay += kSecondsPerDay;
    if (d.time) {
        d.time->setTime(int32_t(ofDay / 3600), int32_t(ofDay / 60 % 60), int32_t(ofDay % 60));
        w->setFocus(d.time);
    }
}

int32_t DelayedPrintEventHandler(DelayedPrintContext& d, toolkit::Event& event)
{
    if (!event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess))
        return toolkit::kEventNotHandledErr;
    switch (event.command.id) {
    case kOKCommand:
        d.window->quitModal(1);
        return 0;
    case kCancelCommand:
        d.window->quitModal(2);
        return 0;
    case kHelpCommand:
        DisplayHelp(d.bundle, "How_to/m_ht_use_Delayed_Print.htm", nullptr);
        return 0;
    default:
        return toolkit::kEventNotHandledErr;
    }
}

// The clock is read after OK, not when the dialog opened, so time spent in the dialog counts when
// choosing between today and tomorrow. Without a time field the stored time stays.
void FinalizeDelayedPrintSetup(DelayedPrintContext& d, int64_t* when)
{
    if (d.time)
        *when = DelayedPrintTimeForTimeOfDay(d.time->hour(), d.time->minute(), d.time->second(),
                                             systeminfo::LocalSecondsSince1904());
}

// ---- saved job ---------------------------------------------------------------

constexpr FourCharCode kSavedSignature = FourCC("OSJB");

// The dialog's working state. secureFlag is a copy of the record's choice that follows the check
// box, and the record gets it back only after OK. cancelled starts true and is cleared only by an
// accepted OK, so every other way out counts as a cancel.
struct SavedJobContext {
    toolkit::Window* window = nullptr;
    bundle::Bundle* bundle = nullptr;
    View* saveChoice = nullptr;
    View* nameLabel = nullptr;
    View* name = nullptr;
    View* folderLabel = nullptr;
    View* folder = nullptr;
    View* secure = nullptr;
    View* passcodeLabel = nullptr;
    View* passcode = nullptr;
    View* passcodeHint = nullptr;
    View* confirmLabel = nullptr;
    View* confirm = nullptr;
    View* confirmHint = nullptr;
    View* ok = nullptr;
    View* cancel = nullptr;
    View* pictures[4] = {};
    int32_t jobType = 0;
    uint32_t secureFlag = 0;
    bool cancelled = true;
    PaperOutputContext* paperOutput = nullptr;
};

void EnablePasscodeRow(SavedJobContext& s, bool enabled)
{
    SetEnabled(s.passcodeLabel, enabled);
    SetEnabled(s.passcode, enabled);
    SetEnabled(s.passcodeHint, enabled);
}

void EnableConfirmationRow(SavedJobContext& s, bool enabled)
{
    SetEnabled(s.confirmLabel, enabled);
    SetEnabled(s.confirm, enabled);
    SetEnabled(s.confirmHint, enabled);
}

// Fills in the view pointers and sets up the combo boxes. RestoreUIValuesFromData depends on both,
// so this runs first.
void InitializeSavedJobDialogInterface(SavedJobContext& s)
{
    toolkit::Window* w = s.window;
    bundle::Bundle* b = s.bundle;
    SetLocalizedWindowTitle(b, "Saved Job", w);
    s.saveChoice = Find(w, kSavedSignature, 2);
    const View* radios[2] = {Find(w, kSavedSignature, 3), Find(w, kSavedSignature, 4)};
    int index = 0;
    // Stops at the map's end row, the one without a label key, or after two rows, as there are two
    // radio buttons to title.
    for (const SettingMap* row = SavedJobSaveOptionRadioMap; row->labelKey && index < 2; ++row, ++index)
        SetLocalizedControlTitle(b, row->labelKey, const_cast<View*>(radios[index]));
    s.nameLabel = Find(w, kSavedSignature, 6);
    s.name = Find(w, kSavedSignature, 7);
    s.folderLabel = Find(w, kSavedSignature, 8);
    s.folder = Find(w, kSavedSignature, 9);
    s.secure = Find(w, kSavedSignature, 11);
    s.passcodeLabel = Find(w, kSavedSignature, 12);
    s.passcode = Find(w, kSavedSignature, 13);
    s.passcodeHint = Find(w, kSavedSignature, 14);
    s.confirmLabel = Find(w, kSavedSignature, 15);
    s.confirm = Find(w, kSavedSignature, 16);
    s.confirmHint = Find(w, kSavedSignature, 17);
    s.cancel = Find(w, kSavedSignature, 20);
    s.ok = Find(w, kSavedSignature, 21);
    SetLocalizedStaticText(b, "Job Name:", s.nameLabel);
    SetLocalizedStaticText(b, "Folder:", s.folderLabel);
    SetLocalizedControlTitle(b, "SecureSavedJob:", s.secure);
    SetLocalizedStaticText(b, "Passcode:", s.passcodeLabel);
    SetLocalizedStaticText(b, "Min-Max Digits", s.passcodeHint, kPasscodeMinimumLength, kPasscodeMaximumLength);
    SetLocalizedStaticText(b, "ConfirmPasscode:", s.confirmLabel);
    SetLocalizedStaticText(b, "Min-Max Digits", s.confirmHint, kPasscodeMinimumLength, kPasscodeMaximumLength);
    SetLocalizedControlTitle(b, "OK", s.ok);
    SetLocalizedControlTitle(b, "Cancel", s.cancel);

    // Kept for the life of the program and shared by both combo boxes each time the dialog opens.
    static const auto allowed = SavedJobCharacters();
    OComboBoxOptions name;
    name.bundle = b;
    name.map = JobNameMap;
    name.historyKey = kSavedJobNamesKey;
    name.historyLimit = kHistoryLimit;
    name.minimumLength = 0;
    name.maximumLength = kJobNameMaximumLength;
    name.allowedCharacters = allowed;
    OComboBoxInitializeWithMapAndHistory(s.name, &name);
    // Starts as a copy of the name options, so the folder box gets the same bundle, history limit,
    // minimum length and characters. Only the map, the history key and the maximum length differ;
    // a change to the name options above reaches the folder too.
    OComboBoxOptions folder = name;
    folder.map = FolderNameMap;
    folder.historyKey = kFolderNamesKey;
    folder.maximumLength = kFolderMaximumLength;
    OComboBoxInitializeWithMapAndHistory(s.folder, &folder);

    LimitPasscodeField(s.passcode);
    LimitPasscodeField(s.confirm);
    const char* pictures[4] = {"JobType_SavedJob.gif", "JobType_NormalPrint.gif", "JobType_SecurePrint.gif",
                               "JobType_SavedJob.gif"};
    // Runs parallel to the file names above: entry i is the view that shows picture i.
    const int32_t pictureIDs[4] = {1, 5, 10, 18};
    for (int i = 0; i < 4; ++i) {
        s.pictures[i] = Find(w, kSavedSignature, pictureIDs[i]);
        ShowPicture(s.pictures[i], pictures[i]);
    }
}

// Copies the record into the controls without changing the record. It needs the views and combo
// boxes from InitializeSavedJobDialogInterface.
void RestoreUIValuesFromData(SavedJobContext& s)
{
    const PaperOutputContext* c = s.paperOutput;
    if (s.saveChoice)
        s.saveChoice->setValue(c->saveDisposition == 2 ? 2 : 1);
    if (!c->useJobName && c->savedJobName)
        OComboBoxSetValue(s.name, c->savedJobName->utf8());
    else
        OComboBoxSetValue(s.name, kUseJobNameValue);
    if (!c->usePublicFolder && c->savedJobFolder)
        OComboBoxSetValue(s.folder, c->savedJobFolder->utf8());
    else
        OComboBoxSetValue(s.folder, kPublicFolderValue);
    if (s.secure)
        s.secure->setValue(s.secureFlag ? 1 : 0);
    if (c->passcode) {
        // Filled in even when the job is not secured, so ticking the box later shows the passcode
        // already there. Secure print uses the same passcode field of the record, so one entered
        // there turns up here.
        SetTextOf(s.passcode, c->passcode->utf8());
        SetTextOf(s.confirm, c->passcode->utf8());
    }
    EnablePasscodeRow(s, s.secureFlag == 1);
    EnableConfirmationRow(s, s.secureFlag == 1);
    diagnostics::Report("Values restored.");
}

// Used by the check box and by a first setup. It does not touch secureFlag or the box itself; the
// caller sets those.
void TurnSecureOn(SavedJobContext& s)
{
    EnablePasscodeRow(s, true);
    // The confirmation opens at once if the field already holds a long enough passcode: "1234"
    // opens it, "12" leaves it closed until an input event reports enough digits.
    EnableConfirmationRow(s, int32_t(TextOf(s.passcode).size()) >= kPasscodeMinimumLength);
    if (s.passcode)
        s.window->setFocus(s.passcode);
}

int32_t savedJobEventHandler(SavedJobContext& s, toolkit::Event& event)
{
    if (event.eventClass() == kEventClassInputLimit) {
        // The passcode field controls the confirmation row, while the name and folder control the
        // OK button. An empty name or folder is acceptable, so only text reported as too short
        // disables OK.
        const bool acceptable = event.kind() == kEventInputSufficient;
        if (event.view == s.passcode)
            EnableConfirmationRow(s, acceptable);
        else if (event.view == s.name || event.view == s.folder)
            SetEnabled(s.ok, acceptable || event.kind() == kEventInputEmpty);
        return toolkit::kEventNotHandledErr;
    }
    if (event.is(toolkit::kEventClassControl, toolkit::kEventControlHit)) {
        if (event.view && event.view == s.secure) {
            // The flag is kept as exactly 0 or 1, since the OK check and SaveUIValuesToData
            // compare it with 1.
            s.secureFlag = s.secure->value() ? 1 : 0;
            if (s.secureFlag)
                TurnSecureOn(s);
            else {
                EnablePasscodeRow(s, false);
                EnableConfirmationRow(s, false);
            }
        }
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess))
        return toolkit::kEventNotHandledErr;
    switch (event.command.id) {
    case kOKCommand:
        // Passcodes are checked only for a secured job; otherwise whatever the disabled fields
        // hold is ignored. Both early returns leave cancelled true and the dialog open.
        if (s.secureFlag == 1) {
            const std::string passcode = TextOf(s.passcode);
            if (int32_t(passcode.size()) < kPasscodeMinimumLength) {
                if (!AssignGeneratedPasscode(s.bundle, s.passcode, s.confirm))
                    return 0;
            } else if (strcasecmp(passcode.c_str(), TextOf(s.confirm).c_str()) != 0) {
                ShowMismatchNotice(s.bundle);
                return 0;
            }
        }
        s.cancelled = false;
        s.window->quitModal(1);
        return 0;
    case kCancelCommand:
        s.window->quitModal(2);
        return 0;
    case kHelpCommand:
        DisplayHelp(s.bundle, "Paper_Output/Job_Type/saved_job_e.htm", nullptr);
        return 0;
    default:
        return toolkit::kEventNotHandledErr;
    }
}

// Called only after OK, while the window and its combo boxes still exist.
void SaveUIValuesToData(SavedJobContext& s)
{
    PaperOutputContext* c = s.paperOutput;
    if (s.saveChoice)
        c->saveDisposition = s.saveChoice->value();
    OComboBoxValue value;
    // A number, or a value that cannot be read, means the job's own name is used. The earlier
    // savedJobName then stays in the record, but useJobName keeps RestoreUIValuesFromData from
    // showing it.
    if (OComboBoxCopyValue(s.name, &value) == 0 && !value.isNumber) {
        c->savedJobName = plist::String::create(value.text);
        c->useJobName = 0;
    } else {
        c->useJobName = 1;
    }
    // Cleared so that nothing from the name box is left when the folder box is read.
    value = {};
    if (OComboBoxCopyValue(s.folder, &value) == 0 && !value.isNumber) {
        c->savedJobFolder = plist::String::create(value.text);
        c->usePublicFolder = 0;
    } else {
        c->usePublicFolder = 1;
    }
    // The passcode is replaced only for a secured job; turning security off keeps the old one in
    // the record.
    c->securedSavedJob = s.secureFlag;
    if (s.secureFlag == 1)
        c->passcode = plist::String::create(TextOf(s.passcode));
}

// Comes after SaveUIValuesToData, which still reads these boxes. It also runs on Cancel and when
// the modal loop fails, with false as the second argument.
void FinalizeSavedJobDialogInterface(SavedJobContext& s)
{
    OComboBoxFinalize(s.name, !s.cancelled);
    OComboBoxFinalize(s.folder, !s.cancelled);
}

} // namespace

std::string GenerateSecurePasscode()
{
    uint32_t r = 0;
    if (systeminfo::SecureRandomBytes(&r, sizeof r) != 0)
        return {};
    // The result lies between 1000 and 9999, so it has exactly four digits and no leading zero,
    // which meets the minimum length. For example, r = 12345 leaves 3345 and gives "4345".
    return std::to_string(1000 + r % 9000);
}

int64_t DelayedPrintTimeForTimeOfDay(int32_t hour, int32_t minute, int32_t second, int64_t current)
{
    // Midnight at the start of the current day. Adding a day before the second remainder keeps the
    // offset from 0 to 86399 for negative times as well: for -1 it is 86399, and midnight is
    // -86400.
    const int64_t today = current - (current % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
    // With current = 100000, which is 3:46:40 on the second day, midnight is 86400. A time of
    // 4:00:00 gives 100800 and stays on that day; 3:00:00 gives 97200, which has passed, so it
    // becomes 183600. A time equal to the current one is not moved.
    int64_t when = today + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    if (when < current)
        when += kSecondsPerDay;
    return when;
}

int32_t RunModalSecurePrintSetup(bundle::Bundle* bundle, plist::Ref<plist::String>* passcode, bool* confirmed)
{
    // Cleared before any check, so every early return reports an unconfirmed dialog.
    if (confirmed)
        *confirmed = false;
    if (!passcode)
        return platformstatus::kParamErr;
    int32_t status = 0;
    std::unique_ptr<toolkit::Window> window = LoadDialog(bundle, "SecurePrint", "SecurePrint", &status);
    if (!window)
        return status;
    SecurePrintContext s;
    s.bundle = bundle;
    s.window = window.get();
    InitializeSecurePrintSetup(s, passcode->get());
    // Starts as the Cancel value, so a loop that ends without setting it is not taken for OK.
    int32_t result = 2;
    {
        auto handler =
            InstallDialogHandler(window.get(), [&s](toolkit::Event& e) { return SecurePrintEventHandler(s, e); });
        status = window->runModal(&result);
    }
    // FinalizeSecurePrintSetup: only a confirmed dialog changes the passcode.
    if (status == 0 && result == 1) {
        *passcode = plist::String::create(TextOf(s.passcode));
        if (confirmed)
            *confirmed = true;
    }
    return status;
}

int32_t RunModalDelayedPrintSetup(bundle::Bundle* bundle, int64_t* when, bool* confirmed)
{
    if (confirmed)
        *confirmed = false;
    if (!when)
        return platformstatus::kParamErr;
    int32_t status = 0;
    std::unique_ptr<toolkit::Window> window = LoadDialog(bundle, "DelayedPrint", "DelayedPrint", &status);
    if (!window)
        return status;
    DelayedPrintContext d;
    d.bundle = bundle;
    d.window = window.get();
    // The caller's time is passed by value; *when is written only by FinalizeDelayedPrintSetup
    // after OK.
    InitializeDelayedPrintSetup(d, *when);
    int32_t result = 2;
    {
        auto handler =
            InstallDialogHandler(window.get(), [&d](toolkit::Event& e) { return DelayedPrintEventHandler(d, e); });
        status = window->runModal(&result);
    }
    if (status == 0 && result == 1) {
        FinalizeDelayedPrintSetup(d, when);
        if (confirmed)
            *confirmed = true;
    }
    return status;
}

// The order matters: look up the views, restore the record's values, apply the first-setup
// default, run the loop, save, then finalize the combo boxes. Once the interface has been
// initialized, every path reaches the finalizing call.
int32_t RunModalSavedJobDialog(PaperOutputContext* context, bool* confirmed)
{
    if (confirmed)
        *confirmed = false;
    if (!context)
        return platformstatus::kParamErr;
    int32_t status = 0;
    std::unique_ptr<toolkit::Window> window = LoadDialog(context->bundle, "SavedJob", "withPasscode", &status);
    if (!window)
        return status;
    SavedJobContext s;
    s.window = window.get();
    s.bundle = context->bundle;
    s.jobType = context->jobType;
    s.secureFlag = context->securedSavedJob;
    s.cancelled = true;
    s.paperOutput = context;
    InitializeSavedJobDialogInterface(s);
    RestoreUIValuesFromData(s);
    diagnostics::Report("for Veltrin and Harlowen");
    // A first setup offers a secure saved job; a later one shows what the
    // user chose then, so unticking it lasts.
    if (!context->savedJobSetUp) {
        // The handler is not installed yet, so the flag, the check box and the passcode rows are
        // each set here. The record is untouched: if a first setup is cancelled, savedJobSetUp
        // stays 0 and the next opening starts with the box ticked again.
        s.secureFlag = 1;
        if (s.secure)
            s.secure->setValue(1);
        TurnSecureOn(s);
    }
    int32_t result = 2;
    {
        auto handler =
            InstallDialogHandler(window.get(), [&s](toolkit::Event& e) { return savedJobEventHandler(s, e); });
        status = window->runModal(&result);
    }
    if (status == 0 && !s.cancelled) {
        SaveUIValuesToData(s);
        context->savedJobSetUp = 1;
        if (confirmed)
            *confirmed = true;
    }
    FinalizeSavedJobDialogInterface(s);
    return status;
}

// The return value is a status and does not tell OK from Cancel: a cancelled dialog still gives 0,
// and `*confirmed` holds the answer. It starts true for job types without a dialog, and the run
// functions set it false before they begin.
int32_t RunJobTypeSetup(PaperOutputContext* c, bool* confirmed)
{
    // Stands in when the caller passes no pointer, so the code below can write through confirmed
    // without checking it.
    bool ok = true;
    if (!confirmed)
        confirmed = &ok;
    *confirmed = true;
    if (!c)
        return platformstatus::kParamErr;
    switch (c->jobType) {
    case 3:
        return RunModalSavedJobDialog(c, confirmed);
    case 5:
        // The fax setup works directly on the record's options and recipient list, so both are
        // created on first use. They stay in the record, which owns the list, even if the setup is
        // cancelled.
        if (!c->faxOptions)
            c->faxOptions = plist::Dictionary::createMutable();
        if (!c->faxRecipients)
            c->faxRecipients = new FaxRecipientList();
        *confirmed = RunModalLANFaxSetup(c->bundle, c->faxOptions.get(), c->faxRecipients) == 1;
        return 0;
    case 6:
        // Passes the address of the record's own field, which the dialog replaces only on OK.
        return RunModalSecurePrintSetup(c->bundle, &c->passcode, confirmed);
    case 7:
        return RunModalDelayedPrintSetup(c->bundle, &c->delayedPrintTime, confirmed);
    default:
        return 0;
    }
}

/*
 * Serves one pane of the print dialog: the host calls in through an operation table, and the calls
 * share one heap record whose address is the opaque context. Prologue makes that record,
 * Initialize ties it to the dialog and reads the print settings ticket into it, Open builds the
 * controls on first use, and Terminate frees it. Sync carries the settings both ways between
 * record and ticket; when writing, it may first fetch the default identifiers from their text
 * fields. The event handlers hold the bare record pointer, so they must be removed before the
 * record is deleted.
 */
#include "accounting/accounting_plugin.h"

#include <new>
#include <string>

#include "accounting/accounting_pane.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "plugin/pde_hooks.h"
#include "plugin/pde_plugin.h"
#include "plugin/ticket_access.h"
#include "vocabulary/settings_maps.h"

// Process-wide, as the system keeps them (see accounting_context.h).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
AccountingContext* gContext = nullptr;
// Holds this starting value until setControls runs and sets the limit for the chosen accounting
// system.
int32_t gMaxChars = kDeviceMaxChars;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

namespace {

// The handle is the record's own address, as Prologue stored it, so the cast is valid only for
// such handles. A null handle stays null, which is what the callers test for.
AccountingContext* ContextOf(PMPDEContext context)
{
    return reinterpret_cast<AccountingContext*>(context);
}

bundle::Bundle* FindAccountingBundle()
{
    // The identifier lookup comes first. When it finds nothing, the address of a function in this
    // plug-in leads to the bundle that contains the running code.
    if (bundle::Bundle* b = bundle::Bundle::findByIdentifier(kAccountingBundleIdentifier))
        return b;
    return bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&AccountingPrologue));
}

// Initialize records the window only after the ticket was read successfully. In other cases the
// window comes from the parent view, and the result is null when there is no view either.
toolkit::Window* PaneWindow(const AccountingContext* context)
{
    if (context->window)
        return context->window;
    return context->pane ? context->pane->window() : nullptr;
}

// A flag from the ticket: anything but 0 is set.
int32_t ReadFlag(const printing::Ticket* ticket, const char* key, int32_t fallback)
{
    const plist::Value* item = ticket->getItem(key);
    const auto* number = plist::As<plist::Number>(item);
    int32_t value = 0;
    // An absent key falls back silently, while an item of the wrong type is reported first. A
    // stored 7 reads as 1, a stored 0 as 0, and a string as the fallback.
    if (!number || !number->getInt32(value)) {
        if (item)
            ReportIgnoredTicketItem(key, item, "a 32-bit number");
        return fallback;
    }
    return value != 0 ? 1 : 0;
}

// A choice from the ticket: a value outside `first`..`last` reads as the
// default, as an unreadable one does.
int32_t ReadChoice(const printing::Ticket* ticket, const char* key, int32_t first, int32_t last, int32_t fallback)
{
    const plist::Value* item = ticket->getItem(key);
    const auto* number = plist::As<plist::Number>(item);
    int32_t value = 0;
    // The tests run left to right, so the range is checked only once getInt32 has filled the
    // value. With a range of 0 to 2, a stored 3 is reported and the fallback returned; it is not
    // clamped to 2.
    if (!number || !number->getInt32(value) || value < first || value > last) {
        if (item) {
            const std::string expected = "a number from " + std::to_string(first) + " to " + std::to_string(last);
            ReportIgnoredTicketItem(key, item, expected.c_str());
        }
        return fallback;
    }
    return value;
}

void ReadIdentifier(const printing::Ticket* ticket, const char* key, char* buffer)
{
    const plist::Value* item = ticket->getItem(key);
    const auto* text = plist::As<plist::String>(item);
    if (item && !text)
        ReportIgnoredTicketItem(key, item, "a string");
    // A missing or non-string item copies an empty text, so the buffer is cleared and no earlier
    // identifier survives. Longer text is cut to 79 bytes or fewer, at a character boundary.
    CopyIdentifier(buffer, kIdentifierBufferSize, text ? std::string_view(text->utf8()) : std::string_view());
}

int32_t WriteNumber(printing::Ticket* ticket, const char* key, int32_t value)
{
    return ticket->setItem(key, plist::Number::createInt32(value).get(), kAccountingTicketClient, false);
}

int32_t WriteIdentifier(printing::Ticket* ticket, const char* key, const char* buffer)
{
    // The buffers are always terminated; cutting again keeps a damaged one
    // from being read past its end.
    const std::string_view text =
        IdentifierPrefix(std::string_view(buffer, kIdentifierBufferSize), kIdentifierBufferSize - 1);
    return ticket->setItem(key, plist::String::create(text).get(), kAccountingTicketClient, false);
}

// Loads the record from the ticket and, once the pane exists, its controls as well. Keys that are
// missing get defaults: an empty ticket gives system 1, prompting and both masks on, account type
// 1, and device entry and the auxiliary interface off.
void ReadTicket(AccountingContext* context, const printing::Ticket* ticket)
{
    context->accountingSystem = ReadChoice(ticket, kAccountingSystemKey, kAccountingNone, kAccountingNetwork, 1);
    context->promptForEveryJob = ReadFlag(ticket, kAccountingPromptKey, 1);
    context->maskUserID = ReadFlag(ticket, kAccountingMaskUserKey, 1);
    context->maskAccountID = ReadFlag(ticket, kAccountingMaskAccountKey, 1);
    context->accountType = ReadChoice(ticket, kAccountingTypeKey, kAccountTypeDefaultGroup, kAccountTypeGroup, 1);
    context->enterAtDevice = ReadFlag(ticket, kAccountingEnterAtDeviceKey, 0);
    context->auxiliaryInterface = ReadFlag(ticket, kAccountingAuxiliaryKey, 0);

    AccountingPaneControls& c = context->controls;
    // Initialize reads the ticket before Open has built the pane. Until then only the record takes
    // the values, and Open shows them later.
    if (context->opened) {
        SetPopupButtonToTicketValue(c.systemPopup, context->accountingSystem);
        SetPopupButtonToTicketValue(c.defaultTypePopup, context->accountType);
        if (c.promptCheck)
            c.promptCheck->setValue(context->promptForEveryJob);
        // This check box is the opposite of the prompting one, so both are derived from the same
        // flag.
        if (c.useDefaultsCheck)
            c.useDefaultsCheck->setValue(!context->promptForEveryJob);
        if (c.maskUserCheck)
            c.maskUserCheck->setValue(context->maskUserID);
        if (c.maskAccountCheck)
            c.maskAccountCheck->setValue(context->maskAccountID);
        if (c.auxiliaryCheck)
            c.auxiliaryCheck->setValue(context->auxiliaryInterface);
    }
    // With prompting on, the same two keys carry the codes of a single job, as WriteTicket stores
    // them. The default identifiers are therefore left as they were.
    if (!context->promptForEveryJob) {
        ReadIdentifier(ticket, kAccountingUserIDKey, context->defaultUserID);
        ReadIdentifier(ticket, kAccountingAccountIDKey, context->defaultAccountID);
        if (context->opened) {
            if (auto* f = toolkit::AsKind<toolkit::TextField>(c.defaultUserField))
                f->setText(context->defaultUserID);
            if (auto* f = toolkit::AsKind<toolkit::TextField>(c.defaultAccountField))
                f->setText(context->defaultAccountID);
        }
    }
    // Comes last because it works from the values just read. It is needed without a pane too: it
    // sets gMaxChars and, with prompting, puts the account type back to 1 whatever the ticket
    // said.
    setControls(context);
}

int32_t WriteTicket(AccountingContext* context, printing::Ticket* ticket)
{
    int32_t first = 0;
    // Keeps the first failure and lets the remaining writes go ahead. Statuses 0, -5, -7 return
    // -5, and the third item has still been attempted.
    auto note = [&first](int32_t status) {
        if (first == 0)
            first = status;
    };
    note(WriteNumber(ticket, kAccountingSystemKey, context->accountingSystem));
    // One pair of ticket keys serves two sources: the codes of this job, or the defaults. Without
    // prompting, the job's codes are used only when the auxiliary interface is on and device entry
    // is off.
    if (context->promptForEveryJob || (context->auxiliaryInterface && !context->enterAtDevice)) {
        note(WriteIdentifier(ticket, kAccountingUserIDKey, context->userID));
        note(WriteIdentifier(ticket, kAccountingAccountIDKey, context->accountID));
    } else {
        // Typing does not update the default buffers here until this point, so the fields are read
        // just before writing. A field that cannot be read leaves its buffer alone, and the
        // earlier value is written.
        if (context->opened) {
            ReadIdentifierField(context->controls.defaultUserField, context->defaultUserID);
            ReadIdentifierField(context->controls.defaultAccountField, context->defaultAccountID);
        }
        note(WriteIdentifier(ticket, kAccountingUserIDKey, context->defaultUserID));
        note(WriteIdentifier(ticket, kAccountingAccountIDKey, context->defaultAccountID));
    }
    note(WriteNumber(ticket, kAccountingPromptKey, context->promptForEveryJob));
    note(WriteNumber(ticket, kAccountingMaskUserKey, context->maskUserID));
    note(WriteNumber(ticket, kAccountingMaskAccountKey, context->maskAccountID));
    note(WriteNumber(ticket, kAccountingTypeKey, context->accountType));
    note(WriteNumber(ticket, kAccountingEnterAtDeviceKey, context->enterAtDevice));
    note(WriteNumber(ticket, kAccountingAuxiliaryKey, context->auxiliaryInterface));
    return first;
}

} // namespace

OSStatus AccountingPrologue(PMPDEContext* context, OSType* creator, OndakValueRef* userOptionKind, OndakValueRef* title,
                            uint32_t* maxH, uint32_t* maxV)
{
    // The hook runs before the null check and before the values below, so whatever it puts into
    // the output parameters is replaced by this pane's own.
    OndakPDEProlog(context, creator, userOptionKind, title, maxH, maxV);
    if (!context)
        return kPDEParamErr;
    auto* record = new (std::nothrow) AccountingContext;
    if (!record)
        return kPMInvalidPDEContext;
    // Without a bundle the title stays empty, and the caller's title is then not touched.
    record->bundle = FindAccountingBundle();
    SetPDEBundle(record->bundle);
    if (record->bundle)
        record->title = record->bundle->localizedString("Accounting", "");
    gContext = record;

    *context = reinterpret_cast<PMPDEContext>(record);
    if (creator)
        *creator = kAccountingCreator;
    if (userOptionKind)
        *userOptionKind = OndakStringCreateWithUTF8(kAccountingUserOptionKind);
    if (title && !record->title.empty())
        *title = OndakStringCreateWithUTF8(record->title.c_str());
    if (maxH)
        *maxH = kAccountingMaxWidth;
    if (maxV)
        *maxV = kAccountingMaxHeight;
    return 0;
}

OSStatus AccountingInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, OndakViewRef parentView,
                              OndakPrintSessionRef session)
{
    const OSStatus result = OndakPDEInitialize(context, flags, ref, parentView, session);
    AccountingContext* record = ContextOf(context);
    if (!record)
        return kPMInvalidPDEContext;
    record->pane = reinterpret_cast<toolkit::View*>(parentView);
    if (session) {
        record->session = reinterpret_cast<PMPrintSession>(session);
        // Direction 1 fills the record from the ticket. A failure here does not change the
        // returned status; it only leaves the window and default button unrecorded.
        if (AccountingSync(context, session, 1) == 0 && record->pane) {
            record->window = record->pane->window();
            record->defaultButton = record->window ? record->window->defaultButton() : nullptr;
        }
    }
    // The check on windowHandler keeps a repeated Initialize from installing a second handler,
    // which would handle each event twice.
    if (toolkit::Window* window = PaneWindow(record); window && !record->windowHandler)
        toolkit::InstallEventHandler(window,
                                     {{toolkit::kEventClassControl, toolkit::kEventControlHit},
                                      {toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                                     accountingEventHandler, record, &record->windowHandler);
    return result;
}

OSStatus AccountingSync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction)
{
    OndakPDESync(context, session, direction);
    AccountingContext* record = ContextOf(context);
    if (!record || !session)
        return kPMSyncWithoutSession;
    PMTicketRef ticket = nullptr;
    const OSStatus status =
        GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    if (status != 0)
        return status;
    // A session without this ticket counts as success: nothing is read or written and the record
    // keeps its values.
    if (!ticket)
        return 0;
    // Only 0 writes; any other direction reads.
    if (direction == 0)
        return WriteTicket(record, ticket);
    ReadTicket(record, ticket);
    return 0;
}

OSStatus AccountingGetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values)
{
    const OSStatus result = OndakPDEGetSummaryText(context, titles, values);
    if (!context)
        return kPMInvalidPDEContext;
    return result;
}

OSStatus AccountingOpen(PMPDEContext context)
{
    const OSStatus result = OndakPDEOpen(context);
    AccountingContext* record = ContextOf(context);
    if (!record)
        return kPMInvalidPDEContext;
    toolkit::Window* window = PaneWindow(record);
    // Close resets the reference, so reopening installs the handler again, while a second Open
    // without a Close does not double it.
    if (window && !toolkit::IsEventHandlerInstalled(record->commandHandler))
        toolkit::InstallEventHandler(window, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                                     accountingCommandHandler, record, &record->commandHandler);
    if (window) {
        // The feature plug-in leaves its bundle as a property on the default button. If it is not
        // found, featureBundle keeps its value and the pane still opens.
        bundle::Bundle* features = nullptr;
        if (toolkit::View* button = window->defaultButton();
            button && button->getPropertyValue(kBundlePropertyCreator, kBundlePropertyTag, &features) == 0 && features)
            record->featureBundle = features;
    }
    // The controls outlive Close, so a later Open skips this block and reuses them with their
    // contents.
    if (!record->opened) {
        if (const int32_t status = InitializeWindow(record); status != 0)
            return status;
        AccountingPaneControls& c = record->controls;
        if (!record->promptForEveryJob) {
            if (auto* f = toolkit::AsKind<toolkit::TextField>(c.defaultUserField))
                f->setText(record->defaultUserID);
            if (auto* f = toolkit::AsKind<toolkit::TextField>(c.defaultAccountField))
                f->setText(record->defaultAccountID);
        }
        if (c.auxiliaryCheck)
            c.auxiliaryCheck->setValue(record->auxiliaryInterface ? 1 : 0);
        InstallAccountKeyFilter(c.defaultUserField);
        InstallAccountKeyFilter(c.defaultAccountField);
        setControls(record);
        // Set only after everything is in place. If loading fails it stays 0, so the next Open
        // tries again and Sync does not touch the controls.
        record->opened = 1;
    }
    return result;
}

OSStatus AccountingClose(PMPDEContext context)
{
    const OSStatus result = OndakPDEClose(context);
    AccountingContext* record = ContextOf(context);
    if (!record)
        return kPMInvalidPDEContext;
    // Only the help command's handler goes. The window handler stays until Terminate, because the
    // check at print time must also work while the pane is closed.
    if (record->commandHandler) {
        toolkit::RemoveEventHandler(record->commandHandler);
        record->commandHandler = {};
    }
    return result;
}

OSStatus AccountingTerminate(PMPDEContext context, OSStatus status)
{
    OndakPDETerminate(context, status);
    AccountingContext* record = ContextOf(context);
    if (!record)
        return kPMInvalidPDEContext;
    // Handlers go first, then the views, then the record, since both handlers and views refer to
    // the record. Looping over pointers to the references lets each one be reset in place.
    for (toolkit::EventHandlerRef* ref : {&record->windowHandler, &record->commandHandler})
        if (*ref) {
            toolkit::RemoveEventHandler(*ref);
            *ref = {};
        }
    // The pane's views call back into this record; they go with it.
    if (record->controls.content && toolkit::IsLiveView(record->controls.content))
        toolkit::ViewPtr gone = record->controls.content->removeFromParent();
    record->controls = {};
    record->pictures.reset();
    record->title.clear();
    // A later Prologue may have put another record here, which must stay reachable when this one
    // ends.
    if (gContext == record)
        gContext = nullptr;
    delete record;
    return 0;
}

namespace {

// The entries are matched by position. Open and Close have the same signature, so swapping them
// would still compile.
const PDEPaneOperations kAccountingOperations = {
    AccountingPrologue, AccountingInitialize, AccountingSync,      AccountingGetSummaryText,
    AccountingOpen,     AccountingClose,      AccountingTerminate,
};

} // namespace

void* AccountingPluginFactory(void*, OndakUUIDRef typeID)
{
    // The table is a template argument, so the instance type is bound to this pane's operations at
    // compile time.
    return CreatePaneInstance<&kAccountingOperations>(typeID, kAccountingFactoryString);
}

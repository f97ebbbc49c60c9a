/*
 * Decides whether a confirmed print dialog may go ahead, judging by the job type in the session's
 * ticket. Panel state is synced first and the ticket read after it, so the check sees current
 * values. A secure print job needs a valid passcode, and a fax job needs a usable recipient list;
 * other job types pass straight through. A refusal shows a notice or the fax setup and returns a
 * value other than kPMEventNotHandled.
 */
#include "shell/print_confirmation.h"

#include <string>

#include "fax/fax_options.h"
#include "fax/fax_recipient.h"
#include "fax/lan_fax_setup.h"
#include "platform/printing/pde_interface.h"
#include "platform/toolkit/dialogs.h"
#include "settings/print_settings.h"
#include "settings/ticket_keys.h"
#include "shell/pde_shell.h"
#include "plugin/ticket_access.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/system_version.h"

namespace {

constexpr int32_t kConsumedOn105 = -12345678;

// The answer that holds printing back: -12345678 on 10.5 or later, 0 before.
int32_t Consumed()
{
    return RunningOn105OrLater() ? kConsumedOn105 : 0;
}

void ShowInvalidPasscodeNotice(bundle::Bundle* bundle)
{
    const char* header = "Invalid Secure Print Passcode Header";
    const char* message = "Invalid Secure Print Passcode Message";
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = header;
    alert.messageKey = message;
    // Each key is its own fallback.
    const std::string headerText = CopyLocalizedString(bundle, header);
    const std::string messageText = CopyLocalizedString(bundle, message);
    alert.title = headerText == kStringNotFound ? header : headerText;
    alert.message = FormatLocalizedString(messageText == kStringNotFound ? message : messageText, {4, 10});
    alert.cancelButton = 1;
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
}

// The job as the panels have stored it: the shell checks what will print,
// not what one panel's record holds.
PMTicketRef StoredJob(PDEShellContext* shell)
{
    if (!shell || !shell->session)
        return nullptr;
    // Must run before the ticket is read, or the check could judge values a panel has since
    // changed.
    ShellSync(reinterpret_cast<PMPDEContext>(shell), reinterpret_cast<OndakPrintSessionRef>(shell->session), 0);
    PMTicketRef ticket = nullptr;
    if (GetTicketFromSession(shell->session, printing::kPrintSettingsTicketName, &ticket) != 0)
        return nullptr;
    return ticket;
}

} // namespace

int32_t ShellConfirmPrint(PDEShellContext* shell)
{
    PMTicketRef ticket = StoredJob(shell);
    // With no shell, session or ticket there is nothing to check, so printing goes on.
    if (!ticket)
        return kPMEventNotHandled;
    const int32_t jobType = settings::ReadJobTypeNumber(*ticket);
    if (jobType == settings::kJobTypeSecurePrint) {
        const auto* d = plist::As<plist::Dictionary>(ticket->getItem(kJobTypeKey));
        const auto* passcode = d ? d->getAs<plist::String>("SecurePrintPassword") : nullptr;
        // A missing dictionary, a missing passcode and a malformed one all end in the same notice.
        if (!passcode || !settings::IsValidPasscode(passcode->utf8())) {
            ShowInvalidPasscodeNotice(shell->bundle);
            return Consumed();
        }
    }
    if (jobType == settings::kJobTypeFax) {
        const auto* stored = plist::As<plist::Array>(ticket->getItem(kFaxRecipientListKey));
        if (stored && stored->count() > 0 && stored->count() <= kMaxFaxRecipients)
            return kPMEventNotHandled;
        // No recipients, or more than a fax job can have (a ticket made
        // elsewhere): the setup, on the stored options and recipients, which
        // go back into the ticket and so to every panel.
        plist::Ref<plist::Dictionary> options = plist::Dictionary::createMutable();
        // The setup edits a deep copy, so cancelling leaves the ticket as it was; without stored
        // options it starts from the empty dictionary.
        if (const auto* d = plist::As<plist::Dictionary>(ticket->getItem(kFaxOptionsKey)))
            options = plist::retained(plist::As<plist::Dictionary>(plist::DeepCopy(d, true).get()));
        FaxRecipientList recipients(stored);
        // Only a result of 1 writes anything back.
        if (RunModalLANFaxSetup(shell->bundle, options.get(), &recipients) == 1) {
            ticket->setItem(kFaxOptionsKey, options.get(), kPrintingManagerClient);
            ticket->setItem(kFaxRecipientListKey, recipients.toTicket().get(), kPrintingManagerClient);
            ShellSync(reinterpret_cast<PMPDEContext>(shell), reinterpret_cast<OndakPrintSessionRef>(shell->session), 1);
        }
        // Consumed even after a successful setup: the dialog stays open, and the next confirmation
        // finds the new list in the ticket.
        return Consumed();
    }
    return kPMEventNotHandled;
}

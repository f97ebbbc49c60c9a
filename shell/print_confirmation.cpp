#include "shell/print_confirmation.h"

#include <string>

#include "fax/fax_recipient.h"
#include "fax/lan_fax_setup.h"
#include "panels/paper_output/paper_output_context.h"
#include "platform/printing/pde_interface.h"
#include "platform/toolkit/dialogs.h"
#include "shell/pde_shell.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/system_version.h"

namespace {

constexpr const char* kPaperOutputEntry = "GetPaperOutputPanelInterface";
constexpr int32_t kConsumedOn105 = -12345678;
constexpr int32_t kJobTypeFax = 5;
constexpr int32_t kJobTypeSecurePrint = 6;

int32_t Consumed()
{
    return RunningOn105OrLater() ? kConsumedOn105 : 0;
}

PaperOutputContext* PaperOutputOf(PDEShellContext* shell)
{
    if (!shell || shell->panels.empty())
        return nullptr;
    const PanelRecord& first = shell->panels.front();
    if (first.entry != kPaperOutputEntry || !first.context)
        return nullptr;
    return reinterpret_cast<PaperOutputContext*>(first.context);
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

} // namespace

int32_t ShellConfirmPrint(PDEShellContext* shell)
{
    PaperOutputContext* c = PaperOutputOf(shell);
    if (!c)
        return kPMEventNotHandled;
    if (c->jobType == kJobTypeSecurePrint && (!c->passcode || c->passcode->utf8().empty())) {
        ShowInvalidPasscodeNotice(shell->bundle);
        return Consumed();
    }
    if (c->jobType == kJobTypeFax && (!c->faxRecipients || c->faxRecipients->count() == 0)) {
        if (!c->faxOptions)
            c->faxOptions = plist::Dictionary::createMutable();
        if (!c->faxRecipients)
            c->faxRecipients = new FaxRecipientList();
        RunModalLANFaxSetup(shell->bundle, c->faxOptions.get(), c->faxRecipients);
        return Consumed();
    }
    return kPMEventNotHandled;
}

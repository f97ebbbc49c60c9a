// A print-dialog extension for the fax tests: its pane holds one button,
// "LAN Fax...", that runs the LAN fax setup on the job's fax options and
// recipients, which the pane loads from and stores into the print settings
// ticket as the Paper/Output panel does. Scripts reach the setup through
// ondak-print-dialog as a user of a real pane would.

#include <cstdio>
#include <new>

#include "fax/lan_fax_setup.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/view.h"
#include "plugin/panel_interface.h"
#include "plugin/pde_plugin.h"
#include "plugin/ticket_access.h"

namespace {

constexpr const char* kFactoryID = "3C9A51E2-7D04-4B6F-8E21-5A0F9C7B1D63";
constexpr const char* kClient = "com.ondak.print";

struct PaneContext : PanelDefaults {
    OSStatus prologue(PanelIdentity& identity);
    OSStatus initialize(OndakViewRef parentView, OndakPrintSessionRef session);
    OSStatus sync(OndakPrintSessionRef session, uint8_t direction);

    bundle::Bundle* bundle = nullptr;
    toolkit::ScopedEventHandler handler;
    plist::Ref<plist::Dictionary> options = plist::Dictionary::createMutable();
    FaxRecipientList recipients;
    // The pane writes the fax items once the job has them: loaded from the
    // ticket or confirmed in the setup. A cancelled setup leaves the ticket be.
    bool haveFax = false;
};

OSStatus PaneContext::prologue(PanelIdentity& identity)
{
    bundle = bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&kFactoryID));
    identity.creator = toolkit::FourCC("Otst");
    identity.kind = "com.ondak.test.fax";
    identity.title = "Fax";
    identity.maxWidth = 400;
    identity.maxHeight = 120;
    return 0;
}

OSStatus PaneContext::initialize(OndakViewRef parentView, OndakPrintSessionRef)
{
    PaneContext* c = this;
    auto* parent = reinterpret_cast<toolkit::View*>(parentView);
    if (!parent)
        return kPMInvalidPDEContext;
    auto button = toolkit::View::create(toolkit::ViewKind::PushButton, {toolkit::FourCC("Otst"), 1}, {20, 20, 120, 24});
    button->setLocalizedTitle("LAN Fax...", "LAN Fax...");
    toolkit::View* raw = button.get();
    parent->addSubview(std::move(button));
    c->handler.install(raw, {{toolkit::kEventClassControl, toolkit::kEventControlHit}}, [c](toolkit::Event&) {
        const int32_t result = RunModalLANFaxSetup(c->bundle, c->options.get(), &c->recipients);
        c->haveFax = c->haveFax || result == 1;
        std::printf("fax setup result %d, %zu recipients\n", result, c->recipients.count());
        std::fflush(stdout);
        return toolkit::kNoErr;
    });
    return 0;
}

OSStatus PaneContext::sync(OndakPrintSessionRef session, uint8_t direction)
{
    PaneContext* c = this;
    PMTicketRef ticket = nullptr;
    const OSStatus status =
        GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    if (status != 0 || !ticket)
        return status ? status : printing::kItemNotFound;
    if (direction == 0) {
        if (!c->haveFax)
            return 0;
        ticket->setItem(kFaxOptionsKey, c->options.get(), kClient);
        ticket->setItem(kFaxRecipientListKey, c->recipients.toTicket().get(), kClient);
    } else {
        c->options = plist::Dictionary::createMutable();
        const auto* stored = plist::As<plist::Dictionary>(ticket->getItem(kFaxOptionsKey));
        const auto* list = plist::As<plist::Array>(ticket->getItem(kFaxRecipientListKey));
        c->haveFax = stored || list;
        if (stored)
            if (auto copy = plist::DeepCopy(stored, true); plist::As<plist::Dictionary>(copy.get()))
                c->options = plist::Ref<plist::Dictionary>::retain(plist::As<plist::Dictionary>(copy.get()));
        c->recipients.fromTicket(list);
    }
    return 0;
}

const PDEPaneOperations kOperations = PanelAdapter<PaneContext>::PaneOperations();

} // namespace

extern "C" __attribute__((visibility("default"))) void* FaxPaneFactory(void*, OndakUUIDRef type)
{
    return CreatePaneInstance<&kOperations>(type, kFactoryID);
}

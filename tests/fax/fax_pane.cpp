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
#include "plugin/pde_plugin.h"
#include "plugin/ticket_access.h"

namespace {

constexpr const char* kFactoryID = "3C9A51E2-7D04-4B6F-8E21-5A0F9C7B1D63";
constexpr const char* kClient = "com.ondak.print";

struct PaneContext {
    bundle::Bundle* bundle = nullptr;
    toolkit::ScopedEventHandler handler;
    plist::Ref<plist::Dictionary> options = plist::Dictionary::createMutable();
    FaxRecipientList recipients;
    // The pane writes the fax items once the job has them: loaded from the
    // ticket or confirmed in the setup. A cancelled setup leaves the ticket be.
    bool haveFax = false;
};

PaneContext* Ctx(PMPDEContext c)
{
    return reinterpret_cast<PaneContext*>(c);
}

OSStatus Prologue(PMPDEContext* context, OSType* creator, OndakValueRef* kind, OndakValueRef* title, uint32_t* w,
                  uint32_t* h)
{
    auto* c = new (std::nothrow) PaneContext;
    if (!c)
        return kPMInvalidPDEContext;
    c->bundle = bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&Prologue));
    *context = reinterpret_cast<PMPDEContext>(c);
    *creator = toolkit::FourCC("Otst");
    *kind = OndakStringCreateWithUTF8("com.ondak.test.fax");
    *title = OndakStringCreateWithUTF8("Fax");
    *w = 400;
    *h = 120;
    return 0;
}

OSStatus Initialize(PMPDEContext context, PMPDEFlags*, PMPDERef, OndakViewRef parentView, OndakPrintSessionRef)
{
    PaneContext* c = Ctx(context);
    auto* parent = reinterpret_cast<toolkit::View*>(parentView);
    if (!c || !parent)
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

OSStatus Sync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction)
{
    PaneContext* c = Ctx(context);
    if (!c || !session)
        return kPMSyncWithoutSession;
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

OSStatus GetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values)
{
    *titles = nullptr;
    *values = nullptr;
    return Ctx(context) ? 0 : kPMInvalidPDEContext;
}

OSStatus OpenOrClose(PMPDEContext context)
{
    return Ctx(context) ? 0 : kPMInvalidPDEContext;
}

OSStatus Terminate(PMPDEContext context, OSStatus)
{
    delete Ctx(context);
    return 0;
}

const PDEPaneOperations kOperations = {Prologue, Initialize, Sync, GetSummaryText, OpenOrClose, OpenOrClose, Terminate};

int32_t QueryInterface(void* instance, OndakUUIDBytes iid, void** out)
{
    return QueryInterfaceWithOperations(instance, iid, out, kOperations);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* FaxPaneFactory(void*, OndakUUIDRef type)
{
    OndakUUIDRef wanted = OndakUUIDCreateFromString(kOndakPDEPlugInTypeString);
    const bool ours = OndakUUIDEqual(type, wanted);
    OndakUUIDRelease(wanted);
    return ours ? CreatePlugInInstance(kFactoryID, QueryInterface) : nullptr;
}

// A print-dialog extension for the controls tests: its pane holds one button,
// "Limits...", that runs the test dialog modally, so that scripts reach the
// input limits and the spin control through ondak-print-dialog as a user
// of a real pane would.

#include <cstdio>
#include <new>

#include "platform/bundle/bundle.h"
#include "plugin/pde_plugin.h"
#include "tests/controls/limits_dialog.h"

namespace {

constexpr const char* kFactoryID = "7E1C4B0A-35D2-4C8E-9A61-2F0B8D3E5A47";

struct PaneContext {
    bundle::Bundle* bundle = nullptr;
    toolkit::ScopedEventHandler handler;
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
    *kind = OndakStringCreateWithUTF8("com.ondak.test.controls");
    *title = OndakStringCreateWithUTF8("Controls");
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
    button->setLocalizedTitle("Limits...", "Limits...");
    toolkit::View* raw = button.get();
    parent->addSubview(std::move(button));
    c->handler.install(raw, {{toolkit::kEventClassControl, toolkit::kEventControlHit}}, [c](toolkit::Event&) {
        std::string error;
        std::unique_ptr<toolkit::Window> dialog = MakeLimitsDialog(c->bundle, &error);
        if (!dialog) {
            fprintf(stderr, "controls pane: %s\n", error.c_str());
            return toolkit::kNoErr;
        }
        int32_t result = 0;
        dialog->runModal(&result);
        printf("dialog result %d\n", result);
        return toolkit::kNoErr;
    });
    return 0;
}

OSStatus Sync(PMPDEContext context, OndakPrintSessionRef session, uint8_t)
{
    return Ctx(context) && session ? 0 : kPMSyncWithoutSession;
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

extern "C" __attribute__((visibility("default"))) void* ControlsPaneFactory(void*, OndakUUIDRef type)
{
    OndakUUIDRef wanted = OndakUUIDCreateFromString(kOndakPDEPlugInTypeString);
    const bool ours = OndakUUIDEqual(type, wanted);
    OndakUUIDRelease(wanted);
    return ours ? CreatePlugInInstance(kFactoryID, QueryInterface) : nullptr;
}

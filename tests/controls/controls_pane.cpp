// A print-dialog extension for the controls tests: its pane holds one button,
// "Limits...", that runs the test dialog modally, so that scripts reach the
// input limits and the spin control through ondak-print-dialog as a user
// of a real pane would.

#include <cstdio>
#include <new>

#include "platform/bundle/bundle.h"
#include "plugin/panel_interface.h"
#include "plugin/pde_plugin.h"
#include "tests/controls/limits_dialog.h"

namespace {

// Supplies a print-dialog pane to the host that loads this plug-in. The exported factory hands out
// instances whose operations table PanelAdapter builds from PaneContext. In that context prologue
// finds the bundle and describes the pane, and initialize adds the button to the host's view. A
// hit on the button builds the dialog from the stored bundle, so prologue has to run before the
// button can work.
constexpr const char* kFactoryID = "7E1C4B0A-35D2-4C8E-9A61-2F0B8D3E5A47";

struct PaneContext : PanelDefaults {
    bundle::Bundle* bundle = nullptr;
    toolkit::ScopedEventHandler handler;

    OSStatus prologue(PanelIdentity& identity)
    {
        // The address of a constant in this module leads to the bundle holding this code, rather
        // than that of the host program.
        bundle = bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&kFactoryID));
        identity.creator = toolkit::FourCC("Otst");
        identity.kind = "com.ondak.test.controls";
        identity.title = "Controls";
        identity.maxWidth = 400;
        identity.maxHeight = 120;
        return 0;
    }
    OSStatus initialize(OndakViewRef parentView, OndakPrintSessionRef)
    {
        auto* parent = reinterpret_cast<toolkit::View*>(parentView);
        if (!parent)
            return kPMInvalidPDEContext;
        auto button =
            toolkit::View::create(toolkit::ViewKind::PushButton, {toolkit::FourCC("Otst"), 1}, {20, 20, 120, 24});
        button->setLocalizedTitle("Limits...", "Limits...");
        // The plain pointer is taken first, because the move leaves `button` null while the view
        // lives on under its parent.
        toolkit::View* raw = button.get();
        parent->addSubview(std::move(button));
        // The closure captures `this`, so it must not run after the context is gone; keeping the
        // handler as a member ties the two together.
        handler.install(raw, {{toolkit::kEventClassControl, toolkit::kEventControlHit}}, [this](toolkit::Event&) {
            std::string error;
            std::unique_ptr<toolkit::Window> dialog = MakeLimitsDialog(bundle, &error);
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
};

const PDEPaneOperations kOperations = PanelAdapter<PaneContext>::PaneOperations();

} // namespace

extern "C" __attribute__((visibility("default"))) void* ControlsPaneFactory(void*, OndakUUIDRef type)
{
    return CreatePaneInstance<&kOperations>(type, kFactoryID);
}

/*
 * Presents several panels to the print dialog as one pane. The factory yields an instance whose
 * query hands out the shell's operations; ShellPrologue then creates the context, loads the panels
 * into it and returns it as the opaque handle that later calls bring back. Each later operation
 * runs its hook first, checks the handle, then calls the matching slot of the loaded panels,
 * ignoring their results. ShellTerminate frees the context, so it must be the last call; gContext
 * lets PDESync reach the newest shell without a handle.
 */
#include "plugin/pde_shell.h"

#include <cstdio>
#include <cstdlib>

#include "plugin/pde_hooks.h"
#include "plugin/pde_plugin.h"

#ifndef ONDAK_COLOR_PANEL_BUNDLE
#define ONDAK_COLOR_PANEL_BUNDLE "/usr/lib/ondak/Printers/ColorOptions.plugin"
#endif

// Order matters: panels are loaded and numbered in this sequence, and the null entry ends the loop
// in LoadBuiltInPanels.
extern "C" const char* const PanelInterfaces[] = {
    "GetPaperOutputPanelInterface",      "GetSpecialPagesPanelInterface", "GetBookletWatermarkPanelInterface",
    "GetColorOptionPanelInterface",      "GetAdvancedPanelInterface",     nullptr,
};

int32_t lastTabIndex = 0;
int32_t gCurrentPanel = 0;
PDEShellContext* gContext = nullptr;

namespace {

constexpr const char* kColorPanelEntry = "GetColorOptionPanelInterface";

PDEShellContext* ShellContext(PMPDEContext context)
{
    return reinterpret_cast<PDEShellContext*>(context);
}

std::string StringOf(OndakValueRef value)
{
    const auto* s = plist::As<plist::String>(reinterpret_cast<const plist::Value*>(value));
    return s ? s->utf8() : std::string();
}

} // namespace

// The root is put in front unchanged: /stage gives
// /stage/usr/lib/ondak/Printers/ColorOptions.plugin with the default path, and an unset variable
// leaves the path as configured.
std::string ColorOptionPanelBundlePath()
{
    // The platform's file system may be rooted elsewhere (tests, staged
    // installs); the configured path is always taken below that root.
    const char* root = getenv("ONDAK_SYSTEM_ROOT");
    return std::string(root ? root : "") + ONDAK_COLOR_PANEL_BUNDLE;
}

void LoadBuiltInPanels(PDEShellContext* context)
{
    if (!context)
        return;
    context->panels.reserve(10);
    for (const char* const* name = PanelInterfaces; *name; ++name) {
        bundle::Bundle* where = context->bundle;
        if (std::string(*name) == kColorPanelEntry)
            where = bundle::Bundle::open(ColorOptionPanelBundlePath());
        if (!where)
            continue;
        auto entry = reinterpret_cast<OndakPanelEntryFunction>(where->symbol(*name));
        if (!entry)
            continue;
        PanelInterface* panel = nullptr;
        entry(&panel);
        // Only Prologue is required here; the other slots may be null and are tested before each
        // call.
        if (!panel || !panel->vtable || !panel->vtable->Prologue)
            continue;

        PanelRecord record;
        record.table = *panel->vtable;
        OndakValueRef kind = nullptr;
        OndakValueRef title = nullptr;
        OSType creator = 0;
        uint32_t maxH = 0, maxV = 0;
        if (record.table.Prologue(&record.context, &creator, &kind, &title, &maxH, &maxV) != 0)
            continue;
        record.title = StringOf(title);
        record.kind = StringOf(kind);
        OndakValueRelease(title);
        OndakValueRelease(kind);
        // Counts only panels already accepted: if the third name fails, the fourth becomes panel
        // 3, leaving no gap.
        record.index = static_cast<int32_t>(context->panels.size()) + 1;
        context->panels.push_back(std::move(record));
    }
}

OSStatus ShellPrologue(PMPDEContext* context, OSType* creator, OndakValueRef* userOptionKind, OndakValueRef* title,
                       uint32_t* maxH, uint32_t* maxV)
{
    OndakPDEProlog(context, creator, userOptionKind, title, maxH, maxV);
    auto* shell = new (std::nothrow) PDEShellContext;
    if (!shell)
        return kPMInvalidPDEContext;
    gCurrentPanel = 0;
    gContext = shell;
    bundle::Bundle* b = bundle::Bundle::findByIdentifier(kShellBundleIdentifier);
    // Without a registered bundle, take the one this function's code was loaded from. If that
    // fails too, the title falls back to the literal and the panels expected in this bundle are
    // skipped.
    if (!b)
        b = bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&ShellPrologue));
    SetPDEBundle(b);
    shell->bundle = b;
    shell->title = b ? b->localizedString("PDE Shell", "PDE Shell") : "PDE Shell";

    if (context)
        *context = reinterpret_cast<PMPDEContext>(shell);
    if (creator)
        *creator = kShellCreator;
    if (userOptionKind)
        *userOptionKind = OndakStringCreateWithUTF8(kShellUserOptionKind);
    if (title)
        *title = OndakStringCreateWithUTF8(shell->title.c_str());
    if (maxH)
        *maxH = kShellMaxWidth;
    if (maxV)
        *maxV = kShellMaxHeight;
    // Comes after the bundle is set, since the panel lookup uses it; the result is 0 even when no
    // panel loads.
    LoadBuiltInPanels(shell);
    return 0;
}

OSStatus ShellInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, OndakViewRef parentView,
                         OndakPrintSessionRef session)
{
    // The hook runs before the check, so the session is recorded even when a null context makes
    // this call fail.
    OndakPDEInitialize(context, flags, ref, parentView, session);
    PDEShellContext* shell = ShellContext(context);
    if (!shell || !session)
        return kPMInvalidPDEContext;
    shell->parentView = parentView;
    shell->session = reinterpret_cast<PMPrintSession>(session);
    for (PanelRecord& panel : shell->panels) {
        panel.view = parentView;
        if (panel.table.Initialize)
            panel.table.Initialize(panel.context, flags, ref, panel.view, session);
    }
    return ShellSync(context, session, 1);
}

OSStatus ShellSync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction)
{
    OndakPDESync(context, session, direction);
    PDEShellContext* shell = ShellContext(context);
    if (!shell || !session)
        return kPMSyncWithoutSession;
    // The panel the user looked at last reads or writes the tickets last.
    const PanelRecord* last = nullptr;
    for (const PanelRecord& panel : shell->panels) {
        // With five panels and lastTabIndex 2 the order is 1, 3, 4, 5, 2; with 0 nothing matches,
        // as numbering starts at 1, and the panels run in list order.
        if (panel.index == lastTabIndex) {
            last = &panel;
            continue;
        }
        if (panel.table.Sync)
            panel.table.Sync(panel.context, session, direction);
    }
    if (last && last->table.Sync)
        last->table.Sync(last->context, session, direction);
    return 0;
}

OSStatus ShellGetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values)
{
    OndakPDEGetSummaryText(context, titles, values);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    // Panels share these outputs, so they start from null and each panel receives what the earlier
    // ones left there.
    if (titles)
        *titles = nullptr;
    if (values)
        *values = nullptr;
    for (const PanelRecord& panel : shell->panels)
        if (panel.table.GetSummaryText)
            panel.table.GetSummaryText(panel.context, titles, values);
    return 0;
}

OSStatus ShellOpen(PMPDEContext context)
{
    const OSStatus result = OndakPDEOpen(context);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    shell->opened = true;
    for (const PanelRecord& panel : shell->panels)
        if (panel.table.Open)
            panel.table.Open(panel.context);
    // Prologue reset this to 0, so the first open picks panel 1; a value already set survives
    // later opens.
    if (gCurrentPanel == 0)
        gCurrentPanel = 1;
    return result;
}

OSStatus ShellClose(PMPDEContext context)
{
    const OSStatus result = OndakPDEClose(context);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    for (const PanelRecord& panel : shell->panels)
        if (panel.table.Close)
            panel.table.Close(panel.context);
    return result;
}

OSStatus ShellTerminate(PMPDEContext context, OSStatus status)
{
    OndakPDETerminate(context, status);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    for (const PanelRecord& panel : shell->panels)
        if (panel.table.Terminate)
            panel.table.Terminate(panel.context, status);
    // A later Prologue may have put another shell in gContext; that one must stay reachable.
    if (gContext == shell)
        gContext = nullptr;
    delete shell;
    return 0;
}

OSStatus PDESync(OndakPrintSessionRef, uint8_t direction)
{
    // Without a live shell gContext is null, and ShellSync answers kPMSyncWithoutSession.
    return ShellSync(reinterpret_cast<PMPDEContext>(gContext),
                     reinterpret_cast<OndakPrintSessionRef>(GetCurrentPrintSession()), direction);
}

namespace {

// Filled by position, so the order must follow PDEPaneOperations; ShellOpen and ShellClose share a
// signature, and swapping them would still compile.
const PDEPaneOperations kShellOperations = {
    ShellPrologue, ShellInitialize, ShellSync, ShellGetSummaryText, ShellOpen, ShellClose, ShellTerminate,
};

int32_t ShellQueryInterface(void* instance, OndakUUIDBytes iid, void** out)
{
    return QueryInterfaceWithOperations(instance, iid, out, kShellOperations);
}

} // namespace

// Answers null for a type other than the pane type; otherwise the caller owns the one reference
// the new instance starts with.
void* OndakPDEPluginFactory(void*, OndakUUIDRef typeID)
{
    OndakUUIDRef wanted = OndakUUIDCreateFromString(kOndakPDEPlugInTypeString);
    const bool ours = OndakUUIDEqual(typeID, wanted);
    OndakUUIDRelease(wanted);
    if (!ours)
        return nullptr;
    return CreatePlugInInstance(kOndakFeaturesFactoryString, ShellQueryInterface);
}

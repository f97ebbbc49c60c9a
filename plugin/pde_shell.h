#pragma once

// The "PDE Shell" pane of OndakFeatures: it finds its panels by name, hosts
// them one at a time and forwards every pane operation to each of them.

#include <string>
#include <vector>

#include "platform/bundle/bundle.h"
#include "plugin/pde_interface.h"
#include "plugin/ticket_access.h"

constexpr OSType kShellCreator = 0x70646520; // 'pde '
constexpr const char* kShellUserOptionKind = "com.ondak.print.pde.ondakfeatureskind";
constexpr const char* kShellBundleIdentifier = "com.ondak.print.pde.ondakfeatures.harlowen";
constexpr uint32_t kShellMaxWidth = 540;
constexpr uint32_t kShellMaxHeight = 491;

struct PanelRecord {
    PlugInIntfVTable table{};   // the shell's own copy of the panel's slots
    PMPDEContext context = 0;
    std::string title;
    std::string kind;
    OndakViewRef view = nullptr;
    int32_t index = 0;          // 1-based, dense
};

struct PDEShellContext {
    bool opened = false;
    bundle::Bundle* bundle = nullptr;
    std::string title;
    PMPrintSession session = nullptr;
    std::vector<PanelRecord> panels;
    OndakViewRef parentView = nullptr;
    bool viewLoaded = false;
};

/// The exported, null-terminated list of panel entry-function names.
extern "C" ONDAK_EXPORT const char* const PanelInterfaces[];

/// Finds each panel of PanelInterfaces by name and adds those whose Prologue
/// succeeds, numbered densely from 1.
void LoadBuiltInPanels(PDEShellContext* context);

/// Where the outside colour-options panel bundle is looked for.
std::string ColorOptionPanelBundlePath();

// Index of the panel last shown (0: none yet); never reset.
extern int32_t lastTabIndex;
extern int32_t gCurrentPanel;
extern PDEShellContext* gContext;

OSStatus ShellPrologue(PMPDEContext* context, OSType* creator, OndakValueRef* userOptionKind, OndakValueRef* title,
                       uint32_t* maxH, uint32_t* maxV);
OSStatus ShellInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, OndakViewRef parentView,
                         OndakPrintSessionRef session);
OSStatus ShellSync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction);
OSStatus ShellGetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values);
OSStatus ShellOpen(PMPDEContext context);
OSStatus ShellClose(PMPDEContext context);
OSStatus ShellTerminate(PMPDEContext context, OSStatus status);

/// Runs the shell's Sync on the current pane with the current session; the
/// session argument is not used.
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus PDESync(OndakPrintSessionRef session, uint8_t direction);

/// The factory the host finds through the bundle's registration.
ONDAK_EXTERN_C ONDAK_EXPORT void* OndakPDEPluginFactory(void* allocator, OndakUUIDRef typeID);

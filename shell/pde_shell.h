#pragma once

// The "PDE Shell" pane of OndakFeatures: it finds its panels by name, hosts
// them one at a time and forwards every pane operation to each of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/printing/pde_interface.h"
#include "plugin/ondak_types.h"
#include "plugin/ticket_access.h"

constexpr OSType kShellCreator = kPaneCreator;
constexpr const char* kShellUserOptionKind = kOndakFeaturesUserOptionKind;
constexpr const char* kShellBundleIdentifier = kOndakFeaturesBundleIdentifier;
constexpr uint32_t kShellMaxWidth = 540;
constexpr uint32_t kShellMaxHeight = 491;

struct PanelRecord {
    PlugInIntfVTable table{}; // the shell's own copy of the panel's slots
    PMPDEContext context = 0;
    std::string title;
    std::string kind;
    std::string entry; // the entry function that made it
    OndakViewRef view = nullptr;
    int32_t index = 0; // 1-based, dense
    bool open = false; // opened (its views made) since the shell's Open
};

#include "platform/toolkit/event.h"
#include "vocabulary/images.h"

namespace toolkit {
class View;
class Window;
} // namespace toolkit

struct PDEShellContext {
    bool opened = false;
    bool showing = false; // between the shell's Open and Close
    bundle::Bundle* bundle = nullptr;
    std::string title;
    PMPrintSession session = nullptr;
    std::vector<PanelRecord> panels;
    toolkit::View* parentView = nullptr;
    toolkit::View* shellView = nullptr; // embedded in the parent view
    toolkit::View* chooser = nullptr;
    toolkit::View* previousArrow = nullptr;
    toolkit::View* nextArrow = nullptr;
    toolkit::View* container = nullptr; // hidden while panels are switched
    toolkit::View* panelArea = nullptr;
    toolkit::View* defaultButton = nullptr;
    toolkit::View* cancelButton = nullptr;
    std::unique_ptr<ImageLoader> imageLoader;
    // Installed handlers (none when zero).
    toolkit::EventHandlerRef dialogHandler;        // control hits and commands (Initialize)
    toolkit::EventHandlerRef defaultButtonHandler; // before 10.5: on the buttons instead
    toolkit::EventHandlerRef cancelButtonHandler;
    toolkit::EventHandlerRef openCommandHandler; // commands at the window, Open to Close
    toolkit::EventHandlerRef viewHandler;        // control hits and menu events on the shell's view
    bool viewLoaded = false;
};

constexpr uint32_t kShellSignature = kOndakCreator;
enum ShellViewID : int32_t {
    kShellViewID = 1,
    kShellChooserID = 2,
    kShellPreviousArrowID = 3,
    kShellNextArrowID = 4,
    kShellContainerID = 5,
    kShellPanelAreaID = 6,
};

/// Shows panel `index` (1-based): the panel being left stores, every other
/// panel reloads, then only panel `index` is visible.
void selectPanel(int32_t index, PDEShellContext* context);

/// Whether a computer name may go into the ticket: not empty, and every
/// character between U+0020 and U+00FE.
bool ComputerNameIsUsable(const std::string& name);

/// Registers the bundle's help book with the help system: 0 when the
/// bundle's location is unknown, -43 when it is not a folder on disk.
OSStatus RegisterMyHelpBook(PDEShellContext* context);

/// The shell's handler for control hits, commands and menu events.
int32_t pdeShellEventHandler(toolkit::Event& event, PDEShellContext* context);

/// The exported, null-terminated list of panel entry-function names.
extern "C" ONDAK_EXPORT const char* const PanelInterfaces[];

/// Finds each panel of PanelInterfaces by name and adds those whose Prologue
/// succeeds, numbered densely from 1.
void LoadBuiltInPanels(PDEShellContext* context);

/// Where the outside colour-options panel bundle is looked for.
std::string ColorOptionPanelBundlePath();

// Index of the panel last shown (0: none yet); never reset.
// The shell's process-wide state.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern int32_t lastTabIndex;
extern int32_t gCurrentPanel;
extern PDEShellContext* gContext;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

OSStatus ShellPrologue(PMPDEContext* context, OSType* creator, OndakValueRef* userOptionKind, OndakValueRef* title,
                       uint32_t* maxH, uint32_t* maxV);
OSStatus ShellInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, OndakViewRef parentView,
                         OndakPrintSessionRef session);
OSStatus ShellSync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction);

/// The job's settings as stored (job type, two-sided printing, booklet
/// layout, the watermark), one localized title and value each, appended to
/// `titles` and `values`; the panels store first.
void AppendJobSummary(PDEShellContext* shell, plist::Array& titles, plist::Array& values);
OSStatus ShellGetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values);
OSStatus ShellOpen(PMPDEContext context);
OSStatus ShellClose(PMPDEContext context);
OSStatus ShellTerminate(PMPDEContext context, OSStatus status);

/// Runs the shell's Sync on the current pane with the current session; the
/// session argument is not used.
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus PDESync(OndakPrintSessionRef session, uint8_t direction);

/// The factory the host finds through the bundle's registration.
ONDAK_EXTERN_C ONDAK_EXPORT void* OndakPDEPluginFactory(void* allocator, OndakUUIDRef typeID);

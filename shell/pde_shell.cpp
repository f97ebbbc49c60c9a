/*
 * Hosts several settings panels inside one pane of the print dialog and carries their choices into
 * the job's print-settings ticket. ShellPrologue makes the shell and collects the panels,
 * ShellInitialize checks the printer's PPD and gives each panel a view, ShellOpen and ShellClose
 * bracket the time on screen, and ShellTerminate undoes the set-up. Clicks and commands arrive in
 * pdeShellEventHandler and lead to selectPanel. Settings travel through ShellSync, where direction
 * 0 stores and 1 reloads. The panel number in lastTabIndex is shared by both paths: it decides
 * which panel stores on a switch and which one syncs last.
 */
#include "shell/pde_shell.h"
#include "platform/system/diagnostics.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#pragma GCC diagnostic pop

#include <cstring>

#include "platform/system/system_info.h"
#include "platform/toolkit/toolkit.h"
#include "plugin/pde_hooks.h"
#include "plugin/pde_plugin.h"
#include "shell/print_confirmation.h"
#include "vocabulary/device_profile.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/help.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/system_version.h"
#include "settings/print_settings.h"
#include "settings/ticket_keys.h"

#ifndef ONDAK_COLOR_PANEL_BUNDLE
// Starts with a slash because it is appended to the root directory without a separator; a build
// may define its own path.
#define ONDAK_COLOR_PANEL_BUNDLE "/usr/lib/ondak/Printers/ColorOptions.plugin"
#endif

// The order here is the order of the panels in the chooser and of their numbers. The closing
// nullptr ends the loop in LoadBuiltInPanels, so it must stay last.
extern "C" const char* const PanelInterfaces[] = {
    "GetPaperOutputPanelInterface", "GetSpecialPagesPanelInterface", "GetBookletWatermarkPanelInterface",
    "GetColorOptionPanelInterface", "GetAdvancedPanelInterface",     nullptr,
};

// The shell's process-wide state, as the print dialog knows it: the panel
// shown last and now, and the one shell of the process.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
int32_t lastTabIndex = 0;
// Set back to 0 by each ShellPrologue, which makes the first ShellOpen start at panel 1. After
// that selectPanel keeps it equal to lastTabIndex.
int32_t gCurrentPanel = 0;
// Set by ShellPrologue and cleared by ShellTerminate; PDESync reaches the shell through it because
// its caller passes no context.
PDEShellContext* gContext = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

namespace {

// Must match its entry in PanelInterfaces exactly: the comparison in LoadBuiltInPanels sends this
// one name to the separate colour bundle instead of the shell's own.
constexpr const char* kColorPanelEntry = "GetColorOptionPanelInterface";

// The handle is the pointer ShellPrologue gave out, cast back without a check, so each caller
// tests the result for null itself.
PDEShellContext* ShellContext(PMPDEContext context)
{
    return reinterpret_cast<PDEShellContext*>(context);
}

// Copies the text, so the value may be released afterwards; a value that is not a string gives an
// empty one.
std::string StringOf(OndakValueRef value)
{
    const auto* s = plist::As<plist::String>(reinterpret_cast<const plist::Value*>(value));
    return s ? s->utf8() : std::string();
}

} // namespace

std::string ColorOptionPanelBundlePath()
{
    // The platform's file system may be rooted elsewhere (tests, staged
    // installs); the configured path is always taken below that root.
    const char* root = getenv("ONDAK_SYSTEM_ROOT");
    // With ONDAK_SYSTEM_ROOT set to /tmp/stage and the default path, this gives
    // /tmp/stage/usr/lib/ondak/Printers/ColorOptions.plugin. An unset variable leaves the path as
    // configured.
    return std::string(root ? root : "") + ONDAK_COLOR_PANEL_BUNDLE;
}

// A panel that cannot be found or refuses its Prologue is passed over and the others still load,
// so a missing colour bundle costs one panel and not the pane.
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
        // Prologue is the one slot a panel must have; the other slots are tested before each call.
        if (!panel || !panel->vtable || !panel->vtable->Prologue)
            continue;

        PanelRecord record;
        // Copied by value, so later calls go through the record and do not read the panel's own
        // table again.
        record.table = *panel->vtable;
        OndakValueRef kind = nullptr;
        OndakValueRef title = nullptr;
        OSType creator = 0;
        uint32_t maxH = 0, maxV = 0;
        if (record.table.Prologue(&record.context, &creator, &kind, &title, &maxH, &maxV) != 0)
            continue;
        // The texts are copied before the two releases below, which give up the references
        // Prologue handed over.
        record.title = StringOf(title);
        record.kind = StringOf(kind);
        record.entry = *name;
        OndakValueRelease(title);
        OndakValueRelease(kind);
        // Taken from the records kept so far, not from the place in PanelInterfaces: if the third
        // name is skipped, the fourth becomes panel 3. StepPanel relies on the numbers having no
        // gaps.
        record.index = static_cast<int32_t>(context->panels.size()) + 1;
        context->panels.push_back(std::move(record));
    }
}

// Each output pointer may be null and is then skipped. The strings created for the kind and the
// title are handed to the caller.
OSStatus ShellPrologue(PMPDEContext* context, OSType* creator, OndakValueRef* userOptionKind, OndakValueRef* title,
                       uint32_t* maxH, uint32_t* maxV)
{
    OndakPDEProlog(context, creator, userOptionKind, title, maxH, maxV);
    auto* shell = new (std::nothrow) PDEShellContext;
    if (!shell)
        return kPMInvalidPDEContext;
    gCurrentPanel = 0;
    gContext = shell;
    // Looks the bundle up by identifier first, then falls back to whichever bundle holds this
    // function's own code.
    bundle::Bundle* b = bundle::Bundle::findByIdentifier(kShellBundleIdentifier);
    if (!b)
        b = bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&ShellPrologue));
    SetPDEBundle(b);
    // Has to be set before LoadBuiltInPanels, which looks up the entry functions in this bundle.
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
    LoadBuiltInPanels(shell);
    return 0;
}

namespace {

constexpr toolkit::FourCharCode kOKCommand = toolkit::FourCC("ok  ");
constexpr toolkit::FourCharCode kHelpCommand = toolkit::FourCC("help");
constexpr toolkit::FourCharCode kNextPanelCommand = toolkit::FourCC("OFup");
constexpr toolkit::FourCharCode kPreviousPanelCommand = toolkit::FourCC("OFdn");

int32_t ShellHandlerProc(toolkit::Event& event, void* userData)
{
    // The user data is the shell passed to InstallEventHandler, so a handler must be removed
    // before its shell is deleted.
    return pdeShellEventHandler(event, static_cast<PDEShellContext*>(userData));
}

// Clearing the reference makes a second call harmless: ShellClose removes openCommandHandler and
// ShellTerminate asks for it again. A failure overwrites lastStatus, while a success leaves an
// earlier failure in place.
void RemoveHandler(toolkit::EventHandlerRef* ref, OSStatus* lastStatus)
{
    if (*ref) {
        const OSStatus status = toolkit::RemoveEventHandler(*ref);
        if (status != 0 && lastStatus)
            *lastStatus = status;
        *ref = {};
    }
}

} // namespace

bool ComputerNameIsUsable(const std::string& name)
{
    if (name.empty())
        return false;
    // Tests UTF-16 units, so a character beyond U+FFFF fails through its surrogates, which start
    // at 0xD800. An accented e (U+00E9) passes; a curly apostrophe (U+2019) or a tab (U+0009)
    // rejects the whole name.
    for (char16_t c : toolkit::Utf8ToUtf16(name))
        if (c < 0x20 || c > 0xFE)
            return false;
    return true;
}

namespace {

// Removing the key for an empty value keeps a text from an earlier sync from staying in the
// ticket.
void SetOrRemove(printing::Ticket* ticket, const char* key, const std::string& value)
{
    if (value.empty())
        ticket->removeItem(key);
    else
        ticket->setItem(key, plist::String::create(value).get(), "O");
}

// Runs on each storing sync after the panels, so these values replace whatever a panel put under
// the same keys.
void WriteControllerAndClientItems(printing::Ticket* ticket)
{
    auto options = plist::Dictionary::createMutable();
    options->setBool("OPIFOptionCovers", true);
    options->setBool("OPIFOptionExceptions", true);
    options->setBool("OPIFOptionInserts", true);
    ticket->setItem(kOPIFOptionsKey, options.get(), "O");
    ticket->removeItem(kRotateBooklet180Key);
    ticket->setItem(kControllerFamilyKey, plist::String::create("Tesmoor").get(), "O");
    ticket->setItem(kControllerVersionKey, plist::String::create("5.0").get(), "O");
    SetOrRemove(ticket, kClientUserNameKey, systeminfo::ConsoleUserName());
    const std::string computer = systeminfo::ComputerName();
    // An unusable name is turned into an empty one, which makes SetOrRemove take the key out of
    // the ticket.
    SetOrRemove(ticket, kClientComputerNameKey, ComputerNameIsUsable(computer) ? computer : std::string());
    SetOrRemove(ticket, kClientIPAddressKey, systeminfo::PrimaryIPv4Address());
}

// Centres `view` in `area` horizontally (never left of its left edge when
// `clampLeft`) and vertically.
void CentreIn(toolkit::View* view, const toolkit::Rect& area, bool clampLeft)
{
    toolkit::Rect f = view->frame();
    // For an area 500 wide and a view 540 wide this is -20: clamped, the view starts at 0 and
    // overhangs on the right only; unclamped, it overhangs by 20 on both sides. The vertical
    // position is not clamped.
    float x = (area.width - f.width) / 2;
    if (clampLeft && x < 0)
        x = 0;
    f.x = x;
    f.y = (area.height - f.height) / 2;
    view->setFrame(f);
}

void SetArrowImage(PDEShellContext* shell, toolkit::View* arrow, const char* fileName)
{
    if (!arrow)
        return;
    auto image = shell->imageLoader ? shell->imageLoader->image(fileName) : nullptr;
    // Without a picture, or without a loader, the arrow is hidden instead of being shown blank.
    if (!image) {
        arrow->setVisible(false);
        return;
    }
    if (auto* imageView = toolkit::AsKind<toolkit::ImageView>(arrow)) {
        imageView->setImage(image);
        imageView->setImageName(fileName);
    }
}

// The next or previous panel, wrapping around.
int32_t StepPanel(PDEShellContext* shell, int32_t delta)
{
    const int32_t count = static_cast<int32_t>(shell->panels.size());
    if (count == 0)
        return 0;
    // Steps from the panel last shown. With five panels, 5 + 1 = 6 wraps to 1 and 1 - 1 = 0 wraps
    // to 5.
    int32_t n = lastTabIndex + delta;
    if (n > count)
        n = 1;
    if (n < 1)
        n = count;
    // The chooser is set afterwards because the step came from an arrow or a command, so its value
    // still names the old panel.
    selectPanel(n, shell);
    if (shell->chooser)
        shell->chooser->setValue(n);
    return n;
}

} // namespace

// One handler serves the window, the buttons and the shell's view, so it tells events apart by
// class and kind and, for hits, by comparing the view with the ones ShellInitialize found.
int32_t pdeShellEventHandler(toolkit::Event& event, PDEShellContext* shell)
{
    if (!shell)
        return toolkit::kEventNotHandledErr;
    if (event.is(toolkit::kEventClassControl, toolkit::kEventControlHit)) {
        toolkit::View* hit = event.view;
        if (hit && hit == shell->chooser) {
            const int32_t index = hit->value();
            // Choosing the panel already shown does nothing, which spares all panels a store and
            // reload.
            if (index == lastTabIndex)
                return toolkit::kEventNotHandledErr;
            selectPanel(index, shell);
            return toolkit::kNoErr;
        }
        if (hit && hit == shell->nextArrow) {
            StepPanel(shell, +1);
            return toolkit::kNoErr;
        }
        if (hit && hit == shell->previousArrow) {
            StepPanel(shell, -1);
            return toolkit::kNoErr;
        }
        return toolkit::kEventNotHandledErr;
    }
    if (event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess)) {
        switch (event.command.id) {
        case kOKCommand:
            // The result of the confirmation becomes the handler's result.
            return ShellConfirmPrint(shell);
        case kHelpCommand:
            return DisplayHelp(shell->bundle, nullptr, nullptr);
        case kNextPanelCommand:
            // The panel changes, yet the command is reported as not handled, unlike a hit on the
            // arrow, which is reported as handled.
            StepPanel(shell, +1);
            return toolkit::kEventNotHandledErr;
        case kPreviousPanelCommand:
            StepPanel(shell, -1);
            return toolkit::kEventNotHandledErr;
        default:
            return toolkit::kEventNotHandledErr;
        }
    }
    if (event.is(toolkit::kEventClassMenu, toolkit::kEventMenuEnableItems))
        return toolkit::kNoErr;
    return toolkit::kEventNotHandledErr;
}

// ShellInitialize ignores the result, so a missing folder does not keep the pane from starting.
OSStatus RegisterMyHelpBook(PDEShellContext* shell)
{
    if (!shell || !shell->bundle)
        return 0;
    struct stat st {};
    if (stat(shell->bundle->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kFileNotFoundErr;
    // The help system finds books in the bundles' resources by name.
    return 0;
}

namespace {

// Opens a panel at most once between two ShellClose calls, as the flag is set here and cleared
// only there. An index that matches no panel opens nothing.
void OpenPanel(PDEShellContext* shell, int32_t index)
{
    for (PanelRecord& panel : shell->panels) {
        if (panel.index != index || panel.open)
            continue;
        panel.open = true;
        if (panel.table.Open)
            panel.table.Open(panel.context);
    }
}

} // namespace

// Leaving panel 2 for panel 4 of five: panel 2 stores, panels 1, 3, 4 and 5 reload, then only the
// view of panel 4 is active, visible and enabled. While lastTabIndex is 0 no panel stores and all
// of them reload.
void selectPanel(int32_t index, PDEShellContext* shell)
{
    if (!shell)
        return;
    PMPrintSession session = shell->session;
    auto* sessionRef = reinterpret_cast<OndakPrintSessionRef>(session);
    // The store must come before the reloads below, so that the other panels read what was just
    // changed.
    for (PanelRecord& panel : shell->panels)
        if (panel.index == lastTabIndex && panel.table.Sync)
            panel.table.Sync(panel.context, sessionRef, 0);
    if (shell->container)
        shell->container->setVisible(false);
    for (PanelRecord& panel : shell->panels)
        if (panel.index != lastTabIndex && panel.table.Sync)
            panel.table.Sync(panel.context, sessionRef, 1);
    for (PanelRecord& panel : shell->panels) {
        auto* view = reinterpret_cast<toolkit::View*>(panel.view);
        // Views exist only once ShellInitialize has made them.
        if (!view)
            continue;
        const bool shown = panel.index == index;
        view->setActive(shown);
        view->setVisible(shown);
        view->setEnabled(shown);
    }
    // Updated only after both Sync loops, since they take lastTabIndex to be the panel being left.
    gCurrentPanel = index;
    lastTabIndex = index;
    if (shell->container)
        shell->container->setVisible(true);
    // A panel reads its layout and pictures when it is first shown, so the
    // pane's start-up does not grow with the number of panels.
    if (shell->showing)
        OpenPanel(shell, index);
}

// The PPD is checked before anything is loaded or installed, so a refused printer leaves with an
// error and no handlers. Later steps need the shell's bundle, its layout and a parent view, and
// fail without them.
OSStatus ShellInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, OndakViewRef parentView,
                         OndakPrintSessionRef session)
{
    OndakPDEInitialize(context, flags, ref, parentView, session);
    PDEShellContext* shell = ShellContext(context);
    if (!shell || !session)
        return kPMInvalidPDEContext;

    ppd_file_t* ppd = PPDGetCurrent();
    // No PPD with an error text means the file could not be read; no PPD without one falls through
    // to the next test. Both return the same status and differ only in the message.
    if (!ppd && !PPDCurrentOpenError().empty()) {
        // A damaged file of ours must not pass for another maker's printer.
        diagnostics::Report("OndakFeatures: the printer's PPD could not be read (%s); the pane is not available.",
                            PPDCurrentOpenError().c_str());
        return kPMInvalidPDEContext;
    }
    // The comparison is exact and case-sensitive; a missing manufacturer counts as a mismatch.
    if (!ppd || !ppd->manufacturer || strcmp(ppd->manufacturer, "Ondak") != 0) {
        diagnostics::Report("OndakFeatures: the printer's PPD %s is not one of Ondak's; the pane is not available.",
                            ppd ? (ppd->manufacturer ? ppd->manufacturer : "(no manufacturer)") : "(none)");
        return kPMInvalidPDEContext;
    }
    // Paired with ODPFinalize and UnloadInstallableOptions in ShellTerminate.
    ODPInitialize();
    LoadInstallableOptions(ppd, InstalledFeatures);

    auto* parent = reinterpret_cast<toolkit::View*>(parentView);
    shell->parentView = parent;
    shell->session = reinterpret_cast<PMPrintSession>(session);
    toolkit::Window* window = parent ? parent->window() : nullptr;
    if (window) {
        shell->defaultButton = window->defaultButton();
        shell->cancelButton = window->cancelButton();
    }
    if (shell->defaultButton)
        shell->defaultButton->setPropertyValue<bundle::Bundle*>(kShellSignature, kBundlePropertyTag, shell->bundle);
    RegisterMyHelpBook(shell);
    const std::vector<toolkit::EventType> hitsAndCommands = {
        {toolkit::kEventClassControl, toolkit::kEventControlHit},
        {toolkit::kEventClassCommand, toolkit::kEventCommandProcess}};
    // Only one branch runs. The references of the other stay empty, and RemoveHandler skips them
    // in ShellTerminate.
    if (RunningOn105OrLater()) {
        if (window)
            toolkit::InstallEventHandler(window, hitsAndCommands, ShellHandlerProc, shell, &shell->dialogHandler);
    } else {
        if (shell->defaultButton)
            toolkit::InstallEventHandler(shell->defaultButton, hitsAndCommands, ShellHandlerProc, shell,
                                         &shell->defaultButtonHandler);
        if (shell->cancelButton)
            toolkit::InstallEventHandler(shell->cancelButton, hitsAndCommands, ShellHandlerProc, shell,
                                         &shell->cancelButtonHandler);
    }

    std::unique_ptr<toolkit::InterfaceDescription> description;
    std::string error;
    if (!shell->bundle || toolkit::InterfaceDescription::load(*shell->bundle, "PDEShell", &description, &error) != 0) {
        diagnostics::Report("Initialize()::CreateNibReferenceWithCFBundle() failed.");
        return kPMInvalidPDEContext;
    }
    // The layout window is destroyed when this function returns. The shell's view is therefore
    // taken out of it and given to the dialog's parent view; the plain pointer kept in shellView
    // stays good because only the owner changes.
    std::unique_ptr<toolkit::Window> layout;
    toolkit::View* shellView = nullptr;
    if (description->createWindow("PDEShell", &layout) == 0 && layout)
        shellView = layout->findView({kShellSignature, kShellViewID});
    if (!shellView || !parent) {
        diagnostics::Report("Initialize()::CreateWindowFromNib() failed.");
        return kPMInvalidPDEContext;
    }
    // The shell's view lives in the dialog, hidden until the first Open.
    toolkit::ViewPtr owned = shellView->removeFromParent();
    owned->setVisible(false);
    parent->addSubview(std::move(owned));
    shell->shellView = shellView;
    // The chooser, the arrows and the container may be missing from the layout, and their uses are
    // guarded. Only the panel area is required, since the panels' views go into it.
    shell->chooser = shellView->findView({kShellSignature, kShellChooserID});
    shell->previousArrow = shellView->findView({kShellSignature, kShellPreviousArrowID});
    shell->nextArrow = shellView->findView({kShellSignature, kShellNextArrowID});
    shell->container = shellView->findView({kShellSignature, kShellContainerID});
    shell->panelArea = shellView->findView({kShellSignature, kShellPanelAreaID});
    if (!shell->panelArea) {
        diagnostics::Report("Initialize()::CreateWindowFromNib() failed.");
        return kPMInvalidPDEContext;
    }

    const toolkit::Rect area = shell->panelArea->bounds();
    for (PanelRecord& panel : shell->panels) {
        auto view = toolkit::View::create(toolkit::ViewKind::Container, {}, area);
        view->setVisible(false);
        // The pointer is noted before the move below hands the view to the panel area, which owns
        // it from then on; the record only refers to it.
        panel.view = reinterpret_cast<OndakViewRef>(view.get());
        shell->panelArea->addSubview(std::move(view));
        if (panel.table.Initialize)
            panel.table.Initialize(panel.context, flags, ref, panel.view, session);
    }
    // Direction 1 lets the panels load the session's settings now that all of them are
    // initialized.
    return ShellSync(context, session, 1);
}

namespace {

void ReplaceChoice(PMTicketRef ticket, const PPDChoiceReplacement& r)
{
    // A switch back to one-sided goes through ChooseTwoSided instead of a plain dictionary entry.
    // Otherwise an empty replacement removes the keyword and any other is written as the new
    // choice.
    plist::Dictionary* chosen = ticket->ppdDictionary();
    if (r.keyword == kPPDDuplex && r.allowed == settings::TwoSidedChoice(settings::TwoSided::OneSided))
        settings::ChooseTwoSided(*ticket, settings::TwoSided::OneSided);
    else if (r.allowed.empty())
        chosen->remove(r.keyword);
    else
        chosen->setString(r.keyword, r.allowed);
}

// A choice the printer's hardware rules out (the PPD's constraints against
// its installable options) never reaches the job, whoever stored it: a
// ticket from elsewhere, booklet layout forcing two-sided printing.
void DropChoicesForMissingHardware(PMTicketRef ticket)
{
    // Missing hardware is dealt with first, so the search for forbidden pairs starts from the
    // choices that remain.
    plist::Dictionary* chosen = ticket->ppdDictionary();
    for (const PPDChoiceReplacement& r : PPDChoicesNeedingMissingHardware(PPDGetCurrent(), chosen)) {
        diagnostics::Report("PPD choice %s %s needs %s, which the printer does not have installed; %s",
                            r.keyword.c_str(), r.choice.c_str(), r.hardware.c_str(),
                            r.allowed.empty() ? "left out" : ("using " + r.allowed).c_str());
        ReplaceChoice(ticket, r);
    }
    // Two choices the PPD forbids together: what is done with the paper
    // gives way to the paper (no two-sided transparencies). Each round
    // settles one pair for good; the bound only guards a broken PPD.
    PPDChoiceReplacement r;
    // Here the message uses r.hardware for the other half of the pair. Each call searches again,
    // because a replacement can settle one conflict and bring up another.
    for (int round = 0; round < 64 && PPDChoiceInConflict(PPDGetCurrent(), chosen, &r); ++round) {
        diagnostics::Report("PPD choice %s %s cannot be printed with %s; %s", r.keyword.c_str(), r.choice.c_str(),
                            r.hardware.c_str(), r.allowed.empty() ? "left out" : ("using " + r.allowed).c_str());
        ReplaceChoice(ticket, r);
    }
}

} // namespace

// With lastTabIndex 3 of five panels the order is 1, 2, 4, 5, 3, so when storing, panel 3 wins
// wherever two panels write the same setting. The panels' own results are not looked at; the
// status normally returned is that of the plugin hook.
OSStatus ShellSync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction)
{
    const OSStatus hook = OndakPDESync(context, session, direction);
    PDEShellContext* shell = ShellContext(context);
    if (!shell || !session)
        return kPMSyncWithoutSession;
    // The panel the user looked at last reads or writes the tickets last.
    const PanelRecord* last = nullptr;
    for (const PanelRecord& panel : shell->panels) {
        if (panel.index == lastTabIndex) {
            last = &panel;
            continue;
        }
        if (panel.table.Sync)
            panel.table.Sync(panel.context, session, direction);
    }
    if (last && last->table.Sync)
        last->table.Sync(last->context, session, direction);
    // Reloading ends here; what follows changes the ticket and belongs to storing only.
    if (direction != 0)
        return hook;

    PMTicketRef ticket = nullptr;
    GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    if (!ticket)
        return hook;
    // Needs the panels' stores to be finished, because this and the next call adjust what they
    // wrote.
    WriteControllerAndClientItems(ticket);
    DropChoicesForMissingHardware(ticket);
    if (plist::Value* item = ticket->getItem(kJobTypeKey)) {
        const auto* jobType = plist::As<plist::Dictionary>(item);
        // A missing item is accepted and skipped, but one that is not a dictionary makes the whole
        // sync fail.
        if (!jobType)
            return printing::kInvalidTicket;
        // Starts at 1 so that a lookup that fills in nothing leaves the colour choice alone.
        int32_t type = 1;
        GetCFIndexFromCFDictionary(jobType, "JobType", &type);
        // Done last, so for this job type BW replaces any colour choice a panel has stored.
        if (type == 5)
            PPDSetCurrentChoice(ticket, "ODKColor", "BW");
    }
    return hook;
}

namespace {

// A label without its colon, as a summary's setting column shows it.
std::string SummaryTitle(bundle::Bundle* bundle, const char* key)
{
    // A key without a translation stands in for its own text. Trailing colons and spaces go in any
    // mix, so a text ending in a space and a colon loses both; a colon inside the text stays.
    std::string text = CopyLocalizedString(bundle, key);
    if (text == kStringNotFound)
        text = key;
    while (!text.empty() && (text.back() == ':' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Adds a title and a value together or neither, which keeps the two arrays the same length.
void AppendLine(bundle::Bundle* bundle, const char* titleKey, const std::string& value, plist::Array& titles,
                plist::Array& values)
{
    if (value.empty() || value == kStringNotFound)
        return;
    titles.append(plist::String::create(SummaryTitle(bundle, titleKey)).get());
    values.append(plist::String::create(value).get());
}

// Falls back to the PPD's raw choice name when there is no readable text for it.
std::string ChoiceText(const char* keyword, const char* choice)
{
    plist::Ref<plist::String> text = PPDCopyChoiceText(PPDGetCurrent(), keyword, choice);
    return text ? text->utf8() : std::string(choice);
}

} // namespace

void AppendJobSummary(PDEShellContext* shell, plist::Array& titles, plist::Array& values)
{
    if (!shell || !shell->session)
        return;
    // The panels store first: the summary is of the job as it stands.
    for (PanelRecord& panel : shell->panels)
        if (panel.table.Sync)
            panel.table.Sync(panel.context, reinterpret_cast<OndakPrintSessionRef>(shell->session), 0);
    PMTicketRef ticket = nullptr;
    // Without a ticket nothing is appended, and the summary then consists of the panels' own
    // lines.
    if (GetTicketFromSession(shell->session, printing::kPrintSettingsTicketName, &ticket) != 0 || !ticket)
        return;
    bundle::Bundle* b = shell->bundle;
    // A job type that is not in the map gives no line.
    if (const char* key = LocalizedKeyForTicketValue(JobTypeMap, settings::ReadJobTypeNumber(*ticket)))
        AppendLine(b, "Job Type:", CopyLocalizedString(b, key), titles, values);
    // An empty result, meaning no two-sided setting could be read, leaves the line out.
    if (const std::optional<settings::TwoSided> sides = settings::ReadTwoSided(*ticket, PPDGetCurrent()))
        AppendLine(b, "Two Sided Printing:", ChoiceText(kPPDDuplex, settings::TwoSidedChoice(*sides)), titles, values);
    // Booklet layout gets a line whether it is on or off, while the watermark below appears only
    // if the ticket holds a string for it.
    AppendLine(b,
               "Booklet Layout:", CopyLocalizedString(b, settings::ReadBookletLayout(*ticket) ? "Enabled" : "Disabled"),
               titles, values);
    if (const auto* watermark = plist::As<plist::String>(ticket->getItem(kWatermarkKey)))
        AppendLine(b, "Watermark Title", watermark->utf8(), titles, values);
}

OSStatus ShellGetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values)
{
    OndakPDEGetSummaryText(context, titles, values);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    // Both outputs are cleared first, so the caller finds null and not a stale pointer if there is
    // nothing to report.
    if (titles)
        *titles = nullptr;
    if (values)
        *values = nullptr;
    // The panels' lines one after another; each panel's arrays are ours to
    // release once copied. First the job's settings as stored, so that the
    // summary says what will print.
    auto allTitles = plist::Array::createMutable();
    auto allValues = plist::Array::createMutable();
    AppendJobSummary(shell, *allTitles, *allValues);
    for (const PanelRecord& panel : shell->panels) {
        if (!panel.table.GetSummaryText)
            continue;
        OndakValueRef panelTitles = nullptr;
        OndakValueRef panelValues = nullptr;
        if (panel.table.GetSummaryText(panel.context, &panelTitles, &panelValues) == 0) {
            const auto* t = plist::As<plist::Array>(reinterpret_cast<const plist::Value*>(panelTitles));
            const auto* v = plist::As<plist::Array>(reinterpret_cast<const plist::Value*>(panelValues));
            for (size_t i = 0; t && i < t->count(); ++i) {
                // The titles set the count. A panel with three titles and two values adds three of
                // each, the last value being an empty string; values beyond the titles are
                // dropped.
                plist::Value* value = v ? v->at(i) : nullptr;
                allTitles->append(t->at(i));
                if (value)
                    allValues->append(value);
                else
                    allValues->append(plist::String::create(""));
            }
        }
        // Released even when the panel reported a failure, since it may have filled in one of them
        // before failing; both start as null.
        OndakValueRelease(panelTitles);
        OndakValueRelease(panelValues);
    }
    // Detaching passes ownership to the caller. If there are no lines, or either output pointer is
    // null, nothing is handed over and the arrays are freed on return; the status is 0 either way.
    if (allTitles->count() > 0 && titles && values) {
        *titles = reinterpret_cast<OndakValueRef>(allTitles.detach());
        *values = reinterpret_cast<OndakValueRef>(allValues.detach());
    }
    return 0;
}

// The part under the opened flag runs once in the shell's life; installing the command handler and
// selecting the panel happen on each Open.
OSStatus ShellOpen(PMPDEContext context)
{
    const OSStatus result = OndakPDEOpen(context);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    // Installed on each Open and taken off again by ShellClose.
    toolkit::Window* window = shell->parentView ? shell->parentView->window() : nullptr;
    if (window)
        toolkit::InstallEventHandler(window, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                                     ShellHandlerProc, shell, &shell->openCommandHandler);

    if (!shell->opened) {
        shell->opened = true;
        // Must exist before the two SetArrowImage calls below, which hide the arrows without it.
        if (!shell->imageLoader && shell->bundle)
            shell->imageLoader = CreateImageLoader(shell->bundle->resourcesPath());
        if (shell->shellView && !shell->viewLoaded) {
            CentreIn(shell->shellView, shell->parentView->bounds(), true);
            shell->shellView->setVisible(true);
            shell->viewLoaded = true;
        }
        if (auto* chooser = toolkit::AsKind<toolkit::PopupButton>(shell->chooser)) {
            // The menu is filled by panel number, because the event handler passes the chooser's
            // value straight to selectPanel.
            chooser->menu()->deleteAllItems();
            for (const PanelRecord& panel : shell->panels)
                chooser->menu()->insertItem(static_cast<uint16_t>(panel.index), panel.title);
            chooser->setMaximum(chooser->menu()->count());
        }
        if (shell->shellView)
            toolkit::InstallEventHandler(shell->shellView,
                                         {{toolkit::kEventClassControl, toolkit::kEventControlHit},
                                          {toolkit::kEventClassMenu, toolkit::kEventMenuEnableItems}},
                                         ShellHandlerProc, shell, &shell->viewHandler);
        SetArrowImage(shell, shell->previousArrow, "ButtonGraphic_MacUp.png");
        SetArrowImage(shell, shell->nextArrow, "ButtonGraphic_MacDown.png");
        for (const PanelRecord& panel : shell->panels)
            if (auto* view = reinterpret_cast<toolkit::View*>(panel.view); view && shell->panelArea)
                CentreIn(view, shell->panelArea->bounds(), false);
        // Zero means no panel has been chosen since ShellPrologue. On a later Open the number is
        // kept, so the dialog returns to the same panel.
        if (gCurrentPanel == 0)
            gCurrentPanel = 1;
    }
    // Only the panel shown is opened now; the others when they are chosen.
    shell->showing = true;
    // Relies on the showing flag set just above: without it selectPanel would switch views but
    // leave the panel unopened.
    selectPanel(gCurrentPanel, shell);
    if (shell->chooser)
        shell->chooser->setValue(gCurrentPanel);
    return result;
}

// Closes only the panels that were opened and clears their flags, so that the next ShellOpen can
// open them again. Views, session and the other handlers stay until ShellTerminate.
OSStatus ShellClose(PMPDEContext context)
{
    const OSStatus result = OndakPDEClose(context);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    shell->showing = false;
    for (PanelRecord& panel : shell->panels) {
        if (!panel.open)
            continue;
        panel.open = false;
        if (panel.table.Close)
            panel.table.Close(panel.context);
    }
    RemoveHandler(&shell->openCommandHandler, nullptr);
    return result;
}

// The panels end first, while the shell, the PPD and the installed features are still there. The
// result is the last failure met while removing handlers, or 0.
OSStatus ShellTerminate(PMPDEContext context, OSStatus status)
{
    OndakPDETerminate(context, status);
    PDEShellContext* shell = ShellContext(context);
    if (!shell)
        return kPMInvalidPDEContext;
    for (const PanelRecord& panel : shell->panels)
        if (panel.table.Terminate)
            panel.table.Terminate(panel.context, status);
    shell->imageLoader.reset();
    OSStatus result = 0;
    // All handlers go before the delete below, as each holds the shell as its user data.
    RemoveHandler(&shell->dialogHandler, &result);
    RemoveHandler(&shell->defaultButtonHandler, &result);
    RemoveHandler(&shell->cancelButtonHandler, &result);
    RemoveHandler(&shell->openCommandHandler, &result);
    RemoveHandler(&shell->viewHandler, &result);
    // A newer ShellPrologue may already have put its own shell here, and that one must not be
    // cleared.
    if (gContext == shell)
        gContext = nullptr;
    delete shell;
    PPDCloseCurrent();
    UnloadInstallableOptions();
    ODPFinalize();
    return result;
}

// With no shell alive the context is null, and ShellSync answers kPMSyncWithoutSession.
OSStatus PDESync(OndakPrintSessionRef, uint8_t direction)
{
    return ShellSync(reinterpret_cast<PMPDEContext>(gContext),
                     reinterpret_cast<OndakPrintSessionRef>(GetCurrentPrintSession()), direction);
}

namespace {

// Filled by position, so the order must follow the slots of PDEPaneOperations.
const PDEPaneOperations kShellOperations = {
    ShellPrologue, ShellInitialize, ShellSync, ShellGetSummaryText, ShellOpen, ShellClose, ShellTerminate,
};

} // namespace

// The operations table is bound at compile time as a template argument; the allocator argument is
// ignored.
void* OndakPDEPluginFactory(void*, OndakUUIDRef typeID)
{
    return CreatePaneInstance<&kShellOperations>(typeID, kOndakFeaturesFactoryString);
}

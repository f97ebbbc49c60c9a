// A print-dialog extension for the stock tests: its pane hosts a stock menu
// button with its summary and icon (as every panel that picks paper does),
// a popup choosing the context the stock serves, and a button running the
// transparency separators dialog. It stores the stock under
// "com.ondak.test.Stock" and the separators under their own keys, so that
// host scripts check what a user's choices did through the tickets.
//
// Texts, dialogs and pictures come from the built OndakFeatures bundle.

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "model/stock_menus.h"
#include "dialogs/stock_dialogs.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "plugin/pde_hooks.h"
#include "plugin/panel_interface.h"
#include "plugin/pde_plugin.h"
#include "plugin/ticket_access.h"
#include "vocabulary/images.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"

namespace {

// Turns PaneContext into a print-dialog pane: PanelAdapter builds the operations table from its
// methods, and StockPaneFactory creates instances with that table. prologue must succeed first,
// since initialize uses the two bundles it finds. initialize then unpacks the layout, points data
// at the stock and the views, and installs the event handlers. From there the menu, the context
// popup and the separators dialog change the members, and sync carries them to or from the print
// settings ticket. terminate undoes the setup in reverse.
constexpr const char* kFactoryID = "5B7D2E19-8C40-4F6A-B3D1-7E92A0C4F618";
constexpr const char* kStockKey = "com.ondak.test.Stock";
// Signature of the view ids that initialize looks up, so it has to agree with the ids in the
// window description.
constexpr toolkit::FourCharCode kSignature = toolkit::FourCC("Otst");
// Command that the pane's own handler treats as a change of context; other ids are merely
// displayed.
constexpr toolkit::FourCharCode kContextCommand = toolkit::FourCC("Tctx");

// State of one pane. The data member holds the address of stock and the event handlers capture the
// context pointer, so an instance must stay at one address while it is in use.
struct PaneContext {
    OSStatus prologue(PanelIdentity& identity);
    OSStatus initialize(OndakViewRef parentView, OndakPrintSessionRef session);
    OSStatus sync(OndakPrintSessionRef session, uint8_t direction);
    // Reports success and leaves both output values untouched.
    OSStatus summary(OndakValueRef*, OndakValueRef*) { return 0; }
    OSStatus open() { return 0; }
    OSStatus close() { return 0; }
    void terminate(OSStatus status);

    bundle::Bundle* own = nullptr;
    bundle::Bundle* features = nullptr;
    std::unique_ptr<ImageLoader> images;
    toolkit::View* stockButton = nullptr;
    toolkit::View* contextPopup = nullptr;
    toolkit::View* lastCommand = nullptr;
    Stock stock;
    _StockMenuCommandEventHandlerData data;
    int32_t separatorOption = kSeparatorOptionNone;
    // Held by pointer because reading the ticket replaces the whole object. It is created up front
    // so that the dialog has a stock even before the first sync.
    std::unique_ptr<Stock> separatorStock = std::make_unique<Stock>();
    // The two handlers are declared last and therefore destroyed first, before the members their
    // lambdas use.
    toolkit::ScopedEventHandler commands;
    toolkit::ScopedEventHandler separatorsButton;
};

// The stock button as a host sets it up: the stock menu, then the host's
// own items after the separators.
void InstallStockButton(PaneContext& c)
{
    // Whatever an earlier call installed is taken down first, as this function runs again on each
    // change of context.
    FinalizeStockMenuButton(&c.data);
    InitializeStockMenuButton(c.stockButton, &c.data);
    c.data.menu->appendItem(CopyLocalizedString(c.features, "Advanced..."), kStockAdvancedCommand, 0);
    // count() addresses the item just appended, so this line must directly follow the append.
    c.data.menu->setItemText(c.data.menu->count(), CopyLocalizedString(c.features, "Advanced..."), "Advanced...");
    c.data.menu->appendItem("Default Stock", kStockDefaultCommand, 0);
    // The caller may have just reset the stock, so the summary and the icon are brought up to date
    // here.
    ShowStockSummary(c.features, c.data.summaryView, &c.stock, c.data.context);
    if (c.data.iconView)
        c.data.iconView->setNeedsDisplay();
}

OSStatus PaneContext::prologue(PanelIdentity& identity)
{
    // The address of a constant in this binary identifies the bundle the code was loaded from,
    // wherever that is installed.
    own = bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&kFactoryID));
    std::string error;
    features = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
    if (!own || !features) {
        std::fprintf(stderr, "stock pane: %s\n", error.c_str());
        return kPMInvalidPDEContext;
    }
    identity.creator = toolkit::FourCC("Otst");
    identity.kind = "com.ondak.test.stock";
    identity.title = "Stock";
    identity.maxWidth = 460;
    identity.maxHeight = 220;
    return 0;
}

OSStatus PaneContext::initialize(OndakViewRef parentView, OndakPrintSessionRef session)
{
    PaneContext* c = this;
    auto* parent = reinterpret_cast<toolkit::View*>(parentView);
    if (!parent)
        return kPMInvalidPDEContext;
    // This comes before the printer's options are loaded; terminate closes in the opposite order,
    // with OndakPDETerminate last.
    OndakPDEInitialize(reinterpret_cast<PMPDEContext>(this), nullptr, 0, parentView, session);
    LoadInstallableOptions(PPDGetCurrent(), InstalledFeatures);
    c->images = CreateImageLoader(c->features->resourcesPath());

    std::unique_ptr<toolkit::Window> layout;
    std::string error;
    if (toolkit::CreateWindowFromDescription(*c->own, "StockTest", "Stock Test", &layout, &error) != 0) {
        std::fprintf(stderr, "stock pane: %s\n", error.c_str());
        return kPMInvalidPDEContext;
    }
    float top = 0;
    // The layout window is only a temporary carrier. Its views are looked up in parent from here
    // on, because layout goes away when this method returns.
    AppendViewFromWindowAndUnpack(parent, layout.get(), {kSignature, 1}, &top);
    c->stockButton = parent->findView({kSignature, 2});
    c->contextPopup = parent->findView({kSignature, 11});
    c->lastCommand = parent->findView({kSignature, 6});
    toolkit::View* summary = parent->findView({kSignature, 3});
    toolkit::View* icon = parent->findView({kSignature, 4});
    toolkit::View* separators = parent->findView({kSignature, 5});
    // One missing view is enough to fail, before any of the pointers is stored in data or captured
    // by a handler.
    if (!c->stockButton || !c->contextPopup || !c->lastCommand || !summary || !icon || !separators)
        return kPMInvalidPDEContext;
    SetupTextViewControl(summary, 11);

    // data has to be complete before InstallStockButton, which passes it to the stock menu and
    // reads the summary and icon views from it.
    c->data.bundle = c->features;
    c->data.stock = &c->stock;
    c->data.dialogMode = 0;
    c->data.context = kJobContextJobLevel;
    c->data.summaryView = summary;
    c->data.iconView = icon;
    DefaultStock(c->stock, kJobContextJobLevel);
    InstallStockButton(*c);

    // The host's own handler sits above the button: it sees every command
    // after the stock menu's handler has run.
    c->commands.install(parent, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                        [c](toolkit::Event& event) {
                            const toolkit::FourCharCode id = event.command.id;
                            if (id == kContextCommand) {
                                // The new context is stored first because the default stock, the
                                // menu and the summary all depend on it. Switching context
                                // discards the stock chosen so far.
                                c->data.context = JobContext(GetPopupButtonTicketValue(c->contextPopup));
                                DefaultStock(c->stock, c->data.context);
                                InstallStockButton(*c);
                                return 0;
                            }
                            // Unpacks the command id from its high byte down and ends it with a
                            // zero: 'Tctx' would give T, c, t, x.
                            const char code[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
                            c->lastCommand->setTitle(std::string("host saw '") + code + "'");
                            return 0;
                        });
    c->separatorsButton.install(
        separators, {{toolkit::kEventClassControl, toolkit::kEventControlHit}}, [c](toolkit::Event&) {
            int32_t result = 0;
            // The stock is fetched at each click, since a sync may have replaced the object. The
            // result is not needed: a cancelled dialog leaves option and stock as they were.
            RunModalSeparatorsDialog(c->features, &c->separatorOption, c->separatorStock.get(), &result);
            return 0;
        });
    return 0;
}

// Direction 0 writes the pane's choices to the ticket; other values read them back. Without a
// ticket neither happens and an error is returned.
OSStatus PaneContext::sync(OndakPrintSessionRef session, uint8_t direction)
{
    PaneContext* c = this;
    PMTicketRef ticket = nullptr;
    GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    if (!ticket)
        return kPMSyncWithoutSession;
    if (direction == 0) {
        // A stock that yields no dictionary writes nothing, and an item already in the ticket
        // stays.
        if (plist::Ref<plist::Dictionary> d = c->stock.asTicket())
            ticket->setItem(kStockKey, d.get(), "com.ondak.print");
        SyncSeparatorsToTicket(ticket, c->separatorOption, c->separatorStock.get());
    } else {
        // If the item is missing or is not a dictionary, the current stock is kept.
        if (const plist::Dictionary* d = plist::As<plist::Dictionary>(ticket->getItem(kStockKey)))
            c->stock = Stock(d);
        // The result is dropped on purpose of the flow: missing items give option 1 and a default
        // stock, which is a normal state for a new ticket.
        SyncSeparatorsFromTicket(ticket, &c->separatorOption, &c->separatorStock);
        ShowStockSummary(c->features, c->data.summaryView, &c->stock, c->data.context);
    }
    return 0;
}

void PaneContext::terminate(OSStatus status)
{
    // The menu goes first, while the features bundle and the printer's data it was set up with are
    // still there.
    FinalizeStockMenuButton(&data);
    UnloadInstallableOptions();
    PPDCloseCurrent();
    OndakPDETerminate(reinterpret_cast<PMPDEContext>(this), status);
}

// Needs static storage, because its address is a template argument in the factory below.
const PDEPaneOperations kOperations = PanelAdapter<PaneContext>::PaneOperations();

} // namespace

// C linkage and default visibility keep the symbol exported under its plain name, so that it can
// be looked up by that name.
extern "C" __attribute__((visibility("default"))) void* StockPaneFactory(void*, OndakUUIDRef type)
{
    return CreatePaneInstance<&kOperations>(type, kFactoryID);
}

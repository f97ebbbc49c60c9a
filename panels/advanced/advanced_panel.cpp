/*
 * Moves five print options between the panel's popups, the context's fields and the print settings
 * ticket, and builds the view that shows them. The fields sit in the middle: a control hit changes
 * a field, and sync carries the fields to the ticket or back. prologue finds the bundle, and
 * initialize takes the view and the PPD and reads the ticket, so both must run before open, which
 * finds the popups and fills them. The event handler that open installs holds the context as its
 * user data until terminate removes it.
 */
#include "panels/advanced/advanced_panel.h"
#include "plugin/panel_interface.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "net/printer_url.h"
#include "plugin/ticket_access.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"
#include "platform/system/diagnostics.h"
#include "plugin/ondak_types.h"
#include "settings/ticket_keys.h"

namespace {

using toolkit::FourCC;

constexpr const char* kBundleIdentifier = kOndakFeaturesBundleIdentifier;
constexpr const char* kKind = kOndakFeaturesUserOptionKind;
constexpr OSType kCreator = kOndakCreator;
// The signature half of each view ID looked up in the layout; the number beside it tells the views
// apart.
constexpr toolkit::FourCharCode kSignature = FourCC("OADV");
ppd_file_t* PPDOf(AdvancedPanelContext* c)
{
    return static_cast<ppd_file_t*>(c->ppd);
}

void WriteNumber(PMTicketRef ticket, const char* key, int32_t value)
{
    ticket->setItem(key, plist::Number::createInt32(value).get(), kPrintingManagerClient);
}

// The number under `key`, or `fallback` when absent or not a 32-bit number.
int32_t ReadNumber(PMTicketRef ticket, const char* key, int32_t fallback, bool* found = nullptr)
{
    const plist::Value* item = ticket->getItem(key);
    const auto* n = plist::As<plist::Number>(item);
    int32_t v = 0;
    const bool ok = n && n->getInt32(v);
    // An absent item falls back quietly, while one that is present but unusable is reported before
    // the fallback is taken.
    if (item && !ok)
        ReportIgnoredTicketItem(key, item, "a 32-bit whole number");
    // Set on both outcomes, so a caller can tell a stored 2 from a fallback of 2.
    if (found)
        *found = ok;
    return ok ? v : fallback;
}

// Item 1 is On and item 2 is Off. The field can also hold 0, read from a ticket that says Off, and
// 0 is no item position, so everything but 1 is shown as item 2.
void SelectBannerItem(AdvancedPanelContext* c)
{
    if (c->bannerSheetPopup)
        c->bannerSheetPopup->setValue(c->bannerSheet == 1 ? 1 : 2);
}

// Brings the popups in line with the fields. The sync in initialize gets here before open has
// found the popups, while their pointers are still null; open calls this again once they are
// filled.
void SelectControls(AdvancedPanelContext* c)
{
    SelectBannerItem(c);
    SetPopupButtonToTicketValue(c->requestOffsetPopup, c->requestOffset);
    // Both booklet order items carry one stored value; the position tells them apart.
    if (c->bookletImageOrderPopup)
        c->bookletImageOrderPopup->setValue(c->bookletImageOrder == kBookletImageOrderRightToLeft ? 1 : 2);
    SetPopupButtonToTicketValue(c->mirroredOutputPopup, c->mirroredOutput);
    SetPopupButtonToTicketValue(c->printingOptimizationPopup, c->printingOptimizationValue);
    if (c->view)
        c->view->setNeedsDisplay();
}

} // namespace

// Direction 0 writes the fields to the ticket; any other value reads the ticket into the fields
// and updates the controls. Without a ticket neither side is touched.
OSStatus _AdvancedPanelContext::sync(OndakPrintSessionRef session, uint8_t direction)
{
    AdvancedPanelContext* c = this;
    PMTicketRef ticket = nullptr;
    const OSStatus status =
        GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    if (status != 0)
        return status;
    if (!ticket)
        return printing::kItemNotFound;

    if (direction == 0) {
        WriteNumber(ticket, kBookletImageOrderKey, c->bookletImageOrder);
        // The field's 1 stays 1, and both 0 and 2 become 0. An absent item, read as 2, is
        // therefore written back as an explicit Off.
        WriteNumber(ticket, kBannerPageKey, c->bannerSheet == 1 ? 1 : 0);
        // When no choice name matches the number, the ticket's current Jog choice is left as it
        // is.
        if (const char* choice = PPDChoiceForTicketValue("Jog", c->requestOffset))
            PPDSetCurrentChoice(ticket, "Jog", choice);
        // The setting lives inside a dictionary, so a new one with this single entry is set under
        // the key; a field value of 2 goes in as 0.
        auto mirror = plist::Dictionary::createMutable();
        WriteTicketValue(mirror.get(), "MirrorImage", c->mirroredOutput == 1 ? 1 : 0);
        ticket->setItem(kInvertImageKey, mirror.get(), "O");
        diagnostics::Trace("\n**  context->printingOptimizationValue = %ld",
                           static_cast<long>(c->printingOptimizationValue));
        WriteNumber(ticket, kPrintingOptimizationKey, c->printingOptimizationValue);
        return 0;
    }

    c->bookletImageOrder = ReadNumber(ticket, kBookletImageOrderKey, 2);
    // The ticket holds 1 On, 0 Off; absent is 2, shown as Off.
    c->bannerSheet = ReadNumber(ticket, kBannerPageKey, 2);
    // Starts from the field's present value and is stored only on status 0, so a failed lookup
    // keeps the earlier offset.
    int32_t offset = c->requestOffset;
    if (PPDGetTicketValueForChoiceOrDefault(PPDOf(c), ticket, "Jog", &offset) == 0)
        c->requestOffset = offset;
    // Stays 2 unless the entry is exactly 1. A stored 0 leaves it at 2 without a report, because
    // the report below is for entries that are not numbers.
    c->mirroredOutput = 2;
    const plist::Value* invert = ticket->getItem(kInvertImageKey);
    if (const auto* mirror = plist::As<plist::Dictionary>(invert)) {
        int32_t m = 0;
        if (GetCFIndexFromCFDictionary(mirror, "MirrorImage", &m) && m == 1)
            c->mirroredOutput = 1;
        else if (const plist::Value* entry = mirror->get("MirrorImage"); entry && !plist::As<plist::Number>(entry))
            ReportIgnoredTicketItem("com.ondak.print.InvertImageOptions/MirrorImage", entry, "a number");
    } else if (invert) {
        ReportIgnoredTicketItem(kInvertImageKey, invert, "a dictionary");
    }
    bool found = false;
    c->printingOptimizationValue = ReadNumber(ticket, kPrintingOptimizationKey, 2, &found);
    SelectControls(c);
    // The status speaks for printing optimization alone: without it the result is kItemNotFound,
    // though the other fields have been read and the controls updated.
    return found ? 0 : printing::kItemNotFound;
}

namespace {

// Copies the hit popup's value into its field; the ticket does not change until sync runs with
// direction 0. A popup that was not found cannot match, because hit is not null here.
int32_t AdvancedEventHandler(toolkit::Event& event, void* userData)
{
    auto* c = static_cast<AdvancedPanelContext*>(userData);
    toolkit::View* hit = event.view;
    if (!c || !hit)
        return toolkit::kEventNotHandledErr;
    if (hit == c->bookletImageOrderPopup)
        c->bookletImageOrder = hit->value() == 1 ? kBookletImageOrderRightToLeft : kBookletImageOrderLeftToRight;
    else if (hit == c->bannerSheetPopup)
        c->bannerSheet = hit->value();
    else if (hit == c->requestOffsetPopup)
        c->requestOffset = GetPopupButtonTicketValue(hit);
    else if (hit == c->mirroredOutputPopup)
        c->mirroredOutput = GetPopupButtonTicketValue(hit);
    else if (hit == c->printingOptimizationPopup)
        c->printingOptimizationValue = GetPopupButtonTicketValue(hit);
    else if (hit == c->aboutButton)
        RunModalAboutDialog(c->bundle);
    else if (hit == c->webLinksButton)
        RunModalOndakWebLinkDialog(c->bundle);
    // Every hit goes on, so the controls behave as usual.
    return toolkit::kEventNotHandledErr;
}

} // namespace

// Looks the bundle up by identifier first and asks GetPDEBundle second. If both give null the
// title is the plain key, and open will refuse to build the panel.
OSStatus _AdvancedPanelContext::prologue(PanelIdentity& identity)
{
    AdvancedPanelContext* c = this;
    c->bundle = bundle::Bundle::findByIdentifier(kBundleIdentifier);
    if (!c->bundle)
        c->bundle = GetPDEBundle();
    c->title = c->bundle ? c->bundle->localizedString("Advanced", "STRING NOT FOUND") : "Advanced";
    identity.creator = kCreator;
    identity.kind = kKind;
    identity.title = c->title;
    return 0;
}

OSStatus _AdvancedPanelContext::initialize(OndakViewRef parent, OndakPrintSessionRef session)
{
    view = reinterpret_cast<toolkit::View*>(parent);
    // Must be set before sync, whose read hands the PPD to the Jog lookup.
    ppd = PPDGetCurrent();
    return sync(session, 1);
}

// The panel contributes no summary lines.
OSStatus _AdvancedPanelContext::summary(OndakValueRef*, OndakValueRef*)
{
    return 0;
}

namespace {

// Places `button` 8 points from the bottom and from the left or right edge.
void PlaceCornerButton(toolkit::View* button, const toolkit::Rect& area, bool right)
{
    if (!button)
        return;
    // The size has to be settled first, since the position is worked out from it: in an area 400
    // wide, a right-hand button 100 wide starts at 400 - 8 - 100 = 292.
    SetControlBestRect(button, 0, nullptr, nullptr);
    toolkit::Rect f = button->frame();
    f.x = right ? area.width - 8 - f.width : 8;
    f.y = area.height - 8 - f.height;
    button->setFrame(f);
}

} // namespace

OSStatus _AdvancedPanelContext::open()
{
    AdvancedPanelContext* c = this;
    if (c->opened || !c->view || !c->bundle)
        return kPMInvalidPDEContext;
    // Set before the layout is loaded, so the panel is built at most once and a second call is
    // refused.
    c->opened = true;

    std::unique_ptr<toolkit::Window> layout;
    std::string error;
    if (toolkit::CreateWindowFromDescription(*c->bundle, "Advanced", "Advanced", &layout, &error) != 0) {
        diagnostics::Report("Advanced panel: %s", error.c_str());
        return kPMInvalidPDEContext;
    }
    // The IDs run in parallel: row n has its label at 10 + n and its popup at 20 + n, so Banner
    // Sheet uses 2, 12 and 22.
    struct Row {
        int32_t id;
        const char* labelKey;
    } rows[] = {{1, "Booklet Image Order:"},
                {2, "Banner Sheet:"},
                {3, "Request Offset:"},
                {4, "Mirrored Output:"},
                {5, "Printing Optimization:"}};
    float top = 0;
    for (const Row& row : rows) {
        if (toolkit::View* label = layout->findView({kSignature, 10 + row.id}))
            SetLocalizedStaticText(c->bundle, row.labelKey, label);
        AppendViewFromWindowAndUnpack(c->view, layout.get(), {kSignature, row.id}, &top);
    }
    // The popups are looked up in the panel's view, because their rows have just been moved there.
    toolkit::View* v = c->view;
    c->bookletImageOrderPopup = v->findView({kSignature, 21});
    c->bannerSheetPopup = v->findView({kSignature, 22});
    c->requestOffsetPopup = v->findView({kSignature, 23});
    c->mirroredOutputPopup = v->findView({kSignature, 24});
    c->printingOptimizationPopup = v->findView({kSignature, 25});

    PopulatePopupButtonFromMap(c->bundle, c->mirroredOutputPopup, AdvancedMirrorImageMap, 0, 0);
    SetPopupButtonToTicketValue(c->mirroredOutputPopup, c->mirroredOutput);
    PopulatePopupButtonFromMap(c->bundle, c->printingOptimizationPopup, PrintingOptimizationMap, 0, 0);
    SetPopupButtonToTicketValue(c->printingOptimizationPopup, c->printingOptimizationValue);

    // The layout window is destroyed when this function returns, so the buttons are taken out of
    // it and handed to the panel's view, which then owns them.
    for (int32_t id : {31, 32}) {
        if (toolkit::View* button = layout->findView({kSignature, id})) {
            toolkit::ViewPtr owned = button->removeFromParent();
            v->addSubview(std::move(owned));
        }
    }
    c->aboutButton = v->findView({kSignature, 31});
    c->webLinksButton = v->findView({kSignature, 32});
    SetLocalizedControlTitle(c->bundle, "About...", c->aboutButton);
    SetLocalizedControlTitle(c->bundle, "ONDAK_WEB_LINKS", c->webLinksButton);
    PlaceCornerButton(c->aboutButton, v->bounds(), false);
    PlaceCornerButton(c->webLinksButton, v->bounds(), true);

    PopulatePopupButtonFromMap(c->bundle, c->bookletImageOrderPopup, BookletLayoutOrderMap, 0, 0);
    PopulatePopupButtonFromMap(c->bundle, c->bannerSheetPopup, OnOffMap, 0, 0);
    PPDPopulatePopupWithChoices(c->requestOffsetPopup, PPDOf(c), "Jog", false);
    // Runs after all five popups have their items, so that there is something to select.
    SelectControls(c);

    // Installed last, so nothing done while building the panel reaches the handler.
    toolkit::InstallEventHandler(c->view, {{toolkit::kEventClassControl, toolkit::kEventControlHit}},
                                 AdvancedEventHandler, c, &c->handler);
    return 0;
}

// The event handler stays installed after a close; terminate removes it.
OSStatus _AdvancedPanelContext::close()
{
    return 0;
}

// The handler works on a raw pointer to this context, so it must be removed before the context
// goes away.
void _AdvancedPanelContext::terminate(OSStatus)
{
    if (handler)
        toolkit::RemoveEventHandler(handler);
}

OSStatus GetAdvancedPanelInterface(PanelInterface** out)
{
    return PanelAdapter<AdvancedPanelContext>::Entry(out);
}

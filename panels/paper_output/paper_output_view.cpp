// The panel's views: the sections built at the first Open, the summaries
// re-created at later Opens, the popups and the pictures.

#include <cstdio>
#include <memory>
#include <string>

#include "model/stock.h"
#include "platform/system/diagnostics.h"
#include "panels/paper_output/paper_output_internal.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/description.h"
#include "platform/system/locale.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/images.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"

namespace {

using toolkit::FourCC;
using toolkit::View;
using toolkit::ViewID;

// Together with a number this forms the ID of every view the panel looks up, so it has to match
// the signature used in the description.
constexpr toolkit::FourCharCode kSignature = FourCC("OPOU");
constexpr const char* kDescription = "PaperOutput";
constexpr int32_t kDialogModeEdit = 1;
constexpr float kSummaryFontSize = 9;

// Sections of the description, stacked in this order.
enum Section : int32_t {
    // Each value is also the ID of the section's view in the description. Finishing takes the
    // place of the separate stapling and punch sections, so those are not shown together with it.
    kSectionJobType = 1,
    kSectionPaper = 2,
    kSectionDuplex = 3,
    kSectionFinishing = 4,
    kSectionStapling = 5,
    kSectionPunch = 6,
    kSectionPrintQuality = 7,
    kSectionOutputDestination = 8,
};

// Gives null while the panel has no pane.
View* Find(PaperOutputContext* c, int32_t id)
{
    return c->pane ? c->pane->findView(ViewID{kSignature, id}) : nullptr;
}

// Links a picture number to its control. The drawing and handler code loops over the numbers up to
// kPictureCount, so a new picture needs a case here or it is passed over as missing.
View* PictureView(PaperOutputContext* c, PaperOutputPicture picture)
{
    switch (picture) {
    case kPictureJobType:
        return c->jobTypePicture;
    case kPictureDuplex:
        return c->duplexPicture;
    case kPictureStaple:
        return c->staplePicture;
    case kPicturePunch:
        return c->punchPicture;
    case kPictureFinishing:
        return c->finishingPicture;
    case kPicturePrintQuality:
        return c->printQualityPicture;
    default:
        return nullptr;
    }
}

bool AnyInstalled(std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (getInstalledFeature(key))
            return true;
    return false;
}

// A new read-only text view at `frame` in the pane.
View* CreateSummaryView(PaperOutputContext* c, const toolkit::Rect& frame)
{
    toolkit::ViewPtr view = View::create(toolkit::ViewKind::TextView, {}, frame);
    // The raw pointer is taken before the move, as the pane owns the view from then on. The
    // context only borrows it, and CloseSummaries must clear it on removal.
    View* raw = view.get();
    if (c->pane->addSubview(std::move(view)) != 0)
        return nullptr;
    SetupTextViewControl(raw, kSummaryFontSize);
    return raw;
}

// The IDs are the section number times 100 plus a position: 302 is the second control of section
// 3. Controls of a section that was left out are not found, which is why the code below tests a
// pointer before using it.
void FindControls(PaperOutputContext* c)
{
    c->jobTypeLabel = Find(c, 101);
    c->jobTypePopup = Find(c, 102);
    c->setupButton = Find(c, 103);
    c->jobTypePicture = Find(c, 104);
    c->paperLabel = Find(c, 201);
    c->paperSummaryView = Find(c, 202);
    c->stockMenuButton = Find(c, 203);
    c->paperPicture = Find(c, 204);
    c->duplexLabel = Find(c, 301);
    c->duplexPopup = Find(c, 302);
    c->duplexPicture = Find(c, 303);
    c->finishingLabel = Find(c, 401);
    c->finishingButton = Find(c, 402);
    c->finishingPicture = Find(c, 403);
    c->finishingSummaryView = Find(c, 404);
    c->stapleLabel = Find(c, 501);
    c->staplePopup = Find(c, 502);
    c->staplePicture = Find(c, 503);
    c->punchLabel = Find(c, 601);
    c->punchPopup = Find(c, 602);
    c->punchPicture = Find(c, 603);
    c->printQualityLabel = Find(c, 701);
    c->printQualityPopup = Find(c, 702);
    c->printQualityPicture = Find(c, 703);
    c->outputDestinationLabel = Find(c, 801);
    c->outputDestinationPopup = Find(c, 802);
}

// Fills in the data the menu works with, then attaches the menu to its button. It needs the
// control pointers from FindControls, because the summary and icon views are copied here.
void InstallStockMenu(PaperOutputContext* c)
{
    c->stockMenuData.bundle = c->bundle;
    c->stockMenuData.stock = c->jobStock;
    c->stockMenuData.dialogMode = kDialogModeEdit;
    c->stockMenuData.context = kJobContextJobLevel;
    c->stockMenuData.summaryView = c->paperSummaryView;
    c->stockMenuData.iconView = c->paperPicture;
    if (InitializeStockMenuButton(c->stockMenuButton, &c->stockMenuData) != 0)
        return;
    // Set only after a successful start, since terminate uses it to decide whether there is a menu
    // to finalize.
    c->stockMenuReady = 1;
    if (toolkit::Menu* menu = c->stockMenuData.menu) {
        // The panel's own command is added to the stock menu; it reaches the panel through the
        // command handler installed on the pane.
        const uint16_t item =
            menu->appendItem(CopyLocalizedString(c->bundle, "Separators Option"), kSeparatorsOptionCommand, 0);
        menu->setItemText(item, CopyLocalizedString(c->bundle, "Separators Option"), "Separators Option");
    }
}

void HideOutputDestinationWithoutFinisher(PaperOutputContext* c)
{
    plist::String* choice = nullptr;
    // Hides the controls only on a definite "False". When the option cannot be read or has no
    // value, they stay visible.
    const bool hide = getInstallableOptionValue("Option2", &choice) && choice && choice->utf8() == "False";
    if (!hide)
        return;
    if (c->outputDestinationLabel)
        c->outputDestinationLabel->setVisible(false);
    if (c->outputDestinationPopup)
        c->outputDestinationPopup->setVisible(false);
}

// One handler on the pane serves control hits and commands, while each picture that exists gets
// its own draw handler. The handler is kept at the picture's number, and a missing picture leaves
// its slot unset.
void InstallHandlers(PaperOutputContext* c)
{
    toolkit::InstallEventHandler(c->pane,
                                 {{toolkit::kEventClassControl, toolkit::kEventControlHit},
                                  {toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                                 pdeShellPaperOutputEventHandler, c, &c->paneHandler);
    for (int32_t p = 0; p < kPictureCount; ++p)
        if (View* picture = PictureView(c, PaperOutputPicture(p)))
            toolkit::InstallEventHandler(picture, {{toolkit::kEventClassControl, toolkit::kEventControlDraw}},
                                         pdeShellPaperOutputDrawIconEventHandler, c, &c->pictureHandlers[p]);
}

} // namespace

// Enables the button for job types 3 to 7 and 9. Type 8 is not in the list, so it disables the
// button like any other value.
void EnableDisableJobTypeSetupButton(PaperOutputContext* c)
{
    if (!c->setupButton)
        return;
    switch (c->jobType) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
        c->setupButton->setEnabled(true);
        break;
    default:
        c->setupButton->setEnabled(false);
        break;
    }
}

// Builds the panel in a fixed order: pick the sections, move them into the pane, look up the
// controls, fill them from the record, install the handlers and draw the pictures. The record has
// already been read by initialize, so the popups can show the job's values at once.
void OpenFirstTime(PaperOutputContext* c)
{
    // Both flags are set before anything can fail. After an early return the next open therefore
    // goes to ReopenSummaries and does not try the build again. manageDuplex also lets SyncWrite
    // start storing the two-sided choice.
    c->state = 1;
    c->manageDuplex = 1;
    if (!c->pane || !c->bundle)
        return;
    c->window = c->pane->window();

    // A temporary window that only supplies the views. The sections are moved out of it into the
    // pane, and the rest is destroyed on return.
    std::unique_ptr<toolkit::Window> layout;
    std::string error;
    if (toolkit::CreateWindowFromDescription(*c->bundle, kDescription, kDescription, &layout, &error) != 0) {
        diagnostics::Report("Paper/Output panel: %s", error.c_str());
        return;
    }
    std::vector<int32_t> sections{kSectionJobType, kSectionPaper, kSectionDuplex};
    // With booklet folding installed, one finishing section covers stapling, punching and folding.
    // Without it, stapling and punching each get a section if at least one of their features is
    // installed.
    if (getInstalledFeature("BookletFoldKey")) {
        sections.push_back(kSectionFinishing);
    } else {
        if (AnyInstalled({"SingleStapleKey", "DualStapleKey", "MultipleStapleKey"}))
            sections.push_back(kSectionStapling);
        if (AnyInstalled({"GenericPunchKey", "DualPunchKey", "TriplePunchKey", "QuadruplePunchKey"}))
            sections.push_back(kSectionPunch);
    }
    sections.push_back(kSectionPrintQuality);
    sections.push_back(kSectionOutputDestination);
    // Carries the position from one section to the next, so a section that is left out leaves no
    // gap.
    float top = 0;
    for (int32_t section : sections)
        AppendViewFromWindowAndUnpack(c->pane, layout.get(), ViewID{kSignature, section}, &top);
    // The controls can be found only now, because Find searches the pane and not the layout
    // window.
    FindControls(c);

    SetLocalizedStaticText(c->bundle, "Job Type:", c->jobTypeLabel);
    PopulatePopupButtonFromMap(c->bundle, c->jobTypePopup, JobTypeMap, 0, 0);
    SetPopupButtonToTicketValue(c->jobTypePopup, c->jobType);
    SetLocalizedControlTitle(c->bundle, "Setup...", c->setupButton);

    SetLocalizedStaticText(c->bundle, "Paper Summary:", c->paperLabel);
    if (c->paperSummaryView)
        SetupTextViewControl(c->paperSummaryView, kSummaryFontSize);
    InstallStockMenu(c);
    RefreshPaperSummary(c);

    SetLocalizedStaticText(c->bundle, "Two Sided Printing:", c->duplexLabel);
    PPDPopulatePopupWithChoices(c->duplexPopup, PPDGetCurrent(), "Duplex", false);
    // Comes after the popup is filled, since the value to show has to be among its items.
    ShowDuplexPopup(c);

    if (c->finishingSummaryView)
        SetupTextViewControl(c->finishingSummaryView, kSummaryFontSize);
    BuildFinishingControls(c);

    SetLocalizedStaticText(c->bundle, "Print Quality:", c->printQualityLabel);
    PopulatePopupButtonFromMap(c->bundle, c->printQualityPopup, PrintQualityMap, 0, 0);
    SetPopupButtonToTicketValue(c->printQualityPopup, c->printQuality);

    SetLocalizedStaticText(c->bundle, "Output Destination:", c->outputDestinationLabel);
    PPDPopulatePopupWithChoices(c->outputDestinationPopup, PPDGetCurrent(), "OutputBin", false);
    SetPopupButtonToTicketValue(c->outputDestinationPopup, c->outputBin);
    HideOutputDestinationWithoutFinisher(c);

    EnableDisableJobTypeSetupButton(c);
    InstallHandlers(c);
    // Left until last because some picture names depend on the popup values set above.
    for (int32_t p = 0; p < kPictureCount; ++p)
        RedrawPicture(c, PaperOutputPicture(p));
}

// Removes the two text views and keeps their frames, from which ReopenSummaries makes new ones.
// The frame has to be read before removeFromParent, and the pointers are cleared because the views
// are no longer there to use.
void CloseSummaries(PaperOutputContext* c)
{
    if (c->paperSummaryView) {
        c->paperSummaryFrame = c->paperSummaryView->frame();
        c->paperSummaryView->removeFromParent();
        c->paperSummaryView = nullptr;
        // The stock menu has its own copy of this pointer, which would otherwise still refer to
        // the removed view.
        c->stockMenuData.summaryView = nullptr;
    }
    if (c->finishingSummaryView) {
        c->finishingSummaryFrame = c->finishingSummaryView->frame();
        c->finishingSummaryView->removeFromParent();
        c->finishingSummaryView = nullptr;
    }
}

// Recreates the summaries from the saved frames and fills them from the current record, which may
// have changed while the panel was closed.
void ReopenSummaries(PaperOutputContext* c)
{
    if (!c->pane)
        return;
    // Only the summaries that the first Open built come back.
    if (c->paperSummaryFrame.width > 0 && !c->paperSummaryView)
        c->paperSummaryView = CreateSummaryView(c, c->paperSummaryFrame);
    if (c->finishingSummaryFrame.width > 0 && !c->finishingSummaryView)
        c->finishingSummaryView = CreateSummaryView(c, c->finishingSummaryFrame);
    // Gives the stock menu the new view, or null if none could be made.
    c->stockMenuData.summaryView = c->paperSummaryView;
    RefreshPaperSummary(c);
    RefreshFinishingSummary(c);
    RedrawPicture(c, kPictureFinishing);
    // The paper picture has no number in PaperOutputPicture, so RedrawPicture cannot reach it and
    // it is marked for drawing directly.
    if (c->paperPicture)
        c->paperPicture->setNeedsDisplay();
}

// Tests each slot first, because a picture that was not in the layout never had a handler
// installed.
void RemovePaperOutputHandlers(PaperOutputContext* c)
{
    if (c->paneHandler)
        toolkit::RemoveEventHandler(c->paneHandler);
    for (auto& handler : c->pictureHandlers)
        if (handler)
            toolkit::RemoveEventHandler(handler);
}

void RefreshPaperSummary(PaperOutputContext* c)
{
    if (!c->paperSummaryView)
        return;
    // Has to come first, as the separator line is then appended to the text it leaves in the view.
    ShowStockSummary(c->bundle, c->paperSummaryView, c->jobStock, kJobContextJobLevel);
    if (c->jobStock && c->jobStock->type() == kStockTypeTransparency)
        AppendSeparatorSummary(c->paperSummaryView, c->bundle, c->separatorOption, c->separatorStock);
}

void RefreshFinishingSummary(PaperOutputContext* c)
{
    if (!c->finishingSummaryView)
        return;
    plist::Ref<plist::String> text;
    CreateFinishingString(c, &text);
    UpdateSummaryTextView(c->finishingSummaryView, text.get());
}

// One permitted choice is enough: the result is false only if the printer's installable options
// rule out both DuplexNoTumble and DuplexTumble.
bool TwoSidedInstalled()
{
    ppd_file_t* ppd = PPDGetCurrent();
    return !PPDInstallableForbiddingChoice(ppd, "Duplex", "DuplexNoTumble") ||
           !PPDInstallableForbiddingChoice(ppd, "Duplex", "DuplexTumble");
}

// Sets the popup by precedence: missing hardware first, then booklet layout, then the user's
// choice. Only the last leaves the popup enabled.
void ShowDuplexPopup(PaperOutputContext* c)
{
    if (!c->duplexPopup)
        return;
    if (!TwoSidedInstalled()) {
        // Without the duplex unit the popup offers one-sided only.
        SetPopupButtonToTicketValue(c->duplexPopup, 1);
        c->duplexPopup->setEnabled(false);
    } else if (c->bookletLayout == 1) {
        // Only the popup changes here. The record's duplex value is left alone, so the user's
        // choice is not lost while the booklet holds the setting.
        SetPopupButtonToTicketValue(c->duplexPopup, 2);
        c->duplexPopup->setEnabled(false);
    } else {
        SetPopupButtonToTicketValue(c->duplexPopup, c->duplex);
        c->duplexPopup->setEnabled(true);
    }
    RedrawPicture(c, kPictureDuplex);
}

// Updates the picture name held by the view and then asks for a redraw. A control that is not in
// the layout is skipped, so callers need not check which sections were built.
void RedrawPicture(PaperOutputContext* c, PaperOutputPicture picture)
{
    View* view = PictureView(c, picture);
    if (!view)
        return;
    const std::string name = PaperOutputPictureName(c, picture);
    view->setProperty(kPicturePropertyCreator, kPicturePropertyTag, name.data(), name.size());
    view->setNeedsDisplay();
}

// Shared by all the picture controls, so it finds out which one is being drawn by comparing the
// event's view with each known picture. Hidden views are not drawn.
int32_t pdeShellPaperOutputDrawIconEventHandler(toolkit::Event& event, void* userData)
{
    auto* c = static_cast<PaperOutputContext*>(userData);
    if (c && event.is(toolkit::kEventClassControl, toolkit::kEventControlDraw) && event.view &&
        event.view->isVisible()) {
        for (int32_t p = 0; p < kPictureCount; ++p) {
            if (PictureView(c, PaperOutputPicture(p)) != event.view)
                continue;
            // The name is worked out again from the record rather than read from the view's
            // property, so the drawing does not depend on an earlier RedrawPicture call. An empty
            // name draws nothing.
            const std::string name = PaperOutputPictureName(c, PaperOutputPicture(p));
            if (!name.empty())
                DrawImage(name.c_str(), event.view, false);
        }
    }
    return toolkit::kEventNotHandledErr;
}

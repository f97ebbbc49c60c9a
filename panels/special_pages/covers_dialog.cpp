// The covers dialog: no covers, front only, back only, the same front and
// back, or different ones, each with its paper, printing and source.

#include <cstdio>

#include "panels/special_pages/special_page_dialog_parts.h"
#include "platform/system/diagnostics.h"
#include "panels/special_pages/special_pages_panel.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"
#include "settings/print_settings.h"
#include "settings/ticket_keys.h"

using namespace special_pages_internal;

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

// Runs a modal dialog on working copies of the front and back covers and writes them to the
// caller's slots only on OK. Each side pairs a cover with its controls and a stock area that
// points into that cover's stock, so creating or removing a cover must also re-point the area.
// Commands reach HandleCommand, which creates, removes or changes covers and refreshes the
// pictures and summaries. While the option is the same covers, the front is the master: its
// settings are copied to the back, whose inputs are disabled.
constexpr FourCharCode kOptionCommand = FourCC("Copt");
constexpr FourCharCode kFrontPrintingCommand = FourCC("Cfpo");
constexpr FourCharCode kBackPrintingCommand = FourCC("Cbpo");
constexpr const char* kHelpPage = "Special_Pages/Add_Covers/m_add_covers_page.htm";
// These numbers are used in two ways: as ticket values read back from the popup and as the item
// position passed to setValue. CoverOptionMap therefore has to list its entries in this order, 1
// to 5.
enum CoverOption : int32_t {
    kNoCovers = 1,
    kFrontOnly = 2,
    kBackOnly = 3,
    kSameCovers = 4,
    kDifferentCovers = 5,
};

const char* OptionPicture(int32_t option)
{
    switch (option) {
    case kFrontOnly:
        return "SpclPgs_CoversOptions_FrontOnly.gif";
    case kBackOnly:
        return "SpclPgs_CoversOptions_BackOnly.gif";
    case kSameCovers:
        return "SpclPgs_CoversOptions_Same.gif";
    case kDifferentCovers:
        return "SpclPgs_CoversOptions_Different.gif";
    default:
        return "SpclPgs_CoversOptions_None.gif";
    }
}

// A sides value of 1 is a cover with nothing printed, 2 is the front side, 3 the back side and 4
// both. A null cover counts as 1, so a side without a cover shows the blank picture, as does a
// value outside 2 to 4.
const char* PrintingPicture(const Cover* cover)
{
    switch (cover ? cover->sidesImaged() : 1) {
    case 2:
        return "SpclPgs_CoversPrinting-FrontSide.gif";
    case 3:
        return "SpclPgs_CoversPrinting-BackSide.gif";
    case 4:
        return "SpclPgs_CoversPrinting-BothSides.gif";
    default:
        return "SpclPgs_CoversPrinting-Blank.gif";
    }
}

// One side's controls: front (first id 3100) or back (3110).
struct Side {
    // Null means that this side has no cover. The stock area points into this object, so replacing
    // or resetting it calls for a matching stockArea.setStock.
    std::unique_ptr<Cover> cover;
    View* summary = nullptr;
    View* button = nullptr;
    View* printing = nullptr;
    View* printingImage = nullptr;
    View* source = nullptr;
    StockArea stockArea;
};

// State of one dialog run, kept on the stack of RunModalCoversDialog. The event handler refers to
// it, so it has to outlive that handler; the bundle and window are borrowed.
struct CoversDialog {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* window = nullptr;
    View* option = nullptr;
    View* optionImage = nullptr;
    Side front;
    Side back;
};

int32_t CurrentOption(const CoversDialog& d)
{
    return GetPopupButtonTicketValue(d.option);
}

// Switches the paper button and both popups together and skips any the window lacks.
void EnableInputs(Side& s, bool on)
{
    for (View* v : {s.button, s.printing, s.source})
        if (v)
            v->setEnabled(on);
}

// Brings the popup and picture in line with the cover. With no cover, or a sides value the popup
// has no item for, the popup falls back to its first item, while the picture still follows the
// cover's own value.
void ShowPrinting(Side& s)
{
    if (s.printing) {
        if (!s.cover || !SetPopupButtonToTicketValue(s.printing, s.cover->sidesImaged()))
            s.printing->setValue(1);
    }
    SetPicture(s.printingImage, PrintingPicture(s.cover.get()));
}

// A printed cover takes the job's size and the cover's own source; its menu
// offers neither.
void ApplyPrintedRule(Side& s)
{
    toolkit::Menu* menu = s.stockArea.data.menu;
    if (!menu || !s.cover)
        return;
    // The items are set in both directions: 2, 3 or 4 greys them out, and going back to 1 makes
    // them available again.
    const bool printed = s.cover->sidesImaged() != 1;
    for (FourCharCode command : {kStockSizeCommand, kStockSourceCommand})
        if (uint16_t item = menu->findItemByCommand(command))
            menu->setItemEnabled(item, !printed);
}

// Makes sure the side has a cover. An existing one keeps its paper and printing, so going from
// front only to different covers leaves the front as the user set it. Pass fromPopup as false when
// the cover is about to be overwritten by the front's settings, so that the source popup is not
// read.
void CreateCover(Side& s, bool fromPopup = true)
{
    const bool isNew = !s.cover;
    if (isNew) {
        s.cover = std::make_unique<Cover>();
        s.cover->setSidesImaged(1);
        DefaultStock(s.cover->stock(), kJobContextCover);
    }
    // After RemoveCover the area points at no stock, so it has to be attached here before show()
    // can describe the cover.
    s.stockArea.setStock(&s.cover->stock());
    EnableInputs(s, true);
    ShowPrinting(s);
    // A cover that already had a source keeps it: the popup cannot show every
    // source (the inserter is offered by the paper menu only).
    if (isNew && fromPopup && s.source) {
        const int32_t source = GetPopupButtonTicketValue(s.source);
        if (source != kUnsetValue)
            s.cover->stock().setSource(source);
    }
    ApplyPrintedRule(s);
    s.stockArea.show();
}

// Destroys the cover along with its settings, so choosing this side again starts from the
// defaults. SetUpSide also uses it to put a side that opens without a cover into its blank,
// disabled state.
void RemoveCover(Side& s)
{
    s.cover.reset();
    s.stockArea.setStock(nullptr);
    EnableInputs(s, false);
    UpdateSummaryTextView(s.summary, std::string_view());
    if (s.printing)
        s.printing->setValue(1);
    SetPicture(s.printingImage, PrintingPicture(nullptr));
}

// Assigns into the existing target instead of replacing it. MirrorFrontToBack depends on that,
// because it refreshes the back's stock area without pointing it at a new stock.
void CopyCover(const Cover& from, Cover& to)
{
    to.setStartPage(from.startPage());
    to.stock() = from.stock();
    to.setSidesImaged(from.sidesImaged());
}

// Does nothing unless both covers exist, so the back has to be created before this is called.
void MirrorFrontToBack(CoversDialog& d)
{
    if (!d.front.cover || !d.back.cover)
        return;
    CopyCover(*d.front.cover, *d.back.cover);
    ShowPrinting(d.back);
    d.back.stockArea.show();
}

// Turns the option into which covers exist. An unknown option leaves both covers alone and only
// changes the picture to the one for no covers.
void ApplyOption(CoversDialog& d, int32_t option)
{
    switch (option) {
    case kNoCovers:
        RemoveCover(d.front);
        RemoveCover(d.back);
        break;
    case kFrontOnly:
        CreateCover(d.front);
        RemoveCover(d.back);
        break;
    case kBackOnly:
        RemoveCover(d.front);
        CreateCover(d.back);
        break;
    case kSameCovers:
        CreateCover(d.front);
        // The order matters: the back must exist before the front can be copied to it, and
        // CreateCover enables the back's inputs, so they are disabled last.
        CreateCover(d.back, false);
        MirrorFrontToBack(d);
        EnableInputs(d.back, false);
        break;
    case kDifferentCovers:
        CreateCover(d.front);
        // Coming from the same covers, the back still holds the values copied from the front. Its
        // inputs are enabled again, so the user edits from that copy.
        CreateCover(d.back);
        break;
    default:
        break;
    }
    SetPicture(d.optionImage, OptionPicture(option));
}

// Stores the new sides value, passes it to the back when the covers are the same, and then clears
// the paper choices that a printed cover cannot keep.
void ChangePrinting(CoversDialog& d, bool front)
{
    Side& s = front ? d.front : d.back;
    Side& other = front ? d.back : d.front;
    if (!s.cover)
        return;
    const bool same = CurrentOption(d) == kSameCovers;
    s.cover->setSidesImaged(GetPopupButtonTicketValue(s.printing));
    if (front && same && other.cover) {
        other.cover->setSidesImaged(s.cover->sidesImaged());
        ShowPrinting(other);
    }
    SetPicture(s.printingImage, PrintingPicture(s.cover.get()));
    if (s.cover->sidesImaged() != 1) {
        // The inserter feeds sheets after printing: a printed cover comes
        // from the tray its source popup shows instead.
        for (Side* side : {&s, same ? &other : nullptr}) {
            // The null entry stands for the other side when the covers differ; it is skipped, as
            // is a side without a cover.
            if (!side || !side->cover)
                continue;
            side->cover->stock().setSize(kUnsetValue);
            // For example, a cover fed from the inserter whose sides value goes from 1 to 2 ends
            // up with the tray its source popup holds. A cover with another source keeps it.
            if (side->cover->stock().source() == kStockSourcePostPrintInserter)
                side->cover->stock().setSource(GetPopupButtonTicketValue(side->source));
            // The side being changed is shown once at the end, after its menu rule has been
            // applied.
            if (side != &s)
                side->stockArea.show();
        }
    }
    ApplyPrintedRule(s);
    s.stockArea.show();
}

bool IsStockCommand(FourCharCode command)
{
    return command == kStockAdvancedCommand || command == kStockDefaultCommand || command == kStockColorCommand ||
           command == kStockTypeCommand || command == kStockSizeCommand || command == kStockSourceCommand;
}

// Returns 0 for a command that ends here. Stock commands return kEventNotHandledErr even after
// work has been done on them, so they are not claimed as handled.
int32_t HandleCommand(CoversDialog& d, toolkit::Event& event)
{
    const FourCharCode command = event.command.id;
    View* from = event.command.view ? event.command.view : event.view;
    if (command == kOptionCommand) {
        ApplyOption(d, CurrentOption(d));
        return 0;
    }
    if (command == kFrontPrintingCommand || command == kBackPrintingCommand) {
        ChangePrinting(d, command == kFrontPrintingCommand);
        return 0;
    }
    if (IsStockCommand(command)) {
        // The source popups and the paper menu send the same command, so only the sending view
        // tells them apart. A choice from a source popup goes straight into that side's cover.
        if (command == kStockSourceCommand && from && (from == d.front.source || from == d.back.source)) {
            Side& s = from == d.front.source ? d.front : d.back;
            if (s.cover) {
                s.cover->stock().setSource(GetPopupButtonTicketValue(from));
                s.stockArea.show();
            }
        } else {
            // A size, colour or type leaves the paper menu's inserter, not
            // the tray the source popup still shows.
            for (Side* s : {&d.front, &d.back})
                if (s->cover && s->cover->stock().source() == kUnsetValue && s->source) {
                    // If the cover's source is unset and the popup holds 3, the source becomes 3.
                    // If the popup is unset too, nothing changes.
                    const int32_t tray = GetPopupButtonTicketValue(s->source);
                    if (tray != kUnsetValue) {
                        s->cover->stock().setSource(tray);
                        s->stockArea.show();
                    }
                }
        }
        // This comes last so that the back also receives the source settled just above.
        if (CurrentOption(d) == kSameCovers)
            MirrorFrontToBack(d);
        return toolkit::kEventNotHandledErr;
    }
    if (command == kDefaultsCommand) {
        // The popup moves first, so that CurrentOption agrees with the covers that ApplyOption is
        // about to remove.
        d.option->setValue(kNoCovers);
        ApplyOption(d, kNoCovers);
        return 0;
    }
    if (command == kHelpCommand) {
        DisplayHelp(d.bundle, kHelpPage, nullptr);
        return 0;
    }
    if (command == kOKCommand) {
        d.window->quitModal(kSpecialPagesDialogOK);
        return 0;
    }
    if (command == kCancelCommand) {
        d.window->quitModal(kSpecialPagesDialogCancel);
        return 0;
    }
    return toolkit::kEventNotHandledErr;
}

// Control ids are offsets from base: with 3100 the printing popup is 3102 and the source popup
// 3107, with 3110 they are 3112 and 3117. The working cover must already be in place, because it
// decides whether the side opens filled in or blank.
void SetUpSide(CoversDialog& d, Side& s, int32_t base, FourCharCode printingCommand, const char* paperLabel,
               const char* sourceLabel, const char* sourceKeyword, const SettingMap* sidesMap)
{
    toolkit::Window* w = d.window;
    s.summary = Find(w, base);
    s.button = Find(w, base + 1);
    s.printing = Find(w, base + 2);
    s.printingImage = Find(w, base + 3);
    s.source = Find(w, base + 7);
    SetLocalizedStaticText(d.bundle, paperLabel, Find(w, base + 5));
    SetLocalizedStaticText(d.bundle, sourceLabel, Find(w, base + 6));
    PopulatePopupButtonFromMap(d.bundle, s.printing, sidesMap, kJobContextCover, printingCommand);
    if (auto* popup = toolkit::AsKind<toolkit::MenuControl>(s.source)) {
        PPDPopulateMenuWithChoices(popup->menu(), PPDGetCurrent(), sourceKeyword, kStockSourceCommand, true);
        // The menu has just been filled, so the control's range has to follow its item count
        // before values are selected.
        s.source->setMaximum(popup->menu()->count());
        s.source->setValue(1);
    }
    s.stockArea.setUp(d.bundle, w, s.cover ? &s.cover->stock() : nullptr, 0, kJobContextCover, base + 1, base, base + 4,
                      0);
    if (s.cover) {
        SetPopupButtonToTicketValue(s.source, s.cover->stock().source());
        EnableInputs(s, true);
        ShowPrinting(s);
        ApplyPrintedRule(s);
    } else {
        RemoveCover(s);
    }
}

} // namespace

// A null slot means that the caller does not want that side back; editing needs at least one slot.
// outResult may be null, and it is left untouched when the dialog fails to open.
int32_t RunModalCoversDialog(bundle::Bundle* bundle, int32_t mode, const Stock* jobStock,
                             std::unique_ptr<Cover>* frontCover, std::unique_ptr<Cover>* backCover, int32_t* outResult)
{
    if (!bundle || (mode == kDialogModeEdit && !frontCover && !backCover))
        return kPDEParamErr;
    // Declared before the dialog state, so the window is destroyed after the state that points to
    // its views.
    std::unique_ptr<toolkit::Window> window;
    int32_t status = LoadDialogWindow(bundle, "Covers", &window);
    if (status != 0)
        return status;

    PMTicketRef ticket = _specialPagesContext ? _specialPagesContext->ticket : nullptr;
    CoversDialog d;
    d.bundle = bundle;
    d.window = window.get();
    // Working copies; the panel's covers change only on OK.
    if (frontCover && *frontCover)
        d.front.cover = std::make_unique<Cover>(**frontCover);
    if (backCover && *backCover)
        d.back.cover = std::make_unique<Cover>(**backCover);
    d.option = Find(d.window, 3001);
    d.optionImage = Find(d.window, 3002);
    if (!d.option) {
        diagnostics::Report("Special pages: the covers window lacks its options popup");
        return kPDEParamErr;
    }
    SetLocalizedStaticText(bundle, "Cover Options Label", Find(d.window, 3003));
    PopulatePopupButtonFromMap(bundle, d.option, CoverOptionMap, kJobContextCover, kOptionCommand);

    // The sides a cover offers follow the job's two-sided setting.
    const std::optional<settings::TwoSided> sides =
        ticket ? settings::ReadTwoSided(*ticket, PPDGetCurrent()) : std::nullopt;
    // A one-sided job, a missing ticket and an unreadable setting all lead to the simplex choices.
    const SettingMap* sidesMap =
        sides && *sides != settings::TwoSided::OneSided ? CoverSidesDuplexImagedMap : CoverSidesSimplexImagedMap;
    SetUpSide(d, d.front, 3100, kFrontPrintingCommand, "Front Cover Paper Label", "Front Cover Source Label",
              "ODFrontCoverSheet", sidesMap);
    SetUpSide(d, d.back, 3110, kBackPrintingCommand, "Back Cover Paper Label", "Back Cover Source Label",
              "ODBackCoverSheet", sidesMap);
    JobSettingsArea job;
    job.setUp(bundle, d.window, jobStock, 3120, 3121, 3122);

    int32_t option = kNoCovers;
    // Two covers that compare equal open as the same covers, even if they were set up one by one.
    if (d.front.cover && d.back.cover)
        option = *d.front.cover == *d.back.cover ? kSameCovers : kDifferentCovers;
    else if (d.front.cover)
        option = kFrontOnly;
    else if (d.back.cover)
        option = kBackOnly;
    d.option->setValue(option);
    // SetUpSide enabled the back's inputs because it has a cover; with the same covers they have
    // to be off again.
    if (option == kSameCovers)
        EnableInputs(d.back, false);
    SetPicture(d.optionImage, OptionPicture(option));
    SetLocalizedWindowTitle(
        bundle, d.front.cover || d.back.cover ? "Covers Dialog Title Edit" : "Covers Dialog Title Add", d.window);
    const auto* booklet = ticket ? plist::As<plist::Boolean>(ticket->getItem(kBookletLayoutKey)) : nullptr;
    // A booklet job cannot newly choose front only. The item is found by its stored value, not its
    // position, and a front cover already set alone still shows as the current option.
    if (booklet && booklet->value())
        if (auto* popup = toolkit::AsKind<toolkit::MenuControl>(d.option))
            if (uint16_t item = popup->menu()->findItemByStoredValue(kFrontOnly))
                popup->menu()->setItemEnabled(item, false);

    toolkit::EventHandlerRef handler;
    // The handler holds a reference to the dialog state, so it is removed as soon as the modal
    // loop ends.
    toolkit::InstallEventHandler(
        d.window, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
        [&d](toolkit::Event& event) { return HandleCommand(d, event); }, &handler);
    int32_t result = kSpecialPagesDialogCancel;
    status = d.window->runModal(&result);
    toolkit::RemoveEventHandler(handler);
    // Any way of closing other than OK counts as Cancel.
    result = result == kSpecialPagesDialogOK ? kSpecialPagesDialogOK : kSpecialPagesDialogCancel;
    if (outResult)
        *outResult = result;
    if (result != kSpecialPagesDialogOK)
        return status;

    // Taken before the slots change, so that the snapshot holds the old covers; a cancelled dialog
    // has already returned.
    TakeSpecialPagesUndoSnapshot(_specialPagesContext);
    // A filled slot is updated in place and keeps its Cover object, an empty one takes over the
    // working copy, and a side without a cover empties its slot.
    auto update = [](std::unique_ptr<Cover>& working, std::unique_ptr<Cover>* slot) {
        if (!slot)
            return;
        if (working && *slot)
            CopyCover(*working, **slot);
        else if (working)
            *slot = std::move(working);
        else
            slot->reset();
    };
    update(d.front.cover, frontCover);
    update(d.back.cover, backCover);
    // The panel's list is rebuilt only when the caller passed the panel's own front slot.
    if (_specialPagesContext && frontCover == &_specialPagesContext->frontCover)
        RebuildSpecialPagesList(_specialPagesContext);
    return status;
}

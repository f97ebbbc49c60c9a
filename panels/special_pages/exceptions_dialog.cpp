// The exceptions dialog: page ranges printed with their own paper, two-sided
// mode and image shift.

#include <cstdio>

#include "model/image_shift.h"
#include "platform/system/diagnostics.h"
#include "model/page_ranges.h"
#include "model/tab_stock_setup.h"
#include "panels/special_pages/special_page_dialog_parts.h"
#include "panels/special_pages/special_pages_panel.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"

using namespace special_pages_internal;

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

// Edits one working exception and, on OK, turns it into one exception per page range typed in the
// field. The stock area, the two-sided popup and the tab stock dialog all write into that working
// exception, while the page text stays in the field until Confirm reads it. HandleEvent routes
// commands and keeps the OK button in step with whether the field is empty. Confirm parses the
// text first and changes the list only if that succeeds, so a bad entry leaves the dialog open and
// the list as it was.
constexpr FourCharCode kTabCommand = FourCC("Etab");
constexpr FourCharCode kPlexCommand = FourCC("Eplx");
constexpr const char* kHelpPage = "Special_Pages/Add_Exceptions/m_add_exceptions_page.htm";
constexpr int32_t kTabStockType = 24;
constexpr int32_t kHeavyTabStockType = 33;

// State of one dialog run. The window, views and bundle are borrowed, and the stock area points
// into working, so working must stay in place while the dialog is up.
struct ExceptionsDialog {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* window = nullptr;
    int32_t mode = kDialogModeAdd;
    // Holds the paper, two-sided mode and image shift shared by the ranges. While editing it also
    // carries the old page numbers, which MakeExceptionsFromPageText replaces with those in the
    // field.
    ExceptionPage working;
    View* tabs = nullptr;
    View* panes[2] = {nullptr, nullptr};
    View* field = nullptr;
    View* plex = nullptr;
    View* plexImage = nullptr;
    View* shiftSummary = nullptr;
    View* ok = nullptr;
    StockArea stockArea;
};

// Values other than 1 to 3, including the unset value that follows the job, get the printer
// default picture.
const char* PlexPicture(int32_t plex)
{
    switch (plex) {
    case 1:
        return "2SidedPrinting_1Sided.gif";
    case 2:
        return "2SidedPrinting_2Sided.gif";
    case 3:
        return "2SidedPrinting_2SidedFlip.gif";
    default:
        return "2SidedPrinting_PrnDef.gif";
    }
}

// When the popup has no item for the mode, it falls back to item 1, the job setting entry added
// when the dialog is built.
void ShowPlex(ExceptionsDialog& d)
{
    if (!SetPopupButtonToTicketValue(d.plex, d.working.plex()))
        d.plex->setValue(1);
    SetPicture(d.plexImage, PlexPicture(d.working.plex()));
}

void ShowImageShift(ExceptionsDialog& d)
{
    const _IS_Options& shift = d.working.imageShift();
    std::string text;
    if (!shift.valid || shift.option == kUnsetValue)
        text = CopyLocalizedString(d.bundle, "ImageShiftNone");
    else if (shift.inches)
        text = FormatLocalizedString(CopyLocalizedString(d.bundle, "ImageShiftTenthsInch"), {shift.x1 / 10.0});
    else
        text = FormatLocalizedString(CopyLocalizedString(d.bundle, "ImageShiftMillimetres"), {shift.x1});
    UpdateSummaryTextView(d.shiftSummary, text);
}

// Also empties the page field, so OK goes off until pages are typed. The mode is not changed:
// after Defaults in an edit, OK still updates the exception being edited.
void ApplyDefaults(ExceptionsDialog& d)
{
    d.working = ExceptionPage();
    DefaultStock(d.working.stock(), kJobContextException);
    d.working.setPlex(kUnsetValue);
    d.stockArea.setStock(&d.working.stock());
    SetFieldText(d.field, "");
    d.ok->setEnabled(false);
    ShowPlex(d);
    ShowImageShift(d);
}

// Returns true when the dialog may close. On any failure the user is notified and the dialog stays
// open with its entries.
bool Confirm(ExceptionsDialog& d, ExceptionPageList* list, ExceptionPage* edited)
{
    std::vector<std::unique_ptr<ExceptionPage>> ranges;
    int32_t status = MakeExceptionsFromPageText(FieldText(d.field), d.working, &ranges);
    if (status == 0) {
        // These pointers borrow from ranges, which is destroyed on return, so they are good only
        // during the list call below.
        std::vector<const SpecialPage*> pages;
        for (const auto& range : ranges)
            pages.push_back(range.get());
        // Taken after the text has parsed and before the list changes, so a typing mistake adds no
        // snapshot and the snapshot holds the old list.
        TakeSpecialPagesUndoSnapshot(_specialPagesContext);
        status = d.mode == kDialogModeEdit ? list->update(edited, pages) : list->add(pages);
    }
    if (status != 0) {
        SpecialPagesUserNotification(status, d.bundle);
        return false;
    }
    return true;
}

int32_t HandleEvent(ExceptionsDialog& d, toolkit::Event& event, ExceptionPageList* list, ExceptionPage* edited)
{
    bool empty = false;
    // Page field notifications only steer the OK button and are then passed on. The view is
    // compared because another field may send the same kind of notification.
    if (IsPageFieldNotification(event, &empty)) {
        if (event.view == d.field)
            d.ok->setEnabled(!empty);
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess))
        return toolkit::kEventNotHandledErr;
    const FourCharCode command = event.command.id;
    if (command == kTabCommand) {
        UpdateTabControl(d.tabs, 2, d.panes);
        return 0;
    }
    if (command == kPlexCommand) {
        d.working.setPlex(GetPopupButtonTicketValue(d.plex));
        SetPicture(d.plexImage, PlexPicture(d.working.plex()));
        return 0;
    }
    if (command == kStockTypeCommand) {
        // The stock menu has already changed the stock; tab stock also needs
        // its image shift.
        const int32_t type = d.working.stock().type();
        // The setup dialog edits the working stock and shift in place. Both displays are refreshed
        // whatever its result, so they match what it left behind.
        if (type == kTabStockType || type == kHeavyTabStockType) {
            int32_t result = 0;
            RunModalTabStockSetupDialog(d.bundle, &d.working.stock(), &d.working.imageShift(), &result);
            d.stockArea.show();
            ShowImageShift(d);
        }
        return toolkit::kEventNotHandledErr;
    }
    if (command == kDefaultsCommand) {
        ApplyDefaults(d);
        return 0;
    }
    if (command == kHelpCommand) {
        DisplayHelp(d.bundle, kHelpPage, nullptr);
        return 0;
    }
    if (command == kOKCommand) {
        if (Confirm(d, list, edited))
            d.window->quitModal(kSpecialPagesDialogOK);
        return 0;
    }
    if (command == kCancelCommand) {
        d.window->quitModal(kSpecialPagesDialogCancel);
        return 0;
    }
    return toolkit::kEventNotHandledErr;
}

} // namespace

// Writes a single page as "5" and a range as "5-8", the form in which an edited exception is put
// back into the page field.
std::string ExceptionPageFieldText(const ExceptionPage& page)
{
    if (page.startPage() == page.endPage())
        return FormatLocalizedString("%d", {page.startPage()});
    return FormatLocalizedString("%d-%d", {page.startPage(), page.endPage()});
}

// Builds one copy of working per range and overwrites only its pages. Whatever out held before is
// dropped, and on any error it is left empty, so a caller never sees part of the list.
int32_t MakeExceptionsFromPageText(std::string_view pageText, const ExceptionPage& working,
                                   std::vector<std::unique_ptr<ExceptionPage>>* out)
{
    if (!out)
        return kPDEParamErr;
    out->clear();
    std::unique_ptr<PageRangeArray> ranges;
    const int32_t status = CreatePageRangesBySeparatingString(pageText, true, &ranges);
    if (status != 0)
        return status;
    for (const PageRange range : *ranges) {
        // One range starting below page 1 rejects the whole entry, including ranges already built.
        if (range.first < 1) {
            out->clear();
            return kPageRangeBelowOne;
        }
        auto page = std::make_unique<ExceptionPage>(working);
        page->setStartPage(range.first);
        // The end page is inclusive: a range with first 5 and count 4 ends at 5 + 4 - 1 = 8, and a
        // count of 1 gives equal start and end pages.
        page->setEndPage(range.first + range.count - 1);
        out->push_back(std::move(page));
    }
    return 0;
}

// Editing needs the exception to replace, and outResult is required. It is written only once the
// dialog has run, so early errors leave it untouched.
int32_t RunModalExceptionsDialog(bundle::Bundle* bundle, int32_t mode, const Stock* jobStock, PMTicketRef ticket,
                                 ExceptionPageList* list, ExceptionPage* exception, int32_t* outResult)
{
    if (!bundle || !list || !outResult || (mode == kDialogModeEdit && !exception))
        return kPDEParamErr;
    (void)ticket; // the two-sided choices come from the PPD; the ticket is the panel's
    std::unique_ptr<toolkit::Window> window;
    int32_t status = LoadDialogWindow(bundle, "Exceptions", &window);
    if (status != 0)
        return status;

    ExceptionsDialog d;
    d.bundle = bundle;
    d.window = window.get();
    d.mode = mode;
    d.tabs = Find(d.window, 5000);
    d.panes[0] = Find(d.window, 5001);
    d.panes[1] = Find(d.window, 5002);
    d.field = Find(d.window, 5100);
    d.plex = Find(d.window, 5130);
    d.plexImage = Find(d.window, 5131);
    d.shiftSummary = Find(d.window, 5150);
    d.ok = Find(d.window, 5010);
    // These four are used without null checks later on, so the dialog does not open if one is
    // absent.
    if (!d.tabs || !d.field || !d.plex || !d.ok) {
        diagnostics::Report("Special pages: the exceptions window lacks a control it needs");
        return kPDEParamErr;
    }
    if (auto* tabs = toolkit::AsKind<toolkit::TabControl>(d.tabs)) {
        tabs->setTabTitle(1, CopyLocalizedString(bundle, "PaperOutput"), "PaperOutput");
        tabs->setTabTitle(2, CopyLocalizedString(bundle, "ImageOptions"), "ImageOptions");
    }
    d.tabs->setValue(1);
    // Setting the tab's value is followed by this call so that the visible pane matches the first
    // tab.
    UpdateTabControl(d.tabs, 2, d.panes);
    SetLocalizedStaticText(bundle, "Pages Label", Find(d.window, 5101));
    SetLocalizedStaticText(bundle, "Page Range Instructions", Find(d.window, 5102));
    SetLocalizedStaticText(bundle, "Two Sided Printing:", Find(d.window, 5132));
    SetLocalizedStaticText(bundle, "ImageShift:", Find(d.window, 5152));
    SetLocalizedControlTitle(bundle, "Setup...", Find(d.window, 5153));
    SetPicture(Find(d.window, 5151), "ImageOptions_ImageShift.gif");
    SetupTextViewControl(d.shiftSummary, 10);
    LimitPageField(d.field);
    if (auto* popup = toolkit::AsKind<toolkit::MenuControl>(d.plex)) {
        PPDPopulateMenuWithChoices(popup->menu(), PPDGetCurrent(), "Duplex", kPlexCommand, false);
        // Goes in front of the printer's own choices as item 1 and carries the unset value, which
        // leaves the two-sided mode to the job. The maximum is set afterwards so that it counts
        // this item too.
        popup->menu()->insertItem(0, CopyLocalizedString(bundle, "UseJobSetting"), kPlexCommand, kUnsetValue);
        popup->menu()->setItemText(1, CopyLocalizedString(bundle, "UseJobSetting"), "UseJobSetting");
        d.plex->setMaximum(popup->menu()->count());
    }

    if (mode == kDialogModeEdit) {
        // Editing works on a copy, so Cancel leaves the caller's exception untouched.
        d.working = *exception;
    } else {
        DefaultStock(d.working.stock(), kJobContextException);
        d.working.setPlex(kUnsetValue);
    }
    // Working has to be filled before this call, because the area is given a pointer to its stock.
    d.stockArea.setUp(bundle, d.window, &d.working.stock(), mode, kJobContextException, 5111, 5110, 5112, 5113);
    JobSettingsArea job;
    job.setUp(bundle, d.window, jobStock, 5120, 5121, 5122);
    if (mode == kDialogModeEdit) {
        SetLocalizedWindowTitle(bundle, "Edit Exceptions Title", d.window);
        SetFieldText(d.field, ExceptionPageFieldText(d.working));
        d.ok->setEnabled(true);
        ShowPlex(d);
        ShowImageShift(d);
    } else {
        SetLocalizedWindowTitle(bundle, "Add Exceptions Title", d.window);
        // Brings the field, OK button, popup and pictures to the same state that the Defaults
        // button gives.
        ApplyDefaults(d);
    }

    toolkit::EventHandlerRef handler;
    // The input limit events are needed as well as commands; without them OK would not follow the
    // page field.
    toolkit::InstallEventHandler(
        d.window,
        {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess},
         {kEventClassInputLimit, kEventInputEmpty},
         {kEventClassInputLimit, kEventInputTooShort},
         {kEventClassInputLimit, kEventInputSufficient}},
        [&](toolkit::Event& event) { return HandleEvent(d, event, list, exception); }, &handler);
    int32_t result = kSpecialPagesDialogCancel;
    status = d.window->runModal(&result);
    toolkit::RemoveEventHandler(handler);
    *outResult = result == kSpecialPagesDialogOK ? kSpecialPagesDialogOK : kSpecialPagesDialogCancel;
    // The list is already changed by now. The panel's view is rebuilt only when that list is the
    // panel's own.
    if (*outResult == kSpecialPagesDialogOK && _specialPagesContext && list == _specialPagesContext->exceptions.get())
        RebuildSpecialPagesList(_specialPagesContext);
    return status;
}

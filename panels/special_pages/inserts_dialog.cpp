// The inserts dialog: sheets inserted before page 1 or after the pages the
// user lists, with their quantity and paper.

#include <cstdio>

#include "controls/spin_control.h"
#include "platform/system/diagnostics.h"
#include "model/page_ranges.h"
#include "platform/toolkit/dialogs.h"
#include "panels/special_pages/special_page_dialog_parts.h"
#include "panels/special_pages/special_pages_panel.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"

using namespace special_pages_internal;

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

// Collects a position, a quantity and a paper, and on OK makes one insert for each page listed, or
// a single one placed before page 1. The stock area edits the working stock directly, while the
// option, quantity and pages are read from their controls only when Confirm runs. Choosing the
// position before page 1 turns the page field off, since no page is needed. Confirm checks the
// quantity, then the page text, and touches the list only when both pass.
constexpr FourCharCode kOptionCommand = FourCC("Iopt");
constexpr const char* kHelpPage = "Special_Pages/Add_Inserts/m_add_inserts_page.htm";
// These are ticket values of the option popup. MakeInsertsFromPageText takes the same numbers, so
// callers outside the dialog must use them too.
constexpr int32_t kOptionAfterPages = 1;
constexpr int32_t kOptionBeforePage1 = 2;
constexpr int32_t kMinQuantity = kInsertQuantityMinimum;
constexpr int32_t kMaxQuantity = kInsertQuantityMaximum;

// State of one dialog run. The stock area points at the stock member and the event handler refers
// to the whole struct, so it has to stay in place until the modal loop is over.
struct InsertsDialog {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* window = nullptr;
    int32_t mode = kDialogModeAdd;
    Stock stock; // the working paper
    View* option = nullptr;
    View* optionImage = nullptr;
    View* arrows = nullptr;
    View* quantityField = nullptr;
    View* field = nullptr;
    View* pagesLabel = nullptr;
    View* instructions = nullptr;
    View* ok = nullptr;
    StockArea stockArea;
};

// Any option other than before page 1 shows the picture for inserts after pages.
void ShowOptionPicture(InsertsDialog& d)
{
    SetPicture(d.optionImage, GetPopupButtonTicketValue(d.option) == kOptionBeforePage1
                                  ? "SpclPgs_InsertsOptions-BeforePage1.gif"
                                  : "SpclPgs_InsertsOptions-AfterPage(s).gif");
}

// The label and instructions are switched with the field; ones the window lacks are skipped.
void EnablePageField(InsertsDialog& d, bool on)
{
    for (View* v : {d.field, d.pagesLabel, d.instructions})
        if (v)
            v->setEnabled(on);
}

// Before page 1 wipes the typed pages and allows OK at once. Switching back does not bring them
// back, so OK then stays off until the user types again.
void ApplyOption(InsertsDialog& d)
{
    if (GetPopupButtonTicketValue(d.option) == kOptionBeforePage1) {
        SetFieldText(d.field, "");
        EnablePageField(d, false);
        d.ok->setEnabled(true);
    } else {
        EnablePageField(d, true);
        d.ok->setEnabled(!FieldText(d.field).empty());
    }
    ShowOptionPicture(d);
}

// Resets the controls but not the mode, so after Defaults in an edit, OK still updates the insert
// being edited.
void ApplyDefaults(InsertsDialog& d)
{
    DefaultStock(d.stock, kJobContextInsert);
    // The area already points at this stock, so showing it again is enough after the values
    // change.
    d.stockArea.show();
    SetSpinControlValue(d.arrows, 1, false);
    SetFieldText(d.field, "");
    SetPopupButtonToTicketValue(d.option, kOptionAfterPages);
    EnablePageField(d, true);
    d.ok->setEnabled(false);
    ShowOptionPicture(d);
}

// A quantity the field cannot give (empty, 0, above 99999) is refused with
// a notice rather than quietly made 1 or 99999.
bool QuantityIsValid(InsertsDialog& d)
{
    if (!d.quantityField)
        return true;
    // The typed text has to be validated first, because the check on the next line asks the spin
    // control for the outcome. A window without a quantity field skips the test.
    SpinControlValidate(d.quantityField);
    if (SpinControlIsInputValid(d.arrows))
        return true;
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = "Invalid Insert Quantity Header";
    alert.title = CopyLocalizedString(d.bundle, alert.titleKey.c_str());
    alert.messageKey = "Invalid Insert Quantity Message";
    alert.message = CopyLocalizedString(d.bundle, alert.messageKey.c_str());
    alert.cancelButton = 1;
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
    // Back to the nearest quantity allowed; the dialog stays open.
    SetSpinControlValue(d.arrows, d.arrows->value(), false);
    return false;
}

// OK: true when the dialog may close.
bool Confirm(InsertsDialog& d, InsertList* list, Insert* edited)
{
    // Checked before anything is built, so a refused quantity leaves the list alone and makes no
    // undo snapshot.
    if (!QuantityIsValid(d))
        return false;
    std::vector<std::unique_ptr<Insert>> inserts;
    // Reads the controls at this moment. A page text that does not parse is reported and keeps the
    // dialog open, with the text still there to correct.
    const int32_t status = MakeInsertsFromPageText(GetPopupButtonTicketValue(d.option), FieldText(d.field),
                                                   d.arrows->value(), d.stock, &inserts);
    if (status != 0) {
        SpecialPagesUserNotification(status, d.bundle);
        return false;
    }
    // The list calls take plain pointers. The inserts belong to the local vector and are gone when
    // this method returns.
    std::vector<const SpecialPage*> pages;
    for (const auto& insert : inserts)
        pages.push_back(insert.get());
    // Has to come before the list call, so that the snapshot holds the inserts as they were.
    TakeSpecialPagesUndoSnapshot(_specialPagesContext);
    if (d.mode == kDialogModeEdit)
        list->update(edited, pages);
    else
        list->add(pages);
    return true;
}

// Returns 0 for commands that end here and kEventNotHandledErr for the rest, including the page
// field notifications it has already used.
int32_t HandleEvent(InsertsDialog& d, toolkit::Event& event, InsertList* list, Insert* edited)
{
    bool empty = false;
    if (IsPageFieldNotification(event, &empty)) {
        if (event.view == d.field)
            d.ok->setEnabled(!empty);
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess))
        return toolkit::kEventNotHandledErr;
    const FourCharCode command = event.command.id;
    if (command == kOptionCommand) {
        ApplyOption(d);
        return 0;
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
        // The window closes only if Confirm accepted the entries; otherwise the command still
        // counts as handled and the dialog stays up.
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

// Builds the inserts without touching any list. Out is emptied first and stays empty if the text
// does not parse; a null out is a parameter error.
int32_t MakeInsertsFromPageText(int32_t option, std::string_view pageText, int32_t quantity, const Stock& stock,
                                std::vector<std::unique_ptr<Insert>>* out)
{
    if (!out)
        return kPDEParamErr;
    out->clear();
    // Each insert gets its own copy of the paper and the full quantity. Pages 3 and 7 with a
    // quantity of 2 give two inserts of two sheets each, not one sheet apiece.
    auto make = [&](int32_t page) {
        auto insert = std::make_unique<Insert>();
        insert->setStartPage(page);
        insert->setQuantity(quantity);
        insert->stock() = stock;
        out->push_back(std::move(insert));
    };
    if (option == kOptionBeforePage1) {
        // Start page 0 is how an insert before page 1 is stored; the page text is ignored here.
        // The edit branch of RunModalInsertsDialog tests for the same 0.
        make(0);
        return 0;
    }
    std::unique_ptr<PageRangeArray> pages;
    const int32_t status = CreatePageRangesBySeparatingString(pageText, false, &pages);
    if (status != 0)
        return status;
    for (const PageRange page : *pages)
        make(page.first);
    return 0;
}

// Editing needs the insert to start from, and outResult is required. It is set only after the
// dialog has run, so early error returns leave it as it was.
int32_t RunModalInsertsDialog(bundle::Bundle* bundle, int32_t mode, const Stock* jobStock, InsertList* list,
                              Insert* insert, int32_t* outResult)
{
    if (!bundle || !list || !outResult || (mode == kDialogModeEdit && !insert))
        return kPDEParamErr;
    // Declared ahead of the dialog state, so it is destroyed later and the state's view pointers
    // do not outlive the window.
    std::unique_ptr<toolkit::Window> window;
    int32_t status = LoadDialogWindow(bundle, "Inserts", &window);
    if (status != 0)
        return status;

    InsertsDialog d;
    d.bundle = bundle;
    d.window = window.get();
    d.mode = mode;
    d.option = Find(d.window, 4100);
    d.optionImage = Find(d.window, 4101);
    d.arrows = Find(d.window, 4110);
    d.quantityField = Find(d.window, 4111);
    d.field = Find(d.window, 4120);
    d.pagesLabel = Find(d.window, 4121);
    d.instructions = Find(d.window, 4122);
    d.ok = Find(d.window, 4010);
    // Only these views are mandatory, as they are used without null checks. The quantity field,
    // the labels and the picture may be absent.
    if (!d.option || !d.arrows || !d.field || !d.ok) {
        diagnostics::Report("Special pages: the inserts window lacks a control it needs");
        return kPDEParamErr;
    }
    SetLocalizedStaticText(bundle, "Insert Options Label", Find(d.window, 4102));
    SetLocalizedStaticText(bundle, "Insert Quantity Label", Find(d.window, 4112));
    SetLocalizedStaticText(bundle, "Pages Label", d.pagesLabel);
    SetLocalizedStaticText(bundle, "Page Range Instructions", d.instructions);
    PopulatePopupButtonFromMap(bundle, d.option, InsertOptionMap, kJobContextInsert, kOptionCommand);
    d.arrows->setMinimum(kMinQuantity);
    d.arrows->setMaximum(kMaxQuantity);
    CreateSpinControl(d.arrows);
    LimitPageField(d.field);

    if (mode == kDialogModeEdit)
        d.stock = insert->stock();
    else
        DefaultStock(d.stock, kJobContextInsert);
    // The area is given the address of the working stock, so the stock is filled in beforehand.
    d.stockArea.setUp(bundle, d.window, &d.stock, mode, kJobContextInsert, 4135, 4130, 4136, 4137);
    JobSettingsArea job;
    job.setUp(bundle, d.window, jobStock, 4140, 4141, 4142);

    if (mode == kDialogModeEdit) {
        SetLocalizedWindowTitle(bundle, "InsertsDialogTitleEdit", d.window);
        SetSpinControlValue(d.arrows, insert->quantity(), false);
        // Reverses the storage rule: 0 selects the before page 1 option with the field off, while
        // 5 selects after pages and puts "5" in the field.
        if (insert->startPage() == 0) {
            SetPopupButtonToTicketValue(d.option, kOptionBeforePage1);
            EnablePageField(d, false);
        } else {
            SetPopupButtonToTicketValue(d.option, kOptionAfterPages);
            SetFieldText(d.field, FormatLocalizedString("%d", {insert->startPage()}));
            EnablePageField(d, true);
        }
        // An existing insert is already complete, so OK is available without any change, even when
        // the page field is empty for before page 1.
        d.ok->setEnabled(true);
        ShowOptionPicture(d);
    } else {
        SetLocalizedWindowTitle(bundle, "InsertsDialogTitleAdd", d.window);
        ApplyDefaults(d);
    }

    toolkit::EventHandlerRef handler;
    // Input limit events are listened for along with commands, so that OK follows the page field
    // as the user types. The handler uses local variables by reference and is removed before they
    // go away.
    toolkit::InstallEventHandler(
        d.window,
        {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess},
         {kEventClassInputLimit, kEventInputEmpty},
         {kEventClassInputLimit, kEventInputTooShort},
         {kEventClassInputLimit, kEventInputSufficient}},
        [&](toolkit::Event& event) { return HandleEvent(d, event, list, insert); }, &handler);
    // Starts as Cancel, so only a close that sets the OK result counts as acceptance.
    int32_t result = kSpecialPagesDialogCancel;
    status = d.window->runModal(&result);
    toolkit::RemoveEventHandler(handler);
    *outResult = result == kSpecialPagesDialogOK ? kSpecialPagesDialogOK : kSpecialPagesDialogCancel;
    // The inserts are already in the list. The panel is refreshed only if the caller passed the
    // panel's own list and not some other one.
    if (*outResult == kSpecialPagesDialogOK && _specialPagesContext && list == _specialPagesContext->inserts.get())
        RebuildSpecialPagesList(_specialPagesContext);
    return status;
}

/*
 * Runs two modal dialogs, one for advanced paper selection and one for transparency separators,
 * and moves the separator choice between memory and a print ticket. Both build a window from the
 * same description, fill popups, show the current values and let a command handler end the modal
 * run with 1 for OK or 2 otherwise. They commit differently: the advanced dialog edits a copy of
 * the stock and assigns it after the run, while the separators handler writes the caller's option
 * and stock itself on OK. The ticket functions store a colour only when separators are in use.
 */
#include "dialogs/stock_dialogs.h"
#include "platform/system/diagnostics.h"

#include <cstdio>
#include <memory>
#include <string>

#include "model/stock_menus.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/event.h"
#include "platform/system/locale.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "plugin/ticket_access.h"
#include "vocabulary/help.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

// Views are looked up by this signature together with a number, so both must agree with the window
// description.
constexpr FourCharCode kSignature = FourCC("OPDE");
constexpr const char* kDescription = "StockDialogs";

constexpr FourCharCode kOKCommand = FourCC("ok  ");
constexpr FourCharCode kCancelCommand = FourCC("not!");
constexpr FourCharCode kDefaultsCommand = FourCC("rvrt");
constexpr FourCharCode kHelpCommand = FourCC("Ohlp");

// ---- advanced paper selection -------------------------------------------------

constexpr int32_t kSizePopupID = 22001;
constexpr int32_t kColorPopupID = 22002;
constexpr int32_t kTypePopupID = 22003;
constexpr int32_t kPunchedPopupID = 22004;
constexpr int32_t kDescriptionID = 22007;
constexpr int32_t kSizeLabelID = 22008;
constexpr int32_t kDescriptionLabelID = 22011;
constexpr int32_t kPunchedLabelID = 22014;
constexpr int32_t kWeightLabelID = 22015;
constexpr int32_t kFurtherAttributeID = 22020;
constexpr int32_t kWeightID = 22041;
constexpr const char* kAdvancedHelpPage = "paper_output/paper/db_adv_paper_select_d.htm";

// State shared by the advanced dialog's helpers. The views belong to the window and copy to a
// unique_ptr in RunModalAdvancedStockSelection; nothing here is owned.
struct AdvancedDialog {
    toolkit::Window* window = nullptr;
    View* size = nullptr;
    View* color = nullptr;
    View* type = nullptr;
    JobContext context = kJobContextJobLevel;
    Stock* copy = nullptr;
};

// Fills a popup through one of the stock menu functions. A view that is not a menu control, or has
// no menu, is left as it is.
void FillPopup(View* popup, int32_t (*populate)(toolkit::Menu*, bundle::Bundle*, JobContext), bundle::Bundle* bundle,
               JobContext context)
{
    auto* control = toolkit::AsKind<toolkit::MenuControl>(popup);
    if (!control || !control->menu())
        return;
    populate(control->menu(), bundle, context);
    // A popup's value is the position of its chosen item, counted from 1, so the maximum has to
    // follow the item count for the last item to be selectable.
    popup->setMaximum(control->menu()->count());
}

// Brings the popups into line with the working copy, both on opening and after Defaults.
void ShowAdvancedStock(AdvancedDialog& d)
{
    // At job level the size popup is disabled and kept at 0, so it must not be given a size.
    if (d.context != kJobContextJobLevel)
        SetPopupButtonToTicketValue(d.size, d.copy->size());
    SetPopupButtonToTicketValue(d.color, d.copy->color());
    SetPopupButtonToTicketValue(d.type, d.copy->type());
}

int32_t HandleAdvancedCommand(AdvancedDialog& d, bundle::Bundle* bundle, toolkit::Event& event)
{
    const FourCharCode command = event.command.id;
    if (command == kOKCommand || command == kCancelCommand) {
        // Closing is all that happens here; RunModalAdvancedStockSelection looks at the result and
        // copies the stock back for 1.
        d.window->quitModal(command == kOKCommand ? 1 : 2);
        return 0;
    }
    if (command == kDefaultsCommand) {
        // Resets the working copy alone, so Cancel still discards the defaults.
        DefaultStock(*d.copy, d.context);
        ShowAdvancedStock(d);
        return 0;
    }
    if (command == kHelpCommand) {
        DisplayHelp(bundle, kAdvancedHelpPage, nullptr);
        return 0;
    }
    if (command == kStockTypeCommand) {
        // A transparency has just turned the colour to Clear.
        SetPopupButtonToTicketValue(d.color, d.copy->color());
        return 0;
    }
    return toolkit::kEventNotHandledErr;
}

// ---- transparency separators --------------------------------------------------

constexpr int32_t kOptionLabelID = 1001;
constexpr int32_t kOptionPopupID = 1002;
constexpr int32_t kPreviewID = 1003;
constexpr int32_t kSeparatorColorLabelID = 1004;
constexpr int32_t kSeparatorColorPopupID = 1005;
constexpr int32_t kNoteID = 1010;
constexpr int32_t kSeparatorOKID = 1100;
constexpr int32_t kSeparatorCancelID = 1101;
constexpr int32_t kSeparatorDefaultsID = 1102;
constexpr FourCharCode kOptionCommand = FourCC("SepO");
constexpr FourCharCode kSeparatorColorCommand = FourCC("SepC");
constexpr const char* kSeparatorsHelpPage =
    "Paper_Output/Paper/Transparency_Separators/idh_transparency_separator_options.htm";

struct SeparatorsDialog {
    toolkit::Window* window = nullptr;
    View* option = nullptr;
    View* color = nullptr;
    View* preview = nullptr;
};

// Picks the picture for the option and colour the popups show now, so the popups must be set
// before this is called.
void ShowSeparatorPreview(SeparatorsDialog& d)
{
    const std::string name =
        SeparatorPreviewImageName(GetPopupButtonTicketValue(d.option), GetPopupButtonTicketValue(d.color));
    if (name.empty()) {
        // An option without a picture clears the icon, or the previous one would stay on show.
        d.preview->removeProperty(kIconPropertyCreator, kIconPropertyTag);
    } else {
        const std::u16string utf16 = toolkit::Utf8ToUtf16(name);
        // The property holds UTF-16 text and its size is given in bytes, two for each code unit: a
        // name of 40 characters takes 80.
        d.preview->setProperty(kIconPropertyCreator, kIconPropertyTag, utf16.data(), utf16.size() * sizeof(char16_t));
    }
    d.preview->setNeedsDisplay();
}

// Sets the colour popup to suit the option: without separators it shows white and is disabled,
// otherwise it shows the given colour and can be changed.
void ShowSeparatorColor(SeparatorsDialog& d, int32_t option, int32_t color)
{
    if (option == kSeparatorOptionNone) {
        SetPopupButtonToTicketValue(d.color, kStockColorWhite);
        d.color->setEnabled(false);
    } else {
        SetPopupButtonToTicketValue(d.color, color);
        d.color->setEnabled(true);
    }
}

// Answers the separators window's commands. Defaults and the popup commands change just what is
// shown; ioOption and stock are the caller's own and are written on OK alone.
int32_t HandleSeparatorsCommand(SeparatorsDialog& d, bundle::Bundle* bundle, int32_t* ioOption, Stock* stock,
                                toolkit::Event& event)
{
    const FourCharCode command = event.command.id;
    if (command == kOptionCommand) {
        // Only the enabled state follows the option here; the colour on show is kept, so switching
        // to none and back does not lose it.
        d.color->setEnabled(GetPopupButtonTicketValue(d.option) != kSeparatorOptionNone);
        ShowSeparatorPreview(d);
        return 0;
    }
    if (command == kSeparatorColorCommand) {
        ShowSeparatorPreview(d);
        return 0;
    }
    if (command == kOKCommand) {
        const int32_t option = GetPopupButtonTicketValue(d.option);
        const int32_t color = GetPopupButtonTicketValue(d.color);
        // The colour matters only with separators, so an unset colour is accepted for none.
        // Otherwise the dialog ends with 2, and the caller sees the same result as for Cancel.
        if (option == kUnsetValue || (option != kSeparatorOptionNone && color == kUnsetValue)) {
            // An empty colour popup (a PPD without paper colours) gives no
            // colour to write.
            diagnostics::Report("Transparency separators: no option or colour chosen; nothing changed");
            d.window->quitModal(2);
            return 0;
        }
        *ioOption = option;
        // Without separators the stock keeps the colour it came with, not the white that the
        // disabled popup shows.
        if (option != kSeparatorOptionNone)
            stock->setColor(color);
        d.window->quitModal(1);
        return 0;
    }
    if (command == kCancelCommand) {
        d.window->quitModal(2);
        return 0;
    }
    if (command == kDefaultsCommand) {
        SetPopupButtonToTicketValue(d.option, kSeparatorOptionNone);
        ShowSeparatorColor(d, kSeparatorOptionNone, kStockColorWhite);
        ShowSeparatorPreview(d);
        return 0;
    }
    if (command == kHelpCommand) {
        DisplayHelp(bundle, kSeparatorsHelpPage, nullptr);
        return 0;
    }
    return toolkit::kEventNotHandledErr;
}

// Stores the value as a 32-bit number under the separators client. Returns -108 when the number
// cannot be created, otherwise the ticket's own status.
int32_t WriteNumber(printing::Ticket& ticket, const char* key, int32_t value)
{
    plist::Ref<plist::Number> number = plist::Number::create(plist::NumberKind::Int32, &value);
    if (!number)
        return -108;
    return ticket.setItem(key, number.get(), kSeparatorsClient, false);
}

// The number under `key`: 0 with `*value` set, else the not-found status.
int32_t ReadNumber(const printing::Ticket& ticket, const char* key, int32_t* value)
{
    // A missing entry, one of another type and one that gives no 32-bit value all end as not
    // found, and leave the caller's value unchanged.
    const plist::Number* number = plist::As<plist::Number>(ticket.getItem(key));
    if (!number)
        return printing::kItemNotFound;
    int32_t v = 0;
    if (!number->getInt32(v))
        return printing::kItemNotFound;
    *value = v;
    return 0;
}

} // namespace

// Lets the user choose size, colour and type for a stock. Returns -50 for a null argument or a
// missing popup, and in those cases, as when the window cannot be created, leaves outResult and
// the stock alone.
int32_t RunModalAdvancedStockSelection(bundle::Bundle* bundle, int32_t mode, JobContext context, bool namedPaper,
                                       Stock* stock, int32_t* outResult)
{
    if (!bundle || !stock || !outResult)
        return -50;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    int32_t status =
        toolkit::CreateWindowFromDescription(*bundle, kDescription, "Advanced Paper Selection", &window, &error);
    if (status != 0) {
        diagnostics::Report("Advanced paper selection: %s", error.c_str());
        return status;
    }
    AdvancedDialog d;
    d.window = window.get();
    d.context = context;
    d.size = window->findView({kSignature, kSizePopupID});
    d.color = window->findView({kSignature, kColorPopupID});
    d.type = window->findView({kSignature, kTypePopupID});
    if (!d.size || !d.color || !d.type) {
        diagnostics::Report("Advanced paper selection: the window lacks a control it needs");
        return -50;
    }
    SetLocalizedWindowTitle(bundle, "Advanced Paper Selection Title", window.get());

    // The popups edit a working copy; the stock changes only on OK.
    auto copy = std::make_unique<Stock>(*stock);
    d.copy = copy.get();

    FillPopup(d.size, &PopulateStockSizeMenu, bundle, context);
    FillPopup(d.color, &PopulateStockColorMenu, bundle, context);
    FillPopup(d.type, &PopulateStockTypeMenu, bundle, context);
    // A whole job has no paper size to choose here, so the popup is blanked and disabled. Its
    // label is optional and is skipped if the window lacks it.
    if (context == kJobContextJobLevel) {
        d.size->setValue(0);
        d.size->setEnabled(false);
        if (View* label = window->findView({kSignature, kSizeLabelID}))
            label->setEnabled(false);
    }
    // None of these controls can be edited. For a named paper they are all hidden; otherwise they
    // stay visible but disabled, except the description and its label, whose enabled state is left
    // alone. Those the window lacks are skipped.
    for (int32_t id : {kPunchedPopupID, kPunchedLabelID, kDescriptionID, kDescriptionLabelID, kWeightID, kWeightLabelID,
                       kFurtherAttributeID}) {
        View* view = window->findView({kSignature, id});
        if (!view)
            continue;
        if (namedPaper)
            view->setVisible(false);
        else if (id != kDescriptionID && id != kDescriptionLabelID)
            view->setEnabled(false);
    }

    // The popup handlers work on the copy through this record and hold it by reference, so it has
    // to stay alive for the whole modal run.
    _StockMenuCommandEventHandlerData data;
    data.bundle = bundle;
    data.stock = d.copy;
    data.dialogMode = mode;
    data.context = context;
    // One handler for each entry of popups below; the two sizes and the loop bound must change
    // together.
    std::vector<toolkit::ScopedEventHandler> popupHandlers(3);
    View* popups[] = {d.size, d.color, d.type};
    for (size_t i = 0; i < 3; ++i)
        popupHandlers[i].install(popups[i], {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                                 [&data](toolkit::Event& event) { return StockMenuCommandEventHandler(event, &data); });
    // The menus must be filled by now, since a popup can show only a value that one of its items
    // stands for.
    ShowAdvancedStock(d);

    toolkit::ScopedEventHandler handler;
    handler.install(window.get(), {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                    [&d, bundle](toolkit::Event& event) { return HandleAdvancedCommand(d, bundle, event); });
    // Starts as 2, so a run that ends without setting a result counts as cancelled.
    int32_t result = 2;
    status = window->runModal(&result);
    *outResult = result == 1 ? 1 : 2;
    if (*outResult == 1)
        *stock = *copy;
    return status;
}

// Builds the preview's image name. None ignores the colour, and clear borrows the white picture:
// blank with clear gives Paper_TransparencySeparators_BlnkSeps-White.gif. An unknown option gives
// an empty name, which ShowSeparatorPreview takes as no icon.
std::string SeparatorPreviewImageName(int32_t option, int32_t color)
{
    const char* colorName = color == kStockColorClear ? "White" : StockColorImageName(color);
    switch (option) {
    case kSeparatorOptionNone:
        return "Paper_TransparencySeparators_NoSeps.gif";
    case kSeparatorOptionBlank:
        return std::string("Paper_TransparencySeparators_BlnkSeps-") + colorName + ".gif";
    case kSeparatorOptionPrinted:
        return std::string("Paper_TransparencySeparators_PrntdSeps-") + colorName + ".gif";
    default:
        return {};
    }
}

// Lets the user choose separators and their colour, starting from ioOption and the stock's colour.
// Returns -50 for a null argument or a missing control. After the run there is nothing left to
// copy, because the OK branch of HandleSeparatorsCommand has already written both values.
int32_t RunModalSeparatorsDialog(bundle::Bundle* bundle, int32_t* ioOption, Stock* stock, int32_t* outResult)
{
    if (!bundle || !ioOption || !stock || !outResult)
        return -50;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    int32_t status =
        toolkit::CreateWindowFromDescription(*bundle, kDescription, "Transparency Separators", &window, &error);
    if (status != 0) {
        diagnostics::Report("Transparency separators: %s", error.c_str());
        return status;
    }
    SeparatorsDialog d;
    d.window = window.get();
    d.option = window->findView({kSignature, kOptionPopupID});
    d.color = window->findView({kSignature, kSeparatorColorPopupID});
    d.preview = window->findView({kSignature, kPreviewID});
    if (!d.option || !d.color || !d.preview) {
        diagnostics::Report("Transparency separators: the window lacks a control it needs");
        return -50;
    }
    // Controls of an older arrangement of the window are not used.
    for (int32_t id = 1006; id <= 1009; ++id)
        if (View* view = window->findView({kSignature, id}))
            view->removeFromParent();
    SetLocalizedWindowTitle(bundle, "Transparency Separators Title", window.get());
    (void)kOptionLabelID, (void)kSeparatorColorLabelID, (void)kNoteID;
    (void)kSeparatorOKID, (void)kSeparatorCancelID, (void)kSeparatorDefaultsID;

    // Both popups are filled before any value is set, because the checks below rely on
    // SetPopupButtonToTicketValue failing for a value that has no item.
    PopulatePopupButtonFromMap(bundle, d.option, SeparatorOptionMap, kJobContextJobLevel, kOptionCommand);
    // Without a current PPD the colour popup gets no items; OK then works for none, but ends with
    // 2 for blank or printed separators.
    if (ppd_file_t* ppd = PPDGetCurrent())
        PPDPopulatePopupWithChoices(d.color, ppd, "MediaColor", false);
    InitializeIcon(d.preview);

    // A value the popups cannot show is named and replaced by what they
    // show, so that OK never writes the popups' "no item" value.
    int32_t option = *ioOption;
    if (!SetPopupButtonToTicketValue(d.option, option)) {
        diagnostics::Report("Transparency separators: option %d is not none, blank or printed; none is shown",
                            static_cast<int>(option));
        option = kSeparatorOptionNone;
        SetPopupButtonToTicketValue(d.option, option);
    }
    int32_t color = stock->color();
    // The colour is checked only when separators are in use, so a stock colour this printer lacks
    // is not reported for none.
    if (option != kSeparatorOptionNone && !SetPopupButtonToTicketValue(d.color, color)) {
        diagnostics::Report(
            "Transparency separators: colour %d is none of this printer's paper colours; white is shown",
            static_cast<int>(color));
        color = kStockColorWhite;
        // When the printer has no white paper either, fall back to the first item.
        if (!SetPopupButtonToTicketValue(d.color, color))
            d.color->setValue(1);
    }
    ShowSeparatorColor(d, option, color);
    ShowSeparatorPreview(d);

    toolkit::ScopedEventHandler handler;
    handler.install(window.get(), {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                    [&](toolkit::Event& event) { return HandleSeparatorsCommand(d, bundle, ioOption, stock, event); });
    int32_t result = 2;
    status = window->runModal(&result);
    *outResult = result == 1 ? 1 : 2;
    return status;
}

// Reads the separator choice from a ticket into fresh outputs; a Stock already held by ioStock is
// replaced. With no option in the ticket the result is none, a default Stock and the not-found
// status.
int32_t SyncSeparatorsFromTicket(printing::Ticket* ticket, int32_t* outOption, std::unique_ptr<Stock>* ioStock)
{
    if (!ticket || !outOption || !ioStock)
        return -50;
    *outOption = kSeparatorOptionNone;
    *ioStock = std::make_unique<Stock>();
    int32_t option = kSeparatorOptionNone;
    int32_t status = ReadNumber(*ticket, kSeparatorOptionKey, &option);
    if (status == 0)
        *outOption = option;
    // A colour entry is ignored for none. If separators are set but the colour is missing, the
    // option is still delivered, the stock keeps its initial colour and the not-found status is
    // returned.
    if (*outOption != kSeparatorOptionNone) {
        int32_t color = 0;
        status = ReadNumber(*ticket, kSeparatorColorKey, &color);
        if (status == 0)
            (*ioStock)->setColor(color);
    }
    return status;
}

// Writes the option first and then, for blank or printed separators, the colour. The stock may be
// null for none.
int32_t SyncSeparatorsToTicket(printing::Ticket* ticket, int32_t option, const Stock* stock)
{
    if (!ticket || (option != kSeparatorOptionNone && !stock))
        return -50;
    int32_t status = WriteNumber(*ticket, kSeparatorOptionKey, option);
    // For none, a colour already in the ticket stays there; SyncSeparatorsFromTicket does not read
    // it in that case. If writing the colour fails, the new option is already in the ticket.
    if (status == 0 && option != kSeparatorOptionNone)
        status = WriteNumber(*ticket, kSeparatorColorKey, stock->color());
    return status;
}

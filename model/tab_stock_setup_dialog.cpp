/*
 * Runs the tab stock setup window modally over a caller's _IS_Options. RunModalTabStockSetupDialog
 * loads the window, collects its views in a TabStockDialog, fills them from the options and
 * installs HandleCommand for the length of the modal run. The popup decides whether the value
 * entry is enabled, and the unit buttons convert the number shown. The options are read once on
 * opening and written only by the OK command, so Cancel leaves them as they were.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/spin_control.h"
#include "platform/system/diagnostics.h"
#include "model/tab_stock_setup.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/event.h"
#include "platform/system/locale.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"
#include "plugin/ondak_types.h"

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

constexpr FourCharCode kSignature = kOndakCreator;
constexpr int32_t kImageID = 1000;
constexpr int32_t kChoiceID = 1001;
constexpr int32_t kFieldID = 1002;
constexpr int32_t kArrowsID = 1003;
constexpr int32_t kUnitsID = 1004;
constexpr int32_t kLabelID = 1006;

constexpr FourCharCode kChoiceCommand = FourCC("Omsh");
constexpr FourCharCode kUnitsCommand = FourCC("Omun");
constexpr FourCharCode kHelpCommand = FourCC("Ohlp");
constexpr FourCharCode kOKCommand = FourCC("ok  ");
constexpr FourCharCode kCancelCommand = FourCC("not!");

constexpr const char* kDescription = "TabStockSetup";
constexpr const char* kWindowName = "Tab Stock Setup";
constexpr const char* kHelpPage = "Special_Pages/Add_Exceptions/M_Tab_Mrgin_Shift_Setup.htm";
constexpr const char* kPicture = "Paper_Pre-CutTabs_TabMarginShift.gif";

// Unit buttons, by position.
constexpr int32_t kUnitButtonInches = 1;
constexpr int32_t kUnitButtonMillimetres = 2;
// The spin range of each unit: 2.0 inches in tenths, 50 millimetres.
constexpr int32_t kMaxTenthsInch = 20;
constexpr int32_t kMaxMillimetres = 50;

// State shared by the set-up code and the command handler. It lives on the stack of
// RunModalTabStockSetupDialog; the views belong to the window and the options to the caller, so
// nothing here is freed.
struct TabStockDialog {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* window = nullptr;
    View* choice = nullptr;
    View* field = nullptr;
    View* arrows = nullptr;
    View* units = nullptr;
    // Tells which unit the spin value is in. The unit buttons can't tell that while their command
    // is handled, because they already hold the new choice.
    bool inches = false; // the unit shown
    _IS_Options* options = nullptr;
};

// Shows the unit on the buttons and the spin control, then the value (in
// that unit).
void ShowUnit(TabStockDialog& d, bool inches, int32_t value)
{
    d.inches = inches;
    d.units->setValue(inches ? kUnitButtonInches : kUnitButtonMillimetres);
    // The spin value is a whole number in both units: 5 with one decimal stands for 0.5 inch, 13
    // with none for 13 mm.
    d.arrows->setPropertyValue<uint32_t>(kSpinCreator, kSpinDecimalsTag, inches ? 1u : 0u);
    // The maximum changes before the value, so on a switch from 20 tenths to 50 mm the limit of 50
    // is in place when the 50 arrives.
    d.arrows->setMaximum(inches ? kMaxTenthsInch : kMaxMillimetres);
    SetSpinControlValue(d.arrows, value, false);
}

// The value entry and the unit buttons serve the custom shift only.
void EnableValueEntry(TabStockDialog& d, bool enabled)
{
    d.field->setEnabled(enabled);
    d.arrows->setEnabled(enabled);
    d.units->setEnabled(enabled);
}

// Returns 0 for a command it has dealt with and kEventNotHandledErr for others, which leaves those
// to the toolkit.
int32_t HandleCommand(TabStockDialog& d, toolkit::Event& event)
{
    const FourCharCode command = event.command.id;
    if (command == kChoiceCommand) {
        EnableValueEntry(d, GetPopupButtonTicketValue(d.choice) == kTabStockSetupCustom);
        return 0;
    }
    if (command == kUnitsCommand) {
        const bool inches = d.units->value() == kUnitButtonInches;
        // Choosing the unit already shown must not convert again: 5 tenths taken for millimetres
        // would become (50 + 13) / 25 = 2.
        if (inches != d.inches) {
            // Read before ShowUnit changes the range and the value. For example, 13 mm gives (130
            // + 13) / 25 = 5 tenths, and going back gives (125 + 5) / 10 = 13 mm.
            const int32_t value = d.arrows->value();
            ShowUnit(d, inches,
                     inches ? TabStockMillimetresToTenthsInch(value) : TabStockTenthsInchToMillimetres(value));
        }
        return 0;
    }
    if (command == kHelpCommand) {
        DisplayHelp(d.bundle, kHelpPage, nullptr);
        return 0;
    }
    if (command == kOKCommand) {
        // d.inches names the unit of the spin value, so Apply can store millimetres. This must
        // happen before the modal run ends and the caller looks at the options.
        TabStockSetupApply(GetPopupButtonTicketValue(d.choice), d.arrows->value(), d.inches, *d.options);
        d.window->quitModal(1);
        return 0;
    }
    if (command == kCancelCommand) {
        d.window->quitModal(2);
        return 0;
    }
    return toolkit::kEventNotHandledErr;
}

} // namespace

int32_t RunModalTabStockSetupDialog(bundle::Bundle* bundle, const Stock* stock, _IS_Options* options,
                                    int32_t* outResult)
{
    // A null stock is accepted. On this and the other early returns *outResult is not written.
    if (!bundle || !options || !outResult)
        return kParamErr;
    (void)stock; // shown for reference only; nothing of it is edited here
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    int32_t status = toolkit::CreateWindowFromDescription(*bundle, kDescription, kWindowName, &window, &error);
    if (status != 0) {
        diagnostics::Report("Tab stock setup: %s", error.c_str());
        return status;
    }

    TabStockDialog d;
    d.bundle = bundle;
    d.window = window.get();
    d.options = options;
    d.choice = window->findView({kSignature, kChoiceID});
    d.field = window->findView({kSignature, kFieldID});
    d.arrows = window->findView({kSignature, kArrowsID});
    d.units = window->findView({kSignature, kUnitsID});
    // The handler and the helpers use these four views without testing them, so the dialog doesn't
    // open unless all were found.
    if (!d.choice || !d.field || !d.arrows || !d.units) {
        diagnostics::Report("Tab stock setup: the window lacks a control it needs");
        return kParamErr;
    }

    // The choices and the unit buttons' titles come from their maps.
    PopulatePopupButtonFromMap(bundle, d.choice, TabStockSetupMap, kJobContextException, kChoiceCommand);
    const std::vector<View*> unitButtons = toolkit::AsKind<toolkit::RadioGroup>(d.units)
                                               ? toolkit::AsKind<toolkit::RadioGroup>(d.units)->buttons()
                                               : std::vector<View*>{};
    // Titles go by position and stop at the shorter of the two lists; the map ends at an entry
    // with a null labelKey. Its order has to match kUnitButtonInches and kUnitButtonMillimetres.
    for (size_t i = 0; i < unitButtons.size() && TabStockRadioMap[i].labelKey; ++i)
        SetLocalizedControlTitle(bundle, TabStockRadioMap[i].labelKey, unitButtons[i]);
    SetLocalizedStaticText(bundle, "Tab Margin Shift:", window->findView({kSignature, kLabelID}));
    // The picture is drawn from the plug-in's image index, like every icon.
    if (View* picture = window->findView({kSignature, kImageID})) {
        const std::u16string name = toolkit::Utf8ToUtf16(kPicture);
        // The size is in bytes and leaves out the terminating zero.
        picture->setProperty(kIconPropertyCreator, kIconPropertyTag, name.data(), name.size() * sizeof(char16_t));
        InitializeIcon(picture);
    }
    CreateSpinControl(d.arrows);

    // Open with what the options hold, in the unit of the user's locale.
    const bool inches = toolkit::CurrentMeasurementSystem() == "U.S.";
    // Stays 0 for None and the templates, so a user who then picks Custom starts from 0.
    int32_t spinValue = 0;
    const int32_t choice = TabStockSetupInitialChoice(*options, inches, &spinValue);
    SetPopupButtonToTicketValue(d.choice, choice);
    ShowUnit(d, inches, spinValue);
    EnableValueEntry(d, choice == kTabStockSetupCustom);

    toolkit::EventHandlerRef handler;
    // The handler keeps a reference to d, so it is removed below while d and the window still
    // exist.
    toolkit::InstallEventHandler(
        window.get(), {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
        [&d](toolkit::Event& event) { return HandleCommand(d, event); }, &handler);
    // Starts as Cancel, so a run that ends without setting a result is not reported as OK.
    int32_t result = 2;
    status = window->runModal(&result);
    toolkit::RemoveEventHandler(handler);
    *outResult = result == 1 ? 1 : 2;
    return status;
}

/*
 * Builds the test window from the bundle's layout and wires it up in a fixed order: texts first,
 * then the input limits and spin controls, and last one handler on the window. That handler
 * receives both the input-limit events and the button commands, shows the state of a limited field
 * in the status text, and lets only the passcode decide whether OK can be pressed.
 */
#include "tests/controls/limits_dialog.h"

#include "controls/input_limit.h"
#include "controls/spin_control.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/numbers.h"

using namespace toolkit;

std::unique_ptr<Window> MakeLimitsDialog(bundle::Bundle* b, std::string* error)
{
    std::unique_ptr<Window> w;
    // A null bundle returns before anything here writes `error`, so the caller then sees whatever
    // an earlier call left in it.
    if (!b || CreateWindowFromDescription(*b, "Controls", "Limits", &w, error) != 0)
        return nullptr;
    // The handler outlives this function, so it captures the plain window pointer; `w` itself is
    // handed to the caller.
    Window* window = w.get();
    auto view = [window](const char* name) { return window->findViewByName(name); };

    SetLocalizedWindowTitle(b, "Limits Title", w.get());
    SetLocalizedStaticText(b, "Min-Max Digits", view("digits"), 4, 10);
    SetLocalizedStaticText(b, "Number Samples", view("numbers"), CreateLocalizedCFStringFromNumberWithDecimals(0, 1),
                           CreateLocalizedCFStringFromNumberWithDecimals(10, 1),
                           CreateLocalizedCFStringFromNumberWithDecimals(-250, 2));
    SetLocalizedStaticText(b, "Absent Key", view("missing"));
    LimitInputLengthAndCharacters(view("passcode"), 4, 10,
                                  std::make_shared<CharacterSet>(CharacterSet::decimalDigits()));
    LimitInputLengthAndCharacters(view("name"), 0, 8, std::make_shared<CharacterSet>(CharacterSet::range(U'a', U'z')));
    // Setting each control to the value it already has looks redundant, but it makes the spin
    // control write that value into its text field.
    for (const char* arrows : {"copies", "scale", "angle"}) {
        CreateSpinControl(view(arrows));
        SetSpinControlValue(view(arrows), view(arrows)->value());
    }
    view("copiesSlider")->setAction(&SpinSliderActionProc);
    // OK starts disabled and is enabled once the passcode reports a sufficient length, here 4 to
    // 10 digits.
    view("ok")->setEnabled(false);

    InstallEventHandler(w.get(),
                        {{kEventClassInputLimit, kEventInputEmpty},
                         {kEventClassInputLimit, kEventInputTooShort},
                         {kEventClassInputLimit, kEventInputSufficient},
                         {kEventClassCommand, kEventCommandProcess}},
                        [window, view](Event& e) {
                            if (e.eventClass() == kEventClassCommand) {
                                if (e.command.id == FourCC("ok  "))
                                    window->quitModal(kModalResultOK);
                                else if (e.command.id == FourCC("not!"))
                                    window->quitModal(kModalResultCancel);
                                else
                                    return kEventNotHandledErr;
                                return kNoErr;
                            }
                            // Just three input kinds are registered above, so whatever is neither
                            // empty nor too short must be sufficient.
                            const char* state = e.kind() == kEventInputEmpty      ? "empty"
                                                : e.kind() == kEventInputTooShort ? "too short"
                                                                                  : "sufficient";
                            view("status")->setTitle(e.view->name() + ": " + state);
                            if (e.view == view("passcode"))
                                view("ok")->setEnabled(e.kind() == kEventInputSufficient);
                            return kNoErr;
                        });
    return w;
}

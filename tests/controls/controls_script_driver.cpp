// Plays the code of a small dialog built on the input limits and the spin
// control, and runs a script against it:
//
//   controls_script_driver BUNDLE SCRIPT
//
// Host commands of the script: "run-dialog" (runs the dialog modally; the
// result is printed), "relimit-name" (limits the name field again without a
// character set), "set-spin @arrows VALUE STATUS" (SetSpinControlValue must
// answer STATUS).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "controls/input_limit.h"
#include "controls/spin_control.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"
#include "tests/platform/toolkit/lsan_font_caches.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/numbers.h"

using namespace toolkit;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUNDLE SCRIPT\n", argv[0]);
        return 64;
    }
    SetCurrentLocale("en_US");
    std::string error;
    bundle::Bundle* b = bundle::Bundle::open(argv[1], &error);
    std::unique_ptr<Window> w;
    if (!b || CreateWindowFromDescription(*b, "Controls", "Limits", &w, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto view = [&w](const char* name) { return w->findViewByName(name); };

    SetLocalizedWindowTitle(b, "Limits Title", w.get());
    SetLocalizedStaticText(b, "Min-Max Digits", view("digits"), 4, 10);
    SetLocalizedStaticText(b, "Number Samples", view("numbers"), CreateLocalizedCFStringFromNumberWithDecimals(0, 1),
                           CreateLocalizedCFStringFromNumberWithDecimals(10, 1),
                           CreateLocalizedCFStringFromNumberWithDecimals(-250, 2));
    SetLocalizedStaticText(b, "Absent Key", view("missing"));
    LimitInputLengthAndCharacters(view("passcode"), 4, 10, std::make_shared<CharacterSet>(CharacterSet::decimalDigits()));
    LimitInputLengthAndCharacters(view("name"), 0, 8, std::make_shared<CharacterSet>(CharacterSet::range(U'a', U'z')));
    for (const char* arrows : {"copies", "scale", "angle"}) {
        CreateSpinControl(view(arrows));
        SetSpinControlValue(view(arrows), view(arrows)->value());
    }
    view("copiesSlider")->setAction(&SpinSliderActionProc);
    view("ok")->setEnabled(false);

    InstallEventHandler(w.get(),
                        {{kEventClassInputLimit, kEventInputEmpty}, {kEventClassInputLimit, kEventInputTooShort},
                         {kEventClassInputLimit, kEventInputSufficient}, {kEventClassCommand, kEventCommandProcess}},
                        [&](Event& e) {
                            if (e.eventClass() == kEventClassCommand) {
                                if (e.command.id == FourCC("ok  ")) w->quitModal(kModalResultOK);
                                else if (e.command.id == FourCC("not!")) w->quitModal(kModalResultCancel);
                                else return kEventNotHandledErr;
                                return kNoErr;
                            }
                            const char* state = e.kind() == kEventInputEmpty      ? "empty"
                                                : e.kind() == kEventInputTooShort ? "too short"
                                                                                  : "sufficient";
                            view("status")->setTitle(e.view->name() + ": " + state);
                            if (e.view == view("passcode")) view("ok")->setEnabled(e.kind() == kEventInputSufficient);
                            return kNoErr;
                        });
    w->show();

    ScriptHost host;
    host.command = [&](const ScriptCommand& c, std::string* message) -> int32_t {
        if (c.name == "run-dialog") {
            int32_t result = 0;
            w->runModal(&result);
            std::printf("dialog result %d\n", result);
            return kNoErr;
        }
        if (c.name == "relimit-name") {
            LimitInputLengthAndCharacters(view("name"), 0, 8, nullptr);
            return kNoErr;
        }
        if (c.name == "set-spin" && c.args.size() == 3) {
            View* arrows = FindControlForScript(c.args[0], c.quoted[0], message);
            if (!arrows) return 1;
            int32_t st = SetSpinControlValue(arrows, std::atoi(c.args[1].c_str()));
            if (st != std::atoi(c.args[2].c_str())) {
                *message = "SetSpinControlValue answered " + std::to_string(st);
                return 1;
            }
            return kNoErr;
        }
        return kScriptUnknownCommand;
    };
    ScriptResult r = RunScriptFile(argv[2], host);
    if (r.status) std::fprintf(stderr, "%s\n", r.message.c_str());
    return r.status;
}

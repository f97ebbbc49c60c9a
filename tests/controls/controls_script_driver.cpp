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
#include "tests/controls/limits_dialog.h"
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
    std::unique_ptr<Window> w = MakeLimitsDialog(b, &error);
    if (!w) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto view = [&w](const char* name) { return w->findViewByName(name); };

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
            if (!arrows)
                return 1;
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
    if (r.status)
        std::fprintf(stderr, "%s\n", r.message.c_str());
    return r.status;
}

// A small host for scripted runs of one window from an interface
// description: opens the window and runs the script against it. The host
// commands "quit-modal N" and "run-modal" let scripts exercise modal loops.
//
//   toolkit_script_driver BUNDLE DESCRIPTION WINDOW SCRIPT

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"
#include "lsan_font_caches.h"

// Wrong usage exits with 64, a bundle or window that can't be opened with 1. Otherwise the
// script's own status becomes the exit code, so a failed script is visible to the caller.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s BUNDLE DESCRIPTION WINDOW SCRIPT\n", argv[0]);
        return 64;
    }
    std::string error;
    bundle::Bundle* b = bundle::Bundle::open(argv[1], &error);
    if (!b) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<toolkit::Window> window;
    if (toolkit::CreateWindowFromDescription(*b, argv[2], argv[3], &window, &error) != toolkit::kNoErr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    window->show();
    // Declared outside the callback because both the command and the handler on the dialog hold it
    // by reference while a modal run is in progress.
    std::unique_ptr<toolkit::Window> dialog;
    toolkit::ScriptHost host;
    // Returning 0 reports the command as done, 1 a failure with its text in message. Other names,
    // and open-modal without exactly one argument, end at kScriptUnknownCommand.
    host.command = [&](const toolkit::ScriptCommand& c, std::string* message) -> int32_t {
        if (c.name == "open-modal" && c.args.size() == 1) {
            // Runs another window of the description modally until it quits.
            if (toolkit::CreateWindowFromDescription(*b, argv[2], c.args[0], &dialog, message))
                return 1;
            // Has to be in place before runModal, which keeps going until one of these commands
            // quits the dialog: 'ok  ' prints as modal result 1, 'not!' as 2. Other commands are
            // answered as not handled, which leaves them to further handlers.
            toolkit::InstallEventHandler(dialog.get(), {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                                         [&dialog](toolkit::Event& e) {
                                             if (e.command.id == toolkit::FourCC("ok  "))
                                                 dialog->quitModal(1);
                                             else if (e.command.id == toolkit::FourCC("not!"))
                                                 dialog->quitModal(2);
                                             else
                                                 return toolkit::kEventNotHandledErr;
                                             return toolkit::kNoErr;
                                         });
            int32_t result = 0;
            dialog->runModal(&result);
            std::printf("modal result %d\n", result);
            // Destroys the dialog, so that a later open-modal starts from an empty pointer.
            dialog.reset();
            return 0;
        }
        if (c.name == "alert") {
            toolkit::AlertSpec alertSpec;
            alertSpec.title = c.args.empty() ? "Alert" : c.args[0];
            alertSpec.titleKey = alertSpec.title;
            alertSpec.message = "Something needs your answer.";
            alertSpec.buttons = {{"OK", "OK Command"}, {"Cancel", "Cancel Command"}};
            // Buttons count from one here: 2 is Cancel.
            alertSpec.cancelButton = 2;
            int32_t button = 0;
            toolkit::RunAlert(alertSpec, &button);
            std::printf("alert button %d\n", button);
            return 0;
        }
        return toolkit::kScriptUnknownCommand;
    };
    toolkit::ScriptResult r = toolkit::RunScriptFile(argv[4], host);
    if (r.status)
        std::fprintf(stderr, "%s\n", r.message.c_str());
    return r.status;
}

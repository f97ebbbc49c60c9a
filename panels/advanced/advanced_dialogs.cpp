/*
 * Shows the About and web links dialogs of the advanced panel. Each loads its window from the
 * "Advanced" description, fills in its texts and hands it to RunDialog, which closes on the "ok  "
 * command and passes other commands to the dialog's own function. Both return 2 when the bundle is
 * missing or the window can't be loaded, and otherwise RunDialog's 1.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "net/printer_url.h"
#include "platform/system/diagnostics.h"
#include "panels/advanced/advanced_panel.h"
#include "plugin/ticket_access.h"
#include "vocabulary/localized_text.h"
#include "settings/ticket_keys.h"

namespace {

using toolkit::FourCC;

constexpr toolkit::FourCharCode kCloseCommand = FourCC("ok  ");

// The user's language as a two-letter code ("en" when unknown).
std::string UserLanguage()
{
    // The first variable that starts with two lowercase letters wins: "de_DE.UTF-8" gives "de",
    // while "C" is passed over and the next one tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        // The tests run left to right, so an empty or one-letter value fails at its terminating
        // zero and nothing behind it is read.
        if (value && value[0] >= 'a' && value[0] <= 'z' && value[1] >= 'a' && value[1] <= 'z')
            return std::string(value, 2);
    }
    return "en";
}

// Runs `window` modally; `command` handles the dialog's own commands.
int32_t RunDialog(toolkit::Window& window, const std::function<int32_t(toolkit::FourCharCode)>& command)
{
    toolkit::ScopedEventHandler handler;
    // The lambda refers to window and command, which outlive the modal run. Closing is tested
    // first, so command never sees kCloseCommand.
    handler.install(&window, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}}, [&](toolkit::Event& e) {
        if (e.command.id == kCloseCommand) {
            window.quitModal(1);
            return toolkit::kNoErr;
        }
        // An empty function, as the About dialog passes, leaves every command but closing
        // unhandled.
        return command ? command(e.command.id) : toolkit::kEventNotHandledErr;
    });
    int32_t result = 0;
    window.runModal(&result);
    return 1;
}

} // namespace

// Takes the maker off the front and then off the end, so "Ondak 500" becomes "500". A name without
// it comes back unchanged.
std::string TrimMakerFromModelName(const std::string& makeAndModel)
{
    const std::string maker = "Ondak ";
    std::string s = makeAndModel;
    if (s.compare(0, maker.size(), maker) == 0)
        s.erase(0, maker.size());
    // The size test keeps the unsigned subtraction from wrapping when the name is shorter than the
    // maker.
    if (s.size() >= maker.size() && s.compare(s.size() - maker.size(), maker.size(), maker) == 0)
        s.erase(s.size() - maker.size());
    return s;
}

const OndakWebLinks& GetOndakWebLinks()
{
    // Built on the first call and kept until the process ends, so callers may hold the reference.
    // The first three addresses end in "lang=" and need a language code appended; the last is used
    // as it is.
    static const OndakWebLinks links = {
        "https://www.ondak.example/register?lang=",
        "https://www.ondak.example/products?lang=",
        "https://www.ondak.example/manuals?lang=",
        "https://support.ondak.example/assistant",
    };
    return links;
}

int32_t RunModalAboutDialog(bundle::Bundle* bundle)
{
    if (!bundle)
        return 2;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    if (toolkit::CreateWindowFromDescription(*bundle, "Advanced", "About", &window, &error) != 0) {
        diagnostics::Report("About dialog: %s", error.c_str());
        return 2;
    }
    SetLocalizedWindowTitle(bundle, "About Ondak Features", window.get());
    std::string model;
    PMTicketRef info = nullptr;
    // Without a session, a printer info ticket or a string under the key, model stays empty and
    // the view below gets an empty title.
    if (PMPrintSession session = GetCurrentPrintSession())
        GetTicketFromSession(session, printing::kPrinterInfoTicketName, &info);
    if (info)
        if (const auto* s = plist::As<plist::String>(info->getItem(kPMMakeAndModelNameKey)))
            model = TrimMakerFromModelName(s->utf8());
    if (toolkit::View* v = window->findView({FourCC("OABT"), 2}))
        v->setTitle(model);
    if (toolkit::View* v = window->findView({FourCC("OABT"), 3})) {
        // With the text "Version", short version 2.1 and version 210, the line reads "Version 2.1
        // (210)".
        const std::string line = bundle->localizedString("DriverVersion", "STRING NOT FOUND") + " " +
                                 bundle->shortVersion() + " (" + bundle->version() + ")";
        v->setTitle(line);
    }
    if (toolkit::View* v = window->findView({FourCC("OABT"), 4}))
        SetLocalizedStaticText(bundle, "OndakTrademarkNotice", v);
    return RunDialog(*window, nullptr);
}

int32_t RunModalOndakWebLinkDialog(bundle::Bundle* bundle)
{
    if (!bundle)
        return 2;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    if (toolkit::CreateWindowFromDescription(*bundle, "Advanced", "WebLinks", &window, &error) != 0) {
        diagnostics::Report("Web links dialog: %s", error.c_str());
        return 2;
    }
    SetLocalizedWindowTitle(bundle, "ONDAK_WEB_LINKS", window.get());
    const OndakWebLinks& links = GetOndakWebLinks();
    return RunDialog(*window, [&](toolkit::FourCharCode command) -> int32_t {
        std::string url;
        // The printer's address is worked out only when asked for. On failure the command still
        // counts as handled and the dialog stays open.
        if (command == FourCC("OWpr")) {
            // A printer without a web page, or whose service does not resolve: nothing opens.
            if (CopyPrinterWebPageURL(GetCurrentPrintSession(), &url) != 0)
                return toolkit::kNoErr;
        } else if (command == FourCC("OWrg")) {
            url = links.registration + UserLanguage();
        } else if (command == FourCC("OWpd")) {
            url = links.products + UserLanguage();
        } else if (command == FourCC("OWmn")) {
            url = links.manuals + UserLanguage();
        } else if (command == FourCC("OWsp")) {
            url = links.supportApplication;
        } else {
            // Leaves before OpenURL, which is therefore reached only after one of the branches has
            // filled url.
            return toolkit::kEventNotHandledErr;
        }
        toolkit::OpenURL(url);
        return toolkit::kNoErr;
    });
}

/*
 * Carries out the script commands that drive the print dialog and check what it did.
 * RunHostScriptCommand picks the command by name; commands that press or choose something need the
 * dialog open, while the checks also work after it has closed. The ticket checks find a value by
 * path and compare its text form, and check-ticket and check-no-ticket keep secret values out of
 * their messages. Opened addresses wait in one list for the whole process: RecordOpenedURL adds at
 * the end and the URL checks take from the front. A failure is a non-zero status, mostly with a
 * message.
 */
#include "host/host_text.h"
#include "platform/bundle/bundle.h"
#include "host/script_commands.h"
#include "settings/ticket_keys.h"

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

constexpr int32_t kFailed = -1;

// Returns the failure status so a caller can report and leave in one statement. `message` may be
// null, and the reason is then dropped.
int32_t Fail(std::string* message, const std::string& why)
{
    if (message)
        *message = why;
    return kFailed;
}

// The count must match exactly. The message adapts its plural: "pane takes 1 argument",
// "check-ticket takes 2 arguments".
bool NeedArgs(const toolkit::ScriptCommand& c, size_t n, std::string* message)
{
    if (c.args.size() == n)
        return true;
    Fail(message, c.name + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
    return false;
}

// A popup of the shown pane that offers an item with this text, its key, or
// the English text of its key (a script runs unchanged in every language).
int32_t ChoosePanel(PrintDialog& dialog, const std::string& title, std::string* message)
{
    // Walks the view tree with a stack of its own. The last child is taken first, so where two
    // popups offer the same title, the one added later among siblings wins.
    std::vector<toolkit::View*> stack{dialog.window().root()};
    while (!stack.empty()) {
        toolkit::View* v = stack.back();
        stack.pop_back();
        // A hidden view is dropped together with its children, so popups of panes that are not
        // shown cannot match.
        if (!v->isVisibleInWindow())
            continue;
        // The popup named "pane" switches between panes and belongs to the pane command.
        if (auto* popup = toolkit::AsKind<toolkit::PopupButton>(v); popup && v->name() != "pane") {
            toolkit::Menu* menu = popup->menu();
            // Menu items are numbered from 1, so the loop includes count().
            for (uint16_t i = 1; i <= menu->count(); ++i) {
                const toolkit::MenuItem* item = menu->item(i);
                bool named = item->text == title || item->textKey == title;
                // The item does not say which pane's bundle its text came from, so the bundles of
                // all the dialog's panes are tried.
                for (const auto& pane : dialog.panes())
                    named = named || NamesLocalizedText(bundle::Bundle::open(pane->bundlePath()), item->text, title);
                if (named) {
                    // The search ends at the first match, even if the choice is refused.
                    const int32_t status = toolkit::UserChooseMenuItem(v, i);
                    return status == 0 ? 0 : Fail(message, "panel \"" + title + "\" cannot be chosen now");
                }
            }
        }
        for (const auto& child : v->children())
            stack.push_back(child.get());
    }
    return Fail(message, "no panel chooser offers \"" + title + "\"");
}

// Items and entries that hold a secret of the user: accounting codes, the
// secure print passcode, fax and phone numbers (a recipient's, the sender's),
// the dialing prefix and the fax credit card number. A failed check on them
// says only that it failed.
bool IsSecretKey(const std::string& key)
{
    // These keys must match whole; the number keys below match by their ending.
    static const char* const kSecretKeys[] = {kAccountingUserIDKey, kAccountingAccountIDKey, "SecurePrintPassword",
                                              "CreditCard", "DialingPrefix"};
    for (const char* secret : kSecretKeys)
        if (key == secret)
            return true;
    // Matches by ending, so "SenderFaxNumber" counts and "FaxNumbers" does not. The size test
    // comes first because the subtraction would wrap for a shorter key.
    for (std::string_view number : {"FaxNumber", "PhoneNumber"})
        if (key.size() >= number.size() && key.compare(key.size() - number.size(), number.size(), number) == 0)
            return true;
    return false;
}

// Searches nested dictionaries and arrays for a secret key at any depth. It looks at keys, so a
// plain string or number gives false; IsSecretPath covers those by the path that led to them.
bool HoldsSecret(const plist::Value* value)
{
    if (const auto* d = plist::As<plist::Dictionary>(value)) {
        for (const auto& [key, entry] : d->items())
            if (IsSecretKey(key) || HoldsSecret(entry.get()))
                return true;
    } else if (const auto* a = plist::As<plist::Array>(value)) {
        for (size_t i = 0; i < a->count(); ++i)
            if (HoldsSecret(a->at(i)))
                return true;
    }
    return false;
}

// One secret part makes the whole path secret: "FaxNumber/0" ends in an index but still leads to a
// number.
bool IsSecretPath(const std::string& path)
{
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (IsSecretKey(part))
            return true;
    return false;
}

// A variable name of the placeholder: letters, digits and '_' only.
bool IsVariableName(const std::string& name)
{
    // A leading digit is refused, as in a shell: "2ND" fails and "_2ND" passes.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The value of a recorded secret: the environment variable, else one line
// of standard input (asked for on a terminal, without echo).
bool SecretValue(const std::string& variable, std::string* value)
{
    // A variable that is set but empty counts as given, and standard input is not read.
    if (const char* v = getenv(variable.c_str())) {
        *value = v;
        return true;
    }
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // The prompt goes to stderr because print-tickets writes its XML to stdout.
        fprintf(stderr, "ondak-print-dialog: %s: ", variable.c_str());
        tcgetattr(STDIN_FILENO, &saved);
        // The change is made on a copy, so `saved` can put the terminal back as it was. TCSAFLUSH
        // also drops input typed before the prompt.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    value->clear();
    bool got = false;
    // `got` becomes true with the first character, a line break included. An empty line is
    // therefore an empty value, while end of input at once means there is none.
    for (int c; (c = fgetc(stdin)) != EOF;) {
        got = true;
        if (c == '\n')
            break;
        *value += static_cast<char>(c);
    }
    // Drops the carriage return of a line that ended in CR LF.
    if (!value->empty() && value->back() == '\r')
        value->pop_back();
    if (terminal) {
        // Echo was off, so the user's Enter did not move the cursor; the line break is written
        // here.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        fputc('\n', stderr);
    }
    return got;
}

// Made on first use and shared by the whole process, not kept per dialog. Callers get a reference
// because they change the list.
std::vector<std::string>& OpenedURLs()
{
    static std::vector<std::string> urls;
    return urls;
}

// type-secret [CONTROL] VARIABLE: what a recording left out.
int32_t TypeSecret(const toolkit::ScriptCommand& c, std::string* message)
{
    if (c.args.empty() || c.args.size() > 2)
        return Fail(message, "type-secret takes [CONTROL] VARIABLE");
    // The variable is the last argument in both forms; with two arguments the first names the
    // control.
    const std::string& variable = c.args.back();
    if (!IsVariableName(variable))
        return Fail(message, "type-secret: \"" + variable + "\" is no variable name");
    toolkit::Window* window = nullptr;
    if (c.args.size() == 2) {
        std::string why;
        toolkit::View* v = toolkit::FindControlForScript(c.args[0], c.quoted[0], &why);
        if (!v)
            return Fail(message, why);
        // The text below goes to the window, so the control must have the focus before it is
        // typed.
        if (int32_t status = toolkit::UserFocus(v); status != 0)
            return Fail(message, "control " + c.args[0] + " cannot take typing (" + std::to_string(status) + ")");
        window = v->window();
    } else {
        // A modal window takes precedence; otherwise the first visible window in the application's
        // order is used.
        window = toolkit::Application::shared().modalWindow();
        for (toolkit::Window* w : toolkit::Application::shared().windows())
            if (!window && w->isVisible())
                window = w;
        // A window in which nothing has the focus is treated as no window, as the typed text would
        // have no target.
        if (window && !window->focus())
            window = nullptr;
        if (!window)
            return Fail(message, "no control has the keyboard focus");
    }
    std::string secret;
    // The message names the variable and never the value.
    if (!SecretValue(variable, &secret))
        return Fail(message, "no value for " + variable + ": set it in the environment or give it on standard input");
    return toolkit::UserTypeText(window, toolkit::Utf8ToUtf16(secret));
}

// check-url URL, check-url-suffix TAIL, check-no-url: the next address the dialog opened.
int32_t CheckOpenedURL(const toolkit::ScriptCommand& c, std::string* message)
{
    const std::string& name = c.name;
    const bool none = name == "check-no-url";
    const bool suffix = name == "check-url-suffix";
    if (!NeedArgs(c, none ? 0 : 1, message))
        return kFailed;
    std::vector<std::string>& urls = OpenedURLs();
    // Looks without taking: an address found here stays in the list for a later check-url.
    if (none)
        return urls.empty() ? 0 : Fail(message, "the dialog opened " + urls.front());
    if (urls.empty())
        return Fail(message, "no address was opened");
    // Copied before the erase, which would leave a reference dangling. The address is used up even
    // if the comparison fails, so the next check sees the one after it.
    const std::string opened = urls.front();
    urls.erase(urls.begin());
    // The length test keeps the subtraction from wrapping. With 20 characters opened and a tail of
    // 5, the comparison starts at position 15.
    const bool matches = suffix ? opened.size() >= c.args[0].size() &&
                                      opened.compare(opened.size() - c.args[0].size(), c.args[0].size(), c.args[0]) == 0
                                : opened == c.args[0];
    return matches ? 0 : Fail(message, "the dialog opened " + opened + ", not " + c.args[0]);
}

// check-ticket KEY VALUE, check-no-ticket KEY, check-ppd KEY VALUE.
int32_t CheckTicketItem(const printing::PrintSession& session, const toolkit::ScriptCommand& c, std::string* message)
{
    const std::string& name = c.name;
    const bool absent = name == "check-no-ticket";
    if (!NeedArgs(c, absent ? 1 : 2, message))
        return kFailed;
    const printing::Ticket* ticket = session.ticket(printing::kPrintSettingsTicketName);
    if (!ticket)
        return Fail(message, "the session has no print settings ticket");
    const plist::Value* v = nullptr;
    // check-ppd takes its argument as one key of the PPD dictionary, without splitting it at '/'.
    // A ticket without that dictionary counts as not having the item.
    if (name == "check-ppd")
        v = ticket->ppdDictionary() ? ticket->ppdDictionary()->get(c.args[0]) : nullptr;
    else
        v = FindTicketValue(*ticket, c.args[0]);
    // Settled before any message is built. The path test covers a secret named directly, and
    // HoldsSecret covers a dictionary or array with a secret somewhere inside.
    const bool secret = name != "check-ppd" && (IsSecretPath(c.args[0]) || HoldsSecret(v));
    if (absent) {
        if (!v)
            return 0;
        return Fail(message, "ticket item \"" + c.args[0] + "\" is " + (secret ? "present" : TicketValueText(v)));
    }
    if (!v)
        return Fail(message, "no ticket item \"" + c.args[0] + "\"");
    // The comparison is between texts, so the script must write a value as TicketValueText does: a
    // boolean is "true", not "1".
    const std::string actual = TicketValueText(v);
    if (actual != c.args[1])
        return Fail(message, "ticket item \"" + c.args[0] + "\" " +
                                 (secret ? std::string("does not match") : "is " + actual + ", not " + c.args[1]));
    return 0;
}

// check-page-format KEY[/ENTRY...] VALUE: an item of the page format, or of
// its paper information.
int32_t CheckPageFormatItem(const printing::PrintSession& session, const toolkit::ScriptCommand& c,
                            std::string* message)
{
    if (!NeedArgs(c, 2, message))
        return kFailed;
    const printing::Ticket* format = session.ticket(printing::kPageFormatTicketName);
    if (!format)
        return Fail(message, "the session has no page format ticket");
    const plist::Value* v = FindTicketValue(*format, c.args[0]);
    // The paper information is searched when the format itself lacks the item, so the format's
    // value wins if both have one.
    if (!v)
        if (const printing::Ticket* paper = format->subTicket(printing::kPaperInfoTicketName))
            v = FindTicketValue(*paper, c.args[0]);
    if (!v)
        return Fail(message, "no page format item \"" + c.args[0] + "\"");
    const std::string actual = TicketValueText(v);
    return actual == c.args[1]
               ? 0
               : Fail(message, "page format item \"" + c.args[0] + "\" is " + actual + ", not " + c.args[1]);
}

} // namespace

void RecordOpenedURL(const std::string& url)
{
    OpenedURLs().push_back(url);
}

// The text form that the checks compare and show. Containers and other types without a case of
// their own come out as XML.
std::string TicketValueText(const plist::Value* value)
{
    if (!value)
        return "(none)";
    switch (value->type()) {
    case plist::Type::String:
        return plist::As<plist::String>(value)->utf8();
    case plist::Type::Boolean:
        return plist::As<plist::Boolean>(value)->value() ? "true" : "false";
    case plist::Type::Number: {
        const auto* n = plist::As<plist::Number>(value);
        int64_t i = 0;
        // Whole numbers are written without a decimal point or exponent; the rest fall through to
        // the floating form.
        if (n->getInt64(i))
            return std::to_string(i);
        char text[64];
        // 17 significant digits are enough to tell any two doubles apart, but 0.1 then reads
        // 0.10000000000000001, and a script has to expect that text.
        snprintf(text, sizeof text, "%.17g", n->asDouble());
        return text;
    }
    default:
        return plist::WriteXML(*value);
    }
}

// Follows a path such as "List/0/Name": the first part is a ticket item, and each further part is
// a dictionary key or an array index. Null means that some step was not found. The ticket still
// owns the value returned.
const plist::Value* FindTicketValue(const printing::Ticket& ticket, const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    // An empty path gives no parts, and a slash at the end adds none, so "A/" reads the same as
    // "A".
    for (std::string part; std::getline(in, part, '/');)
        parts.push_back(part);
    if (parts.empty())
        return nullptr;
    const plist::Value* v = ticket.getItem(parts[0]);
    for (size_t i = 1; v && i < parts.size(); ++i) {
        if (const auto* d = plist::As<plist::Dictionary>(v)) {
            v = d->get(parts[i]);
        } else if (const auto* a = plist::As<plist::Array>(v)) {
            char* end = nullptr;
            const long index = strtol(parts[i].c_str(), &end, 10);
            // The whole part must be a number that is not negative: "1x" leaves text behind at
            // `end` and "-1" is below zero, so both find nothing.
            v = (*end == '\0' && index >= 0) ? a->at(static_cast<size_t>(index)) : nullptr;
        } else {
            // A string, number or boolean has nothing below it, so a path that goes on past one
            // finds nothing.
            v = nullptr;
        }
    }
    return v;
}

int32_t RunHostScriptCommand(PrintDialog& dialog, printing::PrintSession& session, const toolkit::ScriptCommand& c,
                             std::string* message)
{
    const std::string& name = c.name;
    // Read once, before the command runs; it describes the dialog as the command found it.
    const bool open = dialog.outcome() == PrintDialog::Outcome::Open;
    auto needOpen = [&]() {
        if (!open)
            Fail(message, "the print dialog is closed");
        return open;
    };

    if (name == "pane") {
        // The argument count is tested first, so a badly written command is reported as such even
        // when the dialog is closed.
        if (!NeedArgs(c, 1, message) || !needOpen())
            return kFailed;
        const int index = dialog.paneIndexByTitle(c.args[0]);
        if (index < 0)
            return Fail(message, "no pane \"" + c.args[0] + "\"");
        // Pane indexes start at 0 and menu items at 1, so pane 0 is item 1.
        return toolkit::UserChooseMenuItem(dialog.window().findViewByName("pane"), static_cast<uint16_t>(index + 1));
    }
    if (name == "type-secret")
        return TypeSecret(c, message);
    if (name == "panel") {
        if (!NeedArgs(c, 1, message) || !needOpen())
            return kFailed;
        return ChoosePanel(dialog, c.args[0], message);
    }
    if (name == "print" || name == "ok") {
        if (!NeedArgs(c, 0, message) || !needOpen())
            return kFailed;
        dialog.pressPrint();
        // Success means the button was pressed; check-printed tells whether the dialog ended as
        // printed.
        return 0;
    }
    if (name == "cancel") {
        if (!NeedArgs(c, 0, message) || !needOpen())
            return kFailed;
        dialog.pressCancel();
        return 0;
    }
    if (name == "store") {
        if (!NeedArgs(c, 0, message) || !needOpen())
            return kFailed;
        dialog.storeAll();
        return 0;
    }
    if (name == "print-tickets") {
        if (!NeedArgs(c, 0, message))
            return kFailed;
        // An open dialog may hold settings not yet in the tickets, so they are stored first. After
        // it has closed, the tickets are written as they stand.
        if (open)
            dialog.storeAll();
        std::string why;
        const std::string xml = plist::WriteXML(*printing::CopyTicketSetAsPlist(session), &why);
        if (xml.empty())
            return Fail(message, "the tickets cannot be written: " + why);
        // The flush makes a write error show up in this command, and not later when the buffer is
        // emptied.
        if (fwrite(xml.data(), 1, xml.size(), stdout) != xml.size() || fflush(stdout) != 0)
            return Fail(message, std::string("cannot write to standard output (") + strerror(errno) + ")");
        return 0;
    }
    if (name == "check-printed" || name == "check-open" || name == "check-cancelled") {
        if (!NeedArgs(c, 0, message))
            return kFailed;
        const PrintDialog::Outcome wanted = name == "check-printed" ? PrintDialog::Outcome::Printed
                                            : name == "check-open"  ? PrintDialog::Outcome::Open
                                                                    : PrintDialog::Outcome::Cancelled;
        if (dialog.outcome() == wanted)
            return 0;
        // Indexed by the outcome's number, so the names must stay in the order of
        // PrintDialog::Outcome.
        static const char* kNames[] = {"open", "printed", "cancelled"};
        return Fail(message, std::string("the print dialog is ") + kNames[static_cast<int>(dialog.outcome())]);
    }
    if (name == "check-printer") {
        if (!NeedArgs(c, 1, message))
            return kFailed;
        const std::string& current = session.currentPrinter().name;
        return current == c.args[0] ? 0 : Fail(message, "the printer is " + current + ", not " + c.args[0]);
    }
    if (name == "check-url" || name == "check-no-url" || name == "check-url-suffix")
        return CheckOpenedURL(c, message);
    if (name == "check-ticket" || name == "check-no-ticket" || name == "check-ppd")
        return CheckTicketItem(session, c, message);
    if (name == "check-page-format")
        return CheckPageFormatItem(session, c, message);
    // A status of its own, without a message, so the caller can tell an unknown name from a
    // command that failed.
    return toolkit::kScriptUnknownCommand;
}

} // namespace host

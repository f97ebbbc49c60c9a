/*
 * Runs a text script of commands against the toolkit's windows and reports the first line that
 * fails. ParseScript turns the text into commands, and a Runner carries each out by finding
 * controls and driving them through the User functions, or by checking state. An action that opens
 * a modal window can still be on the stack while runNextEvent feeds that window the following
 * commands from the same list. Both loops therefore share one State: position, first failure,
 * events and beep count. Controls are looked up afresh for each command, since an earlier one may
 * have closed their window.
 */
#include "platform/toolkit/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/folders.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/render.h"
#include "platform/toolkit/user_actions.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "platform/system/utf.h"

namespace toolkit {

// ---- parsing ----------------------------------------------------------------

namespace {

// One backslash escape at line[*pos]; appends what it stands for and moves
// *pos past it.
bool ReadEscape(const std::string& line, size_t* pos, std::string* s, std::string* why)
{
    // Works on a copy of the position, so a failed escape leaves *pos at the backslash; only
    // success moves it.
    size_t i = *pos;
    if (i + 1 >= line.size()) {
        *why = "unterminated string";
        return false;
    }
    char e = line[i + 1];
    i += 2;
    if (e == 'n') {
        s->push_back('\n');
    } else if (e == 't') {
        s->push_back('\t');
    } else if (e == '"' || e == '\\') {
        s->push_back(e);
    } else if (e == 'u') {
        if (i + 4 > line.size()) {
            *why = "\\u needs four hex digits";
            return false;
        }
        char16_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            char h = line[i + size_t(k)];
            int v = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
            if (v < 0) {
                *why = "\\u needs four hex digits";
                return false;
            }
            cp = char16_t(cp * 16 + v);
        }
        i += 4;
        // Half of a surrogate pair is no character by itself and has no UTF-8 form, so characters
        // above U+FFFF have to be written directly in the script.
        if (utf::IsSurrogate(cp)) {
            *why = "\\u of a surrogate";
            return false;
        }
        char16_t u[1] = {cp};
        *s += Utf16ToUtf8(std::u16string_view(u, 1));
    } else {
        *why = std::string("unknown escape \\") + e;
        return false;
    }
    *pos = i;
    return true;
}

// A "..." string whose opening quote is at line[*pos]; moves *pos past the
// closing quote.
bool ReadQuoted(const std::string& line, size_t* pos, std::string* s, std::string* why)
{
    // Starts behind the opening quote. The string has to close on the same line, because only this
    // one line is at hand.
    size_t i = *pos + 1;
    while (i < line.size()) {
        char d = line[i];
        if (d == '"') {
            *pos = i + 1;
            return true;
        }
        if (d == '\\') {
            // ReadEscape moves i past the whole escape, so the loop must not step again. An
            // escaped quote is consumed there and does not end the string.
            if (!ReadEscape(line, &i, s, why))
                return false;
            continue;
        }
        s->push_back(d);
        ++i;
    }
    *why = "unterminated string";
    return false;
}

// A four-character code '....' whose opening quote is at line[*pos], with the
// number of 'SIGN':number, which addresses a control; moves *pos past it.
bool ReadCode(const std::string& line, size_t* pos, std::string* tok, std::string* why)
{
    std::string code;
    size_t i = *pos + 1;
    while (i < line.size() && line[i] != '\'' && code.size() <= 4) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\'' || line[i + 1] == '\\'))
            ++i;
        code.push_back(line[i]);
        ++i;
    }
    if (i >= line.size() || line[i] != '\'' || code.size() != 4) {
        *why = "a four-character code is written '....' with exactly four characters";
        return false;
    }
    // The token keeps its single quotes but loses its escapes, so it has the fixed form that
    // ParseAddressID and CodeOrNumber test by position: quote, four characters, quote.
    ++i;
    *tok = "'" + code + "'";
    if (i < line.size() && line[i] == ':') {
        // start stays on the colon, so the substring appended below takes in ':', the sign and the
        // digits. 'SIGN':12 becomes one token, not two.
        size_t start = i++;
        if (i < line.size() && line[i] == '-')
            ++i;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
            ++i;
        if (i == start + 1) {
            *why = "a number must follow ':'";
            return false;
        }
        *tok += line.substr(start, i - start);
    }
    // A code must end at a blank or the end of the line; otherwise 'ABCD'x would be split into two
    // arguments without notice.
    if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        *why = "unexpected text after a four-character code";
        return false;
    }
    *pos = i;
    return true;
}

// Splits one line into a command word and its arguments. Blank and comment lines succeed with an
// empty name, which ParseScript drops. For each argument it records whether it was a double-quoted
// string, since the interpreter treats "cancel" and a bare cancel differently. The line number
// goes into both the command and any error text.
bool ParseLine(const std::string& line, int32_t number, ScriptCommand* out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    std::vector<std::string> tokens;
    // Kept in step with tokens, one flag for each. Four-character codes count as unquoted, which
    // lets FindControlForScript read them as addresses.
    std::vector<bool> quoted;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a blank, so scripts with CR LF line ends parse the same way.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts the line or is a '#' standing alone ("# note"), so
        // that colours like #FF0080 stay words.
        if (c == '#' && (tokens.empty() || i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '\t'))
            break;
        if (c == '"' || c == '\'') {
            std::string tok, why;
            if (!(c == '"' ? ReadQuoted(line, &i, &tok, &why) : ReadCode(line, &i, &tok, &why)))
                return fail(why);
            tokens.push_back(std::move(tok));
            quoted.push_back(c == '"');
            continue;
        }
        // A bare word runs to the next blank, so quotes and '#' inside it are ordinary characters.
        // Only a quote at its start begins a string or a code.
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        tokens.push_back(line.substr(start, i - start));
        quoted.push_back(false);
    }
    if (tokens.empty()) {
        out->name.clear();
        return true;
    }
    if (quoted[0])
        return fail("a line starts with a command word, not a string");
    out->line = number;
    out->name = tokens[0];
    // The command word is left out of both lists, so args[i] and quoted[i] describe the same
    // argument, counted from 0.
    out->args.assign(tokens.begin() + 1, tokens.end());
    out->quoted.assign(quoted.begin() + 1, quoted.end());
    out->text = line;
    while (!out->text.empty() && (out->text.back() == '\r' || out->text.back() == '\n'))
        out->text.pop_back();
    return true;
}

} // namespace

// Parses the whole text before anything runs, so a syntax error in the last line stops the script
// before its first action. On failure `out` still holds the commands read up to then; callers
// should use it only after true. `error` may be null.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* out, std::string* error)
{
    if (!out)
        return false;
    out->clear();
    std::istringstream in(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the numbers in messages match what an editor
        // shows.
        ++number;
        // Checked before ParseLine, so an overlong line is refused without being split into
        // tokens.
        if (line.size() > kMaxScriptLineBytes) {
            if (error)
                *error = "line " + std::to_string(number) + ": longer than " + std::to_string(kMaxScriptLineBytes) +
                         " bytes";
            return false;
        }
        ScriptCommand cmd;
        if (!ParseLine(line, number, &cmd, error))
            return false;
        if (!cmd.name.empty())
            out->push_back(std::move(cmd));
    }
    return true;
}

// ---- finding controls -------------------------------------------------------

namespace {

// The windows a command may address. While a modal window is open it is the only one, as for a
// user who cannot reach the windows behind it; otherwise the visible windows in the application's
// order, of which frontWindow takes the first.
std::vector<Window*> ScopeWindows()
{
    Application& app = Application::shared();
    if (Window* m = app.modalWindow())
        return {m};
    std::vector<Window*> out;
    for (Window* w : app.windows())
        if (w->isVisible())
            out.push_back(w);
    return out;
}

// Puts the quotes back that the parser removed, so messages show an address as it was written in
// the script.
std::string Describe(const std::string& address, bool quoted)
{
    return quoted ? "\"" + address + "\"" : address;
}

// Reads 'SIGN':number. The fixed positions work because ReadCode leaves exactly four characters
// between the quotes: in 'ABCD':7 the closing quote is at 5, the colon at 6 and the number from 7.
// *id may be partly written when the result is false.
bool ParseAddressID(const std::string& address, ViewID* id)
{
    if (address.size() < 7 || address[0] != '\'' || address[5] != '\'' || address[6] != ':')
        return false;
    ParseFourCC(address.substr(1, 4), &id->signature);
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(address.c_str() + 7, &end, 10);
    // *end must be the terminator, so trailing text is refused, and the value has to fit the
    // 32-bit id before it is narrowed.
    if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    id->id = int32_t(v);
    return true;
}

// The one lookup shared by all scripts, set by SetScriptKeyNames. It starts empty, and calling an
// empty std::function throws, so users test it first as KeyNamedBy does.
std::function<bool(const std::string&, const std::string&)>& KeyNames()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* names = new std::function<bool(const std::string&, const std::string&)>;
    return *names;
}

// `word` is the key's text in another language.
bool KeyNamedBy(const std::string& key, const std::string& word)
{
    return !key.empty() && KeyNames() && KeyNames()(key, word);
}

// The item `word` names: by key or shown text, else by its key's text in
// another language.
uint16_t FindItemNamed(Menu* m, const std::string& word)
{
    if (uint16_t i = m->findItemByKeyOrText(word))
        return i;
    // Menu items are numbered from 1, which leaves 0 free to mean "none". Separators are passed
    // over because they cannot be chosen.
    for (uint16_t i = 1; i <= m->count(); ++i)
        if (const MenuItem* it = m->item(i); it && !it->separator && KeyNamedBy(it->textKey, word))
            return i;
    return 0;
}

// Finds the view that a key or a shown text means. One walk sorts the candidates into classes by
// how firmly the key names them, then the best class that has any decides. Only when all classes
// are empty are the keys' texts in other languages tried, so a direct match is never displaced by
// a translated one.
View* FindByKey(Window* w, const std::string& key)
{
    // Best first: named by a label, labelled by a static text, titled with the key,
    // a static text with the key, then plain texts.
    std::vector<View*> classes[5];
    w->root()->forEach([&](View& v) {
        // The root view stands for the whole window and is no target for a command.
        if (&v == w->root())
            return;
        if (v.labelKey() == key)
            classes[0].push_back(&v);
        // A static text that labels another control stands for that control: clicking "Name"
        // should reach the field beside the label, not the label.
        if (v.kind() == ViewKind::StaticText && !v.labelFor().empty() && v.titleKey() == key) {
            if (View* target = w->findViewByName(v.labelFor()))
                classes[1].push_back(target);
        }
        if (v.titleKey() == key && v.kind() != ViewKind::StaticText)
            classes[2].push_back(&v);
        // Only static texts that label nothing get here; those with a labelFor were dealt with
        // above, so the same view is not offered both as itself and as its target.
        if (v.titleKey() == key && v.kind() == ViewKind::StaticText && v.labelFor().empty())
            classes[3].push_back(&v);
        // Matching by shown title is left to views without a key, so a translated title cannot
        // compete with the keys.
        if (v.titleKey().empty() && v.title() == key)
            classes[4].push_back(&v);
    });
    // Within a class a visible view wins, as when several tab pages have a control with the same
    // key. If all are hidden the first is returned anyway and weaker classes are not tried, so the
    // caller can report "is hidden" instead of acting on some other control.
    for (auto& c : classes) {
        for (View* v : c)
            if (v->isVisibleInWindow())
                return v;
        if (!c.empty())
            return c.front();
    }
    // Written against another language: the same order by the keys' texts.
    if (!KeyNames())
        return nullptr;
    // Three classes are enough here: plain static texts and keyless titles are not matched through
    // translations.
    std::vector<View*> other[3];
    w->root()->forEach([&](View& v) {
        if (&v == w->root())
            return;
        if (KeyNamedBy(v.labelKey(), key))
            other[0].push_back(&v);
        if (v.kind() == ViewKind::StaticText && !v.labelFor().empty() && KeyNamedBy(v.titleKey(), key)) {
            if (View* target = w->findViewByName(v.labelFor()))
                other[1].push_back(target);
        }
        if (v.kind() != ViewKind::StaticText && KeyNamedBy(v.titleKey(), key))
            other[2].push_back(&v);
    });
    for (auto& c : other) {
        for (View* v : c)
            if (v->isVisibleInWindow())
                return v;
        if (!c.empty())
            return c.front();
    }
    return nullptr;
}

} // namespace

// Resolves an address in the windows ScopeWindows allows, and the first window with a match wins.
// Three forms are read: @name, 'SIGN':number, and anything else as a key or text. Quoting turns
// the first two off, so "@home" looks for a control with that text. Returns null with the reason
// in `why`, which may be null.
View* FindControlForScript(const std::string& address, bool quoted, std::string* why)
{
    std::vector<Window*> scope = ScopeWindows();
    if (scope.empty()) {
        if (why)
            *why = "no window is open";
        return nullptr;
    }
    ViewID id;
    for (Window* w : scope) {
        View* v = nullptr;
        if (!quoted && address.size() > 1 && address[0] == '@')
            v = w->findViewByName(address.substr(1));
        else if (!quoted && ParseAddressID(address, &id))
            v = w->findView(id);
        else
            v = FindByKey(w, address);
        if (v)
            return v;
    }
    // A bare word was tried as a key above, so this is reached only after that failed too. The
    // message then explains the notation, since a missing pair of quotes is a likely cause.
    if (!quoted && address[0] != '@' && !ParseAddressID(address, &id)) {
        if (why)
            *why = "cannot read the control address " + address + " (write \"Key\", @name or 'SIGN':number)";
        return nullptr;
    }
    if (why) {
        *why = "no control " + Describe(address, quoted);
        *why += scope.size() == 1 ? " in window \"" + scope[0]->name() + "\"" : std::string(" in any open window");
    }
    return nullptr;
}

// ---- the interpreter --------------------------------------------------------

struct ScriptedEventSource::State {
    // Not changed once running starts. The Runner holds references to its elements across nested
    // calls, so adding or removing commands during a run would leave them dangling.
    std::vector<ScriptCommand> commands;
    ScriptHost host;
    // Index of the next command to carry out, shared by run() and runNextEvent. It is raised
    // before the command starts, so a nested loop goes on with the following one.
    size_t next = 0;
    // Once set it stays set and ends both loops. failedLine and message belong to the first
    // failure.
    bool failed = false;
    int32_t failedLine = 0;
    std::string message;
    // Line of the command started last, blamed when the script ends with a modal window still
    // open.
    int32_t lastLine = 0;
    // The application's beep count when the last action began; expect-beep compares the current
    // count with it.
    uint64_t beepsAtAction = 0;
    std::vector<std::pair<FourCharCode, uint32_t>> events; // since the last action began
    uint64_t observer = 0;
    // True from the start of run() until it has restored the application. The destructor uses it
    // to see whether that is still to be done.
    bool running = false;
    // The event source that was installed before this one, put back when the run ends.
    EventSource* previous = nullptr;
};

namespace {

using State = ScriptedEventSource::State;

struct LineFailure {
    std::string why;
};

// Carries out single commands. It holds nothing but a reference to the State, so run() and each
// nested runNextEvent can make their own and still continue the same script. The command methods
// return false with the reason in *why, and execute() turns that into the script's failure.
class Runner {
public:
    explicit Runner(State& s) : s_(s) {}

    // May be entered again before it returns: dispatch can open a modal window whose loop executes
    // later commands. lastLine is therefore set first and then belongs to the innermost command.
    void execute(const ScriptCommand& c)
    {
        s_.lastLine = c.line;
        std::string why;
        if (!dispatch(c, &why))
            fail(c.line, why);
    }

private:
    void fail(int32_t line, const std::string& why)
    {
        if (s_.failed)
            return;
        s_.failed = true;
        s_.failedLine = line;
        s_.message = "line " + std::to_string(line) + ": " + why;
    }

    // Matches by prefix, so a misspelt expectation also counts as one: it starts no new action and
    // ends in "unknown expectation" instead of reaching the host's commands.
    static bool IsExpectation(const std::string& name) { return name.rfind("expect", 0) == 0; }

    // Sets the baseline for expect-beep and expect-event. Each command that is not an expectation
    // calls this before it acts, so several expectations in a row all look at the same action.
    void beginAction()
    {
        s_.beepsAtAction = Application::shared().beepCount();
        s_.events.clear();
    }

    bool needArgs(const ScriptCommand& c, size_t lo, size_t hi, const char* usage, std::string* why)
    {
        if (c.args.size() < lo || c.args.size() > hi) {
            *why = std::string("usage: ") + usage;
            return false;
        }
        return true;
    }

    // Looks up argument i as a control. Callers must have checked the argument count with
    // needArgs, because the index is not checked here.
    View* control(const ScriptCommand& c, size_t i, std::string* why)
    {
        return FindControlForScript(c.args[i], c.quoted[i], why);
    }

    static std::string Name(const ScriptCommand& c, size_t i) { return Describe(c.args[i], c.quoted[i]); }

    // The test before an action: a user could not operate a hidden, disabled or inactive control,
    // so the script must not either. Expectations leave it out, since they have to inspect such
    // controls.
    bool usable(View* v, const std::string& name, std::string* why)
    {
        if (!v->isVisibleInWindow()) {
            *why = "control " + name + " is hidden";
            return false;
        }
        if (!v->isEnabledInWindow()) {
            *why = "control " + name + " is disabled";
            return false;
        }
        // One inactive ancestor is enough to refuse the control, so the walk goes up through every
        // parent.
        for (View* p = v; p; p = p->parent())
            if (!p->isActive()) {
                *why = "control " + name + " is inactive";
                return false;
            }
        return true;
    }

    // Turns the result of a User call into success or a message about `name`. Codes without a
    // sentence of their own are shown as numbers.
    bool status(int32_t st, const std::string& name, std::string* why)
    {
        switch (st) {
        case kNoErr:
            return true;
        case kViewHiddenErr:
            *why = "control " + name + " is hidden";
            break;
        case kViewDisabledErr:
            *why = "control " + name + " is disabled";
            break;
        case kViewCannotErr:
            *why = "control " + name + " cannot do that";
            break;
        case kParamErr:
            *why = "no such item, row or value for " + name;
            break;
        default:
            *why = "control " + name + " refused (status " + std::to_string(st) + ")";
            break;
        }
        return false;
    }

    // Accepts a string only if it is one whole decimal number within 64 bits. *out is written on
    // success only, and callers such as runTab and selectRow rely on their preset value surviving
    // a failure.
    static bool ToInt(const std::string& s, int64_t* out)
    {
        if (s.empty())
            return false;
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (errno || !end || *end)
            return false;
        *out = v;
        return true;
    }

    // Relative names are taken from the base folder, so a script finds its files whatever the
    // working directory is. Absolute names stay as they are, and so do all names when no base
    // folder is set.
    std::string path(const std::string& p) const
    {
        if (p.empty() || p[0] == '/' || s_.host.baseFolder.empty())
            return p;
        return (std::filesystem::path(s_.host.baseFolder) / p).string();
    }

    Window* frontWindow()
    {
        std::vector<Window*> scope = ScopeWindows();
        return scope.empty() ? nullptr : scope.front();
    }

    // The text a user would read in the control: the content of a field, the chosen item of a
    // pop-up, a time as HH:MM:SS, otherwise the title. With nothing chosen or the time cleared it
    // is empty.
    static std::string ShownText(View* v)
    {
        if (auto* tf = AsKind<TextField>(v))
            return tf->text();
        if (auto* mc = AsKind<PopupButton>(v)) {
            const MenuItem* it = mc->selectedItem();
            return it ? it->text : std::string();
        }
        if (auto* t = AsKind<TimeField>(v)) {
            if (t->isCleared())
                return "";
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t->hour(), t->minute(), t->second());
            return buf;
        }
        return v->title();
    }

    bool runClick(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 1, "click CONTROL", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        // Clicking a menu control says nothing about which item is meant, so the script is pointed
        // to "choose".
        if (AsKind<MenuControl>(v)) {
            *why = "control " + Name(c, 0) + " is a menu; use choose";
            return false;
        }
        return status(UserClick(v), Name(c, 0), why);
    }

    bool runCheck(const ScriptCommand& c, std::string* why)
    {
        const std::string& n = c.name;
        if (!needArgs(c, 1, 1, "check CONTROL", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        // A radio button can be checked but not unchecked, because it is turned off by choosing
        // another one of its group.
        if (v->kind() != ViewKind::CheckBox && !(n == "check" && v->kind() == ViewKind::RadioButton)) {
            *why = "control " + Name(c, 0) + " is not a check box";
            return false;
        }
        bool on = n == "check";
        // Does nothing when the control already has the wanted state, since a click would toggle
        // it away. The action then sends no event, which matters for an expect-event on the next
        // line.
        if ((v->value() == 1) == on)
            return true;
        return status(UserClick(v), Name(c, 0), why);
    }

    bool runType(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 2, "type [CONTROL] \"text\"", why))
            return false;
        // With one argument the text goes to whatever has the focus in the front window; with two,
        // the named control is focused first and its own window receives the text.
        Window* w = nullptr;
        if (c.args.size() == 2) {
            View* v = control(c, 0, why);
            if (!v || !usable(v, Name(c, 0), why))
                return false;
            if (!v->acceptsFocus()) {
                *why = "control " + Name(c, 0) + " takes no typing";
                return false;
            }
            if (!status(UserFocus(v), Name(c, 0), why))
                return false;
            w = v->window();
        } else {
            w = frontWindow();
            if (!w || !w->focus()) {
                *why = "no control has the keyboard focus";
                return false;
            }
        }
        // args.back() is the text in both forms.
        return status(UserTypeText(w, Utf8ToUtf16(c.args.back())), "focus", why);
    }

    bool runKey(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 2, "key NAME [CONTROL]", why))
            return false;
        char16_t ch = 0;
        uint32_t mods = 0;
        if (!keyCode(c.args[0], c.quoted[0], &ch, &mods)) {
            *why = "unknown key " + Name(c, 0) +
                   " (return, enter, tab, shift-tab, escape, backspace, delete, left, right, up, down, home, end, "
                   "space or \"x\")";
            return false;
        }
        Window* w = nullptr;
        if (c.args.size() == 2) {
            View* v = FindControlForScript(c.args[1], c.quoted[1], why);
            if (!v || !usable(v, Name(c, 1), why))
                return false;
            if (!status(UserFocus(v), Name(c, 1), why))
                return false;
            // The window comes from the control, which need not be in the front window.
            w = v->window();
        } else {
            w = frontWindow();
        }
        if (!w) {
            *why = "no window is open";
            return false;
        }
        return status(UserPressKey(w, ch, mods), "key", why);
    }

    bool runClear(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 1, "clear CONTROL", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        auto* tf = AsKind<TextField>(v);
        if (!tf) {
            *why = "control " + Name(c, 0) + " is not a text field";
            return false;
        }
        if (!status(UserFocus(v), Name(c, 0), why))
            return false;
        // Selecting everything and pressing Backspace sends the deletion through the same path as
        // typing, instead of setting the text directly.
        tf->selectAll();
        return status(UserPressKey(v->window(), kKeyBackspace), Name(c, 0), why);
    }

    bool runSelectText(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 3, 3, "select-text CONTROL FROM TO", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        auto* tf = AsKind<TextField>(v);
        int64_t from, to;
        if (!tf) {
            *why = "control " + Name(c, 0) + " is not a text field";
            return false;
        }
        // The limits are positions between characters: in a field of length 5, "0 5" selects
        // everything and "5 5" puts the caret at the end. The tests for negative values come
        // first, so the conversion to size_t cannot wrap.
        if (!ToInt(c.args[1], &from) || !ToInt(c.args[2], &to) || from < 0 || to < from || size_t(to) > tf->length()) {
            *why = "select-text wants 0 <= FROM <= TO <= " + std::to_string(tf->length());
            return false;
        }
        if (!status(UserFocus(v), Name(c, 0), why))
            return false;
        tf->setSelection(size_t(from), size_t(to));
        return true;
    }

    bool runFocus(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 1, "focus CONTROL", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        return status(UserFocus(v), Name(c, 0), why);
    }

    bool runArrow(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 2, 3, "arrow CONTROL up|down [TIMES]", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        if (v->kind() != ViewKind::LittleArrows) {
            *why = "control " + Name(c, 0) + " has no arrows";
            return false;
        }
        if (c.args[1] != "up" && c.args[1] != "down") {
            *why = "arrow wants up or down";
            return false;
        }
        int64_t times = 1;
        // Without TIMES the preset 1 stands. The upper limit keeps a mistyped count from tying up
        // the run.
        if (c.args.size() == 3 && (!ToInt(c.args[2], &times) || times < 1 || times > 10000)) {
            *why = "arrow repeats 1 to 10000 times";
            return false;
        }
        // Each repetition is a click of its own, so "arrow X up 3" acts three times. The first
        // refusal ends the loop, and the clicks already made stay in effect.
        for (int64_t i = 0; i < times; ++i)
            if (!status(UserClick(v, c.args[1] == "up" ? kPartUpButton : kPartDownButton), Name(c, 0), why))
                return false;
        return true;
    }

    bool runDrag(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 3, 3, "drag CONTROL to CONTROL", why))
            return false;
        // The word between the controls must be a bare "to"; a quoted one would be a control's key
        // in the wrong place.
        if (c.args[1] != "to" || c.quoted[1]) {
            *why = "drag CONTROL to CONTROL";
            return false;
        }
        View* from = control(c, 0, why);
        if (!from || !usable(from, Name(c, 0), why))
            return false;
        View* to = control(c, 2, why);
        if (!to || !usable(to, Name(c, 2), why))
            return false;
        int32_t st = UserDrag(from, to);
        // These two codes get their own wording because they concern different ends of the drag:
        // the source starts none, or the target refuses it.
        if (st == kViewCannotErr) {
            *why = "control " + Name(c, 0) + " starts no drag";
            return false;
        }
        if (st == kDragNotAcceptedErr) {
            *why = "control " + Name(c, 2) + " refused the drop";
            return false;
        }
        return status(st, Name(c, 2), why);
    }

    bool runDrop(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 4, 5, "drop CONTROL 'TYPE' DATATYPE VALUE [refused]", why))
            return false;
        // With the word "refused" the test is turned round: the command succeeds only if the
        // control declines the data.
        bool refusal = c.args.size() == 5;
        if (refusal && c.args[4] != "refused") {
            *why = "drop CONTROL 'TYPE' DATATYPE VALUE [refused]";
            return false;
        }
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        uint32_t type;
        if (!CodeOrNumber(c.args[1], &type)) {
            *why = "a drag flavour is a 'CODE'";
            return false;
        }
        Drag drag;
        DragItem item;
        // The flavour goes in with empty data first, and encodeValue fills it in place. The drag
        // carries a single item with this one flavour.
        item.flavors.emplace_back(type, std::vector<uint8_t>{});
        if (!encodeValue(c.args[2], c.args[3], &item.flavors.back().second, why))
            return false;
        drag.items.push_back(std::move(item));
        int32_t st = UserDrop(v, drag);
        if (refusal) {
            // Only a refusal by the control counts as refused. Other errors still fail the line,
            // so a broken drop does not pass for a declined one.
            if (st == kDragNotAcceptedErr)
                return true;
            *why = st == kNoErr ? "control " + Name(c, 0) + " took the drop"
                                : "drop failed (status " + std::to_string(st) + ")";
            return false;
        }
        if (st == kDragNotAcceptedErr) {
            *why = "control " + Name(c, 0) + " refused the drop";
            return false;
        }
        return status(st, Name(c, 0), why);
    }

    bool runSlide(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 2, 2, "slide CONTROL VALUE", why))
            return false;
        View* v = control(c, 0, why);
        int64_t value;
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        // UserMoveSlider takes 32 bits, so the range is checked before the value is narrowed.
        if (!ToInt(c.args[1], &value) || value < INT32_MIN || value > INT32_MAX) {
            *why = "slide wants a whole number";
            return false;
        }
        return status(UserMoveSlider(v, int32_t(value)), Name(c, 0), why);
    }

    bool runTab(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 2, 2, "tab CONTROL TAB", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        auto* tabs = AsKind<TabControl>(v);
        if (!tabs) {
            *why = "control " + Name(c, 0) + " is not a tab control";
            return false;
        }
        // A tab's name comes before its number: if a tab is called "2", then "tab T 2" selects
        // that tab and not the second one. Quoted arguments are never read as numbers.
        int64_t index = tabs->findTab(c.args[1]);
        if (!index && !c.quoted[1])
            ToInt(c.args[1], &index);
        // Tabs count from 1. If neither name nor number fitted, index is still 0 and is refused
        // here.
        if (index < 1 || index > int64_t(tabs->tabs().size())) {
            *why = "no tab " + Name(c, 1) + " in " + Name(c, 0);
            return false;
        }
        return status(UserSelectTab(v, int32_t(index)), Name(c, 0), why);
    }

    bool runSetTime(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 2, 2, "set-time CONTROL HH:MM[:SS]", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        int h = 0, m = 0, sec = 0;
        char extra;
        // The last conversion catches text after the seconds: "12:30" gives 2, "12:30:15" gives 3
        // and "12:30:15x" gives 4, which is refused. Whether hour, minute and second are in range
        // is left to UserSetTime.
        int got = std::sscanf(c.args[1].c_str(), "%d:%d:%d%c", &h, &m, &sec, &extra);
        if (got != 2 && got != 3) {
            *why = "a time is written HH:MM or HH:MM:SS";
            return false;
        }
        return status(UserSetTime(v, h, m, sec), Name(c, 0), why);
    }

    bool runClose(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 0, 1, "close [\"Window\"]", why))
            return false;
        // Without a name the window comes from the allowed scope, so an open modal window is the
        // one that closes. A name is looked up in the whole application.
        Window* w = c.args.empty() ? frontWindow() : Application::shared().findWindow(c.args[0]);
        if (!w) {
            *why = c.args.empty() ? "no window is open" : "no window \"" + c.args[0] + "\" is open";
            return false;
        }
        return status(UserCloseWindow(w), "window", why);
    }

    bool dispatch(const ScriptCommand& c, std::string* why)
    {
        const std::string& n = c.name;
        Window* modal = Application::shared().modalWindow();
        // While a panel waits for its reply, only the command that replies to it may run. Anything
        // else fails at once and names the open panel, instead of failing later at a control that
        // cannot be reached. Expectations and save-png are let through so that the script can
        // examine the panel.
        if (modal && !IsExpectation(n) && n != "save-png") {
            WindowKind k = modal->kind();
            // For the colour picker the spelling the script used is echoed, so both pick-colour
            // and pick-color pass. Modal windows of other kinds give null and take any command.
            const char* wanted = k == WindowKind::Alert         ? "answer"
                                 : k == WindowKind::FileChooser ? "choose-file"
                                 : k == WindowKind::ColorPicker ? (n == "pick-color" ? "pick-color" : "pick-colour")
                                 : k == WindowKind::FontPanel   ? "pick-font"
                                                                : nullptr;
            if (wanted && n != wanted) {
                *why = std::string("the ") + WindowKindName(k) + " \"" +
                       (modal->title().empty() ? modal->name() : modal->title()) +
                       "\" is open and nobody answered it (use " + wanted + ")";
                return false;
            }
        }
        // Comes after the modal check and before the command. save-png and the host's commands
        // also begin a new action, so an expect-beep after save-png no longer sees the click
        // before it.
        if (!IsExpectation(n))
            beginAction();

        if (n == "click")
            return runClick(c, why);
        if (n == "check" || n == "uncheck")
            return runCheck(c, why);
        if (n == "choose")
            return choose(c, why);
        if (n == "type")
            return runType(c, why);
        if (n == "key")
            return runKey(c, why);
        if (n == "clear")
            return runClear(c, why);
        if (n == "select-text")
            return runSelectText(c, why);
        if (n == "focus")
            return runFocus(c, why);
        if (n == "arrow")
            return runArrow(c, why);
        if (n == "drag")
            return runDrag(c, why);
        if (n == "drop")
            return runDrop(c, why);
        if (n == "slide")
            return runSlide(c, why);
        if (n == "select" || n == "double-click")
            return selectRow(c, why);
        if (n == "tab")
            return runTab(c, why);
        if (n == "set-time")
            return runSetTime(c, why);
        if (n == "close")
            return runClose(c, why);
        if (n == "answer")
            return answer(c, why);
        if (n == "choose-file")
            return chooseFile(c, why);
        if (n == "pick-colour" || n == "pick-color")
            return pickColour(c, why);
        if (n == "pick-font")
            return pickFont(c, why);
        if (n == "save-png")
            return savePNG(c, why);
        if (IsExpectation(n))
            return expect(c, why);

        // Names that are not built in go to the host program, if it supplied a handler. The
        // built-in names are tested first, so a host cannot replace them.
        if (!s_.host.command) {
            *why = "unknown command '" + n + "'";
            return false;
        }
        std::string message;
        int32_t st = s_.host.command(c, &message);
        if (st == kNoErr)
            return true;
        if (st == kScriptUnknownCommand)
            *why = "unknown command '" + n + "'";
        else
            *why = message.empty() ? "'" + n + "' failed (status " + std::to_string(st) + ")" : message;
        return false;
    }

    static bool keyCode(const std::string& name, bool quoted, char16_t* ch, uint32_t* mods)
    {
        // A quoted key is the character itself and must be a single UTF-16 unit: "x" works, while
        // "xy" and characters above U+FFFF, which take two units, are refused.
        if (quoted) {
            std::u16string u = Utf8ToUtf16(name);
            if (u.size() != 1)
                return false;
            *ch = u[0];
            return true;
        }
        static const std::pair<const char*, char16_t> keys[] = {
            {"return", kKeyReturn},  {"enter", kKeyEnter},         {"tab", kKeyTab},
            {"escape", kKeyEscape},  {"backspace", kKeyBackspace}, {"delete", kKeyDelete},
            {"left", kKeyLeftArrow}, {"right", kKeyRightArrow},    {"up", kKeyUpArrow},
            {"down", kKeyDownArrow}, {"home", kKeyHome},           {"end", kKeyEnd},
            {"space", u' '}};
        // The one name that sets a modifier. For all others *mods keeps the caller's value, so
        // callers must start it at 0.
        if (name == "shift-tab") {
            *ch = kKeyTab;
            *mods = kModifierShift;
            return true;
        }
        for (const auto& k : keys)
            if (name == k.first) {
                *ch = k.second;
                return true;
            }
        return false;
    }

    // The index of the item `args[from]` names in `m` ("value N", "item N" or
    // a key or text), 0 when none; `used` gets the number of words taken.
    static uint16_t FindMenuItem(Menu* m, const std::vector<std::string>& args, size_t from, size_t* used)
    {
        int64_t x;
        // Takes two words only if the second is a number. An item that is itself called "value" or
        // "item" can still be chosen by its text.
        if (from + 1 < args.size() && (args[from] == "value" || args[from] == "item") && ToInt(args[from + 1], &x)) {
            *used = 2;
            if (args[from] == "value")
                return m->findItemByStoredValue(x);
            return x >= 1 && x <= m->count() ? uint16_t(x) : 0;
        }
        *used = 1;
        return FindItemNamed(m, args[from]);
    }

    // choose CONTROL "A" > "B" [> "C"...]: a bare > between the steps of the
    // path, each a key or text, "value N" or "item N".
    static bool IsMenuPath(const ScriptCommand& c)
    {
        // Starts at 2 because args[0] is the control and args[1] the first step, so a '>' cannot
        // come earlier. A quoted ">" is an item's text and makes no path.
        for (size_t i = 2; i < c.args.size(); ++i)
            if (c.args[i] == ">" && !c.quoted[i])
                return true;
        return false;
    }

    // Walks down the submenus and collects the item number of each level, then has the whole path
    // chosen in one call. For: choose M "File" > "Recent" > item 2, the position goes 1, 3, 5, and
    // the path ends in 2.
    bool chooseByPath(const ScriptCommand& c, std::string* why)
    {
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        auto* mc = AsKind<MenuControl>(v);
        if (!mc) {
            *why = "control " + Name(c, 0) + " has no menu";
            return false;
        }
        std::vector<uint16_t> path;
        Menu* m = mc->menu();
        std::string where = Name(c, 0);
        size_t a = 1;
        while (a < c.args.size()) {
            // m is the submenu of the item just passed. Null means the script names a further step
            // below an item that has none.
            if (!m) {
                *why = "item " + where + " has no submenu";
                return false;
            }
            size_t used = 0;
            const uint16_t index = FindMenuItem(m, c.args, a, &used);
            if (!index) {
                std::string items;
                // Lists what could have been chosen, by key where there is one because that is the
                // form that does not depend on the language. No item is added once the list has
                // reached 300 bytes, so long menus stay readable.
                for (uint16_t i = 1; i <= m->count() && items.size() < 300; ++i)
                    if (!m->item(i)->separator)
                        items += (items.empty() ? "\"" : ", \"") +
                                 (m->item(i)->textKey.empty() ? m->item(i)->text : m->item(i)->textKey) + "\"";
                *why = "no item " + Name(c, a) + " in " + where + " (items: " + (items.empty() ? "none" : items) + ")";
                return false;
            }
            const MenuItem* it = m->item(index);
            // Applies to every level, so a path through a disabled item is refused even if the
            // last item is enabled.
            if (!it->enabled || it->separator) {
                *why = "item " + Name(c, a) + " of " + where + " is disabled";
                return false;
            }
            path.push_back(index);
            where = Name(c, a);
            m = it->submenu.get();
            a += used;
            if (a < c.args.size()) {
                // Wants a bare '>' with something after it: two steps without a separator and a
                // '>' at the end of the line are both errors.
                if (c.args[a] != ">" || c.quoted[a] || a + 1 >= c.args.size()) {
                    *why = "choose CONTROL \"A\" > \"B\": a bare > between the steps";
                    return false;
                }
                ++a;
            }
        }
        // A non-null menu after the last step means the path stops at an item that only opens a
        // submenu, which cannot be chosen itself.
        if (m) {
            *why = "item " + where + " opens a submenu; name an item in it";
            return false;
        }
        return status(UserChooseSubmenuItem(v, path), Name(c, 0), why);
    }

    bool choose(const ScriptCommand& c, std::string* why)
    {
        if (IsMenuPath(c))
            return chooseByPath(c, why);
        if (!needArgs(
                c, 2, 3,
                "choose CONTROL ITEM | choose CONTROL value N | choose CONTROL item N | choose CONTROL \"A\" > \"B\"",
                why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        uint16_t index = 0;
        // A combo box keeps a list of its own and no Menu, so it is handled first. It takes an
        // item's text or "item N"; "value N" finds nothing here because the list is only searched
        // by text and position.
        if (auto* combo = AsKind<ComboBox>(v)) {
            if (c.args.size() == 3 && c.args[1] == "item") {
                int64_t i;
                if (ToInt(c.args[2], &i) && i >= 1 && i <= int64_t(combo->itemCount()))
                    index = uint16_t(i);
            } else if (c.args.size() == 2) {
                for (size_t i = 0; i < combo->itemCount(); ++i)
                    if (combo->itemText(i) == c.args[1])
                        index = uint16_t(i + 1);
            }
            // Item numbers start at 1, so 0 means nothing matched in either form.
            if (!index) {
                *why = "no item " + Name(c, c.args.size() - 1) + " in the list of " + Name(c, 0);
                return false;
            }
            return status(UserChooseMenuItem(v, index), Name(c, 0), why);
        }
        auto* mc = AsKind<MenuControl>(v);
        if (!mc) {
            *why = "control " + Name(c, 0) + " has no menu";
            return false;
        }
        Menu* m = mc->menu();
        if (c.args.size() == 3) {
            int64_t x;
            if (!ToInt(c.args[2], &x)) {
                *why = "choose " + c.args[1] + " wants a number";
                return false;
            }
            if (c.args[1] == "value")
                index = m->findItemByStoredValue(x);
            else if (c.args[1] == "item" && x >= 1 && x <= m->count())
                index = uint16_t(x);
            else if (c.args[1] != "item") {
                *why = "choose CONTROL value N or item N";
                return false;
            }
        } else {
            index = FindItemNamed(m, c.args[1]);
        }
        if (!index) {
            std::string items;
            for (uint16_t i = 1; i <= m->count() && items.size() < 300; ++i)
                if (!m->item(i)->separator)
                    items += (items.empty() ? "\"" : ", \"") +
                             (m->item(i)->textKey.empty() ? m->item(i)->text : m->item(i)->textKey) + "\"";
            *why = "no item " + Name(c, c.args.size() - 1) + " in " + Name(c, 0) +
                   " (items: " + (items.empty() ? "none" : items) + ")";
            return false;
        }
        // The user functions get only the number, so a disabled item is refused here, where it can
        // be named as the script wrote it.
        const MenuItem* it = m->item(index);
        if (!it->enabled || it->separator) {
            *why = "item " + Name(c, c.args.size() - 1) + " of " + Name(c, 0) + " is disabled";
            return false;
        }
        return status(UserChooseMenuItem(v, index), Name(c, 0), why);
    }

    bool selectRow(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 2, 2, "select LIST ROW | select LIST \"text\"", why))
            return false;
        View* v = control(c, 0, why);
        if (!v || !usable(v, Name(c, 0), why))
            return false;
        auto* list = AsKind<ListView>(v);
        if (!list) {
            *why = "control " + Name(c, 0) + " is not a list";
            return false;
        }
        int64_t row = -1;
        // A quoted argument is text to look for and a bare one a row number, so "3" finds a cell
        // showing 3 while 3 means the third row.
        if (c.quoted[1]) {
            // Searches all columns row by row and takes the first row with an equal cell. The
            // break leaves only the inner loop; the outer one ends because row is no longer
            // negative.
            for (size_t r = 0; r < list->itemCount() && row < 0; ++r)
                for (const ListColumn& col : list->columns())
                    if (list->cellText(list->itemAtRow(r), col.property) == c.args[1]) {
                        row = int64_t(r);
                        break;
                    }
        } else if (ToInt(c.args[1], &row)) {
            // Scripts count rows from 1 and the list from 0: row 3 becomes 2, and row 0 becomes
            // -1, which the range check refuses.
            row -= 1;
        }
        if (row < 0 || row >= int64_t(list->itemCount())) {
            *why = "no row " + Name(c, 1) + " in " + Name(c, 0) + " (" + std::to_string(list->itemCount()) + " rows)";
            return false;
        }
        if (c.name == "double-click")
            return status(UserDoubleClickListRow(v, size_t(row)), Name(c, 0), why);
        return status(UserSelectListRows(v, {size_t(row)}), Name(c, 0), why);
    }

    bool answer(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 1, "answer \"Button Key\"", why))
            return false;
        Window* w = Application::shared().modalWindow();
        if (!w || w->kind() != WindowKind::Alert) {
            *why = "no alert is open to answer";
            return false;
        }
        // Two passes over the buttons: the key or title as written, and only if none fits, the
        // key's text in another language. In each pass the first match is kept.
        View* button = nullptr;
        w->root()->forEach([&](View& v) {
            if (!button && v.kind() == ViewKind::PushButton && (v.titleKey() == c.args[0] || v.title() == c.args[0]))
                button = &v;
        });
        if (!button)
            w->root()->forEach([&](View& v) {
                if (!button && v.kind() == ViewKind::PushButton && KeyNamedBy(v.titleKey(), c.args[0]))
                    button = &v;
            });
        if (!button) {
            std::string names;
            w->root()->forEach([&](View& v) {
                if (v.kind() == ViewKind::PushButton)
                    names += (names.empty() ? "\"" : ", \"") + (v.titleKey().empty() ? v.title() : v.titleKey()) + "\"";
            });
            *why = "the alert has no button \"" + c.args[0] + "\" (buttons: " + names + ")";
            return false;
        }
        // The button may be found and still be disabled, for example, so it has to pass the same
        // test as any clicked control.
        if (!usable(button, "\"" + c.args[0] + "\"", why))
            return false;
        return status(UserClick(button), "\"" + c.args[0] + "\"", why);
    }

    // Returns the open modal window if it is of the wanted kind. The commands that reply to a
    // panel begin with this, so they fail clearly when the panel did not open.
    Window* standIn(WindowKind kind, const char* what, std::string* why)
    {
        Window* w = Application::shared().modalWindow();
        if (!w || w->kind() != kind) {
            *why = std::string("no ") + what + " is open";
            return nullptr;
        }
        return w;
    }

    // Presses the button that carries `command`, whatever its title. The window is thus finished
    // by its own button handling and not closed from outside.
    bool clickCommand(Window* w, FourCharCode command, std::string* why)
    {
        View* b = nullptr;
        w->root()->forEach([&](View& v) {
            if (!b && v.kind() == ViewKind::PushButton && v.command() == command)
                b = &v;
        });
        if (!b) {
            *why = "the window has no such button";
            return false;
        }
        return status(UserClick(b), "button", why);
    }

    bool chooseFile(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 1, "choose-file PATH | choose-file cancel", why))
            return false;
        Window* w = standIn(WindowKind::FileChooser, "file chooser", why);
        if (!w)
            return false;
        // Only a bare cancel dismisses the chooser; "cancel" in quotes is a file of that name.
        if (c.args[0] == "cancel" && !c.quoted[0])
            return clickCommand(w, FourCC("not!"), why);
        auto* field = AsKind<TextField>(w->findViewByName("path"));
        if (!field) {
            *why = "the file chooser has no path field";
            return false;
        }
        std::string p = path(c.args[0]);
        // The options attached to the path field tell what this chooser accepts. Asking before the
        // button is pressed gives the script the actual reason on its own line; without options
        // the path goes in unchecked.
        if (auto opts = field->objectProperty<FileChooserOptions>(FourCC("tlkt"), FourCC("opts"))) {
            std::string reason;
            if (!FileChooserAccepts(*opts, p, &reason)) {
                *why = "the file chooser refuses it: " + reason;
                return false;
            }
        }
        field->setText(p);
        return clickCommand(w, FourCC("ok  "), why);
    }

    bool pickColour(const ScriptCommand& c, std::string* why)
    {
        Window* w = standIn(WindowKind::ColorPicker, "colour picker", why);
        if (!w)
            return false;
        if (c.args.size() == 1 && c.args[0] == "cancel")
            return clickCommand(w, FourCC("not!"), why);
        // Components are kept as 16 bits each, whichever way they were written.
        int64_t v[3];
        if (c.args.size() == 1 && c.args[0].size() == 7 && c.args[0][0] == '#') {
            for (int i = 0; i < 3; ++i) {
                char* end = nullptr;
                std::string hex = c.args[0].substr(1 + 2 * size_t(i), 2);
                long x = std::strtol(hex.c_str(), &end, 16);
                if (!end || *end) {
                    *why = "a colour is written #RRGGBB or as three numbers 0-65535";
                    return false;
                }
                // Spreads 0-255 evenly over 0-65535, as 255 * 257 = 65535. #FF0080 becomes 65535,
                // 0 and 128 * 257 = 32896.
                v[i] = x * 257;
            }
        } else if (c.args.size() == 3) {
            for (int i = 0; i < 3; ++i)
                if (!ToInt(c.args[size_t(i)], &v[i]) || v[i] < 0 || v[i] > 65535) {
                    *why = "colour components lie between 0 and 65535";
                    return false;
                }
        } else {
            *why = "usage: pick-colour R G B | pick-colour #RRGGBB | pick-colour cancel";
            return false;
        }
        const char* names[3] = {"red", "green", "blue"};
        // Writes the numbers into the picker's fields as a user would, then confirms, so the
        // picker reads the colour from its own fields.
        for (int i = 0; i < 3; ++i)
            if (auto* f = AsKind<TextField>(w->findViewByName(names[i])))
                f->setText(std::to_string(v[i]));
        return clickCommand(w, FourCC("ok  "), why);
    }

    bool pickFont(const ScriptCommand& c, std::string* why)
    {
        Window* w = standIn(WindowKind::FontPanel, "font panel", why);
        if (!w)
            return false;
        if (c.args.size() == 1 && c.args[0] == "cancel")
            return clickCommand(w, FourCC("not!"), why);
        if (c.args.size() != 2) {
            *why = "usage: pick-font \"Family\" SIZE | pick-font cancel";
            return false;
        }
        char* end = nullptr;
        double size = std::strtod(c.args[1].c_str(), &end);
        // Put as "not within the range" so that NaN, which strtod accepts, is refused too: every
        // comparison with it is false.
        if (!end || *end || !(size > 0 && size <= 1000)) {
            *why = "a font size lies between 0 and 1000";
            return false;
        }
        if (auto* f = AsKind<TextField>(w->findViewByName("family")))
            f->setText(c.args[0]);
        if (auto* f = AsKind<TextField>(w->findViewByName("size")))
            f->setText(c.args[1]);
        return clickCommand(w, FourCC("ok  "), why);
    }

    bool savePNG(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 2, "save-png FILE [\"Window\" | CONTROL]", why))
            return false;
        // "-" means standard output and must not be joined to the base folder, which would turn it
        // into a file name.
        std::string file = c.args[0] == "-" ? c.args[0] : path(c.args[0]);
        int32_t st;
        std::string error;
        const std::vector<systemfolders::RunInput>& inputs = s_.host.inputs;
        if (c.args.size() == 2) {
            // A quoted name is tried as a window first and then as a control. Unquoted addresses
            // can only be controls.
            if (Window* w = c.quoted[1] ? Application::shared().findWindow(c.args[1]) : nullptr) {
                st = SaveWindowAsPNG(*w, file, 2.0, inputs, &error);
            } else {
                // No usable() test here: saving a picture operates nothing, so a disabled control
                // can be saved as well.
                View* v = control(c, 1, why);
                if (!v)
                    return false;
                st = SaveViewAsPNG(*v, file, 2.0, inputs, &error);
            }
        } else {
            Window* w = frontWindow();
            if (!w) {
                *why = "no window is open";
                return false;
            }
            // Pictures are written at two pixels per point. The run's input files go along so that
            // the writer can refuse to overwrite them.
            st = SaveWindowAsPNG(*w, file, 2.0, inputs, &error);
        }
        if (st)
            *why = error.empty() ? "cannot write \"" + file + "\" (status " + std::to_string(st) + ")" : error;
        return st == kNoErr;
    }

    // Reads a 32-bit code from 'CODE' or from a plain number. The length 6 is four characters and
    // two quotes, as ReadCode leaves them; a control address with ":number" is longer and fails.
    static bool CodeOrNumber(const std::string& s, uint32_t* out)
    {
        if (s.size() == 6 && s.front() == '\'' && s.back() == '\'')
            return ParseFourCC(s.substr(1, 4), out);
        int64_t v;
        if (!ToInt(s, &v) || v < 0 || v > UINT32_MAX)
            return false;
        *out = uint32_t(v);
        return true;
    }

    // Turns a value from the script into the bytes a program would store for that type. runDrop
    // uses it for the data it drops and expect-property for the bytes it compares. Numbers are
    // copied as they lie in memory, so an int32 of 1 is 01 00 00 00 on a little-endian machine.
    bool encodeValue(const std::string& type, const std::string& value, std::vector<uint8_t>* out, std::string* why)
    {
        int64_t v = 0;
        // Replaces the content of *out, so what was in it before does not matter.
        auto put = [out](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            out->assign(b, b + n);
        };
        if (type == "bool") {
            if (value != "true" && value != "false" && value != "yes" && value != "no") {
                *why = "a bool is true or false";
                return false;
            }
            uint8_t b = (value == "true" || value == "yes") ? 1 : 0;
            put(&b, 1);
        } else if (type == "int32" || type == "uint32" || type == "int16") {
            if (!ToInt(value, &v)) {
                *why = "\"" + value + "\" is not a whole number";
                return false;
            }
            if (type == "int16") {
                int16_t x = int16_t(v);
                put(&x, 2);
            } else if (type == "uint32") {
                uint32_t x = uint32_t(v);
                put(&x, 4);
            } else {
                int32_t x = int32_t(v);
                put(&x, 4);
            }
        } else if (type == "string") {
            out->assign(value.begin(), value.end());
        } else if (type == "utf16") {
            // Two bytes for each UTF-16 unit, in the machine's byte order and without a
            // terminating zero.
            std::u16string u = Utf8ToUtf16(value);
            put(u.data(), u.size() * 2);
        } else if (type == "hex") {
            if (value.size() % 2) {
                *why = "hex bytes come in pairs of digits";
                return false;
            }
            out->clear();
            for (size_t i = 0; i < value.size(); i += 2) {
                // Two digits make a byte: "0aFF" gives 0 * 16 + 10 = 10 and 15 * 16 + 15 = 255.
                // Both cases of letters are accepted.
                int hi = HexDigit(value[i]), lo = HexDigit(value[i + 1]);
                if (hi < 0 || lo < 0) {
                    *why = "\"" + value + "\" is not hexadecimal";
                    return false;
                }
                out->push_back(uint8_t(hi * 16 + lo));
            }
        } else if (type == "colour" || type == "color") {
            // Three 16-bit components, as a colour swatch holds them.
            uint16_t rgb[3];
            int64_t parts[3];
            // Finds the two commas; with fewer than two, b is npos and the value is refused before
            // any part is cut out. In "65535,0,32896" they are at 5 and 7. A third comma ends up
            // in the last part, where ToInt rejects it.
            size_t a = value.find(','), b = a == std::string::npos ? a : value.find(',', a + 1);
            if (b == std::string::npos || !ToInt(value.substr(0, a), &parts[0]) ||
                !ToInt(value.substr(a + 1, b - a - 1), &parts[1]) || !ToInt(value.substr(b + 1), &parts[2])) {
                *why = "a colour is R,G,B (0-65535 each)";
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                if (parts[i] < 0 || parts[i] > 65535) {
                    *why = "a colour is R,G,B (0-65535 each)";
                    return false;
                }
                rgb[i] = uint16_t(parts[i]);
            }
            // Six bytes: red, green and blue, each in the machine's byte order.
            put(rgb, sizeof rgb);
        } else {
            *why = "unknown property type '" + type + "' (bool, int16, int32, uint32, string, utf16, hex, colour)";
            return false;
        }
        return true;
    }

    static int HexDigit(char ch)
    {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    }

    // Serves expect-window and expect-no-window. When a wanted window is absent, the message lists
    // the visible ones to show what the script was really facing.
    bool expectWindow(const ScriptCommand& c, std::string* why)
    {
        const std::string& n = c.name;
        if (!needArgs(c, 1, 1, "expect-window \"Name\"", why))
            return false;
        Window* w = Application::shared().findWindow(c.args[0]);
        if (n == "expect-window" && !w) {
            std::string open;
            for (Window* x : Application::shared().windows())
                if (x->isVisible())
                    open += (open.empty() ? "\"" : ", \"") + x->name() + "\"";
            *why = "window \"" + c.args[0] + "\" is not open (open: " + (open.empty() ? "none" : open) + ")";
            return false;
        }
        if (n == "expect-no-window" && w) {
            *why = "window \"" + c.args[0] + "\" is open";
            return false;
        }
        return true;
    }

    bool expectBeep(const ScriptCommand& c, std::string* why)
    {
        const std::string& n = c.name;
        if (!needArgs(c, 0, 0, n.c_str(), why))
            return false;
        // Beeps are counted and not flagged, so only those since beginAction matter; earlier ones
        // are part of the baseline.
        bool beeped = Application::shared().beepCount() > s_.beepsAtAction;
        if (beeped != (n == "expect-beep")) {
            *why = beeped ? "the last action beeped" : "the last action did not beep";
            return false;
        }
        return true;
    }

    // Counts the events of one class and kind in the record of the last action. With COUNT the
    // number must match exactly; without it, one or more will do. Events from replies given inside
    // a modal window belong to the reply's action, since each reply clears the record.
    bool expectEvent(const ScriptCommand& c, std::string* why)
    {
        const std::string& n = c.name;
        if (!needArgs(c, 2, 3, "expect-event 'CLSS' KIND [COUNT]", why))
            return false;
        uint32_t cls, kind;
        if (!CodeOrNumber(c.args[0], &cls) || !CodeOrNumber(c.args[1], &kind)) {
            *why = "event class and kind are 'CODE' or numbers";
            return false;
        }
        int64_t count = int64_t(std::count(s_.events.begin(), s_.events.end(), std::make_pair(cls, kind)));
        std::string name = c.args[0] + " " + c.args[1];
        if (n == "expect-no-event") {
            if (count)
                *why = "event " + name + " was sent " + std::to_string(count) + " times by the last action";
            return count == 0;
        }
        if (c.args.size() == 3) {
            int64_t want;
            if (!ToInt(c.args[2], &want)) {
                *why = "the count is a number";
                return false;
            }
            if (count != want) {
                *why = "event " + name + " was sent " + std::to_string(count) + " times by the last action, not " +
                       c.args[2];
                return false;
            }
            return true;
        }
        if (!count)
            *why = "event " + name + " was not sent by the last action";
        return count > 0;
    }

    bool expectFocus(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 1, 1, "expect-focus CONTROL", why))
            return false;
        View* v = control(c, 0, why);
        if (!v)
            return false;
        // Focus is held per window, so the control is compared with the focus of its own window,
        // which need not be the front one.
        if (!v->window() || v->window()->focus() != v) {
            *why = "control " + Name(c, 0) + " does not have the keyboard focus";
            return false;
        }
        return true;
    }

    bool expectProperty(const ScriptCommand& c, std::string* why)
    {
        if (!needArgs(c, 4, 5, "expect-property CONTROL 'CRTR' 'TAG' TYPE VALUE | absent", why))
            return false;
        View* v = control(c, 0, why);
        uint32_t creator, tag;
        if (!v)
            return false;
        if (!CodeOrNumber(c.args[1], &creator) || !CodeOrNumber(c.args[2], &tag)) {
            *why = "creator and tag are 'CODE's";
            return false;
        }
        // Null means the control does not have the property, which differs from having it with no
        // bytes.
        const std::vector<uint8_t>* have = v->propertyBytes(creator, tag);
        if (c.args.size() == 4) {
            // With four arguments the last has to be the word absent; a type without a value is a
            // mistake in the script, not a check.
            if (c.args[3] != "absent") {
                *why = "expect-property CONTROL 'CRTR' 'TAG' TYPE VALUE | absent";
                return false;
            }
            if (have)
                *why = "control " + Name(c, 0) + " has property " + c.args[1] + " " + c.args[2];
            return !have;
        }
        std::vector<uint8_t> want;
        if (!encodeValue(c.args[3], c.args[4], &want, why))
            return false;
        if (!have) {
            *why = "control " + Name(c, 0) + " has no property " + c.args[1] + " " + c.args[2];
            return false;
        }
        // Compares length and bytes, so TYPE must be the one the program stored: an int16 of 1
        // does not equal an int32 of 1.
        if (*have != want) {
            *why = "property " + c.args[1] + " " + c.args[2] + " of " + Name(c, 0) + " is not " + c.args[4];
            return false;
        }
        return true;
    }

    // Handles the expectations with their own argument forms first, then those about one control:
    // the state checks that need no value, the text checks, and last the ones that compare a
    // number. It looks at the control without changing it.
    bool expect(const ScriptCommand& c, std::string* why)
    {
        const std::string& n = c.name;
        if (n == "expect-window" || n == "expect-no-window")
            return expectWindow(c, why);
        if (n == "expect-beep" || n == "expect-no-beep")
            return expectBeep(c, why);
        if (n == "expect-event" || n == "expect-no-event")
            return expectEvent(c, why);
        if (n == "expect-focus")
            return expectFocus(c, why);
        if (n == "expect-property")
            return expectProperty(c, why);
        if (!needArgs(c, 1, 2, (n + " CONTROL [VALUE]").c_str(), why))
            return false;
        View* v = control(c, 0, why);
        if (!v)
            return false;
        std::string name = Name(c, 0);
        // Fills in *why only on failure and passes the result through, so each check below fits in
        // one return.
        auto check = [&](bool ok, const std::string& failure) {
            if (!ok)
                *why = "control " + name + " " + failure;
            return ok;
        };
        if (n == "expect-enabled")
            return check(v->isEnabledInWindow(), "is disabled");
        if (n == "expect-disabled")
            return check(!v->isEnabledInWindow(), "is enabled");
        if (n == "expect-visible")
            return check(v->isVisibleInWindow(), "is hidden");
        if (n == "expect-hidden")
            return check(!v->isVisibleInWindow(), "is visible");
        // Checked means 1 and unchecked means 0, so a control with any other value fails both
        // tests and the message shows the value.
        if (n == "expect-checked")
            return check(v->value() == 1, "is not checked (value " + std::to_string(v->value()) + ")");
        if (n == "expect-unchecked")
            return check(v->value() == 0, "is checked (value " + std::to_string(v->value()) + ")");
        if (c.args.size() != 2) {
            *why = "usage: " + n + " CONTROL VALUE";
            return false;
        }
        if (n == "expect-text") {
            std::string shown = ShownText(v);
            // For a secret field the message leaves out both texts, so its content does not end up
            // in a log.
            if (auto* tf = AsKind<TextField>(v); tf && tf->isSecret())
                return check(shown == c.args[1], "does not match");
            return check(shown == c.args[1], "shows \"" + shown + "\", not \"" + c.args[1] + "\"");
        }
        if (n == "expect-title")
            return check(v->title() == c.args[1], "is titled \"" + v->title() + "\", not \"" + c.args[1] + "\"");
        if (n == "expect-item") {
            auto* mc = AsKind<MenuControl>(v);
            if (!mc)
                return check(false, "has no menu");
            // A pop-up knows its selected item; other menu controls are asked for the item at
            // their menu value. Either may be null, so `it` is tested before use.
            const MenuItem* it =
                mc->kind() == ViewKind::PopupButton ? mc->selectedItem() : mc->menu()->item(mc->menuValue());
            std::string shown = it ? (it->textKey.empty() ? it->text : it->textKey) : std::string();
            // The key, the shown text and the key's text in another language are all accepted, so
            // the check does not depend on the language the script was written in.
            return check(it &&
                             (it->textKey == c.args[1] || it->text == c.args[1] || KeyNamedBy(it->textKey, c.args[1])),
                         "shows item \"" + shown + "\", not \"" + c.args[1] + "\"");
        }
        int64_t want;
        if (!ToInt(c.args[1], &want)) {
            *why = n + " wants a whole number";
            return false;
        }
        if (n == "expect-value") {
            // A menu button keeps its choice in menuValue() and not in value().
            int64_t have = v->kind() == ViewKind::MenuButton ? AsKind<MenuControl>(v)->menuValue() : v->value();
            return check(have == want, "has value " + std::to_string(have) + ", not " + c.args[1]);
        }
        if (n == "expect-rows") {
            auto* list = AsKind<ListView>(v);
            if (!list)
                return check(false, "is not a list");
            return check(int64_t(list->itemCount()) == want,
                         "has " + std::to_string(list->itemCount()) + " rows, not " + c.args[1]);
        }
        if (n == "expect-selected") {
            auto* list = AsKind<ListView>(v);
            if (!list)
                return check(false, "is not a list");
            // The range has to be tested first: rows count from 1 here, and only a row from 1 to
            // itemCount() gives a valid index for itemAtRow.
            return check(want >= 1 && want <= int64_t(list->itemCount()) &&
                             list->isSelected(list->itemAtRow(size_t(want - 1))),
                         "does not have row " + c.args[1] + " selected");
        }
        *why = "unknown expectation '" + n + "'";
        return false;
    }

    State& s_;
};

} // namespace

ScriptedEventSource::ScriptedEventSource(std::vector<ScriptCommand> commands, ScriptHost host)
    : state_(std::make_unique<State>())
{
    state_->commands = std::move(commands);
    state_->host = std::move(host);
}

// Matters only when run() was left by an exception. The application would otherwise keep pointers
// to this object and to its State; after a normal run() has undone both itself.
ScriptedEventSource::~ScriptedEventSource()
{
    if (state_->running) {
        Application::shared().setEventSource(state_->previous);
        Application::shared().removeEventObserver(state_->observer);
    }
}

// Runs the script to its end or to the first failure. It installs this object as the event source,
// so modal windows opened on the way take their input from the script, and puts the previous
// source back afterwards.
ScriptResult ScriptedEventSource::run()
{
    Application& app = Application::shared();
    State& s = *state_;
    s.previous = app.setEventSource(this);
    s.running = true;
    // Records the events for expect-event. The lambda refers to the State, so it must be removed
    // before the State is destroyed. The limit keeps an action that sends events without end from
    // filling the memory.
    s.observer = app.addEventObserver([&s](EventTarget&, const Event& e) {
        if (s.events.size() < 1000000)
            s.events.emplace_back(e.eventClass(), e.kind());
    });
    Runner runner(s);
    // The position moves on before execute() is entered. If the command opens a modal window,
    // runNextEvent continues behind it, and this loop later resumes after the commands used there.
    while (!s.failed && s.next < s.commands.size())
        runner.execute(s.commands[s.next++]);
    app.removeEventObserver(s.observer);
    app.setEventSource(s.previous);
    // Cleared last, once observer and source are restored, so the destructor does not do it again.
    s.running = false;
    ScriptResult r;
    if (s.failed) {
        r.status = kScriptFailedStatus;
        r.line = s.failedLine;
        r.message = s.message;
    }
    return r;
}

// Sets the function that tells whether `word` is the text of `key` in some language. It holds for
// all scripts from then on; an empty function turns the matching by translation off.
void SetScriptKeyNames(std::function<bool(const std::string& key, const std::string& word)> names)
{
    KeyNames() = std::move(names);
}

// The nested half of run(): while a modal window waits inside a command, each call carries out one
// further command of the script. kModalAbandonedErr tells the window to give up, which lets the
// command that opened it return.
int32_t ScriptedEventSource::runNextEvent(Window& modalWindow)
{
    State& s = *state_;
    // A script that has failed sends no more input, so every modal window still open is abandoned
    // in turn.
    if (s.failed)
        return kModalAbandonedErr;
    // No command is left that could close the window, and waiting on would hang. The last command
    // started is blamed, and the message names the window that stayed open.
    if (s.next >= s.commands.size()) {
        s.failed = true;
        s.failedLine = s.lastLine;
        s.message = "line " + std::to_string(s.lastLine) + ": the script ended while the " +
                    WindowKindName(modalWindow.kind()) + " \"" +
                    (modalWindow.title().empty() ? modalWindow.name() : modalWindow.title()) + "\" was still open";
        return kModalAbandonedErr;
    }
    Runner runner(s);
    runner.execute(s.commands[s.next++]);
    return s.failed ? kModalAbandonedErr : kNoErr;
}

void ScriptedEventSource::windowShown(Window&) {}
void ScriptedEventSource::windowHidden(Window&) {}
void ScriptedEventSource::beeped() {}

// Parses and runs a script given as text. A syntax error is reported in the same form as a failed
// command, with nothing carried out.
ScriptResult RunScript(const std::string& text, const ScriptHost& host)
{
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!ParseScript(text, &commands, &error)) {
        ScriptResult r;
        r.status = kScriptFailedStatus;
        r.line = std::atoi(error.c_str() + 5);
        r.message = error;
        return r;
    }
    ScriptedEventSource source(std::move(commands), host);
    return source.run();
}

ScriptResult RunScriptFile(const std::string& path, const ScriptHost& host)
{
    std::string text;
    // Only a regular file, read without blocking (a FIFO is refused, not
    // waited on) and no larger than any script a person writes.
    const int32_t status = systemfolders::ReadWholeFile(path, text, /*followLinks=*/true, kMaxScriptBytes);
    if (status != 0) {
        ScriptResult r;
        r.status = kScriptFailedStatus;
        // The status is a negated errno value, hence strerror(-status). The two refusals the
        // reader makes itself are put in words. The shift by 20 turns bytes into megabytes.
        r.message = "cannot read the script \"" + path + "\": " +
                    (status == -EINVAL  ? std::string("not a regular file")
                     : status == -EFBIG ? "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB"
                                        : std::string(std::strerror(-status)));
        return r;
    }
    // Works on a copy, since the caller's host is const and the additions below concern this
    // script alone.
    ScriptHost h = host;
    // Makes the script itself an input, so that save-png cannot overwrite the file it was read
    // from.
    h.inputs.push_back({path, "the script"});
    // Relative paths in the script count from the folder it lies in, unless the caller chose
    // another. For a bare "test.txt" the parent path is empty, and such paths then stay relative
    // to the working directory.
    if (h.baseFolder.empty())
        h.baseFolder = std::filesystem::path(path).parent_path().string();
    return RunScript(text, h);
}

} // namespace toolkit

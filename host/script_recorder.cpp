/*
 * Turns the user actions the toolkit reports into lines of a replayable script. An action passes
 * through willAct, which writes its line or gathers typed text, and then didAct, which drops the
 * line of a refused action and rewrites the file. The two calls must come in pairs, nested when an
 * action opens a dialog, because running_ is a stack with one entry per unfinished action. Views
 * are named by ScriptAddressOf, which keeps an address after the script's own lookup has led back
 * to the same view. Typed text waits in typing_ until endTyping turns it into a line.
 */
#include "host/script_recorder.h"

#include <cstdio>

#include "platform/system/folders.h"
#include "platform/system/utf.h"
#include "platform/toolkit/toolkit.h"

namespace host {

namespace {

using toolkit::UserAction;
using toolkit::View;
using toolkit::ViewKind;
using toolkit::Window;
using toolkit::WindowKind;

// Takes the code's bytes from the highest down, so 0x4F537464 becomes 'OStd' with its quotes. A
// byte that is not printable ASCII, or is a quote or backslash, gives an empty word, and
// ScriptAddressOf then offers no number address.
std::string FourCCWord(toolkit::FourCharCode code)
{
    std::string out = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < 32 || c > 126 || c == '\'' || c == '\\')
            return {};
        out += c;
    }
    return out + "'";
}

// Shift-tab is tested first because any other modifier ends the search with an empty word, which
// lineFor turns into a "not recorded" note. Named keys come before printable ones, so the space
// bar is written as space and not as a quoted blank.
std::string KeyWord(char16_t key, uint32_t modifiers)
{
    if (key == toolkit::kKeyTab && modifiers == toolkit::kModifierShift)
        return "shift-tab";
    if (modifiers != 0)
        return {};
    static const std::pair<char16_t, const char*> kNames[] = {{toolkit::kKeyReturn, "return"},
                                                              {toolkit::kKeyEnter, "enter"},
                                                              {toolkit::kKeyTab, "tab"},
                                                              {toolkit::kKeyEscape, "escape"},
                                                              {toolkit::kKeyBackspace, "backspace"},
                                                              {toolkit::kKeyDelete, "delete"},
                                                              {toolkit::kKeyLeftArrow, "left"},
                                                              {toolkit::kKeyRightArrow, "right"},
                                                              {toolkit::kKeyUpArrow, "up"},
                                                              {toolkit::kKeyDownArrow, "down"},
                                                              {toolkit::kKeyHome, "home"},
                                                              {toolkit::kKeyEnd, "end"},
                                                              {u' ', "space"}};
    for (const auto& [code, name] : kNames)
        if (code == key)
            return name;
    // Half of a surrogate pair is no character by itself and has no UTF-8 form, so it gets no
    // word.
    if (key >= 32 && !utf::IsHighSurrogate(key) && !utf::IsLowSurrogate(key))
        return ScriptQuote(toolkit::Utf16ToUtf8(std::u16string(1, key)));
    return {};
}

// Passwords and secret fields, and every control the layout marks private
// (control property 'OPDE' 'Opvt': fax numbers, dialing prefixes, card
// numbers): what is typed there stays out of the recording.
bool IsSecretField(View* v)
{
    if (!v || !toolkit::IsLiveView(v))
        return false;
    auto* field = toolkit::AsKind<toolkit::TextField>(v);
    bool isPrivate = false;
    return (field && field->isSecret()) || (v->getPropertyValue<bool>(toolkit::FourCC("OPDE"), toolkit::FourCC("Opvt"),
                                                                      &isPrivate) == toolkit::kNoErr &&
                                            isPrivate);
}

// Reads a field of a standard dialog by its view name. Without a window, or when the view is not a
// text field, the result is an empty string.
std::string FieldText(Window* w, const char* name)
{
    View* v = w ? w->findViewByName(name) : nullptr;
    auto* f = toolkit::AsKind<toolkit::TextField>(v);
    return f ? f->text() : std::string();
}

// A menu item as the script's choose finds it: its key or text when that
// names it, else its position.
std::string ItemWord(toolkit::Menu* menu, uint16_t index)
{
    const toolkit::MenuItem* item = menu ? menu->item(index) : nullptr;
    if (!item)
        return "item " + std::to_string(index);
    const std::string& word = item->textKey.empty() ? item->text : item->textKey;
    // The word is looked up again because two items may share a text: if the lookup leads to
    // another item, the position is written instead, as in "item 5". A lone ">" is refused since
    // it separates the menu levels in a choose line.
    if (!word.empty() && word != ">" && menu->findItemByKeyOrText(word) == index)
        return ScriptQuote(word);
    return "item " + std::to_string(index);
}

} // namespace

std::string ScriptQuote(const std::string& text)
{
    std::string out = "\"";
    // Bytes are taken as unsigned so that those of UTF-8 sequences, 0x80 and above, do not count
    // as negative and fall under the control character test; they are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 32) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\u%04X", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Collects the possible addresses in order of preference: the name, the signature with its number,
// then the title key, label key and title as quoted text. The first one that FindControlForScript
// resolves to this very view wins, so a name or title shared with an earlier control is passed
// over. A view that is null or no longer live has no address.
std::string ScriptAddressOf(View* view)
{
    if (!view || !toolkit::IsLiveView(view))
        return {};
    std::vector<std::pair<std::string, bool>> candidates;
    if (!view->name().empty())
        candidates.emplace_back("@" + view->name(), false);
    if (view->viewID().signature != 0) {
        if (std::string sign = FourCCWord(view->viewID().signature); !sign.empty())
            candidates.emplace_back(sign + ":" + std::to_string(view->viewID().id), false);
    }
    for (const std::string* text : {&view->titleKey(), &view->labelKey(), &view->title()})
        if (!text->empty())
            candidates.emplace_back(*text, true);
    for (const auto& [address, quoted] : candidates) {
        std::string why;
        if (toolkit::FindControlForScript(address, quoted, &why) == view)
            return quoted ? ScriptQuote(address) : address;
    }
    return {};
}

ScriptRecorder::ScriptRecorder(std::string path) : path_(std::move(path))
{
    lines_.push_back("# Recorded by ondak-print-dialog --record-script; replay with --script.");
}

// Unregisters only if this object is the installed observer. text() makes a temporary copy of the
// recorder, and without the comparison the end of that copy would switch the recording off.
ScriptRecorder::~ScriptRecorder()
{
    if (toolkit::CurrentUserActionObserver() == this)
        toolkit::SetUserActionObserver(nullptr);
}

// Runs before the action is carried out, so the fields of a chooser or picker still hold what the
// user is about to accept. An empty result with an empty note means that nothing is written for
// the action; with a note, the note becomes a comment line in the script.
std::string ScriptRecorder::lineFor(const UserAction& a, std::string* note)
{
    View* v = a.view;
    Window* w = a.window;
    const std::string address = ScriptAddressOf(v);
    // Answers whether the control has an address and, when it has none, leaves the reason in the
    // note. Cases that can do without an address, such as alert buttons and keys, do not call it.
    auto need = [&](const char* what) {
        if (address.empty())
            *note = std::string("# not recorded: ") + what + " on a control that has no name, number or title";
        return !address.empty();
    };
    switch (a.kind) {
    case UserAction::Kind::Click: {
        // The standard dialogs are answered, not clicked.
        const WindowKind kind = w ? w->kind() : WindowKind::Document;
        const bool isDefault = w && v == w->defaultButton();
        const bool isCancel = w && v == w->cancelButton();
        if (kind == WindowKind::Alert && v && v->kind() == ViewKind::PushButton)
            return "answer " + ScriptQuote(v->titleKey().empty() ? v->title() : v->titleKey());
        if (kind == WindowKind::FileChooser && (isDefault || isCancel))
            return isCancel ? "choose-file cancel" : "choose-file " + ScriptQuote(FieldText(w, "path"));
        if (kind == WindowKind::ColorPicker && (isDefault || isCancel))
            return isCancel ? "pick-colour cancel"
                            : "pick-colour " + FieldText(w, "red") + " " + FieldText(w, "green") + " " +
                                  FieldText(w, "blue");
        if (kind == WindowKind::FontPanel && (isDefault || isCancel))
            return isCancel ? "pick-font cancel"
                            : "pick-font " + ScriptQuote(FieldText(w, "family")) + " " + FieldText(w, "size");
        if (!need("a click"))
            return {};
        if (v->kind() == ViewKind::LittleArrows)
            return "arrow " + address + (a.part == toolkit::kPartDownButton ? " down" : " up");
        return "click " + address;
    }
    case UserAction::Kind::ChooseMenuItem: {
        if (!need("a menu choice"))
            return {};
        if (auto* combo = toolkit::AsKind<toolkit::ComboBox>(v)) {
            // Menu positions count from 1 and the combo box's texts from 0, so position 3 reads
            // itemText(2). An empty path counts as position 0 and records nothing.
            const uint16_t item = a.path.empty() ? 0 : a.path[0];
            if (item >= 1 && item <= combo->itemCount())
                return "choose " + address + " " + ScriptQuote(combo->itemText(item - 1));
            return {};
        }
        auto* control = toolkit::AsKind<toolkit::MenuControl>(v);
        toolkit::Menu* menu = control ? control->menu() : nullptr;
        std::string line = "choose " + address;
        // Follows the path down through the submenus, one word per level, giving for example:
        // choose @paper "Other" > item 2. Once a level has no menu to look in, ItemWord falls back
        // to positions.
        for (size_t i = 0; i < a.path.size(); ++i) {
            line += (i ? " > " : " ") + ItemWord(menu, a.path[i]);
            const toolkit::MenuItem* item = menu ? menu->item(a.path[i]) : nullptr;
            menu = item ? item->submenu.get() : nullptr;
        }
        return line;
    }
    case UserAction::Kind::PressKey: {
        const std::string key = KeyWord(a.key, a.modifiers);
        if (key.empty()) {
            *note = "# not recorded: a key with modifiers the script language has no name for";
            return {};
        }
        // The address is optional here: a key pressed where no control can be named is written
        // without a target.
        return "key " + key + (address.empty() ? "" : " " + address);
    }
    case UserAction::Kind::Focus:
        return need("a focus change") ? "focus " + address : std::string();
    case UserAction::Kind::SelectListRows:
        if (!need("a list selection"))
            return {};
        // The select line holds one row, so an empty or multiple selection leaves a note with the
        // row count. Rows count from 0 in the action and from 1 in the script: row 0 is written as
        // 1.
        if (a.rows.size() != 1) {
            *note = "# not recorded: a selection of " + std::to_string(a.rows.size()) + " rows of " + address;
            return {};
        }
        return "select " + address + " " + std::to_string(a.rows[0] + 1);
    case UserAction::Kind::DoubleClickListRow:
        return need("a double click") && !a.rows.empty()
                   ? "double-click " + address + " " + std::to_string(a.rows[0] + 1)
                   : std::string();
    case UserAction::Kind::SelectTab:
        return need("a tab choice") ? "tab " + address + " " + std::to_string(a.value) : std::string();
    case UserAction::Kind::MoveSlider:
        return need("a slider move") ? "slide " + address + " " + std::to_string(a.value) : std::string();
    case UserAction::Kind::SetTime: {
        if (!need("a time"))
            return {};
        char time[32];
        snprintf(time, sizeof time, "%02d:%02d:%02d", a.time.hour, a.time.minute, a.time.second);
        return "set-time " + address + " " + time;
    }
    case UserAction::Kind::CloseWindow:
        return w ? "close " + ScriptQuote(w->name()) : std::string();
    case UserAction::Kind::TypeText:
        break; // gathered in willAct
    }
    return {};
}

// Remembers the selection in the focused text field of each window. Called at the end of each
// action, it is the baseline that selectionLineFor compares with before the next one.
void ScriptRecorder::noteSelections()
{
    for (Window* w : toolkit::Application::shared().windows())
        if (auto* field = toolkit::AsKind<toolkit::TextField>(w->focus()))
            selections_[field] = {field->selectionStart(), field->selectionEnd()};
}

// Writes a select-text line when the field's selection differs from the remembered one, or when
// none is remembered. If the last action left 0 to 5 selected and the caret now stands at 3, the
// line ends in "3 3". While typing simply continues, the selections agree and the run of text is
// not broken up.
void ScriptRecorder::selectionLineFor(View* view)
{
    auto* field = toolkit::AsKind<toolkit::TextField>(view);
    if (!field)
        return;
    const std::pair<size_t, size_t> now{field->selectionStart(), field->selectionEnd()};
    auto known = selections_.find(field);
    if (known != selections_.end() && known->second == now)
        return;
    const std::string address = ScriptAddressOf(field);
    if (address.empty())
        return;
    // Text gathered so far was typed before the caret moved, so its line has to come first.
    endTyping();
    lines_.push_back("select-text " + address + " " + std::to_string(now.first) + " " + std::to_string(now.second));
    selections_[field] = now;
}

void ScriptRecorder::willAct(const UserAction& action)
{
    // Only an outermost action is checked: with others still running, a changed selection may be
    // their doing and not the user's.
    if ((action.kind == UserAction::Kind::TypeText || action.kind == UserAction::Kind::PressKey) && running_.empty())
        selectionLineFor(action.view);
    if (action.kind == UserAction::Kind::TypeText) {
        const std::string address = ScriptAddressOf(action.view);
        const bool secret = IsSecretField(action.view);
        // Text for the same address and of the same secrecy joins the current run, so typing "1"
        // and then "2" gives one line with "12". A change in either closes the run and starts
        // another.
        if (typing_.active && typing_.address == address && typing_.secret == secret) {
            typing_.text += action.text;
        } else {
            endTyping();
            typing_ = Typing{address, action.text, secret, true};
        }
        // Typing has no line of its own yet, but an entry is pushed all the same, since didAct
        // pops one for each action.
        running_.push_back(-1);
        return;
    }
    std::string note;
    std::string line = lineFor(action, &note);
    if (line.empty())
        line = note;
    // An action that leaves no trace does not end the typing either, so text on both sides of it
    // can still become one line.
    if (line.empty()) {
        running_.push_back(-1);
        return;
    }
    endTyping();
    lines_.push_back(line);
    running_.push_back(static_cast<long>(lines_.size()) - 1);
}

// Turns the gathered text into a line and marks the run as ended, so a second call does nothing.
// For a secret field the text is left out and a numbered placeholder is written, ONDAK_SECRET_1
// for the first.
void ScriptRecorder::endTyping()
{
    if (!typing_.active)
        return;
    typing_.active = false;
    const std::string target = typing_.address.empty() ? "" : typing_.address + " ";
    if (typing_.secret) {
        // The text stays out of the file: the replay asks for it.
        ++secrets_;
        lines_.push_back("type-secret " + target + "ONDAK_SECRET_" + std::to_string(secrets_));
    } else {
        lines_.push_back("type " + target + ScriptQuote(toolkit::Utf16ToUtf8(typing_.text)));
    }
}

void ScriptRecorder::didAct(const UserAction&, int32_t status)
{
    const long line = running_.empty() ? -1 : running_.back();
    if (!running_.empty())
        running_.pop_back();
    // Refused: nothing happened, and a replay would fail on the line.
    if (status != toolkit::kNoErr && line >= 0 && line == static_cast<long>(lines_.size()) - 1 && !typing_.active)
        lines_.pop_back();
    noteSelections();
    std::string error;
    // The file is rewritten after each action, so a lasting write error would repeat each time; it
    // is reported once.
    if (write(&error) != 0 && !reportedWriteError_) {
        reportedWriteError_ = true;
        fprintf(stderr, "ondak-print-dialog: --record-script: %s\n", error.c_str());
    }
}

std::string ScriptRecorder::text() const
{
    // The typing is closed on a copy, so the script includes it while the recorder itself keeps
    // gathering into the same run. The secret counter also advances only in the copy, and the
    // placeholder keeps its number when the line is finally written.
    ScriptRecorder copy(*this);
    copy.path_.clear();
    copy.endTyping();
    std::string out;
    for (const std::string& line : copy.lines_)
        out += line + "\n";
    return out;
}

int ScriptRecorder::write(std::string* error)
{
    // Mode 0600 keeps the recording readable and writable by its owner alone. Whatever failure
    // code comes back is reduced to 1.
    return systemfolders::WriteOutputFile(path_, text(), 0600, error) == 0 ? 0 : 1;
}

} // namespace host

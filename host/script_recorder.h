#pragma once

// Writes what a person does in the window as a script (the language of
// --script), so the session can be replayed without a screen. Every user
// action the presenter carries out becomes one line; typing into one field
// is kept as one line. What is typed into a password or secret field is
// never written: the line is "type-secret CONTROL ONDAK_SECRET_N", and the
// replay takes the text from that environment variable or asks for it.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/user_actions.h"

namespace host {

class ScriptRecorder final : public toolkit::UserActionObserver {
public:
    /// Records into `path` (written again after every action, readable by
    /// its owner only). Install with toolkit::SetUserActionObserver.
    explicit ScriptRecorder(std::string path);
    ~ScriptRecorder() override;

    void willAct(const toolkit::UserAction& action) override;
    void didAct(const toolkit::UserAction& action, int32_t status) override;

    /// Writes the file now. 0, or non-zero with `error`.
    int write(std::string* error);
    /// The script so far (the lines and the typing being gathered).
    std::string text() const;
    /// How many secret placeholders were written.
    int secretCount() const { return secrets_; }

private:
    struct Typing {
        std::string address;
        std::u16string text;
        bool secret = false;
        bool active = false;
    };
    /// The line `action` stands for; empty with a reason comment in `note`
    /// when it cannot be written as a script line.
    std::string lineFor(const toolkit::UserAction& action, std::string* note);
    void endTyping();

    std::string path_;
    std::vector<std::string> lines_;
    Typing typing_;
    /// Per running action: the index of its line, or -1 (typing, nothing).
    /// Lines are written as the action starts, so that what the user does
    /// in a dialog it opens comes after it.
    std::vector<long> running_;
    /// The selection each focused field had after the last action: the
    /// presenter moves the caret itself before it types, and a replay must
    /// type at the same place.
    std::map<const toolkit::View*, std::pair<size_t, size_t>> selections_;
    void noteSelections();
    void selectionLineFor(toolkit::View* field);
    int secrets_ = 0;
    bool reportedWriteError_ = false;
};

/// How a script names `view` so that toolkit::FindControlForScript finds it
/// again: `@name`, `'SIGN':number`, or its title's key or text in quotes.
/// Empty when none of them finds this view.
std::string ScriptAddressOf(toolkit::View* view);

/// `text` as a double-quoted script word.
std::string ScriptQuote(const std::string& text);

} // namespace host

#pragma once

// Scripted runs: a line-oriented language (SCRIPTS.md) that acts as a user.
// The interpreter is an event source: while a dialog runs modally it carries
// out the next line; lines it does not own go to the host.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/system/output_file.h"
#include "platform/toolkit/application.h"

namespace toolkit {

class View;

/// One parsed script line.
struct ScriptCommand {
    int32_t line = 0; ///< 1-based line number
    std::string name; ///< the first word ("click", "print-tickets")
    std::vector<std::string> args;
    std::vector<bool> quoted; ///< per argument: written in double quotes
    std::string text;         ///< the whole line as written
};

/// The exit status of a run that failed on a line.
constexpr int32_t kScriptFailedStatus = 2;
/// A host answers this for a command it does not know either.
constexpr int32_t kScriptUnknownCommand = -30700;

/// What the host gives the interpreter.
struct ScriptHost {
    /// Carries out a command the interpreter does not own ("print-tickets",
    /// "panel", "ok", ...). 0 when done; kScriptUnknownCommand when unknown;
    /// any other status fails the line, with `message` saying why.
    std::function<int32_t(const ScriptCommand& command, std::string* message)> command;
    /// Folder that relative file names of the script (save-png, choose-file)
    /// are taken from; empty: the current folder.
    std::string baseFolder;
    /// The run's input files, which save-png never writes over (the script
    /// file itself is added by RunScriptFile).
    std::vector<systemfolders::RunInput> inputs;
};

struct ScriptResult {
    int32_t status = 0;  ///< 0 when every line was carried out, kScriptFailedStatus otherwise
    int32_t line = 0;    ///< the failing line (0 when none)
    std::string message; ///< why it failed ("line 12: no control "Job Type" ...")
};

/// Limits of a script: a file larger or a line longer is refused ("line N:"
/// for the line).
inline constexpr size_t kMaxScriptBytes = size_t(16) << 20;
inline constexpr size_t kMaxScriptLineBytes = size_t(64) * 1024;

/// Lets a script name a control, an item or a button by the text its
/// localization key has in another language (the host answers whether
/// `word` is such a text of `key`), so that a script written against one
/// language runs unchanged in every other. Tried after keys and shown texts.
ONDAK_PLATFORM_API void SetScriptKeyNames(std::function<bool(const std::string& key, const std::string& word)> names);

/// Parses a script without running it (for checks and fuzzing). False with
/// "line N: why" in `error` for a line that cannot be read (an unterminated
/// string, a bad code).
ONDAK_PLATFORM_API bool ParseScript(const std::string& text, std::vector<ScriptCommand>* out, std::string* error);

/// The scripted event source. Runs the lines in order; a modal loop entered
/// by a line pulls the next lines from the same script.
class ONDAK_PLATFORM_API ScriptedEventSource final : public EventSource {
public:
    ScriptedEventSource(std::vector<ScriptCommand> commands, ScriptHost host);
    ~ScriptedEventSource() override;

    /// Runs every line (installing itself as the application's event source
    /// for the duration). A run that ends with a modal window still open
    /// fails on the last line.
    ScriptResult run();

    int32_t runNextEvent(Window& modalWindow) override;
    void windowShown(Window& window) override;
    void windowHidden(Window& window) override;
    void beeped() override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

/// Parses and runs script text.
ONDAK_PLATFORM_API ScriptResult RunScript(const std::string& text, const ScriptHost& host);
/// Reads and runs the file at `path`; a file that cannot be read fails with
/// line 0.
ONDAK_PLATFORM_API ScriptResult RunScriptFile(const std::string& path, const ScriptHost& host);

/// How scripts find a control: `"Key"` (the localization key of its title or
/// label, or its text), `@name` (its layout name) or `'SIGN':number`. Looks
/// in the innermost modal window, or in every visible window front to back
/// when none runs modally. Null with the reason in `why`.
ONDAK_PLATFORM_API View* FindControlForScript(const std::string& address, bool quoted, std::string* why);

} // namespace toolkit

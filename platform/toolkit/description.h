#pragma once

// Interface descriptions: declarative files (format in FORMAT.md) holding
// named windows and their view trees. A bundle keeps each description as
// Resources/<Name>.layout (or in a language folder); the system loads them
// by name and then makes windows by window name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/window.h"

namespace bundle {
class Bundle;
}

namespace toolkit {

/// Turns a key of the description into its text as a string table writes
/// it, mnemonic marker included ("_Print"; see platform/bundle/mnemonic.h).
/// Empty function: texts are shown as written, with no mnemonic.
using Localizer = std::function<std::string(const std::string& key)>;

class ONDAK_PLATFORM_API InterfaceDescription {
public:
    ~InterfaceDescription();

    /// Parses description text. `fileName` names it in errors. On failure
    /// returns kDescriptionErr and puts "file:line:column: what" in `error`.
    static int32_t parse(std::string_view text, const std::string& fileName, std::unique_ptr<InterfaceDescription>* out,
                         std::string* error);
    /// Reads and parses the file at `path` (at most 4 MiB); a file that still
    /// holds the text this process last parsed from it is not parsed again.
    static int32_t loadFile(const std::string& path, std::unique_ptr<InterfaceDescription>* out, std::string* error);
    /// Finds "<name>.layout" among `bundle`'s resources and loads it; texts
    /// are localized through the bundle's "Localizable" table (the key itself
    /// when the table lacks it). kFileNotFoundErr when there is no such file.
    static int32_t load(const bundle::Bundle& bundle, const std::string& name,
                        std::unique_ptr<InterfaceDescription>* out, std::string* error);

    const std::string& fileName() const;
    /// Names of the windows in file order.
    std::vector<std::string> windowNames() const;
    /// How texts are localized when windows are made.
    void setLocalizer(Localizer localizer);

    /// Makes a new, hidden window from the description of `windowName`;
    /// owned by the caller. kWindowNotFoundErr when there is none.
    int32_t createWindow(const std::string& windowName, std::unique_ptr<Window>* out) const;

    // The parsed form (internal).
    struct Node;
    struct WindowNode;
    struct Impl;

private:
    InterfaceDescription();
    // A description of `fileName` over parsed windows (shared, never changed).
    static std::unique_ptr<InterfaceDescription>
    MakeDescription(const std::string& fileName, std::shared_ptr<const std::vector<WindowNode>> windows);
    std::unique_ptr<Impl> impl_;
};

/// Load a description from a bundle and make one window of it, in one step
/// (what most dialogs do). `error` (optional) gets the reason on failure.
ONDAK_PLATFORM_API int32_t CreateWindowFromDescription(const bundle::Bundle& bundle, const std::string& description,
                                                       const std::string& windowName, std::unique_ptr<Window>* out,
                                                       std::string* error = nullptr);

} // namespace toolkit

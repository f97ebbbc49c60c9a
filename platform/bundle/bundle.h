#pragma once

// Plug-in bundles: NAME.plugin/Contents/{Info.plist, Linux/<executable>,
// Resources/<Language>.lproj/...}. A bundle opened once stays open for the
// life of the process (as the platform keeps loaded bundles), so borrowed
// Bundle pointers stay valid.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/plist/plist.h"
#include "platform/system/export.h"

namespace bundle {

class ONDAK_PLATFORM_API Bundle {
public:
    /// Opens (or returns the already opened) bundle at `path` (the .plugin
    /// directory). Null with a message in `error` when the directory or its
    /// Info.plist is missing or unreadable. Borrowed: the bundle stays open.
    static Bundle* open(const std::string& path, std::string* error = nullptr);
    /// An opened bundle by its "CFBundleIdentifier", or null. Borrowed.
    static Bundle* findByIdentifier(const std::string& identifier);
    /// The opened bundle whose shared object contains `address` (a function
    /// or variable of the plug-in), or null. Borrowed.
    static Bundle* containingAddress(const void* address);

    const std::string& path() const { return path_; }
    std::string resourcesPath() const { return path_ + "/Contents/Resources"; }
    std::string executablePath() const;
    /// Borrowed; the parsed Info.plist.
    plist::Dictionary* infoDictionary() const { return info_.get(); }
    /// Info.plist string value, empty when absent.
    std::string infoString(const std::string& key) const;
    std::string identifier() const { return infoString("CFBundleIdentifier"); }
    std::string shortVersion() const { return infoString("CFBundleShortVersionString"); }
    std::string version() const { return infoString("CFBundleVersion"); }
    std::string helpBookName() const { return infoString("CFBundleHelpBookName"); }

    /// The localized text for `key` in table `table` (file `table`.strings in
    /// the preferred language folder, then "English.lproj", then the
    /// Resources folder). `fallback` when the key is absent.
    std::string localizedString(const std::string& key, const std::string& fallback,
                                const std::string& table = "Localizable") const;
    /// Full path of resource `name`.`type` (type may be empty when the name
    /// carries its extension) in `subdir`, looked up in the language folders
    /// first, then the Resources folder. Empty when not found.
    std::string resourcePath(const std::string& name, const std::string& type, const std::string& subdir = {}) const;

    /// Loads the shared object on first use. Null when there is none.
    void* loadedHandle(std::string* error = nullptr);
    /// Address of the exported symbol `name`, or null.
    void* symbol(const std::string& name, std::string* error = nullptr);

private:
    Bundle() = default;
    std::string path_;
    plist::Ref<plist::Dictionary> info_;
    void* handle_ = nullptr;
    mutable std::mutex tablesLock_;
    mutable std::map<std::string, plist::Ref<plist::Dictionary>> tables_;
};

/// The user's preferred localization folder name ("English" by default; the
/// host may set another from the environment's language).
ONDAK_PLATFORM_API std::string PreferredLocalization();
ONDAK_PLATFORM_API void SetPreferredLocalization(const std::string& name);

} // namespace bundle

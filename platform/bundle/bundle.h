#pragma once

// Plug-in bundles: NAME.plugin/Contents/{Info.plist, Linux/<executable>,
// Resources/<Language>.lproj/...}. A bundle opened once stays open for the
// life of the process (as the platform keeps loaded bundles), so borrowed
// Bundle pointers stay valid.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

    /// The language folder this bundle shows its texts from: the first of
    /// PreferredLocalizations() that the bundle has a "<name>.lproj" folder
    /// for, else "English".
    std::string localization() const;
    /// The localized text for `key` in table `table`, looked up key by key:
    /// `table`.strings of localization(), then of "English.lproj", then of
    /// the Resources folder. `fallback` when none of them has the key. A
    /// title's mnemonic marker is removed (StripMnemonic).
    std::string localizedString(const std::string& key, const std::string& fallback,
                                const std::string& table = "Localizable") const;
    /// The same lookup with the mnemonic marker kept ("_Print"), for titles
    /// of controls (ParseMnemonic takes it apart). `fallback` is returned as
    /// given.
    std::string localizedTitle(const std::string& key, const std::string& fallback,
                               const std::string& table = "Localizable") const;
    /// localizedTitle with `localization` in place of the preferred one.
    std::string localizedTitleIn(const std::string& localization, const std::string& key, const std::string& fallback,
                                 const std::string& table = "Localizable") const;
    /// The same lookup with `localization` in place of the preferred one
    /// (the text a script written in that language names).
    std::string localizedStringIn(const std::string& localization, const std::string& key, const std::string& fallback,
                                  const std::string& table = "Localizable") const;
    /// The names of the string tables of a language folder ("Localizable",
    /// "LANFax"), sorted.
    std::vector<std::string> tableNames(const std::string& localization) const;
    /// The keys whose text in the bundle's localization is `text` (as
    /// localizedString gives it, or as a control shows it with its mnemonic
    /// letter), in key order; empty when no key has it.
    std::vector<std::string> keysForLocalizedText(const std::string& text,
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
    // The parsed table of one language folder ("" for the Resources folder
    // itself); empty when the file is absent or unreadable. Never null.
    plist::Ref<plist::Dictionary> table(const std::string& localization, const std::string& name) const;
    // The table's text as written (with its marker); null when no table has it.
    std::optional<std::string> markedString(const std::string& localization, const std::string& key,
                                            const std::string& name) const;
    std::string path_;
    plist::Ref<plist::Dictionary> info_;
    void* handle_ = nullptr;
    mutable std::mutex tablesLock_;
    mutable std::map<std::string, plist::Ref<plist::Dictionary>> tables_;
    // The names of the bundle's language folders ("French" for
    // French.lproj), listed once: every text looked up asks for them.
    mutable std::optional<std::set<std::string>> languageFolders_;
};

/// The user's languages as localization folder names to try, best first
/// ("French", "fr_CA", "fr" for fr_CA.UTF-8). Unless a name was set with
/// SetPreferredLocalization, they come from the environment as the C library
/// reads the message locale: the first set of LC_ALL, LC_MESSAGES and LANG,
/// followed by the entries of LANGUAGE (a colon-separated list). "C" or
/// "POSIX" there means English only. Never empty.
ONDAK_PLATFORM_API std::vector<std::string> PreferredLocalizations();
/// The first of PreferredLocalizations().
ONDAK_PLATFORM_API std::string PreferredLocalization();
/// Makes `name` the only preferred localization (tests, a host option);
/// empty goes back to the environment's.
ONDAK_PLATFORM_API void SetPreferredLocalization(const std::string& name);
/// The folder names to try for one locale or language name ("de_AT.UTF-8":
/// "German", "de_AT", "de"); empty for "C", "POSIX" or an empty name.
ONDAK_PLATFORM_API std::vector<std::string> LocalizationsForLocale(const std::string& locale);

} // namespace bundle

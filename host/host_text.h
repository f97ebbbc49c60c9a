#pragma once

// The host's own texts (its window, buttons and alerts) in the user's
// language. The tables are resources/host/<Language>.lproj/Localizable.strings,
// built into the program.

#include <initializer_list>
#include <string>
#include <vector>

namespace bundle {
class Bundle;
}

namespace host {

struct EmbeddedTable {
    const char* localization; ///< "English", "French", ...
    const char* text;         ///< the .strings file
};
/// Every table built into the program.
const std::vector<EmbeddedTable>& EmbeddedTables();

/// The language the host shows: the first of bundle::PreferredLocalizations()
/// it has a table for, else "English".
std::string HostLocalization();
/// The text of `key` in HostLocalization(), English key by key; the key
/// itself when no table has it. A mnemonic marker is removed.
std::string HostText(const std::string& key);
/// The same text with its mnemonic marker ("_Print"), for a control's
/// title (View::setLocalizedTitleWithMnemonic).
std::string HostTitle(const std::string& key);
/// HostTitle as the control shows it, marker removed ("プリント(P)"): what
/// its width is measured from.
std::string HostShownTitle(const std::string& key);
/// HostText(key) with each "%@" replaced by the next of `arguments`.
std::string HostFormat(const std::string& key, std::initializer_list<std::string> arguments);
/// True when a script's `name` names the text `shown` that came from
/// `bundle`'s "Localizable" table: `name` is `shown` itself, the key of its
/// text, or that key's English text (scripts written in English run in any
/// language).
bool NamesLocalizedText(const bundle::Bundle* bundle, const std::string& shown, const std::string& name);
/// Whether `word` is the English text of `key` in the host's own table or in
/// any table of the bundles at `bundlePaths`: how a script written in English
/// names a control in another language.
bool IsEnglishTextOfKey(const std::vector<std::string>& bundlePaths, const std::string& key, const std::string& word);
/// The keys whose text in HostLocalization() is `text`.
std::vector<std::string> HostKeysForText(const std::string& text);

} // namespace host

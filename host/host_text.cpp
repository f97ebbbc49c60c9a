/*
 * Looks up texts by key in the string tables built into the program, parsing a table the first
 * time its localization is asked for. HostTitle tries the chosen language, then English, then the
 * key itself, and the other text functions build on its result by treating the mnemonic marker in
 * their own way. The remaining functions go the opposite way, from a shown text or an English word
 * back to keys. The parsed tables are the state shared between calls, guarded by one lock.
 */
#include "host/host_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/bundle/bundle.h"
#include "platform/bundle/mnemonic.h"
#include "platform/plist/plist.h"

namespace host {

namespace {

// A localization without a table, or with one that cannot be read, is kept as null too, so it is
// parsed and reported once per process. Entries are not erased, so the returned pointer stays good
// after the lock is released.
const plist::Dictionary* Table(const std::string& localization)
{
    static std::mutex lock;
    static std::map<std::string, plist::Ref<plist::Dictionary>> parsed;
    std::lock_guard guard(lock);
    if (auto it = parsed.find(localization); it != parsed.end())
        return it->second.get();
    plist::Ref<plist::Dictionary> table;
    for (const EmbeddedTable& t : EmbeddedTables()) {
        if (localization != t.localization)
            continue;
        std::string error;
        table = plist::ReadStringsTable(t.text, &error);
        if (!table)
            fprintf(stderr, "ondak-print-dialog: the %s texts cannot be read: %s\n", t.localization, error.c_str());
    }
    return parsed.emplace(localization, std::move(table)).first->second.get();
}

bool Lookup(const std::string& localization, const std::string& key, std::string* text)
{
    const plist::Dictionary* table = Table(localization);
    const auto* s = table ? table->getAs<plist::String>(key) : nullptr;
    if (s)
        *text = s->utf8();
    return s != nullptr;
}

} // namespace

std::string HostLocalization()
{
    for (const std::string& name : bundle::PreferredLocalizations())
        if (Table(name))
            return name;
    return "English";
}

std::string HostTitle(const std::string& key)
{
    std::string text;
    if (Lookup(HostLocalization(), key, &text) || Lookup("English", key, &text))
        return text;
    // The key is escaped because callers run this result through the same marker handling as a
    // text from a table.
    return bundle::EscapeMnemonic(key);
}

std::string HostShownTitle(const std::string& key)
{
    return bundle::ParseMnemonic(HostTitle(key)).text;
}

std::string HostText(const std::string& key)
{
    return bundle::StripMnemonic(HostTitle(key));
}

std::string HostFormat(const std::string& key, std::initializer_list<std::string> arguments)
{
    const std::string format = HostText(key);
    std::string out;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // A marker with no argument left stays in the text: "%@ of %@" with the single argument
        // "2" gives "2 of %@". Inserted text is not scanned again.
        if (format.compare(i, 2, "%@") == 0 && next != arguments.end()) {
            out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

bool NamesLocalizedText(const bundle::Bundle* bundle, const std::string& shown, const std::string& name)
{
    if (shown == name)
        return true;
    if (!bundle)
        return false;
    for (const std::string& key : bundle->keysForLocalizedText(shown))
        if (key == name || bundle->localizedStringIn("English", key, {}) == name)
            return true;
    return false;
}

bool IsEnglishTextOfKey(const std::vector<std::string>& bundlePaths, const std::string& key, const std::string& word)
{
    std::string text;
    if (Lookup("English", key, &text) && bundle::StripMnemonic(text) == word)
        return true;
    static const std::string kAbsent = "\x01";
    for (const std::string& path : bundlePaths) {
        const bundle::Bundle* b = bundle::Bundle::open(path);
        if (!b)
            continue;
        for (const std::string& table : b->tableNames("English"))
            if (b->localizedStringIn("English", key, kAbsent, table) == word)
                return true;
    }
    return false;
}

std::vector<std::string> HostKeysForText(const std::string& text)
{
    std::vector<std::string> keys;
    const std::string language = HostLocalization();
    // With English as the language this visits one table twice, and the find keeps a key from
    // being listed twice. Keys are compared by the text HostTitle gives them, so a key of the
    // English table that has a translation matches by that translation.
    for (const std::string& folder : {language, std::string("English")})
        if (const plist::Dictionary* table = Table(folder))
            for (const auto& [key, value] : table->items())
                if ((HostText(key) == text || bundle::ParseMnemonic(HostTitle(key)).text == text) &&
                    std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
    return keys;
}

} // namespace host

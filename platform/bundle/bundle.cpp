/*
 * Opens bundle folders, hands out one shared Bundle per canonical path, and uses it to find
 * translated strings, resource files and exported symbols. open() registers a bundle after reading
 * its Info.plist, and the registry owns it from then on, so callers receive plain pointers. Text
 * lookups run from the preferred localizations through localization(), which picks a folder, to
 * markedString(), which searches cached tables. The registry, the chosen localization and each
 * bundle's caches have separate non-recursive mutexes, so a method holding one must not call
 * another that takes the same one.
 */
#include "platform/bundle/bundle.h"

#include "platform/bundle/mnemonic.h"

#include <map>
#include <mutex>
#include <dlfcn.h>
#include <cstdio>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace bundle {

namespace {

// The process's open bundles, as the platform keeps them.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gRegistryLock;
// Callers hold gRegistryLock while they use the returned vector. Its elements are unique_ptrs, so
// a Bundle keeps its address when the vector grows.
std::vector<std::unique_ptr<Bundle>>& Registry()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* registry = new std::vector<std::unique_ptr<Bundle>>;
    return *registry;
}

// The localization the process looks strings up in.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gLocalizationLock;
std::string gLocalization; // set by SetPreferredLocalization; empty: the environment's

// The platform's folder names for the languages it knows by name; other
// languages are found by their codes only.
const char* LanguageFolderName(const std::string& code)
{
    static const struct {
        const char* code;
        const char* name;
    } kNames[] = {{"en", "English"}, {"fr", "French"},  {"de", "German"},    {"ja", "Japanese"},
                  {"es", "Spanish"}, {"it", "Italian"}, {"nl", "Dutch"},     {"sv", "Swedish"},
                  {"da", "Danish"},  {"fi", "Finnish"}, {"nb", "Norwegian"}, {"pt", "Portuguese"}};
    for (const auto& n : kNames)
        if (code == n.code)
            return n.name;
    return nullptr;
}

// Builds the ordered, duplicate-free wish list: the first non-empty locale variable, then the
// entries of LANGUAGE. With LANG=de_DE.UTF-8 and LANGUAGE=fr:de the result is German, de_DE, de,
// French, fr. It is never empty, which PreferredLocalization() relies on when it takes the front
// element.
std::vector<std::string> FromEnvironment()
{
    std::vector<std::string> out;
    auto add = [&out](const std::vector<std::string>& names) {
        for (const std::string& n : names)
            if (std::find(out.begin(), out.end(), n) == out.end())
                out.push_back(n);
    };
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v)
            continue;
        const std::vector<std::string> names = LocalizationsForLocale(v);
        if (names.empty())
            return {"English"}; // "C" or "POSIX": untranslated, whatever LANGUAGE says
        add(names);
        break;
    }
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string entries(list);
        size_t start = 0;
        // The <= lets an empty last entry go through once, which adds nothing; start then becomes
        // size + 1 and ends the loop.
        while (start <= entries.size()) {
            size_t end = entries.find(':', start);
            if (end == std::string::npos)
                end = entries.size();
            add(LocalizationsForLocale(entries.substr(start, end - start)));
            start = end + 1;
        }
    }
    if (out.empty())
        out.push_back("English");
    return out;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// counts as no folder.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Bundles are opened by the same few paths over and over (each panel, each
// lookup of a hook); a bundle once opened stays registered for the process,
// so what its path resolves to is kept too.
std::string Canonical(const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, std::string> resolved;
    {
        // The lock covers only the map, not the file system calls, so two threads may resolve the
        // same path at once and store the same answer.
        std::lock_guard hold(lock);
        if (auto it = resolved.find(path); it != resolved.end())
            return it->second;
    }
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(path, ec);
    // A path that cannot be resolved is used as given and is not cached, so the next call tries
    // again.
    if (ec)
        return path;
    // Only what is there: a path that appears later may be a link.
    std::error_code missing;
    if (std::filesystem::exists(p, missing)) {
        std::lock_guard hold(lock);
        // Bounds the cache; once it is full, further paths are still resolved, only not
        // remembered.
        if (resolved.size() < 4096)
            resolved[path] = p.string();
    }
    return p.string();
}

} // namespace

// Turns a locale into folder names, from the platform's name to the bare code: "de_DE.UTF-8" loses
// its suffix and gives German, de_DE, de, while plain "en" gives English, en. An empty result
// means untranslated, which FromEnvironment() treats differently for the locale variables than for
// LANGUAGE entries.
std::vector<std::string> LocalizationsForLocale(const std::string& locale)
{
    std::string s = locale.substr(0, locale.find_first_of(".@"));
    if (s.empty() || s == "C" || s == "POSIX")
        return {};
    const std::string language = s.substr(0, s.find_first_of("_-"));
    std::vector<std::string> names;
    if (const char* name = LanguageFolderName(language))
        names.push_back(name);
    if (s != language)
        names.push_back(s);
    names.push_back(language);
    return names;
}

// A localization set by the program replaces the environment's whole list, so it comes back as the
// only element.
std::vector<std::string> PreferredLocalizations()
{
    {
        std::lock_guard lock(gLocalizationLock);
        if (!gLocalization.empty())
            return {gLocalization};
    }
    return FromEnvironment();
}

std::string PreferredLocalization()
{
    return PreferredLocalizations().front();
}

// An empty name returns the choice to the environment. Bundles ask for the preference at each
// lookup, so a change shows without reopening them.
void SetPreferredLocalization(const std::string& name)
{
    std::lock_guard lock(gLocalizationLock);
    gLocalization = name;
}

Bundle* Bundle::open(const std::string& path, std::string* error)
{
    const std::string canonical = Canonical(path);
    // Held from the search to the push_back, so two threads opening the same path cannot both
    // register a bundle for it. Failures below register nothing, and a later call reads the folder
    // again.
    std::lock_guard lock(gRegistryLock);
    for (auto& b : Registry())
        if (b->path_ == canonical)
            return b.get();

    if (!IsDirectory(canonical + "/Contents")) {
        if (error)
            *error = "not a bundle (no Contents folder): " + path;
        return nullptr;
    }
    std::string plistError;
    const std::string infoPath = canonical + "/Contents/Info.plist";
    auto info = plist::ReadXMLFile(infoPath, &plistError, false);
    auto* dict = plist::As<plist::Dictionary>(info.get());
    if (!dict) {
        if (error)
            *error = info ? infoPath + ": the top level is not a dictionary" : plistError;
        return nullptr;
    }
    std::unique_ptr<Bundle> b(new Bundle);
    b->path_ = canonical;
    // info_ takes its own reference, because the local info gives up its hold when this function
    // returns.
    b->info_ = plist::retained(dict);
    Registry().push_back(std::move(b));
    return Registry().back().get();
}

// Searches only bundles that are already open, in the order they were opened; it never opens one,
// and gives null when none matches.
Bundle* Bundle::findByIdentifier(const std::string& identifier)
{
    std::lock_guard lock(gRegistryLock);
    for (auto& b : Registry())
        if (b->identifier() == identifier)
            return b.get();
    return nullptr;
}

// Maps a code or data address to the bundle whose shared object holds it. dladdr names the object
// file, which is first compared with the open bundles' executables; failing that, the folder
// layout is used, so /x/Foo.plugin/Contents/Linux/Foo.so opens /x/Foo.plugin.
Bundle* Bundle::containingAddress(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    const std::string object = Canonical(info.dli_fname);
    {
        // The inner scope releases the lock before open() below, which takes it again and would
        // otherwise deadlock.
        std::lock_guard lock(gRegistryLock);
        for (auto& b : Registry())
            if (Canonical(b->executablePath()) == object)
                return b.get();
    }
    // Not opened yet: the shared object lives at NAME.plugin/Contents/Linux/.
    std::filesystem::path p(object);
    auto contents = p.parent_path().parent_path();
    if (p.parent_path().filename() == "Linux" && contents.filename() == "Contents")
        return open(contents.parent_path().string());
    return nullptr;
}

std::string Bundle::infoString(const std::string& key) const
{
    if (auto* s = info_ ? info_->getAs<plist::String>(key) : nullptr)
        return s->utf8();
    return {};
}

// Without a CFBundleExecutable entry the folder's name minus its extension serves, so
// /x/Foo.plugin gives /x/Foo.plugin/Contents/Linux/Foo.so. The file need not exist.
std::string Bundle::executablePath() const
{
    std::string name = infoString("CFBundleExecutable");
    if (name.empty())
        name = std::filesystem::path(path_).stem().string();
    return path_ + "/Contents/Linux/" + name + ".so";
}

std::string Bundle::localization() const
{
    const std::vector<std::string> preferred = PreferredLocalizations();
    std::lock_guard lock(tablesLock_);
    // The folder is scanned once per bundle and the names are kept, so .lproj folders added later
    // are not noticed.
    if (!languageFolders_) {
        languageFolders_.emplace();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(resourcesPath(), ec)) {
            const std::string file = entry.path().filename().string();
            std::error_code kind;
            // The suffix is six characters long: "de.lproj" is stored as "de", and a folder named
            // just ".lproj" is left out.
            if (file.size() > 6 && file.ends_with(".lproj") && entry.is_directory(kind))
                languageFolders_->insert(file.substr(0, file.size() - 6));
        }
    }
    for (const std::string& name : preferred)
        if (name.find('/') == std::string::npos && languageFolders_->count(name))
            return name;
    // Also the answer when the bundle has no language folders at all, so the result does not prove
    // that English.lproj exists.
    return "English";
}

// Looks in the chosen language's folder, then in English, then directly in the resources folder,
// and returns the first file or folder found. For "Panel" of type "txt" in German that is
// German.lproj/Panel.txt, English.lproj/Panel.txt, Panel.txt. An empty string means none exists.
std::string Bundle::resourcePath(const std::string& name, const std::string& type, const std::string& subdir) const
{
    const std::string file = type.empty() ? name : name + "." + type;
    const std::string base = resourcesPath();
    const std::string sub = subdir.empty() ? "" : "/" + subdir;
    const std::string preferred = localization();
    for (const std::string& lang : {preferred, std::string("English")}) {
        const std::string candidate = base + "/" + lang + ".lproj" + sub + "/" + file;
        if (IsFile(candidate) || IsDirectory(candidate))
            return candidate;
    }
    const std::string candidate = base + sub + "/" + file;
    if (IsFile(candidate) || IsDirectory(candidate))
        return candidate;
    return {};
}

// An empty localization names the table directly in the resources folder. The result is never
// null, so callers use it unchecked.
plist::Ref<plist::Dictionary> Bundle::table(const std::string& localization, const std::string& name) const
{
    std::lock_guard lock(tablesLock_);
    const std::string cacheKey = localization + "/" + name;
    auto it = tables_.find(cacheKey);
    if (it == tables_.end()) {
        plist::Ref<plist::Dictionary> loaded;
        const std::string path =
            resourcesPath() + (localization.empty() ? "" : "/" + localization + ".lproj") + "/" + name + ".strings";
        if (IsFile(path)) {
            std::string error;
            loaded = plist::ReadStringsTableFile(path, &error);
            if (!loaded)
                fprintf(stderr, "bundle: %s\n", error.c_str());
        }
        // A missing or unreadable table is cached as an empty dictionary, so the disk is not
        // tried, nor the error printed, at every lookup.
        if (!loaded)
            loaded = plist::Dictionary::create();
        it = tables_.emplace(cacheKey, loaded).first;
    }
    return it->second;
}

// Returns the text with its mnemonic marks still in it. No value means that none of the tables has
// the key, which callers can tell from a text that is present but empty.
std::optional<std::string> Bundle::markedString(const std::string& localization, const std::string& key,
                                                const std::string& name) const
{
    // Key by key: a text the language's table lacks shows in English rather
    // than as the fallback.
    std::vector<std::string> folders{localization};
    if (localization != "English")
        folders.push_back("English");
    folders.push_back({});
    for (const std::string& folder : folders) {
        if (auto* s = table(folder, name)->getAs<plist::String>(key))
            return s->utf8();
    }
    return std::nullopt;
}

std::string Bundle::localizedStringIn(const std::string& localization, const std::string& key,
                                      const std::string& fallback, const std::string& name) const
{
    std::optional<std::string> s = markedString(localization, key, name);
    // Only a found text has its marks stripped; the fallback is returned exactly as passed.
    return s ? StripMnemonic(*s) : fallback;
}

std::string Bundle::localizedString(const std::string& key, const std::string& fallback, const std::string& name) const
{
    return localizedStringIn(localization(), key, fallback, name);
}

// Unlike localizedStringIn(), keeps the mnemonic marks, for callers that parse them themselves.
std::string Bundle::localizedTitleIn(const std::string& localization, const std::string& key,
                                     const std::string& fallback, const std::string& name) const
{
    std::optional<std::string> s = markedString(localization, key, name);
    return s ? *s : fallback;
}

std::string Bundle::localizedTitle(const std::string& key, const std::string& fallback, const std::string& name) const
{
    return localizedTitleIn(localization(), key, fallback, name);
}

std::vector<std::string> Bundle::tableNames(const std::string& localization) const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(resourcesPath() + "/" + localization + ".lproj", ec))
        if (entry.path().extension() == ".strings" && entry.is_regular_file(ec))
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Reverse lookup: the sorted keys whose displayed text is `text`, compared both with the marks
// stripped and as ParseMnemonic() reads it.
std::vector<std::string> Bundle::keysForLocalizedText(const std::string& text, const std::string& name) const
{
    const std::string language = localization();
    std::vector<std::string> keys;
    for (const std::string& folder : {language, std::string("English"), std::string()}) {
        plist::Ref<plist::Dictionary> t = table(folder, name);
        for (const auto& [key, value] : t->items()) {
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                continue;
            const plist::String* s = plist::As<plist::String>(value.get());
            if (!s || (StripMnemonic(s->utf8()) != text && ParseMnemonic(s->utf8()).text != text))
                continue;
            // A match in a fallback table is not enough, since the language's own table may
            // override it. If a key is "Open" in English and "Öffnen" in German, searching for
            // "Open" under German skips it.
            std::optional<std::string> shown = markedString(language, key, name);
            if (shown && (StripMnemonic(*shown) == text || ParseMnemonic(*shown).text == text))
                keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Loads the shared object on first use and keeps the handle. A failed load leaves handle_ null, so
// the next call tries again.
void* Bundle::loadedHandle(std::string* error)
{
    if (handle_)
        return handle_;
    const std::string object = executablePath();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the object's symbols from resolving references in libraries loaded later.
    handle_ = dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_ && error) {
        const char* why = dlerror();
        *error = std::string("cannot load ") + object + ": " + (why ? why : "unknown error");
    }
    return handle_;
}

void* Bundle::symbol(const std::string& name, std::string* error)
{
    void* handle = loadedHandle(error);
    if (!handle)
        return nullptr;
    dlerror();
    void* address = dlsym(handle, name.c_str());
    if (!address && error)
        *error = executablePath() + ": no exported symbol " + name;
    return address;
}

} // namespace bundle

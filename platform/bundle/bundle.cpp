#include "platform/bundle/bundle.h"

#include <dlfcn.h>
#include <cstdio>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace bundle {

namespace {

// The process's open bundles, as the platform keeps them.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gRegistryLock;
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
std::string gLocalization = "English";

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

std::string Canonical(const std::string& path)
{
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

} // namespace

std::string PreferredLocalization()
{
    std::lock_guard lock(gLocalizationLock);
    return gLocalization;
}

void SetPreferredLocalization(const std::string& name)
{
    std::lock_guard lock(gLocalizationLock);
    gLocalization = name.empty() ? "English" : name;
}

Bundle* Bundle::open(const std::string& path, std::string* error)
{
    const std::string canonical = Canonical(path);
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
    b->info_ = plist::retained(dict);
    Registry().push_back(std::move(b));
    return Registry().back().get();
}

Bundle* Bundle::findByIdentifier(const std::string& identifier)
{
    std::lock_guard lock(gRegistryLock);
    for (auto& b : Registry())
        if (b->identifier() == identifier)
            return b.get();
    return nullptr;
}

Bundle* Bundle::containingAddress(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    const std::string object = Canonical(info.dli_fname);
    {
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

std::string Bundle::executablePath() const
{
    std::string name = infoString("CFBundleExecutable");
    if (name.empty())
        name = std::filesystem::path(path_).stem().string();
    return path_ + "/Contents/Linux/" + name + ".so";
}

std::string Bundle::resourcePath(const std::string& name, const std::string& type, const std::string& subdir) const
{
    const std::string file = type.empty() ? name : name + "." + type;
    const std::string base = resourcesPath();
    const std::string sub = subdir.empty() ? "" : "/" + subdir;
    const std::string preferred = PreferredLocalization();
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

std::string Bundle::localizedString(const std::string& key, const std::string& fallback, const std::string& table) const
{
    plist::Ref<plist::Dictionary> strings;
    {
        std::lock_guard lock(tablesLock_);
        const std::string cacheKey = PreferredLocalization() + "/" + table;
        auto it = tables_.find(cacheKey);
        if (it == tables_.end()) {
            plist::Ref<plist::Dictionary> loaded;
            const std::string path = resourcePath(table, "strings");
            if (!path.empty()) {
                std::string error;
                loaded = plist::ReadStringsTableFile(path, &error);
                if (!loaded)
                    fprintf(stderr, "bundle: %s\n", error.c_str());
            }
            if (!loaded)
                loaded = plist::Dictionary::create();
            it = tables_.emplace(cacheKey, loaded).first;
        }
        strings = it->second;
    }
    if (auto* s = strings->getAs<plist::String>(key))
        return s->utf8();
    return fallback;
}

void* Bundle::loadedHandle(std::string* error)
{
    if (handle_)
        return handle_;
    const std::string object = executablePath();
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

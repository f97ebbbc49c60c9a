/*
 * Reads and writes whole XML property lists in a shared and a per-user folder, and hands out the
 * locks that guard them. Shared reads, writes and locks get their path from CopyPreferenceFileURL,
 * which also creates the folder; the user functions append the name to the preferences folder.
 * Reads parse with mutable containers and then swap in mutable leaves, so callers can edit the
 * tree in place. Writers turn the value into text before touching the file. No read or write here
 * takes a lock, so a caller that changes a file holds the lock from before the read until after
 * the write.
 */
#include "prefs/preference_files.h"

#include <cstdio>
#include <vector>

#include "platform/system/folders.h"

namespace {

// File names are the fixed names above; one that could climb out of its
// folder is refused rather than appended.
bool IsPlainFileName(std::string_view name)
{
    // An embedded NUL is refused because C file calls stop at it: the name "a", NUL, "b" would
    // reach the file "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Serialize(const plist::Value* value)
{
    if (!value)
        return std::nullopt;
    std::string xml = plist::WriteXML(*value);
    // Empty text counts as a failure, so neither writer replaces a good file with nothing.
    if (xml.empty())
        return std::nullopt;
    return xml;
}

// Null means that there is nothing to swap: the value is already mutable, or is neither string nor
// data. The caller then descends into it, which does nothing unless it is an array or dictionary.
plist::Ref<plist::Value> MutableLeaf(plist::Value* v)
{
    if (auto* s = plist::As<plist::String>(v); s && !s->isMutable())
        return plist::String::createMutable(s->utf8());
    if (auto* d = plist::As<plist::Data>(v); d && !d->isMutable())
        return plist::Data::createMutable(d->bytes());
    return nullptr;
}

} // namespace

// Leaves are replaced in their parent container, depth first; a string or data passed as the root
// has no parent here and comes back as it is.
plist::Value* MakePropertyListLeavesMutable(plist::Value* value)
{
    if (auto* array = plist::As<plist::Array>(value)) {
        for (size_t i = 0; i < array->count(); ++i) {
            plist::Value* item = array->at(i);
            if (auto leaf = MutableLeaf(item))
                array->set(i, leaf.get());
            else
                MakePropertyListLeavesMutable(item);
        }
    } else if (auto* dict = plist::As<plist::Dictionary>(value)) {
        for (const std::string& key : dict->keys()) {
            plist::Value* item = dict->get(key);
            if (auto leaf = MutableLeaf(item))
                dict->set(key, leaf.get());
            else
                MakePropertyListLeavesMutable(item);
        }
    }
    return value;
}

std::optional<std::string> CopyPreferenceFileURL(std::string_view fileName)
{
    if (!IsPlainFileName(fileName))
        return std::nullopt;
    std::optional<std::string> support = systemfolders::SupportFolder();
    if (!support)
        return std::nullopt;
    // The slash is added before conversion so that names can simply be appended; the watermarks
    // URL ends in "/Ondak/com.ondak.printing.watermarks.plist".
    std::string folderURL = systemfolders::FileURLFromPath(*support + "/");
    if (systemfolders::OpenOrCreateSharedFolder(*support, kSharedPreferenceFolderName, nullptr) != 0)
        return std::nullopt;
    return folderURL + kSharedPreferenceFolderName + "/" + std::string(fileName);
}

plist::Ref<plist::Value> CopyXMLData(std::string_view fileName)
{
    // Even a read creates the shared folder when it is missing, as part of finding the URL.
    std::optional<std::string> url = CopyPreferenceFileURL(fileName);
    if (!url)
        return nullptr;
    std::optional<std::string> path = systemfolders::PathFromFileURL(*url);
    if (!path)
        return nullptr;
    std::string bytes;
    // Other users write this folder: never read through a link they planted.
    if (systemfolders::ReadWholeFile(*path, bytes, /*followLinks=*/false) != 0)
        return nullptr;
    std::string error;
    plist::Ref<plist::Value> value = plist::ReadXML(bytes, &error, /*mutableContainers=*/true);
    if (!value) {
        fprintf(stderr, "CopyXMLData()::CFPropertyListCreateFromXMLData() error: %s\n", error.c_str());
        return nullptr;
    }
    MakePropertyListLeavesMutable(value.get());
    return value;
}

plist::Ref<plist::Dictionary> CopyUserPreferences(std::string_view fileName)
{
    std::optional<std::string> folder = systemfolders::UserPreferencesFolder();
    if (!folder)
        return nullptr;
    if (IsPlainFileName(fileName)) {
        std::string bytes;
        if (systemfolders::ReadWholeFile(*folder + "/" + std::string(fileName), bytes, /*followLinks=*/true) == 0) {
            // No error text is asked for: a damaged file silently counts as empty, and the next
            // write replaces it.
            plist::Ref<plist::Value> value = plist::ReadXML(bytes, nullptr, /*mutableContainers=*/true);
            if (auto* dict = plist::As<plist::Dictionary>(value.get())) {
                MakePropertyListLeavesMutable(dict);
                // `dict` is borrowed from `value`, whose reference ends with this block, so the
                // caller gets a reference of its own.
                return plist::retained(dict);
            }
        }
    }
    return plist::Dictionary::createMutable();
}

bool WriteUserPreferences(std::string_view fileName, const plist::Value* value)
{
    std::optional<std::string> folder = systemfolders::UserPreferencesFolder();
    if (!folder || !IsPlainFileName(fileName))
        return false;
    std::optional<std::string> xml = Serialize(value);
    if (!xml)
        return false;
    int32_t status = systemfolders::WriteFileAtomically(*folder + "/" + std::string(fileName), *xml, 0600);
    if (status != 0) {
        fprintf(stderr, "WriteUserPreferences() failed (%d)\n", int(status));
        return false;
    }
    return true;
}

int32_t WriteSharedPreferenceFile(std::string_view fileName, const plist::Value* value)
{
    // Serialising comes first, so a value that cannot be written creates no folder, and its status
    // wins when the location is missing as well.
    std::optional<std::string> xml = Serialize(value);
    if (!xml)
        return kPreferenceSerializeFailed;
    std::optional<std::string> url = CopyPreferenceFileURL(fileName);
    if (!url)
        return kPreferenceNoLocation;
    std::optional<std::string> path = systemfolders::PathFromFileURL(*url);
    if (!path)
        return kPreferenceNoLocation;
    return systemfolders::WriteFileAtomically(*path, *xml, 0644, /*folderMayBeLink=*/false);
}

std::unique_ptr<systemfolders::FileLock> LockSharedPreferenceFile(std::string_view fileName)
{
    // The lock is built on the same path that the shared read and write use, so it guards them
    // only when given the same `fileName`.
    std::optional<std::string> url = CopyPreferenceFileURL(fileName);
    std::optional<std::string> path = url ? systemfolders::PathFromFileURL(*url) : std::nullopt;
    if (!path)
        return nullptr;
    return std::make_unique<systemfolders::FileLock>(*path, /*folderMayBeLink=*/false);
}

std::unique_ptr<systemfolders::FileLock> LockUserPreferences(std::string_view fileName)
{
    std::optional<std::string> folder = systemfolders::UserPreferencesFolder();
    if (!folder || !IsPlainFileName(fileName))
        return nullptr;
    return std::make_unique<systemfolders::FileLock>(*folder + "/" + std::string(fileName));
}

/*
 * Reads and writes whole property lists in two folders, one shared by the machine's users and one
 * private to the user. A read ends in a state that tells a missing file from a damaged one, so
 * that a writer can avoid replacing data it could not read. An update is meant to take the lock,
 * read, edit the mutable tree and write while the lock is still held, because the write functions
 * take no lock themselves. The set of paths already reported is shared across the process and has
 * its own mutex. The Describe functions only build text, and their callers print it.
 */
#include "prefs/preference_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "platform/system/folders.h"

namespace {

// File names are the fixed names above; one that could climb out of its
// folder is refused rather than appended.
bool IsPlainFileName(std::string_view name)
{
    // A slash test alone would let ".." through, and an embedded zero byte would cut the name
    // short once the path is used as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Serialize(const plist::Value* value)
{
    if (!value)
        return std::nullopt;
    std::string xml = plist::WriteXML(*value);
    // An empty result counts as failure, so an empty file never replaces a good one.
    if (xml.empty())
        return std::nullopt;
    return xml;
}

// Null means there is nothing to replace: the value is already mutable, or it is neither a string
// nor data. The caller then recurses into it, which has no effect on a leaf.
plist::Ref<plist::Value> MutableLeaf(plist::Value* v)
{
    if (auto* s = plist::As<plist::String>(v); s && !s->isMutable())
        return plist::String::createMutable(s->utf8());
    if (auto* d = plist::As<plist::Data>(v); d && !d->isMutable())
        return plist::Data::createMutable(d->bytes());
    return nullptr;
}

} // namespace

plist::Value* MakePropertyListLeavesMutable(plist::Value* value)
{
    // A leaf can only be swapped through the container that holds it, so a bare string passed in
    // comes back as it was.
    if (auto* array = plist::As<plist::Array>(value)) {
        for (size_t i = 0; i < array->count(); ++i) {
            plist::Value* item = array->at(i);
            if (auto leaf = MutableLeaf(item))
                array->set(i, leaf.get());
            else
                MakePropertyListLeavesMutable(item);
        }
    } else if (auto* dict = plist::As<plist::Dictionary>(value)) {
        // Each replacement goes back under its existing key, so the set of keys stays the same
        // during the walk.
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
    std::string folderURL = systemfolders::FileURLFromPath(*support + "/");
    // This runs for reads as well, since SharedPreferenceFilePath comes through here: merely
    // asking for a path can create the folder.
    if (systemfolders::OpenOrCreateSharedFolder(*support, kSharedPreferenceFolderName, nullptr) != 0)
        return std::nullopt;
    return folderURL + kSharedPreferenceFolderName + "/" + std::string(fileName);
}

namespace {

// A damaged shared file is said once per process: every panel and every
// write reads it again.
bool FirstReportOf(const std::string& path)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    return reported.insert(path).second;
}

std::string ErrnoText(int err)
{
    // The text is copied at once because a later strerror call may overwrite its buffer.
    return strerror(err);
}

} // namespace

void ReportDamagedSharedFile(const std::string& path, const std::string& problem)
{
    // ReadSharedPreferenceFile uses the same set of paths, so whichever reports a path first
    // silences the other.
    if (FirstReportOf(path))
        fprintf(stderr,
                "CopyXMLData(): the shared file %s cannot be used (%s); it is left as it is for an administrator "
                "and nothing is written to it\n",
                path.c_str(), problem.c_str());
}

std::string SharedPreferenceFilePath(std::string_view fileName)
{
    std::optional<std::string> url = CopyPreferenceFileURL(fileName);
    std::optional<std::string> path = url ? systemfolders::PathFromFileURL(*url) : std::nullopt;
    return path ? *path : std::string();
}

PreferenceFileRead ReadSharedPreferenceFile(std::string_view fileName)
{
    PreferenceFileRead read;
    read.path = SharedPreferenceFilePath(fileName);
    // The state is still NoFolder here, which therefore also covers a refused file name.
    if (read.path.empty())
        return read;
    std::string bytes;
    // Other users write this folder: never read through a link they planted.
    const int32_t status = systemfolders::ReadWholeFile(read.path, bytes, /*followLinks=*/false);
    std::string parseError;
    if (status == -ENOENT) {
        read.state = PreferenceFileState::Missing;
        return read;
    }
    // Damaged is assumed from here on, and only a file that passes every check below is changed to
    // Read.
    read.state = PreferenceFileState::Damaged;
    if (status == -ELOOP)
        read.problem = "it is a symbolic link";
    else if (status == -EINVAL)
        read.problem = "it is not a regular file";
    else if (status != 0)
        read.problem = "it cannot be read: " + ErrnoText(-status);
    if (status == 0) {
        struct stat st {};
        // Mutable containers are required, because MakePropertyListLeavesMutable puts its new
        // leaves into them.
        plist::Ref<plist::Value> value = plist::ReadXML(bytes, &parseError, /*mutableContainers=*/true);
        if (!value)
            read.problem = "it is not a property list: " + parseError;
        else if (!plist::As<plist::Dictionary>(value.get()))
            read.problem = "it holds no dictionary";
        else if (stat(read.path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) == 0)
            read.problem = "it can be read by its owner only, not by the other users and the printing stage";
        // An empty `problem` is the sign of success: mode 0600 has set it above, while 0640 and
        // 0644 have not, as one read bit for group or others is enough. If stat itself fails, the
        // mode is not held against the file.
        if (read.problem.empty()) {
            MakePropertyListLeavesMutable(value.get());
            read.state = PreferenceFileState::Read;
            read.value = std::move(value);
            return read;
        }
    }
    // A parse error gets its own wording. Both branches go through FirstReportOf, so a path gives
    // one line at most, whichever problem is met first.
    if (parseError.empty())
        ReportDamagedSharedFile(read.path, read.problem);
    else if (FirstReportOf(read.path))
        fprintf(stderr,
                "CopyXMLData()::CFPropertyListCreateFromXMLData() error: %s (in %s); the shared file is left as it "
                "is for an administrator and nothing is written to it\n",
                parseError.c_str(), read.path.c_str());
    return read;
}

plist::Ref<plist::Value> CopyXMLData(std::string_view fileName)
{
    PreferenceFileRead read = ReadSharedPreferenceFile(fileName);
    // A missing folder, a missing file and a damaged one all become null here, as does a list
    // whose top is an array. A caller that goes on to write needs ReadSharedPreferenceFile to tell
    // them apart.
    return read.state == PreferenceFileState::Read ? std::move(read.value) : nullptr;
}

PreferenceFileRead ReadUserPreferences(std::string_view fileName)
{
    PreferenceFileRead read;
    std::optional<std::string> folder = systemfolders::UserPreferencesFolder();
    if (!folder || !IsPlainFileName(fileName))
        return read;
    read.path = *folder + "/" + std::string(fileName);
    std::string bytes;
    const int32_t status = systemfolders::ReadWholeFile(read.path, bytes, /*followLinks=*/true);
    if (status == -ENOENT) {
        read.state = PreferenceFileState::Missing;
        // An empty dictionary lets a first-time caller add entries and save without a special
        // case.
        read.value = plist::Dictionary::createMutable();
        return read;
    }
    // From here each early return leaves `value` null and the reason in `problem`; printing it is
    // up to the caller.
    read.state = PreferenceFileState::Damaged;
    if (status != 0) {
        read.problem = "it cannot be read: " + ErrnoText(-status);
        return read;
    }
    std::string error;
    plist::Ref<plist::Value> value = plist::ReadXML(bytes, &error, /*mutableContainers=*/true);
    if (!value) {
        read.problem = "it is not a property list: " + error;
        return read;
    }
    if (!plist::As<plist::Dictionary>(value.get())) {
        read.problem = "it holds no dictionary";
        return read;
    }
    MakePropertyListLeavesMutable(value.get());
    read.state = PreferenceFileState::Read;
    read.value = std::move(value);
    return read;
}

plist::Ref<plist::Dictionary> CopyUserPreferences(std::string_view fileName)
{
    // This separates the null answer from the empty dictionary below, which also serves a damaged
    // file or a refused name. Saving that empty dictionary would replace a damaged file, so a
    // caller that must keep it should check the state from ReadUserPreferences.
    if (!systemfolders::UserPreferencesFolder())
        return nullptr;
    PreferenceFileRead read = ReadUserPreferences(fileName);
    // `read` drops its reference on return, so the caller gets one of its own.
    if (auto* dict = plist::As<plist::Dictionary>(read.value.get()))
        return plist::retained(dict);
    return plist::Dictionary::createMutable();
}

bool WriteUserPreferences(std::string_view fileName, const plist::Value* value)
{
    std::optional<std::string> folder = systemfolders::UserPreferencesFolder();
    if (!folder || !IsPlainFileName(fileName))
        return false;
    // Serialising comes before the file is touched, so a value that cannot be written leaves the
    // old file alone.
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
    // Serialising first also means that a bad value does not create the shared folder, and that
    // its status wins when there is no folder either.
    std::optional<std::string> xml = Serialize(value);
    if (!xml)
        return kPreferenceSerializeFailed;
    std::optional<std::string> url = CopyPreferenceFileURL(fileName);
    if (!url)
        return kPreferenceNoLocation;
    std::optional<std::string> path = systemfolders::PathFromFileURL(*url);
    if (!path)
        return kPreferenceNoLocation;
    // The read bits in 0644 matter to the next reader: ReadSharedPreferenceFile would call a 0600
    // file damaged.
    return systemfolders::WriteFileAtomically(*path, *xml, 0644, /*folderMayBeLink=*/false);
}

std::unique_ptr<systemfolders::FileLock> LockSharedPreferenceFile(std::string_view fileName)
{
    std::string path = SharedPreferenceFilePath(fileName);
    if (path.empty())
        return nullptr;
    // A non-null result does not mean the lock is held; the caller still has to look at its state.
    return std::make_unique<systemfolders::FileLock>(path, /*folderMayBeLink=*/false, 0660);
}

std::unique_ptr<systemfolders::FileLock> LockUserPreferences(std::string_view fileName)
{
    std::optional<std::string> folder = systemfolders::UserPreferencesFolder();
    if (!folder || !IsPlainFileName(fileName))
        return nullptr;
    // This is the path WriteUserPreferences builds, so locker and writer agree on the file. `true`
    // allows the folder to be a link, unlike for the shared file.
    return std::make_unique<systemfolders::FileLock>(*folder + "/" + std::string(fileName), true, 0600);
}

std::string DescribeUnheldLock(const char* who, std::string_view fileName, const systemfolders::FileLock* lock)
{
    std::string line = std::string(who) + ": ";
    // The lock functions also return null for a refused file name, which gets this same text.
    if (!lock)
        return line + "there is no folder for " + std::string(fileName) + "; nothing was written";
    // The lock file is ".NAME.lock" beside the file.
    std::string path = lock->lockPath();
    const size_t slash = path.rfind('/');
    // Keeps the folder with its slash and swaps the last part: "/a/.x.plist.lock" with the name
    // "x.plist" gives "/a/x.plist".
    if (slash != std::string::npos)
        path = path.substr(0, slash + 1) + std::string(fileName);
    if (lock->state() == systemfolders::FileLock::State::TimedOut) {
        char seconds[32];
        // The timeout is in milliseconds, so 2500 is shown as "2.5".
        snprintf(seconds, sizeof seconds, "%.1f", systemfolders::FileLockTimeout() / 1000.0);
        return line + "another program has held the lock file " + lock->lockPath() + " for more than " + seconds +
               " s; " + path + " was left as it was";
    }
    // The lock keeps a positive errno. It is negated in the message to match the negative statuses
    // of the write functions, so EACCES, 13, reads "Error -13".
    const int err = lock->error();
    if (err == EACCES || err == EPERM || err == EROFS) {
        // A folder this user may not write: say so, not only the number.
        const size_t end = path.rfind('/');
        return line + "Error " + std::to_string(-err) + " writing data to file " + path + " (" + ErrnoText(err) +
               "; this user may not write the folder " + (end == std::string::npos ? path : path.substr(0, end)) +
               "); it was left as it was";
    }
    return line + "cannot lock " + path + " (lock file " + lock->lockPath() + ": " + ErrnoText(err) +
           "); it was left as it was";
}

std::string DescribeSharedWriteFailure(const char* who, std::string_view fileName, int32_t status)
{
    std::string path = SharedPreferenceFilePath(fileName);
    // With no shared folder there is no path, so the bare file name stands in for it.
    if (path.empty())
        path = std::string(fileName);
    std::string line = std::string(who) + ": Error " + std::to_string(status) + " writing data to file " + path;
    // The module's own codes must be handled before the errno step below: they are negative too,
    // and -1003 would otherwise be looked up as errno 1003.
    if (status == kPreferenceFileDamaged)
        return line + ": the file is damaged and is left as it is for an administrator";
    if (status == kPreferenceFileBusy)
        return line + ": another program holds its lock; it was left as it was";
    if (status == kPreferenceNoLocation)
        return line + ": there is no shared folder";
    if (status == kPreferenceSerializeFailed)
        return line + ": the data cannot be written as a property list";
    // Only a negative status carries an errno, so -13 is looked up as 13, and anything else left
    // here is "unknown error".
    std::string cause = status < 0 ? ErrnoText(-status) : "unknown error";
    if (status == -EACCES || status == -EPERM || status == -EROFS) {
        size_t slash = path.rfind('/');
        // Cuts the path before its last slash to name the folder; a bare file name has no slash
        // and is shown whole.
        cause += "; this user may not write the folder " + (slash == std::string::npos ? path : path.substr(0, slash));
    }
    return line + " (" + cause + "); it was left as it was";
}

/*
 * Finds the per-user and machine-wide folders, reads and writes whole files in them, and
 * serializes writers through lock files. Folder lookups take an override first and fall back to
 * environment variables and the password database. Both atomic writers, and WriteOutputFile for
 * regular files, go through WriteAtomically, which fills a temporary file beside the target and
 * then renames it into place. FileLock combines a process-wide recursive mutex, a table of held
 * lock files and flock, with one deadline for all waiting. Status results are 0 or a negative
 * errno value.
 */
#include "platform/system/folders.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "platform/system/utf.h"

#ifndef ONDAK_SUPPORT_DIR
#define ONDAK_SUPPORT_DIR "/var/lib/ondak/Application Support"
#endif

namespace systemfolders {
namespace {

// Folder overrides and the write hook hold for the whole process (tests redirect them).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gLock;
// The three overrides are read and written only under gLock. Without a value, the lookup falls
// back to the environment.
std::optional<std::string> gUserPreferencesOverride;
std::optional<std::string> gSupportOverride;
std::optional<std::string> gAddressBookOverride;
// Atomic, so a write can fetch the hook without taking gLock.
std::atomic<WriteHook> gWriteHook{nullptr};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A relative or empty value counts as unset, so the result never depends on the current directory.
std::string AbsoluteEnv(const char* name)
{
    const char* v = getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    // sysconf returns -1 when the system names no limit; 16384 bytes then serve as the buffer. The
    // strings in `pw` point into that buffer, so pw_dir has to be copied into the result before
    // the function ends.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? size_t(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// A lone "/" survives: "/a//" becomes "/a", but "/" stays "/".
std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A hook result other than 0 is taken as an errno value. Up to WriteStep::Closed it makes
// WriteAtomically fail as if the system call had; after the rename the result is ignored.
int CallHook(WriteStep step)
{
    WriteHook hook = gWriteHook.load();
    return hook ? hook(step) : 0;
}

// Eight bytes become exactly 16 lower-case hex digits, for example 0xA7 gives "a7".
// IsOwnTemporaryName relies on this length and alphabet, so the two must change together.
std::string RandomSuffix()
{
    unsigned char raw[8];
    if (getrandom(raw, sizeof raw, GRND_NONBLOCK) != ssize_t(sizeof raw)) {
        // The kernel's pool not being ready is no reason to fail a write;
        // O_EXCL keeps a guessed name harmless.
        static std::atomic<uint64_t> counter{0};
        // Process id, clock and counter are mixed so that two processes, or two calls within one
        // clock tick, are unlikely to get the same name.
        uint64_t v = uint64_t(getpid()) << 40 ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     counter++;
        memcpy(raw, &v, sizeof raw);
    }
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : raw) {
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

// Owns one descriptor and closes it on destruction or reset. It cannot be copied, since two owners
// would close the same number twice, perhaps after it had been handed out again for another file.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    // Gives up ownership without closing, for callers that need to see the result of close
    // themselves.
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Returns 0 or a positive errno value. write may take fewer bytes than asked, so the loop moves on
// by what was taken and starts again after a signal.
int WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // No progress and no error would otherwise loop for ever.
        if (w == 0)
            return EIO;
        p += w;
        n -= size_t(w);
    }
    return 0;
}

// True for `prefix` followed by exactly 16 lower-case hex digits. With the prefix ".a.txt." a file
// ".a.txt.bak" is not matched and so is never removed.
bool IsOwnTemporaryName(const char* entry, const std::string& prefix)
{
    size_t n = strlen(entry);
    if (n != prefix.size() + 16 || strncmp(entry, prefix.c_str(), prefix.size()) != 0)
        return false;
    for (size_t i = prefix.size(); i < n; ++i)
        if (!strchr("0123456789abcdef", entry[i]))
            return false;
    return true;
}

// A writer killed between creating and renaming its file leaves it behind
// (as big as the file it was writing). Writers hold a flock on their
// temporary file, so one that nobody holds and that has not changed for a
// while is dead and goes.
void RemoveStaleTemporaries(int dirFd, const std::string& prefix)
{
    // closedir closes the descriptor given to fdopendir, so the listing runs on a duplicate and
    // the caller's dirFd stays open.
    int copy = dup(dirFd);
    if (copy < 0)
        return;
    DIR* d = fdopendir(copy);
    if (!d) {
        close(copy);
        return;
    }
    const time_t now = time(nullptr);
    while (struct dirent* e = readdir(d)) {
        if (!IsOwnTemporaryName(e->d_name, prefix))
            continue;
        struct stat st {};
        // Age and type are checked before opening, so young files, links and special files are
        // passed over without being touched.
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            now - st.st_mtime < kStaleTemporarySeconds)
            continue;
        // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the check
        // above.
        Fd stale(openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!stale || flock(stale.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The name may have been given to another file between fstatat and openat. Only if inode
        // and device still agree is the locked file the one whose age was judged.
        struct stat held {};
        if (fstat(stale.get(), &held) == 0 && held.st_ino == st.st_ino && held.st_dev == st.st_dev)
            unlinkat(dirFd, e->d_name, 0);
    }
    closedir(d);
}

// Returns 0 or a negative errno value. With `replace` an existing file gives way to the new one;
// without it an existing name yields -EEXIST. Before the rename, a failure leaves the target
// untouched and removes the temporary file.
int32_t WriteAtomically(const std::string& path, std::string_view bytes, mode_t mode, bool replace,
                        bool folderMayBeLink)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return -EINVAL;

    // The folder stays open as a descriptor and all later steps are relative to it, so they act in
    // the same folder even if its path is renamed meanwhile.
    Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folderMayBeLink ? 0 : O_NOFOLLOW)));
    if (!dir) {
        // Saved first, because the lstat below may overwrite errno.
        int err = errno;
        struct stat st {};
        // O_DIRECTORY reports a refused link as "not a directory".
        if (err == ENOTDIR && !folderMayBeLink && lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            err = ELOOP;
        return -err;
    }

    // Leading dot: the half-made file stays out of listings; the random part
    // keeps one writer from guessing (and pre-creating) another's file.
    std::string stem = name.size() > 200 ? name.substr(0, 200) : name;
    // With the stem cut at 200 bytes, a temporary name has at most 1 + 200 + 1 + 16 = 218 bytes
    // and stays below the usual limit of 255, even when the target's own name is near it.
    RemoveStaleTemporaries(dir.get(), "." + stem + ".");
    std::string temporary;
    Fd file;
    // Only a name collision is tried again with a new suffix; other errors end the write. The file
    // starts as 0600, so nobody else can open it before the requested mode is set.
    for (int attempt = 0; attempt < 64 && !file; ++attempt) {
        temporary = "." + stem + "." + RandomSuffix();
        file.reset(openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST)
            return -errno;
    }
    if (!file)
        return -EEXIST;
    // Held until the file is renamed or removed: tells other writers that
    // this one is alive (see RemoveStaleTemporaries).
    flock(file.get(), LOCK_EX | LOCK_NB);

    int err = CallHook(WriteStep::TemporaryCreated);
    // fchmod is not subject to the umask, unlike the mode given to openat, so the file gets
    // exactly the bits asked for.
    if (!err && fchmod(file.get(), mode & 07777) != 0)
        err = errno;
    // Written in two parts so that the hook can step in with a partly written file: 5 bytes are
    // split into 2 and 3.
    size_t half = bytes.size() / 2;
    if (!err)
        err = WriteAll(file.get(), bytes.data(), half);
    if (!err)
        err = CallHook(WriteStep::HalfWritten);
    if (!err)
        err = WriteAll(file.get(), bytes.data() + half, bytes.size() - half);
    if (!err)
        err = CallHook(WriteStep::AllWritten);
    // The data must reach the disk before the rename. Otherwise a crash could leave the final name
    // pointing at an empty or partial file.
    if (!err && fsync(file.get()) != 0)
        err = errno;
    if (!err)
        err = CallHook(WriteStep::Flushed);
    if (!err) {
        // close() can report a deferred write error (NFS, quota).
        if (close(file.release()) != 0)
            err = errno;
    }
    if (!err)
        err = CallHook(WriteStep::Closed);
    if (!err) {
        if (replace) {
            // The rename swaps the name in one step: a reader opens either the old file or the
            // whole new one. A symbolic link under that name is itself replaced, not followed.
            if (renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
                err = errno;
        } else if (renameat2(dir.get(), temporary.c_str(), dir.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
            err = errno;
            // `err` keeps the first error unless it means that the flag is unsupported, so a plain
            // EEXIST goes straight to the cleanup below. After a successful link both names point
            // to the file and the temporary one is dropped.
            if (err == EINVAL || err == ENOSYS) {
                // File systems without RENAME_NOREPLACE: a hard link also
                // refuses an existing name.
                err = linkat(dir.get(), temporary.c_str(), dir.get(), name.c_str(), 0) == 0 ? 0 : errno;
                if (!err)
                    unlinkat(dir.get(), temporary.c_str(), 0);
            }
        }
    }
    if (err) {
        file.reset();
        unlinkat(dir.get(), temporary.c_str(), 0);
        return -err;
    }
    // From here on the new contents are in place; a failure to make the
    // rename durable is no reason to call the write failed.
    CallHook(WriteStep::Renamed);
    // Flushes the folder entry, so the new name itself survives a crash.
    fsync(dir.get());
    CallHook(WriteStep::FolderFlushed);
    return 0;
}

// Bytes that may stand unescaped in a file URL. '%', '?' and '#' are left out on purpose:
// PathFromFileURL gives them a meaning, so a path containing them would not come back unchanged.
bool IsPathByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           strchr("-._~/!$&'()*+,;=:@", c) != nullptr;
}

} // namespace

// Order of choice: the override, XDG_CONFIG_HOME, then ".config" in the home folder. The folder is
// not created; a missing one gives nullopt. An empty override counts as none.
std::optional<std::string> UserPreferencesFolder()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gUserPreferencesOverride)
            path = *gUserPreferencesOverride;
    }
    if (path.empty()) {
        path = AbsoluteEnv("XDG_CONFIG_HOME");
        if (path.empty()) {
            std::string home = HomeFolder();
            if (!home.empty())
                path = StripTrailingSlashes(home) + "/.config";
        }
    }
    path = StripTrailingSlashes(path);
    if (!IsDirectory(path))
        return std::nullopt;
    return path;
}

// With ONDAK_SYSTEM_ROOT set to "/stage" and the default path this looks for
// "/stage/var/lib/ondak/Application Support". An override is used as it stands, without that root,
// and a missing folder gives nullopt.
std::optional<std::string> SupportFolder()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gLock);
        // The machine's file system may be rooted elsewhere (staged
        // installs, tests), as it is for the outside colour panel.
        path = gSupportOverride ? *gSupportOverride : AbsoluteEnv("ONDAK_SYSTEM_ROOT") + ONDAK_SUPPORT_DIR;
    }
    path = StripTrailingSlashes(path);
    if (!IsDirectory(path))
        return std::nullopt;
    return path;
}

// Unlike the two lookups above, this does not check that the folder exists. The result is empty
// when neither an override, XDG_DATA_HOME nor a home folder is found.
std::string AddressBookFolder()
{
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gAddressBookOverride)
            return StripTrailingSlashes(*gAddressBookOverride);
    }
    std::string data = AbsoluteEnv("XDG_DATA_HOME");
    if (data.empty()) {
        std::string home = HomeFolder();
        if (home.empty())
            return {};
        data = StripTrailingSlashes(home) + "/.local/share";
    }
    return StripTrailingSlashes(data) + "/contacts";
}

void SetUserPreferencesFolder(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(gLock);
    gUserPreferencesOverride = std::move(path);
}

void SetSupportFolder(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(gLock);
    gSupportOverride = std::move(path);
}

void SetAddressBookFolder(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(gLock);
    gAddressBookOverride = std::move(path);
}

// Opens folder `name` in `parent`, creating it if missing. Group and mode are set only on a folder
// created here; an existing one keeps its own. A symbolic link under that name is refused with
// -ENOTDIR, and `path` is filled only on success.
int32_t OpenOrCreateSharedFolder(const std::string& parent, const std::string& name, std::string* path)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return -EINVAL;
    Fd parentFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd)
        return -errno;

    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd folder(openat(parentFd.get(), name.c_str(), flags));
    if (!folder && errno == ENOENT) {
        if (mkdirat(parentFd.get(), name.c_str(), 0775) == 0) {
            folder.reset(openat(parentFd.get(), name.c_str(), flags));
            if (!folder)
                return errno == ELOOP ? -ENOTDIR : -errno;
            struct stat parentStat {};
            struct stat folderStat {};
            // uid_t(-1) leaves the owner as it is; only the group is taken from the parent.
            if (fstat(parentFd.get(), &parentStat) == 0 && fstat(folder.get(), &folderStat) == 0 &&
                folderStat.st_gid != parentStat.st_gid) {
                // The installer gives the support folder the printing group;
                // a creator outside that group keeps his own (EPERM ignored).
                int changed = fchown(folder.get(), uid_t(-1), parentStat.st_gid);
                (void)changed;
            }
            // mkdirat's mode was cut by the umask, so it is set again here. The leading 2 is the
            // setgid bit, through which files created inside inherit the folder's group.
            if (fchmod(folder.get(), 02775) != 0)
                return -errno;
        } else if (errno == EEXIST) {
            // Another process created the folder between our openat and mkdirat; its folder is
            // used.
            folder.reset(openat(parentFd.get(), name.c_str(), flags));
        } else {
            return -errno;
        }
    }
    if (!folder)
        return errno == ELOOP ? -ENOTDIR : -errno;
    struct stat st {};
    if (fstat(folder.get(), &st) != 0)
        return -errno;
    if (!S_ISDIR(st.st_mode))
        return -ENOTDIR;
    if (path)
        *path = StripTrailingSlashes(parent) + "/" + name;
    return 0;
}

// Reads a regular file of at most maxBytes; exactly maxBytes is still accepted. On failure `bytes`
// is left empty, never holding part of the file.
int32_t ReadWholeFile(const std::string& path, std::string& bytes, bool followLinks, size_t maxBytes)
{
    bytes.clear();
    // O_NONBLOCK: a FIFO planted under the file's name must not hang the dialog.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    Fd fd(open(path.c_str(), flags));
    if (!fd)
        return -errno;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0)
        return -errno;
    if (!S_ISREG(st.st_mode))
        return -EINVAL;
    if (uint64_t(st.st_size) > maxBytes)
        return -EFBIG;
    bytes.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            bytes.clear();
            return -err;
        }
        if (n == 0)
            break;
        // Checked again while reading, since the file may have grown after fstat gave its size.
        if (bytes.size() + size_t(n) > maxBytes) {
            bytes.clear();
            return -EFBIG;
        }
        bytes.append(buf, size_t(n));
    }
    return 0;
}

int32_t WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, bool folderMayBeLink)
{
    return WriteAtomically(path, bytes, mode, true, folderMayBeLink);
}

// Leaves an existing file alone and returns -EEXIST; a folder reached through a link is accepted.
int32_t CreateFileAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    return WriteAtomically(path, bytes, mode, false, true);
}

// Picks the way to write by what `path` is: "-" is standard output, character devices and FIFOs
// are written directly, and regular or missing files are written atomically. On failure `error`
// receives the target and the reason.
int32_t WriteOutputFile(const std::string& path, std::string_view bytes, mode_t mode, std::string* error)
{
    const auto fail = [&](int err, const std::string& why) {
        if (error)
            *error = (path == "-" ? std::string("standard output") : path) + ": " + why;
        return int32_t(-err);
    };
    Fd stream;
    mode_t bits = mode & 07777;
    if (path == "-") {
        // A duplicate is used so that closing it below reports late write errors while the
        // process's own standard output stays open.
        stream.reset(dup(STDOUT_FILENO));
        if (!stream)
            return fail(errno, std::string("cannot write (") + strerror(errno) + ")");
    } else {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            // A missing file is no error; it is created by WriteAtomically with the full requested
            // mode.
            if (errno != ENOENT)
                return fail(errno, strerror(errno));
        } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            // A device or FIFO has to be written in place, since a rename would put a regular file
            // where it was. O_NOCTTY keeps a terminal from becoming the controlling one.
            stream.reset(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
            if (!stream)
                return fail(errno, std::string("cannot open (") + strerror(errno) + ")");
        } else if (S_ISDIR(st.st_mode)) {
            return fail(EISDIR, "is a folder; nothing written");
        } else if (!S_ISREG(st.st_mode)) {
            return fail(EINVAL, "is neither a regular file, a character device nor a FIFO; nothing written");
        } else {
            // For example, mode 0664 over an existing 0600 file gives 0600.
            bits &= st.st_mode; // never wider than the file was
        }
    }
    if (stream) {
        if (int err = WriteAll(stream.get(), bytes.data(), bytes.size()))
            return fail(err, std::string("cannot write (") + strerror(err) + ")");
        // EINTR from close is ignored: Linux has released the descriptor by then, and closing
        // again could hit another file.
        if (close(stream.release()) != 0 && errno != EINTR)
            return fail(errno, std::string("cannot write (") + strerror(errno) + ")");
        return 0;
    }
    int32_t status = WriteAtomically(path, bytes, bits, true, true);
    if (status != 0)
        return fail(-status, std::string("cannot write (") + strerror(-status) + "); left as it was");
    return 0;
}

namespace {

// Advisory file locks belong to the process, so their table and how long to
// wait for one (tests shorten it) do too.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::recursive_timed_mutex gFileLocksMutex;
// One open lock file and the number of FileLock objects sharing it. flock treats a second open of
// the same file as a rival even within one process, so nested locks must reuse this descriptor.
struct HeldLock {
    int fd = -1;
    int count = 0;
};
// Keyed by the lock file's path and touched only while gFileLocksMutex is held. It is a map, so
// references to one entry stay valid while others are added or erased.
std::map<std::string, HeldLock> gFileLocks;
std::atomic<int> gFileLockTimeoutMilliseconds{5000};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

using LockClock = std::chrono::steady_clock;

// flock that gives up at `deadline`: a holder that never lets go must not
// hang every dialog of the machine.
bool FlockUntil(int fd, LockClock::time_point deadline)
{
    // The pause doubles from 1 ms through 32 ms and then stays at 50 ms: short waits end quickly,
    // while long ones cost little. The last pause is cut to what remains before the deadline.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = LockClock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<LockClock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// Whether `name` still leads to the file open as `fd`. A lock on a file that has since been
// replaced protects nothing, because newcomers open the new one.
bool SameFile(int fd, int dirFd, const std::string& name)
{
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

// Puts a fresh lock file of `mode` in place of `name`, already locked; the
// caller holds the old one, so no one holds or waits on the new one yet (a
// waiter on the old one sees the swap and starts over). -1 when the folder
// does not let us.
int ReplaceLockFile(int dirFd, const std::string& name, mode_t mode)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = name + "." + RandomSuffix();
        fd = openat(dirFd, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    // The order matters: mode and lock are in place before the rename makes the file visible under
    // `name`, so no other process can take it first.
    if (fchmod(fd, mode & 07777) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) {
        unlinkat(dirFd, temporary.c_str(), 0);
        close(fd);
        return -1;
    }
    return fd;
}

// The held flock of lock file `name` in `dirFd`, or -1 with `*state` and
// `*error` saying why.
int AcquireLockFile(int dirFd, const std::string& name, mode_t mode, LockClock::time_point deadline,
                    FileLock::State* state, int* error)
{
    *state = FileLock::State::Unavailable;
    // Each round starts over with whatever file now has the name. The deadline is shared by all
    // rounds, so restarts do not lengthen the wait.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Opened for writing only: read access alone must not be enough to
        // hold the lock of a file everyone may read.
        int fd = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode & 0777);
        bool foreign = false;
        if (fd < 0 && errno == EACCES) {
            // Someone else's lock file; replaceable only when it is one that
            // others may open (and hold) too.
            fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            foreign = true;
            if (fd < 0)
                errno = EACCES;
        }
        if (fd < 0) {
            *error = errno == ELOOP ? ELOOP : errno;
            return -1;
        }
        struct stat st {};
        // O_NONBLOCK above lets a FIFO be opened without hanging; here anything but a regular file
        // is turned away.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            *error = EINVAL;
            return -1;
        }
        // Whether group or others have read or write bits beyond those in `mode`. With mode 0660
        // and a file of 0664, the others' read bit 0004 remains, so the file counts as open to
        // others.
        const bool openToOthers = (st.st_mode & 0066 & ~(mode & 0777)) != 0;
        // Our own lock file is just given the requested mode. Another user's file with wider
        // access is marked for replacement. One that we could open only for reading and that is
        // not too open is refused with EACCES.
        if (st.st_uid == geteuid() && (st.st_mode & 07777) != (mode & 07777)) {
            fchmod(fd, mode & 07777);
        } else if (st.st_uid != geteuid() && openToOthers) {
            foreign = true;
        } else if (foreign) {
            close(fd);
            *error = EACCES;
            return -1;
        }
        if (!FlockUntil(fd, deadline)) {
            const int err = errno;
            close(fd);
            if (err == EWOULDBLOCK || err == 0 || LockClock::now() >= deadline) {
                *state = FileLock::State::TimedOut;
                *error = EWOULDBLOCK;
            } else {
                *error = err;
            }
            return -1;
        }
        if (!SameFile(fd, dirFd, name)) {
            // Replaced while we waited: lock the file that is there now.
            close(fd);
            continue;
        }
        if (foreign) {
            // The replacement comes back already locked, and only then is the old descriptor
            // closed. Waiters on the old file wake up, fail the SameFile test and turn to the new
            // one.
            const int fresh = ReplaceLockFile(dirFd, name, mode);
            if (fresh >= 0) {
                close(fd);
                fd = fresh;
            } else if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) {
                // Not ours to replace and not writable by us: we may not
                // hold it either.
                close(fd);
                *error = EACCES;
                return -1;
            }
        }
        *state = FileLock::State::Held;
        *error = 0;
        return fd;
    }
    *error = EAGAIN;
    return -1;
}

} // namespace

// Applies to FileLocks constructed afterwards; one already waiting has its deadline fixed.
// Negative values count as 0, which means one attempt without waiting.
void SetFileLockTimeout(int milliseconds)
{
    gFileLockTimeoutMilliseconds.store(milliseconds);
}

int FileLockTimeout()
{
    return gFileLockTimeoutMilliseconds.load();
}

// The lock file sits beside the target: "/a/b" is guarded by "/a/.b.lock". The constructor reports
// failure only through state_ and error_, so callers have to check the state before relying on the
// lock.
FileLock::FileLock(const std::string& path, bool folderMayBeLink, mode_t lockMode)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return;
    key_ = folder + "/." + name + ".lock";
    // One deadline covers both waits, first for other threads on the mutex and then for other
    // processes on the file.
    const auto deadline = LockClock::now() + std::chrono::milliseconds(std::max(0, FileLockTimeout()));
    // The mutex is recursive, so one thread may nest locks. It is held for the object's whole
    // life, so other threads wait even when they want a different file.
    if (!gFileLocksMutex.try_lock_until(deadline)) {
        state_ = State::TimedOut;
        error_ = EWOULDBLOCK;
        return;
    }
    // Set before the file lock is tried, because the destructor must unlock the mutex even if
    // taking the file fails.
    ownsMutex_ = true;
    HeldLock& held = gFileLocks[key_];
    // Only the outermost lock on a key opens the file; an inner one just raises the count, and its
    // lockMode has no effect.
    if (held.count == 0) {
        Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folderMayBeLink ? 0 : O_NOFOLLOW)));
        int fd = -1;
        if (dir)
            fd = AcquireLockFile(dir.get(), "." + name + ".lock", lockMode, deadline, &state_, &error_);
        else
            error_ = errno;
        if (fd < 0) {
            // operator[] has already added an entry; it is removed so that the table lists only
            // locks really held.
            gFileLocks.erase(key_);
            return;
        }
        held.fd = fd;
    }
    ++held.count;
    state_ = State::Held;
    error_ = 0;
}

// Has to run on the thread that constructed the object, as the mutex belongs to that thread.
// Closing the last holder's descriptor releases the flock; the lock file itself stays on disk for
// the next user.
FileLock::~FileLock()
{
    if (!ownsMutex_)
        return;
    auto it = gFileLocks.find(key_);
    if (state_ == State::Held && it != gFileLocks.end() && --it->second.count == 0) {
        if (it->second.fd >= 0)
            close(it->second.fd);
        gFileLocks.erase(it);
    }
    // Unlocked last, because the table above may be changed only under the mutex.
    gFileLocksMutex.unlock();
}

void SetWriteHook(WriteHook hook)
{
    gWriteHook.store(hook);
}

// Works on bytes, not characters: a space becomes "%20", and a UTF-8 "é" becomes "%C3%A9". The
// path is not made absolute, and PathFromFileURL accepts only absolute ones.
std::string FileURLFromPath(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (IsPathByte(c)) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::optional<std::string> PathFromFileURL(std::string_view url)
{
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size())
        return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (char(tolower((unsigned char)url[i])) != scheme[i])
            return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.substr(0, 9) == "localhost")
        url.remove_prefix(9);
    // Any other host leaves text before the first slash and is refused here, as is a relative
    // path.
    if (url.empty() || url[0] != '/')
        return std::nullopt;
    std::string path;
    for (size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        if (c == '?' || c == '#')
            break;
        if (c == '%') {
            int hi = i + 1 < url.size() ? utf::HexValue(url[i + 1]) : -1;
            int lo = i + 2 < url.size() ? utf::HexValue(url[i + 2]) : -1;
            // A cut-off or malformed escape fails the whole URL. "%00" is refused too, since a NUL
            // byte would end the path early in C calls.
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                return std::nullopt;
            // "%2F" gives 2 * 16 + 15 = 47, the slash. The loop's own step passes the '%', and the
            // extra 2 passes the digits.
            path += char(hi * 16 + lo);
            i += 2;
        } else {
            path += c;
        }
    }
    return path;
}

} // namespace systemfolders

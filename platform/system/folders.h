#pragma once

// The folders the dialog keeps files in, and the safe ways of reading and
// writing files there. Every write is atomic: a new file is written beside
// the old one, flushed and renamed over it, so a reader or a crash sees the
// old contents or the new ones, whole, and a failed write leaves the old file.
//
// The shared folder below the machine-wide support folder is written by every
// printing user, so nothing here follows a symbolic link planted in it: files
// are opened relative to the folder's descriptor with O_NOFOLLOW and checked to
// be regular files before they are read.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/system/export.h"

namespace systemfolders {

// ---- Where the folders are ---------------------------------------------------

/// The current user's preferences folder: $XDG_CONFIG_HOME when it is an
/// absolute path, else ~/.config (or the folder set by
/// SetUserPreferencesFolder). Never created; nullopt when it is not an
/// existing directory.
ONDAK_PLATFORM_API std::optional<std::string> UserPreferencesFolder();

/// The machine-wide application-support folder, fixed at build time
/// (ONDAK_SUPPORT_DIR, below ONDAK_SYSTEM_ROOT when that absolute path is
/// set) unless SetSupportFolder chose another. Never created;
/// nullopt when it is not an existing directory.
ONDAK_PLATFORM_API std::optional<std::string> SupportFolder();

/// The user's address book: a folder of vCard files. $XDG_DATA_HOME/contacts
/// when XDG_DATA_HOME is absolute, else ~/.local/share/contacts (or the folder
/// set by SetAddressBookFolder). The folder need not exist yet; empty when no
/// home folder can be found.
ONDAK_PLATFORM_API std::string AddressBookFolder();

/// Points a folder somewhere else (tests, hosts); nullopt restores the
/// default. The path is used as given.
ONDAK_PLATFORM_API void SetUserPreferencesFolder(std::optional<std::string> path);
ONDAK_PLATFORM_API void SetSupportFolder(std::optional<std::string> path);
ONDAK_PLATFORM_API void SetAddressBookFolder(std::optional<std::string> path);

// ---- The shared folder -------------------------------------------------------

/// Opens the folder `name` inside `parent`, creating it when it is missing.
/// A new folder gets mode 2775 (group-writable, set-group-ID so that every
/// file in it belongs to the folder's group) and the group of `parent` when
/// the creator may give it that group; nothing is ever made world-writable.
/// An existing entry is used only when it is a real directory (a symbolic
/// link is refused); its mode is left as it is. `parent` itself is never
/// created. On success returns 0 and sets `path` to parent + "/" + name;
/// otherwise a negative errno (-ENOTDIR for an entry that is no directory).
ONDAK_PLATFORM_API int32_t OpenOrCreateSharedFolder(const std::string& parent, const std::string& name,
                                                    std::string* path);

// ---- Reading and writing files -----------------------------------------------

/// Reads the whole file at `path` into `bytes`. With `followLinks` false the
/// last path component must not be a symbolic link. Only regular files no
/// larger than `maxBytes` are read. 0, or a negative errno (-ENOENT for a
/// missing file, -EFBIG for one too large, -EINVAL for a non-regular file).
ONDAK_PLATFORM_API int32_t ReadWholeFile(const std::string& path, std::string& bytes, bool followLinks,
                                         size_t maxBytes = size_t(256) << 20);

/// The steps of an atomic write, in order; the write hook sees each one.
enum class WriteStep {
    TemporaryCreated = 1, // the new file exists, empty
    HalfWritten,          // about half of the bytes are in it
    AllWritten,           // every byte is written
    Flushed,              // fsync of the new file returned
    Closed,               // the new file is closed
    Renamed,              // the new file has the final name
    FolderFlushed,        // fsync of the folder returned
};

/// Writes `bytes` to `path` atomically with permission bits `mode`
/// (applied exactly, whatever the umask). The new file is created beside the
/// old one with O_EXCL and O_NOFOLLOW under a random name, written, flushed,
/// closed and renamed over `path`; a symbolic link at `path` is replaced, never
/// followed. With `folderMayBeLink` false the folder's own last component must
/// not be a symbolic link either (-ELOOP): a folder that others can write
/// cannot be swapped for a link to somewhere else between checks. 0 on
/// success; on failure a negative errno, the temporary file is removed and the
/// old file is untouched.
ONDAK_PLATFORM_API int32_t WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                                               bool folderMayBeLink = true);

/// Writes `bytes` to the new file `path` the same way, but never replaces an
/// existing file: -EEXIST when `path` exists (the old file stays as it was).
ONDAK_PLATFORM_API int32_t CreateFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

/// Writes `bytes` to a file a user named as output (a command's -o or
/// --ticket-out). "-" is standard output. A character device or FIFO at `path`
/// (after links) is opened as it is, never created or truncated, and written
/// as a stream; a regular file, or nothing, is replaced atomically as by
/// WriteFileAtomically with `mode` (for a file that exists, only the bits it
/// had as well: a file is never made more readable). Anything else (a folder, a socket, a block
/// device) is refused and left alone. 0, or a negative errno with `error`
/// (when given) a sentence naming `path` and the cause.
ONDAK_PLATFORM_API int32_t WriteOutputFile(const std::string& path, std::string_view bytes, mode_t mode,
                                           std::string* error = nullptr);

/// An advisory lock (flock) on the lock file beside `path` (".NAME.lock" in
/// the same folder), held for the object's lifetime, so that a
/// read-modify-write of `path` by several processes loses no update. Readers
/// need none: writes stay atomic. Nested locks of one path in one process
/// share the one flock; other threads of the process wait.
///
/// The lock file gets exactly `lockMode` and is only ever opened for writing:
/// a user who may not write it cannot open it, so cannot hold it either. A
/// lock file of another owner that others may open (one of an older version,
/// say) is replaced by a fresh one when the folder lets the caller do so.
/// Waiting ends after FileLockTimeout(): the lock is then not held and
/// `state()` says why; callers write nothing without it.
class ONDAK_PLATFORM_API FileLock {
public:
    enum class State {
        Held,
        Unavailable, // the lock file cannot be opened or made (`error()` is the errno)
        TimedOut,    // another process held it longer than FileLockTimeout()
    };
    explicit FileLock(const std::string& path, bool folderMayBeLink = true, mode_t lockMode = 0600);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return state_ == State::Held; }
    State state() const { return state_; }
    int error() const { return error_; }
    /// The lock file's path.
    const std::string& lockPath() const { return key_; }

private:
    std::string key_;
    State state_ = State::Unavailable;
    int error_ = EINVAL;
    bool ownsMutex_ = false;
};

/// How long a FileLock waits for another holder: 5 seconds unless set
/// (hosts, tests). Non-positive values give up at once when the lock is held.
ONDAK_PLATFORM_API void SetFileLockTimeout(int milliseconds);
ONDAK_PLATFORM_API int FileLockTimeout();

/// How old a writer's temporary file must be before another writer of the
/// same file may remove it (when no process holds it open for writing).
inline constexpr int kStaleTemporarySeconds = 300;

/// Test hook, called at every step of every atomic write. Returning 0 lets the
/// write go on; a positive errno makes the write fail at that step as if the
/// system had reported it (a full disk, say). A hook may also end the process
/// there to simulate a crash. Null removes the hook.
using WriteHook = int (*)(WriteStep step);
ONDAK_PLATFORM_API void SetWriteHook(WriteHook hook);

// ---- File URLs ---------------------------------------------------------------

/// "file://" followed by the path with every byte outside the URL's unreserved
/// and path characters percent-encoded; a directory URL keeps its trailing "/".
ONDAK_PLATFORM_API std::string FileURLFromPath(std::string_view path);

/// The path of a "file://" URL (percent-decoding applied); nullopt when `url`
/// is not a local file URL or its escapes are malformed or encode NUL.
ONDAK_PLATFORM_API std::optional<std::string> PathFromFileURL(std::string_view url);

} // namespace systemfolders

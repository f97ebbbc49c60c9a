#pragma once

// Where the dialog's own files lie and how a whole file is read and written.
// Two folders: the shared folder "Ondak" in the machine-wide support folder
// (watermarks, fax cover images) and the user's preferences folder (input
// histories). Every file is an XML property list, read whole and written
// whole; every write replaces the file atomically.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/plist.h"
#include "platform/system/folders.h"

/// The files of the two folders.
inline constexpr const char* kWatermarksPreferenceFile = "com.ondak.printing.watermarks.plist";
inline constexpr const char* kFaxImagePreferenceFile = "com.ondak.printing.faximage.plist";
inline constexpr const char* kInputHistoryPreferenceFile = "com.ondak.print.inputhistory.plist";

/// Name of the shared folder inside the machine-wide support folder.
inline constexpr const char* kSharedPreferenceFolderName = "Ondak";

/// Status codes of WriteSharedPreferenceFile besides negative errno values.
inline constexpr int32_t kPreferenceSerializeFailed = -1001; // the value cannot be written as XML
inline constexpr int32_t kPreferenceNoLocation = -1002;      // no shared folder (no file URL)
/// Statuses of the shared files' writers (the watermark file operations).
inline constexpr int32_t kPreferenceFileDamaged = -1003; // the file is there but unusable; it is left alone
inline constexpr int32_t kPreferenceFileBusy = -1004;    // another process held the lock too long

/// What reading a shared or user file found.
enum class PreferenceFileState {
    NoFolder, // the folder cannot be found (or made)
    Missing,  // no file yet
    Read,     // `value` holds the file's property list
    Damaged,  // the file is there but cannot be used; `problem` says why
};

struct PreferenceFileRead {
    PreferenceFileState state = PreferenceFileState::NoFolder;
    std::string path;    // the file's path, when the folder was found
    std::string problem; // Damaged: what is wrong, in a few words
    plist::Ref<plist::Value> value;
};

/// The "file://" URL of `fileName` in the shared preference folder: the
/// folder's URL, "Ondak/" and the name appended as it is. Creates "Ondak"
/// (never the support folder) when it is missing. nullopt when the support
/// folder is missing, "Ondak" cannot be created, or "Ondak" is not a real
/// directory (a symbolic link is refused). The caller owns the string.
std::optional<std::string> CopyPreferenceFileURL(std::string_view fileName);

/// The property list stored in the shared file `fileName`, with mutable
/// containers and mutable strings and data; null when the folder or file is
/// missing or unreadable, or the file is not a property list (then a line
/// goes to stderr). The result is not checked for being a dictionary. The
/// caller owns it.
plist::Ref<plist::Value> CopyXMLData(std::string_view fileName);

/// CopyXMLData with what it found. A file that cannot be read, is not a
/// property list with a dictionary at the top, or may be read by nobody but
/// its owner (the other users and the printing stage could not read it) is
/// Damaged: it must not be replaced by a writer that would lose what it
/// holds. The first time a process finds a file damaged it says so on
/// stderr, naming the file.
PreferenceFileRead ReadSharedPreferenceFile(std::string_view fileName);

/// Says on stderr, the first time in this process for `path`, that the shared
/// file `path` cannot be used because of `problem` and is left alone.
void ReportDamagedSharedFile(const std::string& path, const std::string& problem);

/// CopyUserPreferences with what it found: a file that is there but cannot be
/// read or holds no dictionary is Damaged (`value` is then null); Missing and
/// Read give the dictionary CopyUserPreferences would. Reports nothing.
PreferenceFileRead ReadUserPreferences(std::string_view fileName);

/// The dictionary stored in the user preferences file `fileName`, mutable
/// throughout; a new empty mutable dictionary when the file is missing,
/// unreadable, damaged or holds no dictionary. Null only when the user
/// preferences folder cannot be found. The caller owns it.
plist::Ref<plist::Dictionary> CopyUserPreferences(std::string_view fileName);

/// Replaces the user preferences file `fileName` with `value` (atomically,
/// mode 0600). True when the whole file was written; on failure the old file
/// is left as it was and "WriteUserPreferences() failed (%d)" goes to stderr
/// when the write itself failed. `value` is borrowed.
bool WriteUserPreferences(std::string_view fileName, const plist::Value* value);

/// The shared-file write: serialises `value` whole, finds the file with
/// CopyPreferenceFileURL and replaces the file atomically (mode 0644: owned by
/// the writer, readable by every user). 0 when written;
/// kPreferenceSerializeFailed or kPreferenceNoLocation when nothing was
/// attempted; otherwise the negative errno of the failed write, with the old
/// file left whole. Reports nothing itself. `value` is borrowed.
int32_t WriteSharedPreferenceFile(std::string_view fileName, const plist::Value* value);

/// The advisory lock of the shared file `fileName` (or of the user
/// preferences file), to hold across a whole read-modify-write so that
/// concurrent writers lose no update. Null when the folder cannot be found;
/// the lock may also be unheld (`state()`: a folder the user may not write,
/// or another process holding it longer than the lock timeout), and nothing
/// is to be written then. Shared lock files are 0660: only the users who may
/// write the folder (the printing group) can open them, so no one else can
/// hold them. User lock files are 0600. Nested locks of one file in one
/// process are allowed.
std::unique_ptr<systemfolders::FileLock> LockSharedPreferenceFile(std::string_view fileName);
std::unique_ptr<systemfolders::FileLock> LockUserPreferences(std::string_view fileName);

/// One line for stderr on a lock that was not taken: which file, which lock
/// file and why, and that nothing was written. `who` starts it.
std::string DescribeUnheldLock(const char* who, std::string_view fileName, const systemfolders::FileLock* lock);

/// One line for stderr on a failed shared-file write of `fileName` with
/// `status` (a negative errno or one of the statuses above): what failed,
/// where, and that the file was left as it was. `who` starts it.
std::string DescribeSharedWriteFailure(const char* who, std::string_view fileName, int32_t status);

/// The path of the shared file `fileName`, or "" when there is no shared folder.
std::string SharedPreferenceFilePath(std::string_view fileName);

/// Makes every string and data leaf of `value` mutable (in place, in mutable
/// containers), so that callers may edit a tree read from a file. Returns
/// `value`, or null for null.
plist::Value* MakePropertyListLeavesMutable(plist::Value* value);

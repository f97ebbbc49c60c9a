#pragma once

// The watermark file: one dictionary holding the list of names under
// "WatermarkListEntries", one entry dictionary per watermark under its name,
// and converted font programs under their font keys. The same layout serves
// the watermarks file and the fax cover-image file. Every operation is a
// whole read-modify-write of the file through the shared preference folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "prefs/preference_files.h"
#include "watermark/watermark_data.h"

inline constexpr const char* kWatermarkListEntriesKey = "WatermarkListEntries";

/// Reads the list of names of file `fileName`. True when the file holds an
/// array under "WatermarkListEntries"; `*list` then receives the caller's own
/// reference to that mutable array, else null. False without a file name or
/// `list`.
bool loadWatermarkList(std::string_view fileName, plist::Ref<plist::Array>* list);

/// Whether file `fileName` is there, and usable: Damaged for a file that
/// cannot be read or parsed, holds no dictionary or a list key that is no
/// list, or may be read by its owner only. Writers never replace a damaged
/// file; the panels then work from the built-in watermarks in memory. `path`
/// (may be null) receives the file's path.
PreferenceFileState WatermarkFileState(std::string_view fileName, std::string* path = nullptr);

/// Fills `data` from the entry stored under `name` in file `fileName`. True
/// when the entry exists: each field whose key is present is set (strings cut
/// at a character boundary to fit their buffers), fields without a key keep
/// their values, `isText`, `pageHeight` and `pageWidth` are never touched.
/// Otherwise (no file, no entry, no name) the record's glyphs are freed, the
/// whole record is zeroed and the result is false. `data` may not be null.
bool loadWatermarkData(std::string_view fileName, std::string_view name, WatermarkData* data);

/// Stores `data` under its name (WatermarkName), replacing any entry of that
/// name; the list is not changed. A missing file starts as an empty
/// dictionary. Every writer of this header holds the file's lock across its
/// read-modify-write and writes nothing when the file is damaged
/// (kPreferenceFileDamaged, said once on stderr by the read), when the lock
/// is not had (kPreferenceFileBusy after the lock timeout, or the negative
/// errno of a lock file that cannot be made) or when the write fails (its
/// status); each of these but the damaged file is reported on stderr as
/// "saveWatermarkData: Error %ld writing data to file PATH" with the cause
/// (or the lock's own line), the file left as it was. 0 when written;
/// kPreferenceNoLocation silently without a shared folder; -50 for null
/// arguments.
int32_t saveWatermarkData(std::string_view fileName, const WatermarkData* data);

/// Stores `data` under its name and adds the name to the end of the list when
/// it is not there yet, in one locked write: the list and the entries always
/// agree, however many processes add watermarks at once. Statuses as
/// saveWatermarkData.
int32_t addWatermark(std::string_view fileName, const WatermarkData* data);

/// A watermark file kept in memory while a dialog adds to it: each add is
/// made in memory, and save() writes them all in one locked write on top of
/// the file as it is then, so that what other processes added meanwhile is
/// kept and N additions cost one write of the file, not N. (Every writer of
/// this header also goes on from the dictionary it last wrote while the file
/// still holds exactly those bytes, instead of parsing it again.)
class WatermarkFile {
public:
    explicit WatermarkFile(std::string_view fileName);

    /// Adds `data` as addWatermark does: stored under its name, replacing an
    /// entry of that name, and its name listed at the end unless listed
    /// already. In memory until save(). 0, or -50 for null `data`.
    int32_t add(const WatermarkData* data);
    /// The additions not saved yet.
    size_t pendingCount() const { return changes_.size(); }
    /// Writes the additions not saved yet in one locked write; statuses and
    /// reports as saveWatermarkData (0 with nothing to write). When nothing
    /// was written they stay for another save.
    int32_t save();

private:
    struct Change {
        std::string name;
        plist::Ref<plist::Dictionary> entry;
    };
    std::string fileName_;
    std::vector<Change> changes_;
};

/// Stores `data` in place of the watermark `oldName` in one locked write:
/// the entry `oldName` goes (unless `keepOldEntry`, as cover images keep
/// theirs), `data` is stored under its name, and that name takes the place
/// of `oldName` in the list (appended when `oldName` is not listed) and is
/// listed nowhere else: renaming onto another watermark's name replaces it.
/// Statuses as saveWatermarkData.
int32_t replaceWatermark(std::string_view fileName, std::string_view oldName, const WatermarkData* data,
                         bool keepOldEntry = false);

/// True for a name a watermark or cover image may not have in file
/// `fileName`: empty, the list key, a subset font program's key
/// ("OD-…-OD"), or a key under which the file holds something other than a
/// watermark entry (a font program).
bool IsReservedWatermarkName(std::string_view fileName, std::string_view name);

/// Sets "WatermarkListEntries" of file `fileName` to `list` (borrowed) and
/// writes the file. Statuses and reports as saveWatermarkData.
int32_t saveWatermarkList(std::string_view fileName, const plist::Array* list);

/// Removes the entry `name` and the first equal name of the list (exact,
/// case-sensitive) from file `fileName` and writes the file. Nothing happens
/// when there is no file (-43). Statuses and reports as saveWatermarkData.
int32_t removeWatermarkData(std::string_view fileName, std::string_view name);

/// Stores the font program `font` (borrowed) under `fontKey` in file
/// `fileName`, replacing an earlier one. Nothing is stored when the file does
/// not exist yet (-43). Statuses and reports as saveWatermarkData.
int32_t storeFontData(std::string_view fileName, std::string_view fontKey, const plist::Data* font);

/// A new watermark entry dictionary holding every stored field of `data`;
/// "glyphCount" and "glyphs" (2 bytes per glyph, little-endian) only when
/// `glyphs` is not null. The caller owns it.
plist::Ref<plist::Dictionary> CreateWatermarkEntry(const WatermarkData& data);

/// Sets the fields of `data` whose keys `entry` holds (values of the wrong
/// type are skipped). A "glyphs" value replaces the glyph array; its count is
/// the stored "glyphCount" when that fits the data, else the number of whole
/// glyphs in it. Does nothing for a null entry or record.
void ApplyWatermarkEntry(const plist::Dictionary* entry, WatermarkData* data);

/// Keys of the built-in watermarks' names in the "Localizable" table, in list
/// order, with the English text used when the bundle lacks the key.
struct DefaultWatermark {
    const char* nameKey;
    const char* englishName;
    double xPos;
    double yPos;
};
inline constexpr DefaultWatermark kDefaultWatermarks[] = {
    {"DraftWatermark", "Draft", 280.627441, 311.049927},
    {"ConfidentialWatermark", "Confidential", 201.350601, 231.773102},
    {"CopyWatermark", "Copy", 276.36319, 306.785675},
};

/// Sets the values the three built-in watermarks share (text, origin and
/// page size are left as they are; glyphs are freed).
void SetDefaultWatermarkValues(WatermarkData* data);

/// The names of the three built-in watermarks (from `bundle`'s "Localizable"
/// table; null bundle: the English names), in list order.
std::vector<std::string> CopyDefaultWatermarkNames(const bundle::Bundle* bundle);

/// Fills `data` with the built-in watermark called `name` (its page size is
/// kept, glyphs freed). False, with `data` untouched, for another name.
bool LoadDefaultWatermarkData(const bundle::Bundle* bundle, std::string_view name, WatermarkData* data);

/// Writes the three built-in text watermarks and a list of their names into
/// the watermarks file, in one locked write, when the file holds no list
/// under the lock (0 without writing when another process made one first).
/// Statuses as saveWatermarkData.
int32_t CreateDefaultWatermarks(const bundle::Bundle* bundle);

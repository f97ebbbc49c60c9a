#pragma once

// The watermark file: one dictionary holding the list of names under
// "WatermarkListEntries", one entry dictionary per watermark under its name,
// and converted font programs under their font keys. The same layout serves
// the watermarks file and the fax cover-image file. Every operation is a
// whole read-modify-write of the file through the shared preference folder.

#include <cstdint>
#include <string_view>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "watermark/watermark_data.h"

inline constexpr const char* kWatermarkListEntriesKey = "WatermarkListEntries";

/// Reads the list of names of file `fileName`. True when the file holds an
/// array under "WatermarkListEntries"; `*list` then receives the caller's own
/// reference to that mutable array, else null. False without a file name or
/// `list`.
bool loadWatermarkList(std::string_view fileName, plist::Ref<plist::Array>* list);

/// Fills `data` from the entry stored under `name` in file `fileName`. True
/// when the entry exists: each field whose key is present is set (strings cut
/// at a character boundary to fit their buffers), fields without a key keep
/// their values, `isText`, `pageHeight` and `pageWidth` are never touched.
/// Otherwise (no file, no entry, no name) the record's glyphs are freed, the
/// whole record is zeroed and the result is false. `data` may not be null.
bool loadWatermarkData(std::string_view fileName, std::string_view name, WatermarkData* data);

/// Stores `data` under its name (WatermarkName), replacing any entry of that
/// name; the list is not changed. A file that cannot be read starts as an
/// empty dictionary. 0 when written; a failed write is also reported as
/// "saveWatermarkData: Error %ld writing data to file" on stderr. Otherwise
/// the status of WriteSharedPreferenceFile (-50 for null arguments).
int32_t saveWatermarkData(std::string_view fileName, const WatermarkData* data);

/// Sets "WatermarkListEntries" of file `fileName` to `list` (borrowed) and
/// writes the file. 0 when written; nothing is reported.
int32_t saveWatermarkList(std::string_view fileName, const plist::Array* list);

/// Removes the entry `name` and the first equal name of the list (exact,
/// case-sensitive) from file `fileName` and writes the file. Nothing happens
/// when the file cannot be read (-43). 0 when written; nothing is reported.
int32_t removeWatermarkData(std::string_view fileName, std::string_view name);

/// Stores the font program `font` (borrowed) under `fontKey` in file
/// `fileName`, replacing an earlier one. Nothing is stored when the file does
/// not exist yet or cannot be read (-43). 0 when written; nothing is reported.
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

/// Writes the three built-in text watermarks (names from `bundle`'s
/// "Localizable" table; null bundle: the English names) into the watermarks
/// file and then a list of their names. 0, or the first failed write's status.
int32_t CreateDefaultWatermarks(const bundle::Bundle* bundle);

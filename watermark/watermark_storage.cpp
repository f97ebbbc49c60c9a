/*
 * Reads and writes watermark records in a plist preference file, where each record is a dictionary
 * stored under the watermark's name beside one array of names. CreateWatermarkEntry and
 * ApplyWatermarkEntry translate between a WatermarkData and its dictionary, so the key names live
 * in those two functions and the tables they share. The writers take the file lock, fetch the
 * whole dictionary with CopyWatermarkFile, change it in memory and write it all back; the two
 * loaders read without taking that lock. An entry and its place in the list are separate:
 * saveWatermarkData touches only the entry, saveWatermarkList only the list, while addWatermark
 * and removeWatermarkData change both in one write.
 */
#include "watermark/watermark_storage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "prefs/preference_files.h"
#include "plugin/ondak_types.h"

namespace {

// Returned by removeWatermarkData and storeFontData, which need an existing dictionary; the save
// functions and addWatermark start an empty one instead.
constexpr int32_t kFileNotFound = -43;

// The file's dictionary, or null when the file is missing, damaged or holds
// something else at the top (which is then treated as no file at all).
plist::Ref<plist::Dictionary> CopyWatermarkFile(std::string_view fileName)
{
    plist::Ref<plist::Value> value = CopyXMLData(fileName);
    auto* dict = plist::As<plist::Dictionary>(value.get());
    // Callers set and remove keys directly in the returned dictionary, so one that cannot be
    // changed is rejected here as well.
    if (!dict || !dict->isMutable())
        return nullptr;
    // `value` gives up its reference on return, so the caller needs one of its own.
    return plist::retained(dict);
}

void SetString(plist::Dictionary& entry, const char* key, std::string_view text)
{
    entry.set(key, plist::String::create(SanitizedUTF8(text)));
}

void SetFloat32(plist::Dictionary& entry, const char* key, float v)
{
    entry.set(key, plist::Number::createFloat32(v));
}

// getAs yields null both for a missing key and for a value of another type, so in either case the
// buffer keeps its text. The numeric getters below rely on the same test.
void GetString(const plist::Dictionary* entry, const char* key, char* buffer, size_t size)
{
    if (auto* s = entry->getAs<plist::String>(key))
        CopyWatermarkString(buffer, size, s->utf8());
}

void GetFloat32(const plist::Dictionary* entry, const char* key, float& field)
{
    if (auto* n = entry->getAs<plist::Number>(key))
        n->getFloat32(field);
}

void GetFloat64(const plist::Dictionary* entry, const char* key, double& field)
{
    if (auto* n = entry->getAs<plist::Number>(key))
        n->getFloat64(field);
}

void GetInt32(const plist::Dictionary* entry, const char* key, int32_t& field)
{
    if (auto* n = entry->getAs<plist::Number>(key))
        n->getInt32(field);
}

// Pairs a key of the file with the member it fills. Writing and reading walk the same table, so a
// float field added to it is stored and restored without further code. The key strings are the
// file format: renaming one makes values already stored under the old key unreachable.
struct FloatKey {
    const char* key;
    float WatermarkData::*field;
};
constexpr FloatKey kFloatKeys[] = {
    {"xOffset", &WatermarkData::xOffset},
    {"yOffset", &WatermarkData::yOffset},
    {"wellColorRed", &WatermarkData::wellColorRed},
    {"wellColorGreen", &WatermarkData::wellColorGreen},
    {"wellColorBlue", &WatermarkData::wellColorBlue},
    {"wellColorAlpha", &WatermarkData::wellColorAlpha},
    {"fontColorRed", &WatermarkData::fontColorRed},
    {"fontColorGreen", &WatermarkData::fontColorGreen},
    {"fontColorBlue", &WatermarkData::fontColorBlue},
    {"fontColorAlpha", &WatermarkData::fontColorAlpha},
};

// The same pairing for the int32_t members; a separate type is needed because a pointer to member
// carries the member's type.
struct IntKey {
    const char* key;
    int32_t WatermarkData::*field;
};
constexpr IntKey kIntKeys[] = {
    {"angle", &WatermarkData::angle}, {"density", &WatermarkData::density},   {"scale", &WatermarkData::scale},
    {"units", &WatermarkData::units}, {"fontSize", &WatermarkData::fontSize},
};

} // namespace

plist::Ref<plist::Dictionary> CreateWatermarkEntry(const WatermarkData& data)
{
    plist::Ref<plist::Dictionary> entry = plist::Dictionary::createMutable();
    SetString(*entry, "textString", WatermarkString(data.textString));
    SetString(*entry, "filename", WatermarkString(data.filename));
    SetString(*entry, "filePath", WatermarkString(data.filePath));
    SetString(*entry, "fontName", WatermarkString(data.fontName));
    for (const FloatKey& k : kFloatKeys)
        SetFloat32(*entry, k.key, data.*k.field);
    // The origin is held in doubles, so it fits neither table and is written by hand here and read
    // by hand in ApplyWatermarkEntry.
    entry->set("xPos", plist::Number::createFloat64(data.xPos));
    entry->set("yPos", plist::Number::createFloat64(data.yPos));
    for (const IntKey& k : kIntKeys)
        entry->set(k.key, plist::Number::createInt32(data.*k.field));
    // Without glyphs both keys are left out, and applying such an entry later leaves the target
    // record's glyph array as it was. A negative count is written as 0 with empty data.
    if (data.glyphs) {
        int32_t count = data.glyphCount > 0 ? data.glyphCount : 0;
        std::vector<uint8_t> bytes(size_t(count) * 2);
        for (int32_t i = 0; i < count; ++i) {
            // Low byte first, whatever the machine's byte order: glyph 0x0123 is stored as 0x23,
            // 0x01, and ApplyWatermarkEntry rebuilds it as 0x23 | (0x01 << 8).
            bytes[size_t(i) * 2] = uint8_t(data.glyphs[i] & 0xFF);
            bytes[size_t(i) * 2 + 1] = uint8_t(data.glyphs[i] >> 8);
        }
        entry->set("glyphCount", plist::Number::createInt32(count));
        entry->set("glyphs", plist::Data::create(std::move(bytes)));
    }
    return entry;
}

void ApplyWatermarkEntry(const plist::Dictionary* entry, WatermarkData* data)
{
    if (!entry || !data)
        return;
    GetString(entry, "textString", data->textString, sizeof data->textString);
    GetString(entry, "filename", data->filename, sizeof data->filename);
    GetString(entry, "filePath", data->filePath, sizeof data->filePath);
    GetString(entry, "fontName", data->fontName, sizeof data->fontName);
    for (const FloatKey& k : kFloatKeys)
        GetFloat32(entry, k.key, data->*k.field);
    GetFloat64(entry, "xPos", data->xPos);
    GetFloat64(entry, "yPos", data->yPos);
    for (const IntKey& k : kIntKeys)
        GetInt32(entry, k.key, data->*k.field);

    // The count always describes the array the record holds: a stored count
    // larger than the stored bytes would send every reader past its end.
    if (auto* glyphData = entry->getAs<plist::Data>("glyphs")) {
        const std::vector<uint8_t>& bytes = glyphData->bytes();
        // Whole glyphs only: 7 bytes give 3 glyphs and the odd last byte is ignored.
        size_t available = bytes.size() / 2;
        // The count is kept in an int32_t, so it is capped before the cast below.
        if (available > size_t(INT32_MAX))
            available = size_t(INT32_MAX);
        std::vector<uint16_t> glyphs(available);
        for (size_t i = 0; i < available; ++i)
            glyphs[i] = uint16_t(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
        int32_t count = int32_t(available);
        int32_t stored = 0;
        // With 6 bytes stored, 3 glyphs are available: a "glyphCount" of 2 shortens the array to
        // 2, while 5, a negative number or a missing key leaves it at 3.
        if (auto* n = entry->getAs<plist::Number>("glyphCount");
            n && n->getInt32(stored) && stored >= 0 && stored <= count)
            count = stored;
        SetWatermarkGlyphs(data, glyphs.data(), count);
    }
}

bool loadWatermarkList(std::string_view fileName, plist::Ref<plist::Array>* list)
{
    if (fileName.empty() || !list)
        return false;
    // Cleared before the file is read, so a failed load cannot leave the caller holding an earlier
    // list.
    list->reset();
    plist::Ref<plist::Value> file = CopyXMLData(fileName);
    auto* dict = plist::As<plist::Dictionary>(file.get());
    if (!dict)
        return false;
    auto* names = dict->getAs<plist::Array>(kWatermarkListEntriesKey);
    if (!names)
        return false;
    *list = plist::retained(names);
    return true;
}

bool loadWatermarkData(std::string_view fileName, std::string_view name, WatermarkData* data)
{
    if (!data)
        return false;
    // An empty file name or watermark name skips the lookup and falls through to the clearing
    // below, just like an entry that is not found.
    if (!fileName.empty() && !name.empty()) {
        plist::Ref<plist::Value> file = CopyXMLData(fileName);
        if (auto* dict = plist::As<plist::Dictionary>(file.get())) {
            if (auto* entry = dict->getAs<plist::Dictionary>(name)) {
                ApplyWatermarkEntry(entry, data);
                return true;
            }
        }
    }
    ClearWatermarkData(data);
    return false;
}

int32_t saveWatermarkData(std::string_view fileName, const WatermarkData* data)
{
    if (fileName.empty() || !data)
        return kParamErr;
    // Held until return so that the read, the change and the write form one step. Otherwise two
    // writers could start from the same contents and the later write would drop the other's
    // change.
    const auto lock = LockSharedPreferenceFile(fileName);
    plist::Ref<plist::Dictionary> dict = CopyWatermarkFile(fileName);
    if (!dict)
        dict = plist::Dictionary::createMutable();
    dict->set(SanitizedUTF8(WatermarkName(*data)), CreateWatermarkEntry(*data));
    int32_t status = WriteSharedPreferenceFile(fileName, dict.get());
    // These two statuses are left out of the message on stderr but are still returned to the
    // caller.
    if (status != 0 && status != kPreferenceSerializeFailed && status != kPreferenceNoLocation)
        fprintf(stderr, "saveWatermarkData: Error %ld writing data to file\n", long(status));
    return status;
}

int32_t addWatermark(std::string_view fileName, const WatermarkData* data)
{
    if (fileName.empty() || !data)
        return kParamErr;
    const auto lock = LockSharedPreferenceFile(fileName);
    plist::Ref<plist::Dictionary> dict = CopyWatermarkFile(fileName);
    if (!dict)
        dict = plist::Dictionary::createMutable();
    // The sanitized name serves as entry key, as list item and in the comparison below, so all
    // three agree.
    const std::string name = SanitizedUTF8(WatermarkName(*data));
    dict->set(name, CreateWatermarkEntry(*data));
    auto* names = dict->getAs<plist::Array>(kWatermarkListEntriesKey);
    plist::Ref<plist::Array> fresh;
    // The list is edited in place when possible. A missing or immutable one is replaced by a
    // mutable array holding the same items in the same order; `fresh` is declared outside this
    // block because `names` points to its array afterwards.
    if (!names || !names->isMutable()) {
        fresh = plist::Array::createMutable();
        if (names)
            for (size_t i = 0; i < names->count(); ++i)
                fresh->append(names->at(i));
        dict->set(kWatermarkListEntriesKey, fresh.get());
        names = fresh.get();
    }
    // A name already listed is not appended again, so adding an existing watermark replaces its
    // entry and keeps its position.
    bool listed = false;
    for (size_t i = 0; i < names->count() && !listed; ++i)
        if (auto* s = names->atAs<plist::String>(i); s && s->utf8() == name)
            listed = true;
    if (!listed)
        names->append(plist::String::create(name).get());
    int32_t status = WriteSharedPreferenceFile(fileName, dict.get());
    if (status != 0 && status != kPreferenceSerializeFailed && status != kPreferenceNoLocation)
        fprintf(stderr, "saveWatermarkData: Error %ld writing data to file\n", long(status));
    return status;
}

int32_t saveWatermarkList(std::string_view fileName, const plist::Array* list)
{
    if (fileName.empty() || !list)
        return kParamErr;
    const auto lock = LockSharedPreferenceFile(fileName);
    plist::Ref<plist::Dictionary> dict = CopyWatermarkFile(fileName);
    if (!dict)
        dict = plist::Dictionary::createMutable();
    // The cast only meets the parameter type of `set`; nothing in this function changes the list.
    dict->set(kWatermarkListEntriesKey, const_cast<plist::Array*>(list));
    return WriteSharedPreferenceFile(fileName, dict.get());
}

int32_t removeWatermarkData(std::string_view fileName, std::string_view name)
{
    if (fileName.empty())
        return kParamErr;
    const auto lock = LockSharedPreferenceFile(fileName);
    plist::Ref<plist::Dictionary> dict = CopyWatermarkFile(fileName);
    if (!dict)
        return kFileNotFound;
    // Whether anything matched is not checked: the file is rewritten and that write's status
    // returned even if neither the entry nor the list held the name.
    dict->remove(name);
    if (auto* names = dict->getAs<plist::Array>(kWatermarkListEntriesKey)) {
        for (size_t i = 0; i < names->count(); ++i) {
            auto* s = names->atAs<plist::String>(i);
            if (s && s->utf8() == name) {
                names->remove(i);
                // Stopping here also avoids going on with an index that the removal has shifted.
                break;
            }
        }
    }
    return WriteSharedPreferenceFile(fileName, dict.get());
}

int32_t storeFontData(std::string_view fileName, std::string_view fontKey, const plist::Data* font)
{
    if (fileName.empty() || fontKey.empty() || !font)
        return kParamErr;
    const auto lock = LockSharedPreferenceFile(fileName);
    plist::Ref<plist::Dictionary> dict = CopyWatermarkFile(fileName);
    if (!dict)
        return kFileNotFound;
    dict->set(fontKey, const_cast<plist::Data*>(font));
    return WriteSharedPreferenceFile(fileName, dict.get());
}

void SetDefaultWatermarkValues(WatermarkData* data)
{
    if (!data)
        return;
    // Glyph numbers belong to one font and one text, so they cannot outlive the change of font
    // below.
    FreeWatermarkGlyphs(data);
    data->isText = 1;
    data->angle = 45;
    data->density = 25;
    data->scale = 100;
    CopyWatermarkString(data->fontName, sizeof data->fontName, "ArialMT");
    data->fontSize = 72;
    // This equals the well colour below at density 25 over white: red and green 0.25 × 0 + 0.75 ×
    // 1 = 0.75, blue 1. The values are fixed here, not computed, so a change to density or well
    // colour needs a matching change.
    data->fontColorRed = 0.75f;
    data->fontColorGreen = 0.75f;
    data->fontColorBlue = 1.0f;
    data->fontColorAlpha = 1.0f;
    data->wellColorRed = 0.0f;
    data->wellColorGreen = 0.0f;
    data->wellColorBlue = 1.0f;
    data->wellColorAlpha = 1.0f;
    data->xOffset = data->yOffset = 0;
    data->units = 0;
    // A record that last described a picture must not keep its file once it is marked as text.
    data->filename[0] = '\0';
    data->filePath[0] = '\0';
}

int32_t CreateDefaultWatermarks(const bundle::Bundle* bundle)
{
    plist::Ref<plist::Array> list = plist::Array::createMutable();
    // The record lives on the heap: its buffers come to some 10 KB.
    auto* data = static_cast<WatermarkData*>(calloc(1, sizeof(WatermarkData)));
    if (!data)
        return -108;
    // The block has to be zeroed first: this call releases the record's glyphs and so must not
    // find a garbage pointer, and it leaves the page size unset.
    SetDefaultWatermarkValues(data);

    int32_t result = 0;
    for (const DefaultWatermark& builtIn : kDefaultWatermarks) {
        // A bundle without the key falls back to the English name rather than
        // giving all three watermarks the same placeholder name.
        std::string name =
            bundle ? bundle->localizedString(builtIn.nameKey, builtIn.englishName) : std::string(builtIn.englishName);
        CopyWatermarkString(data->textString, sizeof data->textString, name);
        // The name is taken from the record's buffer, not from `name`, so a localized name cut to
        // fit is listed in its cut form.
        list->append(plist::String::create(WatermarkString(data->textString)).get());
        data->xPos = builtIn.xPos;
        data->yPos = builtIn.yPos;
        // Each save locks, reads and writes the file by itself. A failure does not stop the loop;
        // the first nonzero status is kept and the remaining watermarks are still attempted.
        int32_t status = saveWatermarkData(kWatermarksPreferenceFile, data);
        if (result == 0)
            result = status;
    }
    // Written last, so the names are listed after their entries have been stored. It replaces any
    // earlier list, so other watermarks drop out of it although their entries stay in the file.
    int32_t status = saveWatermarkList(kWatermarksPreferenceFile, list.get());
    if (result == 0)
        result = status;
    // Releases what the record owns; `free` alone would only return the record's own block.
    ClearWatermarkData(data);
    free(data);
    return result;
}

/*
 * Keeps watermarks in a shared preference file: one dictionary entry per watermark under its name,
 * beside an array of names that gives the list its order. Loading reads the file without taking
 * its lock and copies an entry's values into the caller's record. Changing the file runs through
 * BeginUpdate, which takes the lock and yields a mutable dictionary, then an edit in memory, then
 * FinishUpdate, which writes the whole dictionary back. A status other than 0 from BeginUpdate
 * must end the operation, since there may then be no dictionary to edit. After most writes the
 * dictionary is kept in a process-wide cache under its own mutex, so that the next update can skip
 * parsing.
 */
#include "watermark/watermark_storage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "prefs/preference_files.h"
#include "plugin/ondak_types.h"
#include "platform/system/folders.h"

namespace {

// The status of an update that may not create its file: removing a watermark or storing a font
// where there is no file yet.
constexpr int32_t kFileNotFound = -43;

// The watermark file as read: a file whose list key holds anything but an
// array is damaged too (a writer would put a fresh list there and lose the
// one it cannot read).
PreferenceFileRead ReadWatermarkFile(std::string_view fileName)
{
    PreferenceFileRead read = ReadSharedPreferenceFile(fileName);
    if (read.state != PreferenceFileState::Read)
        return read;
    auto* dict = plist::As<plist::Dictionary>(read.value.get());
    const plist::Value* list = dict->get(kWatermarkListEntriesKey);
    if (list && !plist::As<plist::Array>(list)) {
        read.state = PreferenceFileState::Damaged;
        read.problem = std::string("its \"") + kWatermarkListEntriesKey + "\" is not a list";
        // Dropping the value together with the state change keeps callers from working on the rest
        // of a file whose list is unusable.
        read.value.reset();
        ReportDamagedSharedFile(read.path, read.problem);
    }
    return read;
}

// Null unless the file was read and accepted. The pointer is borrowed from `read`, which must
// outlive it; loadWatermarkList therefore retains what it hands out.
const plist::Dictionary* FileDictionary(const PreferenceFileRead& read)
{
    return read.state == PreferenceFileState::Read ? plist::As<plist::Dictionary>(read.value.get()) : nullptr;
}

// The last version of each watermark file this process wrote, kept parsed:
// the next read-modify-write under the lock finds the file still holding
// exactly those bytes (with the same owner and mode) and goes on from the
// dictionary instead of parsing the file again. Any other writer changes
// the bytes, and the file is then read as it is.
struct KeptFile {
    std::string bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    plist::Ref<plist::Dictionary> dict;
};

// The mutex guards only the map, which is keyed by full path. Whether a kept dictionary still
// matches its file is decided by comparing bytes, mode and owner, not by this lock.
struct KeptFiles {
    std::mutex mutex;
    std::map<std::string, KeptFile, std::less<>> files;
};

KeptFiles& Kept()
{
    // Never destroyed: writers may run from other objects' destructors at exit.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* kept = new KeptFiles;
    return *kept;
}

// The file's bytes, owner and mode as they are; false when it cannot be read
// as a regular file.
bool ReadFileAsItIs(const std::string& path, KeptFile* out)
{
    if (path.empty() || systemfolders::ReadWholeFile(path, out->bytes, /*followLinks=*/false) != 0)
        return false;
    // lstat describes the path itself and not a link's target, in line with the read above, which
    // does not follow links either.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    out->mode = st.st_mode;
    out->owner = st.st_uid;
    return true;
}

// The kept dictionary of `fileName` when the file still is what this
// process wrote; it is handed over (the caller changes it).
plist::Ref<plist::Dictionary> TakeKeptDictionary(std::string_view fileName)
{
    const std::string path = SharedPreferenceFilePath(fileName);
    KeptFile kept;
    {
        KeptFiles& all = Kept();
        std::lock_guard<std::mutex> hold(all.mutex);
        auto it = all.files.find(path);
        if (it == all.files.end())
            return nullptr;
        // The entry leaves the map before it is compared or changed. If the update then fails or
        // is given up, its half-changed dictionary goes away with it, and the next update parses
        // the file instead of building on changes that were never written.
        kept = std::move(it->second);
        all.files.erase(it);
    }
    // The disk is read outside the mutex, so a slow file does not hold up updates of other files.
    // The file lock taken by BeginUpdate covers this stretch.
    KeptFile now;
    if (!ReadFileAsItIs(path, &now) || now.bytes != kept.bytes || now.mode != kept.mode || now.owner != kept.owner)
        return nullptr;
    return kept.dict;
}

// After a write under the lock: the file as written, with the dictionary it
// came from.
void KeepWrittenFile(std::string_view fileName, plist::Ref<plist::Dictionary> dict)
{
    const std::string path = SharedPreferenceFilePath(fileName);
    KeptFile kept;
    // The bytes are read back from the disk, so later comparisons are against what the file really
    // holds. If that fails nothing is kept, and the next update simply parses the file.
    if (!ReadFileAsItIs(path, &kept))
        return;
    kept.dict = std::move(dict);
    KeptFiles& all = Kept();
    std::lock_guard<std::mutex> hold(all.mutex);
    all.files[path] = std::move(kept);
}

// A read-modify-write of a watermark file: the lock, then the file as it is
// under the lock. `status` not 0: nothing may be written (a damaged file is
// never replaced, an unheld lock is never ignored).
struct Update {
    // Held for as long as the Update lives, so the caller's local variable keeps the lock through
    // the edit, the write and the reading back in KeepWrittenFile.
    std::unique_ptr<systemfolders::FileLock> lock;
    plist::Ref<plist::Dictionary> dict;
    int32_t status = 0;
};

// With status 0 the result holds the lock and a mutable dictionary. `createMissing` decides
// whether a missing file starts as an empty dictionary or ends the update with -43. `who` only
// names the operation in messages on stderr.
Update BeginUpdate(std::string_view fileName, const char* who, bool createMissing)
{
    Update u;
    u.lock = LockSharedPreferenceFile(fileName);
    if (!u.lock) {
        u.status = kPreferenceNoLocation;
        return u;
    }
    if (!u.lock->locked()) {
        fprintf(stderr, "%s\n", DescribeUnheldLock(who, fileName, u.lock.get()).c_str());
        // A timeout has its own status, so callers can tell a busy file from a failing one. Other
        // lock errors come out negative whichever sign the lock reports them with: 13 and -13 both
        // give -13.
        u.status = u.lock->state() == systemfolders::FileLock::State::TimedOut ? kPreferenceFileBusy
                                                                               : -std::abs(u.lock->error());
        return u;
    }
    // The shortcut is tried only once the lock is held; before that, another process could replace
    // the file between the comparison and the write.
    if ((u.dict = TakeKeptDictionary(fileName)))
        return u;
    PreferenceFileRead read = ReadWatermarkFile(fileName);
    switch (read.state) {
    case PreferenceFileState::NoFolder:
        u.status = kPreferenceNoLocation;
        break;
    case PreferenceFileState::Damaged:
        u.status = kPreferenceFileDamaged;
        break;
    case PreferenceFileState::Missing:
        if (createMissing)
            u.dict = plist::Dictionary::createMutable();
        else
            u.status = kFileNotFound;
        break;
    case PreferenceFileState::Read: {
        auto* dict = plist::As<plist::Dictionary>(read.value.get());
        // `read` ends with this function, so the dictionary needs a reference of its own. An
        // immutable one is copied in depth first, because every update changes it in place.
        u.dict = dict->isMutable() ? plist::retained(dict)
                                   : plist::retained(plist::As<plist::Dictionary>(plist::DeepCopy(dict, true).get()));
        break;
    }
    }
    return u;
}

// Writes the update. `keep`: the dictionary holds only values of this file's
// own making (no caller's object that may change later), so it may serve the
// next update.
int32_t FinishUpdate(Update& u, std::string_view fileName, const char* who, bool keep = true)
{
    // The dictionary is written whole, so entries and keys the caller did not touch go back as
    // they were read.
    const int32_t status = WriteSharedPreferenceFile(fileName, u.dict.get());
    if (status != 0 && status != kPreferenceNoLocation)
        fprintf(stderr, "%s\n", DescribeSharedWriteFailure(who, fileName, status).c_str());
    // Only a successful write is kept. With `keep` false nothing is stored, and since BeginUpdate
    // already took the earlier version out of the cache, the next update parses the file.
    if (status == 0 && keep)
        KeepWrittenFile(fileName, u.dict);
    return status;
}

// The file's list, mutable, made when there is none.
plist::Array* MutableList(plist::Dictionary& dict)
{
    // An immutable list is copied item by item into a new one; without a list the loop does not
    // run and an empty one is put in. Callers that must not create a list have to check for it
    // first, as removeWatermarkData does.
    auto* names = dict.getAs<plist::Array>(kWatermarkListEntriesKey);
    if (names && names->isMutable())
        return names;
    plist::Ref<plist::Array> fresh = plist::Array::createMutable();
    for (size_t i = 0; names && i < names->count(); ++i)
        fresh->append(names->at(i));
    dict.set(kWatermarkListEntriesKey, fresh.get());
    // Asked for again so that the result is the array the dictionary holds. The earlier `names`
    // may be gone once its key has been set anew.
    return dict.getAs<plist::Array>(kWatermarkListEntriesKey);
}

// An item that is not a string matches no name, so foreign items in the list are passed over and
// stay where they are. `i` must be below the count.
bool ListedAt(const plist::Array* names, size_t i, std::string_view name)
{
    const auto* s = names->atAs<plist::String>(i);
    return s && s->utf8() == name;
}

void SetString(plist::Dictionary& entry, const char* key, std::string_view text)
{
    entry.set(key, plist::String::create(SanitizedUTF8(text)));
}

void SetFloat32(plist::Dictionary& entry, const char* key, float v)
{
    entry.set(key, plist::Number::createFloat32(v));
}

// Like the number readers below, this leaves the field alone when the key is absent or holds
// another type. A partial entry therefore overlays the record instead of blanking it.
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

// Pairs a key with the field it belongs to. Writing and reading loop over the same table, so one
// new row covers both directions and the two cannot drift apart.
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

struct IntKey {
    const char* key;
    int32_t WatermarkData::*field;
};
constexpr IntKey kIntKeys[] = {
    {"angle", &WatermarkData::angle}, {"density", &WatermarkData::density},   {"scale", &WatermarkData::scale},
    {"units", &WatermarkData::units}, {"fontSize", &WatermarkData::fontSize},
};

} // namespace

// Builds a new entry that shares nothing with the record's glyph array, so the record may change
// or be freed afterwards. `isText` and the page size are not stored, so a loaded record does not
// get them from the file.
plist::Ref<plist::Dictionary> CreateWatermarkEntry(const WatermarkData& data)
{
    plist::Ref<plist::Dictionary> entry = plist::Dictionary::createMutable();
    SetString(*entry, "textString", WatermarkString(data.textString));
    SetString(*entry, "filename", WatermarkString(data.filename));
    SetString(*entry, "filePath", WatermarkString(data.filePath));
    SetString(*entry, "fontName", WatermarkString(data.fontName));
    for (const FloatKey& k : kFloatKeys)
        SetFloat32(*entry, k.key, data.*k.field);
    entry->set("xPos", plist::Number::createFloat64(data.xPos));
    entry->set("yPos", plist::Number::createFloat64(data.yPos));
    for (const IntKey& k : kIntKeys)
        entry->set(k.key, plist::Number::createInt32(data.*k.field));
    // Without a glyph array neither glyph key is written. With an array and a count of 0 or less,
    // the count is stored as 0 beside empty data.
    if (data.glyphs) {
        int32_t count = data.glyphCount > 0 ? data.glyphCount : 0;
        std::vector<uint8_t> bytes(size_t(count) * 2);
        // Each glyph is stored low byte first whatever the machine's byte order: 0x0123 becomes
        // the bytes 23 01. ApplyWatermarkEntry puts them together the same way.
        for (int32_t i = 0; i < count; ++i) {
            bytes[size_t(i) * 2] = uint8_t(data.glyphs[i] & 0xFF);
            bytes[size_t(i) * 2 + 1] = uint8_t(data.glyphs[i] >> 8);
        }
        entry->set("glyphCount", plist::Number::createInt32(count));
        entry->set("glyphs", plist::Data::create(std::move(bytes)));
    }
    return entry;
}

// Overlays the entry on the record: fields whose keys are missing keep their values, and so do the
// record's glyphs when the entry has no glyph data.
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
        // Two bytes make one glyph, and an odd last byte is ignored: 7 bytes give 3 glyphs. A
        // stored count of 2 is then used as it is, while 5, -1 or no count at all gives 3.
        size_t available = bytes.size() / 2;
        if (available > size_t(INT32_MAX))
            available = size_t(INT32_MAX);
        std::vector<uint16_t> glyphs(available);
        for (size_t i = 0; i < available; ++i)
            glyphs[i] = uint16_t(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
        int32_t count = int32_t(available);
        int32_t stored = 0;
        if (auto* n = entry->getAs<plist::Number>("glyphCount");
            n && n->getInt32(stored) && stored >= 0 && stored <= count)
            count = stored;
        SetWatermarkGlyphs(data, glyphs.data(), count);
    }
}

// False covers a missing file, a damaged one and a file without a list; WatermarkFileState tells
// the first two apart. Past the argument check, `*list` is emptied before reading, so a failure
// does not leave an earlier list in it.
bool loadWatermarkList(std::string_view fileName, plist::Ref<plist::Array>* list)
{
    if (fileName.empty() || !list)
        return false;
    list->reset();
    PreferenceFileRead read = ReadWatermarkFile(fileName);
    const plist::Dictionary* dict = FileDictionary(read);
    auto* names = dict ? const_cast<plist::Dictionary*>(dict)->getAs<plist::Array>(kWatermarkListEntriesKey) : nullptr;
    if (!names)
        return false;
    *list = plist::retained(names);
    return true;
}

PreferenceFileState WatermarkFileState(std::string_view fileName, std::string* path)
{
    PreferenceFileRead read = ReadWatermarkFile(fileName);
    if (path)
        *path = read.path;
    return read.state;
}

// On success the entry is laid over what the record already holds, so values from an earlier
// watermark can remain where the entry lacks a key. On failure the record is cleared, page size
// included as LoadDefaultWatermarkData's saving of it shows.
bool loadWatermarkData(std::string_view fileName, std::string_view name, WatermarkData* data)
{
    if (!data)
        return false;
    if (!fileName.empty() && !name.empty()) {
        PreferenceFileRead read = ReadWatermarkFile(fileName);
        if (const plist::Dictionary* dict = FileDictionary(read)) {
            if (auto* entry = dict->getAs<plist::Dictionary>(name)) {
                ApplyWatermarkEntry(entry, data);
                return true;
            }
        }
    }
    ClearWatermarkData(data);
    return false;
}

// Writes the entry only. The list of names is not touched, so a new watermark saved this way is
// not listed; addWatermark does both.
int32_t saveWatermarkData(std::string_view fileName, const WatermarkData* data)
{
    if (fileName.empty() || !data)
        return kParamErr;
    Update u = BeginUpdate(fileName, "saveWatermarkData", true);
    if (u.status)
        return u.status;
    u.dict->set(SanitizedUTF8(WatermarkName(*data)), CreateWatermarkEntry(*data));
    return FinishUpdate(u, fileName, "saveWatermarkData");
}

int32_t addWatermark(std::string_view fileName, const WatermarkData* data)
{
    if (fileName.empty() || !data)
        return kParamErr;
    WatermarkFile file(fileName);
    file.add(data);
    return file.save();
}

WatermarkFile::WatermarkFile(std::string_view fileName) : fileName_(fileName) {}

int32_t WatermarkFile::add(const WatermarkData* data)
{
    if (!data)
        return kParamErr;
    // The entry is built now, so the caller may change or free `data` before save() runs. Nothing
    // reaches the disk until then.
    changes_.push_back({SanitizedUTF8(WatermarkName(*data)), CreateWatermarkEntry(*data)});
    return 0;
}

// Writes the collected changes under one lock and in one write. They are applied in the order
// added, so when a name was added twice the later entry wins.
int32_t WatermarkFile::save()
{
    if (fileName_.empty())
        return kParamErr;
    if (changes_.empty())
        return 0;
    Update u = BeginUpdate(fileName_, "saveWatermarkData", true);
    if (u.status)
        return u.status;
    plist::Array* names = MutableList(*u.dict);
    // The names listed now, whoever listed them: each added name is listed
    // once, after them.
    std::unordered_set<std::string> listed;
    for (size_t i = 0; i < names->count(); ++i)
        if (const auto* n = names->atAs<plist::String>(i))
            listed.insert(n->utf8());
    for (const Change& c : changes_) {
        u.dict->set(c.name, c.entry.get());
        // insert reports true only for a name not seen before. This keeps the listing unique both
        // against the file's list and within the changes themselves.
        if (listed.insert(c.name).second)
            names->append(plist::String::create(c.name).get());
    }
    const int32_t status = FinishUpdate(u, fileName_, "saveWatermarkData");
    // After a failure the changes stay queued, so save() can be called again. After a success they
    // are dropped, and a second call without new changes returns 0 without writing.
    if (status == 0)
        changes_.clear();
    return status;
}

int32_t replaceWatermark(std::string_view fileName, std::string_view oldName, const WatermarkData* data,
                         bool keepOldEntry)
{
    if (fileName.empty() || !data)
        return kParamErr;
    Update u = BeginUpdate(fileName, "saveWatermarkData", true);
    if (u.status)
        return u.status;
    const std::string name = SanitizedUTF8(WatermarkName(*data));
    // With an unchanged name the entry is simply overwritten below. `keepOldEntry` spares only the
    // old entry in the dictionary; its place in the list still goes to the new name.
    if (!keepOldEntry && oldName != name)
        u.dict->remove(oldName);
    u.dict->set(name, CreateWatermarkEntry(*data));
    plist::Array* names = MutableList(*u.dict);
    // The count stands for "not found", and the loop stops at the first match. Take the list A, B,
    // C with A renamed to C: `at` is 0, the list becomes C, B, C, and the pass at the end removes
    // index 2, leaving C, B. That pass runs backwards so that a removal does not shift items still
    // to be looked at.
    size_t at = names->count();
    for (size_t i = 0; i < names->count() && at == names->count(); ++i)
        if (ListedAt(names, i, oldName))
            at = i;
    if (at == names->count())
        names->append(plist::String::create(name).get());
    else
        names->set(at, plist::String::create(name).get());
    // The name replaced another watermark of that name: it is listed once,
    // where the edited one was.
    for (size_t i = names->count(); i-- > 0;)
        if (i != at && ListedAt(names, i, name))
            names->remove(i);
    return FinishUpdate(u, fileName, "saveWatermarkData");
}

int32_t saveWatermarkList(std::string_view fileName, const plist::Array* list)
{
    if (fileName.empty() || !list)
        return kParamErr;
    Update u = BeginUpdate(fileName, "saveWatermarkList", true);
    if (u.status)
        return u.status;
    // Replaces the list alone; entries of names no longer in it stay in the file. The array is the
    // caller's and may change later, which is why this dictionary is not kept for the next update.
    u.dict->set(kWatermarkListEntriesKey, const_cast<plist::Array*>(list));
    return FinishUpdate(u, fileName, "saveWatermarkList", /*keep=*/false);
}

int32_t removeWatermarkData(std::string_view fileName, std::string_view name)
{
    if (fileName.empty())
        return kParamErr;
    Update u = BeginUpdate(fileName, "removeWatermarkData", false);
    if (u.status)
        return u.status;
    // A name without an entry is no error here: the file is written all the same and the status is
    // that of the write.
    u.dict->remove(name);
    // MutableList would create an empty list where there is none, and CreateDefaultWatermarks
    // takes even an empty list as a sign that the defaults are not wanted. So a file without a
    // list is left without one.
    if (u.dict->getAs<plist::Array>(kWatermarkListEntriesKey)) {
        plist::Array* names = MutableList(*u.dict);
        for (size_t i = 0; i < names->count(); ++i) {
            if (ListedAt(names, i, name)) {
                names->remove(i);
                break;
            }
        }
    }
    return FinishUpdate(u, fileName, "removeWatermarkData");
}

int32_t storeFontData(std::string_view fileName, std::string_view fontKey, const plist::Data* font)
{
    if (fileName.empty() || fontKey.empty() || !font)
        return kParamErr;
    Update u = BeginUpdate(fileName, "storeFontData", false);
    if (u.status)
        return u.status;
    // Fonts share the dictionary with the watermark entries, under keys of their own.
    // IsReservedWatermarkName keeps the two apart by key form and by stored type.
    u.dict->set(fontKey, const_cast<plist::Data*>(font));
    return FinishUpdate(u, fileName, "storeFontData", /*keep=*/false);
}

// True for names that would collide with something other than a watermark. The length test keeps
// the prefix and suffix from sharing a character: "OD-OD" begins and ends the right way but has
// only 5 characters, so it is not reserved by form.
bool IsReservedWatermarkName(std::string_view fileName, std::string_view name)
{
    if (name.empty() || name == kWatermarkListEntriesKey)
        return true;
    // The key every subset font program is stored under.
    if (name.size() >= 6 && name.substr(0, 3) == "OD-" && name.substr(name.size() - 3) == "-OD")
        return true;
    PreferenceFileRead read = ReadWatermarkFile(fileName);
    const plist::Dictionary* dict = FileDictionary(read);
    const plist::Value* stored = dict ? dict->get(name) : nullptr;
    // An existing watermark is a dictionary and does not reserve its name. When the file is
    // missing or damaged there is nothing to compare with, and the answer is false.
    return stored && !plist::As<plist::Dictionary>(stored);
}

// Sets the style of a new text watermark but leaves `textString`, the origin and the page size to
// the caller. The glyphs are freed because they described the earlier text and font.
void SetDefaultWatermarkValues(WatermarkData* data)
{
    if (!data)
        return;
    FreeWatermarkGlyphs(data);
    data->isText = 1;
    data->angle = 45;
    data->density = 25;
    data->scale = 100;
    CopyWatermarkString(data->fontName, sizeof data->fontName, "ArialMT");
    data->fontSize = 72;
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
    data->filename[0] = '\0';
    data->filePath[0] = '\0';
}

std::vector<std::string> CopyDefaultWatermarkNames(const bundle::Bundle* bundle)
{
    std::vector<std::string> names;
    for (const DefaultWatermark& builtIn : kDefaultWatermarks) {
        // A bundle without the key falls back to the English name rather than
        // giving all three watermarks the same placeholder name.
        std::string name =
            bundle ? bundle->localizedString(builtIn.nameKey, builtIn.englishName) : std::string(builtIn.englishName);
        // The name goes through a buffer the size of `textString`, so a long translation is cut
        // just as the record would cut it, and the listed name matches the text stored in the
        // record.
        char buffer[sizeof WatermarkData::textString];
        CopyWatermarkString(buffer, sizeof buffer, name);
        names.push_back(SanitizedUTF8(WatermarkString(buffer)));
    }
    return names;
}

// Unlike loadWatermarkData, this leaves the record as it was when the name is not a built-in one.
bool LoadDefaultWatermarkData(const bundle::Bundle* bundle, std::string_view name, WatermarkData* data)
{
    if (!data)
        return false;
    const std::vector<std::string> names = CopyDefaultWatermarkNames(bundle);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name)
            continue;
        // Clearing would lose the page size, which belongs to the caller's document and not to the
        // watermark, so it is carried across.
        const double pageHeight = data->pageHeight, pageWidth = data->pageWidth;
        ClearWatermarkData(data);
        data->pageHeight = pageHeight;
        data->pageWidth = pageWidth;
        SetDefaultWatermarkValues(data);
        CopyWatermarkString(data->textString, sizeof data->textString, names[i]);
        // The names come in the order of kDefaultWatermarks, so the same index finds the matching
        // origin.
        data->xPos = kDefaultWatermarks[i].xPos;
        data->yPos = kDefaultWatermarks[i].yPos;
        return true;
    }
    return false;
}

int32_t CreateDefaultWatermarks(const bundle::Bundle* bundle)
{
    // One locked write: of many dialogs that found no list, the first makes
    // it and the others find it, so none writes the three over names that
    // another has added since.
    Update u = BeginUpdate(kWatermarksPreferenceFile, "saveWatermarkData", true);
    if (u.status)
        return u.status;
    // Any list counts, even an empty one, so defaults a user has removed do not come back. Nothing
    // is written on this path, and a dictionary taken from the cache is dropped with `u`.
    if (u.dict->getAs<plist::Array>(kWatermarkListEntriesKey))
        return 0;
    // The record lives on the heap: its buffers come to some 10 KB.
    auto* data = static_cast<WatermarkData*>(calloc(1, sizeof(WatermarkData)));
    if (!data)
        return -108;
    plist::Ref<plist::Array> list = plist::Array::createMutable();
    // One record serves every default in turn, since CreateWatermarkEntry copies its values out
    // before the next round. Other entries already in the file stay, except one under the same
    // name, which is replaced.
    for (const std::string& name : CopyDefaultWatermarkNames(bundle)) {
        LoadDefaultWatermarkData(bundle, name, data);
        list->append(plist::String::create(name).get());
        u.dict->set(name, CreateWatermarkEntry(*data));
    }
    u.dict->set(kWatermarkListEntriesKey, list.get());
    ClearWatermarkData(data);
    free(data);
    return FinishUpdate(u, kWatermarksPreferenceFile, "saveWatermarkData");
}

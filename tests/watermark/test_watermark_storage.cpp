/*
 * Checks how watermark records travel between the in-memory struct and the shared preference file,
 * and what happens when that file is damaged, locked, unwritable or changed by another process.
 * The helpers build records and name lists; a test then saves, adds, replaces or removes, and
 * judges the result by loading again, by reading the property list or by comparing raw bytes. An
 * entry and the list of names are separate top-level values of one dictionary: saveWatermarkData
 * touches the entry, saveWatermarkList the list, addWatermark both. Write hook, support folder and
 * lock timeout are settings of the whole process, so the tests that change the hook or the timeout
 * set them back. The concurrency tests fork real processes that meet at the file and its lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/bundle/bundle.h"
#include "prefs/preference_files.h"
#include "tests/prefs/prefs_test_support.h"
#include "watermark/watermark_storage.h"

namespace {

// Cleared means every byte zero, padding included, as a memset leaves it.
bool AllBytesZero(const WatermarkData* record)
{
    // Reading through unsigned char is allowed for an object of any type, which lets the check
    // reach bytes that belong to no field.
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    return std::all_of(bytes, bytes + sizeof *record, [](unsigned char b) { return b == 0; });
}

// Ownership of a record ends here. ClearWatermarkData works on the record's fields, among them the
// glyph pointer, so it has to run while the struct still exists; after the delete there would be
// nothing left to clear.
struct RecordDeleter {
    void operator()(WatermarkData* d) const
    {
        ClearWatermarkData(d);
        delete d;
    }
};
using Record = std::unique_ptr<WatermarkData, RecordDeleter>;

// new leaves the fields of a plain struct unset, and RecordDeleter passes the record to
// ClearWatermarkData even when a test fills in nothing. Zeroing first makes glyphs a null pointer
// rather than a random address.
Record NewRecord()
{
    Record r(new WatermarkData);
    memset(r.get(), 0, sizeof *r);
    return r;
}

// Fills the fields with recognisable values and leaves filename, filePath and the glyphs empty.
// With no file name the text becomes the entry's key, so TextRecord("Draft") is stored under
// "Draft". Tests that need glyphs add them with SetWatermarkGlyphs.
Record TextRecord(const std::string& text)
{
    Record r = NewRecord();
    CopyWatermarkString(r->textString, sizeof r->textString, text);
    CopyWatermarkString(r->fontName, sizeof r->fontName, "DejaVuSans");
    r->isText = 1;
    r->xOffset = 1.5f;
    r->yOffset = -0.25f;
    // Apart from 0.5f, none of the eight channel values has an exact binary form, so the exact
    // comparisons in SaveAndLoadRoundTrip hold only if the file keeps enough precision to give
    // back the same float. They also differ from each other, so a mix-up between two compared
    // channels shows.
    r->fontColorRed = 0.1f;
    r->fontColorGreen = 0.2f;
    r->fontColorBlue = 0.3f;
    r->fontColorAlpha = 0.4f;
    r->wellColorRed = 0.5f;
    r->wellColorGreen = 0.6f;
    r->wellColorBlue = 0.7f;
    r->wellColorAlpha = 0.8f;
    // The negative angle makes sure that the sign survives the file as well.
    r->angle = -30;
    r->density = 40;
    r->scale = 150;
    r->units = 1;
    r->fontSize = 36;
    // Page size and isText never reach the file: the key list in
    // EntryHoldsEveryStoredFieldWithItsType has no place for them, and a load that finds its entry
    // leaves them alone.
    r->pageHeight = 842;
    r->pageWidth = 595;
    // More digits than a float can hold, so a position that passed through a float on its way
    // would come back different.
    r->xPos = 12.345678901;
    r->yPos = -98.7654321;
    return r;
}

// Order and repeats are kept as given, and nothing checks that an entry exists for a name. The
// removal test needs this for its list with "Draft" in it twice.
plist::Ref<plist::Array> Names(std::initializer_list<const char*> names)
{
    plist::Ref<plist::Array> a = plist::Array::createMutable();
    for (const char* n : names)
        a->append(plist::String::create(n).get());
    return a;
}

// Turns a stored list into something EXPECT_EQ can compare and print. An element of another type
// becomes a marker instead of being skipped, so the positions after it stay right. A null array
// gives an empty result, the same as an empty list, so a test that must tell them apart checks the
// pointer or the load result first.
std::vector<std::string> ListOf(const plist::Array* a)
{
    std::vector<std::string> out;
    for (size_t i = 0; a && i < a->count(); ++i)
        out.push_back(a->atAs<plist::String>(i) ? a->atAs<plist::String>(i)->utf8() : "<not a string>");
    return out;
}

// Adds two shortcuts to the folder fixture: File reads the current state from disk on each call,
// and Path gives the same file's location in the shared folder for byte comparisons and expected
// messages.
class WatermarkStorage : public prefstest::FolderFixture {
protected:
    plist::Ref<plist::Dictionary> File(const char* name = kWatermarksPreferenceFile)
    {
        // v owns the parsed tree and lets go of it on return, so the dictionary is retained for
        // the caller. A file whose top value is not a dictionary gives null, which is why tests
        // assert the result before using it.
        plist::Ref<plist::Value> v = CopyXMLData(name);
        auto* d = plist::As<plist::Dictionary>(v.get());
        return d ? plist::retained(d) : nullptr;
    }
    std::string Path(const char* name = kWatermarksPreferenceFile) { return shared + "/" + name; }
};

// Pins the file format: the exact set of keys, which numbers are whole and which are real, and the
// byte order of the glyphs. Adding, renaming or dropping a stored field has to be followed here.
TEST_F(WatermarkStorage, EntryHoldsEveryStoredFieldWithItsType)
{
    Record r = TextRecord("Draft");
    // Both glyphs have two different bytes, so a swapped byte order cannot go unnoticed.
    const uint16_t glyphs[] = {0x0102, 0xA0B0};
    ASSERT_EQ(0, SetWatermarkGlyphs(r.get(), glyphs, 2));
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, r.get()));

    plist::Ref<plist::Dictionary> file = File();
    ASSERT_TRUE(file);
    auto* entry = file->getAs<plist::Dictionary>("Draft");
    ASSERT_TRUE(entry);
    // The keys are compared in byte order, where capitals come before small letters; that puts
    // filePath ahead of filename.
    EXPECT_EQ((std::vector<std::string>{"angle",
                                        "density",
                                        "filePath",
                                        "filename",
                                        "fontColorAlpha",
                                        "fontColorBlue",
                                        "fontColorGreen",
                                        "fontColorRed",
                                        "fontName",
                                        "fontSize",
                                        "glyphCount",
                                        "glyphs",
                                        "scale",
                                        "textString",
                                        "units",
                                        "wellColorAlpha",
                                        "wellColorBlue",
                                        "wellColorGreen",
                                        "wellColorRed",
                                        "xOffset",
                                        "xPos",
                                        "yOffset",
                                        "yPos"}),
              entry->keys());
    // A property list keeps integers and reals apart, and other readers see the difference. The
    // ASSERT comes first because getAs gives null for a missing key or another type, and the next
    // line dereferences it.
    for (const char* key : {"angle", "density", "scale", "units", "fontSize", "glyphCount"}) {
        ASSERT_TRUE(entry->getAs<plist::Number>(key)) << key;
        EXPECT_FALSE(entry->getAs<plist::Number>(key)->isFloat()) << key;
    }
    for (const char* key : {"xOffset", "yOffset", "xPos", "yPos", "wellColorRed", "fontColorAlpha"}) {
        ASSERT_TRUE(entry->getAs<plist::Number>(key)) << key;
        EXPECT_TRUE(entry->getAs<plist::Number>(key)->isFloat()) << key;
    }
    // A text watermark still gets a filename key, with an empty string. Empty strings are stored,
    // while missing glyphs leave their keys out.
    EXPECT_EQ("", entry->getAs<plist::String>("filename")->utf8());
    // Low byte first: 0x0102 becomes 02 01 and 0xA0B0 becomes B0 A0, four bytes for two glyphs.
    EXPECT_EQ((std::vector<uint8_t>{0x02, 0x01, 0xB0, 0xA0}), entry->getAs<plist::Data>("glyphs")->bytes())
        << "little-endian";
    EXPECT_FALSE(file->contains(kWatermarkListEntriesKey)) << "the list is not changed";
    prefstest::ExpectPlistlibAgrees(Path());
}

// What was saved has to come back equal, bit for bit in the floating-point fields, and the fields
// that are not stored must keep what the receiving record had before.
TEST_F(WatermarkStorage, SaveAndLoadRoundTrip)
{
    // The dash takes three bytes in UTF-8. It is part of the entry's key as well as of textString,
    // so the lookup by name is tested with text beyond ASCII too.
    Record saved = TextRecord("Confidential \xE2\x80\x94 internal");
    // 40000 is 0x9C40 and needs both bytes, while 1, 2 and 3 have a zero high byte; losing either
    // half of a glyph would show.
    const uint16_t glyphs[] = {1, 2, 3, 40000};
    ASSERT_EQ(0, SetWatermarkGlyphs(saved.get(), glyphs, 4));
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, saved.get()));

    Record loaded = NewRecord();
    // These three values differ from the 1, 842 and 595 in the saved record, so a load that wrote
    // the fields after all would be caught.
    loaded->isText = 7;
    loaded->pageHeight = 1.0;
    loaded->pageWidth = 2.0;
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Confidential \xE2\x80\x94 internal", loaded.get()));
    EXPECT_STREQ(saved->textString, loaded->textString);
    EXPECT_STREQ(saved->fontName, loaded->fontName);
    EXPECT_EQ(saved->xOffset, loaded->xOffset);
    EXPECT_EQ(saved->yOffset, loaded->yOffset);
    EXPECT_EQ(saved->fontColorRed, loaded->fontColorRed);
    EXPECT_EQ(saved->fontColorAlpha, loaded->fontColorAlpha);
    EXPECT_EQ(saved->wellColorGreen, loaded->wellColorGreen);
    EXPECT_EQ(saved->wellColorAlpha, loaded->wellColorAlpha);
    EXPECT_EQ(saved->angle, loaded->angle);
    EXPECT_EQ(saved->density, loaded->density);
    EXPECT_EQ(saved->scale, loaded->scale);
    EXPECT_EQ(saved->units, loaded->units);
    EXPECT_EQ(saved->fontSize, loaded->fontSize);
    EXPECT_EQ(saved->xPos, loaded->xPos);
    EXPECT_EQ(saved->yPos, loaded->yPos);
    // Has to stop the test on a mismatch: the memcmp below reads four glyphs, eight bytes, from
    // the loaded array.
    ASSERT_EQ(4, loaded->glyphCount);
    EXPECT_EQ(0, memcmp(glyphs, loaded->glyphs, sizeof glyphs));
    EXPECT_EQ(7, loaded->isText) << "never touched";
    EXPECT_EQ(1.0, loaded->pageHeight);
    EXPECT_EQ(2.0, loaded->pageWidth);
}

// A record with a file name is a picture, and the file name is its key.
TEST_F(WatermarkStorage, PictureIsStoredUnderItsFileName)
{
    Record r = NewRecord();
    CopyWatermarkString(r->filename, sizeof r->filename, "logo.png");
    CopyWatermarkString(r->filePath, sizeof r->filePath, "/home/u/Pictures/logo.png");
    // Text left over in the record must not decide the key. The file ends up with the single key
    // "logo.png" although textString is filled in too.
    CopyWatermarkString(r->textString, sizeof r->textString, "stale text");
    r->scale = 50;
    ASSERT_EQ(0, saveWatermarkData(kFaxImagePreferenceFile, r.get()));
    plist::Ref<plist::Dictionary> file = File(kFaxImagePreferenceFile);
    ASSERT_TRUE(file);
    EXPECT_EQ((std::vector<std::string>{"logo.png"}), file->keys());
    EXPECT_FALSE(file->getAs<plist::Dictionary>("logo.png")->contains("glyphs"));
}

// A failed load clears the record completely, unlike a successful one, which leaves unstored
// fields as they were. Callers therefore cannot go on with remains of an earlier watermark.
TEST_F(WatermarkStorage, MissingEntryZeroesTheWholeRecord)
{
    // The temporary record lives until the end of the full statement, so the pointer from get()
    // stays valid for the whole call.
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, TextRecord("Draft").get()));
    // Three ways to find nothing: a name that differs only in case, since lookup is
    // case-sensitive, an empty name, and a file that does not exist.
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {{kWatermarksPreferenceFile, "draft"}, {kWatermarksPreferenceFile, ""}, {"absent.plist", "Draft"}};
    for (const Case& c : cases) {
        Record r = TextRecord("Leftover");
        // The record gets glyphs so that there is a pointer and a count to clear as well;
        // AllBytesZero would find either if it stayed behind.
        const uint16_t glyphs[] = {1};
        SetWatermarkGlyphs(r.get(), glyphs, 1);
        r->pageWidth = 595;
        EXPECT_FALSE(loadWatermarkData(c.file, c.name, r.get())) << c.name;
        EXPECT_TRUE(AllBytesZero(r.get())) << c.file << " " << c.name;
    }
}

// Loading lays an entry over the record: a key that is present with the right type replaces the
// field, and anything else leaves it. A caller that wants defaults for absent keys puts them into
// the record first.
TEST_F(WatermarkStorage, MissingKeysKeepTheRecordsValues)
{
    plist::Ref<plist::Dictionary> file = plist::Dictionary::createMutable();
    plist::Ref<plist::Dictionary> entry = plist::Dictionary::createMutable();
    // The entry is built by hand because saveWatermarkData would write the full set of keys. It
    // has one good number, one value of the wrong type, and no font or glyphs.
    entry->setString("textString", "Sparse");
    entry->setInt32("angle", 10);
    entry->setString("density", "not a number");
    file->set("Sparse", entry.get());
    ASSERT_EQ(0, WriteSharedPreferenceFile(kWatermarksPreferenceFile, file.get()));

    Record r = TextRecord("Before");
    const uint16_t glyphs[] = {9};
    SetWatermarkGlyphs(r.get(), glyphs, 1);
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Sparse", r.get()));
    EXPECT_STREQ("Sparse", r->textString);
    EXPECT_EQ(10, r->angle);
    // The 40 comes from TextRecord; the stored string is neither converted nor taken as zero.
    EXPECT_EQ(40, r->density) << "a value of the wrong type is skipped";
    EXPECT_STREQ("DejaVuSans", r->fontName);
    EXPECT_EQ(36, r->fontSize);
    // An entry without a glyphs key keeps the record's own glyph array, here the single glyph 9.
    ASSERT_EQ(1, r->glyphCount);
    EXPECT_EQ(9, r->glyphs[0]);
}

// Stored strings may be longer than the fixed fields of the record. They are shortened to fit with
// their terminator, and a character of several bytes is kept whole or dropped whole.
TEST_F(WatermarkStorage, TooLongStoredStringsAreCutAtACharacter)
{
    const std::string e = "\xC3\xA9";
    plist::Ref<plist::Dictionary> file = plist::Dictionary::createMutable();
    plist::Ref<plist::Dictionary> entry = plist::Dictionary::createMutable();
    // The 510 letters fit, but the two-byte character after them does not fit whole. It is dropped
    // altogether, and "tail" with it, since half of it would leave a lone 0xC3 and broken UTF-8.
    // The file path is built the same way around 8190 letters.
    entry->setString("textString", std::string(510, 't') + e + "tail");
    entry->setString("filePath", std::string(8190, 'p') + e);
    // One-byte characters can be cut anywhere, so this one shows the plain limit: 511 bytes and
    // the terminator.
    entry->setString("fontName", std::string(2000, 'f'));
    file->set("Long", entry.get());
    ASSERT_EQ(0, WriteSharedPreferenceFile(kWatermarksPreferenceFile, file.get()));

    Record r = NewRecord();
    // The entry has no filename key, so the load has no reason to touch this field; a change could
    // only come from a copy that ran past its own field. The zero in xOffset is watched for the
    // same reason.
    CopyWatermarkString(r->filename, sizeof r->filename, "neighbour");
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Long", r.get()));
    EXPECT_EQ(std::string(510, 't'), r->textString);
    EXPECT_EQ(std::string(8190, 'p'), r->filePath);
    EXPECT_EQ(std::string(511, 'f'), r->fontName);
    EXPECT_STREQ("neighbour", r->filename) << "nothing ran over into the next field";
    EXPECT_EQ(0, r->xOffset);
}

// The stored count is a claim by the file, while the number of data bytes is a fact. A count that
// is larger than the data, negative or absent gives way to the number of whole glyphs, so a reader
// of glyphCount entries stays inside the array.
TEST_F(WatermarkStorage, GlyphCountNeverExceedsTheStoredGlyphs)
{
    // Four bytes hold two glyphs. A count of 1 is accepted and uses fewer; 1000 and -5 both become
    // 2. Five bytes without a count also give 2, as the odd last byte makes no glyph. Empty data
    // gives 0.
    struct Case {
        std::vector<uint8_t> bytes;
        std::optional<int32_t> storedCount;
        int32_t count;
    } cases[] = {
        {{1, 0, 2, 0}, 2, 2},
        {{1, 0, 2, 0}, 1, 1},
        {{1, 0, 2, 0}, 1000, 2},
        {{1, 0, 2, 0}, -5, 2},
        {{1, 0, 2, 0, 3}, std::nullopt, 2},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        plist::Ref<plist::Dictionary> entry = plist::Dictionary::createMutable();
        entry->set("glyphs", plist::Data::create(c.bytes).get());
        // Leaving the key out is a different case from storing a zero, hence the optional.
        if (c.storedCount)
            entry->setInt32("glyphCount", *c.storedCount);
        Record r = NewRecord();
        // Applies the entry straight to the record, without a file, so the odd counts need not be
        // written to disk first.
        ApplyWatermarkEntry(entry.get(), r.get());
        // Holds for the empty data too: a glyphs key that is present gives a non-null pointer even
        // with a count of 0. Null is left to entries without the key.
        ASSERT_NE(nullptr, r->glyphs);
        EXPECT_EQ(c.count, r->glyphCount) << c.bytes.size();
        // With a count of 0 there is no first glyph to read. Otherwise the bytes 1, 0 read low
        // byte first give 1.
        if (c.count > 0) {
            EXPECT_EQ(1, r->glyphs[0]);
        }
    }
}

// A second save replaces the whole entry instead of merging into it. Merged, the glyphs of the
// first save would stay and no longer belong to the watermark.
TEST_F(WatermarkStorage, SavingWithoutGlyphsDropsTheGlyphKeys)
{
    Record r = TextRecord("Draft");
    const uint16_t glyphs[] = {5, 6};
    SetWatermarkGlyphs(r.get(), glyphs, 2);
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, r.get()));
    FreeWatermarkGlyphs(r.get());
    r->angle = 90;
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, r.get()));
    plist::Ref<plist::Dictionary> file = File();
    auto* entry = file->getAs<plist::Dictionary>("Draft");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->contains("glyphCount"));
    EXPECT_FALSE(entry->contains("glyphs"));
    // Starts at 0 so that a number that could not be read does not pass for 90. The first save
    // stored -30, so 90 also proves that the second one arrived.
    int32_t angle = 0;
    entry->getAs<plist::Number>("angle")->getInt32(angle);
    EXPECT_EQ(90, angle);
}

// Entries are unique by key, but the list is kept just as it is handed over, repeats included.
// Saving the list must not disturb the entries beside it either, which the density of 99 shows at
// the end.
TEST_F(WatermarkStorage, SameNameReplacesTheEntryAndTheListMayRepeatIt)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Draft"}).get()));
    Record r = TextRecord("Draft");
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, r.get()));
    r->density = 99;
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, r.get()));
    plist::Ref<plist::Array> list;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    // Works on the array the load handed out; ListIsHandedOutMutableAndOwned pins that this is
    // allowed.
    list->append(plist::String::create("Draft").get());
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, list.get()));

    plist::Ref<plist::Dictionary> file = File();
    EXPECT_EQ((std::vector<std::string>{"Draft", kWatermarkListEntriesKey}), file->keys());
    EXPECT_EQ((std::vector<std::string>{"Draft", "Draft"}),
              ListOf(file->getAs<plist::Array>(kWatermarkListEntriesKey)));
    Record back = NewRecord();
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Draft", back.get()));
    EXPECT_EQ(99, back->density);
}

// Removal deletes the entry but takes just one name off the list. Of "draft", "Draft", "Copy",
// "Draft" the second goes: the first differs in case, and the last stays although its entry is
// gone.
TEST_F(WatermarkStorage, RemoveTakesTheEntryAndTheFirstEqualName)
{
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, TextRecord("Draft").get()));
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, TextRecord("Copy").get()));
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"draft", "Draft", "Copy", "Draft"}).get()));
    ASSERT_EQ(0, removeWatermarkData(kWatermarksPreferenceFile, "Draft"));
    plist::Ref<plist::Dictionary> file = File();
    EXPECT_FALSE(file->contains("Draft"));
    EXPECT_TRUE(file->contains("Copy"));
    EXPECT_EQ((std::vector<std::string>{"draft", "Copy", "Draft"}),
              ListOf(file->getAs<plist::Array>(kWatermarkListEntriesKey)));

    // Removing from a file that does not exist is an error, and must not create an empty file on
    // the way.
    EXPECT_EQ(-43, removeWatermarkData("absent.plist", "Draft"));
    EXPECT_FALSE(prefstest::Exists(Path("absent.plist")));
}

// The caller gets an array of its own that it can edit and hand back to saveWatermarkList. An
// absent file, an empty file name and a null result pointer are answered with false rather than a
// crash.
TEST_F(WatermarkStorage, ListIsHandedOutMutableAndOwned)
{
    plist::Ref<plist::Array> list;
    EXPECT_FALSE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    EXPECT_FALSE(list);
    EXPECT_FALSE(loadWatermarkList("", &list));
    EXPECT_FALSE(loadWatermarkList(kWatermarksPreferenceFile, nullptr));

    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"A", "B"}).get()));
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    ASSERT_TRUE(list);
    // A higher count would mean that the storage still held the array, and the edits below would
    // then change its copy as well.
    EXPECT_EQ(1, list->retainCount()) << "the caller holds the only reference";
    EXPECT_TRUE(list->isMutable());
    // Index 0 becomes "A2" and index 1, "B", is removed, so the list that comes back from disk is
    // "A2" alone.
    EXPECT_TRUE(list->set(0, plist::String::create("A2").get()));
    EXPECT_TRUE(list->remove(1));
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, list.get()));
    plist::Ref<plist::Array> again;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &again));
    EXPECT_EQ((std::vector<std::string>{"A2"}), ListOf(again.get()));
}

// A file can have entries and no list, because saveWatermarkData leaves the list alone. That still
// counts as having no list, so the built-in watermarks are added, and what is already in the file
// stays.
TEST_F(WatermarkStorage, EntriesWithoutAListLoadNoListAndDefaultsGoBesideThem)
{
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, TextRecord("Mine").get()));
    plist::Ref<plist::Array> list;
    EXPECT_FALSE(loadWatermarkList(kWatermarksPreferenceFile, &list));

    ASSERT_EQ(0, CreateDefaultWatermarks(nullptr));
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    // "Mine" is not put on the new list; its entry just survives next to the built-in ones.
    EXPECT_EQ((std::vector<std::string>{"Draft", "Confidential", "Copy"}), ListOf(list.get()));
    EXPECT_TRUE(File()->contains("Mine"));
}

// Pins the values of the three built-in watermarks. They share everything but the name and the
// position, so just those are in the table.
TEST_F(WatermarkStorage, BuiltInWatermarksHaveTheirValues)
{
    ASSERT_EQ(0, CreateDefaultWatermarks(nullptr));
    struct Expected {
        const char* name;
        double xPos, yPos;
    } expected[] = {
        {"Draft", 280.627441, 311.049927},
        {"Confidential", 201.350601, 231.773102},
        {"Copy", 276.36319, 306.785675},
    };
    for (const Expected& e : expected) {
        Record r = NewRecord();
        ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, e.name, r.get())) << e.name;
        EXPECT_STREQ(e.name, r->textString);
        EXPECT_STREQ("", r->filename);
        EXPECT_STREQ("", r->filePath);
        EXPECT_STREQ("ArialMT", r->fontName);
        EXPECT_EQ(45, r->angle);
        EXPECT_EQ(25, r->density);
        EXPECT_EQ(100, r->scale);
        EXPECT_EQ(72, r->fontSize);
        EXPECT_EQ(0, r->units);
        EXPECT_EQ(0.0f, r->xOffset);
        EXPECT_EQ(0.0f, r->yOffset);
        EXPECT_EQ(0.75f, r->fontColorRed);
        EXPECT_EQ(0.75f, r->fontColorGreen);
        EXPECT_EQ(1.0f, r->fontColorBlue);
        EXPECT_EQ(1.0f, r->fontColorAlpha);
        EXPECT_EQ(0.0f, r->wellColorRed);
        EXPECT_EQ(0.0f, r->wellColorGreen);
        EXPECT_EQ(1.0f, r->wellColorBlue);
        EXPECT_EQ(1.0f, r->wellColorAlpha);
        // Compared exactly as doubles; a position rounded to float on its way into the file would
        // fail here.
        EXPECT_EQ(e.xPos, r->xPos);
        EXPECT_EQ(e.yPos, r->yPos);
        // The record started out zeroed and the entry has no glyphs key, so the pointer stays
        // null.
        EXPECT_EQ(nullptr, r->glyphs);
        // The dictionary from File() is a temporary that lives until the end of this statement,
        // long enough for the entry borrowed from it.
        EXPECT_FALSE(File()->getAs<plist::Dictionary>(e.name)->contains("glyphs"));
    }
    prefstest::ExpectPlistlibAgrees(Path());
}

// The names of the built-in watermarks are looked up in the bundle's string table, and the
// translated name becomes both the list item and the entry's key. Each name falls back separately,
// so an incomplete table gives a mixed list.
TEST_F(WatermarkStorage, BuiltInNamesComeFromTheBundle)
{
    std::string plugin = root + "/Names.plugin";
    std::string lproj = plugin + "/Contents/Resources/English.lproj";
    // The quotes keep the shell from splitting the path at a space.
    ASSERT_EQ(0, system(("mkdir -p '" + lproj + "'").c_str()));
    prefstest::WriteFile(plugin + "/Contents/Info.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                         "<key>CFBundleIdentifier</key><string>com.ondak.test.watermarknames</string>"
                         "</dict></plist>");
    // There is deliberately no line for Confidential, which forces the fallback for that one name.
    prefstest::WriteFile(lproj + "/Localizable.strings",
                         "\"DraftWatermark\" = \"Entwurf\";\n\"CopyWatermark\" = \"Kopie\";\n");
    std::string error;
    bundle::Bundle* b = bundle::Bundle::open(plugin, &error);
    ASSERT_TRUE(b) << error;
    ASSERT_EQ(0, CreateDefaultWatermarks(b));
    plist::Ref<plist::Array> list;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    EXPECT_EQ((std::vector<std::string>{"Entwurf", "Confidential", "Kopie"}), ListOf(list.get()))
        << "a key the table lacks keeps its English name";
    Record r = NewRecord();
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Kopie", r.get()));
    // The x position of Copy, found under its translated name: translation changes the name and
    // leaves the layout alone.
    EXPECT_EQ(276.36319, r->xPos);
}

// Font programs sit in the same file as the watermarks, under top-level keys of their own. Storing
// one fails when there is no file yet, and does not create it.
TEST_F(WatermarkStorage, FontDataIsStoredOnlyIntoAnExistingFile)
{
    plist::Ref<plist::Data> font = plist::Data::create(std::vector<uint8_t>{'%', '!', 'P', 'S'});
    EXPECT_EQ(-43, storeFontData(kWatermarksPreferenceFile, "OD-ArialMT-OD", font.get()));
    EXPECT_FALSE(prefstest::Exists(Path()));

    // An empty list is enough to bring the file into being.
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({}).get()));
    ASSERT_EQ(0, storeFontData(kWatermarksPreferenceFile, "OD-ArialMT-OD", font.get()));
    // One byte shorter than the first program, so a replacement that left old bytes behind would
    // show in the comparison.
    plist::Ref<plist::Data> newer = plist::Data::create(std::vector<uint8_t>{'%', '!', '2'});
    ASSERT_EQ(0, storeFontData(kWatermarksPreferenceFile, "OD-ArialMT-OD", newer.get()));
    plist::Ref<plist::Dictionary> file = File();
    auto* stored = file->getAs<plist::Data>("OD-ArialMT-OD");
    ASSERT_TRUE(stored);
    EXPECT_EQ(newer->bytes(), stored->bytes());
    prefstest::ExpectPlistlibAgrees(Path());
}

// The hook is asked at steps of a write; a non-zero errno makes the write fail at that step and 0
// lets it go on. This one fails late, when the new content has been written, and the old file must
// still be whole.
int FailWrite(systemfolders::WriteStep step)
{
    return step == systemfolders::WriteStep::AllWritten ? ENOSPC : 0;
}

// Fails early, as soon as the temporary file has been created, with the error a folder without
// write permission would give.
int DenyWrite(systemfolders::WriteStep step)
{
    return step == systemfolders::WriteStep::TemporaryCreated ? EACCES : 0;
}

// Every failed write says what failed and where, and leaves the file whole;
// a folder the user may not write is named as such (not only "Error -13").
TEST_F(WatermarkStorage, EveryFailedWriteIsReportedWithTheFileAndTheCause)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Old"}).get()));
    std::string before = prefstest::ReadFile(Path());
    // The status is the errno with its sign turned. For EACCES the message also names the folder,
    // so the cause differs by more than the strerror text.
    const struct {
        systemfolders::WriteHook hook;
        int32_t status;
        std::string cause;
    } failures[] = {
        {FailWrite, -ENOSPC, strerror(ENOSPC)},
        {DenyWrite, -EACCES, std::string(strerror(EACCES)) + "; this user may not write the folder " + shared},
    };
    // who is the name that stands in the message, not always the function called: addWatermark and
    // replaceWatermark report as saveWatermarkData.
    const struct {
        const char* who;
        std::function<int32_t()> write;
    } writers[] = {
        {"saveWatermarkData", [] { return saveWatermarkData(kWatermarksPreferenceFile, TextRecord("New").get()); }},
        {"saveWatermarkData", [] { return addWatermark(kWatermarksPreferenceFile, TextRecord("New").get()); }},
        {"saveWatermarkData",
         [] { return replaceWatermark(kWatermarksPreferenceFile, "Old", TextRecord("New").get()); }},
        {"saveWatermarkList", [] { return saveWatermarkList(kWatermarksPreferenceFile, Names({"New"}).get()); }},
        {"removeWatermarkData", [] { return removeWatermarkData(kWatermarksPreferenceFile, "Old"); }},
        {"storeFontData",
         [] {
             return storeFontData(kWatermarksPreferenceFile, "F", plist::Data::create(std::vector<uint8_t>{1}).get());
         }},
    };
    for (const auto& f : failures) {
        systemfolders::SetWriteHook(f.hook);
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(w.who) + ", " + f.cause);
            testing::internal::CaptureStderr();
            EXPECT_EQ(f.status, w.write());
            // The whole of stderr is compared, so a second line or a message from another layer
            // would fail the test too.
            EXPECT_EQ(std::string(w.who) + ": Error " + std::to_string(f.status) + " writing data to file " + Path() +
                          " (" + f.cause + "); it was left as it was\n",
                      testing::internal::GetCapturedStderr());
        }
    }
    // The hook would stay set for later tests in this process. The loop above uses EXPECT, which
    // does not return, so this line is reached even after a mismatch.
    systemfolders::SetWriteHook(nullptr);
    EXPECT_EQ(before, prefstest::ReadFile(Path()));

    // A support folder that does not exist is a different outcome from a failed write: it has its
    // own status, and nothing is printed.
    systemfolders::SetSupportFolder(root + "/missing");
    testing::internal::CaptureStderr();
    EXPECT_EQ(kPreferenceNoLocation, saveWatermarkData(kWatermarksPreferenceFile, TextRecord("New").get()));
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "no location is not a failed write";
}

// A shared file that cannot be used is never replaced, whatever writes: not
// by a save, an add, a rename, the list, a removal, a font program, the
// built-in watermarks or the glyphs of a job. Each case is said once on
// stderr, with the file's path.
TEST_F(WatermarkStorage, DamagedFilesAreNeverReplaced)
{
    // A well-formed property list with an array at the top where a dictionary is needed, so
    // parsing succeeds and the shape alone is wrong.
    const std::string valid = plist::WriteXML(*Names({"Mine"}));
    std::string badByte = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>WatermarkListEntries</key><array><string>Mine</string></array></dict></plist>\n";
    // 0xFF cannot occur in UTF-8. It replaces the M, so a single byte makes the otherwise good
    // file unreadable.
    badByte[badByte.find("Mine")] = '\xFF';
    // The truncated case ends right after "<key>Watermark": 39 bytes of XML header, 21 of plist
    // tag, 6 of dict tag and 14 more make 80. That is ahead of the 0xFF byte, so it fails for
    // being cut short and not for the bad byte. The last case has good content and fails by its
    // mode alone.
    const struct {
        const char* what;
        std::string bytes;
        mode_t mode;
        const char* problem;
    } cases[] = {
        {"one invalid byte", badByte, 0644, "text is not valid UTF-8"},
        {"truncated", badByte.substr(0, 80), 0644, "CFPropertyListCreateFromXMLData() error"},
        {"an array at the top", valid, 0644, "holds no dictionary"},
        {"a list that is a dictionary",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>WatermarkListEntries</key><dict/></dict></plist>",
         0644, "is not a list"},
        {"readable by its owner only",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>WatermarkListEntries</key><array>"
         "<string>Mine</string></array></dict></plist>",
         0600, "owner only"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A support folder per case: each damaged file is reported once.
        const std::string folder = root + "/case" + std::to_string(n++);
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        systemfolders::SetSupportFolder(folder);
        // mkdir made just the outer folder, while the damaged file goes into a subfolder of it, so
        // the location is asked for before anything is written there.
        ASSERT_TRUE(CopyPreferenceFileURL(kWatermarksPreferenceFile));
        const std::string path = folder + "/Ondak/" + kWatermarksPreferenceFile;
        prefstest::WriteFile(path, c.bytes);
        // Set explicitly because the mode is part of the case, and the mode a new file gets
        // depends on the umask.
        ASSERT_EQ(0, chmod(path.c_str(), c.mode));
        // The capture covers the load, the state query and all seven writers, so the single
        // newline expected below means one message for nine calls together.
        testing::internal::CaptureStderr();
        plist::Ref<plist::Array> list;
        EXPECT_FALSE(loadWatermarkList(kWatermarksPreferenceFile, &list));
        EXPECT_EQ(PreferenceFileState::Damaged, WatermarkFileState(kWatermarksPreferenceFile));
        const int32_t statuses[] = {
            saveWatermarkData(kWatermarksPreferenceFile, TextRecord("Fresh").get()),
            addWatermark(kWatermarksPreferenceFile, TextRecord("Fresh").get()),
            replaceWatermark(kWatermarksPreferenceFile, "Mine", TextRecord("Fresh").get()),
            saveWatermarkList(kWatermarksPreferenceFile, Names({"Fresh"}).get()),
            removeWatermarkData(kWatermarksPreferenceFile, "Mine"),
            storeFontData(kWatermarksPreferenceFile, "F", plist::Data::create(std::vector<uint8_t>{1}).get()),
            CreateDefaultWatermarks(nullptr),
        };
        const std::string err = testing::internal::GetCapturedStderr();
        for (int32_t status : statuses)
            EXPECT_EQ(kPreferenceFileDamaged, status);
        EXPECT_EQ(c.bytes, prefstest::ReadFile(path)) << "left for an administrator";
        // Besides the bytes, the mode has to be unchanged; the mask strips the file type from
        // st_mode and leaves the permission bits.
        struct stat st {};
        ASSERT_EQ(0, stat(path.c_str(), &st));
        EXPECT_EQ(c.mode, st.st_mode & 07777);
        EXPECT_EQ(1u, std::count(err.begin(), err.end(), '\n')) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_NE(err.find(c.problem), std::string::npos) << err;
        EXPECT_NE(err.find("left as it is"), std::string::npos) << err;
    }
}

// Names and strings in a record may hold bytes that a property list in XML cannot carry. They are
// replaced by U+FFFD, in the key as well as in the values, so that the save goes through and the
// file stays readable.
TEST_F(WatermarkStorage, BrokenTextInARecordIsStoredAsValidUTF8)
{
    Record r = TextRecord("ok");
    // Written with memcpy to put the raw bytes into the record directly. Six bytes: three letters,
    // two invalid bytes and the terminator.
    memcpy(r->textString, "bad\xFF\xFE", 6);
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, r.get()));
    // A control character such as 0x07 is valid UTF-8 but not allowed in XML 1.0, so checking the
    // encoding alone would not catch it.
    CopyWatermarkString(r->textString, sizeof r->textString, "bell\x07");
    CopyWatermarkString(r->fontName, sizeof r->fontName, "font\x01");
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, r.get())) << "control characters cannot stop a save";
    plist::Ref<plist::Dictionary> file = File();
    ASSERT_TRUE(file);
    // Each of the two invalid bytes turns into its own U+FFFD, EF BF BD in UTF-8.
    EXPECT_TRUE(file->contains("bad\xEF\xBF\xBD\xEF\xBF\xBD"));
    ASSERT_TRUE(file->getAs<plist::Dictionary>("bell\xEF\xBF\xBD"));
    EXPECT_EQ("font\xEF\xBF\xBD",
              file->getAs<plist::Dictionary>("bell\xEF\xBF\xBD")->getAs<plist::String>("fontName")->utf8());
    prefstest::ExpectPlistlibAgrees(Path());
}

// Twenty processes adding a watermark each to the one shared file: every
// name is listed once and every listed name has its entry.
TEST_F(WatermarkStorage, TwentyConcurrentWritersAllListedAndStored)
{
    constexpr int kWriters = 20;
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Record r = TextRecord("Mark " + std::to_string(i));
            // _exit skips the exit handlers and static destructors the child inherited, which are
            // the parent's to run. The exit status carries the result back.
            _exit(addWatermark(kWatermarksPreferenceFile, r.get()) == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    plist::Ref<plist::Array> list;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    std::vector<std::string> listed = ListOf(list.get());
    // The order in the list depends on which process got the lock first, so both sides are sorted
    // before comparing.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> want;
    for (int i = 0; i < kWriters; ++i)
        want.push_back("Mark " + std::to_string(i));
    // Sorted as text, "Mark 10" comes before "Mark 2", so the expected names need the same sort.
    // Equality then rules out lost names and repeated ones at once.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, listed);
    for (const std::string& name : want) {
        Record r = NewRecord();
        EXPECT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, name, r.get())) << name;
        EXPECT_EQ(name, WatermarkString(r->textString));
    }
}

// Unlike saveWatermarkList, which keeps repeats, addWatermark puts a name on the list just once,
// at its first place, while the entry is overwritten by the later call.
TEST_F(WatermarkStorage, AddingTwiceListsTheNameOnceAndKeepsTheLaterEntry)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Older"}).get()));
    Record first = TextRecord("Twice");
    ASSERT_EQ(0, addWatermark(kWatermarksPreferenceFile, first.get()));
    Record second = TextRecord("Twice");
    second->angle = 12;
    ASSERT_EQ(0, addWatermark(kWatermarksPreferenceFile, second.get()));
    plist::Ref<plist::Array> list;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    EXPECT_EQ((std::vector<std::string>{"Older", "Twice"}), ListOf(list.get()));
    Record back = NewRecord();
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Twice", back.get()));
    EXPECT_EQ(12, back->angle);
}

// A dialog's additions are kept in memory and written in one locked write,
// on top of the file as it is then: what another process wrote meanwhile
// stays, each name is listed once, the later of two entries of a name wins.
TEST_F(WatermarkStorage, AdditionsKeptInMemoryAreWrittenOnceOnTopOfTheFileAsItIsThen)
{
    ASSERT_EQ(0, addWatermark(kWatermarksPreferenceFile, TextRecord("Mine").get()));
    WatermarkFile file(kWatermarksPreferenceFile);
    EXPECT_EQ(0, file.save()) << "nothing to write";
    // The record is destroyed at the end of this statement and its entry is still written by save
    // later, so add has to keep the content and not the pointer.
    ASSERT_EQ(0, file.add(TextRecord("One").get()));
    Record twice = TextRecord("Two");
    ASSERT_EQ(0, file.add(twice.get()));
    twice->angle = 7;
    ASSERT_EQ(0, file.add(twice.get()));
    ASSERT_EQ(0, file.add(TextRecord("Mine").get()));
    EXPECT_EQ(-50, file.add(nullptr));
    // "One", "Two" twice and "Mine" make four: equal names are not merged while they wait, and the
    // refused null does not count.
    EXPECT_EQ(4u, file.pendingCount());
    const std::string before = prefstest::ReadFile(Path());
    // Another process replaces the file meanwhile, as its writers do.
    plist::Ref<plist::Dictionary> theirs = plist::Dictionary::createMutable();
    // The other process's list has "Theirs" in front of "Mine", an order this process has not
    // seen, so the final list shows whether save read the file anew.
    theirs->set(kWatermarkListEntriesKey, Names({"Theirs", "Mine"}).get());
    theirs->set("Theirs", CreateWatermarkEntry(*TextRecord("Theirs")).get());
    theirs->set("Mine", CreateWatermarkEntry(*TextRecord("Mine")).get());
    EXPECT_EQ(before, prefstest::ReadFile(Path())) << "nothing written before the save";
    ASSERT_EQ(0, WriteSharedPreferenceFile(kWatermarksPreferenceFile, theirs.get()));
    ASSERT_EQ(0, file.save());
    EXPECT_EQ(0u, file.pendingCount());
    plist::Ref<plist::Array> list;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    // The file's two names come first, in the file's order. "Mine" was added too but is listed
    // already, so just "One" and "Two" are appended.
    EXPECT_EQ((std::vector<std::string>{"Theirs", "Mine", "One", "Two"}), ListOf(list.get()));
    for (const char* name : {"Theirs", "Mine", "One", "Two"}) {
        Record r = NewRecord();
        EXPECT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, name, r.get())) << name;
    }
    Record two = NewRecord();
    ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, "Two", two.get()));
    EXPECT_EQ(7, two->angle);
}

// Writers go on from the dictionary they last wrote only while the file is
// exactly that: bytes another writer changed are read again, and a file
// that has since become unusable is still never replaced.
TEST_F(WatermarkStorage, TheLastWrittenFileIsReusedOnlyWhileItIsUnchanged)
{
    // Each change happens between adding "A" and adding "B". listed is what must be there
    // afterwards; it is empty where the second add is refused.
    const struct {
        const char* what;
        std::function<void(const std::string& path)> change;
        int32_t status;
        std::vector<std::string> listed;
    } cases[] = {
        {"unchanged", [](const std::string&) {}, 0, {"A", "B"}},
        {"rewritten by another writer",
         [](const std::string&) {
             // The new list no longer has "A". If the second add went on from the dictionary
             // written before, "A" would come back; the right result is "X", "B".
             plist::Ref<plist::Dictionary> theirs = plist::Dictionary::createMutable();
             theirs->set(kWatermarkListEntriesKey, Names({"X"}).get());
             ASSERT_EQ(0, WriteSharedPreferenceFile(kWatermarksPreferenceFile, theirs.get()));
         },
         0,
         {"X", "B"}},
        {"same size, one byte changed",
         [](const std::string& path) {
             std::string bytes = prefstest::ReadFile(path);
             // The same text also occurs earlier, as the textString of the entry, so the search
             // runs from the end. A failed ASSERT in here leaves the lambda, not the test.
             const size_t at = bytes.rfind("<string>A</string>"); // in the list, the last key
             ASSERT_NE(at, std::string::npos);
             // "<string>" is eight characters long, so this is the letter itself. The file keeps
             // its size, and a comparison by size would miss the change.
             bytes[at + 8] = 'Z';
             prefstest::WriteFile(path, bytes);
             // Without read permission for others the file would count as damaged, which is the
             // next case and not this one.
             ASSERT_EQ(0, chmod(path.c_str(), 0644));
         },
         0,
         {"Z", "B"}},
        {"readable by its owner only",
         [](const std::string& path) { ASSERT_EQ(0, chmod(path.c_str(), 0600)); },
         kPreferenceFileDamaged,
         {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root + "/case" + std::to_string(n++);
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        systemfolders::SetSupportFolder(folder);
        const std::string path = folder + "/Ondak/" + kWatermarksPreferenceFile;
        // Leaves a last written dictionary behind for the second add to reuse or reject.
        ASSERT_EQ(0, addWatermark(kWatermarksPreferenceFile, TextRecord("A").get()));
        c.change(path);
        const std::string before = prefstest::ReadFile(path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.status, addWatermark(kWatermarksPreferenceFile, TextRecord("B").get()));
        // Ends the capture; the text is dropped, as the messages for damaged files are checked in
        // DamagedFilesAreNeverReplaced.
        testing::internal::GetCapturedStderr();
        if (c.status != 0) {
            EXPECT_EQ(before, prefstest::ReadFile(path));
            continue;
        }
        plist::Ref<plist::Array> list;
        ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
        EXPECT_EQ(c.listed, ListOf(list.get()));
    }
}

// Dialogs that each add several watermarks and save them at once lose none
// of each other's.
TEST_F(WatermarkStorage, ConcurrentDialogsSavingSeveralAdditionsAtOnceLoseNone)
{
    constexpr int kDialogs = 24;
    constexpr int kEach = 3;
    // The pipe is a starting gate: a read on it blocks as long as any process holds the write end,
    // and nothing is ever written to it.
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    std::vector<pid_t> children;
    for (int i = 0; i < kDialogs; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child inherited the write end too. Keeping it open would hold the gate shut for
            // everyone, itself included.
            close(gate[1]);
            char c;
            // The additions are collected before the gate, so that the saves alone compete once it
            // opens.
            WatermarkFile file(kWatermarksPreferenceFile);
            for (int k = 0; k < kEach; ++k)
                file.add(TextRecord("Mark " + std::to_string(i) + "." + std::to_string(k)).get());
            // End of file returns 0 and ends the loop; a read interrupted by a signal returns -1
            // with EINTR and is tried again.
            while (read(gate[0], &c, 1) < 0 && errno == EINTR) {}
            _exit(file.save() == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    // The gate opens when this last copy goes, once the children have closed theirs. It must
    // happen before waitpid, or parent and children would wait for each other.
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    plist::Ref<plist::Array> list;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    std::vector<std::string> listed = ListOf(list.get());
    std::sort(listed.begin(), listed.end());
    // 24 dialogs with three names each, "Mark 0.0" to "Mark 23.2", make 72.
    std::vector<std::string> want;
    for (int i = 0; i < kDialogs; ++i)
        for (int k = 0; k < kEach; ++k)
            want.push_back("Mark " + std::to_string(i) + "." + std::to_string(k));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, listed);
    for (const std::string& name : want) {
        Record r = NewRecord();
        EXPECT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, name, r.get())) << name;
    }
}

// On a machine's first use many dialogs find no list at once: the first
// makes the built-in watermarks and the list under the lock, the others
// find it there, and no name that any of them adds is lost.
TEST_F(WatermarkStorage, FirstUseMakesTheListOnceAndLosesNoName)
{
    constexpr int kDialogs = 24;
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    std::vector<pid_t> children;
    for (int i = 0; i < kDialogs; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char c;
            // Every dialog starts when the gate opens (the parent closes it).
            while (read(gate[0], &c, 1) < 0 && errno == EINTR) {}
            plist::Ref<plist::Array> list;
            // Exit status 2 tells a failure to make the defaults from a failed add, which gives 1.
            // A dialog that finds the list skips the creation; one that finds none may still be
            // overtaken before it gets the lock, and must succeed all the same.
            if (!loadWatermarkList(kWatermarksPreferenceFile, &list) && CreateDefaultWatermarks(nullptr) != 0)
                _exit(2);
            Record r = TextRecord("Mark " + std::to_string(i));
            _exit(addWatermark(kWatermarksPreferenceFile, r.get()) == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    plist::Ref<plist::Array> list;
    ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
    std::vector<std::string> listed = ListOf(list.get());
    // Guards the iterators below, which step three places into the list.
    ASSERT_GE(listed.size(), 3u);
    // A dialog adds its own name only after it has found the list or made it, so the built-in
    // names are in front whichever dialog comes first.
    EXPECT_EQ((std::vector<std::string>{"Draft", "Confidential", "Copy"}),
              std::vector<std::string>(listed.begin(), listed.begin() + 3));
    std::vector<std::string> marks(listed.begin() + 3, listed.end());
    std::sort(marks.begin(), marks.end());
    std::vector<std::string> want;
    for (int i = 0; i < kDialogs; ++i)
        want.push_back("Mark " + std::to_string(i));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, marks);
}

// CreateDefaultWatermarks looks for the list itself and does not rely on the caller's earlier
// check. Finding one counts as success, and the file stays the same to the byte.
TEST_F(WatermarkStorage, DefaultsAreNotWrittenOverAListThatAppearedMeanwhile)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Theirs"}).get()));
    const std::string before = prefstest::ReadFile(Path());
    EXPECT_EQ(0, CreateDefaultWatermarks(nullptr));
    EXPECT_EQ(before, prefstest::ReadFile(Path()));
}

// Editing a watermark in one locked write: the new name takes the old one's
// place; onto another watermark's name it replaces that one and is listed
// once; cover images keep the old entry.
TEST_F(WatermarkStorage, ReplacingPutsTheNewNameInTheOldPlace)
{
    // list is in stored order, since the place of the new name matters; entries is sorted and
    // leaves out the list's own key.
    struct Case {
        const char* what;
        const char* oldName;
        const char* newName;
        bool keepOld;
        std::vector<std::string> list;
        std::vector<std::string> entries;
    };
    // Renaming "A" to "C" in A, B, C puts "C" in the first place and drops the old third one,
    // giving C, B, with entries B and C. "Z" is on no list, so "D" has no place to take and goes
    // to the end. With keepOld the list changes but the entry "B" stays.
    const Case cases[] = {
        {"same name", "B", "B", false, {"A", "B", "C"}, {"A", "B", "C"}},
        {"renamed", "B", "B2", false, {"A", "B2", "C"}, {"A", "B2", "C"}},
        {"onto another's name", "A", "C", false, {"C", "B"}, {"B", "C"}},
        {"cover image keeps its old entry", "B", "B2", true, {"A", "B2", "C"}, {"A", "B", "B2", "C"}},
        {"not listed", "Z", "D", false, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no file. The result is ignored because in the first round there is
        // nothing to delete.
        unlink(Path().c_str());
        for (const char* name : {"A", "B", "C"})
            ASSERT_EQ(0, addWatermark(kWatermarksPreferenceFile, TextRecord(name).get()));
        Record edited = TextRecord(c.newName);
        // The three added records have an angle of -30, so 77 proves that the edited record is
        // stored, also where its name belonged to another watermark.
        edited->angle = 77;
        ASSERT_EQ(0, replaceWatermark(kWatermarksPreferenceFile, c.oldName, edited.get(), c.keepOld));
        plist::Ref<plist::Array> list;
        ASSERT_TRUE(loadWatermarkList(kWatermarksPreferenceFile, &list));
        EXPECT_EQ(c.list, ListOf(list.get()));
        std::vector<std::string> keys = File()->keys();
        // The list sits in the same dictionary as the entries, so its key is taken out before
        // comparing names.
        keys.erase(std::remove(keys.begin(), keys.end(), kWatermarkListEntriesKey), keys.end());
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(c.entries, keys);
        Record back = NewRecord();
        ASSERT_TRUE(loadWatermarkData(kWatermarksPreferenceFile, c.newName, back.get()));
        EXPECT_EQ(77, back->angle);
    }
}

// Entries share one dictionary with the list and the font programs, so a watermark by one of those
// names would overwrite them. The check is by exact, case-sensitive name, by the OD-...-OD form,
// and by what the file holds under the name.
TEST_F(WatermarkStorage, NamesTheFileUsesOtherwiseAreReserved)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Draft"}).get()));
    ASSERT_EQ(0, saveWatermarkData(kWatermarksPreferenceFile, TextRecord("Draft").get()));
    ASSERT_EQ(0,
              storeFontData(kWatermarksPreferenceFile, "ArialMT", plist::Data::create(std::vector<uint8_t>{1}).get()));
    // "ArialMT" is reserved because font data was just stored under it, whereas "Draft" is an
    // ordinary entry and may be reused. "OD-Anything-OD" is refused for its form although the file
    // has no such key, and "OD-" passes since it lacks the ending.
    const struct {
        const char* name;
        bool reserved;
    } cases[] = {
        {"", true},
        {"WatermarkListEntries", true},
        {"OD-ArialMT-OD", true},
        {"OD-Anything-OD", true},
        {"ArialMT", true},
        {"Draft", false},
        {"Watermark", false},
        {"OD-", false},
        {"watermarklistentries", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reserved, IsReservedWatermarkName(kWatermarksPreferenceFile, c.name)) << '"' << c.name << '"';
}

// A lock that another program holds (any user who could open the lock file
// could hold it for ever) is waited for a few seconds at most; then nothing
// is written and stderr says which lock and which file.
TEST_F(WatermarkStorage, AHeldLockIsWaitedForAtMostTheTimeoutAndNothingIsWritten)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Old"}).get()));
    const std::string before = prefstest::ReadFile(Path());
    const std::string lockPath = shared + "/." + kWatermarksPreferenceFile + ".lock";
    // The save above has already made the lock file, so it is opened without O_CREAT.
    int held = open(lockPath.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    // flock ties the lock to this open file description. The storage code opens the file
    // separately and is therefore shut out even within the same process.
    ASSERT_EQ(0, flock(held, LOCK_EX));
    // The timeout applies to the whole process, so the old value is kept and put back before the
    // checks.
    const int timeout = systemfolders::FileLockTimeout();
    systemfolders::SetFileLockTimeout(50);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kPreferenceFileBusy, addWatermark(kWatermarksPreferenceFile, TextRecord("New").get()));
    // Busy even though a list exists and nothing would be written: the check for the list is made
    // under the lock.
    EXPECT_EQ(kPreferenceFileBusy, CreateDefaultWatermarks(nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    systemfolders::SetFileLockTimeout(timeout);
    EXPECT_EQ(before, prefstest::ReadFile(Path()));
    EXPECT_NE(err.find("another program has held the lock file " + lockPath), std::string::npos) << err;
    EXPECT_NE(err.find(Path() + " was left as it was"), std::string::npos) << err;
    // Closing the descriptor gives up the lock. The add that follows shows that the earlier
    // timeouts left nothing blocked.
    close(held);
    EXPECT_EQ(0, addWatermark(kWatermarksPreferenceFile, TextRecord("New").get()));
}

// A lock file that cannot be opened (here a folder planted at its name; for
// a user who may not write the shared folder, "Permission denied") writes
// nothing and says which file, which lock file and why.
TEST_F(WatermarkStorage, AnUnusableLockFileWritesNothingAndSaysWhy)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Old"}).get()));
    const std::string before = prefstest::ReadFile(Path());
    const std::string lockPath = shared + "/." + kWatermarksPreferenceFile + ".lock";
    ASSERT_EQ(0, unlink(lockPath.c_str()));
    // Opening a directory for writing fails with EISDIR, for root too, so the case works under any
    // user.
    ASSERT_EQ(0, mkdir(lockPath.c_str(), 0755));
    testing::internal::CaptureStderr();
    EXPECT_EQ(-EISDIR, saveWatermarkData(kWatermarksPreferenceFile, TextRecord("New").get()));
    EXPECT_EQ("saveWatermarkData: cannot lock " + Path() + " (lock file " + lockPath + ": " + strerror(EISDIR) +
                  "); it was left as it was\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(before, prefstest::ReadFile(Path()));
}

// A support folder this user may not write: the message says what failed,
// where, and why; the file stays as it was.
TEST_F(WatermarkStorage, AReadOnlySupportFolderIsNamedInTheMessage)
{
    ASSERT_EQ(0, saveWatermarkList(kWatermarksPreferenceFile, Names({"Old"}).get()));
    const std::string before = prefstest::ReadFile(Path());
    // Carries the child's stderr back to the parent, where the message can be compared in full.
    int out[2];
    ASSERT_EQ(0, pipe(out));
    // As root, the write is tried as another user; otherwise the folder is
    // made read-only.
    ASSERT_EQ(0, chmod(root.c_str(), 0755));
    // Permission bits do not stop root, so taking away write permission would have no effect
    // there; the child changes its user instead.
    if (geteuid() != 0) {
        ASSERT_EQ(0, chmod(shared.c_str(), 0555));
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        dup2(out[1], 2);
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Exit status 3 marks a failed switch, so that it is not mistaken for a wrong save
        // result.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        _exit(saveWatermarkData(kWatermarksPreferenceFile, TextRecord("New").get()) == -EACCES ? 0 : 1);
    }
    // The parent's own copy of the write end has to go, or the read loop below would never see end
    // of file.
    close(out[1]);
    std::string err;
    char buf[512];
    // Reads until the child has exited and closed its end. Waiting for the child first could hang
    // if it filled the pipe.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        err.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // Deleting files needs write permission on their folder, so the read-only mode must not
    // outlast the test.
    chmod(shared.c_str(), 02775);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_EQ("saveWatermarkData: Error -13 writing data to file " + Path() + " (" + strerror(EACCES) +
                  "; this user may not write the folder " + shared + "); it was left as it was\n",
              err);
    EXPECT_EQ(before, prefstest::ReadFile(Path()));
}

} // namespace

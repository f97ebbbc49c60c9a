#pragma once

// A small sfnt writer for tests: fonts with just the tables a case needs,
// laid out where the case needs them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace type42test {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, size_t at, uint16_t v)
{
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
}

inline void PutU32(Bytes& b, size_t at, uint32_t v)
{
    b.at(at) = uint8_t(v >> 24);
    b.at(at + 1) = uint8_t(v >> 16);
    b.at(at + 2) = uint8_t(v >> 8);
    b.at(at + 3) = uint8_t(v);
}

inline void AddU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

inline void AddU32(Bytes& b, uint32_t v)
{
    AddU16(b, uint16_t(v >> 16));
    AddU16(b, uint16_t(v));
}

inline uint32_t Tag(const std::string& four)
{
    return uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 | uint32_t(uint8_t(four[2])) << 8 |
           uint32_t(uint8_t(four[3]));
}

struct HeadSpec {
    uint32_t version = 0x00010000;
    uint32_t fontRevision = 0x00010000;
    uint32_t magic = 0x5F0F3CF5;
    uint16_t unitsPerEm = 1000;
    int16_t xMin = 0, yMin = 0, xMax = 1000, yMax = 1000;
    int16_t indexToLocFormat = 0;
};

inline Bytes MakeHead(const HeadSpec& tableSpec)
{
    Bytes b(54, 0);
    PutU32(b, 0, tableSpec.version);
    PutU32(b, 4, tableSpec.fontRevision);
    PutU32(b, 12, tableSpec.magic);
    PutU16(b, 18, tableSpec.unitsPerEm);
    PutU16(b, 36, uint16_t(tableSpec.xMin));
    PutU16(b, 38, uint16_t(tableSpec.yMin));
    PutU16(b, 40, uint16_t(tableSpec.xMax));
    PutU16(b, 42, uint16_t(tableSpec.yMax));
    PutU16(b, 50, uint16_t(tableSpec.indexToLocFormat));
    return b;
}

inline Bytes MakeMaxp(uint16_t numGlyphs)
{
    Bytes b(32, 0);
    PutU32(b, 0, 0x00010000);
    PutU16(b, 4, numGlyphs);
    return b;
}

/// A format 3.0 'post' table (no glyph names).
inline Bytes MakePost3(uint32_t minMem = 0, uint32_t maxMem = 0)
{
    Bytes b(32, 0);
    PutU32(b, 0, 0x00030000);
    PutU32(b, 16, minMem);
    PutU32(b, 20, maxMem);
    return b;
}

/// A glyph's name in a format 2.0 'post' table: a standard Macintosh index,
/// or a string of the table's own.
struct PostName {
    int macIndex = -1;
    std::string text;
    static PostName Mac(int index) { return PostName{index, {}}; }
    static PostName Own(std::string name) { return PostName{-1, std::move(name)}; }
};

/// A format 2.0 'post' table; each own name gets the next string.
inline Bytes MakePost2(const std::vector<PostName>& names, uint32_t minMem = 0, uint32_t maxMem = 0)
{
    Bytes b(32, 0);
    PutU32(b, 0, 0x00020000);
    PutU32(b, 16, minMem);
    PutU32(b, 20, maxMem);
    AddU16(b, uint16_t(names.size()));
    Bytes strings;
    uint16_t next = 258;
    for (const PostName& name : names) {
        if (name.macIndex >= 0) {
            AddU16(b, uint16_t(name.macIndex));
        } else {
            AddU16(b, next++);
            strings.push_back(uint8_t(name.text.size()));
            strings.insert(strings.end(), name.text.begin(), name.text.end());
        }
    }
    b.insert(b.end(), strings.begin(), strings.end());
    return b;
}

struct NameRecord {
    uint16_t platform, encoding, language, nameID;
    Bytes text;
};

inline Bytes Utf16BE(const std::u16string& text)
{
    Bytes b;
    for (char16_t c : text)
        AddU16(b, uint16_t(c));
    return b;
}

inline Bytes MakeName(const std::vector<NameRecord>& records = {}, uint16_t format = 0)
{
    Bytes b;
    AddU16(b, format);
    AddU16(b, uint16_t(records.size()));
    AddU16(b, uint16_t(6 + 12 * records.size()));
    Bytes storage;
    for (const NameRecord& r : records) {
        AddU16(b, r.platform);
        AddU16(b, r.encoding);
        AddU16(b, r.language);
        AddU16(b, r.nameID);
        AddU16(b, uint16_t(r.text.size()));
        AddU16(b, uint16_t(storage.size()));
        storage.insert(storage.end(), r.text.begin(), r.text.end());
    }
    b.insert(b.end(), storage.begin(), storage.end());
    return b;
}

/// 'loca' for glyph offsets (numGlyphs + 1 entries, the last is the end).
inline Bytes MakeLoca(const std::vector<uint32_t>& offsets, int format)
{
    Bytes b;
    for (uint32_t offset : offsets) {
        if (format == 0)
            AddU16(b, uint16_t(offset / 2));
        else
            AddU32(b, offset);
    }
    return b;
}

struct Table {
    std::string tag;
    Bytes data;
    /// Bytes of zeros put before the table after 4-byte alignment, so a test
    /// can place a table at an odd offset.
    size_t gapBefore = 0;
};

/// Writes the tables in the given order, the records in the same order.
class SfntWriter {
public:
    explicit SfntWriter(uint32_t version = 0x00010000) : version_(version) {}

    SfntWriter& add(std::string tag, Bytes data, size_t gapBefore = 0)
    {
        tables_.push_back(Table{std::move(tag), std::move(data), gapBefore});
        return *this;
    }
    Table* find(const std::string& tag)
    {
        for (Table& t : tables_)
            if (t.tag == tag)
                return &t;
        return nullptr;
    }
    void remove(const std::string& tag)
    {
        for (auto it = tables_.begin(); it != tables_.end(); ++it)
            if (it->tag == tag) {
                tables_.erase(it);
                return;
            }
    }

    Bytes build()
    {
        Bytes b;
        AddU32(b, version_);
        AddU16(b, uint16_t(tables_.size()));
        AddU16(b, 0);
        AddU16(b, 0);
        AddU16(b, 0);
        size_t at = 12 + 16 * tables_.size();
        offsets_.clear();
        for (const Table& t : tables_) {
            at = (at + 3) & ~size_t(3);
            at += t.gapBefore;
            offsets_.push_back(at);
            at += t.data.size();
        }
        for (size_t i = 0; i < tables_.size(); ++i) {
            const Table& t = tables_[i];
            AddU32(b, Tag(t.tag));
            AddU32(b, 0);
            AddU32(b, uint32_t(offsets_[i]));
            AddU32(b, uint32_t(t.data.size()));
        }
        for (size_t i = 0; i < tables_.size(); ++i) {
            b.resize(offsets_[i], 0);
            b.insert(b.end(), tables_[i].data.begin(), tables_[i].data.end());
        }
        return b;
    }
    /// File offset of `tag` in the last build.
    size_t offsetOf(const std::string& tag) const
    {
        for (size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].tag == tag)
                return offsets_.at(i);
        return size_t(-1);
    }
    /// File offset of the table record of `tag`.
    size_t recordOf(const std::string& tag) const
    {
        for (size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].tag == tag)
                return 12 + 16 * i;
        return size_t(-1);
    }

private:
    uint32_t version_;
    std::vector<Table> tables_;
    std::vector<size_t> offsets_;
};

/// A valid font: `glyphSizes` glyphs of filler bytes, format 3.0 'post'
/// unless `post` is given, the tables in the usual order.
inline SfntWriter MakeFont(const std::vector<uint32_t>& glyphSizes = {4, 8}, HeadSpec head = {}, Bytes post = {},
                           int locaFormat = 0)
{
    head.indexToLocFormat = int16_t(locaFormat);
    std::vector<uint32_t> offsets{0};
    Bytes glyf;
    for (uint32_t size : glyphSizes) {
        for (uint32_t i = 0; i < size; ++i)
            glyf.push_back(uint8_t(glyf.size() * 37 + 11)); // every byte value in turn
        offsets.push_back(uint32_t(glyf.size()));
    }
    SfntWriter w;
    w.add("head", MakeHead(head))
        .add("maxp", MakeMaxp(uint16_t(glyphSizes.size())))
        .add("name", MakeName())
        .add("post", post.empty() ? MakePost3() : std::move(post))
        .add("loca", MakeLoca(offsets, locaFormat))
        .add("glyf", std::move(glyf));
    return w;
}

} // namespace type42test

/*
 * Turns a TrueType font held in memory into the text of a PostScript Type 42 font, and reads a
 * font's PostScript name from its 'name' table. A conversion locates and checks the tables, works
 * out glyph names, the encoding and the ends of the sfnts strings, and touches the output once
 * those steps have succeeded. The string plan then drives two passes, one that measures the text
 * and one that writes it, which must agree byte for byte. Glyph names are views into the font data
 * or static tables, so the font bytes must stay in place throughout.
 */
#include "watermark/type42.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>

#include "watermark/type42_names.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using type42::macGlyphEncoding;
using type42::StandardEncodings;

namespace {

// Packs four characters in the big-endian order of ByteView::u32, so a tag read from a font
// compares directly: "ttcf" gives 0x74746366. The array size of 5 counts the terminator and makes
// a literal of another length a compile error.
constexpr uint32_t MakeTag(const char (&s)[5])
{
    // The step through uint8_t keeps a character above 0x7F from being sign-extended over the
    // other bytes.
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kTagCollection = MakeTag("ttcf");
constexpr uint32_t kTagMaxp = MakeTag("maxp");
constexpr uint32_t kTagHead = MakeTag("head");
constexpr uint32_t kTagPost = MakeTag("post");
constexpr uint32_t kTagName = MakeTag("name");
constexpr uint32_t kTagLoca = MakeTag("loca");
constexpr uint32_t kTagGlyf = MakeTag("glyf");

constexpr uint32_t kHeadMagic = 0x5F0F3CF5;
// The 'post' version as a 16.16 number, 2.0: the format that carries an index for each glyph and
// its own name strings.
constexpr uint32_t kPostFormat2 = 0x00020000;
constexpr size_t kDirectoryHeaderBytes = 12;
// Tag, checksum, offset and length, four bytes each.
constexpr size_t kTableRecordBytes = 16;
// Name indices below this select an entry of macGlyphEncoding; from here up they count the strings
// stored in the 'post' table, so index 258 is the first string.
constexpr size_t kStandardMacNames = 258;
// An sfnts string holds at most 65535 bytes: 65534 of font data and the pad.
constexpr uint64_t kMaxStringData = 65534;

// A bounds-checked big-endian view of some bytes; every read says whether it fit.
class ByteView {
public:
    // An empty view: its size is 0, so the checked reads fail instead of touching the null
    // pointer.
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }
    // Subtracting after the first test avoids a sum that could wrap for huge offsets. With 10
    // bytes, offset 8 and length 4 fail because 4 is more than the 2 left; offset 10 with length 0
    // passes.
    bool contains(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
    // Like the wider reads below, leaves `value` as it was when the byte is out of range, so
    // callers either test the result or set a default first.
    bool u8(uint64_t offset, uint8_t& value) const
    {
        if (!contains(offset, 1))
            return false;
        value = data_[offset];
        return true;
    }
    bool u16(uint64_t offset, uint16_t& value) const
    {
        if (!contains(offset, 2))
            return false;
        value = uint16_t(data_[offset] << 8 | data_[offset + 1]);
        return true;
    }
    bool s16(uint64_t offset, int16_t& value) const
    {
        uint16_t raw;
        if (!u16(offset, raw))
            return false;
        // Reinterprets the bits as two's complement: 0xFFFF becomes -1.
        value = int16_t(raw);
        return true;
    }
    bool u32(uint64_t offset, uint32_t& value) const
    {
        if (!contains(offset, 4))
            return false;
        // Widened before shifting, because a top byte of 0x80 or more moved up 24 places would not
        // fit a signed int.
        value = uint32_t(data_[offset]) << 24 | uint32_t(data_[offset + 1]) << 16 | uint32_t(data_[offset + 2]) << 8 |
                uint32_t(data_[offset + 3]);
        return true;
    }
    // Only after contains(offset, length).
    ByteView sub(uint64_t offset, uint64_t length) const { return ByteView(data_ + offset, size_t(length)); }
    // Has the same precondition as sub(): the range must have passed contains(). The result
    // borrows the font's bytes and copies nothing.
    std::string_view text(uint64_t offset, uint64_t length) const
    {
        return std::string_view(reinterpret_cast<const char*>(data_ + offset), size_t(length));
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// One entry of the table directory. The offset counts from the start of the file; the checksum
// stored between tag and offset is not read.
struct TableRecord {
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Makes a tag printable for messages, since a damaged font can hold arbitrary bytes there:
// 0x00414243 gives "?ABC".
std::string TagText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((tag >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// Returns the status as well as printing, so a failed check can be written as one return
// statement. The attribute lets the compiler check the arguments against the format; text beyond
// 159 characters is cut off.
__attribute__((format(printf, 1, 2))) int32_t Malformed(const char* format, ...)
{
    char what[160];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    fprintf(stderr, "DEBUG: Malformed TrueType file - %s.\n", what);
    return kType42MalformedErr;
}

// Reads the offset table. The records themselves are not checked here.
int32_t ReadDirectory(const ByteView& font, std::vector<TableRecord>& records, bool quiet)
{
    uint32_t version = 0;
    // A collection starts with its own header, not a table directory, so it must be recognised
    // before the table count is read. Data shorter than four bytes falls through to the count
    // check and fails there.
    if (font.u32(0, version) && version == kTagCollection) {
        if (!quiet)
            fprintf(stderr, "DEBUG: Unsupported TrueType file - font collections ('ttcf') are "
                            "not converted; use one font of the collection.\n");
        return kType42CollectionErr;
    }
    uint16_t numTables = 0;
    // Checks the whole directory at once, so the reads in the loop below cannot fail and need no
    // tests.
    if (!font.u16(4, numTables) || !font.contains(kDirectoryHeaderBytes, uint64_t(numTables) * kTableRecordBytes)) {
        return quiet ? kType42MalformedErr
                     : Malformed("table directory runs past the end of the file (%zu bytes)", font.size());
    }
    records.resize(numTables);
    for (uint16_t i = 0; i < numTables; ++i) {
        // Record 2, for example, starts at 12 + 2 * 16 = 44; the loop skips the checksum at its
        // byte 4.
        uint64_t at = kDirectoryHeaderBytes + uint64_t(i) * kTableRecordBytes;
        font.u32(at, records[i].tag);
        font.u32(at + 8, records[i].offset);
        font.u32(at + 12, records[i].length);
    }
    return kType42NoErr;
}

// With a repeated tag the first record wins. The pointer is into `records`, so it lasts only until
// that vector changes.
const TableRecord* FindRecord(const std::vector<TableRecord>& records, uint32_t tag)
{
    for (const TableRecord& record : records)
        if (record.tag == tag)
            return &record;
    return nullptr;
}

// A PostScript name ends at white space or a delimiter; such a byte inside a
// name would end it early and let the rest run as program text.
bool IsPostScriptName(std::string_view name)
{
    // Unsigned, so that bytes of 0x80 and above compare as themselves and pass. An empty name
    // passes too.
    for (unsigned char c : name) {
        switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\f':
        case '\r':
        case ' ':
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%':
            return false;
        default:
            break;
        }
    }
    return true;
}

std::string_view TruncatedFontName(std::string_view name)
{
    if (name.size() <= kType42MaxFontNameBytes)
        return name;
    // The name is longer than the limit here, so name[n] below is a valid read of the first byte
    // to be cut. If that byte continues a character, the cut moves back to the character's lead
    // byte, which is then dropped with the rest.
    size_t n = kType42MaxFontNameBytes;
    // Keep whole characters: back up over a sequence the limit cuts through.
    while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}

// --- text output -----------------------------------------------------------

void Append(std::string& out, std::string_view text)
{
    out.append(text);
}

// Uses to_chars because its digits do not depend on the locale. The buffer holds the 20 characters
// that the longest 64-bit value needs, sign included.
template <typename Int>
void AppendInt(std::string& out, Int value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// A 16.16 value as printf's "%.Nf" prints it, rounding ties to even, but
// without the locale's decimal separator.
void AppendFixed(std::string& out, int32_t fixed, int decimals)
{
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    bool negative = fixed < 0;
    // Widened before negation, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    uint64_t magnitude = negative ? uint64_t(-int64_t(fixed)) : uint64_t(fixed);
    // Keeps the exact product, so the low 16 bits are the true remainder. For 1.5 (98304) with 4
    // decimals it is 983040000, which gives q = 15000 and prints "1.5000".
    uint64_t scaled = magnitude * scale;
    uint64_t q = scaled >> 16;
    uint64_t r = scaled & 0xFFFF;
    // A remainder of exactly one half rounds to the even digit: 0.03125 with 4 decimals is 312.5
    // and prints "0.0312", while 0.09375 is 937.5 and prints "0.0938".
    if (r > 0x8000 || (r == 0x8000 && (q & 1)))
        ++q;
    if (negative)
        out += '-';
    AppendInt(out, q / scale);
    out += '.';
    char fraction[24];
    // Zero-padded to the full width, or 1.05 would lose the zero after the point.
    snprintf(fraction, sizeof fraction, "%0*llu", decimals, static_cast<unsigned long long>(q % scale));
    out.append(fraction);
}

// --- the conversion ----------------------------------------------------------

struct FontTables {
    ByteView font;
    std::vector<TableRecord> records;
    ByteView maxp, head, post, name, loca;
    uint64_t glyfOffset = 0;
    uint64_t glyfLength = 0;
};

// The 'head' values the output needs. The two version numbers are signed 16.16 values, ready for
// AppendFixed; the box is in font units and is divided by unitsPerEm when it is written.
struct HeadFields {
    int32_t version = 0;
    int32_t fontRevision = 0;
    uint16_t unitsPerEm = 0;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int16_t indexToLocFormat = 0;
};

// The 'post' format, which decides whether glyph names can be read, and the memory figures for the
// %%VMUsage comment.
struct PostFields {
    uint32_t format = 0;
    uint32_t minMemType42 = 0;
    uint32_t maxMemType42 = 0;
};

// Fills `tables` from the directory. After success the views lie inside the file, which is what
// allows the unchecked sub() calls further down.
int32_t LocateTables(const ByteView& font, FontTables& tables)
{
    tables.font = font;
    if (int32_t status = ReadDirectory(font, tables.records, false))
        return status;
    // Checks tables the converter does not read as well: their offsets serve as break points, and
    // their bytes go into the output with the rest of the file.
    for (const TableRecord& record : tables.records) {
        if (!font.contains(record.offset, record.length))
            return Malformed("table '%s' (offset %u, length %u) runs past the end of the file "
                             "(%zu bytes)",
                             TagText(record.tag).c_str(), record.offset, record.length, font.size());
    }
    // Tested ahead of the other tables so that a font with another kind of outline gets its own
    // status, not the one for a missing table.
    const TableRecord* glyf = FindRecord(tables.records, kTagGlyf);
    if (!glyf) {
        fprintf(stderr, "DEBUG: Unsupported TrueType file - no 'glyf' table; only fonts with "
                        "TrueType outlines are converted.\n");
        return kType42NoOutlinesErr;
    }
    const TableRecord* maxp = FindRecord(tables.records, kTagMaxp);
    const TableRecord* head = FindRecord(tables.records, kTagHead);
    const TableRecord* post = FindRecord(tables.records, kTagPost);
    const TableRecord* name = FindRecord(tables.records, kTagName);
    const TableRecord* loca = FindRecord(tables.records, kTagLoca);
    if (!maxp || !head || !post || !name || !loca) {
        fprintf(stderr, "DEBUG: Malformed TrueType file - missing vital table.\n");
        return kType42MissingTableErr;
    }
    tables.maxp = font.sub(maxp->offset, maxp->length);
    tables.head = font.sub(head->offset, head->length);
    tables.post = font.sub(post->offset, post->length);
    tables.name = font.sub(name->offset, name->length);
    tables.loca = font.sub(loca->offset, loca->length);
    tables.glyfOffset = glyf->offset;
    tables.glyfLength = glyf->length;
    return kType42NoErr;
}

// Reads fields at fixed offsets, the last at byte 50, so a table shorter than 52 bytes is refused.
// The magic number is handed back unjudged because ConvertFont answers a wrong one with a separate
// status.
int32_t ReadHead(const ByteView& head, HeadFields& fields, uint32_t& magic)
{
    uint32_t version, revision;
    uint16_t format;
    if (!head.u32(0, version) || !head.u32(4, revision) || !head.u32(12, magic) || !head.u16(18, fields.unitsPerEm) ||
        !head.s16(36, fields.xMin) || !head.s16(38, fields.yMin) || !head.s16(40, fields.xMax) ||
        !head.s16(42, fields.yMax) || !head.u16(50, format))
        return Malformed("'head' table is %zu bytes, too short", head.size());
    fields.version = int32_t(version);
    fields.fontRevision = int32_t(revision);
    fields.indexToLocFormat = int16_t(format);
    return kType42NoErr;
}

// One name per glyph, as views into the static table or into the font data.
int32_t BuildGlyphNames(const ByteView& post, uint16_t numGlyphs, std::vector<std::string_view>& names)
{
    // The glyph indices start at byte 34, after the 32-byte header and the glyph count; the
    // strings follow the last index.
    uint64_t namesStart = 34 + 2 * uint64_t(numGlyphs);
    if (!post.contains(0, namesStart))
        return Malformed("'post' table is %zu bytes, too short for %u glyph name indices", post.size(), numGlyphs);
    // The strings are found by counting, so index them once, but no further
    // than the last one a glyph refers to.
    size_t wanted = 0;
    // Finds how many strings must be indexed: if the highest index is 260, strings 0 to 2 are
    // needed and `wanted` is 3.
    for (uint16_t glyph = 0; glyph < numGlyphs; ++glyph) {
        uint16_t index = 0;
        post.u16(34 + 2 * uint64_t(glyph), index);
        if (index >= kStandardMacNames)
            wanted = std::max(wanted, size_t(index) - kStandardMacNames + 1);
    }
    std::vector<std::string_view> strings;
    strings.reserve(wanted);
    // The strings are stored as a length byte followed by that many characters. One that runs past
    // the table ends the list; a glyph that refers to it or to a later one is then refused below.
    for (uint64_t at = namesStart; at < post.size() && strings.size() < wanted;) {
        uint8_t length = 0;
        post.u8(at, length);
        if (!post.contains(at + 1, length))
            break;
        strings.push_back(post.text(at + 1, length));
        at += 1 + uint64_t(length);
    }
    names.resize(numGlyphs);
    for (uint16_t glyph = 0; glyph < numGlyphs; ++glyph) {
        uint16_t index = 0;
        post.u16(34 + 2 * uint64_t(glyph), index);
        if (index < kStandardMacNames) {
            names[glyph] = macGlyphEncoding[index];
            continue;
        }
        size_t stringIndex = index - kStandardMacNames;
        if (stringIndex >= strings.size())
            return Malformed("name %zu of glyph %u lies past the end of the 'post' table", stringIndex, glyph);
        // Only strings that a glyph uses are checked, as the others never reach the output.
        if (!IsPostScriptName(strings[stringIndex]))
            return Malformed("name of glyph %u in the 'post' table is not a PostScript name", glyph);
        names[glyph] = strings[stringIndex];
    }
    return kType42NoErr;
}

// The encoding: StandardEncoding with codes whose glyph is absent given glyph 0's
// name, then unencoded glyphs placed on free codes from 32 up.
// Which (first byte, length) pairs occur among a few names: most glyph names
// of a large font ("uni4E00") are ruled out without hashing them.
class NameFilter {
public:
    // Names sharing a first byte and length share a flag, so mayHold() can say yes to a name that
    // was not added, but never no to one that was.
    void add(std::string_view name) { bits_[Key(name)] = true; }
    bool mayHold(std::string_view name) const { return bits_[Key(name)]; }

private:
    static size_t Key(std::string_view name)
    {
        uint8_t first = name.empty() ? 0 : uint8_t(name[0]);
        // "uni4E00" has first byte 117 and length 7, hence slot 117 * 32 + 7 = 3751. Lengths from
        // 31 up share one slot, which keeps the largest key at 8191, inside the array.
        return size_t(first) * 32 + std::min<size_t>(name.size(), 31);
    }
    std::array<bool, size_t(256) * 32> bits_{};
};

std::array<std::string_view, 256> BuildEncoding(const std::vector<std::string_view>& names)
{
    std::array<std::string_view, 256> encoding = StandardEncodings;
    // Without glyph names there is nothing to compare against, so the standard encoding is used
    // unchanged.
    if (names.empty())
        return encoding;

    // A code keeps its name only if some glyph has it.
    std::unordered_map<std::string_view, bool> inFont;
    inFont.reserve(512);
    NameFilter filter;
    for (std::string_view name : encoding) {
        inFont.emplace(name, false);
        filter.add(name);
    }
    for (std::string_view name : names) {
        if (!filter.mayHold(name))
            continue;
        auto it = inFont.find(name);
        if (it != inFont.end())
            it->second = true;
    }
    for (std::string_view& name : encoding)
        if (!inFont[name])
            name = names[0];

    // Then glyphs not yet encoded, in order, onto the ".notdef" codes from 32 up.
    constexpr std::string_view kNotdef = ".notdef";
    // How many codes hold each name at the moment. It is counted after the replacement above, so
    // it describes the encoding the second step starts from.
    std::unordered_map<std::string_view, int> uses;
    uses.reserve(1024);
    for (std::string_view name : encoding)
        ++uses[name];
    size_t freeCode = 32;
    // Moves forward only, so the search for free codes costs one pass over the encoding in total.
    // It stops at the array's size when no code is left.
    auto nextFree = [&] {
        while (freeCode < encoding.size() && encoding[freeCode] != kNotdef)
            ++freeCode;
    };
    nextFree();
    for (std::string_view name : names) {
        // Once every code is taken the encoding cannot change any more.
        if (freeCode == encoding.size())
            break;
        // A glyph whose name already has a code is passed over; this also covers ".notdef" and a
        // name that several glyphs share.
        auto it = uses.find(name);
        if (it != uses.end() && it->second > 0)
            continue;
        // Keeps the counts in step with the encoding before the code is overwritten; the new
        // name's count makes later glyphs of that name be skipped.
        --uses[kNotdef];
        ++uses[name];
        encoding[freeCode] = name;
        nextFree();
    }
    return encoding;
}

// File offsets at which a string may end, in two grades: PlanStrings turns to `glyphStarts` when
// `primary` offers nothing in reach.
struct BreakPoints {
    std::vector<uint64_t> primary;     // table starts, glyph starts on 4-byte boundaries
    std::vector<uint64_t> glyphStarts; // other glyph starts
};

// Sorts the points from `sortedFrom` on (glyph starts are nearly always in
// order already), merges them with those before, drops odd and repeated ones.
void SortEven(std::vector<uint64_t>& points, size_t sortedFrom)
{
    // With 40, 12 before `sortedFrom` and 20, 21, 40 after it, the result is 12, 20, 40. The merge
    // needs both parts sorted, and unique() finds repeats only when they are neighbours.
    auto odd = [](uint64_t p) { return (p & 1) != 0; };
    auto head = points.begin() + std::ptrdiff_t(sortedFrom);
    std::sort(points.begin(), head);
    if (!std::is_sorted(head, points.end()))
        std::sort(head, points.end());
    std::inplace_merge(points.begin(), head, points.end());
    points.erase(std::remove_if(points.begin(), points.end(), odd), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

// Break points: table starts, then glyph starts on 4-byte boundaries; other glyph
// starts are kept for fonts whose glyphs are only 2-byte aligned. Odd
// offsets are dropped: an odd-length string is taken as one with a pad byte,
// which would shift every later byte of the font.
int32_t CollectBreakPoints(const FontTables& tables, uint16_t numGlyphs, int16_t locFormat, BreakPoints& points)
{
    points.primary.reserve(tables.records.size() + numGlyphs);
    // These must go in first: SortEven is told below that the first records.size() points are the
    // table starts.
    for (const TableRecord& record : tables.records)
        points.primary.push_back(record.offset);
    if (locFormat == 0 || locFormat == 1) {
        uint64_t entryBytes = locFormat == 0 ? 2 : 4;
        // Only the start of each glyph is used, so the end entry that closes a 'loca' table is not
        // required here.
        if (!tables.loca.contains(0, entryBytes * numGlyphs))
            return Malformed("'loca' table is %zu bytes, too short for %u glyphs", tables.loca.size(), numGlyphs);
        for (uint16_t glyph = 0; glyph < numGlyphs; ++glyph) {
            uint64_t offset;
            if (locFormat == 0) {
                uint16_t half = 0;
                tables.loca.u16(2 * uint64_t(glyph), half);
                // The short format stores half the offset: an entry of 3 means byte 6, which goes
                // to glyphStarts, and an entry of 4 means byte 8, which goes to primary.
                offset = 2 * uint64_t(half);
            } else {
                uint32_t full = 0;
                tables.loca.u32(4 * uint64_t(glyph), full);
                offset = full;
            }
            (offset % 4 == 0 ? points.primary : points.glyphStarts).push_back(tables.glyfOffset + offset);
        }
    } else if (numGlyphs > 0) {
        // Without a known 'loca' format the glyph starts cannot be found, and the start of 'glyf'
        // is all that is added.
        points.primary.push_back(tables.glyfOffset);
    }
    SortEven(points.primary, tables.records.size());
    SortEven(points.glyphStarts, 0);
    return kType42NoErr;
}

// The largest point e with p < e <= limit, or 0.
uint64_t LastPointWithin(const std::vector<uint64_t>& points, uint64_t p, uint64_t limit)
{
    auto it = std::upper_bound(points.begin(), points.end(), limit);
    // Zero can stand for "none" because a real result is greater than p. With points 100, 60000
    // and 70000, p = 0 and limit 65534 the answer is 60000.
    return it != points.begin() && *(it - 1) > p ? *(it - 1) : 0;
}

// Where each string ends: at the last break point within reach;
// failing that at the last 2-byte aligned glyph start; failing that (a long
// table, or a run of glyphs at odd offsets) at the last even offset, which
// interpreters read across.
std::vector<uint64_t> PlanStrings(uint64_t size, const BreakPoints& points)
{
    std::vector<uint64_t> ends;
    ends.reserve(2 * (size / kMaxStringData) + 2);
    uint64_t p = 0;
    while (p < size) {
        uint64_t e = size;
        // The rest fits in one string, which may have an odd length as nothing follows it. Past
        // this test the limit is not beyond the end of the file, so a break point outside the file
        // cannot be chosen.
        if (size - p > kMaxStringData - 1) {
            uint64_t limit = p + kMaxStringData;
            e = LastPointWithin(points.primary, p, limit);
            if (!e)
                e = LastPointWithin(points.glyphStarts, p, limit);
            if (!e)
                e = limit & ~uint64_t(1);
        }
        ends.push_back(e);
        p = e;
    }
    return ends;
}

// Builds two digits per byte value at compile time: 0x3C has its '3' at index 120 and its 'C' at
// 121.
constexpr std::array<char, 512> MakeHexPairs()
{
    std::array<char, 512> pairs{};
    const char* digits = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
        pairs[size_t(2) * i] = digits[i >> 4];
        pairs[size_t(2) * i + 1] = digits[i & 15];
    }
    return pairs;
}
constexpr std::array<char, 512> kHexPairs = MakeHexPairs();

// Bytes after which string `k` starting at `p` gets its first line break.
uint64_t FirstLineRun(uint64_t p, uint64_t k)
{
    // Lines are counted in font bytes across the strings, with 2 more for each string already
    // written, and the result lies between 1 and 30. At p = 0, k = 0 it is 30; at p = 65534, k = 1
    // the position is 65536, 16 into a line, so it is 14.
    return (29 + 30 - (p + 2 * k) % 30) % 30 + 1;
}

// The exact number of characters WriteString produces for the same arguments; a change to the
// layout there must be made here too, as the buffer is sized from this sum.
uint64_t StringTextBytes(uint64_t p, uint64_t e, uint64_t k)
{
    uint64_t length = e - p;
    uint64_t first = FirstLineRun(p, k);
    uint64_t breaks = length >= first ? 1 + (length - first) / 30 : 0;
    // The opening '<', two digits per byte, the line breaks, and the closing "00>". For 65 bytes
    // from offset 0 in string 0 that is 1 + 130 + 2 + 3 = 136.
    return 1 + 2 * length + breaks + 3;
}

// Four bytes as eight upper-case hex digits in one word: each nibble moves
// to a byte of its own, then '0' or 'A' - 10 is added to all of them at once.
inline void HexFour(char* out, const uint8_t* src)
{
    // The first byte goes lowest, so the digits come out in the right order only when the word is
    // stored little-endian; HexRun calls this on such machines alone.
    uint64_t v = uint64_t(src[0]) | uint64_t(src[1]) << 8 | uint64_t(src[2]) << 16 | uint64_t(src[3]) << 24;
    uint64_t x = (v & 0xFFFF) | (v & 0xFFFF0000) << 16;
    x = (x & 0x000000FF000000FF) | (x & 0x0000FF000000FF00) << 8;
    uint64_t n = (x >> 4 & 0x000F000F000F000F) | (x & 0x000F000F000F000F) << 8;
    // Adding 6 carries a nibble of 10 or more into bit 4, which marks the letters. For 12 that is
    // 18, so 1 * 7 is added and 12 + 48 + 7 = 67 gives 'C'; 3 stays a digit.
    uint64_t letters = (n + 0x0606060606060606) >> 4 & 0x0101010101010101;
    uint64_t digits = n + 0x3030303030303030 + letters * 7;
    std::memcpy(out, &digits, 8);
}

#ifdef __SSE2__
// Sixteen bytes as 32 hex digits: nibbles interleaved high first, then
// '0' added, and 7 more where the nibble is above 9.
inline __m128i HexDigits(__m128i nibbles)
{
    // The comparison is signed, which is fine for nibbles as they lie between 0 and 15.
    __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

inline void HexSixteen(char* out, const uint8_t* src)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i mask = _mm_set1_epi8(0x0F);
    // There is no shift by single bytes, so bits of the neighbouring byte slide in; the mask
    // removes them.
    __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), mask);
    __m128i low = _mm_and_si128(v, mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), HexDigits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), HexDigits(_mm_unpackhi_epi8(high, low)));
}
#endif

// Writes 2 * n digits and returns the position after them, taking the largest step that fits. With
// SSE2 on a little-endian machine, 23 bytes go as 16, 4 and 3.
inline char* HexRun(char* out, const uint8_t* src, uint64_t n)
{
    uint64_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16, out += 32)
        HexSixteen(out, src + i);
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= n; i += 4, out += 8)
            HexFour(out, src + i);
    }
    for (; i < n; ++i, out += 2)
        std::memcpy(out, &kHexPairs[2 * size_t(src[i])], 2);
    return out;
}

// Writes string `k`, font bytes p to e, and returns the position after it. It does no bounds
// checks: the caller must have reserved StringTextBytes(p, e, k) characters.
char* WriteString(char* out, const uint8_t* bytes, uint64_t p, uint64_t e, uint64_t k)
{
    *out++ = '<';
    uint64_t run = FirstLineRun(p, k);
    uint64_t o = p;
    while (o < e) {
        uint64_t n = std::min(run, e - o);
#ifdef __SSE2__
        // A run is at most 30, so reaching 30 means a full line and `run` needs no update.
        if (n == 30) {
            // A whole line as two overlapping steps of sixteen bytes.
            HexSixteen(out, bytes + o);
            // Covers bytes 14 to 29 of the line, whose digits start at character 28. Bytes 14 and
            // 15 are written twice with the same digits, and nothing lands beyond the line's 60
            // characters.
            HexSixteen(out + 28, bytes + o + 14);
            out += 60;
            o += 30;
            *out++ = '\n';
            continue;
        }
#endif
        out = HexRun(out, bytes + o, n);
        o += n;
        // A line cut short by the end of the string gets no break, which matches the count in
        // StringTextBytes.
        if (n == run)
            *out++ = '\n';
        run = 30;
    }
    // The "00" is the pad byte that ends a Type 42 sfnts string; interpreters do not count it as
    // font data.
    std::copy_n("00>", 3, out);
    return out + 3;
}

// Writes everything up to the opening bracket of the sfnts array. `fontName` and the encoding's
// names go in unescaped, so they must have been checked as PostScript names before.
void AppendHeader(std::string& out, const HeadFields& head, const PostFields& post, std::string_view fontName,
                  const std::array<std::string_view, 256>& encoding)
{
    Append(out, "%!PS-TrueTypeFont-");
    AppendFixed(out, head.version, 4);
    out += '-';
    AppendFixed(out, head.fontRevision, 4);
    out += '\n';
    // A maximum of 0 means the font gives no figure, so the comment is left out.
    if (post.maxMemType42 != 0) {
        Append(out, "%%VMUsage: ");
        AppendInt(out, post.minMemType42);
        out += ' ';
        AppendInt(out, post.maxMemType42);
        out += '\n';
    }
    Append(out, "11 dict begin\n");
    Append(out, "/FontName /");
    Append(out, fontName);
    Append(out, " def\n");
    Append(out, "/Encoding 256 array\n");
    for (int code = 0; code < 256; ++code) {
        Append(out, "dup ");
        AppendInt(out, code);
        Append(out, " /");
        Append(out, encoding[code]);
        Append(out, " put\n");
    }
    Append(out, "readonly def");
    Append(out, "/PaintType 0 def\n");
    Append(out, "/FontMatrix [1 0 0 1 0 0] def\n");
    Append(out, "/FontBBox [");
    const int16_t box[4] = {head.xMin, head.yMin, head.xMax, head.yMax};
    for (int i = 0; i < 4; ++i) {
        if (i)
            out += ' ';
        // 32-bit arithmetic as the font's own units define the box: the
        // product of a 16-bit value and 65536 always fits.
        int32_t scaled = int32_t(box[i]) * 65536 / int32_t(head.unitsPerEm);
        AppendFixed(out, scaled, 6);
    }
    Append(out, "] def\n");
    Append(out, "/FontType 42 def\n");
    Append(out, "/FontInfo 8 dict dup begin\n");
    Append(out, "end readonly def\n");
    Append(out, "/sfnts [\n");
}

// Closes the sfnts array, then maps each glyph name to its glyph index. Without names the
// dictionary is written with no entries.
void AppendCharStrings(std::string& out, uint16_t numGlyphs, const std::vector<std::string_view>& names)
{
    Append(out, "] def\n");
    Append(out, "/CharStrings ");
    AppendInt(out, numGlyphs);
    Append(out, " dict dup begin\n");
    if (!names.empty()) {
        // Glyph 0 is entered under this name whatever the 'post' table calls it, as a PostScript
        // font must have a ".notdef"; the loop therefore starts at 1.
        Append(out, "/.notdef 0 def\n");
        for (size_t glyph = 1; glyph < names.size(); ++glyph) {
            out += '/';
            Append(out, names[glyph]);
            out += ' ';
            AppendInt(out, glyph);
            Append(out, " def\n");
        }
    }
    Append(out, "end readonly def\n");
    Append(out, "FontName currentdict end definefont pop\n");
}

// Runs the conversion and appends the text to what `output` already holds. `fontData` must not
// point into `output`, because the resize can move that buffer before the font bytes are read.
int32_t ConvertFont(const uint8_t* fontData, size_t fontSize, std::string_view fontName, std::vector<uint8_t>& output)
{
    ByteView font(fontData, fontSize);

    // The six tables.
    FontTables tables;
    if (int32_t status = LocateTables(font, tables))
        return status;

    // Glyph count, head table.
    uint16_t numGlyphs = 0;
    if (!tables.maxp.u16(4, numGlyphs))
        return Malformed("'maxp' table is %zu bytes, too short", tables.maxp.size());
    HeadFields head;
    uint32_t magic = 0;
    if (int32_t status = ReadHead(tables.head, head, magic))
        return status;
    if (magic != kHeadMagic) {
        fprintf(stderr, "DEBUG: Malformed TrueType file - Bad magic number\n");
        return kType42BadMagicErr;
    }
    if (head.unitsPerEm == 0)
        return Malformed("unitsPerEm in 'head' is 0");

    // Glyph names.
    PostFields post;
    if (!tables.post.u32(0, post.format) || !tables.post.u32(16, post.minMemType42) ||
        !tables.post.u32(20, post.maxMemType42))
        return Malformed("'post' table is %zu bytes, too short", tables.post.size());
    std::vector<std::string_view> glyphNames;
    if (post.format == kPostFormat2) {
        uint16_t postGlyphs = 0;
        if (!tables.post.u16(32, postGlyphs))
            return Malformed("'post' table is %zu bytes, too short", tables.post.size());
        // BuildGlyphNames reads one index per glyph of 'maxp', so a different count here would put
        // the start of the strings in the wrong place.
        if (postGlyphs != numGlyphs)
            return kType42GlyphCountErr;
        if (int32_t status = BuildGlyphNames(tables.post, numGlyphs, glyphNames))
            return status;
    }

    // Only a format 0 name table.
    uint16_t nameFormat = 0;
    if (!tables.name.u16(0, nameFormat))
        return Malformed("'name' table is %zu bytes, too short", tables.name.size());
    if (nameFormat != 0)
        return kType42NameFormatErr;

    // Shortened before it is checked, so a delimiter in the part cut off does no harm.
    std::string_view name = TruncatedFontName(fontName);
    if (!IsPostScriptName(name)) {
        fprintf(stderr, "DEBUG: Bad font name - it holds white space or a PostScript "
                        "delimiter.\n");
        return kType42BadFontNameErr;
    }

    // Encoding and string ends, before anything is written.
    std::array<std::string_view, 256> encoding = BuildEncoding(glyphNames);
    std::vector<uint64_t> ends;
    {
        BreakPoints points;
        if (int32_t status = CollectBreakPoints(tables, numGlyphs, head.indexToLocFormat, points))
            return status;
        ends = PlanStrings(fontSize, points);
    }

    // The text, sized up front so the buffer grows once.
    std::string header;
    AppendHeader(header, head, post, name, encoding);
    std::string trailer;
    AppendCharStrings(trailer, numGlyphs, glyphNames);
    uint64_t sfntsBytes = 0;
    // `p` must take the end of string k before k advances; the writing loop below steps in the
    // same way, so both see the same p, e and k.
    for (size_t k = 0, p = 0; k < ends.size(); p = ends[k], ++k)
        sfntsBytes += StringTextBytes(p, ends[k], k);

    size_t start = output.size();
    output.resize(start + header.size() + sfntsBytes + trailer.size());
    char* out = reinterpret_cast<char*>(output.data() + start);
    out = std::copy(header.begin(), header.end(), out);
    for (size_t k = 0, p = 0; k < ends.size(); p = ends[k], ++k)
        out = WriteString(out, fontData, p, ends[k], k);
    std::copy(trailer.begin(), trailer.end(), out);
    return kType42NoErr;
}

} // namespace

int32_t convertTTFtoPS42(const uint8_t* fontData, size_t fontSize, std::string_view fontName,
                         std::vector<uint8_t>& output)
{
    // A null pointer with size 0 is let through and fails as malformed when the directory is read.
    if (!fontData && fontSize)
        return kType42ParamErr;
    try {
        return ConvertFont(fontData, fontSize, fontName, output);
    } catch (const std::bad_alloc&) {
        // Only the single resize of the output can fail once writing starts,
        // and it leaves the buffer as it was.
        fprintf(stderr, "DEBUG: Out of memory converting a TrueType font of %zu bytes.\n", fontSize);
        return kType42MemoryErr;
    }
}

// Returns a pointer into the caller's data, without the table's length. It is null for null data,
// an unreadable directory, an absent tag or a table that runs past the end, and nothing is
// printed.
const uint8_t* find_table(uint32_t tag, const uint8_t* fontData, size_t fontSize)
{
    if (!fontData)
        return nullptr;
    ByteView font(fontData, fontSize);
    std::vector<TableRecord> records;
    if (ReadDirectory(font, records, true))
        return nullptr;
    const TableRecord* record = FindRecord(records, tag);
    if (!record || !font.contains(record->offset, record->length))
        return nullptr;
    return fontData + record->offset;
}

namespace {

// Expects a code point up to 0x10FFFF that is not a surrogate, which DecodeUtf16 ensures. U+00E9
// becomes the bytes C3 A9.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes big-endian UTF-16 into UTF-8. Gives nothing for an odd length or an unpaired surrogate;
// empty input gives an empty string.
std::optional<std::string> DecodeUtf16(const ByteView& bytes)
{
    if (bytes.size() % 2)
        return std::nullopt;
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 2) {
        uint16_t unit = 0;
        bytes.u16(at, unit);
        uint32_t c = unit;
        if (unit >= 0xD800 && unit < 0xDC00) {
            uint16_t low = 0;
            // The read also fails when the high surrogate is the last unit.
            if (!bytes.u16(at + 2, low) || low < 0xDC00 || low >= 0xE000)
                return std::nullopt;
            // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            return std::nullopt;
        }
        AppendUtf8(text, c);
    }
    return text;
}

// Bytes from 0x80 up mean other characters in Mac Roman than in UTF-8, so a name that holds one is
// refused instead of being passed on wrongly.
std::optional<std::string> DecodeMacAscii(const ByteView& bytes)
{
    std::string text(bytes.text(0, bytes.size()));
    for (unsigned char c : text)
        if (c >= 0x80)
            return std::nullopt;
    return text;
}

// Goes through the 'name' records once, remembers the first usable name of each kind and picks the
// best at the end. `postScriptName` is changed only on success.
int32_t ReadPostScriptName(const uint8_t* fontData, size_t fontSize, std::string& postScriptName)
{
    ByteView font(fontData, fontSize);
    std::vector<TableRecord> records;
    if (int32_t status = ReadDirectory(font, records, true))
        return status;
    const TableRecord* record = FindRecord(records, kTagName);
    if (!record)
        return kType42NoPostScriptNameErr;
    if (!font.contains(record->offset, record->length))
        return kType42MalformedErr;
    ByteView table = font.sub(record->offset, record->length);
    uint16_t count = 0, storage = 0;
    if (!table.u16(2, count) || !table.u16(4, storage))
        return kType42MalformedErr;

    // From best to worst: Windows platform in US English, Windows in another language, Macintosh
    // Roman.
    std::optional<std::string> windows, windowsUS, mac;
    for (uint16_t i = 0; i < count; ++i) {
        uint64_t at = 6 + 12 * uint64_t(i);
        uint16_t platform, encoding, language, nameID, length, offset;
        if (!table.u16(at, platform) || !table.u16(at + 2, encoding) || !table.u16(at + 4, language) ||
            !table.u16(at + 6, nameID) || !table.u16(at + 8, length) || !table.u16(at + 10, offset))
            return kType42MalformedErr;
        // Name ID 6 is the font's PostScript name.
        if (nameID != 6)
            continue;
        // String offsets count from the storage area, which itself counts from the start of the
        // table.
        uint64_t textAt = uint64_t(storage) + offset;
        // A string outside the table costs only its own record, as another may still give the
        // name; a record that is itself cut off fails the call above.
        if (!table.contains(textAt, length))
            continue;
        ByteView bytes = table.sub(textAt, length);
        if (platform == 3 && !windowsUS) {
            std::optional<std::string> text = DecodeUtf16(bytes);
            // An undecodable or empty name is passed over, so that it does not block a later
            // usable one.
            if (!text || text->empty())
                continue;
            if (language == 0x409)
                windowsUS = text;
            else if (!windows)
                windows = text;
        } else if (platform == 1 && encoding == 0 && !mac) {
            std::optional<std::string> text = DecodeMacAscii(bytes);
            if (text && !text->empty())
                mac = text;
        }
    }
    const std::optional<std::string>& best = windowsUS ? windowsUS : windows ? windows : mac;
    if (!best)
        return kType42NoPostScriptNameErr;
    postScriptName = *best;
    return kType42NoErr;
}

} // namespace

// Turns a failed allocation into a status. As in the conversion, null data is refused only when
// its size is not 0.
int32_t CopyTrueTypePostScriptName(const uint8_t* fontData, size_t fontSize, std::string& postScriptName)
{
    if (!fontData && fontSize)
        return kType42ParamErr;
    try {
        return ReadPostScriptName(fontData, fontSize, postScriptName);
    } catch (const std::bad_alloc&) {
        return kType42MemoryErr;
    }
}

// Returns string literals, so the caller has nothing to free, and a value it does not know still
// gets a text instead of null.
const char* GetType42StatusText(int32_t status)
{
    switch (status) {
    case kType42NoErr:
        return "converted";
    case kType42MissingTableErr:
        return "a vital table is missing";
    case kType42BadMagicErr:
        return "bad magic number in the 'head' table";
    case kType42GlyphCountErr:
        return "'post' glyph count differs from 'maxp'";
    case kType42NameFormatErr:
        return "'name' table format is not 0";
    case kType42MalformedErr:
        return "malformed TrueType data";
    case kType42CollectionErr:
        return "TrueType collections are not converted";
    case kType42NoOutlinesErr:
        return "no TrueType ('glyf') outlines";
    case kType42BadFontNameErr:
        return "the font name is not a PostScript name";
    case kType42NoPostScriptNameErr:
        return "no PostScript name in the 'name' table";
    case kType42ParamErr:
        return "missing font data";
    case kType42MemoryErr:
        return "out of memory";
    default:
        return "unknown status";
    }
}

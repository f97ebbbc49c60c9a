/*
 * Exercises the fixed-size string fields, the owned glyph array, the choice of name and the UTF-8
 * repair of a watermark record. Strings go in through a copy limited by the buffer size and come
 * out through a bounded read. Records are zeroed with memset before use, so that their pointer and
 * strings start from a known state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "watermark/watermark_data.h"

namespace {

// Cleared means every byte zero, padding included, as a memset leaves it.
bool AllBytesZero(const WatermarkData* record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    return std::all_of(bytes, bytes + sizeof *record, [](unsigned char b) { return b == 0; });
}

TEST(WatermarkString, CutsAtACharacterBoundaryAndNeverOverruns)
{
    const std::string e2 = "\xC3\xA9";         // é
    const std::string e3 = "\xE2\x82\xAC";     // €
    const std::string e4 = "\xF0\x9F\x98\x80"; // U+1F600
    // `size` counts the NUL, so at most size - 1 bytes are stored. With "a€b" and size 4, three
    // bytes remain: "a" takes one, "€" needs three, and so just "a" is kept.
    struct Case {
        std::string input;
        size_t size;
        std::string stored;
    } cases[] = {
        {"Draft", 8, "Draft"},
        {"Draft", 6, "Draft"},
        {"Draft", 5, "Draf"},
        {"Draft", 1, ""},
        {"ab" + e2, 4, "ab"}, // é would need bytes 2 and 3, NUL at 3
        {"ab" + e2, 5, "ab" + e2},
        {"a" + e3 + "b", 4, "a"},
        {"a" + e3 + "b", 5, "a" + e3},
        {e4 + e4, 8, e4},
        {e4, 4, ""},
        {std::string(600, 'x'), 512, std::string(511, 'x')},
        {std::string(510, 'x') + e2, 512, std::string(510, 'x')},
        {std::string(509, 'x') + e2, 512, std::string(509, 'x') + e2},
    };
    for (const Case& c : cases) {
        char buffer[1024];
        memset(buffer, '#', sizeof buffer);
        size_t n = CopyWatermarkString(buffer, c.size, c.input);
        // The result is the number of bytes stored without the NUL, not the input's length: 600
        // bytes into 512 give 511.
        EXPECT_EQ(c.stored.size(), n) << c.input.size() << "/" << c.size;
        EXPECT_EQ(c.stored, std::string(buffer)) << c.input.size() << "/" << c.size;
        for (size_t i = c.size; i < sizeof buffer; ++i)
            ASSERT_EQ('#', buffer[i]) << "wrote past the buffer at " << i;
    }
    char untouched = '#';
    // Size 0 leaves no room even for the NUL, so nothing may be written.
    EXPECT_EQ(0u, CopyWatermarkString(&untouched, 0, "x"));
    EXPECT_EQ('#', untouched);
}

TEST(WatermarkString, ReadsStopAtTheBufferEvenWithoutNul)
{
    char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ("abcd", WatermarkString(field));
    field[2] = '\0';
    EXPECT_EQ("ab", WatermarkString(field));
}

TEST(WatermarkRecord, GlyphsAreOwnedAndCleared)
{
    auto data = std::make_unique<WatermarkData>();
    memset(data.get(), 0, sizeof *data);
    const uint16_t glyphs[] = {3, 0x1234, 65535};
    ASSERT_EQ(0, SetWatermarkGlyphs(data.get(), glyphs, 3));
    ASSERT_NE(nullptr, data->glyphs);
    EXPECT_NE(glyphs, data->glyphs) << "a copy";
    EXPECT_EQ(3, data->glyphCount);
    EXPECT_EQ(0x1234, data->glyphs[1]);
    ASSERT_EQ(0, SetWatermarkGlyphs(data.get(), nullptr, 0));
    EXPECT_NE(nullptr, data->glyphs) << "zero glyphs is not the same as none";
    EXPECT_EQ(0, data->glyphCount);
    // A negative count is refused, and so is a null array with a positive count; null with zero
    // was accepted above.
    EXPECT_EQ(-50, SetWatermarkGlyphs(data.get(), glyphs, -1));
    EXPECT_EQ(-50, SetWatermarkGlyphs(data.get(), nullptr, 2));

    CopyWatermarkString(data->textString, sizeof data->textString, "Draft");
    data->angle = 45;
    // Clearing zeroes the glyph pointer too, so this call is the last chance to release an array
    // the record owns.
    ClearWatermarkData(data.get());
    EXPECT_TRUE(AllBytesZero(data.get()));
    FreeWatermarkGlyphs(nullptr);
}

TEST(WatermarkRecord, NameIsTheTextOrTheFileName)
{
    auto data = std::make_unique<WatermarkData>();
    memset(data.get(), 0, sizeof *data);
    CopyWatermarkString(data->textString, sizeof data->textString, "Draft");
    CopyWatermarkString(data->filename, sizeof data->filename, "logo.png");
    // Both strings are filled, so the flag alone decides which one is the name.
    data->isText = 1;
    EXPECT_EQ("Draft", WatermarkName(*data));
    data->isText = 0;
    EXPECT_EQ("logo.png", WatermarkName(*data));
}

TEST(WatermarkRecord, SanitizedUTF8ReplacesBrokenSequences)
{
    // Surrogates (ED A0 80) and values above U+10FFFF (F4 90 80 80) give one U+FFFD for the whole
    // sequence, while C0 AF gives one per byte. Control characters are replaced except tab, CR and
    // LF.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xC3", "a\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80x", "\xEF\xBF\xBDx"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},
        {"\xFFok", "\xEF\xBF\xBDok"},
        {"a\x0F\tb\r\n", "a\xEF\xBF\xBD\tb\r\n"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, SanitizedUTF8(c.in));
}

} // namespace

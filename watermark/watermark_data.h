#pragma once

// The watermark record: text or picture, font, position, angle, density,
// scale and colours. A plain record, zero-filled before use; its strings live
// in fixed NUL-terminated UTF-8 buffers and its only heap block is the glyph
// array.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// Buffer sizes of the record's strings, terminating NUL included.
inline constexpr size_t kWatermarkStringSize = 512;
inline constexpr size_t kWatermarkPathSize = 8192;

struct WatermarkData {
    char textString[kWatermarkStringSize]; // the text; non-empty exactly for a text watermark
    char filename[kWatermarkStringSize];   // the picture's display name; non-empty exactly for a picture
    char filePath[kWatermarkPathSize];     // the picture file's full path
    char fontName[kWatermarkStringSize];   // PostScript name of the text's font
    float xOffset;                         // inches from the page centre, positive to the right
    float yOffset;                         // inches from the page centre, positive upwards
    float fontColorRed;                    // printed text colour, 0.0 to 1.0 each
    float fontColorGreen;
    float fontColorBlue;
    float fontColorAlpha;
    float wellColorRed; // swatch colour, 0.0 to 1.0 each
    float wellColorGreen;
    float wellColorBlue;
    float wellColorAlpha;
    int32_t angle;     // degrees, counter-clockwise
    int32_t density;   // percent; previews use opacity density/100
    int32_t scale;     // picture size in percent of its natural size
    int32_t units;     // offsets shown in 0 inches (tenths), 1 millimetres
    int32_t fontSize;  // points
    int32_t isText;    // 1 text, 0 picture; not stored in the file
    double pageHeight; // preview page, points; not stored
    double pageWidth;  // not stored
    double xPos;       // origin of the text line where last drawn, points
    double yPos;
    uint16_t* glyphs;   // laid-out glyph ids, owned (malloc); null when none
    int32_t glyphCount; // entries in glyphs
};

/// Frees the record's glyph array (if any) and sets `glyphs` to null and
/// `glyphCount` to 0. Null `data` does nothing.
void FreeWatermarkGlyphs(WatermarkData* data);

/// Frees the glyph array and fills the whole record with zeros.
void ClearWatermarkData(WatermarkData* data);

/// Replaces the record's glyph array with a copy of `count` glyphs (a
/// non-null, empty array when `count` is 0). 0, -50 for a null record or
/// negative count, -108 when memory runs out (the old array is kept then).
int32_t SetWatermarkGlyphs(WatermarkData* data, const uint16_t* glyphs, int32_t count);

/// Copies `utf8` into `buffer` (`size` bytes, NUL included), cut at the last
/// whole UTF-8 character that fits; never writes past `size`. Returns the
/// number of bytes stored before the NUL. Nothing for a null buffer or size 0.
size_t CopyWatermarkString(char* buffer, size_t size, std::string_view utf8);

/// The text of a record buffer up to its NUL (or the buffer's end when a NUL
/// is missing). Borrowed from the record.
template <size_t N>
std::string_view WatermarkString(const char (&buffer)[N])
{
    size_t n = 0;
    while (n < N && buffer[n] != '\0')
        ++n;
    return std::string_view(buffer, n);
}

/// The name the watermark is stored under: its text for a text watermark
/// (`isText` not 0), else its file name. Borrowed from the record.
std::string_view WatermarkName(const WatermarkData& data);

/// `text` as a property-list file can hold it: every ill-formed UTF-8
/// sequence, and every character XML cannot carry (control characters other
/// than tab, line feed and carriage return; U+FFFE, U+FFFF), replaced by U+FFFD.
std::string SanitizedUTF8(std::string_view text);

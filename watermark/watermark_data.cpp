/*
 * Manages the glyph array and the fixed string buffers of a watermark record, and makes text fit
 * for storage. The functions that change `glyphs` release the old block with free(), so a block
 * put there by other means must come from malloc. Of the string helpers, one shortens text between
 * characters and the other replaces what is ill-formed.
 */
#include "watermark/watermark_data.h"

#include <cstdlib>
#include <cstring>

#include "plugin/ondak_types.h"

void FreeWatermarkGlyphs(WatermarkData* data)
{
    if (!data)
        return;
    free(data->glyphs);
    data->glyphs = nullptr;
    data->glyphCount = 0;
}

// The record must have been zeroed once before it first comes here, since free() takes `glyphs` as
// it stands.
void ClearWatermarkData(WatermarkData* data)
{
    if (!data)
        return;
    free(data->glyphs);
    memset(data, 0, sizeof *data);
}

int32_t SetWatermarkGlyphs(WatermarkData* data, const uint16_t* glyphs, int32_t count)
{
    if (!data || count < 0 || (count > 0 && !glyphs))
        return kParamErr;
    // One element at least, so that "no glyphs" (null) and "zero glyphs" stay apart.
    auto* copy = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * (size_t(count) + 1)));
    if (!copy)
        return -108;
    if (count > 0)
        memcpy(copy, glyphs, sizeof(uint16_t) * size_t(count));
    // Freed only once the copy is complete, so running out of memory keeps the old array, and
    // `glyphs` may point into it.
    free(data->glyphs);
    data->glyphs = copy;
    data->glyphCount = count;
    return 0;
}

size_t CopyWatermarkString(char* buffer, size_t size, std::string_view utf8)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the NUL. With size 5 and the bytes 61 C3 A9 E2 82 AC, n starts at 4, on
    // 82, and backs up to 3, so 61 C3 A9 is stored.
    size_t n = utf8.size() < size - 1 ? utf8.size() : size - 1;
    if (n < utf8.size()) {
        // Back up over continuation bytes so the cut falls between characters.
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    }
    memcpy(buffer, utf8.data(), n);
    buffer[n] = '\0';
    return n;
}

std::string_view WatermarkName(const WatermarkData& data)
{
    return data.isText ? WatermarkString(data.textString) : WatermarkString(data.filename);
}

std::string SanitizedUTF8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            // Control characters other than tab and line ends cannot be
            // written into an XML file at all.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out += char(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        size_t j = 1;
        for (; len && j < len && i + j < s.size(); ++j) {
            auto d = static_cast<unsigned char>(s[i + j]);
            if ((d & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The right byte pattern is not enough: ED A0 80 decodes to D800, a surrogate, and is
        // refused.
        bool ok = len && j == len &&
                  !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)) &&
                  !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // The byte that broke the sequence is not consumed: E2 82 41 gives one U+FFFD and then
            // "A".
            i += j > 0 ? j : 1;
        }
    }
    return out;
}

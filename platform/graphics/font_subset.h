#pragma once

// Font subsetting through harfbuzz's subsetter: a font file cut down to the
// glyphs a document uses, with the new glyph number of each kept glyph.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace graphics {

/// The outline format of a font face.
enum class FontOutlines {
    None,     ///< neither (or the file could not be read)
    TrueType, ///< 'glyf' outlines
    CFF,      ///< PostScript outlines ('CFF ' or 'CFF2')
};

/// A subset font file and how its glyphs were renumbered.
struct FontSubset {
    std::vector<uint8_t> fontData; ///< the subset font file (sfnt)
    FontOutlines outlines = FontOutlines::None;
    /// New glyph number of each glyph asked for, in the order asked (the
    /// subsetter keeps glyph 0 and the components composites need, and
    /// numbers the kept glyphs in their old order).
    std::vector<uint32_t> newGlyphs;
    uint32_t glyphCount = 0; ///< glyphs in the subset
    /// For PostScript outlines: the subset's 'CFF ' table, without
    /// subroutines (every charstring holds its whole outline); empty else.
    std::vector<uint8_t> cffTable;
};

/// Outline format of face `faceIndex` of the font file `path`.
ONDAK_PLATFORM_API FontOutlines FontFileOutlines(const std::string& path, int32_t faceIndex);

/// Subsets face `faceIndex` of the font file `path` to `glyphs` (glyph
/// numbers of that face; duplicates allowed). Hinting and glyph outlines are
/// kept as they are; glyph names are dropped; PostScript outlines lose their
/// subroutines. False, with the reason in
/// `*error` (when given), when the file cannot be read, a glyph is not in
/// the face, or the subsetter fails. The last few faces read stay open in
/// the process (opened again when their file changes), with FontFileOutlines.
/// `text` (UTF-8), when given, is the text the glyphs were laid out from:
/// when its characters' own glyphs in the face are exactly `glyphs`, the
/// subset is planned from those characters, which keeps the same glyphs and
/// spares a walk of the face's whole character map.
ONDAK_PLATFORM_API bool SubsetFontFile(const std::string& path, int32_t faceIndex, const std::vector<uint16_t>& glyphs,
                                       FontSubset* out, std::string* error = nullptr, std::string_view text = {});

/// The whole font file `path` (empty when it cannot be read or is larger
/// than kMaxFontFileBytes).
ONDAK_PLATFORM_API std::vector<uint8_t> ReadFontFile(const std::string& path);

} // namespace graphics

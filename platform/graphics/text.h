#pragma once

// Text layout with pango into cairo contexts: one line or a wrapped block,
// its measured size and ink bounds, and the glyphs it laid out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/fonts.h"
#include "platform/system/export.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace graphics {

struct TextStyle {
    /// Family name used when `face` is null.
    std::string family = "DejaVu Sans";
    /// Size in points (absolute: one point is one unit of the context).
    double size = 12;
    bool bold = false;
    /// A resolved face: layout then uses exactly its family, weight, slant and
    /// width.
    const FontFace* face = nullptr;
    /// Glyph positions and metrics unhinted, so that measuring and drawing
    /// give the same geometry at any scale or rotation of the context.
    bool unhinted = false;
};

enum class TextAlign { Start, Center, End };
enum class TextOverflow { None, Wrap, Ellipsize };

struct TextExtent {
    double width = 0;
    double height = 0;
};

/// Ink rectangle relative to the layout's first baseline origin, y down.
struct InkBounds {
    double left = 0, top = 0, right = 0, bottom = 0;
};

/// One run of a laid-out line: the glyphs drawn from one font file.
struct GlyphRun {
    std::string filePath;       ///< the font file the run is drawn with
    int32_t faceIndex = 0;      ///< face within that file
    std::string postScriptName; ///< that face's PostScript name
    size_t firstGlyph = 0;      ///< index of the run's first glyph in glyphs()
    size_t glyphCount = 0;
};

class ONDAK_PLATFORM_API TextLayout {
public:
    /// A layout of `utf8` for drawing into `cr` (null: a private measuring
    /// context). Flush to the start, no justification, one paragraph per line.
    TextLayout(cairo_t* cr, const std::string& utf8, const TextStyle& style);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    /// Limits the width (points); beyond it the text wraps or ends in "…".
    void setWidth(double width, TextOverflow overflow);
    void setAlignment(TextAlign align);
    /// Logical size in whole pixels of the context.
    TextExtent pixelSize() const;
    /// Distance from the top to the first baseline, in points.
    double baseline() const;
    /// Ink bounds of the text, relative to the first baseline's origin.
    InkBounds inkBounds() const;
    /// Ink bounds of the glyph outlines after turning the line by `degrees`
    /// counter-clockwise (as on paper) around the first baseline's origin; y
    /// down, unit scale. Meant for unhinted layouts, whose outlines do not
    /// depend on the context.
    InkBounds rotatedInkBounds(double degrees) const;
    /// Draws with the layout's top-left at the current point.
    void draw(cairo_t* cr) const;
    /// Draws with the first baseline's origin at the current point.
    void drawAtBaseline(cairo_t* cr) const;
    /// Glyph identifiers of the first line, in the fonts' own numbering, run by
    /// run in visual order; a character without a glyph gives 0. False when
    /// the layout has no line.
    bool glyphs(std::vector<uint32_t>* out) const;
    /// The font file of each run of the first line, in the same order.
    std::vector<std::string> runFontFiles() const;
    /// The runs of the first line with the glyphs of glyphs() they hold, in
    /// the same order; runs without glyphs are left out.
    std::vector<GlyphRun> glyphRuns() const;
    /// Borrowed.
    PangoLayout* pangoLayout() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Logical pixel size of `utf8` in `style`, measured on a private context.
ONDAK_PLATFORM_API TextExtent MeasureText(const std::string& utf8, const TextStyle& style);

} // namespace graphics

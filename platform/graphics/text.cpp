/*
 * Wraps a pango layout so that text can be measured, drawn and read back as glyphs and font files.
 * The constructor binds the layout to a cairo context, then applies the font and the text; the
 * other methods query or adjust that one layout. Without a target, layouts are made on a shared
 * measuring context, which also serves for tracing rotated outlines. Geometry comes out of pango
 * in units of 1/PANGO_SCALE and is divided back to context units. The glyph queries look at the
 * first line only.
 */
#include "platform/graphics/text.h"

#include <cmath>

#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include "platform/graphics/handles.h"

namespace graphics {

namespace {

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

// Measuring needs a context; one image surface of one pixel serves every
// layout made without a target.
cairo_t* MeasuringContext()
{
    // One pixel is enough because measuring paints nothing. The context is shared by its callers,
    // so whoever changes its matrix or path must put them back.
    static SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    static CairoPtr cr(cairo_create(surface.get()));
    return cr.get();
}

FontDescriptionPtr DescriptionFor(const TextStyle& style)
{
    FontDescriptionPtr fd;
    // A resolved face decides family and weight through its pattern, so style.family and
    // style.bold count only in the other branch. FALSE leaves the pattern's size out; the size is
    // set below for both cases.
    if (style.face && style.face->pattern) {
        fd.reset(pango_fc_font_description_from_pattern(style.face->pattern.get(), FALSE));
    } else {
        fd.reset(pango_font_description_new());
        pango_font_description_set_family(fd.get(), style.family.c_str());
        if (style.bold)
            pango_font_description_set_weight(fd.get(), PANGO_WEIGHT_BOLD);
    }
    // Absolute sizes bypass the context's font resolution: size 12 becomes 12 * 1024 = 12288 pango
    // units, which is 12 context units.
    pango_font_description_set_absolute_size(fd.get(), style.size * PANGO_SCALE);
    return fd;
}

} // namespace

struct TextLayout::State {
    GObjectPtr<PangoLayout> layout;
};

TextLayout::TextLayout(cairo_t* cr, const std::string& utf8, const TextStyle& style) : state_(new State)
{
    state_->layout.reset(pango_cairo_create_layout(cr ? cr : MeasuringContext()));
    if (style.unhinted) {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(pango_layout_get_context(pangoLayout()), options);
        cairo_font_options_destroy(options);
        // The layout does not notice options changed directly on its context, so it must be told
        // to drop what it computed with the old ones.
        pango_layout_context_changed(pangoLayout());
    }
    FontDescriptionPtr fd = DescriptionFor(style);
    pango_layout_set_font_description(pangoLayout(), fd.get());
    pango_layout_set_alignment(pangoLayout(), PANGO_ALIGN_LEFT);
    pango_layout_set_justify(pangoLayout(), FALSE);
    // The length -1 makes pango read up to the terminating NUL, so text after an embedded NUL is
    // not laid out.
    pango_layout_set_text(pangoLayout(), utf8.c_str(), -1);
}

// Defined here because unique_ptr needs the complete State to delete it.
TextLayout::~TextLayout() = default;

PangoLayout* TextLayout::pangoLayout() const
{
    return state_->layout.get();
}

void TextLayout::setWidth(double width, TextOverflow overflow)
{
    // Zero or a negative width removes the limit (-1 in pango's terms), and overflow is then
    // ignored.
    if (width <= 0) {
        pango_layout_set_width(pangoLayout(), -1);
        return;
    }
    pango_layout_set_width(pangoLayout(), int(width * PANGO_SCALE));
    if (overflow == TextOverflow::Wrap)
        pango_layout_set_wrap(pangoLayout(), PANGO_WRAP_WORD_CHAR);
    else if (overflow == TextOverflow::Ellipsize)
        pango_layout_set_ellipsize(pangoLayout(), PANGO_ELLIPSIZE_END);
}

void TextLayout::setAlignment(TextAlign align)
{
    pango_layout_set_alignment(pangoLayout(), align == TextAlign::Start    ? PANGO_ALIGN_LEFT
                                              : align == TextAlign::Center ? PANGO_ALIGN_CENTER
                                                                           : PANGO_ALIGN_RIGHT);
}

TextExtent TextLayout::pixelSize() const
{
    int w = 0, h = 0;
    pango_layout_get_pixel_size(pangoLayout(), &w, &h);
    return {double(w), double(h)};
}

double TextLayout::baseline() const
{
    return double(pango_layout_get_baseline(pangoLayout())) / PANGO_SCALE;
}

InkBounds TextLayout::inkBounds() const
{
    PangoRectangle ink{};
    pango_layout_get_extents(pangoLayout(), &ink, nullptr);
    // Pango measures y from the layout's top, so the baseline is subtracted: ink starting 3 units
    // down with the baseline at 12 gives top = -9, that is, 9 above the baseline.
    double base = baseline();
    InkBounds b;
    b.left = double(ink.x) / PANGO_SCALE;
    b.right = double(ink.x + ink.width) / PANGO_SCALE;
    b.top = double(ink.y) / PANGO_SCALE - base;
    b.bottom = double(ink.y + ink.height) / PANGO_SCALE - base;
    return b;
}

InkBounds TextLayout::rotatedInkBounds(double degrees) const
{
    cairo_t* cr = MeasuringContext();
    cairo_save(cr);
    // cairo_save does not cover the path, so it is cleared here and again before the restore;
    // leftovers would enlarge the measured box.
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    // With y down, cairo's positive angles turn clockwise, hence the minus: at 90 degrees a point
    // 10 along the baseline lands at (0, -10), straight up.
    cairo_rotate(cr, -degrees * G_PI / 180.0);
    // Lifting the layout's top by the baseline puts the first baseline's origin on the pivot of
    // the rotation.
    cairo_move_to(cr, 0, -baseline());
    pango_cairo_layout_path(cr, pangoLayout());
    // The path is kept in device space: measured without the rotation it
    // gives the turned line's box.
    cairo_identity_matrix(cr);
    InkBounds b;
    cairo_fill_extents(cr, &b.left, &b.top, &b.right, &b.bottom);
    cairo_new_path(cr);
    cairo_restore(cr);
    return b;
}

void TextLayout::draw(cairo_t* cr) const
{
    // Brings the layout in line with the transformation and font options of cr, which may differ
    // from those of the context it was created with.
    pango_cairo_update_layout(cr, pangoLayout());
    pango_cairo_show_layout(cr, pangoLayout());
}

void TextLayout::drawAtBaseline(cairo_t* cr) const
{
    // Needs a current point in cr; without one cairo puts the context into an error state.
    cairo_rel_move_to(cr, 0, -baseline());
    draw(cr);
}

bool TextLayout::glyphs(std::vector<uint32_t>* out) const
{
    if (!out)
        return false;
    out->clear();
    PangoLayoutLine* line = pango_layout_get_line_readonly(pangoLayout(), 0);
    if (!line)
        return false;
    for (GSList* r = line->runs; r; r = r->next) {
        auto* run = static_cast<PangoGlyphItem*>(r->data);
        if (!run || !run->glyphs)
            continue;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            PangoGlyph g = run->glyphs->glyphs[i].glyph;
            // Empty glyphs draw nothing. glyphRuns() skips them by the same test, which keeps its
            // indices valid for this list; change both together.
            if (g == PANGO_GLYPH_EMPTY)
                continue;
            // Pango marks characters the font lacks; the font draws its .notdef there.
            out->push_back((g & PANGO_GLYPH_UNKNOWN_FLAG) ? 0u : uint32_t(g));
        }
    }
    return true;
}

std::vector<std::string> TextLayout::runFontFiles() const
{
    std::vector<std::string> files;
    PangoLayoutLine* line = pango_layout_get_line_readonly(pangoLayout(), 0);
    if (!line)
        return files;
    for (GSList* r = line->runs; r; r = r->next) {
        auto* run = static_cast<PangoGlyphItem*>(r->data);
        PangoFont* font = run && run->item ? run->item->analysis.font : nullptr;
        std::string file;
        if (font && PANGO_IS_FC_FONT(font)) {
            FcPattern* p = nullptr;
            g_object_get(font, "pattern", &p, nullptr);
            FcChar8* f = nullptr;
            if (p && FcPatternGetString(p, FC_FILE, 0, &f) == FcResultMatch && f)
                file = reinterpret_cast<const char*>(f);
        }
        // A run without a known file still adds an empty string, so entries match the line's runs
        // by position. glyphRuns() drops runs without glyphs, so the two lists can differ in
        // length.
        files.push_back(file);
    }
    return files;
}

std::vector<GlyphRun> TextLayout::glyphRuns() const
{
    std::vector<GlyphRun> runs;
    PangoLayoutLine* line = pango_layout_get_line_readonly(pangoLayout(), 0);
    // Running index into the list glyphs() builds: runs of 5, 0 and 3 counted glyphs give two
    // entries, one with firstGlyph 0 and one with firstGlyph 5.
    size_t next = 0;
    for (GSList* r = line ? line->runs : nullptr; r; r = r->next) {
        auto* run = static_cast<PangoGlyphItem*>(r->data);
        if (!run || !run->glyphs)
            continue;
        GlyphRun out;
        out.firstGlyph = next;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i)
            if (run->glyphs->glyphs[i].glyph != PANGO_GLYPH_EMPTY)
                ++out.glyphCount;
        if (out.glyphCount == 0)
            continue;
        next += out.glyphCount;
        PangoFont* font = run->item ? run->item->analysis.font : nullptr;
        if (font && PANGO_IS_FC_FONT(font)) {
            FcPattern* p = nullptr;
            g_object_get(font, "pattern", &p, nullptr);
            FcChar8* s = nullptr;
            int index = 0;
            // The strings belong to the pattern and are copied out. A property the pattern lacks
            // leaves the field at its default.
            if (p && FcPatternGetString(p, FC_FILE, 0, &s) == FcResultMatch && s)
                out.filePath = reinterpret_cast<const char*>(s);
            if (p && FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch)
                out.faceIndex = index;
            if (p && FcPatternGetString(p, FC_POSTSCRIPT_NAME, 0, &s) == FcResultMatch && s)
                out.postScriptName = reinterpret_cast<const char*>(s);
        }
        runs.push_back(std::move(out));
    }
    return runs;
}

TextExtent MeasureText(const std::string& utf8, const TextStyle& style)
{
    // An empty pango layout still has the height of one line, so empty text is answered here with
    // 0 by 0.
    if (utf8.empty())
        return {};
    return TextLayout(nullptr, utf8, style).pixelSize();
}

} // namespace graphics

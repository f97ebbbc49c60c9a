#pragma once

// Records, canvases and pixel probes shared by the drawing tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <cairo.h>

#include "platform/graphics/canvas.h"
#include "watermark/watermark_data.h"

namespace wmtest {

struct RecordDeleter {
    void operator()(WatermarkData* d) const
    {
        ClearWatermarkData(d);
        delete d;
    }
};
using Record = std::unique_ptr<WatermarkData, RecordDeleter>;

inline Record NewRecord()
{
    Record r(new WatermarkData);
    std::memset(r.get(), 0, sizeof *r);
    return r;
}

/// A text record as the editor makes a new one, in opaque black so that
/// pixels are easy to find.
inline Record TextRecord(const std::string& text, const std::string& font = "ArialMT", int32_t size = 72)
{
    Record r = NewRecord();
    CopyWatermarkString(r->textString, sizeof r->textString, text);
    CopyWatermarkString(r->fontName, sizeof r->fontName, font);
    r->fontSize = size;
    r->wellColorAlpha = r->fontColorAlpha = 1;
    r->density = 100;
    r->scale = 100;
    r->isText = 1;
    r->pageWidth = 612;
    r->pageHeight = 792;
    return r;
}

struct PixelBox {
    int left = -1, top = -1, right = -1, bottom = -1; // right and bottom exclusive
    bool empty() const { return left < 0; }
    double midX() const { return (left + right) / 2.0; }
    double midY() const { return (top + bottom) / 2.0; }
};

/// The box of every pixel whose alpha is above `minAlpha` and which differs
/// from white.
inline PixelBox InkBox(const graphics::ImageCanvas& canvas, int minAlpha = 0)
{
    cairo_surface_flush(canvas.surface());
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    int stride = cairo_image_surface_get_stride(canvas.surface());
    PixelBox b;
    for (int y = 0; y < canvas.height(); ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < canvas.width(); ++x) {
            uint32_t p = row[x];
            int a = int(p >> 24);
            if (a <= minAlpha || p == 0xFFFFFFFFu)
                continue;
            if (b.empty()) {
                b = {x, y, x + 1, y + 1};
            } else {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
        }
    }
    return b;
}

/// The pixel at (x, y) as 0xAARRGGBB (premultiplied).
inline uint32_t PixelAt(const graphics::ImageCanvas& canvas, int x, int y)
{
    cairo_surface_flush(canvas.surface());
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    int stride = cairo_image_surface_get_stride(canvas.surface());
    return reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
}

/// Writes a `width` × `height` PNG filled with one opaque colour.
inline bool WriteSolidPNG(const std::string& path, int width, int height, double r, double g, double b)
{
    graphics::ImageCanvas canvas(width, height);
    if (!canvas.ok())
        return false;
    cairo_set_source_rgb(canvas.context(), r, g, b);
    cairo_paint(canvas.context());
    return canvas.writePNG(path) == 0;
}

} // namespace wmtest

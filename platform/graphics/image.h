#pragma once

// Decoded pictures (GIF, PNG, JPEG, TIFF, BMP, ICNS through gdk-pixbuf),
// ready to draw with cairo.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/export.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace graphics {

class ONDAK_PLATFORM_API Image {
public:
    /// Decodes the file; null (with the reason in `error`) when it cannot.
    static std::shared_ptr<Image> load(const std::string& path, std::string* error = nullptr);
    /// Wraps a cairo image surface (one reference is taken).
    static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    /// Borrowed; lives as long as the image.
    cairo_surface_t* surface() const { return surface_; }
    /// Paints the image with its top-left corner at (x, y), natural size.
    void draw(cairo_t* cr, double x, double y) const;
    /// Paints the image scaled into the rectangle (x, y, width, height).
    void drawScaled(cairo_t* cr, double x, double y, double width, double height) const;

private:
    Image(cairo_surface_t* surface);
    cairo_surface_t* surface_;
    int32_t width_;
    int32_t height_;
};

} // namespace graphics

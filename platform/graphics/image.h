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

/// The largest picture file read, and the most pixels a picture may declare:
/// a picture is decoded whole into 4 bytes a pixel (64 megapixels: 256 MB).
inline constexpr uint64_t kMaxPictureFileBytes = uint64_t(256) << 20;
inline constexpr uint64_t kMaxPicturePixels = uint64_t(64) << 20;

class ONDAK_PLATFORM_API Image {
public:
    /// Decodes the file; null (with the reason in `error`) when it cannot.
    /// Refused before decoding: a file that is no regular file (a FIFO, a
    /// device) or larger than kMaxPictureFileBytes, and a picture whose
    /// header declares more than kMaxPicturePixels; each reason names the
    /// limit.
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

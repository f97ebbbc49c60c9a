#include "platform/graphics/image.h"

#include <cairo.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/graphics/handles.h"

namespace graphics {

namespace {

// gdk-pixbuf gives straight RGB(A) bytes; cairo wants premultiplied native
// ARGB words.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    int w = gdk_pixbuf_get_width(pixbuf);
    int h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4))
        return nullptr;
    SurfacePtr owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(owned.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_t* s = owned.get();
    cairo_surface_flush(s);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const guchar* sp = src + size_t(y) * size_t(srcStride);
        auto* dp = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(dstStride));
        for (int x = 0; x < w; ++x) {
            uint32_t r = sp[0], g = sp[1], b = sp[2], a = alpha ? sp[3] : 255;
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
            dp[x] = (a << 24) | (r << 16) | (g << 8) | b;
            sp += channels;
        }
    }
    cairo_surface_mark_dirty(s);
    return owned.release();
}

} // namespace

Image::Image(cairo_surface_t* surface)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface))
{
}

Image::~Image()
{
    cairo_surface_destroy(surface_);
}

std::shared_ptr<Image> Image::load(const std::string& path, std::string* error)
{
    const auto refuse = [&](const std::string& why) {
        if (error)
            *error = path + ": " + why;
        return nullptr;
    };
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return refuse(strerror(errno));
    if (!S_ISREG(st.st_mode))
        return refuse("not a regular file");
    if (uint64_t(st.st_size) > kMaxPictureFileBytes)
        return refuse("larger than " + std::to_string(kMaxPictureFileBytes >> 20) +
                      " MB, the limit for a picture file");
    // The header says how large the picture is; decoding it would take
    // 4 bytes a pixel.
    int width = 0, height = 0;
    if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) && width > 0 && height > 0 &&
        uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
        return refuse("the picture declares " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels, more than the limit of " + std::to_string(kMaxPicturePixels >> 20) +
                      " megapixels for a picture");
    GError* gerr = nullptr;
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &gerr));
    GErrorPtr failure(gerr);
    if (!pixbuf) {
        if (error)
            *error = path + ": " + (failure && failure->message ? failure->message : "cannot be decoded");
        return nullptr;
    }
    cairo_surface_t* s = SurfaceFromPixbuf(pixbuf.get());
    if (!s) {
        if (error)
            *error = path + ": unsupported pixel layout";
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(s));
}

std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    return std::shared_ptr<Image>(new Image(cairo_surface_reference(surface)));
}

void Image::draw(cairo_t* cr, double x, double y) const
{
    cairo_save(cr);
    cairo_set_source_surface(cr, surface_, x, y);
    cairo_rectangle(cr, x, y, width_, height_);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Image::drawScaled(cairo_t* cr, double x, double y, double width, double height) const
{
    if (width_ <= 0 || height_ <= 0 || width <= 0 || height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / width_, height / height_);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace graphics

/*
 * Loads picture files into cairo image surfaces and paints them at natural size or scaled. Loading
 * checks the file's type and size first, then tries cairo's own PNG reader, and turns to
 * gdk-pixbuf for other formats or for a PNG that cairo does not deliver. Both ways end in a
 * premultiplied ARGB32 surface, so drawing needs no knowledge of the source format. An Image owns
 * one reference to its surface and gives it back when destroyed.
 */
#include "platform/graphics/image.h"

#include <cairo.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/graphics/handles.h"

namespace graphics {

namespace {

// gdk-pixbuf (and its loaders, the MIME database, libjpeg...) is opened for
// the first picture cairo cannot read itself: the dialog's own pictures at
// start-up are PNG files.
struct PixbufLibrary {
    decltype(&gdk_pixbuf_get_file_info) getFileInfo = nullptr;
    // Image::load tests this pointer to learn whether the library is usable. That is enough
    // because Pixbuf publishes the table only once every function in it has been found.
    decltype(&gdk_pixbuf_new_from_file) newFromFile = nullptr;
    decltype(&gdk_pixbuf_get_width) getWidth = nullptr;
    decltype(&gdk_pixbuf_get_height) getHeight = nullptr;
    decltype(&gdk_pixbuf_get_n_channels) getNChannels = nullptr;
    decltype(&gdk_pixbuf_get_has_alpha) getHasAlpha = nullptr;
    decltype(&gdk_pixbuf_get_bits_per_sample) getBitsPerSample = nullptr;
    decltype(&gdk_pixbuf_read_pixels) readPixels = nullptr;
    decltype(&gdk_pixbuf_get_rowstride) getRowstride = nullptr;
    std::string failure;
};

// The type of `out` comes from the library's own header through decltype, so calls through the
// pointer are type-checked although nothing is linked. A missing symbol leaves `out` null and
// gives false.
template <typename F>
bool Resolve(void* library, const char* name, F* out)
{
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

const PixbufLibrary& Pixbuf()
{
    static PixbufLibrary library;
    static std::once_flag once;
    // The attempt is made once per process, and a failure is final too: later calls get the same
    // table with null pointers and the stored reason.
    std::call_once(once, [] {
        // The handle is never closed, since the function pointers are used for the rest of the
        // run. RTLD_NOW makes an unresolved symbol fail here rather than in the middle of
        // decoding.
        void* handle = dlopen(ONDAK_GDK_PIXBUF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            library.failure = std::string("cannot load " ONDAK_GDK_PIXBUF_SONAME ": ") + (why ? why : "unknown error");
            return;
        }
        // Filled in a local table first, so a library that lacks one function leaves the shared
        // table with all its pointers null instead of half set.
        PixbufLibrary l;
        if (!Resolve(handle, "gdk_pixbuf_get_file_info", &l.getFileInfo) ||
            !Resolve(handle, "gdk_pixbuf_new_from_file", &l.newFromFile) ||
            !Resolve(handle, "gdk_pixbuf_get_width", &l.getWidth) ||
            !Resolve(handle, "gdk_pixbuf_get_height", &l.getHeight) ||
            !Resolve(handle, "gdk_pixbuf_get_n_channels", &l.getNChannels) ||
            !Resolve(handle, "gdk_pixbuf_get_has_alpha", &l.getHasAlpha) ||
            !Resolve(handle, "gdk_pixbuf_get_bits_per_sample", &l.getBitsPerSample) ||
            !Resolve(handle, "gdk_pixbuf_read_pixels", &l.readPixels) ||
            !Resolve(handle, "gdk_pixbuf_get_rowstride", &l.getRowstride)) {
            library.failure = ONDAK_GDK_PIXBUF_SONAME " lacks a function the picture reader needs";
            return;
        }
        library = l;
    });
    return library;
}

// The width and height in a PNG file's header; false for a file that does
// not start as a PNG file.
bool PngSize(const std::string& path, uint32_t* width, uint32_t* height)
{
    FILE* f = fopen(path.c_str(), "rbe");
    if (!f)
        return false;
    // These 24 bytes hold the 8-byte signature, the first chunk's length (4) and type (4, at
    // offset 12), then width at 16 and height at 20. A PNG file must begin with the IHDR chunk, so
    // the offsets are fixed.
    unsigned char head[24];
    const bool read = fread(head, 1, sizeof head, f) == sizeof head;
    fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!read || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [](const unsigned char* p) {
        // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not
        // fit a signed int. The bytes 00 00 04 00 give 1024.
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    *width = be32(head + 16);
    *height = be32(head + 20);
    return true;
}

// A PNG file read by cairo, as a premultiplied ARGB32 surface (opaque
// pictures get alpha 255, as from gdk-pixbuf); null when cairo cannot read
// it, and gdk-pixbuf is asked instead.
cairo_surface_t* SurfaceFromPng(const std::string& path)
{
    SurfacePtr png(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(png.get());
    if (format == CAIRO_FORMAT_ARGB32)
        return png.release();
    // Other formats cairo may choose, such as those for deeper samples, are left to gdk-pixbuf.
    if (format != CAIRO_FORMAT_RGB24)
        return nullptr;
    const int w = cairo_image_surface_get_width(png.get());
    const int h = cairo_image_surface_get_height(png.get());
    SurfacePtr owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(owned.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_flush(png.get());
    cairo_surface_flush(owned.get());
    const unsigned char* src = cairo_image_surface_get_data(png.get());
    unsigned char* dst = cairo_image_surface_get_data(owned.get());
    const int srcStride = cairo_image_surface_get_stride(png.get());
    const int dstStride = cairo_image_surface_get_stride(owned.get());
    for (int y = 0; y < h; ++y) {
        const auto* sp = reinterpret_cast<const uint32_t*>(src + size_t(y) * size_t(srcStride));
        auto* dp = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(dstStride));
        // In RGB24 the top byte of a word is undefined, so it is set to 255 here. Opaque pixels
        // are the same premultiplied or not, so the colours need no change.
        for (int x = 0; x < w; ++x)
            dp[x] = sp[x] | 0xFF000000u;
    }
    cairo_surface_mark_dirty(owned.get());
    return owned.release();
}

// gdk-pixbuf gives straight RGB(A) bytes; cairo wants premultiplied native
// ARGB words.
cairo_surface_t* SurfaceFromPixbuf(const PixbufLibrary& lib, GdkPixbuf* pixbuf)
{
    int w = lib.getWidth(pixbuf);
    int h = lib.getHeight(pixbuf);
    int channels = lib.getNChannels(pixbuf);
    bool alpha = lib.getHasAlpha(pixbuf);
    if (lib.getBitsPerSample(pixbuf) != 8 || (channels != 3 && channels != 4))
        return nullptr;
    SurfacePtr owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(owned.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_t* s = owned.get();
    cairo_surface_flush(s);
    const guchar* src = lib.readPixels(pixbuf);
    int srcStride = lib.getRowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const guchar* sp = src + size_t(y) * size_t(srcStride);
        auto* dp = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(dstStride));
        for (int x = 0; x < w; ++x) {
            uint32_t r = sp[0], g = sp[1], b = sp[2], a = alpha ? sp[3] : 255;
            // Adding 127 before dividing rounds to the nearest value: 255 at alpha 128 gives
            // (32640 + 127) / 255 = 128. Alpha 255 leaves the colour unchanged and alpha 0 makes
            // it 0, so no channel exceeds its alpha, as cairo requires.
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
            dp[x] = (a << 24) | (r << 16) | (g << 8) | b;
            // The step is 3 or 4 bytes by channel count. Each row starts again from the stride,
            // because rows may be padded at the end.
            sp += channels;
        }
    }
    cairo_surface_mark_dirty(s);
    return owned.release();
}

} // namespace

// Takes over the reference it is handed without adding one; the destructor releases it.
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
    // stat looks at the file without opening it, which matters for a FIFO: opening one for reading
    // would block until a writer appears.
    if (stat(path.c_str(), &st) != 0)
        return refuse(strerror(errno));
    if (!S_ISREG(st.st_mode))
        return refuse("not a regular file");
    if (uint64_t(st.st_size) > kMaxPictureFileBytes)
        return refuse("larger than " + std::to_string(kMaxPictureFileBytes >> 20) +
                      " MB, the limit for a picture file");
    // The header says how large the picture is; decoding it would take
    // 4 bytes a pixel.
    const auto tooLarge = [&](uint64_t width, uint64_t height) {
        return refuse("the picture declares " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels, more than the limit of " + std::to_string(kMaxPicturePixels >> 20) +
                      " megapixels for a picture");
    };
    uint32_t pngWidth = 0, pngHeight = 0;
    if (PngSize(path, &pngWidth, &pngHeight)) {
        // The product is taken in 64 bits, as two 32-bit sizes can overflow 32. The limit is
        // 67108864 pixels, so 8192x8192 still passes and 8192x8193 is refused.
        if (uint64_t(pngWidth) * uint64_t(pngHeight) > kMaxPicturePixels)
            return tooLarge(pngWidth, pngHeight);
        // A null surface is not an error yet: the file goes on to gdk-pixbuf, which may still read
        // it or supply the reason for the failure.
        if (cairo_surface_t* s = SurfaceFromPng(path))
            return std::shared_ptr<Image>(new Image(s));
    }
    const PixbufLibrary& lib = Pixbuf();
    if (!lib.newFromFile)
        return refuse(lib.failure);
    int width = 0, height = 0;
    if (lib.getFileInfo(path.c_str(), &width, &height) && width > 0 && height > 0 &&
        uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
        return tooLarge(uint64_t(width), uint64_t(height));
    GError* gerr = nullptr;
    GObjectPtr<GdkPixbuf> pixbuf(lib.newFromFile(path.c_str(), &gerr));
    // Takes ownership of the error only after the call has set it, so it is freed on every path
    // below.
    GErrorPtr failure(gerr);
    if (!pixbuf) {
        if (error)
            *error = path + ": " + (failure && failure->message ? failure->message : "cannot be decoded");
        return nullptr;
    }
    cairo_surface_t* s = SurfaceFromPixbuf(lib, pixbuf.get());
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
    // The added reference goes to the new Image, while the caller keeps its own. The pixels are
    // shared, not copied, so later drawing on the surface shows in the image.
    return std::shared_ptr<Image>(new Image(cairo_surface_reference(surface)));
}

// Expects `cr` to have no current path: cairo_save does not set the path aside, so one left by the
// caller would be filled together with the rectangle.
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
    // An empty image would divide by zero below, and a zero target size would give a scale that
    // cannot be inverted, which puts `cr` into an error state.
    if (width_ <= 0 || height_ <= 0 || width <= 0 || height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    // The clip is set in the caller's coordinates, before translate and scale change them. A
    // 100-pixel-wide image drawn 50 wide then gets a horizontal factor of 0.5.
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / width_, height / height_);
    cairo_set_source_surface(cr, surface_, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace graphics

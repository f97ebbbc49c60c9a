// PNG pictures are read by cairo, everything else by gdk-pixbuf: a PNG file
// must come out as gdk-pixbuf would have decoded it.

#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "tests/support/temp_folder.h"

namespace {

using TempDir = testsupport::TempFolder;

// Premultiplied native ARGB words of `path` as gdk-pixbuf decodes it.
std::vector<uint32_t> PixbufPixels(const std::string& path, int* width, int* height)
{
    // GLib requires the error pointer to start as null and leaves the caller to free what it sets.
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded and an empty vector returned. Width and height are then left as the caller set
        // them.
        ADD_FAILURE() << path << ": " << (error ? error->message : "not decoded");
        if (error)
            g_error_free(error);
        return {};
    }
    *width = gdk_pixbuf_get_width(pixbuf);
    *height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Rows may be padded at the end, so each row is found by the stride and not by width times
    // channels.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    std::vector<uint32_t> out;
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x) {
            const guchar* p = pixels + size_t(y) * size_t(stride) + size_t(x) * size_t(channels);
            const uint32_t a = alpha ? p[3] : 255;
            // gdk-pixbuf stores plain colours while cairo wants them multiplied by alpha. Adding
            // 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100, and at alpha 255 a colour is unchanged.
            out.push_back(a << 24 | (p[0] * a + 127) / 255 << 16 | (p[1] * a + 127) / 255 << 8 |
                          (p[2] * a + 127) / 255);
        }
    g_object_unref(pixbuf);
    return out;
}

std::vector<uint32_t> ImagePixels(const graphics::Image& image)
{
    cairo_surface_t* s = image.surface();
    // Cairo asks for a flush before the pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(s);
    EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_ARGB32);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x]);
    return out;
}

// A small PNG of `format` with a gradient in colour and alpha.
std::string WritePng(const TempDir& dir, const char* name, cairo_format_t format)
{
    // A width of 37 is no multiple of four, so rows with one or three bytes per pixel do not end
    // on a four-byte boundary and a mix-up of width and stride can show.
    cairo_surface_t* s = cairo_image_surface_create(format, 37, 11);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 37, 11);
    // The gradient starts nearly transparent and ends opaque, which spreads the pixels over many
    // alpha values, where differences in rounding would appear.
    cairo_pattern_add_color_stop_rgba(gradient, 0, 0.9, 0.1, 0.3, 0.05);
    cairo_pattern_add_color_stop_rgba(gradient, 1, 0.2, 0.7, 1.0, 1.0);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
    cairo_destroy(cr);
    const std::string path = dir.file(name);
    EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    return path;
}

TEST(PictureFiles, APngFileReadsAsGdkPixbufDecodesIt)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The three cairo formats are written as differently laid out PNG files, with and without
    // alpha, yet each has to load as the same kind of ARGB surface.
    std::vector<std::string> files = {WritePng(dir, "alpha.png", CAIRO_FORMAT_ARGB32),
                                      WritePng(dir, "opaque.png", CAIRO_FORMAT_RGB24),
                                      WritePng(dir, "grey-alpha.png", CAIRO_FORMAT_A8)};
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(ONDAK_SOURCE_DIR) + "/resources"))
        if (entry.path().extension() == ".png")
            files.push_back(entry.path().string());
    // Three files were generated above, so a fourth proves that the search of the resources folder
    // found something.
    ASSERT_GE(files.size(), 4u) << "the bundles' own PNG pictures are missing";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::string error;
        const std::shared_ptr<graphics::Image> image = graphics::Image::load(path, &error);
        ASSERT_NE(image, nullptr) << error;
        int width = 0, height = 0;
        const std::vector<uint32_t> expected = PixbufPixels(path, &width, &height);
        // The sizes are asserted first because the flat pixel vectors do not show the shape: a 2
        // by 3 and a 3 by 2 picture could compare equal.
        ASSERT_EQ(image->width(), width);
        ASSERT_EQ(image->height(), height);
        // The comparison is exact, without tolerance, so loading has to round premultiplied
        // colours just as PixbufPixels does.
        EXPECT_EQ(ImagePixels(*image), expected);
    }
}

// A file named .png that is no PNG file still reads through gdk-pixbuf, and
// a PNG file whose header declares too many pixels is refused unread.
TEST(PictureFiles, ThePngReaderGivesWayOrRefusesAsTheHeaderSays)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string png = WritePng(dir, "real.png", CAIRO_FORMAT_ARGB32);
    const std::string disguised = dir.file("disguised.png");
    {
        // A BMP under a PNG name.
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
        // The fill colour is written as RGBA, whereas the words compared below are ARGB:
        // 0x336699ff turns into 0xFF336699, once for each of the 3 by 2 pixels.
        gdk_pixbuf_fill(pixbuf, 0x336699ff);
        ASSERT_TRUE(gdk_pixbuf_save(pixbuf, disguised.c_str(), "bmp", nullptr, nullptr));
        g_object_unref(pixbuf);
    }
    std::string error;
    const auto image = graphics::Image::load(disguised, &error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(ImagePixels(*image), std::vector<uint32_t>(6, 0xFF336699u));

    // The same PNG with its header's width made huge (the CRC no longer
    // matches: only the header is read before the refusal).
    std::string bytes;
    {
        FILE* f = fopen(png.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    // A PNG begins with an 8-byte signature, a 4-byte chunk length and the 4-byte name IHDR, which
    // puts the big-endian width at offset 16 and the height at 20, ending at 24.
    ASSERT_GT(bytes.size(), 24u);
    // The width was 37, or 0x25. Setting its top byte makes it 16777253, and with 11 rows the
    // header declares about 184 million pixels.
    bytes[16] = '\x01'; // width 0x01000025
    const std::string huge = dir.file("huge.png");
    FILE* f = fopen(huge.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    error.clear();
    EXPECT_EQ(graphics::Image::load(huge, &error), nullptr);
    EXPECT_NE(error.find("megapixels"), std::string::npos) << error;
}

} // namespace

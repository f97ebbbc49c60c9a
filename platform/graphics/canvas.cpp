/*
 * Holds a cairo bitmap in memory, encodes it as PNG bytes and hands these to the shared output
 * writer. A failed step in the constructor leaves both handles null, which ok() reports and both
 * output methods check first.
 */
#include "platform/graphics/canvas.h"

namespace graphics {

ImageCanvas::ImageCanvas(int32_t width, int32_t height) : width_(width), height_(height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return;
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // On failure cairo returns an error object rather than null, so the status has to be asked.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        return;
    CairoPtr cr(cairo_create(s.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return;
    // Stored only once both exist, so ok(), which tests the context alone, also vouches for the
    // surface.
    surface_ = std::move(s);
    context_ = std::move(cr);
}

bool ImageCanvas::encodePNG(std::vector<unsigned char>* out) const
{
    if (!ok() || !out)
        return false;
    out->clear();
    cairo_surface_flush(surface_.get());
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* v = static_cast<std::vector<unsigned char>*>(closure);
        v->insert(v->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    return cairo_surface_write_to_png_stream(surface_.get(), write, out) == CAIRO_STATUS_SUCCESS;
}

int32_t ImageCanvas::writePNG(const std::string& path, const std::vector<systemfolders::RunInput>& inputs,
                              std::string* error) const
{
    if (!ok())
        return -50;
    // Encoded whole before the writer is called, so a failed encoding leaves the output untouched.
    std::vector<unsigned char> bytes;
    if (!encodePNG(&bytes)) {
        if (error)
            *error = path + ": the picture cannot be encoded as PNG";
        return -5;
    }
    return systemfolders::WriteCommandOutput(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644, inputs, error);
}

} // namespace graphics

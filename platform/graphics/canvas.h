#pragma once

// A drawing context on a bitmap in memory, written out as PNG.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/handles.h"
#include "platform/system/export.h"
#include "platform/system/output_file.h"

namespace graphics {

class ONDAK_PLATFORM_API ImageCanvas {
public:
    /// An ARGB bitmap of `width` × `height` pixels, cleared to transparent;
    /// check `ok()` (sizes above 16384 are refused).
    ImageCanvas(int32_t width, int32_t height);
    bool ok() const { return context_ != nullptr; }
    /// Borrowed; y down, one unit per pixel until the caller scales it.
    cairo_t* context() const { return context_.get(); }
    cairo_surface_t* surface() const { return surface_.get(); }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    /// The bitmap as PNG bytes. False when encoding fails.
    bool encodePNG(std::vector<unsigned char>* out) const;
    /// Writes the PNG to the output `path` as every command output is written
    /// (systemfolders::WriteCommandOutput: a regular file replaced atomically,
    /// never through a symbolic link; a device or FIFO streamed; "-" standard
    /// output; anything else, or one of `inputs`, refused). 0, -50 for no
    /// bitmap, -5 when it cannot be encoded, or the writer's negative errno
    /// with `error` (when given) naming the file and the cause.
    int32_t writePNG(const std::string& path, const std::vector<systemfolders::RunInput>& inputs = {},
                     std::string* error = nullptr) const;

private:
    int32_t width_;
    int32_t height_;
    SurfacePtr surface_;
    CairoPtr context_;
};

} // namespace graphics

#pragma once

// PDF documents: written by cairo through a byte callback, read back by
// poppler from bytes that a reader callback hands over.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/handles.h"
#include "platform/system/export.h"

namespace graphics {

/// Takes `count` bytes of the document; returns how many it took (anything
/// but `count` stops the writer).
using ByteSinkFunction = size_t (*)(void* closure, const unsigned char* bytes, size_t count);

/// A one-page-at-a-time PDF surface of `width` × `height` points whose bytes
/// go to `sink`. The document is complete once the surface is finished or
/// destroyed; `closure` must live until then.
ONDAK_PLATFORM_API SurfacePtr CreatePdfSurface(double width, double height, ByteSinkFunction sink, void* closure);

/// Copies up to `count` bytes into `dest`; returns the number copied (0 at
/// the end of the data).
using ByteSourceFunction = size_t (*)(void* closure, unsigned char* dest, size_t count);

class ONDAK_PLATFORM_API PdfDocument {
public:
    /// Reads the whole document through `source` and opens it; null (with the
    /// reason in `error`) when the bytes are not a readable PDF.
    static std::unique_ptr<PdfDocument> open(ByteSourceFunction source, void* closure, std::string* error = nullptr);
    /// Opens a document held in memory (copied).
    static std::unique_ptr<PdfDocument> openBytes(const std::vector<unsigned char>& bytes,
                                                  std::string* error = nullptr);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    int32_t pageCount() const;
    /// Media box size of page `index` (0-based), in points. False for no such page.
    bool pageSize(int32_t index, double* width, double* height) const;
    /// Draws page `index` into `cr`, page origin at the context's origin (y down).
    bool renderPage(int32_t index, cairo_t* cr) const;

private:
    struct State;
    explicit PdfDocument(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace graphics

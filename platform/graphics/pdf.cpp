/*
 * Writes PDF through a caller's byte sink and reads PDF through poppler. For writing, cairo calls
 * an adapter that passes each non-empty block to the sink. For reading, a source is drained into
 * memory, the bytes become a poppler document, and pages are then fetched by index on each size or
 * render call.
 */
#include "platform/graphics/pdf.h"

#include <cairo-pdf.h>
#include <poppler.h>

namespace graphics {

namespace {

struct SinkClosure {
    ByteSinkFunction sink;
    void* closure;
};

// cairo sees a write error unless the sink reports having taken the whole block, so a sink cannot
// accept part of it.
cairo_status_t WriteThrough(void* closure, const unsigned char* data, unsigned int length)
{
    auto* c = static_cast<SinkClosure*>(closure);
    if (length == 0)
        return CAIRO_STATUS_SUCCESS;
    return c->sink(c->closure, data, length) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Its address is the key; the contents do not matter.
const cairo_user_data_key_t kSinkKey{};

} // namespace

// cairo writes the end of the PDF when the surface is finished or its last reference goes, so the
// sink and its closure must stay usable until then.
SurfacePtr CreatePdfSurface(double width, double height, ByteSinkFunction sink, void* closure)
{
    if (!sink)
        return nullptr;
    auto* c = new SinkClosure{sink, closure};
    SurfacePtr s(cairo_pdf_surface_create_for_stream(WriteThrough, c, width, height));
    // The closure lives as long as the surface; cairo frees it with the surface.
    if (cairo_surface_set_user_data(s.get(), &kSinkKey, c, [](void* p) { delete static_cast<SinkClosure*>(p); }) !=
        CAIRO_STATUS_SUCCESS) {
        delete c;
        return nullptr;
    }
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return s;
}

struct PdfDocument::State {
    GObjectPtr<PopplerDocument> document;
};

PdfDocument::PdfDocument(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined after State because deleting through the unique_ptr needs the complete type.
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::openBytes(const std::vector<unsigned char>& bytes, std::string* error)
{
    if (bytes.empty()) {
        if (error)
            *error = "no PDF data";
        return nullptr;
    }
    // g_bytes_new copies, so the document does not depend on the caller's vector.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* gerr = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, &gerr);
    g_bytes_unref(data);
    GErrorPtr failure(gerr);
    if (!doc) {
        if (error)
            *error = failure && failure->message ? failure->message : "not a PDF document";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->document.reset(doc);
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(state)));
}

std::unique_ptr<PdfDocument> PdfDocument::open(ByteSourceFunction source, void* closure, std::string* error)
{
    if (!source) {
        if (error)
            *error = "no PDF source";
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[16384];
    for (;;) {
        size_t n = source(closure, chunk, sizeof chunk);
        // A short read is fine, zero ends the input, and a count above the buffer size also stops
        // the loop. 40000 bytes in full chunks arrive as 16384, 16384 and 7232.
        if (n == 0 || n > sizeof chunk)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return openBytes(bytes, error);
}

int32_t PdfDocument::pageCount() const
{
    return poppler_document_get_n_pages(state_->document.get());
}

bool PdfDocument::pageSize(int32_t index, double* width, double* height) const
{
    GObjectPtr<PopplerPage> page(poppler_document_get_page(state_->document.get(), index));
    if (!page)
        return false;
    double w = 0, h = 0;
    poppler_page_get_size(page.get(), &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

bool PdfDocument::renderPage(int32_t index, cairo_t* cr) const
{
    if (!cr)
        return false;
    GObjectPtr<PopplerPage> page(poppler_document_get_page(state_->document.get(), index));
    if (!page)
        return false;
    // Drawn in points under the context's current transform, so any scaling must be set before the
    // call.
    poppler_page_render(page.get(), cr);
    return true;
}

} // namespace graphics

/*
 * Writes PDF through a cairo surface that streams its bytes to a caller's sink, and reads PDF
 * through poppler, which is loaded at run time. Opening a document gathers all its bytes, makes
 * sure poppler is available and parses them. Since no document exists unless that succeeded, the
 * page methods call the loaded functions without testing them again.
 */
#include "platform/graphics/pdf.h"

#include <cairo-pdf.h>
#include <dlfcn.h>
#include <mutex>
#include <poppler.h>

#ifndef ONDAK_POPPLER_GLIB_SONAME
#define ONDAK_POPPLER_GLIB_SONAME "libpoppler-glib.so.8"
#endif

namespace graphics {

namespace {

struct SinkClosure {
    ByteSinkFunction sink;
    void* closure;
};

// A sink that takes fewer bytes than offered counts as failed; cairo then keeps the write error as
// the surface's status. Empty writes succeed without reaching the sink.
cairo_status_t WriteThrough(void* closure, const unsigned char* data, unsigned int length)
{
    auto* c = static_cast<SinkClosure*>(closure);
    if (length == 0)
        return CAIRO_STATUS_SUCCESS;
    return c->sink(c->closure, data, length) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Cairo tells user data apart by the key's address, so its content does not matter.
const cairo_user_data_key_t kSinkKey{};

// Poppler and the stack below it (NSS, OpenJPEG, LCMS, TIFF...) are opened
// when a PDF is first read, never at start-up: most runs read none.
struct PopplerLibrary {
    decltype(&poppler_document_new_from_bytes) documentNewFromBytes = nullptr;
    decltype(&poppler_document_get_n_pages) documentGetNPages = nullptr;
    decltype(&poppler_document_get_page) documentGetPage = nullptr;
    decltype(&poppler_page_get_size) pageGetSize = nullptr;
    decltype(&poppler_page_render) pageRender = nullptr;
    std::string failure;
};

template <typename F>
bool Resolve(void* library, const char* name, F* out)
{
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

const PopplerLibrary& Poppler()
{
    static PopplerLibrary library;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = dlopen(ONDAK_POPPLER_GLIB_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            library.failure =
                std::string("cannot load " ONDAK_POPPLER_GLIB_SONAME ": ") + (why ? why : "unknown error");
            return;
        }
        // The table is copied to the shared one only when complete, so openBytes can judge the
        // whole library by testing a single pointer.
        PopplerLibrary l;
        if (!Resolve(handle, "poppler_document_new_from_bytes", &l.documentNewFromBytes) ||
            !Resolve(handle, "poppler_document_get_n_pages", &l.documentGetNPages) ||
            !Resolve(handle, "poppler_document_get_page", &l.documentGetPage) ||
            !Resolve(handle, "poppler_page_get_size", &l.pageGetSize) ||
            !Resolve(handle, "poppler_page_render", &l.pageRender)) {
            library.failure = ONDAK_POPPLER_GLIB_SONAME " lacks a function the PDF reader needs";
            return;
        }
        library = l;
    });
    return library;
}

} // namespace

// The sink and its closure must stay usable until the surface is finished, because cairo may still
// write then. Only the small SinkClosure is freed with the surface, not the caller's `closure`.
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
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::openBytes(const std::vector<unsigned char>& bytes, std::string* error)
{
    if (bytes.empty()) {
        if (error)
            *error = "no PDF data";
        return nullptr;
    }
    const PopplerLibrary& poppler = Poppler();
    if (!poppler.documentNewFromBytes) {
        if (error)
            *error = poppler.failure;
        return nullptr;
    }
    // g_bytes_new copies the data, so the caller's vector may go away afterwards. Poppler keeps
    // its own reference to the copy for as long as it needs it, so this one can be dropped right
    // after the call.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* gerr = nullptr;
    // The null argument is the password, so a document that cannot be opened without one fails
    // here with poppler's message.
    PopplerDocument* doc = poppler.documentNewFromBytes(data, nullptr, &gerr);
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
        // Zero ends the data. A count above the chunk size cannot be real and also ends the loop,
        // before the insert could read past the buffer.
        if (n == 0 || n > sizeof chunk)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return openBytes(bytes, error);
}

int32_t PdfDocument::pageCount() const
{
    return Poppler().documentGetNPages(state_->document.get());
}

// Sizes are in points, 72 to the inch, so an A4 page is about 595 by 842. Either output may be
// null, and both stay untouched when there is no such page.
bool PdfDocument::pageSize(int32_t index, double* width, double* height) const
{
    GObjectPtr<PopplerPage> page(Poppler().documentGetPage(state_->document.get(), index));
    if (!page)
        return false;
    double w = 0, h = 0;
    Poppler().pageGetSize(page.get(), &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

// Draws in the current coordinates of `cr`, one unit per point, so the caller sets scale and
// position beforehand. True means that the page was found and handed to poppler; drawing errors
// show only in the status of `cr`.
bool PdfDocument::renderPage(int32_t index, cairo_t* cr) const
{
    if (!cr)
        return false;
    GObjectPtr<PopplerPage> page(Poppler().documentGetPage(state_->document.get(), index));
    if (!page)
        return false;
    Poppler().pageRender(page.get(), cr);
    return true;
}

} // namespace graphics

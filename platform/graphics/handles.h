/*
 * Ties each C handle type to the call that releases it, so that a unique_ptr frees the handle on
 * scope exit. Where one library has several handle types, overloads in a single deleter choose the
 * call by pointer type. Wrapping a pointer takes over one reference: a borrowed handle needs a
 * reference of its own first.
 */
#pragma once

// One owner type per C handle of the drawing libraries, so that nothing is
// released by hand.

#include <memory>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>
#include <hb.h>

namespace graphics {

struct CairoDeleter {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;

struct FcDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
    void operator()(FcFontSet* p) const { FcFontSetDestroy(p); }
    void operator()(FcObjectSet* p) const { FcObjectSetDestroy(p); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcDeleter>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcDeleter>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FcDeleter>;

/// Any GObject (layouts, pixbufs, PDF documents and pages).
struct GObjectDeleter {
    // Drops one reference; the object lives on while others hold it. unique_ptr skips the deleter
    // for null, so the test matters just for direct calls.
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// No null test is needed: a GErrorPtr made from an unset error does not call this.
struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct HbDeleter {
    void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
    void operator()(hb_face_t* p) const { hb_face_destroy(p); }
    void operator()(hb_font_t* p) const { hb_font_destroy(p); }
    void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
};
using HbBlobPtr = std::unique_ptr<hb_blob_t, HbDeleter>;
using HbFacePtr = std::unique_ptr<hb_face_t, HbDeleter>;
using HbFontPtr = std::unique_ptr<hb_font_t, HbDeleter>;
using HbBufferPtr = std::unique_ptr<hb_buffer_t, HbDeleter>;

} // namespace graphics

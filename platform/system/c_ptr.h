#pragma once

// Ownership of what the C libraries hand out: CPtr<ppd_file_t, ppdClose>,
// CPtr<cairo_t, cairo_destroy>, CPtr<UConverter, ucnv_close>,
// CPtr<void, plist_free>, CPtr<GdkPixbuf, g_object_unref>. The release
// function is part of the type, so a pointer cannot be freed the wrong way,
// and null is never passed to it.

#include <memory>

namespace csupport {

// libcups marks its PPD interface deprecated; whoever names ppdClose here
// has already chosen to use it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
template <auto Release>
struct ReleaseWith {
    template <class T>
    void operator()(T* object) const noexcept
    {
        if (object)
            Release(object);
    }
};

} // namespace csupport

// clang reports the deprecated release function where the alias names it.
template <class T, auto Release>
using CPtr = std::unique_ptr<T, csupport::ReleaseWith<Release>>;
#pragma GCC diagnostic pop

// The vCard functions the address book calls, opened on first use: the
// address-book library and the stack below it (GIO, libsoup, libsecret,
// libxml2...) cost a print dialog that never opens the address book
// milliseconds and megabytes, so they are not linked but loaded here when a
// card is first read or written. Each function below forwards to the
// library's own; without the library, cards read as none and written as
// empty, and the reason is reported once.

#include <dlfcn.h>
#include <mutex>

#include <libebook-contacts/libebook-contacts.h>

#include "platform/system/diagnostics.h"

#ifndef ONDAK_EBOOK_CONTACTS_SONAME
// Defines the e_vcard functions under their own names, so callers use the ordinary header and need
// not know that the library is loaded at run time. Each call goes through Library(), which fills a
// table of function pointers once and then only hands it out, so threads can share it without a
// further lock. The table is all or nothing: `loaded` is set only when every function was found.
// Without it, the functions return null or empty values that the others accept, so a chain of
// calls runs through without effect.
#define ONDAK_EBOOK_CONTACTS_SONAME "libebook-contacts-1.2.so.4"
#endif

namespace {

// decltype takes the pointer types from the library's header, so a changed declaration shows up
// when compiling. It does not evaluate the names, so nothing here refers to the wrappers below.
struct VCardLibrary {
    decltype(&e_vcard_append_attribute) appendAttribute = nullptr;
    decltype(&e_vcard_attribute_add_param) attributeAddParam = nullptr;
    decltype(&e_vcard_attribute_add_value) attributeAddValue = nullptr;
    decltype(&e_vcard_attribute_get_name) attributeGetName = nullptr;
    decltype(&e_vcard_attribute_get_params) attributeGetParams = nullptr;
    decltype(&e_vcard_attribute_get_values) attributeGetValues = nullptr;
    decltype(&e_vcard_attribute_new) attributeNew = nullptr;
    decltype(&e_vcard_attribute_param_add_value) paramAddValue = nullptr;
    decltype(&e_vcard_attribute_param_get_name) paramGetName = nullptr;
    decltype(&e_vcard_attribute_param_get_values) paramGetValues = nullptr;
    decltype(&e_vcard_attribute_param_new) paramNew = nullptr;
    decltype(&e_vcard_get_attributes) getAttributes = nullptr;
    decltype(&e_vcard_new) newCard = nullptr;
    decltype(&e_vcard_new_from_string) newFromString = nullptr;
    decltype(&e_vcard_to_string) toString = nullptr;
    // The wrappers test this before they use a pointer; while it is false the pointers are null.
    bool loaded = false;
};

// The lookup goes through the library's handle, so it finds the library's function and not the
// wrapper of the same name in this program, which would call itself without end.
template <typename F>
bool Resolve(void* library, const char* name, F* out)
{
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// A failed load is final for the process: the lambda returns normally, so call_once counts it as
// done, and later calls get the empty table without another try or report.
const VCardLibrary& Library()
{
    static VCardLibrary library;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW makes unresolved functions fail here, where they can be reported, and not at a
        // later call; RTLD_LOCAL keeps the library's symbols out of the global lookup. The handle
        // is not closed, because the table points into the library.
        void* handle = dlopen(ONDAK_EBOOK_CONTACTS_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Read once into a variable, since dlerror() clears its message when read and may
            // return null.
            const char* why = dlerror();
            diagnostics::Report("address book: cannot load %s: %s", ONDAK_EBOOK_CONTACTS_SONAME,
                                why ? why : "unknown error");
            return;
        }
        // Filled apart from the shared table, so an incomplete set of pointers is dropped as a
        // whole.
        VCardLibrary l;
        const bool all = Resolve(handle, "e_vcard_append_attribute", &l.appendAttribute) &&
                         Resolve(handle, "e_vcard_attribute_add_param", &l.attributeAddParam) &&
                         Resolve(handle, "e_vcard_attribute_add_value", &l.attributeAddValue) &&
                         Resolve(handle, "e_vcard_attribute_get_name", &l.attributeGetName) &&
                         Resolve(handle, "e_vcard_attribute_get_params", &l.attributeGetParams) &&
                         Resolve(handle, "e_vcard_attribute_get_values", &l.attributeGetValues) &&
                         Resolve(handle, "e_vcard_attribute_new", &l.attributeNew) &&
                         Resolve(handle, "e_vcard_attribute_param_add_value", &l.paramAddValue) &&
                         Resolve(handle, "e_vcard_attribute_param_get_name", &l.paramGetName) &&
                         Resolve(handle, "e_vcard_attribute_param_get_values", &l.paramGetValues) &&
                         Resolve(handle, "e_vcard_attribute_param_new", &l.paramNew) &&
                         Resolve(handle, "e_vcard_get_attributes", &l.getAttributes) &&
                         Resolve(handle, "e_vcard_new", &l.newCard) &&
                         Resolve(handle, "e_vcard_new_from_string", &l.newFromString) &&
                         Resolve(handle, "e_vcard_to_string", &l.toString);
        if (!all) {
            diagnostics::Report("address book: %s lacks a vCard function", ONDAK_EBOOK_CONTACTS_SONAME);
            return;
        }
        l.loaded = true;
        library = l;
    });
    return library;
}

} // namespace

// Hidden, like everything of ours: the library's own calls never reach these.
extern "C" {

// The library's function takes over the attribute. When the card is null that does not happen, and
// the attribute remains the caller's.
void e_vcard_append_attribute(EVCard* evc, EVCardAttribute* attr)
{
    if (Library().loaded && evc && attr)
        Library().appendAttribute(evc, attr);
}

void e_vcard_attribute_add_param(EVCardAttribute* attr, EVCardAttributeParam* param)
{
    if (Library().loaded && attr && param)
        Library().attributeAddParam(attr, param);
}

void e_vcard_attribute_add_value(EVCardAttribute* attr, const gchar* value)
{
    if (Library().loaded && attr)
        Library().attributeAddValue(attr, value);
}

// The fallback is a constant string, so callers can compare the name without a null check and must
// not free it.
const gchar* e_vcard_attribute_get_name(EVCardAttribute* attr)
{
    return Library().loaded && attr ? Library().attributeGetName(attr) : "";
}

// A null GList is GLib's empty list, so a loop over the fallback runs zero times.
GList* e_vcard_attribute_get_params(EVCardAttribute* attr)
{
    return Library().loaded && attr ? Library().attributeGetParams(attr) : nullptr;
}

GList* e_vcard_attribute_get_values(EVCardAttribute* attr)
{
    return Library().loaded && attr ? Library().attributeGetValues(attr) : nullptr;
}

// The null returned without the library is accepted by the functions above, which then do nothing.
EVCardAttribute* e_vcard_attribute_new(const gchar* attr_group, const gchar* attr_name)
{
    return Library().loaded ? Library().attributeNew(attr_group, attr_name) : nullptr;
}

void e_vcard_attribute_param_add_value(EVCardAttributeParam* param, const gchar* value)
{
    if (Library().loaded && param)
        Library().paramAddValue(param, value);
}

const gchar* e_vcard_attribute_param_get_name(EVCardAttributeParam* param)
{
    return Library().loaded && param ? Library().paramGetName(param) : "";
}

GList* e_vcard_attribute_param_get_values(EVCardAttributeParam* param)
{
    return Library().loaded && param ? Library().paramGetValues(param) : nullptr;
}

EVCardAttributeParam* e_vcard_attribute_param_new(const gchar* name)
{
    return Library().loaded ? Library().paramNew(name) : nullptr;
}

GList* e_vcard_get_attributes(EVCard* evcard)
{
    return Library().loaded && evcard ? Library().getAttributes(evcard) : nullptr;
}

EVCard* e_vcard_new(void)
{
    return Library().loaded ? Library().newCard() : nullptr;
}

EVCard* e_vcard_new_from_string(const gchar* str)
{
    return Library().loaded ? Library().newFromString(str) : nullptr;
}

// The caller frees the result with g_free, so the fallback has to be an allocated empty string,
// not a literal.
gchar* e_vcard_to_string(EVCard* evc, EVCardFormat format)
{
    return Library().loaded && evc ? Library().toString(evc, format) : g_strdup("");
}

} // extern "C"

/*
 * Turns a bundle on disk into a plug-in instance and one of its interfaces. The requested type
 * leads through CFPlugInTypes to a factory identifier, CFPlugInFactories turns that into a
 * function name, and the function makes the instance, which is then asked for the interface. The
 * output is reset once the arguments pass and filled in only after the last step, so a failure in
 * between leaves it blank.
 */
#include "platform/printing/plugin_host.h"

namespace printing {

namespace {

// The table that word 0 of an instance points at. Slot order must match OndakIUnknownVTbl in
// pde_interface.h, because calls go through it by position.
struct InstanceVTable {
    void* reserved;
    int32_t (*QueryInterface)(void* instance, OndakUUIDBytes iid, void** out);
    uint32_t (*AddRef)(void* instance);
    uint32_t (*Release)(void* instance);
};

const InstanceVTable* VTableOf(void* instance)
{
    return *static_cast<const InstanceVTable* const*>(instance);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

int32_t LoadPlugIn(const std::string& bundlePath, const char* typeID, const char* interfaceID, LoadedPlugIn* out,
                   std::string* error)
{
    auto fail = [&](const std::string& what, int32_t status) {
        if (error)
            *error = bundlePath + ": " + what;
        return status;
    };
    if (!out || !typeID || !interfaceID)
        return fail("missing argument", -50);
    *out = LoadedPlugIn{};

    std::string why;
    bundle::Bundle* b = bundle::Bundle::open(bundlePath, &why);
    if (!b) {
        if (error)
            *error = why;
        return -43;
    }
    plist::Dictionary* info = b->infoDictionary();
    const auto* types = info->getAs<plist::Dictionary>("CFPlugInTypes");
    const auto* factories = info->getAs<plist::Dictionary>("CFPlugInFactories");
    if (!types || !factories)
        return fail("Info.plist has no plug-in registration (CFPlugInTypes, CFPlugInFactories)", -9530);

    const plist::Array* candidates = nullptr;
    // Both sides are upper-cased so that the spelling of the hex digits does not matter; if
    // several keys match, the last one visited counts.
    for (const auto& [type, value] : types->items())
        if (Upper(type) == Upper(typeID))
            candidates = plist::As<plist::Array>(value.get());
    if (!candidates || candidates->count() == 0)
        return fail(std::string("no factory registered for plug-in type ") + typeID, -9530);

    // Entries that are not strings are skipped. The first string entry decides the result, since
    // each path after it returns, so a failure there does not move on to the next factory.
    for (const auto& candidate : candidates->items()) {
        const auto* factoryID = plist::As<plist::String>(candidate.get());
        if (!factoryID)
            continue;
        const plist::String* function = nullptr;
        for (const auto& [id, name] : factories->items())
            if (Upper(id) == Upper(factoryID->utf8()))
                function = plist::As<plist::String>(name.get());
        if (!function)
            return fail("factory " + factoryID->utf8() + " has no function in CFPlugInFactories", -9530);

        using Factory = void* (*)(void*, OndakUUIDRef);
        auto factory = reinterpret_cast<Factory>(b->symbol(function->utf8(), &why));
        if (!factory)
            return fail(why, -9530);
        OndakUUIDRef type = OndakUUIDCreateFromString(typeID);
        void* instance = factory(nullptr, type);
        // The factory only borrows the type, so one that keeps it must retain it before returning.
        OndakUUIDRelease(type);
        if (!instance)
            return fail("factory " + function->utf8() + " made no instance", -9530);

        OndakUUIDRef iidRef = OndakUUIDCreateFromString(interfaceID);
        const OndakUUIDBytes iid = OndakUUIDGetBytes(iidRef);
        OndakUUIDRelease(iidRef);
        void* interface = nullptr;
        const int32_t status = VTableOf(instance)->QueryInterface(instance, iid, &interface);
        if (status != 0 || !interface) {
            VTableOf(instance)->Release(instance);
            // A zero status without an interface becomes -9530, so that the caller does not take
            // it for success.
            return fail(std::string("the instance does not offer interface ") + interfaceID, status ? status : -9530);
        }
        out->bundle = b;
        out->factoryID = factoryID->utf8();
        out->factoryFunction = function->utf8();
        out->instance = instance;
        out->interface = interface;
        return 0;
    }
    return fail(std::string("no usable factory for plug-in type ") + typeID, -9530);
}

// Gives back the reference the factory returned and clears the pointer, so a second call does
// nothing. The interface and bundle fields keep their values.
void ReleasePlugInInstance(LoadedPlugIn* plugIn)
{
    if (plugIn && plugIn->instance) {
        VTableOf(plugIn->instance)->Release(plugIn->instance);
        plugIn->instance = nullptr;
    }
}

} // namespace printing

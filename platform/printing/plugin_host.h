#pragma once

// The print dialog's side of plug-in loading: open a bundle, find the
// factory registered for a plug-in type in its Info.plist ("CFPlugInTypes":
// type identifier -> factory identifiers, "CFPlugInFactories": factory
// identifier -> exported function name), call it and ask the instance for an
// interface.

#include <string>

#include "platform/bundle/bundle.h"
#include "platform/printing/plugin_c_api.h"
#include "platform/system/export.h"

namespace printing {

struct LoadedPlugIn {
    bundle::Bundle* bundle = nullptr; // borrowed; stays open
    std::string factoryID;
    std::string factoryFunction;
    void* instance = nullptr;  // the component instance (one reference)
    void* interface = nullptr; // the interface asked for (one reference)
};

/// Loads the bundle at `bundlePath`, creates an instance through the factory
/// registered for `typeID` and asks it for `interfaceID`. 0 on success; a
/// negative status with a message in `error` naming the bundle and the step
/// that failed (bundle, registration, shared object, factory, interface).
ONDAK_PLATFORM_API int32_t LoadPlugIn(const std::string& bundlePath, const char* typeID, const char* interfaceID,
                                      LoadedPlugIn* out, std::string* error);

/// Drops the instance's reference taken by LoadPlugIn (the interface object
/// is released by the caller through its own Release slot first).
ONDAK_PLATFORM_API void ReleasePlugInInstance(LoadedPlugIn* plugIn);

} // namespace printing

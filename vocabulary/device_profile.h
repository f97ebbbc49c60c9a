#pragma once

// The device profile: a property list that travels with the plug-in as its
// resource "Device Profile" of type "plist". Loaded once per dialog.

#include <cstdint>

#include "platform/plist/plist.h"

/// Loads the device profile from the plug-in's bundle (GetPDEBundle) when
/// none is loaded. Returns 0 when a profile is loaded afterwards; -50
/// without a bundle, -43 when the resource is missing and -39 when it cannot
/// be read or parsed (the profile then stays unloaded).
int32_t ODPInitialize();

/// Releases the device profile, if loaded.
void ODPFinalize();

/// The loaded profile (immutable; borrowed until ODPFinalize), or null.
plist::Value* ODPGetDeviceProfile();

/*
 * Keeps one parsed property list for the process: ODPInitialize reads it from the plug-in's
 * bundle, ODPGetDeviceProfile lends it out without giving up ownership, and ODPFinalize drops it,
 * so that a later ODPInitialize reads the file again.
 */
#include "vocabulary/device_profile.h"
#include "platform/system/diagnostics.h"

#include <cstdio>
#include <string>

#include "platform/bundle/bundle.h"
#include "plugin/ticket_access.h"
#include "plugin/ondak_types.h"

namespace {

// The device profile is read once per process and shared by both plug-ins' parts.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
plist::Ref<plist::Value> gDeviceProfile;

constexpr int32_t kReadErr = -39;

} // namespace

int32_t ODPInitialize()
{
    if (gDeviceProfile)
        return 0;
    bundle::Bundle* bundle = GetPDEBundle();
    if (!bundle)
        return kParamErr;
    const std::string path = bundle->resourcePath("Device Profile", "plist");
    if (path.empty())
        return kFileNotFoundErr;
    std::string error;
    plist::Ref<plist::Value> profile = plist::ReadXMLFile(path, &error, false);
    if (!profile) {
        diagnostics::Report("Device Profile: %s", error.c_str());
        return kReadErr;
    }
    // Set only after a successful read, so a failed call leaves nothing behind and the next one
    // tries again.
    gDeviceProfile = std::move(profile);
    return 0;
}

void ODPFinalize()
{
    gDeviceProfile.reset();
}

plist::Value* ODPGetDeviceProfile()
{
    return gDeviceProfile.get();
}

// XML property-list reader: any bytes must give a value or an error, never a
// crash; whatever is read and can be written must read back the same.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/plist/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    plist::Ref<plist::Value> value = plist::ReadXML(bytes, &error, (size & 1) != 0);
    if (!value) {
        if (error.empty())
            std::abort(); // a failure always says why
        return 0;
    }
    const std::string xml = plist::WriteXML(*value, &error);
    if (xml.empty()) {
        return 0; // e.g. a control character that XML cannot carry
    }
    plist::Ref<plist::Value> again = plist::ReadXML(xml, &error);
    if (!again || plist::WriteXML(*again) != xml) {
        std::abort();
    }
    // A deep copy is equal to its original.
    if (!plist::DeepCopy(again.get(), false)->equals(*again)) {
        std::abort();
    }
    return 0;
}

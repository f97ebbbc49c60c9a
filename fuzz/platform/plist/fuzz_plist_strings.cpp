// .strings reader: any bytes must give a table of strings or an error naming
// a line, never a crash.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/plist/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    plist::Ref<plist::Dictionary> table = plist::ReadStringsTable(bytes, &error);
    if (!table) {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    for (const auto& [key, item] : table->items()) {
        if (item->type() != plist::Type::String)
            std::abort();
    }
    return 0;
}

// Interface descriptions from untrusted bytes: parse, and build every window
// of a description that parses. (Drawing is left out: the font caches it
// fills would read as leaks.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolkit/description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<toolkit::InterfaceDescription> d;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (toolkit::InterfaceDescription::parse(text, "fuzz.layout", &d, &error) != toolkit::kNoErr) {
        if (d || error.rfind("fuzz.layout:", 0) != 0)
            __builtin_trap();
        return 0;
    }
    for (const std::string& name : d->windowNames()) {
        std::unique_ptr<toolkit::Window> w;
        if (d->createWindow(name, &w) != toolkit::kNoErr || !w)
            __builtin_trap();
    }
    return 0;
}

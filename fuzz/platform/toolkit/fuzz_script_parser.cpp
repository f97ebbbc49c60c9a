// Script text from untrusted bytes: every line is either read or refused
// with its line number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<toolkit::ScriptCommand> commands;
    std::string error;
    if (!toolkit::ParseScript(text, &commands, &error)) {
        if (error.rfind("line ", 0) != 0)
            __builtin_trap();
        return 0;
    }
    for (const toolkit::ScriptCommand& c : commands)
        if (c.name.empty() || c.args.size() != c.quoted.size() || c.line < 1)
            __builtin_trap();
    return 0;
}

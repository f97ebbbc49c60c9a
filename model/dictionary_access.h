#pragma once

// Typed entries of the dictionaries this folder reads and writes, through
// the shared ticket-access helpers.

#include <cstdint>
#include <string_view>

#include <string>

#include "platform/plist/plist.h"
#include "plugin/ticket_access.h"

namespace model_internal {

/// True when `dictionary` holds a number under `key` that is a 32-bit signed
/// integer without loss; `out` then holds it and is untouched otherwise.
inline bool GetInt32(const plist::Dictionary* dictionary, std::string_view key, int32_t& out)
{
    int32_t value = 0;
    if (!GetCFIndexFromCFDictionary(dictionary, std::string(key).c_str(), &value))
        return false;
    out = value;
    return true;
}

/// Stores `value` as a 32-bit integer number under `key`.
inline bool SetInt32(plist::Dictionary& dictionary, std::string_view key, int32_t value)
{
    if (!dictionary.isMutable())
        return false;
    WriteTicketValue(&dictionary, std::string(key).c_str(), value);
    return true;
}

/// The shared immutable empty string (never null).
inline plist::Ref<plist::String> EmptyString()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static plist::String* empty = plist::String::create("").detach();
    return plist::retained(empty);
}

} // namespace model_internal

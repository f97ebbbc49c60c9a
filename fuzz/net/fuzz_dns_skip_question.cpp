// Input: a whole DNS message; its questions are skipped as the answer of a
// query is read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/dns_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size <= kDNSHeaderLength)
        return 0;
    std::unique_ptr<uint8_t[]> message(new uint8_t[size]);
    std::memcpy(message.get(), data, size);
    const uint8_t* position = message.get() + kDNSHeaderLength;
    const uint16_t questions = DNSReadUInt16(message.get(), 4);
    for (uint16_t i = 0; i < questions; ++i) {
        const uint8_t* before = position;
        if (skip_question(&position, message.get(), size) != 0) {
            if (position != before)
                __builtin_trap();
            break;
        }
        if (position <= before || position > message.get() + size)
            __builtin_trap();
    }
    return 0;
}

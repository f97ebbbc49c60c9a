// Input: one byte choosing the output buffer size, one choosing the start
// offset, then the message. The output buffer is allocated at exactly that
// size so that AddressSanitizer sees any write past it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/dns_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t outputSize = data[0] == 0xFF ? kDecodedNameBufferSize : data[0];
    const size_t messageLength = size - 2;
    const size_t start = data[1] % messageLength;
    // A copy of exactly the message bytes, so that reading past it is caught.
    std::unique_ptr<uint8_t[]> message(new uint8_t[messageLength]);
    std::memcpy(message.get(), data + 2, messageLength);
    std::unique_ptr<char[]> output(new char[outputSize > 0 ? outputSize : 1]);

    const uint8_t* position = message.get() + start;
    const int32_t status = decode_name(&position, message.get(), messageLength, output.get(), outputSize);
    if (status == 0) {
        if (position <= message.get() + start || position > message.get() + messageLength)
            __builtin_trap();
        if (outputSize > 0 && std::strlen(output.get()) >= outputSize)
            __builtin_trap();
        // With or without output the verdict and the end are the same.
        const uint8_t* again = message.get() + start;
        if (decode_name(&again, message.get(), messageLength, nullptr, 0) != 0 || again != position)
            __builtin_trap();
    } else if (position != message.get() + start) {
        __builtin_trap();
    }
    return 0;
}

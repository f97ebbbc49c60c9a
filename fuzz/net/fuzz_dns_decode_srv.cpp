// Input: a whole DNS answer, read as a host name lookup reads it: questions
// skipped, then every answer record decoded; also matched against a fixed
// SRV query.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/dns_decode.h"

namespace {

// Takes the input as a reply to this query, first through the matcher and then record by record.
// One position runs through the questions and answers: a decoded answer must move it forward
// within the message, and a failed one must leave it where it was.
const uint8_t kQuery[] = {
    0x12, 0x34, 0x01, 0x00, 0,   1, 0,   0,   0,   0,   0, 0,   5,   'O', 'n', 'd', 'a', 'k', 8,  '_', 'p', 'r',
    'i',  'n',  't',  'e',  'r', 4, '_', 't', 'c', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0,   0,   33, 0,   1,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size <= kDNSHeaderLength)
        return 0;
    // An allocation of exactly the message size lets a memory sanitizer catch reads past its end.
    std::unique_ptr<uint8_t[]> message(new uint8_t[size]);
    std::memcpy(message.get(), data, size);
    const uint8_t* end = message.get() + size;

    DNSAnswerMatchesQuery(kQuery, sizeof kQuery, message.get(), size);

    const uint8_t* position = message.get() + kDNSHeaderLength;
    // The count comes from the input and may claim up to 65535 questions; the first one that
    // cannot be skipped ends the run.
    const uint16_t questions = DNSReadUInt16(message.get(), 4);
    for (uint16_t i = 0; i < questions; ++i)
        if (skip_question(&position, message.get(), size) != 0)
            return 0;
    const uint16_t answers = DNSReadUInt16(message.get(), 6);
    for (uint16_t i = 0; i < answers; ++i) {
        char target[kDecodedNameBufferSize];
        uint16_t port = 0;
        const uint8_t* before = position;
        if (decode_srv(&position, message.get(), size, target, sizeof target, &port) != 0) {
            if (position != before)
                __builtin_trap();
            break;
        }
        if (position <= before || position > end || std::strlen(target) >= sizeof target)
            __builtin_trap();
    }
    return 0;
}

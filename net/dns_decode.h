#pragma once

// Bounds-checked decoding of DNS messages (RFC 1035 layout, as multicast DNS
// uses it). Every function takes the whole received message (`message`,
// `messageLength`) and a read position inside it; no byte outside
// [message, message + messageLength) is ever read, and no output buffer is
// written past the size it is given. Each failure writes one diagnostic line
// to the standard error stream.

#include <cstddef>
#include <cstdint>

constexpr int32_t kDNSClassInternet = 1;
constexpr int32_t kDNSTypeA = 1;
constexpr int32_t kDNSTypeSRV = 33;

constexpr size_t kDNSHeaderLength = 12;
constexpr size_t kDNSAnswerBufferSize = 1500;
constexpr size_t kDNSQueryBufferSize = 1024;
constexpr size_t kServiceNameBufferSize = 256;
constexpr size_t kDecodedNameBufferSize = 1024;
// Longest name on the wire (length bytes, label bytes and the final zero).
constexpr size_t kDNSMaxWireNameLength = 255;

// decode_name statuses.
constexpr int32_t kDecodeNameBadCompression = -2;
constexpr int32_t kDecodeNamePastEnd = -3;
constexpr int32_t kDecodeNameBadLabel = -4;
constexpr int32_t kDecodeNameTooLong = -5;

/// Reads the big-endian 16-bit field at `offset` of the message; the caller
/// has checked that offset + 2 <= messageLength.
inline uint16_t DNSReadUInt16(const uint8_t* message, size_t offset)
{
    return static_cast<uint16_t>((message[offset] << 8) | message[offset + 1]);
}

/// Skips one question (name, type, class) at `*readPosition`.
/// In/out `readPosition`: advanced past the question on success, unchanged on
/// failure. Returns 0; -1 when the position is not inside the message; -2 when
/// the name does not decode; -4 when fewer than 4 bytes follow the name.
int32_t skip_question(const uint8_t** readPosition, const uint8_t* message, size_t messageLength);

/// Decodes the name at `*readPosition` into `output` as text, each label
/// followed by "." (the root name gives ""). `output` may be null (the name is
/// only checked and skipped); otherwise it receives a zero-terminated string
/// of at most `outputSize` bytes, owned by the caller, and is "" on failure.
/// In/out `readPosition`: on success just after the name's own bytes (after
/// its first compression pointer, or after its final zero byte); unchanged on
/// failure.
/// Compression pointers must point before the end of the name's first
/// pointer, may not repeat the place decoding last continued from, and are
/// followed at most messageLength times, so every cycle ends.
/// Returns 0; -2 (kDecodeNameBadCompression) for a forward or looping pointer;
/// -3 (kDecodeNamePastEnd) when the name runs past the message; -4
/// (kDecodeNameBadLabel) for the reserved label types 0x40 and 0x80 or a zero
/// byte inside a label; -5 (kDecodeNameTooLong) when the name exceeds 255
/// bytes on the wire or does not fit `outputSize`.
int32_t decode_name(const uint8_t** readPosition, const uint8_t* message, size_t messageLength, char* output,
                    size_t outputSize);

/// Decodes the resource record at `*readPosition`; when it is an SRV record,
/// its target host name goes to `target` (zero-terminated, at most
/// `targetSize` bytes, caller-owned) and its port, in host byte order, to
/// `*port`. For any other record, or an SRV record whose target does not
/// decode, `target` is "" and `*port` 0. `target` and `port` may be null.
/// In/out `readPosition`: past the record data on success (never past the end
/// of the message), unchanged on failure. A record data length that reaches
/// past the message is reported and tolerated.
/// Returns 0; -1 when the position is not inside the message; -2 when the
/// owner name does not decode; -3 when no more than 12 bytes follow the owner
/// name.
int32_t decode_srv(const uint8_t** readPosition, const uint8_t* message, size_t messageLength, char* target,
                   size_t targetSize, uint16_t* port);

/// True when `answer` is a response (QR bit set) to `query`: same identifier
/// and the same questions (names compared ignoring ASCII case, type, and
/// class without its top "unicast response" bit). Both buffers are borrowed.
bool DNSAnswerMatchesQuery(const uint8_t* query, size_t queryLength, const uint8_t* answer, size_t answerLength);

/// True when two decoded names are equal ignoring ASCII case.
bool DNSNamesEqualIgnoringCase(const char* a, const char* b);

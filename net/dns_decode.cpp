/*
 * Decodes names, questions and service records from a DNS message and checks that an answer
 * belongs to a query. decode_name does the core work: it walks length bytes and compression
 * pointers as offsets into the whole message, and the other decoders use it to get past a name to
 * the fixed fields behind it. The public decoders store the read position back only on success, so
 * a caller can step through a message with one pointer. DNSAnswerMatchesQuery moves two cursors
 * side by side through the questions of both messages.
 */
#include "net/dns_decode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Offset of `position` inside the message, or false when it lies outside.
// Compared as integers so that a stray pointer never takes part in pointer
// arithmetic.
bool OffsetInside(const uint8_t* position, const uint8_t* message, size_t messageLength, size_t* offset)
{
    if (position == nullptr || message == nullptr)
        return false;
    const uintptr_t p = reinterpret_cast<uintptr_t>(position);
    const uintptr_t start = reinterpret_cast<uintptr_t>(message);
    // Testing p < start first keeps the unsigned subtraction from wrapping. A position exactly at
    // the end is refused too, as no byte can be read there.
    if (p < start || p - start >= messageLength)
        return false;
    *offset = static_cast<size_t>(p - start);
    return true;
}

int32_t FailName(int32_t status, const char* text, char* output, size_t outputSize)
{
    std::fputs(text, stderr);
    if (output != nullptr && outputSize > 0)
        output[0] = '\0';
    return status;
}

} // namespace

int32_t decode_name(const uint8_t** readPosition, const uint8_t* message, size_t messageLength, char* output,
                    size_t outputSize)
{
    if (output != nullptr && outputSize > 0)
        output[0] = '\0';
    if (readPosition == nullptr)
        return FailName(kDecodeNamePastEnd, "\ndecode error, name extends past end of packet\n", output, outputSize);

    size_t current = 0;
    if (!OffsetInside(*readPosition, message, messageLength, &current))
        return FailName(kDecodeNamePastEnd, "\ndecode error, name extends past end of packet\n", output, outputSize);

    const size_t nameStart = current;
    size_t resumeAt = nameStart;   // where the caller continues once a pointer was followed
    size_t lastTarget = nameStart; // where decoding last continued from a pointer
    bool followedPointer = false;
    size_t jumps = 0;
    size_t wireLength = 1; // the final zero byte
    size_t outputLength = 0;

    for (;;) {
        if (current >= messageLength)
            return FailName(kDecodeNamePastEnd, "\ndecode error, name extends past end of packet\n", output,
                            outputSize);
        const uint8_t lengthByte = message[current];
        if (lengthByte == 0)
            break;

        if ((lengthByte & 0xC0) == 0xC0) {
            if (current + 1 >= messageLength)
                return FailName(kDecodeNamePastEnd, "\ndecode error, name extends past end of packet\n", output,
                                outputSize);
            // Only the first pointer decides where the caller goes on, two bytes after its start.
            // A pointer at offset 40 gives resumeAt 42 however long the chain behind it is.
            if (!followedPointer) {
                resumeAt = current + 2;
                followedPointer = true;
            }
            // The low 6 bits of the first byte are the high part of the offset: 0xC0 0x0C gives
            // 12.
            const size_t target = (static_cast<size_t>(lengthByte & 0x3F) << 8) | message[current + 1];
            // resumeAt never exceeds messageLength, so a target below it is inside the message.
            if (target >= resumeAt)
                return FailName(kDecodeNameBadCompression, "\ndecode error, compression offset invalid!\n", output,
                                outputSize);
            // A chain without a cycle visits each pointer once, so more jumps
            // than bytes in the message can only be a cycle.
            if (target == lastTarget || ++jumps > messageLength)
                return FailName(kDecodeNameBadCompression, "\ndecode error, compression offset yields loop!\n", output,
                                outputSize);
            lastTarget = target;
            current = target;
            continue;
        }

        // 0x40 (extended label) and 0x80 are neither labels nor pointers.
        if ((lengthByte & 0xC0) != 0)
            return FailName(kDecodeNameBadLabel, "\ndecode error, reserved label type\n", output, outputSize);

        const size_t labelLength = lengthByte;
        // Written as a subtraction, which cannot wrap because current is below messageLength. At
        // offset 20 of a 28-byte message a label of 7 bytes still fits, but the next round then
        // fails because no final zero byte follows.
        if (labelLength > messageLength - current - 1)
            return FailName(kDecodeNamePastEnd, "\ndecode error, name extends past end of packet\n", output,
                            outputSize);
        const uint8_t* label = message + current + 1;
        // A zero byte would silently cut the text form short.
        if (std::memchr(label, 0, labelLength) != nullptr)
            return FailName(kDecodeNameBadLabel, "\ndecode error, label holds a zero byte\n", output, outputSize);

        // Counts the expanded name without its pointers, also when there is no output: labels of
        // 3, 7 and 3 bytes take 1 + 4 + 8 + 4 = 17 bytes.
        wireLength += 1 + labelLength;
        if (wireLength > kDNSMaxWireNameLength)
            return FailName(kDecodeNameTooLong, "\ndecode error, name too long\n", output, outputSize);
        if (output != nullptr) {
            // label, ".", and the terminating zero must fit
            if (outputSize < outputLength + labelLength + 2)
                return FailName(kDecodeNameTooLong, "\ndecode error, name too long for its buffer\n", output,
                                outputSize);
            std::memcpy(output + outputLength, label, labelLength);
            outputLength += labelLength;
            output[outputLength++] = '.';
            output[outputLength] = '\0';
        }
        current += 1 + labelLength;
    }

    // A root name never reaches the size check in the loop, so a buffer of size 0 is caught here.
    if (output != nullptr && outputSize == 0)
        return FailName(kDecodeNameTooLong, "\ndecode error, name too long for its buffer\n", output, outputSize);
    *readPosition = message + (followedPointer ? resumeAt : current + 1);
    return 0;
}

int32_t skip_question(const uint8_t** readPosition, const uint8_t* message, size_t messageLength)
{
    size_t offset = 0;
    if (readPosition == nullptr || !OffsetInside(*readPosition, message, messageLength, &offset)) {
        std::fputs("decode error, ran off the buffer\n", stderr);
        return -1;
    }
    const uint8_t* position = *readPosition;
    if (decode_name(&position, message, messageLength, nullptr, 0) != 0)
        return -2;
    const size_t afterName = static_cast<size_t>(position - message);
    // decode_name leaves the position at the end of the message at most, so this cannot wrap.
    // Exactly 4 bytes left are enough.
    if (messageLength - afterName < 4) {
        std::fputs("decode error, packet too short for type and class", stderr);
        return -4;
    }
    *readPosition = position + 4;
    return 0;
}

// Reads the target with a second cursor and finds the end of the record from its data length, not
// from where the target ended. A target that fails to decode therefore still returns 0 and lets
// the caller go on.
int32_t decode_srv(const uint8_t** readPosition, const uint8_t* message, size_t messageLength, char* target,
                   size_t targetSize, uint16_t* port)
{
    if (target != nullptr && targetSize > 0)
        target[0] = '\0';
    if (port != nullptr)
        *port = 0;

    size_t offset = 0;
    if (readPosition == nullptr || !OffsetInside(*readPosition, message, messageLength, &offset)) {
        std::fputs("decode error, ran off the buffer\n", stderr);
        return -1;
    }
    const uint8_t* position = *readPosition;
    if (decode_name(&position, message, messageLength, nullptr, 0) != 0)
        return -2;
    size_t current = static_cast<size_t>(position - message);
    // Type, class, time to live and length take 10 bytes. More than 12 are asked for, so at least
    // 3 bytes must follow them.
    if (messageLength - current <= 12) {
        std::fputs("decode error, packet too short for type, class, ttl, and length\n", stderr);
        return -3;
    }

    const uint16_t type = DNSReadUInt16(message, current);
    const size_t dataLength = DNSReadUInt16(message, current + 8);
    current += 10;
    // Limits the final step: a data length of 40 with 30 bytes left moves the position by 30, to
    // the end of the message.
    const size_t available = messageLength - current;
    if (dataLength > available)
        std::fputs("decode error, packet too short for reported rr length\n", stderr);

    // Priority, weight and port come first; the target follows them.
    if (type == kDNSTypeSRV && available > 6) {
        if (port != nullptr)
            *port = DNSReadUInt16(message, current + 4);
        const uint8_t* targetPosition = message + current + 6;
        // The whole message is passed so that pointers in the target can reach names before it. On
        // failure decode_name has emptied the target, and the port goes back to 0 to match.
        if (decode_name(&targetPosition, message, messageLength, target, targetSize) != 0 && port != nullptr)
            *port = 0;
    }

    *readPosition = message + current + (dataLength < available ? dataLength : available);
    return 0;
}

namespace {

// Reads one question and moves the cursor past it. The class loses its top bit, so 0x8001 and
// 0x0001 compare equal. On failure the cursor may already be past the name, so the caller must
// stop there.
bool ReadQuestion(const uint8_t** position, const uint8_t* message, size_t messageLength, char* name, size_t nameSize,
                  uint16_t* type, uint16_t* queryClass)
{
    if (decode_name(position, message, messageLength, name, nameSize) != 0)
        return false;
    const size_t offset = static_cast<size_t>(*position - message);
    if (messageLength - offset < 4)
        return false;
    *type = DNSReadUInt16(message, offset);
    *queryClass = DNSReadUInt16(message, offset + 2) & 0x7FFF;
    *position += 4;
    return true;
}

} // namespace

// Lower-cases A to Z by hand, so the result does not depend on the locale and other bytes must
// match exactly. Neither argument may be null.
bool DNSNamesEqualIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // At least one string has ended here; they are equal only if both have.
    return *a == *b;
}

// Compares the questions in pairs, so both messages must list them in the same order. Records
// after the questions are not looked at.
bool DNSAnswerMatchesQuery(const uint8_t* query, size_t queryLength, const uint8_t* answer, size_t answerLength)
{
    if (query == nullptr || answer == nullptr || queryLength <= kDNSHeaderLength || answerLength <= kDNSHeaderLength)
        return false;
    if (query[0] != answer[0] || query[1] != answer[1] || (answer[2] & 0x80) == 0)
        return false;
    // Without the test for zero, a query with no questions would match on its identifier alone.
    const uint16_t questions = DNSReadUInt16(query, 4);
    if (questions == 0 || DNSReadUInt16(answer, 4) != questions)
        return false;

    const uint8_t* queryPosition = query + kDNSHeaderLength;
    const uint8_t* answerPosition = answer + kDNSHeaderLength;
    // A wire name of 255 bytes gives at most 254 characters and a zero, so these buffers hold any
    // name decode_name accepts.
    char queryName[kDecodedNameBufferSize];
    char answerName[kDecodedNameBufferSize];
    for (uint16_t i = 0; i < questions; ++i) {
        uint16_t queryType = 0, queryClass = 0, answerType = 0, answerClass = 0;
        if (!ReadQuestion(&queryPosition, query, queryLength, queryName, sizeof queryName, &queryType, &queryClass) ||
            !ReadQuestion(&answerPosition, answer, answerLength, answerName, sizeof answerName, &answerType,
                          &answerClass))
            return false;
        if (queryType != answerType || queryClass != answerClass || !DNSNamesEqualIgnoringCase(queryName, answerName))
            return false;
        // The last question may end the message exactly; decode_name refuses a
        // position at the end, so stop before asking for more.
        if (i + 1 < questions && (queryPosition >= query + queryLength || answerPosition >= answer + answerLength))
            return false;
    }
    return true;
}

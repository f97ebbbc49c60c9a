/*
 * Builds DNS messages byte by byte and runs them through the name decoder, the question skipper,
 * the SRV decoder and the check that an answer belongs to a query. Small helpers append names and
 * 16-bit numbers after a 12-byte header, so the first name of a message starts at offset 12, which
 * is what most compression pointers here refer to. The tables share one rule: on success the read
 * position moves past what was read, and on failure it stays where it was. SRVAnswer supplies the
 * messages for both the SRV table and the matching test.
 */
#include "net/dns_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A message: 12 header bytes (zero unless given) and then the body.
Bytes Message(std::initializer_list<int> body, std::initializer_list<int> header = {})
{
    // The header starts as zeros and the given bytes overwrite its beginning. That loop has no
    // bounds check, so `header` may hold at most 12 values.
    Bytes message(kDNSHeaderLength, 0);
    size_t i = 0;
    for (int b : header)
        message[i++] = static_cast<uint8_t>(b);
    for (int b : body)
        message.push_back(static_cast<uint8_t>(b));
    return message;
}

// Writes each label as a length byte and its characters, then the closing zero: "ondak", "local"
// takes 6 + 6 + 1 = 13 bytes. Labels must stay within 63 characters, since the top two bits of the
// length byte mark other label types.
void AppendName(Bytes& message, std::initializer_list<std::string> labels)
{
    for (const std::string& label : labels) {
        message.push_back(static_cast<uint8_t>(label.size()));
        message.insert(message.end(), label.begin(), label.end());
    }
    message.push_back(0);
}

// High byte first, as DNS sends its numbers: 0x8001 becomes 0x80, 0x01.
void AppendUInt16(Bytes& message, uint16_t value)
{
    message.push_back(static_cast<uint8_t>(value >> 8));
    message.push_back(static_cast<uint8_t>(value));
}

struct NameCase {
    const char* what;
    Bytes message;
    // Offsets here count from the start of the message, header included.
    size_t start;
    int32_t status;
    const char* name;
    size_t next; // read position after success
};

// The failing cases expect an empty name, and their `next` of 0 is not used, because the test then
// compares with `start`.
std::vector<NameCase> NameCases()
{
    Bytes simple = Message({});
    AppendName(simple, {"ondak", "local"});

    // "www" takes bytes 25 to 28 and the pointer 29 and 30, so reading resumes at 31, after the
    // pointer and not after the labels it leads to.
    Bytes backPointer = simple; // "ondak.local." at 12..24
    AppendName(backPointer, {"www"});
    // Two set top bits mark a pointer and the other 14 bits are the offset, so 0xC0 0x0C leads to
    // 12.
    backPointer.back() = 0xC0; // replace the final zero by a pointer to 12
    backPointer.push_back(0x0C);

    // Each label is legal by itself, but five of them take 5 x 64 + 1 = 321 bytes.
    Bytes tooLong = Message({});
    const std::string label63(63, 'x');
    AppendName(tooLong, {label63, label63, label63, label63, label63});

    // A label of three bytes with a zero in the middle. Copied as it is, it would end the C string
    // early and hide the rest of the name.
    Bytes zeroInLabel = Message({3, 'a', 0, 'b', 0});

    // A pointer back into the labels of the same name is refused like a forward one, since
    // following it would never end. The top bits 01 and 10 of a length byte, as in 0x41 and 0x80,
    // are neither a label nor a pointer.
    return {
        {"plain labels", simple, 12, 0, "ondak.local.", 25},
        {"root name", Message({0}), 12, 0, "", 13},
        {"labels then a pointer back", backPointer, 25, 0, "www.ondak.local.", 31},
        {"pointer to itself", Message({0xC0, 0x0C}), 12, kDecodeNameBadCompression, "", 0},
        {"pointer forward", Message({0xC0, 0x0E, 0}), 12, kDecodeNameBadCompression, "", 0},
        {"pointer to the name's own labels", Message({1, 'a', 0xC0, 0x0C}), 12, kDecodeNameBadCompression, "", 0},
        // 12 -> 14 -> 12 -> ... reached from a name at 16
        {"cycle of pointers", Message({0xC0, 0x0E, 0xC0, 0x0C, 0xC0, 0x0C}), 16, kDecodeNameBadCompression, "", 0},
        // "a" (12), pointer to 16; "b" (16), pointer to 12; entered from 20
        {"cycle through labels", Message({1, 'a', 0xC0, 0x10, 1, 'b', 0xC0, 0x0C, 0xC0, 0x0C}), 20,
         kDecodeNameBadCompression, "", 0},
        {"label past the end", Message({5, 'a', 'b'}), 12, kDecodeNamePastEnd, "", 0},
        {"no final zero", Message({1, 'a'}), 12, kDecodeNamePastEnd, "", 0},
        {"half a pointer", Message({0xC0}), 12, kDecodeNamePastEnd, "", 0},
        {"start at the end", Message({0}), 13, kDecodeNamePastEnd, "", 0},
        {"label type 0x40", Message({0x41, 'a', 0}), 12, kDecodeNameBadLabel, "", 0},
        {"label type 0x80", Message({0x80, 0}), 12, kDecodeNameBadLabel, "", 0},
        {"zero byte inside a label", zeroInLabel, 12, kDecodeNameBadLabel, "", 0},
        {"longer than 255 bytes", tooLong, 12, kDecodeNameTooLong, "", 0},
    };
}

// Each message is decoded twice, once into a buffer and once with a null output of size 0. Status
// and read position must be the same both ways, so a caller can skip a name without storing it.
TEST(DecodeName, Table)
{
    for (const NameCase& c : NameCases()) {
        SCOPED_TRACE(c.what);
        const uint8_t* message = c.message.data();
        for (bool withOutput : {true, false}) {
            const uint8_t* position = message + c.start;
            char output[kDecodedNameBufferSize];
            // Filling the buffer first shows that a failing call empties it itself, instead of
            // leaving whatever was there.
            std::memset(output, 'z', sizeof output);
            const int32_t status = decode_name(&position, message, c.message.size(), withOutput ? output : nullptr,
                                               withOutput ? sizeof output : 0);
            ASSERT_EQ(status, c.status) << (withOutput ? "with output" : "without output");
            if (withOutput) {
                EXPECT_STREQ(output, c.name);
            }
            EXPECT_EQ(static_cast<size_t>(position - message), c.status == 0 ? c.next : c.start);
        }
    }
}

// "ondak.local." is 12 characters, so 13 bytes are needed and 12 is one short. A buffer that is
// too small gets an empty string, not a shortened name, and with size 0 not even the closing zero
// may be written.
TEST(DecodeName, NeverWritesPastTheOutputBuffer)
{
    Bytes message = Message({});
    AppendName(message, {"ondak", "local"}); // needs 13 bytes with its zero
    for (size_t size : {0, 1, 6, 12, 13}) {
        SCOPED_TRACE(size);
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        const uint8_t* position = message.data() + 12;
        const int32_t status = decode_name(&position, message.data(), message.size(), buffer, size);
        EXPECT_EQ(status, size == 13 ? 0 : kDecodeNameTooLong);
        // Bytes from `size` on must still hold the filler; any other value means a write past the
        // size that was passed.
        for (size_t i = size; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "byte " << i;
        if (size > 0) {
            EXPECT_STREQ(buffer, size == 13 ? "ondak.local." : "");
        }
    }
}

struct QuestionCase {
    const char* what;
    Bytes message;
    size_t start;
    int32_t status;
    size_t next;
};

// The failure codes tell the stages apart: -1 for nothing left to read, -2 for a bad name and -4
// for too few bytes after the name.
TEST(SkipQuestion, Table)
{
    Bytes good = Message({});
    AppendName(good, {"ondak", "local"});
    AppendUInt16(good, kDNSTypeSRV);
    AppendUInt16(good, kDNSClassInternet);
    // Ends after the type, so two of the four bytes for type and class are there.
    Bytes shortTail = Message({});
    AppendName(shortTail, {"ondak"});
    AppendUInt16(shortTail, kDNSTypeSRV);

    const QuestionCase cases[] = {
        {"name, type and class", good, 12, 0, good.size()},
        {"position at the end", good, good.size(), -1, 0},
        {"bad name", Message({0xC0, 0x0E, 0, 0, 0, 0, 0}), 12, -2, 0},
        {"two bytes after the name", shortTail, 12, -4, 0},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t* position = c.message.data() + c.start;
        EXPECT_EQ(skip_question(&position, c.message.data(), c.message.size()), c.status);
        EXPECT_EQ(static_cast<size_t>(position - c.message.data()), c.status == 0 ? c.next : c.start);
    }
}

// Question "Ondak._printer._tcp.local." SRV, then one record at `recordStart`.
struct SRVMessage {
    Bytes bytes;
    // Offset of the record's owner name, where decode_srv starts. The header takes 12 bytes, the
    // name 27 and type and class 4, so it is 43.
    size_t recordStart;
};

// The question is SRV whatever `type` is; `type` sets the record alone. A negative
// `dataLengthOverride` writes the true data length, and any other value is written as given,
// whether or not the data is that long.
SRVMessage SRVAnswer(uint16_t type, int dataLengthOverride = -1, bool cutTarget = false)
{
    SRVMessage m{Message({}, {0x12, 0x34, 0x84, 0x00, 0, 1, 0, 1}), 0};
    AppendName(m.bytes, {"Ondak", "_printer", "_tcp", "local"}); // "local" label at offset 32
    AppendUInt16(m.bytes, kDNSTypeSRV);
    AppendUInt16(m.bytes, kDNSClassInternet);
    m.recordStart = m.bytes.size();
    // The owner is a pointer to offset 12, the name in the question.
    m.bytes.insert(m.bytes.end(), {0xC0, 0x0C});
    AppendUInt16(m.bytes, type);
    // Class 1 with the top bit set, which multicast DNS uses as its cache-flush flag. The decoder
    // has to accept the record in spite of it.
    AppendUInt16(m.bytes, 0x8001);
    m.bytes.insert(m.bytes.end(), {0, 0, 0, 120});
    Bytes data;
    if (type == kDNSTypeSRV) {
        // Priority and weight, both zero; the port and the target follow.
        data = {0, 0, 0, 0};
        AppendUInt16(data, 515);
        data.push_back(10);
        const std::string host = "ondak-c500";
        data.insert(data.end(), host.begin(), host.end());
        // Points at the "local" label of the question, so the 32 has to change with the labels
        // above.
        data.insert(data.end(), {0xC0, 32});
    } else {
        data = {192, 0, 2, 10};
    }
    // Leaves priority, weight, port, the length byte and two of the ten host characters. The
    // length written below shrinks too, so the record is consistent and only its target is
    // incomplete.
    if (cutTarget)
        data.resize(9);
    AppendUInt16(m.bytes, static_cast<uint16_t>(dataLengthOverride >= 0 ? dataLengthOverride : data.size()));
    m.bytes.insert(m.bytes.end(), data.begin(), data.end());
    return m;
}

struct SRVCase {
    const char* what;
    Bytes message;
    size_t start;
    int32_t status;
    const char* target;
    uint16_t port;
    size_t next;
};

// Status 0 means that the record was passed over, not that a target was found: an address record
// or a cut target gives 0 with an empty target and port 0, so a caller can go on to the next
// record.
TEST(DecodeSRV, Table)
{
    const SRVMessage good = SRVAnswer(kDNSTypeSRV);
    const SRVMessage longData = SRVAnswer(kDNSTypeSRV, 200);
    const SRVMessage address = SRVAnswer(kDNSTypeA);
    const SRVMessage cut = SRVAnswer(kDNSTypeSRV, -1, true);
    Bytes shortRecord = good.bytes;
    // Keeps the two owner bytes and 12 more: ten of type, class, lifetime and data length, and two
    // of data. That is still refused with -3.
    shortRecord.resize(good.recordStart + 2 + 12);
    Bytes badOwner = good.bytes;
    // The pointer now leads to offset 240, beyond the 74 bytes of this message.
    badOwner[good.recordStart + 1] = 0xF0; // forward pointer

    // With a declared length of 200 the target still decodes, and the position stops at the end of
    // the message instead of moving beyond it.
    const SRVCase cases[] = {
        {"SRV record", good.bytes, good.recordStart, 0, "ondak-c500.local.", 515, good.bytes.size()},
        {"data length past the message", longData.bytes, longData.recordStart, 0, "ondak-c500.local.", 515,
         longData.bytes.size()},
        {"address record", address.bytes, address.recordStart, 0, "", 0, address.bytes.size()},
        {"target cut off", cut.bytes, cut.recordStart, 0, "", 0, cut.bytes.size()},
        {"12 bytes after the owner", shortRecord, good.recordStart, -3, "", 0, 0},
        {"bad owner name", badOwner, good.recordStart, -2, "", 0, 0},
        {"position at the end", good.bytes, good.bytes.size(), -1, "", 0, 0},
    };
    for (const SRVCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t* position = c.message.data() + c.start;
        // Old values in target and port show that failing calls clear both, so nothing from an
        // earlier record can be mistaken for a result.
        char target[kDecodedNameBufferSize] = "stale";
        uint16_t port = 7;
        EXPECT_EQ(decode_srv(&position, c.message.data(), c.message.size(), target, sizeof target, &port), c.status);
        EXPECT_STREQ(target, c.target);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(static_cast<size_t>(position - c.message.data()), c.status == 0 ? c.next : c.start);
    }
}

// The flags and the record count differ between query and answer and must not matter; the response
// bit, the identifier and the question decide.
TEST(DNSAnswerMatchesQuery, NeedsResponseIdentifierAndQuestion)
{
    Bytes query = Message({}, {0x12, 0x34, 0x01, 0x00, 0, 1});
    AppendName(query, {"Ondak", "_printer", "_tcp", "local"});
    AppendUInt16(query, kDNSTypeSRV);
    AppendUInt16(query, kDNSClassInternet);
    const Bytes answer = SRVAnswer(kDNSTypeSRV).bytes;
    EXPECT_TRUE(DNSAnswerMatchesQuery(query.data(), query.size(), answer.data(), answer.size()));

    Bytes otherCase = answer;
    // Offset 12 holds the label length, so 13 is the first letter. DNS names compare without
    // regard to case.
    otherCase[13] = 'o'; // "ondak"
    EXPECT_TRUE(DNSAnswerMatchesQuery(query.data(), query.size(), otherCase.data(), otherCase.size()));

    Bytes notResponse = answer;
    // Clears the top bit of the flags, which marks a response.
    notResponse[2] = 0x00;
    Bytes otherId = answer;
    otherId[1] = 0x35;
    Bytes otherName = answer;
    otherName[14] = 'x';
    Bytes otherType = answer;
    otherType[40] = kDNSTypeA; // low byte of the question type
    // Each copy differs from the good answer in one byte, so each refusal comes from a single
    // check.
    for (const Bytes* wrong : {&notResponse, &otherId, &otherName, &otherType})
        EXPECT_FALSE(DNSAnswerMatchesQuery(query.data(), query.size(), wrong->data(), wrong->size()));
}

} // namespace

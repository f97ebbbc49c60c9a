// TrueType data from anywhere: the converter must neither read outside it
// nor write a program that does not carry it whole.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "watermark/type42.h"

namespace {

int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The sfnts strings, decoded and less their pad bytes, must be the input, in
// strings of even length (but the last) of at most 65534 bytes.
void CheckStrings(const std::vector<uint8_t>& program, const uint8_t* data, size_t size)
{
    std::string text(program.begin(), program.end());
    size_t at = text.find("/sfnts [\n");
    if (at == std::string::npos)
        abort();
    at += 9;
    size_t offset = 0;
    while (at < text.size() && text[at] == '<') {
        size_t end = text.find('>', at);
        if (end == std::string::npos)
            abort();
        std::vector<uint8_t> bytes;
        int high = -1;
        for (size_t i = at + 1; i < end; ++i) {
            if (text[i] == '\n')
                continue;
            int digit = HexValue(uint8_t(text[i]));
            if (digit < 0)
                abort();
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(uint8_t(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0 || bytes.empty() || bytes.back() != 0)
            abort();
        bytes.pop_back();
        if (bytes.size() > 65534 || offset + bytes.size() > size)
            abort();
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != data[offset + i])
                abort();
        offset += bytes.size();
        at = end + 1;
        if (offset < size && bytes.size() % 2 != 0)
            abort();
    }
    if (offset != size || text.compare(at, 6, "] def\n") != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name;
    if (CopyTrueTypePostScriptName(data, size, name) != kType42NoErr)
        name = "Fuzz";
    for (uint32_t tag : {0x676C7966u, 0x6C6F6361u, 0x706F7374u, 0x6E616D65u}) {
        const uint8_t* table = find_table(tag, data, size);
        if (table && (table < data || table > data + size))
            abort();
    }
    std::vector<uint8_t> program;
    int32_t status = convertTTFtoPS42(data, size, name, program);
    if (status == kType42NoErr)
        CheckStrings(program, data, size);
    else if (!program.empty())
        abort();
    return 0;
}

// Identifier buffers: never overrun, never a character cut in half.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "accounting/identifier.h"

namespace {

// Checks that CopyIdentifier limits its output in bytes, ends it with a zero and leaves out a
// character that would not fit whole. One loop runs a table of texts, limits and expected results,
// and a second test passes a small buffer, a null one and a size of zero. Both fill the memory
// with a known byte first, so that a write past the given size shows.
struct Case {
    const char* name;
    std::string text;
    size_t maxBytes;
    std::string expected;
};

TEST(Identifier, CutsAtCharacterBoundaries)
{
    const std::string e = "\xC3\xA9";            // é, two bytes
    const std::string euro = "\xE2\x82\xAC";     // €, three bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // 𝄞, four bytes
    const Case cases[] = {
        {"short text whole", "abc", 79, "abc"},
        {"exact fit", std::string(79, 'x'), 79, std::string(79, 'x')},
        {"too long", std::string(200, 'y'), 79, std::string(79, 'y')},
        {"gMaxChars 12", "ABCDEFGHIJKLMNOP", 12, "ABCDEFGHIJKL"},
        {"two-byte at the cut", std::string(78, 'a') + e, 79, std::string(78, 'a')},
        {"two-byte before the cut", std::string(77, 'a') + e + "z", 79, std::string(77, 'a') + e},
        {"three-byte at the cut", std::string(11, 'a') + euro, 12, std::string(11, 'a')},
        {"four-byte at the cut", std::string(10, 'a') + clef, 12, std::string(10, 'a')},
        {"four-byte whole", std::string(8, 'a') + clef, 12, std::string(8, 'a') + clef},
        {"embedded zero", std::string("ab\0cd", 5), 79, "ab"},
        {"nothing taken", "abc", 0, ""},
        {"empty", "", 79, ""},
    };
    for (const Case& c : cases) {
        // The 8 extra bytes lie beyond the size passed to the function and must keep their fill
        // value.
        char buffer[kIdentifierBufferSize + 8];
        std::memset(buffer, 0x5A, sizeof buffer);
        const size_t n = CopyIdentifier(buffer, kIdentifierBufferSize, c.text, c.maxBytes);
        EXPECT_EQ(std::string(buffer), c.expected) << c.name;
        EXPECT_EQ(n, c.expected.size()) << c.name;
        for (size_t i = kIdentifierBufferSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x5A) << c.name << ": written past the buffer at " << i;
    }
}

TEST(Identifier, NeverWritesPastTheBufferItIsGiven)
{
    char small[4];
    std::memset(small, 0x5A, sizeof small);
    // A size of 3 leaves room for two characters and the closing zero, which the returned length
    // does not count.
    EXPECT_EQ(CopyIdentifier(small, 3, "abcdef"), 2u);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(small[3], 0x5A);
    EXPECT_EQ(CopyIdentifier(nullptr, 80, "abc"), 0u);
    EXPECT_EQ(CopyIdentifier(small, 0, "abc"), 0u);
    // The 'a' from the first copy is still there, so a size of zero writes not even the closing
    // zero.
    EXPECT_EQ(small[0], 'a');
}

} // namespace

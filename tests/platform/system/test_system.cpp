/*
 * Tests small system helpers one by one: the interface list, hex digits, UTF-8 and UTF-16
 * conversion, an owning pointer, file URLs and the 1904-based clock. Most tests run a table of
 * inputs that sit on the edges of the valid ranges and compare with results written out by hand.
 * The text tests also hold the helpers against each other, so that decoder, encoder, validator and
 * length counter agree on the same input. The last test changes the time zone of the whole
 * process.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>

#include "platform/system/c_ptr.h"
#include "platform/system/folders.h"
#include "platform/system/system_info.h"
#include "platform/system/utf.h"

namespace {

TEST(IPv4Interfaces, ListTheLoopbackAddress)
{
    const auto interfaces = systeminfo::IPv4Interfaces();
    const auto loopback = std::find_if(interfaces.begin(), interfaces.end(), [](const systeminfo::IPv4Interface& i) {
        // The address is kept in network byte order, while INADDR_LOOPBACK is a host-order
        // constant and has to be converted first.
        return i.address == htonl(INADDR_LOOPBACK);
    });
    ASSERT_NE(loopback, interfaces.end());
    EXPECT_FALSE(loopback->name.empty());
    EXPECT_NE(loopback->flags & IFF_LOOPBACK, 0u);
    EXPECT_NE(loopback->flags & IFF_UP, 0u);
}

TEST(HexValue, EveryByte)
{
    // The counter is an int because a char could not reach 256 and end the loop. Where char is
    // signed, bytes from 128 up arrive as negative values and must still give -1.
    for (int c = 0; c < 256; ++c) {
        const char ch = char(c);
        int want = -1;
        if (c >= '0' && c <= '9')
            want = c - '0';
        else if (c >= 'a' && c <= 'f')
            want = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            want = c - 'A' + 10;
        EXPECT_EQ(utf::HexValue(ch), want) << c;
    }
}

TEST(Surrogates, BoundsAndPairs)
{
    // The rows stand on both sides of each boundary: high surrogates run from D800 to DBFF, low
    // ones from DC00 to DFFF.
    struct Case {
        char32_t c;
        bool high, low;
    } cases[] = {
        {0xD7FF, false, false}, {0xD800, true, false}, {0xDBFF, true, false},
        {0xDC00, false, true},  {0xDFFF, false, true}, {0xE000, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf::IsHighSurrogate(c.c), c.high) << std::hex << uint32_t(c.c);
        EXPECT_EQ(utf::IsLowSurrogate(c.c), c.low) << std::hex << uint32_t(c.c);
        EXPECT_EQ(utf::IsSurrogate(c.c), c.high || c.low) << std::hex << uint32_t(c.c);
    }
    // 0xD83D carries 0x3D and 0xDE00 carries 0x200: 0x3D shifted left by 10 is 0xF400, plus 0x200
    // plus 0x10000 gives 0x1F600. The next line does the same with the largest pair.
    EXPECT_EQ(utf::CombineSurrogates(0xD83D, 0xDE00), U'\U0001F600');
    EXPECT_EQ(utf::CombineSurrogates(0xDBFF, 0xDFFF), U'\U0010FFFF');
    // The one decoder and encoder agree with the pair.
    EXPECT_EQ(utf::Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
    std::string back;
    EXPECT_TRUE(utf::Utf16ToUtf8(u"\xD83D\xDE00", back, true));
    EXPECT_EQ(back, "\xF0\x9F\x98\x80");
    // A high surrogate with nothing after it has no code point, so this conversion must report
    // failure.
    EXPECT_FALSE(utf::Utf16ToUtf8(u"\xD83D", back, true));
}

TEST(Utf8, OneReplacementPerMaximalIllFormedSubsequence)
{
    const std::string R = "\xEF\xBF\xBD"; // U+FFFD
    // In the long row F1 80 80, E1 80 and C2 are each cut short by the byte after them and give
    // one replacement apiece; the stray 80 and BF bytes give one each. The literal is split
    // because a hex escape would otherwise swallow the letters b, c and d.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"\xC0\x80", R + R},                 // overlong
        {"\xED\xA0\x80", R + R + R},         // an encoded surrogate
        {"\xF4\x90\x80\x80", R + R + R + R}, // above U+10FFFF
        {"\xE2\x82", R},                     // cut short at the end
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},    // the euro sign
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf::SanitizeUtf8(c.in), c.out) << c.in;
        // Sanitizing leaves a string alone exactly when it is well formed, so both functions must
        // agree on every row.
        EXPECT_EQ(utf::FindInvalidUtf8(c.in) == std::string_view::npos, c.in == c.out) << c.in;
        EXPECT_EQ(utf::Utf16Length(c.in), utf::Utf8ToUtf16(c.in).size()) << c.in;
    }
    std::string out;
    // A surrogate and a value above U+10FFFF are not encodable and each become the replacement
    // character.
    utf::AppendUtf8(out, 0xD800);
    utf::AppendUtf8(out, 0x110000);
    utf::AppendUtf8(out, U'\U0001F600');
    EXPECT_EQ(out, R + R + "\xF0\x9F\x98\x80");
}

// The release function is a plain function pointer; it counts here.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
int gReleased = 0;
void CountRelease(int* p)
{
    ++gReleased;
    delete p;
}

TEST(CPtr, ReleasesOnceAndNeverNull)
{
    gReleased = 0;
    {
        // After the move only `moved` still owns the int. A release call for `held` or `empty`
        // would pass null, which delete ignores, but the counter would then exceed 1.
        CPtr<int, CountRelease> held(new int(7));
        CPtr<int, CountRelease> empty;
        CPtr<int, CountRelease> moved(std::move(held));
        EXPECT_EQ(*moved, 7);
    }
    EXPECT_EQ(gReleased, 1);
}

TEST(FileURL, OneBuilderRoundTrips)
{
    // Slashes stay as they are, a literal percent sign becomes %25, and the two UTF-8 bytes of the
    // accented letter are escaped separately.
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/usr/share/help/index.html", "file:///usr/share/help/index.html"},
        {"/tmp/a b/%.html", "file:///tmp/a%20b/%25.html"},
        {"/tmp/caf\xC3\xA9", "file:///tmp/caf%C3%A9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemfolders::FileURLFromPath(c.path), c.url);
        EXPECT_EQ(systemfolders::PathFromFileURL(c.url).value_or("?"), c.path);
    }
}

} // namespace

// Seconds since 1904 need more than 32 bits from February 2040 on.
TEST(SystemInfo, LocalSecondsSince1904GoOnPast2040)
{
    // With local time set to UTC the expected value needs no zone offset. The setting outlasts
    // this test within the process.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2041-01-01 00:00:00 UTC: 137 years of days since 1904.
    const int64_t when = 2240611200;
    // From 1904 to 1970 there are 66 years with 17 leap days, 24107 days or 2082844800 seconds.
    // The sum is 4323456000, above the 32-bit limit of 4294967295.
    EXPECT_EQ(systeminfo::LocalSecondsSince1904At(when), when + 2082844800);
    EXPECT_GT(systeminfo::LocalSecondsSince1904At(when), int64_t(UINT32_MAX));
    EXPECT_GT(systeminfo::LocalSecondsSince1904(), int64_t(3'800'000'000));
}

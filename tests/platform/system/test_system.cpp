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
        return i.address == htonl(INADDR_LOOPBACK);
    });
    ASSERT_NE(loopback, interfaces.end());
    EXPECT_FALSE(loopback->name.empty());
    EXPECT_NE(loopback->flags & IFF_LOOPBACK, 0u);
    EXPECT_NE(loopback->flags & IFF_UP, 0u);
}

TEST(HexValue, EveryByte)
{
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
        CPtr<int, CountRelease> held(new int(7));
        CPtr<int, CountRelease> empty;
        CPtr<int, CountRelease> moved(std::move(held));
        EXPECT_EQ(*moved, 7);
    }
    EXPECT_EQ(gReleased, 1);
}

TEST(FileURL, OneBuilderRoundTrips)
{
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

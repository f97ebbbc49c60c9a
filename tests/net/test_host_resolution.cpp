/*
 * Runs host name resolution against a responder thread on the loopback interface, so the queries
 * stay on this machine. A fixture test picks the responder's mode with start(), makes the call and
 * then stops the responder to compare the number of queries. The destination for multicast DNS is
 * shared by the whole process, so it is set for a test and reset after it. The first test checks
 * that override by itself.
 */
#include "net/host_resolution.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "net/dns_decode.h"
#include "net/mdns_destination.h"
#include "tests/net/loopback_responder.h"

namespace {

// Every test here sends its queries to a responder on 127.0.0.1.
class HostResolution : public ::testing::Test {
protected:
    // May be called again within a test: the new responder is built before the old one is
    // destroyed, and the destination then moves to the new port. A failed ASSERT leaves only this
    // helper, not the calling test.
    void start(LoopbackResponder::Mode mode)
    {
        responder_ = std::make_unique<LoopbackResponder>(mode);
        ASSERT_NE(responder_->port(), 0);
        ASSERT_EQ(SetMulticastDNSDestinationForTesting("127.0.0.1", responder_->port()), 0);
    }
    void TearDown() override
    {
        // Null if the test failed before it had a responder.
        if (responder_)
            responder_->stop();
        ResetMulticastDNSDestination();
    }
    // Stopping comes first because the thread may still have a query waiting; the count is exact
    // once the thread has been joined.
    int queriesAfterStop()
    {
        responder_->stop();
        return responder_->queries();
    }

    std::unique_ptr<LoopbackResponder> responder_;
};

// Does not use the fixture, so it has to reset the destination itself. Host names and port 0 are
// refused, and a refused call leaves no override behind.
TEST(MulticastDNSDestination, RefusesBadAddressesAndResets)
{
    EXPECT_EQ(SetMulticastDNSDestinationForTesting("localhost", 5353), -50);
    EXPECT_EQ(SetMulticastDNSDestinationForTesting("127.0.0.1", 0), -50);
    EXPECT_FALSE(GetMulticastDNSDestination().overridden);

    ASSERT_EQ(SetMulticastDNSDestinationForTesting("127.0.0.2", 6000), 0);
    MulticastDNSDestination d = GetMulticastDNSDestination();
    EXPECT_TRUE(d.overridden);
    EXPECT_EQ(d.port, 6000);
    EXPECT_EQ(d.address.s_addr, htonl(0x7F000002));

    ResetMulticastDNSDestination();
    d = GetMulticastDNSDestination();
    EXPECT_FALSE(d.overridden);
    EXPECT_EQ(d.port, kMulticastDNSPort);
    // The IPv4 multicast group of multicast DNS, as a number in host order before the conversion.
    EXPECT_EQ(d.address.s_addr, htonl(0xE00000FB));
}

// The responder would answer, so a query sent by mistake shows up both in the count and, for a
// service name, in a changed host. Returning 0 means that nothing was looked up.
TEST_F(HostResolution, LeavesOtherNamesAloneWithoutTraffic)
{
    start(LoopbackResponder::Mode::Answer);
    const std::string names[] = {
        "10.0.0.5", "printer.local.",
        "Ondak \xE4\xB8\x80._printer._tcp.local.",       // not ISO Latin-1
        std::string(300, 'a') + "._printer._tcp.local.", // over 255 bytes
    };
    for (const std::string& name : names) {
        std::string host = name;
        EXPECT_EQ(CheckForLocalHost(&host), 0) << name;
        EXPECT_EQ(host, name);
    }
    EXPECT_EQ(CheckForLocalHost(nullptr), -50);
    EXPECT_EQ(queriesAfterStop(), 0);
}

// The return value is the length of the answer, hence more than a bare header. In the second mode
// a datagram with another identifier and no records arrives first; accepting it would leave the
// host as it was, and a count of 1 shows that it causes no second query.
TEST_F(HostResolution, ReplacesServiceNameBySRVTarget)
{
    for (auto mode : {LoopbackResponder::Mode::Answer, LoopbackResponder::Mode::StrayThenAnswer}) {
        start(mode);
        std::string host = "Ondak C\xC3\xA9 500._printer._tcp.local."; // é goes out as one Latin-1 byte
        const int32_t length = CheckForLocalHost(&host);
        EXPECT_GT(length, static_cast<int32_t>(kDNSHeaderLength));
        EXPECT_EQ(host, "ondak-c500.local.");
        EXPECT_EQ(queriesAfterStop(), 1);
    }
}

// A positive result says that an answer came, not that the host was replaced.
TEST_F(HostResolution, AnswerWithoutRecordsLeavesHost)
{
    start(LoopbackResponder::Mode::NoRecords);
    std::string host = "Ondak._printer._tcp.local.";
    EXPECT_GT(CheckForLocalHost(&host), static_cast<int32_t>(kDNSHeaderLength));
    EXPECT_EQ(host, "Ondak._printer._tcp.local.");
}

// The one slow test: three silent rounds of one second.
TEST_F(HostResolution, SilentResponderTimesOutAfterThreeRounds)
{
    start(LoopbackResponder::Mode::Silent);
    std::string host = "Ondak._printer._tcp.local.";
    // Cleared so that ETIMEDOUT can only come from the call below.
    errno = 0;
    EXPECT_EQ(CheckForLocalHost(&host), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(host, "Ondak._printer._tcp.local.");
    // The silent responder still counts what it receives, which shows one query for each round.
    EXPECT_EQ(queriesAfterStop(), kMulticastDNSRounds);
}

// The responder gives an SRV record for the first query and an address record for the other type,
// so the address can be found only by asking again for the SRV target.
TEST_F(HostResolution, ResolvesServiceToIPv4WithOwnQueries)
{
    start(LoopbackResponder::Mode::Answer);
    std::string address = "unchanged";
    ASSERT_EQ(ResolveBonjourServiceIPv4("Ondak C500 (2.1)", "_printer._tcp", "local.", 10, &address), 0);
    EXPECT_EQ(address, "192.0.2.10");
    EXPECT_EQ(queriesAfterStop(), 2); // SRV, then the target's address
}

// An answer without records is a failure here, unlike in CheckForLocalHost, and the caller's
// string keeps its old value.
TEST_F(HostResolution, ServiceWithoutRecordsDoesNotResolve)
{
    start(LoopbackResponder::Mode::NoRecords);
    std::string address = "unchanged";
    EXPECT_EQ(ResolveBonjourServiceIPv4("Ondak", "_printer._tcp", "local.", 10, &address), kServiceResolutionFailed);
    EXPECT_EQ(address, "unchanged");
    EXPECT_EQ(ResolveBonjourServiceIPv4("Ondak", "_printer._tcp", "local.", 10, nullptr), -50);
}

} // namespace

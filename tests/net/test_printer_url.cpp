#include "net/printer_url.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/mdns_destination.h"
#include "platform/printing/print_session.h"
#include "platform/system/system_info.h"
#include "tests/net/loopback_responder.h"

namespace {

TEST(CopyHostNameFromURI, Table)
{
    // A user part, a port and the brackets round an IPv6 address do not count as host, and percent
    // escapes come out decoded. Text without a scheme and a URI with an empty host both give an
    // empty string.
    const struct {
        const char* uri;
        const char* host;
    } cases[] = {
        {"lpd://10.0.0.5/queue", "10.0.0.5"},
        {"ipp://user@printer.example:631/printers/x", "printer.example"},
        {"mdns://Ondak%20C500._printer._tcp.local./", "Ondak C500._printer._tcp.local."},
        {"socket://[fe80::1]:9100", "fe80::1"},
        {"usb://Ondak/C500?serial=1", "Ondak"},
        {"no scheme", ""},
        {"file:///dev/null", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyHostNameFromURI(c.uri), c.host) << c.uri;
}

TEST(CopyPrinterWebPageURLFromDeviceURI, FormsAddressWithoutNetwork)
{
    const std::string longQueue(1100, 'q');
    const struct {
        std::string uri;
        int32_t status;
        const char* url;
    } cases[] = {
        {"lpd://10.0.0.5/queue", 0, "https://10.0.0.5/queue"},
        {"lpd://papyrus/mdns-queue", 0, "https://papyrus/mdns-queue"}, // the scheme decides, not a substring
        {"pap://Zone/Ondak", kNoPrinterWebPage, ""},
        {"ipp://10.0.0.7:631/printers/c500", 0, "https://10.0.0.7"},
        {"socket://[fe80::1]:9100", 0, "https://[fe80::1]"},
        {"usb://Ondak/C500", kNoPrinterWebPage, ""},
        {"mdns://Ondak._ipp._tcp.local./", kNoPrinterWebPage, ""}, // mdns URIs name printer services only
        {"", kNoPrinterWebPage, ""},
        {"lpd://10.0.0.5/" + longQueue, kPrinterWebPageURLTooLong, ""},
    };
    for (const auto& c : cases) {
        // The preset text shows that a failing call does not write to the output.
        std::string url = "unchanged";
        EXPECT_EQ(CopyPrinterWebPageURLFromDeviceURI(c.uri, &url), c.status) << c.uri;
        EXPECT_EQ(url, c.status == 0 ? c.url : "unchanged") << c.uri;
    }
    EXPECT_EQ(CopyPrinterWebPageURLFromDeviceURI("lpd://10.0.0.5/q", nullptr), -50);
}

TEST(GetPrinterURL, DeviceURIOfCurrentPrinter)
{
    systeminfo::SetSystemVersion(systeminfo::SystemVersion{10, 5, 0});
    printing::PrintSession session;
    EXPECT_FALSE(GetPrinterURL(&session).has_value()); // no device URI
    EXPECT_FALSE(GetPrinterURL(nullptr).has_value());

    session.setCurrentPrinter({"C500", "/tmp/none.ppd", "lpd://10.0.0.5/queue", "Ondak C500"});
    EXPECT_EQ(GetPrinterURL(&session), std::optional<std::string>("lpd://10.0.0.5/queue"));
    std::string url;
    EXPECT_EQ(CopyPrinterWebPageURL(&session, &url), 0);
    EXPECT_EQ(url, "https://10.0.0.5/queue");

    // The same session gives no URI on 10.1.5. The version is set back before the check, so the
    // code that follows sees 10.5 again.
    systeminfo::SetSystemVersion(systeminfo::SystemVersion{10, 1, 5});
    const bool oldSystemHasURL = GetPrinterURL(&session).has_value();
    systeminfo::SetSystemVersion(systeminfo::SystemVersion{10, 5, 0});
    EXPECT_FALSE(oldSystemHasURL);

    url = "unchanged";
    EXPECT_EQ(CopyPrinterWebPageURL(nullptr, &url), kNoPrinterWebPage);
    EXPECT_EQ(url, "unchanged");
}

class PrinterWebPageOfService : public ::testing::Test {
protected:
    void start(LoopbackResponder::Mode mode)
    {
        responder_ = std::make_unique<LoopbackResponder>(mode);
        ASSERT_NE(responder_->port(), 0);
        ASSERT_EQ(SetMulticastDNSDestinationForTesting("127.0.0.1", responder_->port()), 0);
    }
    // The destination is reset even if start() failed halfway, so no later lookup goes to a port
    // nobody answers on.
    void TearDown() override
    {
        if (responder_)
            responder_->stop();
        ResetMulticastDNSDestination();
    }
    std::unique_ptr<LoopbackResponder> responder_;
};

TEST_F(PrinterWebPageOfService, ServiceURIsGiveTheResolvedAddress)
{
    start(LoopbackResponder::Mode::Answer);
    // The resolved address replaces the service name, and the ipp path is not carried over.
    for (const char* uri :
         {"mdns://Ondak%20C500._printer._tcp.local./", "dnssd://Ondak%20C500._ipp._tcp.local/?uuid=0d0a",
          "ipp://Ondak%20C500._ipp._tcp.local./printers/c500"}) {
        std::string url;
        EXPECT_EQ(CopyPrinterWebPageURLFromDeviceURI(uri, &url), 0) << uri;
        EXPECT_EQ(url, "https://192.0.2.10") << uri;
    }
}

TEST_F(PrinterWebPageOfService, UnresolvedServiceGivesNoAddress)
{
    start(LoopbackResponder::Mode::NoRecords);
    std::string url = "unchanged";
    EXPECT_EQ(CopyPrinterWebPageURLFromDeviceURI("mdns://Ondak._printer._tcp.local./", &url),
              kPrinterServiceUnresolved);
    EXPECT_EQ(url, "unchanged");
}

} // namespace

#pragma once

// The printer's device address and the address of its own web page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace printing {
class PrintSession;
}

constexpr int32_t kNoPrinterWebPage = -1;         // no device URI, or a printer without a web page
constexpr int32_t kPrinterServiceUnresolved = -2; // the Bonjour service did not resolve in time
constexpr int32_t kPrinterWebPageURLTooLong = -3; // the address would exceed 1023 bytes

constexpr int32_t kPrinterServiceTimeoutSeconds = 10;
constexpr size_t kPrinterWebPageURLMaxLength = 1023;

/// The device URI of `session`'s current printer (borrowed session, may be
/// null), or std::nullopt without a session or a device URI, or on a system
/// version below 10.2. The URI's host
/// name is logged and, when it is a Bonjour service name, looked up with
/// CheckForLocalHost; the URI itself is returned as it stands.
std::optional<std::string> GetPrinterURL(const printing::PrintSession* session);

/// The host of `uri` ("scheme://[user@]host[:port]/..."), percent-decoded and
/// without the brackets of an IPv6 literal; "" when the URI has none.
std::string CopyHostNameFromURI(std::string_view uri);

/// Forms the address of the printer's own web page from its device URI into
/// caller-owned `*url`:
///   lpd://host/queue           -> "https://host/queue"
///   mdns://Name._printer._tcp.local./, dnssd://Name._ipp._tcp.local/...,
///   or a network URI whose host is such a service name
///                              -> "https://" + the service's IPv4 address
///   ipp, ipps, http, https, socket URIs -> "https://" + host
/// pap and every other scheme have no web page (kNoPrinterWebPage). Resolving
/// a service waits at most kPrinterServiceTimeoutSeconds
/// (kPrinterServiceUnresolved). An address longer than 1023 bytes is refused
/// (kPrinterWebPageURLTooLong). Returns 0, one of those, or -50 for a null url;
/// `*url` is changed only on success.
int32_t CopyPrinterWebPageURLFromDeviceURI(std::string_view deviceURI, std::string* url);

/// CopyPrinterWebPageURLFromDeviceURI of GetPrinterURL(session); the web-links
/// dialog passes GetCurrentPrintSession(). Same results.
int32_t CopyPrinterWebPageURL(const printing::PrintSession* session, std::string* url);

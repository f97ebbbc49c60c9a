/*
 * Turns a printer's device URI into the https address of its web page. The scheme decides the
 * route: lpd keeps the rest of the URI, service names are resolved to an IPv4 address, other
 * network schemes use the bare host, and everything else has no page. The session entry points
 * fetch the URI from the current printer and then join the same path as callers that already have
 * a URI. Results are built in a local string and moved to the caller's once all checks have
 * passed.
 */
#include "net/printer_url.h"

#include <strings.h>

#include <cstdio>

#include "net/host_resolution.h"
#include "platform/printing/print_session.h"
#include "platform/system/system_info.h"
#include "platform/system/utf.h"
#include "plugin/ondak_types.h"

namespace {

constexpr std::string_view kServiceDomain = "local.";

std::string_view SchemeOf(std::string_view uri)
{
    const size_t colon = uri.find("://");
    return colon == std::string_view::npos ? std::string_view{} : uri.substr(0, colon);
}

bool SchemeIs(std::string_view scheme, const char* name)
{
    // The sizes are compared first because a string_view has no terminating zero; strncasecmp is
    // then bounded by a length that both sides share.
    return scheme.size() == std::char_traits<char>::length(name) &&
           strncasecmp(scheme.data(), name, scheme.size()) == 0;
}

std::string PercentDecode(std::string_view text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape is decoded only when both hex digits are present, so "%20" becomes 2 * 16 + 0
        // = 32, a space, while a trailing "%2" or a "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && utf::HexValue(text[i + 1]) >= 0 &&
            utf::HexValue(text[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(utf::HexValue(text[i + 1]) * 16 + utf::HexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

struct ServiceName {
    std::string instance;
    std::string type; // "_printer._tcp"
};

// Splits "Instance._type._tcp.local[.]" at its service type; false when the
// host is no service name in the local domain.
bool SplitServiceName(const std::string& host, ServiceName* service)
{
    std::string name = host;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    for (const char* protocol : {"._tcp.local", "._udp.local"}) {
        const std::string suffix(protocol);
        if (name.size() <= suffix.size() || strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) != 0)
            continue;
        const size_t protocolStart = name.size() - suffix.size();
        // The search starts one character before the protocol suffix so that it cannot find the
        // suffix's own "._", and runs backwards so that an instance name may contain "._" itself.
        // In "Lab._printer._tcp.local" protocolStart is 12 and typeStart is 3, which gives the
        // instance "Lab" and a type of 12 + 5 - 3 - 1 = 13 characters, "_printer._tcp".
        const size_t typeStart = name.rfind("._", protocolStart == 0 ? 0 : protocolStart - 1);
        if (typeStart == std::string::npos || typeStart == 0)
            return false;
        service->instance = name.substr(0, typeStart);
        service->type = name.substr(typeStart + 1, protocolStart + 5 - typeStart - 1);
        return true;
    }
    return false;
}

int32_t WebPageOfService(const std::string& host, std::string* address)
{
    ServiceName service;
    if (!SplitServiceName(host, &service))
        return kNoPrinterWebPage;
    std::string ip;
    // Any nonzero result, not just a timeout, is reported as unresolved.
    if (ResolveBonjourServiceIPv4(service.instance, service.type, kServiceDomain, kPrinterServiceTimeoutSeconds, &ip) !=
        0)
        return kPrinterServiceUnresolved;
    *address = "https://" + ip;
    return 0;
}

int32_t FormWebPageURL(std::string_view uri, std::string* address)
{
    const std::string_view scheme = SchemeOf(uri);
    if (scheme.empty())
        return kNoPrinterWebPage;
    const std::string host = CopyHostNameFromURI(uri);

    if (SchemeIs(scheme, "mdns")) {
        // The service of an mdns URI is always a printer service.
        ServiceName service;
        if (!SplitServiceName(host, &service) || strcasecmp(service.type.c_str(), "_printer._tcp") != 0)
            return kNoPrinterWebPage;
        return WebPageOfService(host, address);
    }
    if (SchemeIs(scheme, "pap"))
        return kNoPrinterWebPage;
    // The 3 skips "://". What follows is copied without decoding, so a user, port or queue path
    // stays in the address.
    if (SchemeIs(scheme, "lpd")) {
        *address = "https://" + std::string(uri.substr(scheme.size() + 3));
        return 0;
    }
    const bool networkScheme = SchemeIs(scheme, "ipp") || SchemeIs(scheme, "ipps") || SchemeIs(scheme, "http") ||
                               SchemeIs(scheme, "https") || SchemeIs(scheme, "socket");
    // Tested before the plain host case, which would otherwise put the service name itself into
    // the address. The substring test is only a first sieve: SplitServiceName still has to accept
    // the host, or there is no web page.
    if (SchemeIs(scheme, "dnssd") || (networkScheme && host.find("._tcp.local") != std::string::npos))
        return WebPageOfService(host, address);
    if (!networkScheme || host.empty())
        return kNoPrinterWebPage;
    *address = "https://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
    return 0;
}

} // namespace

std::string CopyHostNameFromURI(std::string_view uri)
{
    const size_t separator = uri.find("://");
    if (separator == std::string_view::npos)
        return {};
    std::string_view authority = uri.substr(separator + 3);
    // Cut off before looking for '@' and ':', since both may also occur in a path or query.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string{} : std::string(authority.substr(1, close - 1));
    }
    // Decoding comes last so that an encoded '@' or ':' is not mistaken for a separator.
    return PercentDecode(authority.substr(0, authority.find(':')));
}

std::optional<std::string> GetPrinterURL(const printing::PrintSession* session)
{
    if (session == nullptr)
        return std::nullopt;
    // Systems before 10.2 have no usable device URI; an unknown version is
    // taken as a newer one.
    const std::optional<systeminfo::SystemVersion> version = systeminfo::GetSystemVersion();
    if (version && (version->major < 10 || (version->major == 10 && version->minor < 2)))
        return std::nullopt;
    const std::string& uri = session->currentPrinter().deviceURI;
    if (uri.empty())
        return std::nullopt;
    // For a Bonjour host the lookup below can block for all the multicast rounds before the URI is
    // returned.
    std::string host = CopyHostNameFromURI(uri);
    if (!host.empty()) {
        std::fprintf(stderr, "printer host: %s\n", host.c_str());
        CheckForLocalHost(&host);
    }
    return uri;
}

int32_t CopyPrinterWebPageURLFromDeviceURI(std::string_view deviceURI, std::string* url)
{
    if (url == nullptr)
        return kParamErr;
    std::string address;
    const int32_t status = FormWebPageURL(deviceURI, &address);
    if (status != 0)
        return status;
    if (address.size() > kPrinterWebPageURLMaxLength)
        return kPrinterWebPageURLTooLong;
    *url = std::move(address);
    return 0;
}

int32_t CopyPrinterWebPageURL(const printing::PrintSession* session, std::string* url)
{
    // Checked before GetPrinterURL, so a call without a result string costs no log line and no DNS
    // lookup.
    if (url == nullptr)
        return kParamErr;
    const std::optional<std::string> uri = GetPrinterURL(session);
    if (!uri)
        return kNoPrinterWebPage;
    return CopyPrinterWebPageURLFromDeviceURI(*uri, url);
}

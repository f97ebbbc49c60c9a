/*
 * Keeps the one destination that multicast DNS queries of this process use. An override is stored
 * with a flag, and while the flag is off each get builds the default group address afresh. Both
 * globals are touched only under gDestinationLock, and callers receive a copy.
 */
#include "net/mdns_destination.h"

#include <arpa/inet.h>

#include <mutex>
#include <string>

#include "plugin/ondak_types.h"

namespace {

// Where multicast queries go holds for the whole process (tests point it at loopback).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gDestinationLock;
MulticastDNSDestination gDestination{};
bool gDestinationSet = false;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

MulticastDNSDestination DefaultDestination()
{
    MulticastDNSDestination destination{};
    inet_pton(AF_INET, kMulticastDNSGroup, &destination.address);
    destination.port = kMulticastDNSPort;
    destination.overridden = false;
    return destination;
}

} // namespace

int32_t SetMulticastDNSDestinationForTesting(std::string_view address, uint16_t port)
{
    in_addr parsed{};
    // inet_pton needs a terminating zero, which a string_view does not promise.
    const std::string text(address);
    if (port == 0 || inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return kParamErr;
    // Reached only with valid input, so a refused call leaves the earlier destination in force.
    std::lock_guard<std::mutex> lock(gDestinationLock);
    gDestination.address = parsed;
    gDestination.port = port;
    gDestination.overridden = true;
    gDestinationSet = true;
    return 0;
}

void ResetMulticastDNSDestination()
{
    std::lock_guard<std::mutex> lock(gDestinationLock);
    gDestinationSet = false;
}

MulticastDNSDestination GetMulticastDNSDestination()
{
    std::lock_guard<std::mutex> lock(gDestinationLock);
    return gDestinationSet ? gDestination : DefaultDestination();
}

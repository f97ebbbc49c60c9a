#pragma once

// Where multicast DNS queries go. Normally the multicast DNS group
// 224.0.0.251 port 5353; tests point it at a responder on loopback.

#include <cstdint>
#include <string_view>

#include <netinet/in.h>

constexpr const char* kMulticastDNSGroup = "224.0.0.251";
constexpr uint16_t kMulticastDNSPort = 5353;

struct MulticastDNSDestination {
    in_addr address; // network byte order
    uint16_t port;   // host byte order
    bool overridden; // set by SetMulticastDNSDestinationForTesting
};

/// Sends every later multicast DNS query to `address` (dotted IPv4) and
/// `port` (host byte order) instead of the multicast group, and keeps service
/// resolution off the system's own responder daemon, which would not use it.
/// Returns 0, or -50 for an address that is not dotted IPv4 or port 0.
int32_t SetMulticastDNSDestinationForTesting(std::string_view address, uint16_t port);

/// Returns to the multicast group 224.0.0.251 port 5353.
void ResetMulticastDNSDestination();

/// The current destination (a copy).
MulticastDNSDestination GetMulticastDNSDestination();

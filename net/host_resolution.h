#pragma once

// Host resolution for printers announced over multicast DNS: the SRV query
// for a Bonjour service name (CheckForLocalHost, mDNS_res_query) and the
// resolution of a service instance to its IPv4 address.

#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kMulticastDNSTimeToLive = 255;
constexpr int32_t kMulticastDNSRounds = 3;
constexpr int32_t kMulticastDNSRoundMilliseconds = 1000;

constexpr int32_t kServiceResolutionFailed = -1;

/// Runs a DNS query for `name` (zero-terminated, ISO Latin-1 bytes, borrowed)
/// of class `queryClass` and type `queryType`, writing the answer into the
/// caller's `answer` buffer of `answerLength` bytes. Names ending in the label
/// "local" go out as multicast DNS (three rounds of one second to the
/// destination of GetMulticastDNSDestination); other names go to the standard
/// resolver. Returns the answer length, or -1 with errno set (ETIMEDOUT after
/// three rounds without an answer), or the negative result of a failed wait.
int32_t mDNS_res_query(const char* name, int32_t queryClass, int32_t queryType, uint8_t* answer, int32_t answerLength);

/// When `*hostName` is a Bonjour service name (it contains "._tcp.local."),
/// queries its SRV record and replaces `*hostName` by the record's target host
/// name (with its trailing dot). In/out `hostName`, caller-owned; it is left
/// unchanged on every failure and when the answer holds no SRV target.
/// Returns 0 when there was nothing to do (not a service name, or not
/// representable in ISO Latin-1 within 255 bytes); otherwise the answer length
/// of the query, the (non-positive) failing result of the query, or the
/// failing decoder status. -50 for a null `hostName`.
int32_t CheckForLocalHost(std::string* hostName);

/// Resolves the service instance `instanceName` (UTF-8, unescaped) of type
/// `serviceType` (for example "_printer._tcp") in `domain` (for example
/// "local.") to the dotted IPv4 address of its first address, written to
/// caller-owned `*address`. Uses the system's multicast DNS daemon when it
/// answers, otherwise our own SRV and address queries; gives up after
/// `timeoutSeconds` (our own queries need three seconds each to give up).
/// Returns 0, kServiceResolutionFailed, or -50 for a missing argument.
int32_t ResolveBonjourServiceIPv4(std::string_view instanceName, std::string_view serviceType, std::string_view domain,
                                  int32_t timeoutSeconds, std::string* address);

/*
 * Finds the IPv4 address of a Bonjour service instance in one of two ways under a single deadline.
 * The Avahi daemon is asked first, through a private poll loop that runs until the resolver's
 * callback reports; when no daemon client can be created, or the destination is overridden, the
 * code sends its own SRV query. From that reply it takes the target host, looks for the host's
 * address in the same message and asks for the address separately if it is absent. The caller's
 * string is written only when an address has been found.
 */
#include <arpa/inet.h>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "net/dns_decode.h"
#include "net/host_resolution.h"
#include "net/mdns_destination.h"
#include "plugin/ondak_types.h"

namespace {

using Clock = std::chrono::steady_clock;

// Zero or negative once the deadline has passed, so callers compare it rather than treat it as a
// duration.
long MillisecondsLeft(Clock::time_point deadline)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// ---- the system's multicast DNS daemon --------------------------------------

enum class DaemonOutcome { Resolved, Failed, Unavailable };

struct SimplePollDeleter {
    void operator()(AvahiSimplePoll* poll) const { avahi_simple_poll_free(poll); }
};
struct ClientDeleter {
    void operator()(AvahiClient* client) const { avahi_client_free(client); }
};
struct ResolverDeleter {
    void operator()(AvahiServiceResolver* resolver) const { avahi_service_resolver_free(resolver); }
};

// Filled in by the resolver callback. When done is true and the address is empty, the lookup has
// ended without an IPv4 address.
struct DaemonAnswer {
    bool done = false;
    std::string address;
};

void OnClientState(AvahiClient*, AvahiClientState, void*) {}

void OnServiceResolved(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                       const char*, const char*, const char*, const AvahiAddress* address, uint16_t, AvahiStringList*,
                       AvahiLookupResultFlags, void* context)
{
    auto* answer = static_cast<DaemonAnswer*>(context);
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr && address->proto == AVAHI_PROTO_INET) {
        char text[AVAHI_ADDRESS_STR_MAX];
        if (avahi_address_snprint(text, sizeof text, address) != nullptr)
            answer->address = text;
    }
    // Set for every event, failures included, because the loop in ResolveWithDaemon waits on it;
    // without this a failed lookup would sit until the deadline.
    answer->done = true;
}

DaemonOutcome ResolveWithDaemon(const std::string& instance, const std::string& type, const std::string& domain,
                                Clock::time_point deadline, std::string* address)
{
    // The poll object, client and resolver each depend on the one before, and the smart pointers
    // release them in reverse order of declaration. Reordering the declarations would free an
    // object that is still in use.
    std::unique_ptr<AvahiSimplePoll, SimplePollDeleter> poll(avahi_simple_poll_new());
    if (!poll)
        return DaemonOutcome::Unavailable;
    int error = 0;
    // With no flags set, creating the client fails when the daemon is not running, and that is
    // what sends the caller on to its own queries.
    std::unique_ptr<AvahiClient, ClientDeleter> client(avahi_client_new(
        avahi_simple_poll_get(poll.get()), static_cast<AvahiClientFlags>(0), OnClientState, nullptr, &error));
    if (!client)
        return DaemonOutcome::Unavailable;

    // Declared before the resolver, which holds a pointer to it, so that it outlives the resolver
    // on every return path.
    DaemonAnswer answer;
    std::unique_ptr<AvahiServiceResolver, ResolverDeleter> resolver(avahi_service_resolver_new(
        client.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, instance.c_str(), type.c_str(), domain.c_str(),
        AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0), OnServiceResolved, &answer));
    // From here on the daemon is known to exist, so a refusal counts as Failed, which is final,
    // and not as Unavailable.
    if (!resolver) {
        std::fprintf(stderr, "service resolution: the daemon refused the lookup: %s\n",
                     avahi_strerror(avahi_client_errno(client.get())));
        return DaemonOutcome::Failed;
    }
    while (!answer.done) {
        const long left = MillisecondsLeft(deadline);
        // A nonzero result from the iteration means an error or a request to quit. A plain timeout
        // returns 0, and the next pass then leaves the loop because no time remains.
        if (left <= 0 || avahi_simple_poll_iterate(poll.get(), static_cast<int>(left)) != 0)
            break;
    }
    if (answer.address.empty())
        return DaemonOutcome::Failed;
    *address = answer.address;
    return DaemonOutcome::Resolved;
}

// ---- our own queries ---------------------------------------------------------

struct Record {
    char owner[kDecodedNameBufferSize];
    uint16_t type;
    size_t dataOffset;
    size_t dataLength;
};

// Reads the record at `*position`; false for a malformed one (this walk is
// strict: record data must lie inside the message).
bool ReadRecord(const uint8_t** position, const uint8_t* message, size_t length, Record* record)
{
    if (decode_name(position, message, length, record->owner, sizeof record->owner) != 0)
        return false;
    const size_t offset = static_cast<size_t>(*position - message);
    // After the owner name come type, class, a four-byte lifetime and the data length, 10 bytes in
    // all, with the length at offset 8. The unsigned subtraction relies on decode_name leaving the
    // position inside the message.
    if (length - offset < 10)
        return false;
    record->type = DNSReadUInt16(message, offset);
    record->dataLength = DNSReadUInt16(message, offset + 8);
    record->dataOffset = offset + 10;
    // Written as a subtraction that cannot wrap, since the 10 bytes are known to fit. In a 66-byte
    // message with the fixed part at offset 40, data starts at 50: a length of 16 is accepted and
    // 17 is refused.
    if (record->dataLength > length - record->dataOffset)
        return false;
    *position = message + record->dataOffset + record->dataLength;
    return true;
}

// Visits the records after the questions; `visit` returns true to stop.
template <class Visit>
void ForEachRecord(const uint8_t* message, size_t length, Visit visit)
{
    if (length <= kDNSHeaderLength)
        return;
    const uint8_t* position = message + kDNSHeaderLength;
    const uint16_t questions = DNSReadUInt16(message, 4);
    for (uint16_t i = 0; i < questions; ++i)
        if (skip_question(&position, message, length) != 0)
            return;
    // Adds the answer, authority and additional counts, because addresses often come as additional
    // records. The counts are merely what the sender claims, so the loop also stops at the end of
    // the message.
    const size_t records = size_t{DNSReadUInt16(message, 6)} + DNSReadUInt16(message, 8) + DNSReadUInt16(message, 10);
    for (size_t i = 0; i < records && position < message + length; ++i) {
        Record record;
        if (!ReadRecord(&position, message, length, &record))
            return;
        // Answer records come first, so an index below the answer count identifies them.
        if (visit(record, i < DNSReadUInt16(message, 6)))
            return;
    }
}

// Searches every section for an IPv4 record owned by the host, ignoring case, and leaves the
// caller's string alone when there is none. The four data bytes are already in the network order
// that inet_ntop expects.
bool FindAddress(const uint8_t* message, size_t length, const char* host, std::string* address)
{
    bool found = false;
    ForEachRecord(message, length, [&](const Record& record, bool) {
        if (record.type != kDNSTypeA || record.dataLength != 4 || !DNSNamesEqualIgnoringCase(record.owner, host))
            return false;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, message + record.dataOffset, text, sizeof text) == nullptr)
            return false;
        *address = text;
        found = true;
        return true;
    });
    return found;
}

// Escapes the characters that the textual name form gives a meaning.
std::string EscapeLabel(std::string_view label)
{
    // An instance called "Room 2.1" becomes "Room 2\.1", which keeps it one label; unescaped, the
    // dot would split it in two.
    std::string escaped;
    for (char c : label) {
        if (c == '.' || c == '\\')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

bool ResolveWithOwnQueries(const std::string& instance, const std::string& type, const std::string& domain,
                           Clock::time_point deadline, std::string* address)
{
    // A query cannot be cut short once started, so it is begun only if its full 3 * 1000 = 3000 ms
    // still fit. With a timeout of 2 seconds nothing is sent at all.
    const long queryMilliseconds = long{kMulticastDNSRounds} * kMulticastDNSRoundMilliseconds;
    std::string serviceName = EscapeLabel(instance) + "." + type;
    if (serviceName.back() != '.')
        serviceName += ".";
    serviceName += domain;
    if (serviceName.size() >= kServiceNameBufferSize || MillisecondsLeft(deadline) < queryMilliseconds)
        return false;

    uint8_t answer[kDNSAnswerBufferSize];
    int32_t length = mDNS_res_query(serviceName.c_str(), kDNSClassInternet, kDNSTypeSRV, answer, sizeof answer);
    if (length <= static_cast<int32_t>(kDNSHeaderLength))
        return false;

    char wanted[kDecodedNameBufferSize];
    {
        // Takes the name that directly follows the header: the echoed question, or the owner of
        // the first record when there is no question. Having passed through the same decoder as
        // the record owners, it can be compared with them, unlike the escaped serviceName.
        const uint8_t* position = answer + kDNSHeaderLength;
        if (decode_name(&position, answer, static_cast<size_t>(length), wanted, sizeof wanted) != 0)
            return false;
    }
    char host[kDecodedNameBufferSize] = "";
    ForEachRecord(answer, static_cast<size_t>(length), [&](const Record& record, bool isAnswer) {
        // SRV data starts with priority, weight and port, two bytes each, so the target begins at
        // offset 6 and anything not longer than that has no target.
        if (!isAnswer || record.type != kDNSTypeSRV || record.dataLength <= 6 ||
            !DNSNamesEqualIgnoringCase(record.owner, wanted))
            return false;
        const uint8_t* target = answer + record.dataOffset + 6;
        return decode_name(&target, answer, static_cast<size_t>(length), host, sizeof host) == 0 && host[0] != '\0';
    });
    if (host[0] == '\0')
        return false;
    // Responders usually send the address along with the SRV record.
    if (FindAddress(answer, static_cast<size_t>(length), host, address))
        return true;

    // If a 4-second timeout has 2000 ms left after the first query, that is below 3000 and the
    // address query is not started.
    if (MillisecondsLeft(deadline) < queryMilliseconds)
        return false;
    // Reusing the answer buffer is possible because host is a separate decoded copy and not a
    // pointer into the first reply.
    length = mDNS_res_query(host, kDNSClassInternet, kDNSTypeA, answer, sizeof answer);
    if (length <= static_cast<int32_t>(kDNSHeaderLength))
        return false;
    return FindAddress(answer, static_cast<size_t>(length), host, address);
}

} // namespace

int32_t ResolveBonjourServiceIPv4(std::string_view instanceName, std::string_view serviceType, std::string_view domain,
                                  int32_t timeoutSeconds, std::string* address)
{
    if (address == nullptr || instanceName.empty() || serviceType.empty() || domain.empty() || timeoutSeconds <= 0)
        return kParamErr;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    // Owned copies are needed because Avahi takes C strings and a string_view need not end in a
    // zero.
    const std::string instance(instanceName), type(serviceType), zone(domain);

    // The daemon would not honour a test destination, so it is only asked
    // when queries go to the real multicast group.
    if (!GetMulticastDNSDestination().overridden) {
        // Only Unavailable falls through to the queries below. They share the same deadline, so
        // time already spent on the daemon is not granted again.
        switch (ResolveWithDaemon(instance, type, zone, deadline, address)) {
        case DaemonOutcome::Resolved:
            return 0;
        case DaemonOutcome::Failed:
            return kServiceResolutionFailed;
        case DaemonOutcome::Unavailable:
            break;
        }
    }
    return ResolveWithOwnQueries(instance, type, zone, deadline, address) ? 0 : kServiceResolutionFailed;
}

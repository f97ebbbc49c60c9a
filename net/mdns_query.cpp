/*
 * Runs DNS queries, sending names under "local" by multicast and handing others to the standard
 * resolver. The multicast path builds one packet, sends it once per round on the suitable
 * interfaces and polls until a datagram matches it or the rounds run out. CheckForLocalHost builds
 * on this: it converts the UTF-8 name to Latin-1, asks for the SRV record, steps over the
 * questions in the reply and takes the target host from the answer. A query blocks the calling
 * thread and leaves no state behind.
 */
#include "net/host_resolution.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <resolv.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "net/dns_decode.h"
#include "net/mdns_destination.h"
#include "platform/system/system_info.h"
#include "plugin/ondak_types.h"

namespace {

// glibc's resolver sends unicast DNS only; it never answers ".local" names by
// multicast itself, so those queries are ours to send.
constexpr bool kResolverHandlesMulticastNames = false;

// Owns a private resolver state for one query. Copying is disabled because two copies would close
// the same state, and res_nclose runs only after a successful res_ninit.
class ResolverState {
public:
    ResolverState()
    {
        std::memset(&state_, 0, sizeof state_);
        ok_ = res_ninit(&state_) == 0;
    }
    ~ResolverState()
    {
        if (ok_)
            res_nclose(&state_);
    }
    ResolverState(const ResolverState&) = delete;
    ResolverState& operator=(const ResolverState&) = delete;
    bool ok() const { return ok_; }
    res_state get() { return &state_; }

private:
    struct __res_state state_;
    bool ok_ = false;
};

// Closes the descriptor on every return path of a query. A negative descriptor is accepted, so the
// result of socket() can be wrapped first and tested afterwards.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// True when the last label of `name`, ignoring one final dot, is "local".
bool IsMulticastName(const char* name)
{
    size_t length = std::strlen(name);
    // A bare "local" without a dot goes to the standard resolver, although its single label would
    // pass the test below.
    if (std::strchr(name, '.') == nullptr)
        return false;
    if (length > 0 && name[length - 1] == '.')
        --length;
    // For "printer.local." the length drops from 14 to 13, start walks back from 13 to 8, just
    // after the dot, and 13 - 8 = 5 characters are compared with "local".
    size_t start = length;
    while (start > 0 && name[start - 1] != '.')
        --start;
    return length - start == 5 && strncasecmp(name + start, "local", 5) == 0;
}

// Sends the packet once on each interface that is up, can multicast and is not point-to-point; the
// first failure ends the round with false. When no interface qualifies the result is still true,
// and the caller waits out the round.
bool SendQuery(int fd, const uint8_t* query, size_t queryLength, const MulticastDNSDestination& destination,
               const std::vector<systeminfo::IPv4Interface>& interfaces)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = destination.address;
    to.sin_port = htons(destination.port);

    auto sendOnce = [&] {
        return sendto(fd, query, queryLength, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(queryLength);
    };

    // Interface selection only means something for a multicast group; a
    // unicast destination (a test responder) gets the query once.
    if (!IN_MULTICAST(ntohl(destination.address.s_addr)))
        return sendOnce();

    for (const systeminfo::IPv4Interface& entry : interfaces) {
        const unsigned flags = entry.flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_MULTICAST) == 0 || (flags & IFF_POINTOPOINT) != 0)
            continue;
        // The address goes into s_addr without conversion, so it must already be in network byte
        // order. The option stays in force on the socket, which is why it is set again before each
        // send.
        in_addr local{};
        local.s_addr = entry.address;
        if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) != 0)
            return false;
        if (!sendOnce())
            return false;
    }
    return true;
}

// `*timedOut` tells the caller to report ETIMEDOUT once the socket and the
// lists are released (their release may touch errno).
int32_t MulticastQuery(const char* name, int32_t queryClass, int32_t queryType, uint8_t* answer, int32_t answerLength,
                       bool* timedOut)
{
    ResolverState resolver;
    if (!resolver.ok())
        return -1;
    uint8_t query[kDNSQueryBufferSize];
    // This one packet is sent in every round and is also what replies are compared with, so a
    // reply to the first round that arrives during the second can still be accepted.
    const int queryLength =
        res_nmkquery(resolver.get(), ns_o_query, name, queryClass, queryType, nullptr, 0, nullptr, query, sizeof query);
    if (queryLength <= 0)
        return -1;

    Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return -1;
    const std::vector<systeminfo::IPv4Interface> interfaces = systeminfo::IPv4Interfaces();
    const int ttl = kMulticastDNSTimeToLive;
    if (setsockopt(socket.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
        return -1;

    const MulticastDNSDestination destination = GetMulticastDNSDestination();
    using Clock = std::chrono::steady_clock;
    for (int32_t round = 0; round < kMulticastDNSRounds; ++round) {
        if (!SendQuery(socket.get(), query, static_cast<size_t>(queryLength), destination, interfaces))
            return -1;
        // One second per round in all, so a stream of unrelated datagrams
        // cannot hold the caller.
        const auto deadline = Clock::now() + std::chrono::milliseconds(kMulticastDNSRoundMilliseconds);
        for (;;) {
            // Recomputed after each unrelated datagram or interrupted poll, so neither extends the
            // round. The cast drops fractions: 0.6 ms left counts as 0 and ends the round.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            pollfd waiter{socket.get(), POLLIN, 0};
            const int ready = poll(&waiter, 1, static_cast<int>(left.count()));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return ready;
            }
            if (ready == 0)
                break;
            // The caller's buffer is also the receive buffer, so after a failed query it may hold
            // an unrelated datagram. Its contents mean something only with a positive result.
            const ssize_t received = recv(socket.get(), answer, static_cast<size_t>(answerLength), 0);
            if (received <= 0)
                return -1;
            if (DNSAnswerMatchesQuery(query, static_cast<size_t>(queryLength), answer, static_cast<size_t>(received)))
                return static_cast<int32_t>(received);
        }
    }
    *timedOut = true;
    return -1;
}

// UTF-8 to ISO Latin-1, false for a code point above U+00FF or bad UTF-8.
bool ConvertToLatin1(const std::string& utf8, std::string* latin1)
{
    latin1->clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            latin1->push_back(static_cast<char>(lead));
            i += 1;
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // The lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For C3 A9 the lead gives 3
            // << 6 = C0, the second byte gives 29, and together they make the single byte E9.
            latin1->push_back(static_cast<char>(((lead & 0x03) << 6) | (utf8[i + 1] & 0x3F)));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t mDNS_res_query(const char* name, int32_t queryClass, int32_t queryType, uint8_t* answer, int32_t answerLength)
{
    if (name == nullptr || answer == nullptr || answerLength <= 0) {
        errno = EINVAL;
        return -1;
    }
    if (kResolverHandlesMulticastNames || !IsMulticastName(name)) {
        ResolverState resolver;
        if (!resolver.ok())
            return -1;
        return res_nquery(resolver.get(), name, queryClass, queryType, answer, answerLength);
    }
    bool timedOut = false;
    const int32_t result = MulticastQuery(name, queryClass, queryType, answer, answerLength, &timedOut);
    if (timedOut)
        errno = ETIMEDOUT;
    return result;
}

int32_t CheckForLocalHost(std::string* hostName)
{
    if (hostName == nullptr)
        return kParamErr;
    if (hostName->find("._tcp.local.") == std::string::npos)
        return 0;
    std::string name;
    // The query takes a C string, so an embedded zero byte would silently cut the name short and
    // ask for a different one.
    if (!ConvertToLatin1(*hostName, &name) || name.size() >= kServiceNameBufferSize ||
        name.find('\0') != std::string::npos)
        return 0;

    uint8_t answer[kDNSAnswerBufferSize];
    const int32_t length = mDNS_res_query(name.c_str(), kDNSClassInternet, kDNSTypeSRV, answer, sizeof answer);
    // Covers the negative failures as well as a message with nothing after its header, so the
    // reads at offsets 4 and 6 below stay inside the received data.
    if (length <= static_cast<int32_t>(kDNSHeaderLength))
        return length;

    const size_t messageLength = static_cast<size_t>(length);
    const uint8_t* position = answer + kDNSHeaderLength;
    // Offset 4 holds the question count and offset 6 the answer count. The questions have to be
    // skipped first, because the first answer record starts where they end.
    const uint16_t questions = DNSReadUInt16(answer, 4);
    for (uint16_t i = 0; i < questions; ++i) {
        const int32_t status = skip_question(&position, answer, messageLength);
        if (status != 0)
            return status;
    }
    if (DNSReadUInt16(answer, 6) == 0)
        return length;

    char target[kDecodedNameBufferSize];
    uint16_t port = 0;
    const int32_t status = decode_srv(&position, answer, messageLength, target, sizeof target, &port);
    if (status != 0)
        return status;
    if (target[0] == '\0')
        return length;
    for (const char* c = target; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x21 || byte > 0x7E)
            return length; // not a printable ASCII host name
    }
    *hostName = target;
    return length;
}

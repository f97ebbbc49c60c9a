#pragma once

// A multicast DNS responder stand-in on 127.0.0.1 for the tests: a thread
// that answers each query as its mode says and counts the queries it got.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class LoopbackResponder {
public:
    enum class Mode {
        Answer,          // SRV -> "ondak-c500.local." port 631; A -> 192.0.2.10
        StrayThenAnswer, // first an unrelated datagram, then the answer
        NoRecords,       // the question echoed, no answer records
        Silent,          // never answers
    };

    explicit LoopbackResponder(Mode mode) : mode_(mode)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~LoopbackResponder()
    {
        stop();
        if (fd_ >= 0)
            close(fd_);
    }

    LoopbackResponder(const LoopbackResponder&) = delete;
    LoopbackResponder& operator=(const LoopbackResponder&) = delete;

    /// 0 when the socket could not be set up.
    uint16_t port() const { return port_; }

    /// Ends the thread after it has handled every query already sent.
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    /// Queries handled so far; exact once stop() returned.
    int queries() const { return queries_; }

private:
    void run()
    {
        for (;;) {
            pollfd waiter{fd_, POLLIN, 0};
            const int ready = poll(&waiter, 1, 20);
            if (ready == 0 && stopping_)
                return;
            if (ready <= 0)
                continue;
            uint8_t query[1500];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length =
                recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (length <= 12)
                continue;
            ++queries_;
            answer(std::vector<uint8_t>(query, query + length), from);
        }
    }

    void send(const std::vector<uint8_t>& message, const sockaddr_in& to)
    {
        sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    static void put16(std::vector<uint8_t>& m, uint16_t v)
    {
        m.push_back(static_cast<uint8_t>(v >> 8));
        m.push_back(static_cast<uint8_t>(v));
    }

    void answer(const std::vector<uint8_t>& query, const sockaddr_in& from)
    {
        if (mode_ == Mode::Silent)
            return;
        // Queries carry one question and nothing after it.
        const std::vector<uint8_t> question(query.begin() + 12, query.end());
        const uint16_t type =
            static_cast<uint16_t>((question[question.size() - 4] << 8) | question[question.size() - 3]);

        std::vector<uint8_t> reply = {query[0], query[1], 0x84, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
        reply.insert(reply.end(), question.begin(), question.end());
        if (mode_ != Mode::NoRecords) {
            reply[7] = 1;
            reply.insert(reply.end(), {0xC0, 0x0C});
            put16(reply, type);
            put16(reply, 0x8001);
            reply.insert(reply.end(), {0, 0, 0, 120});
            if (type == 33) {
                const std::string host = "ondak-c500";
                put16(reply, static_cast<uint16_t>(6 + 1 + host.size() + 7));
                reply.insert(reply.end(), {0, 0, 0, 0});
                put16(reply, 631);
                reply.push_back(static_cast<uint8_t>(host.size()));
                reply.insert(reply.end(), host.begin(), host.end());
                reply.insert(reply.end(), {5, 'l', 'o', 'c', 'a', 'l', 0});
            } else {
                put16(reply, 4);
                reply.insert(reply.end(), {192, 0, 2, 10});
            }
        }
        if (mode_ == Mode::StrayThenAnswer) {
            std::vector<uint8_t> stray = reply;
            stray[0] ^= 0xFF; // someone else's identifier, and no records:
            stray[7] = 0;     // taking it for the answer leaves the host unchanged
            send(stray, from);
        }
        send(reply, from);
    }

    Mode mode_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> queries_{0};
    std::thread thread_;
};

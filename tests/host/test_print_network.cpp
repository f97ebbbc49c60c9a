// --print against printers that misbehave on the network: each one is a
// small server on 127.0.0.1 inside the test. Every way of stalling ends the
// run within the deadlines given, with a message naming what failed, and
// never as a success.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

const std::string kPPD = std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd";

// A printer on 127.0.0.1 that misbehaves as `mode` says.
class BadPrinter {
public:
    enum class Mode {
        Silent,      // takes the connection and the request, answers nothing
        FewBytes,    // answers the start of a status line, then nothing
        Trickle,     // answers a header line every tenth of a second, for ever
        CloseAtOnce, // closes the connection without an answer
        NoJobAnswer, // answers Get-Printer-Attributes, never Print-Job
        FullBacklog, // never accepts: the queue of connections is full
    };

    explicit BadPrinter(Mode mode) : mode_(mode)
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size) != 0 ||
            listen(listener_, mode == Mode::FullBacklog ? 0 : 8) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        if (pipe2(stop_, O_CLOEXEC) != 0)
            return;
        if (mode == Mode::FullBacklog) {
            // Connections nobody accepts fill the queue; later SYNs are dropped.
            for (int i = 0; i < 4; ++i) {
                const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                // Non-blocking: the answer is EINPROGRESS at best; the SYN is what counts.
                (void)connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                fillers_.push_back(c);
            }
            return;
        }
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~BadPrinter()
    {
        if (stop_[1] >= 0)
            close(stop_[1]); // every loop sees the end of the pipe
        if (acceptor_.joinable())
            acceptor_.join();
        for (std::thread& t : handlers_)
            t.join();
        for (int fd : fillers_)
            close(fd);
        if (stop_[0] >= 0)
            close(stop_[0]);
        if (listener_ >= 0)
            close(listener_);
    }

    int port() const { return port_; }

private:
    // Waits for `fd` to be readable, or for the test to end (false), or for
    // `timeoutMs` (true, nothing to read).
    bool WaitReadable(int fd, int timeoutMs, bool* readable)
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        const int n = poll(fds, 2, timeoutMs);
        if (n > 0 && fds[1].revents)
            return false;
        *readable = n > 0 && fds[0].revents;
        return true;
    }

    void acceptLoop()
    {
        for (int connection = 0;; ++connection) {
            bool readable = false;
            if (!WaitReadable(listener_, -1, &readable))
                return;
            const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            handlers_.emplace_back([this, c, connection] {
                handle(c, connection);
                close(c);
            });
        }
    }

    // Reads one request's header and, when it says so, its body.
    bool ReadRequest(int c, std::string* request)
    {
        std::string data;
        char buf[65536];
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos) {
            bool readable = false;
            if (!WaitReadable(c, -1, &readable))
                return false;
            const ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0)
                return false;
            data.append(buf, size_t(n));
        }
        const std::string header = data.substr(0, end);
        if (header.find("100-continue") != std::string::npos) {
            const char* go = "HTTP/1.1 100 Continue\r\n\r\n";
            if (::send(c, go, strlen(go), MSG_NOSIGNAL) < 0)
                return false;
        }
        size_t length = 0;
        const size_t at = header.find("Content-Length: ");
        if (at != std::string::npos)
            length = size_t(atol(header.c_str() + at + 16));
        while (data.size() < end + 4 + length) {
            bool readable = false;
            if (!WaitReadable(c, -1, &readable))
                return false;
            const ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0)
                return false;
            data.append(buf, size_t(n));
        }
        *request = data.substr(end + 4);
        return true;
    }

    void handle(int c, int connection)
    {
        std::string body;
        if (!ReadRequest(c, &body) && mode_ != Mode::Silent)
            return;
        auto send = [c](const std::string& text) {
            return ::send(c, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
        };
        switch (mode_) {
        case Mode::CloseAtOnce:
            return;
        case Mode::FewBytes:
            send("HTTP/1.1 200");
            break;
        case Mode::Trickle:
            for (bool readable = false; WaitReadable(c, 100, &readable);)
                if (!send("X-Wait: a little longer\r\n"))
                    return;
            return;
        case Mode::NoJobAnswer:
            if (connection == 0 && body.size() >= 8) {
                // A valid, empty answer: version 2.0, successful-ok, the
                // request's id, end of attributes.
                std::string answer = {'\x02', '\x00', '\x00', '\x00'};
                answer += body.substr(4, 4);
                answer += '\x03';
                send("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                     std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
                return;
            }
            break;
        default:
            break;
        }
        // Stalls: holds the connection open, reading whatever comes, until
        // the client goes or the test ends.
        char buf[65536];
        for (bool readable = false; WaitReadable(c, -1, &readable);)
            if (read(c, buf, sizeof buf) <= 0)
                return;
    }

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::thread acceptor_;
    std::vector<std::thread> handlers_;
    std::vector<int> fillers_;
};

struct HostRun {
    int exit = -1;
    std::string err;
};

// The host on the example PPD (or, with `cupsServer`, on that CUPS server's
// queues) with `args`.
HostRun RunHost(const TempFolder& dir, const std::vector<std::string>& args, const std::string& cupsServer = "")
{
    std::vector<std::string> argv = {ONDAK_HOST_BINARY};
    if (cupsServer.empty()) {
        argv.push_back("--ppd");
        argv.push_back(kPPD);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ProgramOptions options;
    if (!cupsServer.empty())
        options.extraEnv.push_back("CUPS_SERVER=" + cupsServer);
    const testsupport::ProgramRun run = testsupport::RunProgram(dir.path(), argv, options);
    return {run.exit, run.err};
}

TEST(PrintNetwork, EveryStallEndsWithinItsDeadlineAndNamesWhatFailed)
{
    struct Case {
        const char* what;
        BadPrinter::Mode mode;
        const char* says; // after "the printer at 127.0.0.1:PORT " (empty: none of it)
        const char* reason;
    };
    const Case cases[] = {
        {"accepts and never answers", BadPrinter::Mode::Silent,
         "did not answer the Get-Printer-Attributes request within 1 s", ""},
        {"sends a few bytes, then stalls", BadPrinter::Mode::FewBytes,
         "did not answer the Get-Printer-Attributes request within 1 s", ""},
        {"trickles bytes for ever", BadPrinter::Mode::Trickle,
         "did not finish the Get-Printer-Attributes request within 3 s", ""},
        {"answers the question, never the job", BadPrinter::Mode::NoJobAnswer,
         "did not answer the Print-Job request within 1 s", ""},
        {"never accepts the connection", BadPrinter::Mode::FullBacklog, "did not accept a connection within 1 s", ""},
        {"closes without an answer", BadPrinter::Mode::CloseAtOnce, "", "the connection ended without an answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BadPrinter printer(c.mode);
        ASSERT_NE(0, printer.port());
        TempFolder dir;
        ASSERT_TRUE(dir.ok());
        const std::string document = dir.write("doc.pdf", "%PDF-1.4\n%%EOF\n");
        const std::string uri = "ipp://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
        const HostRun r = RunHost(dir, {"--device-uri", uri, "--batch", "--ticket-out", dir.file("t.plist"), "--print",
                                        document, "--print-timeout", "1", "--print-deadline", "3"});
        EXPECT_EQ(1, r.exit) << r.err;
        if (*c.says) {
            const std::string expected =
                "the printer at 127.0.0.1:" + std::to_string(printer.port()) + " " + c.says + "; nothing was printed\n";
            EXPECT_NE(std::string::npos, r.err.find(expected)) << r.err;
        }
        if (*c.reason) {
            EXPECT_NE(std::string::npos, r.err.find(c.reason)) << r.err;
        }
        EXPECT_EQ(std::string::npos, r.err.find("Success")) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find(" sent to ")) << r.err;
    }
}

TEST(PrintNetwork, AScriptThatPrintsIsNotToldTheJobWasPrintedWhenItWasNot)
{
    BadPrinter printer(BadPrinter::Mode::CloseAtOnce);
    ASSERT_NE(0, printer.port());
    TempFolder dir;
    ASSERT_TRUE(dir.ok());
    const std::string document = dir.write("doc.pdf", "%PDF-1.4\n%%EOF\n");
    const std::string script = dir.write("print.script", "print\ncheck-printed\n");
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
    const HostRun r = RunHost(dir, {"--device-uri", uri, "--script", script, "--ticket-out", dir.file("t.plist"),
                                    "--print", document, "--print-timeout", "1"});
    EXPECT_EQ(1, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("nothing was printed")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("the job was printed")) << r.err;
}

TEST(PrintNetwork, ACupsServerThatCannotBeReachedIsNamedAsSuch)
{
    // A port of 127.0.0.1 that is bound but not listening refuses every
    // connection.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size));
    const std::string server = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    TempFolder dir;
    ASSERT_TRUE(dir.ok());
    const HostRun r = RunHost(dir, {"--printer", "office", "--batch"}, server);
    close(fd);
    EXPECT_EQ(1, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("CUPS at " + server + " cannot be reached to find printer office"))
        << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("no CUPS printer named")) << r.err;
}

} // namespace

#pragma once

// Deadlines for the host's network operations with a printer or CUPS: a
// connection, every wait for the other side's bytes (reading an answer or
// writing a request it does not take), and each request in all have one,
// and every operation can be cancelled. An operation runs on a thread of its
// own while the calling thread waits, in a progress window when there is one;
// a watchdog shuts the connection down when a deadline passes, so a printer
// that stalls, or trickles a byte now and then, never holds the host.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

typedef struct _http_s http_t;

namespace host {

struct NetworkDeadlines {
    double connectSeconds = 30;  ///< to open a connection
    double waitSeconds = 30;     ///< the longest silence while a request is sent or answered
    double requestSeconds = 600; ///< one request in all, the document it carries included
};

/// How a caller waits for a network operation: a progress window with a
/// Cancel button, say. Null (see NetworkOptions) blocks the calling thread.
class NetworkWaiter {
public:
    virtual ~NetworkWaiter() = default;
    /// Runs on the calling thread until `finished()` is true, showing `what`;
    /// ended() says when to look again. May call `cancel` (on the calling
    /// thread) to stop the operation; it then ends soon after.
    virtual void wait(const std::string& what, const std::function<void()>& cancel,
                      const std::function<bool()>& finished) = 0;
    /// Called once, from the operation's thread, after the operation ended
    /// (`finished()` is true by then).
    virtual void ended() = 0;
};

struct NetworkOptions {
    NetworkDeadlines deadlines;
    NetworkWaiter* waiter = nullptr; ///< borrowed
};

/// What a network operation uses on its own thread: connections under the
/// deadlines, and why the operation was stopped.
class NetworkOperation {
public:
    explicit NetworkOperation(const NetworkDeadlines& deadlines) : deadlines_(deadlines) {}
    NetworkOperation(const NetworkOperation&) = delete;
    NetworkOperation& operator=(const NetworkOperation&) = delete;

    /// Opens a connection (httpConnect2) within the connect deadline, and
    /// puts it under the wait deadline. Null with `error` naming `who`
    /// ("the printer at HOST:PORT") and what failed. The caller closes it
    /// with close().
    http_t* connect(const std::string& host, int port, bool encrypted, const std::string& who, std::string* error);
    /// Closes a connection connect() opened (null: nothing).
    void close(http_t* http);
    /// A request named `name` ("Print-Job") begins on the connection: its
    /// whole-request deadline starts now.
    void beginRequest(const std::string& name);
    /// The request ended; no deadline runs until the next one.
    void endRequest();
    /// Whether a deadline or a cancel stopped the operation.
    bool stopped() const { return stop_.load() != Stop::None; }
    /// What failed, for a message: "`who` did not answer the Print-Job
    /// request within 30 s", "... was cancelled", and so on; `otherwise`
    /// when nothing stopped the operation.
    std::string failure(const std::string& who, const std::string& otherwise) const;

    // ---- for RunNetworkOperation -------------------------------------------
    /// Checks the deadlines and the cancel; stops the operation (shutting its
    /// connection down) when one passed. Called on the watchdog's thread.
    void check(std::chrono::steady_clock::time_point now);
    void requestCancel() { cancelRequested_ = true; }

private:
    enum class Stop { None, Silence, Deadline, Cancelled };
    static int TimeoutCallback(http_t* http, void* self);
    void stopWith(Stop why);

    NetworkDeadlines deadlines_;
    std::atomic<Stop> stop_{Stop::None};
    std::atomic<bool> cancelRequested_{false};
    int connectCancel_ = 0; // httpConnect2 polls it
    mutable std::mutex mutex_;
    int fd_ = -1; // the open connection's socket, under mutex_
    std::string request_;
    std::chrono::steady_clock::time_point requestStart_{};
    bool requestRunning_ = false;
    // The silence of the current wait (TimeoutCallback), under mutex_.
    std::chrono::steady_clock::time_point lastSlice_{}, silenceStart_{};
    long lastActivity_ = 0;
};

/// Runs `body` on a thread of its own under `options`' deadlines, with a
/// watchdog beside it; the calling thread waits in `options.waiter` (showing
/// `what`) or blocks. Returns what `body` returned.
int RunNetworkOperation(const std::string& what, const NetworkOptions& options,
                        const std::function<int(NetworkOperation&)>& body);

} // namespace host

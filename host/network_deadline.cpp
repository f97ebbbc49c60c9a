/*
 * Runs a blocking libcups operation on a worker thread while a watchdog thread checks its
 * deadlines and its cancel flag and the calling thread waits. A stop comes from the watchdog,
 * through check() and stopWith(), or from libcups' timeout callback; the reason is kept in stop_,
 * and failure() turns it into a message. The socket and the request's times are shared between the
 * threads under mutex_, while stop_ and the cancel flag are atomics.
 */
#include "host/network_deadline.h"

#include <cups/cups.h>

#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace host {

namespace {

std::string Seconds(double s)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

// libcups waits at most this long before asking the timeout callback again:
// short, so that a cancel or a passed deadline is seen at once.
constexpr double kWaitSliceSeconds = 0.25;

using Clock = std::chrono::steady_clock;

} // namespace

http_t* NetworkOperation::connect(const std::string& host, int port, bool encrypted, const std::string& who,
                                  std::string* error)
{
    {
        // The attempt counts as a request named "connect", the name by which check() picks
        // connectSeconds and failure() its wording.
        std::lock_guard<std::mutex> lock(mutex_);
        request_ = "connect";
        requestStart_ = Clock::now();
        requestRunning_ = true;
    }
    const int msec = int(deadlines_.connectSeconds * 1000);
    http_t* http =
        httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC,
                     encrypted ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1, msec, &connectCancel_);
    // httpConnect2 and the watchdog work to the same limit, so the call can time out before a stop
    // is recorded. The elapsed time then tells a timeout from a refusal.
    const double took = std::chrono::duration<double>(Clock::now() - requestStart_).count();
    endRequest();
    if (!http) {
        if (stop_.load() == Stop::Cancelled)
            *error = "connecting to " + who + " was cancelled";
        else if (stop_.load() != Stop::None || took >= deadlines_.connectSeconds)
            *error = who + " did not accept a connection within " + Seconds(deadlines_.connectSeconds);
        else
            *error = "cannot reach " + who + ": " + cupsLastErrorString();
        return nullptr;
    }
    // The connection can succeed just as a stop arrives. Its socket is not in fd_ yet, out of
    // stopWith()'s reach, so it is closed here.
    if (stopped()) {
        httpClose(http);
        *error = failure(who, "");
        return nullptr;
    }
    // A stop that slips in before fd_ is set finds no socket to shut down; the watchdog's next
    // check() repeats the shutdown.
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = httpGetFd(http);
    // The callback gets this pointer back, so the operation must outlive the connection.
    httpSetTimeout(http, kWaitSliceSeconds, TimeoutCallback, this);
    return http;
}

void NetworkOperation::close(http_t* http)
{
    if (!http)
        return;
    {
        // The watchdog never shuts down a descriptor that was closed (and
        // might be reused by anything else).
        std::lock_guard<std::mutex> lock(mutex_);
        fd_ = -1;
    }
    httpClose(http);
}

void NetworkOperation::beginRequest(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    request_ = name;
    requestStart_ = Clock::now();
    requestRunning_ = true;
    // A zero time makes the first slice of this request start a new silence.
    lastSlice_ = {};
}

void NetworkOperation::endRequest()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requestRunning_ = false;
}

int NetworkOperation::TimeoutCallback(http_t* http, void* context)
{
    auto* self = static_cast<NetworkOperation*>(context);
    // libcups calls this after every silent slice of a wait. Slices that
    // follow each other closely are one silence; a longer gap, or activity
    // libcups recorded (whole seconds), means bytes moved in between.
    const Clock::time_point now = Clock::now();
    const time_t activity = httpGetActivity(http);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->fd_ = httpGetFd(http); // a reconnect may have changed it
    // Returning 0 makes libcups give up the wait, and 1 lets it wait another slice.
    if (self->stop_.load() != Stop::None)
        return 0;
    const auto slice = std::chrono::duration<double>(kWaitSliceSeconds);
    // The slice that just passed was silent too, so the silence starts 0.25 s before now. With
    // calls every 0.25 s and waitSeconds at 30, about the 120th call in a row ends the wait; a gap
    // over 0.5 s starts the count again.
    if (self->lastSlice_ == Clock::time_point{} || now - self->lastSlice_ > 2 * slice ||
        activity != self->lastActivity_)
        self->silenceStart_ = now - std::chrono::duration_cast<Clock::duration>(slice);
    self->lastSlice_ = now;
    self->lastActivity_ = activity;
    const double silent = std::chrono::duration<double>(now - self->silenceStart_).count();
    if (silent >= self->deadlines_.waitSeconds) {
        self->stop_ = Stop::Silence;
        return 0;
    }
    return 1;
}

void NetworkOperation::stopWith(Stop why)
{
    Stop none = Stop::None;
    // The exchange succeeds only from None, so a repeated call keeps the reason already recorded.
    stop_.compare_exchange_strong(none, why);
    // During a connect the new socket is not in fd_, so this flag is what ends httpConnect2.
    connectCancel_ = 1;
    std::lock_guard<std::mutex> lock(mutex_);
    // Every read and write on the socket ends at once, whatever libcups
    // waits for.
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
}

void NetworkOperation::check(Clock::time_point now)
{
    if (cancelRequested_.load() && stop_.load() == Stop::None)
        stopWith(Stop::Cancelled);
    // Lateness is worked out under the lock but acted on after it, because stopWith() takes the
    // same non-recursive mutex.
    bool late = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requestRunning_) {
            const double limit = request_ == "connect" ? deadlines_.connectSeconds : deadlines_.requestSeconds;
            late = std::chrono::duration<double>(now - requestStart_).count() > limit;
        }
    }
    if (late && stop_.load() == Stop::None)
        stopWith(Stop::Deadline);
    else if (stop_.load() != Stop::None)
        stopWith(stop_.load()); // a reconnect may have opened another socket
}

std::string NetworkOperation::failure(const std::string& who, const std::string& otherwise) const
{
    std::string request;
    {
        // endRequest() leaves request_ in place, so a message can still name the request after it
        // ended.
        std::lock_guard<std::mutex> lock(mutex_);
        request = request_;
    }
    switch (stop_.load()) {
    case Stop::None:
        return otherwise;
    case Stop::Silence:
        return who + " did not answer the " + request + " request within " + Seconds(deadlines_.waitSeconds);
    case Stop::Deadline:
        if (request == "connect")
            return who + " did not accept a connection within " + Seconds(deadlines_.connectSeconds);
        return who + " did not finish the " + request + " request within " + Seconds(deadlines_.requestSeconds);
    case Stop::Cancelled:
        return "the " + request + " request to " + who + " was cancelled";
    }
    return otherwise;
}

// The body must not throw, since an exception leaving a std::thread ends the process. SIGPIPE
// stays ignored for the whole process after the return.
int RunNetworkOperation(const std::string& what, const NetworkOptions& options,
                        const std::function<int(NetworkOperation&)>& body)
{
    // A socket shut down under a write must fail the write, not end the
    // process.
    signal(SIGPIPE, SIG_IGN);
    NetworkOperation operation(options.deadlines);
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    int result = 1;

    std::thread worker([&] {
        result = body(operation);
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
        // Called with the mutex released, because the finished() given to the waiter locks it.
        if (options.waiter)
            options.waiter->ended();
    });
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            changed.wait_for(lock, std::chrono::milliseconds(50));
            if (!done) {
                // The check can wait for the operation's own mutex, so this one is released for
                // the worker to set done meanwhile.
                lock.unlock();
                operation.check(Clock::now());
                lock.lock();
            }
        }
    });
    // requestCancel() only sets a flag; the watchdog acts on it in its next round, normally within
    // about 50 ms.
    if (options.waiter) {
        options.waiter->wait(
            what, [&operation] { operation.requestCancel(); },
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return done;
            });
    } else {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done; });
    }
    // Both threads use this function's locals by reference, so they must end before it returns.
    // Joining the worker also completes result before it is read.
    worker.join();
    watchdog.join();
    return result;
}

} // namespace host

#pragma once

// The window the host shows while it waits for the printer (or CUPS) in a
// window run: what it waits for, and Cancel, which stops the network
// operation. The window's event source keeps running, so the dialog stays
// drawn and answers while the printer is slow.

#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>

#include "host/network_deadline.h"
#include "platform/toolkit/toolkit.h"

namespace host {

class ProgressWindow final : public NetworkWaiter {
public:
    /// `source` (borrowed) pumps the window; it must post from any thread
    /// (EventSource::postFromAnyThread), else wait() blocks without a window.
    explicit ProgressWindow(toolkit::EventSource* source) : source_(source) {}
    ~ProgressWindow() override;

    void wait(const std::string& what, const std::function<void()>& cancel,
              const std::function<bool()>& finished) override;
    void ended() override;

    /// The window while wait() runs ("Printing": text "message", button
    /// "cancel"); null otherwise. For tests.
    toolkit::Window* window() const { return state_->window.get(); }

private:
    // Shared with the tasks posted to the window's thread, which may run
    // after this object is gone.
    struct State {
        std::unique_ptr<toolkit::Window> window; // on the window's thread only
        std::mutex mutex;                        // ended() notifies under it
        std::condition_variable endedChanged;
    };
    toolkit::EventSource* source_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace host

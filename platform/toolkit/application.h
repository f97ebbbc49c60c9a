#pragma once

// The application: the end of every event chain, the list of open windows
// and the event source that modal loops pump. One per process; everything
// that belongs to one window lives in that window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/event.h"

namespace toolkit {

class Window;
class View;

/// Where user actions come from: the scripted source (tests, script mode of
/// the host) or a presenter with real windows. The toolkit never asks which.
class ONDAK_PLATFORM_API EventSource {
public:
    virtual ~EventSource();
    /// Called repeatedly while `modalWindow` runs modally: carry out the next
    /// user action (through the User* calls of user_actions.h), blocking until
    /// there is one. 0 after an action; any other status when there will be
    /// none (the loop then ends abandoned).
    virtual int32_t runNextEvent(Window& modalWindow) = 0;
    /// A window became visible (also a modal dialog about to run).
    virtual void windowShown(Window& window) {}
    /// A window was hidden or is being destroyed.
    virtual void windowHidden(Window& window) {}
    /// Something in the window asks to be redrawn; `view` may be null (the
    /// window itself).
    virtual void windowChanged(Window& window, View* view) {}
    /// The application beeped.
    virtual void beeped() {}
    /// Runs `task` soon on the thread that pumps this source, inside a
    /// runNextEvent call (which then returns); may be called from any thread.
    /// False when the source cannot (a script: nothing runs then).
    virtual bool postFromAnyThread(std::function<void()> task) { return false; }
};

/// Observes every event that is sent (before its handlers run).
using EventObserver = std::function<void(EventTarget& target, const Event& event)>;

class ONDAK_PLATFORM_API Application final : public EventTarget {
public:
    /// The process's application object (made on first use; lives until exit).
    static Application& shared();

    /// The source modal loops pump; borrowed, may be null. Returns the
    /// previous one.
    EventSource* setEventSource(EventSource* source);
    EventSource* eventSource() const { return source_; }

    /// Windows that exist, front (most recently shown or selected) first.
    const std::vector<Window*>& windows() const { return windows_; }
    /// The front visible window of that name, or null.
    Window* findWindow(const std::string& name) const;
    /// The innermost window running modally, or null.
    Window* modalWindow() const;

    /// Sounds the alert: counts it and tells the event source.
    void beep();
    uint64_t beepCount() const { return beeps_; }

    /// Adds an observer; its id for removeEventObserver.
    uint64_t addEventObserver(EventObserver observer);
    void removeEventObserver(uint64_t id);

    EventTarget* parentTarget() const override { return nullptr; }

private:
    friend class Window;
    friend class EventDispatcher;
    Application() = default;
    void windowCreated(Window* w);
    void windowDestroyed(Window* w);
    void bringToFront(Window* w);
    void modalBegan(Window* w);
    void modalEnded(Window* w);
    void observe(EventTarget& target, const Event& event);
    EventSource* source_ = nullptr;
    std::vector<Window*> windows_;
    std::vector<Window*> modalStack_;
    uint64_t beeps_ = 0;
    uint64_t nextObserver_ = 1;
    std::vector<std::pair<uint64_t, EventObserver>> observers_;
};

/// Beeps through the application (SysBeep).
ONDAK_PLATFORM_API void Beep();

} // namespace toolkit

/*
 * Keeps the process-wide lists of windows, modal windows and event observers. Creating a window or
 * bringing it to the front puts it first in windows_, which is why findWindow returns the
 * frontmost visible match. The window pointers are borrowed, so windowDestroyed must run before a
 * window's memory goes; it clears both lists.
 */
#include "platform/toolkit/application.h"

#include <algorithm>

#include "platform/toolkit/window.h"

namespace toolkit {

EventSource::~EventSource() = default;

Application& Application::shared()
{
    // Never destroyed: windows and handlers may outlive static destructors.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static Application* app = new Application();
    return *app;
}

EventSource* Application::setEventSource(EventSource* source)
{
    EventSource* old = source_;
    source_ = source;
    return old;
}

Window* Application::findWindow(const std::string& name) const
{
    for (Window* w : windows_)
        if (w->isVisible() && w->name() == name)
            return w;
    return nullptr;
}

Window* Application::modalWindow() const
{
    return modalStack_.empty() ? nullptr : modalStack_.back();
}

void Application::beep()
{
    ++beeps_;
    if (source_)
        source_->beeped();
}

uint64_t Application::addEventObserver(EventObserver observer)
{
    uint64_t id = nextObserver_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void Application::removeEventObserver(uint64_t id)
{
    observers_.erase(
        std::remove_if(observers_.begin(), observers_.end(), [id](const auto& o) { return o.first == id; }),
        observers_.end());
}

void Application::observe(EventTarget& target, const Event& event)
{
    if (observers_.empty())
        return;
    // Iterates over a copy because an observer may add or remove observers while it runs, which
    // would invalidate the iterators. One removed during the round is still called in it.
    auto copy = observers_;
    for (auto& o : copy)
        o.second(target, event);
}

void Application::windowCreated(Window* w)
{
    windows_.insert(windows_.begin(), w);
}

void Application::windowDestroyed(Window* w)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
    modalStack_.erase(std::remove(modalStack_.begin(), modalStack_.end(), w), modalStack_.end());
}

void Application::bringToFront(Window* w)
{
    auto it = std::find(windows_.begin(), windows_.end(), w);
    if (it == windows_.end())
        return;
    windows_.erase(it);
    windows_.insert(windows_.begin(), w);
}

void Application::modalBegan(Window* w)
{
    modalStack_.push_back(w);
}

void Application::modalEnded(Window* w)
{
    // Searches from the top, so a window that began twice loses its innermost entry. A reverse
    // iterator's base points one element further on, hence the next before base.
    auto it = std::find(modalStack_.rbegin(), modalStack_.rend(), w);
    if (it != modalStack_.rend())
        modalStack_.erase(std::next(it).base());
}

void Beep()
{
    Application::shared().beep();
}

} // namespace toolkit

#include "host/progress_window.h"

namespace host {

namespace {

constexpr toolkit::FourCharCode kProgressSignature = toolkit::FourCC("OPrg");
constexpr toolkit::FourCharCode kCancelCommand = toolkit::FourCC("not!");

} // namespace

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::wait(const std::string& what, const std::function<void()>& cancel,
                          const std::function<bool()>& finished)
{
    State& state = *state_;
    // ended() notifies under the mutex, so an end between the look and the
    // wait is not missed.
    const auto waitForEnd = [&state, &finished] {
        std::unique_lock<std::mutex> lock(state.mutex);
        state.endedChanged.wait(lock, finished);
    };
    toolkit::Application& app = toolkit::Application::shared();
    // A source that cannot be woken from the network thread would leave the
    // window up for ever: wait without one.
    if (!source_ || !source_->postFromAnyThread([] {})) {
        waitForEnd();
        return;
    }
    toolkit::EventSource* previous = app.setEventSource(source_);
    state.window = toolkit::Window::create("Printing", {0, 0, 380, 110}, toolkit::WindowKind::Modal);
    toolkit::Window* window = state.window.get();
    window->setTitle("Printing");
    auto text = toolkit::View::create(toolkit::ViewKind::StaticText, {kProgressSignature, 1}, {20, 20, 340, 36});
    text->setTitle(what);
    text->setName("message");
    toolkit::View* message = text.get();
    window->root()->addSubview(std::move(text));
    auto button = toolkit::View::create(toolkit::ViewKind::PushButton, {kProgressSignature, 2}, {270, 70, 90, 24});
    button->setLocalizedTitle("Cancel", "Cancel");
    button->setCommand(kCancelCommand);
    button->setName("cancel");
    toolkit::View* cancelButton = button.get();
    window->root()->addSubview(std::move(button));
    toolkit::ScopedEventHandler handler;
    handler.install(window, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}}, [&](toolkit::Event& e) {
        if (e.command.id != kCancelCommand)
            return toolkit::kEventNotHandledErr;
        cancel();
        message->setTitle("Cancelling…");
        cancelButton->setEnabled(false);
        return toolkit::kNoErr;
    });
    // The task ended() posts quits the loop from inside it; an end that came
    // before the loop began is seen here.
    while (!finished()) {
        if (window->runModal() != toolkit::kNoErr)
            break; // the source gave up (the display went away): wait without it
    }
    handler.reset();
    window->hide();
    state.window.reset();
    app.setEventSource(previous);
    waitForEnd();
}

void ProgressWindow::ended()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->endedChanged.notify_all();
    }
    if (source_)
        source_->postFromAnyThread([state = state_] {
            if (state->window && state->window->isRunningModal())
                state->window->quitModal();
        });
}

} // namespace host

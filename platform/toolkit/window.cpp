/*
 * Implements a top-level window that owns a tree of views under one root container and reports its
 * changes to the application's event source, when there is one. It borrows pointers to the
 * focused, default and cancel views, which viewLeaving clears when one of those views goes. The
 * modal loop pumps events one at a time until quitModal sets a flag. The standard handler turns
 * Return, Escape, Tab and a close request into button clicks, focus moves, a modal cancel or a
 * hide.
 */
#include "platform/toolkit/window.h"

#include <algorithm>

#include "platform/toolkit/application.h"
#include "platform/toolkit/user_actions.h"
#include "platform/toolkit/views.h"

namespace toolkit {

const char* WindowKindName(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Document:
        return "document";
    case WindowKind::Modal:
        return "modal";
    case WindowKind::Sheet:
        return "sheet";
    case WindowKind::Alert:
        return "alert";
    case WindowKind::FileChooser:
        return "file chooser";
    case WindowKind::ColorPicker:
        return "colour picker";
    case WindowKind::FontPanel:
        return "font panel";
    }
    // Reached only by a value that none of the cases names.
    return "window";
}

// The root sits at (0, 0) because view coordinates start at the window's corner; only the size
// comes from the frame. The tree is attached before the application hears of the window.
Window::Window(std::string name, Rect frame, WindowKind kind)
    : name_(std::move(name)),
      kind_(kind),
      frame_(frame),
      root_(View::create(ViewKind::Container, {}, {0, 0, frame.width, frame.height}))
{
    root_->setWindowRecursive(this);
    Application::shared().windowCreated(this);
}

std::unique_ptr<Window> Window::create(std::string name, Rect frame, WindowKind kind)
{
    return std::unique_ptr<Window>(new Window(std::move(name), frame, kind));
}

Window::~Window()
{
    // The source hears of the hiding while the views still exist. Unlike hide(), this sends no
    // kEventWindowHidden.
    if (visible_) {
        visible_ = false;
        if (EventSource* s = Application::shared().eventSource())
            s->windowHidden(*this);
    }
    root_.reset();
    focus_ = default_ = cancel_ = nullptr;
    Application::shared().windowDestroyed(this);
}

void Window::setLocalizedTitle(std::string utf8, std::string key)
{
    title_ = std::move(utf8);
    titleKey_ = std::move(key);
    changed();
}

void Window::setFrame(Rect frame)
{
    frame_ = frame;
    root_->setFrame({0, 0, frame.width, frame.height});
    changed();
}

void Window::show()
{
    Application& app = Application::shared();
    // A window already visible still comes to the front, but sends no second shown event.
    app.bringToFront(this);
    if (visible_)
        return;
    visible_ = true;
    if (EventSource* s = app.eventSource())
        s->windowShown(*this);
    Event e(kEventClassWindow, kEventWindowShown);
    e.window = this;
    SendEvent(this, e);
}

void Window::hide()
{
    if (!visible_)
        return;
    // Cleared before anyone is told, so a handler that calls hide() again returns at once.
    visible_ = false;
    if (EventSource* s = Application::shared().eventSource())
        s->windowHidden(*this);
    Event e(kEventClassWindow, kEventWindowHidden);
    e.window = this;
    SendEvent(this, e);
}

void Window::select()
{
    Application::shared().bringToFront(this);
}

// Null takes the focus away. A refused view leaves the focus as it was.
int32_t Window::setFocus(View* view)
{
    if (view && (view->window() != this || !view->acceptsFocus()))
        return kViewCannotErr;
    if (view == focus_)
        return kNoErr;
    View* old = focus_;
    focus_ = view;
    if (old) {
        Event e(kEventClassControl, kEventControlSetFocusPart);
        e.view = old;
        e.window = this;
        e.part = kPartNone;
        SendEvent(old, e);
    }
    // The old view's handler may have destroyed the new view or moved the focus elsewhere, so both
    // are checked again before the view is used.
    if (view && IsLiveView(view) && focus_ == view) {
        Event e(kEventClassControl, kEventControlSetFocusPart);
        e.view = view;
        e.window = this;
        e.part = kPartEditText;
        SendEvent(view, e);
    }
    Event e(kEventClassWindow, kEventWindowFocusChanged);
    e.window = this;
    e.view = focus_;
    SendEvent(this, e);
    changed();
    return kNoErr;
}

void Window::advanceFocus(bool backward)
{
    std::vector<View*> order;
    root_->forEach([&order](View& v) {
        if (v.acceptsFocus() && v.isVisibleInWindow() && v.isEnabledInWindow())
            order.push_back(&v);
    });
    if (order.empty())
        return;
    auto it = std::find(order.begin(), order.end(), focus_);
    size_t next;
    if (it == order.end()) {
        // With no focus, or with it on a view that can't take part now, the walk starts at the
        // first view, or at the last when going backward.
        next = backward ? order.size() - 1 : 0;
    } else {
        size_t at = size_t(it - order.begin());
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping below 0:
        // with 3 views, backward from 0 gives (0 + 3 - 1) % 3 = 2.
        next = backward ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
    }
    setFocus(order[next]);
}

static View* FindButtonWithCommand(View* root, FourCharCode command)
{
    View* found = nullptr;
    root->forEach([&found, command](View& v) {
        // The walk goes on after a match, so the test on found keeps the first one.
        if (!found && v.kind() == ViewKind::PushButton && v.command() == command)
            found = &v;
    });
    return found;
}

View* Window::defaultButton() const
{
    // A button set explicitly wins; otherwise the tree is searched on each call.
    return default_ ? default_ : FindButtonWithCommand(root_.get(), FourCC("ok  "));
}

View* Window::cancelButton() const
{
    return cancel_ ? cancel_ : FindButtonWithCommand(root_.get(), FourCC("not!"));
}

int32_t Window::runModal(int32_t* outResult)
{
    Application& app = Application::shared();
    show();
    // Until this point a quitModal call made from a shown handler is ignored, unless an outer run
    // of this window is active.
    ++modalDepth_;
    quitRequested_ = false;
    modalResult_ = kModalResultNone;
    app.modalBegan(this);
    int32_t status = kNoErr;
    while (!quitRequested_) {
        // Fetched on each pass, since handling an event may change the source.
        EventSource* source = app.eventSource();
        if (!source) {
            status = kNoEventSourceErr;
            modalResult_ = kModalResultCancel;
            break;
        }
        int32_t r = source->runNextEvent(*this);
        // An error from the event that also asked to quit is ignored, so the result given to
        // quitModal stands.
        if (r != kNoErr && !quitRequested_) {
            status = kModalAbandonedErr;
            modalResult_ = kModalResultCancel;
            break;
        }
    }
    // The flag is shared by nested runs of this window; clearing it lets an outer loop carry on
    // after an inner one ends.
    quitRequested_ = false;
    app.modalEnded(this);
    --modalDepth_;
    if (outResult)
        *outResult = modalResult_;
    return status;
}

void Window::quitModal(int32_t result)
{
    if (modalDepth_ == 0)
        return;
    // The loop sees the flag only after the current event returns, so a later call before then
    // replaces the result.
    modalResult_ = result;
    quitRequested_ = true;
}

EventTarget* Window::parentTarget() const
{
    return &Application::shared();
}

void Window::changed()
{
    // Null stands for the window as a whole rather than one view.
    if (EventSource* s = Application::shared().eventSource())
        s->windowChanged(*this, nullptr);
}

void Window::viewChanged(View* view)
{
    if (EventSource* s = Application::shared().eventSource())
        s->windowChanged(*this, view);
}

void Window::viewLeaving(View* view)
{
    // The pointers are dropped silently: no focus events go out, unlike setFocus(nullptr).
    if (focus_ == view)
        focus_ = nullptr;
    if (default_ == view)
        default_ = nullptr;
    if (cancel_ == view)
        cancel_ = nullptr;
}

static bool Usable(View* v)
{
    return v && v->isVisibleInWindow() && v->isEnabledInWindow() && v->isActive();
}

int32_t Window::standardHandler(Event& e)
{
    if (e.is(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent) && !e.text.empty()) {
        // Only the first code unit decides; the rest of the text is not looked at.
        char16_t c = e.text[0];
        if (c == kKeyReturn || c == kKeyEnter) {
            View* b = defaultButton();
            // Without a usable button the key stays unhandled instead of being swallowed.
            if (!Usable(b))
                return kEventNotHandledErr;
            UserClick(b);
            return kNoErr;
        }
        if (c == kKeyEscape) {
            View* b = cancelButton();
            if (!Usable(b))
                return kEventNotHandledErr;
            UserClick(b);
            return kNoErr;
        }
        if (c == kKeyTab) {
            advanceFocus((e.modifiers & kModifierShift) != 0);
            return kNoErr;
        }
        return kEventNotHandledErr;
    }
    if (e.is(kEventClassWindow, kEventWindowClose)) {
        // A modal window only ends its loop with the cancel result here and stays visible; hiding
        // it is left to the caller of runModal.
        if (isRunningModal())
            quitModal(kModalResultCancel);
        else
            hide();
        return kNoErr;
    }
    return kEventNotHandledErr;
}

} // namespace toolkit

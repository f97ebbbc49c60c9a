#pragma once

// Windows: a named root view with keyboard focus, default and cancel
// buttons, and a modal loop fed by the application's event source.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/export.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/view.h"

namespace toolkit {

enum class WindowKind {
    Document, ///< an ordinary window (the print dialog)
    Modal,    ///< a dialog run modally
    Sheet,
    Alert,       ///< answered by one of its buttons
    FileChooser, ///< the stand-in file chooser
    ColorPicker, ///< the stand-in colour picker
    FontPanel,   ///< the stand-in font panel
};

ONDAK_PLATFORM_API const char* WindowKindName(WindowKind kind);

/// The outcome a modal loop ends with when the dialog's code gives none.
constexpr int32_t kModalResultNone = 0;
constexpr int32_t kModalResultOK = 1;
constexpr int32_t kModalResultCancel = 2;

class ONDAK_PLATFORM_API Window final : public EventTarget {
public:
    /// A new, hidden window; owned by the caller. Its root view is a
    /// container with the frame's size.
    static std::unique_ptr<Window> create(std::string name, Rect frame, WindowKind kind = WindowKind::Document);
    /// Sends kEventControlDispose to every view, tells the event source the
    /// window is gone, then frees the tree.
    ~Window() override;

    /// The window's name in its interface description (scripts address
    /// windows by it).
    const std::string& name() const { return name_; }
    WindowKind kind() const { return kind_; }
    void setKind(WindowKind kind) { kind_ = kind; }
    const std::string& title() const { return title_; }
    void setTitle(std::string utf8)
    {
        title_ = std::move(utf8);
        titleKey_.clear();
        changed();
    }
    void setLocalizedTitle(std::string utf8, std::string key);
    const std::string& titleKey() const { return titleKey_; }
    /// Position on the (imaginary) screen and size of the content.
    Rect frame() const { return frame_; }
    /// Also resizes the root view.
    void setFrame(Rect frame);

    /// The root view (borrowed; lives as long as the window).
    View* root() const { return root_.get(); }
    View* findView(ViewID id) const { return root_->findView(id); }
    View* findViewByName(std::string_view name) const { return root_->findViewByName(name); }

    // ---- showing ----
    bool isVisible() const { return visible_; }
    /// Shows the window and tells the event source.
    void show();
    void hide();
    /// Brings the window to the front of the application's window order.
    void select();

    // ---- focus ----
    /// The focused view (borrowed) or null.
    View* focus() const { return focus_; }
    /// Moves the keyboard focus (null clears it). The old view gets
    /// kEventControlSetFocusPart with kPartNone, the new one with
    /// kPartEditText, then the window gets kEventWindowFocusChanged.
    /// kViewCannotErr for a view that does not take the focus or is in
    /// another window.
    int32_t setFocus(View* view);
    /// To the next (or previous) visible, enabled view that takes the focus.
    void advanceFocus(bool backward = false);

    // ---- default and cancel buttons ----
    /// Borrowed or null. Unless set, the first push button with command
    /// 'ok  ' (default) and 'not!' (cancel).
    View* defaultButton() const;
    View* cancelButton() const;
    void setDefaultButton(View* button) { default_ = button; }
    void setCancelButton(View* button) { cancel_ = button; }

    // ---- modal loop ----
    /// Shows the window and runs its modal loop: asks the application's event
    /// source for user actions until quitModal is called. 0 when quit;
    /// kModalAbandonedErr when the source had no more actions (the result is
    /// then kModalResultCancel); kNoEventSourceErr without a source.
    /// `outResult` (optional) receives the value given to quitModal. The
    /// window must outlive its loop: handlers quit it, the caller destroys it
    /// after runModal returns.
    int32_t runModal(int32_t* outResult = nullptr);
    /// Ends the innermost modal loop of this window with `result`.
    void quitModal(int32_t result = kModalResultNone);
    bool isRunningModal() const { return modalDepth_ > 0; }
    int32_t modalResult() const { return modalResult_; }

    EventTarget* parentTarget() const override;

    /// Tells the event source that the window's look changed.
    void changed();

protected:
    int32_t standardHandler(Event& event) override;

private:
    friend class View;
    Window(std::string name, Rect frame, WindowKind kind);
    void viewLeaving(View* view);
    void viewChanged(View* view);
    std::string name_;
    std::string title_;
    std::string titleKey_;
    WindowKind kind_;
    Rect frame_;
    ViewPtr root_;
    bool visible_ = false;
    View* focus_ = nullptr;
    View* default_ = nullptr;
    View* cancel_ = nullptr;
    int32_t modalDepth_ = 0;
    bool quitRequested_ = false;
    int32_t modalResult_ = kModalResultNone;
};

} // namespace toolkit

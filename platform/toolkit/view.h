#pragma once

// Views: the base class every control derives from. A view lives in a tree
// under a window's root view; each parent owns its subviews. Frames are in
// the parent's coordinates.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/types.h"

namespace toolkit {

class Window;
class Menu;

enum class ViewKind {
    Container, ///< a plain view that holds others (user pane)
    GroupBox,  ///< a titled frame around others
    StaticText,
    PushButton,
    CheckBox,
    RadioButton,
    RadioGroup,   ///< its value is the 1-based index of the radio button that is on
    PopupButton,  ///< its value is the 1-based index of the chosen item
    MenuButton,   ///< a button that opens a menu; the chosen item is its menu value
    TextField,    ///< plain or password
    ComboBox,     ///< a text field with a list of items
    LittleArrows, ///< up and down arrows with a value, range and step
    Slider,
    ListView,
    TabControl, ///< its value is the 1-based index of the chosen tab
    ImageView,
    TextView, ///< scrolling multi-line text
    TimeField,
    Custom, ///< drawn by its draw handler
};

/// The kind's name as interface descriptions and diagnostics spell it
/// ("popup", "field", ...).
ONDAK_PLATFORM_API const char* ViewKindName(ViewKind kind);
/// The kind for a description name; false when unknown.
ONDAK_PLATFORM_API bool ViewKindFromName(std::string_view name, ViewKind* out);

/// Whether a kind's title can carry a mnemonic: push buttons, check boxes
/// and radio buttons (pressed by it) and static texts (the view they label
/// takes the focus).
ONDAK_PLATFORM_API bool KindTakesMnemonic(ViewKind kind);

/// Destroys a view the safe way: sends kEventControlDispose to it and its
/// subviews while they are whole, then deletes.
struct ONDAK_PLATFORM_API ViewDeleter {
    void operator()(View* view) const;
};
/// An owned view.
using ViewPtr = std::unique_ptr<View, ViewDeleter>;

/// The control action: called while the user holds a part (arrows) or drags
/// (slider), before the hit event.
using ControlAction = std::function<void(View& control, int16_t part)>;

class ONDAK_PLATFORM_API View : public EventTarget {
public:
    ~View() override;

    /// A new view of `kind` with an identifier and frame; owned by the caller
    /// until embedded. Every kind can be made here; the classes in views.h
    /// give the kind-specific calls.
    static ViewPtr create(ViewKind kind, ViewID id = {}, Rect frame = {});

    ViewKind kind() const { return kind_; }
    ViewID viewID() const { return id_; }
    void setViewID(ViewID id) { id_ = id; }
    /// The name a layout gave it (empty when none).
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // ---- geometry ----
    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    /// (0, 0, width, height).
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
    /// The frame in the window's root coordinates.
    Rect frameInWindow() const;
    void moveBy(float dx, float dy) { setFrame(frame_.offsetBy(dx, dy)); }
    /// The size that fits the view's content (text measured with the
    /// toolkit's font); for views without content, the current size.
    Size bestSize() const;

    // ---- state ----
    bool isVisible() const { return visible_; }
    /// Visible and inside visible parents.
    bool isVisibleInWindow() const;
    void setVisible(bool visible);
    bool isEnabled() const { return enabled_; }
    /// Enabled and inside enabled parents.
    bool isEnabledInWindow() const;
    void setEnabled(bool enabled);
    bool isActive() const { return active_; }
    void setActive(bool active);

    // ---- value ----
    int32_t value() const { return value_; }
    /// Sets the value clamped to [minimum, maximum]. No event is sent.
    void setValue(int32_t value);
    int32_t minimum() const { return minimum_; }
    /// Also clamps the value.
    void setMinimum(int32_t minimum);
    int32_t maximum() const { return maximum_; }
    /// Also clamps the value.
    void setMaximum(int32_t maximum);

    // ---- texts ----
    /// The title (buttons, group boxes) or text (static text, fields) shown.
    const std::string& title() const { return title_; }
    /// Sets the shown text and forgets the key it came from.
    void setTitle(std::string utf8);
    /// Sets the shown text and remembers the localization key it came from,
    /// so that scripts can address the view by that key.
    void setLocalizedTitle(std::string utf8, std::string key);
    const std::string& titleKey() const { return titleKey_; }
    /// Sets the title from a string table's marked text ("_Print",
    /// "印刷(_P)"): the title is the text without the marker and the
    /// marked letter becomes the view's mnemonic. `key` as for
    /// setLocalizedTitle.
    void setLocalizedTitleWithMnemonic(std::string_view marked, std::string key);
    /// The keyboard letter (lower-case ASCII letter or digit) that Alt+letter
    /// presses (buttons) or that focuses the view the text labels (static
    /// texts); 0 when the title has none. setTitle and setLocalizedTitle
    /// take it away.
    char32_t mnemonic() const { return mnemonic_; }
    /// Byte offset of the mnemonic letter in title(); npos when none.
    size_t mnemonicOffset() const { return mnemonicOffset_; }
    /// The key of the label that names the view (a layout's `label`).
    const std::string& labelKey() const { return labelKey_; }
    void setLabelKey(std::string key) { labelKey_ = std::move(key); }
    /// For static texts: the layout name of the view this text labels.
    const std::string& labelFor() const { return labelFor_; }
    void setLabelFor(std::string name) { labelFor_ = std::move(name); }
    const std::string& helpTag() const { return helpTag_; }
    void setHelpTag(std::string text) { helpTag_ = std::move(text); }
    FourCharCode command() const { return command_; }
    void setCommand(FourCharCode command) { command_ = command; }

    // ---- properties: (creator, tag) -> bytes ----
    /// Copies `size` bytes. kParamErr for null bytes with a non-zero size.
    int32_t setProperty(FourCharCode creator, FourCharCode tag, const void* bytes, size_t size);
    /// Copies up to `bufferSize` bytes into `buffer`; `actualSize` (optional)
    /// gets the property's size. kPropertyNotFoundErr when absent.
    int32_t getProperty(FourCharCode creator, FourCharCode tag, size_t bufferSize, size_t* actualSize,
                        void* buffer) const;
    /// kPropertyNotFoundErr when absent.
    int32_t getPropertySize(FourCharCode creator, FourCharCode tag, size_t* size) const;
    bool hasProperty(FourCharCode creator, FourCharCode tag) const;
    /// kPropertyNotFoundErr when absent.
    int32_t removeProperty(FourCharCode creator, FourCharCode tag);
    /// Borrowed bytes; null when absent.
    const std::vector<uint8_t>* propertyBytes(FourCharCode creator, FourCharCode tag) const;

    /// Typed forms for trivially copyable values.
    // T is often a pointer, stored as its own bytes on purpose.
    // NOLINTBEGIN(bugprone-sizeof-expression)
    template <class T>
    int32_t setPropertyValue(FourCharCode creator, FourCharCode tag, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return setProperty(creator, tag, &value, sizeof value);
    }
    /// kPropertyNotFoundErr when absent, kDataSizeErr when its size differs
    /// from sizeof(T) (`out` untouched then).
    template <class T>
    int32_t getPropertyValue(FourCharCode creator, FourCharCode tag, T* out) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::vector<uint8_t>* b = propertyBytes(creator, tag);
        if (!b)
            return kPropertyNotFoundErr;
        if (b->size() != sizeof(T) || !out)
            return kDataSizeErr;
        std::memcpy(out, b->data(), sizeof(T));
        return kNoErr;
    }
    // NOLINTEND(bugprone-sizeof-expression)

    /// Object properties: the view keeps a reference to a shared object until
    /// the property is replaced or removed or the view is destroyed.
    template <class T>
    void setObjectProperty(FourCharCode creator, FourCharCode tag, std::shared_ptr<T> object)
    {
        setObjectPropertyImpl(
            creator, tag,
            std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(std::move(object))),
            typeid(T).name());
    }
    /// The object, or null when absent or of another type.
    template <class T>
    std::shared_ptr<T> objectProperty(FourCharCode creator, FourCharCode tag) const
    {
        return std::static_pointer_cast<T>(objectPropertyImpl(creator, tag, typeid(T).name()));
    }
    /// False when there was none.
    bool removeObjectProperty(FourCharCode creator, FourCharCode tag);

    // ---- tree ----
    View* parent() const { return parent_; }
    /// The window the view is in (borrowed), or null.
    Window* window() const { return window_; }
    size_t childCount() const { return children_.size(); }
    View* childAt(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    const std::vector<ViewPtr>& children() const { return children_; }
    /// Embeds an unparented view as the last subview; the view is owned by
    /// this one from now on. kParamErr for null.
    int32_t addSubview(ViewPtr child);
    /// Moves this view (already in a tree) into `newParent` as its last
    /// subview, keeping its frame. kEmbedErr when `newParent` is this view or
    /// inside it, or when this view has no parent (use addSubview then).
    int32_t embedIn(View* newParent);
    /// Takes the view out of its parent and hands it to the caller; null when
    /// it has no parent.
    ViewPtr removeFromParent();
    /// Depth-first search of this view and its subviews; borrowed or null.
    View* findView(ViewID id);
    View* findViewByName(std::string_view name);
    /// True when `other` is this view or inside it.
    bool contains(const View* other) const;
    /// Calls `fn` on this view and every view below it, parents first.
    void forEach(const std::function<void(View&)>& fn);

    // ---- behaviour ----
    const ControlAction& action() const { return action_; }
    /// Sets the control action (see ControlAction); empty to remove it.
    void setAction(ControlAction action) { action_ = std::move(action); }
    /// Whether the view can hold the keyboard focus.
    virtual bool acceptsFocus() const { return false; }

    // ---- redrawing ----
    /// Asks for a redraw: the window's observers are told. Counts requests.
    void setNeedsDisplay();
    uint64_t displayRequestCount() const { return displayRequests_; }
    /// Non-null only while the view is being drawn: the context its draw
    /// handlers draw into, with the view's bounds at (0, 0). Borrowed.
    cairo_t* currentDrawContext() const { return drawContext_; }

    EventTarget* parentTarget() const override;

protected:
    View(ViewKind kind, ViewID id, Rect frame);
    int32_t standardHandler(Event& event) override;
    /// Subclasses clamp or mirror values here.
    virtual void valueDidChange() {}
    void noteChanged();

private:
    friend struct ViewDeleter;
    friend class Window;
    friend class Menu;
    friend void DrawViewTree(View& view, cairo_t* cr, bool drawRoot);
    void setObjectPropertyImpl(FourCharCode creator, FourCharCode tag, std::shared_ptr<void> object,
                               const char* typeName);
    std::shared_ptr<void> objectPropertyImpl(FourCharCode creator, FourCharCode tag, const char* typeName) const;
    void setWindowRecursive(Window* window);
    void sendDisposeEvents();
    void clampValue();

    ViewKind kind_;
    ViewID id_;
    std::string name_;
    Rect frame_;
    bool visible_ = true;
    bool enabled_ = true;
    bool active_ = true;
    bool disposing_ = false;
    int32_t value_ = 0;
    int32_t minimum_ = 0;
    int32_t maximum_ = 0;
    std::string title_;
    std::string titleKey_;
    char32_t mnemonic_ = 0;
    size_t mnemonicOffset_ = std::string::npos;
    std::string labelKey_;
    std::string labelFor_;
    std::string helpTag_;
    FourCharCode command_ = 0;
    std::map<std::pair<FourCharCode, FourCharCode>, std::vector<uint8_t>> properties_;
    struct ObjectProperty {
        std::shared_ptr<void> object;
        std::string typeName;
    };
    std::map<std::pair<FourCharCode, FourCharCode>, ObjectProperty> objects_;
    View* parent_ = nullptr;
    Window* window_ = nullptr;
    std::vector<ViewPtr> children_;
    ControlAction action_;
    uint64_t displayRequests_ = 0;
    cairo_t* drawContext_ = nullptr;
};

/// True when `view` points at a view that is still alive (views handed
/// around as raw bytes in properties are checked this way before use).
ONDAK_PLATFORM_API bool IsLiveView(const void* view);

} // namespace toolkit

#pragma once

// Events, event targets and handlers.
//
// An event has a class and a kind. It is sent to a target (a view, a window,
// a menu or the application); the target's handlers run, most recently
// installed first, then the target's own standard behaviour, and while every
// one of them answers kEventNotHandledErr the event moves on to the parent
// target: view -> parent view ... -> window -> application; menu -> the view
// that owns it (or the application).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/types.h"

typedef struct _cairo cairo_t;

namespace toolkit {

class View;
class Window;
class Menu;
class EventTarget;

// ---- event classes and kinds ------------------------------------------------

constexpr FourCharCode kEventClassControl = FourCC("cntl");
constexpr uint32_t kEventControlHit = 1;            ///< a click ended on the control; `part` says where
constexpr uint32_t kEventControlDraw = 4;           ///< draw the control into `context`
constexpr uint32_t kEventControlSetFocusPart = 7;   ///< focus moved: `part` kPartNone when it left the control
constexpr uint32_t kEventControlValueChanged = 151; ///< the value changed by a user action
constexpr uint32_t kEventControlDispose = 1000;     ///< the control is about to be destroyed
constexpr uint32_t kEventControlDragEnter = 38;     ///< `drag` came over the control; noErr accepts it
constexpr uint32_t kEventControlDragWithin = 39;    ///< `drag` moves over the control
constexpr uint32_t kEventControlDragLeave = 40;     ///< `drag` left the control (after a drop too)
constexpr uint32_t kEventControlDragReceive = 41;   ///< `drag` was dropped; noErr takes it
/// The user began dragging from the control: fill `drag` (items, image) to
/// start a drag; leave it empty for none.
constexpr uint32_t kEventControlDragStart = 1101;

constexpr FourCharCode kEventClassCommand = FourCC("cmds");
constexpr uint32_t kEventCommandProcess = 1;      ///< carry out `command`
constexpr uint32_t kEventCommandUpdateStatus = 2; ///< enable or disable what carries `command`

constexpr FourCharCode kEventClassTextInput = FourCC("text");
constexpr uint32_t kEventTextInputUnicodeForKeyEvent = 2; ///< typed text in `text`

constexpr FourCharCode kEventClassKeyboard = FourCC("keyb");
constexpr uint32_t kEventRawKeyDown = 1; ///< `charCode`, `keyCode`, `modifiers`
constexpr uint32_t kEventRawKeyUp = 3;

constexpr FourCharCode kEventClassWindow = FourCC("wind");
constexpr uint32_t kEventWindowShown = 24;
constexpr uint32_t kEventWindowHidden = 25;
constexpr uint32_t kEventWindowClose = 72;         ///< the user asked to close the window
constexpr uint32_t kEventWindowFocusChanged = 300; ///< the keyboard focus moved to `view` (may be null)

constexpr FourCharCode kEventClassMenu = FourCC("menu");
constexpr uint32_t kEventMenuOpening = 4;
constexpr uint32_t kEventMenuEnableItems = 8; ///< the menu is about to show; enable its items
constexpr uint32_t kEventMenuItemChosen = 9;  ///< `menuItem` of `menu` was chosen

constexpr FourCharCode kEventClassComboBox = FourCC("hicb");
constexpr uint32_t kEventComboBoxListItemSelected = 1; ///< an item of the list was chosen

/// One dragged item: its data in one or more flavours, in order.
struct DragItem {
    std::vector<std::pair<FourCharCode, std::vector<uint8_t>>> flavors;
    /// The first flavour of `type`; null when the item has none.
    const std::vector<uint8_t>* flavor(FourCharCode type) const
    {
        for (const auto& [t, bytes] : flavors)
            if (t == type)
                return &bytes;
        return nullptr;
    }
};

/// A drag in progress. Its identifier is new for every drag, so that a
/// receiver may remember what it found out about one.
struct Drag {
    uint64_t id = 0;
    std::vector<DragItem> items;
    /// What is shown under the mouse: a picture of `imageSize` (may be empty)
    /// drawn by `drawImage`, with its centre at the mouse.
    Size imageSize;
    std::function<void(cairo_t* cr)> drawImage;
};

/// The class and kind an event handler is installed for.
struct EventType {
    FourCharCode eventClass = 0;
    uint32_t kind = 0;
    bool operator==(const EventType&) const = default;
};

/// What a command event carries.
struct Command {
    FourCharCode id = 0;
    View* view = nullptr;  ///< the control that sent it, if any
    Menu* menu = nullptr;  ///< the menu that sent it, if any
    uint16_t menuItem = 0; ///< 1-based item of `menu`
};

// ---- events -----------------------------------------------------------------

/// One event. Fields not meaningful for the class and kind stay at their
/// defaults. Built on the stack by the sender; handlers get it by reference.
class ONDAK_PLATFORM_API Event {
public:
    Event(FourCharCode eventClass, uint32_t kind) : eventClass_(eventClass), kind_(kind) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    FourCharCode eventClass() const { return eventClass_; }
    uint32_t kind() const { return kind_; }
    bool is(FourCharCode eventClass, uint32_t kind) const { return eventClass_ == eventClass && kind_ == kind; }

    /// The direct object: the view the event is about (borrowed).
    View* view = nullptr;
    /// The window the event is about (borrowed).
    Window* window = nullptr;
    /// The menu and item the event is about (borrowed).
    Menu* menu = nullptr;
    uint16_t menuItem = 0;
    /// Command events.
    Command command;
    /// Control events: the part hit or focused.
    int16_t part = kPartNone;
    /// Text input: every code unit typed.
    std::u16string text;
    /// Keyboard events.
    char16_t charCode = 0;
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;
    /// Draw events: the context, already translated so that the view's
    /// bounds start at (0, 0). Borrowed for the duration of the event.
    cairo_t* context = nullptr;
    /// Drag events: the drag (borrowed).
    Drag* drag = nullptr;

    /// Further named parameters (the system's own notification events use
    /// them): bytes by four-character name.
    void setParameter(FourCharCode name, const void* bytes, size_t size);
    /// Borrowed; null when absent.
    const std::vector<uint8_t>* parameter(FourCharCode name) const;

    /// Runs the rest of the handler chain (the handlers installed before this
    /// one, the target's standard behaviour, then the parent targets) and
    /// returns its answer. A handler that calls this and then returns is not
    /// followed by the rest of the chain a second time. Outside a handler it
    /// answers kEventNotHandledErr.
    int32_t callNextHandler();

private:
    friend class EventDispatcher;
    FourCharCode eventClass_;
    uint32_t kind_;
    std::map<FourCharCode, std::vector<uint8_t>> parameters_;
    void* continuation_ = nullptr; // the dispatcher's frame while a handler runs
};

/// A handler answers kEventNotHandledErr for events it leaves to others;
/// any other answer ends the dispatch with that answer.
using EventHandlerFunction = std::function<int32_t(Event& event)>;
/// The C form: `userData` is passed back unchanged.
using EventHandlerProc = int32_t (*)(Event& event, void* userData);

/// Names an installed handler. A plain value: copying it does not copy the
/// handler. Zero means none.
struct EventHandlerRef {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const EventHandlerRef&) const = default;
};

/// Base of everything events are sent to. Destroying a target removes its
/// handlers; their references then answer kHandlerNotInstalledErr.
class ONDAK_PLATFORM_API EventTarget {
public:
    EventTarget(const EventTarget&) = delete;
    EventTarget& operator=(const EventTarget&) = delete;
    virtual ~EventTarget();

    /// The next target up the chain, or null (the application ends it).
    virtual EventTarget* parentTarget() const = 0;

    /// An installed handler (the dispatcher's record; not for callers).
    struct Entry;

protected:
    EventTarget();
    /// The target's own behaviour, run after its installed handlers. The
    /// default answers kEventNotHandledErr.
    virtual int32_t standardHandler(Event& event);

private:
    friend class EventDispatcher;
    friend int32_t InstallEventHandler(EventTarget*, std::vector<EventType>, EventHandlerFunction, EventHandlerRef*);
    friend int32_t RemoveEventHandler(EventHandlerRef);
    std::vector<std::shared_ptr<Entry>> handlers_;
    std::shared_ptr<bool> alive_;
};

/// Installs `handler` on `target` for the listed event types. `outRef`
/// (optional) receives the reference that removes it. kParamErr for a null
/// target, an empty list or an empty handler.
ONDAK_PLATFORM_API int32_t InstallEventHandler(EventTarget* target, std::vector<EventType> types,
                                               EventHandlerFunction handler, EventHandlerRef* outRef = nullptr);
/// The same for a C-style procedure with its user data.
ONDAK_PLATFORM_API int32_t InstallEventHandler(EventTarget* target, std::vector<EventType> types, EventHandlerProc proc,
                                               void* userData, EventHandlerRef* outRef = nullptr);
/// Removes the handler named by `ref`. kHandlerNotInstalledErr when it is not
/// installed (already removed, or its target is gone). Safe while the
/// handler runs: the running call finishes.
ONDAK_PLATFORM_API int32_t RemoveEventHandler(EventHandlerRef ref);
/// True while the handler named by `ref` is installed.
ONDAK_PLATFORM_API bool IsEventHandlerInstalled(EventHandlerRef ref);

/// Sends `event` to `target` and up its chain; returns the first answer other
/// than kEventNotHandledErr, or kEventNotHandledErr. Targets destroyed by a
/// handler end the dispatch safely. kParamErr for a null target.
ONDAK_PLATFORM_API int32_t SendEvent(EventTarget* target, Event& event);

/// Owns an installed handler and removes it when destroyed (unless the
/// target is already gone). Movable, not copyable.
class ONDAK_PLATFORM_API ScopedEventHandler {
public:
    ScopedEventHandler() = default;
    explicit ScopedEventHandler(EventHandlerRef ref) : ref_(ref) {}
    ScopedEventHandler(ScopedEventHandler&& other) noexcept : ref_(other.release()) {}
    ScopedEventHandler& operator=(ScopedEventHandler&& other) noexcept;
    ~ScopedEventHandler() { reset(); }

    /// Installs and owns; the status of InstallEventHandler.
    int32_t install(EventTarget* target, std::vector<EventType> types, EventHandlerFunction handler);
    EventHandlerRef get() const { return ref_; }
    /// Gives up ownership; the handler stays installed.
    EventHandlerRef release()
    {
        EventHandlerRef r = ref_;
        ref_ = {};
        return r;
    }
    /// Removes the handler (if still installed).
    void reset();

private:
    EventHandlerRef ref_;
};

/// Sends the command `id` as a kEventCommandProcess event to `target` (with
/// `view` as the sending control). The dispatch's answer.
ONDAK_PLATFORM_API int32_t SendCommand(EventTarget* target, FourCharCode id, View* view = nullptr);

} // namespace toolkit

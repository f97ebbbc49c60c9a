/*
 * Acts on views and windows the way a user does, by changing their state and sending the events a
 * real gesture would cause. The public functions, apart from those for dragging, describe the
 * gesture in a UserAction and pass a Do* function to Observed, which runs it and tells the
 * observer. A typical Do* function checks that the view is usable, moves the focus, sets the
 * value, then sends value-changed, hit and command events in that order. Handlers run
 * synchronously in between and may destroy the view, hence the repeated IsLiveView tests; a view
 * that vanishes midway usually still counts as success.
 */
#include "platform/toolkit/user_actions.h"

#include <algorithm>
#include <functional>

#include "platform/toolkit/application.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "platform/system/utf.h"

namespace toolkit {

namespace {

// Walks from the view up through its parents, so one inactive ancestor makes the whole branch
// inactive.
bool ActiveInWindow(const View* v)
{
    for (; v; v = v->parent())
        if (!v->isActive())
            return false;
    return true;
}

// The order of the tests decides the status: a view that is both hidden and disabled answers
// kViewHiddenErr. An inactive view counts as disabled.
int32_t CheckUsable(View* v)
{
    if (!v)
        return kParamErr;
    if (!v->isVisibleInWindow())
        return kViewHiddenErr;
    if (!v->isEnabledInWindow() || !ActiveInWindow(v))
        return kViewDisabledErr;
    return kNoErr;
}

void SendValueChanged(View* v)
{
    Event e(kEventClassControl, kEventControlValueChanged);
    e.view = v;
    e.window = v->window();
    SendEvent(v, e);
}

// The hit, then (when nobody took the hit) the command.
void SendHitAndCommand(View* v, int16_t part, FourCharCode command, Menu* menu = nullptr, uint16_t item = 0)
{
    Event hit(kEventClassControl, kEventControlHit);
    hit.view = v;
    hit.window = v->window();
    hit.part = part;
    hit.menu = menu;
    hit.menuItem = item;
    int32_t r = SendEvent(v, hit);
    // Only kEventNotHandledErr lets the command go out; a handler that returns kNoErr or an error
    // of its own has taken the hit. A command of 0 means there is none to send. The view is tested
    // last because the hit's handlers may have destroyed it.
    if (r != kEventNotHandledErr || !command || !IsLiveView(v))
        return;
    Event cmd(kEventClassCommand, kEventCommandProcess);
    cmd.command.id = command;
    cmd.command.view = v;
    cmd.command.menu = menu;
    cmd.command.menuItem = item;
    cmd.view = v;
    cmd.menu = menu;
    cmd.menuItem = item;
    SendEvent(v, cmd);
}

// The submenu the first `depth` steps of `path` lead to, or null.
Menu* MenuAtPath(MenuControl& control, const std::vector<uint16_t>& path, size_t depth)
{
    // Depth 0 gives the control's own menu. With path {3, 2}, depth 1 gives the submenu of item 3.
    // `depth` must not exceed path.size(), and a missing item or one without a submenu ends the
    // walk with null.
    Menu* menu = control.menu();
    for (size_t i = 0; i < depth && menu; ++i) {
        MenuItem* it = menu->item(path[i]);
        menu = it && it->submenu ? it->submenu.get() : nullptr;
    }
    return menu;
}

// The result of setFocus is ignored, so a refused focus change does not stop the action that asked
// for it.
void FocusIfWanted(View* v)
{
    if (v->acceptsFocus() && v->window() && v->window()->focus() != v)
        v->window()->setFocus(v);
}

} // namespace

// Each kind of view fills in its default part and changes its value in the switch; the events
// common to all kinds follow after it. `part` is replaced only where the caller left it open,
// except for little arrows, which know just up and down.
static int32_t DoClick(View* view, int16_t part)
{
    if (int32_t st = CheckUsable(view))
        return st;
    FocusIfWanted(view);
    if (!IsLiveView(view))
        return kNoErr;
    // Read after the focus change, so that a value altered by focus handlers is not reported as
    // the click's own change.
    int32_t before = view->value();
    FourCharCode command = view->command();
    switch (view->kind()) {
    case ViewKind::PushButton:
        if (part == kPartNone)
            part = kPartButton;
        break;
    case ViewKind::CheckBox:
        if (part == kPartNone)
            part = kPartCheckBox;
        // Any value other than 1 turns into 1, so a box holding 2 becomes 1 and the next click
        // makes it 0.
        view->setValue(view->value() == 1 ? 0 : 1);
        break;
    case ViewKind::RadioButton:
        if (part == kPartNone)
            part = kPartButton;
        // Inside a group the group holds the choice, as the 1-based position of the button:
        // clicking the third button sets the group to 3. The maximum is raised first so that this
        // position lies within the group's range.
        if (auto* group = AsKind<RadioGroup>(view->parent())) {
            std::vector<View*> radios = group->buttons();
            auto it = std::find(radios.begin(), radios.end(), view);
            int32_t index = int32_t(it - radios.begin()) + 1;
            int32_t groupBefore = group->value();
            if (group->maximum() < int32_t(radios.size()))
                group->setMaximum(int32_t(radios.size()));
            group->setValue(index);
            if (group->value() != groupBefore)
                SendValueChanged(group);
            // The button's own command wins; the group's is used only when the button has none.
            if (!command)
                command = group->command();
        } else {
            view->setValue(1);
        }
        break;
    case ViewKind::LittleArrows:
        // Everything but the down button counts as up, including kPartNone.
        if (part != kPartDownButton)
            part = kPartUpButton;
        // An installed action replaces the built-in stepping entirely and decides the new value
        // itself. It runs from a local copy, which stays valid if the action replaces itself on
        // the view.
        if (view->action()) {
            ControlAction action = view->action();
            action(*view, part);
        } else {
            auto* arrows = AsKind<LittleArrows>(view);
            // The sum is formed in 64 bits so that a step near the int32_t limits cannot overflow
            // before it is clamped. With value 8, increment 5 and maximum 10, the 13 is cut to 10.
            int64_t next =
                int64_t(view->value()) + (part == kPartUpButton ? arrows->increment() : -arrows->increment());
            next = std::clamp<int64_t>(next, view->minimum(), view->maximum());
            view->setValue(int32_t(next));
        }
        break;
    case ViewKind::PopupButton:
    case ViewKind::MenuButton:
        return kViewCannotErr; // a click opens the menu; choosing is UserChooseMenuItem
    case ViewKind::TextField:
    case ViewKind::ComboBox:
    case ViewKind::TextView:
    case ViewKind::TimeField:
        if (part == kPartNone)
            part = kPartEditText;
        break;
    case ViewKind::Slider:
        if (part == kPartNone)
            part = kPartIndicator;
        break;
    case ViewKind::Custom:
        if (part == kPartNone)
            part = kPartContent;
        break;
    default:
        break;
    }
    // The action or a handler set off above may have destroyed the view, and value() must not be
    // called on it then.
    if (!IsLiveView(view))
        return kNoErr;
    if (view->value() != before)
        SendValueChanged(view);
    if (!IsLiveView(view))
        return kNoErr;
    // Sent even when the value stayed the same, as with a push button or a radio button that was
    // already on.
    SendHitAndCommand(view, part, command);
    return kNoErr;
}

// Handles two families: a combo box copies the item's text into its field, while a menu control
// goes through its menu's events and keeps the item number.
static int32_t DoChooseMenuItem(View* control, uint16_t item)
{
    if (int32_t st = CheckUsable(control))
        return st;
    if (auto* combo = AsKind<ComboBox>(control)) {
        // `item` is 1-based while itemText counts from 0, so item 1 takes itemText(0) and item 0
        // is refused.
        if (item < 1 || item > combo->itemCount())
            return kParamErr;
        FocusIfWanted(combo);
        combo->setText(combo->itemText(item - 1));
        combo->selectAll();
        Event e(kEventClassComboBox, kEventComboBoxListItemSelected);
        e.view = combo;
        e.window = combo->window();
        e.menuItem = item;
        SendEvent(combo, e);
        if (IsLiveView(combo))
            SendHitAndCommand(combo, kPartListBox, combo->command());
        return kNoErr;
    }
    auto* mc = AsKind<MenuControl>(control);
    if (!mc)
        return kViewCannotErr;
    Menu* menu = mc->menu();
    {
        // Handlers get the chance to update the menu before the item is looked up, so the tests
        // below see the state they leave.
        Event e(kEventClassMenu, kEventMenuEnableItems);
        e.menu = menu;
        e.view = mc;
        SendEvent(menu, e);
    }
    if (!IsLiveView(mc))
        return kNoErr;
    // Fetched again because the handlers may have given the control another menu.
    menu = mc->menu();
    const MenuItem* it = menu->item(item);
    if (!it)
        return kParamErr;
    if (it->separator || !it->enabled)
        return kViewCannotErr;
    // The item's own command wins over the control's. It is copied out now because `it` points
    // into a menu that the handlers below can change.
    FourCharCode command = it->command ? it->command : mc->command();
    // A pop-up button keeps the choice as its value and reports a change of it. Other menu
    // controls record the item through setMenuValue, with no value-changed event sent from here.
    if (mc->kind() == ViewKind::PopupButton) {
        int32_t before = mc->value();
        mc->setValue(item);
        if (mc->value() != before)
            SendValueChanged(mc);
    } else {
        mc->setMenuValue(item);
    }
    if (!IsLiveView(mc))
        return kNoErr;
    {
        // The menu hears of the choice first; the control's hit and command follow only if the
        // control survives this.
        Event e(kEventClassMenu, kEventMenuItemChosen);
        e.menu = menu;
        e.menuItem = item;
        e.view = mc;
        SendEvent(menu, e);
    }
    if (!IsLiveView(mc))
        return kNoErr;
    SendHitAndCommand(mc, kPartMenu, command, mc->menu(), item);
    return kNoErr;
}

// Sends one keystroke as key down, text input and key up. Text input is sent only when nobody
// handled the key down, while key up is sent in either case. `unit` must not be empty: it holds
// one UTF-16 unit or a surrogate pair, of which charCode carries just the first half and the text
// event the whole.
static int32_t PressOne(Window* window, std::u16string_view unit, uint32_t modifiers)
{
    EventTarget* target = window->focus() ? static_cast<EventTarget*>(window->focus()) : window;
    View* focus = window->focus();
    Event down(kEventClassKeyboard, kEventRawKeyDown);
    down.charCode = unit[0];
    down.modifiers = modifiers;
    down.view = focus;
    down.window = window;
    int32_t r = SendEvent(target, down);
    if (r == kEventNotHandledErr) {
        // The focus is read again before each event, because a handler of the previous one may
        // have moved it, as a tab key would.
        target = window->focus() ? static_cast<EventTarget*>(window->focus()) : window;
        Event text(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        text.text = std::u16string(unit);
        text.charCode = unit[0];
        text.modifiers = modifiers;
        text.view = window->focus();
        text.window = window;
        SendEvent(target, text);
    }
    target = window->focus() ? static_cast<EventTarget*>(window->focus()) : window;
    Event up(kEventClassKeyboard, kEventRawKeyUp);
    up.charCode = unit[0];
    up.modifiers = modifiers;
    up.view = window->focus();
    up.window = window;
    SendEvent(target, up);
    return kNoErr;
}

static int32_t DoTypeText(Window* window, std::u16string_view text)
{
    if (!window)
        return kParamErr;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t n = 1;
        // A surrogate pair is one keystroke, so a letter followed by an emoji, three units in all,
        // makes two presses. A lone surrogate is sent by itself.
        if (utf::IsHighSurrogate(text[i]) && i + 1 < text.size() && utf::IsLowSurrogate(text[i + 1]))
            n = 2;
        PressOne(window, text.substr(i, n), 0);
        i += n - 1;
    }
    return kNoErr;
}

static int32_t DoPressKey(Window* window, char16_t charCode, uint32_t modifiers)
{
    if (!window)
        return kParamErr;
    char16_t one[1] = {charCode};
    return PressOne(window, std::u16string_view(one, 1), modifiers);
}

// The first ID is 1, which leaves 0 to mean "none yet", as UserDrop tests it.
uint64_t NewDragID()
{
    static uint64_t next = 0;
    return ++next;
}

// The destination must answer kNoErr to drag enter, or the drop ends there without a leave event.
// The answer to drag within is ignored; the one to receive decides the result.
int32_t UserDrop(View* destination, Drag& drag)
{
    if (int32_t st = CheckUsable(destination))
        return st;
    if (!drag.id)
        drag.id = NewDragID();
    // Reads the destination's window, so each call after the first is guarded by IsLiveView.
    auto send = [&](uint32_t kind) {
        Event e(kEventClassControl, kind);
        e.view = destination;
        e.window = destination->window();
        e.drag = &drag;
        return SendEvent(destination, e);
    };
    if (send(kEventControlDragEnter) != kNoErr)
        return kDragNotAcceptedErr;
    // Stays the answer if the destination is destroyed before it can receive the drag.
    int32_t received = kDragNotAcceptedErr;
    if (IsLiveView(destination))
        send(kEventControlDragWithin);
    if (IsLiveView(destination))
        received = send(kEventControlDragReceive) == kNoErr ? kNoErr : kDragNotAcceptedErr;
    if (IsLiveView(destination))
        send(kEventControlDragLeave);
    return received;
}

int32_t UserDrag(View* source, View* destination)
{
    if (int32_t st = CheckUsable(source))
        return st;
    // Lives on the stack until the drop returns, so handlers must not keep the pointer they get in
    // the event. The ID is set before the start event, so source and destination see the same one.
    Drag drag;
    drag.id = NewDragID();
    Event start(kEventClassControl, kEventControlDragStart);
    start.view = source;
    start.window = source->window();
    start.drag = &drag;
    SendEvent(source, start);
    // The start handler is expected to fill in the items; none means that the source has nothing
    // to drag.
    if (drag.items.empty())
        return kViewCannotErr;
    return UserDrop(destination, drag);
}

static int32_t DoFocus(View* view)
{
    if (int32_t st = CheckUsable(view))
        return st;
    if (!view->acceptsFocus() || !view->window())
        return kViewCannotErr;
    // Unlike FocusIfWanted, this passes the status of setFocus on, since the focus is the whole
    // purpose here.
    return view->window()->setFocus(view);
}

static int32_t DoSelectListRows(View* view, const std::vector<size_t>& rows)
{
    if (int32_t st = CheckUsable(view))
        return st;
    auto* list = AsKind<ListView>(view);
    if (!list)
        return kViewCannotErr;
    // All rows are turned into items before anything changes, so one row out of range leaves focus
    // and selection as they were.
    std::vector<ListItemID> items;
    for (size_t row : rows) {
        if (row >= list->itemCount())
            return kParamErr;
        items.push_back(list->itemAtRow(row));
    }
    // Counts the rows as given: {2, 2} is refused by a list that allows a single selection.
    if (items.size() > 1 && !list->allowsMultipleSelection())
        return kViewCannotErr;
    FocusIfWanted(list);
    list->setSelection(items);
    if (IsLiveView(list))
        SendHitAndCommand(list, kPartListBox, list->command());
    return kNoErr;
}

static int32_t DoDoubleClickListRow(View* view, size_t row)
{
    // Selects the row first, as the first click of a double click does. This nested call is not
    // reported separately, because Observed sees it running inside the outer action.
    int32_t st = UserSelectListRows(view, {row});
    if (st)
        return st;
    auto* list = AsKind<ListView>(view);
    // The row is tested again because handlers of the selection may have removed rows.
    if (IsLiveView(list) && row < list->itemCount())
        list->notifyDoubleClick(list->itemAtRow(row));
    return kNoErr;
}

// Tabs count from 1, and the index doubles as the part of the hit: choosing tab 3 sends part 3.
// Choosing the current tab again sends the hit but no value change.
static int32_t DoSelectTab(View* view, int32_t index)
{
    if (int32_t st = CheckUsable(view))
        return st;
    auto* tabs = AsKind<TabControl>(view);
    if (!tabs)
        return kViewCannotErr;
    if (index < 1 || index > int32_t(tabs->tabs().size()))
        return kParamErr;
    if (!tabs->tabs()[size_t(index - 1)].enabled)
        return kViewDisabledErr;
    int32_t before = tabs->value();
    tabs->setValue(index);
    if (tabs->value() != before)
        SendValueChanged(tabs);
    if (IsLiveView(tabs))
        SendHitAndCommand(tabs, int16_t(index), tabs->command());
    return kNoErr;
}

static int32_t DoMoveSlider(View* view, int32_t value)
{
    if (int32_t st = CheckUsable(view))
        return st;
    if (view->kind() != ViewKind::Slider)
        return kViewCannotErr;
    int32_t before = view->value();
    // The value is set before the action runs, so that the action can read it. The comparison
    // comes after both: if a move from 20 to 50 is put back to 20 by the action, no value change
    // is sent.
    view->setValue(value);
    if (view->action()) {
        ControlAction action = view->action();
        action(*view, kPartIndicator);
    }
    if (!IsLiveView(view))
        return kNoErr;
    if (view->value() != before)
        SendValueChanged(view);
    if (IsLiveView(view))
        SendHitAndCommand(view, kPartIndicator, view->command());
    return kNoErr;
}

static int32_t DoSetTime(View* view, int32_t hour, int32_t minute, int32_t second)
{
    if (int32_t st = CheckUsable(view))
        return st;
    auto* field = AsKind<TimeField>(view);
    if (!field)
        return kViewCannotErr;
    FocusIfWanted(field);
    // A time the field refuses ends here with the field's status, though the focus may already
    // have moved.
    if (int32_t st = field->setTime(hour, minute, second))
        return st;
    // Sent after every accepted time, even one equal to the old.
    SendValueChanged(field);
    return kNoErr;
}

// Only asks the window to close. The handlers' answer is dropped, so kNoErr does not mean that the
// window is gone.
static int32_t DoCloseWindow(Window* window)
{
    if (!window)
        return kParamErr;
    Event e(kEventClassWindow, kEventWindowClose);
    e.window = window;
    SendEvent(window, e);
    return kNoErr;
}

static int32_t DoChooseSubmenuItem(View* control, const std::vector<uint16_t>& path)
{
    if (path.empty())
        return kParamErr;
    // A single step is an ordinary choice, which also updates the control's value. Longer paths
    // only send events and leave that value alone.
    if (path.size() == 1)
        return UserChooseMenuItem(control, path[0]);
    if (int32_t st = CheckUsable(control))
        return st;
    auto* mc = AsKind<MenuControl>(control);
    if (!mc)
        return kViewCannotErr;
    // The number of submenus to open; the last entry of the path is the item itself. For {3, 2}
    // this is 1: level 0 checks item 3 in the control's menu, level 1 checks item 2 in its
    // submenu.
    const size_t depth = path.size() - 1;
    for (size_t level = 0; level <= depth; ++level) {
        Menu* menu = MenuAtPath(*mc, path, level);
        if (!menu)
            return kViewCannotErr;
        Event e(kEventClassMenu, kEventMenuEnableItems);
        e.menu = menu;
        e.view = mc;
        SendEvent(menu, e);
        if (!IsLiveView(mc))
            return kNoErr;
        // What the handlers left decides whether the path goes on.
        menu = MenuAtPath(*mc, path, level);
        const MenuItem* it = menu ? menu->item(path[level]) : nullptr;
        if (!it)
            return kParamErr;
        if (it->separator || !it->enabled)
            return kViewCannotErr;
        // Every entry but the last has to lead into a submenu.
        if (level < depth && !it->submenu)
            return kViewCannotErr;
    }
    // Neither `menu` nor `it` can be null here: the last pass of the loop found both, and no
    // handler has run since.
    Menu* menu = MenuAtPath(*mc, path, depth);
    const uint16_t index = path.back();
    const MenuItem* it = menu->item(index);
    const FourCharCode command = it->command ? it->command : mc->command();
    {
        Event e(kEventClassMenu, kEventMenuItemChosen);
        e.menu = menu;
        e.menuItem = index;
        e.view = mc;
        SendEvent(menu, e);
    }
    // The path is followed once more because the chosen handlers may have rebuilt the menus. If it
    // no longer leads to a menu, the choice counts as done without hit or command.
    if (!IsLiveView(mc) || !(menu = MenuAtPath(*mc, path, depth)))
        return kNoErr;
    SendHitAndCommand(mc, kPartMenu, command, menu, index);
    return kNoErr;
}

// ---- observed entry points ----

namespace {

// One observer (the host's recorder) watches every user action in the process.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
UserActionObserver* gObserver = nullptr;
// The modal window each running action started in.
std::vector<Window*> gRunning;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Reports the outermost action only: what a click sets off inside handlers
// is not the user's doing. A dialog the action runs modally is the user's
// again.
int32_t Observed(const UserAction& action, const std::function<int32_t()>& act)
{
    Window* modal = Application::shared().modalWindow();
    // A handler that calls UserClick under the same modal window finds that window on top of
    // gRunning and goes unreported. If a click made with no modal window opens dialog D, the top
    // is null while D is modal, so actions in D are reported.
    UserActionObserver* observer = gRunning.empty() || gRunning.back() != modal ? gObserver : nullptr;
    if (observer)
        observer->willAct(action);
    // Pushed even without an observer, so that one installed during an action still sees the right
    // nesting.
    gRunning.push_back(modal);
    int32_t status = act();
    gRunning.pop_back();
    // An observer that was replaced or removed during the action gets no didAct, since it may no
    // longer exist.
    if (observer && gObserver == observer)
        observer->didAct(action, status);
    return status;
}

// Runs before the Do* function checks its arguments, so a null view is allowed and is reported
// like any other action; didAct then carries the error status.
UserAction ActionOn(UserAction::Kind kind, View* view)
{
    UserAction a;
    a.kind = kind;
    a.view = view;
    a.window = view ? view->window() : nullptr;
    return a;
}

} // namespace

// The observer is not owned and has to stay valid until it is replaced; null turns reporting off.
void SetUserActionObserver(UserActionObserver* observer)
{
    gObserver = observer;
}
UserActionObserver* CurrentUserActionObserver()
{
    return gObserver;
}

int32_t UserClick(View* view, int16_t part)
{
    UserAction a = ActionOn(UserAction::Kind::Click, view);
    // Records the part as asked for; the default that DoClick fills in does not show here.
    a.part = part;
    return Observed(a, [&] { return DoClick(view, part); });
}

int32_t UserChooseMenuItem(View* control, uint16_t item)
{
    UserAction a = ActionOn(UserAction::Kind::ChooseMenuItem, control);
    a.path = {item};
    return Observed(a, [&] { return DoChooseMenuItem(control, item); });
}

int32_t UserChooseSubmenuItem(View* control, const std::vector<uint16_t>& path)
{
    // Shares its kind with UserChooseMenuItem, so an observer tells a submenu choice by a path
    // longer than one entry.
    UserAction a = ActionOn(UserAction::Kind::ChooseMenuItem, control);
    a.path = path;
    return Observed(a, [&] { return DoChooseSubmenuItem(control, path); });
}

int32_t UserTypeText(Window* window, std::u16string_view text)
{
    UserAction a = ActionOn(UserAction::Kind::TypeText, window ? window->focus() : nullptr);
    // Set separately because ActionOn takes the window from the focused view and leaves it null
    // when nothing has the focus. The view recorded is the focus before typing, and the whole text
    // makes one action.
    a.window = window;
    a.text = std::u16string(text);
    return Observed(a, [&] { return DoTypeText(window, text); });
}

int32_t UserPressKey(Window* window, char16_t charCode, uint32_t modifiers)
{
    UserAction a = ActionOn(UserAction::Kind::PressKey, window ? window->focus() : nullptr);
    a.window = window;
    a.key = charCode;
    a.modifiers = modifiers;
    return Observed(a, [&] { return DoPressKey(window, charCode, modifiers); });
}

int32_t UserFocus(View* view)
{
    return Observed(ActionOn(UserAction::Kind::Focus, view), [&] { return DoFocus(view); });
}

int32_t UserSelectListRows(View* list, const std::vector<size_t>& rows)
{
    UserAction a = ActionOn(UserAction::Kind::SelectListRows, list);
    a.rows = rows;
    return Observed(a, [&] { return DoSelectListRows(list, rows); });
}

int32_t UserDoubleClickListRow(View* list, size_t row)
{
    UserAction a = ActionOn(UserAction::Kind::DoubleClickListRow, list);
    a.rows = {row};
    return Observed(a, [&] { return DoDoubleClickListRow(list, row); });
}

int32_t UserSelectTab(View* tabs, int32_t index)
{
    UserAction a = ActionOn(UserAction::Kind::SelectTab, tabs);
    a.value = index;
    return Observed(a, [&] { return DoSelectTab(tabs, index); });
}

int32_t UserMoveSlider(View* slider, int32_t value)
{
    UserAction a = ActionOn(UserAction::Kind::MoveSlider, slider);
    // The value requested, which may differ from what the slider holds afterwards.
    a.value = value;
    return Observed(a, [&] { return DoMoveSlider(slider, value); });
}

int32_t UserSetTime(View* field, int32_t hour, int32_t minute, int32_t second)
{
    UserAction a = ActionOn(UserAction::Kind::SetTime, field);
    a.time = {hour, minute, second};
    return Observed(a, [&] { return DoSetTime(field, hour, minute, second); });
}

int32_t UserCloseWindow(Window* window)
{
    UserAction a = ActionOn(UserAction::Kind::CloseWindow, nullptr);
    a.window = window;
    return Observed(a, [&] { return DoCloseWindow(window); });
}

} // namespace toolkit

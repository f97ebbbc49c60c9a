#pragma once

// What a user does, as the event sources carry it out. Each call refuses a
// hidden view (kViewHiddenErr), a disabled one (kViewDisabledErr) and one of
// the wrong kind (kViewCannotErr), and otherwise sends the events a real
// click or key press sends, so that the system's handlers and filters run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/types.h"

namespace toolkit {

class View;
class Window;

/// Clicks `view` (on `part`; kPartNone picks the natural part). The view
/// does what its kind does (a check box toggles, a radio button turns on in
/// its group, little arrows run their action with the part, kPartUpButton by
/// default), a kEventControlValueChanged follows a value change, then
/// kEventControlHit; when nobody handles the hit, the view's command (for a
/// radio button without one, its group's) is sent as kEventCommandProcess.
/// A view that takes the focus gets it first.
ONDAK_PLATFORM_API int32_t UserClick(View* view, int16_t part = kPartNone);

/// Chooses item `item` (1-based) of a popup's or a menu button's menu, or
/// of a combo box's list. Sends kEventMenuEnableItems to the menu first;
/// refuses (kViewCannotErr) a disabled or separator item. Then as a click:
/// value change, hit, and the item's command (else the control's). A combo
/// box takes the item's text and gets kEventComboBoxListItemSelected.
ONDAK_PLATFORM_API int32_t UserChooseMenuItem(View* control, uint16_t item);

/// Chooses an item by its path through the submenus of a popup's or a menu
/// button's menu (1-based at every level; one step is UserChooseMenuItem).
/// The menu and each submenu on the way get kEventMenuEnableItems as they
/// open; a missing step is kParamErr, a disabled or separator step or one
/// without a submenu kViewCannotErr. Then kEventMenuItemChosen to the
/// submenu, the control's hit with that submenu and item, and the item's
/// command (else the control's) when nobody took the hit. The control's
/// value stays.
ONDAK_PLATFORM_API int32_t UserChooseSubmenuItem(View* control, const std::vector<uint16_t>& path);

/// Types `text` into the window's focused view (or the window), one
/// character at a time: kEventRawKeyDown, then (when that is not handled)
/// kEventTextInputUnicodeForKeyEvent with the character, then kEventRawKeyUp.
ONDAK_PLATFORM_API int32_t UserTypeText(Window* window, std::u16string_view text);
/// Presses one key (a character code such as kKeyBackspace or kKeyReturn).
ONDAK_PLATFORM_API int32_t UserPressKey(Window* window, char16_t charCode, uint32_t modifiers = 0);

/// Gives `view` the keyboard focus as a click into it would.
ONDAK_PLATFORM_API int32_t UserFocus(View* view);

/// Selects the rows (0-based, shown order) of a list view; kParamErr for a
/// row out of range. Notifications as ListView::setSelection, then a hit.
ONDAK_PLATFORM_API int32_t UserSelectListRows(View* list, const std::vector<size_t>& rows);
/// Double-clicks a row: selects it, then the double-click notification.
ONDAK_PLATFORM_API int32_t UserDoubleClickListRow(View* list, size_t row);

/// Chooses tab `index` (1-based) of a tab control; then as a click.
ONDAK_PLATFORM_API int32_t UserSelectTab(View* tabs, int32_t index);

/// Drags a slider to `value` (clamped): the action runs with
/// kPartIndicator, then value change and hit.
ONDAK_PLATFORM_API int32_t UserMoveSlider(View* slider, int32_t value);

/// Sets a time field as typed; kParamErr for an impossible time.
ONDAK_PLATFORM_API int32_t UserSetTime(View* field, int32_t hour, int32_t minute, int32_t second);

/// Drags from `source` and drops on `destination`: the source fills a new
/// drag (kEventControlDragStart; kViewCannotErr when it starts none), then
/// as UserDrop.
ONDAK_PLATFORM_API int32_t UserDrag(View* source, View* destination);
/// Drops `drag` (from anywhere) on `destination`: kEventControlDragEnter;
/// when that accepts it, kEventControlDragWithin and kEventControlDragReceive;
/// kEventControlDragLeave after an accepted enter. 0 when received,
/// kDragNotAcceptedErr when refused. A drag without an identifier gets one.
ONDAK_PLATFORM_API int32_t UserDrop(View* destination, Drag& drag);
/// A new drag identifier.
ONDAK_PLATFORM_API uint64_t NewDragID();

/// The close box: sends kEventWindowClose to the window.
ONDAK_PLATFORM_API int32_t UserCloseWindow(Window* window);

/// One user action as it is about to be carried out (for recorders).
struct UserAction {
    enum class Kind {
        Click,
        ChooseMenuItem,
        TypeText,
        PressKey,
        Focus,
        SelectListRows,
        DoubleClickListRow,
        SelectTab,
        MoveSlider,
        SetTime,
        CloseWindow
    };
    Kind kind = Kind::Click;
    View* view = nullptr;       ///< the control (TypeText, PressKey: the focused view, may be null)
    Window* window = nullptr;   ///< the view's window, or the window typed into or closed
    int16_t part = kPartNone;   ///< Click
    std::vector<uint16_t> path; ///< ChooseMenuItem: item, or the path through submenus
    std::u16string text;        ///< TypeText
    char16_t key = 0;           ///< PressKey
    uint32_t modifiers = 0;     ///< PressKey
    std::vector<size_t> rows;   ///< SelectListRows, DoubleClickListRow (0-based)
    int32_t value = 0;          ///< SelectTab (1-based), MoveSlider
    struct {
        int32_t hour = 0, minute = 0, second = 0;
    } time; ///< SetTime
};

/// Sees the user actions the event sources carry out: only the outermost
/// one, not the actions handlers start while it runs, except in a dialog it
/// runs modally (the user acts there before the outer action ends).
class UserActionObserver {
public:
    virtual ~UserActionObserver() = default;
    /// Before the action: the views it names are alive and unchanged.
    virtual void willAct(const UserAction& action) = 0;
    /// After it, with its status; the views may be gone.
    virtual void didAct(const UserAction& action, int32_t status) = 0;
};

/// Installs `observer` (borrowed; null removes it).
ONDAK_PLATFORM_API void SetUserActionObserver(UserActionObserver* observer);
ONDAK_PLATFORM_API UserActionObserver* CurrentUserActionObserver();

} // namespace toolkit

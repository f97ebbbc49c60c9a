#pragma once

// What a user does, as the event sources carry it out. Each call refuses a
// hidden view (kViewHiddenErr), a disabled one (kViewDisabledErr) and one of
// the wrong kind (kViewCannotErr), and otherwise sends the events a real
// click or key press sends, so that the system's handlers and filters run.

#include <cstdint>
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

} // namespace toolkit

#pragma once

// Helpers that lay out and fill the views of panels and dialogs.

#include <cstdint>
#include <string_view>

#include "platform/plist/plist.h"
#include "platform/toolkit/types.h"

namespace toolkit {
class View;
class Window;
} // namespace toolkit

/// Text view kit options that SetupTextViewControl turns off.
inline constexpr toolkit::FourCharCode kTextViewOptionWordWrapDefault = toolkit::FourCC("wrdf");
inline constexpr toolkit::FourCharCode kTextViewOptionDrawCaret = toolkit::FourCC("drca");

/// Makes `control` a scrolling, read-only, multi-line text view with
/// `fontSize`-point text, the kit's options 'wrdf' and 'drca' off, and no
/// text. A text view is set up in place; any other view gets a text view
/// that fills it (found again by UpdateSummaryTextView through the control).
/// 0, or -50 for a missing control.
int32_t SetupTextViewControl(toolkit::View* control, float fontSize);

/// Replaces the whole text of a view set up by SetupTextViewControl: clears
/// its read-only state, sets the text, sets read-only again. -50 when `text`
/// (or the view) is missing; 0 otherwise.
int32_t UpdateSummaryTextView(toolkit::View* view, const plist::String* text);
int32_t UpdateSummaryTextView(toolkit::View* view, std::string_view text);

/// Embeds `control` (already in a view tree) in `parent` and makes it
/// visible without redrawing. The embedding status; -50 for a missing one.
int32_t EmbedAndShowControl(toolkit::View* control, toolkit::View* parent);

/// Shows, activates and enables pane number value-of-`tabControl` (1-based)
/// of the `count` panes, and hides, disables and deactivates the others;
/// then redraws the tab control. Missing panes are skipped. -50 for a
/// missing tab control or pane list.
int32_t UpdateTabControl(toolkit::View* tabControl, int32_t count, toolkit::View* const* panes);

/// Flags of SetControlBestRect.
inline constexpr uint32_t kBestRectKeepLeft = 1;
inline constexpr uint32_t kBestRectKeepRight = 2;
inline constexpr uint32_t kBestRectKeepTop = 4;
inline constexpr uint32_t kBestRectKeepBottom = 8;

/// Resizes `control` to its best size. Horizontally flag 1 keeps the left
/// edge, 2 the right, both keep both (and when the best width exceeds the
/// current width the height grows by the old height times the best width
/// divided by the current width), neither centres the best width in the old
/// bounds; vertically 4 keeps the top, 8 the bottom, both keep both, neither
/// centres. With an offset, the new bounds are shifted by it and the change
/// of width (height) is added to it. 0; -50 for a missing control.
int32_t SetControlBestRect(toolkit::View* control, uint32_t flags, float* ioHorizontalOffset, float* ioVerticalOffset);

/// Finds the view `id` in `window`, moves it to the top-left of `parent`
/// plus `*ioVertical`, adds its height to `*ioVertical`, and moves each of
/// its subviews into `parent` (keeping their places relative to it), stopping
/// at the first failure. The status; -50 for a missing argument,
/// kViewNotFoundErr when the window has no such view.
int32_t AppendViewFromWindowAndUnpack(toolkit::View* parent, toolkit::Window* window, toolkit::ViewID id,
                                      float* ioVertical);

/// Moves the view's frame by (dx, dy). Nothing for a missing view.
void TranslateView(toolkit::View* view, float dx, float dy);

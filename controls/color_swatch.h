#pragma once

// The colour swatch: a small button-like view filled with its colour. A click
// (or the space key) opens the colour picker; colours are dragged out of it
// and dropped into it. Its colour lives in the view's data tag 'colr'.

#include <cstddef>
#include <cstdint>

#include "platform/toolkit/toolkit.h"

inline constexpr toolkit::FourCharCode kColorSwatchSignature = toolkit::FourCC("cSwh");
inline constexpr toolkit::FourCharCode kColorSwatchKind = toolkit::FourCC("cSwh");
/// The colour: three 16-bit components, exactly 6 bytes.
inline constexpr toolkit::FourCharCode kColorSwatchColorTag = toolkit::FourCC("colr");
/// The kind: signature and kind, 8 bytes.
inline constexpr toolkit::FourCharCode kColorSwatchKindTag = toolkit::FourCC("kind");
/// The drag flavour of a colour (6 bytes).
inline constexpr toolkit::FourCharCode kColorSwatchDragFlavor = toolkit::FourCC("colr");
/// The swatch itself.
inline constexpr int16_t kColorSwatchPart = 10;
/// The colour area is the bounds inset by this much.
inline constexpr float kColorSwatchInset = 5;
inline constexpr float kColorSwatchMinimumSize = 20;

/// Creates a swatch of `color` with `frame` in `window`'s root view. 0, or
/// -50 for a missing window or out place.
int32_t HIColorSwatchCreate(toolkit::Window* window, toolkit::Rect frame, const toolkit::RGBColor16* color,
                            toolkit::View** outView);
/// Makes a custom view of a layout into a swatch of `color`. 0, -50 for a
/// null view, kViewCannotErr for a view that is not custom or is a swatch.
int32_t AttachColorSwatch(toolkit::View* view, toolkit::RGBColor16 color);
/// True for a view made a swatch.
bool IsColorSwatch(const toolkit::View* view);

/// The swatch's colour. -50 for a null view or out place, kViewCannotErr
/// for a view that is not a swatch.
int32_t HIColorSwatchGetColor(const toolkit::View* view, toolkit::RGBColor16* color);
/// Sets the colour and redraws. Errors as HIColorSwatchGetColor.
int32_t HIColorSwatchSetColor(toolkit::View* view, const toolkit::RGBColor16* color);
/// Sets a data tag: 'colr' takes exactly 6 bytes (others: kDataSizeErr, the
/// colour unchanged). The kind cannot be set (kViewCannotErr); other tags
/// are refused with -5603 (no such tag).
int32_t HIColorSwatchSetData(toolkit::View* view, int16_t part, toolkit::FourCharCode tag, const void* bytes,
                             size_t size);
/// Reads a data tag into `buffer` (`size` bytes); `actualSize` gets the
/// tag's size. 'colr' 6 bytes, 'kind' 8 bytes (signature then kind, big-endian).
int32_t HIColorSwatchGetData(const toolkit::View* view, int16_t part, toolkit::FourCharCode tag, size_t size,
                             void* buffer, size_t* actualSize);

/// The region of `part`: the bounds for the swatch part and the whole-view
/// parts (kPartNone, -1 structure, -2 content meta part), the colour area for
/// the content part (26); -30560 for any other part.
int32_t HIColorSwatchGetRegion(const toolkit::View* view, int16_t part, toolkit::Rect* region);
/// The part at `point` (view coordinates): the swatch part inside the
/// bounds, else kPartNone.
int16_t HIColorSwatchHitTest(const toolkit::View* view, toolkit::Point point);
/// Smallest size: 20 by 20 points.
toolkit::Size HIColorSwatchGetMinimumSize();

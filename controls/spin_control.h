#pragma once

// The numeric spin control: little arrows holding a value with its range and
// step, a text field showing the value scaled by a number of decimal places
// (optionally followed by a degree or percent sign), and an optional
// companion slider. The parts find each other through control properties of
// creator 'SPIN'.

#include <cstdint>
#include <string_view>

#include "platform/toolkit/event.h"

namespace toolkit {
class View;
} // namespace toolkit

inline constexpr toolkit::FourCharCode kSpinCreator = toolkit::FourCC("SPIN");
/// On the arrows: the identifier number of the text field (same signature).
inline constexpr toolkit::FourCharCode kSpinFieldTag = toolkit::FourCC("edit");
/// On the field and the slider: the identifier number of the arrows.
inline constexpr toolkit::FourCharCode kSpinArrowsTag = toolkit::FourCC("arro");
/// On the arrows: the identifier number of the companion that mirrors the value.
inline constexpr toolkit::FourCharCode kSpinCompanionTag = toolkit::FourCC("othr");
/// On the arrows: decimal places (unsigned 32-bit); absent means 0.
inline constexpr toolkit::FourCharCode kSpinDecimalsTag = toolkit::FourCC("decs");
/// On the arrows, by presence: show "˚" (U+02DA) after the number.
inline constexpr toolkit::FourCharCode kSpinAngleTag = toolkit::FourCC("angl");
/// On the arrows, by presence: show "%" after the number (not with 'angl').
inline constexpr toolkit::FourCharCode kSpinPercentTag = toolkit::FourCC("perc");
/// On the arrows: a view pointer (native size) redrawn whenever the value
/// changes; used only while it names a live view.
inline constexpr toolkit::FourCharCode kSpinRedrawTag = toolkit::FourCC("xdrw");
/// On the arrows: boolean (one byte), whether the field holds a valid value.
inline constexpr toolkit::FourCharCode kSpinValidTag = toolkit::FourCC("vald");

/// Ties the arrows to their field: when the arrows have 'edit', installs
/// SpinControlEventHandler on that field for typed text and focus changes;
/// gives the arrows SpinControlArrowsActionProc. The status of reading
/// 'edit' (non-zero when there is no field); -50 for missing arrows.
int32_t CreateSpinControl(toolkit::View* arrows);

/// Sets the arrows' value (clamped to their range). When the value is kept
/// unchanged: redraws 'xdrw', writes the formatted value (with its sign) into
/// the field and sets 'vald' true, sets and redraws the companion; 0. When
/// it lies outside the range: beeps and returns -50 (the arrows keep the
/// clamped value; field and companion are not touched). `flag` has no effect.
int32_t SetSpinControlValue(toolkit::View* arrows, int32_t value, bool flag = false);

/// Parses the field into its arrows: empty text is 0; otherwise the number
/// the text starts with, in the locale's decimal style (with d decimal places
/// read as a 32-bit float f, the value being the single-precision product of
/// 10^d and f, truncated toward zero); text without a number is 0. The arrows
/// take the value; 'vald' says whether they kept it unclamped. Redraws
/// 'xdrw', sets and redraws the companion. Nothing without field or arrows.
void SpinControlValidate(toolkit::View* field);

/// The arrows' 'vald'; false when absent.
bool SpinControlIsInputValid(toolkit::View* arrows);

/// The arrows named by the 'arro' of a field or slider (borrowed), or null.
toolkit::View* SpinControlGetRelatedArrows(toolkit::View* fieldOrSlider);

/// True when the typed text is only control characters, or only characters
/// of the allowed set (decimal digits, the locale's decimal separator, "-").
bool SpinControlValidateInput(std::u16string_view typed);

/// A typed-text handler dialogs may install on a spin field themselves:
/// refuses text that fails SpinControlValidateInput with a beep; otherwise
/// lets the field insert it and runs SpinControlValidate.
int32_t SpinControlTextInputEventHandler(toolkit::Event& event, void* userData);

/// The handler CreateSpinControl installs on the field (see the algorithms
/// of the spin control): filters and parses typed text, refuses Enter and
/// Return with a beep (they go on to the window), and rewrites the field from
/// the arrows when the focus moves.
int32_t SpinControlEventHandler(toolkit::Event& event, void* userData);

/// The arrows' action: one step up (kPartUpButton) or down (kPartDownButton),
/// landing on the limit when the step would pass it; at the limit, beeps and
/// rewrites the field.
void SpinControlArrowsActionProc(toolkit::View& arrows, int16_t part);

/// The slider's action: sets its arrows to the slider's value.
void SpinSliderActionProc(toolkit::View& slider, int16_t part);

/// Nothing to release.
void DisposeSpinControl();

/// Forgets the allowed characters and the formatter built for the locale,
/// so that a test can change the locale.
void ForgetSpinControlLocaleForTesting();

#pragma once

// Input limiting: allowed characters and a bounded length for editable text
// fields and combo boxes, with notifications that tell the dialog whether
// the field is empty, too short or sufficient after each accepted change.

#include <cstdint>
#include <memory>

#include "platform/system/character_set.h"
#include "platform/toolkit/event.h"
#include "plugin/ondak_types.h"

namespace toolkit {
class View;
} // namespace toolkit

/// Control properties of a limited field (creator 'OPDE', 4 bytes each).
inline constexpr toolkit::FourCharCode kInputLimitCreator = kOndakCreator;
/// Maximum length in UTF-16 code units (signed 32-bit); absent: no maximum.
inline constexpr toolkit::FourCharCode kInputLimitMaxLengthTag = toolkit::FourCC("Olen");
/// Minimum length (signed 32-bit); absent counts as 1.
inline constexpr toolkit::FourCharCode kInputLimitMinLengthTag = toolkit::FourCC("Omln");
/// The allowed characters: an object property holding the field's own
/// reference to a toolkit::CharacterSet; absent: any character.
inline constexpr toolkit::FourCharCode kInputLimitCharactersTag = toolkit::FourCC("Ochr");

/// Notifications, event class 'OPDE', the field as direct object (Event::view),
/// sent to the field and from there up to its window.
inline constexpr toolkit::FourCharCode kEventClassInputLimit = kOndakCreator;
inline constexpr uint32_t kEventInputEmpty = toolkit::FourCC("ICno");
inline constexpr uint32_t kEventInputTooShort = toolkit::FourCC("ICfw");
inline constexpr uint32_t kEventInputSufficient = toolkit::FourCC("ICso");

/// Limits `field`: 'Olen' := maxLength when at least 1 (else removed), 'Omln'
/// := minLength when at least 1 (else removed), 'Ochr' := `allowed` (the
/// field keeps a reference) or removed when null. Installs
/// LimitInputEventHandler on the field for typed text, its disposal and a
/// combo box's list selection (once per field). Nothing for a missing field.
void LimitInputLengthAndCharacters(toolkit::View* field, int32_t minLength, int32_t maxLength,
                                   std::shared_ptr<const toolkit::CharacterSet> allowed);

/// The handler: typed text made only of control characters (arrows, delete,
/// return...) is passed on unchecked; other text that would make the field
/// longer than 'Olen' (its length plus the typed length minus the selection
/// it replaces) or holds a character outside 'Ochr' is refused with a beep.
/// After the field applies the typing, sends 'ICno' (empty), 'ICfw' (fewer
/// than 'Omln' code units) or 'ICso'. A combo box's list selection sends
/// 'ICso'. The field's disposal releases its 'Ochr' set.
int32_t LimitInputEventHandler(toolkit::Event& event, void* userData);

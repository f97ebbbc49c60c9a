#pragma once

// A combo box with fixed special entries from a settings map and the values
// the user typed in earlier dialogs, kept per box under a history key in the
// user's input-history file ("com.ondak.print.inputhistory.plist").

#include <cstdint>
#include <memory>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "platform/system/character_set.h"
#include "platform/toolkit/types.h"
#include "vocabulary/settings_maps.h"

namespace toolkit {
class View;
} // namespace toolkit

inline constexpr toolkit::FourCharCode kOComboBoxCreator = toolkit::FourCC("OCMB");
inline constexpr toolkit::FourCharCode kOComboBoxContextTag = toolkit::FourCC("ctxt");

/// OComboBoxCopyValue's answer for an empty text.
inline constexpr int32_t kOComboBoxEmptyValue = 1000;

enum OComboBoxKind : int32_t {
    kOComboBoxNumberKind = 1,
    kOComboBoxTextKind = 2,
};

struct OComboBoxOptions {
    int32_t kind = kOComboBoxTextKind;
    const bundle::Bundle* bundle = nullptr; ///< localizes the map's labels
    const SettingMap* map = nullptr;        ///< special entries, or none
    const char* historyKey = nullptr;       ///< none: no history
    int32_t historyLimit = 0;               ///< 0: no limit
    int32_t minimumLength = 0;
    int32_t maximumLength = 0;
    /// Allowed characters (text kind); null: any.
    std::shared_ptr<const toolkit::CharacterSet> allowedCharacters;
    int32_t minimumValue = 0; ///< number kind only
    int32_t maximumValue = 0;
};

/// The box's current value: a map number or a typed text.
struct OComboBoxValue {
    bool isNumber = false;
    int32_t number = 0;
    std::string text;
};

/// Attaches the helper to `comboBox`: the map's localized labels, then the
/// acceptable entries of the history, fill the list; typing is limited by
/// the options. 0, or the status of a failed step; 0 and nothing done when
/// an argument is missing.
int32_t OComboBoxInitializeWithMapAndHistory(toolkit::View* comboBox, const OComboBoxOptions* options);

/// Shows `text` as it is.
int32_t OComboBoxSetValue(toolkit::View* comboBox, const std::string& text);
/// Shows the map's label for `number`, else the number in the locale's style.
int32_t OComboBoxSetValue(toolkit::View* comboBox, int32_t number);

/// The current value: a map number when the text is one of its labels, else
/// the text. kOComboBoxEmptyValue (and `*out` untouched) for an empty text;
/// -50 for a missing argument, the platform status without a context.
int32_t OComboBoxCopyValue(toolkit::View* comboBox, OComboBoxValue* out);

/// With `save` and a history key, puts a newly typed text at the front of
/// the history (trimmed to the limit) and writes the file; always frees the
/// context. An input-history file that is there but cannot be read is never
/// written over: the history goes on in this process's memory (said once on
/// stderr) and the result is kPreferenceFileDamaged. A lock not had within
/// the lock timeout writes nothing (kPreferenceFileBusy, with a line on
/// stderr). 0 or the status of a failed step.
int32_t OComboBoxFinalize(toolkit::View* comboBox, bool save);

/// The history stored under `key` in the input-history file (most recent
/// first), or the one kept in memory while the file cannot be read; empty
/// when the file or the key is missing.
std::vector<std::string> OComboBoxReadHistory(const char* key);

#pragma once

// The platform's standard dialogs: caution alerts with named buttons, and
// stand-ins for the file chooser, the colour picker and the font panel. Each
// is a window of its own kind, run modally through the application's event
// source like any other dialog, so scripts and presenters answer them the
// same way.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/types.h"

namespace toolkit {

enum class AlertType { Note, Caution, Stop };

struct AlertButton {
    std::string text; ///< shown title
    std::string key;  ///< localization key (scripts answer by it); may be empty
};

struct AlertSpec {
    AlertType type = AlertType::Caution;
    std::string title; ///< the alert's (bold) message text
    std::string titleKey;
    std::string message; ///< the explanation below it; may be empty
    std::string messageKey;
    /// Buttons from the default (first) on; none gives one "OK".
    std::vector<AlertButton> buttons;
    /// 1-based button that Escape presses; 0 for none.
    int32_t cancelButton = 0;
    /// Name of the alert window ("Alert" unless given).
    std::string windowName;
};

/// Shows the alert modally. `outButton` (optional) receives the 1-based
/// button pressed (the cancel button, or 0 without one, when the loop is
/// abandoned). 0, or the modal loop's status.
ONDAK_PLATFORM_API int32_t RunAlert(const AlertSpec& alertSpec, int32_t* outButton);

/// The stand-in file chooser: window "Choose File" with a path field
/// ('path' name), OK and Cancel.
struct FileChooserOptions {
    std::string prompt;                  ///< shown message
    std::vector<std::string> extensions; ///< allowed (lower case, no dot); empty: any
    bool chooseFolder = false;
    bool mustExist = true;
};
/// Runs the chooser. 0 with the chosen full path in `outPath`;
/// kUserCanceledErr when cancelled; the modal status when abandoned.
ONDAK_PLATFORM_API int32_t RunFileChooser(const FileChooserOptions& options, std::string* outPath);
/// Whether `path` is acceptable to a chooser with `options` (exists, is a
/// folder or file as asked, has an allowed extension). False with a reason.
ONDAK_PLATFORM_API bool FileChooserAccepts(const FileChooserOptions& options, const std::string& path,
                                           std::string* why);

/// The stand-in colour picker: window "Colors" with fields 'red', 'green',
/// 'blue' (0-65535), OK and Cancel. 0 with the colour in `outColor`;
/// kUserCanceledErr when cancelled (colour untouched).
ONDAK_PLATFORM_API int32_t RunColorPicker(const std::string& prompt, RGBColor16 initial, RGBColor16* outColor);

struct FontSelection {
    std::string family;         ///< family name ("DejaVu Sans")
    std::string postScriptName; ///< filled by the panel from fontconfig when known
    float size = 12;
    RGBColor16 color{0, 0, 0};
};
/// The stand-in font panel: window "Fonts" with fields 'family' and 'size',
/// OK and Cancel. 0 with the choice in `inOut`; kUserCanceledErr when
/// cancelled (unchanged).
ONDAK_PLATFORM_API int32_t RunFontPanel(FontSelection* inOut);

} // namespace toolkit

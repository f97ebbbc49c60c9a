#pragma once

// The watermark editor: the modal dialog in which the user defines one text
// or picture watermark, with a live preview on the page, and its font panel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/graphics/fonts.h"
#include "platform/toolkit/toolkit.h"
#include "watermark/watermark_data.h"
#include "watermark/watermark_drawing.h"

/// Units of the position controls (the record always holds inches).
inline constexpr int32_t kWatermarkUnitsInches = 0; // shown in tenths
inline constexpr int32_t kWatermarkUnitsMillimeters = 1;

inline constexpr const char* kWatermarkEditorHelpPage = "Layout_Watermark/Watermark/M_Watermark_Editor.htm";

/// What OK in the editor checks the watermark's name against (its text, or
/// its picture's file name).
struct WatermarkNameRules {
    std::string fileName;           ///< the file the record will be stored in
    std::string originalName;       ///< the name it had; empty for a new one
    std::vector<std::string> names; ///< the names already in that file's list
};

/// The editor's state while it runs.
struct _WatermarkEditorContext {
    const bundle::Bundle* bundle = nullptr;
    WatermarkData* data = nullptr;     // the caller's record, edited in place
    toolkit::Window* window = nullptr; // the editor window
    int32_t units = kWatermarkUnitsInches;
    int32_t defaultUnits = kWatermarkUnitsInches;
    WatermarkPreviewBuffer preview;
    int32_t result = 0; // 1 OK, 2 Cancel
    const WatermarkNameRules* rules = nullptr;
    /// The fonts the font panel listed, in menu order.
    std::vector<graphics::FontFace> fonts;
};

/// Runs the editor on `data` (the caller sets `pageWidth` and `pageHeight`
/// first). `data` is updated while the user works, whatever the result; the
/// editor itself stores nothing (its previews draw without saving), so
/// Cancel leaves every file as it was. On OK the record's glyphs and origin
/// are those of its text laid out on its page, ready to be stored. With
/// `rules`, OK is refused with a notice for an empty name or one the file
/// uses for something else (IsReservedWatermarkName), and asks before a
/// name that another watermark of the list has. 0 with `*result` 1 (OK) or
/// 2 (Cancel); -50 without bundle, record or result place; the
/// description's status when the dialog cannot be made (the result is not
/// set then).
int32_t RunModalWatermarkEditorDialog(const bundle::Bundle* bundle, WatermarkData* data, toolkit::Window* parent,
                                      const std::string& title, int32_t* result,
                                      const WatermarkNameRules* rules = nullptr);

/// Tells the user, in a caution alert, that a change to the shared file
/// `fileName` was not saved, and why, from the status of the storage
/// operation that failed (damaged file, lock held by another program, a
/// write that failed). Does nothing for status 0.
void ShowSharedFileNotSavedNotice(const bundle::Bundle* bundle, std::string_view fileName, int32_t status);

/// The font panel lite on the editor: sets the record's `fontName` (the
/// chosen face's PostScript name) and `fontSize` when it closes, by either
/// button. 0, or the description's status.
int32_t RunModalFontPanelDialog(_WatermarkEditorContext* context);

/// Fills a new record with the editor's defaults: no text or picture,
/// "ArialMT" at 72 points, blue (0, 0, 1, 1) as swatch and text colour,
/// centred, angle 45, scale 100, density 25, `units` = `defaultUnits`.
void SetNewWatermarkDefaults(WatermarkData* data, int32_t defaultUnits);

/// Inches when the locale's measurement system is "U.S.", else millimetres.
int32_t DefaultWatermarkUnits();

/// A stored offset (inches) as the position control shows it: tenths of an
/// inch or millimetres, rounded to nearest with halves to even.
int32_t WatermarkOffsetToControl(float offsetInches, int32_t units);
/// A position control value back to inches.
float WatermarkControlToOffset(int32_t value, int32_t units);
/// A position control value converted on a unit switch.
int32_t ConvertWatermarkPosition(int32_t value, int32_t fromUnits, int32_t toUnits);
/// The symmetric limit of a position control for a page side of
/// `pagePoints` points.
int32_t WatermarkPositionLimit(double pagePoints, int32_t units);

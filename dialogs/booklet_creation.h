#pragma once

// The booklet dialog, opened as booklet creation from the Paper/Output
// panel's finishing menu and as booklet options from the Booklet/Watermark
// panel: fold, layout, page borders, fit to a new size, gutter and creep.

#include <cstdint>

namespace bundle {
class Bundle;
}

/// What the booklet dialogs edit; the caller owns it.
struct BookletCreationParams {
    bundle::Bundle* bundle = nullptr;
    int32_t fold = 1;            ///< "ODFold": 1 none, 43 booklet fold, 53 booklet fold and staple
    int32_t layout = 2;          ///< 1 booklet layout on, 2 off
    int32_t drawOutlines = 1;    ///< 1 no page borders, 2 page borders
    int32_t newSize = INT32_MIN; ///< "PageSize" value of the new size, kUnsetValue for off
    int32_t gutter = 0;          ///< whole points
    int32_t creep = 0;           ///< tenths
};

// Spin ranges of the booklet dialogs.
inline constexpr int32_t kBookletGutterMinimum = 0;
inline constexpr int32_t kBookletGutterMaximum = 216;
inline constexpr int32_t kBookletCreepMinimum = 0;
inline constexpr int32_t kBookletCreepMaximum = 100; // 10.0 in tenths

/// Booklet creation from the finishing menu: edits `params` (in/out; changed
/// only on OK) in the window "BookletCreation". 0 on OK, -1 on Cancel, or
/// the status of loading the window.
int32_t RunModalBookletCreationDialog(BookletCreationParams* params);

/// The same for the booklet options of the Booklet/Watermark panel, in the
/// window "BookletFinishingOptions" when a booklet finisher is installed,
/// else "BookletOptions".
int32_t RunModalBookletOptionsDialog(BookletCreationParams* params);

/// The booklet picture of the dialog for fold, layout and outlines.
const char* BookletCreationPictureName(int32_t fold, int32_t layout, int32_t drawOutlines);

#pragma once

// The tab stock setup dialog: edits the image shift of one exception page
// range so that the image prints onto the tabs.

#include <cstdint>

#include "model/image_shift.h"
#include "model/stock.h"

namespace bundle {
class Bundle;
}

// Choices of the dialog's popup (values of TabStockSetupMap).
inline constexpr int32_t kTabStockSetupNone = 1;
inline constexpr int32_t kTabStockSetupInchTemplate = 2;
inline constexpr int32_t kTabStockSetupMillimetreTemplate = 3;
inline constexpr int32_t kTabStockSetupCustom = 4;
/// The shift both templates store, in millimetres.
inline constexpr int32_t kTabStockTemplateShiftMillimetres = 13;

/// Millimetres to tenths of an inch as the dialog shows them: (v x 10 + 13) / 25,
/// a negative value converted like its magnitude, keeping its sign.
int32_t TabStockMillimetresToTenthsInch(int32_t millimetres);
/// Tenths of an inch to millimetres: (v x 25 + 5) / 10, sign kept likewise.
int32_t TabStockTenthsInchToMillimetres(int32_t tenthsInch);

/// What the dialog shows on opening `options` (borrowed): the popup choice,
/// and for "Custom" the spin value in the dialog's unit (tenths of an inch
/// when `inches`, else millimetres). Offsets recorded in tenths of an inch are
/// taken to millimetres first.
int32_t TabStockSetupInitialChoice(const _IS_Options& options, bool inches, int32_t* spinValue);

/// What OK stores into `options` (in/out) for `choice` and the spin value
/// shown in the dialog's unit: None unsets the option; a template or Custom
/// sets option 1, millimetres and x1. y1, x2 and y2 are left alone.
void TabStockSetupApply(int32_t choice, int32_t spinValue, bool inches, _IS_Options& options);

/// Runs the modal dialog (window "Tab Stock Setup" of the description
/// "TabStockSetup" in `bundle`) on `options` (in/out, changed only on OK).
/// `stock` is for reference and is not changed. `outResult` receives 1 (OK)
/// or 2 (Cancel). 0, -50 for a missing argument, or the status of loading
/// the window or running it.
int32_t RunModalTabStockSetupDialog(bundle::Bundle* bundle, const Stock* stock, _IS_Options* options,
                                    int32_t* outResult);

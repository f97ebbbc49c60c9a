#pragma once

// Image shift options of an exception page range, their dictionary (stored
// under "com.ondak.print.ImageShiftOptionsPage") and its unit conversions.

#include <cstdint>

#include "model/stock.h"
#include "platform/plist/plist.h"
#include "settings/ticket_keys.h"

/// Image shift options. The four offsets are in tenths of an inch when
/// `inches` is true, in whole millimetres otherwise.
struct _IS_Options {
    bool valid = true;            ///< false: the record holds no options
    int32_t option = kUnsetValue; ///< unset: no image shift; 1: shift on
    bool inches = true;
    int32_t x1 = 0; ///< horizontal shift of side 1
    int32_t x2 = 0; ///< horizontal shift of side 2
    int32_t y1 = 0; ///< vertical shift of side 1
    int32_t y2 = 0; ///< vertical shift of side 2
};

/// Key of the image shift dictionary inside an exception page's dictionary.
/// offsets 0. -50 when `options` is null.
int32_t ImageShiftInitialize(_IS_Options* options);

/// A new dictionary the caller owns, with the offsets in tenths of a
/// millimetre ("FullPrecision" true); null when `options` (borrowed) is null,
/// not valid or its option is unset. Offsets beyond the 32-bit range after
/// conversion are clamped to it.
plist::Ref<plist::Dictionary> ImageShiftCreateTicketFromOptions(const _IS_Options* options);

/// Fills `options` (out) from `dictionary` (borrowed) and marks them valid.
/// Absent or unreadable entries read as: option unset, inches true, offsets 0.
/// -50 and `options` unchanged when either argument is null.
int32_t ImageShiftSetOptionsFromTicket(_IS_Options* options, const plist::Dictionary* dictionary);

/// Tenths of an inch to tenths of a millimetre (x 25.4, halves away from
/// zero), clamped to the 32-bit range.
int32_t ImageShiftTenthsInchToTenthsMillimetre(int32_t tenthsInch);
/// Tenths of a millimetre to tenths of an inch (/ 25.4, truncated toward zero).
int32_t ImageShiftTenthsMillimetreToTenthsInch(int32_t tenthsMillimetre);

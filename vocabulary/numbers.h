#pragma once

// Numbers shown to the user in the decimal style of the current locale.

#include <cstdint>

#include "platform/plist/plist.h"

/// The value divided by 10 to the power `decimals`, formatted for the current
/// locale (its decimal separator and grouping) with at least `decimals`
/// fraction digits: 2159 with 2 decimals is "21.59" in an English locale.
/// With decimals 0 the integer itself is formatted. Otherwise the value goes
/// through a 32-bit float: converted, divided in double precision, and the
/// quotient formatted as a 32-bit float. A new string owned by the caller, or
/// null when no formatter can be had for the locale.
plist::Ref<plist::String> CreateLocalizedCFStringFromNumberWithDecimals(int32_t value, uint32_t decimals);

/// Decimal digits of the magnitude of `value`; 1 for 0 (9 is 1, 10 is 2,
/// -999 is 3).
int32_t CountDigits(int32_t value);

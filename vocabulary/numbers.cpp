/*
 * Formats scaled integers with a formatter made for each call, and counts digits by base-10
 * logarithm.
 */
#include "vocabulary/numbers.h"

#include <cmath>
#include <memory>

#include "platform/system/locale.h"

plist::Ref<plist::String> CreateLocalizedCFStringFromNumberWithDecimals(int32_t value, uint32_t decimals)
{
    std::unique_ptr<toolkit::DecimalFormatter> formatter = toolkit::DecimalFormatter::create();
    if (!formatter)
        return nullptr;
    if (decimals == 0)
        return plist::String::create(formatter->formatInt64(value));
    // A float holds 24 significant bits, so 16777217 becomes 16777216 here.
    float asFloat = static_cast<float>(value);
    float quotient = static_cast<float>(static_cast<double>(asFloat) / std::pow(10.0, double(decimals)));
    // Only the displayed digits are capped at 20; the divisor above keeps the full power.
    int32_t shown = decimals > 20 ? 20 : int32_t(decimals);
    return plist::String::create(formatter->formatDouble(static_cast<double>(quotient), shown));
}

int32_t CountDigits(int32_t value)
{
    // log10(0) is minus infinity, so zero is answered first.
    if (value == 0)
        return 1;
    // The epsilon keeps exact powers of ten from falling one short.
    double magnitude = std::fabs(static_cast<double>(value));
    return static_cast<int32_t>(std::floor(std::log10(magnitude) + 2.220446049250313e-16)) + 1;
}

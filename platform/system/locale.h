#pragma once

// The user's locale for numbers (through ICU). The locale comes from the
// environment (LC_ALL, LC_NUMERIC, LANG) unless the host or a test sets one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/system/export.h"

namespace toolkit {

/// Sets the locale the number formatters use from now on ("en_US", "de_DE");
/// empty goes back to the environment's.
ONDAK_PLATFORM_API void SetCurrentLocale(const std::string& localeName);
/// The locale in use ("en_US").
ONDAK_PLATFORM_API std::string CurrentLocaleName();
/// The measurement system of the locale: "Metric" or "U.S.".
ONDAK_PLATFORM_API std::string CurrentMeasurementSystem();

/// `utf8` case-folded (Unicode full case folding), for comparing texts
/// ignoring case. Ill-formed input is folded as ICU reads it.
ONDAK_PLATFORM_API std::string FoldCase(const std::string& utf8);

/// A decimal-style number formatter and parser of one locale.
class ONDAK_PLATFORM_API DecimalFormatter {
public:
    /// Null when ICU cannot make one for the locale (empty: the current).
    static std::unique_ptr<DecimalFormatter> create(const std::string& localeName = {});
    ~DecimalFormatter();

    /// The locale's decimal separator and grouping separator (UTF-8).
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;

    /// Formats with grouping, in the locale's decimal style.
    std::string formatInt64(int64_t value) const;
    /// Formats with at least `minFractionDigits` fraction digits and at most
    /// max(minFractionDigits, 3) (the decimal style's own limit), rounding
    /// half to even as the locale's formatter does.
    std::string formatDouble(double value, int32_t minFractionDigits) const;

    /// Parses the whole text (leading and trailing spaces allowed); nothing
    /// when it is not a number of the locale.
    std::optional<double> parseDouble(const std::string& utf8) const;
    /// Parses a whole number that fits 32 bits; nothing otherwise.
    std::optional<int32_t> parseInt32(const std::string& utf8) const;
    /// Parses the number the text starts with (after leading spaces),
    /// ignoring what follows it ("12.5%" is 12.5); nothing when no number
    /// starts the text.
    std::optional<double> parseLeadingDouble(const std::string& utf8) const;

private:
    DecimalFormatter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace toolkit

/*
 * Formats and parses numbers through ICU for a locale that is a process-wide override when one is
 * set, and is read from the environment otherwise. The override is shared by the setter and the
 * two functions that report the current locale and units, all under one mutex. A formatter
 * resolves its locale name once, in create(), so a later SetCurrentLocale does not reach
 * formatters that already exist. The const methods still change settings of the ICU object they
 * hold, so threads that share one formatter must take turns.
 */
#include "platform/system/locale.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <unicode/decimfmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/ulocdata.h>
#include <unicode/unistr.h>

namespace toolkit {

namespace {

// The locale override holds for the whole process.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gLocaleLock;
std::string gLocaleOverride;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The locale of one category, as POSIX orders the variables: LC_ALL, then
// the category's own, then LANG.
std::string LocaleFromEnvironment(const char* category = "LC_NUMERIC")
{
    // An empty variable counts as unset. With LC_ALL empty, LC_NUMERIC "de_DE.UTF-8" and LANG
    // "en_US", the second one decides and the result is "de_DE".
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v)
            continue;
        std::string s(v);
        // Drops the character set and the modifier, so "C.UTF-8" also reaches the test below as
        // plain "C".
        size_t cut = s.find_first_of(".@");
        if (cut != std::string::npos)
            s.resize(cut);
        // Ends the search instead of trying the next variable: LC_ALL=C overrides LANG=de_DE, and
        // the result is then "en_US".
        if (s.empty() || s == "C" || s == "POSIX")
            break;
        return s;
    }
    return "en_US";
}

std::string ToUtf8(const icu::UnicodeString& u)
{
    std::string out;
    u.toUTF8String(out);
    return out;
}

} // namespace

void SetCurrentLocale(const std::string& localeName)
{
    std::lock_guard<std::mutex> lock(gLocaleLock);
    gLocaleOverride = localeName;
}

std::string CurrentLocaleName()
{
    {
        std::lock_guard<std::mutex> lock(gLocaleLock);
        if (!gLocaleOverride.empty())
            return gLocaleOverride;
    }
    return LocaleFromEnvironment();
}

std::string CurrentMeasurementSystem()
{
    UErrorCode status = U_ZERO_ERROR;
    std::string name;
    {
        // Takes the override by itself instead of calling CurrentLocaleName(), whose fallback
        // would consult LC_NUMERIC rather than LC_MEASUREMENT.
        std::lock_guard<std::mutex> lock(gLocaleLock);
        name = gLocaleOverride;
    }
    // Paper units follow LC_MEASUREMENT, which may differ from the language.
    if (name.empty())
        name = LocaleFromEnvironment("LC_MEASUREMENT");
    UMeasurementSystem ms = ulocdata_getMeasurementSystem(name.c_str(), &status);
    if (U_FAILURE(status))
        return "Metric";
    // ICU also has a separate UK system; it is reported as "Metric" here, as is a failed lookup.
    return ms == UMS_US ? "U.S." : "Metric";
}

struct DecimalFormatter::Impl {
    std::unique_ptr<icu::NumberFormat> format;
    icu::Locale locale;
};

DecimalFormatter::DecimalFormatter() : impl_(std::make_unique<Impl>()) {}
DecimalFormatter::~DecimalFormatter() = default;

std::unique_ptr<DecimalFormatter> DecimalFormatter::create(const std::string& localeName)
{
    std::string name = localeName.empty() ? CurrentLocaleName() : localeName;
    icu::Locale locale(name.c_str());
    if (locale.isBogus())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
    if (U_FAILURE(status) || !nf)
        return nullptr;
    // The constructor is private, so std::make_unique cannot be used for this class.
    std::unique_ptr<DecimalFormatter> f(new DecimalFormatter());
    f->impl_->format = std::move(nf);
    f->impl_->locale = locale;
    return f;
}

std::string DecimalFormatter::decimalSeparator() const
{
    // Only a DecimalFormat carries symbols; for another kind of NumberFormat the fixed fallback
    // below is returned.
    if (auto* df = dynamic_cast<icu::DecimalFormat*>(impl_->format.get())) {
        if (const icu::DecimalFormatSymbols* sym = df->getDecimalFormatSymbols())
            return ToUtf8(sym->getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    }
    return ".";
}

std::string DecimalFormatter::groupingSeparator() const
{
    if (auto* df = dynamic_cast<icu::DecimalFormat*>(impl_->format.get())) {
        if (const icu::DecimalFormatSymbols* sym = df->getDecimalFormatSymbols())
            return ToUtf8(sym->getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    }
    return ",";
}

std::string DecimalFormatter::formatInt64(int64_t value) const
{
    icu::UnicodeString out;
    // Both limits are set on every call because an earlier formatDouble may have left its own on
    // the same object.
    impl_->format->setMinimumFractionDigits(0);
    impl_->format->setMaximumFractionDigits(0);
    impl_->format->format(static_cast<int64_t>(value), out);
    return ToUtf8(out);
}

std::string DecimalFormatter::formatDouble(double value, int32_t minFractionDigits) const
{
    // Clamps the request to 0 through 20: -1 becomes 0 and 25 becomes 20.
    if (minFractionDigits < 0)
        minFractionDigits = 0;
    if (minFractionDigits > 20)
        minFractionDigits = 20;
    icu::UnicodeString out;
    // In en_US with a minimum of 2 the limits are 2 and 3, so 1.5 gives "1.50" and 1.23456 gives
    // "1.235"; with a minimum of 5 both limits are 5.
    impl_->format->setMaximumFractionDigits(std::max(minFractionDigits, 3));
    impl_->format->setMinimumFractionDigits(minFractionDigits);
    impl_->format->format(value, out);
    return ToUtf8(out);
}

static std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The cast matters: std::isspace is undefined for negative values, which bytes of multi-byte
    // UTF-8 characters have where char is signed.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::optional<double> DecimalFormatter::parseDouble(const std::string& utf8) const
{
    std::string t = Trim(utf8);
    if (t.empty())
        return std::nullopt;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(t);
    icu::Formattable result;
    icu::ParsePosition pos(0);
    impl_->format->setParseIntegerOnly(false);
    impl_->format->parse(text, result, pos);
    // Index and length both count UTF-16 units, so they can be compared. ICU stops quietly at the
    // first character it cannot use: "12abc" ends at 2 of 5 and is refused.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != text.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Converts results that ICU stored as integers too; an infinity is turned down below.
    double d = result.getDouble(status);
    if (U_FAILURE(status) || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<double> DecimalFormatter::parseLeadingDouble(const std::string& utf8) const
{
    std::string t = Trim(utf8);
    if (t.empty())
        return std::nullopt;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(t);
    icu::Formattable result;
    icu::ParsePosition pos(0);
    impl_->format->setParseIntegerOnly(false);
    impl_->format->parse(text, result, pos);
    // The index stays at 0 when nothing could be read. Unlike in parseDouble, an unread tail is no
    // error.
    if (pos.getIndex() == 0)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    double d = result.getDouble(status);
    if (U_FAILURE(status) || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<int32_t> DecimalFormatter::parseInt32(const std::string& utf8) const
{
    std::optional<double> d = parseDouble(utf8);
    // The range is tested before the cast, since converting an out-of-range double to an integer
    // is undefined. A double holds every 32-bit integer exactly, so the limits are sharp:
    // 2147483647 passes and 2147483648 does not.
    if (!d || *d != std::trunc(*d) || *d < -2147483648.0 || *d > 2147483647.0)
        return std::nullopt;
    return static_cast<int32_t>(*d);
}

std::string FoldCase(const std::string& utf8)
{
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    // Folding can change the length ("ß" becomes "ss"), so offsets into the result do not fit the
    // original text.
    text.foldCase();
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace toolkit

/*
 * Decides whether a choice from a print ticket may be sent on, and quotes words for a shell line.
 * CheckPPDChoice() first tests the characters, then looks the choice up in the PPD, and hands a
 * "Custom." value to CheckCustomSize() or CheckCustomParameter(). Both read numbers with
 * ReadDecimal(), turn units into points with PointsPer() and compare the result with the PPD's
 * limits. A refusal's reason goes through Fail() and leaves out the choice itself.
 */
#include "host/ppd_choice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace host {

namespace {

// A plain decimal number ("12", "12.5", ".5"): no sign, exponent, hex,
// "nan" or "inf", at most 12 digits; `end` is where it stopped.
bool ReadDecimal(const char* text, double* value, const char** end)
{
    const char* p = text;
    int digits = 0;
    bool point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            ++digits;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    // The digits on both sides of the point count together, so "12.5" has three; "." alone has
    // none and is refused.
    if (digits == 0 || digits > 12)
        return false;
    char buf[32];
    const size_t n = size_t(p - text);
    if (n >= sizeof buf)
        return false;
    // strtod() gets only the accepted characters. Given the whole of "0x10" it would read the
    // hexadecimal number 16, where this reads 0 and stops at the x.
    memcpy(buf, text, n);
    buf[n] = 0;
    *value = strtod(buf, nullptr);
    *end = p;
    return std::isfinite(*value);
}

// Points per unit of a length written with `unit` ("" points); 0 when none.
double PointsPer(const char* unit)
{
    if (!*unit || !strcasecmp(unit, "pt"))
        return 1;
    if (!strcasecmp(unit, "in"))
        return 72;
    if (!strcasecmp(unit, "ft"))
        return 72 * 12;
    if (!strcasecmp(unit, "mm"))
        return 72 / 25.4;
    if (!strcasecmp(unit, "cm"))
        return 72 / 2.54;
    if (!strcasecmp(unit, "m"))
        return 72 / 0.0254;
    return 0;
}

std::string Number(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The result is false in every case, so a check can record its reason and refuse in one return
// statement.
bool Fail(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return false;
}

bool CheckCustomSize(ppd_file_t* ppd, const std::string& value, std::string* why)
{
    const std::string limits = "a custom size WIDTHxHEIGHT[unit] from " + Number(ppd->custom_min[0]) + "x" +
                               Number(ppd->custom_min[1]) + " to " + Number(ppd->custom_max[0]) + "x" +
                               Number(ppd->custom_max[1]) + " points (units pt, in, ft, mm, cm, m)";
    double width = 0, height = 0;
    const char* p = nullptr;
    // "210x297mm" leaves p at the x after the first number and at "mm" after the second. The tests
    // run left to right, so p + 1 is used only once an x was seen.
    if (!ReadDecimal(value.c_str(), &width, &p) || *p != 'x' || !ReadDecimal(p + 1, &height, &p))
        return Fail(why, "is not " + limits);
    // One unit holds for both numbers: 210x297mm becomes about 595.28 by 841.89 points.
    const double scale = PointsPer(p);
    if (scale == 0)
        return Fail(why, "has an unknown unit; the PPD takes " + limits);
    width *= scale;
    height *= scale;
    // A hundredth of a point of rounding in the unit's conversion is no fault.
    constexpr double kSlack = 0.01;
    // The slack widens the range at both ends: with a maximum of 612, 612.005 passes and 612.02 is
    // refused.
    if (width + kSlack < ppd->custom_min[0] || width - kSlack > ppd->custom_max[0] ||
        height + kSlack < ppd->custom_min[1] || height - kSlack > ppd->custom_max[1])
        return Fail(why, "is outside the PPD's limits: " + limits);
    return true;
}

bool CheckCustomParameter(ppd_coption_t* custom, const std::string& value, std::string* why)
{
    if (cupsArrayCount(custom->params) != 1)
        return Fail(why, "sets a custom option of several parameters, which the host does not send");
    auto* param = static_cast<ppd_cparam_t*>(cupsArrayFirst(custom->params));
    double v = 0;
    const char* end = nullptr;
    const std::string name = param->name;
    switch (param->type) {
    case PPD_CUSTOM_INT: {
        const std::string range = "a whole number from " + std::to_string(param->minimum.custom_int) + " to " +
                                  std::to_string(param->maximum.custom_int);
        // ReadDecimal() takes no sign, so a leading minus is skipped by adding 1 to the pointer
        // and applied afterwards. "-5" gives -5, while "--5" is refused because no digit follows
        // the first minus.
        const bool negative = !value.empty() && value[0] == '-';
        // A zero fraction passes, so "5.0" counts as a whole number and "5.5" does not.
        if (!ReadDecimal(value.c_str() + negative, &v, &end) || *end || v != std::floor(v))
            return Fail(why, "is not " + range);
        if (negative)
            v = -v;
        if (v < param->minimum.custom_int || v > param->maximum.custom_int)
            return Fail(why, "is outside the PPD's limits: " + range);
        return true;
    }
    case PPD_CUSTOM_REAL:
    case PPD_CUSTOM_CURVE:
    case PPD_CUSTOM_INVCURVE:
    case PPD_CUSTOM_POINTS: {
        const bool points = param->type == PPD_CUSTOM_POINTS;
        const double lo = points ? param->minimum.custom_points : param->minimum.custom_real;
        const double hi = points ? param->maximum.custom_points : param->maximum.custom_real;
        const std::string range = "a number from " + Number(lo) + " to " + Number(hi) +
                                  (points ? " points (units pt, in, ft, mm, cm, m)" : "");
        const bool negative = !value.empty() && value[0] == '-';
        if (!ReadDecimal(value.c_str() + negative, &v, &end))
            return Fail(why, "is not " + range);
        // Only points take a unit. For the other types, text left after the number gives 0 and is
        // refused like an unknown unit.
        const double scale = points ? PointsPer(end) : (*end ? 0 : 1);
        if (scale == 0)
            return Fail(why, "is not " + range);
        // For points, "-1in" becomes -72 before it is compared with the limits.
        v = (negative ? -v : v) * scale;
        if (v < lo - 0.01 || v > hi + 0.01)
            return Fail(why, "is outside the PPD's limits: " + range);
        return true;
    }
    case PPD_CUSTOM_STRING:
    case PPD_CUSTOM_PASSCODE:
    case PPD_CUSTOM_PASSWORD: {
        const int lo = param->minimum.custom_string, hi = param->maximum.custom_string;
        const std::string range = "a text of " + std::to_string(lo) + " to " + std::to_string(hi) + " characters";
        // size() counts bytes; these equal characters because CheckPPDChoice() has already refused
        // anything but printable ASCII.
        if (int(value.size()) < lo || int(value.size()) > hi)
            return Fail(why, "is not " + range);
        if (param->type == PPD_CUSTOM_PASSCODE)
            for (char c : value)
                if (c < '0' || c > '9')
                    return Fail(why, "is not a passcode of digits");
        return true;
    }
    default:
        return Fail(why, "sets a custom parameter of a kind the host does not send");
    }
}

} // namespace

bool IsPPDName(const std::string& name)
{
    if (name.empty() || name.size() > PPD_MAX_NAME - 1)
        return false;
    for (unsigned char c : name)
        if (c <= 32 || c >= 127 || c == ':' || c == '/')
            return false;
    return true;
}

ChoiceCheck CheckPPDChoice(ppd_file_t* ppd, const std::string& keyword, const std::string& choice, std::string* why)
{
    const bool custom = strncasecmp(choice.c_str(), "Custom.", 7) == 0;
    // The tests of form need no PPD and come before any lookup. They leave why untouched, since
    // only Refused carries a reason.
    if (!IsPPDName(keyword))
        return ChoiceCheck::NotAName;
    if (!custom && !IsPPDName(choice))
        return ChoiceCheck::NotAName;
    if (custom) {
        // A custom value ends up in a job option and on an lp line: printable
        // text without blanks, and no longer than any value a PPD allows.
        const std::string value = choice.substr(7);
        // A custom value may be longer than a PPD name and may hold ':' and '/', so it has its own
        // test instead of IsPPDName().
        if (value.empty() || value.size() > 255)
            return ChoiceCheck::NotAName;
        for (unsigned char c : value)
            if (c <= 32 || c >= 127)
                return ChoiceCheck::NotAName;
    }
    if (!ppd) {
        if (!custom)
            return ChoiceCheck::Valid;
        Fail(why, "is a custom value, and without the printer's PPD its limits are unknown");
        return ChoiceCheck::Refused;
    }
    // This is null for a keyword the PPD lacks, and then plain and custom choices are both
    // refused.
    ppd_option_t* option = ppdFindOption(ppd, keyword.c_str());
    if (!custom) {
        if (option && ppdFindChoice(option, choice.c_str()))
            return ChoiceCheck::Valid;
        Fail(why, "is not a choice of the printer's PPD");
        return ChoiceCheck::Refused;
    }
    ppd_coption_t* customOption = option ? ppdFindCustomOption(ppd, keyword.c_str()) : nullptr;
    if (!customOption) {
        Fail(why, "is not a choice of the printer's PPD (it allows no custom value)");
        return ChoiceCheck::Refused;
    }
    const std::string value = choice.substr(7);
    // The size limits belong to the PPD as a whole (custom_min and custom_max), not to one
    // parameter of the option, so these two keywords take their own check.
    const bool size = keyword == "PageSize" || keyword == "PageRegion";
    if (size ? CheckCustomSize(ppd, value, why) : CheckCustomParameter(customOption, value, why))
        return ChoiceCheck::Valid;
    return ChoiceCheck::Refused;
}

std::string ShellQuoted(const std::string& word)
{
    // An empty word is quoted too, as '', or it would vanish from the command line.
    bool plain = !word.empty();
    // strchr() also finds the terminating null of its list, so a zero byte is ruled out before the
    // call.
    for (unsigned char c : word)
        if (!(isalnum(c) || (c && strchr("@%+=:,./_-", c))))
            plain = false;
    if (plain)
        return word;
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so each quote in the word closes them, adds \'
    // and opens them again: it's becomes 'it'\''s'.
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace host

#pragma GCC diagnostic pop

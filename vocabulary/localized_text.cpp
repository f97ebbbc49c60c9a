/*
 * Fetches texts by key from a bundle's "Localizable" table, fills their printf-style placeholders
 * from typed arguments and puts the result into controls, windows and menus. The setters go
 * through Localized, which joins CopyLocalizedString and FormatLocalizedString; controls whose
 * kind takes a mnemonic go through SetTitleWithMnemonic instead, so that underscores in arguments
 * are escaped before formatting. The formatter parses the placeholders itself and converts each
 * argument to the type its placeholder asks for, so a translation that uses another conversion or
 * order still gets a defined value. No state is kept between calls.
 */
#include "vocabulary/localized_text.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/bundle/mnemonic.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "platform/system/utf.h"

namespace {

struct Conversion {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0;
    // -1 means that no precision was given, which differs from 0: "%f" prints six decimals, "%.0f"
    // none.
    int precision = -1;
    bool longLength = false;
};

// Width is counted in UTF-8 bytes, not in characters, so an accented letter uses up more than one
// place.
std::string Pad(std::string body, const Conversion& s, bool numeric)
{
    if (int(body.size()) >= s.width)
        return body;
    size_t fill = size_t(s.width) - body.size();
    if (s.left)
        return body + std::string(fill, ' ');
    if (s.zero && numeric) {
        // Zeros go between sign and digits: "-5" at width 5 becomes "-0005". Left alignment has
        // already won over the zero flag by this point.
        size_t at = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        return body.insert(at, std::string(fill, '0'));
    }
    return std::string(fill, ' ') + body;
}

// The "+" or " " flag's sign before a number that is not negative; appended
// into a fresh string rather than inserted in front, which GCC 12 at -O3
// takes for an overlapping copy.
std::string WithSign(const std::string& digits, bool nonNegative, const Conversion& s)
{
    std::string out;
    out.reserve(digits.size() + 1);
    // Plus wins over space when both flags are given. A negative number brings its own minus sign
    // in `digits`.
    if (nonNegative && s.plus)
        out.push_back('+');
    else if (nonNegative && s.space)
        out.push_back(' ');
    out.append(digits);
    return out;
}

int64_t AsInteger(const FormatArgument& a)
{
    const auto& v = a.value();
    if (auto* i = std::get_if<int64_t>(&v))
        return *i;
    // Casting a double outside the int64_t range is undefined, so the limits stay just inside it
    // (the maximum is about 9.22e18). NaN fails both comparisons and also gives 0.
    if (auto* d = std::get_if<double>(&v))
        return (*d >= -9.2e18 && *d <= 9.2e18) ? int64_t(*d) : 0;
    // Text is read up to the first character that does not fit: "12 pt" gives 12, and text without
    // a leading number gives 0.
    return std::strtoll(std::get<std::string>(v).c_str(), nullptr, 10);
}

double AsReal(const FormatArgument& a)
{
    const auto& v = a.value();
    if (auto* i = std::get_if<int64_t>(&v))
        return double(*i);
    if (auto* d = std::get_if<double>(&v))
        return *d;
    return std::strtod(std::get<std::string>(v).c_str(), nullptr);
}

std::string Real(double d, char conv, int precision)
{
    if (precision < 0)
        precision = 6;
    // The cap keeps the result within `buf`: the largest double has 309 digits before the point,
    // and with a sign, the point and 60 decimals that makes 371 characters.
    if (precision > 60)
        precision = 60;
    char buf[400];
    std::chars_format f = (conv == 'e' || conv == 'E')   ? std::chars_format::scientific
                          : (conv == 'g' || conv == 'G') ? std::chars_format::general
                                                         : std::chars_format::fixed;
    auto r = std::to_chars(buf, buf + sizeof buf, d, f, precision);
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    if (conv == 'E' || conv == 'G')
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Text(const FormatArgument& a)
{
    const auto& v = a.value();
    if (auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // Writes the shortest form that reads back as the same double, so 0.1 becomes "0.1"; that
        // takes at most 24 characters.
        auto r = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, r.ptr);
    }
    return std::get<std::string>(v);
}

std::string Utf8Of(uint32_t cp)
{
    std::string out;
    utf::AppendUtf8(out, char32_t(cp));
    return out;
}

std::string Localized(const bundle::Bundle* bundle, const char* key, const std::vector<FormatArgument>& args)
{
    return FormatLocalizedString(CopyLocalizedString(bundle, key), args);
}

// A control's title with its mnemonic: the table's marked text, formatted
// with arguments whose own underscores are no markers.
void SetTitleWithMnemonic(const bundle::Bundle* bundle, const char* key, toolkit::View* control,
                          const std::vector<FormatArgument>& args)
{
    // Escaping has to come before formatting; afterwards an underscore from an argument could not
    // be told from the marker in the translated text. Numbers are passed on unchanged.
    std::vector<FormatArgument> escaped;
    escaped.reserve(args.size());
    for (const FormatArgument& a : args) {
        if (auto* text = std::get_if<std::string>(&a.value()))
            escaped.emplace_back(bundle::EscapeMnemonic(*text));
        else
            escaped.push_back(a);
    }
    // The fallback is escaped as well, because whatever comes back here is treated as marked text.
    std::string marked = bundle->localizedTitle(key, bundle::EscapeMnemonic(kStringNotFound), "Localizable");
    control->setLocalizedTitleWithMnemonic(FormatLocalizedString(marked, escaped), key);
}

} // namespace

std::string FormatLocalizedString(const std::string& format, const std::vector<FormatArgument>& args)
{
    std::string out;
    size_t next = 0; // the next argument taken in order
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        // Remembers where the placeholder began, so that one that cannot be filled is copied to
        // the output unchanged.
        size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // Optional position "N$".
        size_t position = 0;
        // Looks ahead without moving `i`, since the digits may be a width: "%2$d" names the second
        // argument, while "%2d" asks for two places. Position 0 counts as none given.
        size_t j = i;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && j - i < 4)
            ++j;
        if (j > i && j < format.size() && format[j] == '$') {
            position = size_t(std::atoi(format.substr(i, j - i).c_str()));
            i = j + 1;
        }
        Conversion s;
        for (; i < format.size(); ++i) {
            char f = format[i];
            if (f == '-')
                s.left = true;
            else if (f == '0')
                s.zero = true;
            else if (f == '+')
                s.plus = true;
            else if (f == ' ')
                s.space = true;
            else
                break;
        }
        // The limit stops the number from overflowing. In "%12345d" reading ends at 1234, the "5"
        // is then taken for the conversion, and the whole placeholder appears as it stands.
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && s.width < 1000)
            s.width = s.width * 10 + (format[i++] - '0');
        if (i < format.size() && format[i] == '.') {
            ++i;
            s.precision = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && s.precision < 1000)
                s.precision = s.precision * 10 + (format[i++] - '0');
        }
        while (i < format.size() && (format[i] == 'h' || format[i] == 'l' || format[i] == 'q' || format[i] == 'z' ||
                                     format[i] == 't' || format[i] == 'j' || format[i] == 'L')) {
            // Only these two keep 64 bits; the other length letters are skipped and the value is
            // cut to 32 bits below.
            if (format[i] == 'l' || format[i] == 'q')
                s.longLength = true;
            ++i;
        }
        if (i >= format.size()) {
            out += format.substr(start);
            break;
        }
        char conv = format[i++];
        static const std::string kConversions = "diuxXofFeEgGcs@";
        // Positioned placeholders do not advance `next`. With the arguments 5 and "Tray", "%2$@
        // %@" gives "Tray 5".
        size_t index = position ? position - 1 : next;
        if (kConversions.find(conv) == std::string::npos || index >= args.size()) {
            out += format.substr(start, i - start); // copied as it stands
            continue;
        }
        if (!position)
            ++next;
        const FormatArgument& a = args[index];
        std::string body;
        bool numeric = true;
        switch (conv) {
        case 'd':
        case 'i': {
            int64_t v = AsInteger(a);
            // Narrows as a C int would: 4294967295 prints as -1 with "%d" and in full with "%ld".
            if (!s.longLength)
                v = int32_t(v);
            body = WithSign(std::to_string(v), v >= 0, s);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            uint64_t v = uint64_t(AsInteger(a));
            if (!s.longLength)
                v = uint32_t(v);
            // Octal is the longest case, with 22 digits for 64 bits.
            char buf[32];
            int base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            auto r = std::to_chars(buf, buf + sizeof buf, v, base);
            body.assign(buf, r.ptr);
            if (conv == 'X')
                for (char& ch : body)
                    ch = char(std::toupper(static_cast<unsigned char>(ch)));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            double v = AsReal(a);
            body = WithSign(Real(v, conv, s.precision), v >= 0, s);
            break;
        }
        case 'c':
            body = Utf8Of(uint32_t(AsInteger(a)));
            numeric = false;
            break;
        default: // 's', '@'
            body = Text(a);
            // Precision shortens text and, like the width, counts bytes: "%.4s" turns "Tray 6"
            // into "Tray".
            if (s.precision >= 0 && size_t(s.precision) < body.size())
                body.resize(size_t(s.precision));
            numeric = false;
            break;
        }
        out += Pad(std::move(body), s, numeric);
    }
    return out;
}

std::string CopyLocalizedString(const bundle::Bundle* bundle, const char* key)
{
    if (!bundle || !key)
        return kStringNotFound;
    return bundle->localizedString(key, kStringNotFound, "Localizable");
}

void SetLocalizedStaticTextWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::View* control,
                                         const std::vector<FormatArgument>& arguments)
{
    if (!bundle || !key || !control)
        return;
    // Has to be decided before formatting, because Localized does not escape underscores in the
    // arguments.
    if (toolkit::KindTakesMnemonic(control->kind())) {
        SetTitleWithMnemonic(bundle, key, control, arguments);
        return;
    }
    std::string text = Localized(bundle, key, arguments);
    // A text field shows its text rather than its title, so it gets both. This must happen before
    // `text` is moved away below.
    if (auto* field = toolkit::AsKind<toolkit::TextField>(control))
        field->setText(text);
    control->setLocalizedTitle(std::move(text), key);
    control->setNeedsDisplay();
}

void SetLocalizedControlTitleWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::View* control,
                                           const std::vector<FormatArgument>& arguments)
{
    if (!bundle || !key || !control)
        return;
    // Takes the same mnemonic route as SetLocalizedStaticTextWithArguments; the remaining kinds
    // get only a title, and the text of a text field is left alone.
    if (toolkit::KindTakesMnemonic(control->kind())) {
        SetTitleWithMnemonic(bundle, key, control, arguments);
        return;
    }
    control->setLocalizedTitle(Localized(bundle, key, arguments), key);
    control->setNeedsDisplay();
}

void SetLocalizedWindowTitleWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::Window* window,
                                          const std::vector<FormatArgument>& arguments)
{
    if (!bundle || !key || !window)
        return;
    window->setLocalizedTitle(Localized(bundle, key, arguments), key);
}

void SetLocalizedMenuTitleWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::Menu* menu,
                                        uint16_t itemIndex, const std::vector<FormatArgument>& arguments)
{
    if (!bundle || !key || !menu)
        return;
    std::string text = Localized(bundle, key, arguments);
    // Index 0 means the menu itself, whose title is set without the key; any other index names an
    // item, which keeps the key along with its text.
    if (itemIndex == 0)
        menu->setTitle(std::move(text));
    else
        menu->setItemText(itemIndex, std::move(text), key);
}

// XML property-list reader.
//
// We parse the documents ourselves instead of through libplist: its 2.2 reader
// silently accepts malformed numbers, dates and Base64 (yielding 0, a bogus
// date or empty data), loses the sign of negative integers, parses reals with
// the process locale, and reports no error text at all. This reader checks
// every byte it looks at against the end of the buffer and names the line and
// column of the first problem.

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <map>

#include "platform/plist/file_util.h"
#include "platform/plist/plist.h"
#include "platform/system/utf.h"

namespace plist {

namespace {

// Bounds the recursion between parseValue() and the two container parsers, and with it the stack a
// document can use. The 512th open container is accepted and the 513th fails. Empty-element tags
// are not counted, since nothing nests below them.
constexpr int kMaxDepth = 512;
// Total bytes that declared entities may add to a document; stops documents
// that multiply a small file into gigabytes through repeated references.
constexpr size_t kMaxEntityExpansion = size_t{1} << 20;
// Checked before each insertion, so 256 declarations fit. Once the table is full, even a repeated
// declaration of a known name is refused.
constexpr size_t kMaxEntities = 256;

// The four whitespace characters of XML. Unlike isspace(), this does not depend on the locale and
// leaves out vertical tab and form feed.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes from 0x80 up are accepted so that non-ASCII names pass without being decoded;
// DecodeDocument() has already checked that the text is UTF-8. The parameter must be unsigned, as
// a signed char would make those bytes negative and fail the test.
bool IsNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::string_view Trim(std::string_view t)
{
    while (!t.empty() && IsSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back()))
        t.remove_suffix(1);
    return t;
}

bool IsAllSpace(std::string_view t)
{
    return Trim(t).empty();
}

// A name for messages: short and printable, since it comes from the file.
std::string Quoted(std::string_view name)
{
    std::string out;
    for (char c : name.substr(0, 40)) {
        out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    }
    if (name.size() > 40)
        out += "...";
    // The cut at 40 bytes can fall inside a multi-byte character, so the shortened copy is
    // sanitized before it goes into a message.
    return utf::SanitizeUtf8(out);
}

// ---- scalar contents --------------------------------------------------------

enum class IntResult { Ok, Bad, OutOfRange };

// Accepts surrounding whitespace, one optional sign, and then decimal digits or 0x with
// hexadecimal digits; "-0x10" gives -16. It collects the magnitude unsigned and applies the sign
// last. out is written only when the result is Ok.
IntResult ParseInteger(std::string_view t, int64_t& out)
{
    t = Trim(t);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    unsigned base = 10;
    // Needs at least one character after the prefix. A bare "0x" therefore stays decimal and fails
    // at the x.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty()) {
        return IntResult::Bad;
    }
    // The negative side reaches one further than the positive: 9223372036854775808 is allowed
    // after a minus sign, but the limit without one is 9223372036854775807.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : t) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return IntResult::Bad;
        }
        if (!overflow) {
            // Rearranged from magnitude * base + digit > limit so that nothing can wrap. At the
            // last digit of 9223372036854775808, magnitude is 922337203685477580 and (limit - 8) /
            // 10 is 922337203685477579, so it overflows. With a final 7 the quotient is
            // 922337203685477580 and the digit fits.
            if (magnitude > (limit - digit) / base) {
                overflow = true; // keep scanning: a later bad digit still makes it Bad
            } else {
                magnitude = magnitude * base + digit;
            }
        }
    }
    if (overflow) {
        return IntResult::OutOfRange;
    }
    // Negates in unsigned arithmetic, where 2^63 is well defined and converts to INT64_MIN.
    // Negating it as int64_t would overflow.
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return IntResult::Ok;
}

// Folds only ASCII letters, so the process locale has no influence.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Checks the whole grammar itself and leaves only the conversion to strtod_l. strtod alone would
// also take hexadecimal floats and stop quietly at trailing characters. out is written only on
// success.
bool ParseReal(std::string_view t, double& out)
{
    t = Trim(t);
    std::string_view body = t;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // A sign before nan is accepted and has no effect on the result.
    if (EqualsNoCase(body, "nan")) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (EqualsNoCase(body, "inf") || EqualsNoCase(body, "infinity")) {
        out = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    // digits [. digits] [e [sign] digits], with at least one mantissa digit
    size_t i = 0, mantissaDigits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
        ++i;
        ++mantissaDigits;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
            ++i;
            ++mantissaDigits;
        }
    }
    // Lets "5." and ".5" pass but refuses a lone "." and an empty element.
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
    }
    if (i != body.size()) {
        return false;
    }
    // The C locale, whatever the process has set: a German locale would
    // otherwise stop at the '.'.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // A string_view need not end in NUL, which strtod_l requires, hence the copy. It is made from
    // t and not from body, so the sign is included. No end pointer is needed, because the checks
    // above covered every character.
    const std::string copy(t);
    out = strtod_l(copy.c_str(), nullptr, cLocale);
    return true; // overflow gives +-inf and underflow 0, as other readers do
}

// Days from 1970-01-01 to the given Gregorian date, negative before it. Years are counted from
// March, which puts the leap day at the end of the year. For 2001-01-01, y becomes 2000, era 5,
// yoe 0 and doy 306, and 5 * 146097 + 306 - 719468 is 11323. The caller must have checked month
// and day.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Rounds the division down for negative years too, so that yoe stays within 0 to 399. January
    // of year 0 becomes y = -1, which gives era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Maps March to 0 and February to 11, and the fraction yields the days before that month: 0
    // for March, 31 for April, 61 for May. Adding -3 to an unsigned month wraps and comes out
    // right, because m is at least 3 there.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// ISO 8601 in UTC: YYYY-MM-DDTHH:MM:SSZ. Trailing fields may be left out
// (as other writers do) and seconds may carry a fraction.
bool ParseDate(std::string_view t, double& secondsSince2001)
{
    t = Trim(t);
    size_t i = 0;
    // Reads exactly n digits at i and moves past them. On failure i stays where it was.
    const auto digits = [&](size_t n, int& out) {
        if (i + n > t.size())
            return false;
        out = 0;
        for (size_t k = 0; k < n; ++k) {
            const char c = t[i + k];
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
        }
        i += n;
        return true;
    };
    const auto take = [&](char c) {
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    // The defaults stand in for fields left out, so "2024-03" means midnight on 1 March 2024.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    // Each field is looked for only after its separator, and a separator commits the text to the
    // field behind it: "2024" is accepted, "2024-" is not.
    if (!digits(4, year))
        return false;
    if (take('-')) {
        if (!digits(2, month))
            return false;
        if (take('-')) {
            if (!digits(2, day))
                return false;
            if (take('T')) {
                if (!digits(2, hour))
                    return false;
                if (take(':')) {
                    if (!digits(2, minute))
                        return false;
                    if (take(':')) {
                        if (!digits(2, second))
                            return false;
                        if (take('.')) {
                            double scale = 0.1;
                            size_t n = 0;
                            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                                // Adds each digit at its decimal place: ".25" gives 2 * 0.1 + 5 *
                                // 0.01.
                                fraction += (t[i] - '0') * scale;
                                scale /= 10;
                                ++i;
                                ++n;
                            }
                            if (n == 0)
                                return false;
                        }
                    }
                }
            }
        }
    }
    // The Z may be missing, and the time is still taken as UTC. A numeric offset such as +02:00 is
    // left unread and makes the next check fail.
    take('Z');
    if (i != t.size())
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, which would read outside kDays for month 0 or 13.
    if (month < 1 || month > 12)
        return false;
    const int monthDays = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    // Second 60 is allowed for leap seconds. The sum below turns 23:59:60 into the same instant as
    // 00:00:00 of the next day.
    if (day < 1 || day > monthDays || hour > 23 || minute > 59 || second > 60)
        return false;
    // Both dates are counted from 1970, and the difference moves the origin to 2001: 2000-12-31
    // gives -1 and 2001-01-02 gives 1.
    const int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - DaysFromCivil(2001, 1, 1);
    secondsSince2001 =
        static_cast<double>(days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second) + fraction;
    return true;
}

int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Base64 with whitespace anywhere; padding may be left out, but nothing may
// follow it and no other character may appear.
bool DecodeBase64(std::string_view t, std::vector<uint8_t>& out)
{
    // acc collects six bits per digit, and bits says how many of its low bits have not been
    // written yet. Older bits drift upward and fall off the top, which does no harm.
    uint32_t acc = 0;
    int bits = 0;
    size_t count = 0, padding = 0;
    for (char c : t) {
        if (IsSpace(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int d = Base64Digit(c);
        // Once a padding sign has been seen, a further digit is an error, while whitespace may
        // still follow.
        if (d < 0 || padding > 0) {
            return false;
        }
        ++count;
        acc = (acc << 6) | static_cast<uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Writes the top eight pending bits; the cast cuts off the stale ones above them. For
            // "TW" the digits are 19 and 22, acc is 1238, and after two digits four bits stay
            // pending: 1238 >> 4 is 77, the letter M.
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    // A last group of two digits yields one byte and a group of three yields two bytes. A single
    // digit carries just six bits and cannot make a byte, so it is refused.
    const size_t rest = count % 4;
    if (rest == 1)
        return false;
    // Padding, if present, must complete the last group to four: "TQ==" and "TQ" pass, "TQ=" does
    // not. Padding after a complete group is refused as well.
    if (padding > 0 && (rest == 0 || rest + padding != 4))
        return false;
    // Leftover bits must be zero in canonical Base64; other readers accept
    // them, so do we.
    return true;
}

// ---- the document -----------------------------------------------------------

std::string Where(std::string_view text, size_t pos)
{
    // Rescans the text from the start, which is acceptable because positions are wanted only for
    // an error. Columns count characters, since UTF-8 continuation bytes are skipped. CR LF counts
    // as one line break, taken at the LF.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Recursive-descent parser with one cursor, p_, that moves forward through the text. The parse
// functions expect p_ at the construct they handle and leave it just behind. They return false or
// null after a failure has been recorded with fail(), and the callers then unwind without going
// on. An object is good for a single parseDocument() call. The text must outlive it, as only a
// view is held.
class XmlReader {
public:
    XmlReader(std::string_view text, bool mutableTree) : s_(text), mutable_(mutableTree) {}

    Ref<Value> parseDocument();

    // Meaningful only after parseDocument() has returned null. Line and column are worked out
    // here, so a successful parse does not pay for them.
    std::string error() const { return Where(s_, errPos_) + ": " + errMsg_; }

private:
    std::string_view s_;
    size_t p_ = 0;
    bool mutable_;
    // Counts the open containers that have content. It is not lowered on a failure, because
    // parsing ends there.
    int depth_ = 0;
    size_t errPos_ = 0;
    std::string errMsg_;
    // Replacement texts of the entities declared in the DOCTYPE, with their character references
    // already resolved.
    std::map<std::string, std::string, std::less<>> entities_;
    // Bytes added by declared entities so far, summed over the whole document and never reset, so
    // that many small references count as much as one large one.
    size_t expanded_ = 0;

    // The first failure wins, and later calls leave it alone. A caller may therefore add a more
    // general message after an inner function has failed without hiding the precise one. An empty
    // errMsg_ means "no error yet", so msg must not be empty. Always returns false, which lets
    // callers return it directly.
    bool fail(size_t at, std::string msg)
    {
        if (errMsg_.empty()) {
            errPos_ = at;
            errMsg_ = std::move(msg);
        }
        return false;
    }
    bool atEnd() const { return p_ >= s_.size(); }
    // Gives NUL at the end of the text. That is unambiguous, since DecodeDocument() refuses
    // documents that contain one.
    char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
    // substr() throws when p_ lies beyond the size, so code that advances p_ by a fixed length
    // must first have seen that many characters.
    bool lookingAt(std::string_view lit) const { return s_.substr(p_).starts_with(lit); }

    bool skipSpace()
    {
        const size_t start = p_;
        while (p_ < s_.size() && IsSpace(s_[p_]))
            ++p_;
        return p_ != start;
    }

    // On failure p_ has not moved and name is unchanged, so the caller can report the position it
    // started from.
    bool readName(std::string& name)
    {
        if (atEnd() || !IsNameStart(static_cast<unsigned char>(s_[p_]))) {
            return false;
        }
        const size_t start = p_;
        while (p_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[p_])))
            ++p_;
        name.assign(s_.substr(start, p_ - start));
        return true;
    }

    bool skipComment()
    {
        const size_t start = p_;
        // The search starts behind the four characters of the opening. Otherwise the dashes of the
        // opening could serve as part of the closing as well.
        const size_t end = s_.find("-->", p_ + 4);
        if (end == std::string_view::npos) {
            return fail(start, "unterminated comment");
        }
        p_ = end + 3;
        return true;
    }

    bool skipProcessingInstruction()
    {
        const size_t start = p_;
        p_ += 2;
        std::string target;
        if (!readName(target)) {
            return fail(start, "malformed processing instruction");
        }
        // A declaration is handled only at the very start, by parseDocument(), so meeting one here
        // is an error. Targets that merely begin with xml, such as xml-stylesheet, are read as
        // longer names and pass.
        if (EqualsNoCase(target, "xml")) {
            return fail(start, "XML declaration not at the start of the document");
        }
        const size_t end = s_.find("?>", p_);
        if (end == std::string_view::npos) {
            return fail(start, "unterminated processing instruction");
        }
        p_ = end + 2;
        return true;
    }

    // Sets value to a view of the text between the quotes. The closing quote must be the same
    // character as the opening one, so the other kind may appear inside. References in the value
    // are not replaced.
    bool readQuoted(std::string_view& value, const char* what)
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'') {
            return fail(p_, std::string("expected a quoted ") + what);
        }
        const size_t start = p_;
        const size_t end = s_.find(quote, p_ + 1);
        if (end == std::string_view::npos) {
            return fail(start, std::string("unterminated ") + what);
        }
        value = s_.substr(p_ + 1, end - p_ - 1);
        p_ = end + 1;
        return true;
    }

    // Attributes up to `close` ("/>" or ">" for tags, "?>" for the declaration).
    bool parseAttributes(const std::string& owner, bool declaration, bool& empty)
    {
        empty = false;
        for (;;) {
            // Remembered because each attribute must be set off by whitespace; a name directly
            // after the previous closing quote is malformed.
            const bool hadSpace = skipSpace();
            if (atEnd()) {
                return fail(p_, "unterminated tag <" + Quoted(owner) + ">");
            }
            if (declaration) {
                if (lookingAt("?>")) {
                    p_ += 2;
                    return true;
                }
            } else if (lookingAt("/>")) {
                p_ += 2;
                empty = true;
                return true;
            } else if (peek() == '>') {
                ++p_;
                return true;
            }
            std::string attr;
            if (!hadSpace || !readName(attr)) {
                return fail(p_, "malformed tag <" + Quoted(owner) + ">");
            }
            skipSpace();
            if (peek() != '=') {
                return fail(p_, "expected '=' after attribute " + Quoted(attr));
            }
            ++p_;
            skipSpace();
            std::string_view value;
            if (!readQuoted(value, "attribute value")) {
                return false;
            }
            // Attribute values are checked for form and then dropped. Nothing in the reader
            // depends on one, including the version on the plist element.
            if (value.find('<') != std::string_view::npos) {
                return fail(p_, "'<' in attribute value");
            }
        }
    }

    // Expects p_ at '<' and leaves it after the closing '>'. When empty comes back true there is
    // no end tag, and the caller must not look for content.
    bool parseStartTag(std::string& name, bool& empty)
    {
        const size_t start = p_;
        ++p_; // '<'
        if (!readName(name)) {
            return fail(start, "expected an element name after '<'");
        }
        return parseAttributes(name, false, empty);
    }

    bool parseEndTag(std::string_view expected)
    {
        const size_t start = p_;
        p_ += 2; // "</"
        std::string name;
        if (!readName(name)) {
            return fail(start, "malformed end tag");
        }
        skipSpace();
        if (peek() != '>') {
            return fail(start, "malformed end tag </" + Quoted(name) + ">");
        }
        ++p_;
        // Names must match exactly, including case. The message points at the start of the end tag
        // and names the element that is still open.
        if (name != expected) {
            return fail(start, "mismatched end tag </" + Quoted(name) + ">, expected </" + std::string(expected) + ">");
        }
        return true;
    }

    bool parseDeclaration()
    {
        p_ += 5; // "<?xml"
        bool empty;
        // Checks the form only. The encoding named here was already applied by DecodeDocument(),
        // before the parser saw the text.
        return parseAttributes("?xml", true, empty);
    }

    bool parseEntityDeclaration()
    {
        const size_t start = p_;
        p_ += 8; // "<!ENTITY"
        if (!skipSpace()) {
            return fail(start, "malformed entity declaration");
        }
        if (peek() == '%') {
            return skipMarkupDeclaration(start); // parameter entities do not reach the content
        }
        std::string name;
        if (!readName(name)) {
            return fail(start, "malformed entity declaration");
        }
        skipSpace();
        // A quote here starts an internal value. Anything else, such as SYSTEM or PUBLIC, would
        // name outside content, and the reader loads none.
        if (peek() != '"' && peek() != '\'') {
            return fail(start, "external entity " + Quoted(name) + " is not supported");
        }
        std::string_view literal;
        if (!readQuoted(literal, "entity value")) {
            return false;
        }
        // Character references are replaced now; anything that would need a
        // second round of expansion or carries markup is refused.
        std::string value;
        // Builds the replacement text once: the literal "A&#66;C" is stored as "ABC". Because a
        // value cannot refer to another entity, expansion is a single step and can neither recurse
        // nor multiply through nesting.
        for (size_t i = 0; i < literal.size(); ++i) {
            const char c = literal[i];
            if (c == '<' || c == '%') {
                return fail(start, "entity " + Quoted(name) + " holds markup, which is not supported");
            }
            if (c != '&') {
                value.push_back(c);
                continue;
            }
            if (i + 1 >= literal.size() || literal[i + 1] != '#') {
                return fail(start, "entity " + Quoted(name) + " refers to another entity, which is not supported");
            }
            const size_t semicolon = literal.find(';', i);
            char32_t cp;
            // '#' stands at i + 1, so a semicolon found from i lies at i + 2 or later and the
            // length cannot go below zero. "&#;" gives an empty body, which parseCharRef()
            // refuses.
            if (semicolon == std::string_view::npos || !parseCharRef(literal.substr(i + 2, semicolon - i - 2), cp)) {
                return fail(start, "bad character reference in entity " + Quoted(name));
            }
            utf::AppendUtf8(value, cp);
            // Leaves i on the semicolon; the loop's own increment steps past it.
            i = semicolon;
        }
        skipSpace();
        if (peek() != '>') {
            return fail(start, "malformed entity declaration");
        }
        ++p_;
        if (entities_.size() >= kMaxEntities) {
            return fail(start, "too many entity declarations");
        }
        entities_.emplace(std::move(name), std::move(value)); // the first declaration binds
        return true;
    }

    // Skips an element, attribute-list or notation declaration, or a
    // parameter entity, up to its closing '>' outside quotes.
    bool skipMarkupDeclaration(size_t start)
    {
        while (!atEnd()) {
            const char c = s_[p_];
            // A quoted literal may contain '>', so it is skipped as a whole. Otherwise a default
            // value such as "a>b" would end the declaration early.
            if (c == '"' || c == '\'') {
                std::string_view ignored;
                if (!readQuoted(ignored, "literal"))
                    return false;
                continue;
            }
            ++p_;
            if (c == '>')
                return true;
        }
        return fail(start, "unterminated markup declaration");
    }

    // Reads the external identifiers for their form and drops them; no DTD is loaded. Of the
    // internal subset, only general entity declarations have an effect, by filling entities_. The
    // rest is checked loosely and skipped.
    bool parseDoctype()
    {
        const size_t start = p_;
        p_ += 9; // "<!DOCTYPE"
        std::string name;
        if (!skipSpace() || !readName(name)) {
            return fail(start, "malformed DOCTYPE");
        }
        skipSpace();
        std::string_view literal;
        if (lookingAt("SYSTEM")) {
            p_ += 6;
            skipSpace();
            if (!readQuoted(literal, "system identifier"))
                return false;
        } else if (lookingAt("PUBLIC")) {
            p_ += 6;
            skipSpace();
            if (!readQuoted(literal, "public identifier"))
                return false;
            skipSpace();
            // The system identifier after a public one is optional here.
            if (peek() == '"' || peek() == '\'') {
                if (!readQuoted(literal, "system identifier"))
                    return false;
            }
        }
        skipSpace();
        if (peek() == '[') {
            ++p_;
            for (;;) {
                skipSpace();
                if (atEnd()) {
                    return fail(start, "unterminated DOCTYPE");
                }
                if (peek() == ']') {
                    ++p_;
                    break;
                }
                if (lookingAt("<!--")) {
                    if (!skipComment())
                        return false;
                } else if (lookingAt("<?")) {
                    if (!skipProcessingInstruction())
                        return false;
                } else if (peek() == '%') {
                    // Parameter-entity references are checked for form and then ignored, matching
                    // the way their declarations are skipped.
                    const size_t ref = p_;
                    ++p_;
                    std::string pe;
                    if (!readName(pe) || peek() != ';')
                        return fail(ref, "malformed parameter-entity reference");
                    ++p_;
                } else if (lookingAt("<!ENTITY")) {
                    if (!parseEntityDeclaration())
                        return false;
                } else if (lookingAt("<!ELEMENT") || lookingAt("<!ATTLIST") || lookingAt("<!NOTATION")) {
                    if (!skipMarkupDeclaration(p_))
                        return false;
                } else {
                    return fail(p_, "malformed DOCTYPE internal subset");
                }
            }
            skipSpace();
        }
        if (peek() != '>') {
            return fail(start, "malformed DOCTYPE");
        }
        ++p_;
        return true;
    }

    // Takes the part between "&#" and ";": "65" and "x41" both give the letter A. Only a lowercase
    // x introduces hexadecimal.
    static bool parseCharRef(std::string_view body, char32_t& cp)
    {
        unsigned base = 10;
        if (!body.empty() && body.front() == 'x') {
            base = 16;
            body.remove_prefix(1);
        }
        if (body.empty())
            return false;
        uint32_t value = 0;
        for (char c : body) {
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
            value = value * base + d;
            // Testing after each digit keeps value small enough that the next multiplication
            // cannot overflow 32 bits, however many digits follow.
            if (value > 0x10FFFF)
                return false;
        }
        // NUL is not allowed in XML, and surrogates are halves of UTF-16 pairs and not characters.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        cp = value;
        return true;
    }

    // At '&': appends the replacement to `out`.
    bool readReference(std::string& out)
    {
        const size_t start = p_;
        size_t end = start + 1;
        // Looks at a limited stretch, enough for a body of 64 bytes, and stops at whitespace or
        // markup. A stray '&' is thus reported at its own place and not matched with a distant
        // semicolon.
        while (end < s_.size() && end - start <= 64 && s_[end] != ';' && s_[end] != '<' && s_[end] != '&' &&
               !IsSpace(s_[end])) {
            ++end;
        }
        if (end >= s_.size() || s_[end] != ';') {
            return fail(start, "'&' not followed by a reference ending in ';'");
        }
        const std::string_view body = s_.substr(start + 1, end - start - 1);
        p_ = end + 1;
        if (!body.empty() && body.front() == '#') {
            char32_t cp;
            if (!parseCharRef(body.substr(1), cp)) {
                return fail(start, "bad character reference &" + Quoted(body) + ";");
            }
            utf::AppendUtf8(out, cp);
            return true;
        }
        static constexpr std::pair<std::string_view, char> kPredefined[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        // The five built-in names are tried before the declared ones, so a DOCTYPE cannot give
        // them another meaning.
        for (const auto& [name, c] : kPredefined) {
            if (body == name) {
                out.push_back(c);
                return true;
            }
        }
        const auto it = entities_.find(body);
        if (it == entities_.end()) {
            return fail(start, "unknown entity &" + Quoted(body) + ";");
        }
        // The size is added and tested before the text is appended, so the output never grows past
        // the limit. An entity of 1024 bytes can be used 1024 times; the next use fails.
        expanded_ += it->second.size();
        if (expanded_ > kMaxEntityExpansion) {
            return fail(start, "entity references expand too far");
        }
        // The replacement is appended as plain characters and not scanned again.
        out += it->second;
        return true;
    }

    static void appendNormalized(std::string& out, std::string_view raw)
    {
        // XML turns every CR LF and lone CR into LF before parsing.
        size_t i = 0;
        while (i < raw.size()) {
            // Copies whole runs between carriage returns: "a", CR LF, "b", CR, "c" becomes three
            // lines separated by single LFs. Text from character references does not pass through
            // here, so &#13; still yields a real CR.
            const size_t cr = raw.find('\r', i);
            if (cr == std::string_view::npos) {
                out.append(raw.substr(i));
                return;
            }
            out.append(raw.substr(i, cr - i));
            out.push_back('\n');
            i = cr + 1;
            if (i < raw.size() && raw[i] == '\n')
                ++i;
        }
    }

    // Character content of a leaf element up to and including its end tag.
    bool readText(const std::string& element, size_t elementPos, std::string& out)
    {
        // Joins the pieces in document order, so text on both sides of a comment becomes one
        // string. Any child element is an error. Whitespace is kept, and callers that do not want
        // it trim it themselves.
        for (;;) {
            if (atEnd()) {
                // Points at the start tag, which shows the element left open; the end of the
                // document would say little.
                return fail(elementPos, "unterminated <" + element + ">");
            }
            const char c = s_[p_];
            if (c == '&') {
                if (!readReference(out))
                    return false;
            } else if (c == '<') {
                if (lookingAt("</")) {
                    return parseEndTag(element);
                } else if (lookingAt("<!--")) {
                    if (!skipComment())
                        return false;
                } else if (lookingAt("<![CDATA[")) {
                    const size_t end = s_.find("]]>", p_ + 9);
                    if (end == std::string_view::npos) {
                        return fail(p_, "unterminated CDATA section");
                    }
                    // The 9 is the length of the CDATA opening. Line ends are normalized as
                    // elsewhere, but '&' and '<' inside are ordinary characters.
                    appendNormalized(out, s_.substr(p_ + 9, end - p_ - 9));
                    p_ = end + 3;
                } else if (lookingAt("<?")) {
                    if (!skipProcessingInstruction())
                        return false;
                } else {
                    return fail(p_, "unexpected element inside <" + element + ">");
                }
            } else {
                size_t end = p_;
                // The current character is neither '<' nor '&', so this takes at least one byte
                // and the outer loop always advances.
                while (end < s_.size() && s_[end] != '<' && s_[end] != '&')
                    ++end;
                appendNormalized(out, s_.substr(p_, end - p_));
                p_ = end;
            }
        }
    }

    // Between the children of a container only whitespace, comments and
    // processing instructions may appear. Stops at the next '<' of a tag.
    bool skipFill(const char* element, size_t elementPos)
    {
        for (;;) {
            skipSpace();
            if (atEnd()) {
                return fail(elementPos, std::string("unterminated <") + element + ">");
            }
            if (lookingAt("<!--")) {
                if (!skipComment())
                    return false;
            } else if (lookingAt("<?")) {
                if (!skipProcessingInstruction())
                    return false;
            } else if (lookingAt("<![CDATA[")) {
                const size_t end = s_.find("]]>", p_ + 9);
                if (end == std::string_view::npos) {
                    return fail(p_, "unterminated CDATA section");
                }
                // A CDATA section counts as text, so between children it may hold nothing but
                // whitespace.
                if (!IsAllSpace(s_.substr(p_ + 9, end - p_ - 9))) {
                    return fail(p_, std::string("unexpected text in <") + element + ">");
                }
                p_ = end + 3;
            } else if (peek() == '<') {
                return true;
            } else {
                return fail(p_, std::string("unexpected text in <") + element + ">");
            }
        }
    }

    // Called after the start tag has been read; tagPos is the offset of its '<', used in messages.
    // A null result means that fail() has recorded a reason. It calls parseArray() and
    // parseDict(), which call it for their children.
    Ref<Value> parseValue(const std::string& name, bool empty, size_t tagPos);

    Ref<Value> parseArray(size_t tagPos, bool empty)
    {
        std::vector<Ref<Value>> items;
        if (!empty) {
            // Counted before the children are read, so a document that nests too deeply is stopped
            // before the recursion goes further.
            if (++depth_ > kMaxDepth) {
                fail(tagPos, "containers nested too deeply");
                return nullptr;
            }
            for (;;) {
                if (!skipFill("array", tagPos))
                    return nullptr;
                if (lookingAt("</")) {
                    if (!parseEndTag("array"))
                        return nullptr;
                    break;
                }
                // Saved before the tag is consumed, so an error in the child's content can point
                // at the child.
                const size_t valuePos = p_;
                std::string name;
                bool childEmpty;
                if (!parseStartTag(name, childEmpty))
                    return nullptr;
                Ref<Value> v = parseValue(name, childEmpty, valuePos);
                if (!v)
                    return nullptr;
                items.push_back(std::move(v));
            }
            --depth_;
        }
        return mutable_ ? Array::createMutable(std::move(items)) : Array::create(std::move(items));
    }

    Ref<Value> parseDict(size_t tagPos, bool empty)
    {
        std::map<std::string, Ref<Value>, std::less<>> items;
        if (!empty) {
            if (++depth_ > kMaxDepth) {
                fail(tagPos, "containers nested too deeply");
                return nullptr;
            }
            for (;;) {
                if (!skipFill("dict", tagPos))
                    return nullptr;
                if (lookingAt("</")) {
                    if (!parseEndTag("dict"))
                        return nullptr;
                    break;
                }
                const size_t keyPos = p_;
                std::string name;
                bool keyEmpty;
                if (!parseStartTag(name, keyEmpty))
                    return nullptr;
                if (name != "key") {
                    fail(keyPos, "expected <key> in <dict>, found <" + Quoted(name) + ">");
                    return nullptr;
                }
                std::string key;
                // An empty key element is allowed and stands for the empty string. Keys are not
                // trimmed, so spaces inside one are part of it.
                if (!keyEmpty && !readText("key", keyPos, key))
                    return nullptr;
                if (!skipFill("dict", tagPos))
                    return nullptr;
                const size_t valuePos = p_;
                bool valueEmpty = false;
                // Catches a dictionary that ends after a key, and two keys in a row. When the tag
                // itself is malformed, parseStartTag() has already recorded the precise error, and
                // the message below does not replace it.
                if (lookingAt("</") || !parseStartTag(name, valueEmpty) || name == "key") {
                    fail(valuePos, "key '" + Quoted(key) + "' has no value");
                    return nullptr;
                }
                Ref<Value> v = parseValue(name, valueEmpty, valuePos);
                if (!v)
                    return nullptr;
                items.insert_or_assign(std::move(key), std::move(v)); // a repeated key: the last wins
            }
            --depth_;
        }
        return mutable_ ? Dictionary::createMutable(std::move(items)) : Dictionary::create(std::move(items));
    }
};

Ref<Value> XmlReader::parseValue(const std::string& name, bool empty, size_t tagPos)
{
    if (name == "dict") {
        return parseDict(tagPos, empty);
    }
    if (name == "array") {
        return parseArray(tagPos, empty);
    }
    static constexpr std::string_view kLeaves[] = {"string", "integer", "real", "true", "false", "date", "data"};
    bool known = false;
    for (auto leaf : kLeaves)
        known = known || name == leaf;
    // Unknown names are refused before their content is read, so the message names the element and
    // not something inside it.
    if (!known) {
        fail(tagPos, name == "key" ? std::string("<key> outside a <dict>") : "unknown element <" + Quoted(name) + ">");
        return nullptr;
    }
    std::string text;
    if (!empty && !readText(name, tagPos, text)) {
        return nullptr;
    }
    if (name == "string") {
        // The text is stored as it stands, including leading and trailing whitespace. An empty
        // element gives an empty string.
        return mutable_ ? String::createMutable(text) : String::create(text);
    }
    if (name == "true" || name == "false") {
        if (!IsAllSpace(text)) {
            fail(tagPos, "unexpected text in <" + name + ">");
            return nullptr;
        }
        return Boolean::create(name == "true");
    }
    if (name == "integer") {
        int64_t v = 0;
        switch (ParseInteger(text, v)) {
        case IntResult::Ok:
            // Picks the narrower kind when the value fits: 2147483647 becomes Int32 and 2147483648
            // becomes Int64. Comparison goes by value, so the choice does not affect equality.
            if (v >= INT32_MIN && v <= INT32_MAX) {
                return Number::createInt32(static_cast<int32_t>(v));
            }
            return Number::createInt64(v);
        case IntResult::OutOfRange:
            fail(tagPos, "<integer> outside the signed 64-bit range");
            return nullptr;
        case IntResult::Bad:
            // Leaves the switch for the message below. Empty content ends up here too, as it has
            // no digits.
            break;
        }
        fail(tagPos, "<integer> does not hold an integer");
        return nullptr;
    }
    if (name == "real") {
        double v;
        if (!ParseReal(text, v)) {
            fail(tagPos, "<real> does not hold a number");
            return nullptr;
        }
        return Number::createFloat64(v);
    }
    if (name == "date") {
        double seconds;
        if (!ParseDate(text, seconds)) {
            fail(tagPos, "<date> does not hold an ISO 8601 date");
            return nullptr;
        }
        return Date::create(seconds);
    }
    // data
    std::vector<uint8_t> bytes;
    // Whitespace needs no trimming, because the decoder skips it anywhere. An empty element gives
    // data of length zero.
    if (!DecodeBase64(text, bytes)) {
        fail(tagPos, "<data> does not hold valid Base64");
        return nullptr;
    }
    return mutable_ ? Data::createMutable(std::move(bytes)) : Data::create(std::move(bytes));
}

// Reads an optional declaration, then comments, processing instructions and at most one DOCTYPE,
// then the root, and lastly checks that nothing but comments, processing instructions and
// whitespace follows. The DOCTYPE has to come before the root because its entities are needed for
// the text.
Ref<Value> XmlReader::parseDocument()
{
    // The character after the name must be whitespace or '?', so that an xml-stylesheet
    // instruction is not taken for the declaration.
    if (lookingAt("<?xml") && p_ + 5 < s_.size() && (IsSpace(s_[p_ + 5]) || s_[p_ + 5] == '?')) {
        if (!parseDeclaration())
            return nullptr;
    }
    bool sawDoctype = false;
    for (;;) {
        skipSpace();
        if (lookingAt("<!--")) {
            if (!skipComment())
                return nullptr;
        } else if (lookingAt("<?")) {
            if (!skipProcessingInstruction())
                return nullptr;
        } else if (lookingAt("<!DOCTYPE")) {
            if (sawDoctype) {
                fail(p_, "second DOCTYPE");
                return nullptr;
            }
            sawDoctype = true;
            if (!parseDoctype())
                return nullptr;
        } else {
            break;
        }
    }
    if (atEnd()) {
        fail(p_, "no root element");
        return nullptr;
    }
    if (peek() != '<' || lookingAt("</") || lookingAt("<!")) {
        fail(p_, "expected the root element");
        return nullptr;
    }
    const size_t rootPos = p_;
    std::string name;
    bool empty;
    if (!parseStartTag(name, empty))
        return nullptr;
    Ref<Value> value;
    if (name == "plist") {
        if (empty) {
            fail(rootPos, "<plist> holds no value");
            return nullptr;
        }
        for (;;) {
            if (!skipFill("plist", rootPos))
                return nullptr;
            if (lookingAt("</")) {
                if (!parseEndTag("plist"))
                    return nullptr;
                break;
            }
            // Tested before the second value is parsed, so the message points at its start tag.
            if (value) {
                fail(p_, "more than one value in <plist>");
                return nullptr;
            }
            const size_t valuePos = p_;
            bool valueEmpty;
            if (!parseStartTag(name, valueEmpty))
                return nullptr;
            value = parseValue(name, valueEmpty, valuePos);
            if (!value)
                return nullptr;
        }
        if (!value) {
            fail(rootPos, "<plist> holds no value");
            return nullptr;
        }
    } else {
        // Other writers sometimes leave out the <plist> wrapper.
        static constexpr std::string_view kValues[] = {"dict", "array", "string", "integer", "real",
                                                       "true", "false", "date",   "data"};
        bool isValue = false;
        for (auto v : kValues)
            isValue = isValue || name == v;
        if (!isValue) {
            fail(rootPos, "unexpected root element <" + Quoted(name) + ">");
            return nullptr;
        }
        value = parseValue(name, empty, rootPos);
        if (!value)
            return nullptr;
    }
    // Runs after the root in both forms, so a second root element or stray text fails even though
    // a value has already been built.
    for (;;) {
        skipSpace();
        if (atEnd())
            break;
        if (lookingAt("<!--")) {
            if (!skipComment())
                return nullptr;
        } else if (lookingAt("<?")) {
            if (!skipProcessingInstruction())
                return nullptr;
        } else {
            fail(p_, "content after the root element");
            return nullptr;
        }
    }
    return value;
}

std::string Lowercase(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The encoding named by an XML declaration at the start of 8-bit text, or "".
bool DeclaredEncoding(std::string_view text, std::string& encoding)
{
    // Returning true with an empty name means that no encoding was declared. False means that one
    // was begun but is malformed.
    encoding.clear();
    if (!text.starts_with("<?xml"))
        return true;
    const size_t end = text.find("?>");
    if (end == std::string_view::npos)
        return true; // the parser reports it
    const std::string_view decl = text.substr(0, end);
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return true;
    size_t i = at + 8;
    while (i < decl.size() && IsSpace(decl[i]))
        ++i;
    if (i >= decl.size() || decl[i] != '=')
        return false;
    ++i;
    while (i < decl.size() && IsSpace(decl[i]))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return false;
    const size_t close = decl.find(decl[i], i + 1);
    if (close == std::string_view::npos)
        return false;
    const std::string_view name = decl.substr(i + 1, close - i - 1);
    // The name can end up in an error message, so its length and its characters are restricted
    // here.
    if (name.empty() || name.size() > 40)
        return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.')) {
            return false;
        }
    }
    encoding = Lowercase(name);
    return true;
}

// Brings the document into UTF-8: strips a byte-order mark, converts UTF-16
// and ISO-8859-1, and refuses text that is not well formed.
bool DecodeDocument(std::string_view bytes, std::string& storage, std::string_view& text, std::string& error)
{
    // Past the end it yields 0x100, a value no byte has, so the comparisons below fail on short or
    // empty input without separate length checks.
    const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100; };
    int utf16 = 0; // 1 little-endian, 2 big-endian
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        text = bytes.substr(3);
    } else if (byte(0) == 0xFF && byte(1) == 0xFE) {
        utf16 = 1;
        bytes.remove_prefix(2);
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        utf16 = 2;
        bytes.remove_prefix(2);
    } else if (byte(0) == '<' && byte(1) == 0 && byte(2) == '?' && byte(3) == 0) {
        utf16 = 1;
    } else if (byte(0) == 0 && byte(1) == '<' && byte(2) == 0 && byte(3) == '?') {
        utf16 = 2;
    } else {
        text = bytes;
    }
    if (utf16) {
        std::u16string units;
        if (!utf::BytesToUtf16(bytes, utf16 == 2, units)) {
            error = "UTF-16 text ends in the middle of a character";
            return false;
        }
        size_t bad = 0;
        // Strict conversion refuses an unpaired surrogate and gives its index in code units. The
        // part before it is then converted to UTF-8, because Where() counts lines and columns on
        // UTF-8 text.
        if (!utf::Utf16ToUtf8(units, storage, true, &bad)) {
            std::string prefix;
            utf::Utf16ToUtf8(std::u16string_view(units).substr(0, bad), prefix, false);
            error = Where(prefix, prefix.size()) + ": unpaired surrogate in UTF-16 text";
            return false;
        }
        // text now points into storage, so the caller has to keep storage alive and unchanged
        // while the text is in use.
        text = storage;
    } else {
        std::string encoding;
        if (!DeclaredEncoding(text, encoding)) {
            error = Where(text, 0) + ": malformed encoding in the XML declaration";
            return false;
        }
        if (encoding == "iso-8859-1" || encoding == "iso8859-1" || encoding == "iso_8859-1" || encoding == "latin1" ||
            encoding == "latin-1" || encoding == "l1") {
            // In ISO-8859-1 each byte is its own code point: 0xE9 becomes U+00E9, two bytes in
            // UTF-8. The cast to unsigned char below matters, since a negative char would turn
            // into a huge code point.
            storage.reserve(text.size());
            for (char c : text)
                utf::AppendUtf8(storage, static_cast<unsigned char>(c));
            text = storage;
        } else if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8" && encoding != "us-ascii" &&
                   encoding != "ascii" && encoding != "utf-16") {
            // "utf-16" on 8-bit text is a mislabelled UTF-8 file; read it as such.
            error = Where(text, 0) + ": unsupported encoding '" + encoding + "'";
            return false;
        }
    }
    // Runs for converted text as well as for text taken as it was. Input declared as ASCII is held
    // to the same UTF-8 check.
    const size_t bad = utf::FindInvalidUtf8(text);
    if (bad != std::string_view::npos) {
        error = Where(text, bad) + ": text is not valid UTF-8";
        return false;
    }
    // The parser uses NUL as its end-of-text mark, so one inside the text has to be refused
    // beforehand. UTF-16 input that has neither a byte-order mark nor a leading "<?" is also
    // stopped here.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        error = Where(text, nul) + ": NUL character in the document";
        return false;
    }
    return true;
}

} // namespace

Ref<Value> ReadXML(std::string_view bytes, std::string* error, bool mutableContainers)
{
    // text may be a view of storage, so storage is declared here and outlives the reader, which
    // keeps only the view.
    std::string storage, message;
    std::string_view text;
    if (bytes.substr(0, 6) == "bplist") {
        // Said as it is: "not valid UTF-8" would send the user looking for
        // a damaged character.
        if (error)
            *error = "a binary property list; only XML property lists are read";
        return nullptr;
    }
    if (!DecodeDocument(bytes, storage, text, message)) {
        if (error)
            *error = message;
        return nullptr;
    }
    XmlReader reader(text, mutableContainers);
    Ref<Value> value = reader.parseDocument();
    // error is written only on failure; on success it keeps what the caller had in it.
    if (!value && error) {
        *error = reader.error();
    }
    return value;
}

Ref<Value> ReadXMLFile(const std::string& path, std::string* error, bool mutableContainers)
{
    std::string bytes, message;
    // The message of a failed read is passed on as it is, while parse errors below get the path
    // put in front, because ReadXML() knows only the bytes.
    if (!detail::ReadWholeFile(path, bytes, message)) {
        if (error)
            *error = message;
        return nullptr;
    }
    Ref<Value> value = ReadXML(bytes, &message, mutableContainers);
    if (!value && error) {
        *error = path + ": " + message;
    }
    return value;
}

} // namespace plist

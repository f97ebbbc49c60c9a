// `.strings` tables: "key" = "value"; entries with C-style comments, in
// UTF-8 or UTF-16. Every read is checked against the end of the text.

#include <map>

#include "platform/plist/file_util.h"
#include "platform/plist/plist.h"
#include "platform/system/utf.h"

namespace plist {

namespace {

bool IsUnquotedChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

size_t LineOf(std::string_view text, size_t pos)
{
    size_t line = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// Single-pass parser over a borrowed view: parse() moves p_ forward, calling skip() before it
// looks for a token and readToken() for keys and values. The text behind s_ must outlive the
// parser, up to and including the call to error(), which counts lines in it. Use one object for
// one parse, since neither p_ nor the stored message is reset.
class StringsParser {
public:
    explicit StringsParser(std::string_view text) : s_(text) {}

    // Returns null at the first problem and leaves the reason for error(). A text holding nothing
    // but whitespace and comments is a valid table and gives an empty dictionary.
    Ref<Dictionary> parse()
    {
        std::map<std::string, Ref<Value>, std::less<>> entries;
        if (!skip())
            return nullptr;
        // The outer braces are optional. With an opening brace the loop must end at '}' and only
        // whitespace and comments may follow it. Without one the end of the text closes the table,
        // and a '}' is refused because it cannot start a key.
        const bool braced = p_ < s_.size() && s_[p_] == '{';
        if (braced) {
            ++p_;
        }
        for (;;) {
            if (!skip())
                return nullptr;
            if (p_ >= s_.size()) {
                if (braced) {
                    fail(p_, "missing '}' at the end of the table");
                    return nullptr;
                }
                break;
            }
            if (braced && s_[p_] == '}') {
                ++p_;
                if (!skip())
                    return nullptr;
                if (p_ < s_.size()) {
                    fail(p_, "text after the closing '}'");
                    return nullptr;
                }
                break;
            }
            std::string key, value;
            if (!readToken(key, "a key"))
                return nullptr;
            if (!skip())
                return nullptr;
            if (p_ < s_.size() && s_[p_] == ';') {
                value = key; // "key"; stands for "key" = "key";
            } else {
                if (p_ >= s_.size() || s_[p_] != '=') {
                    fail(p_, "expected '=' or ';' after the key \"" + Shown(key) + "\"");
                    return nullptr;
                }
                ++p_;
                if (!skip())
                    return nullptr;
                if (!readToken(value, "a value"))
                    return nullptr;
                if (!skip())
                    return nullptr;
                if (p_ >= s_.size() || s_[p_] != ';') {
                    fail(p_, "expected ';' after the value of \"" + Shown(key) + "\"");
                    return nullptr;
                }
            }
            ++p_;                                                            // ';'
            entries.insert_or_assign(std::move(key), String::create(value)); // a repeated key: the last wins
        }
        return Dictionary::create(std::move(entries));
    }

    std::string error() const { return "line " + std::to_string(LineOf(s_, errPos_)) + ": " + errMsg_; }

private:
    std::string_view s_;
    size_t p_ = 0;
    size_t errPos_ = 0;
    std::string errMsg_;

    // Only the first message is kept, so a caller that fails again while unwinding cannot hide the
    // cause. The result is false in each case, which lets bool methods return the call directly;
    // parse() returns null itself.
    bool fail(size_t at, std::string msg)
    {
        if (errMsg_.empty()) {
            errPos_ = at;
            errMsg_ = std::move(msg);
        }
        return false;
    }

    // The cut at 40 bytes can split a multi-byte character, so SanitizeUtf8 has to run after the
    // cut and not before it.
    static std::string Shown(std::string_view key)
    {
        std::string out;
        for (char c : key.substr(0, 40))
            out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
        if (key.size() > 40)
            out += "...";
        return utf::SanitizeUtf8(out);
    }

    // Whitespace and comments.
    bool skip()
    {
        // Whitespace and comments may alternate in any number. Reaching the end of the text counts
        // as success, so callers must compare p_ with the size before they read s_[p_]. Only an
        // unterminated block comment gives false.
        while (p_ < s_.size()) {
            if (IsSpace(s_[p_])) {
                ++p_;
            } else if (s_.substr(p_).starts_with("//")) {
                const size_t end = s_.find('\n', p_);
                p_ = end == std::string_view::npos ? s_.size() : end + 1;
            } else if (s_.substr(p_).starts_with("/*")) {
                // The search starts behind the two opening characters; otherwise the star of the
                // opening could also serve as the star of the closing, and slash, star, slash
                // would pass for a whole comment.
                const size_t end = s_.find("*/", p_ + 2);
                if (end == std::string_view::npos) {
                    return fail(p_, "unterminated comment");
                }
                p_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Expects p_ on the first character of the token, with skip() already done; what is only the
    // noun for the error message. The quoted branch appends to out, so out must come in empty, as
    // the fresh strings in parse() do.
    bool readToken(std::string& out, const char* what)
    {
        if (p_ >= s_.size()) {
            return fail(p_, std::string("expected ") + what + " at the end of the table");
        }
        const char c = s_[p_];
        if (c == '"' || c == '\'') {
            return readQuoted(out);
        }
        if (!IsUnquotedChar(c)) {
            return fail(p_, std::string("expected ") + what);
        }
        const size_t start = p_;
        // A slash belongs to the unquoted set, so a//b is read as one token: comments are
        // recognised only by skip(), which does not run inside a token.
        while (p_ < s_.size() && IsUnquotedChar(s_[p_]))
            ++p_;
        out.assign(s_.substr(start, p_ - start));
        return true;
    }

    // Up to four hex digits after \U or \u.
    char32_t readHexUnit()
    {
        // Stops early at the first character that is not a hex digit, so 41 followed by G gives
        // 0x41 and leaves p_ on the G. Four digits at most keep the result within 0xFFFF, one
        // UTF-16 unit.
        char32_t unit = 0;
        for (int k = 0; k < 4 && p_ < s_.size() && utf::HexValue(s_[p_]) >= 0; ++k, ++p_) {
            unit = unit * 16 + static_cast<char32_t>(utf::HexValue(s_[p_]));
        }
        return unit;
    }

    bool readQuoted(std::string& out)
    {
        // Kept so that an unterminated string is reported on the line where it opens, and not at
        // the end of the text where the missing quote is noticed.
        const size_t start = p_;
        const char quote = s_[p_++];
        for (;;) {
            if (p_ >= s_.size()) {
                return fail(start, "unterminated string");
            }
            const char c = s_[p_];
            if (c == quote) {
                ++p_;
                return true;
            }
            if (c != '\\') {
                // Copies a whole run up to the next backslash or the quote that opened the string.
                // The other kind of quote is ordinary text here, and so are line breaks. With no
                // such character left, stop is the end of the text and the next turn reports the
                // string as unterminated.
                const size_t end = s_.find_first_of(quote == '"' ? "\"\\" : "'\\", p_);
                const size_t stop = end == std::string_view::npos ? s_.size() : end;
                out.append(s_.substr(p_, stop - p_));
                p_ = stop;
                continue;
            }
            ++p_;
            if (p_ >= s_.size()) {
                return fail(start, "unterminated string");
            }
            const char e = s_[p_++];
            switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'a':
                out.push_back('\a');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'v':
                out.push_back('\v');
                break;
            case 'U':
            case 'u': {
                // p_ is already past the backslash and the letter, so going back two gives the
                // backslash for the error position.
                const size_t escape = p_ - 2;
                if (p_ >= s_.size() || utf::HexValue(s_[p_]) < 0) {
                    return fail(escape, "\\U not followed by hex digits");
                }
                char32_t unit = readHexUnit();
                // A high surrogate pairs with a \U low surrogate right after it.
                if (unit >= 0xD800 && unit <= 0xDBFF && s_.substr(p_).size() >= 3 && s_[p_] == '\\' &&
                    (s_[p_ + 1] == 'U' || s_[p_ + 1] == 'u') && utf::HexValue(s_[p_ + 2]) >= 0) {
                    // If the second escape is not a low surrogate, p_ returns here and the main
                    // loop decodes that escape on its own; without this its character would be
                    // lost.
                    const size_t save = p_;
                    p_ += 2;
                    const char32_t low = readHexUnit();
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // For D83D followed by DE00: 0xD83D - 0xD800 is 0x3D, shifted by ten bits
                        // 0xF400; the low half adds 0x200; with 0x10000 the result is U+1F600.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        p_ = save;
                    }
                }
                utf::AppendUtf8(out, unit); // an unpaired surrogate becomes U+FFFD
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // Up to three octal digits; values above 127 are taken as Latin-1.
                    unsigned value = static_cast<unsigned>(e - '0');
                    for (int k = 0; k < 2 && p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '7'; ++k, ++p_) {
                        value = value * 8 + static_cast<unsigned>(s_[p_] - '0');
                    }
                    // Octal 351 is 3 * 64 + 5 * 8 + 1 = 233, which is U+00E9 and takes two bytes
                    // in UTF-8. Three digits can reach 777, or 511, so the mask keeps the low
                    // eight bits, here 255.
                    utf::AppendUtf8(out, value & 0xFF);
                } else {
                    out.push_back(e); // \" \' \\ and any other character stand for themselves
                }
                break;
            }
        }
    }
};

// No plain table can begin with '<', because that character opens neither a key, a brace nor a
// comment, so this test cannot claim one. The caller must have removed a byte-order mark first.
bool LooksLikeXml(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    text.remove_prefix(i);
    return text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") || text.starts_with("<plist") ||
           text.starts_with("<!--");
}

// Accepts only a dictionary whose direct values are strings; one value of another type refuses the
// whole table. The error pointer may be null, in which case only the null result tells of the
// failure.
Ref<Dictionary> FromXml(std::string_view bytes, std::string* error)
{
    std::string message;
    Ref<Value> value = ReadXML(bytes, &message, false);
    if (!value) {
        if (error)
            *error = message;
        return nullptr;
    }
    Dictionary* dict = As<Dictionary>(value.get());
    if (!dict) {
        if (error)
            *error = "line 1: the property list is not a dictionary";
        return nullptr;
    }
    for (const auto& [key, item] : dict->items()) {
        if (item->type() != Type::String) {
            if (error)
                *error = "line 1: the value of \"" + key.substr(0, 40) + "\" is not a string";
            return nullptr;
        }
    }
    // dict is a plain pointer into the tree owned by value, which lets go at the end of this
    // function, so the result needs a reference of its own.
    return retained(dict);
}

} // namespace

// Works in a fixed order: find the encoding from the first bytes, bring the text into checked
// UTF-8, then choose between the XML reader and StringsParser. Both readers therefore see UTF-8
// without a mark. On failure the result is null and error, if given, starts with a line number; on
// success error is left untouched.
Ref<Dictionary> ReadStringsTable(std::string_view bytes, std::string* error)
{
    // Past the end this gives 0x100, a value no byte can have, so the tests below need no length
    // checks of their own, even for empty input.
    const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100; };
    int utf16 = 0; // 1 little-endian, 2 big-endian
    std::string_view body = bytes;
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        body.remove_prefix(3);
    } else if (byte(0) == 0xFF && byte(1) == 0xFE) {
        utf16 = 1;
        body.remove_prefix(2);
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        utf16 = 2;
        body.remove_prefix(2);
    } else if (bytes.size() >= 2 && bytes.size() % 2 == 0 && (byte(0) == 0) != (byte(1) == 0)) {
        // No mark, but ASCII text in UTF-16 starts with one zero byte of a pair.
        utf16 = byte(0) == 0 ? 2 : 1;
    }

    std::string text;
    if (utf16) {
        std::u16string units;
        if (!utf::BytesToUtf16(body, utf16 == 2, units)) {
            std::string partial;
            utf::Utf16ToUtf8(units, partial, false);
            if (error)
                *error = "line " + std::to_string(LineOf(partial, partial.size())) +
                         ": UTF-16 text ends in the middle of a character";
            return nullptr;
        }
        size_t bad = 0;
        if (!utf::Utf16ToUtf8(units, text, true, &bad)) {
            // The units before the bad one are converted only to count line ends in them; the
            // length of that prefix is the position of the error.
            std::string partial;
            utf::Utf16ToUtf8(std::u16string_view(units).substr(0, bad), partial, false);
            if (error)
                *error =
                    "line " + std::to_string(LineOf(partial, partial.size())) + ": unpaired surrogate in UTF-16 text";
            return nullptr;
        }
    } else {
        const size_t bad = utf::FindInvalidUtf8(body);
        if (bad != std::string_view::npos) {
            if (error)
                *error = "line " + std::to_string(LineOf(body, bad)) + ": text is not valid UTF-8";
            return nullptr;
        }
        text.assign(body);
    }

    if (LooksLikeXml(text)) {
        // The text is UTF-8 by now even if its XML declaration still says utf-16; DecodeDocument
        // accepts that name on 8-bit text, and this path depends on it.
        return FromXml(text, error);
    }
    StringsParser parser(text);
    Ref<Dictionary> table = parser.parse();
    if (!table && error) {
        *error = parser.error();
    }
    return table;
}

Ref<Dictionary> ReadStringsTableFile(const std::string& path, std::string* error)
{
    std::string bytes, message;
    if (!detail::ReadWholeFile(path, bytes, message)) {
        if (error)
            *error = message;
        return nullptr;
    }
    // Passes the local message and not error, so that the path can be put in front of it and a
    // null error needs no special case.
    Ref<Dictionary> table = ReadStringsTable(bytes, &message);
    if (!table && error) {
        *error = path + ": " + message;
    }
    return table;
}

} // namespace plist

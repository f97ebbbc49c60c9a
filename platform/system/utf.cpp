#include "platform/system/utf.h"

namespace utf {

void AppendUtf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        cp = kReplacementChar;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    }
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    char32_t value;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;      // no overlong forms
        if (b0 == 0xED) hi = 0x9F;      // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;      // nothing above U+10FFFF
    } else {
        ++pos;
        return false;
    }
    size_t i = pos + 1;
    for (size_t k = 0; k < need; ++k, ++i) {
        const unsigned char lower = k == 0 ? lo : 0x80;
        const unsigned char upper = k == 0 ? hi : 0xBF;
        if (i >= s.size() || byte(i) < lower || byte(i) > upper) {
            pos = i;
            return false;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    pos = i;
    cp = value;
    return true;
}

size_t FindInvalidUtf8(std::string_view s)
{
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        // ASCII runs are the common case.
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const size_t start = pos;
        if (!DecodeUtf8(s, pos, cp)) {
            return start;
        }
    }
    return std::string_view::npos;
}

std::string SanitizeUtf8(std::string_view s)
{
    if (FindInvalidUtf8(s) == std::string_view::npos) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size() + 8);
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        const size_t start = pos;
        if (DecodeUtf8(s, pos, cp)) {
            out.append(s.substr(start, pos - start));
        } else {
            AppendUtf8(out, kReplacementChar);
        }
    }
    return out;
}

bool Utf16ToUtf8(std::u16string_view in, std::string& out, bool strict, size_t* badIndex)
{
    out.reserve(out.size() + in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            if (strict) {
                if (badIndex) *badIndex = i;
                return false;
            }
            u = kReplacementChar;
        }
        AppendUtf8(out, u);
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        if (!DecodeUtf8(s, pos, cp)) {
            cp = kReplacementChar;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

size_t Utf16Length(std::string_view s)
{
    size_t n = 0;
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        if (!DecodeUtf8(s, pos, cp)) {
            cp = kReplacementChar;
        }
        n += cp >= 0x10000 ? 2 : 1;
    }
    return n;
}

bool BytesToUtf16(std::string_view bytes, bool bigEndian, std::u16string& out)
{
    const size_t units = bytes.size() / 2;
    out.resize(units);
    for (size_t i = 0; i < units; ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return bytes.size() % 2 == 0;
}

} // namespace utf

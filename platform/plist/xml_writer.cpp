// XML property-list writer, on top of libplist's serializer.
//
// libplist 2.2 writes the published layout, escapes '<', '>' and '&', and
// encodes data. Three gaps are filled here: it writes a CR in a string as a
// raw byte, which every XML reader turns into LF, so we write it as a
// character reference; it only takes dates as 32-bit seconds around 2001; and
// it writes -0.0 as "0.0". So dates and reals get placeholders in the tree
// and their text, formatted here, goes into the output in document order.

#include <plist/plist.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/plist/file_util.h"
#include "platform/plist/plist.h"
#include "platform/system/utf.h"
#include "platform/system/c_ptr.h"

namespace plist {

namespace {

using PlistNode = CPtr<void, plist_free>;

// XML 1.0 cannot carry most C0 controls nor U+FFFE and U+FFFF, not even as
// character references.
bool IsXmlText(std::string_view s)
{
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
        if (!utf::DecodeUtf8(s, pos, cp)) {
            return false;
        }
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF) {
            return false;
        }
    }
    return true;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// Whole seconds, as the format has no fraction; false outside years 0-9999.
bool FormatDate(double secondsSince2001, std::string& out)
{
    constexpr double kDaysFrom1970To2001 = 11323;
    if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > 4e11) {
        return false;
    }
    const auto total = static_cast<int64_t>(std::floor(secondsSince2001));
    int64_t days = total / 86400;
    int64_t rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year;
    unsigned month, day;
    CivilFromDays(days + static_cast<int64_t>(kDaysFrom1970To2001), year, month, day);
    if (year < 0 || year > 9999) {
        return false;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(year), month, day,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    out = buffer;
    return true;
}

// The shortest text that reads back as the same double, independent of the
// process locale; "nan", "+infinity" and "-infinity" as other writers spell
// them. An integral value keeps a ".0" so that it still reads as a real.
std::string FormatReal(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

class Builder {
public:
    std::vector<std::string> dates; // in document order
    std::vector<std::string> reals; // in document order
    std::string why;

    plist_t build(const Value& value)
    {
        switch (value.type()) {
        case Type::String: {
            const auto& text = static_cast<const String&>(value).utf8();
            if (!IsXmlText(text)) {
                why = "a string holds a character that XML cannot carry";
                return nullptr;
            }
            return plist_new_string(text.c_str());
        }
        case Type::Number: {
            const auto& n = static_cast<const Number&>(value);
            if (n.isFloat()) {
                reals.push_back(FormatReal(n.asDouble()));
                return plist_new_real(0.5); // placeholder, replaced in the output
            }
            int64_t i = 0;
            n.getInt64(i);
            // libplist keeps 64 bits unsigned and writes them back signed.
            return plist_new_uint(static_cast<uint64_t>(i));
        }
        case Type::Boolean:
            return plist_new_bool(static_cast<const Boolean&>(value).value() ? 1 : 0);
        case Type::Date: {
            std::string text;
            if (!FormatDate(static_cast<const Date&>(value).secondsSince2001(), text)) {
                why = "a date lies outside the years 0 to 9999";
                return nullptr;
            }
            dates.push_back(std::move(text));
            return plist_new_date(0, 0); // placeholder, replaced in the output
        }
        case Type::Data: {
            const auto& bytes = static_cast<const Data&>(value).bytes();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case Type::Array: {
            PlistNode array(plist_new_array());
            for (const auto& item : static_cast<const Array&>(value).items()) {
                plist_t child = build(*item);
                if (!child)
                    return nullptr;
                plist_array_append_item(array.get(), child);
            }
            return array.release();
        }
        case Type::Dictionary: {
            PlistNode dict(plist_new_dict());
            // std::map iterates in byte order, and libplist keeps insertion order.
            for (const auto& [key, item] : static_cast<const Dictionary&>(value).items()) {
                if (!IsXmlText(key)) {
                    why = "a key holds a character that XML cannot carry";
                    return nullptr;
                }
                plist_t child = build(*item);
                if (!child)
                    return nullptr;
                plist_dict_set_item(dict.get(), key.c_str(), child);
            }
            return dict.release();
        }
        }
        why = "unknown value type";
        return nullptr;
    }
};

} // namespace

std::string WriteXML(const Value& value, std::string* error)
{
    Builder builder;
    PlistNode root(builder.build(value));
    if (!root) {
        if (error)
            *error = builder.why;
        return {};
    }
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &raw, &length);
    CPtr<char, plist_to_xml_free> xml(raw);
    if (!raw || length == 0) {
        if (error)
            *error = "the XML serializer failed";
        return {};
    }
    const std::string_view text(raw, length);

    // Markup characters inside strings are escaped, so "<date>" and "<real>"
    // can only be tags and a raw CR can only come from string contents.
    std::string out;
    out.reserve(text.size() + 16);
    size_t nextDate = 0, nextReal = 0;
    size_t i = 0;
    const auto replaceContent = [&](std::string_view open, std::string_view close,
                                    const std::vector<std::string>& texts, size_t& next) {
        const size_t end = text.find(close, i);
        if (end == std::string_view::npos || next >= texts.size()) {
            return false;
        }
        out += open;
        out += texts[next++];
        i = end; // the closing tag follows through the general case
        return true;
    };
    while (i < text.size()) {
        if (text[i] == '\r') {
            out += "&#13;";
            ++i;
        } else if (text[i] == '<' && text.substr(i).starts_with("<date>")) {
            if (!replaceContent("<date>", "</date>", builder.dates, nextDate))
                break;
        } else if (text[i] == '<' && text.substr(i).starts_with("<real>")) {
            if (!replaceContent("<real>", "</real>", builder.reals, nextReal))
                break;
        } else {
            const size_t next = text.find_first_of("\r<", i + 1);
            const size_t end = next == std::string_view::npos ? text.size() : next;
            out.append(text.substr(i, end - i));
            i = end;
        }
    }
    if (i < text.size() || nextDate != builder.dates.size() || nextReal != builder.reals.size()) {
        if (error)
            *error = "the XML serializer wrote dates or reals we did not give it";
        return {};
    }
    return out;
}

int32_t WriteXMLFile(const std::string& path, const Value& value, std::string* error)
{
    std::string why;
    const std::string xml = WriteXML(value, &why);
    if (xml.empty()) {
        if (error)
            *error = path + ": " + why;
        return -EINVAL;
    }
    std::string message;
    const int32_t status = detail::WriteFileAtomically(path, xml, message);
    if (status != 0 && error) {
        *error = message;
    }
    return status;
}

} // namespace plist

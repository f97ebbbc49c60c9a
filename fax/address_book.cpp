/*
 * Reads a folder of vCard files into memory as people and groups, looks them up, and writes new
 * entries back as one file each. Text passes through a chain: CardFileText makes the file UTF-8,
 * ValuesInUtf8 converts values that name their own character set, SplitCards cuts the text into
 * cards, and addCardsFromText turns each card into a Person or a Group. Identifiers and mail
 * addresses are normalized when they are compared, not when they are stored. New entries are
 * visible in the book at once but reach the disk only through save(), which keeps the failed ones
 * for another try. The table of property types is shared by the whole process and has its own
 * lock.
 */
#include "fax/address_book.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <libebook-contacts/libebook-contacts.h>
#pragma GCC diagnostic pop

#include "fax/fax_text.h"
#include "platform/system/c_ptr.h"
#include "platform/system/diagnostics.h"
#include "platform/system/folders.h"
#include "platform/system/utf.h"

namespace addressbook {
namespace {

using VCardPtr = CPtr<EVCard, g_object_unref>;
using GCharPtr = CPtr<gchar, g_free>;

// 16 << 20 is 16777216 bytes; the messages in open() shift back by 20 to print 16. This limits one
// file, the next constant the text of the files taken together.
constexpr size_t kMaxCardFileBytes = size_t(16) << 20;
constexpr size_t kMaxAddressBookBytes = size_t(64) << 20;

// Only ASCII letters are folded, whatever the locale; bytes of other characters must be identical.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

// Returns a copy, so the result stays valid when the viewed text goes away. Text of nothing but
// blanks gives an empty string, because the second loop stops at b.
std::string Trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Identifiers compare without their "urn:uuid:" form and letter case.
std::string NormalizedUID(std::string_view uid)
{
    // Trimming comes first, since the prefix is recognised only at the very start: "
    // urn:uuid:AB-1" becomes "ab-1".
    std::string s = Trimmed(uid);
    if (StartsWithIgnoringCase(s, "urn:uuid:"))
        s.erase(0, 9);
    for (char& c : s)
        c = g_ascii_tolower(c);
    return s;
}

std::string NormalizedEmail(std::string_view email)
{
    std::string s = Trimmed(email);
    if (StartsWithIgnoringCase(s, "mailto:"))
        s.erase(0, 7);
    // Address lists hold "Name <address>".
    size_t open = s.rfind('<');
    // The last '<' and the last '>' count, so a '<' inside the display name does no harm. Without
    // a pair in that order the text is kept whole.
    size_t close = s.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open)
        s = Trimmed(std::string_view(s).substr(open + 1, close - open - 1));
    for (char& c : s)
        c = g_ascii_tolower(c);
    return s;
}

// Property names in a vCard have no fixed letter case, so "tel" and "TEL" must both match.
bool IsNamed(EVCardAttribute* attr, const char* name)
{
    const char* n = e_vcard_attribute_get_name(attr);
    return n && g_ascii_strcasecmp(n, name) == 0;
}

std::vector<std::string> Values(EVCardAttribute* attr)
{
    // The list belongs to the attribute and is only read here. A missing value becomes an empty
    // string instead of being skipped, so the later parts of N keep their positions.
    std::vector<std::string> out;
    for (GList* v = e_vcard_attribute_get_values(attr); v; v = v->next)
        out.emplace_back(v->data ? static_cast<const char*>(v->data) : "");
    return out;
}

// Structured values come back split at ";"; a phone number or address that
// holds one is put back together.
std::string JoinedValue(EVCardAttribute* attr)
{
    std::string s;
    bool first = true;
    for (const std::string& v : Values(attr)) {
        // Values "12" and "34" give "12;34"; an attribute without values gives an empty string.
        if (!first)
            s += ';';
        s += v;
        first = false;
    }
    return Trimmed(s);
}

// For properties where only the leading part is wanted, such as ORG, whose further values name
// units within the organization.
std::string FirstValue(EVCardAttribute* attr)
{
    std::vector<std::string> v = Values(attr);
    return v.empty() ? std::string() : Trimmed(v[0]);
}

// TYPE values in upper case, from TYPE=a,b, repeated TYPE params, quoted
// lists and the bare parameters of version 2.1.
std::vector<std::string> Types(EVCardAttribute* attr)
{
    std::vector<std::string> out;
    for (GList* p = e_vcard_attribute_get_params(attr); p; p = p->next) {
        auto* param = static_cast<EVCardAttributeParam*>(p->data);
        const char* name = e_vcard_attribute_param_get_name(param);
        if (!name || g_ascii_strcasecmp(name, "TYPE") != 0)
            continue;
        for (GList* v = e_vcard_attribute_param_get_values(param); v; v = v->next) {
            std::string_view all = v->data ? static_cast<const char*>(v->data) : "";
            size_t start = 0;
            // A comma at the very end leaves start equal to the size, where substr is still valid
            // and gives an empty piece that is dropped. The loop ends through the break after the
            // last piece.
            while (start <= all.size()) {
                size_t comma = all.find(',', start);
                std::string t = Trimmed(all.substr(start, comma == std::string_view::npos ? all.npos : comma - start));
                // Each end is checked by itself, because splitting a quoted list leaves the quotes
                // on different pieces: "work,home" in quotes gives one piece with a leading and
                // one with a trailing quote.
                if (!t.empty() && t.front() == '"')
                    t.erase(0, 1);
                if (!t.empty() && t.back() == '"')
                    t.pop_back();
                for (char& c : t)
                    c = g_ascii_toupper(c);
                if (!t.empty())
                    out.push_back(t);
                if (comma == std::string_view::npos)
                    break;
                start = comma + 1;
            }
        }
    }
    return out;
}

// Lower is more preferred: PREF=n of version 4.0, TYPE=PREF of older ones.
int PreferenceRank(EVCardAttribute* attr, const std::vector<std::string>& types)
{
    // INT_MAX means no preference was stated, which ranks behind every stated one.
    int rank = INT_MAX;
    for (GList* p = e_vcard_attribute_get_params(attr); p; p = p->next) {
        auto* param = static_cast<EVCardAttributeParam*>(p->data);
        const char* name = e_vcard_attribute_param_get_name(param);
        if (!name || g_ascii_strcasecmp(name, "PREF") != 0)
            continue;
        GList* v = e_vcard_attribute_param_get_values(param);
        // PREF without a value counts as 1, the strongest. Text that is no number becomes 0 and,
        // like anything above 100, is ignored by the range check.
        long n = v && v->data ? strtol(static_cast<const char*>(v->data), nullptr, 10) : 1;
        if (n >= 1 && n <= 100)
            rank = std::min(rank, int(n));
    }
    if (std::find(types.begin(), types.end(), "PREF") != types.end())
        rank = std::min(rank, 1);
    return rank;
}

bool HasType(const std::vector<std::string>& types, const char* t)
{
    return std::find(types.begin(), types.end(), t) != types.end();
}

// The order of the tests decides when a number has several types. FAX comes first, so WORK with
// FAX is a work fax; CELL comes before WORK, so a work mobile is labelled mobile; and WORK wins
// over HOME.
std::string PhoneLabel(const std::vector<std::string>& types)
{
    bool work = HasType(types, "WORK");
    bool home = HasType(types, "HOME");
    if (HasType(types, "FAX"))
        return work ? kABPhoneWorkFAXLabel : home ? kABPhoneHomeFAXLabel : kABPhoneOtherFAXLabel;
    if (HasType(types, "CELL") || HasType(types, "MOBILE"))
        return kABPhoneMobileLabel;
    if (HasType(types, "PAGER"))
        return kABPhonePagerLabel;
    if (HasType(types, "MAIN") || HasType(types, "X-EVOLUTION-COMPANY"))
        return kABPhoneMainLabel;
    if (work)
        return kABPhoneWorkLabel;
    if (home)
        return kABPhoneHomeLabel;
    return kABOtherLabel;
}

std::string EmailLabel(const std::vector<std::string>& types)
{
    if (HasType(types, "WORK"))
        return kABEmailWorkLabel;
    if (HasType(types, "HOME"))
        return kABEmailHomeLabel;
    return kABOtherLabel;
}

// Keeps `ranks` parallel to multi.entries: an empty value is added to neither. The primary entry
// is worked out again after every addition, so it is valid at any time.
void AddEntry(MultiValue& multi, std::vector<int>& ranks, LabeledValue entry, int rank)
{
    if (entry.value.empty())
        return;
    multi.entries.push_back(std::move(entry));
    ranks.push_back(rank);
    size_t best = 0;
    // The strict comparison lets the earliest of equal ranks win: for ranks INT_MAX, 1, 1 the
    // primary is entry 1, and with no preference at all it stays entry 0.
    for (size_t i = 1; i < ranks.size(); ++i)
        if (ranks[i] < ranks[best])
            best = i;
    multi.primary = best;
}

// The first parameter of that name decides, even when it has no value; the result is then empty,
// the same as for a missing parameter.
std::string ParamValue(EVCardAttribute* attr, const char* paramName)
{
    for (GList* p = e_vcard_attribute_get_params(attr); p; p = p->next) {
        auto* param = static_cast<EVCardAttributeParam*>(p->data);
        const char* name = e_vcard_attribute_param_get_name(param);
        if (name && g_ascii_strcasecmp(name, paramName) == 0) {
            GList* v = e_vcard_attribute_param_get_values(param);
            return v && v->data ? Trimmed(static_cast<const char*>(v->data)) : std::string();
        }
    }
    return {};
}

// Cards of one file, each from BEGIN:VCARD to its END:VCARD (nested agent
// cards of version 2.1 stay inside their card).
std::vector<std::string_view> SplitCards(std::string_view text)
{
    // The views point into `text`, which must outlive them.
    std::vector<std::string_view> cards;
    size_t pos = 0, start = 0;
    int depth = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
        std::string line = Trimmed(text.substr(pos, next - pos));
        if (EqualsIgnoringCase(line, "BEGIN:VCARD")) {
            // Only the outermost BEGIN sets the start. BEGIN, BEGIN, END, END takes the depth
            // through 1, 2, 1, 0 and gives one card.
            if (depth++ == 0)
                start = pos;
        } else if (EqualsIgnoringCase(line, "END:VCARD") && depth > 0) {
            // An END without a BEGIN is ignored by the depth test above, and a card is handed out
            // only when its own END is reached.
            if (--depth == 0)
                cards.push_back(text.substr(start, next - start));
        }
        pos = next;
    }
    return cards;
}

std::string FileStem(const std::string& fileName)
{
    size_t dot = fileName.rfind('.');
    // "a.b.vcf" gives "a.b". A name whose only dot is its first character is kept whole, so that
    // the result is not empty.
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

bool HasCardExtension(const std::string& name)
{
    auto endsWith = [&](std::string_view ext) {
        // The strict comparison demands at least one character before the extension.
        return name.size() > ext.size() &&
               EqualsIgnoringCase(std::string_view(name).substr(name.size() - ext.size()), ext);
    };
    return endsWith(".vcf") || endsWith(".vcard");
}

// `lock` guards `types`. The transparent comparison std::less<> lets typeOfProperty search with a
// string_view without building a string.
struct PropertyRegistry {
    std::mutex lock;
    std::map<std::string, PropertyType, std::less<>> types;
};

PropertyRegistry& Registry()
{
    // Built on first use, which the language makes thread-safe, so it does not depend on the order
    // in which globals of other files are set up.
    static PropertyRegistry registry;
    return registry;
}

// Ownership moves upwards: the parameter goes to the attribute and the attribute to the card. The
// returned pointer is therefore borrowed and good only while the card lives. With no types, no
// TYPE parameter is written.
EVCardAttribute* AppendAttribute(EVCard* card, const char* name, const std::vector<std::string>& values,
                                 const std::vector<const char*>& types = {})
{
    EVCardAttribute* attr = e_vcard_attribute_new(nullptr, name);
    if (!types.empty()) {
        EVCardAttributeParam* param = e_vcard_attribute_param_new(EVC_TYPE);
        for (const char* t : types)
            e_vcard_attribute_param_add_value(param, t);
        e_vcard_attribute_add_param(attr, param);
    }
    for (const std::string& v : values)
        e_vcard_attribute_add_value(attr, v.c_str());
    e_vcard_append_attribute(card, attr);
    return attr;
}

// The way back from PhoneLabel. PhoneLabel does not look at VOICE, so WORK with VOICE reads as the
// work label again; a label without a case here gets VOICE alone.
std::vector<const char*> PhoneTypes(const std::string& label)
{
    if (label == kABPhoneWorkFAXLabel)
        return {"WORK", "FAX"};
    if (label == kABPhoneHomeFAXLabel)
        return {"HOME", "FAX"};
    if (label == kABPhoneOtherFAXLabel)
        return {"FAX"};
    if (label == kABPhoneMobileLabel)
        return {"CELL"};
    if (label == kABPhonePagerLabel)
        return {"PAGER"};
    if (label == kABPhoneWorkLabel)
        return {"WORK", "VOICE"};
    if (label == kABPhoneHomeLabel)
        return {"HOME", "VOICE"};
    return {"VOICE"};
}

// INTERNET is the usual type of a mail address in version 3.0; EmailLabel pays no attention to it
// when the card is read again.
std::vector<const char*> EmailTypes(const std::string& label)
{
    if (label == kABEmailWorkLabel)
        return {"INTERNET", "WORK"};
    if (label == kABEmailHomeLabel)
        return {"INTERNET", "HOME"};
    return {"INTERNET"};
}

void AppendMultiValue(EVCard* card, const char* name, const MultiValue& multi,
                      std::vector<const char*> (*typesOf)(const std::string&))
{
    for (size_t i = 0; i < multi.entries.size(); ++i) {
        std::vector<const char*> types = typesOf(multi.entries[i].label);
        // A single entry is primary anyway and needs no mark. Among several, PREF reads back as
        // rank 1 in PreferenceRank, so the same entry becomes primary again.
        if (multi.entries.size() > 1 && i == multi.primary)
            types.push_back("PREF");
        AppendAttribute(card, name, {multi.entries[i].value}, types);
    }
}

std::string CardText(EVCard* card)
{
    // The string is allocated by the library and freed by GCharPtr. If there is none, the result
    // is empty, which save() treats as a failed entry.
    GCharPtr text(e_vcard_to_string(card, EVC_FORMAT_VCARD_30));
    std::string s = text ? std::string(text.get()) : std::string();
    // Lines end in CRLF, the last one too, so that files can be concatenated.
    if (!s.empty() && s.back() != '\n')
        s += "\r\n";
    return s;
}

// May return an empty string; addPerson and addGroup check for that and refuse the entry.
std::string NewUID()
{
    GCharPtr uuid(g_uuid_string_random());
    return uuid ? std::string(uuid.get()) : std::string();
}

// The parameter part of a property line ("N;CHARSET=ISO-8859-1") ends at
// the first ':' outside quotes; npos when the line has none.
size_t ValueStart(std::string_view line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // In TEL;X="a:b":5 the colon between the quotes is skipped and the one before 5 is
        // returned.
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// Cards of version 2.1 may name the character set of a value
// (N;CHARSET=ISO-8859-1:M\xfcller). The value is turned into UTF-8 here,
// and the parameter dropped, before the parser sees it: the parser takes
// every file as UTF-8. Quoted-printable values are left to the parser, which
// decodes them with their character set. Folded lines continue the value.
std::string ValuesInUtf8(std::string_view text, const std::string& fileName)
{
    std::string out;
    out.reserve(text.size());
    std::string charset; // of the value that continues on folded lines
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
        std::string_view line = text.substr(pos, next - pos);
        pos = next;
        std::string_view ending;
        // Takes "\r\n" or "\n" off as it stands and puts it back unchanged later; a last line
        // without a newline has an empty ending.
        if (!line.empty() && line.back() == '\n')
            ending = line.substr(line.size() - (line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1));
        line.remove_suffix(ending.size());
        std::string params;
        std::string_view value;
        // A leading blank marks a folded line. It has no property name or parameters of its own,
        // so it is copied as it is or converted with the character set kept from the line it
        // continues.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (charset.empty()) {
                out.append(line).append(ending);
                continue;
            }
            value = line;
        } else {
            // A new property starts here, so the character set of the one before must not reach
            // it. Blank lines pass this way too, and having no colon they are copied.
            charset.clear();
            const size_t colon = ValueStart(line);
            if (colon == std::string_view::npos) {
                out.append(line).append(ending);
                continue;
            }
            // Parameters, all but CHARSET kept.
            std::string_view head = line.substr(0, colon);
            bool encoded = false;
            size_t start = 0;
            // The first piece is the property name itself and is kept like a parameter. For
            // N;CHARSET=ISO-8859-1 the pieces are "N" and the character set, and `params` ends as
            // "N".
            for (size_t semi = 0; start <= head.size(); start = semi + 1) {
                semi = head.find(';', start);
                if (semi == std::string_view::npos)
                    semi = head.size();
                std::string_view param = head.substr(start, semi - start);
                if (StartsWithIgnoringCase(param, "CHARSET=")) {
                    charset = Trimmed(param.substr(8));
                    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
                        charset = charset.substr(1, charset.size() - 2);
                } else {
                    // Any ENCODING but 8BIT, and the bare forms of version 2.1, mean that the
                    // value's bytes are not yet text, so converting them here would be wrong.
                    if ((StartsWithIgnoringCase(param, "ENCODING=") &&
                         !EqualsIgnoringCase(Trimmed(param.substr(9)), "8BIT")) ||
                        EqualsIgnoringCase(param, "QUOTED-PRINTABLE") || EqualsIgnoringCase(param, "BASE64"))
                        encoded = true;
                    // `start` is 0 only for the property name, which gets no semicolon before it:
                    // TEL;CHARSET=ISO-8859-1;HOME becomes TEL;HOME.
                    params += (start ? ";" : "") + std::string(param);
                }
                if (semi == head.size())
                    break;
            }
            if (charset.empty() || encoded || EqualsIgnoringCase(charset, "UTF-8") ||
                EqualsIgnoringCase(charset, "US-ASCII")) {
                // The line is copied with its parameters untouched. Clearing the character set
                // makes its folded lines take the plain copy as well.
                charset.clear();
                out.append(line).append(ending);
                continue;
            }
            params += ':';
            value = line.substr(colon + 1);
        }
        // The converted length is passed on to append() so that a NUL in the result does not cut
        // the value short.
        gsize written = 0;
        GCharPtr converted(
            g_convert(value.data(), gssize(value.size()), "UTF-8", charset.c_str(), nullptr, &written, nullptr));
        if (!converted) {
            diagnostics::Report("address book: %s: a value in the character set \"%s\" cannot be read; it is shown "
                                "with replacement characters",
                                fileName.c_str(), CleanFaxText(charset).c_str());
            // Without this, every folded line of the same value would be tried with the same
            // character set and reported again.
            charset.clear();
            out.append(line).append(ending);
            continue;
        }
        // `params` holds the name, the kept parameters and the colon; for a folded line it is
        // empty, and the leading blank is still part of the converted value.
        out.append(params).append(converted.get(), written).append(ending);
    }
    return out;
}

// What a card holds, cleaned of what the ticket of a fax job cannot carry.
void CleanPerson(Person& p)
{
    for (std::string* s : {&p.firstName, &p.lastName, &p.organization})
        *s = CleanFaxText(*s);
    for (MultiValue* multi : {&p.phones, &p.emails}) {
        for (LabeledValue& e : multi->entries) {
            e.label = CleanFaxText(e.label);
            e.value = CleanFaxText(e.value);
        }
    }
    for (std::string& c : p.categories)
        c = CleanFaxText(c);
    for (auto& [name, value] : p.extensions)
        value = CleanFaxText(value);
}

// A card file's text as UTF-8: UTF-8 (a byte order mark dropped) or UTF-16
// with its byte order mark. False for other text with NUL bytes (UTF-16
// without a mark, UTF-32), which cannot be read as cards.
bool CardFileText(std::string bytes, std::string& text)
{
    auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    // The mark has to go: left in place, it would keep the first line from equalling BEGIN:VCARD
    // in SplitCards, and the first card would be lost.
    if (starts("\xEF\xBB\xBF")) {
        text = bytes.substr(3);
        return true;
    }
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        // Both sides are plain char, so the comparison holds whether char is signed or not.
        const bool bigEndian = bytes[0] == '\xFE';
        std::u16string units;
        utf::BytesToUtf16(std::string_view(bytes).substr(2), bigEndian, units);
        utf::Utf16ToUtf8(units, text, false);
        return true;
    }
    if (bytes.find('\0') != std::string::npos)
        return false;
    text = std::move(bytes);
    return true;
}

} // namespace

// A label that is not in the table, such as one the user made up, is returned unchanged.
std::string LocalizedLabel(std::string_view label)
{
    static const std::pair<const char*, const char*> kTexts[] = {
        {kABPhoneWorkFAXLabel, "work fax"}, {kABPhoneHomeFAXLabel, "home fax"}, {kABPhoneOtherFAXLabel, "other fax"},
        {kABPhoneMobileLabel, "mobile"},    {kABPhonePagerLabel, "pager"},      {kABPhoneMainLabel, "main"},
        {kABPhoneWorkLabel, "work"},        {kABPhoneHomeLabel, "home"},        {kABOtherLabel, "other"},
    };
    for (const auto& [key, text] : kTexts)
        if (label == key)
            return text;
    return std::string(label);
}

// Gives the key under which an extension is stored: "fax note" becomes "X-FAX-NOTE", and "x-a.b"
// becomes "X-A-B" without a second prefix.
std::string ExtensionPropertyName(std::string_view property)
{
    std::string name;
    if (!StartsWithIgnoringCase(property, "X-"))
        name = "X-";
    for (char c : property)
        name += g_ascii_isalnum(c) ? g_ascii_toupper(c) : '-';
    return name;
}

// The pointer leads into this person's own map: it is borrowed and must not be used once the entry
// or the person is gone. Null means the property is not there, which differs from an empty value.
const std::string* Person::valueForProperty(std::string_view property) const
{
    auto it = extensions.find(ExtensionPropertyName(property));
    return it == extensions.end() ? nullptr : &it->second;
}

// Replaces an earlier value of the property, also one set under another spelling that leads to the
// same key.
void Person::setValueForProperty(std::string_view property, std::string value)
{
    extensions[ExtensionPropertyName(property)] = std::move(value);
}

// "ab" becomes "urn:uuid:ab", while a uid that is already a URN stays as it is. NormalizedUID
// takes the prefix off again when members are compared.
std::string MemberReferenceForUID(std::string_view uid)
{
    return StartsWithIgnoringCase(uid, "urn:") ? std::string(uid) : "urn:uuid:" + std::string(uid);
}

void AddressBook::addCardsFromText(std::string_view text, const std::string& fileName)
{
    // Must live as long as `cards`, whose views point into it.
    const std::string utf8 = ValuesInUtf8(text, fileName);
    std::vector<std::string_view> cards = SplitCards(utf8);
    for (size_t index = 0; index < cards.size(); ++index) {
        // The parser needs text that ends in NUL, which a view into the middle of the file does
        // not have.
        std::string cardText(cards[index]);
        VCardPtr card(e_vcard_new_from_string(cardText.c_str()));
        if (!card)
            continue;
        // Properties come in any order, so the card may prove to be a group only at its last line.
        // Both objects are therefore filled side by side, and the one not wanted is dropped at the
        // end.
        auto person = std::make_shared<Person>();
        auto group = std::make_shared<Group>();
        bool isGroup = false;
        std::string fullName, uid;
        std::vector<int> phoneRanks, emailRanks;
        for (GList* l = e_vcard_get_attributes(card.get()); l; l = l->next) {
            auto* attr = static_cast<EVCardAttribute*>(l->data);
            const char* rawName = e_vcard_attribute_get_name(attr);
            if (!rawName)
                continue;
            if (IsNamed(attr, EVC_UID)) {
                uid = FirstValue(attr);
            } else if (IsNamed(attr, EVC_N)) {
                // The parts of N are ordered family name, given name, and so on; a card may leave
                // the later ones out.
                std::vector<std::string> parts = Values(attr);
                if (parts.size() > 0)
                    person->lastName = Trimmed(parts[0]);
                if (parts.size() > 1)
                    person->firstName = Trimmed(parts[1]);
            } else if (IsNamed(attr, EVC_FN)) {
                fullName = JoinedValue(attr);
            } else if (IsNamed(attr, EVC_ORG)) {
                person->organization = FirstValue(attr);
            } else if (IsNamed(attr, "KIND") || IsNamed(attr, "X-ABSHOWAS")) {
                std::string kind = FirstValue(attr);
                if (EqualsIgnoringCase(kind, "group"))
                    isGroup = true;
                else if (EqualsIgnoringCase(kind, "org") || EqualsIgnoringCase(kind, "COMPANY"))
                    person->flags |= kABShowAsCompany;
            } else if (IsNamed(attr, EVC_X_LIST)) {
                if (EqualsIgnoringCase(FirstValue(attr), "TRUE"))
                    isGroup = true;
            } else if (IsNamed(attr, "MEMBER")) {
                std::string member = JoinedValue(attr);
                if (!member.empty())
                    group->members.push_back(member);
            } else if (IsNamed(attr, EVC_TEL)) {
                std::vector<std::string> types = Types(attr);
                std::string number = JoinedValue(attr);
                // Version 4.0 may write numbers as URIs; only the part after "tel:" is kept.
                if (StartsWithIgnoringCase(number, "tel:"))
                    number.erase(0, 4);
                AddEntry(person->phones, phoneRanks, {PhoneLabel(types), number}, PreferenceRank(attr, types));
            } else if (IsNamed(attr, EVC_EMAIL)) {
                std::vector<std::string> types = Types(attr);
                std::string address = JoinedValue(attr);
                // Members of an address list name their card by UID.
                std::string memberUID = ParamValue(attr, EVC_X_DEST_CONTACT_UID);
                // Done for every card, as it may be an address list. A member without a UID is
                // stored with "mailto:", which tells groupNamesOfPerson to compare it by address.
                group->members.push_back(memberUID.empty() ? "mailto:" + address : memberUID);
                AddEntry(person->emails, emailRanks, {EmailLabel(types), address}, PreferenceRank(attr, types));
            } else if (IsNamed(attr, EVC_CATEGORIES)) {
                for (const std::string& v : Values(attr)) {
                    std::string category = Trimmed(v);
                    if (!category.empty() && std::find(person->categories.begin(), person->categories.end(),
                                                       category) == person->categories.end())
                        person->categories.push_back(category);
                }
            } else if (g_ascii_strncasecmp(rawName, "X-", 2) == 0) {
                std::string key = rawName;
                for (char& c : key)
                    c = g_ascii_toupper(c);
                // emplace keeps the first value when a card repeats an extension; later ones are
                // ignored.
                person->extensions.emplace(key, JoinedValue(attr));
            }
        }
        // Cards without a UID get one from the file name: the only card of team.vcf becomes
        // "team", and the second of several becomes "team#2". It changes when the file is renamed
        // or its cards are reordered.
        if (uid.empty())
            uid = cards.size() == 1 ? FileStem(fileName) : FileStem(fileName) + "#" + std::to_string(index + 1);
        if (isGroup) {
            group->uid = uid;
            group->name =
                CleanFaxText(!fullName.empty() ? fullName : Trimmed(person->firstName + " " + person->lastName));
            group->fileName = fileName;
            // A group without a name is left out, since groupNamesOfPerson has nothing to show for
            // it.
            if (!group->name.empty())
                groups_.push_back(std::move(group));
            continue;
        }
        // A card with a formatted name only (allowed from version 4.0 on).
        if (person->firstName.empty() && person->lastName.empty() && !fullName.empty()) {
            // For a company the formatted name is the organization's, but a name given by ORG
            // takes precedence. For a person the whole name goes into firstName and is not split.
            if (person->flags & kABShowAsCompany) {
                if (person->organization.empty())
                    person->organization = fullName;
            } else {
                person->firstName = fullName;
            }
        }
        person->uid = uid;
        person->fileName = fileName;
        // Comes after the formatted name has been filled in, so that this text is cleaned too.
        CleanPerson(*person);
        people_.push_back(std::move(person));
    }
}

// Does not return null for a folder that cannot be opened: the result is then an empty book, to
// which entries can be added, as save() creates the folder.
std::unique_ptr<AddressBook> AddressBook::open(const std::string& folder)
{
    std::unique_ptr<AddressBook> book(new AddressBook());
    book->folder_ = folder;
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (!name.empty() && name[0] != '.' && HasCardExtension(name))
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no fixed order. Sorting makes the book the same on every run, and with it the
    // card that personWithUID finds first when two share a uid.
    std::sort(names.begin(), names.end());
    // A file that is not read is named, so that a missing person can be
    // explained; the others are read.
    size_t total = 0;
    for (const std::string& name : names) {
        std::string bytes, text;
        const int32_t status =
            systemfolders::ReadWholeFile(folder + "/" + name, bytes, /*followLinks=*/true, kMaxCardFileBytes);
        // The status is a negative errno value, hence the changed sign here and in strerror below.
        if (status == -EFBIG) {
            diagnostics::Report("address book: %s is larger than %zu MB, the limit for a card file; left out",
                                name.c_str(), kMaxCardFileBytes >> 20);
            continue;
        }
        if (status != 0) {
            diagnostics::Report("address book: %s cannot be read (%s); left out", name.c_str(), strerror(-status));
            continue;
        }
        if (!CardFileText(std::move(bytes), text)) {
            diagnostics::Report("address book: %s is UTF-16 or UTF-32 text without a byte order mark; left out "
                                "(save it as UTF-8)",
                                name.c_str());
            continue;
        }
        // Every card is held in memory: the book as a whole has a limit too.
        total += text.size();
        if (total > kMaxAddressBookBytes) {
            diagnostics::Report(
                "address book: the cards from %s on are left out: together they pass %zu MB, the limit for an "
                "address book",
                name.c_str(), kMaxAddressBookBytes >> 20);
            break;
        }
        book->addCardsFromText(text, name);
    }
    return book;
}

// Null here means that there is no address book folder to use, unlike the empty book of open().
std::unique_ptr<AddressBook> AddressBook::openDefault()
{
    std::string folder = systemfolders::AddressBookFolder();
    if (folder.empty())
        return nullptr;
    return open(folder);
}

// Walks through all people and normalizes each uid on every call, so many lookups in a large book
// are costly. An empty uid finds nobody, and groups are not searched.
std::shared_ptr<Person> AddressBook::personWithUID(std::string_view uid) const
{
    std::string wanted = NormalizedUID(uid);
    if (wanted.empty())
        return nullptr;
    for (const auto& p : people_)
        if (NormalizedUID(p->uid) == wanted)
            return p;
    return nullptr;
}

std::vector<std::string> AddressBook::groupNamesOfPerson(const Person& person) const
{
    std::vector<std::string> names;
    // Names are compared exactly, letter case included. A category named like a group already
    // found is not listed twice.
    auto add = [&](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    std::string uid = NormalizedUID(person.uid);
    std::vector<std::string> emails;
    for (const LabeledValue& e : person.emails.entries)
        emails.push_back(NormalizedEmail(e.value));
    for (const auto& group : groups_) {
        for (const std::string& member : group->members) {
            // "mailto:" members are compared with the person's addresses, all others by uid. The
            // test for an empty uid keeps a person without one from matching a member whose
            // reference normalizes to nothing.
            bool matches = StartsWithIgnoringCase(member, "mailto:")
                               ? std::find(emails.begin(), emails.end(), NormalizedEmail(member)) != emails.end()
                               : !uid.empty() && NormalizedUID(member) == uid;
            if (matches) {
                add(group->name);
                // One matching member is enough, even if the group lists the person by uid and by
                // address.
                break;
            }
        }
    }
    // Categories follow the groups, so they stand last in the result.
    for (const std::string& category : person.categories)
        add(category);
    return names;
}

// Gives the caller's object a uid if it has none. False for a null person or a uid already in the
// book, compared in normalized form. The book shares the object with the caller, so changes made
// before save() are written too.
bool AddressBook::addPerson(std::shared_ptr<Person> person)
{
    if (!person)
        return false;
    if (person->uid.empty())
        person->uid = NewUID();
    if (person->uid.empty() || personWithUID(person->uid))
        return false;
    people_.push_back(person);
    pending_.push_back({std::move(person), nullptr});
    return true;
}

// A group must have a name, since addCardsFromText would drop a nameless one when reading it back.
// As with addPerson, a missing uid is filled in on the caller's object.
bool AddressBook::addGroup(std::shared_ptr<Group> group)
{
    if (!group || group->name.empty())
        return false;
    if (group->uid.empty())
        group->uid = NewUID();
    if (group->uid.empty())
        return false;
    groups_.push_back(group);
    pending_.push_back({nullptr, std::move(group)});
    return true;
}

bool AddressBook::save()
{
    // Only entries added since the last successful save are written; cards read from files are
    // never rewritten.
    if (pending_.empty())
        return true;
    // The user's own folder: private to him, made on the first save.
    if (g_mkdir_with_parents(folder_.c_str(), 0700) != 0)
        return false;
    // Entries that fail are collected here and become the new pending list, so a second call tries
    // just those. The result is true only when none is left.
    std::vector<Pending> failed;
    for (Pending& p : pending_) {
        // File names come from identifiers we made ourselves, never from a card.
        const std::string& uid = p.person ? p.person->uid : p.group->uid;
        std::string fileName = uid + ".vcf";
        // A slash would make the name point into another folder, and a file with a leading dot
        // would be skipped by open().
        bool safeName = uid.find('/') == std::string::npos && uid[0] != '.';
        std::string text = p.person ? VCardFromPerson(*p.person) : VCardFromGroup(*p.group);
        if (safeName && !text.empty() &&
            systemfolders::CreateFileAtomically(folder_ + "/" + fileName, text, 0600) == 0) {
            (p.person ? p.person->fileName : p.group->fileName) = fileName;
        } else {
            failed.push_back(p);
        }
    }
    pending_ = std::move(failed);
    return pending_.empty();
}

// The name must be spelled as it was registered: it is not passed through ExtensionPropertyName.
// Unknown stands for a property nobody registered.
PropertyType AddressBook::typeOfProperty(std::string_view property)
{
    PropertyRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.types.find(property);
    return it == r.types.end() ? PropertyType::Unknown : it->second;
}

bool AddressBook::addPropertyAndType(std::string_view property, PropertyType type)
{
    // Unknown is refused because typeOfProperty uses it to say that a property is not registered.
    if (property.empty() || type == PropertyType::Unknown)
        return false;
    PropertyRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.lock);
    // emplace does not overwrite, so the first type registered stays; a second call for the same
    // name returns false even with the same type.
    return r.types.emplace(std::string(property), type).second;
}

std::string VCardFromPerson(const Person& person)
{
    VCardPtr card(e_vcard_new());
    AppendAttribute(card.get(), EVC_UID, {person.uid});
    // N has five parts: family, given, additional names, prefixes and suffixes. The last three are
    // not kept in Person and are written empty.
    AppendAttribute(card.get(), EVC_N, {person.lastName, person.firstName, "", "", ""});
    std::string fullName = Trimmed(person.firstName + " " + person.lastName);
    // Version 3.0 requires FN, so it takes the best name there is. A company shows its
    // organization even if it also has a person's name; a person without a name falls back to the
    // organization.
    if ((person.flags & kABShowAsCompany) || fullName.empty())
        fullName = person.organization.empty() ? fullName : person.organization;
    AppendAttribute(card.get(), EVC_FN, {fullName});
    // Read back by addCardsFromText, where "org" sets the same flag again.
    if (person.flags & kABShowAsCompany)
        AppendAttribute(card.get(), "KIND", {"org"});
    if (!person.organization.empty())
        AppendAttribute(card.get(), EVC_ORG, {person.organization});
    AppendMultiValue(card.get(), EVC_TEL, person.phones, PhoneTypes);
    AppendMultiValue(card.get(), EVC_EMAIL, person.emails, EmailTypes);
    if (!person.categories.empty()) {
        EVCardAttribute* attr = e_vcard_attribute_new(nullptr, EVC_CATEGORIES);
        for (const std::string& c : person.categories)
            e_vcard_attribute_add_value(attr, c.c_str());
        e_vcard_append_attribute(card.get(), attr);
    }
    // The map's keys already have the form of "X-" property names, so they are written as they
    // are.
    for (const auto& [name, value] : person.extensions)
        AppendAttribute(card.get(), name.c_str(), {value});
    return CardText(card.get());
}

// KIND is what makes addCardsFromText take the card for a group again, and FN gives it its name.
// Members are written as stored, so they should already be "mailto:" or uid references, such as
// those from MemberReferenceForUID.
std::string VCardFromGroup(const Group& group)
{
    VCardPtr card(e_vcard_new());
    AppendAttribute(card.get(), EVC_UID, {group.uid});
    AppendAttribute(card.get(), "KIND", {"group"});
    AppendAttribute(card.get(), EVC_FN, {group.name});
    AppendAttribute(card.get(), EVC_N, {group.name, "", "", "", ""});
    for (const std::string& member : group.members)
        AppendAttribute(card.get(), "MEMBER", {member});
    return CardText(card.get());
}

} // namespace addressbook

/*
 * Checks the XML property list reader and writer by comparing what they produce with fixed text.
 * The larger tests walk a table of named cases: ReadXML turns text into a value, and Describe
 * turns that value into a string that also shows its number type. Input that must fail is matched
 * on part of the message and on the line number in front of it. Writer tests send values through
 * WriteXML and back through ReadXML, and the file tests do the same in a temporary folder, where
 * they also look at permissions and leftovers.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

#include "tests/platform/plist/plist_test_util.h"

namespace plist::testing {
namespace {

using XmlTest = LeakCheckedTest;

const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

std::string Doc(const std::string& body)
{
    return kHeader + body + "\n</plist>\n";
}

// The reader accepts looser forms than the writer produces, such as a missing plist wrapper or
// hexadecimal integers. Raw \r\n and \r both become \n, but a carriage return given as a character
// reference is kept.
TEST_F(XmlTest, ReadsConformingDocuments)
{
    struct Case {
        const char* name;
        std::string xml;
        // Text from Describe, where date() holds seconds since 2001-01-01T00:00:00Z. One day
        // later, 2001-01-02Z, reads as date(86400), and 1970-01-01 as date(-978307200).
        const char* expected;
    };
    // An integer becomes i32 if it fits and i64 otherwise: 2147483647 is i32, one more is i64.
    // Hexadecimal goes by its value, so 0XFFFFFFFF is i64(4294967295) and not -1. A real too large
    // for a double, such as 1e400, gives infinity rather than an error. A date without the final Z
    // is still read as UTC, and Base64 may lack its padding.
    const Case cases[] = {
        {"published layout", Doc("<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n</dict>"), "{\"a\": i32(1)}"},
        {"no declaration or doctype", "<plist version=\"1.0\"><string>x</string></plist>", "\"x\""},
        {"no plist wrapper", "<?xml version='1.0'?><array><true/></array>", "[true]"},
        {"single-quoted attributes",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?><plist version='1.0'><false/></plist>", "false"},
        {"utf-8 byte-order mark", "\xEF\xBB\xBF" + Doc("<string>\xC3\xA9</string>"), "\"\xC3\xA9\""},
        {"comments everywhere",
         "<!-- a --><?xml-stylesheet href='x'?><!DOCTYPE plist><!-- b --><plist><!-- c --><dict><!-- d --><key>k<!-- e "
         "--></key>"
         "<!-- f --><string>v<!-- g -->w</string><!-- h --></dict><!-- i --></plist><!-- j -->",
         "{\"k\": \"vw\"}"},
        {"processing instructions in content", Doc("<array><?app hint?><string>a<?x y?>b</string></array>"),
         "[\"ab\"]"},
        {"cdata", Doc("<string><![CDATA[<a & b>]]> and <![CDATA[]]>more</string>"), "\"<a & b> and more\""},
        {"cdata of whitespace in a container", Doc("<array><![CDATA[ \n ]]><true/></array>"), "[true]"},
        {"predefined entities", Doc("<string>&lt;&gt;&amp;&quot;&apos;</string>"), "\"<>&\\\"'\""},
        {"numeric references", Doc("<string>&#65;&#x42;&#xe9;&#x263A;&#128512;</string>"),
         "\"AB\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80\""},
        {"declared entity",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY co \"Ondak &#38; Co\"> <!ELEMENT plist ANY> "
         "<!ATTLIST plist version CDATA \"1.0\"> <!-- x --> ]><plist><string>&co;!</string></plist>",
         "\"Ondak & Co!\""},
        {"doctype with system id only", "<!DOCTYPE plist SYSTEM \"file://x.dtd\"><plist><integer>2</integer></plist>",
         "i32(2)"},
        {"crlf line ends", "<?xml version=\"1.0\"?>\r\n<plist>\r\n<string>a\r\nb\rc</string>\r\n</plist>\r\n",
         "\"a\\nb\\nc\""},
        {"carriage return by reference", Doc("<string>a&#13;b&#xD;</string>"), "\"a\\rb\\r\""},
        {"whitespace kept in strings", Doc("<string>  a\tb  </string>"), "\"  a\\tb  \""},
        {"whitespace in tags", Doc("<dict >\n<key\n>k</key ><string\t>v</string\n></dict\n>"), "{\"k\": \"v\"}"},
        {"empty elements",
         Doc("<array><string/><string></string><array/><dict/><data/><data></data><true></true></array>"),
         "[\"\", \"\", [], {}, data(), data(), true]"},
        {"empty key", Doc("<dict><key/><integer>1</integer><key></key><integer>2</integer></dict>"), "{\"\": i32(2)}"},
        {"repeated key: the last wins", Doc("<dict><key>a</key><true/><key>a</key><false/></dict>"), "{\"a\": false}"},
        {"integers",
         Doc("<array><integer>0</integer><integer>-1</integer><integer>+5</integer><integer> 12 </integer>"
             "<integer>2147483647</integer><integer>2147483648</integer><integer>-2147483648</integer>"
             "<integer>-2147483649</integer><integer>9223372036854775807</integer>"
             "<integer>-9223372036854775808</integer><integer>0x1F</integer><integer>0XFFFFFFFF</integer></array>"),
         "[i32(0), i32(-1), i32(5), i32(12), i32(2147483647), i64(2147483648), i32(-2147483648), "
         "i64(-2147483649), i64(9223372036854775807), i64(-9223372036854775808), i32(31), i64(4294967295)]"},
        {"reals",
         Doc("<array><real>3</real><real>-2.5</real><real> 1e3 </real><real>.5</real><real>5.</real><real>1E-2</real>"
             "<real>+7</real><real>1e400</real><real>-1e400</real></array>"),
         "[f64(3), f64(-2.5), f64(1000), f64(0.5), f64(5), f64(0.01), f64(7), f64(inf), f64(-inf)]"},
        {"special reals",
         Doc("<array><real>nan</real><real>NaN</real><real>+infinity</real><real>-infinity</real><real>inf</real>"
             "<real>-Inf</real></array>"),
         "[f64(nan), f64(nan), f64(inf), f64(-inf), f64(inf), f64(-inf)]"},
        {"dates",
         Doc("<array><date>2001-01-01T00:00:00Z</date><date>2024-01-02T03:04:05Z</date><date>1970-01-01T00:00:00Z</"
             "date>"
             "<date>2100-01-01T00:00:00Z</date><date>1900-02-28T12:00:00Z</date><date>2024-02-29T23:59:59Z</date>"
             "<date> 2001-01-01T00:00:01.5Z </date><date>2001-01-02Z</date><date>2001-01-01T00:00:02</date></array>"),
         "[date(0), date(725857445), date(-978307200), date(3124137600), date(-3182241600), date(730943999), "
         "date(1.5), date(86400), date(2)]"},
        {"data", Doc("<data>\n\tAAEC\n\tAw==\n</data>"), "data(00010203)"},
        {"data without padding", Doc("<array><data>AAE</data><data>AA</data><data>/+8=</data></array>"),
         "[data(0001), data(00), data(ffef)]"},
        {"nested", Doc("<dict><key>l</key><array><dict><key>d</key><array><array/></array></dict></array></dict>"),
         "{\"l\": [{\"d\": [[]]}]}"},
        {"unicode key and value", Doc("<dict><key>\xE2\x98\x83</key><string>\xF0\x9F\x98\x80</string></dict>"),
         "{\"\xE2\x98\x83\": \"\xF0\x9F\x98\x80\"}"},
        {"latin-1 document", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xE9</string></plist>",
         "\"caf\xC3\xA9\""},
        {"mislabelled utf-16 that is utf-8",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><string>\xC3\xA9</string></plist>", "\"\xC3\xA9\""},
        {"raw control character",
         Doc("<string>a\x01"
             "b</string>"),
         "\"a\\x01b\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto value = ReadXML(c.xml, &error);
        ASSERT_TRUE(value) << error;
        EXPECT_EQ(Describe(value), c.expected);
        EXPECT_TRUE(error.empty());
    }
}

// Encodes UTF-16 code units as bytes in the chosen order. Units are copied unchecked, so a lone
// surrogate passes through, which the error check below needs.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian, bool mark)
{
    std::string out;
    // Writes one unit as two bytes: U+00E9 becomes 00 E9 in big-endian order and E9 00 in
    // little-endian order. The byte-order mark goes through here too and so comes out as FE FF or
    // FF FE.
    auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    if (mark)
        put(0xFEFF);
    for (char16_t u : text)
        put(u);
    return out;
}

TEST_F(XmlTest, ReadsUtf16Documents)
{
    // U+1F600 does not fit in 16 bits and is stored as the pair D83D DE00, so the reader has to
    // join two units to get the four UTF-8 bytes expected below.
    const std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist><dict><key>\u00e9</key>"
                               u"<string>\U0001F600</string></dict></plist>";
    for (bool bigEndian : {false, true}) {
        // Without a mark the byte order shows only in the content: the leading '<' is 3C 00 in
        // little-endian order and 00 3C in big-endian order.
        for (bool mark : {true, false}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (mark ? " with mark" : " without mark"));
            std::string error;
            auto value = ReadXML(Utf16Bytes(doc, bigEndian, mark), &error);
            ASSERT_TRUE(value) << error;
            EXPECT_EQ(Describe(value), "{\"\xC3\xA9\": \"\xF0\x9F\x98\x80\"}");
        }
    }
    std::string error;
    // D800 is the first half of a pair whose second half never comes. The language does not accept
    // a surrogate as a Unicode escape, so the units are listed singly. The final 0 ends the string
    // view and is not encoded.
    const char16_t unpaired[] = {u'<', u'p', u'l', u'i', u's', u't', u'>', 0xD800, 0};
    EXPECT_FALSE(ReadXML(Utf16Bytes(unpaired, false, true), &error));
    EXPECT_NE(error.find("surrogate"), std::string::npos) << error;
    // One extra byte makes the length odd, and half a code unit at the end has to be an error, not
    // be dropped.
    EXPECT_FALSE(ReadXML(Utf16Bytes(doc, false, true) + "x", &error));
    EXPECT_NE(error.find("UTF-16"), std::string::npos) << error;
}

TEST_F(XmlTest, DamagedDocumentsGiveAnErrorWithItsPlace)
{
    struct Case {
        const char* name;
        std::string xml;
        const char* message; // part of the error
        int line;
    };
    // 600 arrays are opened and none is closed. The expected error is about depth, so the limit
    // must be reached before the end of input can give an unterminated-element error.
    std::string nested;
    for (int i = 0; i < 600; ++i)
        nested += "<array>";
    // A 1000-character entity used 2000 times makes about 7 KB of input grow to 2,000,000
    // characters. No entity refers to another, so a limit on entity nesting would not catch this;
    // the total has to be bounded.
    std::string bomb = "<!DOCTYPE plist [<!ENTITY e \"" + std::string(1000, 'x') + "\">]><plist><string>";
    for (int i = 0; i < 2000; ++i)
        bomb += "&e;";
    bomb += "</string></plist>";
    const Case cases[] = {
        {"empty input", "", "no root element", 1},
        {"only a declaration", "<?xml version=\"1.0\"?>\n", "no root element", 2},
        {"truncated in a dict", kHeader + "<dict>\n<key>a</key>\n<integer>1</inte", "malformed end tag", 6},
        {"truncated after a key", kHeader + "<dict>\n<key>a</key>\n", "unterminated <dict>", 4},
        {"truncated string", kHeader + "<string>abc", "unterminated <string>", 4},
        {"missing </plist>", kHeader + "<true/>\n", "unterminated <plist>", 3},
        {"wrong root", "<?xml version=\"1.0\"?>\n<html><body/></html>", "unexpected root element <html>", 2},
        {"unknown tag", Doc("<array>\n<foo/>\n</array>"), "unknown element <foo>", 5},
        {"key outside a dict", Doc("<key>a</key>"), "<key> outside a <dict>", 4},
        {"bad integer", Doc("<integer>12abc</integer>"), "<integer> does not hold an integer", 4},
        {"empty integer", Doc("<integer></integer>"), "<integer> does not hold an integer", 4},
        {"bare hex prefix", Doc("<integer>0x</integer>"), "<integer> does not hold an integer", 4},
        {"fractional integer", Doc("<integer>1.5</integer>"), "<integer> does not hold an integer", 4},
        {"integer above int64", Doc("<integer>9223372036854775808</integer>"), "outside the signed 64-bit range", 4},
        {"integer at uint64 max", Doc("<integer>18446744073709551615</integer>"), "outside the signed 64-bit range", 4},
        {"integer below int64", Doc("<integer>-9223372036854775809</integer>"), "outside the signed 64-bit range", 4},
        {"bad real", Doc("<real>abc</real>"), "<real> does not hold a number", 4},
        {"real with two points", Doc("<real>1.2.3</real>"), "<real> does not hold a number", 4},
        {"empty real", Doc("<real/>"), "<real> does not hold a number", 4},
        {"mismatched tags", Doc("<array><string>a</array>"), "mismatched end tag </array>, expected </string>", 4},
        {"mismatched container", Doc("<dict>\n</array>"), "mismatched end tag </array>, expected </dict>", 5},
        {"bad base64 character", Doc("<data>!!!!</data>"), "<data> does not hold valid Base64", 4},
        {"base64 of one character", Doc("<data>A</data>"), "<data> does not hold valid Base64", 4},
        {"base64 after padding", Doc("<data>AA=A</data>"), "<data> does not hold valid Base64", 4},
        {"base64 padding too long", Doc("<data>AAAA=</data>"), "<data> does not hold valid Base64", 4},
        {"bad date", Doc("<date>garbage</date>"), "<date> does not hold an ISO 8601 date", 4},
        {"date with month 13", Doc("<date>2024-13-01T00:00:00Z</date>"), "<date> does not hold an ISO 8601 date", 4},
        {"29 February of a common year", Doc("<date>2023-02-29T00:00:00Z</date>"), "ISO 8601", 4},
        {"date with hour 24", Doc("<date>2024-01-01T24:00:00Z</date>"), "ISO 8601", 4},
        {"date with a time zone", Doc("<date>2024-01-01T00:00:00+02:00</date>"), "ISO 8601", 4},
        {"key without a value", Doc("<dict>\n<key>a</key>\n</dict>"), "key 'a' has no value", 6},
        {"two keys in a row", Doc("<dict><key>a</key><key>b</key><true/></dict>"), "key 'a' has no value", 4},
        {"value without a key", Doc("<dict><string>a</string></dict>"), "expected <key> in <dict>, found <string>", 4},
        {"text in a dict", Doc("<dict>oops</dict>"), "unexpected text in <dict>", 4},
        {"text in an array", Doc("<array><true/>x</array>"), "unexpected text in <array>", 4},
        {"text in true", Doc("<true>yes</true>"), "unexpected text in <true>", 4},
        {"element in a string", Doc("<string>a<b/>c</string>"), "unexpected element inside <string>", 4},
        {"two values", Doc("<true/><false/>"), "more than one value in <plist>", 4},
        {"empty plist", kHeader + "</plist>", "<plist> holds no value", 3},
        {"self-closed plist", "<plist/>", "<plist> holds no value", 1},
        {"content after the root", Doc("<true/>") + "<true/>", "content after the root element", 6},
        {"text before the root", "hello <plist/>", "expected the root element", 1},
        {"unknown entity", Doc("<string>&nbsp;</string>"), "unknown entity &nbsp;", 4},
        {"entity without semicolon", Doc("<string>a & b</string>"), "'&' not followed by a reference", 4},
        {"reference to nul", Doc("<string>&#0;</string>"), "bad character reference", 4},
        {"reference to a surrogate", Doc("<string>&#xD800;</string>"), "bad character reference", 4},
        {"reference beyond unicode", Doc("<string>&#x110000;</string>"), "bad character reference", 4},
        {"invalid utf-8", Doc("<string>\n\xC3\x28</string>"), "not valid UTF-8", 5},
        {"nul byte", Doc(std::string("<string>a\0b</string>", 20)), "NUL character", 4},
        {"unterminated comment", Doc("<!-- no end"), "unterminated comment", 4},
        {"unterminated cdata", Doc("<string><![CDATA[abc</string>"), "unterminated CDATA", 4},
        {"declaration not at the start", "\n<?xml version=\"1.0\"?><plist/>", "XML declaration not at the start", 2},
        {"unsupported encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><plist/>",
         "unsupported encoding 'shift_jis'", 1},
        {"external entity", "<!DOCTYPE plist [<!ENTITY x SYSTEM \"/etc/passwd\">]><plist><string>&x;</string></plist>",
         "external entity x is not supported", 1},
        {"entity expansion bomb", bomb, "entity references expand too far", 1},
        {"nesting too deep", kHeader + nested, "containers nested too deeply", 4},
        {"unterminated tag", kHeader + "<array", "unterminated tag <array>", 4},
        {"malformed tag", Doc("<array"), "malformed tag <array>", 5},
        {"uppercase X in a reference", Doc("<string>&#X41;</string>"), "bad character reference", 4},
        {"attribute without value", "<plist version><true/></plist>", "expected '=' after attribute version", 1},
        {"second doctype", "<!DOCTYPE plist><!DOCTYPE plist><plist/>", "second DOCTYPE", 1},
        {"end tag at the root", "</plist>", "expected the root element", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto value = ReadXML(c.xml, &error);
        EXPECT_FALSE(value) << Describe(value);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        const std::string linePrefix = "line " + std::to_string(c.line) + ",";
        EXPECT_EQ(error.rfind(linePrefix, 0), 0u) << error;
    }
}

// Cuts one document after each possible number of bytes, so the input ends inside tags, an entity,
// CDATA, a date and Base64 in turn.
TEST_F(XmlTest, EveryTruncationFailsCleanly)
{
    const std::string doc =
        Doc("<dict>\n\t<key>a&amp;b</key>\n\t<array>\n\t\t<integer>-12</integer>\n\t\t<real>2.5</real>\n"
            "\t\t<date>2024-01-02T03:04:05Z</date>\n\t\t<data>AAECAw==</data>\n\t\t<string><![CDATA[x]]></string>\n"
            "\t\t<true/>\n\t</array>\n</dict>");
    // Adds the 8 characters of the closing tag, so end is just past its '>'. A prefix of end bytes
    // lacks only the last newline and is a complete document, so the loop has to stop one byte
    // earlier.
    const size_t end = doc.rfind("</plist>") + 8;
    // The uncut document must be readable, or the loop would pass for the wrong reason. The null
    // pointer shows that a caller may do without the message.
    ASSERT_TRUE(ReadXML(doc, nullptr));
    for (size_t length = 0; length < end; ++length) {
        std::string error;
        EXPECT_FALSE(ReadXML(doc.substr(0, length), &error)) << "prefix of " << length << " bytes";
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

// The third argument of ReadXML decides whether the values it builds can be changed. When it is
// left out the tree is mutable, which the edits at the end prove.
TEST_F(XmlTest, MutabilityFollowsTheRequest)
{
    const std::string doc = Doc("<dict><key>l</key><array><string>s</string><data>AA==</data></array></dict>");
    for (bool mutableTree : {true, false}) {
        SCOPED_TRACE(mutableTree ? "mutable" : "immutable");
        auto value = ReadXML(doc, nullptr, mutableTree);
        ASSERT_TRUE(value);
        EXPECT_TRUE(AllMutable(value.get(), mutableTree));
    }
    auto value = ReadXML(doc, nullptr);
    auto* list = As<Dictionary>(value.get())->getAs<Array>("l");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->atAs<String>(0)->append("!"));
    EXPECT_TRUE(list->append(Number::createInt32(1)));
    // Edits made through list show up under the root, so the lookups returned the stored objects
    // and not copies.
    EXPECT_EQ(Describe(value), "{\"l\": [\"s!\", data(00), i32(1)]}");
}

// Compares the complete text, so tabs, line breaks and the final newline are part of the format.
// The root value is not indented inside the plist element.
TEST_F(XmlTest, WritesThePublishedFormat)
{
    auto dict = Dictionary::createMutable();
    // Set in the order b, a, while the output lists a first, so the writer does not follow the
    // order of insertion.
    dict->setString("b", "x");
    dict->setInt32("a", 1);
    EXPECT_EQ(WriteXML(*dict),
              kHeader +
                  "<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n\t<key>b</key>\n\t<string>x</string>\n</dict>\n"
                  "</plist>\n");
}

// The XML does not record how wide a number was, so a value can come back with another type than
// it was written with.
TEST_F(XmlTest, WrittenValuesReadBackByTheRules)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Ref<Value> value;
        const char* written; // part of the XML
        // An int64 of 5 returns as i32(5), and a float32 of 0.1 returns as f64 with its widened
        // digits, 0.10000000149011612.
        const char* readBack;
    };
    // Dates are rounded down to whole seconds, not towards zero: 725857445.75 becomes 725857445,
    // but -0.5 becomes -1, the last second of 2000. A carriage return is written as a numeric
    // reference because an XML reader turns a raw one into a newline. The date -63113904000 is
    // 730485 days of 86400 seconds before 2001, the first day of year 1.
    const Case cases[] = {
        {"negative int32", Number::createInt32(-1), "<integer>-1</integer>", "i32(-1)"},
        {"int32 min", Number::createInt32(INT32_MIN), "<integer>-2147483648</integer>", "i32(-2147483648)"},
        {"small int64", Number::createInt64(5), "<integer>5</integer>", "i32(5)"},
        {"large int64", Number::createInt64(int64_t{1} << 40), "<integer>1099511627776</integer>",
         "i64(1099511627776)"},
        {"int64 min", Number::createInt64(INT64_MIN), "<integer>-9223372036854775808</integer>",
         "i64(-9223372036854775808)"},
        {"int64 max", Number::createInt64(INT64_MAX), "<integer>9223372036854775807</integer>",
         "i64(9223372036854775807)"},
        {"integral real", Number::createFloat64(3.0), "<real>3.0</real>", "f64(3)"},
        {"zero real", Number::createFloat64(0.0), "<real>0.0</real>", "f64(0)"},
        {"minus zero", Number::createFloat64(-0.0), "<real>-0.0</real>", "f64(-0)"},
        {"tenth", Number::createFloat64(0.1), "<real>0.1</real>", "f64(0.10000000000000001)"},
        {"large real", Number::createFloat64(1e300), "<real>1e+300</real>", "f64(1.0000000000000001e+300)"},
        {"negative real", Number::createFloat64(-2.5e-300), "<real>-2.5e-300</real>", "f64(-2.5e-300)"},
        {"subnormal real", Number::createFloat64(5e-324), "<real>5e-324</real>", "f64(4.9406564584124654e-324)"},
        {"float32", Number::createFloat32(0.1f), "<real>0.10000000149011612</real>", "f64(0.10000000149011612)"},
        {"nan", Number::createFloat64(std::nan("")), "<real>nan</real>", "f64(nan)"},
        {"infinity", Number::createFloat64(kInf), "<real>+infinity</real>", "f64(inf)"},
        {"minus infinity", Number::createFloat64(-kInf), "<real>-infinity</real>", "f64(-inf)"},
        {"true", Boolean::create(true), "<true/>", "true"},
        {"false", Boolean::create(false), "<false/>", "false"},
        {"date", Date::create(725857445.75), "<date>2024-01-02T03:04:05Z</date>", "date(725857445)"},
        {"date before 2001", Date::create(-0.5), "<date>2000-12-31T23:59:59Z</date>", "date(-1)"},
        {"unix epoch", Date::create(-978307200), "<date>1970-01-01T00:00:00Z</date>", "date(-978307200)"},
        {"date past 2038", Date::create(3124137600), "<date>2100-01-01T00:00:00Z</date>", "date(3124137600)"},
        {"first day of year 1", Date::create(-63113904000), "<date>0001-01-01T00:00:00Z</date>", "date(-63113904000)"},
        {"data", Data::create("\x00\x01\x02\x03", 4), "AAECAw==", "data(00010203)"},
        {"empty data", Data::create(nullptr, 0), "<data>", "data()"},
        {"markup characters", String::create("<a & b>"), "<string>&lt;a &amp; b&gt;</string>", "\"<a & b>\""},
        {"carriage return", String::create("a\rb\r\n"), "<string>a&#13;b&#13;\n</string>", "\"a\\rb\\r\\n\""},
        {"tab and newline", String::create("a\tb\n"), "<string>a\tb\n</string>", "\"a\\tb\\n\""},
        {"empty string", String::create(""), "<string></string>", "\"\""},
        {"unicode", String::create("\xC3\xA9\xF0\x9F\x98\x80"), "<string>\xC3\xA9\xF0\x9F\x98\x80</string>",
         "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"empty array", Array::create(), "<array/>", "[]"},
        {"empty dict", Dictionary::create(), "<dict/>", "{}"},
        {"string that looks like a date tag", String::create("<date>"), "<string>&lt;date&gt;</string>", "\"<date>\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string xml = WriteXML(*c.value, &error);
        // WriteXML reports failure by returning an empty string.
        ASSERT_FALSE(xml.empty()) << error;
        EXPECT_EQ(xml.rfind(kHeader, 0), 0u) << xml;
        EXPECT_NE(xml.find(c.written), std::string::npos) << xml;
        auto back = ReadXML(xml, &error);
        ASSERT_TRUE(back) << error << "\n" << xml;
        EXPECT_EQ(Describe(back), c.readBack);
    }
}

TEST_F(XmlTest, RoundTripKeepsEverything)
{
    auto root = Dictionary::createMutable();
    auto list = Array::createMutable();
    list->append(Number::createInt32(-7));
    // This is 8589934592, beyond int32, so it comes back as an int64. A small int64 would come
    // back as an int32.
    list->append(Number::createInt64(int64_t{1} << 33));
    // One third has no finite decimal form, so the text needs enough digits to restore the same
    // double.
    list->append(Number::createFloat64(1.0 / 3));
    // A whole number of seconds, since the written form would drop a fraction.
    list->append(Date::create(86400 * 365));
    list->append(Data::createMutable(std::vector<uint8_t>(300, 0xAB)));
    // XML does not allow ]]> to stand raw in text, so its '>' has to be escaped.
    list->append(String::create("multi\nline \"quoted\" 'single' ]]> \xE2\x82\xAC"));
    root->set("list", list);
    root->set("nested", Dictionary::createMutable());
    root->setBool("on", true);
    root->setString("\xC3\xA9t\xC3\xA9 & <co>", "v");
    const std::string xml = WriteXML(*root);
    std::string error;
    auto back = ReadXML(xml, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->equals(*root)) << Describe(back) << "\n" << Describe(root);
    // Writing the value again must give the same bytes, so the output may not depend on how the
    // tree was built, such as the order in which keys were set.
    EXPECT_EQ(WriteXML(*back), xml);
}

// The writer is stricter than the reader: a raw U+0001 in a string is accepted when read but
// refused when written.
TEST_F(XmlTest, UnwritableValuesAreRefused)
{
    struct Case {
        const char* name;
        Ref<Value> value;
        const char* message;
    };
    auto withKey = [](std::string_view key) {
        auto d = Dictionary::createMutable();
        d->setInt32(key, 1);
        return d;
    };
    // 252423993600 seconds are 2921574 days after the start of 2001, the first moment of year
    // 10000, so one second less would still have a four-digit year. The nested row hides its bad
    // string two arrays down, so the refusal has to travel up from there.
    const Case cases[] = {
        {"control character", String::create("a\x01"), "string holds a character that XML cannot carry"},
        {"nul in a string", String::create(std::string_view("a\0b", 3)), "string holds a character"},
        {"U+FFFE", String::create("\xEF\xBF\xBE"), "string holds a character"},
        {"nul in a key", withKey(std::string_view("k\0", 2)), "key holds a character"},
        {"invalid utf-8 in a key", withKey("k\xFF"), "key holds a character"},
        {"nested deep in an array", Array::create({Array::create({String::create("\x1B")})}), "string holds"},
        {"date that is not a number", Date::create(std::nan("")), "date lies outside"},
        {"date after year 9999", Date::create(252423993600.0), "date lies outside"},
        {"infinite date", Date::create(std::numeric_limits<double>::infinity()), "date lies outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(WriteXML(*c.value, &error), "");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Each test gets its own folder, since googletest builds a new fixture object for every test.
class XmlFileTest : public LeakCheckedTest {
protected:
    TempDir dir_;

    // Names in the folder, used to show that a write leaves no extra file behind. They are sorted
    // because directory_iterator promises no order.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(XmlFileTest, WritesAndReplacesAtomically)
{
    ASSERT_TRUE(dir_.ok());
    const std::string path = dir_.file("prefs.plist");
    auto first = Dictionary::createMutable();
    first->setString("v", "one");
    std::string error;
    ASSERT_EQ(WriteXMLFile(path, *first, &error), 0) << error;
    EXPECT_EQ(ReadFileBytes(path), WriteXML(*first));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Under the common umask 022 a new file gets 0644, or 0600 from mkstemp. With 0640 it shows if
    // the second write did not carry the old mode over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    auto second = Dictionary::createMutable();
    second->setString("v", "two");
    ASSERT_EQ(WriteXMLFile(path, *second, &error), 0) << error;
    auto back = ReadXMLFile(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->equals(*second));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's permissions are kept";
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.plist"});
}

TEST_F(XmlFileTest, FailedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(dir_.ok());
    const std::string path = dir_.file("prefs.plist");
    auto good = Dictionary::createMutable();
    good->setInt32("n", 1);
    std::string error;
    ASSERT_EQ(WriteXMLFile(path, *good, &error), 0) << error;
    const std::string before = ReadFileBytes(path);

    // XML cannot carry the bell character, so the write must fail with -EINVAL and leave the old
    // bytes alone.
    auto bad = Dictionary::createMutable();
    bad->setString("s", "bell\x07");
    EXPECT_EQ(WriteXMLFile(path, *bad, &error), -EINVAL);
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_EQ(ReadFileBytes(path), before);

    // The rename fails when a folder stands where the file should go.
    const std::string folder = dir_.file("taken");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // A file cannot be renamed over a folder, and the inner folder keeps the outer one from being
    // removed as empty.
    ASSERT_EQ(::mkdir((folder + "/inside").c_str(), 0755), 0);
    const int32_t status = WriteXMLFile(folder, *good, &error);
    EXPECT_LT(status, 0);
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(entries(), (std::vector<std::string>{"prefs.plist", "taken"})) << "no temporary file is left";

    EXPECT_EQ(WriteXMLFile(dir_.file("missing/x.plist"), *good, &error), -ENOENT);
    EXPECT_NE(error.find("missing/x.plist"), std::string::npos) << error;
}

TEST_F(XmlFileTest, ReadErrorsNameTheFile)
{
    ASSERT_TRUE(dir_.ok());
    std::string error;
    const std::string missing = dir_.file("absent.plist");
    EXPECT_FALSE(ReadXMLFile(missing, &error));
    EXPECT_EQ(error.rfind(missing + ": cannot open", 0), 0u) << error;

    const std::string damaged = dir_.file("damaged.plist");
    WriteFileBytes(damaged, Doc("<dict>\n<key>a</key>\n<integer>x</integer>\n</dict>"));
    EXPECT_FALSE(ReadXMLFile(damaged, &error));
    EXPECT_EQ(error, damaged + ": line 6, column 1: <integer> does not hold an integer");

    // A folder exists, so the error differs from that for a missing file, and it has no line
    // number because nothing was parsed.
    EXPECT_FALSE(ReadXMLFile(dir_.path(), &error));
    EXPECT_EQ(error, dir_.path() + ": not a regular file");

    const std::string good = dir_.file("good.plist");
    WriteFileBytes(good, Doc("<array><string>s</string></array>"));
    auto value = ReadXMLFile(good, &error, false);
    ASSERT_TRUE(value) << error;
    EXPECT_TRUE(AllMutable(value.get(), false));
}

} // namespace
} // namespace plist::testing

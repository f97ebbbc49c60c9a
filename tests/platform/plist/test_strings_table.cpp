/*
 * Checks the strings-table reader, from text in memory up to files on disk. The table-driven tests
 * hand an input to ReadStringsTable and compare either the Describe text of the result or the
 * whole error message, so a change in wording or in line counting makes them fail. Utf16Bytes
 * turns UTF-16 code units into raw bytes for the tests of encoded input. The last test writes
 * tables into a temporary directory and expects the path in front of the message.
 */
#include "tests/platform/plist/plist_test_util.h"

namespace plist::testing {
namespace {

using StringsTableTest = LeakCheckedTest;

TEST_F(StringsTableTest, ReadsEntries)
{
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // Numeric escapes name code points: \U accepts fewer than four digits, so \U41 is A, and octal
    // \351 is 0xE9, which comes out as the UTF-8 bytes C3 A9. A lone \UD83D turns into U+FFFD, and
    // the unknown escape \q keeps just its letter. The expected text with \xBA is split before the
    // A because C++ would otherwise read that A as a further hex digit.
    const Case cases[] = {
        {"one entry", "\"a\" = \"b\";", "{\"a\": \"b\"}"},
        {"empty table", "", "{}"},
        {"only comments", "/* header */\n// nothing here\n", "{}"},
        {"comments between tokens", "/* c */ \"a\" /* c */ = // c\n \"b\" /* c */ ; // end", "{\"a\": \"b\"}"},
        {"comment at the end without newline", "\"a\" = \"b\"; // done", "{\"a\": \"b\"}"},
        {"comment markers inside strings", "\"a/*\" = \"//b*/\";", "{\"a/*\": \"//b*/\"}"},
        {"several entries, sorted by key", "\"z\" = \"1\";\n\"m\" = \"2\";\r\n\"a\" = \"3\";",
         "{\"a\": \"3\", \"m\": \"2\", \"z\": \"1\"}"},
        {"escapes", R"("k" = "a\nb\tc\rd\"e\\f\'g";)", "{\"k\": \"a\\nb\\tc\\rd\\\"e\\\\f'g\"}"},
        {"rare escapes", R"("k" = "\a\b\f\v\q";)", "{\"k\": \"\\x07\\x08\\x0c\\x0bq\"}"},
        {"unicode escapes", R"("k" = "\U00e9\u00E9\U263A\U41";)",
         "{\"k\": \"\xC3\xA9\xC3\xA9\xE2\x98\xBA"
         "A\"}"},
        {"surrogate pair escapes", R"("k" = "\UD83D\UDE00";)", "{\"k\": \"\xF0\x9F\x98\x80\"}"},
        {"unpaired surrogate escape", R"("k" = "\UD83Dx";)", "{\"k\": \"\xEF\xBF\xBDx\"}"},
        {"octal escapes", R"("k" = "\101\0\7\351";)", "{\"k\": \"A\\x00\\x07\xC3\xA9\"}"},
        {"escaped newline", "\"k\" = \"a\\\nb\";", "{\"k\": \"a\\nb\"}"},
        {"raw newline in a string", "\"k\" = \"line1\nline2\";", "{\"k\": \"line1\\nline2\"}"},
        {"unquoted key and value", "Key_1.x-y/z:$+ = value;", "{\"Key_1.x-y/z:$+\": \"value\"}"},
        {"unquoted number", "count = 42;", "{\"count\": \"42\"}"},
        {"shorthand", "\"OK\";\n\"Cancel\" ;", "{\"Cancel\": \"Cancel\", \"OK\": \"OK\"}"},
        {"single quotes", "'a \"q\"' = 'b\\'s';", "{\"a \\\"q\\\"\": \"b's\"}"},
        {"repeated key: the last wins", "\"a\" = \"1\"; \"a\" = \"2\";", "{\"a\": \"2\"}"},
        {"empty key and value", "\"\" = \"\";", "{\"\": \"\"}"},
        {"braces", "{\n  \"a\" = \"b\";\n}\n", "{\"a\": \"b\"}"},
        {"utf-8 text", "\"\xC3\xA9t\xC3\xA9\" = \"\xE2\x98\x83 \xF0\x9F\x98\x80\";",
         "{\"\xC3\xA9t\xC3\xA9\": \"\xE2\x98\x83 \xF0\x9F\x98\x80\"}"},
        {"utf-8 byte-order mark", "\xEF\xBB\xBF\"a\" = \"b\";", "{\"a\": \"b\"}"},
        {"whitespace variety", " \t\f\v\"a\"\t=\t\"b\"\t;\t", "{\"a\": \"b\"}"},
        {"xml property list form",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
         "version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>",
         "{\"a\": \"b\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto table = ReadStringsTable(c.text, &error);
        // Ends the whole test on a null table, because the checks below need a parsed value.
        ASSERT_TRUE(table) << error;
        EXPECT_EQ(Describe(table.get()), c.expected);
        EXPECT_TRUE(AllMutable(table.get(), false));
    }
}

TEST_F(StringsTableTest, ErrorsNameTheLine)
{
    struct Case {
        const char* name;
        std::string text;
        const char* expected; // the whole message
    };
    const Case cases[] = {
        {"missing semicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";",
         "line 3: expected ';' after the value of \"c\""},
        {"missing semicolon at the end", "\"a\" = \"b\"", "line 1: expected ';' after the value of \"a\""},
        {"missing equals", "\n\"a\" \"b\";", "line 2: expected '=' or ';' after the key \"a\""},
        {"missing value", "\"a\" = ;", "line 1: expected a value"},
        {"value cut off", "\"a\" =", "line 1: expected a value at the end of the table"},
        {"unterminated string", "\"a\" = \"b\";\n\n\"c\" = \"no end;\n", "line 3: unterminated string"},
        {"backslash at the end", "\"a\" = \"b\\", "line 1: unterminated string"},
        {"unterminated comment", "\"a\" = \"b\";\n/* open\n\n", "line 2: unterminated comment"},
        {"stray character", "\"a\" = \"b\";\n\n= \"c\";", "line 3: expected a key"},
        {"hex escape without digits", "\n\"a\" = \"\\Uxyz\";", "line 2: \\U not followed by hex digits"},
        {"invalid utf-8", "\"a\" = \"b\";\n\"c\" = \"d\";\n\"\xC3\x28\" = \"e\";", "line 3: text is not valid UTF-8"},
        {"missing closing brace", "{ \"a\" = \"b\";\n", "line 2: missing '}' at the end of the table"},
        {"text after the closing brace", "{ \"a\" = \"b\"; }\nx", "line 2: text after the closing '}'"},
        {"xml with a non-string value", "<plist><dict><key>n</key><integer>1</integer></dict></plist>",
         "line 1: the value of \"n\" is not a string"},
        {"xml that is no dictionary", "<plist><array/></plist>", "line 1: the property list is not a dictionary"},
        {"damaged xml", "<plist><dict>\n<key>a</key></plist>", "line 2, column 13: key 'a' has no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto table = ReadStringsTable(c.text, &error);
        // The streamed Describe is evaluated only if the expectation fails, so it never sees the
        // null table of a passing case.
        EXPECT_FALSE(table) << Describe(table.get());
        EXPECT_EQ(error, c.expected);
    }
}

// Works on code units, not characters, so surrogates pass through unchanged and a test can produce
// malformed UTF-16. U+00E9 becomes 00 E9 in big-endian order and E9 00 in little-endian order.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian, bool mark)
{
    std::string out;
    auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    // The mark goes through the same byte swap as the text, giving FE FF or FF FE.
    if (mark)
        put(0xFEFF);
    for (char16_t u : text)
        put(u);
    return out;
}

TEST_F(StringsTableTest, ReadsUtf16)
{
    // U+1F5A8 lies outside the 16-bit range, so the reader has to join the pair D83D DDA8 into the
    // four bytes F0 9F 96 A8.
    const std::u16string text = u"/* UTF-16 */\n\"PDE Shell\" = \"Fonctions \u00e9tendues \U0001F5A8\";\n\"OK\";\n";
    for (bool bigEndian : {false, true}) {
        // Without the mark, the reader can learn the byte order only from the content.
        for (bool mark : {true, false}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (mark ? " with mark" : " without mark"));
            std::string error;
            auto table = ReadStringsTable(Utf16Bytes(text, bigEndian, mark), &error);
            ASSERT_TRUE(table) << error;
            EXPECT_EQ(Describe(table.get()),
                      "{\"OK\": \"OK\", \"PDE Shell\": \"Fonctions \xC3\xA9tendues \xF0\x9F\x96\xA8\"}");
        }
    }
}

TEST_F(StringsTableTest, Utf16ErrorsNameTheLine)
{
    // One string serves three failing calls, and the exact comparisons show that a new message
    // replaces the old one instead of being added to it.
    std::string error;
    EXPECT_FALSE(ReadStringsTable(Utf16Bytes(u"\"a\" = \"b\";\n\"c\" = \"d\"\n", false, true), &error));
    EXPECT_EQ(error, "line 3: expected ';' after the value of \"c\"");

    const char16_t unpaired[] = {u'"', u'a', u'"', u';', u'\n', u'"', 0xDC00, u'"', u';', 0};
    EXPECT_FALSE(ReadStringsTable(Utf16Bytes(unpaired, true, true), &error));
    EXPECT_EQ(error, "line 2: unpaired surrogate in UTF-16 text");

    // Two bytes of mark and eight of text plus the extra x make 11, an odd count that leaves half
    // a code unit.
    EXPECT_FALSE(ReadStringsTable(Utf16Bytes(u"\"a\";", false, true) + "x", &error));
    EXPECT_EQ(error, "line 1: UTF-16 text ends in the middle of a character");
}

TEST_F(StringsTableTest, FilesAreNamedInErrors)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string error;
    const std::string missing = dir.file("Missing.strings");
    EXPECT_FALSE(ReadStringsTableFile(missing, &error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the message open.
    EXPECT_EQ(error.rfind(missing + ": cannot open", 0), 0u) << error;

    const std::string bad = dir.file("Bad.strings");
    WriteFileBytes(bad, "\"a\" = \"b\";\n\"c\" = ;\n");
    EXPECT_FALSE(ReadStringsTableFile(bad, &error));
    EXPECT_EQ(error, bad + ": line 2: expected a value");

    const std::string good = dir.file("Localizable.strings");
    // UTF-16 bytes on disk show that the file reader goes through encoding detection as well.
    WriteFileBytes(good, Utf16Bytes(u"\"Cancel\" = \"Annuler\";", false, true));
    auto table = ReadStringsTableFile(good, &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(Describe(table.get()), "{\"Cancel\": \"Annuler\"}");
}

} // namespace
} // namespace plist::testing

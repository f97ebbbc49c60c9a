// Files we write must read the same in Python's plistlib, and files plistlib
// writes must read here: an independent reader and writer of the format.

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/platform/plist/plist_test_util.h"

namespace plist::testing {
namespace {

// Prints a plist file as tagged JSON, or writes a fixed sample with plistlib.
const char* const kScript = R"PY(
import datetime, json, plistlib, struct, sys

def tag(v):
    if isinstance(v, bool): return {"b": v}
    if isinstance(v, int): return {"i": str(v)}
    if isinstance(v, float): return {"r": "nan" if v != v else struct.pack(">d", v).hex()}
    if isinstance(v, str): return {"s": v}
    if isinstance(v, bytes): return {"d": v.hex()}
    if isinstance(v, datetime.datetime):
        return {"t": "%04d-%02d-%02dT%02d:%02d:%02dZ" % (v.year, v.month, v.day, v.hour, v.minute, v.second)}
    if isinstance(v, list): return {"a": [tag(x) for x in v]}
    if isinstance(v, dict): return {"o": {k: tag(x) for k, x in v.items()}}
    raise TypeError(type(v))

mode, path = sys.argv[1], sys.argv[2]
if mode == "read":
    with open(path, "rb") as f:
        print(json.dumps(tag(plistlib.load(f)), sort_keys=True, separators=(",", ":")))
elif mode == "sample":
    sample = {
        "small": 1, "negative": -1, "int32max": 2**31 - 1, "int32min": -2**31, "above32": 2**31,
        "big": 2**40, "negbig": -2**40, "int64max": 2**63 - 1, "int64min": -2**63,
        "real": 3.0, "tenth": 0.1, "huge": 1e300,
        "yes": True, "no": False,
        "when": datetime.datetime(2024, 1, 2, 3, 4, 5), "old": datetime.datetime(1900, 2, 28, 12, 0, 0),
        "bytes": bytes(range(256)),
        "text": "h\u00e9llo \u2603 \U0001F600 <&> \"q\" 'a'\ttab\nline",
        "empty": "",
        "list": [1, "two", [3.5, {}], []],
        "nested": {"inner": {"deep": [True]}},
        "\u00e9t\u00e9": "unicode key",
    }
    with open(path, "wb") as f:
        plistlib.dump(sample, f, fmt=plistlib.FMT_XML, sort_keys=False)
elif mode == "toobig":
    with open(path, "wb") as f:
        plistlib.dump({"n": 2**64 - 1}, f, fmt=plistlib.FMT_XML)
)PY";

// Fixture that runs Python against files in a temporary directory. SetUp writes the script there,
// and runPython calls it with a mode and a file path. A test compares the printed text with what
// Tagged builds from the value tree in memory, so both sides must produce the same JSON byte for
// byte.
class PythonInteropTest : public LeakCheckedTest {
protected:
    TempDir dir_;
    std::string script_;

    void SetUp() override
    {
        // The base class set-up has to be called by hand, because this override replaces it.
        LeakCheckedTest::SetUp();
        ASSERT_TRUE(dir_.ok());
        // A non-zero status covers a missing interpreter as well as a failed import. Skipping
        // inside SetUp also keeps the test body from running, so a machine without Python reports
        // a skip instead of a failure.
        if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "python3 with plistlib is not available";
        }
        script_ = dir_.file("plist_tool.py");
        WriteFileBytes(script_, kScript);
    }

    // Runs the script; returns its standard output, or "" with a failure.
    std::string runPython(const std::string& mode, const std::string& path)
    {
        const std::string out = dir_.file("python.out");
        // Standard error joins standard output in the same file, so a Python traceback ends up in
        // the failure message below. The single quotes allow spaces in paths; the paths must not
        // contain a single quote themselves.
        const std::string command = "python3 '" + script_ + "' " + mode + " '" + path + "' > '" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string text = ReadFileBytes(out);
        // This has to be EXPECT, since ASSERT can't be used in a function that returns a value.
        // Callers that need the file Python wrote must therefore check HasFailure() before they go
        // on.
        EXPECT_EQ(status, 0) << text;
        return status == 0 ? text : "";
    }
};

// The same tagged JSON as the script prints (json.dumps with sorted keys,
// compact separators and ASCII escapes).
std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (char16_t u : String::create(utf8)->utf16()) {
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20 || u > 0x7E) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u));
                out += buf;
            } else {
                out.push_back(static_cast<char>(u));
            }
        }
    }
    return out + "\"";
}

// C++ counterpart of tag() in the script, recursing through arrays and dictionaries. Results are
// compared as text, so a change to a tag, a number format or a separator must be made in both
// places.
std::string Tagged(const Value* v)
{
    switch (v->type()) {
    case Type::Boolean:
        return std::string("{\"b\":") + (As<Boolean>(v)->value() ? "true" : "false") + "}";
    case Type::Number: {
        const Number* n = As<Number>(v);
        // Integers are printed as decimal strings whatever their width, so Int32 and Int64 look
        // alike here, as they do in Python. Either kind fits in int64_t, which is why the result
        // of getInt64 isn't needed.
        if (!n->isFloat()) {
            int64_t i = 0;
            n->getInt64(i);
            return "{\"i\":\"" + std::to_string(i) + "\"}";
        }
        const double d = n->asDouble();
        // NaN has many bit patterns and text doesn't carry them, so both sides reduce it to one
        // word.
        if (std::isnan(d))
            return "{\"r\":\"nan\"}";
        // Comparing the bits avoids differences in decimal formatting and keeps -0.0 apart from
        // 0.0. Printing the integer from its high digit down matches Python's big-endian pack: 3.0
        // gives 4008000000000000.
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char buf[24];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
        return std::string("{\"r\":\"") + buf + "\"}";
    }
    case Type::String:
        return "{\"s\":" + JsonString(As<String>(v)->utf8()) + "}";
    case Type::Data: {
        std::string hex;
        char buf[4];
        for (uint8_t b : As<Data>(v)->bytes()) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            hex += buf;
        }
        return "{\"d\":\"" + hex + "\"}";
    }
    // Adding 978307200 moves the count from 2001-01-01 to the Unix epoch: 725857445 becomes
    // 1704164645, which is 2024-01-02T03:04:05Z. Rounding with floor sends -0.25 to -1, the second
    // that contains it, where a plain cast would give 0.
    case Type::Date: {
        // Whole seconds, as written.
        const auto total = static_cast<long long>(std::floor(As<Date>(v)->secondsSince2001())) + 978307200LL;
        const time_t t = static_cast<time_t>(total);
        struct tm tm {};
        gmtime_r(&t, &tm);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
        return std::string("{\"t\":\"") + buf + "\"}";
    }
    case Type::Array: {
        std::string out = "{\"a\":[";
        const auto& items = As<Array>(v)->items();
        for (size_t i = 0; i < items.size(); ++i)
            out.append(i ? "," : "").append(Tagged(items[i].get()));
        return out + "]}";
    }
    case Type::Dictionary: {
        std::string out = "{\"o\":{";
        bool first = true;
        // The items have to come in the order sort_keys gives. Python sorts by code point, and
        // sorting UTF-8 by bytes yields the same order, so the dictionary's own key order can be
        // used as it is.
        for (const auto& [key, item] : As<Dictionary>(v)->items()) {
            out.append(first ? "" : ",").append(JsonString(key) + ":" + Tagged(item.get()));
            first = false;
        }
        return out + "}}";
    }
    }
    // The cases above return, so this is reached just for a type value that has no case.
    return "";
}

// Writes a tree of edge cases, lets plistlib load it, and compares Python's view with the tree
// itself.
TEST_F(PythonInteropTest, PlistlibReadsWhatWeWrite)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    auto root = Dictionary::createMutable();
    auto numbers = Array::createMutable();
    for (int64_t i :
         {int64_t{0}, int64_t{-1}, int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{1} << 40, INT64_MIN, INT64_MAX}) {
        numbers->append(Number::createInt64(i));
    }
    numbers->append(Number::createInt32(-42));
    // Values that show up lost digits or special cases: 1.0 / 3 needs 17 significant digits to
    // survive as text, 5e-324 is the smallest positive double, and minus zero, the infinities and
    // NaN need their own spelling.
    for (double d : {3.0, 0.1, 1.0 / 3, 1e300, 2.5e-300, 5e-324, -7.25, -0.0, kInf, -kInf, std::nan("")}) {
        numbers->append(Number::createFloat64(d));
    }
    // Expected to come back as the float widened to double, 3fb99999a0000000, and not as the
    // double nearest to 0.1.
    numbers->append(Number::createFloat32(0.1f));
    root->set("numbers", numbers);
    root->setBool("yes", true);
    root->setBool("no", false);
    // In order: 2024-01-02T03:04:05Z, the Unix epoch, the start of 2100, noon on 1900-02-28, and a
    // fraction that must drop to the whole second.
    root->set("dates", Array::create({Date::create(725857445), Date::create(-978307200), Date::create(3124137600),
                                      Date::create(-3182241600), Date::create(0.75)}));
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    root->set("bytes", Data::create(bytes));
    root->set("noBytes", Data::create(nullptr, 0));
    // XML parsers turn a raw carriage return into a newline and forbid a literal ]]> in text, so
    // these, like the markup characters, survive only if the writer escapes them.
    root->setString("text", "h\xC3\xA9llo \xE2\x98\x83 \xF0\x9F\x98\x80 <&> \"q\" 'a'\ttab\nline\rreturn ]]> end");
    root->setString("empty", "");
    root->setString("\xC3\xA9t\xC3\xA9 <&>", "unicode key");
    auto nested = Dictionary::createMutable();
    nested->set("list", Array::create({Array::create(), Dictionary::create(), String::create("x")}));
    root->set("nested", nested);

    const std::string path = dir_.file("ours.plist");
    std::string error;
    ASSERT_EQ(WriteXMLFile(path, *root, &error), 0) << error;
    const std::string printed = runPython("read", path);
    EXPECT_EQ(printed, Tagged(root.get()) + "\n");
}

// Starts from a file plistlib wrote, checks the parsed tree in detail, then sends the same file
// and tree through the comparison used above.
TEST_F(PythonInteropTest, WeReadWhatPlistlibWrites)
{
    const std::string path = dir_.file("theirs.plist");
    runPython("sample", path);
    // The printed text isn't needed here, but reading the file makes sense only if the script
    // succeeded.
    ASSERT_FALSE(HasFailure());
    std::string error;
    auto value = ReadXMLFile(path, &error);
    ASSERT_TRUE(value) << error << "\n" << ReadFileBytes(path);

    std::string hex;
    char buf[4];
    for (int i = 0; i < 256; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", i);
        hex += buf;
    }
    // Describe shows the number kind, which the tagged JSON hides. Integers that fit 32 bits are
    // read as Int32 and others as Int64: 2147483647 is i32, 2147483648 is i64. Reals stay Float64
    // even when whole, as in f64(3). Keys come out sorted although the sample was written
    // unsorted.
    EXPECT_EQ(
        Describe(value),
        "{\"above32\": i64(2147483648), \"big\": i64(1099511627776), \"bytes\": data(" + hex +
            "), "
            "\"empty\": \"\", \"huge\": f64(1.0000000000000001e+300), \"int32max\": i32(2147483647), "
            "\"int32min\": i32(-2147483648), \"int64max\": i64(9223372036854775807), "
            "\"int64min\": i64(-9223372036854775808), \"list\": [i32(1), \"two\", [f64(3.5), {}], []], "
            "\"negative\": i32(-1), \"negbig\": i64(-1099511627776), \"nested\": {\"inner\": {\"deep\": [true]}}, "
            "\"no\": false, \"old\": date(-3182241600), \"real\": f64(3), \"small\": i32(1), \"tenth\": "
            "f64(0.10000000000000001), "
            "\"text\": \"h\xC3\xA9llo \xE2\x98\x83 \xF0\x9F\x98\x80 <&> \\\"q\\\" 'a'\\ttab\\nline\", "
            "\"when\": date(725857445), \"yes\": true, \"\xC3\xA9t\xC3\xA9\": \"unicode key\"}");
    // And what we make of it reads the same in plistlib again.
    EXPECT_EQ(runPython("read", path), Tagged(value.get()) + "\n");
}

TEST_F(PythonInteropTest, IntegersBeyondInt64AreRefused)
{
    const std::string path = dir_.file("toobig.plist");
    runPython("toobig", path);
    ASSERT_FALSE(HasFailure());
    // Makes sure Python really stored 2^64 - 1 in full, so that the refusal below is about its
    // size and not about a file that lacks the number.
    ASSERT_NE(ReadFileBytes(path).find("18446744073709551615"), std::string::npos);
    std::string error;
    EXPECT_FALSE(ReadXMLFile(path, &error));
    EXPECT_NE(error.find("outside the signed 64-bit range"), std::string::npos) << error;
}

} // namespace
} // namespace plist::testing

#pragma once

// Shared by the preference, watermark and fax tests: a fresh temporary folder
// tree with the platform's folders pointed into it, and a check that Python's
// plistlib reads a file to the same values as our reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plist/plist.h"
#include "platform/system/folders.h"

namespace prefstest {

inline std::string MakeTempFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ondak-prefs-XXXXXX";
    std::string buf = pattern;
    if (!mkdtemp(buf.data()))
        return {};
    return buf;
}

inline void RemoveTree(const std::string& path)
{
    if (path.size() > 12 && path.find("/ondak-prefs-") != std::string::npos) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

/// A temporary root with a support folder (whose name has a blank, as the
/// real one has), a user preferences folder and an address book folder; the
/// platform points at them for the test's lifetime.
class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = MakeTempFolder();
        ASSERT_FALSE(root.empty());
        support = root + "/Application Support";
        userPrefs = root + "/config";
        contacts = root + "/contacts";
        ASSERT_EQ(0, mkdir(support.c_str(), 0755));
        ASSERT_EQ(0, mkdir(userPrefs.c_str(), 0700));
        shared = support + "/Ondak";
        systemfolders::SetSupportFolder(support);
        systemfolders::SetUserPreferencesFolder(userPrefs);
        systemfolders::SetAddressBookFolder(contacts);
    }
    void TearDown() override
    {
        systemfolders::SetWriteHook(nullptr);
        systemfolders::SetSupportFolder(std::nullopt);
        systemfolders::SetUserPreferencesFolder(std::nullopt);
        systemfolders::SetAddressBookFolder(std::nullopt);
        RemoveTree(root);
    }

    std::string root, support, userPrefs, contacts, shared;
};

inline std::string Hex(const void* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

/// A canonical text of a value: types, exact bytes of strings and data, the
/// IEEE bits of reals (as doubles), dictionary keys sorted by UTF-8 bytes.
inline std::string CanonicalDump(const plist::Value* v)
{
    if (!v)
        return "null";
    switch (v->type()) {
    case plist::Type::String: {
        const std::string& s = static_cast<const plist::String*>(v)->utf8();
        return "s:" + Hex(s.data(), s.size());
    }
    case plist::Type::Number: {
        auto* n = static_cast<const plist::Number*>(v);
        if (n->isFloat()) {
            double d = n->asDouble();
            unsigned char be[8];
            uint64_t bits;
            memcpy(&bits, &d, 8);
            for (int i = 0; i < 8; ++i)
                be[i] = uint8_t(bits >> (56 - 8 * i));
            return "r:" + Hex(be, 8);
        }
        int64_t i = 0;
        n->getInt64(i);
        return "i:" + std::to_string(i);
    }
    case plist::Type::Boolean:
        return static_cast<const plist::Boolean*>(v)->value() ? "b:1" : "b:0";
    case plist::Type::Date:
        return "t";
    case plist::Type::Data: {
        const auto& b = static_cast<const plist::Data*>(v)->bytes();
        return "d:" + Hex(b.data(), b.size());
    }
    case plist::Type::Array: {
        std::string s = "[";
        for (const auto& item : static_cast<const plist::Array*>(v)->items())
            s += CanonicalDump(item.get()) + ",";
        return s + "]";
    }
    case plist::Type::Dictionary: {
        std::string s = "{";
        for (const auto& [key, item] : static_cast<const plist::Dictionary*>(v)->items())
            s += Hex(key.data(), key.size()) + "=" + CanonicalDump(item.get()) + ",";
        return s + "}";
    }
    }
    return "?";
}

inline const char* const kPlistlibDump = R"PY(
import plistlib, struct, sys
def dump(v):
    if isinstance(v, bool): return 'b:1' if v else 'b:0'
    if isinstance(v, int): return 'i:%d' % v
    if isinstance(v, float): return 'r:' + struct.pack('>d', v).hex()
    if isinstance(v, str): return 's:' + v.encode('utf-8').hex()
    if isinstance(v, bytes): return 'd:' + v.hex()
    if isinstance(v, list): return '[' + ''.join(dump(x) + ',' for x in v) + ']'
    if isinstance(v, dict):
        items = sorted(v.items(), key=lambda kv: kv[0].encode('utf-8'))
        return '{' + ''.join(k.encode('utf-8').hex() + '=' + dump(x) + ',' for k, x in items) + '}'
    return 't'
with open(sys.argv[1], 'rb') as f:
    sys.stdout.write(dump(plistlib.load(f, fmt=plistlib.FMT_XML)))
)PY";

inline bool HavePython()
{
    return system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
}

/// What plistlib makes of the file: the canonical dump, or "ERROR..." when it
/// refuses the file.
inline std::string PlistlibDump(const std::string& path)
{
    std::string script = path + ".dump.py";
    WriteFile(script, kPlistlibDump);
    std::string cmd = "python3 '" + script + "' '" + path + "' 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        if (pclose(p) != 0)
            out = "ERROR " + out;
    } else {
        out = "ERROR popen";
    }
    unlink(script.c_str());
    return out;
}

/// Expects plistlib to read `path` to exactly the values our reader sees.
inline void ExpectPlistlibAgrees(const std::string& path)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 with plistlib is not installed";
    std::string error;
    plist::Ref<plist::Value> ours = plist::ReadXMLFile(path, &error);
    ASSERT_TRUE(ours) << error;
    EXPECT_EQ(CanonicalDump(ours.get()), PlistlibDump(path)) << path;
}

} // namespace prefstest

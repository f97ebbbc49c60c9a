/*
 * Gives the property-list tests a leak-checking fixture, a byte-exact file writer and ways to
 * inspect a value tree. Describe walks a tree recursively and renders it as one line of text,
 * relying on Escaped for strings and keys and on FormatDouble for floating-point numbers and
 * dates, so an expectation can be a plain string comparison. AllMutable walks the same tree shape
 * but checks mutability flags instead.
 */
#pragma once

// Helpers shared by the property-list tests.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/plist/plist.h"
#include "tests/support/temp_folder.h"

namespace plist::testing {

/// Fails the test when it leaves values alive: every value it made must have
/// been freed by the time it ends.
class LeakCheckedTest : public ::testing::Test {
protected:
    // Takes a baseline rather than expecting zero, so values alive before the test aren't blamed
    // on it. A derived fixture that overrides SetUp or TearDown has to call these. Values kept in
    // fixture members must be released before TearDown, since members are destroyed only after it.
    void SetUp() override { liveAtStart_ = LiveValueCountForTesting(); }
    void TearDown() override { EXPECT_EQ(LiveValueCountForTesting(), liveAtStart_) << "property-list values leaked"; }

private:
    int64_t liveAtStart_ = 0;
};

using TempDir = testsupport::TempFolder;
using testsupport::ReadFileBytes;

inline void WriteFileBytes(const std::string& path, std::string_view bytes)
{
    // Binary mode and an explicit length keep the bytes exact, including embedded NULs and line
    // endings.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Escaped(std::string_view s)
{
    std::string out;
    for (char c : s) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed, pass the u < 0x20 test and come out as escapes instead of as themselves.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

inline std::string FormatDouble(double d)
{
    // Handled first because printf may add a sign to a NaN, which would make expectations differ
    // between platforms.
    if (std::isnan(d))
        return "nan";
    char buf[40];
    // 17 significant digits tell any two doubles apart, at the price of long forms: 0.1 prints as
    // 0.10000000000000001, while 2.5 stays 2.5.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

/// A compact text form of a value that shows number kinds, for tables of
/// expectations and readable failures: {"k": i32(1), "l": [f64(2.5), true]}.
inline std::string Describe(const Value* v)
{
    if (!v)
        return "null";
    switch (v->type()) {
    case Type::String:
        return std::string("\"").append(Escaped(As<String>(v)->utf8())).append("\"");
    case Type::Number: {
        const Number* n = As<Number>(v);
        int64_t i = 0;
        // The result matters only to the two integer kinds below; the floating-point kinds read
        // asDouble instead.
        n->getInt64(i);
        switch (n->kind()) {
        case NumberKind::Int32:
            return "i32(" + std::to_string(i) + ")";
        case NumberKind::Int64:
            return "i64(" + std::to_string(i) + ")";
        case NumberKind::Float32:
            return "f32(" + FormatDouble(n->asDouble()) + ")";
        case NumberKind::Float64:
            return "f64(" + FormatDouble(n->asDouble()) + ")";
        }
        return "?";
    }
    case Type::Boolean:
        return As<Boolean>(v)->value() ? "true" : "false";
    case Type::Date:
        return "date(" + FormatDouble(As<Date>(v)->secondsSince2001()) + ")";
    case Type::Data: {
        std::string out = "data(";
        char buf[4];
        for (uint8_t b : As<Data>(v)->bytes()) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            out += buf;
        }
        return out + ")";
    }
    case Type::Array: {
        std::string out = "[";
        const auto& items = As<Array>(v)->items();
        for (size_t i = 0; i < items.size(); ++i) {
            // The separator goes before each item but the first, so an empty array gives [].
            out += (i ? ", " : "") + Describe(items[i].get());
        }
        return out + "]";
    }
    case Type::Dictionary: {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, item] : As<Dictionary>(v)->items()) {
            out += (first ? "\"" : ", \"") + Escaped(key) + "\": " + Describe(item.get());
            first = false;
        }
        return out + "}";
    }
    }
    return "?";
}

inline std::string Describe(const Ref<Value>& v)
{
    return Describe(v.get());
}

/// True when every container, string and data value of the tree has the
/// given mutability.
inline bool AllMutable(const Value* v, bool expected)
{
    switch (v->type()) {
    case Type::String:
    case Type::Data:
        return v->isMutable() == expected;
    case Type::Array:
        if (v->isMutable() != expected)
            return false;
        for (const auto& item : As<Array>(v)->items()) {
            if (!AllMutable(item.get(), expected))
                return false;
        }
        return true;
    case Type::Dictionary:
        if (v->isMutable() != expected)
            return false;
        for (const auto& [key, item] : As<Dictionary>(v)->items()) {
            if (!AllMutable(item.get(), expected))
                return false;
        }
        return true;
    // Numbers, booleans and dates pass whichever way `expected` is set, so a tree made of just one
    // number satisfies both true and false.
    default:
        return true;
    }
}

} // namespace plist::testing

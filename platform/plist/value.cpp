/*
 * Implements reference-counted property-list values: creating, changing, comparing, converting and
 * deep-copying them. Factories pass each new object to adopt(), and release() deletes it when the
 * last reference goes. Methods that change a value first ask isMutable() and report a refusal by
 * returning false. The recursive functions lean on two rules about containers: they hold no nulls,
 * because the factories filter them out and insert() and set() refuse them, and they hold no
 * cycles, because WouldCycle() is asked before a value goes into an existing container.
 */
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/plist/plist.h"
#include "platform/system/utf.h"

namespace plist {

namespace {

// Counts the process's live values, for the leak checks.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int64_t> gLiveValues{0};

// Both limits are powers of two, so a double holds them exactly. INT64_MAX has no exact double and
// would round up to 2^63, which is why upper bounds are tested as "not below 2^63" instead of
// "above INT64_MAX".
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo31 = 2147483648.0;

bool IsContainer(const Value* v)
{
    return v->type() == Type::Array || v->type() == Type::Dictionary;
}

// True when `target` is `root` or lies anywhere below it. Used to keep
// containers acyclic, so that release, equality and writing always end.
bool Reaches(const Value* root, const Value* target)
{
    // Compares identity, not content: two equal but separate arrays do not form a cycle.
    if (root == target) {
        return true;
    }
    if (const Array* a = As<Array>(root)) {
        for (const auto& item : a->items()) {
            if (IsContainer(item.get()) && Reaches(item.get(), target)) {
                return true;
            }
        }
    } else if (const Dictionary* d = As<Dictionary>(root)) {
        for (const auto& [key, item] : d->items()) {
            if (IsContainer(item.get()) && Reaches(item.get(), target)) {
                return true;
            }
        }
    }
    return false;
}

// Storing v in container closes a loop exactly when container can already be reached from v. That
// includes v being the container itself. Scalars have no children, so they skip the walk.
bool WouldCycle(const Value* container, const Value* v)
{
    return IsContainer(v) && Reaches(v, container);
}

// Nearest integer in [lo, hi] to `d`; true when it equals `d` exactly.
bool DoubleToInt(double d, double lo, double hiExclusive, int64_t loInt, int64_t hiInt, int64_t& out)
{
    if (std::isnan(d)) {
        out = 0;
        return false;
    }
    // Rounds before the range tests, with halves going away from zero. For the 32-bit range,
    // 2147483647.4 becomes 2147483647 and is kept, while 2147483647.5 becomes 2147483648 and is
    // clamped. Both return false, since neither equals its result. The tests must precede the
    // cast, which is undefined for values outside the target type.
    const double r = std::round(d);
    if (r >= hiExclusive) {
        out = hiInt;
        return false;
    }
    if (r < lo) {
        out = loInt;
        return false;
    }
    out = static_cast<int64_t>(r);
    return r == d;
}

// Numbers compare by value and not by kind, so Int32 5, Int64 5 and Float64 5.0 are equal. NaN
// counts as equal to NaN here, unlike with the == operator, so a tree that holds one can equal its
// copy.
bool NumbersEqual(const Number& a, const Number& b)
{
    if (!a.isFloat() && !b.isFloat()) {
        int64_t x = 0, y = 0;
        a.getInt64(x);
        b.getInt64(y);
        return x == y;
    }
    if (a.isFloat() && b.isFloat()) {
        const double x = a.asDouble(), y = b.asDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    const Number& intNum = a.isFloat() ? b : a;
    const Number& realNum = a.isFloat() ? a : b;
    int64_t i = 0;
    intNum.getInt64(i);
    const double d = realNum.asDouble();
    // Compare exactly: converting the integer to double could round.
    if (std::isnan(d) || d != std::trunc(d) || d < -kTwo63 || d >= kTwo63) {
        return false;
    }
    // The checks above make this cast exact. With the integer 9007199254740993 and the real
    // 9007199254740992.0, converting the integer to double would round it down and report a match;
    // comparing as integers tells them apart.
    return static_cast<int64_t>(d) == i;
}

} // namespace

int64_t LiveValueCountForTesting()
{
    return gLiveValues.load(std::memory_order_relaxed);
}

Value::Value(Type type, bool isMutable) : type_(type), mutable_(isMutable)
{
    gLiveValues.fetch_add(1, std::memory_order_relaxed);
}

Value::~Value()
{
    gLiveValues.fetch_sub(1, std::memory_order_relaxed);
}

void Value::release() const
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes by threads that released earlier visible to the
    // thread that runs the destructor.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

// Compares content and ignores mutability, so a mutable string can equal an immutable one.
// Children are dereferenced without a null check, which relies on containers never storing null.
bool Value::equals(const Value& other) const
{
    if (this == &other) {
        return true;
    }
    if (type_ != other.type_) {
        return false;
    }
    switch (type_) {
    case Type::String:
        return static_cast<const String&>(*this).utf8() == static_cast<const String&>(other).utf8();
    case Type::Number:
        return NumbersEqual(static_cast<const Number&>(*this), static_cast<const Number&>(other));
    case Type::Boolean:
        return static_cast<const Boolean&>(*this).value() == static_cast<const Boolean&>(other).value();
    case Type::Date:
        return static_cast<const Date&>(*this).secondsSince2001() == static_cast<const Date&>(other).secondsSince2001();
    case Type::Data:
        return static_cast<const Data&>(*this).bytes() == static_cast<const Data&>(other).bytes();
    case Type::Array: {
        const auto& a = static_cast<const Array&>(*this).items();
        const auto& b = static_cast<const Array&>(other).items();
        if (a.size() != b.size()) {
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            if (!a[i]->equals(*b[i])) {
                return false;
            }
        }
        return true;
    }
    case Type::Dictionary: {
        const auto& a = static_cast<const Dictionary&>(*this).items();
        const auto& b = static_cast<const Dictionary&>(other).items();
        if (a.size() != b.size()) {
            return false;
        }
        // Both maps are sorted the same way, so a single walk compares them.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia->first != ib->first || !ia->second->equals(*ib->second)) {
                return false;
            }
        }
        return true;
    }
    }
    return false;
}

// Returns a tree whose containers are new objects, mutable or not as asked. Immutable strings and
// data, numbers, booleans and dates are shared by taking another reference. Mutable strings and
// data are duplicated and stay mutable whatever mutableContainers says. Even immutable containers
// are rebuilt, because a mutable value may sit somewhere below them.
Ref<Value> DeepCopy(const Value* value, bool mutableContainers)
{
    if (!value) {
        return nullptr;
    }
    switch (value->type()) {
    case Type::String: {
        const auto* s = static_cast<const String*>(value);
        if (!s->isMutable()) {
            return retained(const_cast<String*>(s));
        }
        return String::createMutable(s->utf8());
    }
    case Type::Data: {
        const auto* d = static_cast<const Data*>(value);
        if (!d->isMutable()) {
            return retained(const_cast<Data*>(d));
        }
        return Data::createMutable(d->bytes());
    }
    case Type::Number:
    case Type::Boolean:
    case Type::Date:
        return retained(const_cast<Value*>(value));
    case Type::Array: {
        std::vector<Ref<Value>> items;
        items.reserve(static_cast<const Array*>(value)->count());
        for (const auto& item : static_cast<const Array*>(value)->items()) {
            items.push_back(DeepCopy(item.get(), mutableContainers));
        }
        return mutableContainers ? Array::createMutable(std::move(items)) : Array::create(std::move(items));
    }
    case Type::Dictionary: {
        std::map<std::string, Ref<Value>, std::less<>> items;
        for (const auto& [key, item] : static_cast<const Dictionary*>(value)->items()) {
            // The source map is walked in key order, so each new key belongs at the end and the
            // hint spares a tree search.
            items.emplace_hint(items.end(), key, DeepCopy(item.get(), mutableContainers));
        }
        return mutableContainers ? Dictionary::createMutable(std::move(items)) : Dictionary::create(std::move(items));
    }
    }
    return nullptr;
}

// ---- String -----------------------------------------------------------------

Ref<String> String::create(std::string_view utf8)
{
    return adopt(new String(utf::SanitizeUtf8(utf8), false));
}

Ref<String> String::createMutable(std::string_view utf8)
{
    return adopt(new String(utf::SanitizeUtf8(utf8), true));
}

Ref<String> String::createFromUtf16(std::u16string_view utf16)
{
    std::string text;
    utf::Utf16ToUtf8(utf16, text, false);
    return adopt(new String(text, false));
}

std::u16string String::utf16() const
{
    return utf::Utf8ToUtf16(text_);
}

size_t String::lengthUtf16() const
{
    return utf::Utf16Length(text_);
}

bool String::set(std::string_view utf8)
{
    if (!isMutable()) {
        return false;
    }
    text_ = utf::SanitizeUtf8(utf8);
    return true;
}

// The appended piece is sanitized by itself, so a multi-byte character has to arrive whole in one
// call. Its halves, passed in two calls, would each be treated as ill-formed.
bool String::append(std::string_view utf8)
{
    if (!isMutable()) {
        return false;
    }
    text_ += utf::SanitizeUtf8(utf8);
    return true;
}

// ---- Number -----------------------------------------------------------------

Ref<Number> Number::createInt32(int32_t v)
{
    auto* n = new Number(NumberKind::Int32);
    n->v_.i = v;
    return adopt(n);
}

Ref<Number> Number::createInt64(int64_t v)
{
    auto* n = new Number(NumberKind::Int64);
    n->v_.i = v;
    return adopt(n);
}

Ref<Number> Number::createFloat32(float v)
{
    auto* n = new Number(NumberKind::Float32);
    n->v_.d = v; // exact: every float is a double
    return adopt(n);
}

Ref<Number> Number::createFloat64(double v)
{
    auto* n = new Number(NumberKind::Float64);
    n->v_.d = v;
    return adopt(n);
}

// The caller must point value at an object of the type that kind names. Copying with memcpy lets
// the pointer be unaligned. A null pointer or a kind outside the enumeration gives a null result.
Ref<Number> Number::create(NumberKind kind, const void* value)
{
    if (!value) {
        return nullptr;
    }
    switch (kind) {
    case NumberKind::Int32: {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        return createInt32(v);
    }
    case NumberKind::Int64: {
        int64_t v;
        std::memcpy(&v, value, sizeof v);
        return createInt64(v);
    }
    case NumberKind::Float32: {
        float v;
        std::memcpy(&v, value, sizeof v);
        return createFloat32(v);
    }
    case NumberKind::Float64: {
        double v;
        std::memcpy(&v, value, sizeof v);
        return createFloat64(v);
    }
    }
    return nullptr;
}

// Stores the nearest 32-bit value even when it returns false; false means out differs from the
// number held. An integer of 3000000000 yields 2147483647 and false.
bool Number::getInt32(int32_t& out) const
{
    int64_t wide;
    bool exact;
    if (isFloat()) {
        exact = DoubleToInt(v_.d, -kTwo31, kTwo31, INT32_MIN, INT32_MAX, wide);
    } else {
        wide = std::clamp<int64_t>(v_.i, INT32_MIN, INT32_MAX);
        exact = wide == v_.i;
    }
    out = static_cast<int32_t>(wide);
    return exact;
}

bool Number::getInt64(int64_t& out) const
{
    if (isFloat()) {
        return DoubleToInt(v_.d, -kTwo63, kTwo63, INT64_MIN, INT64_MAX, out);
    }
    out = v_.i;
    return true;
}

bool Number::getFloat32(float& out) const
{
    if (!isFloat()) {
        out = static_cast<float>(v_.i);
        const double back = out;
        // Casts back to see whether the float kept the integer: 16777217 becomes 16777216 and is
        // reported as inexact. Integers near INT64_MAX round up to 2^63, which no longer fits
        // int64_t, so the bound is tested before the cast.
        return back < kTwo63 && static_cast<int64_t>(back) == v_.i;
    }
    const double d = v_.d;
    if (std::isnan(d) || std::isinf(d)) {
        out = static_cast<float>(d);
        return true;
    }
    // A finite number too large for a float becomes the largest finite float of the same sign, not
    // infinity. Real infinities were handled above and count as exact.
    if (std::fabs(d) > FLT_MAX) {
        out = std::copysign(FLT_MAX, static_cast<float>(d));
        return false;
    }
    out = static_cast<float>(d);
    return static_cast<double>(out) == d;
}

bool Number::getFloat64(double& out) const
{
    if (isFloat()) {
        out = v_.d;
        return true;
    }
    out = static_cast<double>(v_.i);
    return out < kTwo63 && static_cast<int64_t>(out) == v_.i;
}

// Writes as many bytes as the requested kind has, without needing an aligned buffer. As in the
// typed getters, out is filled even when the result is false for an inexact conversion.
bool Number::getValue(NumberKind kind, void* out) const
{
    if (!out) {
        return false;
    }
    switch (kind) {
    case NumberKind::Int32: {
        int32_t v;
        const bool ok = getInt32(v);
        std::memcpy(out, &v, sizeof v);
        return ok;
    }
    case NumberKind::Int64: {
        int64_t v;
        const bool ok = getInt64(v);
        std::memcpy(out, &v, sizeof v);
        return ok;
    }
    case NumberKind::Float32: {
        float v;
        const bool ok = getFloat32(v);
        std::memcpy(out, &v, sizeof v);
        return ok;
    }
    case NumberKind::Float64: {
        double v;
        const bool ok = getFloat64(v);
        std::memcpy(out, &v, sizeof v);
        return ok;
    }
    }
    return false;
}

double Number::asDouble() const
{
    return isFloat() ? v_.d : static_cast<double>(v_.i);
}

// ---- Boolean, Date ----------------------------------------------------------

Ref<Boolean> Boolean::create(bool v)
{
    return adopt(new Boolean(v));
}

Ref<Date> Date::create(double secondsSince2001)
{
    return adopt(new Date(secondsSince2001));
}

Ref<Date> Date::now()
{
    using namespace std::chrono;
    // Seconds from 1970-01-01 to 2001-01-01: 11323 days of 86400 seconds. Dates are stored
    // relative to 2001, while the system clock counts from 1970.
    constexpr double kUnixTo2001 = 978307200.0;
    const double unixSeconds = duration<double>(system_clock::now().time_since_epoch()).count();
    return create(unixSeconds - kUnixTo2001);
}

// ---- Data -------------------------------------------------------------------

Ref<Data> Data::create(const void* bytes, size_t length)
{
    if (!bytes && length > 0) {
        return nullptr;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    return adopt(new Data(std::vector<uint8_t>(p, p + length), false));
}

Ref<Data> Data::create(std::vector<uint8_t> bytes)
{
    return adopt(new Data(std::move(bytes), false));
}

Ref<Data> Data::createMutable(std::vector<uint8_t> bytes)
{
    return adopt(new Data(std::move(bytes), true));
}

bool Data::set(std::vector<uint8_t> bytes)
{
    if (!isMutable()) {
        return false;
    }
    bytes_ = std::move(bytes);
    return true;
}

bool Data::append(const void* bytes, size_t length)
{
    if (!isMutable() || (!bytes && length > 0)) {
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + length);
    return true;
}

// ---- Array ------------------------------------------------------------------

namespace {

// A container built from a caller's items may not hold nulls.
std::vector<Ref<Value>> WithoutNulls(std::vector<Ref<Value>> items)
{
    // The remaining items keep their order but may move to lower indexes: a, null, b becomes a, b.
    items.erase(std::remove_if(items.begin(), items.end(), [](const Ref<Value>& v) { return !v; }), items.end());
    return items;
}

} // namespace

Ref<Array> Array::create(std::vector<Ref<Value>> items)
{
    return adopt(new Array(WithoutNulls(std::move(items)), false));
}

Ref<Array> Array::createMutable(std::vector<Ref<Value>> items)
{
    return adopt(new Array(WithoutNulls(std::move(items)), true));
}

bool Array::append(Value* v)
{
    return insert(items_.size(), v);
}

// An index equal to the size is valid and appends, which is how append() uses it; set() and
// remove() need an existing index. A false result leaves the array unchanged.
bool Array::insert(size_t index, Value* v)
{
    if (!isMutable() || !v || index > items_.size() || WouldCycle(this, v)) {
        return false;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), retained(v));
    return true;
}

bool Array::set(size_t index, Value* v)
{
    if (!isMutable() || !v || index >= items_.size() || WouldCycle(this, v)) {
        return false;
    }
    // The new reference is taken before the old one is dropped, so storing the value already in
    // this slot does not destroy it in between.
    items_[index] = retained(v);
    return true;
}

bool Array::remove(size_t index)
{
    if (!isMutable() || index >= items_.size()) {
        return false;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool Array::removeAll()
{
    if (!isMutable()) {
        return false;
    }
    items_.clear();
    return true;
}

// ---- Dictionary -------------------------------------------------------------

Ref<Dictionary> Dictionary::create()
{
    return adopt(new Dictionary(false));
}

Ref<Dictionary> Dictionary::createMutable()
{
    return adopt(new Dictionary(true));
}

namespace {

std::map<std::string, Ref<Value>, std::less<>> WithoutNulls(std::map<std::string, Ref<Value>, std::less<>> items)
{
    std::erase_if(items, [](const auto& entry) { return !entry.second; });
    return items;
}

} // namespace

Ref<Dictionary> Dictionary::create(std::map<std::string, Ref<Value>, std::less<>> items)
{
    auto* d = new Dictionary(false);
    d->items_ = WithoutNulls(std::move(items));
    return adopt(d);
}

Ref<Dictionary> Dictionary::createMutable(std::map<std::string, Ref<Value>, std::less<>> items)
{
    auto* d = new Dictionary(true);
    d->items_ = WithoutNulls(std::move(items));
    return adopt(d);
}

bool Dictionary::contains(std::string_view key) const
{
    return items_.find(key) != items_.end();
}

// Returns a borrowed pointer, or null for an absent key. A caller that keeps the value beyond a
// change to the dictionary must take its own reference.
Value* Dictionary::get(std::string_view key) const
{
    const auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Dictionary::keys() const
{
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const auto& entry : items_) {
        out.push_back(entry.first);
    }
    return out;
}

bool Dictionary::set(std::string_view key, Value* v)
{
    if (!isMutable() || !v || WouldCycle(this, v)) {
        return false;
    }
    auto it = items_.find(key);
    if (it != items_.end()) {
        it->second = retained(v);
    } else {
        items_.emplace(std::string(key), retained(v));
    }
    return true;
}

// Removing an absent key counts as success; false means the dictionary is immutable.
// Array::remove() differs and returns false for a bad index.
bool Dictionary::remove(std::string_view key)
{
    if (!isMutable()) {
        return false;
    }
    const auto it = items_.find(key);
    if (it != items_.end()) {
        items_.erase(it);
    }
    return true;
}

bool Dictionary::removeAll()
{
    if (!isMutable()) {
        return false;
    }
    items_.clear();
    return true;
}

// Testing isMutable() first avoids building a value that set() would refuse. The temporary
// reference lives until the end of the expression, and by then the dictionary holds its own. The
// three setters below work the same way.
bool Dictionary::setString(std::string_view key, std::string_view utf8)
{
    return isMutable() && set(key, String::create(utf8));
}

bool Dictionary::setInt32(std::string_view key, int32_t v)
{
    return isMutable() && set(key, Number::createInt32(v));
}

bool Dictionary::setFloat64(std::string_view key, double v)
{
    return isMutable() && set(key, Number::createFloat64(v));
}

bool Dictionary::setBool(std::string_view key, bool v)
{
    return isMutable() && set(key, Boolean::create(v));
}

} // namespace plist

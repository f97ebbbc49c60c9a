#pragma once

// Property-list values: reference-counted, with mutable and immutable forms.
// A value created mutable can be changed in place; an immutable one refuses
// changes (the setter returns false). Containers hold their elements by
// reference; deepCopy gives an independent tree.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/system/export.h"

namespace plist {

enum class Type { String, Number, Boolean, Date, Data, Array, Dictionary };

/// The storage kind of a number; it survives in memory and in copies.
enum class NumberKind { Int32, Int64, Float32, Float64 };

class ONDAK_PLATFORM_API Value {
public:
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    Type type() const { return type_; }
    bool isMutable() const { return mutable_; }

    void retain() const { refs_.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the value is freed with the last one.
    void release() const;
    int32_t retainCount() const { return refs_.load(std::memory_order_relaxed); }

    /// Structural equality: same type and equal contents. Numbers compare by
    /// value across kinds (an Int32 5 equals an Int64 5 and a Float64 5.0);
    /// integers and reals are compared exactly, and NaN equals NaN so that a
    /// value always equals its copy. Strings compare by their UTF-8 bytes,
    /// dictionaries by key set and values, arrays element by element.
    bool equals(const Value& other) const;

protected:
    Value(Type type, bool isMutable);
    virtual ~Value();

private:
    Type type_;
    bool mutable_;
    mutable std::atomic<int32_t> refs_{1};
};

/// Owning handle. `Ref<T>::adopt(p)` takes over a reference the caller owns
/// (what a Create or Copy function returns); `Ref<T>::retain(p)` adds one.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const Ref& o) : p_(o.p_)
    {
        if (p_)
            p_->retain();
    }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) : p_(o.get())
    {
        if (p_)
            p_->retain();
    }
    template <class U>
    Ref(Ref<U>&& o) noexcept : p_(o.detach())
    {
    }
    ~Ref()
    {
        if (p_)
            p_->release();
    }

    Ref& operator=(Ref o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }

    static Ref adopt(T* p)
    {
        Ref r;
        r.p_ = p;
        return r;
    }
    static Ref retain(T* p)
    {
        if (p)
            p->retain();
        return adopt(p);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    /// Gives up ownership without releasing; the caller now owns the reference.
    T* detach() { return std::exchange(p_, nullptr); }
    void reset()
    {
        if (p_)
            std::exchange(p_, nullptr)->release();
    }

private:
    T* p_ = nullptr;
};

template <class T>
Ref<T> adopt(T* p)
{
    return Ref<T>::adopt(p);
}
template <class T>
Ref<T> retained(T* p)
{
    return Ref<T>::retain(p);
}

class String;
class Number;
class Boolean;
class Date;
class Data;
class Array;
class Dictionary;

/// A copy of the whole tree; every container of the copy is mutable when
/// `mutableContainers` is true, immutable otherwise. Leaves are shared when
/// immutable (they cannot change), copied when mutable (the copy is mutable
/// too). Null gives null. The caller owns the result.
ONDAK_PLATFORM_API Ref<Value> DeepCopy(const Value* value, bool mutableContainers);

/// Number of values alive in the process; tests use it to check that trees
/// are freed.
ONDAK_PLATFORM_API int64_t LiveValueCountForTesting();

/// Text, always held as well-formed UTF-8: ill-formed input bytes given to
/// create, set or append become U+FFFD.
class ONDAK_PLATFORM_API String final : public Value {
public:
    static Ref<String> create(std::string_view utf8);
    static Ref<String> createMutable(std::string_view utf8 = {});
    /// From UTF-16 code units; unpaired surrogates become U+FFFD.
    static Ref<String> createFromUtf16(std::u16string_view utf16);

    const std::string& utf8() const { return text_; }
    std::u16string utf16() const;
    /// Length in UTF-16 code units.
    size_t lengthUtf16() const;
    bool set(std::string_view utf8);
    bool append(std::string_view utf8);

private:
    String(std::string_view s, bool m) : Value(Type::String, m), text_(s) {}
    std::string text_;
};

class ONDAK_PLATFORM_API Number final : public Value {
public:
    static Ref<Number> createInt32(int32_t v);
    static Ref<Number> createInt64(int64_t v);
    static Ref<Number> createFloat32(float v);
    static Ref<Number> createFloat64(double v);
    /// From the value `value` points to, read as `kind`.
    static Ref<Number> create(NumberKind kind, const void* value);

    NumberKind kind() const { return kind_; }
    bool isFloat() const { return kind_ == NumberKind::Float32 || kind_ == NumberKind::Float64; }

    /// Each getter is true only when the value converts to that kind without
    /// loss (no truncation of a fraction, no overflow); `out` is set either way
    /// to the nearest value of the kind (a fraction rounds half away from
    /// zero, an out-of-range value clamps to the kind's limit, NaN gives 0).
    bool getInt32(int32_t& out) const;
    bool getInt64(int64_t& out) const;
    bool getFloat32(float& out) const;
    bool getFloat64(double& out) const;
    /// Writes into `out` (of type `kind`); same loss rule.
    bool getValue(NumberKind kind, void* out) const;

    double asDouble() const;

private:
    Number(NumberKind k) : Value(Type::Number, false), kind_(k) {}
    NumberKind kind_;
    union {
        int64_t i;
        double d;
    } v_{};
};

class ONDAK_PLATFORM_API Boolean final : public Value {
public:
    static Ref<Boolean> create(bool v);
    bool value() const { return value_; }

private:
    explicit Boolean(bool v) : Value(Type::Boolean, false), value_(v) {}
    bool value_;
};

/// A point in time as seconds since 2001-01-01 00:00:00 UTC, the epoch of the
/// property-list format.
class ONDAK_PLATFORM_API Date final : public Value {
public:
    static Ref<Date> create(double secondsSince2001);
    static Ref<Date> now();
    double secondsSince2001() const { return seconds_; }

private:
    explicit Date(double s) : Value(Type::Date, false), seconds_(s) {}
    double seconds_;
};

class ONDAK_PLATFORM_API Data final : public Value {
public:
    /// Copies `length` bytes; null `bytes` with a non-zero length gives null.
    static Ref<Data> create(const void* bytes, size_t length);
    static Ref<Data> create(std::vector<uint8_t> bytes);
    static Ref<Data> createMutable(std::vector<uint8_t> bytes = {});

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t length() const { return bytes_.size(); }
    bool set(std::vector<uint8_t> bytes);
    bool append(const void* bytes, size_t length);

private:
    Data(std::vector<uint8_t> b, bool m) : Value(Type::Data, m), bytes_(std::move(b)) {}
    std::vector<uint8_t> bytes_;
};

class ONDAK_PLATFORM_API Array final : public Value {
public:
    /// From ready items; null items are left out.
    static Ref<Array> create(std::vector<Ref<Value>> items = {});
    static Ref<Array> createMutable(std::vector<Ref<Value>> items = {});

    size_t count() const { return items_.size(); }
    /// Borrowed; null when out of range.
    Value* at(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    template <class T>
    T* atAs(size_t index) const;
    const std::vector<Ref<Value>>& items() const { return items_; }

    /// The mutators refuse (false) on an immutable array, a null value, an
    /// index out of range (insert accepts index == count), or a value that
    /// is this array or holds it (no cycles). The array retains `v`.
    bool append(Value* v);
    bool insert(size_t index, Value* v);
    bool set(size_t index, Value* v);
    bool append(const Ref<Value>& v) { return append(v.get()); }
    bool insert(size_t index, const Ref<Value>& v) { return insert(index, v.get()); }
    bool set(size_t index, const Ref<Value>& v) { return set(index, v.get()); }
    bool remove(size_t index);
    bool removeAll();

private:
    Array(std::vector<Ref<Value>> items, bool m) : Value(Type::Array, m), items_(std::move(items)) {}
    std::vector<Ref<Value>> items_;
};

/// String-keyed dictionary; keys are kept sorted (byte order) so that files
/// come out the same every time.
class ONDAK_PLATFORM_API Dictionary final : public Value {
public:
    static Ref<Dictionary> create();
    static Ref<Dictionary> createMutable();
    /// From ready entries; entries with a null value are left out.
    static Ref<Dictionary> create(std::map<std::string, Ref<Value>, std::less<>> items);
    static Ref<Dictionary> createMutable(std::map<std::string, Ref<Value>, std::less<>> items);

    size_t count() const { return items_.size(); }
    bool contains(std::string_view key) const;
    /// Borrowed; null when absent.
    Value* get(std::string_view key) const;
    /// Borrowed; null when absent or of another type.
    template <class T>
    T* getAs(std::string_view key) const;
    const std::map<std::string, Ref<Value>, std::less<>>& items() const { return items_; }
    std::vector<std::string> keys() const;

    /// Refuse (false) on an immutable dictionary, a null value, or a value
    /// that is this dictionary or holds it (no cycles). The dictionary
    /// retains `v`; a key already present is replaced.
    bool set(std::string_view key, Value* v);
    bool set(std::string_view key, const Ref<Value>& v) { return set(key, v.get()); }
    /// False only on an immutable dictionary; an absent key is no error.
    bool remove(std::string_view key);
    bool removeAll();

    // Conveniences for building dictionaries; each refuses like set().
    bool setString(std::string_view key, std::string_view utf8);
    bool setInt32(std::string_view key, int32_t v);
    bool setFloat64(std::string_view key, double v);
    bool setBool(std::string_view key, bool v);

private:
    explicit Dictionary(bool m) : Value(Type::Dictionary, m) {}
    std::map<std::string, Ref<Value>, std::less<>> items_;
};

template <class T>
struct TypeOf;
template <>
struct TypeOf<String> {
    static constexpr Type value = Type::String;
};
template <>
struct TypeOf<Number> {
    static constexpr Type value = Type::Number;
};
template <>
struct TypeOf<Boolean> {
    static constexpr Type value = Type::Boolean;
};
template <>
struct TypeOf<Date> {
    static constexpr Type value = Type::Date;
};
template <>
struct TypeOf<Data> {
    static constexpr Type value = Type::Data;
};
template <>
struct TypeOf<Array> {
    static constexpr Type value = Type::Array;
};
template <>
struct TypeOf<Dictionary> {
    static constexpr Type value = Type::Dictionary;
};
template <>
struct TypeOf<Value> {
};

/// Checked downcast: null unless `v` is of type T (any value for T = Value).
template <class T>
T* As(Value* v)
{
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else {
        return v && v->type() == TypeOf<T>::value ? static_cast<T*>(v) : nullptr;
    }
}
template <class T>
const T* As(const Value* v)
{
    return As<T>(const_cast<Value*>(v));
}

template <class T>
T* Array::atAs(size_t index) const
{
    return As<T>(at(index));
}
template <class T>
T* Dictionary::getAs(std::string_view key) const
{
    return As<T>(get(key));
}

// ---- XML property-list files ------------------------------------------------

/// Parses an XML property list (any conforming document: comments, CDATA,
/// entities, DOCTYPE; UTF-8, UTF-16 with a byte-order mark, ISO-8859-1).
/// Integers come back as Int32 where they fit and Int64 otherwise (an integer
/// outside the signed 64-bit range is an error), reals as Float64; containers,
/// strings and data are mutable when `mutableContainers`. On failure returns
/// null and, when `error` is given, a description of what is wrong and where
/// ("line L, column C: ..."). The caller owns the result.
ONDAK_PLATFORM_API Ref<Value> ReadXML(std::string_view bytes, std::string* error, bool mutableContainers = true);

/// Reads and parses the file at `path`; the error names the file.
ONDAK_PLATFORM_API Ref<Value> ReadXMLFile(const std::string& path, std::string* error, bool mutableContainers = true);

/// Serializes `value` as a UTF-8 XML property list, version "1.0". Dates are
/// written to the whole second. Returns an empty string when the value cannot
/// be written (a string or key holding a character XML cannot carry, such as
/// U+0000 or most other C0 controls, or a date outside the years 0 to 9999);
/// `error`, when given, then says why.
ONDAK_PLATFORM_API std::string WriteXML(const Value& value, std::string* error = nullptr);

/// Writes `value` to `path` atomically (a new file in the same folder,
/// flushed, then renamed over the old one). Returns 0 or an errno-style
/// negative status; the old file is untouched on failure.
ONDAK_PLATFORM_API int32_t WriteXMLFile(const std::string& path, const Value& value, std::string* error);

// ---- .strings tables --------------------------------------------------------

/// Parses a `.strings` table ("key" = "value"; with comments and escapes) in
/// UTF-8, or UTF-16 when the bytes start with a byte-order mark (or, without
/// one, when the text plainly is UTF-16). A table written as an XML property
/// list (a dictionary of strings) is read too. Returns an immutable
/// dictionary of strings, owned by the caller, or null with an error naming
/// the line ("line N: ...").
ONDAK_PLATFORM_API Ref<Dictionary> ReadStringsTable(std::string_view bytes, std::string* error);
/// Reads and parses the file at `path`; the error names the file.
ONDAK_PLATFORM_API Ref<Dictionary> ReadStringsTableFile(const std::string& path, std::string* error);

} // namespace plist

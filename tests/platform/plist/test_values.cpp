/*
 * Checks the value classes in memory, with no plist file involved: reference counts, refused
 * changes, number conversion, equality, deep copies and text repair. The larger tests run a table
 * of cases in a loop, with SCOPED_TRACE naming the row that failed. Describe turns a tree into
 * text that shows number kinds, so one string comparison covers a whole structure. The tests share
 * no values with each other, but inside a test the order of steps often matters, since later
 * expectations build on earlier changes.
 */
#include <cfloat>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>

#include "tests/platform/plist/plist_test_util.h"

namespace plist::testing {
namespace {

using ValuesTest = LeakCheckedTest;

TEST_F(ValuesTest, LiveCountFollowsCreationAndRelease)
{
    // Counts are taken relative to this one, so values that were already alive don't disturb the
    // result.
    const int64_t before = LiveValueCountForTesting();
    {
        auto dict = Dictionary::createMutable();
        auto list = Array::createMutable();
        list->append(String::create("a"));
        list->append(Number::createInt32(1));
        dict->set("list", list);
        dict->setBool("flag", true);
        // The five are the dictionary, the array, the string, the number and the boolean behind
        // setBool.
        EXPECT_EQ(LiveValueCountForTesting() - before, 5);
        list.reset(); // still held by the dictionary
        EXPECT_EQ(LiveValueCountForTesting() - before, 5);
        // This drops the last reference to the array, which in turn releases its string and
        // number: 5 - 3 leaves the dictionary and the boolean.
        dict->remove("list");
        EXPECT_EQ(LiveValueCountForTesting() - before, 2);
    }
    EXPECT_EQ(LiveValueCountForTesting(), before);
}

// Follows one string's count through copies, moves, containers and raw pointers. Creation hands
// out the first reference, so the count starts at 1.
TEST_F(ValuesTest, RefCountsReferences)
{
    auto s = String::create("x");
    EXPECT_EQ(s->retainCount(), 1);
    {
        Ref<String> copy = s;
        EXPECT_EQ(s->retainCount(), 2);
        // A Ref to the base type shares the same object and count, so widening costs one more
        // reference. The move below hands that reference over without touching the count, which
        // stays at 3.
        Ref<Value> widened = copy;
        EXPECT_EQ(s->retainCount(), 3);
        Ref<Value> moved = std::move(widened);
        // A moved-from reference is empty by contract; that is what is checked here.
        EXPECT_FALSE(widened); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(s->retainCount(), 3);
    }
    EXPECT_EQ(s->retainCount(), 1);

    auto array = Array::createMutable();
    // The array takes a reference of its own from the raw pointer, and s keeps the one it had.
    // Removing the item gives the array's reference back.
    ASSERT_TRUE(array->append(s.get()));
    EXPECT_EQ(s->retainCount(), 2);
    ASSERT_TRUE(array->remove(0));
    EXPECT_EQ(s->retainCount(), 1);

    // detach empties s without lowering the count, so the raw pointer now carries that reference.
    // It has to be handed to adopt later, or the string would leak.
    String* raw = s.detach();
    EXPECT_FALSE(s);
    EXPECT_EQ(raw->retainCount(), 1);
    auto back = adopt(raw); // takes over the detached reference
    EXPECT_EQ(back->retainCount(), 1);
    // Unlike adopt, retained adds a reference, so back and again both own one. Calling adopt a
    // second time here would release the same reference twice.
    auto again = retained(raw);
    EXPECT_EQ(back->retainCount(), 2);
    again.reset();
    EXPECT_FALSE(again);
    EXPECT_EQ(back->retainCount(), 1);
}

// Four threads make and drop 20000 references each to one string. With a counter that isn't
// atomic, updates could get lost and the final count would drift from 1, or the string could be
// freed early.
TEST_F(ValuesTest, RefCountIsSafeAcrossThreads)
{
    auto s = String::create("shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda captures s by reference, so the threads must be joined before s goes out of
        // scope. Joining also makes the count below a settled value.
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Ref<String> local = s;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(s->retainCount(), 1);
}

// A mutator reports refusal by returning false and leaves the value unchanged. The table covers
// immutable targets, null arguments, positions out of range and containers added to themselves.
TEST_F(ValuesTest, MutatorsRefuseWhereTheyMust)
{
    auto immutableString = String::create("a");
    auto mutableString = String::createMutable("a");
    auto immutableData = Data::create("ab", 2);
    auto mutableData = Data::createMutable({1});
    auto immutableArray = Array::create({String::create("x")});
    auto mutableArray = Array::createMutable({String::create("x")});
    auto immutableDict = Dictionary::create();
    auto mutableDict = Dictionary::createMutable();
    auto item = Number::createInt32(7);

    struct Case {
        const char* name;
        // The lambda runs when the loop calls it and not while the table is built, so rows take
        // effect from top to bottom on the values they share.
        std::function<bool()> mutate;
        bool accepted;
    };
    // Row order matters. The mutable array holds one item at first, so set(1) and remove(1) are
    // out of range, while insert(1) is accepted because inserting at the end is allowed. Moving
    // the successful insert above those two rows would make them succeed. Removing an absent key
    // counts as success: false means the change was refused, not that nothing was found.
    const Case cases[] = {
        {"immutable string set", [&] { return immutableString->set("b"); }, false},
        {"immutable string append", [&] { return immutableString->append("b"); }, false},
        {"mutable string set", [&] { return mutableString->set("b"); }, true},
        {"mutable string append", [&] { return mutableString->append("c"); }, true},
        {"immutable data set", [&] { return immutableData->set({9}); }, false},
        {"immutable data append", [&] { return immutableData->append("z", 1); }, false},
        {"mutable data append", [&] { return mutableData->append("\x02", 1); }, true},
        {"mutable data append of null bytes", [&] { return mutableData->append(nullptr, 3); }, false},
        {"immutable array append", [&] { return immutableArray->append(item.get()); }, false},
        {"immutable array insert", [&] { return immutableArray->insert(0, item.get()); }, false},
        {"immutable array set", [&] { return immutableArray->set(0, item.get()); }, false},
        {"immutable array remove", [&] { return immutableArray->remove(0); }, false},
        {"immutable array removeAll", [&] { return immutableArray->removeAll(); }, false},
        {"mutable array append null", [&] { return mutableArray->append(static_cast<Value*>(nullptr)); }, false},
        {"mutable array insert past the end", [&] { return mutableArray->insert(5, item.get()); }, false},
        {"mutable array set past the end", [&] { return mutableArray->set(1, item.get()); }, false},
        {"mutable array remove past the end", [&] { return mutableArray->remove(1); }, false},
        {"mutable array insert at the end", [&] { return mutableArray->insert(1, item.get()); }, true},
        {"mutable array set", [&] { return mutableArray->set(0, item.get()); }, true},
        {"mutable array holding itself", [&] { return mutableArray->append(mutableArray.get()); }, false},
        {"immutable dict set", [&] { return immutableDict->set("k", item.get()); }, false},
        {"immutable dict setString", [&] { return immutableDict->setString("k", "v"); }, false},
        {"immutable dict setInt32", [&] { return immutableDict->setInt32("k", 1); }, false},
        {"immutable dict setFloat64", [&] { return immutableDict->setFloat64("k", 1); }, false},
        {"immutable dict setBool", [&] { return immutableDict->setBool("k", true); }, false},
        {"immutable dict remove", [&] { return immutableDict->remove("k"); }, false},
        {"immutable dict removeAll", [&] { return immutableDict->removeAll(); }, false},
        {"mutable dict set null", [&] { return mutableDict->set("k", static_cast<Value*>(nullptr)); }, false},
        {"mutable dict holding itself", [&] { return mutableDict->set("self", mutableDict.get()); }, false},
        {"mutable dict set", [&] { return mutableDict->set("k", item.get()); }, true},
        {"mutable dict remove of an absent key", [&] { return mutableDict->remove("absent"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mutate(), c.accepted);
    }
    // Refused changes left everything as it was.
    EXPECT_EQ(immutableString->utf8(), "a");
    // The string started as "a"; set replaced it with "b" and append added "c".
    EXPECT_EQ(mutableString->utf8(), "bc");
    EXPECT_EQ(Describe(immutableData), "data(6162)");
    // The initial byte 1 and the appended 2 are there, and the refused null append left no trace.
    EXPECT_EQ(Describe(mutableData), "data(0102)");
    EXPECT_EQ(Describe(immutableArray), "[\"x\"]");
    // Insertion at the end gave "x" and 7, then set(0) replaced the "x". Both slots refer to the
    // same number.
    EXPECT_EQ(Describe(mutableArray), "[i32(7), i32(7)]");
    EXPECT_EQ(immutableDict->count(), 0u);
    EXPECT_EQ(Describe(mutableDict), "{\"k\": i32(7)}");
}

// Builds the chain outer, middle, inner and then tries to close it from below. Containers hold
// counted references, so a loop would keep itself alive for good, and a recursive walk such as
// Describe would not end.
TEST_F(ValuesTest, ContainersRefuseIndirectCycles)
{
    auto outer = Array::createMutable();
    auto middle = Dictionary::createMutable();
    auto inner = Array::createMutable();
    ASSERT_TRUE(outer->append(middle.get()));
    ASSERT_TRUE(middle->set("inner", inner.get()));
    // The loop here would run through three containers, so comparing the new item with the target
    // alone isn't enough; the check has to look inside the item for the target.
    EXPECT_FALSE(inner->append(outer.get()));
    EXPECT_FALSE(inner->insert(0, middle.get()));
    EXPECT_FALSE(middle->set("loop", outer.get()));
    // The same value may appear twice without forming a cycle.
    EXPECT_TRUE(outer->append(inner.get()));
    EXPECT_EQ(Describe(outer), "[{\"inner\": []}, []]");
}

// A number remembers the kind it was created with, even if its value would fit a smaller one:
// createInt64(5) stays i64 and createFloat64(5) doesn't turn into an integer.
TEST_F(ValuesTest, NumbersKeepTheirKind)
{
    // These are read through an untyped pointer by Number::create, so the variable's type has to
    // match the kind passed with it.
    const int32_t i32 = -5;
    const int64_t i64 = int64_t{1} << 40;
    const float f32 = 0.25f;
    const double f64 = 2.5;
    struct Case {
        Ref<Number> number;
        NumberKind kind;
        const char* shown;
    };
    const Case cases[] = {
        {Number::createInt32(-5), NumberKind::Int32, "i32(-5)"},
        {Number::createInt64(5), NumberKind::Int64, "i64(5)"},
        {Number::createFloat32(0.5f), NumberKind::Float32, "f32(0.5)"},
        {Number::createFloat64(5), NumberKind::Float64, "f64(5)"},
        {Number::create(NumberKind::Int32, &i32), NumberKind::Int32, "i32(-5)"},
        {Number::create(NumberKind::Int64, &i64), NumberKind::Int64, "i64(1099511627776)"},
        {Number::create(NumberKind::Float32, &f32), NumberKind::Float32, "f32(0.25)"},
        {Number::create(NumberKind::Float64, &f64), NumberKind::Float64, "f64(2.5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(c.number);
        EXPECT_EQ(c.number->kind(), c.kind);
        EXPECT_EQ(Describe(c.number), c.shown);
        EXPECT_FALSE(c.number->isMutable());
        // Asking for mutable containers has no bearing on a number, which must keep its kind.
        auto copy = DeepCopy(c.number.get(), true);
        EXPECT_EQ(As<Number>(copy.get())->kind(), c.kind);
    }
    // With no value to read, create returns an empty reference.
    EXPECT_FALSE(Number::create(NumberKind::Int32, nullptr));
}

// A getter stores the closest value the target kind can hold and returns true if nothing was lost.
// The caller thus gets a usable number even when the result is false.
TEST_F(ValuesTest, NumberConversionsReportLoss)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr int64_t kTwo53 = int64_t{1} << 53;
    struct Case {
        const char* name;
        Ref<Number> number;
        NumberKind target;
        bool exact;
        double expected; // the value written to `out`, as a double
    };
    // Fractions go to the nearest integer, so 3.5 gives 4 and 3.4 gives 3. Values out of range
    // stop at the limit: 2^31 becomes INT32_MAX, and 1e300 becomes FLT_MAX, not infinity. Infinity
    // itself passes to float without loss, while NaN becomes 0 as an integer. A float has 24
    // significant bits, so 2^24 + 1 = 16777217 is stored as 16777216 and reported as inexact; 2^53
    // + 1 meets the same limit in a double.
    const Case cases[] = {
        {"int32 to every kind", Number::createInt32(5), NumberKind::Int32, true, 5},
        {"int32 to int64", Number::createInt32(-5), NumberKind::Int64, true, -5},
        {"int32 to float64", Number::createInt32(INT32_MAX), NumberKind::Float64, true, INT32_MAX},
        {"2^31 to int32", Number::createInt64(int64_t{1} << 31), NumberKind::Int32, false, INT32_MAX},
        {"-2^31-1 to int32", Number::createInt64(-(int64_t{1} << 31) - 1), NumberKind::Int32, false, INT32_MIN},
        {"-2^31 to int32", Number::createInt64(-(int64_t{1} << 31)), NumberKind::Int32, true, INT32_MIN},
        {"3.5 to int32", Number::createFloat64(3.5), NumberKind::Int32, false, 4},
        {"-3.5 to int32", Number::createFloat64(-3.5), NumberKind::Int32, false, -4},
        {"3.4 to int64", Number::createFloat64(3.4), NumberKind::Int64, false, 3},
        {"3.0 to int32", Number::createFloat64(3.0), NumberKind::Int32, true, 3},
        {"float32 3 to int32", Number::createFloat32(3.0f), NumberKind::Int32, true, 3},
        {"2147483647.0 to int32", Number::createFloat64(2147483647.0), NumberKind::Int32, true, INT32_MAX},
        {"2147483648.0 to int32", Number::createFloat64(2147483648.0), NumberKind::Int32, false, INT32_MAX},
        {"-2^63 to int64", Number::createFloat64(-9223372036854775808.0), NumberKind::Int64, true,
         -9223372036854775808.0},
        {"2^63 to int64", Number::createFloat64(9223372036854775808.0), NumberKind::Int64, false,
         9223372036854775807.0},
        {"1e300 to int64", Number::createFloat64(1e300), NumberKind::Int64, false, 9223372036854775807.0},
        {"nan to int32", Number::createFloat64(kNaN), NumberKind::Int32, false, 0},
        {"inf to int32", Number::createFloat64(kInf), NumberKind::Int32, false, INT32_MAX},
        {"0.1 to float32", Number::createFloat64(0.1), NumberKind::Float32, false, static_cast<double>(0.1f)},
        {"0.5 to float32", Number::createFloat64(0.5), NumberKind::Float32, true, 0.5},
        {"float32 0.1 to float64", Number::createFloat32(0.1f), NumberKind::Float64, true, static_cast<double>(0.1f)},
        {"1e300 to float32", Number::createFloat64(1e300), NumberKind::Float32, false, FLT_MAX},
        {"-1e300 to float32", Number::createFloat64(-1e300), NumberKind::Float32, false, -FLT_MAX},
        {"inf to float32", Number::createFloat64(kInf), NumberKind::Float32, true, kInf},
        {"2^24+1 to float32", Number::createInt32((1 << 24) + 1), NumberKind::Float32, false, 16777216},
        {"2^24 to float32", Number::createInt32(1 << 24), NumberKind::Float32, true, 16777216},
        {"2^53+1 to float64", Number::createInt64(kTwo53 + 1), NumberKind::Float64, false, static_cast<double>(kTwo53)},
        {"2^53 to float64", Number::createInt64(kTwo53), NumberKind::Float64, true, static_cast<double>(kTwo53)},
        {"int64 max to float64", Number::createInt64(INT64_MAX), NumberKind::Float64, false, 9223372036854775808.0},
        {"int64 max to float32", Number::createInt64(INT64_MAX), NumberKind::Float32, false, 9223372036854775808.0},
        {"int64 min to float64", Number::createInt64(INT64_MIN), NumberKind::Float64, true, -9223372036854775808.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double got = 0;
        bool exact = false;
        switch (c.target) {
        case NumberKind::Int32: {
            // Starts from a number that no row expects, so a getter that forgets to store its
            // result is noticed.
            int32_t v = 12345;
            exact = c.number->getInt32(v);
            got = v;
            int32_t generic = 0;
            // The generic call has to agree with the typed getter in both the flag and the stored
            // value.
            EXPECT_EQ(c.number->getValue(NumberKind::Int32, &generic), exact);
            EXPECT_EQ(generic, v);
            break;
        }
        case NumberKind::Int64: {
            int64_t v = 12345;
            exact = c.number->getInt64(v);
            got = static_cast<double>(v);
            // A double can't hold INT64_MAX exactly. Both this literal and the one in the table
            // round to 2^63, so the comparison matches, and the exact flag is what tells the
            // "-2^63" row from the clamped ones.
            if (v == INT64_MAX)
                got = 9223372036854775807.0;
            break;
        }
        case NumberKind::Float32: {
            float v = 12345;
            exact = c.number->getFloat32(v);
            got = v;
            float generic = 0;
            EXPECT_EQ(c.number->getValue(NumberKind::Float32, &generic), exact);
            EXPECT_EQ(generic, v);
            break;
        }
        case NumberKind::Float64: {
            double v = 12345;
            exact = c.number->getFloat64(v);
            got = v;
            break;
        }
        }
        EXPECT_EQ(exact, c.exact);
        EXPECT_EQ(got, c.expected);
    }
}

// NaN is unequal to itself, so it can't be an expected value in the table above. Converting it to
// a float kind counts as exact, in contrast to the integer conversion, which loses it.
TEST_F(ValuesTest, NaNConvertsToFloatKindsWithoutLoss)
{
    auto nan = Number::createFloat64(std::numeric_limits<double>::quiet_NaN());
    float f = 0;
    double d = 0;
    EXPECT_TRUE(nan->getFloat32(f));
    EXPECT_TRUE(std::isnan(f));
    EXPECT_TRUE(nan->getFloat64(d));
    EXPECT_TRUE(std::isnan(d));
}

// Equality looks at type and content, not at identity, mutability or number kind.
TEST_F(ValuesTest, EqualityIsStructural)
{
    auto makeList = [](int a, const char* b) { return Array::create({Number::createInt32(a), String::create(b)}); };
    // Builds a mutable dictionary and, for the immutable variant, returns a deep copy of it. The
    // return type is spelled out because the two branches return different Ref types.
    auto makeDict = [](std::initializer_list<std::pair<const char*, int>> entries, bool mutableDict) -> Ref<Value> {
        auto d = Dictionary::createMutable();
        for (auto [k, v] : entries)
            d->setInt32(k, v);
        if (mutableDict)
            return d;
        return DeepCopy(d.get(), false);
    };
    constexpr int64_t kTwo53 = int64_t{1} << 53;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Ref<Value> a, b;
        bool equal;
    };
    // Numbers of different kinds compare by exact value. Converting the integer to double first
    // would be wrong: 2^53 + 1 = 9007199254740993 would round to 9007199254740992 and seem equal
    // to that double. Float 0.1 widens to about 0.1000000015, so it differs from double 0.1. NaN
    // equals NaN here, unlike in C++, and a boolean doesn't equal the number 1. Array order
    // matters; the order in which dictionary keys were set doesn't.
    const Case cases[] = {
        {"int32 and int64", Number::createInt32(5), Number::createInt64(5), true},
        {"int32 and float64", Number::createInt32(5), Number::createFloat64(5.0), true},
        {"int64 and float32", Number::createInt64(5), Number::createFloat32(5.0f), true},
        {"int and fraction", Number::createInt32(5), Number::createFloat64(5.5), false},
        {"2^53+1 and its rounded double", Number::createInt64(kTwo53 + 1),
         Number::createFloat64(static_cast<double>(kTwo53)), false},
        {"float32 0.1 and float64 0.1", Number::createFloat32(0.1f), Number::createFloat64(0.1), false},
        {"nan and nan", Number::createFloat64(nan), Number::createFloat64(nan), true},
        {"nan and int", Number::createFloat64(nan), Number::createInt32(0), false},
        {"zero and minus zero", Number::createFloat64(0.0), Number::createFloat64(-0.0), true},
        {"true and 1", Boolean::create(true), Number::createInt32(1), false},
        {"true and true", Boolean::create(true), Boolean::create(true), true},
        {"true and false", Boolean::create(true), Boolean::create(false), false},
        {"same strings", String::create("a\xC3\xA9"), String::createMutable("a\xC3\xA9"), true},
        {"different strings", String::create("a"), String::create("b"), false},
        {"string and data", String::create("ab"), Data::create("ab", 2), false},
        {"same data", Data::create("ab", 2), Data::createMutable({'a', 'b'}), true},
        {"different data", Data::create("ab", 2), Data::create("abc", 3), false},
        {"same dates", Date::create(10.5), Date::create(10.5), true},
        {"different dates", Date::create(10.5), Date::create(10.25), false},
        {"same arrays", makeList(1, "x"), Array::createMutable({Number::createFloat64(1), String::create("x")}), true},
        {"arrays in another order", makeList(1, "x"), Array::create({String::create("x"), Number::createInt32(1)}),
         false},
        {"arrays of other lengths", makeList(1, "x"), Array::create({Number::createInt32(1)}), false},
        {"same dictionaries", makeDict({{"a", 1}, {"b", 2}}, true), makeDict({{"b", 2}, {"a", 1}}, false), true},
        {"dictionary values differ", makeDict({{"a", 1}}, true), makeDict({{"a", 2}}, true), false},
        {"dictionary keys differ", makeDict({{"a", 1}}, true), makeDict({{"b", 1}}, true), false},
        {"dictionary subset", makeDict({{"a", 1}}, true), makeDict({{"a", 1}, {"b", 2}}, true), false},
        {"empty array and empty dictionary", Array::create(), Dictionary::create(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops before a failed creation would be dereferenced in the comparisons below.
        ASSERT_TRUE(c.a && c.b);
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << Describe(c.a) << " vs " << Describe(c.b);
        // Both directions are tried because the two sides can differ in class or kind, and each
        // may take its own path. The self-comparison after it also covers NaN.
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << "equality must be symmetric";
        EXPECT_TRUE(c.a->equals(*c.a));
    }
}

// Copies a tree with mixed leaves, then edits the original and checks that the copy doesn't
// follow.
TEST_F(ValuesTest, DeepCopyGivesAnIndependentTree)
{
    auto sharedLeaf = String::create("fixed");
    auto editable = String::createMutable("edit");
    auto bytes = Data::createMutable({1, 2});
    // The positions are used below: 0 is the immutable string, 1 the mutable one, 2 the bytes and
    // 3 the number.
    auto inner = Array::createMutable({sharedLeaf, editable, bytes, Number::createInt64(7)});
    auto root = Dictionary::createMutable();
    root->set("inner", inner);
    root->setFloat64("ratio", 0.5);

    // Both rounds use the same original, so the edits made in a round have to be undone at its
    // end.
    for (bool mutableContainers : {false, true}) {
        SCOPED_TRACE(mutableContainers ? "mutable containers" : "immutable containers");
        auto copy = DeepCopy(root.get(), mutableContainers);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->equals(*root));
        auto* copyRoot = As<Dictionary>(copy.get());
        ASSERT_TRUE(copyRoot);
        auto* copyInner = copyRoot->getAs<Array>("inner");
        ASSERT_TRUE(copyInner);
        EXPECT_NE(copyRoot, root.get());
        EXPECT_NE(copyInner, inner.get());
        // The flag decides about containers at both levels and replaces their own setting: the
        // original ones are mutable, yet the first round yields immutable copies.
        EXPECT_EQ(copyRoot->isMutable(), mutableContainers);
        EXPECT_EQ(copyInner->isMutable(), mutableContainers);
        // Immutable leaves are shared, mutable ones copied and still mutable.
        EXPECT_EQ(copyInner->at(0), sharedLeaf.get());
        EXPECT_NE(copyInner->at(1), editable.get());
        EXPECT_TRUE(copyInner->at(1)->isMutable());
        // Mutable data needs a copy just like the mutable string; sharing it would let the append
        // below show through.
        EXPECT_NE(copyInner->at(2), bytes.get());
        EXPECT_EQ(copyInner->atAs<Number>(3)->kind(), NumberKind::Int64);

        // Changing the original leaves the copy alone.
        editable->set("changed");
        bytes->append("\x03", 1);
        // Lands at index 4, after the four original items, which is where the clean-up removes it.
        inner->append(Boolean::create(true));
        EXPECT_EQ(Describe(copy), "{\"inner\": [\"fixed\", \"edit\", data(0102), i64(7)], \"ratio\": f64(0.5)}");
        EXPECT_FALSE(copy->equals(*root));
        // Puts the original back to its first state, so the next round's expected text holds too.
        editable->set("edit");
        bytes->set({1, 2});
        inner->remove(4);
    }
    EXPECT_FALSE(DeepCopy(nullptr, true));
    // An immutable leaf can't change, so even at the top of a copy the same object is returned and
    // not a duplicate.
    EXPECT_EQ(DeepCopy(sharedLeaf.get(), true).get(), sharedLeaf.get());
}

// Malformed input isn't rejected: the bad parts are replaced by U+FFFD, whose UTF-8 form is EF BF
// BD, so stored text can be converted between encodings without further loss.
TEST_F(ValuesTest, StringsAreWellFormedUnicode)
{
    struct Case {
        const char* name;
        Ref<String> string;
        // A std::string and not a plain pointer, because one row contains a nul byte and needs an
        // explicit length. Some literals are split before "b", since a hex escape would otherwise
        // take the b as another digit.
        std::string utf8;
        size_t utf16Length;
    };
    // Half of a surrogate pair between two letters. The closing 0 ends the text and isn't part of
    // it.
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    // A valid pair in the wrong order; neither half can combine, so two replacements are expected.
    const char16_t reversed[] = {0xDE00, 0xD83D, 0};
    // Lengths count UTF-16 units: "a" and one astral character make 1 + 2 = 3. The number of
    // replacements depends on the damage. E2 82 is the valid start of a longer sequence and gives
    // one, while C0 can't start a sequence, so C0 AF gives two. ED can't be followed by A0, so the
    // three bytes of an encoded surrogate give three.
    const Case cases[] = {
        {"ascii", String::create("abc"), "abc", 3},
        {"accented", String::create("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9", 3},
        {"astral", String::create("a\xF0\x9F\x98\x80"), "a\xF0\x9F\x98\x80", 3},
        {"from utf16", String::createFromUtf16(u"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80", 3},
        {"unpaired surrogate", String::createFromUtf16(unpaired),
         "a\xEF\xBF\xBD"
         "b",
         3},
        {"surrogates in the wrong order", String::createFromUtf16(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
        {"invalid utf8 byte",
         String::create("a\xFF"
                        "b"),
         "a\xEF\xBF\xBD"
         "b",
         3},
        {"truncated sequence", String::create("a\xE2\x82"), "a\xEF\xBF\xBD", 2},
        {"overlong form", String::create("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
        {"encoded surrogate", String::create("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
        {"embedded nul", String::create(std::string_view("a\0b", 3)), std::string("a\0b", 3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.string->utf8(), c.utf8);
        EXPECT_EQ(c.string->lengthUtf16(), c.utf16Length);
        EXPECT_EQ(c.string->utf16().size(), c.utf16Length);
        // UTF-16 and back gives the same text.
        EXPECT_EQ(String::createFromUtf16(c.string->utf16())->utf8(), c.string->utf8());
    }
    auto s = String::createMutable();
    // Appended text is repaired in the same way as text given at creation.
    EXPECT_TRUE(s->append("x\xFF"));
    EXPECT_EQ(s->utf8(), "x\xEF\xBF\xBD");
}

// Keys are ordered by their UTF-8 bytes and not by the rules of a language: capitals sort before
// small letters, and é, which starts with C3, sorts after the ASCII letters. Output that walks the
// dictionary is therefore the same whatever the insertion order.
TEST_F(ValuesTest, DictionaryKeepsKeysSorted)
{
    auto d = Dictionary::createMutable();
    for (const char* key : {"zeta", "Alpha", "beta", "\xC3\xA9", "alpha"}) {
        ASSERT_TRUE(d->setString(key, key));
    }
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"Alpha", "alpha", "beta", "zeta", "\xC3\xA9"}));
    EXPECT_TRUE(d->contains("beta"));
    EXPECT_FALSE(d->contains("gamma"));
    EXPECT_EQ(d->getAs<String>("beta")->utf8(), "beta");
    // The key exists but holds a string, so the typed lookup gives null, just as the plain lookup
    // does for an absent key.
    EXPECT_EQ(d->getAs<Number>("beta"), nullptr);
    EXPECT_EQ(d->get("gamma"), nullptr);
    // Replacing may change the value's type, and the count stays at 5.
    ASSERT_TRUE(d->setInt32("beta", 2)); // replaces
    EXPECT_EQ(d->count(), 5u);
    EXPECT_EQ(Describe(d->get("beta")), "i32(2)");
    ASSERT_TRUE(d->removeAll());
    EXPECT_EQ(d->count(), 0u);
}

// Creation skips null entries where append and set refuse them, so a result can have fewer items
// than the list it was given.
TEST_F(ValuesTest, ContainersLeaveOutNulls)
{
    // Leaving out the null moves the number from index 2 to index 1. That makes at(2) a read past
    // the end, which returns null, and atAs<String>(1) a request for the wrong type.
    auto array = Array::create({String::create("a"), nullptr, Number::createInt32(1)});
    EXPECT_EQ(Describe(array), "[\"a\", i32(1)]");
    EXPECT_EQ(array->at(2), nullptr);
    EXPECT_EQ(array->atAs<String>(1), nullptr);
    std::map<std::string, Ref<Value>, std::less<>> entries;
    entries["a"] = Boolean::create(false);
    entries["b"] = nullptr;
    auto dict = Dictionary::create(std::move(entries));
    EXPECT_EQ(Describe(dict), "{\"a\": false}");
    EXPECT_FALSE(dict->isMutable());
}

// As returns null if the type doesn't match or the pointer is null, so callers can test a value's
// type and convert it in one step.
TEST_F(ValuesTest, CheckedCasts)
{
    Ref<Value> v = String::create("s");
    EXPECT_NE(As<String>(v.get()), nullptr);
    EXPECT_EQ(As<Number>(v.get()), nullptr);
    // Asking for the base type matches whatever the concrete type is and returns the same pointer.
    EXPECT_EQ(As<Value>(v.get()), v.get());
    EXPECT_EQ(As<String>(static_cast<Value*>(nullptr)), nullptr);
    const Value* constant = v.get();
    EXPECT_NE(As<String>(constant), nullptr);
}

TEST_F(ValuesTest, DateNowIsTheSystemTime)
{
    // Shifts the Unix time to the 2001 epoch. The tolerance of 5 seconds covers the whole-second
    // resolution of time() and a delay between the two clock reads.
    const double expected = static_cast<double>(std::time(nullptr)) - 978307200.0;
    EXPECT_NEAR(Date::now()->secondsSince2001(), expected, 5.0);
    // A null pointer is refused when a length says there are bytes to read. With length 0 there is
    // nothing to read, and the result is a valid empty value.
    EXPECT_FALSE(Data::create(nullptr, 3));
    EXPECT_EQ(Data::create(nullptr, 0)->length(), 0u);
}

} // namespace
} // namespace plist::testing

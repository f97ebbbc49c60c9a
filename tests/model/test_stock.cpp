// The paper stock: both constructors' defaults, the dictionary written and
// read, the setters' side effects, equality, assignment and DefaultStock.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "model/stock.h"

namespace {

using plist::Dictionary;
using plist::Ref;

// Every numeric field by its dictionary-independent name, for table checks.
std::map<std::string, int32_t> Numbers(const Stock& s)
{
    // Comparing whole maps makes an unexpected change in any of these fields fail a test, and the
    // names serve as keys in the tables below. customNameOnly joins the numbers as 1 or 0.
    return {{"size", s.size()},
            {"width", s.width()},
            {"length", s.length()},
            {"type", s.type()},
            {"color", s.color()},
            {"modulus", s.modulus()},
            {"punched", s.punched()},
            {"weight", s.weight()},
            {"sidesCoated", s.sidesCoated()},
            {"coatingType", s.coatingType()},
            {"finish", s.finish()},
            {"grain", s.grain()},
            {"source", s.source()},
            {"customNameOnly", s.customNameOnly() ? 1 : 0}};
}

std::map<std::string, std::string> Strings(const Stock& s)
{
    // Dereferences without a check, so it relies on the getters handing out a string object even
    // when nothing was set.
    return {{"customType", s.customType()->utf8()},
            {"customColor", s.customColor()->utf8()},
            {"description", s.description()->utf8()},
            {"customName", s.customName()->utf8()},
            {"comment", s.comment()->utf8()}};
}

std::map<std::string, int32_t> DefaultNumbers(int32_t color)
{
    // The two constructors differ only in colour, hence the parameter. Apart from colour, coating
    // type 1 and customNameOnly 0 are the fields that do not start as kUnsetValue.
    return {{"size", kUnsetValue},    {"width", kUnsetValue},  {"length", kUnsetValue},
            {"type", kUnsetValue},    {"color", color},        {"modulus", kUnsetValue},
            {"punched", kUnsetValue}, {"weight", kUnsetValue}, {"sidesCoated", kUnsetValue},
            {"coatingType", 1},       {"finish", kUnsetValue}, {"grain", kUnsetValue},
            {"source", kUnsetValue},  {"customNameOnly", 0}};
}

const std::map<std::string, std::string> kEmptyStrings = {
    {"customType", ""}, {"customColor", ""}, {"description", ""}, {"customName", ""}, {"comment", ""}};

// Key -> value as text ("i:5", "b:1", "s:abc") for exact dictionary checks.
std::map<std::string, std::string> Entries(const Dictionary& d)
{
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : d.items()) {
        if (const auto* n = plist::As<plist::Number>(value.get())) {
            int32_t v = 0;
            // A float of the same value would read back just as well, as the reading table shows
            // with 3.0, so the stored kind has to be checked separately.
            EXPECT_EQ(n->kind(), plist::NumberKind::Int32) << key;
            n->getInt32(v);
            out[key] = "i:" + std::to_string(v);
        } else if (const auto* b = plist::As<plist::Boolean>(value.get())) {
            out[key] = std::string("b:") + (b->value() ? "1" : "0");
        } else if (const auto* s = plist::As<plist::String>(value.get())) {
            out[key] = "s:" + s->utf8();
        } else {
            // No table expects this mark, so a value of another kind fails the comparison instead
            // of being passed over.
            out[key] = "?";
        }
    }
    return out;
}

std::string I(int32_t v)
{
    // The prefix keeps a number apart from a boolean: 1 becomes i:1, true becomes b:1.
    return "i:" + std::to_string(v);
}

TEST(Stock, DefaultConstructorStartsWhiteEverythingElseUnset)
{
    Stock stock;
    EXPECT_EQ(Numbers(stock), DefaultNumbers(kStockColorWhite));
    EXPECT_EQ(Strings(stock), kEmptyStrings);
}

TEST(Stock, DictionaryConstructorStartsWithColourUnset)
{
    Ref<Dictionary> empty = Dictionary::createMutable();
    // A null pointer and an empty dictionary must give the same stock. The casts give both
    // elements one type, which the braced list needs.
    for (const Dictionary* d : {static_cast<const Dictionary*>(nullptr), static_cast<const Dictionary*>(empty.get())}) {
        Stock stock(d);
        EXPECT_EQ(Numbers(stock), DefaultNumbers(kUnsetValue));
        EXPECT_EQ(Strings(stock), kEmptyStrings);
    }
}

TEST(Stock, AsTicketWritesOnlyTheKeysItsConditionsAllow)
{
    struct Case {
        const char* name;
        std::function<void(Stock&)> setup;
        std::map<std::string, std::string> expected;
    };
    // Each row starts from a default stock, which is why Color 1 appears in the rows that leave
    // colour alone. Type is written even as kUnsetValue, whereas an unset colour is left out.
    const Case cases[] = {
        {"default stock: type always, colour when set", [](Stock&) {}, {{"Type", I(kUnsetValue)}, {"Color", I(1)}}},
        {"custom size writes width and length even when unset",
         [](Stock& s) { s.setSize(75); },
         {{"Size", I(75)},
          {"Width", I(kUnsetValue)},
          {"Length", I(kUnsetValue)},
          {"Type", I(kUnsetValue)},
          {"Color", I(1)}}},
        {"named size has no width or length",
         [](Stock& s) { s.setSize(12); },
         {{"Size", I(12)}, {"Type", I(kUnsetValue)}, {"Color", I(1)}}},
        {"coating type follows sides coated",
         [](Stock& s) {
             // Sides coated decides whether the coating type is written at all: once it is set,
             // even an unset coating type appears.
             s.setSidesCoated(2);
             s.setCoatingType(kUnsetValue);
         },
         {{"Type", I(kUnsetValue)}, {"Color", I(1)}, {"SidesCoated", I(2)}, {"kCoatingType", I(kUnsetValue)}}},
        {"coating type alone is not written",
         [](Stock& s) { s.setCoatingType(7); },
         {{"Type", I(kUnsetValue)}, {"Color", I(1)}}},
        {"every field",
         [](Stock& s) {
             // No size is set here; setWidth turns it into 75, and that is where the Size entry in
             // the expected dictionary comes from.
             s.setWidth(21000);
             s.setLength(29700);
             s.setType(6);
             s.setColor(10);
             s.setCustomType("Ordered Set");
             s.setCustomColor("Sky");
             s.setModulus(5);
             s.setWeight(3);
             s.setPunched(2);
             s.setDescription("desc");
             s.setSidesCoated(1);
             s.setCoatingType(4);
             s.setFinish(8);
             s.setGrain(9);
             s.setCustomName("Name");
             s.setCustomNameOnly(true);
             s.setComment("note");
             s.setSource(10);
         },
         {{"Size", I(75)},
          {"Width", I(21000)},
          {"Length", I(29700)},
          {"Type", I(6)},
          {"CustomType", "s:Ordered Set"},
          {"Modulus", I(5)},
          {"Color", I(10)},
          {"CustomColor", "s:Sky"},
          {"Weight", I(3)},
          {"Punched", I(2)},
          {"Description", "s:desc"},
          {"SidesCoated", I(1)},
          {"kCoatingType", I(4)},
          {"Finish", I(8)},
          {"kGrain", I(9)},
          {"CustomName", "s:Name"},
          {"CustomNameOnly", "b:1"},
          {"CustomComment", "s:note"},
          {"Source", I(10)}}},
        {"colour unset is not written", [](Stock& s) { s.setColor(kUnsetValue); }, {{"Type", I(kUnsetValue)}}},
    };
    for (const Case& c : cases) {
        Stock stock;
        c.setup(stock);
        Ref<Dictionary> d = stock.asTicket();
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(Entries(*d), c.expected) << c.name;
    }
}

TEST(Stock, ReadingFollowsItsOrderAndConditions)
{
    struct Case {
        const char* name;
        std::function<void(Dictionary&)> fill;
        std::map<std::string, int32_t> changed; // fields that differ from the dictionary defaults
    };
    const Case cases[] = {
        {"width and length without size are ignored",
         [](Dictionary& d) {
             d.setInt32("Width", 100);
             d.setInt32("Length", 200);
         },
         {}},
        {"width and length with a named size are ignored",
         [](Dictionary& d) {
             // Reading mirrors writing: the dimensions count only beside size 75.
             d.setInt32("Size", 12);
             d.setInt32("Width", 100);
         },
         {{"size", 12}}},
        {"custom size reads width and length",
         [](Dictionary& d) {
             d.setInt32("Size", 75);
             d.setInt32("Width", 100);
             d.setInt32("Length", 200);
         },
         {{"size", 75}, {"width", 100}, {"length", 200}}},
        {"unset width written for a custom size reads back unset",
         [](Dictionary& d) {
             d.setInt32("Size", 75);
             d.setInt32("Width", kUnsetValue);
         },
         {{"size", 75}}},
        {"modulus ignored for tab stock 24",
         [](Dictionary& d) {
             // For type 24 the modulus is skipped, while the next two rows show it read for 4 and
             // 6.
             d.setInt32("Type", 24);
             d.setInt32("Modulus", 5);
         },
         {{"type", 24}}},
        {"modulus read for pre-cut tabs",
         [](Dictionary& d) {
             d.setInt32("Type", 4);
             d.setInt32("Modulus", 5);
         },
         {{"type", 4}, {"modulus", 5}}},
        {"modulus read for ordered stock",
         [](Dictionary& d) {
             d.setInt32("Type", 6);
             d.setInt32("Modulus", 3);
         },
         {{"type", 6}, {"modulus", 3}}},
        {"coating type without sides coated stays 1", [](Dictionary& d) { d.setInt32("kCoatingType", 9); }, {}},
        {"coating type with sides coated",
         [](Dictionary& d) {
             d.setInt32("SidesCoated", 2);
             d.setInt32("kCoatingType", 9);
         },
         {{"sidesCoated", 2}, {"coatingType", 9}}},
        {"no setter side effects: transparency keeps its colour",
         [](Dictionary& d) {
             // The fields are filled directly, not through setType, which would turn the colour of
             // a transparency to clear and lose the 9.
             d.setInt32("Type", 2);
             d.setInt32("Color", 9);
         },
         {{"type", 2}, {"color", 9}}},
        {"numbers of the wrong kind are ignored",
         [](Dictionary& d) {
             // None of these gives an int32 for its field: a string, a boolean, a fraction and 2
             // to the 40th, which exceeds the int32 range. The 3.0 in the next row is whole and
             // does count.
             d.setString("Size", "12");
             d.setBool("Type", true);
             d.setFloat64("Color", 2.5);
             d.set("Weight", plist::Number::createInt64(int64_t{1} << 40).get());
         },
         {}},
        {"a whole float number counts", [](Dictionary& d) { d.setFloat64("Finish", 3.0); }, {{"finish", 3}}},
        {"the rest",
         [](Dictionary& d) {
             d.setInt32("Weight", 4);
             d.setInt32("Punched", 2);
             d.setInt32("Finish", 5);
             d.setInt32("kGrain", 6);
             d.setBool("CustomNameOnly", true);
             d.setInt32("Source", 100);
         },
         {{"weight", 4}, {"punched", 2}, {"finish", 5}, {"grain", 6}, {"customNameOnly", 1}, {"source", 100}}},
    };
    for (const Case& c : cases) {
        Ref<Dictionary> d = Dictionary::createMutable();
        c.fill(*d);
        Stock stock(d.get());
        // Expected values start from the dictionary defaults, with colour unset, and only the
        // row's own fields are replaced, so a stray change elsewhere is caught too.
        std::map<std::string, int32_t> expected = DefaultNumbers(kUnsetValue);
        for (const auto& [field, value] : c.changed)
            expected[field] = value;
        EXPECT_EQ(Numbers(stock), expected) << c.name;
    }
}

TEST(Stock, ReadsStringsAndIgnoresOtherKinds)
{
    Ref<Dictionary> d = Dictionary::createMutable();
    d->setString("CustomType", "Kind");
    d->setString("CustomColor", "Ivory");
    d->setString("Description", "Desc");
    d->setString("CustomName", "Letterhead");
    d->setString("CustomComment", "Note");
    Stock stock(d.get());
    EXPECT_EQ(Strings(stock), (std::map<std::string, std::string>{{"customType", "Kind"},
                                                                  {"customColor", "Ivory"},
                                                                  {"description", "Desc"},
                                                                  {"customName", "Letterhead"},
                                                                  {"comment", "Note"}}));

    Ref<Dictionary> odd = Dictionary::createMutable();
    // A number, a boolean and a dictionary under string keys leave these fields as if the keys
    // were absent.
    odd->setInt32("CustomType", 3);
    odd->setBool("CustomName", true);
    odd->set("CustomComment", Dictionary::create().get());
    EXPECT_EQ(Strings(Stock(odd.get())), kEmptyStrings);
}

TEST(Stock, WrittenDictionaryReadsBackEqual)
{
    Stock stock;
    stock.setWidth(12345);
    // The width has made the size custom, so the unset length is written as kUnsetValue and must
    // come back unset.
    stock.setLength(kUnsetValue);
    // The values are chosen to pass the conditions on both sides: type 4 lets the modulus be read,
    // and sides coated lets the coating type be written and read.
    stock.setType(4);
    stock.setModulus(5);
    stock.setColor(10);
    stock.setCustomColor("Mint");
    stock.setSidesCoated(1);
    stock.setCoatingType(3);
    stock.setCustomName("Tabs");
    stock.setCustomNameOnly(true);
    stock.setComment("c");
    stock.setSource(3);
    Ref<Dictionary> d = stock.asTicket();
    ASSERT_TRUE(d);
    Stock back(d.get());
    EXPECT_EQ(Numbers(back), Numbers(stock));
    EXPECT_EQ(Strings(back), Strings(stock));
    // Equality ignores the case of strings, so the exact string comparison above is the stricter
    // check.
    EXPECT_TRUE(back == stock);
}

TEST(Stock, SettersApplyTheirSideEffects)
{
    Stock stock;
    // The size starts unset, and a real width makes it custom.
    stock.setWidth(100);
    EXPECT_EQ(stock.size(), kStockSizeCustom);
    stock.setLength(200);
    EXPECT_EQ(stock.size(), kStockSizeCustom);
    EXPECT_EQ(stock.width(), 100);

    stock.setWidth(kUnsetValue);
    EXPECT_EQ(stock.size(), kStockSizeCustom) << "an unset width leaves the size alone";
    EXPECT_EQ(stock.length(), 200);

    stock.setSize(12);
    EXPECT_EQ(stock.width(), kUnsetValue);
    EXPECT_EQ(stock.length(), kUnsetValue);

    // A real length switches the size from 12 back to 75, so the next call sets a value it already
    // has and must not wipe the 300.
    stock.setLength(300);
    stock.setSize(kStockSizeCustom);
    EXPECT_EQ(stock.length(), 300) << "setting 75 keeps the custom dimensions";

    // Order matters: choosing the transparency type overwrites the colour, but a colour set
    // afterwards stands, and leaving for type 3 does not touch it.
    stock.setColor(9);
    stock.setType(kStockTypeTransparency);
    EXPECT_EQ(stock.color(), kStockColorClear);
    stock.setColor(9);
    stock.setType(3);
    EXPECT_EQ(stock.color(), 9);
}

TEST(Stock, StringSettersKeepTheirOwnReference)
{
    Stock stock;
    Ref<plist::String> name = plist::String::create("Bond");
    stock.setCustomName(name.get());
    EXPECT_EQ(stock.customName(), name.get());
    // One reference is the test's and one the stock's. Setting the same object again must not add
    // one, and setting null gives the stock's reference back.
    EXPECT_EQ(name->retainCount(), 2);
    stock.setCustomName(name.get()); // the same object: nothing changes
    EXPECT_EQ(name->retainCount(), 2);
    stock.setCustomName(nullptr);
    EXPECT_EQ(name->retainCount(), 1);
    ASSERT_NE(stock.customName(), nullptr);
    EXPECT_EQ(stock.customName()->utf8(), "");

    // A mutable string is copied: later edits stay with the caller.
    Ref<plist::String> editable = plist::String::createMutable("Draft");
    stock.setComment(editable.get());
    editable->append(" 2");
    EXPECT_EQ(stock.comment()->utf8(), "Draft");
}

TEST(Stock, CopyConstructorSharesStringsAndCopiesVerbatim)
{
    Stock source;
    source.setType(kStockTypeTransparency);
    // With the colour set after the type, source is a transparency of colour 9, a state that
    // replaying setColor and then setType would lose. A copy that still has 9 took the fields over
    // directly.
    source.setColor(9);
    source.setCustomName("Clear Film");
    Stock copy(source);
    EXPECT_EQ(copy.color(), 9);
    EXPECT_EQ(copy.customName(), source.customName());
    EXPECT_EQ(Numbers(copy), Numbers(source));
}

TEST(Stock, AssignmentGoesThroughTheSetters)
{
    Stock source;
    source.setType(kStockTypeTransparency);
    source.setColor(9);
    source.setWidth(500);
    source.setCustomType("t");
    source.setSource(4);
    Stock target;
    // The 999 must not survive: source has a custom width but an unset length, and assignment
    // carries the unset value over as well.
    target.setLength(999);
    target = source;
    // Source has 9, yet the target ends up clear, so the side effect of setType has the last word
    // on colour during assignment.
    EXPECT_EQ(target.color(), kStockColorClear);
    EXPECT_EQ(target.type(), kStockTypeTransparency);
    EXPECT_EQ(target.size(), kStockSizeCustom);
    EXPECT_EQ(target.width(), 500);
    EXPECT_EQ(target.length(), kUnsetValue);
    EXPECT_EQ(target.source(), 4);
    EXPECT_EQ(Strings(target), Strings(source));

    Stock self;
    self.setColor(9);
    self.setType(kStockTypeTransparency);
    self.setColor(9);
    Stock& alias = self;
    // Run through the setters, this stock would turn clear. Assignment to itself must therefore be
    // recognised and do nothing.
    self = alias;
    EXPECT_EQ(self.color(), 9) << "self-assignment changes nothing";
}

TEST(Stock, EqualityIgnoresCaseOfStringsOnly)
{
    struct Case {
        const char* name;
        std::function<void(Stock&)> left;
        std::function<void(Stock&)> right;
        bool equal;
    };
    // In the sharp s row the two spellings differ in length, six letters against seven, so
    // comparing letter by letter cannot match them; folding turns the one letter into two. The
    // width row compares two custom sizes, so only the width itself differs.
    const Case cases[] = {
        {"defaults", [](Stock&) {}, [](Stock&) {}, true},
        {"custom name differs in case", [](Stock& s) { s.setCustomName("Letterhead"); },
         [](Stock& s) { s.setCustomName("LETTERHEAD"); }, true},
        {"full case folding: sharp s", [](Stock& s) { s.setCustomColor("Straße"); },
         [](Stock& s) { s.setCustomColor("STRASSE"); }, true},
        {"non-ASCII capitals", [](Stock& s) { s.setComment("ÉTÉ"); }, [](Stock& s) { s.setComment("été"); }, true},
        {"different text", [](Stock& s) { s.setDescription("a"); }, [](Stock& s) { s.setDescription("b"); }, false},
        {"source differs", [](Stock& s) { s.setSource(1); }, [](Stock& s) { s.setSource(2); }, false},
        {"customNameOnly differs", [](Stock& s) { s.setCustomNameOnly(true); }, [](Stock&) {}, false},
        {"coating type differs", [](Stock& s) { s.setCoatingType(2); }, [](Stock&) {}, false},
        {"grain differs", [](Stock& s) { s.setGrain(2); }, [](Stock&) {}, false},
        {"width differs", [](Stock& s) { s.setWidth(2); }, [](Stock& s) { s.setWidth(3); }, false},
    };
    for (const Case& c : cases) {
        // Both stocks are new in each row, and the comparison is run both ways, so an equality
        // that depended on which stock stands on the left would fail.
        Stock a, b;
        c.left(a);
        c.right(b);
        EXPECT_EQ(a == b, c.equal) << c.name;
        EXPECT_EQ(b == a, c.equal) << c.name;
        EXPECT_EQ(a != b, !c.equal) << c.name;
    }
    // Null does not count as empty text: the call accepts it and answers false.
    EXPECT_FALSE(EqualStringsIgnoringCase(nullptr, plist::String::create("").get()));
}

TEST(Stock, DefaultStockResetsForItsContext)
{
    // Every field that Numbers and Strings report gets a value different from its constructor
    // default, so one that DefaultStock misses shows up. Setting the width also makes the size 75.
    auto filled = [] {
        Stock s;
        s.setWidth(100);
        s.setLength(200);
        s.setType(6);
        s.setColor(10);
        s.setCustomType("t");
        s.setCustomColor("c");
        s.setDescription("d");
        s.setCustomName("n");
        s.setCustomNameOnly(true);
        s.setModulus(3);
        s.setWeight(4);
        s.setPunched(2);
        s.setSidesCoated(1);
        s.setCoatingType(5);
        s.setFinish(6);
        s.setGrain(7);
        s.setComment("kept");
        s.setSource(3);
        return s;
    };
    struct Case {
        JobContext context;
        int32_t size, color, type;
    };
    // Only the job level gets real values here: letter size, white and the standard type. Covers,
    // inserts and exceptions leave all three unset.
    const Case cases[] = {
        {kJobContextJobLevel, kStockSizeLetter, kStockColorWhite, kStockTypeStandard},
        {kJobContextCover, kUnsetValue, kUnsetValue, kUnsetValue},
        {kJobContextInsert, kUnsetValue, kUnsetValue, kUnsetValue},
        {kJobContextException, kUnsetValue, kUnsetValue, kUnsetValue},
    };
    for (const Case& c : cases) {
        Stock s = filled();
        DefaultStock(s, c.context);
        std::map<std::string, int32_t> expected = DefaultNumbers(c.color);
        expected["size"] = c.size;
        expected["type"] = c.type;
        // Coating type, finish, grain, source and the comment come through untouched; the other
        // fields are reset. Coating type stays at 5 although sides coated, which decides whether
        // it is written, goes back to unset.
        expected["coatingType"] = 5;
        expected["finish"] = 6;
        expected["grain"] = 7;
        expected["source"] = 3;
        EXPECT_EQ(Numbers(s), expected) << "context " << c.context;
        std::map<std::string, std::string> strings = kEmptyStrings;
        strings["comment"] = "kept";
        EXPECT_EQ(Strings(s), strings) << "context " << c.context;
    }
}

} // namespace

// Covers, inserts and exception ranges: defaults, copies, clones and their
// dictionary layouts.

#include <gtest/gtest.h>

#include "model/special_page.h"

namespace {

using plist::Dictionary;
using plist::Ref;

// Checks Cover, Insert and ExceptionPage, which share a start page and a stock and add fields of
// their own. The usual path sets some fields, writes them with asTicket, inspects the dictionary
// and builds a second object from it to compare. Other tests feed the constructors unusable
// dictionaries, or copy objects through a SpecialPage pointer with clone. IntAt records a failure
// for an absent number and returns -1, so the test can carry on.
int32_t IntAt(const Dictionary& d, const char* key)
{
    int32_t v = -1;
    const auto* n = d.getAs<plist::Number>(key);
    EXPECT_NE(n, nullptr) << key;
    if (n)
        n->getInt32(v);
    return v;
}

TEST(SpecialPage, Defaults)
{
    Cover cover;
    EXPECT_EQ(cover.startPage(), 0);
    EXPECT_EQ(cover.sidesImaged(), 1);
    // White belongs to the default constructor only; a stock read from no dictionary has an unset
    // colour, as ReadingIgnoresAbsentAndWrongKinds shows.
    EXPECT_EQ(cover.stock().color(), kStockColorWhite) << "a default-constructed stock";
    Insert insert;
    EXPECT_EQ(insert.startPage(), 0);
    EXPECT_EQ(insert.quantity(), 1);
    ExceptionPage range;
    EXPECT_EQ(range.startPage(), 0);
    EXPECT_EQ(range.endPage(), 0);
    EXPECT_EQ(range.plex(), kUnsetValue);
    EXPECT_EQ(range.lightenDarken(), kUnsetValue);
    EXPECT_TRUE(range.imageShift().valid);
    EXPECT_EQ(range.imageShift().option, kUnsetValue);
    EXPECT_TRUE(range.imageShift().inches);
}

TEST(SpecialPage, CoverDictionaryHasBaseKeysAndSidesImaged)
{
    Cover cover;
    // Differs from the default of 1, so the value read back below must come from the dictionary.
    cover.setSidesImaged(4);
    cover.stock().setCustomName("Glossy");
    Ref<Dictionary> d = cover.asTicket();
    ASSERT_TRUE(d);
    // The entire key list is compared, so an extra key fails the test just as a missing one does.
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"SidesImaged", "StartPage", "Stock"}));
    EXPECT_EQ(IntAt(*d, "StartPage"), 0);
    EXPECT_EQ(IntAt(*d, "SidesImaged"), 4);
    const auto* stock = d->getAs<Dictionary>("Stock");
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->getAs<plist::String>("CustomName")->utf8(), "Glossy");

    Cover back(d.get());
    EXPECT_EQ(back.sidesImaged(), 4);
    EXPECT_TRUE(back == cover);
}

TEST(SpecialPage, CoverEqualityLooksAtSidesAndStockOnly)
{
    Cover a, b;
    a.setStartPage(5);
    EXPECT_TRUE(a == b) << "start page is not compared";
    b.setSidesImaged(2);
    EXPECT_FALSE(a == b);
    // Puts the sides back to the value in a, so that the stock name is the one difference left.
    b.setSidesImaged(1);
    b.stock().setCustomName("X");
    EXPECT_TRUE(a != b);
    // Stock names that differ only in case count as equal.
    a.stock().setCustomName("x");
    EXPECT_TRUE(a == b);
}

TEST(SpecialPage, InsertDictionary)
{
    Insert insert;
    insert.setStartPage(7);
    insert.setQuantity(3);
    Ref<Dictionary> d = insert.asTicket();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"Quantity", "StartPage", "Stock"}));
    EXPECT_EQ(IntAt(*d, "Quantity"), 3);
    EXPECT_EQ(IntAt(*d, "StartPage"), 7);
    Insert back(d.get());
    EXPECT_EQ(back.startPage(), 7);
    EXPECT_EQ(back.quantity(), 3);
}

TEST(SpecialPage, ExceptionDictionaryWritesOptionalKeysOnlyWhenSet)
{
    // Plex, lighten/darken and the image shift option stay unset here, and none of the three gets
    // a key in the dictionary.
    ExceptionPage plain;
    plain.setStartPage(2);
    plain.setEndPage(4);
    Ref<Dictionary> d = plain.asTicket();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"EndPage", "StartPage", "Stock"}));

    // Starts from a copy of the plain range, which carries over pages 2 and 4 for the checks at
    // the end.
    ExceptionPage full(plain);
    full.setPlex(3);
    full.setLightenDarken(-2);
    full.imageShift().option = 1;
    full.imageShift().inches = false;
    full.imageShift().x1 = 13;
    d = full.asTicket();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"EndPage", "LightenDarken", "SidesImaged", "StartPage", "Stock",
                                                   kImageShiftOptionsPageKey}));
    // An exception range stores its plex under SidesImaged, the key a cover uses for its number of
    // sides.
    EXPECT_EQ(IntAt(*d, "SidesImaged"), 3);
    EXPECT_EQ(IntAt(*d, "LightenDarken"), -2);
    const auto* shift = d->getAs<Dictionary>(kImageShiftOptionsPageKey);
    ASSERT_NE(shift, nullptr);
    // The shift is metric, so 13 millimetres are written as 130 tenths, and reading converts them
    // back to 13.
    EXPECT_EQ(IntAt(*shift, "X1"), 130);

    ExceptionPage back(d.get());
    EXPECT_EQ(back.startPage(), 2);
    EXPECT_EQ(back.endPage(), 4);
    EXPECT_EQ(back.plex(), 3);
    EXPECT_EQ(back.lightenDarken(), -2);
    EXPECT_EQ(back.imageShift().option, 1);
    EXPECT_FALSE(back.imageShift().inches);
    EXPECT_EQ(back.imageShift().x1, 13);
}

TEST(SpecialPage, ReadingIgnoresAbsentAndWrongKinds)
{
    // One dictionary serves all three classes, with each key holding a kind that its reader does
    // not accept.
    Ref<Dictionary> d = Dictionary::createMutable();
    d->setString("StartPage", "3");
    d->setInt32("Stock", 5);
    // A Boolean true must not be taken for page 1.
    d->setBool("EndPage", true);
    d->setString("SidesImaged", "2");
    d->setInt32(kImageShiftOptionsPageKey, 1);
    d->setString("Quantity", "x");
    ExceptionPage range(d.get());
    EXPECT_EQ(range.startPage(), 0);
    EXPECT_EQ(range.endPage(), 0);
    EXPECT_EQ(range.plex(), kUnsetValue);
    EXPECT_EQ(range.imageShift().option, kUnsetValue);
    EXPECT_EQ(range.stock().color(), kUnsetValue) << "a stock built from no dictionary";
    Cover cover(d.get());
    EXPECT_EQ(cover.sidesImaged(), 1);
    Insert insert(d.get());
    EXPECT_EQ(insert.quantity(), 1);
    // A null dictionary is accepted and leaves the quantity at its default, but the stock's colour
    // is unset instead of white.
    Insert none(nullptr);
    EXPECT_EQ(none.quantity(), 1);
    EXPECT_EQ(none.stock().color(), kUnsetValue);
}

TEST(SpecialPage, ClonesKeepTheDynamicTypeAndEveryField)
{
    // The fields set here differ from their defaults, so one forgotten by the copy would show.
    ExceptionPage range;
    range.setStartPage(3);
    range.setEndPage(9);
    range.setPlex(2);
    range.setLightenDarken(1);
    range.imageShift().x2 = 4;
    range.stock().setType(kStockTypeTransparency);
    range.stock().setColor(9);
    // The copy is held through the base class, so the cast below gives null if clone made anything
    // other than an ExceptionPage.
    std::unique_ptr<SpecialPage> copy = range.clone();
    auto* typed = dynamic_cast<ExceptionPage*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->startPage(), 3);
    EXPECT_EQ(typed->endPage(), 9);
    EXPECT_EQ(typed->plex(), 2);
    EXPECT_EQ(typed->lightenDarken(), 1);
    EXPECT_EQ(typed->imageShift().x2, 4);
    EXPECT_EQ(typed->stock().color(), 9) << "the stock is copy-constructed, not assigned";

    Insert insert;
    insert.setQuantity(5);
    std::unique_ptr<SpecialPage> insertCopy = insert.clone();
    ASSERT_NE(dynamic_cast<Insert*>(insertCopy.get()), nullptr);
    // The static_cast relies on the assertion above it, which has already confirmed the type.
    EXPECT_EQ(static_cast<Insert*>(insertCopy.get())->quantity(), 5);
    Cover cover;
    cover.setSidesImaged(3);
    std::unique_ptr<SpecialPage> coverCopy = cover.clone();
    ASSERT_NE(dynamic_cast<Cover*>(coverCopy.get()), nullptr);
    EXPECT_EQ(static_cast<Cover*>(coverCopy.get())->sidesImaged(), 3);
}

} // namespace

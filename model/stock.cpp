/*
 * Holds the description of a paper and carries it to and from its ticket dictionary. The
 * dictionary constructor starts from the default stock and fills the fields directly, while
 * assignment and DefaultStock go through the setters, some of which also change a second field.
 * Text members are kept as strings that nobody else can change, which lets copies of a stock share
 * them. Comparison treats numbers exactly and text without regard to case.
 */
#include "model/stock.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "model/dictionary_access.h"

using model_internal::EmptyString;
using model_internal::GetInt32;
using model_internal::SetInt32;

namespace {

// The stock keeps strings that nobody else can change under it.
plist::Ref<plist::String> KeptString(plist::String* text)
{
    if (!text)
        return EmptyString();
    // Retaining a mutable string would let its other holders alter the stock, so its present text
    // is copied; an immutable one can be shared.
    if (text->isMutable())
        return plist::String::create(text->utf8());
    return plist::retained(text);
}

void ReplaceString(plist::Ref<plist::String>& member, plist::String* text)
{
    // Assigning from a copy of the same stock ends here, because copies share their strings.
    if (text && member.get() == text)
        return;
    member = KeptString(text);
}

// A string entry counts only when it is a string; anything else leaves the
// member empty rather than holding a value of another kind.
void ReadString(const plist::Dictionary* dictionary, std::string_view key, plist::Ref<plist::String>& member)
{
    if (plist::String* text = dictionary->getAs<plist::String>(key))
        member = KeptString(text);
}

bool IsSet(int32_t value)
{
    return value != kUnsetValue;
}

bool IsEmpty(const plist::Ref<plist::String>& text)
{
    return !text || text->utf8().empty();
}

} // namespace

// Null matches nothing, not even another null. Equal bytes are settled without ICU; otherwise both
// texts are compared case-folded, so "Straße" equals "STRASSE".
bool EqualStringsIgnoringCase(const plist::String* a, const plist::String* b)
{
    if (!a || !b)
        return false;
    if (a == b || a->utf8() == b->utf8())
        return true;
    icu::UnicodeString left = icu::UnicodeString::fromUTF8(a->utf8());
    icu::UnicodeString right = icu::UnicodeString::fromUTF8(b->utf8());
    return left.caseCompare(right, U_FOLD_CASE_DEFAULT) == 0;
}

Stock::Stock()
    : customType_(EmptyString()),
      customColor_(EmptyString()),
      description_(EmptyString()),
      customName_(EmptyString()),
      comment_(EmptyString())
{
}

Stock::Stock(const plist::Dictionary* dictionary) : Stock()
{
    // Set before the null check, so a null dictionary or one without "Color" gives an unset colour
    // rather than the default stock's.
    color_ = kUnsetValue;
    if (!dictionary)
        return;

    // Width and length are read only for a custom size; with another size such entries are ignored
    // and the fields keep their defaults.
    if (GetInt32(dictionary, "Size", size_) && size_ == kStockSizeCustom) {
        GetInt32(dictionary, "Width", width_);
        GetInt32(dictionary, "Length", length_);
    }
    GetInt32(dictionary, "Type", type_);
    ReadString(dictionary, "CustomType", customType_);
    // Depends on type_, so "Type" must have been read by now. For other types a stored "Modulus"
    // is ignored.
    if (type_ == kStockTypePreCutTab || type_ == kStockTypeOrdered)
        GetInt32(dictionary, "Modulus", modulus_);
    GetInt32(dictionary, "Color", color_);
    ReadString(dictionary, "CustomColor", customColor_);
    GetInt32(dictionary, "Weight", weight_);
    GetInt32(dictionary, "Punched", punched_);
    ReadString(dictionary, "Description", description_);
    if (GetInt32(dictionary, "SidesCoated", sidesCoated_))
        GetInt32(dictionary, "kCoatingType", coatingType_);
    GetInt32(dictionary, "Finish", finish_);
    GetInt32(dictionary, "kGrain", grain_);
    ReadString(dictionary, "CustomName", customName_);
    if (const plist::Boolean* nameOnly = dictionary->getAs<plist::Boolean>("CustomNameOnly"))
        customNameOnly_ = nameOnly->value();
    ReadString(dictionary, "CustomComment", comment_);
    GetInt32(dictionary, "Source", source_);
}

Stock::Stock(const Stock& other) = default;

Stock::~Stock() = default;

Stock& Stock::operator=(const Stock& other)
{
    if (this == &other)
        return *this;
    setSize(other.size_);
    setWidth(other.width_);
    setLength(other.length_);
    setColor(other.color_);
    // The kept strings are immutable, so the setter shares them instead of copying.
    setCustomColor(other.customColor_.get());
    setType(other.type_);
    setCustomType(other.customType_.get());
    setModulus(other.modulus_);
    setWeight(other.weight_);
    setPunched(other.punched_);
    setDescription(other.description_.get());
    setSidesCoated(other.sidesCoated_);
    setCoatingType(other.coatingType_);
    setFinish(other.finish_);
    setGrain(other.grain_);
    setCustomName(other.customName_.get());
    setCustomNameOnly(other.customNameOnly_);
    setComment(other.comment_.get());
    setSource(other.source_);
    return *this;
}

bool Stock::operator==(const Stock& other) const
{
    // The numbers and the flag come first, so the costlier text comparisons run only when all of
    // them agree. "Blue" and "BLUE" make equal stocks.
    return size_ == other.size_ && width_ == other.width_ && length_ == other.length_ && color_ == other.color_ &&
           type_ == other.type_ && modulus_ == other.modulus_ && weight_ == other.weight_ &&
           punched_ == other.punched_ && sidesCoated_ == other.sidesCoated_ && coatingType_ == other.coatingType_ &&
           finish_ == other.finish_ && grain_ == other.grain_ && customNameOnly_ == other.customNameOnly_ &&
           source_ == other.source_ && EqualStringsIgnoringCase(customColor_.get(), other.customColor_.get()) &&
           EqualStringsIgnoringCase(customType_.get(), other.customType_.get()) &&
           EqualStringsIgnoringCase(description_.get(), other.description_.get()) &&
           EqualStringsIgnoringCase(customName_.get(), other.customName_.get()) &&
           EqualStringsIgnoringCase(comment_.get(), other.comment_.get());
}

plist::Ref<plist::Dictionary> Stock::asTicket() const
{
    plist::Ref<plist::Dictionary> dictionary = plist::Dictionary::createMutable();
    if (!dictionary)
        return nullptr;
    plist::Dictionary& d = *dictionary;
    if (IsSet(size_))
        SetInt32(d, "Size", size_);
    if (size_ == kStockSizeCustom) {
        SetInt32(d, "Width", width_);
        SetInt32(d, "Length", length_);
    }
    SetInt32(d, "Type", type_);
    if (!IsEmpty(customType_))
        d.set("CustomType", customType_.get());
    if (IsSet(modulus_))
        SetInt32(d, "Modulus", modulus_);
    if (IsSet(color_))
        SetInt32(d, "Color", color_);
    if (!IsEmpty(customColor_))
        d.set("CustomColor", customColor_.get());
    if (IsSet(weight_))
        SetInt32(d, "Weight", weight_);
    if (IsSet(punched_))
        SetInt32(d, "Punched", punched_);
    if (!IsEmpty(description_))
        d.set("Description", description_.get());
    // The coating type has no test of its own: it follows "SidesCoated" here, just as it does when
    // read.
    if (IsSet(sidesCoated_)) {
        SetInt32(d, "SidesCoated", sidesCoated_);
        SetInt32(d, "kCoatingType", coatingType_);
    }
    if (IsSet(finish_))
        SetInt32(d, "Finish", finish_);
    if (IsSet(grain_))
        SetInt32(d, "kGrain", grain_);
    if (!IsEmpty(customName_))
        d.set("CustomName", customName_.get());
    // Only a true flag is written; false shows as a missing key.
    if (customNameOnly_)
        d.setBool("CustomNameOnly", true);
    if (!IsEmpty(comment_))
        d.set("CustomComment", comment_.get());
    if (IsSet(source_))
        SetInt32(d, "Source", source_);
    return dictionary;
}

void Stock::setSize(int32_t size)
{
    size_ = size;
    // Width and length have a meaning only for a custom size. A custom stock of 600 by 800 that is
    // set to letter ends with both unset.
    if (size != kStockSizeCustom) {
        width_ = kUnsetValue;
        length_ = kUnsetValue;
    }
}

void Stock::setWidth(int32_t width)
{
    width_ = width;
    // Giving a width makes the size custom, and setSize then keeps both dimensions: a letter stock
    // after setWidth(600) is custom, 600 wide, with its length still unset. An unset width leaves
    // the size as it is, even a custom one.
    if (IsSet(width))
        setSize(kStockSizeCustom);
}

void Stock::setLength(int32_t length)
{
    length_ = length;
    // The same rule as for the width, so the two can be set in either order.
    if (IsSet(length))
        setSize(kStockSizeCustom);
}

void Stock::setType(int32_t type)
{
    type_ = type;
    // Choosing transparency overwrites the colour. A colour set afterwards stands, and a later
    // change of type does not bring the old colour back.
    if (type == kStockTypeTransparency)
        color_ = kStockColorClear;
}

void Stock::setColor(int32_t color)
{
    color_ = color;
}
void Stock::setModulus(int32_t modulus)
{
    modulus_ = modulus;
}
void Stock::setPunched(int32_t punched)
{
    punched_ = punched;
}
void Stock::setWeight(int32_t weight)
{
    weight_ = weight;
}
void Stock::setSidesCoated(int32_t sidesCoated)
{
    sidesCoated_ = sidesCoated;
}
void Stock::setCoatingType(int32_t coatingType)
{
    coatingType_ = coatingType;
}
void Stock::setFinish(int32_t finish)
{
    finish_ = finish;
}
void Stock::setGrain(int32_t grain)
{
    grain_ = grain;
}
void Stock::setCustomNameOnly(bool customNameOnly)
{
    customNameOnly_ = customNameOnly;
}
void Stock::setSource(int32_t source)
{
    source_ = source;
}

void Stock::setCustomType(plist::String* text)
{
    ReplaceString(customType_, text);
}
void Stock::setCustomColor(plist::String* text)
{
    ReplaceString(customColor_, text);
}
void Stock::setDescription(plist::String* text)
{
    ReplaceString(description_, text);
}
void Stock::setCustomName(plist::String* text)
{
    ReplaceString(customName_, text);
}
void Stock::setComment(plist::String* text)
{
    ReplaceString(comment_, text);
}

// The text overloads build a new string from the bytes, so there is no shared object to check for
// being mutable.
void Stock::setCustomType(std::string_view utf8)
{
    customType_ = plist::String::create(utf8);
}
void Stock::setCustomColor(std::string_view utf8)
{
    customColor_ = plist::String::create(utf8);
}
void Stock::setDescription(std::string_view utf8)
{
    description_ = plist::String::create(utf8);
}
void Stock::setCustomName(std::string_view utf8)
{
    customName_ = plist::String::create(utf8);
}
void Stock::setComment(std::string_view utf8)
{
    comment_ = plist::String::create(utf8);
}

void DefaultStock(Stock& stock, JobContext context)
{
    // At job level the stock becomes white standard letter paper; in other contexts size, colour
    // and type become unset. Neither size is the custom one, so setSize also clears width and
    // length.
    if (context == kJobContextJobLevel) {
        stock.setSize(kStockSizeLetter);
        stock.setColor(kStockColorWhite);
        stock.setType(kStockTypeStandard);
    } else {
        stock.setSize(kUnsetValue);
        stock.setColor(kUnsetValue);
        stock.setType(kUnsetValue);
    }
    stock.setPunched(kUnsetValue);
    stock.setWeight(kUnsetValue);
    stock.setModulus(kUnsetValue);
    // nullptr selects the plist::String overload, which turns it into the empty string.
    stock.setCustomType(nullptr);
    stock.setCustomColor(nullptr);
    stock.setDescription(nullptr);
    stock.setCustomName(nullptr);
    stock.setCustomNameOnly(false);
    stock.setSidesCoated(kUnsetValue);
}

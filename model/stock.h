#pragma once

// The paper a job, or one special page of a job, is printed on. Stored in the
// print settings ticket as a dictionary (asTicket / the dictionary constructor).

#include <cstdint>
#include <string_view>

#include "platform/plist/plist.h"
#include "plugin/ondak_types.h"

// Values the stock logic treats specially.
inline constexpr int32_t kStockSizeLetter = 1;
inline constexpr int32_t kStockSizeCustom = 75;
inline constexpr int32_t kStockTypeStandard = 1;
inline constexpr int32_t kStockTypeTransparency = 2;
inline constexpr int32_t kStockTypePreCutTab = 4;
inline constexpr int32_t kStockTypeFullCutTab = 5;
inline constexpr int32_t kStockTypeOrdered = 6;
inline constexpr int32_t kStockTypeCustom = 7;
inline constexpr int32_t kStockColorWhite = 1;
inline constexpr int32_t kStockColorClear = 6;
inline constexpr int32_t kStockColorCustom = 10;
inline constexpr int32_t kStockSourcePostPrintInserter = 10;

class Stock {
public:
    /// Size, width, length, type and the other numbers unset, colour White,
    /// coating type 1, empty strings, customNameOnly false.
    Stock();
    /// Reads `dictionary` (borrowed; may be null, which gives the defaults).
    /// Starts like the default constructor but with the colour unset; values
    /// of the wrong kind are ignored. Sets fields directly, without the
    /// setters' side effects.
    explicit Stock(const plist::Dictionary* dictionary);
    /// Copies every field verbatim (strings shared, each copy holding its own
    /// reference).
    Stock(const Stock& other);
    /// Copies through the setters, so their side effects apply (a transparency
    /// always arrives with colour Clear). Self-assignment changes nothing.
    Stock& operator=(const Stock& other);
    virtual ~Stock();

    /// Numbers compared exactly, the five strings ignoring letter case
    /// (Unicode case folding).
    bool operator==(const Stock& other) const;
    bool operator!=(const Stock& other) const { return !(*this == other); }

    /// A new dictionary the caller owns, or null when it cannot be built.
    plist::Ref<plist::Dictionary> asTicket() const;

    int32_t size() const { return size_; }
    int32_t width() const { return width_; }
    int32_t length() const { return length_; }
    int32_t type() const { return type_; }
    int32_t color() const { return color_; }
    int32_t modulus() const { return modulus_; }
    int32_t punched() const { return punched_; }
    int32_t weight() const { return weight_; }
    int32_t sidesCoated() const { return sidesCoated_; }
    int32_t coatingType() const { return coatingType_; }
    int32_t finish() const { return finish_; }
    int32_t grain() const { return grain_; }
    bool customNameOnly() const { return customNameOnly_; }
    int32_t source() const { return source_; }
    // String accessors: borrowed, never null (an empty string means no text).
    plist::String* customType() const { return customType_.get(); }
    plist::String* customColor() const { return customColor_.get(); }
    plist::String* description() const { return description_.get(); }
    plist::String* customName() const { return customName_.get(); }
    plist::String* comment() const { return comment_.get(); }

    /// Any value but 75 (custom) also unsets width and length.
    void setSize(int32_t size);
    /// A set value also makes the size custom (75).
    void setWidth(int32_t width);
    /// A set value also makes the size custom (75).
    void setLength(int32_t length);
    /// Transparency (2) also makes the colour Clear (6).
    void setType(int32_t type);
    void setColor(int32_t color);
    void setModulus(int32_t modulus);
    void setPunched(int32_t punched);
    void setWeight(int32_t weight);
    void setSidesCoated(int32_t sidesCoated);
    void setCoatingType(int32_t coatingType);
    void setFinish(int32_t finish);
    void setGrain(int32_t grain);
    void setCustomNameOnly(bool customNameOnly);
    void setSource(int32_t source);
    // String setters: the stock keeps its own reference (a mutable string is
    // copied so later edits by the caller do not reach the stock). Giving the
    // string the stock already holds changes nothing; null stores an empty
    // string.
    void setCustomType(plist::String* text);
    void setCustomColor(plist::String* text);
    void setDescription(plist::String* text);
    void setCustomName(plist::String* text);
    void setComment(plist::String* text);
    // The same from UTF-8 text.
    void setCustomType(std::string_view utf8);
    void setCustomColor(std::string_view utf8);
    void setDescription(std::string_view utf8);
    void setCustomName(std::string_view utf8);
    void setComment(std::string_view utf8);

private:
    int32_t size_ = kUnsetValue;
    int32_t width_ = kUnsetValue;
    int32_t length_ = kUnsetValue;
    int32_t type_ = kUnsetValue;
    plist::Ref<plist::String> customType_;
    int32_t color_ = kStockColorWhite;
    plist::Ref<plist::String> customColor_;
    int32_t modulus_ = kUnsetValue;
    int32_t punched_ = kUnsetValue;
    int32_t weight_ = kUnsetValue;
    plist::Ref<plist::String> description_;
    int32_t sidesCoated_ = kUnsetValue;
    int32_t coatingType_ = 1;
    int32_t finish_ = kUnsetValue;
    int32_t grain_ = kUnsetValue;
    plist::Ref<plist::String> customName_;
    bool customNameOnly_ = false;
    plist::Ref<plist::String> comment_;
    int32_t source_ = kUnsetValue;
};

/// Resets `stock` for `context`: Letter, White, Standard at the job level,
/// size, colour and type unset elsewhere (through the setters); then punched,
/// weight, modulus and sidesCoated unset, the four descriptive strings empty
/// and customNameOnly false. coatingType, finish, grain, comment and source
/// stay as they were.
void DefaultStock(Stock& stock, JobContext context);

/// True when the two strings are equal ignoring letter case (Unicode full
/// case folding); false when either is null.
bool EqualStringsIgnoringCase(const plist::String* a, const plist::String* b);

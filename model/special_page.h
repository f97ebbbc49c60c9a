#pragma once

// Special pages of a job: covers, inserts and exception page ranges, each with
// its own paper. Every class reads and writes the dictionary layout stored in
// the print settings ticket.

#include <cstdint>
#include <memory>

#include "model/image_shift.h"
#include "model/stock.h"
#include "platform/plist/plist.h"

class SpecialPageList;

/// What every special page has: the document page it refers to and its own
/// paper. Abstract; the subclasses add their fields and dictionary keys.
class SpecialPage {
public:
    virtual ~SpecialPage();
    /// A new dictionary the caller owns ("StartPage", "Stock" and the
    /// subclass's keys), or null when it cannot be built.
    virtual plist::Ref<plist::Dictionary> asTicket() const;
    /// A new object of the same dynamic type with every field copied; the
    /// caller owns it.
    virtual std::unique_ptr<SpecialPage> clone() const = 0;

    /// First document page the special page refers to (0 by default).
    int32_t startPage() const { return startPage_; }
    void setStartPage(int32_t startPage);
    /// The page's paper, embedded in the page (a reference into it).
    Stock& stock() { return stock_; }
    const Stock& stock() const { return stock_; }

protected:
    SpecialPage() = default;
    SpecialPage(const SpecialPage& other) = default;
    /// Reads "Stock" (absent: a stock from no dictionary) and "StartPage" from
    /// `dictionary` (borrowed; may be null).
    explicit SpecialPage(const plist::Dictionary* dictionary);
    SpecialPage& operator=(const SpecialPage& other);
    /// Tells the owning list, if any, that a page number changed from outside.
    void pageNumbersChanged();

private:
    // The list that owns this page, so that a page number changed from
    // outside makes the list recheck its order before it relies on it. A copy
    // belongs to no list.
    struct OwnerLink {
        SpecialPageList* list = nullptr;
        OwnerLink() = default;
        OwnerLink(const OwnerLink&) {}
        // Assigning keeps this page's own list, so assigning to itself is a no-op too.
        OwnerLink& operator=(const OwnerLink&) { return *this; } // NOLINT(bugprone-unhandled-self-assignment)
    };
    // The lists set the owner and trim their own pages directly.
    friend class SpecialPageList;
    friend class InsertList;
    friend class ExceptionPageList;

    OwnerLink owner_;
    int32_t startPage_ = 0;
    Stock stock_;
};

/// Front or back cover; its start page stays 0.
class Cover : public SpecialPage {
public:
    Cover() = default;
    Cover(const Cover& other) = default;
    /// Reads the base keys and "SidesImaged" from `dictionary` (borrowed; may be null).
    explicit Cover(const plist::Dictionary* dictionary);
    Cover& operator=(const Cover&) = default;
    ~Cover() override;

    plist::Ref<plist::Dictionary> asTicket() const override;
    std::unique_ptr<SpecialPage> clone() const override;

    /// Compares sidesImaged and the stocks, nothing else.
    bool operator==(const Cover& other) const;
    bool operator!=(const Cover& other) const { return !(*this == other); }

    /// 1 blank or preprinted, 2 front printed, 3 back printed, 4 both printed.
    int32_t sidesImaged() const { return sidesImaged_; }
    void setSidesImaged(int32_t sidesImaged) { sidesImaged_ = sidesImaged; }

private:
    int32_t sidesImaged_ = 1;
};

/// The sheets one insert may hold.
inline constexpr int32_t kInsertQuantityMinimum = 1;
inline constexpr int32_t kInsertQuantityMaximum = 99999;

/// Sheets inserted after the document page startPage (0: before page 1).
class Insert : public SpecialPage {
public:
    Insert() = default;
    Insert(const Insert& other) = default;
    /// Reads the base keys and "Quantity" from `dictionary` (borrowed; may be null).
    explicit Insert(const plist::Dictionary* dictionary);
    Insert& operator=(const Insert&) = default;
    ~Insert() override;

    plist::Ref<plist::Dictionary> asTicket() const override;
    std::unique_ptr<SpecialPage> clone() const override;

    /// Number of sheets inserted (1 by default).
    int32_t quantity() const { return quantity_; }
    void setQuantity(int32_t quantity) { quantity_ = quantity; }

private:
    int32_t quantity_ = 1;
};

/// Document pages startPage..endPage (inclusive) printed with their own paper,
/// two-sided mode, image shift or lighten/darken.
class ExceptionPage : public SpecialPage {
public:
    ExceptionPage();
    ExceptionPage(const ExceptionPage& other) = default;
    /// Reads the base keys, the image shift dictionary (when present),
    /// "EndPage", "SidesImaged" (into plex) and "LightenDarken" from
    /// `dictionary` (borrowed; may be null).
    explicit ExceptionPage(const plist::Dictionary* dictionary);
    ExceptionPage& operator=(const ExceptionPage&) = default;
    ~ExceptionPage() override;

    plist::Ref<plist::Dictionary> asTicket() const override;
    std::unique_ptr<SpecialPage> clone() const override;

    /// Last page of the range, inclusive (0 by default).
    int32_t endPage() const { return endPage_; }
    void setEndPage(int32_t endPage);
    /// 1 Simplex, 2 Duplex, 3 DuplexShort; unset follows the job.
    int32_t plex() const { return plex_; }
    void setPlex(int32_t plex) { plex_ = plex; }
    /// The range's image shift (a reference into the page).
    _IS_Options& imageShift() { return imageShift_; }
    const _IS_Options& imageShift() const { return imageShift_; }
    /// Lighten/darken of the range; read and written, otherwise carried.
    int32_t lightenDarken() const { return lightenDarken_; }
    void setLightenDarken(int32_t lightenDarken) { lightenDarken_ = lightenDarken; }

private:
    friend class ExceptionPageList;

    int32_t endPage_ = 0;
    int32_t plex_ = kUnsetValue;
    _IS_Options imageShift_;
    int32_t lightenDarken_ = kUnsetValue;
};

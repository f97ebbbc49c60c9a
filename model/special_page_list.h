#pragma once

// Ordered lists of special pages. A list owns its pages; the arrays handed to
// add and update stay the caller's (the list keeps clones).

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "model/special_page.h"
#include "platform/plist/plist.h"

/// Borrowed pages handed to add and update; they stay owned by the caller.
using SpecialPageArray = std::span<const SpecialPage* const>;

/// An ordered list that owns its special pages (deletes them on removal and
/// in its destructor).
class SpecialPageList {
public:
    SpecialPageList(const SpecialPageList&) = delete;
    SpecialPageList& operator=(const SpecialPageList&) = delete;
    /// Deletes every page the list still holds.
    virtual ~SpecialPageList();

    /// Number of pages.
    int32_t count() const { return static_cast<int32_t>(pages_.size()); }
    /// The page at `index` (borrowed; owned by the list), or null when
    /// `index` is negative or not below count().
    virtual SpecialPage* pageAtIndex(int32_t index) const;
    /// Position of that very object (identity, not equality), or -1.
    virtual int32_t indexOfPage(const SpecialPage* page) const;
    /// Adds clones of `pages` by the list's ordering rule. 0 on success; -50
    /// and nothing added when an entry is null or not of the list's page
    /// class (or, for exception ranges, ends before it starts).
    virtual int32_t add(SpecialPageArray pages) = 0;
    /// A new list of the same class holding clones of every page, in the
    /// order the class's rule gives; the caller owns it.
    virtual std::unique_ptr<SpecialPageList> clone() const = 0;

    /// Removes `page` (matched by identity) and deletes it; a page that is not
    /// in the list changes nothing.
    void remove(const SpecialPage* page);
    /// Deletes every page.
    void clear();
    /// Replaces `page` (in the list, matched by identity) by clones of
    /// `pages`. A page not in the list: 0 and no change. When add refuses
    /// the array, `page` goes back to its old place and add's status is
    /// returned; otherwise `page` is deleted.
    int32_t update(const SpecialPage* page, SpecialPageArray pages);
    /// A new array (caller owns) of each page's dictionary in list order, or
    /// null for an empty list. A page whose dictionary cannot be built is
    /// skipped.
    plist::Ref<plist::Array> asTicket() const;

protected:
    SpecialPageList() = default;
    /// True when every page is of the list's page class.
    virtual bool accepts(const SpecialPage& page) const = 0;
    /// Validates `pages` as add documents.
    bool acceptsAll(SpecialPageArray pages) const;
    /// Borrowed pointers to the pages, in list order (what copies re-add).
    std::vector<const SpecialPage*> borrowedPages() const;

    /// Takes `page` into the list at `index`.
    void adopt(size_t index, std::unique_ptr<SpecialPage> page);

    // A deque, so that placing a page at position i moves no more than
    // min(i, count - i) others: never more than the walk to i costs.
    std::deque<std::unique_ptr<SpecialPage>> pages_;
    // True while the pages are known to be in the class's order (sorted; for
    // exception ranges also disjoint and well formed), so that a search may
    // replace the walk from the front. Pages tell the list when their page
    // numbers are changed from outside.
    bool orderTrusted_ = true;

private:
    friend class SpecialPage;
};

/// Inserts sorted by start page; equal start pages keep the order of adding.
class InsertList : public SpecialPageList {
public:
    InsertList() = default;
    /// Re-adds the other list's pages in its list order, so the copy is sorted.
    InsertList(const InsertList& other);
    ~InsertList() override;

    Insert* pageAtIndex(int32_t index) const override;
    int32_t add(SpecialPageArray pages) override;
    std::unique_ptr<SpecialPageList> clone() const override;

    /// The insert is in the list, not the first, and the one before it has a
    /// start page other than 0.
    bool canPromote(const Insert* insert) const;
    /// Swaps the insert with the one before it when canPromote holds.
    void promote(const Insert* insert);
    /// The insert is in the list and the one after it has a start page other than 0.
    bool canDemote(const Insert* insert) const;
    /// Swaps the insert with the one after it when canDemote holds.
    void demote(const Insert* insert);

protected:
    bool accepts(const SpecialPage& page) const override;

private:
    bool sorted();
};

/// Exception ranges sorted by start page and free of overlaps; a newly added
/// range wins over the parts of existing ranges it covers.
class ExceptionPageList : public SpecialPageList {
public:
    ExceptionPageList() = default;
    /// Re-adds the other list's pages in its list order.
    ExceptionPageList(const ExceptionPageList& other);
    ~ExceptionPageList() override;

    ExceptionPage* pageAtIndex(int32_t index) const override;
    int32_t add(SpecialPageArray pages) override;
    std::unique_ptr<SpecialPageList> clone() const override;

protected:
    bool accepts(const SpecialPage& page) const override;

private:
    ExceptionPage& at(size_t index) const { return static_cast<ExceptionPage&>(*pages_[index]); }
    bool ordered();
    void addRange(std::unique_ptr<SpecialPage> range);
};

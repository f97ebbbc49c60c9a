/*
 * Keeps the special pages of a job in order and edits them by object identity. Callers hand in
 * borrowed pages; add checks the whole array and clones it before it changes the list, so a
 * refused array leaves no trace. Inserts are placed by start page, while a new exception range
 * trims, splits or deletes the ranges it meets. Both lists share orderTrusted_: while it holds,
 * add searches by bisection, and once it is false the order is rechecked first, with a walk from
 * the front if that check fails.
 */
#include "model/special_page_list.h"

#include <algorithm>

#include "plugin/ondak_types.h"

// ---- SpecialPageList --------------------------------------------------------

SpecialPageList::~SpecialPageList() = default;

SpecialPage* SpecialPageList::pageAtIndex(int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return pages_[static_cast<size_t>(index)].get();
}

int32_t SpecialPageList::indexOfPage(const SpecialPage* page) const
{
    if (!page)
        return -1;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].get() == page)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void SpecialPageList::remove(const SpecialPage* page)
{
    const int32_t index = indexOfPage(page);
    // A null or unknown page gives -1 and changes nothing. Taking one page out of an ordered list
    // leaves the rest ordered, so orderTrusted_ stays as it is.
    if (index >= 0)
        pages_.erase(pages_.begin() + index);
}

void SpecialPageList::clear()
{
    pages_.clear();
    orderTrusted_ = true;
}

int32_t SpecialPageList::update(const SpecialPage* page, SpecialPageArray pages)
{
    const int32_t index = indexOfPage(page);
    if (index < 0)
        return 0;
    // Kept alive until add is done: the array may hold the edited page itself.
    std::unique_ptr<SpecialPage> taken = std::move(pages_[static_cast<size_t>(index)]);
    pages_.erase(pages_.begin() + index);
    // While it is out of the list the page must not report to it; adopt restores the link if the
    // page goes back.
    taken->owner_.list = nullptr;
    // An empty array is accepted and adds nothing, so updating with one just removes the page.
    const int32_t status = add(pages);
    // add refuses an array before it touches pages_, so the old index still names the right gap.
    if (status != 0)
        adopt(static_cast<size_t>(index), std::move(taken));
    return status;
}

plist::Ref<plist::Array> SpecialPageList::asTicket() const
{
    if (pages_.empty())
        return nullptr;
    plist::Ref<plist::Array> array = plist::Array::createMutable();
    if (!array)
        return nullptr;
    for (const auto& page : pages_) {
        // Skipped pages make the array shorter than the list; if all are skipped, the result is an
        // empty array, not null.
        if (plist::Ref<plist::Dictionary> dictionary = page->asTicket())
            array->append(dictionary.get());
    }
    return array;
}

bool SpecialPageList::acceptsAll(SpecialPageArray pages) const
{
    return std::all_of(pages.begin(), pages.end(), [this](const SpecialPage* page) { return page && accepts(*page); });
}

std::vector<const SpecialPage*> SpecialPageList::borrowedPages() const
{
    std::vector<const SpecialPage*> pages;
    pages.reserve(pages_.size());
    for (const auto& page : pages_)
        pages.push_back(page.get());
    return pages;
}

void SpecialPageList::adopt(size_t index, std::unique_ptr<SpecialPage> page)
{
    // The link lets the page report later number changes. A clone arrives without one, because
    // copying an OwnerLink does not copy the list.
    page->owner_.list = this;
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), std::move(page));
}

namespace {

// Clones first, so that an array naming pages of the list itself stays valid
// while the list changes.
std::vector<std::unique_ptr<SpecialPage>> CloneAll(SpecialPageArray pages)
{
    std::vector<std::unique_ptr<SpecialPage>> clones;
    clones.reserve(pages.size());
    for (const SpecialPage* page : pages)
        clones.push_back(page->clone());
    return clones;
}

} // namespace

// ---- InsertList -------------------------------------------------------------

InsertList::InsertList(const InsertList& other) : SpecialPageList()
{
    // Virtual calls made in a constructor reach this class's own add and accepts. A list that
    // promote left with starts 5, 3 is copied as 3, 5.
    add(other.borrowedPages());
}

InsertList::~InsertList() = default;

Insert* InsertList::pageAtIndex(int32_t index) const
{
    // The cast holds because accepts lets nothing but Insert objects into this list.
    return static_cast<Insert*>(SpecialPageList::pageAtIndex(index));
}

bool InsertList::accepts(const SpecialPage& page) const
{
    return dynamic_cast<const Insert*>(&page) != nullptr;
}

bool InsertList::sorted()
{
    if (!orderTrusted_) {
        orderTrusted_ = std::is_sorted(pages_.begin(), pages_.end(),
                                       [](const auto& a, const auto& b) { return a->startPage_ < b->startPage_; });
    }
    return orderTrusted_;
}

int32_t InsertList::add(SpecialPageArray pages)
{
    if (!acceptsAll(pages))
        return kParamErr;
    std::vector<std::unique_ptr<SpecialPage>> clones = CloneAll(pages);
    const bool inOrder = sorted();
    for (auto& clone : clones) {
        // With starts 2, 5, 5, 9 a new 5 goes to index 3. In a list out of order, 9, 2 with a new
        // 5 becomes 5, 9, 2.
        const int32_t start = clone->startPage_;
        // The first insert that starts later; newer inserts go after older
        // ones with the same start page.
        auto position = inOrder ? std::upper_bound(pages_.begin(), pages_.end(), start,
                                                   [](int32_t s, const auto& page) { return s < page->startPage_; })
                                : std::find_if(pages_.begin(), pages_.end(),
                                               [start](const auto& page) { return page->startPage_ > start; });
        adopt(static_cast<size_t>(position - pages_.begin()), std::move(clone));
    }
    return 0;
}

std::unique_ptr<SpecialPageList> InsertList::clone() const
{
    return std::make_unique<InsertList>(*this);
}

bool InsertList::canPromote(const Insert* insert) const
{
    const int32_t index = indexOfPage(insert);
    // An insert directly behind one with start page 0 stays put: starts 0, 3, 4 allow promoting
    // the 4 but not the 3.
    return index > 0 && pages_[static_cast<size_t>(index) - 1]->startPage_ != 0;
}

void InsertList::promote(const Insert* insert)
{
    if (!canPromote(insert))
        return;
    const size_t index = static_cast<size_t>(indexOfPage(insert));
    // Only a swap of different starts can break the order; swapping 5 and 5 leaves the list
    // sorted.
    if (pages_[index]->startPage_ != pages_[index - 1]->startPage_)
        orderTrusted_ = false;
    std::swap(pages_[index], pages_[index - 1]);
}

bool InsertList::canDemote(const Insert* insert) const
{
    const int32_t index = indexOfPage(insert);
    return index >= 0 && index + 1 < count() && pages_[static_cast<size_t>(index) + 1]->startPage_ != 0;
}

void InsertList::demote(const Insert* insert)
{
    if (!canDemote(insert))
        return;
    const size_t index = static_cast<size_t>(indexOfPage(insert));
    if (pages_[index]->startPage_ != pages_[index + 1]->startPage_)
        orderTrusted_ = false;
    std::swap(pages_[index], pages_[index + 1]);
}

// ---- ExceptionPageList ------------------------------------------------------

ExceptionPageList::ExceptionPageList(const ExceptionPageList& other) : SpecialPageList()
{
    add(other.borrowedPages());
}

ExceptionPageList::~ExceptionPageList() = default;

ExceptionPage* ExceptionPageList::pageAtIndex(int32_t index) const
{
    return static_cast<ExceptionPage*>(SpecialPageList::pageAtIndex(index));
}

bool ExceptionPageList::accepts(const SpecialPage& page) const
{
    // A range that ends before it starts would make the walk below split it
    // without end.
    const auto* range = dynamic_cast<const ExceptionPage*>(&page);
    return range && range->startPage_ <= range->endPage_;
}

bool ExceptionPageList::ordered()
{
    if (!orderTrusted_) {
        bool good = true;
        for (size_t i = 0; good && i < pages_.size(); ++i) {
            const ExceptionPage& e = at(i);
            // Neighbours such as 1 to 3 and 4 to 6 pass; a shared page, as in 1 to 4 and 4 to 6,
            // fails.
            good = e.startPage_ <= e.endPage_ && (i + 1 == pages_.size() || e.endPage_ < at(i + 1).startPage_);
        }
        orderTrusted_ = good;
    }
    return orderTrusted_;
}

int32_t ExceptionPageList::add(SpecialPageArray pages)
{
    if (!acceptsAll(pages))
        return kParamErr;
    std::vector<std::unique_ptr<SpecialPage>> clones = CloneAll(pages);
    // Ranges go in one at a time, so a later one also cuts earlier ones of the same array.
    for (auto& clone : clones)
        addRange(std::move(clone));
    return 0;
}

// Walks the list with the new range N and cuts each range E that it overlaps until N's place is
// found. Adding 4 to 10 to the list 1 to 5, 6 to 8, 9 to 12 shortens the first to 1 to 3, drops
// the second, moves the third's start to 11 and puts N at index 1.
void ExceptionPageList::addRange(std::unique_ptr<SpecialPage> range)
{
    const auto& n = static_cast<const ExceptionPage&>(*range);
    const int32_t ns = n.startPage_;
    const int32_t ne = n.endPage_;

    size_t i = 0;
    // In a sorted, disjoint list the ends rise, so the ranges that end before
    // the new one starts (the walk's first step) are found by bisection.
    if (ordered()) {
        i = static_cast<size_t>(std::partition_point(pages_.begin(), pages_.end(),
                                                     [ns](const auto& page) {
                                                         return static_cast<const ExceptionPage&>(*page).endPage_ < ns;
                                                     }) -
                                pages_.begin());
    }

    // N covers E: the walk would delete E and look at the same place again.
    auto covers = [ns, ne](const ExceptionPage& e) {
        return ns <= e.startPage_ && ns <= e.endPage_ && ne >= e.startPage_ && ne >= e.endPage_;
    };
    while (i < pages_.size()) {
        ExceptionPage& e = at(i);
        // After a bisection this never applies, as the remaining ends all reach ns; it serves the
        // walk from the front.
        if (ns > e.endPage_) {
            ++i;
            continue;
        }
        if (covers(e)) {
            // Drop E and the covered ranges right after it in one go.
            size_t j = i + 1;
            while (j < pages_.size() && covers(at(j)))
                ++j;
            pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(i),
                         pages_.begin() + static_cast<std::ptrdiff_t>(j));
            continue;
        }
        if (ns < e.startPage_) {
            if (ne < e.startPage_) {
                adopt(i, std::move(range));
                return;
            }
            e.startPage_ = ne + 1; // ne < e.endPage_ here, so no overflow
            continue;
        }
        // E loses its head: 3 to 8 with N as 3 to 5 becomes 6 to 8, and the next round puts N in
        // front of it.
        if (ns == e.startPage_) {
            e.startPage_ = ne + 1; // ne < e.endPage_ here
            continue;
        }
        // N starts inside E: keep E's head, and its tail when N ends inside E.
        if (ne < e.endPage_) {
            // Cloned before E is shortened, so the tail keeps E's old end. The reference e names
            // the page, not its slot in the deque, and stays valid when adopt moves the slots. 1
            // to 10 with N as 4 to 6 gives 1 to 3, N, 7 to 10.
            std::unique_ptr<SpecialPage> tail = e.clone();
            tail->startPage_ = ne + 1;
            adopt(i + 1, std::move(tail));
        }
        e.endPage_ = ns - 1; // ns > e.startPage_ here, so no overflow
        ++i;
    }
    adopt(pages_.size(), std::move(range));
}

std::unique_ptr<SpecialPageList> ExceptionPageList::clone() const
{
    return std::make_unique<ExceptionPageList>(*this);
}

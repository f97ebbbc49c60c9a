/*
 * Holds the pages of a job that differ from the rest and their dictionary form. SpecialPage reads
 * and writes the start page and stock; each derived class builds on that, adding its own entries
 * to the dictionary the base returns. Changing a page number also tells the list that holds the
 * page that its order may no longer be right. Copies are made through clone(), which keeps the
 * concrete type.
 */
#include "model/special_page.h"

#include "model/dictionary_access.h"
#include "model/special_page_list.h"

using model_internal::GetInt32;
using model_internal::SetInt32;

namespace {

const plist::Dictionary* StockDictionary(const plist::Dictionary* dictionary)
{
    return dictionary ? dictionary->getAs<plist::Dictionary>("Stock") : nullptr;
}

} // namespace

// ---- SpecialPage ------------------------------------------------------------

void SpecialPage::pageNumbersChanged()
{
    // Only marks the order as doubtful; nothing is sorted here. Any new code that changes a page
    // number has to call this too.
    if (owner_.list)
        owner_.list->orderTrusted_ = false;
}

SpecialPage::SpecialPage(const plist::Dictionary* dictionary) : stock_(StockDictionary(dictionary))
{
    GetInt32(dictionary, "StartPage", startPage_);
}

SpecialPage::~SpecialPage() = default;

// owner_ is not assigned: the page stays in its own list and only takes over the other page's
// values. That list's order then becomes doubtful, as the start page may have changed. Assigning a
// page to itself leaves the order mark alone.
SpecialPage& SpecialPage::operator=(const SpecialPage& other)
{
    if (this != &other) {
        startPage_ = other.startPage_;
        stock_ = other.stock_;
        pageNumbersChanged();
    }
    return *this;
}

void SpecialPage::setStartPage(int32_t startPage)
{
    startPage_ = startPage;
    pageNumbersChanged();
}

plist::Ref<plist::Dictionary> SpecialPage::asTicket() const
{
    plist::Ref<plist::Dictionary> dictionary = plist::Dictionary::createMutable();
    plist::Ref<plist::Dictionary> stock = stock_.asTicket();
    // A page is never written without its stock: if that dictionary cannot be made, the result is
    // null, and the derived classes pass the null on.
    if (!dictionary || !stock)
        return nullptr;
    SetInt32(*dictionary, "StartPage", startPage_);
    dictionary->set("Stock", stock.get());
    return dictionary;
}

// ---- Cover ------------------------------------------------------------------

Cover::Cover(const plist::Dictionary* dictionary) : SpecialPage(dictionary)
{
    GetInt32(dictionary, "SidesImaged", sidesImaged_);
}

Cover::~Cover() = default;

plist::Ref<plist::Dictionary> Cover::asTicket() const
{
    plist::Ref<plist::Dictionary> dictionary = SpecialPage::asTicket();
    if (dictionary)
        SetInt32(*dictionary, "SidesImaged", sidesImaged_);
    return dictionary;
}

std::unique_ptr<SpecialPage> Cover::clone() const
{
    return std::make_unique<Cover>(*this);
}

// The start page is left out on purpose of the comparison's result: covers with the same sides and
// stock are equal wherever they start.
bool Cover::operator==(const Cover& other) const
{
    return sidesImaged_ == other.sidesImaged_ && stock() == other.stock();
}

// ---- Insert -----------------------------------------------------------------

Insert::Insert(const plist::Dictionary* dictionary) : SpecialPage(dictionary)
{
    GetInt32(dictionary, "Quantity", quantity_);
}

Insert::~Insert() = default;

plist::Ref<plist::Dictionary> Insert::asTicket() const
{
    plist::Ref<plist::Dictionary> dictionary = SpecialPage::asTicket();
    if (dictionary)
        SetInt32(*dictionary, "Quantity", quantity_);
    return dictionary;
}

std::unique_ptr<SpecialPage> Insert::clone() const
{
    return std::make_unique<Insert>(*this);
}

// ---- ExceptionPage ----------------------------------------------------------

ExceptionPage::ExceptionPage()
{
    ImageShiftInitialize(&imageShift_);
}

ExceptionPage::ExceptionPage(const plist::Dictionary* dictionary) : SpecialPage(dictionary)
{
    // Set before the null check, so the image shift has its defaults both without a dictionary and
    // when the dictionary has no shift entry.
    ImageShiftInitialize(&imageShift_);
    if (!dictionary)
        return;
    if (const plist::Dictionary* shift = dictionary->getAs<plist::Dictionary>(kImageShiftOptionsPageKey))
        ImageShiftSetOptionsFromTicket(&imageShift_, shift);
    GetInt32(dictionary, "EndPage", endPage_);
    // Cover stores its sidesImaged_ under this same key, so the key alone does not tell which kind
    // of page a dictionary describes.
    GetInt32(dictionary, "SidesImaged", plex_);
    GetInt32(dictionary, "LightenDarken", lightenDarken_);
}

ExceptionPage::~ExceptionPage() = default;

// The end page counts as a page number for the list's order, just like the start page.
void ExceptionPage::setEndPage(int32_t endPage)
{
    endPage_ = endPage;
    pageNumbersChanged();
}

plist::Ref<plist::Dictionary> ExceptionPage::asTicket() const
{
    plist::Ref<plist::Dictionary> dictionary = SpecialPage::asTicket();
    if (!dictionary)
        return nullptr;
    plist::Dictionary& d = *dictionary;
    SetInt32(d, "EndPage", endPage_);
    // Null when the shift option is unset; the key is then absent, and reading the page back keeps
    // the defaults from ImageShiftInitialize.
    if (plist::Ref<plist::Dictionary> shift = ImageShiftCreateTicketFromOptions(&imageShift_))
        d.set(kImageShiftOptionsPageKey, shift.get());
    // Unset values are left out instead of being stored as kUnsetValue. On reading, GetInt32 finds
    // no entry and the member keeps its initial value.
    if (plex_ != kUnsetValue)
        SetInt32(d, "SidesImaged", plex_);
    if (lightenDarken_ != kUnsetValue)
        SetInt32(d, "LightenDarken", lightenDarken_);
    return dictionary;
}

std::unique_ptr<SpecialPage> ExceptionPage::clone() const
{
    return std::make_unique<ExceptionPage>(*this);
}

// Stocks, covers, inserts, exception ranges and their lists built from
// arbitrary property-list dictionaries. The bytes are decoded into a
// dictionary tree whose keys are mostly the ones the records read, with
// values of every kind. Checks: writing what was read is stable after a
// round, lists stay sorted and (for exception ranges) disjoint whatever they
// are fed, copies agree with their originals.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/special_page_list.h"
#include "model/special_pages_ticket.h"
#include "model/stock.h"
#include "platform/printing/print_session.h"

namespace {

// MakeDictionary picks from here by a byte modulo the length, now 33, so byte 34 gives "Width".
// Adding or moving an entry changes which dictionary the same input bytes decode to.
const char* const kKeys[] = {
    "Size",
    "Width",
    "Length",
    "Type",
    "CustomType",
    "Modulus",
    "Color",
    "CustomColor",
    "Weight",
    "Punched",
    "Description",
    "SidesCoated",
    "kCoatingType",
    "Finish",
    "kGrain",
    "CustomName",
    "CustomNameOnly",
    "CustomComment",
    "Source",
    "StartPage",
    "Stock",
    "SidesImaged",
    "Quantity",
    "EndPage",
    "LightenDarken",
    "com.ondak.print.ImageShiftOptionsPage",
    "Option",
    "Inches",
    "FullPrecision",
    "X1",
    "Y1",
    "X2",
    "Y2",
};
const int32_t kInteresting[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 10, 13, 24, 75, -1, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, 99999};

// Hands out the input byte by byte and gives zeros once it runs out, so decoding always finishes
// and never reads past the end. The bytes are not copied and must outlive the reader.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t int32()
    {
        // The first byte is the highest: 00 00 01 02 gives 258. The value is built unsigned so
        // that a high first byte is not shifted into the sign bit of a signed integer.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return static_cast<int32_t>(v);
    }
    bool done() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

plist::Ref<plist::Dictionary> MakeDictionary(Reader& in, int depth);

// One byte modulo 9 picks the kind, with the table numbers taking two of the nine cases. Past the
// end of the input the zeros lead to case 0 and the number 0, so an exhausted reader stops the
// nesting by itself.
plist::Ref<plist::Value> MakeValue(Reader& in, int depth)
{
    switch (in.byte() % 9) {
    case 0:
    case 1:
        return plist::Number::createInt32(kInteresting[in.byte() % (sizeof kInteresting / sizeof *kInteresting)]);
    case 2:
        return plist::Number::createInt32(in.int32());
    case 3:
        // Without the cast a negative low half would be sign-extended and overwrite the high half
        // with ones.
        return plist::Number::createInt64((int64_t{in.int32()} << 32) | static_cast<uint32_t>(in.int32()));
    case 4:
        return plist::Number::createFloat64(static_cast<double>(in.int32()) / (1 + in.byte() % 4));
    case 5:
        return plist::Boolean::create(in.byte() & 1);
    case 6: {
        std::string text;
        for (int n = in.byte() % 8; n > 0; --n)
            text.push_back(static_cast<char>(in.byte()));
        return plist::String::create(text);
    }
    case 7:
        // Containers are filled only while depth is below 3; at 3 an empty one is returned, which
        // bounds the recursion on any input.
        if (depth < 3)
            return MakeDictionary(in, depth + 1);
        return plist::Dictionary::create();
    default: {
        plist::Ref<plist::Array> array = plist::Array::createMutable();
        if (depth < 3) {
            for (int n = in.byte() % 4; n > 0; --n)
                array->append(MakeValue(in, depth + 1).get());
        }
        return array;
    }
    }
}

plist::Ref<plist::Dictionary> MakeDictionary(Reader& in, int depth)
{
    plist::Ref<plist::Dictionary> d = plist::Dictionary::createMutable();
    // Up to 15 entries. Without the done() test an exhausted reader would go on setting the first
    // key to 0 for the remaining turns.
    for (int n = in.byte() % 16; n > 0 && !in.done(); --n) {
        const uint8_t k = in.byte();
        // Bytes 240 to 255 become a one-byte key that is not in the table and is not valid UTF-8
        // by itself.
        const std::string key =
            k < 240 ? kKeys[k % (sizeof kKeys / sizeof *kKeys)] : std::string(1, static_cast<char>(k));
        d->set(key, MakeValue(in, depth).get());
    }
    return d;
}

void Check(bool condition)
{
    if (!condition)
        abort();
}

bool SameDictionaries(const plist::Ref<plist::Dictionary>& a, const plist::Ref<plist::Dictionary>& b)
{
    return a && b && a->equals(*b);
}

// Reading what was written, twice over, settles: the second and third
// writings agree (the first reading may drop what the writer never writes,
// and unit conversions settle after one more round).
template <class Record>
void CheckStable(const plist::Dictionary* source)
{
    Record first(source);
    plist::Ref<plist::Dictionary> w1 = first.asTicket();
    Check(static_cast<bool>(w1));
    Record second(w1.get());
    plist::Ref<plist::Dictionary> w2 = second.asTicket();
    Record third(w2.get());
    plist::Ref<plist::Dictionary> w3 = third.asTicket();
    Check(SameDictionaries(w2, w3));
}

// Each range must end strictly before the next starts: 1-3 then 4-5 passes, 1-3 then 3-5 aborts.
// Comparing neighbours is enough to show the whole list disjoint, since each range is also checked
// to start no later than it ends.
void CheckExceptionList(const ExceptionPageList& list)
{
    for (int32_t i = 0; i < list.count(); ++i) {
        const ExceptionPage* e = list.pageAtIndex(i);
        Check(e && e->startPage() <= e->endPage());
        if (i + 1 < list.count())
            Check(e->endPage() < list.pageAtIndex(i + 1)->startPage());
    }
}

// Unlike exception ranges, inserts may share a start page, so equal neighbours pass.
void CheckInsertList(const InsertList& list)
{
    for (int32_t i = 0; i + 1 < list.count(); ++i)
        Check(list.pageAtIndex(i)->startPage() <= list.pageAtIndex(i + 1)->startPage());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    plist::Ref<plist::Dictionary> d = MakeDictionary(in, 0);

    // Stocks: stable writing, equality with itself and with its copy,
    // assignment through the setters, DefaultStock in every context.
    CheckStable<Stock>(d.get());
    Stock stock(d.get());
    Check(stock == Stock(stock));
    Stock assigned;
    assigned = stock;
    if (stock.type() == kStockTypeTransparency)
        Check(assigned.color() == kStockColorClear);
    for (JobContext context : {kJobContextJobLevel, kJobContextCover, kJobContextInsert, kJobContextException}) {
        Stock reset(stock);
        DefaultStock(reset, context);
        Check(reset.customName()->utf8().empty() && reset.sidesCoated() == kUnsetValue);
    }

    CheckStable<Cover>(d.get());
    CheckStable<Insert>(d.get());
    CheckStable<ExceptionPage>(d.get());

    // Lists fed from the ticket: a series of dictionaries from the rest.
    printing::Ticket ticket("PMPrintSettingsTicket", true);
    plist::Ref<plist::Array> array = plist::Array::createMutable();
    // Each turn takes at least one byte, so the loop ends even without the cap of 64 entries. A
    // selector byte divisible by 8 adds a value of any kind, so the lists also meet items that are
    // not dictionaries.
    while (!in.done() && array->count() < 64) {
        if (in.byte() % 8 == 0)
            array->append(MakeValue(in, 1).get());
        else
            array->append(MakeDictionary(in, 1).get());
    }
    ticket.setItem(kSpecialPagesInsertListKey, array.get(), kSpecialPagesClient);
    ticket.setItem(kSpecialPagesExceptionListKey, array.get(), kSpecialPagesClient);
    ticket.setItem(kSpecialPagesFrontCoverKey, d.get(), kSpecialPagesClient);
    if (array->count() > 0)
        ticket.setItem(kSpecialPagesBackCoverKey, array->at(0), kSpecialPagesClient);
    ticket.setItem(kBookletLayoutKey, plist::Boolean::create(size & 1).get(), kSpecialPagesClient);

    InsertList inserts;
    Check(LoadInsertList(&ticket, inserts) == 0);
    CheckInsertList(inserts);
    ExceptionPageList exceptions;
    Check(LoadExceptionPageList(&ticket, exceptions) == 0);
    CheckExceptionList(exceptions);

    // Moving inserts, then copying, re-sorts.
    for (int32_t i = 0; i < inserts.count(); ++i) {
        // Fetched by index on each turn, as the previous move may have changed the order. Sorting
        // is then checked on the copy alone.
        Insert* insert = inserts.pageAtIndex(i);
        if (i & 1)
            inserts.promote(insert);
        else
            inserts.demote(insert);
    }
    InsertList insertCopy(inserts);
    Check(insertCopy.count() == inserts.count());
    CheckInsertList(insertCopy);

    // Updating each range by a shifted copy of itself keeps the list sound.
    std::unique_ptr<SpecialPageList> clone = exceptions.clone();
    Check(clone->count() == exceptions.count());
    for (int32_t i = 0; i < exceptions.count(); i += 2) {
        ExceptionPage* range = exceptions.pageAtIndex(i);
        ExceptionPage moved(*range);
        // i is even, so the shifts run -2, 0, 2, -1, 1 for i = 0, 2, 4, 6, 8. A range 10-12 at
        // index 4 becomes 12-14 and can land on a neighbour at 13, an overlap that must be gone
        // after the update.
        const int32_t shift = static_cast<int32_t>(i % 5) - 2;
        // Skips a shift that would overflow int32. As the start is no later than the end, testing
        // the end for upward moves and the start for downward ones covers both pages.
        if ((shift > 0 && moved.endPage() > INT32_MAX - shift) || (shift < 0 && moved.startPage() < INT32_MIN - shift))
            continue;
        moved.setStartPage(moved.startPage() + shift);
        moved.setEndPage(moved.endPage() + shift);
        const SpecialPage* replacement[] = {&moved};
        Check(exceptions.update(range, replacement) == 0);
        CheckExceptionList(exceptions);
    }
    if (exceptions.count() > 0)
        exceptions.remove(exceptions.pageAtIndex(exceptions.count() / 2));
    CheckExceptionList(exceptions);

    plist::Ref<plist::Array> written = exceptions.asTicket();
    Check(static_cast<bool>(written) == (exceptions.count() > 0));
    Check(StoreSpecialPageList(&ticket, kSpecialPagesExceptionListKey, exceptions) == 0);
    // The key was given the raw array earlier, so storing an empty list has to remove that item
    // rather than leave it.
    Check(ticket.hasItem(kSpecialPagesExceptionListKey) == (exceptions.count() > 0));

    // The covers are read as stored, booklet layout or not.
    std::unique_ptr<Cover> front, back;
    Check(SyncCovers(&ticket, kSyncFromTicket, front, back) == 0);
    Check(static_cast<bool>(front) ==
          (plist::As<plist::Dictionary>(ticket.getItem(kSpecialPagesFrontCoverKey)) != nullptr));
    // The back cover item is the array's first entry and may be of any kind, or absent when the
    // array is empty; anything but a dictionary must read as no cover.
    Check(static_cast<bool>(back) ==
          (plist::As<plist::Dictionary>(ticket.getItem(kSpecialPagesBackCoverKey)) != nullptr));
    Check(SyncCovers(&ticket, kSyncToTicket, front, back) == 0);
    return 0;
}

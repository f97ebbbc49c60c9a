/*
 * Moves a job's covers, inserts and exception ranges between the print settings ticket and the
 * model's objects. Loading checks each dictionary of a stored array, drops or repairs what cannot
 * be used, and hands the survivors to the list's add in one call, so the list's own ordering rule
 * applies. Storing goes the other way through asTicket. Covers travel separately, as a pair, in
 * SyncCovers. Whatever is dropped or repaired for its values is reported through one shared memory
 * of lines, so loading the same ticket repeatedly does not flood the diagnostics.
 */
#include "model/special_pages_ticket.h"
#include "platform/system/diagnostics.h"

#include "settings/print_settings.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "model/dictionary_access.h"
#include "model/stock_menus.h"
#include "platform/printing/print_session.h"
#include "plugin/ondak_types.h"
#include "vocabulary/installed_features.h"

namespace {

using model_internal::GetInt32;

} // namespace

// Formats the line first and compares the finished text, so the same message about element 2 and
// element 3 counts as two lines. Text beyond 511 characters is cut before the comparison.
void ReportSpecialPagesEntry(const char* format, ...)
{
    static std::set<std::string> reported;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // A bounded memory: past it, lines are written every time.
    if (reported.count(line))
        return;
    // Once 4096 lines are remembered, those stay silent for good; only lines not among them are
    // written each time.
    if (reported.size() < 4096)
        reported.insert(line);
    // The line goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    diagnostics::Report("%s", line);
}

namespace {

#define ReportOnce ReportSpecialPagesEntry

// A whole number entry: absent, present, or present with another kind of
// value (text, a fraction, a number beyond 32 bits).
enum class Entry { Absent, Number, WrongKind };

// Leaves `out` untouched unless the result is Number, so a caller's starting value survives the
// other two cases.
Entry ReadEntry(const plist::Dictionary& dictionary, const char* key, int32_t& out)
{
    // GetInt32 fails alike for a missing key and an unsuitable value; this test is what tells them
    // apart.
    if (!dictionary.contains(key))
        return Entry::Absent;
    return GetInt32(&dictionary, key, out) ? Entry::Number : Entry::WrongKind;
}

// The inserter feeds covers and inserts only, and only where it is
// installed; anywhere else the printer could not feed the sheet.
void RepairSource(SpecialPage& page, bool inserterPossible, const char* what)
{
    // Pages with another source pass unchanged, so the feature is looked up only for pages that
    // name the inserter.
    if (page.stock().source() != kStockSourcePostPrintInserter)
        return;
    if (inserterPossible && getInstalledFeature(kPostPrintInserterFeatureKey))
        return;
    // Only the source is cleared; the page stays in the job with its other paper attributes.
    page.stock().setSource(kUnsetValue);
    ReportOnce("%s: fed from the post-print inserter, which %s; its paper is chosen by its attributes", what,
               inserterPossible ? "this printer does not have" : "cannot feed it");
}

// Reads element `i` of the insert array; false (with a line) when refused.
bool ReadInsert(const plist::Dictionary& dictionary, size_t i, std::vector<Insert>& out)
{
    const char* key = kSpecialPagesInsertListKey;
    int32_t start = 0;
    switch (ReadEntry(dictionary, "StartPage", start)) {
    case Entry::Absent:
        ReportOnce("%s: element %zu has no StartPage; skipped", key, i);
        return false;
    case Entry::WrongKind:
        ReportOnce("%s: element %zu has a StartPage that is not a whole number; skipped", key, i);
        return false;
    case Entry::Number:
        break;
    }
    // Page 0 is accepted here, since an insert may go before page 1; exception ranges must start
    // at 1.
    if (start < 0) {
        ReportOnce("%s: element %zu goes after page %d, before the first page; skipped", key, i,
                   static_cast<int>(start));
        return false;
    }
    int32_t quantity = 1;
    switch (ReadEntry(dictionary, "Quantity", quantity)) {
    case Entry::Absent:
        ReportOnce("%s: element %zu has no Quantity; 1 sheet is inserted", key, i);
        quantity = 1;
        break;
    case Entry::WrongKind:
        ReportOnce("%s: element %zu has a Quantity that is not a whole number; skipped", key, i);
        return false;
    case Entry::Number:
        // A quantity out of range drops the whole insert instead of being clamped: 0 and 100000
        // are both refused, 1 and 99999 kept.
        if (quantity < kInsertQuantityMinimum || quantity > kInsertQuantityMaximum) {
            ReportOnce("%s: element %zu inserts %d sheets, not %d to %d; skipped", key, i, static_cast<int>(quantity),
                       static_cast<int>(kInsertQuantityMinimum), static_cast<int>(kInsertQuantityMaximum));
            return false;
        }
        break;
    }
    // Built only after both numbers have passed; the setters below then put the checked values
    // over whatever the constructor read.
    Insert insert(&dictionary);
    insert.setStartPage(start);
    insert.setQuantity(quantity);
    char what[160];
    std::snprintf(what, sizeof what, "%s: element %zu", key, i);
    RepairSource(insert, true, what);
    out.push_back(std::move(insert));
    return true;
}

// Reads element `i` of the exception array. Bad page numbers refuse the range, while a bad
// two-sided mode or source is only reset. On refusal `out` gains nothing.
bool ReadRange(const plist::Dictionary& dictionary, size_t i, std::vector<ExceptionPage>& out)
{
    const char* key = kSpecialPagesExceptionListKey;
    int32_t pages[2] = {0, 0};
    const char* names[2] = {"StartPage", "EndPage"};
    for (int n = 0; n < 2; ++n) {
        switch (ReadEntry(dictionary, names[n], pages[n])) {
        case Entry::Absent:
            ReportOnce("%s: element %zu has no %s; skipped", key, i, names[n]);
            return false;
        case Entry::WrongKind:
            ReportOnce("%s: element %zu has a %s that is not a whole number; skipped", key, i, names[n]);
            return false;
        case Entry::Number:
            break;
        }
    }
    if (pages[0] < 1) {
        ReportOnce("%s: element %zu starts at page %d; pages start at 1; skipped", key, i, static_cast<int>(pages[0]));
        return false;
    }
    // Equal pages pass, so 5 to 5 is a one-page range. A reversed range must be stopped here,
    // because the list's add would refuse the whole array for it.
    if (pages[1] < pages[0]) {
        ReportOnce("%s: element %zu ends (page %d) before it starts (page %d); skipped", key, i,
                   static_cast<int>(pages[1]), static_cast<int>(pages[0]));
        return false;
    }
    ExceptionPage range(&dictionary);
    char what[160];
    std::snprintf(what, sizeof what, "%s: element %zu", key, i);
    int32_t plex = 0;
    const Entry plexEntry = ReadEntry(dictionary, "SidesImaged", plex);
    // An absent entry is normal and gives no line. The limit is 3, not 4 as for covers: a value of
    // 4 is reset to unset here.
    if (plexEntry == Entry::WrongKind || (plexEntry == Entry::Number && (plex < 1 || plex > 3))) {
        ReportOnce("%s has a two-sided mode (SidesImaged) that is not 1 to 3; the job's is used", what);
        range.setPlex(kUnsetValue);
    }
    RepairSource(range, false, what);
    out.push_back(std::move(range));
    return true;
}

// Never refuses: a dictionary that is present always yields a cover, with an unusable SidesImaged,
// such as 5, replaced by 1.
std::unique_ptr<Cover> ReadCover(const plist::Dictionary& dictionary, const char* key)
{
    auto cover = std::make_unique<Cover>(&dictionary);
    int32_t sides = 1;
    switch (ReadEntry(dictionary, "SidesImaged", sides)) {
    case Entry::Absent:
        ReportOnce("%s: has no SidesImaged; the cover is blank", key);
        break;
    case Entry::WrongKind:
        ReportOnce("%s: has a SidesImaged that is not a whole number; the cover is blank", key);
        cover->setSidesImaged(1);
        break;
    case Entry::Number:
        if (sides < 1 || sides > 4) {
            ReportOnce("%s: has SidesImaged %d, not 1 to 4; the cover is blank", key, static_cast<int>(sides));
            cover->setSidesImaged(1);
        }
        break;
    }
    RepairSource(*cover, true, key);
    return cover;
}

// A null `value` means the key should not be in the ticket. Removing a key that was not there
// counts as success, so storing nothing twice returns 0 both times.
int32_t StoreOrRemove(printing::Ticket& ticket, std::string_view key, plist::Value* value)
{
    if (value)
        return ticket.setItem(key, value, kSpecialPagesClient, false);
    const int32_t status = ticket.removeItem(key);
    return status == printing::kItemNotFound ? 0 : status;
}

const plist::Array* TicketArray(const printing::Ticket& ticket, std::string_view key)
{
    return plist::As<plist::Array>(ticket.getItem(key));
}

} // namespace

// An empty list has no array, so its key is removed from the ticket instead of holding an empty
// array.
int32_t StoreSpecialPageList(printing::Ticket* ticket, std::string_view key, const SpecialPageList& list)
{
    if (!ticket)
        return kParamErr;
    plist::Ref<plist::Array> array = list.asTicket();
    return StoreOrRemove(*ticket, key, array.get());
}

int32_t LoadInsertList(const printing::Ticket* ticket, InsertList& list)
{
    if (!ticket)
        return kParamErr;
    // Cleared before the ticket is read, so a ticket without inserts empties the list and still
    // returns 0. With a null ticket the list keeps its pages.
    list.clear();
    const plist::Array* array = TicketArray(*ticket, kSpecialPagesInsertListKey);
    if (!array)
        return 0;
    std::vector<Insert> inserts;
    inserts.reserve(array->count());
    // `i` is the position in the stored array, also when earlier elements were dropped, so a
    // reported number can be found in the ticket.
    for (size_t i = 0; i < array->count(); ++i) {
        if (const plist::Dictionary* dictionary = array->atAs<plist::Dictionary>(i))
            ReadInsert(*dictionary, i, inserts);
    }
    // Pointers are taken only once `inserts` is complete, as growing the vector could move its
    // elements. The list keeps clones, so these locals may go when the function returns.
    std::vector<const SpecialPage*> pages;
    pages.reserve(inserts.size());
    for (const Insert& insert : inserts)
        pages.push_back(&insert);
    return list.add(pages);
}

int32_t LoadExceptionPageList(const printing::Ticket* ticket, ExceptionPageList& list)
{
    if (!ticket)
        return kParamErr;
    list.clear();
    const plist::Array* array = TicketArray(*ticket, kSpecialPagesExceptionListKey);
    if (!array)
        return 0;
    std::vector<ExceptionPage> ranges;
    ranges.reserve(array->count());
    for (size_t i = 0; i < array->count(); ++i) {
        const plist::Dictionary* dictionary = array->atAs<plist::Dictionary>(i);
        if (dictionary)
            ReadRange(*dictionary, i, ranges);
    }
    std::vector<const SpecialPage*> pages;
    pages.reserve(ranges.size());
    for (const ExceptionPage& range : ranges)
        pages.push_back(&range);
    // Array order matters for overlaps, since a later range wins: with 1 to 10 followed by 3 to 5,
    // pages 3 to 5 follow the second.
    return list.add(pages);
}

// A null cover stands for no cover. Reading replaces both covers, leaving null where the ticket
// has none.
int32_t SyncCovers(printing::Ticket* ticket, int32_t direction, std::unique_ptr<Cover>& front,
                   std::unique_ptr<Cover>& back)
{
    if (!ticket)
        return kParamErr;
    if (direction == kSyncToTicket) {
        plist::Ref<plist::Dictionary> frontDictionary = front ? front->asTicket() : nullptr;
        plist::Ref<plist::Dictionary> backDictionary = back ? back->asTicket() : nullptr;
        const int32_t status = settings::WriteFrontCover(*ticket, frontDictionary.get());
        // Written even when the front cover failed; the front's status is then the one returned.
        const int32_t backStatus = settings::WriteBackCover(*ticket, backDictionary.get());
        return status != 0 ? status : backStatus;
    }
    // Tested before the resets, so an unknown direction leaves both covers as they were.
    if (direction != kSyncFromTicket)
        return kParamErr;

    // The covers are read as the user chose them, booklet layout or not.
    front.reset();
    back.reset();
    if (const plist::Dictionary* dictionary = settings::ReadFrontCover(*ticket))
        front = ReadCover(*dictionary, kSpecialPagesFrontCoverKey);
    if (const plist::Dictionary* dictionary = settings::ReadBackCover(*ticket))
        back = ReadCover(*dictionary, kSpecialPagesBackCoverKey);
    return 0;
}

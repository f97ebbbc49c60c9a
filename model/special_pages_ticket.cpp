#include "model/special_pages_ticket.h"
#include "platform/system/diagnostics.h"

#include "settings/print_settings.h"

#include <cstdio>
#include <vector>

#include "platform/printing/print_session.h"
#include "plugin/ondak_types.h"

namespace {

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
    list.clear();
    const plist::Array* array = TicketArray(*ticket, kSpecialPagesInsertListKey);
    if (!array)
        return 0;
    std::vector<Insert> inserts;
    inserts.reserve(array->count());
    for (size_t i = 0; i < array->count(); ++i) {
        if (const plist::Dictionary* dictionary = array->atAs<plist::Dictionary>(i))
            inserts.emplace_back(dictionary);
    }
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
        if (!dictionary)
            continue;
        ExceptionPage range(dictionary);
        if (range.endPage() < range.startPage()) {
            diagnostics::Report("%s: element %zu ends (page %d) before it starts (page %d); skipped",
                                kSpecialPagesExceptionListKey, i, static_cast<int>(range.endPage()),
                                static_cast<int>(range.startPage()));
            continue;
        }
        ranges.push_back(std::move(range));
    }
    std::vector<const SpecialPage*> pages;
    pages.reserve(ranges.size());
    for (const ExceptionPage& range : ranges)
        pages.push_back(&range);
    return list.add(pages);
}

int32_t SyncCovers(printing::Ticket* ticket, int32_t direction, std::unique_ptr<Cover>& front,
                   std::unique_ptr<Cover>& back)
{
    if (!ticket)
        return kParamErr;
    if (direction == kSyncToTicket) {
        plist::Ref<plist::Dictionary> frontDictionary = front ? front->asTicket() : nullptr;
        plist::Ref<plist::Dictionary> backDictionary = back ? back->asTicket() : nullptr;
        const int32_t status = settings::WriteFrontCover(*ticket, frontDictionary.get());
        const int32_t backStatus = settings::WriteBackCover(*ticket, backDictionary.get());
        return status != 0 ? status : backStatus;
    }
    if (direction != kSyncFromTicket)
        return kParamErr;

    // The covers are read as the user chose them, booklet layout or not.
    front.reset();
    back.reset();
    if (const plist::Dictionary* dictionary = settings::ReadFrontCover(*ticket))
        front = std::make_unique<Cover>(dictionary);
    if (const plist::Dictionary* dictionary = settings::ReadBackCover(*ticket))
        back = std::make_unique<Cover>(dictionary);
    return 0;
}

#include "settings/stage_settings.h"

#include <climits>

#include "platform/printing/print_session.h"
#include "settings/ticket_keys.h"

namespace settings {

namespace {

// The keys inside the special page, image shift, stock and fax dictionaries.
constexpr const char* kStartPage = "StartPage";
constexpr const char* kEndPage = "EndPage";
constexpr const char* kQuantity = "Quantity";
constexpr const char* kSidesImaged = "SidesImaged";
constexpr const char* kStock = "Stock";
constexpr const char* kShiftOption = "Option";
constexpr const char* kShiftInches = "Inches";
constexpr const char* kShiftFullPrecision = "FullPrecision";
constexpr const char* kFaxName = "FirstName";
constexpr const char* kFaxLastName = "LastName";
constexpr const char* kFaxNumber = "FaxNumber";

std::optional<int64_t> Number(const plist::Value* v)
{
    const auto* n = plist::As<plist::Number>(v);
    int64_t out = 0;
    if (n && !n->isFloat() && n->getInt64(out))
        return out;
    return std::nullopt;
}

std::optional<int32_t> Int32(const plist::Value* v)
{
    const std::optional<int64_t> n = Number(v);
    if (!n || *n == INT32_MIN || *n < INT32_MIN || *n > INT32_MAX)
        return std::nullopt;
    return int32_t(*n);
}

std::string Text(const plist::Value* v)
{
    const auto* s = plist::As<plist::String>(v);
    return s ? s->utf8() : std::string();
}

bool Flag(const plist::Value* v, bool fallback)
{
    if (const auto* b = plist::As<plist::Boolean>(v))
        return b->value();
    if (const std::optional<int64_t> n = Number(v))
        return *n != 0;
    return fallback;
}

ImageShift ReadShift(const plist::Dictionary* d)
{
    ImageShift shift;
    if (!d || Int32(d->get(kShiftOption)).value_or(0) != 1)
        return shift;
    shift.on = true;
    const bool inches = Flag(d->get(kShiftInches), true);
    const bool full = Flag(d->get(kShiftFullPrecision), false);
    auto points = [&](const char* key) {
        const double v = double(Int32(d->get(key)).value_or(0));
        if (full)
            return v / 10.0 * 72.0 / 25.4; // tenths of a millimetre
        return inches ? v / 10.0 * 72.0 : v * 72.0 / 25.4;
    };
    shift.x1 = points("X1");
    shift.y1 = points("Y1");
    shift.x2 = points("X2");
    shift.y2 = points("Y2");
    return shift;
}

std::vector<SpecialPage> ReadList(const printing::Ticket& ticket, const char* key, bool exceptions)
{
    std::vector<SpecialPage> pages;
    const auto* list = plist::As<plist::Array>(ticket.getItem(key));
    if (!list)
        return pages;
    for (const auto& v : list->items()) {
        const auto* d = plist::As<plist::Dictionary>(v.get());
        if (!d)
            continue;
        SpecialPage p;
        p.first = Int32(d->get(kStartPage)).value_or(0);
        p.stock = plist::As<plist::Dictionary>(d->get(kStock));
        if (exceptions) {
            p.last = Int32(d->get(kEndPage)).value_or(p.first);
            p.sides = Int32(d->get(kSidesImaged)).value_or(0);
            p.shift = ReadShift(plist::As<plist::Dictionary>(d->get(kImageShiftOptionsPageKey)));
            if (p.first < 1 || p.last < p.first)
                continue;
        } else {
            p.last = p.first;
            p.quantity = Int32(d->get(kQuantity)).value_or(1);
            if (p.first < 0 || p.quantity < 1)
                continue;
        }
        pages.push_back(p);
    }
    return pages;
}

} // namespace

int32_t ReadPrintQuality(const printing::Ticket& ticket)
{
    const std::optional<int32_t> n = Int32(ticket.getItem(kPrintQualityKey));
    return n && (*n == kPrintQualityPhoto || *n == kPrintQualityStandard) ? *n : kPrintQualityStandard;
}

bool ReadBannerPage(const printing::Ticket& ticket)
{
    return Int32(ticket.getItem(kBannerPageKey)).value_or(0) == 1;
}

AccountingCodes ReadAccountingCodes(const printing::Ticket& ticket)
{
    AccountingCodes codes;
    codes.on = Int32(ticket.getItem(kAccountingSystemKey)).value_or(1) != 0;
    codes.userID = Text(ticket.getItem(kAccountingUserIDKey));
    codes.accountID = Text(ticket.getItem(kAccountingAccountIDKey));
    return codes;
}

std::vector<SpecialPage> ReadInserts(const printing::Ticket& ticket)
{
    return ReadList(ticket, kSpecialPagesInsertListKey, false);
}

std::vector<SpecialPage> ReadExceptions(const printing::Ticket& ticket)
{
    return ReadList(ticket, kSpecialPagesExceptionListKey, true);
}

std::optional<SpecialPage> ReadCover(const printing::Ticket& ticket, bool front)
{
    const auto* d =
        plist::As<plist::Dictionary>(ticket.getItem(front ? kSpecialPagesFrontCoverKey : kSpecialPagesBackCoverKey));
    if (!d)
        return std::nullopt;
    SpecialPage p;
    p.sides = Int32(d->get(kSidesImaged)).value_or(1);
    p.stock = plist::As<plist::Dictionary>(d->get(kStock));
    return p;
}

StockNumbers ReadStockNumbers(const plist::Dictionary* stock)
{
    StockNumbers n;
    if (!stock)
        return n;
    n.size = Int32(stock->get("Size"));
    n.type = Int32(stock->get("Type"));
    n.color = Int32(stock->get("Color"));
    n.source = Int32(stock->get("Source"));
    n.weight = Int32(stock->get("Weight"));
    return n;
}

Separators ReadSeparators(const printing::Ticket& ticket)
{
    Separators s;
    const std::optional<int32_t> option = Int32(ticket.getItem(kSeparatorOptionKey));
    if (option && (*option == 2 || *option == 3))
        s.option = *option;
    s.color = Int32(ticket.getItem(kSeparatorColorKey));
    return s;
}

std::optional<WatermarkChoice> ReadWatermarkChoice(const printing::Ticket& ticket)
{
    WatermarkChoice w;
    w.name = Text(ticket.getItem(kWatermarkKey));
    if (w.name.empty())
        return std::nullopt;
    w.subsetFontName = Text(ticket.getItem(kWatermarkSubsetFontNameKey));
    const std::optional<int32_t> layering = Int32(ticket.getItem(kWatermarkOptionKey));
    if (layering && *layering >= 1 && *layering <= 3)
        w.layering = *layering;
    w.firstPageOnly = Int32(ticket.getItem(kWatermarkFirstPageOnlyKey)).value_or(0) != 0;
    return w;
}

FaxJob ReadFaxJob(const printing::Ticket& ticket)
{
    FaxJob fax;
    if (const auto* list = plist::As<plist::Array>(ticket.getItem(kFaxRecipientListKey)))
        for (const auto& v : list->items())
            if (const auto* d = plist::As<plist::Dictionary>(v.get())) {
                FaxJob::Recipient r;
                r.name = Text(d->get(kFaxName));
                const std::string last = Text(d->get(kFaxLastName));
                if (!last.empty())
                    r.name += (r.name.empty() ? "" : " ") + last;
                r.number = Text(d->get(kFaxNumber));
                if (!r.number.empty())
                    fax.recipients.push_back(r);
            }
    if (const auto* o = plist::As<plist::Dictionary>(ticket.getItem(kFaxOptionsKey))) {
        fax.dialingPrefix = Text(o->get("DialingPrefix"));
        fax.creditCard = Text(o->get("CreditCard"));
        fax.coverSheet = Flag(o->get("CoverSheet"), false);
        fax.coverNotes = Text(o->get("CoverSheetNotes"));
        fax.confirmationSheet = Flag(o->get("ConfirmationSheet"), true);
        fax.resolution = Int32(o->get("Resolution")).value_or(2);
        fax.sendSpeed = Int32(o->get("SendSpeed")).value_or(3);
        fax.sendTime = Number(o->get("SendTime"));
    }
    return fax;
}

} // namespace settings

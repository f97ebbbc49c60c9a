#include "panels/paper_output/paper_output_panel.h"
#include "plugin/panel_interface.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>

#include "fax/fax_recipient.h"
#include "model/stock.h"
#include "dialogs/stock_dialogs.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "plugin/ticket_access.h"
#include "vocabulary/keyword_maps.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"
#include "panels/paper_output/paper_output_internal.h"
#include "settings/ticket_keys.h"

namespace {

constexpr const char* kBundleIdentifier = "com.ondak.print.pde.ondakfeatures.harlowen";
constexpr const char* kKind = "com.ondak.print.pde.ondakfeatureskind";
constexpr OSType kCreator = 0x4F73686C; // 'Oshl'
PaperOutputContext* Ctx(PMPDEContext c)
{
    return reinterpret_cast<PaperOutputContext*>(c);
}

} // namespace

int64_t DaysSince1904(int64_t year, int64_t month, int64_t day)
{
    auto daysFromCivil = [](int64_t y, int64_t m, int64_t d) {
        y -= m <= 2;
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const int64_t yoe = y - era * 400;
        const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    return daysFromCivil(year, month, day) - daysFromCivil(1904, 1, 1);
}

int64_t NextMidnightSince1904()
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const int64_t days = DaysSince1904(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return days * 86400 + 86400;
}

PMTicketRef PaperOutputTicket(PaperOutputContext* c, OSStatus* status)
{
    PMTicketRef ticket = nullptr;
    OSStatus s = c && c->session ? GetTicketFromSession(reinterpret_cast<PMPrintSession>(c->session),
                                                        printing::kPrintSettingsTicketName, &ticket)
                                 : kPMSyncWithoutSession;
    if (s == 0 && !ticket)
        s = printing::kItemNotFound;
    if (status)
        *status = s;
    return s == 0 ? ticket : nullptr;
}

void PaperOutputWriteNumber(PMTicketRef ticket, const char* key, int32_t value, const char* client)
{
    ticket->setItem(key, plist::Number::createInt32(value).get(), client);
}

void PaperOutputWriteBool(PMTicketRef ticket, const char* key, bool value, const char* client)
{
    ticket->setItem(key, plist::Boolean::create(value).get(), client);
}

void PaperOutputWritePPDValue(PMTicketRef ticket, const char* keyword, int32_t value)
{
    if (const char* choice = PPDChoiceForTicketValue(keyword, value))
        PPDSetCurrentChoice(ticket, keyword, choice);
}

// The PPD value of `keyword` (ticket choice, else the PPD default); `fallback`
// when there is neither.
int32_t PaperOutputReadPPDValue(PMTicketRef ticket, const char* keyword, int32_t fallback)
{
    int32_t value = fallback;
    if (PPDGetTicketValueForChoiceOrDefault(PPDGetCurrent(), ticket, keyword, &value) != 0)
        return fallback;
    return value;
}

namespace {

int32_t ReadNumber(PMTicketRef ticket, const char* key, int32_t fallback, bool* found = nullptr)
{
    const auto* n = plist::As<plist::Number>(ticket->getItem(key));
    int32_t v = 0;
    const bool ok = n && n->getInt32(v);
    if (found)
        *found = ok;
    return ok ? v : fallback;
}

bool ReadBool(PMTicketRef ticket, const char* key)
{
    const auto* b = plist::As<plist::Boolean>(ticket->getItem(key));
    return b && b->value();
}

plist::Ref<plist::String> StringEntry(const plist::Dictionary* d, const char* key)
{
    return plist::retained(d->getAs<plist::String>(key));
}

// Step 2 of reading: the job stock from the ticket, with the PPD's colour
// and type.
void ReadJobStock(PaperOutputContext* c, PMTicketRef ticket)
{
    delete c->jobStock;
    if (const auto* d = plist::As<plist::Dictionary>(ticket->getItem(kJobLevelStockKey))) {
        c->jobStock = new Stock(d);
    } else {
        c->jobStock = new Stock;
        DefaultStock(*c->jobStock, kJobContextJobLevel);
    }
    c->jobStock->setColor(PaperOutputReadPPDValue(ticket, "MediaColor", kUnsetValue));
    c->jobStock->setType(PaperOutputReadPPDValue(ticket, "MediaType", kUnsetValue));
    c->stockMenuData.stock = c->jobStock;
}

void ReadJobTypeOptions(PaperOutputContext* c, PMTicketRef ticket)
{
    c->jobTypeOptions = nullptr;
    if (const auto* d = plist::As<plist::Dictionary>(ticket->getItem(kJobTypeKey))) {
        plist::Ref<plist::Value> copy = plist::DeepCopy(d, true);
        c->jobTypeOptions = plist::retained(plist::As<plist::Dictionary>(copy.get()));
    }
    if (!c->jobTypeOptions) {
        c->jobTypeOptions = plist::Dictionary::createMutable();
        c->jobTypeOptions->setInt32("MediaType", 1);
        c->jobTypeOptions->setInt32("JobType", 1);
        c->jobTypeOptions->setBool("UseJobName", true);
        c->jobTypeOptions->setString("SavedJobName", "");
    }
    const plist::Dictionary* d = c->jobTypeOptions.get();
    int32_t n = 1;
    c->jobMediaType = GetCFIndexFromCFDictionary(d, "MediaType", &n) ? n : 1;
    if (const auto* b = d->getAs<plist::Boolean>("UseJobName"))
        c->useJobName = b->value() ? 1 : 0;
    else
        c->useJobName = 1;
    c->jobType = GetCFIndexFromCFDictionary(d, "JobType", &n) ? n : 1;
    c->savedJobName = StringEntry(d, "SavedJobName");
    c->savedJobFolder = StringEntry(d, "SavedJobLocation");
    c->usePublicFolder = c->savedJobFolder ? 0 : 1;
    c->passcode = StringEntry(d, "SecurePrintPassword");
    c->securedSavedJob = c->passcode ? 1 : 0;
    int64_t when = 0;
    if (CFDictionaryGetNumber(d, "DelayedPrintTime", &when, plist::NumberKind::Int64))
        c->delayedPrintTime = when;
    c->saveDisposition = GetCFIndexFromCFDictionary(d, "SaveDisposition", &n) ? n : 1;
}

void ReadFax(PaperOutputContext* c, PMTicketRef ticket)
{
    c->faxOptions = nullptr;
    if (const auto* d = plist::As<plist::Dictionary>(ticket->getItem(kFaxOptionsKey))) {
        plist::Ref<plist::Value> copy = plist::DeepCopy(d, true);
        c->faxOptions = plist::retained(plist::As<plist::Dictionary>(copy.get()));
    }
    delete c->faxRecipients;
    c->faxRecipients = nullptr;
    if (const auto* a = plist::As<plist::Array>(ticket->getItem(kFaxRecipientListKey)))
        c->faxRecipients = new FaxRecipientList(a);
}

OSStatus SyncRead(PaperOutputContext* c, PMTicketRef ticket)
{
    ReadJobStock(c, ticket);
    RefreshPaperSummary(c);

    c->outputBin = PaperOutputReadPPDValue(ticket, "OutputBin", c->outputBin);
    SetPopupButtonToTicketValue(c->outputDestinationPopup, c->outputBin);
    c->printQuality = ReadNumber(ticket, kPrintQualityKey, 201);

    std::unique_ptr<Stock> separators(c->separatorStock);
    SyncSeparatorsFromTicket(ticket, &c->separatorOption, &separators);
    c->separatorStock = separators.release();

    ReadJobTypeOptions(c, ticket);
    ReadFax(c, ticket);
    if (c->state != 0) {
        SetPopupButtonToTicketValue(c->jobTypePopup, c->jobType);
        EnableDisableJobTypeSetupButton(c);
        RedrawPicture(c, kPictureJobType);
    }

    if (ReadBool(ticket, kBookletLayoutKey)) {
        c->bookletLayout = 1;
        c->bookletDrawOutlines = ReadNumber(ticket, kBookletDrawOutlinesKey, c->bookletDrawOutlines);
        if (ReadBool(ticket, kBookletForceNewSizeKey))
            if (const auto* stock = plist::As<plist::Dictionary>(ticket->getItem(kJobLevelStockKey))) {
                int32_t size = 0;
                if (GetCFIndexFromCFDictionary(stock, "Size", &size))
                    c->bookletNewSize = size;
            }
        c->gutter = ReadNumber(ticket, kGutterKey, 24);
        c->creep = ReadNumber(ticket, kCreepKey, 0);
    } else {
        c->bookletLayout = 2;
    }

    bool found = false;
    c->duplex = ReadNumber(ticket, kFinishingDuplexKey, 0, &found);
    if (!found)
        c->duplex = ReadNumber(ticket, kPMDuplexingKey, 0, &found);
    if (!found)
        c->duplex = PaperOutputReadPPDValue(ticket, "Duplex", c->duplex);
    ShowDuplexPopup(c);

    c->finishingOptions = ReadNumber(ticket, kFinishingOptionsKey, 0);
    c->offset = ReadNumber(ticket, kFinishingOffsetKey, 1);
    c->offsetSubsetEnabled = ReadNumber(ticket, kOffsetEnableSubsetKey, 0);
    if (c->offsetSubsetEnabled != 0)
        c->pagesPerSubset = ReadNumber(ticket, kOffsetPagesPerSubsetKey, 1);
    c->slipSheet = ReadNumber(ticket, kSlipSheetKey, 0);

    c->fold = PaperOutputReadPPDValue(ticket, "ODFold", c->fold);
    c->punch = PaperOutputReadPPDValue(ticket, "ODPunch", c->punch);
    c->stapleSingle = c->stapleDual = c->stapleMultiple = 1;
    const int32_t staple = PaperOutputReadPPDValue(ticket, "StapleLocation", 1);
    if (staple >= 5 && staple <= 8)
        c->stapleSingle = staple;
    else if (staple >= 10 && staple <= 13)
        c->stapleDual = staple;
    else if (staple >= 54 && staple <= 57)
        c->stapleMultiple = staple;

    const auto* custom = plist::As<plist::String>(ticket->getItem(kFinishingCustomKey));
    c->finishingCustom = custom ? custom->utf8() : std::string();

    if (c->state != 0)
        MarkFinishingMenu(c);
    RefreshFinishingSummary(c);
    if (c->pane)
        c->pane->setNeedsDisplay();
    return 0;
}

void WriteJobTypeOptions(PaperOutputContext* c, PMTicketRef ticket)
{
    if (!c->jobTypeOptions)
        c->jobTypeOptions = plist::Dictionary::createMutable();
    plist::Dictionary* d = c->jobTypeOptions.get();
    d->setInt32("MediaType", c->jobMediaType);
    d->setBool("UseJobName", c->useJobName != 0);
    d->setInt32("JobType", c->jobType);
    if (c->useJobName)
        d->remove("SavedJobName");
    else if (c->savedJobName)
        d->set("SavedJobName", c->savedJobName.get());
    if (c->usePublicFolder)
        d->remove("SavedJobLocation");
    else if (c->savedJobFolder)
        d->set("SavedJobLocation", c->savedJobFolder.get());
    // A passcode once given stays, also for a job type that needs none.
    if (c->passcode)
        d->set("SecurePrintPassword", c->passcode.get());
    CFDictionarySetNumber(d, "DelayedPrintTime", &c->delayedPrintTime, plist::NumberKind::Int64);
    if (c->jobType == 3)
        d->setInt32("SaveDisposition", c->saveDisposition);
    else
        d->remove("SaveDisposition");
    ticket->setItem(kJobTypeKey, d, kPrintingManagerClient);
}

OSStatus SyncWrite(PaperOutputContext* c, PMTicketRef ticket)
{
    OSStatus result = 0;
    if (c->jobStock)
        ticket->setItem(kJobLevelStockKey, c->jobStock->asTicket().get(), kPrintingManagerClient);
    if (c->jobStock) {
        PaperOutputWritePPDValue(ticket, "MediaColor", c->jobStock->color());
        PaperOutputWritePPDValue(ticket, "MediaType", c->jobStock->type());
    }
    PaperOutputWritePPDValue(ticket, "OutputBin", c->outputBin);
    PaperOutputWriteNumber(ticket, kPrintQualityKey, c->printQuality, kPrintingManagerClient);

    if (const OSStatus s = SyncSeparatorsToTicket(ticket, c->separatorOption, c->separatorStock); s != 0)
        result = s;

    WriteJobTypeOptions(c, ticket);
    if (c->faxOptions)
        ticket->setItem(kFaxOptionsKey, c->faxOptions.get(), kPrintingManagerClient);
    if (c->faxRecipients)
        ticket->setItem(kFaxRecipientListKey, c->faxRecipients->toTicket().get(), kPrintingManagerClient);

    if (c->pane && c->pane->isActive() && c->bookletLayout == 1) {
        PaperOutputWriteNumber(ticket, kBookletDrawOutlinesKey, c->bookletDrawOutlines, kPrintingManagerClient);
        if (auto* stored = plist::As<plist::Dictionary>(ticket->getItem(kJobLevelStockKey))) {
            // The stored dictionary may be immutable; edit a copy and put it back.
            plist::Ref<plist::Value> copy = plist::DeepCopy(stored, true);
            auto* edited = plist::As<plist::Dictionary>(copy.get());
            if (c->bookletNewSize == kUnsetValue) {
                edited->remove("Size");
                PaperOutputWriteBool(ticket, kBookletForceNewSizeKey, false, kBookletClient);
            } else {
                edited->setInt32("Size", c->bookletNewSize);
                PaperOutputWriteBool(ticket, kBookletForceNewSizeKey, true, kBookletClient);
            }
            ticket->setItem(kJobLevelStockKey, edited, kPrintingManagerClient);
        } else if (c->jobStock) {
            result = printing::kItemNotFound;
        }
        PaperOutputWriteNumber(ticket, kGutterKey, c->gutter, kBookletClient);
        PaperOutputWriteNumber(ticket, kCreepKey, c->creep, kBookletClient);
    }

    if (c->manageDuplex) {
        PaperOutputWritePPDValue(ticket, "Duplex", c->duplex);
        PaperOutputWriteNumber(ticket, kFinishingDuplexKey, c->duplex, kPrintingManagerClient);
        PaperOutputWriteNumber(ticket, kPMDuplexingKey, c->duplex, kPrintingManagerClient);
    }

    PaperOutputWriteNumber(ticket, kFinishingOptionsKey, c->finishingOptions, kPrintingManagerClient);
    PaperOutputWriteNumber(ticket, kFinishingOffsetKey, c->offset, kPrintingManagerClient);
    PaperOutputWriteNumber(ticket, kOffsetEnableSubsetKey, c->offsetSubsetEnabled, kPrintingManagerClient);
    if (c->offsetSubsetEnabled != 0)
        PaperOutputWriteNumber(ticket, kOffsetPagesPerSubsetKey, c->pagesPerSubset, kPrintingManagerClient);
    PaperOutputWriteNumber(ticket, kSlipSheetKey, c->slipSheet, kPrintingManagerClient);

    PaperOutputWritePPDValue(ticket, "ODFold", c->fold);
    PaperOutputWritePPDValue(ticket, "ODPunch", c->punch);
    PaperOutputWritePPDValue(ticket, "StapleLocation", CurrentStapleValue(c));

    PaperOutputWriteNumber(ticket, kBindValueKey, c->bindValue, kPrintingManagerClient);
    ticket->setItem(kFinishingCustomKey, plist::String::create(c->finishingCustom).get(), kPrintingManagerClient);
    return result;
}

OSStatus PaperOutputSync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction)
{
    PaperOutputContext* c = Ctx(context);
    if (!c || !session)
        return kPMSyncWithoutSession;
    PMTicketRef ticket = nullptr;
    OSStatus status =
        GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    if (status != 0)
        return status;
    if (!ticket)
        return printing::kItemNotFound;
    return direction == 0 ? SyncWrite(c, ticket) : SyncRead(c, ticket);
}

OSStatus PaperOutputPrologue(PMPDEContext* context, OSType* creator, OndakValueRef* kind, OndakValueRef* title,
                             uint32_t* maxH, uint32_t* maxV)
{
    auto* c = new (std::nothrow) PaperOutputContext;
    if (!c)
        return kPMInvalidPDEContext;
    c->bundle = bundle::Bundle::findByIdentifier(kBundleIdentifier);
    if (!c->bundle)
        c->bundle = GetPDEBundle();
    c->jobStock = new (std::nothrow) Stock;
    if (!c->jobStock) {
        delete c;
        return kPMInvalidPDEContext;
    }
    DefaultStock(*c->jobStock, kJobContextJobLevel);
    c->jobTypeOptions = plist::Dictionary::createMutable();
    c->savedJobName = plist::String::create("");
    c->delayedPrintTime = NextMidnightSince1904();
    if (c->bundle)
        c->title = c->bundle->localizedString("PaperOutput", "");
    if (context)
        *context = reinterpret_cast<PMPDEContext>(c);
    if (creator)
        *creator = kCreator;
    if (kind)
        *kind = OndakStringCreateWithUTF8(kKind);
    if (title && !c->title.empty())
        *title = OndakStringCreateWithUTF8(c->title.c_str());
    if (maxH)
        *maxH = 0;
    if (maxV)
        *maxV = 0;
    return 0;
}

OSStatus PaperOutputInitialize(PMPDEContext context, PMPDEFlags*, PMPDERef, OndakViewRef view,
                               OndakPrintSessionRef session)
{
    PaperOutputContext* c = Ctx(context);
    if (!c || !session)
        return kPMInvalidPDEContext;
    c->session = session;
    c->pane = reinterpret_cast<toolkit::View*>(view);
    OSStatus status = 0;
    // Every dialog starts with booklet layout off.
    if (PMTicketRef ticket = PaperOutputTicket(c, &status))
        PaperOutputWriteBool(ticket, kBookletLayoutKey, false, kPrintingManagerClient);
    return PaperOutputSync(context, session, 1);
}

OSStatus PaperOutputGetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values)
{
    if (!Ctx(context))
        return kPMInvalidPDEContext;
    if (titles)
        *titles = nullptr;
    if (values)
        *values = nullptr;
    return 0;
}

OSStatus PaperOutputOpen(PMPDEContext context)
{
    PaperOutputContext* c = Ctx(context);
    if (!c || c->state > 1)
        return kPMInvalidPDEContext;
    if (c->state == 0)
        OpenFirstTime(c);
    else
        ReopenSummaries(c);
    return 0;
}

OSStatus PaperOutputClose(PMPDEContext context)
{
    PaperOutputContext* c = Ctx(context);
    if (!c)
        return kPMInvalidPDEContext;
    CloseSummaries(c);
    return 0;
}

OSStatus PaperOutputTerminate(PMPDEContext context, OSStatus)
{
    PaperOutputContext* c = Ctx(context);
    if (!c)
        return kPMInvalidPDEContext;
    if (c->stockMenuReady)
        FinalizeStockMenuButton(&c->stockMenuData);
    RemovePaperOutputHandlers(c);
    delete c->jobStock;
    delete c->separatorStock;
    delete c->faxRecipients;
    delete c;
    return 0;
}

} // namespace

OSStatus GetPaperOutputPanelInterface(PanelInterface** out)
{
    static PanelInterfaceStorage storage({PaperOutputPrologue, PaperOutputInitialize, PaperOutputSync,
                                          PaperOutputGetSummaryText, PaperOutputOpen, PaperOutputClose,
                                          PaperOutputTerminate});
    return storage.provide(out);
}

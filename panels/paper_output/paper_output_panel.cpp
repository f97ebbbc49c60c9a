/*
 * Keeps the panel's record, the context, in step with the print settings ticket and carries the
 * panel from start to end. prologue fills in defaults, initialize stores the session and view and
 * reads the ticket, open builds or reopens the views, close takes the summaries down, and
 * terminate frees the objects held by raw pointer. sync picks SyncWrite for direction 0 and
 * SyncRead for any other. For settings shared with other panels the context keeps a second copy,
 * taken when the ticket was last read or written, and SyncWrite compares the two so that an
 * untouched value does not overwrite a newer one.
 */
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
#include "platform/system/system_info.h"
#include "plugin/ticket_access.h"
#include "settings/print_settings.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/keyword_maps.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"
#include "panels/paper_output/paper_output_internal.h"
#include "settings/ticket_keys.h"

namespace {

// Looked up first in prologue; when no bundle has this identifier, the one from GetPDEBundle is
// used.
constexpr const char* kBundleIdentifier = "com.ondak.print.pde.ondakfeatures.harlowen";
constexpr const char* kKind = "com.ondak.print.pde.ondakfeatureskind";
constexpr OSType kCreator = 0x4F73686C; // 'Oshl'
} // namespace

// Converts both dates to day counts on one scale and subtracts, so the scale's own starting point
// cancels out. For 1 March 1904 the counts differ by 60, the 31 days of January and the 29 of that
// leap February. Dates before 1904 give negative results.
int64_t DaysSince1904(int64_t year, int64_t month, int64_t day)
{
    auto daysFromCivil = [](int64_t y, int64_t m, int64_t d) {
        // The year is counted from March, so that a leap day falls at its very end and cannot
        // shift the months before it. January and February therefore belong to the year before: 1
        // January 1904 is worked out with y = 1903.
        y -= m <= 2;
        // An era is 400 years, or 146097 days, after which the Gregorian calendar repeats.
        // Subtracting 399 first makes the division round down for negative years, which keeps yoe
        // within 0 to 399.
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const int64_t yoe = y - era * 400;
        // Day of the March-based year, from 0. The integer formula gives the days before each
        // month: March is month 0 and gives 0, January is month 10 and gives (153 * 10 + 2) / 5 =
        // 306.
        const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    return daysFromCivil(year, month, day) - daysFromCivil(1904, 1, 1);
}

// Gives the end of the current local day in seconds since 1904. The time of day is left out: any
// moment on 2 January 1904 has a day count of 1 and gives 172800. The result follows the local
// calendar and counts every day as 86400 seconds, so clock changes do not enter into it.
int64_t NextMidnightSince1904()
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // localtime_r counts years from 1900 and months from 0, while DaysSince1904 takes the calendar
    // year and months from 1.
    const int64_t days = DaysSince1904(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return days * 86400 + 86400;
}

// Fetches the print settings ticket of the stored session. A missing context or session gives
// kPMSyncWithoutSession, and a lookup that succeeds without a ticket becomes kItemNotFound, so a
// status of 0 goes with a non-null result. `status` may be null.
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

// Builds both the baseline in bookletRead and the value SyncWrite compares with it, so a field
// added here takes part in the change test as well.
settings::BookletOptions BookletOptionsOf(const PaperOutputContext* c)
{
    return settings::MakeBookletOptions(c->bookletDrawOutlines, c->gutter, c->creep, c->bookletNewSize);
}

// Stores the booklet options, then rebuilds the job stock from what the ticket holds afterwards.
// Both bookletRead and jobStockRead are renewed, so the next SyncWrite sees no change of its own
// to store.
void PaperOutputWriteBookletOptions(PaperOutputContext* c, PMTicketRef ticket)
{
    // A ticket without a job paper gets the panel's stock first, so that the paper is in place
    // before the booklet options are written.
    if (!settings::ReadJobPaper(*ticket) && c->jobStock) {
        c->jobStockRead = c->jobStock->asTicket();
        settings::WriteJobPaper(*ticket, *c->jobStockRead);
    }
    c->bookletRead = BookletOptionsOf(c);
    settings::WriteBookletOptions(*ticket, c->bookletRead);
    // The stock as the ticket now holds it, so the next write does not take
    // the booklet's size back.
    if (const plist::Dictionary* paper = settings::ReadJobPaper(*ticket)) {
        delete c->jobStock;
        c->jobStock = new Stock(paper);
        c->jobStock->setColor(PaperOutputReadPPDValue(ticket, "MediaColor", kUnsetValue));
        c->jobStock->setType(PaperOutputReadPPDValue(ticket, "MediaType", kUnsetValue));
        // The stock menu holds a plain pointer to the stock, which was deleted above, so it has to
        // be pointed at the new one.
        c->stockMenuData.stock = c->jobStock;
        c->jobStockRead = c->jobStock->asTicket();
    }
}

// Stores the PPD choice that the number maps to. A number with no matching choice leaves the
// ticket as it was.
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

// A missing item, one of another type and a number that getInt32 rejects all give the fallback.
// `found` lets a caller tell a stored value that equals the fallback from an absent one.
int32_t ReadNumber(PMTicketRef ticket, const char* key, int32_t fallback, bool* found = nullptr)
{
    const auto* n = plist::As<plist::Number>(ticket->getItem(key));
    int32_t v = 0;
    const bool ok = n && n->getInt32(v);
    if (found)
        *found = ok;
    return ok ? v : fallback;
}

// Step 2 of reading: the job stock from the ticket, with the PPD's colour
// and type.
void ReadJobStock(PaperOutputContext* c, PMTicketRef ticket)
{
    delete c->jobStock;
    if (const plist::Dictionary* d = settings::ReadJobPaper(*ticket)) {
        c->jobStock = new Stock(d);
    } else {
        c->jobStock = new Stock;
        DefaultStock(*c->jobStock, kJobContextJobLevel);
    }
    c->jobStock->setColor(PaperOutputReadPPDValue(ticket, "MediaColor", kUnsetValue));
    c->jobStock->setType(PaperOutputReadPPDValue(ticket, "MediaType", kUnsetValue));
    c->stockMenuData.stock = c->jobStock;
    // The baseline is taken after colour and type are set. Taken earlier, it could differ from the
    // stock and make SyncWrite store the paper although nobody had touched it.
    c->jobStockRead = c->jobStock->asTicket();
}

settings::PrinterJobTypes PrinterJobTypesOfPrinter()
{
    settings::PrinterJobTypes printer;
    printer.jobStorage = getInstalledFeature("JobStorage");
    printer.fax = getInstalledFeature("FaxKey");
    return printer;
}

// Copies the ticket's job type record into the context; WriteJobTypeOptions is the way back.
// Optional entries become null strings, and a missing folder is what selects the public folder.
void ReadJobTypeOptions(PaperOutputContext* c, PMTicketRef ticket)
{
    // Noted from the ticket itself, because ReadJobType returns a record either way. With no
    // stored job type, the saved job name becomes a string object rather than null.
    const bool stored = ticket->getItem(kJobTypeKey) != nullptr;
    const settings::JobType job =
        settings::ReadJobType(*ticket, PrinterJobTypesOfPrinter(), systeminfo::LocalSecondsSince1904());
    c->jobTypeOptions = job.others ? job.others : plist::Dictionary::createMutable();
    c->jobMediaType = job.mediaType;
    c->useJobName = job.useJobName ? 1 : 0;
    c->jobType = job.type;
    c->savedJobName = job.savedJobName ? plist::String::create(*job.savedJobName) : nullptr;
    if (!stored)
        c->savedJobName = plist::String::create("");
    c->savedJobFolder = job.savedJobFolder ? plist::String::create(*job.savedJobFolder) : nullptr;
    c->usePublicFolder = c->savedJobFolder ? 0 : 1;
    c->passcode = job.passcode ? plist::String::create(*job.passcode) : nullptr;
    c->securedSavedJob = job.securedSavedJob ? 1 : 0;
    // A time in the ticket wins. Otherwise the context's earlier time stays while it is still
    // ahead and moves to the coming midnight once it has passed.
    if (job.delayedPrintTime)
        c->delayedPrintTime = *job.delayedPrintTime;
    else if (c->delayedPrintTime < systeminfo::LocalSecondsSince1904())
        c->delayedPrintTime = NextMidnightSince1904();
    c->saveDisposition = job.saveDisposition;
    if (c->jobType == settings::kJobTypeSavedJob)
        c->savedJobSetUp = 1;
}

// Replaces both fax members, so data from an earlier read does not survive when the ticket has
// none.
void ReadFax(PaperOutputContext* c, PMTicketRef ticket)
{
    c->faxOptions = nullptr;
    if (const auto* d = plist::As<plist::Dictionary>(ticket->getItem(kFaxOptionsKey))) {
        // The options are deep-copied so that edits in the panel do not reach the ticket before
        // the next write. `copy` gives up its reference at the end of the block, hence the extra
        // one taken for the context.
        plist::Ref<plist::Value> copy = plist::DeepCopy(d, true);
        c->faxOptions = plist::retained(plist::As<plist::Dictionary>(copy.get()));
    }
    delete c->faxRecipients;
    c->faxRecipients = nullptr;
    if (const auto* a = plist::As<plist::Array>(ticket->getItem(kFaxRecipientListKey)))
        c->faxRecipients = new FaxRecipientList(a);
}

// Loads the whole record from the ticket and then brings the existing views into line. Several
// reads pass the current member as fallback, so a setting the ticket lacks keeps its value. The
// baselines ending in Read are set here too.
OSStatus SyncRead(PaperOutputContext* c, PMTicketRef ticket)
{
    // The stock has to be replaced before the summary is refreshed, since the summary is drawn
    // from it.
    ReadJobStock(c, ticket);
    RefreshPaperSummary(c);

    c->outputBin = PaperOutputReadPPDValue(ticket, "OutputBin", c->outputBin);
    SetPopupButtonToTicketValue(c->outputDestinationPopup, c->outputBin);
    c->printQuality = ReadNumber(ticket, kPrintQualityKey, 201);

    // Ownership passes to a unique_ptr for the call, so that SyncSeparatorsFromTicket can replace
    // or drop the stock; release then hands the outcome back to the raw member that terminate
    // deletes.
    std::unique_ptr<Stock> separators(c->separatorStock);
    SyncSeparatorsFromTicket(ticket, &c->separatorOption, &separators);
    c->separatorStock = separators.release();

    ReadJobTypeOptions(c, ticket);
    ReadFax(c, ticket);
    // State is 0 until the first open, and the job type controls are not looked up before then.
    if (c->state != 0) {
        SetPopupButtonToTicketValue(c->jobTypePopup, c->jobType);
        EnableDisableJobTypeSetupButton(c);
        RedrawPicture(c, kPictureJobType);
    }

    // bookletLayout is 1 for on and 2 for off. When it is off, the gutter, creep and size in the
    // context stay as they were.
    if (settings::ReadBookletLayout(*ticket)) {
        c->bookletLayout = 1;
        settings::BookletOptions fallback;
        fallback.drawOutlines = c->bookletDrawOutlines;
        const settings::BookletOptions booklet = settings::ReadBookletOptions(*ticket, fallback);
        c->bookletDrawOutlines = booklet.drawOutlines;
        if (booklet.newSize)
            c->bookletNewSize = *booklet.newSize;
        c->gutter = booklet.gutter;
        c->creep = booklet.creep;
    } else {
        c->bookletLayout = 2;
    }
    c->bookletRead = BookletOptionsOf(c);

    if (std::optional<settings::TwoSided> sides = settings::ReadTwoSided(*ticket, PPDGetCurrent()))
        c->duplex = int32_t(*sides);
    if (!TwoSidedInstalled())
        c->duplex = 1;
    // Taken after the value has been forced to 1 for a printer without two-sided printing, so that
    // this correction does not count as a change by the user.
    c->duplexRead = c->duplex;
    ShowDuplexPopup(c);

    c->finishingOptions = settings::ReadFinishingOptions(*ticket);
    c->finishingOptionsRead = c->finishingOptions;
    c->bindValue = settings::ReadBindValue(*ticket);
    c->bindValueRead = c->bindValue;
    c->offset = ReadNumber(ticket, kFinishingOffsetKey, 1);
    c->offsetSubsetEnabled = ReadNumber(ticket, kOffsetEnableSubsetKey, 0);
    if (c->offsetSubsetEnabled != 0)
        c->pagesPerSubset = ReadNumber(ticket, kOffsetPagesPerSubsetKey, 1);
    c->slipSheet = ReadNumber(ticket, kSlipSheetKey, 0);

    c->fold = settings::ReadFold(*ticket, PPDGetCurrent()).value_or(c->fold);
    c->foldRead = c->fold;
    c->punch = PaperOutputReadPPDValue(ticket, "ODPunch", c->punch);
    // One ticket value feeds three members, of which at most one differs from 1. A StapleLocation
    // of 11, for example, sets stapleDual to 11 and leaves the other two at 1, while a value
    // outside the three ranges leaves all of them at 1.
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
    settings::JobType job;
    job.type = c->jobType;
    job.mediaType = c->jobMediaType;
    job.useJobName = c->useJobName != 0;
    if (c->savedJobName)
        job.savedJobName = c->savedJobName->utf8();
    // The folder is stored only while the public folder is off. Leaving it out makes the next read
    // choose the public folder again.
    if (!c->usePublicFolder && c->savedJobFolder)
        job.savedJobFolder = c->savedJobFolder->utf8();
    if (c->passcode)
        job.passcode = c->passcode->utf8();
    job.securedSavedJob = c->securedSavedJob != 0;
    job.delayedPrintTime = c->delayedPrintTime;
    job.saveDisposition = c->saveDisposition;
    // Hands back the dictionary that ReadJobTypeOptions took from the ticket, so its entries
    // survive the round trip.
    job.others = c->jobTypeOptions;
    settings::WriteJobType(*ticket, job);
}

// Stores the record in the ticket. A failure to store the separators is remembered and returned,
// but the remaining settings are still written.
OSStatus SyncWrite(PaperOutputContext* c, PMTicketRef ticket)
{
    OSStatus result = 0;
    if (c->jobStock) {
        // The job's paper is shared with the booklet: only a change made
        // here goes back.
        plist::Ref<plist::Dictionary> paper = c->jobStock->asTicket();
        // The paper also goes in when there is no baseline yet or the ticket has no paper. The
        // comparison is by content, because asTicket is called anew for each write.
        if (!c->jobStockRead || !paper->equals(*c->jobStockRead) || !settings::ReadJobPaper(*ticket)) {
            settings::WriteJobPaper(*ticket, *paper);
            c->jobStockRead = paper;
        }
    }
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

    // Two-sided printing, the fold and the finishing code are shared with the
    // Booklet/Watermark panel and booklet layout: each is stored when this
    // panel changed it since it last read the ticket, and never while booklet
    // layout holds two-sided printing.
    if (c->manageDuplex && c->bookletLayout != 1) {
        // If duplex was 1 at the last read and is now 2, the new value is stored and becomes the
        // baseline, and the next write skips it. A number that TwoSidedFromNumber does not know
        // leaves the baseline alone, so the difference remains.
        if (c->duplex != c->duplexRead)
            if (std::optional<settings::TwoSided> sides = settings::TwoSidedFromNumber(c->duplex)) {
                settings::ChooseTwoSided(*ticket, *sides);
                c->duplexRead = c->duplex;
            }
        // Runs even when the panel changed nothing, since the check above covers only the user's
        // choice.
        settings::SettleTwoSided(*ticket, PPDGetCurrent());
    }
    // Placed after the paper is written, because the booklet options can change the job paper and
    // the panel then takes its stock from the result.
    if (c->pane && c->pane->isActive() && c->bookletLayout == 1 && BookletOptionsOf(c) != c->bookletRead)
        PaperOutputWriteBookletOptions(c, ticket);
    // The fold, the finishing code and the bind value follow one pattern: store on a change or
    // when the ticket has no entry, then move the baseline. Without the second test a fresh ticket
    // would never receive the defaults.
    if (c->fold != c->foldRead || !PPDCopyCurrentChoice(ticket, kPPDFold)) {
        settings::WriteFold(*ticket, c->fold);
        c->foldRead = c->fold;
    }
    if (c->finishingOptions != c->finishingOptionsRead || !ticket->getItem(kFinishingOptionsKey)) {
        settings::WriteFinishingOptions(*ticket, c->finishingOptions);
        c->finishingOptionsRead = c->finishingOptions;
    }
    if (c->bindValue != c->bindValueRead || !ticket->getItem(kBindValueKey)) {
        settings::WriteBindValue(*ticket, c->bindValue);
        c->bindValueRead = c->bindValue;
    }

    PaperOutputWriteNumber(ticket, kFinishingOffsetKey, c->offset, kPrintingManagerClient);
    PaperOutputWriteNumber(ticket, kOffsetEnableSubsetKey, c->offsetSubsetEnabled, kPrintingManagerClient);
    if (c->offsetSubsetEnabled != 0)
        PaperOutputWriteNumber(ticket, kOffsetPagesPerSubsetKey, c->pagesPerSubset, kPrintingManagerClient);
    PaperOutputWriteNumber(ticket, kSlipSheetKey, c->slipSheet, kPrintingManagerClient);

    PaperOutputWritePPDValue(ticket, "ODPunch", c->punch);
    PaperOutputWritePPDValue(ticket, "StapleLocation", CurrentStapleValue(c));

    ticket->setItem(kFinishingCustomKey, plist::String::create(c->finishingCustom).get(), kPrintingManagerClient);
    return result;
}

} // namespace

// Finds the ticket through the session passed in, not the stored one. Direction 0 writes the
// record to the ticket; any other value reads it.
OSStatus _PaperOutputContext::sync(OndakPrintSessionRef syncSession, uint8_t direction)
{
    PMTicketRef ticket = nullptr;
    OSStatus status = GetTicketFromSession(reinterpret_cast<PMPrintSession>(syncSession),
                                           printing::kPrintSettingsTicketName, &ticket);
    if (status != 0)
        return status;
    if (!ticket)
        return printing::kItemNotFound;
    return direction == 0 ? SyncWrite(this, ticket) : SyncRead(this, ticket);
}

// Runs before there is a session or view, so it only sets up defaults that the first read can
// replace. The stock is allocated with nothrow so that running out of memory comes back as a
// status instead of an exception.
OSStatus _PaperOutputContext::prologue(PanelIdentity& identity)
{
    bundle = bundle::Bundle::findByIdentifier(kBundleIdentifier);
    if (!bundle)
        bundle = GetPDEBundle();
    jobStock = new (std::nothrow) Stock;
    if (!jobStock)
        return kPMInvalidPDEContext;
    DefaultStock(*jobStock, kJobContextJobLevel);
    jobTypeOptions = plist::Dictionary::createMutable();
    savedJobName = plist::String::create("");
    delayedPrintTime = NextMidnightSince1904();
    if (bundle)
        title = bundle->localizedString("PaperOutput", "");
    identity.creator = kCreator;
    identity.kind = kKind;
    identity.title = title;
    return 0;
}

OSStatus _PaperOutputContext::initialize(OndakViewRef parent, OndakPrintSessionRef initSession)
{
    // The session has to be stored first, because PaperOutputTicket takes it from the context.
    session = initSession;
    pane = reinterpret_cast<toolkit::View*>(parent);
    OSStatus status = 0;
    // Every dialog starts with booklet layout off, and with what the user
    // had before a booklet forced two-sided printing and its paper.
    if (PMTicketRef ticket = PaperOutputTicket(this, &status))
        settings::EndBookletLayout(*ticket);
    return sync(initSession, 1);
}

// The panel contributes no summary lines of its own; the shell tells the
// job's settings.
OSStatus _PaperOutputContext::summary(OndakValueRef*, OndakValueRef*)
{
    return 0;
}

// State 0 builds the views and OpenFirstTime moves it to 1, after which each open only brings the
// summaries back. Higher values are refused.
OSStatus _PaperOutputContext::open()
{
    if (state > 1)
        return kPMInvalidPDEContext;
    if (state == 0)
        OpenFirstTime(this);
    else
        ReopenSummaries(this);
    return 0;
}

OSStatus _PaperOutputContext::close()
{
    CloseSummaries(this);
    return 0;
}

void _PaperOutputContext::terminate(OSStatus)
{
    // The stock menu goes first, while the stock its data points to still exists.
    if (stockMenuReady)
        FinalizeStockMenuButton(&stockMenuData);
    // The handlers carry the context as their user data, so they have to be gone before the
    // context is.
    RemovePaperOutputHandlers(this);
    delete jobStock;
    jobStock = nullptr;
    delete separatorStock;
    separatorStock = nullptr;
    delete faxRecipients;
    faxRecipients = nullptr;
}

OSStatus GetPaperOutputPanelInterface(PanelInterface** out)
{
    return PanelAdapter<PaperOutputContext>::Entry(out);
}

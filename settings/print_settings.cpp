/*
 * Turns loosely typed print ticket items into checked C++ values and back, for duplex, booklet,
 * fold, job paper, covers, job type, copies, sheet layout, page format and watermark fonts.
 * Readers take the ticket as const; a value of the wrong kind or out of range falls back to a
 * default, in many cases with a report through ReportRepairedItem. Two-sided state lives in three
 * places, which StoreTwoSided writes together and ReadTwoSided ranks. Booklet layout saves the
 * user's duplex and paper size in the ticket itself, so BeginBookletLayout has to run before
 * WriteBookletOptions changes the size, and EndBookletLayout puts both back.
 */
#include "settings/print_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

// The PPD's default choices are read through the classic API.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "platform/printing/print_session.h"
#include "platform/system/diagnostics.h"
#include "settings/ticket_keys.h"

namespace settings {

namespace {

// Gives no value when the item is absent, is not a number, or is refused by getInt32, so callers
// can't tell these cases apart and supply one default with value_or.
std::optional<int32_t> Int32Item(const printing::Ticket& ticket, const char* key)
{
    const auto* n = plist::As<plist::Number>(ticket.getItem(key));
    int32_t v = 0;
    if (n && n->getInt32(v))
        return v;
    return std::nullopt;
}

// The client names who set the item. Most print settings use the printing manager's; callers pass
// another one for platform items and some booklet items.
void SetInt32(printing::Ticket& ticket, const char* key, int32_t value, const char* client = kPrintingManagerClient)
{
    ticket.setItem(key, plist::Number::createInt32(value).get(), client);
}

bool BoolItem(const printing::Ticket& ticket, const char* key)
{
    const auto* b = plist::As<plist::Boolean>(ticket.getItem(key));
    return b && b->value();
}

void SetBool(printing::Ticket& ticket, const char* key, bool value, const char* client = kPrintingManagerClient)
{
    ticket.setItem(key, plist::Boolean::create(value).get(), client);
}

// An empty string stands for both a missing PPD dictionary and a missing choice. SettleTwoSided
// and ReadFold rely on that to mean "the ticket says nothing".
std::string CurrentChoice(const printing::Ticket& ticket, const char* keyword)
{
    const plist::Dictionary* ppd = ticket.ppdDictionary();
    const auto* choice = ppd ? ppd->getAs<plist::String>(keyword) : nullptr;
    return choice ? choice->utf8() : std::string();
}

// A null ppd or an option the PPD lacks gives an empty string, so readers can be called without a
// PPD and simply lose their last fallback.
std::string DefaultChoice(ppd_file_t* ppd, const char* keyword)
{
    if (!ppd)
        return {};
    ppd_option_t* option = ppdFindOption(ppd, keyword);
    return option ? std::string(option->defchoice) : std::string();
}

// Without a PPD dictionary in the ticket the choice is dropped silently; none is created here.
void SetChoice(printing::Ticket& ticket, const char* keyword, const char* choice)
{
    if (plist::Dictionary* ppd = ticket.ppdDictionary())
        ppd->setString(keyword, choice);
}

// A copy of the stored job paper to edit (stored dictionaries may be
// immutable); null when the ticket has none.
plist::Ref<plist::Dictionary> EditableJobPaper(const printing::Ticket& ticket)
{
    const plist::Dictionary* stored = ReadJobPaper(ticket);
    if (!stored)
        return nullptr;
    // As() yields a plain pointer into the copy, so retained() must take its own reference before
    // the local copy is released at the end of the function.
    plist::Ref<plist::Value> copy = plist::DeepCopy(stored, true);
    return plist::retained(plist::As<plist::Dictionary>(copy.get()));
}

// Writes the PPD choice and both numeric items in one go. Setting just one of them would let
// ReadTwoSided and a reader of the PPD choice come to different answers.
void StoreTwoSided(printing::Ticket& ticket, TwoSided sides)
{
    SetChoice(ticket, kPPDDuplex, TwoSidedChoice(sides));
    SetInt32(ticket, kFinishingDuplexKey, int32_t(sides));
    SetInt32(ticket, kPMDuplexingKey, int32_t(sides));
}

struct ChoiceValue {
    const char* choice;
    int32_t value;
};
// Searched by name in ReadFold and by number in WriteFold, so both columns must stay free of
// duplicates for a fold to survive a round trip.
constexpr ChoiceValue kFoldChoices[] = {
    {"None", 1}, {"C", 19}, {"Z", 20}, {"ZFoldHalfSheet", 36}, {"BiFold", 43}, {"BiFoldStaple", 53},
};

} // namespace

// Reports each pair of key and message once per process, because the readers may run many times
// over the same ticket. A different message for the same key is still reported.
void ReportRepairedItem(const char* key, const char* what)
{
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        // The lock covers just the set. It is released before diagnostics::Report runs, so a slow
        // report does not hold up other threads.
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(std::string(key) + "\n" + what).second)
            return;
    }
    diagnostics::Report("ticket item \"%s\": %s", key, what);
}

// ---- two-sided printing --------------------------------------------------------

std::optional<TwoSided> TwoSidedFromNumber(int64_t number)
{
    // The range is checked on the 64-bit number before the conversion, so a huge value can't be
    // cut down to one that looks valid.
    if (number >= 1 && number <= 3)
        return TwoSided(number);
    return std::nullopt;
}

const char* TwoSidedChoice(TwoSided sides)
{
    switch (sides) {
    case TwoSided::LongEdge:
        return "DuplexNoTumble";
    case TwoSided::ShortEdge:
        return "DuplexTumble";
    case TwoSided::OneSided:
        break;
    }
    // Reached for OneSided and also for a value outside the enumeration, so the result is never
    // null.
    return "None";
}

namespace {
std::optional<TwoSided> TwoSidedOfChoice(const std::string& choice)
{
    if (choice == "None")
        return TwoSided::OneSided;
    if (choice == "DuplexNoTumble")
        return TwoSided::LongEdge;
    if (choice == "DuplexTumble")
        return TwoSided::ShortEdge;
    return std::nullopt;
}
} // namespace

// Sources in falling priority: the finishing item, the PM item, the ticket's PPD choice, the PPD's
// default. A bad number is reported and passed over, not treated as final: with 7 in the first
// item and 2 in the second, the result is TwoSided(2). No value means that none of the four gave
// an answer.
std::optional<TwoSided> ReadTwoSided(const printing::Ticket& ticket, ppd_file_t* ppd)
{
    for (const char* key : {kFinishingDuplexKey, kPMDuplexingKey})
        if (const std::optional<int32_t> n = Int32Item(ticket, key)) {
            if (std::optional<TwoSided> sides = TwoSidedFromNumber(*n))
                return sides;
            ReportRepairedItem(key, "not a two-sided value (1, 2 or 3); ignored");
        }
    if (std::optional<TwoSided> sides = TwoSidedOfChoice(CurrentChoice(ticket, kPPDDuplex)))
        return sides;
    return TwoSidedOfChoice(DefaultChoice(ppd, kPPDDuplex));
}

// For a choice made by the user. Dropping the remembered value matters while a booklet is on:
// EndBookletLayout would otherwise overwrite this choice with the older one.
void ChooseTwoSided(printing::Ticket& ticket, TwoSided sides)
{
    StoreTwoSided(ticket, sides);
    ticket.removeItem(kBookletPreviousDuplexKey);
}

void SettleTwoSided(printing::Ticket& ticket, ppd_file_t* ppd)
{
    // A choice that is none of the three is left for the output to refuse
    // by name.
    const std::string choice = CurrentChoice(ticket, kPPDDuplex);
    if (!choice.empty() && !TwoSidedOfChoice(choice))
        return;
    const std::optional<TwoSided> sides = ReadTwoSided(ticket, ppd);
    if (!sides)
        return;
    // A missing item compares unequal to the number, so it counts as disagreement and gets filled
    // in. If the finishing item holds 2 and the PM item is absent, all three places are rewritten
    // from 2. When they already agree, the ticket is left untouched.
    const bool agree = Int32Item(ticket, kFinishingDuplexKey) == int32_t(*sides) &&
                       Int32Item(ticket, kPMDuplexingKey) == int32_t(*sides) &&
                       CurrentChoice(ticket, kPPDDuplex) == TwoSidedChoice(*sides);
    if (!agree)
        StoreTwoSided(ticket, *sides);
}

// ---- booklet layout -------------------------------------------------------------

bool ReadBookletLayout(const printing::Ticket& ticket)
{
    return BoolItem(ticket, kBookletLayoutKey);
}

// A stored number outside 1 to 3 counts as nothing remembered, and unlike in ReadTwoSided it is
// not reported.
std::optional<TwoSided> RememberedTwoSided(const printing::Ticket& ticket)
{
    const std::optional<int32_t> n = Int32Item(ticket, kBookletPreviousDuplexKey);
    return n ? TwoSidedFromNumber(*n) : std::nullopt;
}

void BeginBookletLayout(printing::Ticket& ticket, ppd_file_t* ppd)
{
    // Once forced, the ticket says short edge: only the first turn-on knows
    // what the user had.
    if (!ReadBookletLayout(ticket)) {
        // A value already remembered is kept. This must come before StoreTwoSided below, which
        // overwrites the places ReadTwoSided looks at.
        if (!RememberedTwoSided(ticket))
            if (std::optional<TwoSided> user = ReadTwoSided(ticket, ppd))
                SetInt32(ticket, kBookletPreviousDuplexKey, int32_t(*user));
        // -1 records that the job paper had no readable "Size", which differs from having no
        // record at all. EndBookletLayout reads a negative number as an order to remove "Size".
        // Without a job paper nothing is recorded.
        if (!ticket.hasItem(kBookletPreviousSizeKey) && ReadJobPaper(ticket))
            SetInt32(ticket, kBookletPreviousSizeKey, ReadJobPaperSize(ticket).value_or(-1));
    }
    SetBool(ticket, kBookletLayoutKey, true);
    StoreTwoSided(ticket, TwoSided::ShortEdge);
}

// Undoes BeginBookletLayout. If no duplex setting was remembered, the current one stays as it is.
// The remembered items are removed at the end, so that a later turn-on records afresh and a second
// call here has nothing left to restore.
void EndBookletLayout(printing::Ticket& ticket)
{
    SetBool(ticket, kBookletLayoutKey, false);
    if (std::optional<TwoSided> user = RememberedTwoSided(ticket))
        StoreTwoSided(ticket, *user);
    ticket.removeItem(kBookletPreviousDuplexKey);
    if (const std::optional<int32_t> size = Int32Item(ticket, kBookletPreviousSizeKey)) {
        // The paper is edited as a copy and stored back whole. If the ticket has lost its job
        // paper, the size can't be restored, but the remembered size is still removed below.
        if (plist::Ref<plist::Dictionary> paper = EditableJobPaper(ticket)) {
            if (*size >= 0)
                paper->setInt32("Size", *size);
            else
                paper->remove("Size");
            WriteJobPaper(ticket, *paper);
        }
        ticket.removeItem(kBookletPreviousSizeKey);
    }
    // The flag is cleared only where it exists; a ticket that never had it does not gain one.
    if (ticket.hasItem(kBookletForceNewSizeKey))
        SetBool(ticket, kBookletForceNewSizeKey, false, kOndakShortClient);
}

BookletOptions MakeBookletOptions(int32_t drawOutlines, int32_t gutter, int32_t creep, int32_t newSize)
{
    BookletOptions options;
    options.drawOutlines = drawOutlines;
    options.gutter = gutter;
    options.creep = creep;
    // INT32_MIN is the caller's way to say "no new size", since a plain int32_t has no empty
    // state. Every other number, negatives included, is taken as a size.
    if (newSize != INT32_MIN)
        options.newSize = newSize;
    return options;
}

BookletOptions ReadBookletOptions(const printing::Ticket& ticket, const BookletOptions& fallback)
{
    BookletOptions options = fallback;
    options.drawOutlines = Int32Item(ticket, kBookletDrawOutlinesKey).value_or(fallback.drawOutlines);
    options.gutter = Int32Item(ticket, kGutterKey).value_or(fallback.gutter);
    options.creep = Int32Item(ticket, kCreepKey).value_or(fallback.creep);
    // With the flag set, the job paper's size replaces the fallback's newSize even when the paper
    // has no size, which leaves newSize empty. With the flag clear or absent, the fallback's
    // newSize stands.
    if (BoolItem(ticket, kBookletForceNewSizeKey))
        options.newSize = ReadJobPaperSize(ticket);
    return options;
}

void WriteBookletOptions(printing::Ticket& ticket, const BookletOptions& options)
{
    SetInt32(ticket, kBookletDrawOutlinesKey, options.drawOutlines);
    // Size and flag are written together or not at all: the flag makes ReadBookletOptions take the
    // size from the job paper, so it would mean nothing without one. An empty newSize removes
    // "Size" from the paper, which is why BeginBookletLayout must have saved it earlier.
    if (plist::Ref<plist::Dictionary> paper = EditableJobPaper(ticket)) {
        if (options.newSize)
            paper->setInt32("Size", *options.newSize);
        else
            paper->remove("Size");
        WriteJobPaper(ticket, *paper);
        SetBool(ticket, kBookletForceNewSizeKey, options.newSize.has_value(), kOndakShortClient);
    }
    SetInt32(ticket, kGutterKey, options.gutter, kOndakShortClient);
    SetInt32(ticket, kCreepKey, options.creep, kOndakShortClient);
}

// ---- fold and finishing ------------------------------------------------------------

bool IsBookletFold(int32_t fold)
{
    return fold == kFoldBooklet || fold == kFoldBookletStaple;
}

std::optional<int32_t> ReadFold(const printing::Ticket& ticket, ppd_file_t* ppd)
{
    std::string choice = CurrentChoice(ticket, kPPDFold);
    // The PPD default is used only when the ticket has no choice. A ticket choice that is not in
    // the table gives no value instead of falling through to the default.
    if (choice.empty())
        choice = DefaultChoice(ppd, kPPDFold);
    for (const ChoiceValue& row : kFoldChoices)
        if (choice == row.choice)
            return row.value;
    return std::nullopt;
}

// A number that is not in the table leaves the PPD choice as it was, but the finishing items below
// are still adjusted.
void WriteFold(printing::Ticket& ticket, int32_t fold)
{
    for (const ChoiceValue& row : kFoldChoices)
        if (row.value == fold)
            SetChoice(ticket, kPPDFold, row.choice);
    // Booklet folds carry their finishing option and a bind value of 1 along with them, so the
    // three must change together.
    if (IsBookletFold(fold)) {
        WriteFinishingOptions(ticket, kFinishingOptionsBooklet);
        WriteBindValue(ticket, 1);
    } else if (ReadFinishingOptions(ticket) == kFinishingOptionsBooklet) {
        // Reached for a non-booklet fold while the booklet's finishing option is still set, as
        // when going from "BiFold" (43) to "None" (1). Both items return to 0. Any other finishing
        // option was not set by a booklet fold and is left alone.
        WriteFinishingOptions(ticket, 0);
        WriteBindValue(ticket, 0);
    }
}

int32_t ReadFinishingOptions(const printing::Ticket& ticket)
{
    return Int32Item(ticket, kFinishingOptionsKey).value_or(0);
}

void WriteFinishingOptions(printing::Ticket& ticket, int32_t options)
{
    SetInt32(ticket, kFinishingOptionsKey, options);
}

int32_t ReadBindValue(const printing::Ticket& ticket)
{
    return Int32Item(ticket, kBindValueKey).value_or(0);
}

void WriteBindValue(printing::Ticket& ticket, int32_t value)
{
    SetInt32(ticket, kBindValueKey, value);
}

// ---- the job's paper ---------------------------------------------------------------

const plist::Dictionary* ReadJobPaper(const printing::Ticket& ticket)
{
    return plist::As<plist::Dictionary>(ticket.getItem(kJobLevelStockKey));
}

void WriteJobPaper(printing::Ticket& ticket, const plist::Dictionary& stock)
{
    // The cast is there because setItem takes a non-const value, while callers hold the stock as
    // const.
    ticket.setItem(kJobLevelStockKey, const_cast<plist::Dictionary*>(&stock), kPrintingManagerClient);
}

// No value when there is no job paper, or when its "Size" is missing, not a number or refused by
// getInt32.
std::optional<int32_t> ReadJobPaperSize(const printing::Ticket& ticket)
{
    const plist::Dictionary* paper = ReadJobPaper(ticket);
    const auto* size = paper ? paper->getAs<plist::Number>("Size") : nullptr;
    int32_t v = 0;
    if (size && size->getInt32(v))
        return v;
    return std::nullopt;
}

// ---- covers --------------------------------------------------------------------------

const plist::Dictionary* ReadFrontCover(const printing::Ticket& ticket)
{
    return plist::As<plist::Dictionary>(ticket.getItem(kSpecialPagesFrontCoverKey));
}

const plist::Dictionary* ReadBackCover(const printing::Ticket& ticket)
{
    return plist::As<plist::Dictionary>(ticket.getItem(kSpecialPagesBackCoverKey));
}

namespace {
constexpr const char* kSpecialPagesClient = "com.ondak.print";

// A null cover means "no cover" and removes the item. Removing one that was never there counts as
// success and returns 0, so clearing a cover twice is no error; other statuses go back to the
// caller.
int32_t StoreOrRemove(printing::Ticket& ticket, const char* key, const plist::Dictionary* cover)
{
    if (cover)
        return ticket.setItem(key, const_cast<plist::Dictionary*>(cover), kSpecialPagesClient);
    const int32_t status = ticket.removeItem(key);
    return status == printing::kItemNotFound ? 0 : status;
}
} // namespace

int32_t WriteFrontCover(printing::Ticket& ticket, const plist::Dictionary* cover)
{
    return StoreOrRemove(ticket, kSpecialPagesFrontCoverKey, cover);
}

int32_t WriteBackCover(printing::Ticket& ticket, const plist::Dictionary* cover)
{
    return StoreOrRemove(ticket, kSpecialPagesBackCoverKey, cover);
}

// ---- job type ------------------------------------------------------------------------

bool IsValidPasscode(const std::string& passcode)
{
    if (passcode.size() < 4 || passcode.size() > 10)
        return false;
    for (char ch : passcode)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

namespace {

// Entries that JobType has its own fields for. The rest travel through JobType::others unchanged.
// A newly supported entry must be added here too, or its old value would also sit in others and be
// written back after the field had been cleared.
constexpr const char* kKnownEntries[] = {"JobType",          "MediaType",        "UseJobName",
                                         "SavedJobName",     "SavedJobLocation", "SecurePrintPassword",
                                         "DelayedPrintTime", "SaveDisposition"};

std::optional<std::string> StringEntry(const plist::Dictionary& d, const char* key)
{
    if (const auto* s = d.getAs<plist::String>(key))
        return s->utf8();
    return std::nullopt;
}

std::optional<int32_t> Int32Entry(const plist::Dictionary& d, const char* key)
{
    const auto* n = d.getAs<plist::Number>(key);
    int32_t v = 0;
    if (n && n->getInt32(v))
        return v;
    return std::nullopt;
}

} // namespace

// Builds a JobType that this printer can carry out. Without a usable dictionary the result is the
// default job with an empty saved name. The ticket itself is not corrected; that happens when the
// caller passes the result to WriteJobType.
JobType ReadJobType(const printing::Ticket& ticket, const PrinterJobTypes& printer, int64_t now1904)
{
    JobType job;
    // Holds for the early return only. Once a dictionary is found, savedJobName is set again below
    // and is empty of any value if the entry is missing.
    job.savedJobName = std::string();
    const plist::Value* item = ticket.getItem(kJobTypeKey);
    const auto* d = plist::As<plist::Dictionary>(item);
    if (!d) {
        if (item)
            ReportRepairedItem(kJobTypeKey, "not a dictionary; a normal job is used");
        return job;
    }
    job.others = plist::Dictionary::createMutable();
    for (const auto& [key, value] : d->items()) {
        bool known = false;
        for (const char* k : kKnownEntries)
            known = known || key == k;
        // A deep copy keeps others independent of the ticket's own dictionary, which WriteJobType
        // later replaces.
        if (!known)
            job.others->set(key, plist::DeepCopy(value.get(), true));
    }
    job.mediaType = Int32Entry(*d, "MediaType").value_or(1);
    if (const auto* b = d->getAs<plist::Boolean>("UseJobName"))
        job.useJobName = b->value();
    job.type = Int32Entry(*d, "JobType").value_or(kJobTypeNormal);
    job.savedJobName = StringEntry(*d, "SavedJobName");
    job.savedJobFolder = StringEntry(*d, "SavedJobLocation");
    job.passcode = StringEntry(*d, "SecurePrintPassword");
    // The report gives the rule that was broken and not the passcode, so the code does not end up
    // in diagnostics.
    if (job.passcode && !IsValidPasscode(*job.passcode)) {
        ReportRepairedItem(kJobTypeKey, "its passcode is not 4 to 10 digits; it is left out");
        job.passcode.reset();
    }
    // Derived from the passcode that survived the check above, whatever the job type, so the order
    // of these steps matters.
    job.securedSavedJob = job.passcode.has_value();
    int64_t when = 0;
    if (const auto* n = d->getAs<plist::Number>("DelayedPrintTime"); n && n->getInt64(when)) {
        // A time in the past is dropped only for a delayed job. With now1904 at 1000, a stored 900
        // leaves a delayed job without a time, while another job type keeps 900. A time equal to
        // now is kept. Both numbers must count from the same starting point.
        if (when < now1904 && job.type == kJobTypeDelayedPrint)
            ReportRepairedItem(kJobTypeKey, "its delayed print time has passed; a new time is needed");
        else
            job.delayedPrintTime = when;
    }
    job.saveDisposition = Int32Entry(*d, "SaveDisposition").value_or(1);
    if (job.saveDisposition != 1 && job.saveDisposition != 2)
        job.saveDisposition = 1;

    // Checked against the printer at hand, since a ticket may carry a job type that this printer
    // lacks the hardware for. Only the type falls back to normal; passcode, saved name and folder
    // stay in the result.
    const bool refused =
        (job.type == kJobTypeSavedJob && !printer.jobStorage) || (job.type == kJobTypeFax && !printer.fax);
    if (refused) {
        ReportRepairedItem(kJobTypeKey, job.type == kJobTypeFax
                                            ? "a fax job, but the printer has no fax card; a normal job is used"
                                            : "a saved job, but the printer has no job storage; a normal job is used");
        job.type = kJobTypeNormal;
    }
    return job;
}

// Builds a new dictionary and replaces the stored one whole, so an entry that is not set here is
// gone afterwards.
void WriteJobType(printing::Ticket& ticket, const JobType& job)
{
    plist::Ref<plist::Dictionary> d = plist::Dictionary::createMutable();
    // Foreign entries go in first, so that the job's own fields win if a key appears in both.
    if (job.others)
        for (const auto& [key, value] : job.others->items())
            d->set(key, value.get());
    d->setInt32("MediaType", job.mediaType);
    d->setBool("UseJobName", job.useJobName);
    d->setInt32("JobType", job.type);
    // A saved name is written only when the job does not take its name from the document's job
    // name, so turning UseJobName on drops the stored one.
    if (!job.useJobName && job.savedJobName)
        d->setString("SavedJobName", *job.savedJobName);
    if (job.savedJobFolder)
        d->setString("SavedJobLocation", *job.savedJobFolder);
    // A passcode once given stays for the job types that need none, but an
    // unsecured saved job must not reach the printer with one.
    const bool unsecuredSave = job.type == kJobTypeSavedJob && !job.securedSavedJob;
    std::optional<std::string> passcode = job.passcode;
    // When the job brings no passcode, the stored one is carried over. This has to be read before
    // setItem below replaces the dictionary.
    if (!passcode)
        if (const auto* stored = plist::As<plist::Dictionary>(ticket.getItem(kJobTypeKey)))
            passcode = StringEntry(*stored, "SecurePrintPassword");
    // Validated again because the stored passcode was read raw and may be the very one ReadJobType
    // left out. For a saved job with securedSavedJob false, no passcode is written, not even a
    // valid one.
    if (passcode && !unsecuredSave && IsValidPasscode(*passcode))
        d->setString("SecurePrintPassword", *passcode);
    if (job.delayedPrintTime) {
        const int64_t when = *job.delayedPrintTime;
        d->set("DelayedPrintTime", plist::Number::createInt64(when).get());
    }
    if (job.type == kJobTypeSavedJob)
        d->setInt32("SaveDisposition", job.saveDisposition);
    ticket.setItem(kJobTypeKey, d.get(), kPrintingManagerClient);
}

// Gives the type as stored, with no check against the printer and no report. It can therefore
// differ from ReadJobType, for example for a fax job on a printer without fax.
int32_t ReadJobTypeNumber(const printing::Ticket& ticket)
{
    const auto* d = plist::As<plist::Dictionary>(ticket.getItem(kJobTypeKey));
    return d ? Int32Entry(*d, "JobType").value_or(kJobTypeNormal) : kJobTypeNormal;
}

// ---- the dialog's own panes --------------------------------------------------------

namespace {

std::optional<double> FloatItem(const printing::Ticket& ticket, const char* key)
{
    const auto* n = plist::As<plist::Number>(ticket.getItem(key));
    double v = 0;
    if (n && n->getFloat64(v))
        return v;
    // A number that getFloat64 refuses is still used, converted through asDouble. No value is
    // returned only if the item is missing or not a number.
    if (n)
        return n->asDouble();
    return std::nullopt;
}

// top, left, bottom, right of a rectangle item; none unless all four are numbers.
std::optional<std::array<double, 4>> RectItem(const printing::Ticket& ticket, const char* key)
{
    const auto* rect = plist::As<plist::Array>(ticket.getItem(key));
    if (!rect || rect->count() != 4)
        return std::nullopt;
    std::array<double, 4> v{};
    for (size_t i = 0; i < 4; ++i) {
        const auto* n = rect->atAs<plist::Number>(i);
        if (!n)
            return std::nullopt;
        v[i] = n->asDouble();
        // An infinite edge would pass ReadPageFormat's test for a positive size and give an
        // endless page, so it voids the whole rectangle.
        if (!std::isfinite(v[i]))
            return std::nullopt;
    }
    return v;
}

void SetRect(printing::Ticket& ticket, const char* key, double top, double left, double bottom, double right)
{
    auto rect = plist::Array::createMutable();
    // The order top, left, bottom, right is what RectItem's callers index by; change both sides
    // together.
    for (double v : {top, left, bottom, right})
        rect->append(plist::Number::createFloat64(v).get());
    ticket.setItem(key, rect.get(), kPlatformClient);
}

} // namespace

CopiesAndPages ReadCopiesAndPages(const printing::Ticket& ticket)
{
    CopiesAndPages pages;
    // A missing item silently keeps the default. One that is present but not a number from 1 to
    // kMaxCopies is reported, so 0 copies is treated as damage and not as a request.
    if (ticket.hasItem(kPMCopiesKey)) {
        const std::optional<int32_t> copies = Int32Item(ticket, kPMCopiesKey);
        if (copies && *copies >= 1 && *copies <= kMaxCopies)
            pages.copies = *copies;
        else
            ReportRepairedItem(kPMCopiesKey, "not a number of copies from 1 to 9999; 1 is used");
    }
    if (const auto* collate = plist::As<plist::Boolean>(ticket.getItem(kPMCopyCollateKey)))
        pages.collate = collate->value();
    const std::optional<int32_t> first = Int32Item(ticket, kPMFirstPageKey);
    const std::optional<int32_t> last = Int32Item(ticket, kPMLastPageKey);
    // One end is enough. A last page of 5 alone gives 1 to 5, and a first page of 3 alone runs to
    // the end of the document. A range such as 5 to 2 is reported and leaves the defaults in
    // place.
    if (first || last) {
        const int32_t f = first.value_or(1), l = last.value_or(kLastPageOfDocument);
        if (f >= 1 && l >= f) {
            pages.firstPage = f;
            pages.lastPage = l;
        } else {
            ReportRepairedItem(kPMFirstPageKey, "not a page range (a first page from 1, up to the last); all pages "
                                                "are printed");
        }
    }
    return pages;
}

// Forces the values into the ranges ReadCopiesAndPages accepts, so whatever is written reads back
// without a report. Copies of 0 become 1, and pages 5 to 2 become 5 to 5.
void WriteCopiesAndPages(printing::Ticket& ticket, const CopiesAndPages& pages)
{
    SetInt32(ticket, kPMCopiesKey, std::clamp(pages.copies, 1, kMaxCopies), kPlatformClient);
    SetBool(ticket, kPMCopyCollateKey, pages.collate, kPlatformClient);
    const int32_t first = std::max(1, pages.firstPage);
    SetInt32(ticket, kPMFirstPageKey, first, kPlatformClient);
    SetInt32(ticket, kPMLastPageKey, std::max(first, pages.lastPage), kPlatformClient);
}

bool IsPagesPerSheet(int32_t pages)
{
    // The same counts as the cases in SheetGrid, plus 1. A count added here but not there would be
    // laid out as a single page.
    for (int32_t p : {1, 2, 4, 6, 9, 16})
        if (p == pages)
            return true;
    return false;
}

void SheetGrid(int32_t pages, int32_t* rows, int32_t* columns)
{
    switch (pages) {
    case 2:
        *rows = 1, *columns = 2;
        break;
    case 4:
        *rows = 2, *columns = 2;
        break;
    case 6:
        *rows = 2, *columns = 3;
        break;
    case 9:
        *rows = 3, *columns = 3;
        break;
    case 16:
        *rows = 4, *columns = 4;
        break;
    // Unsupported counts, and 1 itself, give one row and one column, so both outputs are set on
    // every path.
    default:
        *rows = 1, *columns = 1;
    }
}

SheetLayout ReadSheetLayout(const printing::Ticket& ticket)
{
    SheetLayout layout;
    if (BoolItem(ticket, kPMLayoutNUpKey)) {
        const int32_t pages =
            Int32Item(ticket, kPMLayoutRowsKey).value_or(1) * Int32Item(ticket, kPMLayoutColumnsKey).value_or(1);
        // Only the product matters. Three rows by two columns read as 6 pages, and
        // WriteSheetLayout would store them again as two rows by three.
        if (IsPagesPerSheet(pages))
            layout.pagesPerSheet = pages;
        else
            ReportRepairedItem(kPMLayoutRowsKey, "rows and columns that are no pages per sheet (2, 4, 6, 9 or 16); "
                                                 "one page per sheet is used");
    }
    if (BoolItem(ticket, kPMBorderKey)) {
        // A border that is switched on but has no type counts as type 1. The type is looked at
        // only when the border flag is set.
        const int32_t type = Int32Item(ticket, kPMBorderTypeKey).value_or(1);
        if (type >= 1 && type <= 4)
            layout.border = SheetBorder(type);
        else
            ReportRepairedItem(kPMBorderTypeKey, "not a border (1 to 4); no border is used");
    }
    return layout;
}

void WriteSheetLayout(printing::Ticket& ticket, const SheetLayout& layout)
{
    // An unsupported count is stored as one page per sheet with the N-up flag off, in keeping with
    // what the reader would accept.
    const int32_t pages = IsPagesPerSheet(layout.pagesPerSheet) ? layout.pagesPerSheet : 1;
    int32_t rows = 1, columns = 1;
    SheetGrid(pages, &rows, &columns);
    SetBool(ticket, kPMLayoutNUpKey, pages > 1, kPlatformClient);
    SetInt32(ticket, kPMLayoutRowsKey, rows, kPlatformClient);
    SetInt32(ticket, kPMLayoutColumnsKey, columns, kPlatformClient);
    // The flag decides whether there is a border; ReadSheetLayout ignores the type when it is
    // false, so the type can be written in every case.
    SetBool(ticket, kPMBorderKey, layout.border != SheetBorder::None, kPlatformClient);
    SetInt32(ticket, kPMBorderTypeKey, int32_t(layout.border), kPlatformClient);
}

// Takes a paper's size and printable area from the PPD, in points measured from the bottom left
// corner. A null ppd, an empty or unknown name, or a size without positive dimensions gives no
// value.
std::optional<PageFormat> PageFormatOfPaper(ppd_file_t* ppd, const std::string& paperName)
{
    ppd_size_t* size = ppd && !paperName.empty() ? ppdPageSize(ppd, paperName.c_str()) : nullptr;
    if (!size || !(size->width > 0) || !(size->length > 0))
        return std::nullopt;
    PageFormat format;
    // A custom size keeps its dimensions in its name.
    format.paperName = std::string_view(size->name) == "Custom" ? paperName : std::string(size->name);
    format.widthPoints = size->width;
    format.heightPoints = size->length;
    // Left and bottom are clamped first because they are the lower limits for right and top. The
    // area thus stays on the sheet and never has a negative size: on a sheet 612 wide, a left of
    // -5 becomes 0 and a right of 620 becomes 612.
    format.imageableLeft = std::clamp(double(size->left), 0.0, format.widthPoints);
    format.imageableBottom = std::clamp(double(size->bottom), 0.0, format.heightPoints);
    format.imageableRight = std::clamp(double(size->right), format.imageableLeft, format.widthPoints);
    format.imageableTop = std::clamp(double(size->top), format.imageableBottom, format.heightPoints);
    return format;
}

// Reverses WritePageFormat. Paper and printable area come from the paper info sub-ticket,
// orientation and scale from the page format ticket itself. A part that is missing or bad keeps
// its default without affecting the others.
PageFormat ReadPageFormat(const printing::Ticket& pageFormat)
{
    PageFormat format;
    const printing::Ticket* paper = pageFormat.subTicket(printing::kPaperInfoTicketName);
    const auto paperRect = paper ? RectItem(*paper, kPMPaperRectKey) : std::nullopt;
    // Indices follow top, left, bottom, right, so [2] - [0] is the height and [3] - [1] the width.
    // Both must be positive, or the paper counts as missing.
    format.hasPaper = paperRect && (*paperRect)[2] - (*paperRect)[0] > 0 && (*paperRect)[3] - (*paperRect)[1] > 0;
    // The paper's name counts without its rectangle (a ticket from elsewhere).
    if (const auto* name = paper ? plist::As<plist::String>(paper->getItem(kPMPaperNameKey)) : nullptr)
        format.paperName = name->utf8();
    if (format.hasPaper) {
        const auto [top, left, bottom, right] = *paperRect;
        format.widthPoints = right - left;
        format.heightPoints = bottom - top;
        // The page rectangle is the printable area; the paper rectangle's
        // origin is its top left corner.
        format.imageableLeft = std::clamp(-left, 0.0, format.widthPoints);
        format.imageableTop = std::clamp(format.heightPoints + top, 0.0, format.heightPoints);
        // Right and bottom start at the paper's edges and stay there if the page rectangle is
        // missing or malformed.
        format.imageableRight = format.widthPoints;
        format.imageableBottom = 0;
        if (const auto page = RectItem(*paper, kPMPageRectKey)) {
            format.imageableRight =
                std::clamp(format.imageableLeft + (*page)[3], format.imageableLeft, format.widthPoints);
            format.imageableBottom = std::clamp(format.imageableTop - (*page)[2], 0.0, format.imageableTop);
        }
    }
    if (pageFormat.hasItem(kPMOrientationKey)) {
        // An item that is present but holds no usable number becomes 0, which fails the range test
        // and is reported like any other bad orientation.
        const int32_t orientation = Int32Item(pageFormat, kPMOrientationKey).value_or(0);
        if (orientation >= 1 && orientation <= 4)
            format.orientation = Orientation(orientation);
        else
            ReportRepairedItem(kPMOrientationKey, "not an orientation (1 to 4); portrait is used");
    }
    // The scale is a fraction, so 1.0 is 100 % and 0.5 is 50 %.
    if (const std::optional<double> scale = FloatItem(pageFormat, kPMScalingKey)) {
        if (*scale >= 0.01 && *scale <= 4.0)
            format.scale = *scale;
        else
            ReportRepairedItem(kPMScalingKey, "not a scale from 1 % to 400 %; 100 % is used");
    }
    return format;
}

void WritePageFormat(printing::Ticket& pageFormat, const PageFormat& format)
{
    printing::Ticket* paper = pageFormat.ensureSubTicket(printing::kPaperInfoTicketName);
    // An empty name removes the item, so the name of an earlier paper can't remain beside the new
    // rectangles.
    if (!format.paperName.empty())
        paper->setItem(kPMPaperNameKey, plist::String::create(format.paperName).get(), kPlatformClient);
    else
        paper->removeItem(kPMPaperNameKey);
    // Rectangles from the printable area's top left corner, y down.
    const double top = -(format.heightPoints - format.imageableTop);
    const double left = -format.imageableLeft;
    SetRect(*paper, kPMPaperRectKey, top, left, top + format.heightPoints, left + format.widthPoints);
    SetRect(*paper, kPMPageRectKey, 0, 0, format.imageableTop - format.imageableBottom,
            format.imageableRight - format.imageableLeft);
    SetInt32(pageFormat, kPMOrientationKey, int32_t(format.orientation), kPlatformClient);
    pageFormat.setItem(kPMScalingKey, plist::Number::createFloat64(format.scale).get(), kPlatformClient);
}

// Gives the font programs in glyph order, each with the range of glyphs it covers. Without a named
// program there are none, whatever the list holds. With a name but no usable list, that one
// program is taken to cover all glyphCount glyphs from 0.
std::vector<WatermarkFontProgram> ReadWatermarkFontPrograms(const printing::Ticket& ticket, int32_t glyphCount)
{
    const auto* first = plist::As<plist::String>(ticket.getItem(kWatermarkSubsetFontNameKey));
    if (!first || first->utf8().empty())
        return {};
    std::vector<WatermarkFontProgram> programs;
    const auto* list = plist::As<plist::Array>(ticket.getItem(kWatermarkSubsetFontsKey));
    int32_t next = 0;
    for (size_t i = 0; list && i < list->count(); ++i) {
        const auto* entry = list->atAs<plist::Dictionary>(i);
        const auto* name = entry ? entry->getAs<plist::String>(kWatermarkSubsetFontEntryNameKey) : nullptr;
        const auto* from = entry ? entry->getAs<plist::Number>(kWatermarkSubsetFontEntryFirstGlyphKey) : nullptr;
        const auto* count = entry ? entry->getAs<plist::Number>(kWatermarkSubsetFontEntryGlyphCountKey) : nullptr;
        WatermarkFontProgram p;
        // Ranges must join without gap or overlap, starting at glyph 0. If the first program has
        // 200 glyphs, the second must start at 200. One bad entry voids the whole list, since the
        // glyphs it should cover would have no program.
        if (!name || !from || !count || !from->getInt32(p.firstGlyph) || !count->getInt32(p.glyphCount) ||
            p.firstGlyph != next || p.glyphCount < 1 || name->utf8().empty()) {
            programs.clear();
            break;
        }
        p.name = name->utf8();
        next += p.glyphCount;
        programs.push_back(std::move(p));
    }
    // A list that does not start with the named program belongs to no one.
    if (!programs.empty() && programs.front().name == first->utf8())
        return programs;
    // A ticket with just the name is accepted silently; only a list that is present and fails the
    // checks is reported.
    if (list)
        ReportRepairedItem(kWatermarkSubsetFontsKey, "a list that does not match the named font program");
    return {WatermarkFontProgram{first->utf8(), 0, glyphCount}};
}

void WriteWatermarkFontPrograms(printing::Ticket& ticket, const std::vector<WatermarkFontProgram>& programs)
{
    // Both items go together: a name left behind would make ReadWatermarkFontPrograms return a
    // program that is no longer wanted.
    if (programs.empty()) {
        ticket.removeItem(kWatermarkSubsetFontNameKey);
        ticket.removeItem(kWatermarkSubsetFontsKey);
        return;
    }
    std::vector<plist::Ref<plist::Value>> entries;
    for (const WatermarkFontProgram& p : programs) {
        plist::Ref<plist::Dictionary> entry = plist::Dictionary::createMutable();
        entry->setString(kWatermarkSubsetFontEntryNameKey, p.name);
        entry->setInt32(kWatermarkSubsetFontEntryFirstGlyphKey, p.firstGlyph);
        entry->setInt32(kWatermarkSubsetFontEntryGlyphCountKey, p.glyphCount);
        entries.push_back(entry);
    }
    // The first program's name is stored on its own as well, and must equal the list's first
    // entry, because ReadWatermarkFontPrograms rejects the list otherwise. Callers must pass the
    // programs in glyph order with joined ranges; nothing is checked here.
    ticket.setItem(kWatermarkSubsetFontNameKey, plist::String::create(programs.front().name).get(),
                   kPrintingManagerClient);
    ticket.setItem(kWatermarkSubsetFontsKey, plist::Array::create(std::move(entries)).get(), kPrintingManagerClient);
}

} // namespace settings

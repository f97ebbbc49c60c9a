/*
 * Gathers what one print job asks of the printing stage from its settings ticket, turns it into
 * text for the trip to the filter, and reads that text back there. ReadStageJob fills a StageJob
 * on the host; EncodeStageOptions and EncodeStageSecrets then split it into public job options and
 * one private line. DecodeStageJob joins the two again and refuses a job whose inserts are out of
 * range or whose announced secrets are absent. Encoder and decoder share a small grammar of
 * separators, so a change to a name, field order or separator on one side needs the same change on
 * the other.
 */
#include "stage/stage_job.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#pragma GCC diagnostic pop

#include "platform/printing/print_session.h"
#include "settings/print_settings.h"
#include "settings/stage_settings.h"

namespace stage {

namespace {

// Put before each option name by EncodeStageOptions and used by DecodeStageJob to pick out the
// stage's own options among the rest.
constexpr const char* kPrefix = "ondak-stage-";

// Without a PPD every choice counts as present, so papers are then not filtered. An option the PPD
// lacks gives a null from ppdFindOption, which ppdFindChoice answers with null, so an unknown
// keyword reads as a missing choice.
bool HasChoice(ppd_file_t* ppd, const std::string& keyword, const std::string& choice)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return !ppd || ppdFindChoice(ppdFindOption(ppd, keyword.c_str()), choice.c_str());
#pragma GCC diagnostic pop
}

// The paper of a stock dictionary as PPD choices the printer has.
Paper PaperOf(const plist::Dictionary* stock, ppd_file_t* ppd, const ChoiceLookup& choices)
{
    Paper paper;
    const settings::StockNumbers n = settings::ReadStockNumbers(stock);
    // Drops a value without an error when the ticket has none, when there is no lookup, when the
    // lookup finds no name, when the name is "SystemDefault", or when the PPD lacks it. The result
    // may therefore be an empty Paper, which selects nothing.
    auto add = [&](const char* keyword, const std::optional<int32_t>& value) {
        if (!value)
            return;
        const std::string choice = choices ? choices(keyword, *value) : std::string();
        if (!choice.empty() && choice != "SystemDefault" && HasChoice(ppd, keyword, choice))
            paper.emplace_back(keyword, choice);
    };
    add("InputSlot", n.source);
    add("MediaType", n.type);
    add("MediaColor", n.color);
    return paper;
}

// Local seconds since 1904 as seconds since 1970.
int64_t FromLocal1904(int64_t seconds)
{
    // 24107 days of 86400 seconds: 66 years of 365 days plus 17 leap days.
    constexpr int64_t k1904To1970 = 2082844800;
    // gmtime_r is used just to split the count into calendar fields without a zone shift; mktime
    // then reads those fields as local time. For example, 2082844800 + 43200 gives noon on 1
    // January 1970, and in a zone five hours behind UTC the result is 61200, which is 17:00 UTC.
    const time_t asIfUTC = time_t(seconds - k1904To1970);
    struct tm local {};
    gmtime_r(&asIfUTC, &local);
    // A negative value makes mktime work out whether daylight time applies on that date; the 0
    // left by gmtime_r would claim standard time all year.
    local.tm_isdst = -1;
    return int64_t(mktime(&local));
}

// Joins pairs as "InputSlot:Tray2/MediaType:Plain". PercentEncode escapes ':' and '/' as well as
// the '*' and '+' of the enclosing lists, so a name can't be taken for a separator. An empty paper
// becomes "-", which keeps its field from being blank.
std::string EncodePaper(const Paper& paper)
{
    std::string out;
    for (const auto& [keyword, choice] : paper)
        out.append(out.empty() ? "" : "/").append(PercentEncode(keyword) + ":" + PercentEncode(choice));
    return out.empty() ? "-" : out;
}

// Cuts at the separators first and decodes each half afterwards; decoding first would let an
// escaped '/' or ':' split a name. Both "-" and empty text give an empty paper, and a piece
// without a colon is skipped.
Paper DecodePaper(const std::string& text)
{
    Paper paper;
    size_t at = 0;
    while (at < text.size() && text != "-") {
        size_t end = text.find('/', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(at, end - at);
        const size_t colon = pair.find(':');
        if (colon != std::string::npos)
            paper.emplace_back(PercentDecode(pair.substr(0, colon)), PercentDecode(pair.substr(colon + 1)));
        at = end + 1;
    }
    return paper;
}

// Keeps empty pieces and returns at least one part even for empty text, which is why callers may
// read f[0] without checking the size. "a**b" gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (true) {
        const size_t end = text.find(sep, at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return parts;
        at = end + 1;
    }
}

// The whole text has to be a decimal number: "12" gives 12, while "12x" and "" give the fallback.
int32_t ToInt(const std::string& s, int32_t fallback)
{
    char* end = nullptr;
    const long v = strtol(s.c_str(), &end, 10);
    return end && *end == '\0' && !s.empty() ? int32_t(v) : fallback;
}

// Has no fallback: text that doesn't start with a number gives 0, which as a shift means no
// movement.
double ToDouble(const std::string& s)
{
    return strtod(s.c_str(), nullptr);
}

// Image shifts travel rounded to a thousandth of a point, so 12.34567 arrives as 12.346.
std::string Fixed(double v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

} // namespace

// The dialing prefix and the cover notes don't count by themselves; EncodeStageSecrets writes them
// when at least one of these five is set.
bool StageJob::hasSecrets() const
{
    return !passcode.empty() || !userID.empty() || !accountID.empty() || !faxRecipients.empty() || !faxCard.empty();
}

// Works on bytes, so a character of several UTF-8 bytes becomes several escapes. The unsigned type
// matters: isalnum needs a non-negative value, and the shift below must give an index from 0 to
// 15. '/' is 0x2F, giving kHex[2] and kHex[15], hence "%2F".
std::string PercentEncode(const std::string& text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.')
            out += char(c);
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must lie within the text; an incomplete or malformed escape such as "%4"
        // or "%zz" is copied as it stands. Output isn't scanned again, so "%2541" becomes "%41"
        // and not "A", which the doubly encoded fax recipients depend on.
        if (text[i] == '%' && i + 2 < text.size() + 0 && isxdigit((unsigned char)text[i + 1]) &&
            isxdigit((unsigned char)text[i + 2])) {
            out += char(strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Starts from the defaults of StageJob and fills in what the ticket holds, so anything absent
// keeps its default and is mostly left out by EncodeStageOptions. Insert counts are copied
// unchecked here; DecodeStageJob enforces their limits.
StageJob ReadStageJob(const printing::Ticket& ticket, ppd_file_s* ppd, const ChoiceLookup& choices, int64_t now1970,
                      const printing::Ticket* pageFormat)
{
    StageJob job;
    if (pageFormat) {
        const settings::PageFormat format = settings::ReadPageFormat(*pageFormat);
        // Rounding comes before the clamp: 0.29 * 100 falls just under 29 in binary and would be
        // cut to 28 without lround. A scale of 0.001 rounds to 0 and is raised to 1; 5.0 gives 500
        // and is lowered to 400.
        job.scalePercent = std::clamp(int32_t(std::lround(format.scale * 100)), kMinScalePercent, kMaxScalePercent);
        // EncodeStageOptions doesn't write this flag; DecodeStageJob sets it anew from
        // "orientation-requested".
        job.scaleFromBottomRight = format.orientation == settings::Orientation::ReversePortrait ||
                                   format.orientation == settings::Orientation::ReverseLandscape;
    }
    constexpr int64_t k1904To1970 = 2082844800;
    const settings::JobType type = settings::ReadJobType(ticket, settings::PrinterJobTypes{}, now1970 + k1904To1970);
    job.jobType = type.type;
    // Copies just the fields that belong to the chosen type, so a passcode or fax number left in
    // the ticket from another type doesn't travel with the job.
    switch (type.type) {
    case settings::kJobTypeSecurePrint:
        job.passcode = type.passcode.value_or("");
        break;
    case settings::kJobTypeSavedJob:
        job.savedJobName = type.savedJobName.value_or("");
        job.savedJobFolder = type.savedJobFolder.value_or("");
        job.saveDisposition = type.saveDisposition;
        // An unsecured saved job leaves the passcode empty, even if the ticket still holds one.
        if (type.securedSavedJob)
            job.passcode = type.passcode.value_or("");
        break;
    case settings::kJobTypeDelayedPrint:
        if (type.delayedPrintTime)
            job.delayUntil = FromLocal1904(*type.delayedPrintTime);
        break;
    case settings::kJobTypeFax: {
        const settings::FaxJob fax = settings::ReadFaxJob(ticket);
        for (const auto& r : fax.recipients)
            job.faxRecipients.push_back({r.name, r.number});
        job.faxPrefix = fax.dialingPrefix;
        job.faxCard = fax.creditCard;
        job.faxCover = fax.coverSheet;
        job.faxCoverNotes = fax.coverNotes;
        job.faxResolution = fax.resolution;
        break;
    }
    default:
        break;
    }
    job.photoQuality = settings::ReadPrintQuality(ticket) == settings::kPrintQualityPhoto;
    const settings::AccountingCodes codes = settings::ReadAccountingCodes(ticket);
    if (codes.on) {
        job.userID = codes.userID;
        job.accountID = codes.accountID;
    }

    for (const bool front : {true, false})
        if (const std::optional<settings::SpecialPage> c = settings::ReadCover(ticket, front)) {
            // The number of sides decides the kind of cover: 0 is none, 1 a blank sheet, 2 or more
            // a cover the document prints on.
            if (c->sides == 0)
                continue; // no cover
            Cover cover{c->sides >= 2, PaperOf(c->stock, ppd, choices)};
            (front ? job.frontCover : job.backCover) = cover;
        }
    for (const settings::SpecialPage& p : settings::ReadInserts(ticket))
        job.inserts.push_back({p.first, p.quantity, PaperOf(p.stock, ppd, choices)});
    for (const settings::SpecialPage& p : settings::ReadExceptions(ticket))
        job.exceptions.push_back({p.first, p.last, PaperOf(p.stock, ppd, choices), p.shift.on, p.shift.x1, p.shift.y1,
                                  p.shift.x2, p.shift.y2});
    const settings::Separators separators = settings::ReadSeparators(ticket);
    job.separators = separators.option;
    if (job.separators != 1 && separators.color) {
        const std::string color = choices ? choices("MediaColor", *separators.color) : std::string();
        if (!color.empty() && HasChoice(ppd, "MediaColor", color))
            job.separatorPaper.emplace_back("MediaColor", color);
    }
    if (job.separators != 1 && HasChoice(ppd, "MediaType", "Transparency"))
        job.separatorPaper.emplace_back("MediaType", "Transparency");

    if (const std::optional<settings::WatermarkChoice> w = settings::ReadWatermarkChoice(ticket)) {
        job.watermark = w->name;
        // The record's glyph count is the stage's to know: a code has 256.
        for (const settings::WatermarkFontProgram& f : settings::ReadWatermarkFontPrograms(ticket, 256))
            job.watermarkFonts.push_back({f.name, f.firstGlyph, f.glyphCount});
        job.watermarkLayering = w->layering;
        job.watermarkFirstPageOnly = w->firstPageOnly;
    }
    return job;
}

// Defaults are mostly omitted, since DecodeStageJob begins with a fresh StageJob. In list values
// '+' parts the entries and '*' the fields of an entry, with EncodePaper's '/' and ':' nested
// inside. Names are percent-encoded so they can't contain any of these.
std::vector<std::pair<std::string, std::string>> EncodeStageOptions(const StageJob& job)
{
    std::vector<std::pair<std::string, std::string>> out;
    auto put = [&](const char* name, const std::string& value) {
        out.emplace_back(kPrefix + std::string(name), value);
    };
    if (job.jobType != 1)
        put("job-type", std::to_string(job.jobType));
    if (!job.savedJobName.empty())
        put("saved-name", PercentEncode(job.savedJobName));
    if (!job.savedJobFolder.empty())
        put("saved-folder", PercentEncode(job.savedJobFolder));
    if (job.jobType == 3)
        put("saved-disposition", std::to_string(job.saveDisposition));
    if (job.photoQuality)
        put("quality", "photo");
    if (job.scalePercent != 100)
        put("scale", std::to_string(job.scalePercent));
    if (job.delayUntil)
        put("delay-until", std::to_string(job.delayUntil));
    if (job.jobType == 5) {
        put("fax-cover", job.faxCover ? "1" : "0");
        put("fax-resolution", std::to_string(job.faxResolution));
    }
    if (job.frontCover)
        put("front-cover",
            std::string(job.frontCover->printed ? "printed" : "blank") + "*" + EncodePaper(job.frontCover->paper));
    if (job.backCover)
        put("back-cover",
            std::string(job.backCover->printed ? "printed" : "blank") + "*" + EncodePaper(job.backCover->paper));
    // Two sheets after page 3 without a paper choice read "3*2*-"; a further insert follows after
    // '+'.
    std::string list;
    for (const InsertSheets& s : job.inserts)
        list.append(list.empty() ? "" : "+")
            .append(std::to_string(s.afterPage) + "*" + std::to_string(s.count) + "*" + EncodePaper(s.paper));
    if (!list.empty())
        put("inserts", list);
    list.clear();
    // An entry has three fields, or seven with a shift; the decoder tells the two apart by that
    // count. Pages 2 to 4 moved 9 points across on side 1 give "2*4*-*9.000*0.000*0.000*0.000".
    for (const ExceptionRange& e : job.exceptions)
        list.append(list.empty() ? "" : "+")
            .append(std::to_string(e.first) + "*" + std::to_string(e.last) + "*" + EncodePaper(e.paper))
            .append(e.shift ? std::string("*").append(Fixed(e.x1) + "*" + Fixed(e.y1) + "*" + Fixed(e.x2) + "*" +
                                                      Fixed(e.y2))
                            : std::string());
    if (!list.empty())
        put("exceptions", list);
    if (job.separators != 1)
        put("separators", std::to_string(job.separators) + "*" + EncodePaper(job.separatorPaper));
    if (!job.watermark.empty()) {
        put("watermark", PercentEncode(job.watermark));
        std::string fonts;
        for (const StageJob::FontProgram& f : job.watermarkFonts)
            fonts += (fonts.empty() ? "" : "+") + PercentEncode(f.name) + "*" + std::to_string(f.first) + "*" +
                     std::to_string(f.count);
        if (!fonts.empty())
            put("watermark-fonts", fonts);
        put("watermark-layer", std::to_string(job.watermarkLayering));
        put("watermark-pages", job.watermarkFirstPageOnly ? "first" : "all");
    }
    // Tells the filter that a private part exists without revealing it, so that DecodeStageJob can
    // refuse the job if that part gets lost.
    if (job.hasSecrets())
        put("secrets", "1");
    return out;
}

std::string EncodeStageSecrets(const StageJob& job)
{
    if (!job.hasSecrets())
        return {};
    std::string out;
    // Empty values are left out, and '&' and '=' inside a value are escaped, so the text splits
    // cleanly into "passcode=1234&user=ab".
    auto put = [&](const char* key, const std::string& value) {
        if (!value.empty())
            out += (out.empty() ? "" : "&") + std::string(key) + "=" + PercentEncode(value);
    };
    put("passcode", job.passcode);
    put("user", job.userID);
    put("account", job.accountID);
    put("fax-prefix", job.faxPrefix);
    put("fax-card", job.faxCard);
    put("fax-notes", job.faxCoverNotes);
    // Encoded twice, because put() encodes the joined pair again. Name "A*B" with number "55"
    // becomes "A%2AB*55" and then "A%252AB%2A55"; the decoder undoes the outer layer, splits at
    // '*', and then undoes the inner one.
    for (const FaxRecipient& r : job.faxRecipients)
        put("fax", PercentEncode(r.name) + "*" + PercentEncode(r.number));
    return out;
}

// Resets `job` first, so nothing of its former content survives. Unknown stage options are
// ignored, and a repeated option replaces a single value but adds to a list. On false, `error` is
// set and `job` holds whatever was decoded up to then, so the caller shouldn't print from it.
bool DecodeStageJob(const std::vector<std::pair<std::string, std::string>>& options, const char* secrets, StageJob* job,
                    std::string* error)
{
    *job = StageJob{};
    bool wantSecrets = false;
    const std::string prefix = kPrefix;
    for (const auto& [fullName, value] : options) {
        // The queue's pdftopdf turns the pages of a reversed orientation
        // half a turn (5 reverse landscape, 6 reverse portrait).
        if (fullName == "orientation-requested")
            job->scaleFromBottomRight =
                value == "5" || value == "6" || value == "reverse-landscape" || value == "reverse-portrait";
        if (fullName.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string name = fullName.substr(prefix.size());
        if (name == "job-type")
            job->jobType = ToInt(value, 1);
        else if (name == "saved-name")
            job->savedJobName = PercentDecode(value);
        else if (name == "saved-folder")
            job->savedJobFolder = PercentDecode(value);
        else if (name == "saved-disposition")
            job->saveDisposition = ToInt(value, 1);
        else if (name == "quality")
            job->photoQuality = value == "photo";
        else if (name == "scale") {
            // A percentage outside 1 to 400 falls back to 100 here instead of being clamped as in
            // ReadStageJob: "500" prints unscaled, not at 400.
            const int32_t percent = ToInt(value, 100);
            job->scalePercent = percent >= kMinScalePercent && percent <= kMaxScalePercent ? percent : 100;
        } else if (name == "delay-until")
            job->delayUntil = strtoll(value.c_str(), nullptr, 10);
        else if (name == "fax-cover")
            job->faxCover = value == "1";
        else if (name == "fax-resolution")
            job->faxResolution = ToInt(value, 2);
        else if (name == "front-cover" || name == "back-cover") {
            // Any word other than "printed" means a blank sheet, and a value without '*' leaves
            // the paper empty.
            const std::vector<std::string> f = Split(value, '*');
            Cover c{f[0] == "printed", f.size() > 1 ? DecodePaper(f[1]) : Paper{}};
            (name == "front-cover" ? job->frontCover : job->backCover) = c;
        } else if (name == "inserts") {
            for (const std::string& entry : Split(value, '+')) {
                const std::vector<std::string> f = Split(entry, '*');
                // Entries with too few fields are skipped, which also covers the single empty part
                // Split returns for an empty value. An unreadable position becomes 0, before the
                // first page, and an unreadable count becomes 1.
                if (f.size() >= 3)
                    job->inserts.push_back({ToInt(f[0], 0), ToInt(f[1], 1), DecodePaper(f[2])});
            }
        } else if (name == "exceptions") {
            for (const std::string& entry : Split(value, '+')) {
                const std::vector<std::string> f = Split(entry, '*');
                if (f.size() < 3)
                    continue;
                ExceptionRange e{ToInt(f[0], 1), ToInt(f[1], 1), DecodePaper(f[2])};
                // All four offsets must be there; with three to six fields the range keeps its
                // paper but gets no shift.
                if (f.size() >= 7) {
                    e.shift = true;
                    e.x1 = ToDouble(f[3]);
                    e.y1 = ToDouble(f[4]);
                    e.x2 = ToDouble(f[5]);
                    e.y2 = ToDouble(f[6]);
                }
                job->exceptions.push_back(e);
            }
        } else if (name == "separators") {
            const std::vector<std::string> f = Split(value, '*');
            job->separators = ToInt(f[0], 1);
            if (f.size() > 1)
                job->separatorPaper = DecodePaper(f[1]);
        } else if (name == "watermark")
            job->watermark = PercentDecode(value);
        else if (name == "watermark-fonts") {
            for (const std::string& entry : Split(value, '+')) {
                const std::vector<std::string> f = Split(entry, '*');
                if (f.size() == 3)
                    job->watermarkFonts.push_back({PercentDecode(f[0]), ToInt(f[1], -1), ToInt(f[2], 0)});
            }
        } else if (name == "watermark-layer")
            job->watermarkLayering = ToInt(value, 2);
        else if (name == "watermark-pages")
            job->watermarkFirstPageOnly = value == "first";
        else if (name == "secrets")
            wantSecrets = value == "1";
    }
    if (secrets && *secrets) {
        // Splitting comes before decoding, so an escaped '&' or '=' inside a value stays part of
        // it. Pieces without '=' and unknown keys are passed over.
        for (const std::string& pair : Split(secrets, '&')) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = pair.substr(0, eq), value = PercentDecode(pair.substr(eq + 1));
            if (key == "passcode")
                job->passcode = value;
            else if (key == "user")
                job->userID = value;
            else if (key == "account")
                job->accountID = value;
            else if (key == "fax-prefix")
                job->faxPrefix = value;
            else if (key == "fax-card")
                job->faxCard = value;
            else if (key == "fax-notes")
                job->faxCoverNotes = value;
            else if (key == "fax") {
                // `value` has lost its outer encoding by now, so the '*' found here is the
                // separator; one inside a name is still "%2A" until the decoding below.
                const std::vector<std::string> f = Split(value, '*');
                if (f.size() == 2)
                    job->faxRecipients.push_back({PercentDecode(f[0]), PercentDecode(f[1])});
            }
        }
    }
    // The dialog lets one insert hold at most 99999 sheets; a job asking
    // for more, or for more in all, is refused rather than spooled as
    // gigabytes of blank sheets.
    int64_t sheets = 0;
    // Each count is checked before it is added, so a negative count can't offset a large one. Two
    // inserts of 60000 sheets pass singly but fail together at 120000. The sum is 64 bits wide
    // because some 21,476 full inserts would overflow 32 bits.
    for (const InsertSheets& s : job->inserts) {
        if (s.count < 1 || s.count > kMaxInsertedSheets) {
            *error = "an insert of " + std::to_string(s.count) + " sheets after page " + std::to_string(s.afterPage) +
                     " (from 1 to " + std::to_string(kMaxInsertedSheets) + "); nothing was printed";
            return false;
        }
        sheets += s.count;
    }
    if (sheets > kMaxInsertedSheets) {
        *error = "the job inserts " + std::to_string(sheets) + " sheets, more than " +
                 std::to_string(kMaxInsertedSheets) + "; nothing was printed";
        return false;
    }
    // Looks at what was actually decoded, so a secure job stops here instead of printing without
    // its passcode when the private text is null or empty.
    if (wantSecrets && !job->hasSecrets()) {
        *error = "the job's passcode, accounting codes or fax numbers did not arrive (the queue needs "
                 "auth-info-required=username,password); nothing was printed";
        return false;
    }
    return true;
}

} // namespace stage

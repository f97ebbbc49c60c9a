/*
 * Turns the settings of a print session into IPP attributes, asks the destination which of them it
 * takes, and sends the document with those. PlanJob builds the plan without asking the printer: an
 * attribute carries its text for display, a closure that adds it to a request and, in most cases,
 * one that checks it against the printer's answer. DescribeJob prints a plan.
 * UnsupportedAttributes and SubmitJob both run Prepare, which chooses between CUPS queue and
 * printer, queries it and sorts the attributes; SubmitJob then connects a second time to send the
 * job.
 */
#include "host/ipp_job.h"
#include "host/ppd_choice.h"
#include "host/standard_job_options.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "platform/printing/shared_ppd.h"
#include "platform/system/system_info.h"
#include "settings/print_settings.h"
#include "settings/ticket_keys.h"

namespace host {

namespace {

// The layout of the plug-in's exported keyword map: rows of {keyword, value
// map}, each value map rows of {choice, number}; both end with a null name.
struct ExportedChoiceValue {
    const char* choice;
    int32_t value;
};
struct ExportedKeywordMap {
    const char* keyword;
    const ExportedChoiceValue* valueMap;
};

// A value that is no whole number leaves *out untouched, so callers can preset a default and
// ignore the result: an insert's count preset to 1 stays 1 when "Quantity" is a string. Where
// nothing is preset, the result has to be tested before the number is read.
bool Number(const plist::Value* v, int64_t* out)
{
    const auto* n = plist::As<plist::Number>(v);
    return n && !n->isFloat() && n->getInt64(*out);
}

// Anything but a string reads as empty, so callers treat a value of the wrong type like an absent
// one.
std::string Text(const plist::Value* v)
{
    const auto* s = plist::As<plist::String>(v);
    return s ? s->utf8() : std::string();
}

// Goes into an attribute's shown text, which DescribeJob prints. The real value travels in the
// closure that adds the attribute to the request.
std::string Mask(const std::string& secret)
{
    return secret.empty() ? "" : "(hidden)";
}

// "TopTray" -> "top-tray", "Tray2" -> "tray-2": the PWG form of a PPD choice.
std::string Keyword(const std::string& choice)
{
    std::string out;
    for (size_t i = 0; i < choice.size(); ++i) {
        const unsigned char c = choice[i];
        // A dash goes in where a capital follows a small letter or a digit follows a letter. A run
        // of capitals stays together, and a letter after a digit gets no dash: "MP2Tray" becomes
        // "mp-2tray". The casts matter because the ctype functions are undefined for negative char
        // values, which bytes above 127 can be.
        const bool boundary = i > 0 && ((isupper(c) && islower((unsigned char)choice[i - 1])) ||
                                        (isdigit(c) && isalpha((unsigned char)choice[i - 1])));
        if (boundary)
            out += '-';
        out += char(tolower(c));
    }
    return out;
}

// PPD choices whose IPP name cannot be derived from their spelling. TypeKeyword looks here first
// and falls back to Keyword, so a choice missing from the map still yields a name, such as
// "Glossy" giving "glossy", which is then checked against the printer's list.
const std::map<std::string, std::string> kMediaTypes = {
    {"Standard", "stationery"},
    {"Plain", "stationery"},
    {"Recycled", "stationery-recycled"},
    {"Bond", "stationery-heavyweight"},
    {"Letterhead", "stationery-letterhead"},
    {"PrePrinted", "stationery-preprinted"},
    {"Punched", "stationery-prepunched"},
    {"Labels", "labels"},
    {"Transparency", "transparency"},
    {"CardStock", "cardstock"},
    {"Envelopes", "envelope"},
    {"LightGlossy", "stationery-coated"},
    {"HeavyGlossy", "cardstock-coated"},
    {"TabStock", "tab-stock"},
};

// Needed where the spelling rule gives another word: Keyword would turn "Bypass" into "bypass" and
// "ManualFeed" into "manual-feed". Tray names such as "Tray2" are left to Keyword.
const std::map<std::string, std::string> kSources = {
    {"Auto", "auto"}, {"Bypass", "by-pass-tray"}, {"Manual", "manual"}, {"ManualFeed", "manual"}};

// PWG 5100.1 finishings of the PPD's finishing choices.
const std::map<std::string, std::vector<int>> kFinishings = {
    {"StapleLocation/SinglePortrait", {20}}, // staple-top-left
    {"StapleLocation/DualLandscape", {28}},  // staple-dual-left
    {"StapleLocation/MultipleStaples", {8}}, // saddle-stitch
    {"ODPunch/HolePunch", {5}},              // punch
    {"ODPunch/2HolePunch", {74}},            // punch-dual-left
    {"ODPunch/3HolePunch", {78}},            // punch-triple-left
    {"ODPunch/4HolePunch", {82}},            // punch-quad-left
    {"ODFold/C", {96}},                      // fold-letter
    {"ODFold/Z", {100}},                     // fold-z
    {"ODFold/ZFoldHalfSheet", {94}},         // fold-half-z
    {"ODFold/BiFold", {93}},                 // fold-half
    {"ODFold/BiFoldStaple", {93, 8}},        // fold-half, saddle-stitch
    {"Jog/EndOfSet", {14}},                  // jog-offset
};

// Names for display; requests carry the numbers. A number added to kFinishings needs an entry here
// as well, or PlanJob shows it as "?". 13 has no PPD choice in kFinishings, as PlanJob adds it for
// booklets.
const std::map<int, const char*> kFinishingNames = {
    {3, "none"},
    {5, "punch"},
    {8, "saddle-stitch"},
    {13, "booklet-maker"},
    {14, "jog-offset"},
    {20, "staple-top-left"},
    {28, "staple-dual-left"},
    {74, "punch-dual-left"},
    {78, "punch-triple-left"},
    {82, "punch-quad-left"},
    {93, "fold-half"},
    {94, "fold-half-z"},
    {96, "fold-letter"},
    {100, "fold-z"},
};

// Null stands for "no sides given". An exception range without "SidesImaged" arrives here as 0 and
// so gets no sides member, leaving the job's own setting in force for its pages.
const char* SidesFor(int64_t plex)
{
    switch (plex) {
    case 1:
        return "one-sided";
    case 2:
        return "two-sided-long-edge";
    case 3:
        return "two-sided-short-edge";
    default:
        return nullptr;
    }
}

// Holds a share of the opened PPD for as long as PlanJob works with the raw pointer. The order of
// the members matters: `file` is initialized from `shared` and must be declared after it. `file`
// is null when no PPD could be opened.
struct PPD {
    std::shared_ptr<ppd_file_t> shared;
    ppd_file_t* file = nullptr;
    explicit PPD(const std::string& path) : shared(printing::OpenSharedPPD(path)), file(shared.get()) {}
};

// ---- what the printer's *-supported values take ----

ipp_attribute_t* Supported(ipp_t* printer, const std::string& name)
{
    return ippFindAttribute(printer, (name + "-supported").c_str(), IPP_TAG_ZERO);
}

bool SupportsKeyword(ipp_t* printer, const std::string& name, const std::string& value)
{
    // A printer that does not list the attribute at all counts as not supporting the value. The
    // integer and member checks below treat a missing list the same way.
    ipp_attribute_t* a = Supported(printer, name);
    return a && ippContainsString(a, value.c_str());
}

// Integers, enums and ranges alike.
bool SupportsInteger(ipp_t* printer, const std::string& name, int value)
{
    ipp_attribute_t* a = Supported(printer, name);
    return a && ippContainsInteger(a, value);
}

// Every member the collection `name` carries is one the printer lists.
bool SupportsMembers(ipp_t* printer, const std::string& name, const std::vector<std::string>& members)
{
    ipp_attribute_t* a = Supported(printer, name);
    if (!a)
        return false;
    for (const std::string& m : members)
        if (!ippContainsString(a, m.c_str()))
            return false;
    return true;
}

// Empty when there is no size or libcups does not know the PPD name, so callers can test the
// result instead of a pointer.
std::string SizeName(const std::string& ppdSize)
{
    pwg_media_t* pwg = ppdSize.empty() ? nullptr : pwgMediaForPPD(ppdSize.c_str());
    return pwg ? pwg->pwg : std::string();
}

// Checks a size against the pairs in media-size-supported. Both dimensions have to match within
// one entry: a printer listing 21000x29700 and 14800x21000 does not take 21000x21000, although
// both numbers occur. The dimensions are not swapped, so 29700x21000 fails too. A printer without
// the list supports no size here.
bool SupportsSize(ipp_t* printer, int width, int length)
{
    ipp_attribute_t* sizes = Supported(printer, "media-size");
    for (int i = 0; sizes && i < ippGetCount(sizes); ++i) {
        ipp_t* size = ippGetCollection(sizes, i);
        ipp_attribute_t* x = size ? ippFindAttribute(size, "x-dimension", IPP_TAG_ZERO) : nullptr;
        ipp_attribute_t* y = size ? ippFindAttribute(size, "y-dimension", IPP_TAG_ZERO) : nullptr;
        // A dimension may be a single integer or a range, as printers list custom sizes;
        // ippContainsInteger covers both.
        if (x && y && ippContainsInteger(x, width) && ippContainsInteger(y, length))
            return true;
    }
    return false;
}

// media-col of a paper given by PPD choices (empty ones are left out);
// custom sizes in hundredths of millimetres.
struct Media {
    // `size` is a PPD choice such as "A4" and is resolved through pwgMediaForPPD wherever it is
    // used. The other three already hold IPP keywords, so PPD choices have to go through
    // TypeKeyword, ColorKeyword or SourceKeyword before they are stored.
    std::string size, type, color, source;
    // The dimensions of a custom paper. They give way to the dimensions of `size` when libcups
    // knows that name.
    int64_t widthHmm = 0, lengthHmm = 0;
    // The width alone tells whether there is a custom size. An empty Media makes callers leave out
    // the whole media-col instead of sending an empty collection.
    bool empty() const { return size.empty() && type.empty() && color.empty() && source.empty() && !widthHmm; }
};

// Builds the collection and hangs it into a request or into another collection. With size "A4"
// libcups gives 21000 by 29700 and the name iso_a4_210x297mm, and both go in. A custom paper gets
// its dimensions and no name. Collections are reference counted: ippAddCollection takes its own
// reference, so each ippDelete here drops just the local one. A member added here belongs in
// MediaMembers as well, or the printer is not asked about it.
void AddMediaCol(ipp_t* into, ipp_tag_t group, const char* name, const Media& m)
{
    ipp_t* col = ippNew();
    int width = int(m.widthHmm), length = int(m.lengthHmm);
    std::string sizeName;
    if (!m.size.empty()) {
        if (pwg_media_t* pwg = pwgMediaForPPD(m.size.c_str())) {
            width = pwg->width;
            length = pwg->length;
            sizeName = pwg->pwg;
        }
    }
    // Without two positive dimensions the member is left out, so a paper given by type or colour
    // alone keeps the printer's choice of size.
    if (width > 0 && length > 0) {
        ipp_t* size = ippNew();
        ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", width);
        ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", length);
        ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
        ippDelete(size);
    }
    if (!sizeName.empty())
        ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-size-name", nullptr, sizeName.c_str());
    if (!m.type.empty())
        ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-type", nullptr, m.type.c_str());
    if (!m.color.empty())
        ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-color", nullptr, m.color.c_str());
    if (!m.source.empty())
        ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-source", nullptr, m.source.c_str());
    ippAddCollection(into, group, name, col);
    ippDelete(col);
}

// The display text of what AddMediaCol sends: size "A4" and type "stationery" give
// "{media-size-name=iso_a4_210x297mm media-type=stationery}". A size that libcups cannot resolve
// appears under its PPD name, and custom dimensions are shown when no size name is set.
std::string DescribeMedia(const Media& m)
{
    std::string s = "{";
    auto put = [&](const char* k, const std::string& v) {
        if (v.empty())
            return;
        // The opening brace is the first character, so a length above 1 means that a member is
        // already there and a space is due.
        if (s.size() > 1)
            s += ' ';
        s += std::string(k) + "=" + v;
    };
    put("media-size-name",
        m.size.empty() ? "" : (pwgMediaForPPD(m.size.c_str()) ? pwgMediaForPPD(m.size.c_str())->pwg : m.size));
    if (m.widthHmm && m.size.empty())
        put("media-size", std::to_string(m.widthHmm) + "x" + std::to_string(m.lengthHmm));
    put("media-type", m.type);
    put("media-color", m.color);
    put("media-source", m.source);
    return s + "}";
}

// Lists the members AddMediaCol would write for the same paper, under the same conditions, for
// comparison with media-col-supported. The two functions have to change together.
std::vector<std::string> MediaMembers(const Media& m)
{
    std::vector<std::string> members;
    const std::string name = SizeName(m.size);
    if (!name.empty() || (m.widthHmm > 0 && m.lengthHmm > 0))
        members.push_back("media-size");
    if (!name.empty())
        members.push_back("media-size-name");
    for (const auto& [member, value] :
         {std::pair{"media-type", &m.type}, std::pair{"media-color", &m.color}, std::pair{"media-source", &m.source}})
        if (!value->empty())
            members.push_back(member);
    return members;
}

// The paper's size, type, colour and source are each one the printer lists.
bool SupportsMedia(ipp_t* printer, const Media& m)
{
    // The member names are checked before their values: a printer may know a paper type and still
    // not accept media-type inside media-col.
    if (!SupportsMembers(printer, "media-col", MediaMembers(m)))
        return false;
    if (pwg_media_t* pwg = m.size.empty() ? nullptr : pwgMediaForPPD(m.size.c_str())) {
        // Either the size's name in media-supported or its dimensions in media-size-supported is
        // enough. A size that libcups does not know skips this test and falls to the custom
        // dimensions, if there are any.
        if (!SupportsKeyword(printer, "media", pwg->pwg) && !SupportsSize(printer, pwg->width, pwg->length))
            return false;
    } else if (m.widthHmm > 0 && !SupportsSize(printer, int(m.widthHmm), int(m.lengthHmm))) {
        return false;
    }
    for (const auto& [name, value] :
         {std::pair{"media-type", &m.type}, std::pair{"media-color", &m.color}, std::pair{"media-source", &m.source}})
        if (!value->empty() && !SupportsKeyword(printer, name, *value))
            return false;
    return true;
}

std::string TypeKeyword(const std::string& choice)
{
    auto it = kMediaTypes.find(choice);
    return it != kMediaTypes.end() ? it->second : Keyword(choice);
}

// Empty means that no media-color is sent. "PrinterDefaultColor" and "Other" name no particular
// colour, and passing them to Keyword would make up values such as "printer-default-color". Other
// choices are spelled out, "DarkBlue" giving "dark-blue".
std::string ColorKeyword(const std::string& choice)
{
    if (choice.empty() || choice == "PrinterDefaultColor" || choice == "Other")
        return {};
    return choice == "Clear" ? "no-color" : Keyword(choice);
}

std::string SourceKeyword(const std::string& choice)
{
    if (choice.empty())
        return {};
    auto it = kSources.find(choice);
    return it != kSources.end() ? it->second : Keyword(choice);
}

// The paper of a stock dictionary: its numbers are ticket values of the PPD
// keywords, turned back into choices through the plug-in's keyword map.
Media MediaOfStock(const plist::Dictionary* stock, const KeywordValues& values)
{
    // Starts empty and is filled member by member, so a missing dictionary, a missing number or a
    // number the keyword map does not hold just leaves that member out.
    Media m;
    if (!stock)
        return m;
    int64_t n;
    if (Number(stock->get("Size"), &n)) {
        // This number has no choice to look up: the dimensions stand in the dictionary itself.
        // Other numbers are turned into a "PageSize" choice, and one without a match leaves the
        // size empty.
        if (n == 75) {
            Number(stock->get("Width"), &m.widthHmm);
            Number(stock->get("Length"), &m.lengthHmm);
        } else {
            m.size = values.choiceFor("PageSize", n);
        }
    }
    // INT32_MIN is taken as "not set" here and for colour and source below. `n` has no initial
    // value, so the test of Number has to come first in each of these conditions.
    if (Number(stock->get("Type"), &n) && n != INT32_MIN) {
        const std::string choice = values.choiceFor("MediaType", n);
        // "SystemDefault" is dropped because Keyword would turn it into "system-default" and that
        // would then count as a paper type the job asks for.
        if (!choice.empty() && choice != "SystemDefault")
            m.type = TypeKeyword(choice);
    }
    if (Number(stock->get("Color"), &n) && n != INT32_MIN)
        m.color = ColorKeyword(values.choiceFor("MediaColor", n));
    if (Number(stock->get("Source"), &n) && n != INT32_MIN)
        m.source = SourceKeyword(values.choiceFor("InputSlot", n));
    return m;
}

// Local seconds since 1904 (the ticket's delayed print time) as a time_t.
time_t FromLocal1904(int64_t seconds)
{
    // The ticket counts wall-clock seconds, not an instant. Subtracting the offset and splitting
    // with gmtime_r recovers the clock reading without any zone shift; mktime then reads it as
    // local time. For example, 2082848400 leaves 3600, which is 01:00 on 1 January 1970, and in a
    // zone one hour ahead of UTC the result is 0.
    constexpr int64_t k1904To1970 = 2082844800;
    const time_t asIfUTC = time_t(seconds - k1904To1970);
    struct tm local {};
    gmtime_r(&asIfUTC, &local);
    // Lets mktime work out whether daylight saving time applies. gmtime_r sets the field to 0,
    // which would put a summer time off by an hour.
    local.tm_isdst = -1;
    return mktime(&local);
}

// Keeps what can be dialled and drops spaces, brackets and dashes: "+49 (0) 30-12" becomes
// "+4903012". A plus sign counts as long as nothing has been kept before it. A text without such
// characters gives an empty string, which the caller skips.
std::string DigitsOfFaxNumber(const std::string& number)
{
    std::string out;
    for (char c : number)
        if (isdigit((unsigned char)c) || (c == '+' && out.empty()) || c == '*' || c == '#' || c == ',')
            out += c;
    return out;
}

// For attributes with one keyword value that is both sent and checked under the same name. Both
// closures hold their own copies of name and value, because they run long after the caller's
// strings are gone.
void AddKeyword(JobPlan* plan, const char* name, const std::string& value)
{
    JobAttribute a{name, value, false, false, [name = std::string(name), value](ipp_t* r) {
                       ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, name.c_str(), nullptr, value.c_str());
                   }};
    a.supported = [name = std::string(name), value](ipp_t* printer) { return SupportsKeyword(printer, name, value); };
    plan->attributes.push_back(std::move(a));
}

} // namespace

// Flattens the nested table into one list in table order. A null table gives an empty list, and a
// keyword without a value map adds nothing; choiceFor then finds no match and the paper members
// concerned stay out of the job.
KeywordValues::KeywordValues(const void* table)
{
    for (auto* row = static_cast<const ExportedKeywordMap*>(table); row && row->keyword; ++row)
        for (const ExportedChoiceValue* pair = row->valueMap; pair && pair->choice; ++pair)
            pairs_.push_back({row->keyword, pair->choice, pair->value});
}

// Where two choices of a keyword share a number, the one earlier in the table wins. Empty when the
// number is unknown.
std::string KeywordValues::choiceFor(const std::string& keyword, int64_t value) const
{
    for (const Pair& p : pairs_)
        if (p.keyword == keyword && p.value == value)
            return p.choice;
    return {};
}

// Decides the route of the job in Prepare. A collection that the PPD options also express does not
// count, so a job whose only collection is media-col can still go through the CUPS queue.
bool JobPlan::hasCollections() const
{
    for (const JobAttribute& a : attributes)
        if (a.collection && !a.inPPD)
            return true;
    return false;
}

namespace {

// The covers: which sides are printed, and their paper.
void PlanCovers(JobPlan& plan, const printing::Ticket& settings, const KeywordValues& values)
{
    [[maybe_unused]] auto item = [&](const char* key) { return settings.getItem(key); };
    // Covers: which sides are printed, and their paper.
    for (const auto& [cover, name] : {std::pair{settings::ReadFrontCover(settings), "cover-front"},
                                      std::pair{settings::ReadBackCover(settings), "cover-back"}}) {
        // A cover that the settings do not hold adds no attribute, so each cover stands on its
        // own.
        if (!cover)
            continue;
        // Preset to 1, so a cover without "SidesImaged" is an unprinted sheet.
        int64_t sides = 1;
        Number(cover->get("SidesImaged"), &sides);
        static const char* const kCoverTypes[] = {"no-cover", "print-none", "print-front", "print-back", "print-both"};
        // The number indexes the list directly: 2 gives "print-front" and 4 gives "print-both".
        // Numbers outside 1 to 4 fall back to "print-none", which also keeps the index inside the
        // array.
        const std::string coverType = sides >= 1 && sides <= 4 ? kCoverTypes[sides] : "print-none";
        const Media media = MediaOfStock(plist::As<plist::Dictionary>(cover->get("Stock")), values);
        JobAttribute a{name,
                       "{cover-type=" + coverType + (media.empty() ? "" : " media-col=" + DescribeMedia(media)) + "}",
                       true, false, [name = std::string(name), coverType, media](ipp_t* r) {
                           ipp_t* col = ippNew();
                           ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "cover-type", nullptr, coverType.c_str());
                           if (!media.empty())
                               AddMediaCol(col, IPP_TAG_ZERO, "media-col", media);
                           ippAddCollection(r, IPP_TAG_JOB, name.c_str(), col);
                           ippDelete(col);
                       }};
        // The printer has to list the members this cover uses in cover-front-supported or
        // cover-back-supported. The paper is then checked against the printer's general media
        // lists.
        a.supported = [name = std::string(name), media](ipp_t* printer) {
            std::vector<std::string> members = {"cover-type"};
            if (!media.empty())
                members.push_back("media-col");
            return SupportsMembers(printer, name, members) && (media.empty() || SupportsMedia(printer, media));
        };
        plan.attributes.push_back(std::move(a));
    }
}

// Inserted sheets after their pages, and the exception ranges' own paper
// and two-sided printing.
void PlanInsertsAndExceptions(JobPlan& plan, const printing::Ticket& settings, const KeywordValues& values)
{
    [[maybe_unused]] auto item = [&](const char* key) { return settings.getItem(key); };
    // Inserts: sheets after a page (0: before the first).
    struct InsertSheet {
        int after, count;
        Media media;
    };
    std::vector<InsertSheet> inserts;
    if (const auto* list = plist::As<plist::Array>(item(kSpecialPagesInsertListKey)))
        for (const auto& v : list->items())
            if (const auto* d = plist::As<plist::Dictionary>(v.get())) {
                // The presets are the values for missing entries: one sheet, before the first
                // page.
                int64_t after = 0, count = 1;
                Number(d->get("StartPage"), &after);
                Number(d->get("Quantity"), &count);
                inserts.push_back(
                    {int(after), int(count), MediaOfStock(plist::As<plist::Dictionary>(d->get("Stock")), values)});
            }
    if (!inserts.empty()) {
        std::string shown;
        for (const InsertSheet& s : inserts)
            shown += std::string(shown.empty() ? "" : ",") + "{insert-after-page-number=" + std::to_string(s.after) +
                     " insert-count=" + std::to_string(s.count) +
                     (s.media.empty() ? "" : " media-col=" + DescribeMedia(s.media)) + "}";
        JobAttribute a{"insert-sheet", shown, true, false, [inserts](ipp_t* r) {
                           // IPP holds several values in one attribute, so the first collection
                           // creates it and the others are set at their index. ippSetCollection
                           // may move the attribute while it grows, which is why it takes the
                           // address of `attr`. The request keeps its own reference to each
                           // collection, so the local one is dropped in every round.
                           ipp_attribute_t* attr = nullptr;
                           for (size_t i = 0; i < inserts.size(); ++i) {
                               ipp_t* col = ippNew();
                               ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "insert-after-page-number",
                                             inserts[i].after);
                               ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "insert-count", inserts[i].count);
                               if (!inserts[i].media.empty())
                                   AddMediaCol(col, IPP_TAG_ZERO, "media-col", inserts[i].media);
                               if (!attr)
                                   attr = ippAddCollection(r, IPP_TAG_JOB, "insert-sheet", col);
                               else
                                   ippSetCollection(r, &attr, int(i), col);
                               ippDelete(col);
                           }
                       }};
        // The sheets share one attribute, so a single sheet that the printer cannot take leaves
        // out the whole list, not just that sheet.
        a.supported = [inserts](ipp_t* printer) {
            for (const InsertSheet& s : inserts) {
                std::vector<std::string> members = {"insert-after-page-number", "insert-count"};
                if (!s.media.empty())
                    members.push_back("media-col");
                if (!SupportsMembers(printer, "insert-sheet", members) ||
                    (!s.media.empty() && !SupportsMedia(printer, s.media)))
                    return false;
            }
            return true;
        };
        plan.attributes.push_back(std::move(a));
    }

    // Exception page ranges: their own paper and two-sided printing.
    struct Override {
        int first, last;
        Media media;
        // Points to one of the string literals of SidesFor, or is null when the range does not set
        // sides. Literals last as long as the program, so the copies in the closures may keep the
        // pointer.
        const char* sides;
    };
    std::vector<Override> overrides;
    if (const auto* list = plist::As<plist::Array>(item(kSpecialPagesExceptionListKey)))
        for (const auto& v : list->items())
            if (const auto* d = plist::As<plist::Dictionary>(v.get())) {
                int64_t first = 0, last = 0, plex = 0;
                Number(d->get("StartPage"), &first);
                Number(d->get("EndPage"), &last);
                Number(d->get("SidesImaged"), &plex);
                // Pages count from 1. A missing "StartPage" stays 0 and drops the range, as does
                // an end before the start, such as 5 to 3. If no range is left, no attribute is
                // made.
                if (first < 1 || last < first)
                    continue;
                overrides.push_back({int(first), int(last),
                                     MediaOfStock(plist::As<plist::Dictionary>(d->get("Stock")), values),
                                     SidesFor(plex)});
            }
    if (!overrides.empty()) {
        std::string shown;
        for (const Override& o : overrides)
            shown += std::string(shown.empty() ? "" : ",") + "{pages=" + std::to_string(o.first) + "-" +
                     std::to_string(o.last) + (o.media.empty() ? "" : " media-col=" + DescribeMedia(o.media)) +
                     (o.sides ? std::string(" sides=") + o.sides : "") + "}";
        // Builds one attribute with several values in the same way as insert-sheet above. A member
        // that the exception does not set is left out, so a range that changes nothing but the
        // paper carries "pages" and "media-col".
        JobAttribute a{"overrides", shown, true, false, [overrides](ipp_t* r) {
                           ipp_attribute_t* attr = nullptr;
                           for (size_t i = 0; i < overrides.size(); ++i) {
                               ipp_t* col = ippNew();
                               ippAddRange(col, IPP_TAG_ZERO, "pages", overrides[i].first, overrides[i].last);
                               if (!overrides[i].media.empty())
                                   AddMediaCol(col, IPP_TAG_ZERO, "media-col", overrides[i].media);
                               if (overrides[i].sides)
                                   ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "sides", nullptr,
                                                overrides[i].sides);
                               if (!attr)
                                   attr = ippAddCollection(r, IPP_TAG_JOB, "overrides", col);
                               else
                                   ippSetCollection(r, &attr, int(i), col);
                               ippDelete(col);
                           }
                       }};
        // As with inserts, one range that the printer cannot take leaves out the whole attribute.
        // The value of `sides` is checked against the printer's general sides-supported list.
        a.supported = [overrides](ipp_t* printer) {
            for (const Override& o : overrides) {
                std::vector<std::string> members = {"pages"};
                if (!o.media.empty())
                    members.push_back("media-col");
                if (o.sides)
                    members.push_back("sides");
                if (!SupportsMembers(printer, "overrides", members) ||
                    (!o.media.empty() && !SupportsMedia(printer, o.media)) ||
                    (o.sides && !SupportsKeyword(printer, "sides", o.sides)))
                    return false;
            }
            return true;
        };
        plan.attributes.push_back(std::move(a));
    }
}

// Transparency separators, and a fax job's recipients.
void PlanSeparatorsAndFax(JobPlan& plan, const printing::Ticket& settings, const KeywordValues& values, int64_t jobType)
{
    [[maybe_unused]] auto item = [&](const char* key) { return settings.getItem(key); };
    int64_t n = 0;
    // Transparency separators (2 blank, 3 printed): slip sheets of a colour.
    if (Number(item(kSeparatorOptionKey), &n) && (n == 2 || n == 3)) {
        // Carries a colour at most; an unset or unknown colour leaves it empty and the separators
        // go without a media-col.
        Media media;
        int64_t color;
        if (Number(item(kSeparatorColorKey), &color))
            media.color = ColorKeyword(values.choiceFor("MediaColor", color));
        JobAttribute a{
            "separator-sheets",
            "{separator-sheets-type=slip-sheets" + (media.empty() ? "" : " media-col=" + DescribeMedia(media)) + "}",
            true, false, [media](ipp_t* r) {
                ipp_t* col = ippNew();
                ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "separator-sheets-type", nullptr, "slip-sheets");
                if (!media.empty())
                    AddMediaCol(col, IPP_TAG_ZERO, "media-col", media);
                ippAddCollection(r, IPP_TAG_JOB, "separator-sheets", col);
                ippDelete(col);
            }};
        a.supported = [media](ipp_t* printer) {
            std::vector<std::string> members = {"separator-sheets-type"};
            if (!media.empty())
                members.push_back("media-col");
            // A printer that does not list its separator types is given the benefit of the doubt,
            // unlike in SupportsKeyword, where a missing list means no. When the list is there, it
            // has to contain "slip-sheets".
            ipp_attribute_t* types = Supported(printer, "separator-sheets-type");
            return SupportsMembers(printer, "separator-sheets", members) &&
                   (!types || ippContainsString(types, "slip-sheets")) &&
                   (media.empty() || SupportsMedia(printer, media));
        };
        plan.attributes.push_back(std::move(a));
    }

    // LAN fax recipients: tel: URIs. Numbers are the printer's to dial; the
    // text shown masks them.
    std::vector<std::string> numbers;
    // The recipient list is read for job type 5 alone, so a list left in the settings of another
    // kind of job does not turn that job into a fax.
    const auto* recipients = jobType == 5 ? plist::As<plist::Array>(item(kFaxRecipientListKey)) : nullptr;
    if (const auto* list = recipients)
        for (const auto& v : list->items())
            if (const auto* d = plist::As<plist::Dictionary>(v.get())) {
                const std::string digits = DigitsOfFaxNumber(Text(d->get("FaxNumber")));
                if (!digits.empty())
                    numbers.push_back(digits);
            }
    if (!numbers.empty()) {
        // The presence of this attribute is what IsFaxJob looks for, and it moves the job to the
        // FaxOut service. The text shown holds a count in place of the numbers, since DescribeJob
        // prints it.
        JobAttribute a{"destination-uris", std::to_string(numbers.size()) + " recipient(s), numbers hidden", true,
                       false, [numbers](ipp_t* r) {
                           ipp_attribute_t* attr = nullptr;
                           for (size_t i = 0; i < numbers.size(); ++i) {
                               ipp_t* col = ippNew();
                               const std::string uri = "tel:" + numbers[i];
                               ippAddString(col, IPP_TAG_ZERO, IPP_TAG_URI, "destination-uri", nullptr, uri.c_str());
                               if (!attr)
                                   attr = ippAddCollection(r, IPP_TAG_JOB, "destination-uris", col);
                               else
                                   ippSetCollection(r, &attr, int(i), col);
                               ippDelete(col);
                           }
                       }};
        a.supported = [](ipp_t* printer) {
            return SupportsMembers(printer, "destination-uris", {"destination-uri"}) &&
                   SupportsKeyword(printer, "destination-uri-schemes", "tel");
        };
        plan.attributes.push_back(std::move(a));
    }
}

} // namespace

// Works from the tickets and the PPD alone; the printer is asked later, in Prepare. The PPD
// choices are filtered first because output bin, paper and finishing below read them from
// `choices`. Attributes are added in the order in which DescribeJob lists them and SubmitJob adds
// them within each group.
JobPlan PlanJob(const printing::PrintSession& session, const std::string& ppdPath, const KeywordValues& values)
{
    JobPlan plan;
    const printing::Ticket* settings = session.ticket(printing::kPrintSettingsTicketName);
    // Without print settings the plan stays empty, and a job sent with it carries no options of
    // its own.
    if (!settings)
        return plan;
    const PPD ppd(ppdPath);
    std::map<std::string, std::string> choices;
    if (const plist::Dictionary* dict = settings->ppdDictionary())
        for (const auto& [keyword, choice] : dict->items()) {
            const std::string c = Text(choice.get());
            if (c.empty())
                continue;
            // Only what the printer's PPD offers becomes a job option: its
            // choices, and custom values within its limits.
            std::string why;
            const ChoiceCheck check = CheckPPDChoice(ppd.file, keyword, c, &why);
            // An accepted choice goes to two places: `ppdOptions`, which SubmitJob sends through a
            // CUPS queue, and `choices`, from which the IPP attributes are derived. A refused one
            // reaches neither, so it cannot come back as an attribute.
            if (check == ChoiceCheck::Valid) {
                choices[keyword] = c;
                plan.ppdOptions.emplace_back(keyword, c);
            } else if (check == ChoiceCheck::Refused) {
                plan.leftOut.push_back(keyword + "=" + c + " " + why);
            } else if (plan.refusal.empty()) {
                // The first such choice sets the refusal and later ones do not replace it. The
                // keyword is quoted if it is itself a proper PPD name and shown as "?" otherwise,
                // so odd characters from a ticket do not end up in the message.
                plan.refusal = "the tickets hold a PPD choice that is no PPD name (keyword \"" +
                               (IsPPDName(keyword) ? keyword : std::string("?")) + "\")";
            }
        }
    auto item = [&](const char* key) { return settings->getItem(key); };
    // Empty when the keyword has no accepted choice, which the code below treats as "nothing
    // chosen".
    auto choice = [&](const char* keyword) {
        auto it = choices.find(keyword);
        return it == choices.end() ? std::string() : it->second;
    };

    // Two-sided printing, as the job's settings hold it.
    if (const std::optional<settings::TwoSided> sides = settings::ReadTwoSided(*settings, ppd.file)) {
        switch (*sides) {
        case settings::TwoSided::OneSided:
            AddKeyword(&plan, "sides", "one-sided");
            break;
        case settings::TwoSided::LongEdge:
            AddKeyword(&plan, "sides", "two-sided-long-edge");
            break;
        case settings::TwoSided::ShortEdge:
            AddKeyword(&plan, "sides", "two-sided-short-edge");
            break;
        }
    }

    // Print quality: 200 photo, 201 standard.
    int64_t n;
    // Other numbers, or none, leave print-quality out and the printer's default in force.
    if (Number(item(kPrintQualityKey), &n) && (n == 200 || n == 201)) {
        const int quality = n == 200 ? IPP_QUALITY_HIGH : IPP_QUALITY_NORMAL;
        JobAttribute a{"print-quality", n == 200 ? "high" : "normal", false, false,
                       [quality](ipp_t* r) { ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_ENUM, "print-quality", quality); }};
        a.supported = [quality](ipp_t* printer) { return SupportsInteger(printer, "print-quality", quality); };
        plan.attributes.push_back(std::move(a));
    }

    // Output destination.
    const std::string bin = choice("OutputBin");
    // "Auto" leaves the bin to the printer. Passed on, it would become the keyword "auto" and be
    // checked as if it were a bin.
    if (!bin.empty() && bin != "Auto")
        AddKeyword(&plan, "output-bin", Keyword(bin));

    // The job's paper.
    Media job;
    if (const plist::Dictionary* stock = settings::ReadJobPaper(*settings))
        job = MediaOfStock(stock, values);
    // Gives the job a size when its paper names neither a size nor custom dimensions. The step
    // below may still replace it.
    if (job.size.empty() && !choice("PageSize").empty() && !job.widthHmm)
        job.size = choice("PageSize");
    // The size is the one chosen for the job (the page setup's paper, as the
    // "PageSize" choice or the paper's name); the job paper's own "Size" only
    // counts as a booklet's new size, or when nothing else names one.
    const bool newSize = settings::ReadBookletLayout(*settings) && settings::ReadBookletOptions(*settings).newSize;
    // The accepted "PageSize" choice comes first; the paper name of the page format is the second
    // source when there is none.
    std::string chosenSize = choice("PageSize");
    if (chosenSize.empty())
        if (const printing::Ticket* paper = session.pageFormat().subTicket(printing::kPaperInfoTicketName))
            chosenSize = Text(paper->getItem(kPMPaperNameKey));
    // The chosen size wins if the PPD offers it or libcups knows the name. A name neither of them
    // knows is ignored, and the size found so far stays. The first test needs an open PPD, so
    // without one the decision rests with libcups.
    if (!newSize &&
        (!chosenSize.empty() && ((ppd.file && ppdFindChoice(ppdFindOption(ppd.file, "PageSize"), chosenSize.c_str())) ||
                                 pwgMediaForPPD(chosenSize.c_str())))) {
        job.size = chosenSize;
        // Drops custom dimensions of the job paper. AddMediaCol falls back to them for a name
        // libcups cannot resolve, and they would then describe another paper. A stock of 10000 by
        // 20000 with "A4" chosen thus ends as plain A4.
        job.widthHmm = job.lengthHmm = 0;
    }
    // From here on the PPD choices just fill gaps: a type, colour or source that came with the job
    // paper is kept.
    if (job.type.empty() && !choice("MediaType").empty() && choice("MediaType") != "SystemDefault")
        job.type = TypeKeyword(choice("MediaType"));
    if (job.color.empty())
        job.color = ColorKeyword(choice("MediaColor"));
    // "Auto" is turned into an empty choice, so no media-source is sent. An "Auto" that came from
    // the job paper's own dictionary has already become the keyword "auto" and stays.
    if (job.source.empty())
        job.source = SourceKeyword(choice("InputSlot") == "Auto" ? "" : choice("InputSlot"));
    if (!job.empty()) {
        // Flagged both as a collection and as covered by the PPD options. Through a CUPS queue
        // Prepare leaves it out and the options carry the paper; sent to the printer directly, it
        // goes as a collection.
        JobAttribute a{"media-col", DescribeMedia(job), true, true,
                       [job](ipp_t* r) { AddMediaCol(r, IPP_TAG_JOB, "media-col", job); }};
        a.supported = [job](ipp_t* printer) { return SupportsMedia(printer, job); };
        plan.attributes.push_back(std::move(a));
    }

    // Finishing: staples, punch, fold, offset, booklet.
    std::vector<int> finishings;
    for (const char* keyword : {"StapleLocation", "ODPunch", "ODFold", "Jog"}) {
        // The lookup key joins keyword and choice, such as "ODFold/BiFold"; a keyword without a
        // choice gives "ODFold/", which is not in the map. Numbers are taken once:
        // "MultipleStaples" adds 8, and "BiFoldStaple" after it adds 93 and skips its own 8,
        // leaving 8 and 93.
        auto it = kFinishings.find(std::string(keyword) + "/" + choice(keyword));
        if (it != kFinishings.end())
            for (int f : it->second)
                if (std::find(finishings.begin(), finishings.end(), f) == finishings.end())
                    finishings.push_back(f);
    }
    // Added after the loop without a search for duplicates, as no entry of kFinishings holds 13.
    if (settings::ReadBookletLayout(*settings))
        finishings.push_back(13);
    if (!finishings.empty()) {
        std::string shown;
        for (int f : finishings)
            shown += (shown.empty() ? "" : ",") + std::string(kFinishingNames.count(f) ? kFinishingNames.at(f) : "?");
        JobAttribute a{"finishings", shown, false, false, [finishings](ipp_t* r) {
                           ippAddIntegers(r, IPP_TAG_JOB, IPP_TAG_ENUM, "finishings", int(finishings.size()),
                                          finishings.data());
                       }};
        // The numbers form one attribute, so the printer has to support each of them or the whole
        // attribute is left out.
        a.supported = [finishings](ipp_t* printer) {
            return std::all_of(finishings.begin(), finishings.end(),
                               [printer](int f) { return SupportsInteger(printer, "finishings", f); });
        };
        plan.attributes.push_back(std::move(a));
    }

    // Job type: secure print and secured saved jobs carry the passcode,
    // delayed print a hold time, fax jobs their recipients.
    // The stored job type as the dialog checked it: a passcode that is not
    // 4 to 10 digits and a delayed time already past count as absent.
    const settings::JobType stored =
        settings::ReadJobType(*settings, settings::PrinterJobTypes{}, systeminfo::LocalSecondsSince1904());
    const int64_t jobType = stored.type;
    // A passcode kept with another job type is not sent.
    if (stored.passcode && (jobType == settings::kJobTypeSecurePrint || jobType == settings::kJobTypeSavedJob)) {
        const std::string passcode = *stored.passcode;
        // Operation attributes: a printer keeps them out of the job's
        // attributes, which anyone may ask for.
        JobAttribute a{"job-password", Mask(passcode), false, false, [passcode](ipp_t* r) {
                           ippAddOctetString(r, IPP_TAG_OPERATION, "job-password", passcode.data(),
                                             int(passcode.size()));
                       }};
        // The supported value is the longest passcode the printer takes.
        a.supported = [length = int(passcode.size())](ipp_t* printer) {
            // Without an integer maximum the length cannot be judged, and the attribute counts as
            // unsupported. A maximum of 8 takes passcodes of up to 8 bytes.
            ipp_attribute_t* most = Supported(printer, "job-password");
            return most && ippGetValueTag(most) == IPP_TAG_INTEGER && length <= ippGetInteger(most, 0);
        };
        // Makes SubmitJob add the attribute in its first pass, before the job attributes.
        a.operation = true;
        plan.attributes.push_back(std::move(a));
        // Tells the printer that the bytes of job-password are the passcode itself, which is how
        // the closure above adds them. It is checked and listed as an attribute of its own.
        JobAttribute encryption{"job-password-encryption", "none", false, false, [](ipp_t* r) {
                                    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "job-password-encryption",
                                                 nullptr, "none");
                                }};
        encryption.supported = [](ipp_t* printer) {
            return SupportsKeyword(printer, "job-password-encryption", "none");
        };
        encryption.operation = true;
        plan.attributes.push_back(std::move(encryption));
    }
    if (jobType == settings::kJobTypeDelayedPrint && stored.delayedPrintTime) {
        const time_t when = FromLocal1904(*stored.delayedPrintTime);
        char shown[64];
        struct tm utc {};
        gmtime_r(&when, &utc);
        strftime(shown, sizeof shown, "%Y-%m-%dT%H:%M:%SZ", &utc);
        JobAttribute a{"job-hold-until-time", shown, false, false,
                       [when](ipp_t* r) { ippAddDate(r, IPP_TAG_JOB, "job-hold-until-time", ippTimeToDate(when)); }};
        // Its supported range is of seconds from now.
        a.supported = [when](ipp_t* printer) {
            // The date is sent as an absolute time, but the printer's range is compared with the
            // wait left when it answers. A time that has passed meanwhile counts as 0. The limit
            // is tested before the conversion to int, which a longer wait would overflow.
            const int64_t wait = std::max<int64_t>(0, int64_t(when) - int64_t(time(nullptr)));
            return wait <= INT32_MAX && SupportsInteger(printer, "job-hold-until-time", int(wait));
        };
        // A printer without it holds the job until that time of day (UTC,
        // "HH:MM:SS", as CUPS takes it), never prints it at once.
        char clock[16];
        // Taken from the same UTC fields as the full date: 2030-01-02T06:30:00Z gives "06:30:00".
        strftime(clock, sizeof clock, "%H:%M:%S", &utc);
        const std::string until = clock;
        auto hold = std::make_shared<JobAttribute>(
            JobAttribute{"job-hold-until", until, false, false, [until](ipp_t* r) {
                             ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-hold-until", nullptr, until.c_str());
                         }});
        hold->supported = [](ipp_t* printer) { return Supported(printer, "job-hold-until") != nullptr; };
        // Prepare tries the fallback when the printer refuses the main attribute, and sends one of
        // the two, not both. It does so for jobs sent to the printer directly, not through a
        // queue.
        a.fallback = hold;
        plan.attributes.push_back(std::move(a));
    }

    // Accounting codes.
    for (const auto& [key, name] : {std::pair{kAccountingAccountIDKey, "job-account-id"},
                                    std::pair{kAccountingUserIDKey, "job-accounting-user-id"}}) {
        const std::string code = Text(item(key));
        if (code.empty())
            continue;
        // Has no check of its own, so PrinterSupports looks for job-account-id-supported or
        // job-accounting-user-id-supported and does not compare the code. The code itself is
        // masked in the text shown.
        plan.attributes.push_back({name, Mask(code), false, false, [name = std::string(name), code](ipp_t* r) {
                                       ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, name.c_str(), nullptr, code.c_str());
                                   }});
    }

    PlanCovers(plan, *settings, values);
    PlanInsertsAndExceptions(plan, *settings, values);
    PlanSeparatorsAndFax(plan, *settings, values, jobType);

    // Copies, pages, layout and orientation of the dialog's own panes.
    AddStandardPaneAttributes(*settings, session.ticket(printing::kPageFormatTicketName), &plan);
    return plan;
}

// First a command line for lp, then a line for each attribute with the value as shown, then what
// no attribute can carry. The shown values are used throughout, so a passcode or accounting code
// appears as "(hidden)".
std::string DescribeJob(const JobPlan& plan, const std::string& queue, const std::string& document)
{
    std::string text = "lp";
    // One word per argument, whatever the names and values hold.
    if (!queue.empty())
        text += " -d " + ShellQuoted(queue);
    for (const auto& [keyword, choice] : plan.ppdOptions)
        text += " -o " + ShellQuoted(keyword + "=" + choice);
    // Collections have no place in the command line here; they appear in the list below it, with a
    // note.
    for (const JobAttribute& a : plan.attributes)
        if (!a.collection)
            text += " -o " + ShellQuoted(a.name + "=" + a.shown);
    // The "--" ends the options, so a document whose name starts with a dash is still read as a
    // file.
    text += " -- " + (document.empty() ? std::string("FILE") : ShellQuoted(document)) + "\n";
    for (const JobAttribute& a : plan.attributes)
        text += a.name + (a.collection ? " (collection, sent to the printer itself)" : "") + " = " + a.shown + "\n";
    for (const std::string& n : plan.notCarried)
        text += "not sent: " + n + " (no IPP attribute carries it)\n";
    return text;
}

namespace {

// Frees requests and answers when they go out of scope. A request handed to cupsDoRequest or
// cupsDoFileRequest is released from its pointer first, because libcups frees it and a second
// ippDelete would free it twice.
struct IppDeleter {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// `uri` names the destination inside the request, while the other fields say where to connect. The
// two can differ: for a queue the request names "localhost" and the connection may use a socket.
struct Target {
    std::string uri; // printer-uri of the requests
    std::string host;
    int port = 0;
    std::string resource;
    bool encrypted = false;
};

// Accepts ipp and ipps addresses and fills *t after both checks have passed, so a failure leaves
// it unchanged. Other schemes, such as socket or usb, do not speak IPP and need a CUPS queue.
bool ParseTarget(const std::string& uri, Target* t, std::string* error)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    // libcups gives errors as negative values and warnings as positive ones, so an address with a
    // mere warning is accepted.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                        &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        *error = "not a printer address: " + uri;
        return false;
    }
    if (strcmp(scheme, "ipp") != 0 && strcmp(scheme, "ipps") != 0) {
        *error =
            std::string("cannot send a job to a \"") + scheme + "\" address without a CUPS queue; use --printer NAME";
        return false;
    }
    t->uri = uri;
    t->host = host;
    t->port = port;
    t->resource = resource;
    t->encrypted = !strcmp(scheme, "ipps");
    return true;
}

// "the printer at HOST:PORT" or "CUPS at HOST:PORT", for messages.
std::string PeerName(bool viaQueue, const Target& t)
{
    return (viaQueue ? "CUPS at " : "the printer at ") + t.host + ":" + std::to_string(t.port);
}

// libcups's reason for a request that got no usable answer. "Success" (or
// nothing) there means the connection ended without an answer.
std::string RequestFailure(ipp_t* answer)
{
    // Has to run on the thread that made the request, since libcups keeps its last error per
    // thread. A status-message in the answer replaces that error, as it comes from the peer
    // itself.
    std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
    if (answer)
        if (ipp_attribute_t* msg = ippFindAttribute(answer, "status-message", IPP_TAG_TEXT))
            why = ippGetString(msg, 0, nullptr);
    // Covers the cases without a useful reason: no text at all, the word "Success", or no answer
    // while the last error still holds a success code. With an answer its state is named instead;
    // without one the connection is taken to have ended.
    if (why.empty() || (!answer && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) || why == "Success")
        why = answer ? ippStateString(ippGetState(answer)) : "the connection ended without an answer";
    return why;
}

// Whether the printer's answer lets `a` through: the attribute's own check
// of its values, else "NAME-supported" being there (and true, for a
// boolean).
bool PrinterSupports(ipp_t* attrs, const JobAttribute& a)
{
    if (a.supported)
        return a.supported(attrs);
    ipp_attribute_t* supported = Supported(attrs, a.name);
    if (!supported)
        return false;
    // For a boolean the attribute being there is not enough: a printer may list it as false to say
    // it does not take it.
    if (ippGetValueTag(supported) == IPP_TAG_BOOLEAN)
        return ippGetBoolean(supported, 0);
    return true;
}

// The FaxOut service beside the printer's print service: fax jobs go there,
// never to the print service, which would print them.
bool FaxOutTarget(const Target& print, Target* fax)
{
    *fax = print;
    // Replaces the end of the path and keeps what is before it: "/ipp/print" becomes
    // "/ipp/faxout", and "/a/ipp/print" becomes "/a/ipp/faxout". A path with another ending is
    // replaced as a whole by "/ipp/faxout".
    const std::string kPrint = "/ipp/print";
    std::string resource = print.resource;
    if (resource.size() >= kPrint.size() &&
        resource.compare(resource.size() - kPrint.size(), kPrint.size(), kPrint) == 0)
        resource.replace(resource.size() - kPrint.size(), kPrint.size(), "/ipp/faxout");
    else
        resource = "/ipp/faxout";
    char uri[1024];
    if (httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, print.encrypted ? "ipps" : "ipp", nullptr,
                        print.host.c_str(), print.port, resource.c_str()) < HTTP_URI_STATUS_OK)
        return false;
    // Host, port and encryption stay those of the print service. When the address cannot be built,
    // *fax is still a copy of the print target, so a caller must not use it after a false result.
    fax->uri = uri;
    fax->resource = resource;
    return true;
}

// Goes by the attribute's name as PlanSeparatorsAndFax sets it; the two have to agree.
bool IsFaxJob(const JobPlan& plan)
{
    return std::any_of(plan.attributes.begin(), plan.attributes.end(),
                       [](const JobAttribute& a) { return a.name == "destination-uris"; });
}

// Tells the MIME type from the first bytes and ignores the file name. SubmitJob calls it before it
// contacts the printer, so an unusable document fails early. An empty result means *error is set.
std::string DocumentFormat(const std::string& path, std::string* error)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the type
    // check below then turns it away. Reading a regular file is not affected.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = path + ": " + strerror(errno);
        return {};
    }
    struct stat st {};
    char head[8] = {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? read(fd, head, sizeof head) : -1;
    close(fd);
    if (!regular) {
        *error = path + ": not a regular file";
        return {};
    }
    // The count is tested before the bytes, so a file shorter than the signature cannot match. An
    // empty file or a failed read ends at the last error.
    if (n >= 5 && !memcmp(head, "%PDF-", 5))
        return "application/pdf";
    if (n >= 2 && !memcmp(head, "%!", 2))
        return "application/postscript";
    *error = path + ": neither PDF nor PostScript";
    return {};
}

} // namespace

namespace {

// Where the job goes, the connection, and what the printer supports of the plan.
struct Prepared {
    bool viaQueue = false;
    Target target;
    http_t* http = nullptr; // closed by the operation that opened it
    // Points into the plan's attributes, or to a fallback one of them holds. The plan must outlive
    // this struct and must not be changed meanwhile.
    std::vector<const JobAttribute*> send;
    std::vector<std::string> unsupported;
};

// Runs on the network operation's thread: libcups keeps its last error and
// its settings per thread.
int Prepare(NetworkOperation& op, const printing::Printer& printer, const std::string& queue, const JobPlan& plan,
            Prepared* p, std::string* error)
{
    // cupsd forwards only flat attributes: collections go to the printer.
    p->viaQueue = !queue.empty() && !plan.hasCollections();
    // A job goes to the printer directly when no queue is named, or when it has a collection that
    // the PPD options do not express. In that case the printer's own address is needed even though
    // a queue exists.
    const bool viaQueue = p->viaQueue;
    Target& target = p->target;
    if (viaQueue) {
        target.host = cupsServer();
        target.port = ippPort();
        target.resource = "/printers/" + queue;
        char uri[1024];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         queue.c_str());
        target.uri = uri;
        target.encrypted = cupsEncryption() == HTTP_ENCRYPTION_ALWAYS;
    } else if (!ParseTarget(printer.deviceURI, &target, error)) {
        return 1;
    } else if (IsFaxJob(plan)) {
        Target fax;
        if (!FaxOutTarget(target, &fax)) {
            *error = "no FaxOut address for " + target.uri + "; the fax was not sent";
            return 1;
        }
        // Replaces the target before the query, so the support check is made against the service
        // that will receive the fax.
        target = fax;
    }
    // A local socket is CUPS's own; its path is what libcups connects to.
    const std::string connectHost = target.host;
    // cupsServer may give a socket path. `connectHost` keeps it for the connection, and the target
    // gets a host name that reads properly in messages.
    if (viaQueue && (target.host.empty() || target.host[0] == '/'))
        target.host = "localhost";
    const std::string who = PeerName(viaQueue, target);
    p->http = op.connect(connectHost.empty() ? target.host : connectHost, target.port, target.encrypted, who, error);
    if (!p->http)
        return 1;

    // What the printer supports decides what is sent.
    Ipp query(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    ippAddString(query.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, target.uri.c_str());
    ippAddString(query.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    op.beginRequest("Get-Printer-Attributes");
    Ipp attrs(cupsDoRequest(p->http, query.release(), target.resource.c_str()));
    op.endRequest();
    // Status codes up to IPP_STATUS_OK_CONFLICTING count as success. A stop is a failure even if
    // an answer has arrived. `error` is set before the fax note is appended to it.
    if (!attrs || ippGetStatusCode(attrs.get()) > IPP_STATUS_OK_CONFLICTING || op.stopped()) {
        *error = op.failure(who, (viaQueue ? "CUPS queue " + queue : "printer " + target.uri) +
                                     " cannot be asked what it supports: " + RequestFailure(attrs.get()));
        if (!viaQueue && IsFaxJob(plan))
            *error += " (the printer offers no FaxOut service there; the fax was not sent)";
        return 1;
    }
    // A printer may answer at the FaxOut address without offering fax there. This check comes
    // before any job is sent, so the document is not printed as an ordinary job.
    if (!viaQueue && IsFaxJob(plan) && !Supported(attrs.get(), "destination-uris")) {
        *error = target.uri + " is no FaxOut service (it lists no destination-uris-supported); the fax was not sent";
        return 1;
    }
    // Sorts the attributes into those to send and those to report. Through a queue, what the PPD
    // options carry is in neither list. A refused attribute whose fallback is accepted is not
    // reported; otherwise its own name is.
    for (const JobAttribute& a : plan.attributes) {
        if (viaQueue && a.inPPD)
            continue;
        if (PrinterSupports(attrs.get(), a))
            p->send.push_back(&a);
        else if (!viaQueue && a.fallback && PrinterSupports(attrs.get(), *a.fallback))
            p->send.push_back(a.fallback.get());
        else
            p->unsupported.push_back(a.name);
    }
    if (!viaQueue)
        p->unsupported.insert(p->unsupported.end(), plan.notCarried.begin(), plan.notCarried.end());
    return 0;
}

} // namespace

int UnsupportedAttributes(const printing::Printer& printer, const std::string& queue, const JobPlan& plan,
                          std::vector<std::string>* unsupported, std::string* error, const NetworkOptions& network)
{
    // Collected apart from *error, which is written on this thread when the operation has
    // returned.
    std::string why;
    const int status = RunNetworkOperation("Asking the printer what it supports…", network, [&](NetworkOperation& op) {
        Prepared p;
        const int s = Prepare(op, printer, queue, plan, &p, &why);
        // Runs whatever Prepare returned, as Prepare leaves the connection open on success and on
        // a failed query alike. The pointer is still null when it failed before connecting.
        op.close(p.http);
        if (s == 0)
            *unsupported = p.unsupported;
        return s;
    });
    if (status != 0)
        *error = why;
    return status;
}

// Runs in four steps: find the document's format, ask the printer, let `announce` decide, send. A
// failure in any step ends the call with 1 and a text in *error. The destination goes into
// `result` after the job has been accepted; the unsupported names are there from the second step
// on.
int SubmitJob(const printing::Printer& printer, const std::string& queue, const std::string& document,
              const JobPlan& plan, const std::function<bool(const std::vector<std::string>&)>& announce,
              SubmitResult* result, std::string* error, const NetworkOptions& network)
{
    const std::string format = DocumentFormat(document, error);
    if (format.empty())
        return 1;
    // Asking the printer and sending the job each run under the deadlines;
    // `announce` runs on this thread in between.
    Prepared prepared;
    std::string why;
    int status = RunNetworkOperation("Asking the printer what it supports…", network, [&](NetworkOperation& op) {
        const int s = Prepare(op, printer, queue, plan, &prepared, &why);
        // The connection is closed before `announce` runs, because a user may take any time to
        // answer; the sending step opens a new one.
        op.close(prepared.http);
        prepared.http = nullptr;
        return s;
    });
    if (status != 0) {
        *error = why;
        return 1;
    }
    result->unsupported = prepared.unsupported;
    // `announce` is called when something will be left out, and a false result stops the job
    // before anything is sent. Without a callback the job goes on, and the caller finds the names
    // in `result`.
    if (!result->unsupported.empty() && announce && !announce(result->unsupported)) {
        *error = "printing stopped";
        return 1;
    }

    // These refer into `prepared`, which lives in this function until the second operation has
    // returned.
    const bool viaQueue = prepared.viaQueue;
    const Target& target = prepared.target;
    const std::vector<const JobAttribute*>& send = prepared.send;
    status = RunNetworkOperation("Sending the job to the printer…", network, [&](NetworkOperation& op) {
        Ipp job(ippNewRequest(IPP_OP_PRINT_JOB)); // one request: a refused job leaves nothing
        ipp_t* r = job.get();
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, target.uri.c_str());
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        // The job is named after the file without its folders: "/tmp/a/report.pdf" gives
        // "report.pdf". A path without a slash is used whole.
        const std::string name =
            document.substr(document.find_last_of('/') == std::string::npos ? 0 : document.find_last_of('/') + 1);
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
        // The operation group comes first: attributes of the two groups
        // mixed make a request no printer reads.
        for (const JobAttribute* a : send)
            if (a->operation)
                a->add(r);
        // Through a queue the PPD choices go as job options, and they are what carries the paper
        // there, since Prepare has left out media-col. They belong to the job group and so come
        // after the operation attributes. A job sent directly does not get them, as a printer
        // reads the IPP attributes instead.
        if (viaQueue) {
            cups_option_t* options = nullptr;
            int count = 0;
            for (const auto& [keyword, choice] : plan.ppdOptions)
                count = cupsAddOption(keyword.c_str(), choice.c_str(), count, &options);
            cupsEncodeOptions2(r, count, options, IPP_TAG_JOB);
            cupsFreeOptions(count, options);
        }
        for (const JobAttribute* a : send)
            if (!a->operation)
                a->add(r);

        const std::string who = PeerName(viaQueue, target);
        // Asks for the server again, because Prepare may have replaced a socket path in the target
        // with "localhost".
        const std::string connectHost = viaQueue ? std::string(cupsServer()) : target.host;
        http_t* http = op.connect(connectHost, target.port, target.encrypted, who, &why);
        if (!http)
            return 1;
        op.beginRequest("Print-Job");
        // Sends request and document together and frees the request, hence the release.
        Ipp answer(cupsDoFileRequest(http, job.release(), target.resource.c_str(), document.c_str()));
        op.endRequest();
        int s = 0;
        // Tested before the answer, so that a stop or a missed deadline is reported as such and
        // not as a refusal by the printer.
        if (op.stopped()) {
            why = op.failure(who, "");
            s = 1;
        } else if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING) {
            why = "the job was refused by " + target.uri + ": " + RequestFailure(answer.get());
            s = 1;
        } else if (ipp_attribute_t* id = ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER)) {
            // An accepted job whose answer holds no job-id still counts as sent, and `jobId` keeps
            // the value it had.
            result->jobId = ippGetInteger(id, 0);
        }
        op.close(http);
        return s;
    });
    if (status != 0) {
        *error = why;
        return 1;
    }
    result->target = target.uri;
    return 0;
}

} // namespace host

#pragma GCC diagnostic pop

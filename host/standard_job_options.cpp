/*
 * Translates the tickets' copies, page range, sheet layout and orientation into IPP job attributes
 * on a JobPlan. Each attribute holds its name, the value as text for display and a function that
 * adds it to a request; those made by the two Add helpers also get a function that asks the
 * printer's attributes whether the value is supported. Settings at their defaults add nothing, and
 * a scale is listed as not carried.
 */
#include "host/standard_job_options.h"

#include <cmath>

#include "settings/print_settings.h"

namespace host {

namespace {

// The printer's "NAME-supported" holds the value (integers, enums and ranges alike).
bool TakesInteger(ipp_t* printer, const std::string& name, int value)
{
    // IPP_TAG_ZERO matches an attribute of any type. For "copies" the attribute looked up is
    // "copies-supported"; a printer that does not list it counts as not taking the value.
    ipp_attribute_t* a = ippFindAttribute(printer, (name + "-supported").c_str(), IPP_TAG_ZERO);
    return a && ippContainsInteger(a, value);
}

bool TakesKeyword(ipp_t* printer, const std::string& name, const std::string& value)
{
    ipp_attribute_t* a = ippFindAttribute(printer, (name + "-supported").c_str(), IPP_TAG_ZERO);
    return a && ippContainsString(a, value.c_str());
}

// The functions stored in the plan run later, so they keep the name as a string of their own
// instead of the caller's pointer.
void AddInteger(JobPlan* plan, const char* name, ipp_tag_t tag, int value)
{
    JobAttribute a{name, std::to_string(value), false, false, [name = std::string(name), tag, value](ipp_t* r) {
                       ippAddInteger(r, IPP_TAG_JOB, tag, name.c_str(), value);
                   }};
    a.supported = [name = std::string(name), value](ipp_t* printer) { return TakesInteger(printer, name, value); };
    plan->attributes.push_back(std::move(a));
}

void AddKeywordAttribute(JobPlan* plan, const char* name, const char* value)
{
    JobAttribute a{name, value, false, false, [name = std::string(name), value = std::string(value)](ipp_t* r) {
                       ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, name.c_str(), nullptr, value.c_str());
                   }};
    a.supported = [name = std::string(name), value = std::string(value)](ipp_t* printer) {
        return TakesKeyword(printer, name, value);
    };
    plan->attributes.push_back(std::move(a));
}

} // namespace

void AddStandardPaneAttributes(const printing::Ticket& printSettings, const printing::Ticket* pageFormat, JobPlan* plan)
{
    const settings::CopiesAndPages pages = settings::ReadCopiesAndPages(printSettings);
    // Collation means nothing for a single copy, so both attributes are left out together.
    if (pages.copies > 1) {
        AddInteger(plan, "copies", IPP_TAG_INTEGER, pages.copies);
        AddKeywordAttribute(plan, "multiple-document-handling",
                            pages.collate ? "separate-documents-collated-copies"
                                          : "separate-documents-uncollated-copies");
    }
    if (!pages.allPages()) {
        const int first = pages.firstPage, last = pages.lastPage;
        // An open range is shown without its end, such as "3-", while the request gets
        // kLastPageOfDocument as the upper bound.
        const std::string shown =
            std::to_string(first) + "-" + (last == settings::kLastPageOfDocument ? "" : std::to_string(last));
        plan->attributes.push_back({"page-ranges", shown, false, false, [first, last](ipp_t* r) {
                                        ippAddRange(r, IPP_TAG_JOB, "page-ranges", first, last);
                                    }});
    }

    const settings::SheetLayout layout = settings::ReadSheetLayout(printSettings);
    if (layout.pagesPerSheet > 1) {
        AddInteger(plan, "number-up", IPP_TAG_INTEGER, layout.pagesPerSheet);
        // CUPS's own attribute for the frame around each page.
        static const char* const kBorders[] = {"none", "single", "single-thick", "double", "double-thick"};
        // The border value is the index into kBorders, so the table must keep the order of
        // settings::SheetBorder. One page per sheet never gets a border.
        if (layout.border != settings::SheetBorder::None)
            AddKeywordAttribute(plan, "page-border", kBorders[int(layout.border)]);
    }

    if (!pageFormat)
        return;
    const settings::PageFormat format = settings::ReadPageFormat(*pageFormat);
    // The scale is compared as a rounded percentage: 0.85 gives the entry "scale 85 %", and 1.004
    // counts as 100. This must stay ahead of the return for portrait, or the scale of a portrait
    // page would go unmentioned.
    const long percent = std::lround(format.scale * 100);
    if (percent != 100)
        plan->notCarried.push_back("scale " + std::to_string(percent) + " %");
    if (format.orientation == settings::Orientation::Portrait)
        return;
    // orientation-requested: 4 landscape, 5 reverse landscape, 6 reverse portrait.
    const int requested = format.orientation == settings::Orientation::Landscape          ? 4
                          : format.orientation == settings::Orientation::ReverseLandscape ? 5
                                                                                          : 6;
    AddInteger(plan, "orientation-requested", IPP_TAG_ENUM, requested);
}

// The names must match those added in AddStandardPaneAttributes; an attribute added there has to
// be entered here too. The comparison is exact, including case.
bool IsStandardPaneAttribute(const std::string& name)
{
    static const char* const kNames[] = {"copies",      "multiple-document-handling", "page-ranges", "number-up",
                                         "page-border", "orientation-requested"};
    for (const char* n : kNames)
        if (name == n)
            return true;
    return false;
}

} // namespace host

#pragma once

// The job attributes of the print dialog's own panes: copies and collation,
// the page range, pages per sheet with their border, and the orientation,
// as the standard IPP attributes (and so `lp -o NAME=VALUE` options). The
// paper size reaches the job as the PPD's "PageSize" choice.

#include "host/ipp_job.h"

namespace host {

/// Appends to `plan` the attributes the print settings and the page format
/// ask for; settings at their defaults (one copy, all pages, one page per
/// sheet, portrait, 100 %) add nothing. A scale, which no IPP attribute
/// carries, goes into `plan->notCarried`.
void AddStandardPaneAttributes(const printing::Ticket& printSettings, const printing::Ticket* pageFormat,
                               JobPlan* plan);

/// Whether `name` is one of the attributes above: a queue takes them as
/// CUPS job options of the same name, applied by its own filters.
bool IsStandardPaneAttribute(const std::string& name);

} // namespace host

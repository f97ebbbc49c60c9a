#pragma once

// The job attributes of the print dialog's own panes: copies and collation,
// the page range, pages per sheet with their border, and the orientation,
// as the standard IPP attributes (and so `lp -o NAME=VALUE` options). The
// paper size reaches the job as the PPD's "PageSize" choice.

#include "host/ipp_job.h"

namespace host {

/// Appends to `plan` the attributes the print settings and the page format
/// ask for; settings at their defaults (one copy, all pages, one page per
/// sheet, portrait) add nothing.
void AddStandardPaneAttributes(const printing::Ticket& printSettings, const printing::Ticket* pageFormat,
                               JobPlan* plan);

} // namespace host

// The dialog's own settings read from any loaded ticket set: copies and
// pages, the sheet layout and the page format never crash, always read as
// values that can print, and what is written of them reads back the same.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/plist/plist.h"
#include "platform/printing/print_session.h"
#include "settings/print_settings.h"

namespace {

// The last page has no upper bound here; it only must not come before the first.
bool Sound(const settings::CopiesAndPages& p)
{
    return p.copies >= 1 && p.copies <= settings::kMaxCopies && p.firstPage >= 1 && p.lastPage >= p.firstPage;
}

// Measurements may differ slightly after the round trip; the paper flag and name, orientation and
// scale must match exactly.
bool Same(const settings::PageFormat& a, const settings::PageFormat& b)
{
    // The tolerance is absolute up to 1 and relative above it: at 612 points it is 0.000612. A NaN
    // on either side makes the comparison false.
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x)); };
    return a.hasPaper == b.hasPaper && a.paperName == b.paperName && near(a.widthPoints, b.widthPoints) &&
           near(a.heightPoints, b.heightPoints) && near(a.imageableLeft, b.imageableLeft) &&
           near(a.imageableBottom, b.imageableBottom) && near(a.imageableRight, b.imageableRight) &&
           near(a.imageableTop, b.imageableTop) && a.orientation == b.orientation && a.scale == b.scale;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    plist::Ref<plist::Value> root = plist::ReadXML(bytes, &error);
    if (!root)
        return 0;
    printing::PrintSession session;
    // A refused ticket set is no failure here; only a session that loads is checked further.
    if (printing::LoadTicketSetFromPlist(session, root.get(), "fuzz.plist", &error) != 0)
        return 0;

    const settings::CopiesAndPages pages = settings::ReadCopiesAndPages(session.printSettings());
    const settings::SheetLayout layout = settings::ReadSheetLayout(session.printSettings());
    const settings::PageFormat format = settings::ReadPageFormat(session.pageFormat());
    if (!Sound(pages) || !settings::IsPagesPerSheet(layout.pagesPerSheet))
        std::abort();
    // Written as a negated range so that a NaN scale, which fails both comparisons, aborts too.
    if (!(format.scale >= 0.01 && format.scale <= 4.0) || int(format.orientation) < 1 || int(format.orientation) > 4)
        std::abort();
    // The measurements are held to these bounds only when there is a paper.
    if (format.hasPaper && !(format.widthPoints > 0 && format.heightPoints > 0 && format.imageableLeft >= 0 &&
                             format.imageableRight <= format.widthPoints && format.imageableBottom >= 0 &&
                             format.imageableTop <= format.heightPoints))
        std::abort();

    // A new session, so that values from the loaded tickets cannot stand in for a write that did
    // nothing.
    printing::PrintSession again;
    settings::WriteCopiesAndPages(again.printSettings(), pages);
    settings::WriteSheetLayout(again.printSettings(), layout);
    if (!(settings::ReadCopiesAndPages(again.printSettings()) == pages) ||
        !(settings::ReadSheetLayout(again.printSettings()) == layout))
        std::abort();
    // A format without paper is not written back, so its orientation and scale are checked for
    // range above but not for the round trip.
    if (format.hasPaper) {
        settings::WritePageFormat(again.pageFormat(), format);
        if (!Same(settings::ReadPageFormat(again.pageFormat()), format))
            std::abort();
    }
    return 0;
}

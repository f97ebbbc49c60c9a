#pragma once

// The Advanced panel: booklet image order, banner sheet, request offset,
// mirrored output and printing optimization, with the About and web-links
// dialogs.

#include <cstdint>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"
#include "platform/printing/pde_interface.h"
#include "plugin/panel_interface.h"

struct _AdvancedPanelContext {
    // The panel's operations; PanelAdapter makes them the slot table.
    ONDAK_PANEL_OPERATIONS;

    bool opened = false;
    bundle::Bundle* bundle = nullptr;
    std::string title;
    toolkit::View* view = nullptr;
    toolkit::View* bookletImageOrderPopup = nullptr;
    toolkit::View* bannerSheetPopup = nullptr;
    toolkit::View* requestOffsetPopup = nullptr;
    toolkit::View* mirroredOutputPopup = nullptr;
    toolkit::View* printingOptimizationPopup = nullptr;
    toolkit::View* aboutButton = nullptr;
    toolkit::View* webLinksButton = nullptr;
    int32_t bookletImageOrder = 2;
    int32_t bannerSheet = 2;
    int32_t requestOffset = 0; // "None" when neither ticket nor PPD has a choice
    int32_t mirroredOutput = 2;
    int32_t printingOptimizationValue = 2;
    void* ppd = nullptr; // ppd_file_t*, the current PPD taken at Initialize
    toolkit::EventHandlerRef handler;
};
using AdvancedPanelContext = _AdvancedPanelContext;

// Booklet image order numbers. The two popup items carry the same stored
// value, so the panel stores the item's position: 1 right to left, 2 left
// to right (also what an absent item reads as).
constexpr int32_t kBookletImageOrderRightToLeft = 1;
constexpr int32_t kBookletImageOrderLeftToRight = 2;

/// The panel's entry: a one-word object pointing at a ten-slot table with
/// slots 3 to 9 filled. Both belong to the panel and live as long as the
/// process (the caller copies the table and never frees them).
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus GetAdvancedPanelInterface(PanelInterface** out);

/// The About dialog: product picture, make and model, version, notice.
/// Returns 1 when closed.
int32_t RunModalAboutDialog(bundle::Bundle* bundle);
/// The web-links dialog; its links open their addresses with the system's
/// URL opener. Returns 1 when closed.
int32_t RunModalOndakWebLinkDialog(bundle::Bundle* bundle);

/// "Ondak " trimmed from both ends of a make and model name.
std::string TrimMakerFromModelName(const std::string& makeAndModel);

/// The maker's pages the web-links dialog offers, with the user's language
/// appended where the page takes one. Configured here, in one place.
struct OndakWebLinks {
    const char* registration;
    const char* products;
    const char* manuals;
    const char* supportApplication;
};
const OndakWebLinks& GetOndakWebLinks();

#pragma once

// The Paper/Output panel's record. The settings other places read too
// (two-sided printing, booklet layout, the fold, the job's paper, the job
// type) go through the print settings when they are stored; the fields here
// are the panel's working copy. Nothing here needs more than forward
// declarations of the model's classes.

#include <cstdint>
#include <string>

#include "platform/plist/plist.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/types.h"
#include "model/stock_menus.h"
#include "platform/printing/pde_interface.h"
#include "plugin/panel_interface.h"
#include "settings/print_settings.h"

namespace bundle {
class Bundle;
}
namespace toolkit {
class View;
class Window;
} // namespace toolkit
class Stock;
class FaxRecipientList;

struct _PaperOutputContext {
    // The panel's operations; PanelAdapter makes them the slot table.
    ONDAK_PANEL_OPERATIONS;

    uint32_t state = 0;                     ///< 0 until the first Open, then 1
    bundle::Bundle* bundle = nullptr;       ///< strings and pictures
    std::string title;                      ///< localized "PaperOutput"
    toolkit::Window* window = nullptr;      ///< the dialog window, taken at the first Open
    OndakPrintSessionRef session = nullptr; ///< set by Initialize
    uint8_t manageDuplex = 0;               ///< two-sided is written only once set (first Open)
    int32_t jobType = 0;
    int32_t printQuality = 0;
    uint8_t hasStapler = 0;
    uint8_t hasPuncher = 0;
    uint8_t hasBookletFolder = 0;
    int32_t separatorOption = 0;
    Stock* separatorStock = nullptr; ///< owned
    toolkit::View* pane = nullptr;   ///< the view the shell made for the panel

    // Controls (borrowed; built by the first Open).
    toolkit::View* jobTypeLabel = nullptr;
    toolkit::View* jobTypePopup = nullptr;
    toolkit::View* setupButton = nullptr;
    toolkit::View* jobTypePicture = nullptr;
    toolkit::View* paperLabel = nullptr;
    toolkit::View* paperSummaryView = nullptr;
    toolkit::View* stockMenuButton = nullptr;
    toolkit::View* paperPicture = nullptr;
    toolkit::View* duplexLabel = nullptr;
    toolkit::View* duplexPopup = nullptr;
    toolkit::View* duplexPicture = nullptr;
    toolkit::View* stapleLabel = nullptr;
    toolkit::View* staplePopup = nullptr;
    toolkit::View* staplePicture = nullptr;
    toolkit::View* punchLabel = nullptr;
    toolkit::View* punchPopup = nullptr;
    toolkit::View* punchPicture = nullptr;
    toolkit::View* finishingLabel = nullptr;
    toolkit::View* finishingButton = nullptr;
    toolkit::View* finishingPicture = nullptr;
    toolkit::View* finishingSummaryView = nullptr;
    toolkit::View* printQualityLabel = nullptr;
    toolkit::View* printQualityPopup = nullptr;
    toolkit::View* printQualityPicture = nullptr;
    toolkit::View* outputDestinationLabel = nullptr;
    toolkit::View* outputDestinationPopup = nullptr;

    toolkit::Rect paperSummaryFrame{}; ///< kept by Close
    toolkit::Rect finishingSummaryFrame{};

    _StockMenuCommandEventHandlerData stockMenuData;
    Stock* jobStock = nullptr; ///< owned
    uint8_t stockMenuReady = 0;
    int32_t jobMediaType = 0;
    plist::Ref<plist::String> savedJobName; ///< none or the name
    plist::Ref<plist::String> savedJobFolder;
    uint8_t useJobName = 1;
    uint8_t usePublicFolder = 1;
    uint32_t securedSavedJob = 0;
    int32_t saveDisposition = 0;
    plist::Ref<plist::Dictionary> faxOptions;  ///< LAN fax options, or none
    FaxRecipientList* faxRecipients = nullptr; ///< owned, or none
    plist::Ref<plist::String> passcode;        ///< never logged
    int64_t delayedPrintTime = 0;              ///< seconds since 1904-01-01 00:00:00 local time
    int32_t finishingOptions = 0;
    int32_t stapleSingle = 0;
    int32_t stapleDual = 0;
    int32_t stapleMultiple = 0;
    int32_t fold = 0;
    int32_t bindValue = 0;
    int32_t punch = 0;
    int32_t offset = 0;
    int32_t offsetSubsetEnabled = 0;
    int32_t pagesPerSubset = 1;
    int32_t slipSheet = 0;
    std::string finishingCustom;
    int32_t duplex = 0;
    int32_t outputBin = 1;
    int32_t bookletLayout = 2;
    int32_t bookletDrawOutlines = 0;
    int32_t gutter = 24;
    int32_t creep = 0;
    int32_t bookletNewSize = INT32_MIN;
    plist::Ref<plist::Dictionary> jobTypeOptions; ///< the entries of the job type nobody here knows, kept
    /// The job type to go back to when the setup that choosing a job type
    /// opened is cancelled; INT32_MIN when no such setup runs.
    int32_t jobTypeBeforeSetup = INT32_MIN;
    /// The saved job setup was confirmed once, or the job came as a saved
    /// job: its dialog then opens with the record's secure choice.
    uint8_t savedJobSetUp = 0;

    // What the last read found of the settings other panels write too. A
    // write stores them only when this panel changed them since, so a value
    // another panel changed in between is not written back over.
    int32_t duplexRead = 0;
    int32_t foldRead = 0;
    int32_t finishingOptionsRead = 0;
    int32_t bindValueRead = 0;
    settings::BookletOptions bookletRead;
    plist::Ref<plist::Dictionary> jobStockRead;

    // Installed handlers.
    toolkit::EventHandlerRef paneHandler;
    toolkit::EventHandlerRef pictureHandlers[8];
};
using PaperOutputContext = _PaperOutputContext;

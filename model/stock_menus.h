#pragma once

// The three pieces that present a Stock wherever the user picks paper: a menu
// button offering sizes, colours, types and the post-print inserter, a text
// view summarising the stock, and an icon view drawing it as layered
// pictures. The hosting dialog owns the stock and the handler data; the
// button edits the stock in place.

#include <cstdint>
#include <string>
#include <vector>

#include "model/stock.h"
#include "platform/plist/plist.h"
#include "platform/toolkit/event.h"

namespace bundle {
class Bundle;
}
namespace toolkit {
class Menu;
class View;
} // namespace toolkit

// Commands of the stock menus.
inline constexpr toolkit::FourCharCode kStockSizeCommand = toolkit::FourCC("Ssiz");
inline constexpr toolkit::FourCharCode kStockColorCommand = toolkit::FourCC("Sclr");
inline constexpr toolkit::FourCharCode kStockTypeCommand = toolkit::FourCC("Styp");
inline constexpr toolkit::FourCharCode kStockSourceCommand = toolkit::FourCC("Ssrc");
inline constexpr toolkit::FourCharCode kStockAdvancedCommand = toolkit::FourCC("Sadv");
inline constexpr toolkit::FourCharCode kStockDefaultCommand = toolkit::FourCC("Sdef");

/// The installed feature whose presence offers the post-print inserter.
inline constexpr const char* kPostPrintInserterFeatureKey = "PostPrintInserterKey";

/// One per stock menu button; filled by the hosting dialog before
/// InitializeStockMenuButton and owned by it. Every pointer is borrowed.
struct _StockMenuCommandEventHandlerData {
    bundle::Bundle* bundle = nullptr; ///< for localized strings
    Stock* stock = nullptr;           ///< the stock being edited (owned by the dialog)
    int32_t dialogMode = 0;           ///< DialogMode of the host: 0 add, 1 edit
    JobContext context = kJobContextJobLevel;
    toolkit::View* summaryView = nullptr;           ///< set up with SetupTextViewControl, or null
    toolkit::View* iconView = nullptr;              ///< draws the stock icon, or null
    toolkit::Menu* menu = nullptr;                  ///< the button's menu (set at installation)
    std::vector<toolkit::EventHandlerRef> handlers; ///< installed handlers (released by finalisation)
};

/// Replaces the items of `menu` with the choices of the current PPD's
/// "PageSize", in PPD order (choices without a number left out), command
/// 'Ssiz', each item's stored value its number. For a special-page context
/// (2 to 4) a first item "UseJobSetting" with value kUnsetValue. A PPD
/// without the option leaves only that item (or nothing at the job level).
/// 0, or -50 for a missing menu.
int32_t PopulateStockSizeMenu(toolkit::Menu* menu, bundle::Bundle* bundle, JobContext context);

/// The same with "MediaColor" and command 'Sclr'. For a special-page context
/// "UseJobSetting" comes first and the first item of value 22 (Unspecified)
/// is removed; the job level keeps the PPD's choices as they are.
int32_t PopulateStockColorMenu(toolkit::Menu* menu, bundle::Bundle* bundle, JobContext context);

/// The same with "MediaType" and command 'Styp'. For a special-page context
/// the item of value 23 (SystemDefault) is replaced in place by
/// "UseJobSetting" (value kUnsetValue) and every item of value 34
/// (Unspecified) is removed; without a 23 item "UseJobSetting" goes first.
int32_t PopulateStockTypeMenu(toolkit::Menu* menu, bundle::Bundle* bundle, JobContext context);

/// Builds the whole menu of a stock menu button: "OtherSize" (command 'Ssiz',
/// size submenu; not at the job level), "OtherColor" and "OtherType" (no
/// command; colour and type submenus), two separators, and for a cover or
/// insert with the "PostPrintInserterKey" feature installed an item titled
/// with the feature's name (command 'Ssrc', value 10). `data` may be null.
/// 0, or -50 for a missing menu.
int32_t PopulateStockMenu(toolkit::Menu* menu, bundle::Bundle* bundle, JobContext context,
                          _StockMenuCommandEventHandlerData* data);

/// Installs a stock menu button: fills the button's menu (stored in
/// data->menu) with PopulateStockMenu, installs StockMenuCommandEventHandler
/// for commands on the button and for commands and enable-items on every
/// submenu, and StockIconEventHandler on data->iconView for its draws. With
/// a null button only the icon drawing is installed. Every handler is
/// recorded in data->handlers; handlers of an earlier installation with the
/// same data are removed first. -50 for missing data, or a button without a
/// menu; 0 otherwise.
int32_t InitializeStockMenuButton(toolkit::View* button, _StockMenuCommandEventHandlerData* data);

/// Removes every handler recorded in data->handlers and empties the list.
/// -50 for missing data.
int32_t FinalizeStockMenuButton(_StockMenuCommandEventHandlerData* data);

/// The same as InitializeStockMenuButton for a popup that offers sizes only:
/// the popup's own menu filled by PopulateStockSizeMenu.
int32_t InitializeStockSizeMenuButton(toolkit::View* popup, _StockMenuCommandEventHandlerData* data);
int32_t FinalizeStockSizeMenuButton(_StockMenuCommandEventHandlerData* data);

/// The command handler of stock menus (`userData` is the
/// _StockMenuCommandEventHandlerData). Edits data->stock for 'Ssiz', 'Sclr',
/// 'Styp', 'Ssrc', 'Sadv' and 'Sdef' by the chosen item's stored value, then
/// (after any command) refreshes the summary view and redraws the icon view.
/// Always answers not handled for commands, so the hosting dialog sees each
/// one after it; 0 for the enable-items event.
int32_t StockMenuCommandEventHandler(toolkit::Event& event, void* userData);

/// The summary of `stock` for `context`, its lines joined with `separator`,
/// as a new string the caller owns; null when `stock` is missing. Choice
/// texts come from the current PPD; a line without its text is left out.
plist::Ref<plist::String> GenerateStockSummary(bundle::Bundle* bundle, JobContext context, const Stock* stock,
                                               const char* separator);

/// The PPD's text of the tray a stock is fed from ("InputSlot", else the
/// cover sheet sources, which also name the inserter tray); empty for an
/// unset source, Auto (0), the post-print inserter (10) and a tray the PPD
/// does not name.
std::string CopyStockSourceText(int32_t source);

/// Puts the summary (lines joined with "\n") into `view` with
/// UpdateSummaryTextView: empty text for no stock; "UseJobSetting" (special
/// pages) or "PrinterDefault" (job level) for an empty summary. -50 for a
/// missing bundle or view, else 0.
int32_t ShowStockSummary(bundle::Bundle* bundle, toolkit::View* view, const Stock* stock, JobContext context);

/// The pictures of the icon of `stock`, bottom first: the base
/// "Paper_<family>-<colour>.gif", then the recycled or labels overlay, the
/// hole-punch overlay and the type overlays.
std::vector<std::string> StockIconImageNames(const Stock& stock);

/// The colour part of the picture names: "Blue", "Yellow", ... for the
/// colour values that have a picture, "White" for every other value.
const char* StockColorImageName(int32_t color);

/// The draw handler of the icon view (`userData` is the
/// _StockMenuCommandEventHandlerData): erases the view and, when there is a
/// stock, draws StockIconImageNames centred at natural size, skipping
/// pictures that cannot be loaded. Answers not handled.
int32_t StockIconEventHandler(toolkit::Event& event, void* userData);

// ---- the dialogs the commands open ------------------------------------------
// They live above this layer; their library registers them here.

/// Runs the custom size dialog on width and length in 1/100 mm.
using StockCustomSizeDialogProc = int32_t (*)(bundle::Bundle* bundle, int32_t* outResult, int32_t* ioWidth,
                                              int32_t* ioLength);
/// Runs the advanced paper selection dialog on `stock`.
using StockAdvancedSelectionDialogProc = int32_t (*)(bundle::Bundle* bundle, int32_t mode, JobContext context,
                                                     bool namedPaper, Stock* stock, int32_t* outResult);

/// Records the dialogs 'Ssiz' 75 and 'Sadv' open; null forgets one. Without
/// them those commands leave the stock's size (and everything else) as a
/// cancelled dialog would, with a line on stderr.
void SetStockSelectionDialogs(StockCustomSizeDialogProc customSize, StockAdvancedSelectionDialogProc advanced);

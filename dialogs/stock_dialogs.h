#pragma once

// The stock selection dialogs: advanced paper selection (size, colour and
// type side by side), the custom page size, and the transparency
// separators; and the separators' place in the print settings ticket. Each
// dialog works on one Stock and reports 1 (OK) or 2 (Cancel).

#include <cstdint>
#include <memory>
#include <string>

#include "model/stock.h"
#include "settings/ticket_keys.h"

namespace bundle {
class Bundle;
}
namespace printing {
class Ticket;
}

/// Units of the custom size dialog.
inline constexpr int32_t kCustomSizeUnitsInches = 1;
inline constexpr int32_t kCustomSizeUnitsMillimetres = 2;

/// The unit the custom size dialog showed last (1 inches, 2 millimetres; 0
/// before its first run); the next run opens in it.
// Shared across panels for the process.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern int32_t gCurrentUnits;

/// Separator options (values of SeparatorOptionMap).
inline constexpr int32_t kSeparatorOptionNone = 1;
inline constexpr int32_t kSeparatorOptionBlank = 2;
inline constexpr int32_t kSeparatorOptionPrinted = 3;
inline constexpr const char* kSeparatorsClient = "O";

/// Edits `stock` (in/out, changed only on OK, by Stock::operator= from the
/// working copy) in the window "Advanced Paper Selection" of the description
/// "StockDialogs" in `bundle`. `mode` is the host's DialogMode, `context` the
/// stock's JobContext; `namedPaper` chooses the form with the punched,
/// weight and further attribute controls hidden (the stock menus always set
/// it). `outResult` receives 1 (OK) or 2 (Cancel). 0, -50 for a missing
/// argument, or the status of loading or running the window.
int32_t RunModalAdvancedStockSelection(bundle::Bundle* bundle, int32_t mode, JobContext context, bool namedPaper,
                                       Stock* stock, int32_t* outResult);

/// Asks for a custom page size in the window "Custom Size Setup": on OK
/// `ioWidth` and `ioLength` receive the size in 1/100 mm; unchanged on
/// Cancel. Unset (kUnsetValue) inputs open as the locale's default size.
/// Limits come from GetMediaLimits. `outResult` 1 (OK) or 2 (Cancel). -50
/// when any pointer is missing, else 0 or the window's status.
int32_t RunModalCustomStockSizeDialog(bundle::Bundle* bundle, int32_t* outResult, int32_t* ioWidth, int32_t* ioLength);

/// Edits the separator option (in/out) and, unless it ends as 1 (none),
/// the colour of `stock` (in/out) in the window "Transparency Separators".
/// Both change only on OK. `outResult` 1 (OK) or 2 (Cancel). -50 for a
/// missing argument, else 0 or the window's status.
int32_t RunModalSeparatorsDialog(bundle::Bundle* bundle, int32_t* ioOption, Stock* stock, int32_t* outResult);

/// Reads the separators from `ticket` (borrowed): `*outOption` starts as 1
/// and takes "com.ondak.print.SeparatorOption" when present; the caller's
/// stock is replaced by a new default Stock whose colour, for an option other
/// than 1, is "com.ondak.print.SeparatorColor" when present. The status of the
/// last lookup (0 found, else the ticket's not-found status); -50 for a
/// missing argument.
int32_t SyncSeparatorsFromTicket(printing::Ticket* ticket, int32_t* outOption, std::unique_ptr<Stock>* ioStock);

/// Writes "com.ondak.print.SeparatorOption" always and, when `option` is not
/// 1, "com.ondak.print.SeparatorColor" from `stock` (an existing colour item
/// is left as it is for option 1). Numbers, client "O", unlocked. -50 for a
/// missing ticket or (with an option other than 1) stock, else the status of
/// the last write.
int32_t SyncSeparatorsToTicket(printing::Ticket* ticket, int32_t option, const Stock* stock);

/// The preview picture of the separators dialog: "Paper_TransparencySeparators_
/// NoSeps.gif" for option 1, "..._BlnkSeps-<colour>.gif" for 2 and
/// "..._PrntdSeps-<colour>.gif" for 3 (colour names as the stock icon's,
/// Clear drawn as White); empty for another option.
std::string SeparatorPreviewImageName(int32_t option, int32_t color);

/// Registers the custom size and advanced selection dialogs with the stock
/// menus (also done when the plug-in loads). Safe to call again.
void InstallStockSelectionDialogs();

// ---- custom size arithmetic (exposed for its tests) ----------------------------

/// The locale's default unit: inches for the "U.S." measurement system,
/// millimetres otherwise.
int32_t CustomSizeDefaultUnits();
/// The locale's default size in 1/100 mm: 21590 x 27940 (US Letter) for
/// "U.S.", 21000 x 29700 (A4) otherwise.
void CustomSizeDefaultSize(int32_t* width, int32_t* length);
/// A media limit in points as a spin limit of `units`: round(points x 100/72)
/// hundredths of an inch or round(points x 254/72) tenths of a millimetre.
int32_t CustomSizeLimitFromPoints(float points, int32_t units);
/// 1/100 mm as the dialog shows it: round(value / 2.54) / 10 (truncated)
/// hundredths of an inch, or value / 10 tenths of a millimetre.
int32_t CustomSizeFromHundredthsMillimetre(int32_t value, int32_t units);
/// The reverse: round(hundredths of an inch x 25.4), or tenths of a
/// millimetre x 10.
int32_t CustomSizeToHundredthsMillimetre(int32_t value, int32_t units);
/// A shown value moved from one unit to the other: round(v / 2.54) from
/// tenths of a millimetre to hundredths of an inch, round(v x 2.54) back;
/// unchanged for equal units.
int32_t CustomSizeConvertUnits(int32_t value, int32_t fromUnits, int32_t toUnits);

#pragma once

// The print settings the printing stage turns into the printer's language:
// typed reads of what the panels and the accounting pane stored. Secrets
// (passcodes, accounting codes, fax numbers, card numbers) are read here and
// never written to a diagnostic.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist/plist.h"

namespace printing {
class Ticket;
}

namespace settings {

inline constexpr int32_t kPrintQualityPhoto = 200;
inline constexpr int32_t kPrintQualityStandard = 201;

/// "com.ondak.print.FinishingOutputColor": 200 photo, 201 standard (the default).
int32_t ReadPrintQuality(const printing::Ticket& ticket);

/// "com.ondak.print.BannerPage": true for On.
bool ReadBannerPage(const printing::Ticket& ticket);

/// The accounting codes the accounting pane stored; empty when none.
struct AccountingCodes {
    bool on = false; ///< the accounting system is on ("com.ondak.Act.On" not 0)
    std::string userID;
    std::string accountID;
};
AccountingCodes ReadAccountingCodes(const printing::Ticket& ticket);

/// Image shift of an exception range, in points (positive right and up).
struct ImageShift {
    bool on = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; ///< side 1 and side 2
};

/// One special page entry: a cover (first = last = 0), an insert (sheets
/// after page `first`) or an exception range.
struct SpecialPage {
    int32_t first = 0;
    int32_t last = 0;
    int32_t quantity = 1;                     ///< inserts
    int32_t sides = 0;                        ///< covers: SidesImaged; exceptions: plex (0 the job's)
    const plist::Dictionary* stock = nullptr; ///< borrowed; null for none
    ImageShift shift;                         ///< exceptions
};
std::vector<SpecialPage> ReadInserts(const printing::Ticket& ticket);
std::vector<SpecialPage> ReadExceptions(const printing::Ticket& ticket);
/// The cover as a special page; none without one.
std::optional<SpecialPage> ReadCover(const printing::Ticket& ticket, bool front);

/// Reads the numbers of a stock dictionary (absent or kUnsetValue: none).
struct StockNumbers {
    std::optional<int32_t> size, type, color, source, weight;
};
StockNumbers ReadStockNumbers(const plist::Dictionary* stock);

/// Transparency separators: 1 none, 2 blank, 3 printed, with their colour.
struct Separators {
    int32_t option = 1;
    std::optional<int32_t> color; ///< a "MediaColor" value
};
Separators ReadSeparators(const printing::Ticket& ticket);

/// The chosen watermark; none when no watermark is chosen.
struct WatermarkChoice {
    std::string name;           ///< the entry of the shared watermarks file
    std::string subsetFontName; ///< the font program's key there ("" none)
    int32_t layering = 2;       ///< 1 background, 2 blend, 3 foreground
    bool firstPageOnly = false;
};
std::optional<WatermarkChoice> ReadWatermarkChoice(const printing::Ticket& ticket);

/// A LAN fax job's recipients and options.
struct FaxJob {
    struct Recipient {
        std::string name;
        std::string number; ///< as typed; never logged
    };
    std::vector<Recipient> recipients;
    std::string dialingPrefix;
    std::string creditCard; ///< never logged
    bool coverSheet = false;
    std::string coverNotes;
    bool confirmationSheet = true;
    int32_t resolution = 2; ///< 1 standard, 2 fine, 3 superfine
    int32_t sendSpeed = 3;
    std::optional<int64_t> sendTime; ///< seconds since 1904, local time
};
FaxJob ReadFaxJob(const printing::Ticket& ticket);

} // namespace settings

#pragma once

// The print settings that more than one place reads or writes, each with one
// typed read and one write on the print settings ticket. How a setting is
// stored (which keys, which PPD choice, which fallbacks) is known here only.

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist/plist.h"

namespace printing {
class Ticket;
}
struct ppd_file_s;

namespace settings {

// ---- two-sided printing --------------------------------------------------------

enum class TwoSided : int32_t {
    OneSided = 1,
    LongEdge = 2,  ///< "DuplexNoTumble"
    ShortEdge = 3, ///< "DuplexTumble"
};

/// The setting for a stored number (1, 2 or 3); none for anything else.
std::optional<TwoSided> TwoSidedFromNumber(int64_t number);
/// The PPD's "Duplex" choice of a setting.
const char* TwoSidedChoice(TwoSided sides);

/// The job's two-sided setting: the number "com.ondak.print.FinishingDuplex",
/// else "com.apple.print.PrintSettings.PMDuplexing", else the ticket's
/// "Duplex" choice, else the default choice of `ppd` (may be null); none when
/// none of them says.
std::optional<TwoSided> ReadTwoSided(const printing::Ticket& ticket, ppd_file_s* ppd);

/// What the user chose: stored in all three places. A value remembered by
/// booklet layout is dropped, since the user has now chosen again.
void ChooseTwoSided(printing::Ticket& ticket, TwoSided sides);

/// Makes the three stored places agree on what ReadTwoSided finds (a ticket
/// from elsewhere may hold only one of them); nothing without a value.
void SettleTwoSided(printing::Ticket& ticket, ppd_file_s* ppd);

// ---- booklet layout -------------------------------------------------------------

bool ReadBookletLayout(const printing::Ticket& ticket);

/// Booklet layout on: the user's two-sided setting and the job paper's size
/// are remembered (once, when layout was off and nothing is remembered yet)
/// and short-edge printing is forced.
void BeginBookletLayout(printing::Ticket& ticket, ppd_file_s* ppd);

/// Booklet layout off: the remembered two-sided setting and job paper size
/// come back (and are forgotten). Harmless when booklet layout was off.
void EndBookletLayout(printing::Ticket& ticket);

/// The two-sided setting booklet layout remembered; none when none is held.
std::optional<TwoSided> RememberedTwoSided(const printing::Ticket& ticket);

/// The booklet's options besides layout itself.
struct BookletOptions {
    int32_t drawOutlines = 1; ///< 1 no page borders, 2 page borders
    int32_t gutter = 24;      ///< points
    int32_t creep = 0;        ///< tenths of a point
    /// "PageSize" value of the booklet's new paper, none for the job's own.
    std::optional<int32_t> newSize;

    bool operator==(const BookletOptions&) const = default;
};

/// The options a panel's fields hold (`newSize` kUnsetValue for none).
BookletOptions MakeBookletOptions(int32_t drawOutlines, int32_t gutter, int32_t creep, int32_t newSize);

/// The stored options; `fallback` supplies what the ticket lacks.
BookletOptions ReadBookletOptions(const printing::Ticket& ticket, const BookletOptions& fallback = {});
/// Stores the options; the new size goes into the stored job paper ("Size",
/// removed for none) with "com.ondak.print.BookletForceNewSize".
void WriteBookletOptions(printing::Ticket& ticket, const BookletOptions& options);

// ---- fold and finishing ------------------------------------------------------------

inline constexpr int32_t kFoldNone = 1;
inline constexpr int32_t kFoldBooklet = 43;
inline constexpr int32_t kFoldBookletStaple = 53;
inline constexpr int32_t kFinishingOptionsBooklet = 24;

/// Whether an "ODFold" value folds a booklet.
bool IsBookletFold(int32_t fold);

/// The "ODFold" value of the ticket (else the PPD default); none without either.
std::optional<int32_t> ReadFold(const printing::Ticket& ticket, ppd_file_s* ppd);
/// Stores the fold and keeps the finishing code with it: a booklet fold sets
/// booklet finishing (24) with its bind value, any other fold ends a booklet
/// finishing code and its bind value.
void WriteFold(printing::Ticket& ticket, int32_t fold);

int32_t ReadFinishingOptions(const printing::Ticket& ticket);
void WriteFinishingOptions(printing::Ticket& ticket, int32_t options);
int32_t ReadBindValue(const printing::Ticket& ticket);
void WriteBindValue(printing::Ticket& ticket, int32_t value);

// ---- the job's paper ---------------------------------------------------------------

/// The stored job paper (a stock dictionary), borrowed; null when none.
const plist::Dictionary* ReadJobPaper(const printing::Ticket& ticket);
void WriteJobPaper(printing::Ticket& ticket, const plist::Dictionary& stock);
/// The job paper's size ("Size"), none when it has none.
std::optional<int32_t> ReadJobPaperSize(const printing::Ticket& ticket);

// ---- covers --------------------------------------------------------------------------

/// The stored cover dictionaries, borrowed; null when absent.
const plist::Dictionary* ReadFrontCover(const printing::Ticket& ticket);
const plist::Dictionary* ReadBackCover(const printing::Ticket& ticket);
/// Stores a cover, or removes it for null.
int32_t WriteFrontCover(printing::Ticket& ticket, const plist::Dictionary* cover);
int32_t WriteBackCover(printing::Ticket& ticket, const plist::Dictionary* cover);

// ---- job type ------------------------------------------------------------------------

inline constexpr int32_t kJobTypeNormal = 1;
inline constexpr int32_t kJobTypeSavedJob = 3;
inline constexpr int32_t kJobTypeFax = 5;
inline constexpr int32_t kJobTypeSecurePrint = 6;
inline constexpr int32_t kJobTypeDelayedPrint = 7;
inline constexpr int32_t kJobTypeSampleSet = 8;

/// The job type with its options, as the job type dictionary holds them.
struct JobType {
    int32_t type = kJobTypeNormal;
    int32_t mediaType = 1;
    bool useJobName = true;
    std::optional<std::string> savedJobName;
    std::optional<std::string> savedJobFolder; ///< none: the public folder
    std::optional<std::string> passcode;       ///< never logged
    /// A saved job carries the passcode only when secured.
    bool securedSavedJob = false;
    std::optional<int64_t> delayedPrintTime; ///< seconds since 1904-01-01 00:00:00 local time
    int32_t saveDisposition = 1;             ///< 1 save, 2 save and print
    /// Entries the system does not know, kept as they came.
    plist::Ref<plist::Dictionary> others;
};

/// What the printer can take, for checking a stored job type.
struct PrinterJobTypes {
    bool jobStorage = true; ///< saved jobs
    bool fax = true;        ///< LAN fax
};

/// A passcode the printer takes: 4 to 10 decimal digits.
bool IsValidPasscode(const std::string& passcode);

/// The stored job type, or the defaults without one. A job type the printer
/// cannot take becomes Normal, a passcode that is not 4 to 10 digits and a
/// delayed time already past are treated as absent; each such repair is
/// named on standard error (never the passcode). `now1904` is the present
/// in seconds since 1904 (local time).
JobType ReadJobType(const printing::Ticket& ticket, const PrinterJobTypes& printer, int64_t now1904);
/// Stores the job type dictionary: the known entries from `job`, the others
/// as they are. "SaveDisposition" only for a saved job; the passcode is left
/// out for a saved job that is not secured.
void WriteJobType(printing::Ticket& ticket, const JobType& job);
/// Only the job type number of the stored dictionary (1 without one).
int32_t ReadJobTypeNumber(const printing::Ticket& ticket);

// ---- the dialog's own panes: copies and pages, layout, page format --------------

inline constexpr int32_t kMaxCopies = 9999;
/// PMLastPage of a job that prints to the document's end.
inline constexpr int32_t kLastPageOfDocument = INT32_MAX;

struct CopiesAndPages {
    int32_t copies = 1;
    bool collate = true;
    int32_t firstPage = 1;
    int32_t lastPage = kLastPageOfDocument;
    bool allPages() const { return firstPage == 1 && lastPage == kLastPageOfDocument; }
    bool operator==(const CopiesAndPages&) const = default;
};

/// The stored copies, collation and page range of the print settings; a
/// value out of range (copies outside 1 to 9999, a first page after the
/// last) is read as its default and named on standard error.
CopiesAndPages ReadCopiesAndPages(const printing::Ticket& ticket);
void WriteCopiesAndPages(printing::Ticket& ticket, const CopiesAndPages& pages);

enum class SheetBorder : int32_t {
    None = 0,
    SingleHairline = 1,
    SingleThin = 2,
    DoubleHairline = 3,
    DoubleThin = 4,
};

struct SheetLayout {
    int32_t pagesPerSheet = 1; ///< 1, 2, 4, 6, 9 or 16
    SheetBorder border = SheetBorder::None;
    bool operator==(const SheetLayout&) const = default;
};

/// Whether `pages` is a number of pages per sheet the layout offers.
bool IsPagesPerSheet(int32_t pages);
/// Rows and columns of a sheet of `pages` (portrait): 2 is 1 × 2, 6 is 2 × 3.
void SheetGrid(int32_t pages, int32_t* rows, int32_t* columns);
/// The stored layout: pages per sheet from "PMLayoutNUp" with its rows and
/// columns, the border from "PMBorder" and "PMBorderType".
SheetLayout ReadSheetLayout(const printing::Ticket& ticket);
/// Stores the layout; "PMLayoutNUp" is true only for more than one page.
void WriteSheetLayout(printing::Ticket& ticket, const SheetLayout& layout);

enum class Orientation : int32_t {
    Portrait = 1,
    Landscape = 2,
    ReversePortrait = 3,
    ReverseLandscape = 4,
};

/// The page format: the paper as the PPD names it, its size and printable
/// area (unrotated, points), the orientation and the scale.
struct PageFormat {
    std::string paperName; ///< the PPD's "PageSize" choice
    double widthPoints = 612;
    double heightPoints = 792;
    /// Printable area, from the paper's lower left corner.
    double imageableLeft = 0, imageableBottom = 0, imageableRight = 612, imageableTop = 792;
    Orientation orientation = Orientation::Portrait;
    double scale = 1.0;   ///< 1.0 is 100 %
    bool hasPaper = true; ///< false: the page format named no paper
    bool landscape() const
    {
        return orientation == Orientation::Landscape || orientation == Orientation::ReverseLandscape;
    }
    /// The page as it prints: width and height exchanged in landscape.
    double orientedWidth() const { return landscape() ? heightPoints : widthPoints; }
    double orientedHeight() const { return landscape() ? widthPoints : heightPoints; }
};

/// The page format `ppd`'s choice `paperName` gives (its size and printable
/// area); none when the PPD has no such size.
std::optional<PageFormat> PageFormatOfPaper(ppd_file_s* ppd, const std::string& paperName);
/// The page format ticket's paper, orientation and scale. `hasPaper` is
/// false (and the paper's size Letter's) when it holds no paper rectangle,
/// though its name may be there;
/// orientation and scale out of range read as portrait and 100 %.
PageFormat ReadPageFormat(const printing::Ticket& pageFormat);
/// Stores the page format: the paper information sub-ticket's paper name,
/// paper rectangle and page rectangle (top, left, bottom, right as 64-bit
/// floats, from the printable area's top left corner, as the platform keeps
/// them), the orientation and the scale.
void WritePageFormat(printing::Ticket& pageFormat, const PageFormat& format);
// ---- the watermark's font programs ----------------------------------------------

/// One font program of the job's watermark in the watermarks file: it draws
/// the recorded glyphs firstGlyph to firstGlyph + glyphCount − 1, code i of
/// the program showing recorded glyph i.
struct WatermarkFontProgram {
    std::string name;
    int32_t firstGlyph = 0;
    int32_t glyphCount = 0;
    bool operator==(const WatermarkFontProgram&) const = default;
};

/// The job's font programs in glyph order: the list
/// "com.ondak.print.watermark.SubsetFonts" when it is sound and its first
/// entry is the program "com.ondak.print.watermark.SubsetFontName" names;
/// else that one program for all `glyphCount` recorded glyphs; none without
/// a name.
std::vector<WatermarkFontProgram> ReadWatermarkFontPrograms(const printing::Ticket& ticket, int32_t glyphCount);

/// Names the job's programs: "SubsetFontName" the first, "SubsetFonts" all.
/// An empty list removes both, so that a job never names a program that
/// another job stored.
void WriteWatermarkFontPrograms(printing::Ticket& ticket, const std::vector<WatermarkFontProgram>& programs);

// ---- diagnostics ----------------------------------------------------------------------

/// A stored item of the wrong kind or value, said once per key on standard
/// error with what was expected.
void ReportRepairedItem(const char* key, const char* what);

} // namespace settings

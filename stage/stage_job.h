#pragma once

// What the printing stage does to one job, read once from the print
// settings ticket: the PJL job header's items, the paper of special pages by
// PPD choice, separators, image shift and the watermark. It travels from the
// host to the CUPS filter in two parts: job options anyone may see, and the
// secrets (passcode, accounting codes, fax numbers and card) in a text that
// cupsd keeps private (the job's auth-info, given to filters only in their
// environment).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace printing {
class Ticket;
}
struct ppd_file_s;

namespace stage {

/// PPD main keyword and choice pairs that select one paper.
using Paper = std::vector<std::pair<std::string, std::string>>;

/// The most sheets one insert, and all of a job's inserts, may hold.
inline constexpr int32_t kMaxInsertedSheets = 99999;

struct InsertSheets {
    int32_t afterPage = 0; ///< 0: before the first page
    int32_t count = 1;
    Paper paper;
};

struct ExceptionRange {
    int32_t first = 1, last = 1;
    Paper paper;
    bool shift = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; ///< points, side 1 and side 2
};

struct Cover {
    bool printed = false; ///< the document's page prints on it; else a blank sheet
    Paper paper;
};

struct FaxRecipient {
    std::string name;
    std::string number;
};

struct StageJob {
    // The PJL job header.
    int32_t jobType = 1; ///< settings::kJobType*
    std::string passcode;
    std::string savedJobName, savedJobFolder;
    int32_t saveDisposition = 1; ///< 1 save, 2 save and print
    int64_t delayUntil = 0;      ///< seconds since 1970 (UTC); 0 none
    std::string userID, accountID;
    std::vector<FaxRecipient> faxRecipients;
    std::string faxPrefix, faxCard;
    bool faxCover = false;
    std::string faxCoverNotes;
    int32_t faxResolution = 2;
    bool photoQuality = false; ///< "PHOTO" in place of the PPD's print quality

    /// The page format's scale: each page's content, not the paper, about
    /// the top left corner of the content as it reads (100: unchanged).
    int32_t scalePercent = 100;
    /// The queue turns the pages half a turn (a reversed orientation), so
    /// the content's top left corner is the paper's bottom right.
    bool scaleFromBottomRight = false;

    // Per page.
    std::optional<Cover> frontCover, backCover;
    std::vector<InsertSheets> inserts;
    std::vector<ExceptionRange> exceptions;
    int32_t separators = 1; ///< 1 none, 2 blank, 3 printed
    Paper separatorPaper;

    // The watermark of the shared watermarks file, and its font programs
    // there in glyph order: program p shows recorded glyphs first to
    // first + count - 1, code i of it recorded glyph i.
    struct FontProgram {
        std::string name;
        int32_t first = 0, count = 0;
        bool operator==(const FontProgram&) const = default;
    };
    std::string watermark;
    std::vector<FontProgram> watermarkFonts;
    int32_t watermarkLayering = 2; ///< 1 behind, 2 blended in front, 3 in front
    bool watermarkFirstPageOnly = false;

    /// Whether the secrets part holds anything.
    bool hasSecrets() const;
};

/// The PPD choice of a ticket number for a keyword ("" for none).
using ChoiceLookup = std::function<std::string(const std::string& keyword, int64_t value)>;

/// The scales a page format may hold, in percent.
inline constexpr int32_t kMinScalePercent = 1, kMaxScalePercent = 400;

/// Reads the job from the print settings (through settings/). `ppd` (may be
/// null) limits papers to the choices it has; `now1970` is the present;
/// `pageFormat` (may be null) gives the scale and orientation.
StageJob ReadStageJob(const printing::Ticket& ticket, ppd_file_s* ppd, const ChoiceLookup& choices, int64_t now1970,
                      const printing::Ticket* pageFormat = nullptr);

/// The public part as job options ("ondak-stage-…"), values in a form
/// CUPS passes through argv[5] unchanged.
std::vector<std::pair<std::string, std::string>> EncodeStageOptions(const StageJob& job);
/// The secret part as one line of text; "" when there are none.
std::string EncodeStageSecrets(const StageJob& job);

/// Reads a job back. `options` the job options of the filter's argv[5]
/// (name, value; the stage's own and CUPS's "orientation-requested");
/// `secrets` the text of EncodeStageSecrets (may be null).
/// False with `error` when the options ask for secrets that are not there.
bool DecodeStageJob(const std::vector<std::pair<std::string, std::string>>& options, const char* secrets, StageJob* job,
                    std::string* error);

/// "%XX" for every byte but letters, digits and "-_.:/".
std::string PercentEncode(const std::string& text);
std::string PercentDecode(const std::string& text);

} // namespace stage

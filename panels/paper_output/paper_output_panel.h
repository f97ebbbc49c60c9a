#pragma once

// The Paper/Output panel: job type, paper, two-sided printing, stapling,
// hole punching, folding and booklet creation, print quality and output
// destination; and the booklet creation dialog it opens.

#include <cstdint>
#include <string>

#include "panels/paper_output/paper_output_context.h"
#include "platform/printing/pde_interface.h"

// Finishing options codes ("com.ondak.print.FinishingOptions").
inline constexpr int32_t kFinishingNone = 0;
inline constexpr int32_t kFinishingSingleStaple = 4;
inline constexpr int32_t kFinishingDualStaple = 9;
inline constexpr int32_t kFinishingMultipleStaple = 53;
inline constexpr int32_t kFinishingPunch = 30;
inline constexpr int32_t kFinishingFold = 40;
inline constexpr int32_t kFinishingBooklet = 24;

// Finishing menu commands.
inline constexpr toolkit::FourCharCode kNoStapleCommand = toolkit::FourCC("Stp0");
inline constexpr toolkit::FourCharCode kSingleStapleCommand = toolkit::FourCC("Stp1");
inline constexpr toolkit::FourCharCode kDualStapleCommand = toolkit::FourCC("Stp2");
inline constexpr toolkit::FourCharCode kMultipleStapleCommand = toolkit::FourCC("Stp4");
inline constexpr toolkit::FourCharCode kNoPunchCommand = toolkit::FourCC("Hpn0");
inline constexpr toolkit::FourCharCode kPunchCommand = toolkit::FourCC("HPun");
inline constexpr toolkit::FourCharCode kDualPunchCommand = toolkit::FourCC("Hpn2");
inline constexpr toolkit::FourCharCode kTriplePunchCommand = toolkit::FourCC("Hpn3");
inline constexpr toolkit::FourCharCode kQuadruplePunchCommand = toolkit::FourCC("Hpn4");
inline constexpr toolkit::FourCharCode kNoFoldCommand = toolkit::FourCC("Fld0");
inline constexpr toolkit::FourCharCode kBiFoldCommand = toolkit::FourCC("Bfld");
inline constexpr toolkit::FourCharCode kCFoldCommand = toolkit::FourCC("Cfld");
inline constexpr toolkit::FourCharCode kZFoldCommand = toolkit::FourCC("Zfld");
inline constexpr toolkit::FourCharCode kZFoldHalfSheetCommand = toolkit::FourCC("Zfol");
inline constexpr toolkit::FourCharCode kBookletCreationCommand = toolkit::FourCC("Bkcr");
inline constexpr toolkit::FourCharCode kSeparatorsOptionCommand = toolkit::FourCC("Osep");

// Pictures of the panel, for PaperOutputPictureName.
enum PaperOutputPicture : int32_t {
    kPictureJobType = 0,
    kPictureDuplex,
    kPictureStaple,
    kPicturePunch,
    kPictureFinishing,
    kPicturePrintQuality,
    kPictureCount,
};

/// The view property that holds the file name of the picture a picture
/// control shows (UTF-8; empty when it shows none). Kept current at every
/// redraw so that scripts can see which picture is up.
inline constexpr toolkit::FourCharCode kPicturePropertyCreator = toolkit::FourCC("OPOU");
inline constexpr toolkit::FourCharCode kPicturePropertyTag = toolkit::FourCC("pict");

/// The panel's entry: the panel's one-word interface object, whose table has
/// slots 3 to 9 filled; one for the process, never freed. 0; -50 without `out`.
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus GetPaperOutputPanelInterface(PanelInterface** out);

/// Leaves booklet mode: booklet layout off (two-sided back to what the user
/// had before the booklet, enabled) and a booklet finishing code cleared
/// with the fold and its bind value.
void UnselectBooklet(PaperOutputContext* context);

/// Checks the finishing menu's items from the record. The lookup status when
/// there is no finishing button or menu; 0 otherwise.
int32_t MarkFinishingMenu(PaperOutputContext* context);

/// The finishing summary: "- <text>\n" lines, a new string in `*out`. 0;
/// -50 for a missing argument.
int32_t CreateFinishingString(PaperOutputContext* context, plist::Ref<plist::String>* out);

/// Appends "- Separators: <colour>" on a line of its own to the text of
/// `view` when `separatorOption` is 2 or 3. 0; -50 for a missing view or
/// bundle.
int32_t AppendSeparatorSummary(toolkit::View* view, bundle::Bundle* bundle, int32_t separatorOption,
                               const Stock* separatorStock);

/// The picture file name a picture control shows for the record (and, for
/// the job type, staple and punch pictures, the current popup values); ""
/// when the rule gives none.
std::string PaperOutputPictureName(const PaperOutputContext* context, PaperOutputPicture picture);

/// The draw handler of the picture controls (`userData` is the context).
/// Draws the control's picture and always passes the event on.
int32_t pdeShellPaperOutputDrawIconEventHandler(toolkit::Event& event, void* userData);

/// The panel's handler for control hits and commands (`userData` is the
/// context).
int32_t pdeShellPaperOutputEventHandler(toolkit::Event& event, void* userData);

/// Builds the staple, punch and finishing controls from the installed
/// features (part of the first Open). Exposed for tests through Open only.
void BuildFinishingControls(PaperOutputContext* context);

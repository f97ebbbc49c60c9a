#pragma once

// The Booklet/Watermark panel: booklet layout, page borders and the booklet
// options dialog; the job's watermark with its layering and pages, a
// preview on the current page, the watermark editor, and the watermark's
// font program stored for the printing stage.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "platform/printing/pde_interface.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/views.h"
#include "plugin/panel_interface.h"
#include "settings/print_settings.h"
#include "vocabulary/settings_maps.h"
#include "watermark/watermark_drawing.h"

namespace printing {
class Ticket;
}
#include "settings/ticket_keys.h"

/// The watermarks file the panel reads and writes.
inline constexpr const char* kWatermarksFileName = "com.ondak.printing.watermarks.plist";

// Ticket keys of the watermark.
inline constexpr toolkit::FourCharCode kWatermarkNoneCommand = toolkit::FourCC("OWmX");
inline constexpr toolkit::FourCharCode kWatermarkChooseCommand = toolkit::FourCC("OWmW");
inline constexpr toolkit::FourCharCode kWatermarkBackgroundCommand = toolkit::FourCC("OWmB");
inline constexpr toolkit::FourCharCode kWatermarkBlendCommand = toolkit::FourCC("OWmL");
inline constexpr toolkit::FourCharCode kWatermarkForegroundCommand = toolkit::FourCC("OWmF");
inline constexpr toolkit::FourCharCode kWatermarkAllPagesCommand = toolkit::FourCC("OWmA");
inline constexpr toolkit::FourCharCode kWatermarkFirstPageCommand = toolkit::FourCC("OWm1");
inline constexpr toolkit::FourCharCode kWatermarkNewCommand = toolkit::FourCC("OWmN");
inline constexpr toolkit::FourCharCode kWatermarkEditCommand = toolkit::FourCC("OWmE");
inline constexpr toolkit::FourCharCode kWatermarkDeleteCommand = toolkit::FourCC("OWmD");

/// The view property of the booklet picture that names the picture shown
/// (UTF-8), kept current at every draw so scripts can see it.
inline constexpr toolkit::FourCharCode kBookletPicturePropertyCreator = toolkit::FourCC("OBWm");
inline constexpr toolkit::FourCharCode kBookletPicturePropertyTag = toolkit::FourCC("pict");

/// The font programs convertFont made for a job (convert_font.cpp).
struct ConvertedFonts;

/// One per dialog; made by Prologue, freed by Terminate.
struct _BookletWatermarkContext {
    // The panel's operations; PanelAdapter makes them the slot table.
    ONDAK_PANEL_OPERATIONS;

    bool opened = false;
    bundle::Bundle* bundle = nullptr;
    std::string title;
    toolkit::Window* window = nullptr;
    OndakPrintSessionRef session = nullptr;
    toolkit::View* pane = nullptr;      // the view the shell made for the panel
    toolkit::View* panelView = nullptr; // the description's root view, in the pane
    toolkit::View* bookletLayoutPopup = nullptr;
    toolkit::View* pageBordersPopup = nullptr;
    toolkit::View* bookletPicture = nullptr;
    toolkit::View* bookletOptionsButton = nullptr;
    toolkit::View* watermarkPopup = nullptr;
    toolkit::View* watermarkPreview = nullptr;
    int32_t bookletLayout = 2;   // 1 on, 2 off
    int32_t drawOutlines = 1;    // 1 no page borders, 2 page borders
    int32_t newSize = INT32_MIN; // kUnsetValue: no new size
    int32_t gutter = 24;
    int32_t creep = 0;
    int32_t fold = 0;          // "ODFold" value
    int32_t watermarkItem = 1; // menu position shown; 1 "NoWatermark"
    int32_t layering = 2;      // 1 background, 2 blend, 3 foreground
    int32_t pages = 4;         // 4 all pages, 5 first page only
    bool hasBookletFolder = false;
    double pageHeight = 0; // points
    double pageWidth = 0;
    std::string subsetFontName; // empty: none stored for this job
    // Every program of the job's line, in glyph order (the first is
    // subsetFontName's); empty with it.
    std::vector<settings::WatermarkFontProgram> subsetFonts;
    // What they are made of, stored by storeConvertedFonts; null with them.
    std::shared_ptr<const ConvertedFonts> convertedFonts;
    bool bookletLayoutAllowed = true; // false while the job has inserts or exceptions
    std::string pendingWatermark;     // the ticket's watermark, read before the menu was built
    // What the last read found of the booklet settings the Paper/Output panel
    // writes too: a write stores only what this panel changed since.
    int32_t foldRead = 0;
    settings::BookletOptions bookletRead;
    WatermarkPreviewBuffer preview;
    bool previewBufferReady = false;
    toolkit::EventHandlerRef paneHandler;
    toolkit::EventHandlerRef pictureHandler;
};
using BookletWatermarkContext = _BookletWatermarkContext;

/// The menu of a popup view; null for another kind of view or none.
inline toolkit::Menu* PopupMenuOf(toolkit::View* popup)
{
    auto* control = toolkit::AsKind<toolkit::MenuControl>(popup);
    return control ? control->menu() : nullptr;
}

/// The names of the watermarks file's list, shared by every dialog of the
/// process (reloaded by every Initialize and every edit).
std::vector<std::string>& BookletWatermarkList();

/// The panel's entry: a one-word object pointing at a ten-slot table with
/// slots 3 to 9 filled; both live as long as the process. 0; -50 without `out`.
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus GetBookletWatermarkPanelInterface(PanelInterface** out);

/// Empties `menu` and fills it from `map` (localized texts, commands, item
/// values), with one item per name of the watermark list right after the
/// first row (command 'OWmW', value the list index), and the options submenu
/// at the item of value -6. Returns the number of map rows.
int32_t PopulateWatermarkMenuFromMapAndHistory(bundle::Bundle* bundle, toolkit::Menu* menu, const SettingMap* map);

/// Enables "Edit..." and "Delete" and the options only with a watermark
/// chosen, and checks the layering and pages items of the record.
void MarkWatermarkMenu(BookletWatermarkContext* context);

/// Stores the booklet settings this panel changed since it last read the
/// ticket: booklet layout on or off (with its two-sided rule), the fold with
/// its finishing code, and the options while booklet layout is on.
void StoreBookletSettings(BookletWatermarkContext* context, printing::Ticket* ticket);

/// Renders the chosen watermark (a blank page for none) on the page size
/// into the preview buffer.
void renderWatermark(BookletWatermarkContext* context);

/// Makes the font programs of the text watermark `watermarkName` for the
/// printing stage, laid out on the job's page (`pageWidth` × `pageHeight`),
/// and names them in `subsetFontName` and `subsetFonts`; nothing is written
/// to the watermarks file until storeConvertedFonts (the job is printed), so
/// a dialog cancelled stores nothing. On systems from 10.4: for each font
/// file the laid-out line is drawn from (its own font, and the fonts that
/// supply characters it lacks), the subset of the recorded glyphs it draws,
/// as a Type 42 font (a Type 1 font for PostScript outlines) whose code i
/// shows recorded glyph i, named "OD-<font>-<digest>-OD" after the
/// PostScript name and a digest of the subset and its codes, so that two
/// jobs share a program only when it draws the same glyphs. Earlier systems
/// get the whole TrueType font under the font's PostScript name and name no
/// program. Programs are kept per process by font file, glyphs and name, and
/// the last conversion while the watermarks file is unchanged. 0 when the
/// programs were made; 1 for a picture watermark (nothing needed);
/// otherwise a negative status (-43 no entry or no font, -4207 outlines that
/// cannot go in a font program, or the converter's status). Whenever no
/// program was made, `subsetFontName` and `subsetFonts` are emptied.
int32_t convertFont(BookletWatermarkContext* context, std::string_view watermarkName);

/// Stores what the last convertFont made: the record's glyphs on the job's
/// page and each program not stored already, each in one locked write. When
/// anything cannot be stored (a font key that names a watermark or the list
/// gives -48; a record changed meanwhile -43; the file's statuses), the
/// names are emptied and removed from the session's print settings, since a
/// job names only programs that are in the file. 0 also with nothing to
/// store. Called by Terminate when the dialog is not cancelled.
int32_t storeConvertedFonts(BookletWatermarkContext* context);

/// Empties convertFont's per-process caches (benchmarks of a first conversion).
void ForgetConvertedFonts();

/// The Type 42 program of a subset font file: `subsetFont` converted under
/// `fontName` with the 256 codes mapped to `codeGlyphs` (the glyph numbers
/// of the subset; codes past the list show glyph 0). Appends to `output`.
/// The converter's status.
int32_t CreateType42Subset(const std::vector<uint8_t>& subsetFont, uint32_t glyphCount, std::string_view fontName,
                           const std::vector<uint32_t>& codeGlyphs, std::vector<uint8_t>& output);

/// The Type 1 program of the 'CFF ' table of a subset font (name-keyed,
/// without subroutines) under `fontName`, codes mapped as for
/// CreateType42Subset; hints are left out. Appends to `output`. 0; -4205 for
/// data that cannot be read, -4207 for a CID-keyed font or charstrings it
/// cannot turn into Type 1 (nothing is appended then).
int32_t CreateType1Subset(const std::vector<uint8_t>& cffTable, std::string_view fontName,
                          const std::vector<uint32_t>& codeGlyphs, std::vector<uint8_t>& output);

/// Loads the watermark `name` of the list into `data`: from the watermarks
/// file, or, while that file is damaged or missing, the built-in watermark of
/// that name.
bool loadChosenWatermark(BookletWatermarkContext* context, const std::string& name, WatermarkData* data);

/// The booklet picture's file name for the record.
const char* BookletWatermarkPictureName(const BookletWatermarkContext* context);

/// Brings the booklet picture's name property up to date and asks for a draw.
void RedrawBookletPicture(BookletWatermarkContext* context);

/// The panel's handlers for control hits and commands, and for drawing the
/// booklet picture (`userData` is the context).
int32_t bookletWatermarkEventHandler(toolkit::Event& event, void* userData);
int32_t bookletWatermarkDrawEventHandler(toolkit::Event& event, void* userData);

#pragma once

// Drawing the fax cover sheet: the From, To and Notes blocks wrapped into
// the content area, and the cover image over the whole page. Coordinates are
// as on paper: points, y upwards from the page's lower edge.

#include <cstdint>
#include <string>

#include "fax/fax_recipient.h"
#include "platform/plist/plist.h"
#include "watermark/watermark_drawing.h"

typedef struct _cairo cairo_t;

namespace graphics {
class TextLayout;
}
namespace toolkit {
class View;
}

/// 16.16 fixed-point numbers of the pen.
using FaxFixed = int32_t;
inline constexpr FaxFixed FaxFixedFromPoints(double points)
{
    return FaxFixed(points * 65536.0);
}
inline constexpr double FaxPointsFromFixed(FaxFixed f)
{
    return double(f) / 65536.0;
}

/// Cover page geometry.
inline constexpr double kFaxCoverMargin = 31;        // content inset on every side
inline constexpr double kFaxCoverFirstPenDrop = 103; // first pen y below the page top
inline constexpr double kFaxCoverBlockGap = 12;      // after the From and the To block
inline constexpr double kFaxCoverTextSize = 12;

/// The page of a "Size" value: Letter 612 × 792, A4 595 × 842 points.
WatermarkRect FaxCoverPageRect(int32_t size);

/// Draws the text of `layout` line by line into `cr` (a page of
/// `pageHeight` points, cairo's y down): each line is broken to `lineWidth`,
/// the pen moves down by the line's ascent, the line is drawn at the pen
/// (x = the content rectangle's x) unless the pen minus its descent falls
/// below the content rectangle's bottom, and the pen moves down by the
/// descent. Ascent and descent are the line's logical extents, the font's
/// own (so every line of a style is one line height, blank lines too).
/// `textLength` bytes of the layout's text are drawn. True when it stopped
/// because the next line would not fit.
bool RenderWrappingText(graphics::TextLayout& layout, cairo_t* cr, double pageHeight, WatermarkRect content,
                        size_t textLength, FaxFixed* penX, FaxFixed* penY, FaxFixed lineWidth);

/// One block: the label (if any) in the label style, then the text in the
/// text style, both wrapping at the content width from the same pen. The
/// three names are the same operation.
void DrawFaxCoverSender(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
                        const std::string* label, const std::string& text);
void DrawFaxCoverRecipients(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
                            const std::string* label, const std::string& text);
void DrawFaxCoverNotes(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
                       const std::string* label, const std::string& text);

/// What a cover sheet shows. Empty labels are not drawn; an empty text
/// leaves its whole block out.
struct FaxCoverContent {
    /// Lines at the top of the content area, above the From block: the date
    /// the fax is sent ("Date: …") and, where known, its number of pages.
    std::string dateLine, pagesLine;
    std::string fromLabel, senderText;
    std::string toLabel, recipientsText;
    std::string notesLabel, notesText;
};

/// Draws the cover on a page context `cr` (cairo's y down) of `page`: white,
/// the three blocks, then `image` (may be null) through DrawWatermark in a
/// transparency layer of opacity density/100.
void DrawFaxCoverPage(cairo_t* cr, WatermarkRect page, const FaxCoverContent& content, WatermarkData* image);

/// Renders the cover as the page of `writer` (replacing the last; its
/// one-page PDF from GetPreviewPdfBytes). 0, or the status of rendering (-50
/// bad arguments, -108 out of memory).
int32_t DrawFaxCover(WatermarkPreviewBuffer* writer, WatermarkRect page, const FaxCoverContent& content,
                     WatermarkData* image);

/// The recipients of a cover's To block: each display name with its fax
/// number in parentheses, joined by ", " ("Erika Muster (0301234567)").
std::string CopyFaxCoverRecipientsText(const FaxRecipientList* recipients);

/// "LABEL DATE": the moment `since1904` (local seconds since 1904) as the
/// current locale writes a long date and a short time.
std::string CopyFaxCoverDateLine(const std::string& label, int64_t since1904);

/// The moment a job's fax is sent: its "SendTime", else now.
int64_t FaxCoverSendMoment(const plist::Dictionary* options);

/// What the LAN fax setup's preview shows of `options`: the sender only when
/// "ShowSender" is true (absent counts as false here), recipients for
/// "ShowRecipients" 2 (see CopyFaxCoverRecipientsText) or 3 (the custom
/// text), the `notes` given with "Notes Label", the date line with "Date
/// Label"; page from "Size".
FaxCoverContent FaxCoverContentFromOptions(const bundle::Bundle* bundle, const plist::Dictionary* options,
                                           const FaxRecipientList* recipients, const std::string& notes);

/// What a job's cover sheet shows, from the stored keys alone (the labels
/// the setup stored with them): the sender when "ShowSender" is true, the
/// recipients for "ShowRecipients" 2 or 3 (absent: none), the notes of
/// "CoverSheetNotes", the date line with "LocalizedDateLabel" (when the
/// setup stored one).
FaxCoverContent FaxCoverContentFromTicket(const plist::Dictionary* options, const FaxRecipientList* recipients);

/// The cover image of `options` when the image position (the setup's
/// "FAXWaterMarkSelectedIndex") is above 1 and "WatermarkName" names a record
/// of the cover-image file; its page is `page`. False (and `image` cleared)
/// otherwise.
bool LoadFaxCoverImage(const plist::Dictionary* options, int32_t imagePosition, WatermarkRect page,
                       WatermarkData* image);

/// A preview area: shows the page of `preview` (see DrawPreviewFromBuffer).
void InstallFaxCoverPreview(toolkit::View* area, WatermarkPreviewBuffer* preview);

#include "fax/fax_cover.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "fax/fax_options.h"
#include "platform/graphics/text.h"
#include "platform/toolkit/views.h"
#include "watermark/watermark_storage.h"

namespace {

// Each 16-bit component 255 of 65535: a black that is not quite black.
constexpr double kInk = 255.0 / 65535.0;

const graphics::TextStyle& LabelStyle()
{
    static const graphics::TextStyle style = [] {
        graphics::TextStyle s;
        s.size = kFaxCoverTextSize;
        s.bold = true;
        return s;
    }();
    return style;
}

const graphics::TextStyle& TextStyle()
{
    static const graphics::TextStyle style = [] {
        graphics::TextStyle s;
        s.size = kFaxCoverTextSize;
        return s;
    }();
    return style;
}

void RenderStyled(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
                  const std::string& text, const graphics::TextStyle& style)
{
    graphics::TextLayout layout(cr, text, style);
    RenderWrappingText(layout, cr, pageHeight, content, text.size(), penX, penY, FaxFixedFromPoints(content.width));
}

void DrawBlock(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
               const std::string* label, const std::string& text)
{
    if (!cr || !penX || !penY)
        return;
    if (label && !label->empty())
        RenderStyled(cr, pageHeight, content, penX, penY, *label, LabelStyle());
    RenderStyled(cr, pageHeight, content, penX, penY, text, TextStyle());
}

} // namespace

WatermarkRect FaxCoverPageRect(int32_t size)
{
    return size == kFaxCoverSizeA4 ? WatermarkRect{0, 0, 595, 842} : WatermarkRect{0, 0, 612, 792};
}

bool RenderWrappingText(graphics::TextLayout& layout, cairo_t* cr, double pageHeight, WatermarkRect content,
                        size_t textLength, FaxFixed* penX, FaxFixed* penY, FaxFixed lineWidth)
{
    if (!cr || !penX || !penY)
        return false;
    PangoLayout* pango = layout.pangoLayout();
    pango_layout_set_width(pango, int(FaxPointsFromFixed(lineWidth) * PANGO_SCALE));
    pango_layout_set_wrap(pango, PANGO_WRAP_WORD_CHAR);
    const int lines = pango_layout_get_line_count(pango);
    for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(pango, i);
        if (!line || size_t(line->start_index) >= textLength)
            break;
        // The font's ascent and descent, not the ink's: lines then keep the
        // font's line height, and a descender never touches the next line.
        PangoRectangle logical{};
        pango_layout_line_get_extents(line, nullptr, &logical);
        const double ascent = std::max(0.0, -double(logical.y) / PANGO_SCALE);
        const double descent = std::max(0.0, double(logical.y + logical.height) / PANGO_SCALE);
        *penX = FaxFixedFromPoints(content.x);
        *penY -= FaxFixedFromPoints(ascent);
        if (FaxPointsFromFixed(*penY) - descent < content.y)
            return true;
        cairo_move_to(cr, FaxPointsFromFixed(*penX), pageHeight - FaxPointsFromFixed(*penY));
        pango_cairo_show_layout_line(cr, line);
        *penY -= FaxFixedFromPoints(descent);
    }
    return false;
}

void DrawFaxCoverSender(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
                        const std::string* label, const std::string& text)
{
    DrawBlock(cr, pageHeight, content, penX, penY, label, text);
}

void DrawFaxCoverRecipients(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
                            const std::string* label, const std::string& text)
{
    DrawBlock(cr, pageHeight, content, penX, penY, label, text);
}

void DrawFaxCoverNotes(cairo_t* cr, double pageHeight, WatermarkRect content, FaxFixed* penX, FaxFixed* penY,
                       const std::string* label, const std::string& text)
{
    DrawBlock(cr, pageHeight, content, penX, penY, label, text);
}

void DrawFaxCoverPage(cairo_t* cr, WatermarkRect page, const FaxCoverContent& c, WatermarkData* image)
{
    if (!cr)
        return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, page.x, page.y, page.width, page.height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, kInk, kInk, kInk);
    const WatermarkRect content{float(kFaxCoverMargin), float(kFaxCoverMargin), float(page.width - 2 * kFaxCoverMargin),
                                float(page.height - 2 * kFaxCoverMargin)};
    FaxFixed penX = FaxFixedFromPoints(kFaxCoverMargin);
    FaxFixed penY = FaxFixedFromPoints(page.height - kFaxCoverFirstPenDrop);
    if (!c.senderText.empty()) {
        DrawFaxCoverSender(cr, page.height, content, &penX, &penY, &c.fromLabel, c.senderText);
        penY -= FaxFixedFromPoints(kFaxCoverBlockGap);
    }
    if (!c.recipientsText.empty()) {
        DrawFaxCoverRecipients(cr, page.height, content, &penX, &penY, &c.toLabel, c.recipientsText);
        penY -= FaxFixedFromPoints(kFaxCoverBlockGap);
    }
    if (!c.notesText.empty())
        DrawFaxCoverNotes(cr, page.height, content, &penX, &penY, &c.notesLabel, c.notesText);
    cairo_restore(cr);
    if (image) {
        cairo_save(cr);
        cairo_push_group(cr);
        DrawWatermark(cr, page, image);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::clamp(double(image->density) / 100.0, 0.0, 1.0));
        cairo_restore(cr);
    }
}

int32_t DrawFaxCover(WatermarkPreviewBuffer* writer, WatermarkRect page, const FaxCoverContent& content,
                     WatermarkData* image)
{
    if (!writer)
        return -50;
    return RenderPreviewPage(writer, page.width, page.height,
                             [&](cairo_t* cr) { DrawFaxCoverPage(cr, page, content, image); });
}

FaxCoverContent FaxCoverContentFromOptions(const bundle::Bundle* bundle, const plist::Dictionary* options,
                                           const FaxRecipientList* recipients, const std::string& notes)
{
    FaxCoverContent c;
    if (FaxOptionBool(options, kFaxCoverShowSenderProperty, false)) {
        auto str = [&](const char* key) { return plist::String::create(FaxOptionString(options, key)); };
        c.senderText =
            CreateLANFaxSenderInformation(str(kFaxSenderNameProperty).get(), str(kFaxSenderOrganizationProperty).get(),
                                          str(kFaxSenderEmailAddressProperty).get(),
                                          plist::String::create(CopyFaxString(bundle, "Phone Label")).get(),
                                          str(kFaxSenderPhoneNumberProperty).get(),
                                          plist::String::create(CopyFaxString(bundle, "Fax Label")).get(),
                                          str(kFaxSenderFaxNumberProperty).get())
                ->utf8();
        c.fromLabel = CopyFaxString(bundle, "From Label");
    }
    const int32_t show = FaxOptionInt32(options, kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsNone);
    if (show == kFaxCoverRecipientsAll && recipients) {
        for (size_t i = 0; i < recipients->count(); ++i) {
            if (i)
                c.recipientsText += ", ";
            c.recipientsText += DisplayNameFromRecipient(recipients->recipientAtIndex(i))->utf8();
        }
    } else if (show == kFaxCoverRecipientsCustom) {
        c.recipientsText = FaxOptionString(options, kFaxCoverCustomRecipientTextProperty);
    }
    if (show == kFaxCoverRecipientsAll || show == kFaxCoverRecipientsCustom)
        c.toLabel = CopyFaxString(bundle, "To Label");
    c.notesText = notes;
    if (!notes.empty())
        c.notesLabel = CopyFaxString(bundle, "Notes Label");
    return c;
}

FaxCoverContent FaxCoverContentFromTicket(const plist::Dictionary* options, const FaxRecipientList* recipients)
{
    FaxCoverContent c;
    auto str = [&](const char* key) { return plist::String::create(FaxOptionString(options, key)); };
    if (FaxOptionBool(options, kFaxCoverShowSenderProperty, false)) {
        c.senderText = CreateLANFaxSenderInformation(
                           str(kFaxSenderNameProperty).get(), str(kFaxSenderOrganizationProperty).get(),
                           str(kFaxSenderEmailAddressProperty).get(), str(kFaxCoverLocalizedPhoneLabel).get(),
                           str(kFaxSenderPhoneNumberProperty).get(), str(kFaxCoverLocalizedFaxLabel).get(),
                           str(kFaxSenderFaxNumberProperty).get())
                           ->utf8();
        c.fromLabel = FaxOptionString(options, kFaxCoverLocalizedFromLabel);
    }
    const int32_t show = FaxOptionInt32(options, kFaxCoverShowRecipientsProperty, kFaxCoverRecipientsNone);
    if (show == kFaxCoverRecipientsAll && recipients) {
        for (size_t i = 0; i < recipients->count(); ++i)
            c.recipientsText += (i ? ", " : "") + DisplayNameFromRecipient(recipients->recipientAtIndex(i))->utf8();
    } else if (show == kFaxCoverRecipientsCustom) {
        c.recipientsText = FaxOptionString(options, kFaxCoverCustomRecipientTextProperty);
    }
    c.toLabel = FaxOptionString(options, kFaxCoverLocalizedToLabel);
    c.notesText = FaxOptionString(options, kFaxCoverSheetNotesProperty);
    c.notesLabel = FaxOptionString(options, kFaxCoverLocalizedNotesLabel);
    return c;
}

bool LoadFaxCoverImage(const plist::Dictionary* options, int32_t imagePosition, WatermarkRect page,
                       WatermarkData* image)
{
    if (!image)
        return false;
    const std::string name = FaxOptionString(options, kFaxCoverWatermarkNameProperty);
    if (imagePosition <= 1 || name.empty() || !loadWatermarkData(kFaxCoverImageFileName, name, image))
        return false;
    image->isText = image->textString[0] != '\0' ? 1 : 0;
    image->pageWidth = page.width;
    image->pageHeight = page.height;
    return true;
}

void InstallFaxCoverPreview(toolkit::View* area, WatermarkPreviewBuffer* preview)
{
    auto* custom = toolkit::AsKind<toolkit::CustomView>(area);
    if (!custom || !preview)
        return;
    custom->setDrawHandler([preview](toolkit::View& view, cairo_t* cr) {
        const toolkit::Rect b = view.bounds();
        DrawPreviewFromBuffer(cr, {0, 0, float(b.width), float(b.height)}, preview);
    });
}

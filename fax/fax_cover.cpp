/*
 * Turns a fax job's options into the strings of a cover sheet and draws them, with an optional
 * image on top, on a cairo page. Two builders fill a FaxCoverContent, one with labels from the
 * bundle and one with labels stored in the options. DrawFaxCoverPage then leads one pen through
 * the sender, recipient and note blocks; each starts where the pen was left by the one before, so
 * they must be drawn from top to bottom.
 */
#include "fax/fax_cover.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "fax/fax_options.h"
#include "platform/graphics/text.h"
#include "platform/system/locale.h"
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

// The result is dropped, so a text that runs out of room ends at the last line that fits, with the
// pen left lowered by the ascent of the line that did not.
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
    // Pango counts 1024 units to the point: a Letter content width of 550 points becomes 563200.
    // Width and wrap mode are set before the line count is asked for, since the count depends on
    // both.
    pango_layout_set_width(pango, int(FaxPointsFromFixed(lineWidth) * PANGO_SCALE));
    pango_layout_set_wrap(pango, PANGO_WRAP_WORD_CHAR);
    const int lines = pango_layout_get_line_count(pango);
    for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(pango, i);
        // start_index counts bytes, as textLength does. The sender text ends in a newline, after
        // which Pango adds an empty line; for a text of 5 bytes that line starts at 5 and is not
        // drawn, so the block does not grow by a blank line.
        if (!line || size_t(line->start_index) >= textLength)
            break;
        // The font's ascent and descent, not the ink's: lines then keep the
        // font's line height, and a descender never touches the next line.
        PangoRectangle logical{};
        pango_layout_line_get_extents(line, nullptr, &logical);
        // Extents are relative to the baseline, with y negative above it. With y -11264 and height
        // 14336 the ascent is 11 points and the descent 3.
        const double ascent = std::max(0.0, -double(logical.y) / PANGO_SCALE);
        const double descent = std::max(0.0, double(logical.y + logical.height) / PANGO_SCALE);
        *penX = FaxFixedFromPoints(content.x);
        *penY -= FaxFixedFromPoints(ascent);
        // The line must fit with its descent: with the bottom at 31 and a descent of 3, a baseline
        // at 34 is drawn and one at 33 ends the text. The pen has already moved by the ascent at
        // this point.
        if (FaxPointsFromFixed(*penY) - descent < content.y)
            return true;
        // Pango puts the baseline at the current point. On a page 792 points high, a pen at 678
        // becomes cairo y 114.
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
    // A 32-bit 16.16 number reaches just under 32768 points, so the page height has to stay below
    // that.
    FaxFixed penX = FaxFixedFromPoints(kFaxCoverMargin);
    // Date and pages in the room above the first pen position.
    FaxFixed penY = FaxFixedFromPoints(page.height - kFaxCoverMargin);
    for (const std::string* line : {&c.dateLine, &c.pagesLine})
        if (!line->empty())
            RenderStyled(cr, page.height, content, &penX, &penY, *line, TextStyle());
    // The blocks start at a fixed height, 689 on a Letter page, whether or not the lines above
    // were drawn.
    penY = FaxFixedFromPoints(page.height - kFaxCoverFirstPenDrop);
    // The test is on the text alone: without it the label and the gap are left out too, and the
    // next block moves up into the place.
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
    // The image goes over the finished text. It is drawn into a group first and painted once with
    // its opacity, so that overlapping parts of it fade as one picture instead of showing through
    // each other.
    if (image) {
        cairo_save(cr);
        cairo_push_group(cr);
        DrawWatermark(cr, page, image);
        cairo_pop_group_to_source(cr);
        // A density of 30 gives 0.3; values below 0 or above 100 are held to invisible and opaque.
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
        // An absent option becomes an empty string here, and CreateLANFaxSenderInformation then
        // leaves its line out.
        auto str = [&](const char* key) { return plist::String::create(FaxOptionString(options, key)); };
        // The temporary strings live to the end of this statement, so the raw pointers stay valid
        // until the text has been taken over.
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
    if (show == kFaxCoverRecipientsAll) {
        c.recipientsText = CopyFaxCoverRecipientsText(recipients);
    } else if (show == kFaxCoverRecipientsCustom) {
        c.recipientsText = FaxOptionString(options, kFaxCoverCustomRecipientTextProperty);
    }
    if (show == kFaxCoverRecipientsAll || show == kFaxCoverRecipientsCustom)
        c.toLabel = CopyFaxString(bundle, "To Label");
    c.notesText = notes;
    if (!notes.empty())
        c.notesLabel = CopyFaxString(bundle, "Notes Label");
    c.dateLine = CopyFaxCoverDateLine(CopyFaxString(bundle, "Date Label"), FaxCoverSendMoment(options));
    return c;
}

// Labels come from the options instead of a bundle, so the sheet keeps the wording stored with the
// job whatever the language is when it is drawn. The date itself is still formatted in the current
// locale.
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
    if (show == kFaxCoverRecipientsAll) {
        c.recipientsText = CopyFaxCoverRecipientsText(recipients);
    } else if (show == kFaxCoverRecipientsCustom) {
        c.recipientsText = FaxOptionString(options, kFaxCoverCustomRecipientTextProperty);
    }
    // The To and Notes labels are set without looking at their texts, since DrawFaxCoverPage skips
    // a block whose text is empty.
    c.toLabel = FaxOptionString(options, kFaxCoverLocalizedToLabel);
    c.notesText = FaxOptionString(options, kFaxCoverSheetNotesProperty);
    c.notesLabel = FaxOptionString(options, kFaxCoverLocalizedNotesLabel);
    const std::string dateLabel = FaxOptionString(options, kFaxCoverLocalizedDateLabel);
    if (!dateLabel.empty())
        c.dateLine = CopyFaxCoverDateLine(dateLabel, FaxCoverSendMoment(options));
    return c;
}

std::string CopyFaxCoverRecipientsText(const FaxRecipientList* recipients)
{
    std::string text;
    for (size_t i = 0; recipients && i < recipients->count(); ++i) {
        const FaxRecipient* r = recipients->recipientAtIndex(i);
        std::string one = DisplayNameFromRecipient(r)->utf8();
        // A number is not broken across lines: no-break spaces, and a word
        // joiner after each hyphen.
        std::string fax;
        // Going byte by byte keeps other UTF-8 characters whole, because the space and hyphen
        // bytes do not occur inside a longer sequence.
        for (char ch : r->faxNumber() ? r->faxNumber()->utf8() : std::string())
            fax += ch == ' ' ? std::string("\u00a0") : ch == '-' ? std::string("-\u2060") : std::string(1, ch);
        if (!fax.empty())
            one += one.empty() ? fax : " (" + fax + ")";
        // Skipped before the separator is added, so a recipient with neither name nor number
        // leaves no stray comma.
        if (one.empty())
            continue;
        text += (text.empty() ? "" : ", ") + one;
    }
    return text;
}

int64_t FaxCoverSendMoment(const plist::Dictionary* options)
{
    const plist::Number* n = options ? options->getAs<plist::Number>(kFaxSendTimeProperty) : nullptr;
    int64_t when = 0;
    // The current time also stands in when the stored number cannot be read as a 64-bit integer.
    return n && n->getInt64(when) ? when : FaxLocalSecondsSince1904Now();
}

std::string CopyFaxCoverDateLine(const std::string& label, int64_t since1904)
{
    // Local seconds: formatted in GMT they read as the local wall clock.
    constexpr int64_t kSeconds1904To1970 = 2082844800;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kLong, icu::DateFormat::kShort, icu::Locale(toolkit::CurrentLocaleName().c_str())));
    if (!format)
        return {};
    // The format takes ownership of the zone. In the default zone the local offset would be
    // applied a second time.
    format->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
    icu::UnicodeString shown;
    // ICU wants milliseconds since 1970: 2082848400 is 3600 seconds after that epoch, becomes
    // 3600000 and shows as one o'clock.
    format->format(double(since1904 - kSeconds1904To1970) * 1000.0, shown);
    std::string utf8;
    shown.toUTF8String(utf8);
    return label.empty() ? utf8 : label + " " + utf8;
}

bool LoadFaxCoverImage(const plist::Dictionary* options, int32_t imagePosition, WatermarkRect page,
                       WatermarkData* image)
{
    if (!image)
        return false;
    const std::string name = FaxOptionString(options, kFaxCoverWatermarkNameProperty);
    // Tested from left to right, so the image file is consulted only for a position above 1 and a
    // name that is not empty.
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
    // The handler keeps the bare pointer, so the buffer has to outlive the handler. The bounds are
    // read at each drawing, so the preview follows a resized view.
    custom->setDrawHandler([preview](toolkit::View& view, cairo_t* cr) {
        const toolkit::Rect b = view.bounds();
        DrawPreviewFromBuffer(cr, {0, 0, float(b.width), float(b.height)}, preview);
    });
}

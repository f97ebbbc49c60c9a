/*
 * Lays out and draws the watermark, keeps the stored glyphs of a text watermark current, and holds
 * the preview page. Text goes through one chain wherever it is needed: resolve the font, lay the
 * line out unhinted, take its rotated bounds from a shared cache, then compute an origin in page
 * coordinates with y pointing up. Drawing writes the resulting glyphs and origin back into the
 * record, and saving relies on that side effect. A preview is recorded once, replayed scaled for
 * display, and turned into PDF bytes in a growable memory buffer only on request.
 */
#include "watermark/watermark_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <tuple>

#include <cairo.h>

#include "platform/graphics/handles.h"
#include "platform/graphics/image.h"
#include "platform/graphics/pdf.h"
#include "platform/graphics/text.h"
#include "platform/system/folders.h"
#include "prefs/preference_files.h"
#include "watermark/watermark_storage.h"

// Shared through shared_ptr by a writer and the providers made from it, so the bytes last until
// the last holder lets go. Because the vector's size is the capacity, readers must take their
// limit from `end`; bytes beyond it are spare room or left over from an earlier use.
struct MemoryBufferStorage {
    std::vector<unsigned char> bytes; // size() is the capacity
    uint32_t end = 0;                 // the writer's position
};

namespace {

constexpr int32_t kParamErr = -50;
constexpr int32_t kMemFullErr = -108;

// The style keeps a pointer to `face`, so the caller's face must outlive the style. A font size of
// 0 or less is laid out as 1 point.
graphics::TextStyle StyleFor(const WatermarkData& data, const graphics::FontFace& face)
{
    graphics::TextStyle style;
    style.face = &face;
    style.size = data.fontSize > 0 ? data.fontSize : 1;
    style.unhinted = true;
    return style;
}

// The image of the line turned counter-clockwise on the page, in y-down
// coordinates around its origin, rounded outwards to whole points.
WatermarkLineBounds RotatedBounds(const graphics::TextLayout& layout, int32_t angle)
{
    graphics::InkBounds ink = layout.rotatedInkBounds(double(angle));
    auto clamp = [](double v) { return int32_t(std::clamp(v, -1.0e6, 1.0e6)); };
    // Written as negated comparisons so that NaN edges end here too, along with a line that has no
    // ink, such as one of spaces. The origin then falls on the target point itself.
    if (!(ink.right > ink.left) || !(ink.bottom > ink.top))
        return {0, 0, 0, 0};
    // Clamping comes before the cast because converting an out-of-range double to int is
    // undefined; it also keeps the later sum of two edges within 32 bits. Ink from 0.3 to 99.2
    // becomes 0 to 100.
    return {clamp(std::floor(ink.left)), clamp(std::floor(ink.top)), clamp(std::ceil(ink.right)),
            clamp(std::ceil(ink.bottom))};
}

// The exact image of a line comes from its glyph outlines, which costs more
// than drawing it; a dialog draws the same watermark over and over, so the
// result is kept by font file, face, text, size and angle.
WatermarkLineBounds CachedRotatedBounds(const graphics::FontFace& face, const std::string& text,
                                        const graphics::TextStyle& style, const graphics::TextLayout& layout,
                                        int32_t angle)
{
    using Key = std::tuple<std::string, int32_t, std::string, double, int32_t>;
    // Both statics are shared by all callers on any thread, so `known` may be touched only while
    // `lock` is held.
    static std::mutex lock;
    static std::map<Key, WatermarkLineBounds> known;
    Key key{face.filePath, face.faceIndex, text, style.size, angle};
    {
        std::lock_guard<std::mutex> hold(lock);
        if (auto it = known.find(key); it != known.end())
            return it->second;
    }
    // Computed without the lock, so a slow outline measurement does not block other threads. Two
    // threads may both compute the same key; emplace then keeps the first entry, and both results
    // are equal.
    const WatermarkLineBounds bounds = RotatedBounds(layout, angle);
    std::lock_guard<std::mutex> hold(lock);
    // The cache is emptied completely at 256 entries instead of tracking their age, which bounds
    // its memory at the price of measuring again afterwards.
    if (known.size() >= 256)
        known.clear();
    known.emplace(std::move(key), bounds);
    return bounds;
}

// Converts to 16.16 fixed point, dropping the rest towards zero: 1.5 gives 98304 and -1.5 gives
// -98304. Values beyond the 32-bit range stop at its ends, and NaN fails the first comparison and
// gives INT32_MIN, so the cast sees only values that fit.
int32_t FixedTruncate(float v)
{
    double scaled = double(v * 65536.0f);
    if (!(scaled > -2147483648.0))
        return INT32_MIN;
    if (!(scaled < 2147483647.0))
        return INT32_MAX;
    return int32_t(scaled);
}

// Takes the 64-bit sum of two fixed-point terms, which can exceed 32 bits even when each term is
// in range, and stops it at the nearest limit instead of letting it wrap.
int32_t SaturatedFixed(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The origin of the line so that the centre of its image lands on the
// rectangle's centre moved by the offsets.
void Origin(const WatermarkData& data, WatermarkRect rect, const WatermarkLineBounds& b, int32_t* x, int32_t* y)
{
    // The bounds are y-down and the result is y-up, hence the minus for x and the plus for y
    // below. On a 612 by 792 page at 0, 0 without offsets, bounds of left 0, top -20, right 100,
    // bottom 4 have their centre at 50, -8; the origin becomes 306 - 50 = 256 and 396 - 8 = 388,
    // which puts the image's centre back at 306, 396.
    double midX = double(rect.x) + double(rect.width) / 2;
    double midY = double(rect.y) + double(rect.height) / 2;
    float targetX = float(midX + double(data.xOffset) * 72.0);
    float targetY = float(midY + double(data.yOffset) * 72.0);
    *x = SaturatedFixed(int64_t(FixedTruncate(targetX)) - int64_t((b.left + b.right) / 2) * 65536);
    *y = SaturatedFixed(int64_t(FixedTruncate(targetY)) + int64_t((b.top + b.bottom) / 2) * 65536);
}

// A page coordinate (y up, the rectangle mirrored about its own middle) in
// the context's y-down units.
double ContextY(WatermarkRect rect, double pageY)
{
    // With y 0 and height 792, a page y of 388 becomes 404. With y 100 and height 200, 100 and 300
    // change places, so the result stays inside the same rectangle.
    return 2.0 * double(rect.y) + double(rect.height) - pageY;
}

// Draws the line and then records in `data` what was drawn. When the font cannot be resolved,
// nothing is drawn and the record stays as it was; RecordWatermarkGlyphs depends on that to detect
// failure.
void DrawText(cairo_t* cr, WatermarkRect rect, WatermarkData* data)
{
    graphics::FontFace face;
    if (!ResolveWatermarkFont(*data, &face))
        return;
    std::string text = SanitizedUTF8(WatermarkString(data->textString));
    graphics::TextStyle style = StyleFor(*data, face);

    cairo_save(cr);
    // Made for the drawing context; unhinted, so it measures the same here
    // as where it is drawn.
    graphics::TextLayout layout(cr, text, style);
    WatermarkLineBounds bounds = CachedRotatedBounds(face, text, style, layout, data->angle);
    int32_t ox = 0, oy = 0;
    Origin(*data, rect, bounds, &ox, &oy);
    double originX = double(ox) / 65536.0, originY = double(oy) / 65536.0;

    cairo_set_source_rgba(cr, data->wellColorRed, data->wellColorGreen, data->wellColorBlue, data->wellColorAlpha);
    // Moving to the origin before rotating makes the line turn about its own starting point, which
    // is the point RotatedBounds measured around. The angle is negated because a positive cairo
    // rotation runs clockwise when y points down.
    cairo_translate(cr, originX, ContextY(rect, originY));
    cairo_rotate(cr, -double(data->angle) * M_PI / 180.0);
    cairo_move_to(cr, 0, 0);
    layout.drawAtBaseline(cr);
    cairo_restore(cr);

    std::vector<uint32_t> ids;
    if (!layout.glyphs(&ids))
        return;
    std::vector<uint16_t> glyphs(ids.size());
    // The record holds 16-bit ids. A larger id becomes 0 instead of being cut to its low bits,
    // which would name an unrelated glyph, and the entry count is unchanged.
    for (size_t i = 0; i < ids.size(); ++i)
        glyphs[i] = uint16_t(ids[i] > 0xFFFF ? 0 : ids[i]);
    if (SetWatermarkGlyphs(data, glyphs.data(), int32_t(glyphs.size())) != 0)
        return;
    // Stored only once the glyph array has been replaced, so array and origin always come from the
    // same drawing; if the replacement fails, both keep their earlier values.
    data->xPos = originX;
    data->yPos = originY;
}

// Centres the picture on the rectangle at `scale` percent of its natural size: 400 by 200 at 50
// percent is drawn 200 by 100. The record's offsets and angle are not applied here. An empty path,
// an image that does not load or a size that is not positive draws nothing.
void DrawPicture(cairo_t* cr, WatermarkRect rect, const WatermarkData& data)
{
    std::string path(WatermarkString(data.filePath));
    if (path.empty())
        return;
    std::shared_ptr<graphics::Image> image = graphics::Image::load(path);
    if (!image)
        return;
    double w = double(image->width()) * double(data.scale) / 100.0;
    double h = double(image->height()) * double(data.scale) / 100.0;
    if (!(w > 0) || !(h > 0))
        return;
    double cx = double(rect.x) + double(rect.width) / 2;
    double cy = double(rect.y) + double(rect.height) / 2;
    image->drawScaled(cr, cx - w / 2, cy - h / 2, w, h);
}

} // namespace

bool ResolveWatermarkFont(const WatermarkData& data, graphics::FontFace* face, bool* exact)
{
    std::string name(WatermarkString(data.fontName));
    return graphics::ResolveFontByPostScriptName(name, face, exact);
}

// Gives the bounds and origin DrawText would use, without drawing and without changing the record.
// The origin is 16.16 fixed point with y up. Each output pointer may be null, and on a false
// return none of them is written.
bool MeasureWatermarkLine(const WatermarkData& data, WatermarkRect rect, WatermarkLineBounds* bounds, int32_t* originX,
                          int32_t* originY)
{
    if (data.textString[0] == '\0')
        return false;
    graphics::FontFace face;
    if (!ResolveWatermarkFont(data, &face))
        return false;
    const std::string text = SanitizedUTF8(WatermarkString(data.textString));
    const graphics::TextStyle style = StyleFor(data, face);
    graphics::TextLayout layout(nullptr, text, style);
    WatermarkLineBounds b = CachedRotatedBounds(face, text, style, layout, data.angle);
    int32_t x = 0, y = 0;
    Origin(data, rect, b, &x, &y);
    if (bounds)
        *bounds = b;
    if (originX)
        *originX = x;
    if (originY)
        *originY = y;
    return true;
}

namespace {

// Compares count, origin and ids exactly, with no tolerance. A null array and an allocated empty
// one count as different although both have 0 entries. The equal-count test must come first, since
// memcmp reads a.glyphCount entries from both arrays.
bool SameGlyphs(const WatermarkData& a, const WatermarkData& b)
{
    if (a.glyphCount != b.glyphCount || !a.glyphs != !b.glyphs || a.xPos != b.xPos || a.yPos != b.yPos)
        return false;
    return !a.glyphs || a.glyphCount <= 0 ||
           std::memcmp(a.glyphs, b.glyphs, size_t(a.glyphCount) * sizeof *a.glyphs) == 0;
}

} // namespace

// The strings decide what is drawn, not `isText`: a non-empty text wins over a file name, and with
// both empty nothing is drawn. Drawing text also updates the record's glyphs and origin, which is
// why `data` is not const.
void DrawWatermark(cairo_t* cr, WatermarkRect rect, WatermarkData* data)
{
    if (!cr || !data)
        return;
    if (data->textString[0] != '\0')
        DrawText(cr, rect, data);
    else if (data->filename[0] != '\0')
        DrawPicture(cr, rect, *data);
}

bool RecordWatermarkGlyphs(WatermarkData* data)
{
    if (!data || data->textString[0] == '\0' || !(data->pageWidth > 0) || !(data->pageHeight > 0))
        return false;
    // Laid out exactly as a drawing on the page lays it out, into nothing.
    graphics::SurfacePtr surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    graphics::CairoPtr cr(cairo_create(surface.get()));
    // The old array is dropped first so that a non-null array after DrawText proves this layout
    // succeeded. Even a line without glyphs passes, because SetWatermarkGlyphs then stores an
    // empty, non-null array.
    FreeWatermarkGlyphs(data);
    DrawText(cr.get(), {0, 0, float(data->pageWidth), float(data->pageHeight)}, data);
    return data->glyphs != nullptr;
}

// Returns the ids and runs to the caller and leaves the record alone, unlike
// RecordWatermarkGlyphs. Both outputs are filled only after the layout has delivered its glyphs,
// so a false return leaves them unchanged.
bool WatermarkGlyphRuns(const WatermarkData& data, std::vector<uint16_t>* glyphs, std::vector<graphics::GlyphRun>* runs)
{
    if (!glyphs || !runs || data.textString[0] == '\0')
        return false;
    graphics::FontFace face;
    if (!ResolveWatermarkFont(data, &face))
        return false;
    // Laid out as DrawText lays it out: on a context of its own, unhinted.
    graphics::SurfacePtr surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    graphics::CairoPtr cr(cairo_create(surface.get()));
    graphics::TextLayout layout(cr.get(), SanitizedUTF8(WatermarkString(data.textString)), StyleFor(data, face));
    std::vector<uint32_t> ids;
    if (!layout.glyphs(&ids))
        return false;
    glyphs->resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        (*glyphs)[i] = uint16_t(ids[i] > 0xFFFF ? 0 : ids[i]);
    *runs = layout.glyphRuns();
    return true;
}

namespace {

// True when the stored entry `name` is a text whose glyphs or origin on the
// page differ from what is stored; -43 in `*status` without such an entry.
bool GlyphsOutOfDate(std::string_view fileName, std::string_view name, double pageWidth, double pageHeight,
                     int32_t* status)
{
    WatermarkData stored{};
    if (!loadWatermarkData(fileName, name, &stored)) {
        *status = -43;
        return false;
    }
    bool outOfDate = false;
    if (stored.textString[0] != '\0') {
        // A plain struct copy shares the glyph pointer with `stored`. It must be nulled before
        // RecordWatermarkGlyphs, which frees the array it finds; otherwise the comparison would
        // read freed memory and the array would be freed twice.
        WatermarkData laidOut = stored;
        laidOut.glyphs = nullptr;
        laidOut.glyphCount = 0;
        laidOut.pageWidth = pageWidth;
        laidOut.pageHeight = pageHeight;
        outOfDate = RecordWatermarkGlyphs(&laidOut) && !SameGlyphs(laidOut, stored);
        FreeWatermarkGlyphs(&laidOut);
    }
    FreeWatermarkGlyphs(&stored);
    return outOfDate;
}

} // namespace

int32_t SaveWatermarkGlyphs(std::string_view fileName, std::string_view name, double pageWidth, double pageHeight)
{
    // Every store of the job comes here: an entry already up to date needs
    // neither the lock nor a write.
    int32_t missing = 0;
    // Returns -43 when there is no such entry, and 0 when there is nothing to update, which
    // includes pictures and texts that could not be laid out.
    if (!GlyphsOutOfDate(fileName, name, pageWidth, pageHeight, &missing))
        return missing;
    // Under the lock, so the entry saved is the one just read, with only its
    // glyphs and origin brought up to date.
    const auto lock = LockSharedPreferenceFile(fileName);
    if (!lock)
        return kPreferenceNoLocation;
    if (!lock->locked()) {
        fprintf(stderr, "%s\n", DescribeUnheldLock("saveWatermarkData", fileName, lock.get()).c_str());
        return lock->state() == systemfolders::FileLock::State::TimedOut ? kPreferenceFileBusy : -lock->error();
    }
    // Read again although the check above has just loaded it: another process may have changed the
    // entry before the lock was obtained, and saving the earlier copy would undo that change.
    WatermarkData stored{};
    if (!loadWatermarkData(fileName, name, &stored))
        return -43;
    int32_t status = 0;
    if (stored.textString[0] != '\0') {
        WatermarkData laidOut = stored;
        laidOut.glyphs = nullptr;
        laidOut.glyphCount = 0;
        // WatermarkName picks the text as the entry's name only when `isText` is not 0, and the
        // field is not kept in the file, so it is set before saving.
        laidOut.isText = 1;
        laidOut.pageWidth = pageWidth;
        laidOut.pageHeight = pageHeight;
        // Compared once more under the lock, so no write happens if someone else has brought the
        // entry up to date in the meantime.
        if (RecordWatermarkGlyphs(&laidOut) && !SameGlyphs(laidOut, stored))
            status = saveWatermarkData(fileName, &laidOut);
        FreeWatermarkGlyphs(&laidOut);
    }
    FreeWatermarkGlyphs(&stored);
    return status;
}

// The preview buffer.

uint32_t MemoryConsumer::capacity() const
{
    return buffer ? uint32_t(buffer->bytes.size()) : 0;
}

const unsigned char* MemoryConsumer::bytes() const
{
    return buffer ? buffer->bytes.data() : nullptr;
}

// Needs at least one byte, because MemoryConsumerPutBytes counts on the position being below the
// capacity. The storage is built completely before it is attached, so running out of memory leaves
// `consumer` as it was.
int32_t CreateMemoryConsumer(int32_t initialCapacity, MemoryConsumer* consumer)
{
    if (!consumer || initialCapacity < 1)
        return kParamErr;
    try {
        auto storage = std::make_shared<MemoryBufferStorage>();
        storage->bytes.resize(size_t(initialCapacity));
        consumer->buffer = std::move(storage);
    } catch (const std::bad_alloc&) {
        return kMemFullErr;
    }
    consumer->position = 0;
    return 0;
}

// Stores all of `count` or nothing, and returns how many bytes were stored. Growing may move the
// storage, so pointers obtained from bytes() earlier must not be used after a call.
size_t MemoryConsumerPutBytes(MemoryConsumer* consumer, const void* bytes, size_t count)
{
    if (!consumer || !consumer->buffer || (!bytes && count))
        return 0;
    MemoryBufferStorage& s = *consumer->buffer;
    uint64_t capacity = s.bytes.size();
    uint64_t position = consumer->position;
    // One byte always stays spare, keeping the position below the capacity so this subtraction
    // cannot wrap. With capacity 16 and position 10, 5 bytes fit, while 6 make the buffer double
    // to 32.
    if (uint64_t(count) > capacity - position - 1) {
        uint64_t grown = capacity * 2;
        while (uint64_t(count) > grown - position - 1)
            grown *= 2;
        // Positions are 32-bit.
        if (grown > UINT32_MAX)
            return 0;
        try {
            s.bytes.resize(size_t(grown));
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    if (count)
        std::memcpy(s.bytes.data() + position, bytes, count);
    consumer->position = uint32_t(position + count);
    // `end` is the copy of the position that providers can see, since they share the storage but
    // not the consumer.
    s.end = consumer->position;
    return count;
}

// Rewinds without freeing: the capacity stays for the next use, and providers on the same storage
// find nothing to read until something is written again.
void MemoryConsumerReset(MemoryConsumer* consumer)
{
    if (!consumer)
        return;
    consumer->position = 0;
    if (consumer->buffer)
        consumer->buffer->end = 0;
}

void MemoryConsumerReleaseInfo(MemoryConsumer* consumer)
{
    if (consumer)
        consumer->buffer.reset();
}

// The provider takes its own share of the storage, so it can still read after the consumer is
// released, and it sees whatever the consumer writes later.
int32_t CreateMemoryProvider(const MemoryConsumer* consumer, MemoryProvider* provider)
{
    if (!consumer || !consumer->buffer || !provider)
        return kParamErr;
    provider->buffer = consumer->buffer;
    provider->readPosition = 0;
    return 0;
}

size_t MemoryProviderGetBytes(MemoryProvider* provider, void* dest, size_t count)
{
    if (!provider)
        return 0;
    if (!provider->buffer)
        return count;
    const MemoryBufferStorage& s = *provider->buffer;
    // The position can lie beyond `end` after a skip or after the writer was reset; the test turns
    // that into 0 bytes instead of a wrapped, huge count.
    uint32_t available = s.end > provider->readPosition ? s.end - provider->readPosition : 0;
    size_t n = std::min<size_t>(count, available);
    if (n && dest)
        std::memcpy(dest, s.bytes.data() + provider->readPosition, n);
    provider->readPosition += uint32_t(n);
    return n;
}

size_t MemoryProviderSkipBytes(MemoryProvider* provider, size_t count)
{
    // The skip is not limited to the written bytes: with 100 written and the position at 90,
    // skipping 20 leads to 110, and the next read returns 0. The sum is formed in 64 bits and
    // stops at UINT32_MAX, so it cannot wrap back to the start.
    if (provider)
        provider->readPosition = uint32_t(std::min<uint64_t>(uint64_t(provider->readPosition) + count, UINT32_MAX));
    return count;
}

void MemoryProviderRewind(MemoryProvider* provider)
{
    if (provider)
        provider->readPosition = 0;
}

void MemoryProviderReleaseInfo(MemoryProvider* provider)
{
    if (provider)
        provider->buffer.reset();
}

// The writer must come first, because the reader attaches to the storage the writer has just
// created.
int32_t CreateWatermarkPreviewBuffer(WatermarkPreviewBuffer* preview)
{
    if (!preview)
        return kParamErr;
    int32_t st = CreateMemoryConsumer(kPreviewBufferCapacity, &preview->writer);
    if (st)
        return st;
    st = CreateMemoryProvider(&preview->writer, &preview->reader);
    preview->outOfDate = true;
    return st;
}

// Reader and writer each hold a share of the storage, so both must let go before it is freed.
// Afterwards RenderPreviewPage refuses the buffer until it is created again.
void ReleaseWatermarkPreviewBuffer(WatermarkPreviewBuffer* preview)
{
    if (!preview)
        return;
    MemoryProviderReleaseInfo(&preview->reader);
    MemoryConsumerReleaseInfo(&preview->writer);
    preview->page.reset();
    preview->pdfWritten = false;
    preview->pageOpacity = 1;
}

namespace {

size_t PutThrough(void* closure, const unsigned char* bytes, size_t count)
{
    return MemoryConsumerPutBytes(static_cast<MemoryConsumer*>(closure), bytes, count);
}

size_t GetThrough(void* closure, unsigned char* dest, size_t count)
{
    auto* provider = static_cast<MemoryProvider*>(closure);
    // A released buffer answers as if full; reading must stop then.
    if (!provider->buffer)
        return 0;
    return MemoryProviderGetBytes(provider, dest, count);
}

} // namespace

// Drops the old page before drawing, so after a failure in the rendering there is no page rather
// than an outdated one. An empty `draw` gives a blank page. The new recording and its size are
// stored together only once the surface reports success.
int32_t RenderPreviewPage(WatermarkPreviewBuffer* preview, double width, double height,
                          const std::function<void(cairo_t*)>& draw, double opacity)
{
    if (!preview || !preview->writer.buffer || !(width > 0) || !(height > 0))
        return kParamErr;
    // Each rendering replaces the last.
    MemoryConsumerReset(&preview->writer);
    preview->page.reset();
    preview->pdfWritten = false;
    // Drawn once, into a recording that the display replays scaled; the PDF
    // is written from it only for a reader that asks. The recording holds
    // the drawing alone, and whoever shows it lays it over the white page at
    // its opacity: a layer inside the recording would be replayed at the
    // page's full size on every show.
    const cairo_rectangle_t extents{0, 0, width, height};
    std::shared_ptr<cairo_surface_t> page(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents),
                                          cairo_surface_destroy);
    if (draw) {
        graphics::CairoPtr cr(cairo_create(page.get()));
        draw(cr.get());
    }
    if (cairo_surface_status(page.get()) != CAIRO_STATUS_SUCCESS)
        return kMemFullErr;
    preview->page = std::move(page);
    preview->pageWidth = width;
    preview->pageHeight = height;
    preview->pageOpacity = std::clamp(opacity, 0.0, 1.0);
    return 0;
}

namespace {

// The page as rendered, on `cr` in page units: white, then the drawing at
// its opacity.
void PaintRenderedPage(cairo_t* cr, const WatermarkPreviewBuffer& preview)
{
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, preview.pageWidth, preview.pageHeight);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_set_source_surface(cr, preview.page.get(), 0, 0);
    // The alpha applies to the finished drawing as a whole, so parts that overlap within it do not
    // add up to a darker tone.
    if (preview.pageOpacity < 1)
        cairo_paint_with_alpha(cr, preview.pageOpacity);
    else
        cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace

// Writes the PDF on the first request after a rendering and returns the same bytes until the next
// one. The view borrows the writer's storage, so it must not be used after the preview is rendered
// again or released.
int32_t GetPreviewPdfBytes(WatermarkPreviewBuffer* preview, std::string_view* bytes)
{
    if (bytes)
        *bytes = {};
    if (!preview || !bytes || !preview->page || !preview->writer.buffer)
        return kParamErr;
    if (!preview->pdfWritten) {
        MemoryConsumerReset(&preview->writer);
        cairo_status_t status;
        {
            graphics::SurfacePtr surface =
                graphics::CreatePdfSurface(preview->pageWidth, preview->pageHeight, PutThrough, &preview->writer);
            if (!surface)
                return kMemFullErr;
            graphics::CairoPtr cr(cairo_create(surface.get()));
            PaintRenderedPage(cr.get(), *preview);
            cairo_show_page(cr.get());
            // The context goes before the surface is finished, and finishing sends the remaining
            // PDF data through PutThrough. The status is therefore read after that, so it covers
            // the last writes, and before the surface is destroyed at the end of the block.
            cr.reset();
            cairo_surface_finish(surface.get());
            status = cairo_surface_status(surface.get());
        }
        if (status != CAIRO_STATUS_SUCCESS) {
            // Discards a partly written PDF; `pdfWritten` stays false, so the next request tries
            // again from the recording.
            MemoryConsumerReset(&preview->writer);
            return kMemFullErr;
        }
        preview->pdfWritten = true;
    }
    *bytes = std::string_view(reinterpret_cast<const char*>(preview->writer.bytes()), preview->writer.position);
    return 0;
}

int32_t RenderWatermarkPreview(WatermarkPreviewBuffer* preview, WatermarkData* data)
{
    if (!preview || !data)
        return kParamErr;
    double w = data->pageWidth, h = data->pageHeight;
    const bool text = data->textString[0] != '\0';
    // Density 30 gives opacity 0.3, and values outside 0 to 100 stop at the ends. Pictures ignore
    // the density and are shown fully opaque.
    const double opacity = text ? std::clamp(double(data->density) / 100.0, 0.0, 1.0) : 1.0;
    // The callback runs before RenderPreviewPage returns, so capturing `data` by pointer is
    // enough, and for a text the record's glyphs and origin are updated by the same call.
    int32_t st = RenderPreviewPage(
        preview, w, h,
        [data, w, h](cairo_t* cr) {
            DrawWatermark(cr, {0, 0, float(w), float(h)}, data);
        },
        opacity);
    if (st == 0)
        preview->outOfDate = false;
    return st;
}

// Erases the area first, so it is cleared even when false is returned because there is no page to
// show.
bool DrawPreviewFromBuffer(cairo_t* cr, WatermarkRect area, WatermarkPreviewBuffer* preview, double eraseRed,
                           double eraseGreen, double eraseBlue)
{
    if (!cr || !preview)
        return false;
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_set_source_rgb(cr, eraseRed, eraseGreen, eraseBlue);
    cairo_fill(cr);
    cairo_restore(cr);

    // The page as rendered when there is one; a PDF the buffer was given
    // otherwise.
    std::unique_ptr<graphics::PdfDocument> doc;
    double pw = preview->pageWidth, ph = preview->pageHeight;
    if (!preview->page) {
        // Reading starts at the provider's position, which an earlier reader may have left at the
        // end, so it has to be rewound before each opening.
        MemoryProviderRewind(&preview->reader);
        doc = graphics::PdfDocument::open(GetThrough, &preview->reader);
        if (!doc || !doc->pageSize(0, &pw, &ph))
            return false;
    }
    if (!(pw > 0) || !(ph > 0))
        return false;
    // The smaller ratio fits the whole page in, and the rest is split evenly. A 612 by 792 page in
    // a 200 by 200 area gets 200 / 792, about 0.2525, is about 154.5 wide and starts about 22.7
    // from the left edge.
    double scale = std::min(double(area.width) / pw, double(area.height) / ph);
    if (!(scale > 0))
        return false;
    double x = double(area.x) + (double(area.width) - pw * scale) / 2;
    double y = double(area.y) + (double(area.height) - ph * scale) / 2;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_clip(cr);
    if (doc) {
        doc->renderPage(0, cr);
    } else {
        PaintRenderedPage(cr, *preview);
    }
    // Ends the clip before the frame is stroked; the stroke straddles the page edge, and its outer
    // half would otherwise be cut off. The width of 5 is in page units, so at a scale of 0.2525
    // the frame is about 1.3 wide.
    cairo_restore(cr);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 5.0);
    cairo_stroke(cr);
    cairo_restore(cr);
    return true;
}

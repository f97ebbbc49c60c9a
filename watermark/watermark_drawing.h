#pragma once

// Drawing a watermark into a drawing context, and the previews: one-page PDF
// documents written into a memory buffer and shown scaled from it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/graphics/fonts.h"
#include "platform/graphics/text.h"
#include "watermark/watermark_data.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

/// A rectangle of a drawing context: the page or preview area.
struct WatermarkRect {
    float x;
    float y;
    float width;
    float height;
};

/// The measured image of a rotated text line, relative to the line's origin,
/// in whole points, y growing downwards.
struct WatermarkLineBounds {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

/// The font a text watermark is drawn in: the installed face whose PostScript
/// name is the record's `fontName`, else fontconfig's best match for the
/// family that name stands for ("ArialMT": Arial, matched to the
/// metric-compatible Liberation Sans where Arial is absent). Drawing, the
/// glyphs recorded and the font stored for printing all come from here.
/// False only when no font is installed at all.
bool ResolveWatermarkFont(const WatermarkData& data, graphics::FontFace* face, bool* exact = nullptr);

/// Draws `data` into `cr` within `rect` (in `cr`'s units; the rectangle's
/// lower edge is the page's y = rect.y, y upwards, as on paper). A record
/// with text (`textString` not empty; `isText` is not consulted) is drawn as
/// one line of `fontSize` points in the swatch colour, rotated by `angle`
/// degrees counter-clockwise, its image centred on the rectangle's centre
/// moved by the offsets (inches); then its glyphs, `glyphCount`, `xPos` and
/// `yPos` (the line's origin in page coordinates) are set. A picture record
/// (`filename` not empty) is drawn from `filePath` at `scale` percent of its
/// pixel size, centred; a file that cannot be imported draws nothing. Null
/// `cr` or `data`, or a record with neither, draws nothing. Drawing never
/// saves: previews draw what the user has not confirmed.
void DrawWatermark(cairo_t* cr, WatermarkRect rect, WatermarkData* data);

/// Lays out `data`'s text on its page (`pageWidth` × `pageHeight`) as
/// DrawWatermark draws it there and records the glyphs and origin, drawing
/// nothing. False for a record without text, page or font.
bool RecordWatermarkGlyphs(WatermarkData* data);

/// The glyphs of `data`'s text as DrawWatermark lays them out (the numbers
/// it records) and the font runs they fall into: a text needing characters
/// its font lacks is drawn partly from other installed fonts, one run per
/// font file. False for a record without text or font.
bool WatermarkGlyphRuns(const WatermarkData& data, std::vector<uint16_t>* glyphs,
                        std::vector<graphics::GlyphRun>* runs);

/// Brings the stored glyphs and origin of the text watermark `name` of file
/// `fileName` up to date for a page of `pageWidth` × `pageHeight` points, in
/// one locked read-modify-write that changes nothing else and writes only
/// when they changed. 0 (also for a picture), -43 without such an entry, or
/// the statuses of saveWatermarkData.
int32_t SaveWatermarkGlyphs(std::string_view fileName, std::string_view name, double pageWidth, double pageHeight);

/// The bounds of `data`'s text line as DrawWatermark measures them, and its
/// origin in 16.16 fixed point for `rect` (either out pointer may be null).
/// False for a record without text or a font.
bool MeasureWatermarkLine(const WatermarkData& data, WatermarkRect rect, WatermarkLineBounds* bounds, int32_t* originX,
                          int32_t* originY);

/// The bytes behind a writer and its readers.
struct MemoryBufferStorage;

/// The writer of a preview buffer. Set up with CreateMemoryConsumer.
struct MemoryConsumer {
    uint32_t position = 0; ///< bytes written; the next write goes here
    std::shared_ptr<MemoryBufferStorage> buffer;
    /// Current size of the buffer in bytes; 0 once released.
    uint32_t capacity() const;
    /// The bytes written so far (borrowed; valid until the next write).
    const unsigned char* bytes() const;
};

/// A reader over a writer's buffer; the writer's position ends the data.
struct MemoryProvider {
    uint32_t readPosition = 0;
    std::shared_ptr<MemoryBufferStorage> buffer;
};

/// A new buffer of `initialCapacity` bytes (at least 1) for `consumer`,
/// position 0. 0, -50 for a null consumer or a capacity below 1, -108 when
/// memory runs out.
int32_t CreateMemoryConsumer(int32_t initialCapacity, MemoryConsumer* consumer);
/// Appends `count` bytes. When they do not fit below capacity − 1, the
/// capacity is doubled until they do. Returns `count`, or 0 (nothing taken)
/// when the buffer cannot grow or `consumer` has no buffer.
size_t MemoryConsumerPutBytes(MemoryConsumer* consumer, const void* bytes, size_t count);
/// Empties the buffer for the next document (position 0, capacity kept).
void MemoryConsumerReset(MemoryConsumer* consumer);
/// Drops the writer's hold on the buffer (freed with the last hold).
void MemoryConsumerReleaseInfo(MemoryConsumer* consumer);

/// A reader at position 0 over `consumer`'s buffer. 0, or -50 when the
/// consumer has no buffer. The reader shares the buffer: it stays readable
/// after the writer's release, up to what was written.
int32_t CreateMemoryProvider(const MemoryConsumer* consumer, MemoryProvider* provider);
/// Copies up to `count` bytes from the read position and advances it;
/// returns the number copied. Without a buffer it returns `count` and copies
/// nothing.
size_t MemoryProviderGetBytes(MemoryProvider* provider, void* dest, size_t count);
/// Advances the read position by `count`; returns `count`.
size_t MemoryProviderSkipBytes(MemoryProvider* provider, size_t count);
/// Back to the start.
void MemoryProviderRewind(MemoryProvider* provider);
/// Drops the reader's hold on the buffer.
void MemoryProviderReleaseInfo(MemoryProvider* provider);

/// The preview buffer a preview owner keeps while its dialog is open.
struct WatermarkPreviewBuffer {
    MemoryConsumer writer;
    MemoryProvider reader;
    /// Set by owners when what the preview shows has changed.
    bool outOfDate = true;
    /// The last page rendered, as drawn (a recording surface), which the
    /// display replays instead of reading the PDF back; null when none.
    std::shared_ptr<cairo_surface_t> page;
    double pageWidth = 0;
    double pageHeight = 0;
    /// The opacity `page` is laid over the white page at.
    double pageOpacity = 1;
    /// Whether `writer` holds the PDF of `page` (written on first ask, see
    /// GetPreviewPdfBytes).
    bool pdfWritten = false;
};

/// The initial capacity of a preview buffer.
inline constexpr int32_t kPreviewBufferCapacity = 32768;

/// Sets up the writer (32768 bytes) and a reader over it. 0 or the status of
/// CreateMemoryConsumer.
int32_t CreateWatermarkPreviewBuffer(WatermarkPreviewBuffer* preview);
/// Releases both holds.
void ReleaseWatermarkPreviewBuffer(WatermarkPreviewBuffer* preview);

/// Renders one page of `width` × `height` points into the buffer, replacing
/// the last one: white background, then what `draw` draws (the context in
/// page units, y down, as cairo draws) laid over it as one layer of
/// `opacity` (0 to 1). The page is kept as drawn; its PDF is written only
/// when asked for (GetPreviewPdfBytes). 0, -50 for bad arguments, -108 when
/// the drawing ran out of memory (the buffer then holds nothing).
int32_t RenderPreviewPage(WatermarkPreviewBuffer* preview, double width, double height,
                          const std::function<void(cairo_t*)>& draw, double opacity = 1.0);

/// The one-page PDF of the last page rendered, written into the buffer on
/// the first ask after each rendering. `*bytes` (borrowed) stays valid up to
/// the next rendering or the release. 0; -50 for null arguments or a buffer
/// without a rendered page; -108 when the PDF could not be written (`*bytes`
/// empty then).
int32_t GetPreviewPdfBytes(WatermarkPreviewBuffer* preview, std::string_view* bytes);

/// Renders `data` on a page of its `pageWidth` × `pageHeight`: opacity
/// `density`/100 for text and 1.0 for a picture, drawn with DrawWatermark on
/// the media box (so a text watermark also records its glyphs and is saved).
/// Clears `outOfDate`. Status as RenderPreviewPage.
int32_t RenderWatermarkPreview(WatermarkPreviewBuffer* preview, WatermarkData* data);

/// Shows page 1 of the buffer in `area` of `cr` (y down): erases the area
/// with `eraseRed/Green/Blue`, maps the page into it keeping its aspect
/// ratio, centred, clips to the media box, draws the page and strokes the
/// media box in black, 5 page units wide. False (only the erase done) when
/// the buffer holds no readable document.
bool DrawPreviewFromBuffer(cairo_t* cr, WatermarkRect area, WatermarkPreviewBuffer* preview, double eraseRed = 0.925,
                           double eraseGreen = 0.925, double eraseBlue = 0.925);

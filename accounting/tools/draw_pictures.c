/* Draws the accounting plug-in's pictures with cairo and writes them as GIF
   files: Accounting-On.gif, Accounting-Off.gif and ErrorIcon.gif.
   Usage: accounting_pictures OUTPUT_DIR */

#include <cairo.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- GIF writing: a 6x6x6 colour cube plus a transparent index, and LZW
   codes kept at nine bits by clearing the table often. ------------------- */

typedef struct {
    /* The GIF being written; the caller opens and closes it. */
    FILE* f;
    /* One data sub-block being filled. 255 bytes is the most a sub-block can hold, because its
       length is stored in a single byte. */
    uint8_t block[255];
    int blockLength;
    /* Bits not yet written, lowest first. Between calls to PutCode fewer than eight are waiting. */
    uint32_t bits;
    int bitCount;
} GifWriter;

/* Writes the waiting bytes as one sub-block, a length byte and then the data. An empty block must
   be skipped: a length of zero ends the image data, and WriteGIF writes that end itself. */
static void FlushBlock(GifWriter* w)
{
    if (w->blockLength == 0)
        return;
    fputc(w->blockLength, w->f);
    fwrite(w->block, 1, (size_t)w->blockLength, w->f);
    w->blockLength = 0;
}

static void PutByte(GifWriter* w, uint8_t b)
{
    w->block[w->blockLength++] = b;
    if (w->blockLength == 255)
        FlushBlock(w);
}

/* Packs one nine-bit code, low bits first as GIF requires. At most 7 bits are left from the last
   call, so 16 are in use at most. Code 256 gives byte 0x00 and leaves one set bit; a following
   code 1 then gives byte 0x03 and leaves two bits. */
static void PutCode(GifWriter* w, unsigned code)
{
    w->bits |= (uint32_t)code << w->bitCount;
    w->bitCount += 9;
    while (w->bitCount >= 8) {
        PutByte(w, (uint8_t)(w->bits & 0xFF));
        w->bits >>= 8;
        w->bitCount -= 8;
    }
}

static void Put16(FILE* f, unsigned v)
{
    fputc((int)(v & 0xFF), f);
    fputc((int)((v >> 8) & 0xFF), f);
}

/* Maps a cairo pixel to a colour table index. GIF has no partial transparency, so alpha below 128
   becomes index 0 and everything else is drawn opaque. */
static uint8_t PaletteIndex(uint32_t argb)
{
    const unsigned a = (argb >> 24) & 0xFF;
    if (a < 128)
        return 0;
    unsigned rgb[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
    unsigned index = 0;
    for (int i = 0; i < 3; ++i) {
        /* Dividing by alpha restores the full colour: red 128 at alpha 128 becomes 255. */
        unsigned c = a ? rgb[i] * 255 / a : 0; /* cairo keeps premultiplied colour */
        if (c > 255)
            c = 255;
        /* Rounds each channel to a level from 0 to 5 and reads the three as base-6 digits. Pure
           red gives 5, 0, 0, so 180, and index 181; white gives 215 and index 216. The table in
           WriteGIF must use the same order. */
        index = index * 6 + (c * 5 + 127) / 255;
    }
    return (uint8_t)(1 + index);
}

/* Writes the surface as a single-image GIF and returns 0, or 1 when the file cannot be opened or
   closed. The surface must be ARGB32, since its rows are read as 32-bit pixels, and it stays the
   caller's. */
static int WriteGIF(cairo_surface_t* surface, const char* path)
{
    /* Drawing that is still pending must reach the pixels before they are read directly. */
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    FILE* f = fopen(path, "wb");
    if (!f) {
        perror(path);
        return 1;
    }
    fwrite("GIF89a", 1, 6, f);
    Put16(f, (unsigned)width);
    Put16(f, (unsigned)height);
    fputc(0xF7, f); /* global colour table of 256 entries, 8 bits */
    fputc(0, f);
    fputc(0, f);
    for (int i = 0; i < 256; ++i) {
        /* Entries outside the cube, 0 and 217 to 255, stay white. */
        uint8_t rgb[3] = {255, 255, 255};
        if (i >= 1 && i <= 216) {
            const int k = i - 1;
            /* Undoes PaletteIndex: k = 180 splits into 5, 0, 0, and steps of 51 make that 255, 0,
               0. */
            rgb[0] = (uint8_t)(k / 36 * 51);
            rgb[1] = (uint8_t)(k / 6 % 6 * 51);
            rgb[2] = (uint8_t)(k % 6 * 51);
        }
        fwrite(rgb, 1, 3, f);
    }
    /* Graphic control extension: index 0 is transparent. */
    const uint8_t gce[] = {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0};
    fwrite(gce, 1, sizeof gce, f);
    /* The image descriptor: placed at 0, 0 with the full size of the picture, without a colour
       table of its own or interlacing. */
    fputc(0x2C, f);
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, (unsigned)width);
    Put16(f, (unsigned)height);
    fputc(0, f);
    fputc(8, f); /* minimum code size */
    GifWriter w = {f, {0}, 0, 0, 0};
    int sinceClear = 0;
    /* With a minimum code size of 8, code 256 clears the table and 257 ends the data. The stream
       starts with a clear. */
    PutCode(&w, 256);
    for (int y = 0; y < height; ++y) {
        /* Rows are stride bytes apart, which may be more than four bytes per pixel. */
        const uint32_t* row = (const uint32_t*)(data + (size_t)y * (size_t)stride);
        for (int x = 0; x < width; ++x) {
            /* A decoder adds one entry for each code after the first, starting at 258. After 250
               codes it has reached 506, still below 512, where it would switch to ten-bit codes.
               Clearing here keeps every code at nine bits, and the pixels are stored without any
               compression. */
            if (sinceClear == 250) {
                PutCode(&w, 256);
                sinceClear = 0;
            }
            PutCode(&w, PaletteIndex(row[x]));
            ++sinceClear;
        }
    }
    PutCode(&w, 257);
    /* The last one to seven bits go out in a byte padded with zeros. */
    if (w.bitCount > 0)
        PutByte(&w, (uint8_t)(w.bits & 0xFF));
    FlushBlock(&w);
    /* The zero-length block that ends the image data, then the trailer byte of the file. */
    fputc(0, f);
    fputc(0x3B, f);
    return fclose(f) == 0 ? 0 : 1;
}

/* ---- the pictures ----------------------------------------------------- */

static void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    /* Without a new sub-path, the first arc would be joined by a line to wherever the path last
       ended. */
    cairo_new_sub_path(cr);
    /* The corners run clockwise from the top right. cairo_arc draws a line from the end of the
       previous arc, which makes the sides; closing the path adds the top. */
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

/* A ledger card with a badge: the check of accounting on, or the bar of
   accounting off. */
static void DrawLedger(cairo_t* cr, int on)
{
    const double grey = on ? 0.0 : 0.45;
    RoundedRect(cr, 8, 6, 40, 50, 4);
    cairo_set_source_rgb(cr, on ? 1.0 : 0.92, on ? 0.98 : 0.92, on ? 0.88 : 0.92);
    /* Keeps the path, so that the outline below is stroked on the same shape. */
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, grey + 0.2, grey + 0.2, grey + 0.25);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.5);
    /* Five ruled lines at y = 16, 24, 32, 40 and 48, gathered in one path and stroked together. */
    for (int i = 0; i < 5; ++i) {
        const double y = 16 + i * 8;
        cairo_move_to(cr, 14, y);
        cairo_line_to(cr, 42, y);
    }
    cairo_set_source_rgb(cr, on ? 0.2 : 0.6, on ? 0.4 : 0.6, on ? 0.8 : 0.6);
    cairo_stroke(cr);
    cairo_move_to(cr, 22, 10);
    cairo_line_to(cr, 22, 52);
    cairo_set_source_rgb(cr, on ? 0.8 : 0.6, on ? 0.2 : 0.6, on ? 0.2 : 0.6);
    cairo_stroke(cr);

    /* The badge reaches from 32 to 60, or 61 with its outline, so it overlaps the card's lower
       right corner and stays inside the 64-pixel picture. */
    cairo_arc(cr, 46, 46, 14, 0, 2 * M_PI);
    if (on)
        cairo_set_source_rgb(cr, 0.1, 0.6, 0.2);
    else
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (on) {
        cairo_move_to(cr, 39, 46);
        cairo_line_to(cr, 44, 52);
        cairo_line_to(cr, 53, 40);
    } else {
        cairo_move_to(cr, 39, 46);
        cairo_line_to(cr, 53, 46);
    }
    cairo_stroke(cr);
}

/* A red disc with a white exclamation mark. */
static void DrawError(cairo_t* cr)
{
    cairo_arc(cr, 24, 24, 21, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.5, 0.0, 0.0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    /* The round caps add 3 at each end, so the bar covers 8 to 31 and leaves a gap above the dot,
       which starts at 33.5. */
    cairo_move_to(cr, 24, 11);
    cairo_line_to(cr, 24, 28);
    cairo_stroke(cr);
    cairo_arc(cr, 24, 37, 3.5, 0, 2 * M_PI);
    cairo_fill(cr);
}

/* Draws one square picture and writes it to dir/name, returning WriteGIF's status. A new ARGB32
   surface is fully transparent, so whatever draw leaves untouched ends up as index 0. */
static int Make(const char* dir, const char* name, int size, void (*draw)(cairo_t*, int), int arg)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    draw(cr, arg);
    cairo_destroy(cr);
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    const int status = WriteGIF(surface, path);
    cairo_surface_destroy(surface);
    return status;
}

/* Gives DrawError the signature that Make calls. */
static void DrawErrorAdapter(cairo_t* cr, int unused)
{
    (void)unused;
    DrawError(cr);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 64;
    }
    int status = 0;
    /* The statuses are combined with OR, so a picture that fails does not stop the others, and the
       exit status still becomes 1. */
    status |= Make(argv[1], "Accounting-On.gif", 64, DrawLedger, 1);
    status |= Make(argv[1], "Accounting-Off.gif", 64, DrawLedger, 0);
    status |= Make(argv[1], "ErrorIcon.gif", 48, DrawErrorAdapter, 0);
    return status;
}

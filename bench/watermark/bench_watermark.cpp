// Drawing and previewing one text watermark, beside a bare cairo + pango
// draw of the same line (same font file, size and turn) in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>
#include <string>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "bench/common/paired.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "platform/system/folders.h"
#include "watermark/watermark_drawing.h"
#include "watermark/watermark_storage.h"

namespace {

// The single record shared by all the pairs. The floor resolves its font from it too, which keeps
// both sides on the same font file.
WatermarkData* BenchRecord()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static WatermarkData* data = [] {
        // Zeroed memory first, then the defaults, then the text and page size on top. Setting the
        // defaults last could overwrite the text. The page is Letter in points, 8.5 by 11 inches
        // at 72 to the inch.
        auto* d = static_cast<WatermarkData*>(std::calloc(1, sizeof(WatermarkData)));
        SetDefaultWatermarkValues(d);
        CopyWatermarkString(d->textString, sizeof d->textString, "Confidential");
        d->pageWidth = 612;
        d->pageHeight = 792;
        return d;
    }();
    return data;
}

// A bare cairo + pango draw of the same line, with the font resolved once
// as a caller of pango would.
struct BareLine {
    graphics::FontFace face;
    // The floor has a page of its own, the same size as the one DrawWatermark gets, so neither
    // side draws over the other's output.
    graphics::ImageCanvas canvas{612, 792};
    BareLine() { ResolveWatermarkFont(*BenchRecord(), &face); }
    bool draw()
    {
        cairo_t* cr = canvas.context();
        // The canvas is reused from run to run. Without this save and the restore at the end, each
        // run would add its shift and turn to those of the run before, and the line would soon
        // leave the page.
        cairo_save(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* fd = pango_fc_font_description_from_pattern(face.pattern.get(), FALSE);
        // An absolute size is taken in device units and is not scaled by the font map's
        // resolution. At pango's usual 96 dpi, a size of 72 points would come out as 96 units
        // instead of 72.
        pango_font_description_set_absolute_size(fd, 72 * PANGO_SCALE);
        pango_layout_set_font_description(layout, fd);
        pango_layout_set_text(layout, "Confidential", -1);
        cairo_set_source_rgba(cr, 0, 0, 1, 1);
        // Shifting before turning makes the text turn about (200, 600). In the other order the
        // shift itself would be turned by 45 degrees and the line would start elsewhere.
        cairo_translate(cr, 200, 600);
        cairo_rotate(cr, -M_PI / 4);
        // The layout was made before the shift and turn, so it has to be told of the changed
        // transformation before it is shown.
        pango_cairo_update_layout(cr, layout);
        pango_cairo_show_layout(cr, layout);
        // The layout and the font description belong to this call and are released on each run.
        // The layout took its own copy of the description, so the order of the two does not
        // matter.
        g_object_unref(layout);
        pango_font_description_free(fd);
        cairo_restore(cr);
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Stored records go to a temporary support folder, never the machine's.
    std::string root = (std::filesystem::temp_directory_path() / "ondak-bench-XXXXXX").string();
    // mkdtemp replaces the X characters inside root itself, so from here on root names the folder
    // that was really made.
    if (!mkdtemp(root.data()))
        return 1;
    // Must come before the first pair that saves, as saveWatermarkData below writes into the
    // support folder.
    systemfolders::SetSupportFolder(root);

    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    BareLine bare;
    graphics::ImageCanvas canvas(612, 792);
    WatermarkPreviewBuffer preview;
    CreateWatermarkPreviewBuffer(&preview);
    // Half the Letter page each way, 306 by 396 for 612 by 792, so showing the preview includes
    // scaling.
    graphics::ImageCanvas area(306, 396);
    // All five pairs use this same floor, so their ratios can be compared with one another.
    const bench::Side floor{"bare cairo+pango line", [&] { return bare.draw(); }};
    std::vector<bench::PairedResult> results;
    results.push_back(bench::RunPaired("DrawWatermark",
                                       {"DrawWatermark",
                                        [&] {
                                            DrawWatermark(canvas.context(), {0, 0, 612, 792}, BenchRecord());
                                            return true;
                                        }},
                                       floor, options));
    // What OK in the editor does besides drawing.
    results.push_back(bench::RunPaired("DrawWatermark + store",
                                       {"draw + saveWatermarkData",
                                        [&] {
                                            DrawWatermark(canvas.context(), {0, 0, 612, 792}, BenchRecord());
                                            return saveWatermarkData(kWatermarksPreferenceFile, BenchRecord()) == 0;
                                        }},
                                       floor, options));
    results.push_back(bench::RunPaired("preview render + show",
                                       {"Render+DrawPreview",
                                        [&] {
                                            // The render fills the buffer that the next call
                                            // shows, so this pair times the whole path from record
                                            // to visible preview.
                                            RenderWatermarkPreview(&preview, BenchRecord());
                                            DrawPreviewFromBuffer(area.context(), {0, 0, 306, 396}, &preview);
                                            return true;
                                        }},
                                       floor, options));
    // Where the preview's time goes: the drawing into the page, and the page
    // shown scaled.
    results.push_back(bench::RunPaired(
        "preview render",
        {"RenderWatermarkPreview", [&] { return RenderWatermarkPreview(&preview, BenchRecord()) == 0; }}, floor,
        options));
    // Shows the page left in the buffer by the render pairs above and renders nothing itself.
    // Moved ahead of them, it would time a buffer that had not been drawn into yet.
    results.push_back(bench::RunPaired("preview show",
                                       {"DrawPreviewFromBuffer",
                                        [&] {
                                            return DrawPreviewFromBuffer(area.context(), {0, 0, 306, 396}, &preview);
                                        }},
                                       floor, options));
    printf("One text watermark (\"Confidential\", 72 pt, 45 degrees, Letter page)\n");
    bench::PrintPaired(results);
    ReleaseWatermarkPreviewBuffer(&preview);
    std::error_code ignored;
    // With an error code passed in, a folder that cannot be removed neither throws nor changes the
    // exit status.
    std::filesystem::remove_all(root, ignored);
    return 0;
}

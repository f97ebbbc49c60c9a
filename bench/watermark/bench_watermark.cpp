// Drawing and previewing one text watermark, beside a bare cairo + pango
// draw of the same line (same font file, size and turn) in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "platform/system/folders.h"
#include "watermark/watermark_drawing.h"
#include "watermark/watermark_storage.h"

namespace {

WatermarkData* BenchRecord()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static WatermarkData* data = [] {
        auto* d = static_cast<WatermarkData*>(std::calloc(1, sizeof(WatermarkData)));
        SetDefaultWatermarkValues(d);
        CopyWatermarkString(d->textString, sizeof d->textString, "Confidential");
        d->pageWidth = 612;
        d->pageHeight = 792;
        return d;
    }();
    return data;
}

void BM_BareCairoPango(benchmark::State& state)
{
    graphics::FontFace face;
    ResolveWatermarkFont(*BenchRecord(), &face);
    graphics::ImageCanvas canvas(612, 792);
    cairo_t* cr = canvas.context();
    for (auto _ : state) {
        cairo_save(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* fd = pango_fc_font_description_from_pattern(face.pattern.get(), FALSE);
        pango_font_description_set_absolute_size(fd, 72 * PANGO_SCALE);
        pango_layout_set_font_description(layout, fd);
        pango_layout_set_text(layout, "Confidential", -1);
        cairo_set_source_rgba(cr, 0, 0, 1, 1);
        cairo_translate(cr, 200, 600);
        cairo_rotate(cr, -M_PI / 4);
        pango_cairo_update_layout(cr, layout);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        pango_font_description_free(fd);
        cairo_restore(cr);
    }
}

void BM_DrawWatermark(benchmark::State& state)
{
    graphics::ImageCanvas canvas(612, 792);
    for (auto _ : state)
        DrawWatermark(canvas.context(), {0, 0, 612, 792}, BenchRecord());
}

void BM_DrawWatermarkAndStore(benchmark::State& state)
{
    graphics::ImageCanvas canvas(612, 792);
    for (auto _ : state) {
        WatermarkData* record = BenchRecord();
        DrawWatermark(canvas.context(), {0, 0, 612, 792}, record);
        // What OK in the editor does besides drawing.
        saveWatermarkData(kWatermarksPreferenceFile, record);
    }
}

void BM_PreviewWatermark(benchmark::State& state)
{
    WatermarkPreviewBuffer preview;
    CreateWatermarkPreviewBuffer(&preview);
    graphics::ImageCanvas area(306, 396);
    for (auto _ : state) {
        RenderWatermarkPreview(&preview, BenchRecord());
        DrawPreviewFromBuffer(area.context(), {0, 0, 306, 396}, &preview);
    }
    ReleaseWatermarkPreviewBuffer(&preview);
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
                continue;
            std::string name = run.run_name.function_name;
            if (!median && medians.count(name))
                continue;
            if (median)
                medians[name] = true;
            nanoseconds[name] = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
    std::map<std::string, bool> medians;
};

} // namespace

int main(int argc, char** argv)
{
    // Stored records go to a temporary support folder, never the machine's.
    std::string root = (std::filesystem::temp_directory_path() / "ondak-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 1;
    systemfolders::SetSupportFolder(root);

    benchmark::RegisterBenchmark("BareCairoPango", BM_BareCairoPango)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrawWatermark", BM_DrawWatermark)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrawWatermarkAndStore", BM_DrawWatermarkAndStore)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PreviewWatermark", BM_PreviewWatermark)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double bare = reporter.nanoseconds["BareCairoPango"];
    printf("\nOne text watermark (\"Confidential\", 72 pt, 45 degrees, Letter page), ratios from this run\n");
    for (const char* name : {"DrawWatermark", "DrawWatermarkAndStore", "PreviewWatermark"}) {
        double t = reporter.nanoseconds[name];
        printf("%-24s %10.1f us  %6.2fx bare cairo + pango\n", name, t / 1e3, bare > 0 ? t / bare : 0.0);
    }
    printf("%-24s %10.1f us\n", "BareCairoPango", bare / 1e3);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    benchmark::Shutdown();
    return 0;
}

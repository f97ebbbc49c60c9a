// convertFont for a 20-glyph text watermark (subset and Type 42 program,
// made for the job; stored at Print, not timed here), again and with its
// caches emptied, beside converting the whole font with the
// ondak-type42 command and, in process, with convertTTFtoPS42. The figure to
// read is the ratio of the times in one run.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <hb-subset.h>
#include <hb.h>

#include "bench/common/paired.h"
#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "platform/graphics/font_subset.h"
#include "platform/system/folders.h"
#include "watermark/editor/watermark_editor.h"
#include "watermark/type42.h"
#include "watermark/watermark_storage.h"

namespace {

// Must be a path to the program: posix_spawn, unlike posix_spawnp, does not search PATH.
const std::string kCommand = ONDAK_TYPE42_COMMAND;

struct BenchFont {
    const char* label;
    const char* path;
    const char* postScriptName;
    const char* text; // 20 glyphs
};

// Both texts have 20 characters, spaces included, which is the glyph count Prepare insists on. A
// new entry has to keep to that, or its font is left out of the run.
const BenchFont kFonts[] = {
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans", "Secret Draft Copy 12"},
    {"DroidSansFallback", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "DroidSansFallback",
     "\xE6\xA9\x9F\xE5\xAF\x86\xE6\x96\x87\xE6\x9B\xB8\xE7\xA4\xBE\xE5\xA4\x96\xE7\xA7\x98\xE8\x8D\x89\xE7\xA8\xBF"
     "\xE8\xA4\x87\xE5\x86\x99\xE7\xA6\x81\xE6\xAD\xA2\xE9\x87\x8D\xE8\xA6\x81\xE6\xB3\xA8\xE6\x84\x8F\xE4\xBA\x8B"
     "\xE9\xA0\x85\xE7\xA2\xBA"},
};

// Set up once before the benchmarks run; the benchmark functions take no arguments of ours.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::string gFolder;

// Runs a program to its end and returns its exit code, or -1 when it could not be started or was
// ended by a signal. The caller therefore needs to compare with 0 only.
int RunChild(const std::vector<std::string>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output is discarded so that it does not mix with the result table.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which outlive the call. The cast is needed because
    // posix_spawn takes non-const pointers, though it does not change the strings.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The argument array has to end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended; waiting again makes sure the
    // whole run is timed and the child is reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Records the watermark's glyphs in the file, as a preview does.
bool Prepare(const BenchFont& font)
{
    WatermarkData data{};
    SetNewWatermarkDefaults(&data, kWatermarkUnitsInches);
    CopyWatermarkString(data.textString, sizeof data.textString, font.text);
    CopyWatermarkString(data.fontName, sizeof data.fontName, font.postScriptName);
    data.isText = 1;
    data.pageWidth = 612;
    data.pageHeight = 792;
    // The watermark has to be in the file before the preview is rendered, as rendering is what
    // records its glyphs.
    if (addWatermark(kWatermarksFileName, &data) != 0)
        return false;
    WatermarkPreviewBuffer preview;
    CreateWatermarkPreviewBuffer(&preview);
    // The count is looked at only after a successful render. Anything but 20 glyphs would make the
    // timings incomparable between fonts, so it counts as a failure.
    const bool ok = RenderWatermarkPreview(&preview, &data) == 0 && data.glyphCount == 20;
    // Buffer and glyphs are released whether or not the check passed.
    ReleaseWatermarkPreviewBuffer(&preview);
    FreeWatermarkGlyphs(&data);
    return ok;
}

// hb_subset alone on the same glyphs: the floor of storing a subset.
bool HarfBuzzSubset(hb_face_t* face, const std::vector<hb_codepoint_t>& codepoints)
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return false;
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    // The set drops repeated characters: "Secret Draft Copy 12" has 20 characters but adds only 15
    // different code points.
    for (hb_codepoint_t c : codepoints)
        hb_set_add(unicodes, c);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        return false;
    // Taking the blob and using its length keeps the compiler from dropping the result. Blob and
    // face are each released, so repeated runs do not pile up memory.
    hb_blob_t* blob = hb_face_reference_blob(subset);
    benchmark::DoNotOptimize(hb_blob_get_length(blob));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return true;
}

// Decodes UTF-8 that is taken to be well formed. The lead byte gives the number of continuation
// bytes, and each of those adds six bits: C3 A9 starts as 0xC3 & 0x1F = 3, then 3 << 6 | 0x29
// gives 0xE9. A sequence cut short by the terminator ends there without reading past it.
std::vector<hb_codepoint_t> Codepoints(const char* utf8)
{
    std::vector<hb_codepoint_t> out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        hb_codepoint_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++p;
        for (int i = 0; i < extra && *p; ++i, ++p)
            c = (c << 6) | (*p & 0x3F);
        out.push_back(c);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/ondak-bench-convert-font-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    gFolder = folder;
    mkdir((gFolder + "/support").c_str(), 0700);
    // Has to come before Prepare, so that support files go into the scratch folder, which is
    // removed at the end.
    systemfolders::SetSupportFolder(gFolder + "/support");
    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    std::vector<bench::PairedResult> results;
    for (const BenchFont& font : kFonts) {
        // A font that is not installed is skipped, and the table then simply has no rows for it.
        if (!std::filesystem::exists(font.path))
            continue;
        if (!Prepare(font)) {
            fprintf(stderr, "bench_convert_font: the watermark does not record 20 glyphs in %s\n", font.label);
            continue;
        }
        const std::vector<uint8_t> bytes = graphics::ReadFontFile(font.path);
        // The blob borrows the bytes without copying them, so the vector must stay alive and
        // unchanged until face and blob are destroyed at the end of this pass.
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        const std::vector<hb_codepoint_t> codepoints = Codepoints(font.text);
        BookletWatermarkContext context;
        // The job's page, on which the stored glyphs are laid out.
        context.pageWidth = 612;
        context.pageHeight = 792;
        const std::string label = font.label;
        // Captures the context and font of this pass by reference, so it may only run within the
        // pass. The same side is used in three of the four comparisons.
        const bench::Side convert{"convertFont", [&] { return convertFont(&context, font.text) == 0; }};
        results.push_back(bench::RunPaired("convertFont/" + label, convert,
                                           {"hb_subset alone", [&] { return HarfBuzzSubset(face, codepoints); }},
                                           options));
        // The first conversion of a process: nothing cut or laid out yet.
        const bench::Side first{"convertFont, caches emptied", [&] {
                                    ForgetConvertedFonts();
                                    return convertFont(&context, font.text) == 0;
                                }};
        results.push_back(bench::RunPaired("convertFont first/" + label, first,
                                           {"hb_subset alone", [&] { return HarfBuzzSubset(face, codepoints); }},
                                           options));
        // Each run of the command overwrites this one file. Its time also covers starting a
        // process and reading the font from disk.
        const std::string out = gFolder + "/whole.t42";
        results.push_back(bench::RunPaired("convertFont vs whole font/" + label, convert,
                                           {"ondak-type42 whole font",
                                            [&] {
                                                return RunChild({kCommand, font.path, "-o", out}) == 0;
                                            }},
                                           options));
        // Here the font is already in memory and no process is started, which leaves the
        // conversion itself to compare.
        results.push_back(bench::RunPaired("convertFont vs in process/" + label, convert,
                                           {"convertTTFtoPS42 whole",
                                            [&] {
                                                std::vector<uint8_t> program;
                                                return convertTTFtoPS42(bytes.data(), bytes.size(), font.postScriptName,
                                                                        program) == 0;
                                            }},
                                           options));
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    bench::PrintPaired(results);
    std::filesystem::remove_all(gFolder);
    return 0;
}

// What the vocabulary's PPD layer adds when the dialog starts: PPDGetCurrent
// plus LoadInstallableOptions, against the floor of bare libcups opening the
// same file and marking its defaults (ppdOpenFile + ppdMarkDefaults). Each
// pair runs on the example MFP and on a large PPD: the largest file of the
// PPD corpus when one is built (scripts/build-ppd-corpus), else a large
// description made here from the example, or the file in ONDAK_BENCH_PPD.
// The ratios of this run are printed after the table. The file is parsed
// once per process and kept (printing::OpenSharedPPD), so after the first
// pair PPDGetCurrent takes that parse: the figure is what a later dialog
// start in the same process adds, not a first parse.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/paired.h"
#include "platform/printing/print_session.h"
#include "plugin/pde_hooks.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/ppd_access.h"

namespace {

namespace fs = std::filesystem;

// A PPD to measure. The label forms the benchmark names and is also the key for finding the times
// again in main.
struct Sample {
    std::string label;
    std::string path;
};

// Returns the path of the largest .ppd file below the corpus folder, or an empty string when the
// folder does not exist or holds none. Errors go to ec instead of being thrown.
std::string LargestCorpusPPD()
{
    std::error_code ec;
    std::string best;
    uintmax_t bestSize = 0;
    if (!fs::is_directory(ONDAK_PPD_CORPUS_DIR, ec))
        return best;
    // An error while moving on ends the walk and keeps the best file found so far. A failed
    // file_size below does not, because increment resets ec before the condition is tested.
    for (auto it = fs::recursive_directory_iterator(ONDAK_PPD_CORPUS_DIR, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // The match is exact, so names ending in .PPD or .ppd.gz are passed over.
        if (!it->is_regular_file() || it->path().extension() != ".ppd")
            continue;
        const uintmax_t size = it->file_size(ec);
        // Of files of equal size the first one met stays, and an empty file is never chosen.
        if (!ec && size > bestSize) {
            bestSize = size;
            best = it->path().string();
        }
    }
    return best;
}

// The example MFP with many more installable and ordinary options: a large
// description of the family's own shape.
std::string WriteLargePPD(const std::string& folder)
{
    std::ifstream in(std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string ppd = text.str();
    std::string extra = "*OpenGroup: Extra/Extra Options\n";
    // 300 options with 20 choices each add 6000 choices to the example.
    for (int o = 0; o < 300; ++o) {
        extra += "*OpenUI *ODExtra" + std::to_string(o) + "/Extra " + std::to_string(o) + ": PickOne\n";
        extra += "*OrderDependency: 70 AnySetup *ODExtra" + std::to_string(o) + "\n";
        extra += "*DefaultODExtra" + std::to_string(o) + ": C0\n";
        for (int c = 0; c < 20; ++c)
            extra += "*ODExtra" + std::to_string(o) + " C" + std::to_string(c) + "/Choice " + std::to_string(c) +
                     ": \"userdict /ODExtra" + std::to_string(o) + " " + std::to_string(c) + " put\"\n";
        extra += "*CloseUI: *ODExtra" + std::to_string(o) + "\n";
    }
    extra += "*CloseGroup: Extra\n";
    // Pairs each even option with the next one, 0 with 1 up to 298 with 299, which makes 150
    // constraints. They forbid C1 together with C2, so the defaults, all C0, break none of them.
    for (int o = 0; o + 1 < 300; o += 2)
        extra += "*UIConstraints: *ODExtra" + std::to_string(o) + " C1 *ODExtra" + std::to_string(o + 1) + " C2\n";
    // The example must contain this group: if find fails, insert throws std::out_of_range.
    ppd.insert(ppd.find("*OpenGroup: InstallableOptions"), extra);
    const std::string path = folder + "/large.ppd";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << ppd;
    return path;
}

bool BareOpenAndMarkDefaults(const Sample& sample)
{
    ppd_file_t* ppd = ppdOpenFile(sample.path.c_str());
    if (!ppd)
        return false;
    ppdMarkDefaults(ppd);
    benchmark::DoNotOptimize(ppd->marked);
    ppdClose(ppd);
    return true;
}

bool PPDGetCurrentAndLoadInstallableOptions(const Sample& sample)
{
    printing::PrintSession session;
    printing::Printer printer;
    printer.ppdPath = sample.path;
    session.setCurrentPrinter(printer);
    gCurrentPrintSession = reinterpret_cast<OndakPrintSessionRef>(&session);
    ppd_file_t* ppd = PPDGetCurrent();
    if (ppd) {
        benchmark::DoNotOptimize(LoadInstallableOptions(ppd, InstalledFeatures));
        UnloadInstallableOptions();
        PPDCloseCurrent();
    }
    gCurrentPrintSession = nullptr;
    return ppd != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    char folder[] = "/tmp/ondak-bench-ppd-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::vector<Sample> samples = {
        {"example-mfp", std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd"}};
    if (const char* given = getenv("ONDAK_BENCH_PPD"); given && *given)
        samples.push_back({"given", given});
    else if (std::string corpus = LargestCorpusPPD(); !corpus.empty())
        samples.push_back({"corpus-largest", corpus});
    else
        samples.push_back({"made-large", WriteLargePPD(folder)});

    std::vector<bench::PairedResult> results;
    for (const Sample& s : samples) {
        std::error_code ec;
        char size[32];
        snprintf(size, sizeof size, " (%.0f KiB)", double(fs::file_size(s.path, ec)) / 1024.0);
        results.push_back(bench::RunPaired(
            s.label + size,
            {"PPDGetCurrent+LoadInstallable", [&s] { return PPDGetCurrentAndLoadInstallableOptions(s); }},
            {"ppdOpenFile+MarkDefaults", [&s] { return BareOpenAndMarkDefaults(s); }}, options));
    }
    std::printf("\nPPDGetCurrent + LoadInstallableOptions against ppdOpenFile + ppdMarkDefaults, this run\n");
    bench::PrintPaired(results);
    std::printf("large PPD: %s\n", samples.back().path.c_str());
    fs::remove_all(folder);
    return 0;
}

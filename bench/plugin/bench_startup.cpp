// Start-up of the pane as a print dialog drives it (Prologue, Initialize,
// Open, Sync both ways, Close, Terminate) against bare libcups opening and
// marking the same PPD, in the same run. The ratio tells how much the pane
// adds on top of reading the PPD, and how that grows with the PPD.
//
// usage: bench_startup [--ppd FILE]... [--pairs N] [--block-ms M]
//   default PPDs: the example printer, and ONDAK_LARGE_PPD when set (a copy
//   of the largest real PPD of the corpus with the maker's manufacturer line).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/paired.h"
#include "host/pane.h"
#include "host/print_dialog.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

bool BareLibcups(const std::string& ppdPath)
{
    ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str());
    if (!ppd)
        return false;
    ppdMarkDefaults(ppd);
    benchmark::DoNotOptimize(ppd->marked);
    ppdClose(ppd);
    return true;
}

bool PaneStartUp(const std::string& ppdPath)
{
    static const std::string bundlePath = std::string(ONDAK_BUNDLE_DIR) + "/OndakFeatures.plugin";
    printing::PrintSession session;
    session.setCurrentPrinter({"bench", ppdPath, "lpd://127.0.0.1/queue", "Ondak"});
    std::vector<std::unique_ptr<host::Pane>> panes;
    auto pane = std::make_unique<host::Pane>();
    std::string error;
    if (pane->load(bundlePath, &error) != 0 || pane->prologue() != 0) {
        fprintf(stderr, "bench_startup: %s\n", error.c_str());
        return false;
    }
    panes.push_back(std::move(pane));
    host::PrintDialog dialog(session, panes);
    if (dialog.build(&error) != 0) {
        fprintf(stderr, "bench_startup: %s\n", error.c_str());
        return false;
    }
    dialog.storeAll();
    dialog.finish();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    std::vector<std::string> ppds;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--ppd") == 0 && i + 1 < argc)
            ppds.push_back(argv[++i]);
    }
    if (ppds.empty()) {
        ppds.push_back(std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd");
        if (const char* large = getenv("ONDAK_LARGE_PPD"))
            ppds.push_back(large);
    }
    std::vector<bench::PairedResult> results;
    for (const std::string& ppd : ppds) {
        const std::string name = ppd.substr(ppd.find_last_of('/') + 1);
        results.push_back(bench::RunPaired("start-up " + name, {"pane start-up", [ppd] { return PaneStartUp(ppd); }},
                                           {"ppdOpenFile+MarkDefaults", [ppd] { return BareLibcups(ppd); }}, options));
    }
    bench::PrintPaired(results);
    for (const bench::PairedResult& r : results)
        if (r.failed)
            return 1;
    return 0;
}

#pragma GCC diagnostic pop

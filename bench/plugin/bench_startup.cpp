// Start-up of the pane as a print dialog drives it (Prologue, Initialize,
// Open, Sync both ways, Close, Terminate) against bare libcups opening and
// marking the same PPD, in the same run. The ratio tells how much the pane
// adds on top of reading the PPD, and how that grows with the PPD.
//
// usage: bench_startup [--ppd FILE]... [benchmark flags]
//   default PPDs: the example printer, and ONDAK_LARGE_PPD when set (a copy
//   of the largest real PPD of the corpus with the maker's manufacturer line).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "host/pane.h"
#include "host/print_dialog.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

void BareLibcups(benchmark::State& state, std::string ppdPath)
{
    for (auto _ : state) {
        ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str());
        if (!ppd) {
            state.SkipWithError("libcups cannot open the PPD");
            return;
        }
        ppdMarkDefaults(ppd);
        ppdClose(ppd);
    }
}

void PaneStartUp(benchmark::State& state, std::string ppdPath)
{
    const std::string bundlePath = std::string(ONDAK_BUNDLE_DIR) + "/OndakFeatures.plugin";
    for (auto _ : state) {
        printing::PrintSession session;
        session.setCurrentPrinter({"bench", ppdPath, "lpd://127.0.0.1/queue", "Ondak"});
        std::vector<std::unique_ptr<host::Pane>> panes;
        auto pane = std::make_unique<host::Pane>();
        std::string error;
        if (pane->load(bundlePath, &error) != 0 || pane->prologue() != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        panes.push_back(std::move(pane));
        host::PrintDialog dialog(session, panes);
        if (dialog.build(&error) != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        dialog.storeAll();
        dialog.finish();
    }
}

// Keeps each run's time per iteration so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                seconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names) {
            auto bare = seconds_.find("libcups_open_mark/" + name);
            auto pane = seconds_.find("pane_startup/" + name);
            if (bare != seconds_.end() && pane != seconds_.end() && bare->second > 0)
                printf("start-up ratio %s: pane / (ppdOpenFile + ppdMarkDefaults) = %.2f\n", name.c_str(),
                       pane->second / bare->second);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> ppds;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--ppd") == 0 && i + 1 < argc)
            ppds.push_back(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    if (ppds.empty()) {
        ppds.push_back(std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd");
        if (const char* large = getenv("ONDAK_LARGE_PPD"))
            ppds.push_back(large);
    }
    std::vector<std::string> names;
    for (const std::string& ppd : ppds) {
        const std::string name = ppd.substr(ppd.find_last_of('/') + 1);
        names.push_back(name);
        benchmark::RegisterBenchmark(("libcups_open_mark/" + name).c_str(), BareLibcups, ppd);
        benchmark::RegisterBenchmark(("pane_startup/" + name).c_str(), PaneStartUp, ppd);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(names);
    benchmark::Shutdown();
    return 0;
}

#pragma GCC diagnostic pop

#pragma once

// Paired timing for every benchmark here: ours and its floor (or peer) run in
// alternating blocks within one process run (A B, then B A, ...), so that a
// machine that speeds up or slows down during the run touches both sides
// alike. Each side's block time per iteration is kept for every pair; the
// report gives the minimum and the median of each side and the ratios of
// minima and of medians, and the median of the per-pair ratios.
//
// Flags every benchmark here takes (and removes from argv):
//   --pairs N          pairs to run (at least 15, the default)
//   --block-ms M       aim for blocks of about M milliseconds (default 20)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct PairedOptions {
    int pairs = 15;
    double blockSeconds = 0.02;
};

/// Reads --pairs and --block-ms out of argv (they are removed); fewer than
/// 15 pairs are raised to 15.
inline PairedOptions ParsePairedOptions(int* argc, char** argv)
{
    PairedOptions options;
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        if (strcmp(argv[i], "--pairs") == 0 && i + 1 < *argc)
            options.pairs = std::max(15, atoi(argv[++i]));
        else if (strcmp(argv[i], "--block-ms") == 0 && i + 1 < *argc)
            options.blockSeconds = std::max(0.001, atof(argv[++i]) / 1e3);
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    argv[out] = nullptr;
    return options;
}

struct SideFigures {
    double minSeconds = 0;
    double medianSeconds = 0;
};

struct PairedResult {
    std::string label;
    std::string oursName;
    std::string floorName;
    SideFigures ours;
    SideFigures floor;
    double ratioOfMinima = 0;
    double ratioOfMedians = 0;
    double medianPairRatio = 0;
    int pairs = 0;
    bool failed = false;
};

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// One side: run() does one iteration and returns false on failure.
struct Side {
    std::string name;
    std::function<bool()> run;
};

namespace detail {
inline double TimeBlock(const Side& side, long iterations, bool* ok)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i)
        if (!side.run()) {
            *ok = false;
            return 0;
        }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count() / double(iterations);
}

inline long Calibrate(const Side& side, double blockSeconds, bool* ok)
{
    // One warm-up iteration, then as many as fill a block.
    double once = TimeBlock(side, 1, ok);
    if (!*ok)
        return 0;
    once = std::max(once, TimeBlock(side, 1, ok) * 0.5);
    if (once <= 0)
        once = 1e-9;
    return std::max(1L, long(blockSeconds / once));
}
} // namespace detail

/// Runs `ours` and `floor` in options.pairs alternating pairs.
inline PairedResult RunPaired(const std::string& label, const Side& ours, const Side& floor,
                              const PairedOptions& options)
{
    PairedResult result;
    result.label = label;
    result.oursName = ours.name;
    result.floorName = floor.name;
    bool ok = true;
    const long oursIterations = detail::Calibrate(ours, options.blockSeconds, &ok);
    const long floorIterations = ok ? detail::Calibrate(floor, options.blockSeconds, &ok) : 0;
    std::vector<double> a, b, ratios;
    for (int pair = 0; ok && pair < options.pairs; ++pair) {
        double ta = 0, tb = 0;
        if (pair % 2 == 0) {
            ta = detail::TimeBlock(ours, oursIterations, &ok);
            tb = ok ? detail::TimeBlock(floor, floorIterations, &ok) : 0;
        } else {
            tb = detail::TimeBlock(floor, floorIterations, &ok);
            ta = ok ? detail::TimeBlock(ours, oursIterations, &ok) : 0;
        }
        if (!ok)
            break;
        a.push_back(ta);
        b.push_back(tb);
        ratios.push_back(tb > 0 ? ta / tb : 0);
    }
    result.failed = !ok;
    result.pairs = int(a.size());
    if (a.empty())
        return result;
    result.ours = {*std::min_element(a.begin(), a.end()), Median(a)};
    result.floor = {*std::min_element(b.begin(), b.end()), Median(b)};
    result.ratioOfMinima = result.floor.minSeconds > 0 ? result.ours.minSeconds / result.floor.minSeconds : 0;
    result.ratioOfMedians = result.floor.medianSeconds > 0 ? result.ours.medianSeconds / result.floor.medianSeconds : 0;
    result.medianPairRatio = Median(ratios);
    return result;
}

/// One measurement of a side that times itself (a process start, say):
/// seconds < 0 is a failure; peakKiB is 0 when not measured.
struct Measurement {
    double seconds = -1;
    double peakKiB = 0;
};

struct MeasuredResult {
    PairedResult time;
    double oursMedianPeakKiB = 0;
    double floorMedianPeakKiB = 0;
};

/// As RunPaired, for sides measured one at a time: each block is one
/// measurement, after one warm-up measurement of each side.
inline MeasuredResult RunPairedMeasured(const std::string& label, const std::string& oursName,
                                        const std::function<Measurement()>& ours, const std::string& floorName,
                                        const std::function<Measurement()>& floor, const PairedOptions& options)
{
    MeasuredResult result;
    PairedResult& r = result.time;
    r.label = label;
    r.oursName = oursName;
    r.floorName = floorName;
    std::vector<double> a, b, ratios, ka, kb;
    bool ok = ours().seconds >= 0 && floor().seconds >= 0;
    for (int pair = 0; ok && pair < options.pairs; ++pair) {
        Measurement ma, mb;
        if (pair % 2 == 0) {
            ma = ours();
            mb = floor();
        } else {
            mb = floor();
            ma = ours();
        }
        ok = ma.seconds >= 0 && mb.seconds >= 0;
        if (!ok)
            break;
        a.push_back(ma.seconds);
        b.push_back(mb.seconds);
        ka.push_back(ma.peakKiB);
        kb.push_back(mb.peakKiB);
        ratios.push_back(mb.seconds > 0 ? ma.seconds / mb.seconds : 0);
    }
    r.failed = !ok;
    r.pairs = int(a.size());
    if (a.empty())
        return result;
    r.ours = {*std::min_element(a.begin(), a.end()), Median(a)};
    r.floor = {*std::min_element(b.begin(), b.end()), Median(b)};
    r.ratioOfMinima = r.floor.minSeconds > 0 ? r.ours.minSeconds / r.floor.minSeconds : 0;
    r.ratioOfMedians = r.floor.medianSeconds > 0 ? r.ours.medianSeconds / r.floor.medianSeconds : 0;
    r.medianPairRatio = Median(ratios);
    result.oursMedianPeakKiB = Median(ka);
    result.floorMedianPeakKiB = Median(kb);
    return result;
}

inline std::string FormatSeconds(double s)
{
    char text[32];
    if (s >= 1)
        snprintf(text, sizeof text, "%.3f s", s);
    else if (s >= 1e-3)
        snprintf(text, sizeof text, "%.3f ms", s * 1e3);
    else
        snprintf(text, sizeof text, "%.2f us", s * 1e6);
    return text;
}

/// Prints one line per result: both sides' min and median and the ratios.
inline void PrintPaired(const std::vector<PairedResult>& results)
{
    printf("\n%-44s %-26s %12s %12s %-22s %12s %12s %8s %8s %8s\n", "case", "ours", "min", "median", "floor/peer",
           "min", "median", "min/min", "med/med", "pair-med");
    for (const PairedResult& r : results) {
        if (r.failed && r.pairs == 0) {
            printf("%-44s failed\n", r.label.c_str());
            continue;
        }
        printf("%-44s %-26s %12s %12s %-22s %12s %12s %8.2f %8.2f %8.2f%s\n", r.label.c_str(), r.oursName.c_str(),
               FormatSeconds(r.ours.minSeconds).c_str(), FormatSeconds(r.ours.medianSeconds).c_str(),
               r.floorName.c_str(), FormatSeconds(r.floor.minSeconds).c_str(),
               FormatSeconds(r.floor.medianSeconds).c_str(), r.ratioOfMinima, r.ratioOfMedians, r.medianPairRatio,
               r.failed ? "  (failed part way)" : "");
    }
    if (!results.empty())
        printf("(%d alternating pairs per case; ratios are ours / floor)\n", results.front().pairs);
}

} // namespace bench

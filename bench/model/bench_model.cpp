// Cost of adding n exception ranges to an ExceptionPageList (n = 10 .. 100000)
// in several orders, against two references measured in the same run: the
// floor (cloning n ranges into a plain vector, which every add must do) and
// the peer (the exception walk as written, on plain values, which starts at
// the front of the list every time). And the page field parser's throughput
// on texts of a million characters, against a single pass over the same
// bytes. The ratios are printed after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/page_ranges.h"
#include "model/special_page_list.h"

namespace {

// Builds names without operator+ on temporaries, which trips a false
// -Wrestrict in GCC 12 at -O3.
std::string Join(std::string_view a, std::string_view b)
{
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a);
    s.append(b);
    return s;
}

// ---- exception ranges -------------------------------------------------------

enum class Order { Ascending, Descending, Shuffled, Splitting };

const char* Name(Order order)
{
    switch (order) {
    case Order::Ascending:
        return "ascending";
    case Order::Descending:
        return "descending";
    case Order::Shuffled:
        return "shuffled";
    default:
        return "splitting";
    }
}

// n disjoint two-page ranges; for Splitting, first one range over all of
// them, which every later range then splits.
std::vector<ExceptionPage> MakeRanges(int n, Order order)
{
    std::vector<ExceptionPage> ranges;
    ranges.reserve(static_cast<size_t>(n) + 1);
    if (order == Order::Splitting) {
        ranges.emplace_back();
        ranges.back().setStartPage(1);
        ranges.back().setEndPage(3 * n + 3);
    }
    std::vector<int> slots(static_cast<size_t>(n));
    std::iota(slots.begin(), slots.end(), 0);
    if (order == Order::Descending)
        std::reverse(slots.begin(), slots.end());
    if (order == Order::Shuffled)
        std::shuffle(slots.begin(), slots.end(), std::mt19937(42));
    for (int slot : slots) {
        ranges.emplace_back();
        ranges.back().setStartPage(3 * slot + 2);
        ranges.back().setEndPage(3 * slot + 3);
    }
    return ranges;
}

void ExceptionAdd(benchmark::State& state, Order order)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<ExceptionPage> ranges = MakeRanges(n, order);
    for (auto _ : state) {
        // One add per range, as the exceptions dialog does; freeing the list
        // is timed too, as it is for the floor.
        ExceptionPageList list;
        for (const ExceptionPage& range : ranges) {
            const SpecialPage* one[] = {&range};
            list.add(one);
        }
        benchmark::DoNotOptimize(list.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void CloneFloor(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<ExceptionPage> ranges = MakeRanges(n, Order::Ascending);
    for (auto _ : state) {
        std::vector<std::unique_ptr<SpecialPage>> clones;
        for (const ExceptionPage& range : ranges)
            clones.push_back(range.clone());
        benchmark::DoNotOptimize(clones.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

struct PlainRange {
    int32_t start, end;
};

// The walk as written, from the front each time, on plain values.
void PlainWalkAdd(std::vector<PlainRange>& list, PlainRange n)
{
    size_t i = 0;
    while (i < list.size()) {
        PlainRange& e = list[i];
        if (n.start > e.end) {
            ++i;
        } else if (n.start < e.start) {
            if (n.end < e.start) {
                list.insert(list.begin() + static_cast<long>(i), n);
                return;
            }
            if (n.end < e.end)
                e.start = n.end + 1;
            else
                list.erase(list.begin() + static_cast<long>(i));
        } else if (n.start == e.start) {
            if (n.end < e.end)
                e.start = n.end + 1;
            else
                list.erase(list.begin() + static_cast<long>(i));
        } else {
            if (n.end < e.end) {
                PlainRange tail{n.end + 1, e.end};
                list.insert(list.begin() + static_cast<long>(i) + 1, tail);
            }
            e.end = n.start - 1;
            ++i;
        }
    }
    list.push_back(n);
}

void PlainWalkPeer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<PlainRange> ranges;
    for (const ExceptionPage& range : MakeRanges(n, Order::Ascending))
        ranges.push_back({range.startPage(), range.endPage()});
    for (auto _ : state) {
        std::vector<PlainRange> list;
        for (const PlainRange& range : ranges)
            PlainWalkAdd(list, range);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- page field parser ------------------------------------------------------

std::string LongText(const std::string& unit, size_t length)
{
    std::string text;
    text.reserve(length + unit.size());
    while (text.size() < length)
        text += unit;
    return text;
}

struct ParserCase {
    const char* name;
    std::string unit;
    bool separate;
};

const ParserCase kParserCases[] = {
    {"mixed", "1-3,5,7-9, 12 - 15,", true},
    {"numbers", "12345 678 90,", true},
    {"blanks-then-page", " ", true}, // a million blanks and a closing page
    {"open-ranges-per-page", "1-,", false},
    {"long-digit-runs", "00000000000000000000000000000000000000000000000001,", true},
};

std::string ParserText(const ParserCase& c)
{
    std::string text = LongText(c.unit, 1000000);
    if (c.unit == " ")
        text += "7";
    return text;
}

void ParsePageRanges(benchmark::State& state, const ParserCase* c)
{
    const std::string text = ParserText(*c);
    for (auto _ : state) {
        std::unique_ptr<PageRangeArray> out;
        const int32_t status = CreatePageRangesBySeparatingString(text, c->separate, &out);
        if (status != 0)
            state.SkipWithError("the text did not parse");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void ScanFloor(benchmark::State& state, const ParserCase* c)
{
    const std::string text = ParserText(*c);
    for (auto _ : state) {
        // One pass that looks at every byte, as any parser must.
        int64_t separators = 0;
        for (char ch : text)
            separators += (ch == ',') | (ch == '-') | (ch >= '0' && ch <= '9');
        benchmark::DoNotOptimize(separators);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// ---- reporting --------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nExceptionPageList::add, one range per call; time relative to the floor "
                    "(cloning n ranges) and to the peer (the walk from the front on plain values)\n");
        std::printf("%8s %12s %10s %10s %10s %10s %12s %12s\n", "n", "asc ns/rng", "asc/floor", "desc/floor",
                    "shuf/floor", "split/floor", "peer/floor", "asc/peer");
        for (long n = 10; n <= 100000; n *= 10) {
            const std::string suffix = Join("/", std::to_string(n));
            const double floor = get(Join("Floor/clone", suffix));
            const double asc = get(Join("ExceptionAdd/ascending", suffix));
            const double peer = get(Join("Peer/plain-walk", suffix));
            if (floor <= 0 || asc <= 0 || peer <= 0)
                continue; // filtered out of this run
            std::printf("%8ld %12.1f %10.2f %10.2f %10.2f %10.2f %12.2f %12.4f\n", n, asc / static_cast<double>(n),
                        asc / floor, get(Join("ExceptionAdd/descending", suffix)) / floor,
                        get(Join("ExceptionAdd/shuffled", suffix)) / floor,
                        get(Join("ExceptionAdd/splitting", suffix)) / floor, peer / floor, asc / peer);
        }
        std::printf("\nCreatePageRangesBySeparatingString on about 1,000,000 bytes\n");
        std::printf("%-24s %14s %14s\n", "text", "MB/s", "time/scan");
        for (const ParserCase& c : kParserCases) {
            const double parse = get(Join("Parse/", c.name));
            const double scan = get(Join("Scan/", c.name));
            const double bytes = static_cast<double>(ParserText(c).size());
            if (parse <= 0 || scan <= 0)
                continue;
            // Adjusted times are in the benchmarks' unit (ns here).
            std::printf("%-24s %14.1f %14.2f\n", c.name, bytes / parse * 1e3, parse / scan);
        }
    }

private:
    double get(const std::string& name) const
    {
        auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    for (Order order : {Order::Ascending, Order::Descending, Order::Shuffled, Order::Splitting}) {
        benchmark::RegisterBenchmark(Join("ExceptionAdd/", Name(order)).c_str(),
                                     [order](benchmark::State& s) { ExceptionAdd(s, order); })
            ->RangeMultiplier(10)
            ->Range(10, 100000)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::RegisterBenchmark("Floor/clone", CloneFloor)->RangeMultiplier(10)->Range(10, 100000);
    benchmark::RegisterBenchmark("Peer/plain-walk", PlainWalkPeer)->RangeMultiplier(10)->Range(10, 100000);
    for (const ParserCase& c : kParserCases) {
        benchmark::RegisterBenchmark(Join("Parse/", c.name).c_str(), ParsePageRanges, &c);
        benchmark::RegisterBenchmark(Join("Scan/", c.name).c_str(), ScanFloor, &c);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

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

#include "bench/common/paired.h"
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

bool ExceptionAdd(const std::vector<ExceptionPage>& ranges)
{
    // One add per range, as the exceptions dialog does; freeing the list is
    // timed too, as it is for the floor.
    ExceptionPageList list;
    for (const ExceptionPage& range : ranges) {
        const SpecialPage* one[] = {&range};
        list.add(one);
    }
    benchmark::DoNotOptimize(list.count());
    return true;
}

// The floor: copying the n ranges, which any list of them must do.
bool CloneFloor(const std::vector<ExceptionPage>& ranges)
{
    std::vector<std::unique_ptr<SpecialPage>> clones;
    for (const ExceptionPage& range : ranges)
        clones.push_back(range.clone());
    benchmark::DoNotOptimize(clones.data());
    return true;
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

bool PlainWalkPeer(const std::vector<PlainRange>& ranges)
{
    std::vector<PlainRange> list;
    for (const PlainRange& range : ranges)
        PlainWalkAdd(list, range);
    benchmark::DoNotOptimize(list.data());
    return true;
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

bool ParsePageRanges(const std::string& text, const ParserCase& c)
{
    std::unique_ptr<PageRangeArray> out;
    const int32_t status = CreatePageRangesBySeparatingString(text, c.separate, &out);
    benchmark::DoNotOptimize(out.get());
    return status == 0;
}

// The floor: one pass that looks at every byte, as any parser must.
bool ScanFloor(const std::string& text)
{
    int64_t separators = 0;
    for (char ch : text)
        separators += (ch == ',') | (ch == '-') | (ch >= '0' && ch <= '9');
    benchmark::DoNotOptimize(separators);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    std::vector<bench::PairedResult> results;
    for (long n = 10; n <= 100000; n *= 10) {
        const std::vector<ExceptionPage> ascending = MakeRanges(int(n), Order::Ascending);
        const bench::Side floor{"clone n ranges", [&ascending] { return CloneFloor(ascending); }};
        for (Order order : {Order::Ascending, Order::Descending, Order::Shuffled, Order::Splitting}) {
            const std::vector<ExceptionPage> ranges = MakeRanges(int(n), order);
            results.push_back(bench::RunPaired(Join("ExceptionAdd/", Name(order)) + "/" + std::to_string(n),
                                               {"ExceptionPageList::add", [&ranges] { return ExceptionAdd(ranges); }},
                                               floor, options));
        }
        // The walk from the front is quadratic: the peer stops at 10000.
        if (n <= 10000) {
            std::vector<PlainRange> plain;
            for (const ExceptionPage& range : ascending)
                plain.push_back({range.startPage(), range.endPage()});
            results.push_back(
                bench::RunPaired("PlainWalk/" + std::to_string(n),
                                 {"ExceptionPageList::add", [&ascending] { return ExceptionAdd(ascending); }},
                                 {"plain walk from the front", [&plain] { return PlainWalkPeer(plain); }}, options));
        }
    }
    printf("ExceptionPageList::add, one range per call, against cloning the n ranges and the plain walk\n");
    bench::PrintPaired(results);
    results.clear();
    for (const ParserCase& c : kParserCases) {
        const std::string text = ParserText(c);
        results.push_back(bench::RunPaired(Join("Parse/", c.name),
                                           {"CreatePageRanges", [&text, &c] { return ParsePageRanges(text, c); }},
                                           {"one scan of the bytes", [&text] { return ScanFloor(text); }}, options));
    }
    printf("\nCreatePageRangesBySeparatingString on about 1,000,000 bytes against one scan\n");
    bench::PrintPaired(results);
    return 0;
}

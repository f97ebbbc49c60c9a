// The page field parser on arbitrary bytes: the first byte picks per-range or
// per-page results, the rest is the text. Every result must describe pages
// 0..99999 in well-formed ranges, and indexed access must agree with
// iteration.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/page_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool separate = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<PageRangeArray> out;
    const int32_t status = CreatePageRangesBySeparatingString(text, separate, &out);
    switch (status) {
    case kPageRangeNoErr:
        break;
    case kPageRangeTooLarge:
    case kPageRangeMalformed:
    case kPageRangeReversed:
        if (out)
            abort();
        return 0;
    default:
        abort();
    }
    if (!out || out->empty() || out->separate() != separate)
        abort();
    int64_t pages = 0;
    for (const PageRange& r : out->ranges()) {
        if (r.count < 1 || r.first < 0 || r.first > kMaxPageNumber || int64_t{r.first} + r.count - 1 > kMaxPageNumber)
            abort();
        pages += r.count;
    }
    if (out->count() != (separate ? static_cast<int64_t>(out->ranges().size()) : pages))
        abort();
    // Walk a bounded prefix and compare with indexed access.
    int64_t index = 0;
    for (PageRange r : *out) {
        if (index >= 4096)
            break;
        if (!(out->at(index) == r) || (!separate && r.count != 1))
            abort();
        ++index;
    }
    if (!(out->at(out->count()) == PageRange{}))
        abort();
    return 0;
}

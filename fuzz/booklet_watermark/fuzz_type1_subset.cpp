// 'CFF ' tables from anywhere: the Type 1 writer must read nothing outside
// them, and either refuse them with nothing appended or write a whole program.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "panels/booklet_watermark/booklet_watermark_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> cff(data, data + size);
    // Codes mapped to the first few glyphs, in another order.
    const std::vector<uint32_t> codes = {2, 1, 0, 3, 1};
    std::vector<uint8_t> out = {'x'};
    const int32_t status = CreateType1Subset(cff, "OD-Fuzz-OD", codes, out);
    const std::string text(out.begin(), out.end());
    if (status != 0) {
        if (out.size() != 1)
            abort();
        return 0;
    }
    if (text.rfind("x%!FontType1-1.0: OD-Fuzz-OD\n", 0) != 0 ||
        text.find("FontName currentdict end definefont pop\n") != text.size() - 40)
        abort();
    return 0;
}

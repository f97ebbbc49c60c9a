#include <algorithm>
#include <cstdlib>

#include "model/tab_stock_setup.h"

namespace {

int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t Signed(int64_t magnitude, int32_t sign)
{
    return Clamp32(sign < 0 ? -magnitude : magnitude);
}

} // namespace

int32_t TabStockMillimetresToTenthsInch(int32_t millimetres)
{
    const int64_t v = std::llabs(int64_t{millimetres});
    return Signed((v * 10 + 13) / 25, millimetres);
}

int32_t TabStockTenthsInchToMillimetres(int32_t tenthsInch)
{
    const int64_t v = std::llabs(int64_t{tenthsInch});
    return Signed((v * 25 + 5) / 10, tenthsInch);
}

int32_t TabStockSetupInitialChoice(const _IS_Options& options, bool inches, int32_t* spinValue)
{
    if (spinValue)
        *spinValue = 0;
    if (options.option == kUnsetValue)
        return kTabStockSetupNone;
    // The dialog itself always stores millimetres; a record in tenths of an
    // inch (from a ticket written elsewhere) is read in its own unit.
    const int32_t millimetres = options.inches ? TabStockTenthsInchToMillimetres(options.x1) : options.x1;
    if (millimetres == kTabStockTemplateShiftMillimetres)
        return inches ? kTabStockSetupInchTemplate : kTabStockSetupMillimetreTemplate;
    if (spinValue)
        *spinValue = inches ? TabStockMillimetresToTenthsInch(millimetres) : millimetres;
    return kTabStockSetupCustom;
}

void TabStockSetupApply(int32_t choice, int32_t spinValue, bool inches, _IS_Options& options)
{
    switch (choice) {
    case kTabStockSetupNone:
        options.option = kUnsetValue;
        return;
    case kTabStockSetupInchTemplate:
    case kTabStockSetupMillimetreTemplate:
        options.x1 = kTabStockTemplateShiftMillimetres;
        break;
    case kTabStockSetupCustom:
        options.x1 = inches ? TabStockTenthsInchToMillimetres(spinValue) : spinValue;
        break;
    default:
        return;
    }
    if (options.inches) {
        // The record changes to millimetres; the other offsets keep their
        // length rather than their number.
        options.y1 = TabStockTenthsInchToMillimetres(options.y1);
        options.x2 = TabStockTenthsInchToMillimetres(options.x2);
        options.y2 = TabStockTenthsInchToMillimetres(options.y2);
    }
    options.option = 1;
    options.inches = false;
    // What the dialog stored is options; the writer must not drop them.
    options.valid = true;
}

/*
 * Converts image shift options between the form used in memory and the dictionary stored with an
 * exception page. Writing turns each offset into tenths of a millimetre, whatever unit the options
 * use, and marks the dictionary with "FullPrecision". Reading converts back only when that mark is
 * present and true. The "Inches" entry travels along, so the reader knows which unit to return to.
 */
#include "model/image_shift.h"

#include <algorithm>
#include <cstdlib>

#include "model/dictionary_access.h"
#include "plugin/ondak_types.h"

using model_internal::GetInt32;
using model_internal::SetInt32;

namespace {

int32_t Clamp32(int64_t value)
{
    // The product is formed in 64 bits first: 300000000 mm times 10 is 3000000000, which ends as
    // 2147483647 instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t ToTenthsMillimetre(int32_t value, bool inches)
{
    return inches ? ImageShiftTenthsInchToTenthsMillimetre(value) : Clamp32(int64_t{value} * 10);
}

int32_t FromTenthsMillimetre(int32_t value, bool inches)
{
    return inches ? ImageShiftTenthsMillimetreToTenthsInch(value) : value / 10;
}

} // namespace

int32_t ImageShiftTenthsInchToTenthsMillimetre(int32_t tenthsInch)
{
    // 25.4 x v = 254 v / 10, rounded in exact integers so that 5 gives 127.
    const int64_t scaled = int64_t{tenthsInch} * 254;
    // Rounding works on the magnitude and the sign returns afterwards, so both directions round
    // alike: -3 gives -762, then 767 / 10 = 76, then -76.
    const int64_t magnitude = (std::llabs(scaled) + 5) / 10;
    return Clamp32(scaled < 0 ? -magnitude : magnitude);
}

int32_t ImageShiftTenthsMillimetreToTenthsInch(int32_t tenthsMillimetre)
{
    // Exact division truncates toward zero: 127 gives 5, not 4.
    return static_cast<int32_t>(int64_t{tenthsMillimetre} * 10 / 254);
}

int32_t ImageShiftInitialize(_IS_Options* options)
{
    if (!options)
        return kParamErr;
    *options = _IS_Options{};
    return 0;
}

plist::Ref<plist::Dictionary> ImageShiftCreateTicketFromOptions(const _IS_Options* options)
{
    // An unset option yields no dictionary, and ExceptionPage::asTicket then leaves the whole
    // entry out.
    if (!options || !options->valid || options->option == kUnsetValue)
        return nullptr;
    plist::Ref<plist::Dictionary> dictionary = plist::Dictionary::createMutable();
    if (!dictionary)
        return nullptr;
    plist::Dictionary& d = *dictionary;
    SetInt32(d, "Option", options->option);
    SetInt32(d, "Inches", options->inches ? 1 : 0);
    d.setBool("FullPrecision", true);
    SetInt32(d, "X1", ToTenthsMillimetre(options->x1, options->inches));
    SetInt32(d, "Y1", ToTenthsMillimetre(options->y1, options->inches));
    SetInt32(d, "X2", ToTenthsMillimetre(options->x2, options->inches));
    SetInt32(d, "Y2", ToTenthsMillimetre(options->y2, options->inches));
    return dictionary;
}

int32_t ImageShiftSetOptionsFromTicket(_IS_Options* options, const plist::Dictionary* dictionary)
{
    if (!options || !dictionary)
        return kParamErr;
    // Gathered in a local record first, so `options` is replaced in one step. GetInt32 leaves its
    // target alone when an entry is absent, which makes the values set before each call the
    // defaults.
    _IS_Options read;
    read.option = kUnsetValue;
    GetInt32(dictionary, "Option", read.option);
    int32_t inches = 1;
    GetInt32(dictionary, "Inches", inches);
    read.inches = inches != 0;
    read.x1 = read.y1 = read.x2 = read.y2 = 0;
    GetInt32(dictionary, "X1", read.x1);
    GetInt32(dictionary, "Y1", read.y1);
    GetInt32(dictionary, "X2", read.x2);
    GetInt32(dictionary, "Y2", read.y2);
    // Without a true "FullPrecision" the offsets are taken as already being in the unit "Inches"
    // names. With it, 150 in a millimetre record becomes 15.
    const plist::Boolean* fullPrecision = dictionary->getAs<plist::Boolean>("FullPrecision");
    if (fullPrecision && fullPrecision->value()) {
        read.x1 = FromTenthsMillimetre(read.x1, read.inches);
        read.y1 = FromTenthsMillimetre(read.y1, read.inches);
        read.x2 = FromTenthsMillimetre(read.x2, read.inches);
        read.y2 = FromTenthsMillimetre(read.y2, read.inches);
    }
    read.valid = true;
    *options = read;
    return 0;
}

/*
 * Runs the modal window in which the user sets a custom paper width and length, and holds the unit
 * arithmetic behind it. Callers pass sizes in 1/100 mm, the printer limits come in points, and the
 * spin controls count 1/100 inch or 1/10 mm according to gCurrentUnits.
 * RunModalCustomStockSizeDialog builds the window, ShowSize loads it, and HandleCommand answers
 * its commands until one ends the modal run. The size being edited lives in the spin arrows, so a
 * change of unit must convert their values and limits together. Static initialization also
 * registers the dialogs with the stock menus.
 */
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <memory>
#include <string>

#include "controls/spin_control.h"
#include "platform/system/diagnostics.h"
#include "model/stock_menus.h"
#include "dialogs/stock_dialogs.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/event.h"
#include "platform/system/locale.h"
#include "platform/toolkit/render.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"

// The units every stock dialog shows, shared across panels for the process.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
int32_t gCurrentUnits = 0;

int32_t CustomSizeDefaultUnits()
{
    return toolkit::CurrentMeasurementSystem() == "U.S." ? kCustomSizeUnitsInches : kCustomSizeUnitsMillimetres;
}

// Sizes are in 1/100 mm: 21590 x 27940 is 8.5 x 11 inches, 21000 x 29700 is 210 x 297 mm. Either
// pointer may be null when the caller needs just one side.
void CustomSizeDefaultSize(int32_t* width, int32_t* length)
{
    const bool us = toolkit::CurrentMeasurementSystem() == "U.S.";
    if (width)
        *width = us ? 21590 : 21000;
    if (length)
        *length = us ? 27940 : 29700;
}

// Turns points (72 to the inch) into spin control counts, rounded to the nearest. 612 points give
// 850 (8.50 inches) or 2159 (215.9 mm).
int32_t CustomSizeLimitFromPoints(float points, int32_t units)
{
    const double factor = units == kCustomSizeUnitsInches ? 100.0 / 72.0 : 254.0 / 72.0;
    return int32_t(std::lround(double(points) * factor));
}

// The inch branch rounds to 1/1000 inch and then truncates to 1/100: 21590 gives 8500 and then
// 850, while 21000 gives 8268 and then 826. The millimetre branch truncates too, so 21599 gives
// 2159.
int32_t CustomSizeFromHundredthsMillimetre(int32_t value, int32_t units)
{
    if (units == kCustomSizeUnitsInches)
        return int32_t(std::lround(double(value) / 2.54) / 10);
    return value / 10;
}

// One count is 25.4 units in inches and 10 in millimetres: 850 gives 21590, and 2159 gives 21590
// as well. A size that was truncated on the way in does not come back exactly: 21000 is shown as
// 826 inch counts, which give 20980.
int32_t CustomSizeToHundredthsMillimetre(int32_t value, int32_t units)
{
    if (units == kCustomSizeUnitsInches)
        return int32_t(std::lround(double(value) * 2.54 * 10.0));
    return value * 10;
}

// Converts between the two spin control counts, not to or from 1/100 mm. 100 inch counts equal 254
// millimetre counts, hence the factor 2.54: 850 becomes 2159 and back. Any target other than
// inches is taken as millimetres.
int32_t CustomSizeConvertUnits(int32_t value, int32_t fromUnits, int32_t toUnits)
{
    if (fromUnits == toUnits)
        return value;
    if (toUnits == kCustomSizeUnitsInches)
        return int32_t(std::lround(double(value) / 2.54));
    return int32_t(std::lround(double(value) * 2.54));
}

namespace {

using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

constexpr FourCharCode kSignature = FourCC("OPDE");
constexpr int32_t kPreviewID = 1000;
constexpr int32_t kLengthFieldID = 1002;
constexpr int32_t kLengthArrowsID = 1003;
constexpr int32_t kLengthUnitsID = 1004;
constexpr int32_t kWidthFieldID = 1006;
constexpr int32_t kWidthArrowsID = 1007;
constexpr int32_t kWidthUnitsID = 1008;
constexpr int32_t kUnitButtonsID = 1010;

constexpr FourCharCode kUnitsCommand = FourCC("UNIT");
constexpr FourCharCode kOKCommand = FourCC("ok  ");
constexpr FourCharCode kCancelCommand = FourCC("not!");
constexpr FourCharCode kDefaultsCommand = FourCC("rvrt");
constexpr FourCharCode kHelpCommand = FourCC("Ohlp");

constexpr const char* kHelpPage = "Paper_Output/Paper/idh_other_paper_type.htm";

// State of one open dialog, shared by reference with its event handlers. The views are borrowed
// from the window, so this must not be used after the window is gone. The limits stay in points
// whatever unit is shown, so each unit change derives them afresh without piling up rounding.
struct CustomSizeDialog {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* window = nullptr;
    View* preview = nullptr;
    View* lengthField = nullptr;
    View* lengthArrows = nullptr;
    View* widthField = nullptr;
    View* widthArrows = nullptr;
    View* lengthUnits = nullptr;
    View* widthUnits = nullptr;
    View* unitButtons = nullptr;
    float minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
};

// Switches labels, decimals, limits and values to the given unit. Without force, choosing the unit
// already shown does nothing; ShowSize forces the work because the limits and labels must be set
// up even when the unit stays the same.
void SetUnits(CustomSizeDialog& d, int32_t units, bool force)
{
    if (!force && units == gCurrentUnits)
        return;
    const char* unitKey = units == kCustomSizeUnitsInches ? "Inches" : "Millimeters";
    SetLocalizedStaticText(d.bundle, unitKey, d.lengthUnits);
    SetLocalizedStaticText(d.bundle, unitKey, d.widthUnits);
    // Read the values before the limits are touched, and convert them while gCurrentUnits still
    // names the old unit.
    const int32_t width = CustomSizeConvertUnits(d.widthArrows->value(), gCurrentUnits, units);
    const int32_t length = CustomSizeConvertUnits(d.lengthArrows->value(), gCurrentUnits, units);
    // The decimals match the counts: two for 1/100 inch, one for 1/10 mm.
    const uint32_t decimals = units == kCustomSizeUnitsInches ? 2 : 1;
    // Widen first so that neither limit clamps the other on the way.
    for (View* arrows : {d.widthArrows, d.lengthArrows}) {
        arrows->setMinimum(INT32_MIN);
        arrows->setMaximum(INT32_MAX);
        arrows->setPropertyValue<uint32_t>(kSpinCreator, kSpinDecimalsTag, decimals);
    }
    d.widthArrows->setMinimum(CustomSizeLimitFromPoints(d.minWidth, units));
    d.widthArrows->setMaximum(CustomSizeLimitFromPoints(d.maxWidth, units));
    d.lengthArrows->setMinimum(CustomSizeLimitFromPoints(d.minLength, units));
    d.lengthArrows->setMaximum(CustomSizeLimitFromPoints(d.maxLength, units));
    SetSpinControlValue(d.widthArrows, width);
    SetSpinControlValue(d.lengthArrows, length);
    // This comes last, since the conversions above need the old unit. It takes effect at once, so
    // a unit chosen before Cancel is still in force when the dialog next opens.
    gCurrentUnits = units;
}

// Width and length in 1/100 mm, shown in the current unit.
void ShowSize(CustomSizeDialog& d, int32_t width, int32_t length)
{
    // The limits must be in the current unit before the values below are clamped to them.
    SetUnits(d, gCurrentUnits, true);
    // A size beyond this printer's limits (chosen for another printer) opens
    // as the nearest size it can take, so that OK without a change works;
    // nothing is stored before OK.
    for (auto [arrows, value] : {std::pair{d.widthArrows, width}, std::pair{d.lengthArrows, length}}) {
        const int32_t shown = CustomSizeFromHundredthsMillimetre(value, gCurrentUnits);
        SetSpinControlValue(arrows, std::clamp(shown, arrows->minimum(), arrows->maximum()));
    }
    // The unit constants double as the values of the unit buttons, and HandleCommand reads them
    // back the same way.
    d.unitButtons->setValue(gCurrentUnits);
    d.preview->setNeedsDisplay();
}

// Draws the page as a white, black-edged rectangle centred in the preview, from the values the
// arrows hold at that moment.
int32_t DrawPreview(CustomSizeDialog& d, toolkit::Event& event)
{
    cairo_t* cr = event.context;
    if (!cr)
        return toolkit::kEventNotHandledErr;
    const toolkit::Rect bounds = d.preview->bounds();
    toolkit::EraseBackground(cr, bounds);
    const int32_t maxLength = d.lengthArrows->maximum();
    // Without a positive maximum there is no scale to divide by, so the preview stays blank and
    // the event still counts as handled.
    if (maxLength <= 0)
        return 0;
    // One scale serves both sides, which keeps the proportions; the longest allowed page is as
    // long as the view is wide. With a view 200 wide and a maximum of 1600, the scale is 0.125 and
    // 850 x 1100 is drawn as 106 x 138.
    const double scale = bounds.width / double(maxLength);
    const double w = double(std::lround(d.widthArrows->value() * scale));
    const double h = double(std::lround(d.lengthArrows->value() * scale));
    const double x = bounds.x + (bounds.width - w) / 2;
    const double y = bounds.y + (bounds.height - h) / 2;
    cairo_save(cr);
    // Cairo centres a stroke on its path, so the half-unit shift lets a line of width 1 cover
    // whole pixels when x and y are whole numbers.
    cairo_rectangle(cr, x + 0.5, y + 0.5, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Keeps the path, so that the stroke below outlines the same rectangle.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    return 0;
}

bool SizeIsValid(CustomSizeDialog& d)
{
    // Judge the text the user sees, not only what the arrows last took.
    SpinControlValidate(d.widthField);
    SpinControlValidate(d.lengthField);
    return SpinControlIsInputValid(d.widthArrows) && SpinControlIsInputValid(d.lengthArrows);
}

void ShowInvalidSizeNotice(CustomSizeDialog& d)
{
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = "Invalid Paper Size Header";
    alert.title = CopyLocalizedString(d.bundle, alert.titleKey.c_str());
    alert.messageKey = "Invalid Paper Size Message";
    alert.message = CopyLocalizedString(d.bundle, alert.messageKey.c_str());
    alert.cancelButton = 1;
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
}

// Answers the window's commands. On OK the size goes to ioWidth and ioLength, which are locals of
// RunModalCustomStockSizeDialog; the caller's values are set after the modal run.
int32_t HandleCommand(CustomSizeDialog& d, toolkit::Event& event, int32_t* ioWidth, int32_t* ioLength)
{
    const FourCharCode command = event.command.id;
    if (command == kUnitsCommand) {
        // The buttons already show the new unit, while gCurrentUnits still holds the old one that
        // SetUnits converts from.
        SetUnits(
            d, d.unitButtons->value() == kCustomSizeUnitsInches ? kCustomSizeUnitsInches : kCustomSizeUnitsMillimetres,
            false);
        d.preview->setNeedsDisplay();
        return 0;
    }
    if (command == kOKCommand) {
        if (!SizeIsValid(d)) {
            ShowInvalidSizeNotice(d);
            // Back to values the limits allow; the dialog stays open.
            SetSpinControlValue(d.widthArrows, d.widthArrows->value());
            SetSpinControlValue(d.lengthArrows, d.lengthArrows->value());
            d.preview->setNeedsDisplay();
            return 0;
        }
        *ioWidth = CustomSizeToHundredthsMillimetre(d.widthArrows->value(), gCurrentUnits);
        *ioLength = CustomSizeToHundredthsMillimetre(d.lengthArrows->value(), gCurrentUnits);
        d.window->quitModal(1);
        return 0;
    }
    if (command == kCancelCommand) {
        d.window->quitModal(2);
        return 0;
    }
    if (command == kDefaultsCommand) {
        int32_t width = 0, length = 0;
        CustomSizeDefaultSize(&width, &length);
        // The unit changes before ShowSize, so SetUnits leaves the old counts unconverted. That
        // does no harm, because ShowSize then overwrites both values with the defaults.
        gCurrentUnits = CustomSizeDefaultUnits();
        ShowSize(d, width, length);
        return 0;
    }
    if (command == kHelpCommand) {
        DisplayHelp(d.bundle, kHelpPage, nullptr);
        return 0;
    }
    return toolkit::kEventNotHandledErr;
}

int32_t RunCustomSizeForStockMenu(bundle::Bundle* bundle, int32_t* outResult, int32_t* ioWidth, int32_t* ioLength)
{
    return RunModalCustomStockSizeDialog(bundle, outResult, ioWidth, ioLength);
}

int32_t RunAdvancedForStockMenu(bundle::Bundle* bundle, int32_t mode, JobContext context, bool namedPaper, Stock* stock,
                                int32_t* outResult)
{
    return RunModalAdvancedStockSelection(bundle, mode, context, namedPaper, stock, outResult);
}

// In the plug-in every object of this library is linked in, so the stock
// menus find their dialogs without the panels having to say so.
const bool kRegistered = (InstallStockSelectionDialogs(), true);

} // namespace

// Hands the stock menus the two functions that open their dialogs. It runs during static
// initialization through kRegistered and may be called again, which sets the same pointers.
void InstallStockSelectionDialogs()
{
    (void)kRegistered;
    SetStockSelectionDialogs(&RunCustomSizeForStockMenu, &RunAdvancedForStockMenu);
}

// Returns -50 for a null argument or a missing control, and otherwise the status of window
// creation or of the modal run. The early returns leave outResult and the size untouched.
int32_t RunModalCustomStockSizeDialog(bundle::Bundle* bundle, int32_t* outResult, int32_t* ioWidth, int32_t* ioLength)
{
    if (!outResult || !ioWidth || !ioLength)
        return -50;
    if (!bundle)
        return -50;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    int32_t status =
        toolkit::CreateWindowFromDescription(*bundle, "StockDialogs", "Custom Size Setup", &window, &error);
    if (status != 0) {
        diagnostics::Report("Custom size: %s", error.c_str());
        return status;
    }
    CustomSizeDialog d;
    d.bundle = bundle;
    d.window = window.get();
    d.preview = window->findView({kSignature, kPreviewID});
    d.lengthField = window->findView({kSignature, kLengthFieldID});
    d.lengthArrows = window->findView({kSignature, kLengthArrowsID});
    d.widthField = window->findView({kSignature, kWidthFieldID});
    d.widthArrows = window->findView({kSignature, kWidthArrowsID});
    d.lengthUnits = window->findView({kSignature, kLengthUnitsID});
    d.widthUnits = window->findView({kSignature, kWidthUnitsID});
    d.unitButtons = window->findView({kSignature, kUnitButtonsID});
    if (!d.preview || !d.lengthField || !d.lengthArrows || !d.widthField || !d.widthArrows || !d.lengthUnits ||
        !d.widthUnits || !d.unitButtons) {
        diagnostics::Report("Custom size: the window lacks a control it needs");
        return -50;
    }
    SetLocalizedWindowTitle(bundle, "Custom Size Setup", window.get());
    GetMediaLimits(&d.minWidth, &d.minLength, &d.maxWidth, &d.maxLength);
    CreateSpinControl(d.widthArrows);
    CreateSpinControl(d.lengthArrows);
    // Both spin controls redraw the preview when their value changes.
    d.widthArrows->setPropertyValue<View*>(kSpinCreator, kSpinRedrawTag, d.preview);
    d.lengthArrows->setPropertyValue<View*>(kSpinCreator, kSpinRedrawTag, d.preview);
    // Both handlers capture locals by reference. They are declared after the window and the dialog
    // state, so they are destroyed first and cannot outlive what they use.
    toolkit::ScopedEventHandler drawHandler;
    drawHandler.install(d.preview, {{toolkit::kEventClassControl, toolkit::kEventControlDraw}},
                        [&d](toolkit::Event& event) { return DrawPreview(d, event); });

    // Zero means that no unit has been chosen yet in this process; later openings keep the last
    // one used.
    if (gCurrentUnits == 0)
        gCurrentUnits = CustomSizeDefaultUnits();
    int32_t defaultWidth = 0, defaultLength = 0;
    CustomSizeDefaultSize(&defaultWidth, &defaultLength);
    // Each side falls back on its own, so a set width is kept when just the length is unset.
    ShowSize(d, *ioWidth == kUnsetValue ? defaultWidth : *ioWidth,
             *ioLength == kUnsetValue ? defaultLength : *ioLength);

    int32_t width = *ioWidth, length = *ioLength;
    toolkit::ScopedEventHandler commandHandler;
    commandHandler.install(window.get(), {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                           [&](toolkit::Event& event) { return HandleCommand(d, event, &width, &length); });
    int32_t result = 2;
    status = window->runModal(&result);
    *outResult = result == 1 ? 1 : 2;
    // The size reaches the caller on result 1 alone; after any other ending an unset side stays
    // unset.
    if (*outResult == 1) {
        *ioWidth = width;
        *ioLength = length;
    }
    return status;
}

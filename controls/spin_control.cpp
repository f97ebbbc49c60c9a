/*
 * Keeps little arrows, a text field and an optional companion in step around one integer, which
 * lives in the arrows as their value. The parts find each other by identifier numbers stored as
 * properties and looked up at each use. Typing flows from the field through
 * SpinControlEventHandler and SpinControlValidate into the arrows; arrow clicks, slider moves and
 * program changes flow through SetSpinControlValue out to the field. Both paths set the validity
 * flag, redraw the extra view and update the companion. The arrows need their range before a value
 * is set, since clamping is how a bad value is noticed.
 */
#include "controls/spin_control.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <limits>
#include <memory>

#include "platform/toolkit/application.h"
#include "platform/system/character_set.h"
#include "platform/system/locale.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/numbers.h"

namespace {

// Built once for the process, as the locale is taken once.
// Tests forget them to take another locale (ForgetSpinControlLocaleForTesting).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::unique_ptr<toolkit::CharacterSet> gAllowed;
std::unique_ptr<toolkit::DecimalFormatter> gFormatter;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

constexpr toolkit::FourCharCode kHandlerInstalledTag = toolkit::FourCC("Sinh");

// Null when no formatter can be created; the next call then tries again, so callers test the
// result.
toolkit::DecimalFormatter* Formatter()
{
    if (!gFormatter)
        gFormatter = toolkit::DecimalFormatter::create();
    return gFormatter.get();
}

// Without a formatter "." serves as the separator, and the set keeps it until it is forgotten. The
// degree and percent signs are not in the set: SetSpinControlValue writes them, but they cannot be
// typed.
const toolkit::CharacterSet& Allowed()
{
    if (!gAllowed) {
        gAllowed = std::make_unique<toolkit::CharacterSet>(toolkit::CharacterSet::decimalDigits());
        gAllowed->add(toolkit::CharacterSet::fromString(Formatter() ? Formatter()->decimalSeparator() : "."));
        gAllowed->add(U'-');
    }
    return *gAllowed;
}

// The view with `holder`'s signature and the number kept under `tag`.
toolkit::View* Related(toolkit::View* holder, toolkit::FourCharCode tag)
{
    if (!holder)
        return nullptr;
    int32_t number = 0;
    if (holder->getPropertyValue(kSpinCreator, tag, &number) != toolkit::kNoErr)
        return nullptr;
    toolkit::ViewID id{holder->viewID().signature, number};
    if (toolkit::Window* w = holder->window())
        return w->findView(id);
    // A view without a window is searched for from its topmost ancestor, so the lookup also works
    // in a detached tree.
    toolkit::View* top = holder;
    while (top->parent())
        top = top->parent();
    return top->findView(id);
}

uint32_t Decimals(const toolkit::View* arrows)
{
    uint32_t d = 0;
    if (arrows->getPropertyValue(kSpinCreator, kSpinDecimalsTag, &d) != toolkit::kNoErr)
        return 0;
    return d;
}

void SetValid(toolkit::View* arrows, bool valid)
{
    uint8_t b = valid ? 1 : 0;
    arrows->setProperty(kSpinCreator, kSpinValidTag, &b, 1);
}

void RedrawExtra(toolkit::View* arrows)
{
    const std::vector<uint8_t>* bytes = arrows->propertyBytes(kSpinCreator, kSpinRedrawTag);
    if (!bytes || bytes->size() != sizeof(toolkit::View*))
        return;
    toolkit::View* target = nullptr;
    // The stored address can outlive its view, so it is copied out as bytes and checked against
    // the live views before it is used.
    std::memcpy(&target, bytes->data(), sizeof(toolkit::View*));
    if (toolkit::IsLiveView(target))
        target->setNeedsDisplay();
}

void MirrorToCompanion(toolkit::View* arrows)
{
    if (toolkit::View* companion = Related(arrows, kSpinCompanionTag)) {
        companion->setValue(arrows->value());
        companion->setNeedsDisplay();
    }
}

int32_t Step(toolkit::View& arrows)
{
    if (auto* a = toolkit::AsKind<toolkit::LittleArrows>(&arrows))
        return a->increment();
    return 1;
}

// Casting a double outside the int32 range is undefined, so the limits are handled first: 3e9
// becomes 2147483647. NaN, the one value unequal to itself, becomes 0.
int32_t ClampToInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

int32_t CreateSpinControl(toolkit::View* arrows)
{
    if (!arrows)
        return toolkit::kParamErr;
    int32_t fieldNumber = 0;
    int32_t status = arrows->getPropertyValue(kSpinCreator, kSpinFieldTag, &fieldNumber);
    if (status == toolkit::kNoErr) {
        toolkit::View* field = Related(arrows, kSpinFieldTag);
        toolkit::EventHandlerRef installed;
        // A second call for the same field must not add a second handler, which would parse each
        // key twice. The stored id counts only while that handler is still installed.
        bool already = field &&
                       field->getPropertyValue(kSpinCreator, kHandlerInstalledTag, &installed.id) == toolkit::kNoErr &&
                       toolkit::IsEventHandlerInstalled(installed);
        if (field && !already) {
            toolkit::EventHandlerRef ref;
            if (toolkit::InstallEventHandler(
                    field,
                    {{toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent},
                     {toolkit::kEventClassControl, toolkit::kEventControlSetFocusPart}},
                    &SpinControlEventHandler, nullptr, &ref) == toolkit::kNoErr)
                field->setPropertyValue(kSpinCreator, kHandlerInstalledTag, ref.id);
        }
    }
    // Set whatever the status, so arrows without a field still step and update their companion.
    arrows->setAction(&SpinControlArrowsActionProc);
    return status;
}

int32_t SetSpinControlValue(toolkit::View* arrows, int32_t value, bool)
{
    if (!arrows)
        return toolkit::kParamErr;
    arrows->setValue(value);
    // The arrows clamp what they are given, so a different value read back means it was out of
    // range: 300 with a maximum of 216 reads back as 216.
    if (arrows->value() != value) {
        toolkit::Beep();
        return toolkit::kParamErr;
    }
    RedrawExtra(arrows);
    if (auto* field = toolkit::AsKind<toolkit::TextField>(Related(arrows, kSpinFieldTag))) {
        // The value counts units of the last decimal place: 25 with one decimal place is shown as
        // 2.5 in an English locale.
        plist::Ref<plist::String> shown = CreateLocalizedCFStringFromNumberWithDecimals(value, Decimals(arrows));
        std::string text = shown ? shown->utf8() : std::to_string(value);
        if (arrows->hasProperty(kSpinCreator, kSpinAngleTag))
            text += "\u02DA";
        else if (arrows->hasProperty(kSpinCreator, kSpinPercentTag))
            text += "%";
        field->setText(text);
        SetValid(arrows, true);
    }
    MirrorToCompanion(arrows);
    return toolkit::kNoErr;
}

// The text itself is left as typed, so the user can go on editing; a later SetSpinControlValue
// rewrites it in normal form.
void SpinControlValidate(toolkit::View* fieldView)
{
    auto* field = toolkit::AsKind<toolkit::TextField>(fieldView);
    toolkit::View* arrows = SpinControlGetRelatedArrows(fieldView);
    if (!field || !arrows)
        return;
    std::string text = field->text();
    int32_t value = 0;
    uint32_t decimals = Decimals(arrows);
    std::optional<double> parsed;
    if (!text.empty() && Formatter())
        parsed = Formatter()->parseLeadingDouble(text);
    if (parsed) {
        if (decimals == 0) {
            value = ClampToInt32(std::trunc(*parsed));
        } else {
            // Single precision matters because the result is truncated: 0.29 with two places gives
            // 29 here, while the same product in double is just below 29 and would give 28.
            float f = static_cast<float>(*parsed);
            float scale = static_cast<float>(std::pow(10.0, double(decimals)));
            value = ClampToInt32(std::trunc(double(scale * f)));
        }
    }
    arrows->setValue(value);
    // Typing 300 against a maximum of 216 leaves 216 in the arrows and a false flag. Empty text
    // counts as 0, so it is valid only when the range holds 0.
    SetValid(arrows, arrows->value() == value);
    RedrawExtra(arrows);
    MirrorToCompanion(arrows);
}

// Arrows whose value was never set or parsed have no flag yet and count as invalid.
bool SpinControlIsInputValid(toolkit::View* arrows)
{
    if (!arrows)
        return false;
    const std::vector<uint8_t>* b = arrows->propertyBytes(kSpinCreator, kSpinValidTag);
    if (!b || b->empty())
        return false;
    for (uint8_t byte : *b)
        if (byte)
            return true;
    return false;
}

toolkit::View* SpinControlGetRelatedArrows(toolkit::View* fieldOrSlider)
{
    return Related(fieldOrSlider, kSpinArrowsTag);
}

// Empty text passes as well. Text that mixes control and other characters must lie in the allowed
// set as a whole.
bool SpinControlValidateInput(std::u16string_view typed)
{
    bool allControl = true;
    for (char16_t c : typed)
        if (!toolkit::IsControlCharacter(c))
            allControl = false;
    return allControl || Allowed().containsAll(typed);
}

int32_t SpinControlTextInputEventHandler(toolkit::Event& event, void*)
{
    if (!event.is(toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent) || !event.view)
        return toolkit::kEventNotHandledErr;
    if (!SpinControlValidateInput(event.text)) {
        toolkit::Beep();
        // kNoErr ends the event here, so the field never inserts the refused text.
        return toolkit::kNoErr;
    }
    toolkit::View* field = event.view;
    int32_t result = event.callNextHandler();
    if (toolkit::IsLiveView(field))
        SpinControlValidate(field);
    return result;
}

int32_t SpinControlEventHandler(toolkit::Event& event, void*)
{
    toolkit::View* field = event.view;
    if (!field)
        return toolkit::kEventNotHandledErr;
    if (event.is(toolkit::kEventClassControl, toolkit::kEventControlSetFocusPart)) {
        // The focus moves: show what the arrows hold, normalising the typing.
        if (toolkit::View* arrows = SpinControlGetRelatedArrows(field))
            SetSpinControlValue(arrows, arrows->value());
        // Reported as not handled, so the focus change itself still goes on.
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent))
        return toolkit::kEventNotHandledErr;
    const std::u16string& typed = event.text;
    if (!SpinControlValidateInput(typed)) {
        toolkit::Beep();
        return toolkit::kNoErr;
    }
    if (!typed.empty() && (typed[0] == toolkit::kKeyEnter || typed[0] == toolkit::kKeyReturn)) {
        toolkit::Beep();
        return toolkit::kEventNotHandledErr; // on to the window (the default button)
    }
    // The field has to insert the text before it can be parsed. That may dispose of the field,
    // hence the live check before the parse.
    int32_t result = event.callNextHandler();
    if (toolkit::IsLiveView(field))
        SpinControlValidate(field);
    return result;
}

void SpinControlArrowsActionProc(toolkit::View& arrows, int16_t part)
{
    // 64-bit arithmetic keeps the sums from overflowing near the int32 limits. The distance left
    // is compared with the step: at 215 of 216 with a step of 5 only 1 is left, so the next value
    // is 216.
    int64_t value = arrows.value();
    int64_t step = Step(arrows);
    int64_t next;
    if (part == toolkit::kPartUpButton) {
        if (value >= arrows.maximum()) {
            toolkit::Beep();
            // Setting the unchanged value rewrites the field, so text the arrows had to clamp
            // gives way to the limit and the flag turns true.
            SetSpinControlValue(&arrows, arrows.value());
            return;
        }
        next = (arrows.maximum() - value <= step) ? arrows.maximum() : value + step;
    } else if (part == toolkit::kPartDownButton) {
        if (value <= arrows.minimum()) {
            toolkit::Beep();
            SetSpinControlValue(&arrows, arrows.value());
            return;
        }
        next = (value - arrows.minimum() <= step) ? arrows.minimum() : value - step;
    } else {
        return;
    }
    SetSpinControlValue(&arrows, static_cast<int32_t>(next));
}

// A slider value outside the arrows' range is refused with a beep, as in any other call of
// SetSpinControlValue.
void SpinSliderActionProc(toolkit::View& slider, int16_t)
{
    if (toolkit::View* arrows = SpinControlGetRelatedArrows(&slider))
        SetSpinControlValue(arrows, slider.value());
}

void DisposeSpinControl() {}

void ForgetSpinControlLocaleForTesting()
{
    // Both go together, because the allowed set holds the separator taken from the formatter.
    gAllowed.reset();
    gFormatter.reset();
}

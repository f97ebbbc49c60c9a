/*
 * Runs the modal watermark editor and its font panel on a WatermarkData record that belongs to the
 * caller and is edited in place. Opening fills the controls from the record; after that, commands
 * and each draw of the preview copy the controls back into it. The handlers share one
 * _WatermarkEditorContext, a local of RunModalWatermarkEditorDialog, whose `units` tells how the
 * position controls are to be read. The record keeps offsets in inches, while the controls count
 * tenths of an inch or whole millimetres. Cancel leaves the edits in the record too, so a caller
 * that wants the old values back must keep a copy.
 */
#include "watermark/editor/watermark_editor.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include <cerrno>

#include "controls/color_swatch.h"
#include "platform/toolkit/dialogs.h"
#include "controls/input_limit.h"
#include "controls/spin_control.h"
#include "platform/system/locale.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"
#include "watermark/watermark_storage.h"

using namespace toolkit;

namespace {

constexpr FourCharCode kModeCommand = FourCC("Wmod");
constexpr FourCharCode kFontsCommand = FourCC("Wfnt");
constexpr FourCharCode kPictureCommand = FourCC("Wpic");
constexpr FourCharCode kColorCommand = FourCC("Wclr");
constexpr FourCharCode kCenterCommand = FourCC("Wctr");
constexpr FourCharCode kUnitsCommand = FourCC("Wunt");
constexpr FourCharCode kHelpCommand = FourCC("help");
constexpr FourCharCode kOKCommand = FourCC("ok  ");
constexpr FourCharCode kCancelCommand = FourCC("not!");
constexpr int32_t kTextFieldLimit = 100;

// Round to nearest, halves to the even neighbour, whatever the caller's
// rounding mode.
int32_t RoundHalfEven(double v)
{
    double r = std::nearbyint(v);
    // Exact halves are settled here by the parity of the lower neighbour: 2.5 gives 2, 3.5 gives
    // 4, and -2.5 has the odd floor -3 and so gives -2.
    if (std::fabs(v - std::trunc(v)) == 0.5) {
        double down = std::floor(v), up = std::ceil(v);
        r = std::fmod(down, 2.0) == 0 ? down : up;
    }
    // Converting a double outside the int32_t range is undefined, hence the clamp before the cast.
    return int32_t(std::clamp(r, -2147483647.0, 2147483647.0));
}

// Several callers use the result without a null check, so the window description has to hold the
// names they ask for.
View* Find(Window* w, const char* name)
{
    return w ? w->findViewByName(name) : nullptr;
}

// A view that is missing or is no TextField reads as empty text.
std::string FieldText(Window* w, const char* name)
{
    auto* tf = AsKind<TextField>(Find(w, name));
    return tf ? tf->text() : std::string();
}

void SetFieldText(Window* w, const char* name, std::string_view text)
{
    if (auto* tf = AsKind<TextField>(Find(w, name)))
        tf->setText(text);
}

bool TextMode(_WatermarkEditorContext* c)
{
    // Item 1 of the mode control is text and item 2 picture; any value other than 2 counts as
    // text.
    return Find(c->window, "mode")->value() != 2;
}

void SetVisible(Window* w, std::initializer_list<const char*> names, bool visible)
{
    for (const char* n : names)
        if (View* v = Find(w, n))
            v->setVisible(visible);
}

void SetEnabled(Window* w, std::initializer_list<const char*> names, bool enabled)
{
    for (const char* n : names)
        if (View* v = Find(w, n))
            v->setEnabled(enabled);
}

// Copies what the controls show into the record; true when the preview must
// change.
bool CopyControlsIntoRecord(_WatermarkEditorContext* c)
{
    WatermarkData* d = c->data;
    Window* w = c->window;
    bool changed = false;
    // `changed` is set but never cleared here, so one differing field is enough to ask for a new
    // preview.
    auto take = [&changed](auto& field, auto value) {
        if (field != value)
            changed = true;
        field = value;
    };
    take(d->angle, Find(w, "angle")->value());
    take(d->scale, Find(w, "scale")->value());
    take(d->density, Find(w, "density")->value());
    // The control's number means nothing without c->units, so the two must change together, as in
    // SwitchUnits. The first copy also snaps a stored offset to the control's step: 0.123 inch is
    // shown as 1 tenth and comes back as 0.1.
    take(d->xOffset, WatermarkControlToOffset(Find(w, "horizontal")->value(), c->units));
    take(d->yOffset, WatermarkControlToOffset(Find(w, "vertical")->value(), c->units));
    if (TextMode(c)) {
        std::string text = FieldText(w, "text");
        if (text != WatermarkString(d->textString)) {
            CopyWatermarkString(d->textString, sizeof d->textString, text);
            changed = true;
        }
    } else if (FieldText(w, "pictureName") != WatermarkString(d->filename)) {
        // The picture name is only compared here; ApplyMode and ChoosePicture write it to the
        // record.
        changed = true;
    }
    return changed;
}

// Renders nothing itself. The flag makes the next DrawPreview render even when the controls match
// the record, which is needed for changes no compared control shows, such as font and colour.
void Rerender(_WatermarkEditorContext* c)
{
    c->preview.outOfDate = true;
    if (View* p = Find(c->window, "preview"))
        p->setNeedsDisplay();
}

// Keeps one name in the record and empties the other, because opening tells the kind of watermark
// by which of the two is filled. The emptied name stays in its text field, so switching back
// within the dialog restores it.
void ApplyMode(_WatermarkEditorContext* c, bool text)
{
    WatermarkData* d = c->data;
    Window* w = c->window;
    if (text) {
        d->isText = 1;
        d->filename[0] = '\0';
        CopyWatermarkString(d->textString, sizeof d->textString, FieldText(w, "text"));
    } else {
        d->isText = 0;
        d->textString[0] = '\0';
        CopyWatermarkString(d->filename, sizeof d->filename, FieldText(w, "pictureName"));
    }
    SetEnabled(w, {"text", "showFonts", "swatch"}, text);
    SetEnabled(w, {"pictureName", "choosePicture"}, !text);
    // Angle controls go with text and scale controls with pictures. Hidden ones keep their values,
    // and CopyControlsIntoRecord still stores them.
    SetVisible(w, {"angleLabel", "angleField", "angle", "angleSlider"}, text);
    SetVisible(w, {"scaleLabel", "scaleField", "scale", "scaleSlider"}, !text);
    Rerender(c);
}

// Ranges and decimals of the position controls for `units`, then their values.
void SetPositionControls(_WatermarkEditorContext* c, int32_t horizontal, int32_t vertical)
{
    Window* w = c->window;
    struct Axis {
        const char* name;
        double page;
        int32_t value;
    } axes[] = {{"horizontal", c->data->pageWidth, horizontal}, {"vertical", c->data->pageHeight, vertical}};
    for (const Axis& a : axes) {
        View* arrows = Find(w, a.name);
        // The range is the same on both sides of zero, half the page each way.
        int32_t limit = WatermarkPositionLimit(a.page, c->units);
        // In inches the control counts tenths, so one decimal is set: 15 stands for 1.5.
        arrows->setPropertyValue<uint32_t>(kSpinCreator, kSpinDecimalsTag, c->units == kWatermarkUnitsInches ? 1u : 0u);
        arrows->setMinimum(-limit);
        arrows->setMaximum(limit);
        // Set after the range, and clamped to it, so that an offset saved for a larger page ends
        // at the limit of this one.
        SetSpinControlValue(arrows, std::clamp(a.value, -limit, limit));
    }
}

void SwitchUnits(_WatermarkEditorContext* c, int32_t units)
{
    // Choosing the current units again must not pass the values through another rounding.
    if (units == c->units)
        return;
    Window* w = c->window;
    // Both values are read and converted before c->units changes, since SetPositionControls works
    // in the new units. 10 tenths of an inch become 25 millimetres.
    int32_t h = ConvertWatermarkPosition(Find(w, "horizontal")->value(), c->units, units);
    int32_t v = ConvertWatermarkPosition(Find(w, "vertical")->value(), c->units, units);
    c->units = units;
    c->data->units = units;
    SetPositionControls(c, h, v);
    // Rounding can move the mark slightly: 1 inch turns into 25 mm, which is about 0.984 inch.
    Rerender(c);
}

void ChoosePicture(_WatermarkEditorContext* c)
{
    FileChooserOptions options;
    options.prompt = CopyLocalizedString(c->bundle, "ChoosePicturePrompt");
    options.extensions = {"png",  "jpg", "jpeg", "jpe", "jp2", "j2k",  "jpf", "tif", "tiff",
                          "pict", "pct", "pic",  "gif", "bmp", "qtif", "qti", "ico", "icns"};
    std::string path;
    // A cancelled or failed chooser leaves the record as it was.
    if (RunFileChooser(options, &path) != kNoErr)
        return;
    WatermarkData* d = c->data;
    // The part after the last slash, or the whole path when there is none: "/tmp/logo.png" gives
    // "logo.png". This name is what the field shows, while filePath keeps the full path.
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    CopyWatermarkString(d->filename, sizeof d->filename, name);
    CopyWatermarkString(d->filePath, sizeof d->filePath, path);
    // Keeps the field equal to the record, or CopyControlsIntoRecord would report a change at the
    // next draw.
    SetFieldText(c->window, "pictureName", WatermarkString(d->filename));
    Rerender(c);
}

void TakeSwatchColor(_WatermarkEditorContext* c)
{
    RGBColor16 color;
    if (HIColorSwatchGetColor(Find(c->window, "swatch"), &color) != kNoErr)
        return;
    WatermarkData* d = c->data;
    // Well and font colour are kept equal, with 65535 mapped to 1.0. The swatch gives no alpha, so
    // the colour is made opaque.
    d->wellColorRed = d->fontColorRed = float(color.red) / 65535.0f;
    d->wellColorGreen = d->fontColorGreen = float(color.green) / 65535.0f;
    d->wellColorBlue = d->fontColorBlue = float(color.blue) / 65535.0f;
    d->wellColorAlpha = d->fontColorAlpha = 1.0f;
    Rerender(c);
}

uint16_t Component16(float v)
{
    // The way back from TakeSwatchColor's fractions. Values outside 0 to 1 are clamped first, and
    // the cast drops the fraction: 0.5 gives 32767.
    return uint16_t(std::clamp(double(v), 0.0, 1.0) * 65535.0);
}

// Returns the number of the button pressed. With `ask`, 1 is Yes and 2 is No, No being the cancel
// button as well.
int32_t Alert(const bundle::Bundle* bundle, const char* titleKey, const char* messageKey, const std::string& name,
              bool ask)
{
    AlertSpec alert;
    alert.type = AlertType::Caution;
    alert.titleKey = titleKey;
    alert.title = CopyLocalizedString(bundle, titleKey);
    alert.messageKey = messageKey;
    alert.message = FormatLocalizedString(CopyLocalizedString(bundle, messageKey), {name});
    if (ask) {
        alert.buttons = {{CopyLocalizedString(bundle, "Yes Command"), "Yes Command"},
                         {CopyLocalizedString(bundle, "No Command"), "No Command"}};
        alert.cancelButton = 2;
    }
    // Starts at 0, so if RunAlert sets no button, NameAccepted does not take the answer for a Yes.
    int32_t button = 0;
    RunAlert(alert, &button);
    return button;
}

// The name OK would store the record under may be taken: true to go on.
bool NameAccepted(_WatermarkEditorContext* c)
{
    // Without rules there is no name to check against, and any name passes, even an empty one.
    if (!c->rules)
        return true;
    // Taken from the record and not from the fields, so CopyControlsIntoRecord has to run first.
    const std::string name = TextMode(c) ? std::string(WatermarkString(c->data->textString))
                                         : std::string(WatermarkString(c->data->filename));
    if (name.empty()) {
        Alert(c->bundle, "Watermark Name Empty Header", "Watermark Name Empty Message", name, false);
        return false;
    }
    if (IsReservedWatermarkName(c->rules->fileName, name)) {
        Alert(c->bundle, "Watermark Name Reserved Header", "Watermark Name Reserved Message", name, false);
        return false;
    }
    // Storing a watermark under the name it already had replaces only itself and needs no
    // question.
    if (name != c->rules->originalName)
        for (const std::string& listed : c->rules->names)
            if (listed == name)
                return Alert(c->bundle, "Replace Watermark Header", "Replace Watermark Message", name, true) == 1;
    return true;
}

// kNoErr means the command was dealt with, also when OK was refused and the dialog stays open.
// Other commands are passed on with kEventNotHandledErr.
int32_t HandleCommand(_WatermarkEditorContext* c, Event& e)
{
    switch (e.command.id) {
    case kOKCommand:
        // Typed text otherwise reaches the record only when the preview is drawn, so the latest
        // input is fetched before the name is checked.
        CopyControlsIntoRecord(c);
        if (!NameAccepted(c))
            return kNoErr;
        // What is stored is what the preview showed, glyphs included.
        if (TextMode(c))
            RecordWatermarkGlyphs(c->data);
        c->window->quitModal(kModalResultOK);
        return kNoErr;
    case kCancelCommand:
        CopyControlsIntoRecord(c);
        c->window->quitModal(kModalResultCancel);
        return kNoErr;
    case kModeCommand:
        ApplyMode(c, TextMode(c));
        return kNoErr;
    case kFontsCommand:
        // The panel changes the record and no control of this window, so the preview must be
        // marked by hand.
        RunModalFontPanelDialog(c);
        Rerender(c);
        return kNoErr;
    case kPictureCommand:
        ChoosePicture(c);
        return kNoErr;
    case kColorCommand:
        TakeSwatchColor(c);
        return kNoErr;
    case kCenterCommand:
        // Only the controls go to zero here; the record follows at the next copy.
        SetSpinControlValue(Find(c->window, "horizontal"), 0);
        SetSpinControlValue(Find(c->window, "vertical"), 0);
        Rerender(c);
        return kNoErr;
    case kUnitsCommand:
        // Item 2 is millimetres, matching the value set when the dialog opens.
        SwitchUnits(c, Find(c->window, "units")->value() == 2 ? kWatermarkUnitsMillimeters : kWatermarkUnitsInches);
        return kNoErr;
    case kHelpCommand:
        DisplayHelp(c->bundle, kWatermarkEditorHelpPage, nullptr);
        return kNoErr;
    default:
        return kEventNotHandledErr;
    }
}

void DrawPreview(_WatermarkEditorContext* c, View& view, cairo_t* cr)
{
    // Painting is also what brings the record up to date. The costly render follows only when
    // something differs or Rerender has set the flag; otherwise the existing buffer is drawn
    // again.
    bool changed = CopyControlsIntoRecord(c);
    if (changed || c->preview.outOfDate)
        RenderWatermarkPreview(&c->preview, c->data);
    Rect b = view.bounds();
    DrawPreviewFromBuffer(cr, {0, 0, b.width, b.height}, &c->preview);
}

} // namespace

// 1.5 inches become 15 in tenths of an inch, or 38 (from 38.1) in millimetres.
int32_t WatermarkOffsetToControl(float offsetInches, int32_t units)
{
    return RoundHalfEven(double(offsetInches) * (units == kWatermarkUnitsMillimeters ? 25.4 : 10.0));
}

// The inverse, up to the rounding: 15 tenths give 1.5 again, but 38 mm give about 1.496 inches.
float WatermarkControlToOffset(int32_t value, int32_t units)
{
    return float(double(value) / (units == kWatermarkUnitsMillimeters ? 25.4 : 10.0));
}

// A tenth of an inch is 2.54 mm, and 0.3937... is its reciprocal. 10 tenths become 25 mm, and 25
// mm become 9.84, rounded to 10 tenths. A target other than inches is taken as millimetres.
int32_t ConvertWatermarkPosition(int32_t value, int32_t fromUnits, int32_t toUnits)
{
    if (fromUnits == toUnits)
        return value;
    if (toUnits == kWatermarkUnitsInches)
        return RoundHalfEven(double(value) * 0.39370078740157477);
    return RoundHalfEven(double(value) * 2.54);
}

int32_t WatermarkPositionLimit(double pagePoints, int32_t units)
{
    // Points are 72 to the inch. A page 612 points wide is 8.5 inches, so half of it is 42.5
    // tenths, cut to 42, or 107.95 mm, cut to 107. Truncating keeps the limit within the half
    // page.
    double limit = units == kWatermarkUnitsMillimeters ? pagePoints / 72 * 25.4 * 0.5 : pagePoints / 72 * 0.5 * 10;
    // Written as a negation so that NaN gives 0 as well, like a zero or negative page size.
    if (!(limit > 0))
        return 0;
    // The cap keeps the cast in range for absurdly large pages.
    return int32_t(std::min(std::trunc(limit), 1.0e6));
}

int32_t DefaultWatermarkUnits()
{
    // Only the exact name "U.S." selects inches; any other measurement system gets millimetres.
    return CurrentMeasurementSystem() == "U.S." ? kWatermarkUnitsInches : kWatermarkUnitsMillimeters;
}

// Leaves isText and the page size alone: ApplyMode sets isText when the dialog opens, and the page
// size has to be in the record already, as the position limits depend on it.
void SetNewWatermarkDefaults(WatermarkData* d, int32_t defaultUnits)
{
    if (!d)
        return;
    d->textString[0] = d->filename[0] = d->filePath[0] = '\0';
    CopyWatermarkString(d->fontName, sizeof d->fontName, "ArialMT");
    d->fontSize = 72;
    d->fontColorRed = d->fontColorGreen = 0;
    d->fontColorBlue = d->fontColorAlpha = 1;
    d->wellColorRed = d->wellColorGreen = 0;
    d->wellColorBlue = d->wellColorAlpha = 1;
    d->xOffset = d->yOffset = 0;
    d->xPos = d->yPos = 0;
    d->angle = 45;
    d->scale = 100;
    d->density = 25;
    d->units = defaultUnits;
}

// Says nothing for status 0. Damaged and busy files have messages of their own; other failures
// share one that also names the cause.
void ShowSharedFileNotSavedNotice(const bundle::Bundle* bundle, std::string_view fileName, int32_t status)
{
    if (status == 0)
        return;
    std::string path = SharedPreferenceFilePath(fileName);
    // Without a shared path the bare file name still tells the user which file is meant.
    if (path.empty())
        path = std::string(fileName);
    AlertSpec alert;
    alert.type = AlertType::Caution;
    alert.titleKey = "Shared File Not Saved Header";
    alert.title = CopyLocalizedString(bundle, alert.titleKey.c_str());
    if (status == kPreferenceFileDamaged) {
        alert.messageKey = "Shared File Damaged Message";
        alert.message = FormatLocalizedString(CopyLocalizedString(bundle, "Shared File Damaged Message"), {path});
    } else if (status == kPreferenceFileBusy) {
        alert.messageKey = "Shared File Busy Message";
        alert.message = FormatLocalizedString(CopyLocalizedString(bundle, "Shared File Busy Message"), {path});
    } else {
        // Values from -4095 to -1 are read as negated errno codes, so -2 is described by
        // strerror(2); others appear as a number, such as "error 5". kPreferenceNoLocation
        // replaces either text below.
        std::string cause = status < 0 && status > -4096 ? std::strerror(-status) : "error " + std::to_string(status);
        if (status == kPreferenceNoLocation)
            cause = "no shared folder";
        alert.messageKey = "Shared File Write Failed Message";
        alert.message =
            FormatLocalizedString(CopyLocalizedString(bundle, "Shared File Write Failed Message"), {path, cause});
    }
    int32_t button = 0;
    RunAlert(alert, &button);
}

// `result` is written only when the modal run itself succeeds, but `data` may have been changed
// even when an error is returned.
int32_t RunModalWatermarkEditorDialog(const bundle::Bundle* bundle, WatermarkData* data, Window* parent,
                                      const std::string& title, int32_t* result, const WatermarkNameRules* rules)
{
    if (!bundle || !data || !result)
        return kParamErr;
    std::unique_ptr<Window> window;
    std::string error;
    if (int32_t st = CreateWindowFromDescription(*bundle, "WatermarkEditor", "WatermarkEditor", &window, &error)) {
        std::fprintf(stderr, "RunModalWatermarkEditorDialog: %s\n", error.c_str());
        return st;
    }
    _WatermarkEditorContext ctx;
    _WatermarkEditorContext* c = &ctx;
    c->bundle = bundle;
    c->data = data;
    c->rules = rules;
    c->window = window.get();
    Window* w = window.get();
    if (!title.empty())
        w->setTitle(title);
    if (parent) {
        Rect pf = parent->frame(), f = w->frame();
        // Centred on the parent horizontally: a parent at x 100 and 800 wide puts a 500 wide
        // editor at x 250.
        w->setFrame({pf.x + (pf.width - f.width) / 2, pf.y + 40, f.width, f.height});
    }
    if (int32_t st = CreateWatermarkPreviewBuffer(&c->preview))
        return st;

    // Opening.
    c->defaultUnits = DefaultWatermarkUnits();
    // A record with neither a text nor a picture name counts as new and gets the defaults.
    if (data->textString[0] == '\0' && data->filename[0] == '\0')
        SetNewWatermarkDefaults(data, c->defaultUnits);
    // An unknown unit is treated as inches, so the rest of the dialog deals with two cases only.
    c->units = data->units == kWatermarkUnitsMillimeters ? kWatermarkUnitsMillimeters : kWatermarkUnitsInches;
    // Picture mode needs a picture name and no text; a new record therefore opens in text mode.
    // isText is not consulted.
    bool text = data->textString[0] != '\0' || data->filename[0] == '\0';
    SetFieldText(w, "text", WatermarkString(data->textString));
    SetFieldText(w, "pictureName", WatermarkString(data->filename));
    LimitInputLengthAndCharacters(Find(w, "text"), 0, kTextFieldLimit, nullptr);
    AttachColorSwatch(Find(w, "swatch"), {Component16(data->wellColorRed), Component16(data->wellColorGreen),
                                          Component16(data->wellColorBlue)});
    // Comes before the calls that set values and ranges, as those work on the spin controls made
    // here.
    for (const char* arrows : {"angle", "scale", "density", "horizontal", "vertical"}) {
        View* a = Find(w, arrows);
        CreateSpinControl(a);
        // Every change of the value redraws the preview.
        View* preview = Find(w, "preview");
        a->setPropertyValue(kSpinCreator, kSpinRedrawTag, preview);
    }
    for (const char* slider : {"angleSlider", "scaleSlider", "densitySlider"})
        Find(w, slider)->setAction(&SpinSliderActionProc);
    SetSpinControlValue(Find(w, "angle"), data->angle);
    SetSpinControlValue(Find(w, "scale"), data->scale);
    SetSpinControlValue(Find(w, "density"), data->density);
    Find(w, "units")->setValue(c->units == kWatermarkUnitsMillimeters ? 2 : 1);
    // Both offsets are converted in the normalized c->units, the same units SetPositionControls
    // uses for the limits.
    SetPositionControls(c, WatermarkOffsetToControl(data->xOffset, c->units),
                        WatermarkOffsetToControl(data->yOffset, c->units));
    Find(w, "mode")->setValue(text ? 1 : 2);
    // Needs the two name fields filled above: it copies the field of the chosen mode back into the
    // record, and an empty field would erase the saved name.
    ApplyMode(c, text);
    auto* preview = AsKind<CustomView>(Find(w, "preview"));
    // Installed once the controls hold the record's values. A draw copies the controls into the
    // record, so an earlier one could overwrite saved settings.
    preview->setDrawHandler([c](View& v, cairo_t* cr) { DrawPreview(c, v, cr); });
    // Typing changes the preview too.
    ScopedEventHandler typing;
    typing.install(Find(w, "text"), {{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}}, [c](Event& e) {
        // The field must take the key first, so that the redraw finds the new text.
        // CopyControlsIntoRecord notices the difference by itself, and outOfDate need not be set.
        int32_t r = e.callNextHandler();
        if (View* p = Find(c->window, "preview"))
            p->setNeedsDisplay();
        return r;
    });
    // Both handler objects are declared after the context and the window, so they are destroyed
    // first and do not outlive the `c` they capture.
    ScopedEventHandler commands;
    commands.install(w, {{kEventClassCommand, kEventCommandProcess}}, [c](Event& e) { return HandleCommand(c, e); });

    // Any outcome other than OK, this initial value included, is reported as Cancel.
    int32_t modal = kModalResultNone;
    int32_t st = w->runModal(&modal);
    w->hide();
    // Released after the window is hidden, because drawing uses the buffer, and before the status
    // check, so that a failed run releases it too.
    ReleaseWatermarkPreviewBuffer(&c->preview);
    if (st)
        return st;
    *result = modal == kModalResultOK ? kModalResultOK : kModalResultCancel;
    return kNoErr;
}

// Edits fontName and fontSize of the record directly and leaves redrawing to the caller. A context
// without a window is accepted; the panel is then simply not positioned.
int32_t RunModalFontPanelDialog(_WatermarkEditorContext* c)
{
    if (!c || !c->bundle || !c->data)
        return kParamErr;
    std::unique_ptr<Window> panel;
    std::string error;
    if (int32_t st = CreateWindowFromDescription(*c->bundle, "WatermarkEditor", "FontPanel", &panel, &error)) {
        std::fprintf(stderr, "RunModalFontPanelDialog: %s\n", error.c_str());
        return st;
    }
    Window* w = panel.get();
    if (c->window) {
        Rect ef = c->window->frame(), f = w->frame();
        w->setFrame({ef.x + (ef.width - f.width) / 2, ef.y + 24, f.width, f.height});
    }
    // Menu item n stands for fonts[n - 1], so this list must stay unchanged until the choice is
    // read after the modal run.
    c->fonts = graphics::ListInstalledFontsForMenu(CurrentLocaleName());
    auto* popup = AsKind<MenuControl>(Find(w, "font"));
    Menu* menu = popup->menu();
    menu->deleteAllItems();
    std::string wanted(WatermarkString(c->data->fontName));
    graphics::FontFace resolved;
    // The font the watermark resolves to serves as the preselection when the list has no font with
    // the stored name.
    ResolveWatermarkFont(*c->data, &resolved);
    uint16_t chosen = 0, fallback = 0;
    // The cap keeps item numbers within uint16_t. Items count from 1, which leaves 0 to mean "not
    // found" in `chosen` and `fallback`.
    for (size_t i = 0; i < c->fonts.size() && i < 65000; ++i) {
        uint16_t item = menu->appendItem(c->fonts[i].displayName(), 0, int64_t(i + 1));
        if (!chosen && c->fonts[i].postScriptName == wanted)
            chosen = item;
        if (!fallback && c->fonts[i].postScriptName == resolved.postScriptName)
            fallback = item;
    }
    popup->setMinimum(menu->count() ? 1 : 0);
    popup->setMaximum(menu->count());
    // Order of preference: the stored font, the resolved one, then the first item.
    popup->setValue(chosen ? chosen : fallback ? fallback : 1);
    View* size = Find(w, "size");
    CreateSpinControl(size);
    // A stored size outside the control's range is clamped, and the clamped size goes back into
    // the record when the panel closes.
    SetSpinControlValue(size, std::clamp(c->data->fontSize, size->minimum(), size->maximum()));
    ScopedEventHandler commands;
    commands.install(w, {{kEventClassCommand, kEventCommandProcess}}, [w](Event& e) {
        if (e.command.id == kOKCommand)
            w->quitModal(kModalResultOK);
        else if (e.command.id == kCancelCommand)
            w->quitModal(kModalResultCancel);
        else
            return kEventNotHandledErr;
        return kNoErr;
    });
    int32_t result = 0;
    int32_t st = w->runModal(&result);
    w->hide();
    // Either button applies the choice.
    int32_t index = popup->value();
    // An empty list, a value outside it or a font without a PostScript name keeps the stored font
    // name.
    if (index >= 1 && size_t(index) <= c->fonts.size() && !c->fonts[size_t(index - 1)].postScriptName.empty())
        CopyWatermarkString(c->data->fontName, sizeof c->data->fontName, c->fonts[size_t(index - 1)].postScriptName);
    // Written before the status is returned, so the size is taken over even when the modal run
    // reports an error.
    c->data->fontSize = size->value();
    return st;
}

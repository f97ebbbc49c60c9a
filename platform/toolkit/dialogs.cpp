/*
 * Builds small fixed-layout windows in code, runs each modally and turns the way it ended into a
 * status and an output value. Buttons send command events that a handler on the window catches. An
 * alert decodes the button number from the command, while the other dialogs share RunStandIn,
 * which asks a validation callback before it accepts OK. The running function owns its window, so
 * handlers and drawing closures may hold raw view pointers until it returns. Apart from the
 * alert's button number, outputs are written only on success.
 */
#include "platform/toolkit/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <strings.h>
#include <cstdlib>
#include <filesystem>

#include <cairo.h>

#include "platform/graphics/fonts.h"
#include "platform/toolkit/application.h"
#include "platform/toolkit/render.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"

namespace toolkit {

namespace {

constexpr FourCharCode kOKCommand = FourCC("ok  ");
constexpr FourCharCode kCancelCommand = FourCC("not!");
// Alert buttons carry 'bt' and their number.
constexpr FourCharCode kAlertButtonBase = FourCC("bt\0\0");

// Gives the view to its parent and returns a borrowed pointer, taken before the move empties `v`.
// It is valid only as long as the view exists.
View* AddView(View* parent, ViewKind kind, Rect frame, const std::string& name = {})
{
    ViewPtr v = View::create(kind, {}, frame);
    v->setName(name);
    View* raw = v.get();
    parent->addSubview(std::move(v));
    return raw;
}

View* AddButton(View* parent, Rect frame, const std::string& text, const std::string& key, FourCharCode command)
{
    View* b = AddView(parent, ViewKind::PushButton, frame);
    b->setLocalizedTitle(text, key);
    b->setCommand(command);
    return b;
}

// Estimates wrapped height from one unwrapped measurement: the width ratio rounded up, plus one
// line for each newline. For a width of 336 the usable part is 332, so text measured at 700 by 14
// gives ceil(2.1) = 3 lines and 3 * 14 + 4 = 46. Empty text takes no room at all.
float WrappedHeight(const std::string& text, float width, float size)
{
    if (text.empty())
        return 0;
    Size s = MeasureText(text, size);
    float lines = std::max(1.0f, std::ceil(s.width / std::max(1.0f, width - 4)));
    size_t breaks = size_t(std::count(text.begin(), text.end(), '\n'));
    // The measured height is taken to cover all explicit lines, so 28 for a text with one newline
    // means 14 a line.
    return (lines + float(breaks)) * (s.height / float(breaks + 1)) + 4;
}

void DrawAlertIcon(cairo_t* cr, AlertType type)
{
    if (type == AlertType::Caution) {
        cairo_move_to(cr, 24, 4);
        cairo_line_to(cr, 46, 44);
        cairo_line_to(cr, 2, 44);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.98, 0.78, 0.15);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.40, 0.0);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    } else {
        cairo_arc(cr, 24, 24, 21, 0, 2 * M_PI);
        if (type == AlertType::Stop)
            cairo_set_source_rgb(cr, 0.86, 0.2, 0.18);
        else
            cairo_set_source_rgb(cr, 0.2, 0.5, 0.95);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, type == AlertType::Caution ? 0.1 : 1, type == AlertType::Caution ? 0.1 : 1,
                         type == AlertType::Caution ? 0.1 : 1);
    // These two rectangles are the bar and dot of an exclamation mark, 4 units lower in the
    // triangle than in the disc.
    cairo_rectangle(cr, 22, type == AlertType::Caution ? 16 : 12, 4, 16);
    cairo_rectangle(cr, 22, type == AlertType::Caution ? 36 : 32, 4, 4);
    cairo_fill(cr);
}

// Runs a stand-in window whose OK handler checks the entry first.
int32_t RunStandIn(Window& w, const std::function<bool()>& acceptOK)
{
    EventHandlerRef ref;
    // The lambda borrows `w` and `acceptOK`, so it must not outlive this call; RemoveEventHandler
    // below sees to that.
    InstallEventHandler(
        &w, {{kEventClassCommand, kEventCommandProcess}},
        [&w, &acceptOK](Event& e) {
            if (e.command.id == kOKCommand) {
                // A refused entry leaves the modal loop running so the text can be corrected. The
                // command still counts as handled and goes no further up the chain.
                if (acceptOK())
                    w.quitModal(kModalResultOK);
                else
                    Beep();
                return kNoErr;
            }
            if (e.command.id == kCancelCommand) {
                w.quitModal(kModalResultCancel);
                return kNoErr;
            }
            return kEventNotHandledErr;
        },
        &ref);
    int32_t result = kModalResultNone;
    int32_t st = w.runModal(&result);
    RemoveEventHandler(ref);
    w.hide();
    // A failed loop reports its own status, which keeps it apart from a cancel. Otherwise every
    // result but kModalResultOK, kModalResultNone included, becomes kUserCanceledErr.
    if (st)
        return st;
    return result == kModalResultOK ? kNoErr : kUserCanceledErr;
}

// Takes decimal digits only: "65535" and "007" pass, while "65536", "-1" and " 12" fail. `*out` is
// written only on success.
bool ParseUInt16(const std::string& s, uint16_t* out)
{
    // Five characters are enough for 65535 and cap the value at 99999, so strtol cannot overflow.
    if (s.empty() || s.size() > 5)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > 65535)
        return false;
    *out = uint16_t(v);
    return true;
}

std::string PostScriptNameOf(const std::string& family)
{
    return graphics::PostScriptNameOfFamily(family);
}

} // namespace

int32_t RunAlert(const AlertSpec& alertSpec, int32_t* outButton)
{
    std::vector<AlertButton> buttons = alertSpec.buttons;
    if (buttons.empty())
        buttons.push_back({"OK", "OK"});
    if (buttons.size() > 9)
        buttons.resize(9);
    const float width = 440, textX = 84, textW = width - textX - 20;
    float titleH = std::max(18.0f, WrappedHeight(alertSpec.title, textW, 12));
    float messageH = WrappedHeight(alertSpec.message, textW, 11);
    // With an 18-unit title and no message the sum is 20 + 18 + 8 + 0 + 20 + 22 + 16 = 104, so the
    // minimum of 120 applies.
    float height = std::max(20 + titleH + 8 + messageH + 20 + 22 + 16, 120.0f);
    std::unique_ptr<Window> w = Window::create(alertSpec.windowName.empty() ? "Alert" : alertSpec.windowName,
                                               {200, 160, width, height}, WindowKind::Alert);
    w->setLocalizedTitle(alertSpec.title, alertSpec.titleKey);
    View* root = w->root();
    auto* icon = AsKind<CustomView>(AddView(root, ViewKind::Custom, {20, 20, 48, 48}, "icon"));
    AlertType type = alertSpec.type;
    icon->setDrawHandler([type](View&, cairo_t* cr) { DrawAlertIcon(cr, type); });
    View* title = AddView(root, ViewKind::StaticText, {textX, 20, textW, titleH}, "title");
    title->setLocalizedTitle(alertSpec.title, alertSpec.titleKey);
    if (!alertSpec.message.empty()) {
        View* message = AddView(root, ViewKind::StaticText, {textX, 20 + titleH + 8, textW, messageH}, "message");
        message->setLocalizedTitle(alertSpec.message, alertSpec.messageKey);
    }
    // Buttons are placed from right to left, which puts the first, the default, rightmost. Two of
    // minimum width start at 420 - 80 = 340 and 340 - 12 - 80 = 248.
    float x = width - 20;
    std::vector<View*> made;
    for (size_t i = 0; i < buttons.size(); ++i) {
        float bw = std::max(80.0f, std::ceil(MeasureText(buttons[i].text).width) + 28);
        x -= bw;
        // Packs the 1-based number as two ASCII digits in the low bytes: the third button gets
        // '0', '3', which the handler below turns back into 3.
        FourCharCode cmd =
            kAlertButtonBase | FourCharCode(('0' + (i + 1) / 10) << 8) | FourCharCode('0' + (i + 1) % 10);
        made.push_back(AddButton(root, {x, height - 42, bw, 22}, buttons[i].text, buttons[i].key, cmd));
        x -= 12;
    }
    w->setDefaultButton(made[0]);
    // A number outside the buttons actually made sets no cancel button; this covers 0 and buttons
    // lost in the cut to nine.
    if (alertSpec.cancelButton >= 1 && size_t(alertSpec.cancelButton) <= made.size())
        w->setCancelButton(made[size_t(alertSpec.cancelButton - 1)]);
    Window* raw = w.get();
    EventHandlerRef ref;
    InstallEventHandler(
        raw, {{kEventClassCommand, kEventCommandProcess}},
        [raw](Event& e) {
            if ((e.command.id & 0xFFFF0000u) != kAlertButtonBase)
                return kEventNotHandledErr;
            int32_t n = int32_t(((e.command.id >> 8) & 0xFF) - '0') * 10 + int32_t((e.command.id & 0xFF) - '0');
            raw->quitModal(n);
            return kNoErr;
        },
        &ref);
    int32_t result = 0;
    int32_t st = w->runModal(&result);
    RemoveEventHandler(ref);
    // A failed loop yields no button, so the cancel number is reported along with the nonzero
    // status.
    if (st)
        result = alertSpec.cancelButton;
    if (outButton)
        *outButton = result;
    return st;
}

// The first failed test decides. `why` may be null, and it is left alone when the path is
// accepted. The error_code overloads make a failed query count as false instead of throwing.
bool FileChooserAccepts(const FileChooserOptions& options, const std::string& path, std::string* why)
{
    std::error_code ec;
    std::filesystem::path p(path);
    if (path.empty()) {
        if (why)
            *why = "no file given";
        return false;
    }
    bool exists = std::filesystem::exists(p, ec);
    if (options.mustExist && !exists) {
        if (why)
            *why = "\"" + path + "\" does not exist";
        return false;
    }
    // When mustExist is off, a missing path skips this test, but its extension is still checked.
    if (exists && options.chooseFolder != std::filesystem::is_directory(p, ec)) {
        if (why)
            *why = "\"" + path + "\" is " + (options.chooseFolder ? "not a folder" : "a folder");
        return false;
    }
    if (!options.chooseFolder && !options.extensions.empty()) {
        // "Scan.TIFF" becomes "tiff" and "a.tar.gz" becomes "gz". Only the path's side is lowered,
        // so list entries must already be lower case. A name without an extension becomes the
        // empty string.
        std::string ext = p.extension().string();
        if (!ext.empty())
            ext.erase(0, 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (std::find(options.extensions.begin(), options.extensions.end(), ext) == options.extensions.end()) {
            std::string list;
            for (const auto& e : options.extensions)
                list += (list.empty() ? "" : ", ") + e;
            if (why)
                *why = "\"" + path + "\" is not of an allowed type (" + list + ")";
            return false;
        }
    }
    return true;
}

int32_t RunFileChooser(const FileChooserOptions& options, std::string* outPath)
{
    if (!outPath)
        return kParamErr;
    std::unique_ptr<Window> w = Window::create("Choose File", {180, 140, 480, 150}, WindowKind::FileChooser);
    w->setTitle(options.chooseFolder ? "Choose Folder" : "Choose File");
    View* root = w->root();
    AddView(root, ViewKind::StaticText, {20, 16, 440, 32}, "prompt")->setTitle(options.prompt);
    auto* path = AsKind<TextField>(AddView(root, ViewKind::TextField, {20, 56, 440, 22}, "path"));
    path->setObjectProperty(FourCC("tlkt"), FourCC("opts"), std::make_shared<FileChooserOptions>(options));
    AddButton(root, {280, 108, 80, 22}, "Cancel", "Cancel", kCancelCommand);
    AddButton(root, {380, 108, 80, 22}, "Choose", "Choose", kOKCommand);
    w->setFocus(path);
    // The null argument drops the reason, so a refused path gives only the beep. The window is
    // hidden but still exists when the text is read again below.
    int32_t st = RunStandIn(*w, [&] { return FileChooserAccepts(options, path->text(), nullptr); });
    if (st == kNoErr)
        *outPath = path->text();
    return st;
}

int32_t RunColorPicker(const std::string& prompt, RGBColor16 initial, RGBColor16* outColor)
{
    if (!outColor)
        return kParamErr;
    std::unique_ptr<Window> w = Window::create("Colors", {220, 140, 360, 200}, WindowKind::ColorPicker);
    w->setTitle("Colors");
    View* root = w->root();
    AddView(root, ViewKind::StaticText, {20, 14, 320, 20}, "prompt")->setTitle(prompt);
    auto* swatch = AsKind<CustomView>(AddView(root, ViewKind::Custom, {280, 44, 60, 60}, "swatch"));
    TextField* fields[3];
    const char* names[3] = {"red", "green", "blue"};
    const char* labels[3] = {"Red:", "Green:", "Blue:"};
    uint16_t values[3] = {initial.red, initial.green, initial.blue};
    for (int i = 0; i < 3; ++i) {
        AddView(root, ViewKind::StaticText, {20, 44 + 30.0f * float(i), 60, 22})->setTitle(labels[i]);
        fields[i] =
            AsKind<TextField>(AddView(root, ViewKind::TextField, {84, 44 + 30.0f * float(i), 90, 22}, names[i]));
        fields[i]->setText(std::to_string(values[i]));
    }
    // The field pointers are copied into the closure; the fields live in the same window as the
    // swatch. Text that does not parse counts as 0 for its channel. 65535 maps to 1.0 and 13107 to
    // 0.2.
    swatch->setDrawHandler([fields](View& v, cairo_t* cr) {
        double c[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            uint16_t x = 0;
            if (ParseUInt16(fields[i]->text(), &x))
                c[i] = x / 65535.0;
        }
        cairo_rectangle(cr, 0.5, 0.5, v.frame().width - 1, v.frame().height - 1);
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    AddButton(root, {160, 160, 80, 22}, "Cancel", "Cancel", kCancelCommand);
    AddButton(root, {260, 160, 80, 22}, "OK", "OK", kOKCommand);
    RGBColor16 chosen = initial;
    // Parses into a scratch array first, so `chosen` changes only when all three fields are valid.
    int32_t st = RunStandIn(*w, [&] {
        uint16_t v[3];
        for (int i = 0; i < 3; ++i)
            if (!ParseUInt16(fields[i]->text(), &v[i]))
                return false;
        chosen = {v[0], v[1], v[2]};
        return true;
    });
    if (st == kNoErr)
        *outColor = chosen;
    return st;
}

// Works on a copy of the selection, which replaces the caller's only on OK. The colour has no
// field here and passes through unchanged.
int32_t RunFontPanel(FontSelection* inOut)
{
    if (!inOut)
        return kParamErr;
    std::unique_ptr<Window> w = Window::create("Fonts", {220, 140, 380, 150}, WindowKind::FontPanel);
    w->setTitle("Fonts");
    View* root = w->root();
    AddView(root, ViewKind::StaticText, {20, 20, 60, 22})->setTitle("Family:");
    auto* family = AsKind<TextField>(AddView(root, ViewKind::TextField, {84, 20, 276, 22}, "family"));
    family->setText(inOut->family);
    AddView(root, ViewKind::StaticText, {20, 52, 60, 22})->setTitle("Size:");
    auto* size = AsKind<TextField>(AddView(root, ViewKind::TextField, {84, 52, 80, 22}, "size"));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(inOut->size));
    size->setText(buf);
    AddButton(root, {180, 108, 80, 22}, "Cancel", "Cancel", kCancelCommand);
    AddButton(root, {280, 108, 80, 22}, "OK", "OK", kOKCommand);
    FontSelection chosen = *inOut;
    int32_t st = RunStandIn(*w, [&] {
        std::string fam = family->text();
        char* end = nullptr;
        std::string sz = size->text();
        double s = std::strtod(sz.c_str(), &end);
        // The whole text must be a number: "12pt" stops at 'p' and is refused. The isfinite test
        // is needed because strtod accepts "nan", which would pass both range comparisons.
        if (fam.empty() || sz.empty() || !end || *end || !std::isfinite(s) || s <= 0 || s > 1000)
            return false;
        chosen.family = fam;
        chosen.size = float(s);
        chosen.postScriptName = PostScriptNameOf(fam);
        return true;
    });
    if (st == kNoErr)
        *inOut = chosen;
    return st;
}

} // namespace toolkit

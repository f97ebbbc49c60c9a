/*
 * Paints windows and views with cairo, writes them to PNG files and measures text to size
 * controls. Drawing goes from DrawWindow or DrawView into DrawViewTree, which moves the origin to
 * a view, clips to its frame, sends it a draw event and then recurses into its children.
 * DrawStandardLook paints by view kind in view-local coordinates, so it relies on that origin
 * being set. The PNG functions run the same path on an off-screen canvas. Two things outlive a
 * call and are shared by the process: the table of measured text sizes and the erase colour.
 */
#include "platform/toolkit/render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <cairo.h>

#include "platform/graphics/canvas.h"
#include "platform/graphics/text.h"
#include "platform/toolkit/image.h"
#include "platform/toolkit/render_internal.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"

namespace toolkit {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
// DrawWindow shifts the content down by this much and SaveWindowAsPNG adds it to the picture's
// height, so both must use the same value.
constexpr float kTitleBarHeight = 24;

// Components run from 0 to 1, as cairo takes them.
struct Color {
    double r, g, b;
};
constexpr Color kText{0.11, 0.11, 0.12};
constexpr Color kSecondaryText{0.40, 0.40, 0.42};
constexpr Color kWindowBack{0.925, 0.925, 0.925};
constexpr Color kBorder{0.60, 0.60, 0.62};
constexpr Color kLightBorder{0.75, 0.75, 0.77};
constexpr Color kAccent{0.18, 0.48, 0.96};
constexpr Color kWhite{1, 1, 1};
constexpr Color kSelection{0.78, 0.86, 0.98};

void SetColor(cairo_t* cr, Color c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Adds the shape to the current path without painting it; callers fill or stroke afterwards.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is held to half the shorter side so opposite corners cannot overlap: a 10 by 4
    // box asked for radius 5 gets 2. A zero or negative result falls back to a plain rectangle.
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // cairo_save does not cover the path, so a current point left by an earlier cairo_move_to
    // would otherwise be joined to the first arc by a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

enum class HAlign { Left, Center, Right };

// DrawText and MeasureText both take their style from here, which keeps measured and drawn text in
// the same font family.
graphics::TextStyle StyleFor(float size, bool bold)
{
    graphics::TextStyle style;
    style.family = kFontFamily;
    style.size = size;
    style.bold = bold;
    return style;
}

// Draws text in `r`; `vcenter` centres the block vertically, else it starts at the top.
void DrawText(cairo_t* cr, const std::string& text, Rect r, HAlign align, bool vcenter, Color color,
              float size = kStandardFontSize, bool bold = false, bool wrap = false)
{
    if (text.empty() || r.width <= 0)
        return;
    graphics::TextLayout layout(cr, text, StyleFor(size, bold));
    layout.setWidth(r.width, wrap ? graphics::TextOverflow::Wrap : graphics::TextOverflow::Ellipsize);
    layout.setAlignment(align == HAlign::Left     ? graphics::TextAlign::Start
                        : align == HAlign::Center ? graphics::TextAlign::Center
                                                  : graphics::TextAlign::End);
    // The height is read after the width is set, because wrapping decides how many lines there
    // are. A centred block taller than `r` starts above it: 20 high in a 16 high box gives r.y -
    // 2. Nothing here clips to `r`.
    double h = layout.pixelSize().height;
    double y = vcenter ? r.y + (r.height - h) / 2.0 : r.y;
    cairo_save(cr);
    SetColor(cr, color);
    cairo_move_to(cr, r.x, y);
    layout.draw(cr);
    cairo_restore(cr);
}

void StrokeRect(cairo_t* cr, Rect r, Color c, double width = 1, double radius = 0)
{
    cairo_save(cr);
    // A stroke is centred on its path, so the half-unit inset puts a line of width 1 between whole
    // coordinates, where it fills one row of pixels at scale 1 instead of blurring over two.
    RoundedRect(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1, radius);
    SetColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void FillRect(cairo_t* cr, Rect r, Color c, double radius = 0)
{
    cairo_save(cr);
    RoundedRect(cr, r.x, r.y, r.width, r.height, radius);
    SetColor(cr, c);
    cairo_fill(cr);
    cairo_restore(cr);
}

void ButtonFace(cairo_t* cr, Rect r, bool prominent, double radius = 5)
{
    cairo_save(cr);
    RoundedRect(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1, radius);
    if (prominent) {
        SetColor(cr, kAccent);
    } else {
        // The gradient is given in the same coordinates as `r`, so it runs from the top to the
        // bottom of this button wherever the button sits.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y, 0, r.bottom());
        cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.93, 0.93, 0.94);
        cairo_set_source(cr, g);
        // The context holds its own reference once the pattern is its source, so the local one can
        // be dropped before the fill.
        cairo_pattern_destroy(g);
    }
    // Filling with the path preserved lets the outline below reuse the same shape.
    cairo_fill_preserve(cr);
    SetColor(cr, prominent ? Color{0.12, 0.38, 0.85} : kBorder);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void FocusRing(cairo_t* cr, Rect r, double radius = 3)
{
    cairo_save(cr);
    // The inset of 1 is half the line width of 2, so the ring's outer edge falls on the edge of
    // `r`. Callers that pass a box grown by 1 get a ring centred on the box's own edge.
    RoundedRect(cr, r.x + 1, r.y + 1, r.width - 2, r.height - 2, radius);
    SetColor(cr, kAccent, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// `size` is the length of the base; the height is 0.6 of it, centred on `cy`. Size 7 gives a
// triangle 4.2 high.
void Triangle(cairo_t* cr, double cx, double cy, double size, bool up, Color c)
{
    cairo_save(cr);
    SetColor(cr, c);
    double h = size * 0.6;
    if (up) {
        cairo_move_to(cr, cx - size / 2, cy + h / 2);
        cairo_line_to(cr, cx + size / 2, cy + h / 2);
        cairo_line_to(cr, cx, cy - h / 2);
    } else {
        cairo_move_to(cr, cx - size / 2, cy - h / 2);
        cairo_line_to(cr, cx + size / 2, cy - h / 2);
        cairo_line_to(cr, cx, cy + h / 2);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A view that is in no window counts as unfocused.
bool IsFocused(const View& v)
{
    return v.window() && v.window()->focus() == &v;
}

bool IsDefaultButton(const View& v)
{
    return v.window() && v.window()->defaultButton() == &v;
}

std::string Bullets(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += "\u2022";
    return s;
}

// Shared by text fields, combo boxes and time fields. `shown` is passed in because it may differ
// from the view's text, as with a password's bullets or a formatted time. The order matters: the
// selection tint has to go down before the text, and the focus ring goes over the border.
void DrawField(cairo_t* cr, View& v, const std::string& shown, Rect box, float size = kStandardFontSize)
{
    FillRect(cr, box, kWhite);
    StrokeRect(cr, box, kBorder);
    auto* tf = AsKind<TextField>(&v);
    bool focused = IsFocused(v);
    Rect inner = box.insetBy(5, 1);
    if (tf && focused && tf->selectionStart() != tf->selectionEnd() && !tf->isPassword()) {
        // Selected text gets a tinted background behind the whole text run.
        FillRect(cr, inner.insetBy(0, 2), kSelection);
    }
    DrawText(cr, shown, inner, HAlign::Left, true, kText, size);
    if (focused)
        FocusRing(cr, box.insetBy(-1, -1));
}

// For a check box, 0 is an empty box, 1 a tick and 2 a dash; another non-zero value fills the box
// without a mark. For a radio button, any non-zero value shows the dot.
void DrawCheckMark(cairo_t* cr, Rect box, int32_t value, bool radio)
{
    if (radio) {
        cairo_save(cr);
        // A box 14 wide gives a radius of 6.5, leaving room for half of the outline's width; the
        // inner dot is then 2.6.
        double cx = box.x + box.width / 2, cy = box.y + box.height / 2, rad = box.width / 2 - 0.5;
        cairo_arc(cr, cx, cy, rad, 0, 2 * M_PI);
        SetColor(cr, value ? kAccent : kWhite);
        cairo_fill_preserve(cr);
        SetColor(cr, value ? Color{0.12, 0.38, 0.85} : kBorder);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (value) {
            cairo_arc(cr, cx, cy, rad * 0.4, 0, 2 * M_PI);
            SetColor(cr, kWhite);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        return;
    }
    FillRect(cr, box, value ? kAccent : kWhite, 3);
    StrokeRect(cr, box, value ? Color{0.12, 0.38, 0.85} : kBorder, 1, 3);
    cairo_save(cr);
    SetColor(cr, kWhite);
    cairo_set_line_width(cr, 2);
    if (value == 1) {
        cairo_move_to(cr, box.x + 3, box.y + box.height * 0.55);
        cairo_line_to(cr, box.x + box.width * 0.42, box.bottom() - 3.5);
        cairo_line_to(cr, box.right() - 3, box.y + 3.5);
        cairo_stroke(cr);
    } else if (value == 2) {
        cairo_move_to(cr, box.x + 3, box.y + box.height / 2);
        cairo_line_to(cr, box.right() - 3, box.y + box.height / 2);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void DrawList(cairo_t* cr, ListView& list)
{
    Rect b = list.bounds();
    FillRect(cr, b, kWhite);
    // Rows start under the header, so row n has its top at 20 + 19 * n.
    const float headerH = 20, rowH = 19;
    FillRect(cr, {0, 0, b.width, headerH}, {0.95, 0.95, 0.96});
    float x = 0;
    const auto& cols = list.columns();
    // The last column takes what is left.
    std::vector<float> widths;
    for (size_t i = 0; i < cols.size(); ++i) {
        // With a list 300 wide and columns of 100, 100 and 80, the last becomes max(80, 300 - 200)
        // = 100. It never shrinks below its own width, so wide columns can run past the right
        // edge.
        float w = i + 1 == cols.size() ? std::max(cols[i].width, b.width - x) : cols[i].width;
        // The widths are kept so that the cells below line up with their headers.
        widths.push_back(w);
        DrawText(cr, cols[i].title, {x + 5, 0, w - 8, headerH}, HAlign::Left, true, kSecondaryText, 11, true);
        x += w;
        if (i + 1 < cols.size()) {
            cairo_save(cr);
            SetColor(cr, kLightBorder);
            cairo_move_to(cr, x - 0.5, 3);
            cairo_line_to(cr, x - 0.5, headerH - 3);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    cairo_save(cr);
    SetColor(cr, kLightBorder);
    cairo_move_to(cr, 0, headerH - 0.5);
    cairo_line_to(cr, b.width, headerH - 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    float y = headerH;
    // A row is drawn as long as its top is inside the view, so the last one may be cut by the
    // clip. In a list 100 high the tops are 20, 39, 58, 77 and 96, and the fifth row shows 4
    // units.
    for (size_t row = 0; row < list.itemCount() && y < b.height; ++row, y += rowH) {
        ListItemID item = list.itemAtRow(row);
        bool selected = list.isSelected(item);
        if (selected)
            FillRect(cr, {0, y, b.width, rowH}, kAccent);
        else if (row % 2 == 1)
            FillRect(cr, {0, y, b.width, rowH}, {0.965, 0.97, 0.98});
        float cx = 0;
        for (size_t i = 0; i < cols.size(); ++i) {
            DrawText(cr, list.cellText(item, cols[i].property), {cx + 5, y, widths[i] - 8, rowH}, HAlign::Left, true,
                     selected ? kWhite : kText);
            cx += widths[i];
        }
    }
    // The border comes after the header and row fills, which reach the edges and would otherwise
    // cover it.
    StrokeRect(cr, b, kBorder);
    if (IsFocused(list))
        FocusRing(cr, b.insetBy(-1, -1));
}

void DrawTabs(cairo_t* cr, TabControl& tabs)
{
    Rect b = tabs.bounds();
    const float tabH = 22;
    // The panel starts at half the tab height, so the tabs drawn later straddle its top edge.
    FillRect(cr, {0, tabH / 2, b.width, b.height - tabH / 2}, {0.90, 0.90, 0.91}, 5);
    StrokeRect(cr, {0, tabH / 2, b.width, b.height - tabH / 2}, kLightBorder, 1, 5);
    std::vector<float> widths;
    float total = 0;
    for (const auto& t : tabs.tabs()) {
        // The extra 22 leaves 11 on each side of the centred title.
        float w = MeasureText(t.title).width + 22;
        widths.push_back(w);
        total += w;
    }
    // The tabs are centred as a group: widths of 60 and 80 in a view 300 wide start at 80. When
    // they need more than the view has, they start at 0 and the clip cuts the right end.
    float x = std::max(0.0f, (b.width - total) / 2);
    for (size_t i = 0; i < tabs.tabs().size(); ++i) {
        // The control's value counts tabs from 1, so a value of 0 highlights none.
        bool selected = int32_t(i + 1) == tabs.value();
        Rect r{x, 0, widths[i], tabH};
        if (selected) {
            ButtonFace(cr, r, true, 5);
        } else {
            ButtonFace(cr, r, false, 5);
        }
        DrawText(cr, tabs.tabs()[i].title, r, HAlign::Center, true, selected ? kWhite : kText);
        x += widths[i];
    }
}

void DrawSlider(cairo_t* cr, View& v)
{
    Rect b = v.bounds();
    double cy = b.height / 2;
    // The thumb has radius 7 and a 1-wide outline, reaching 7.5 from its centre; the margin of 8
    // keeps it inside the view at both ends of the track.
    double x0 = 8, x1 = b.width - 8;
    FillRect(cr, {float(x0), float(cy - 2), float(x1 - x0), 4}, {0.80, 0.80, 0.82}, 2);
    double span = double(v.maximum()) - double(v.minimum());
    // An empty or reversed range puts the thumb at the left and avoids dividing by zero. With a
    // range of 0 to 100, value 25 and a view 116 wide, the track runs from 8 to 108 and the thumb
    // sits at 33.
    double f = span > 0 ? (double(v.value()) - v.minimum()) / span : 0;
    double tx = x0 + f * (x1 - x0);
    FillRect(cr, {float(x0), float(cy - 2), float(tx - x0), 4}, kAccent, 2);
    // At least two ticks are needed, since the spacing divides by tickCount() - 1. Five ticks on a
    // track from 8 to 108 fall at 8, 33, 58, 83 and 108.
    if (auto* s = AsKind<Slider>(&v); s && s->tickCount() > 1) {
        cairo_save(cr);
        SetColor(cr, kBorder);
        for (int32_t i = 0; i < s->tickCount(); ++i) {
            double x = x0 + (x1 - x0) * i / (s->tickCount() - 1);
            cairo_move_to(cr, x + 0.5, cy + 7);
            cairo_line_to(cr, x + 0.5, cy + 11);
        }
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    cairo_save(cr);
    cairo_arc(cr, tx, cy, 7, 0, 2 * M_PI);
    SetColor(cr, kWhite);
    cairo_fill_preserve(cr);
    SetColor(cr, kBorder);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace

// Expects `cr` to have its origin at the view's top left corner, as DrawViewTree sets it up.
// Children are not drawn here, so container kinds have nothing to paint.
void DrawStandardLook(View& v, cairo_t* cr)
{
    Rect b = v.bounds();
    const std::string& title = v.title();
    switch (v.kind()) {
    case ViewKind::Container:
    case ViewKind::RadioGroup:
        break;
    case ViewKind::GroupBox: {
        Size ts = MeasureText(title, 11);
        // The title stands above the panel, which is moved down by the text height plus 2. Without
        // a title the panel takes the whole view.
        float top = title.empty() ? 0 : ts.height + 2;
        FillRect(cr, {0, top, b.width, b.height - top}, {0.89, 0.89, 0.90}, 6);
        StrokeRect(cr, {0, top, b.width, b.height - top}, kLightBorder, 1, 6);
        DrawText(cr, title, {2, 0, b.width - 4, ts.height}, HAlign::Left, false, kText, 11, true);
        break;
    }
    case ViewKind::StaticText:
        // Labels lower than 22 are centred as a single line would be; taller ones start at the
        // top, so wrapped text reads downwards from there.
        DrawText(cr, title, b, HAlign::Left, b.height < 22, kText, kStandardFontSize, false, true);
        break;
    case ViewKind::PushButton: {
        bool prominent = IsDefaultButton(v);
        ButtonFace(cr, b, prominent);
        DrawText(cr, title, b.insetBy(6, 0), HAlign::Center, true, prominent ? kWhite : kText);
        break;
    }
    case ViewKind::CheckBox:
    case ViewKind::RadioButton: {
        float box = 14;
        Rect r{1, (b.height - box) / 2, box, box};
        DrawCheckMark(cr, r, v.value(), v.kind() == ViewKind::RadioButton);
        DrawText(cr, title, {box + 7, 0, b.width - box - 7, b.height}, HAlign::Left, true, kText);
        break;
    }
    case ViewKind::PopupButton:
    case ViewKind::MenuButton: {
        auto* mc = AsKind<MenuControl>(&v);
        ButtonFace(cr, b, false);
        std::string shown = title;
        if (v.kind() == ViewKind::PopupButton) {
            // A popup button shows its selected item instead of its title, and stays blank when
            // nothing is selected. A menu button keeps its title.
            const MenuItem* it = mc->selectedItem();
            shown = it ? it->text : std::string();
        }
        // The text area ends at b.width - 22, 2 short of the accent block that starts at b.width -
        // 20. The arrows at b.width - 11.5 are in the middle of that 17-wide block.
        DrawText(cr, shown, {8, 0, b.width - 30, b.height}, HAlign::Left, true, kText);
        FillRect(cr, {b.width - 20, 3, 17, b.height - 6}, kAccent, 4);
        if (v.kind() == ViewKind::PopupButton) {
            Triangle(cr, b.width - 11.5, b.height / 2 - 3, 7, true, kWhite);
            Triangle(cr, b.width - 11.5, b.height / 2 + 3, 7, false, kWhite);
        } else {
            Triangle(cr, b.width - 11.5, b.height / 2, 8, false, kWhite);
        }
        break;
    }
    case ViewKind::TextField: {
        auto* tf = AsKind<TextField>(&v);
        std::string shown = tf->isPassword() ? Bullets(tf->length()) : tf->text();
        DrawField(cr, v, shown, b);
        break;
    }
    case ViewKind::ComboBox: {
        auto* tf = AsKind<TextField>(&v);
        // The right 20 units are kept for the arrow button, which is 19 wide and so leaves a gap
        // of 1 beside the field.
        Rect field{0, 0, b.width - 20, b.height};
        DrawField(cr, v, tf->text(), field);
        ButtonFace(cr, {b.width - 19, 0, 19, b.height}, false, 4);
        Triangle(cr, b.width - 9.5, b.height / 2, 8, false, kText);
        break;
    }
    case ViewKind::TextView: {
        auto* tv = AsKind<TextView>(&v);
        FillRect(cr, b, kWhite);
        StrokeRect(cr, b, kLightBorder);
        DrawText(cr, tv->text(), b.insetBy(5, 4), HAlign::Left, false, kText, tv->fontSize(), false, tv->wrapsLines());
        // A read-only view shows no ring even when it has the focus.
        if (IsFocused(v) && !tv->isReadOnly())
            FocusRing(cr, b.insetBy(-1, -1));
        break;
    }
    case ViewKind::LittleArrows: {
        ButtonFace(cr, b, false, 4);
        cairo_save(cr);
        SetColor(cr, kLightBorder);
        cairo_move_to(cr, 2, b.height / 2 + 0.5);
        cairo_line_to(cr, b.width - 2, b.height / 2 + 0.5);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_restore(cr);
        Triangle(cr, b.width / 2, b.height / 4 + 0.5, std::min(8.0f, b.width - 6), true, kText);
        Triangle(cr, b.width / 2, b.height * 3 / 4, std::min(8.0f, b.width - 6), false, kText);
        break;
    }
    case ViewKind::Slider:
        DrawSlider(cr, v);
        break;
    case ViewKind::ListView:
        DrawList(cr, *AsKind<ListView>(&v));
        break;
    case ViewKind::TabControl:
        DrawTabs(cr, *AsKind<TabControl>(&v));
        break;
    case ViewKind::ImageView: {
        auto* iv = AsKind<ImageView>(&v);
        // The picture is centred at its own size, not scaled. Truncating keeps the offset whole,
        // so 25.5 becomes 25. A picture larger than the view gets a negative offset and is clipped
        // on both sides.
        if (const auto& img = iv->image()) {
            img->draw(cr, std::trunc((b.width - float(img->width())) / 2),
                      std::trunc((b.height - float(img->height())) / 2));
        }
        break;
    }
    case ViewKind::TimeField: {
        auto* tf = AsKind<TimeField>(&v);
        char buf[16];
        if (tf->isCleared())
            std::snprintf(buf, sizeof buf, "--:--:--");
        else
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tf->hour(), tf->minute(), tf->second());
        DrawField(cr, v, buf, b);
        break;
    }
    case ViewKind::Custom: {
        auto* cv = AsKind<CustomView>(&v);
        if (cv->drawHandler()) {
            // Saving and restoring keeps the handler's colours, transforms and clips from leaking
            // out. Nothing after the call touches the view, which a handler may have destroyed;
            // keep it that way.
            cairo_save(cr);
            cv->drawHandler()(v, cr);
            cairo_restore(cr);
        }
        break;
    }
    }
}

// Draws a view and then its children, so children lie on top and later siblings cover earlier
// ones. A hidden view hides its whole subtree.
void DrawViewTree(View& v, cairo_t* cr, bool)
{
    if (!v.visible_)
        return;
    cairo_save(cr);
    // Frames are relative to the parent, so translations add up on the way down. Clips intersect,
    // which keeps a child from painting outside any of its ancestors.
    cairo_translate(cr, v.frame_.x, v.frame_.y);
    cairo_rectangle(cr, 0, 0, v.frame_.width, v.frame_.height);
    cairo_clip(cr);
    bool dim = !v.enabled_ || !v.active_;
    // The view and its children are collected in a group and painted once at 40%, so overlapping
    // parts do not show through each other as they would if each were faded alone. A dimmed view
    // inside another dimmed one ends at 0.4 * 0.4 = 0.16.
    if (dim)
        cairo_push_group(cr);
    {
        Event draw(kEventClassControl, kEventControlDraw);
        draw.view = &v;
        draw.window = v.window_;
        draw.context = cr;
        // The context is kept on the view only while its draw event is being handled, and cleared
        // below once the event returns.
        v.drawContext_ = cr;
        cairo_save(cr);
        SendEvent(&v, draw);
        cairo_restore(cr);
    }
    // Handling the event may destroy the view, so `v` must not be read before this check. `dim`
    // was copied to a local for the same reason: the group still has to be popped when the view is
    // gone.
    if (IsLiveView(&v)) {
        v.drawContext_ = nullptr;
        for (size_t i = 0; i < v.children_.size(); ++i)
            DrawViewTree(*v.children_[i], cr, true);
    }
    if (dim) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.4);
    }
    cairo_restore(cr);
}

void DrawView(View& view, cairo_t* cr)
{
    if (!cr)
        return;
    cairo_save(cr);
    // DrawViewTree translates by the view's frame origin; undoing that in advance makes the view
    // land at the context's origin, wherever it sits in its parent.
    cairo_translate(cr, -view.frame().x, -view.frame().y);
    DrawViewTree(view, cr, true);
    cairo_restore(cr);
}

void DrawWindow(Window& window, cairo_t* cr)
{
    if (!cr)
        return;
    Rect f = window.frame();
    cairo_save(cr);
    FillRect(cr, {0, 0, f.width, kTitleBarHeight}, {0.84, 0.84, 0.85});
    // A plain close mark at the right, then the title.
    cairo_set_line_width(cr, 1.5);
    SetColor(cr, {0.35, 0.35, 0.38});
    const double cx = f.width - 18, cy = kTitleBarHeight / 2;
    cairo_move_to(cr, cx - 4, cy - 4);
    cairo_line_to(cr, cx + 4, cy + 4);
    cairo_move_to(cr, cx + 4, cy - 4);
    cairo_line_to(cr, cx - 4, cy + 4);
    cairo_stroke(cr);
    // The name stands in for an empty title. Equal margins of 70 keep the text centred in the
    // window and clear of the close mark; at a width of 140 or less no title is drawn.
    DrawText(cr, window.title().empty() ? window.name() : window.title(), {70, 0, f.width - 140, kTitleBarHeight},
             HAlign::Center, true, kText, 12, true);
    // From here on, y = 0 is the top of the content. The window's frame height counts the content
    // alone, without the title bar.
    cairo_translate(cr, 0, kTitleBarHeight);
    FillRect(cr, {0, 0, f.width, f.height}, kWindowBack);
    DrawViewTree(*window.root(), cr, true);
    cairo_restore(cr);
}

static int32_t WritePNG(double width, double height, double scale, const std::string& path,
                        const std::vector<systemfolders::RunInput>& inputs, std::string* error,
                        const std::function<void(cairo_t*)>& paint)
{
    // A scale outside the range above 0 up to 8 is replaced by 1, not reported as an error.
    if (scale <= 0 || scale > 8)
        scale = 1;
    // Rounding up keeps a partly covered last pixel: 100.5 at scale 1.5 is 150.75 and gives 151.
    // An empty view still gets a canvas of 1 by 1.
    int w = std::max(1, int(std::ceil(width * scale)));
    int h = std::max(1, int(std::ceil(height * scale)));
    // The limit applies to the scaled size, so a view 3000 wide is refused at scale 6, which needs
    // 18000 pixels.
    if (w > 16384 || h > 16384)
        return kParamErr;
    graphics::ImageCanvas canvas(w, h);
    if (!canvas.ok())
        return -ENOMEM;
    cairo_t* cr = canvas.context();
    cairo_save(cr);
    // `paint` works in unscaled units; scaling the context rather than a finished picture keeps
    // text and lines sharp.
    cairo_scale(cr, scale, scale);
    paint(cr);
    cairo_restore(cr);
    const int32_t status = canvas.writePNG(path, inputs, error);
    // Negative codes go to the caller unchanged, while a positive one is turned into -EIO, so
    // failures from the writer come back negative.
    return status == 0 ? kNoErr : status < 0 ? status : -EIO;
}

int32_t SaveWindowAsPNG(Window& window, const std::string& path, double scale,
                        const std::vector<systemfolders::RunInput>& inputs, std::string* error)
{
    Rect f = window.frame();
    // A window of 400 by 300 becomes a picture of 400 by 324 at scale 1.
    return WritePNG(f.width, f.height + kTitleBarHeight, scale, path, inputs, error,
                    [&window](cairo_t* cr) { DrawWindow(window, cr); });
}

int32_t SaveViewAsPNG(View& view, const std::string& path, double scale,
                      const std::vector<systemfolders::RunInput>& inputs, std::string* error)
{
    Rect f = view.frame();
    return WritePNG(f.width, f.height, scale, path, inputs, error, [&view](cairo_t* cr) {
        // The window colour goes down first, because many views paint no background and would
        // leave those pixels transparent.
        FillRect(cr, {0, 0, view.frame().width, view.frame().height}, kWindowBack);
        DrawView(view, cr);
    });
}

Size MeasureText(const std::string& utf8, float fontSize)
{
    if (utf8.empty())
        return {0, 0};
    // Dialogs measure the same titles and labels every time they are built:
    // each text is laid out once per process and size.
    struct Measured {
        std::mutex mutex;
        std::map<std::pair<std::string, float>, Size> sizes;
    };
    // Never destroyed: windows may be built from destructors at exit.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* measured = new Measured;
    constexpr size_t kMeasuredTexts = 4096;
    {
        // The lock is released before the slow layout below. Two threads may then measure the same
        // text at once, and the later emplace simply leaves the first entry in place.
        std::lock_guard<std::mutex> hold(measured->mutex);
        auto it = measured->sizes.find({utf8, fontSize});
        if (it != measured->sizes.end())
            return it->second;
    }
    graphics::TextExtent e = graphics::MeasureText(utf8, StyleFor(fontSize, false));
    const Size size{float(e.width), float(e.height)};
    std::lock_guard<std::mutex> hold(measured->mutex);
    // A full table is emptied as a whole instead of tracking which entries are old. Sizes are
    // returned by value, so callers hold nothing that this could invalidate.
    if (measured->sizes.size() >= kMeasuredTexts)
        measured->sizes.clear();
    measured->sizes.emplace(std::make_pair(utf8, fontSize), size);
    return size;
}

namespace {
// What erasing paints: the window's own background, or the theme's where a
// presenter draws views over its themed window.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
Color gEraseColor = kWindowBack;
} // namespace

// The colour applies to all later EraseBackground calls in the process until ResetEraseColor puts
// the window background back.
void SetEraseColor(double red, double green, double blue)
{
    gEraseColor = {red, green, blue};
}

void ResetEraseColor()
{
    gEraseColor = kWindowBack;
}

void EraseBackground(cairo_t* cr, Rect r)
{
    if (cr)
        FillRect(cr, r, gEraseColor);
}

// The extra widths match what DrawStandardLook reserves, so change the two together. Kinds without
// a rule here report their current size.
Size View::bestSize() const
{
    switch (kind_) {
    case ViewKind::StaticText: {
        Size s = MeasureText(title_);
        return {std::ceil(s.width) + 2, std::max(16.0f, std::ceil(s.height))};
    }
    case ViewKind::PushButton:
        // Text 50 wide gives 78; text 30 wide would give 58 and is raised to 70.
        return {std::max(70.0f, std::ceil(MeasureText(title_).width) + 28), 22};
    case ViewKind::CheckBox:
    case ViewKind::RadioButton:
        // The text starts 21 from the left, after the box, which leaves 3 to spare on the right.
        return {std::ceil(MeasureText(title_).width) + 24, 18};
    case ViewKind::PopupButton:
    case ViewKind::MenuButton: {
        float w = MeasureText(title_).width;
        const Menu* m = static_cast<const MenuControl*>(this)->menu();
        // Items count from 1. Taking the widest item keeps the control from having to change size
        // with the selection; the title counts too, also for popup buttons that do not show it.
        for (uint16_t i = 1; i <= m->count(); ++i)
            w = std::max(w, MeasureText(m->item(i)->text).width);
        return {std::ceil(w) + 40, 22};
    }
    case ViewKind::GroupBox: {
        Size s = MeasureText(title_, 11);
        // Only the width can grow, to fit the title; the height stays as it is.
        return {std::max(frame_.width, std::ceil(s.width) + 8), frame_.height};
    }
    default:
        return frame_.size();
    }
}

} // namespace toolkit

#pragma once

// Whether a window shown through GTK holds its texts: no text needs more
// room than its view was given (a label cut short, a button or check box
// grown past its frame, a wrapped text taller than its frame), every
// character has a glyph, and no two views' contents overlap. Each fault
// names the view by its key and text.

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "host/gtk/gtk_presenter.h"
#include "platform/toolkit/toolkit.h"

namespace gtk_test {

namespace layout_check {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

inline Box Intersection(const Box& a, const Box& b)
{
    const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    return {x, y, std::min(a.x + a.w, b.x + b.w) - x, std::min(a.y + a.h, b.y + b.h) - y};
}

// `widget`'s rectangle `r` (in its own coordinates) in the toplevel's.
inline Box InToplevel(GtkWidget* widget, GtkWidget* toplevel, Box r)
{
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, toplevel, r.x, r.y, &x, &y))
        return {};
    return {x, y, r.w, r.h};
}

inline Box Allocation(GtkWidget* widget, GtkWidget* toplevel)
{
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return InToplevel(widget, toplevel, {0, 0, a.width, a.height});
}

// What the label's text covers (its logical extents), in toplevel
// coordinates; empty for an empty label.
inline Box TextBox(GtkLabel* label, GtkWidget* toplevel)
{
    const char* text = gtk_label_get_text(label);
    if (!text || !*text)
        return {};
    int ox = 0, oy = 0;
    gtk_label_get_layout_offsets(label, &ox, &oy);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(gtk_label_get_layout(label), &ink, &logical);
    // Layout offsets are in the label's window; bring them to the label's
    // own allocation.
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(label), &a);
    if (!gtk_widget_get_has_window(GTK_WIDGET(label))) {
        ox -= a.x;
        oy -= a.y;
    }
    return InToplevel(GTK_WIDGET(label), toplevel, {ox + logical.x, oy + logical.y, logical.width, logical.height});
}

inline void Labels(GtkWidget* widget, std::vector<GtkLabel*>* out)
{
    if (!gtk_widget_get_mapped(widget))
        return;
    if (GTK_IS_LABEL(widget))
        out->push_back(GTK_LABEL(widget));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) { Labels(child, static_cast<std::vector<GtkLabel*>*>(data)); }, out);
}

inline std::string Describe(const toolkit::View& v)
{
    std::string key = v.titleKey().empty() ? v.labelKey() : v.titleKey();
    std::string s = std::string(toolkit::ViewKindName(v.kind()));
    if (!v.name().empty())
        s += " @" + v.name();
    if (!key.empty())
        s += " \"" + key + "\"";
    if (!v.title().empty() && v.title() != key)
        s += " (\"" + v.title() + "\")";
    return s;
}

inline bool HoldsOthers(toolkit::ViewKind k)
{
    using K = toolkit::ViewKind;
    return k == K::Container || k == K::RadioGroup || k == K::GroupBox || k == K::TabControl;
}

// Shown: visible in its window and, inside a tab control, on the chosen tab.
inline bool Shown(const toolkit::View& v)
{
    if (!v.isVisibleInWindow())
        return false;
    for (const toolkit::View* c = &v; c->parent(); c = c->parent()) {
        const toolkit::View* p = c->parent();
        if (p->kind() != toolkit::ViewKind::TabControl)
            continue;
        const auto& panes = p->children();
        for (size_t i = 0; i < panes.size(); ++i)
            if (panes[i].get() == c && int32_t(i + 1) != p->value())
                return false;
    }
    return true;
}

inline bool IsAncestor(const toolkit::View* a, const toolkit::View* b)
{
    for (const toolkit::View* p = b->parent(); p; p = p->parent())
        if (p == a)
            return true;
    return false;
}

} // namespace layout_check

/// Runs GTK until `window` has been laid out and drawn once more (call
/// after a change and a sync, before LayoutFaults).
inline void WaitForDrawing(toolkit::EventSource& presenter, const toolkit::Window& window)
{
    GtkWidget* toplevel = host::gtk::GtkPresenterWindowWidget(presenter, window);
    if (!toplevel)
        return;
    int drawn = 0;
    const gulong id =
        g_signal_connect_after(toplevel, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer n) -> gboolean {
                                   ++*static_cast<int*>(n);
                                   return FALSE;
                               }),
                               &drawn);
    gtk_widget_queue_resize(toplevel);
    gtk_widget_queue_draw(toplevel);
    for (int i = 0; drawn == 0 && i < 100000; ++i)
        gtk_main_iteration_do(TRUE);
    g_signal_handler_disconnect(toplevel, id);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

/// The faults of `window` as `presenter` shows it now (call after
/// WaitForDrawing).
inline std::vector<std::string> LayoutFaults(toolkit::EventSource& presenter, toolkit::Window& window)
{
    using namespace layout_check;
    std::vector<std::string> faults;
    GtkWidget* toplevel = host::gtk::GtkPresenterWindowWidget(presenter, window);
    if (!toplevel)
        return {"the window is not shown"};
    constexpr int kSlack = 1; // rounding of fractional frames

    // The views on screen, and which view each GTK widget belongs to.
    std::vector<toolkit::View*> views;
    std::map<GtkWidget*, toolkit::View*> owner;
    window.root()->forEach([&](toolkit::View& v) {
        if (&v == window.root() || !Shown(v) || v.frame().width <= 0 || v.frame().height <= 0)
            return;
        GtkWidget* w = host::gtk::GtkPresenterWidgetForView(presenter, v);
        if (!w || !gtk_widget_get_mapped(w))
            return;
        views.push_back(&v);
        owner[w] = &v;
        if (GtkWidget* holder = gtk_widget_get_parent(w))
            owner.emplace(holder, &v);
    });
    auto ownerOf = [&](GtkWidget* w) -> toolkit::View* {
        for (; w; w = gtk_widget_get_parent(w))
            if (auto it = owner.find(w); it != owner.end())
                return it->second;
        return nullptr;
    };

    // 1. Every view within its frame: a control whose text needs more grows
    //    past it.
    std::map<const toolkit::View*, Box> content;
    for (toolkit::View* v : views) {
        GtkWidget* w = host::gtk::GtkPresenterWidgetForView(presenter, *v);
        const int fw = int(std::lround(v->frame().width)), fh = int(std::lround(v->frame().height));
        int minW = 0, natW = 0, minH = 0, natH = 0;
        if (v->kind() == toolkit::ViewKind::StaticText) {
            gtk_widget_get_preferred_height_for_width(w, fw, &minH, &natH);
            if (minH > fh + kSlack)
                faults.push_back(Describe(*v) + ": its text needs " + std::to_string(minH) + " points of height at " +
                                 std::to_string(fw) + " wide, the frame has " + std::to_string(fh));
            content[v] = TextBox(GTK_LABEL(w), toplevel);
            continue;
        }
        if (HoldsOthers(v->kind()) || v->kind() == toolkit::ViewKind::TextView ||
            v->kind() == toolkit::ViewKind::ListView) {
            if (!HoldsOthers(v->kind()))
                content[v] = Allocation(w, toplevel);
            continue;
        }
        gtk_widget_get_preferred_width(w, &minW, &natW);
        gtk_widget_get_preferred_height(w, &minH, &natH);
        if (minW > fw + kSlack || minH > fh + kSlack)
            faults.push_back(Describe(*v) + ": needs " + std::to_string(minW) + "x" + std::to_string(minH) +
                             ", its frame is " + std::to_string(fw) + "x" + std::to_string(fh));
        content[v] = Allocation(w, toplevel);
    }

    // 2. No label cut short: an ellipsized or squeezed text (popup titles,
    //    group box and tab titles, column headers) loses part of itself.
    std::vector<GtkLabel*> labels;
    Labels(toplevel, &labels);
    for (GtkLabel* label : labels) {
        const char* text = gtk_label_get_text(label);
        toolkit::View* v = ownerOf(GTK_WIDGET(label));
        if (!text || !*text || !v)
            continue;
        // A script no installed font covers shows boxes (scripts/setup
        // installs a Japanese font).
        if (const int unknown = pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(label)); unknown > 0)
            faults.push_back(Describe(*v) + ": \"" + text + "\" has " + std::to_string(unknown) +
                             " characters no installed font has");
        if (v->kind() == toolkit::ViewKind::StaticText)
            continue;
        GtkAllocation a;
        gtk_widget_get_allocation(GTK_WIDGET(label), &a);
        int minW = 0, natW = 0;
        gtk_widget_get_preferred_width(GTK_WIDGET(label), &minW, &natW);
        if (natW > a.width + kSlack || pango_layout_is_ellipsized(gtk_label_get_layout(label)))
            faults.push_back(Describe(*v) + ": \"" + text + "\" needs " + std::to_string(natW) + " points, has " +
                             std::to_string(a.width));
    }

    // 3. No two views' contents overlap (a text with what lies beside it).
    for (size_t i = 0; i < views.size(); ++i) {
        for (size_t j = i + 1; j < views.size(); ++j) {
            const toolkit::View *a = views[i], *b = views[j];
            if (HoldsOthers(a->kind()) || HoldsOthers(b->kind()) || IsAncestor(a, b) || IsAncestor(b, a))
                continue;
            const Box x = Intersection(content[a], content[b]);
            if (x.w > kSlack && x.h > kSlack)
                faults.push_back(Describe(*a) + " overlaps " + Describe(*b) + " (" + std::to_string(x.w) + "x" +
                                 std::to_string(x.h) + " at " + std::to_string(x.x) + "," + std::to_string(x.y) + ")");
        }
    }
    return faults;
}

} // namespace gtk_test

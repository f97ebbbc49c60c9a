#pragma once

// What a screen reader finds in a window shown through GTK: every control
// has a role that says what it is and a name a person can hear, popups are
// combo boxes named by their choice, pictures are buttons that say what
// they do or decoration it skips, and no layout name ("panelArea") is read
// out. Each fault names the view.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "host/gtk/gtk_presenter.h"
#include "platform/toolkit/toolkit.h"
#include "tests/host/gtk/layout_check.h"

namespace gtk_test {

/// Kinds a person works with: each needs a name.
inline bool IsControl(const toolkit::View& v)
{
    using K = toolkit::ViewKind;
    switch (v.kind()) {
    case K::PushButton:
    case K::CheckBox:
    case K::RadioButton:
    case K::PopupButton:
    case K::MenuButton:
    case K::TextField:
    case K::ComboBox:
    case K::TimeField:
    case K::Slider:
    case K::ListView:
    case K::TextView:
    case K::LittleArrows:
        return true;
    case K::ImageView:
        return !v.helpTag().empty();
    case K::Custom:
        return v.acceptsFocus();
    default:
        return false;
    }
}

/// The role a screen reader must be told for `v`.
inline AtkRole ExpectedRole(const toolkit::View& v)
{
    using K = toolkit::ViewKind;
    switch (v.kind()) {
    case K::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case K::CheckBox:
        return ATK_ROLE_CHECK_BOX;
    case K::RadioButton:
        return ATK_ROLE_RADIO_BUTTON;
    case K::PopupButton:
        return ATK_ROLE_COMBO_BOX;
    case K::MenuButton:
        return ATK_ROLE_PUSH_BUTTON_MENU;
    case K::TextField:
    case K::TimeField:
        return v.kind() == K::TextField && toolkit::AsKind<toolkit::TextField>(&v)->isPassword()
                   ? ATK_ROLE_PASSWORD_TEXT
                   : ATK_ROLE_TEXT;
    case K::Slider:
        return ATK_ROLE_SLIDER;
    case K::ListView:
        return ATK_ROLE_TABLE;
    case K::LittleArrows:
        return ATK_ROLE_SPIN_BUTTON;
    case K::ImageView:
        return v.helpTag().empty() ? ATK_ROLE_REDUNDANT_OBJECT : ATK_ROLE_PUSH_BUTTON;
    case K::Custom:
        if (v.acceptsFocus() && v.command())
            return ATK_ROLE_PUSH_BUTTON;
        return ATK_ROLE_INVALID; // an image, or decoration when nothing names it
    case K::Container:
    case K::RadioGroup:
        return ATK_ROLE_FILLER;
    case K::StaticText:
        return ATK_ROLE_LABEL;
    default:
        return ATK_ROLE_INVALID; // GTK's own is right
    }
}

inline std::vector<std::string> AccessibilityFaults(toolkit::EventSource& presenter, toolkit::Window& window)
{
    std::vector<std::string> faults;
    GtkWidget* top = host::gtk::GtkPresenterWindowWidget(presenter, window);
    if (!top)
        return {"the window is not shown"};
    if (atk_object_get_role(gtk_widget_get_accessible(top)) != ATK_ROLE_DIALOG)
        faults.push_back(std::string("the window's role is ") +
                         atk_role_get_name(atk_object_get_role(gtk_widget_get_accessible(top))));
    window.root()->forEach([&](toolkit::View& v) {
        if (&v == window.root() || !layout_check::Shown(v))
            return;
        GtkWidget* w = host::gtk::GtkPresenterWidgetForView(presenter, v);
        if (!w) {
            faults.push_back(layout_check::Describe(v) + ": no widget");
            return;
        }
        AtkObject* acc = gtk_widget_get_accessible(w);
        const char* n = atk_object_get_name(acc);
        const std::string name = n ? n : "";
        const AtkRole role = atk_object_get_role(acc);
        if (IsControl(v) && name.empty())
            faults.push_back(layout_check::Describe(v) + ": no accessible name");
        if (!v.name().empty() && name == v.name() && name != v.title())
            faults.push_back(layout_check::Describe(v) + ": its layout name is read out");
        if (name == "?" || name == "...")
            faults.push_back(layout_check::Describe(v) + ": named \"" + name + "\"");
        if (const AtkRole want = ExpectedRole(v); want != ATK_ROLE_INVALID && role != want)
            faults.push_back(layout_check::Describe(v) + ": role " + atk_role_get_name(role) + ", wanted " +
                             atk_role_get_name(want));
        if (v.kind() == toolkit::ViewKind::Custom && role != ATK_ROLE_PUSH_BUTTON &&
            !(role == ATK_ROLE_IMAGE && !name.empty()) && role != ATK_ROLE_REDUNDANT_OBJECT)
            faults.push_back(layout_check::Describe(v) + ": a picture neither named nor hidden (" +
                             atk_role_get_name(role) + ")");
        if (role == ATK_ROLE_DRAWING_AREA && IsControl(v))
            faults.push_back(layout_check::Describe(v) + ": a control exposed as a drawing area");
    });
    return faults;
}

} // namespace gtk_test

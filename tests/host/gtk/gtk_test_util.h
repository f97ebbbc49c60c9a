#pragma once

// Helpers for driving the GTK presenter in tests: a presenter installed as
// the event source, events pumped, keys sent, widgets found, actions queued
// for while a modal loop runs, screenshots saved as build artifacts.

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/gtk/gtk_presenter.h"
#include "platform/bundle/mnemonic.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/temp_folder.h"

namespace gtk_test {

using TempFolder = testsupport::TempFolder;

/// Where screenshots go for CI to keep: <build>/gui-artifacts/.
inline std::string ArtifactPath(const std::string& name)
{
    std::filesystem::path dir = std::filesystem::path(ONDAK_BINARY_DIR) / "gui-artifacts";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / name).string();
}

/// Draws a laid-out widget (a dialog) into a PNG; false when it cannot.
inline bool SaveDrawingPNG(GtkWidget* widget, const std::string& path)
{
    int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    if (!gtk_widget_get_realized(widget) || w <= 1 || h <= 1)
        return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

/// Counts the drawings of a widget (a step can wait for the first one).
/// A widget that is already on screen may have drawn before the counter was
/// attached, so attaching asks for one more drawing: the awaited draw is
/// sure to come.
struct DrawCounter {
    int count = 0;
    void attach(GtkWidget* w)
    {
        g_signal_connect_after(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) -> gboolean {
                                   ++static_cast<DrawCounter*>(self)->count;
                                   return FALSE;
                               }),
                               this);
        gtk_widget_queue_draw(w);
    }
};

/// Runs GTK until nothing is pending.
inline void Pump()
{
    for (int i = 0; i < 10000 && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

/// Every accessible name below `object` (itself included).
inline void CollectAccessibleNames(AtkObject* object, std::vector<std::string>* out)
{
    if (const char* n = atk_object_get_name(object); n && *n)
        out->push_back(n);
    int count = atk_object_get_n_accessible_children(object);
    for (int i = 0; i < count; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(object, i);
        if (!child)
            continue;
        CollectAccessibleNames(child, out);
        g_object_unref(child);
    }
}

/// A key press and release delivered to a toplevel as the X server would.
inline void SendKey(GtkWidget* toplevel, guint keyval, guint state = 0)
{
    GdkWindow* window = gtk_widget_get_window(toplevel);
    ASSERT_NE(window, nullptr);
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0)
        code = guint16(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(window));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.state = state;
        e->key.keyval = keyval;
        e->key.hardware_keycode = code;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
}

inline void TypeKeys(GtkWidget* toplevel, const std::string& ascii)
{
    for (char c : ascii)
        SendKey(toplevel, gdk_unicode_to_keyval(guint32(static_cast<unsigned char>(c))));
}

/// The first menu item (depth first, into submenus) whose label is `text`.
inline GtkWidget* FindMenuItem(GtkWidget* menu, const std::string& text)
{
    if (!menu)
        return nullptr;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    GtkWidget* found = nullptr;
    for (GList* l = items; l && !found; l = l->next) {
        auto* item = GTK_WIDGET(l->data);
        if (!GTK_IS_MENU_ITEM(item))
            continue;
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        if (label && text == label)
            found = item;
        else
            found = FindMenuItem(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)), text);
    }
    g_list_free(items);
    return found;
}

/// A button in `container` (searched deeply) whose label shows `text` (a
/// mnemonic's marker left out).
inline GtkWidget* FindButton(GtkWidget* container, const std::string& text)
{
    if (GTK_IS_BUTTON(container)) {
        const char* label = gtk_button_get_label(GTK_BUTTON(container));
        const bool marked = gtk_button_get_use_underline(GTK_BUTTON(container));
        if (label && text == (marked ? bundle::ParseMnemonic(label).text : std::string(label)))
            return container;
    }
    if (!GTK_IS_CONTAINER(container))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    GtkWidget* found = nullptr;
    for (GList* l = children; l && !found; l = l->next)
        found = FindButton(GTK_WIDGET(l->data), text);
    g_list_free(children);
    return found;
}

/// Steps run one after another from the main loop while the code under
/// test sits in a modal loop. A step answers true when done, false to be
/// called again (waiting for a dialog to appear). A guard aborts a run whose
/// steps never finish, so a broken flow fails instead of hanging.
class Steps {
public:
    explicit Steps(std::vector<std::function<bool()>> steps) : steps_(std::move(steps))
    {
        source_ = g_timeout_add(5, &Steps::tick, this);
    }
    ~Steps()
    {
        if (source_)
            g_source_remove(source_);
    }
    bool finished() const { return next_ >= steps_.size(); }

private:
    static gboolean tick(gpointer data)
    {
        auto* s = static_cast<Steps*>(data);
        if (s->finished()) {
            s->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        if (++s->calls_ > 4000) {
            std::fprintf(stderr, "gtk test: step %zu never finished\n", s->next_ + 1);
            std::abort();
        }
        if (s->steps_[s->next_]())
            ++s->next_;
        return G_SOURCE_CONTINUE;
    }
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
    int calls_ = 0;
    guint source_ = 0;
};

/// GTK's file chooser remembers folders and recent files in the user's
/// settings: tests keep those in memory.
inline void KeepGtkToItself()
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
}

/// The fixture: a presenter as the application's event source, or a skip
/// when there is no display.
class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeepGtkToItself();
        std::string error;
        presenter_ = host::gtk::CreateGtkPresenter(nullptr, nullptr, &error);
        if (!presenter_)
            GTEST_SKIP() << "no display: " << error;
        g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
        toolkit::Application::shared().setEventSource(presenter_.get());
    }
    void TearDown() override
    {
        windows_.clear();
        if (presenter_) {
            toolkit::Application::shared().setEventSource(nullptr);
            presenter_.reset();
        }
        Pump();
    }
    /// Shows a window (owned by the fixture) and presents it.
    toolkit::Window* show(std::unique_ptr<toolkit::Window> w)
    {
        toolkit::Window* raw = w.get();
        windows_.push_back(std::move(w));
        raw->show();
        sync();
        return raw;
    }
    void sync()
    {
        host::gtk::GtkPresenterSync(*presenter_);
        Pump();
    }
    GtkWidget* widget(const toolkit::View* v) { return host::gtk::GtkPresenterWidgetForView(*presenter_, *v); }
    GtkWidget* gtkWindow(const toolkit::Window* w) { return host::gtk::GtkPresenterWindowWidget(*presenter_, *w); }
    toolkit::EventSource& presenter() { return *presenter_; }

    std::unique_ptr<toolkit::EventSource> presenter_;
    std::vector<std::unique_ptr<toolkit::Window>> windows_;
};

} // namespace gtk_test

// The dialog with the keyboard and a screen reader, shown through GTK: Tab
// and Shift+Tab reach every control of every pane, panel and dialog in
// reading order and come back round (no control keeps the focus), every
// control has the role and name a screen reader reads, and Escape closes
// the dialogs the Advanced panel opens, giving the focus back to the Print
// window.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fax/fax_dialog_support.h"
#include "host/pane.h"
#include "host/print_dialog.h"
#include "host/printer.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/script.h"
#include "tests/host/gtk/a11y_check.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/print_window.h"
#include "tests/host/gtk/layout_check.h"

namespace gtk_test {
namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "\n  " + l;
    return s;
}

// Windows whose rows the code stacks into a pane or panel: checked as the
// dialog shows them.
bool IsPaneMaterial(const std::string& description, const std::string& window)
{
    static const char* const kMaterial[][2] = {
        {"Advanced", "Advanced"},           {"PaperOutput", "PaperOutput"}, {"SpecialPages", "SpecialPages"},
        {"BookletWatermarkPanel", "Panel"}, {"PDEShell", "PDEShell"},       {"Accounting", "Window"},
    };
    for (const auto& m : kMaterial)
        if (description == m[0] && window == m[1])
            return true;
    return false;
}

class GtkKeyboard : public PresenterTest {
protected:
    void SetUp() override
    {
        testsupport::UseLanguage("en_US.UTF-8");
        PresenterTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(testsupport::UseHome(home));
    }
    void TearDown() override
    {
        dialog.reset();
        panes.clear();
        PresenterTest::TearDown();
    }

    void open(const std::string& ppdName = "ondak-c4050-mfp-finisher.ppd")
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPrintWindow(session, ppdName, &panes, &dialog));
        sync();
    }

    // Runs `check` on every pane and every panel of the Print window.
    void forEveryPaneAndPanel(const std::function<void(const std::string&)>& check)
    {
        for (size_t p = 0; p <= panes.size(); ++p) {
            ASSERT_EQ(dialog->selectPane(p), 0);
            const std::string pane = p < panes.size() ? panes[p]->title() : "Summary";
            sync();
            toolkit::View* chooser = nullptr;
            dialog->window().root()->forEach([&](toolkit::View& v) {
                if (!chooser && v.name() == "chooser" && v.isVisibleInWindow())
                    chooser = &v;
            });
            auto* popup = toolkit::AsKind<toolkit::PopupButton>(chooser);
            if (!popup) {
                sync();
                WaitForDrawing(presenter(), dialog->window());
                check(pane);
                continue;
            }
            for (uint16_t i = 1; i <= popup->menu()->count(); ++i) {
                ASSERT_EQ(toolkit::UserChooseMenuItem(chooser, i), 0);
                sync();
                WaitForDrawing(presenter(), dialog->window());
                check(pane + "/" + popup->menu()->item(i)->text);
            }
        }
    }

    // Every window of the bundles' interface descriptions, shown alone.
    void forEveryDialog(const std::function<void(toolkit::Window&, const std::string&)>& check)
    {
        for (const char* name : {"OndakFeatures", "OndakAccounting"}) {
            const std::string path = std::string(ONDAK_BUNDLES) + "/" + name + ".plugin";
            std::string error;
            bundle::Bundle* b = bundle::Bundle::open(path, &error);
            ASSERT_NE(b, nullptr) << error;
            std::vector<std::filesystem::path> layouts;
            for (const auto& entry : std::filesystem::directory_iterator(b->resourcesPath()))
                if (entry.path().extension() == ".layout")
                    layouts.push_back(entry.path());
            std::sort(layouts.begin(), layouts.end());
            for (const auto& layout : layouts) {
                const std::string description = layout.stem().string();
                std::unique_ptr<toolkit::InterfaceDescription> desc;
                ASSERT_EQ(toolkit::InterfaceDescription::load(*b, description, &desc, &error), toolkit::kNoErr)
                    << error;
                for (const std::string& windowName : desc->windowNames()) {
                    std::unique_ptr<toolkit::Window> w;
                    if (description == "LANFax") {
                        w = faxui::LoadFaxWindow(b, windowName.c_str());
                        ASSERT_TRUE(w) << windowName;
                    } else {
                        ASSERT_EQ(desc->createWindow(windowName, &w), toolkit::kNoErr);
                    }
                    if (w->kind() == toolkit::WindowKind::Alert || IsPaneMaterial(description, windowName))
                        continue;
                    // Only the chosen tab's pane shows, as the code behind
                    // each dialog does it.
                    w->root()->forEach([](toolkit::View& v) {
                        if (v.kind() != toolkit::ViewKind::TabControl)
                            return;
                        for (size_t i = 0; i < v.children().size(); ++i)
                            v.children()[i]->setVisible(int32_t(i + 1) == std::max<int32_t>(v.value(), 1));
                    });
                    toolkit::Window* window = show(std::move(w));
                    sync();
                    WaitForDrawing(presenter(), *window);
                    check(*window, description + "/" + windowName);
                    window->hide();
                    sync();
                }
            }
        }
    }

    // The widgets Tab (or Shift+Tab) focuses one after another, from no
    // focus until the first comes round again; a control that keeps the
    // focus, or a loop that never comes back to the first, is a fault.
    std::vector<GtkWidget*> walk(GtkWidget* top, bool backward, size_t controls, std::vector<std::string>* faults,
                                 const std::string& what)
    {
        std::vector<GtkWidget*> seen;
        gtk_window_set_focus(GTK_WINDOW(top), nullptr);
        const size_t limit = 2 * controls + 8;
        for (size_t i = 0; i < limit; ++i) {
            GtkWidget* before = gtk_window_get_focus(GTK_WINDOW(top));
            // An editable text takes Tab as a character; Control+Tab leaves it.
            const bool text = before && GTK_IS_TEXT_VIEW(before) && gtk_text_view_get_editable(GTK_TEXT_VIEW(before));
            SendKey(top, backward ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab,
                    (backward ? GDK_SHIFT_MASK : 0) | (text ? GDK_CONTROL_MASK : 0));
            Pump();
            GtkWidget* now = gtk_window_get_focus(GTK_WINDOW(top));
            if (!now) {
                faults->push_back(what + ": Tab left nothing focused");
                return seen;
            }
            if (!seen.empty() && now == seen.front())
                return seen;
            if (std::find(seen.begin(), seen.end(), now) != seen.end() || now == before) {
                faults->push_back(what + ": Tab is caught at a " + G_OBJECT_TYPE_NAME(now) + " (" +
                                  std::string(atk_object_get_name(gtk_widget_get_accessible(now))
                                                  ? atk_object_get_name(gtk_widget_get_accessible(now))
                                                  : "") +
                                  ")");
                return seen;
            }
            seen.push_back(now);
        }
        faults->push_back(what + ": Tab never came back to the first control");
        return seen;
    }

    // Forward and back, every control reached, in reading order.
    void checkTabOrder(toolkit::Window& window, const std::string& what)
    {
        GtkWidget* top = gtkWindow(&window);
        ASSERT_NE(top, nullptr) << what;
        std::vector<toolkit::View*> controls;
        window.root()->forEach([&](toolkit::View& v) {
            GtkWidget* w = widget(&v);
            if (IsControl(v) && layout_check::Shown(v) && w && gtk_widget_get_mapped(w) && gtk_widget_is_sensitive(w))
                controls.push_back(&v);
        });
        const std::vector<GtkWidget*> forward = walk(top, false, controls.size(), &faults, what);
        std::vector<GtkWidget*> backward = walk(top, true, controls.size(), &faults, what + " (Shift+Tab)");
        std::reverse(backward.begin(), backward.end());
        if (backward != forward)
            faults.push_back(what + ": Shift+Tab does not walk Tab's order backwards");
        // Which control each step focused (the first whose widget holds it).
        std::vector<toolkit::View*> order;
        for (GtkWidget* f : forward)
            for (toolkit::View* v : controls)
                if (GtkWidget* w = widget(v); f == w || gtk_widget_is_ancestor(f, w)) {
                    if (order.empty() || order.back() != v)
                        order.push_back(v);
                    break;
                }
        for (toolkit::View* v : controls)
            if (std::find(order.begin(), order.end(), v) == order.end())
                faults.push_back(what + ": Tab never reaches " + layout_check::Describe(*v));
        // Reading order: of two neighbours in one container, the later one
        // never lies wholly above the earlier.
        for (size_t i = 1; i < order.size(); ++i) {
            toolkit::View *a = order[i - 1], *b = order[i];
            if (a->parent() == b->parent() && b->frame().y + b->frame().height <= a->frame().y)
                faults.push_back(what + ": Tab goes up from " + layout_check::Describe(*a) + " to " +
                                 layout_check::Describe(*b));
        }
        ++checked;
    }

    TempFolder home{"ondak-gtk-keyboard"};
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    std::unique_ptr<host::PrintDialog> dialog;
    std::vector<std::string> faults;
    int checked = 0;
};

TEST_F(GtkKeyboard, TabReachesEveryControlOfEveryPaneAndPanel)
{
    open();
    forEveryPaneAndPanel([&](const std::string& what) { checkTabOrder(dialog->window(), what); });
    EXPECT_GT(checked, 5);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
}

TEST_F(GtkKeyboard, TabReachesEveryControlOfEveryDialog)
{
    forEveryDialog([&](toolkit::Window& w, const std::string& what) { checkTabOrder(w, what); });
    EXPECT_GT(checked, 10);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
}

TEST_F(GtkKeyboard, EveryControlOfEveryPaneAndPanelHasARoleAndAName)
{
    open();
    forEveryPaneAndPanel([&](const std::string& what) {
        for (const std::string& f : AccessibilityFaults(presenter(), dialog->window()))
            faults.push_back(what + ": " + f);
        ++checked;
    });
    EXPECT_GT(checked, 5);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
}

// The Advanced panel's About and "Ondak on the Web…" dialogs: each sits on
// the Print window, modal, and Escape closes it, the Print window then
// being the active one again (and never modal).
TEST_F(GtkKeyboard, EscapeClosesAboutAndTheWebLinksAndGivesTheFocusBack)
{
    open();
    ASSERT_EQ(dialog->selectPane(0), 0);
    sync();
    toolkit::View* chooser = toolkit::FindControlForScript("@chooser", false, nullptr);
    auto* popup = toolkit::AsKind<toolkit::PopupButton>(chooser);
    ASSERT_NE(popup, nullptr);
    uint16_t advanced = 0;
    for (uint16_t i = 1; i <= popup->menu()->count(); ++i)
        if (popup->menu()->item(i)->text == "Advanced")
            advanced = i;
    ASSERT_NE(advanced, 0);
    ASSERT_EQ(toolkit::UserChooseMenuItem(chooser, advanced), 0);
    sync();
    GtkWindow* print = GTK_WINDOW(gtkWindow(&dialog->window()));
    ASSERT_NE(print, nullptr);
    gtk_window_present(print);

    for (const char* which : {"about", "webLinks"}) {
        SCOPED_TRACE(which);
        toolkit::View* button = toolkit::FindControlForScript(std::string("@") + which, false, nullptr);
        ASSERT_NE(button, nullptr);
        const std::string name = std::string(which) == "about" ? "About" : "WebLinks";
        bool closed = false;
        Steps outer({
            [&] {
                gtk_button_clicked(GTK_BUTTON(widget(button))); // returns once the dialog closed
                closed = true;
                return true;
            },
            [&] { return gtk_window_is_active(print); },
        });
        Steps inner({[&] {
            toolkit::Window* w = toolkit::Application::shared().findWindow(name);
            GtkWidget* gw = w ? gtkWindow(w) : nullptr;
            if (!gw || !gtk_widget_get_mapped(gw))
                return false;
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(gw)), print);
            EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(gw)));
            EXPECT_FALSE(gtk_window_get_modal(print));
            EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(gw)), ATK_ROLE_DIALOG);
            SendKey(gw, GDK_KEY_Escape);
            return true;
        }});
        while (!outer.finished())
            gtk_main_iteration_do(TRUE);
        EXPECT_TRUE(closed);
        EXPECT_EQ(toolkit::Application::shared().findWindow(name), nullptr);
        EXPECT_FALSE(gtk_window_get_modal(print));
    }
}

// A hint beside a field ("(4-10 digits)" in Secure Print) is that field's
// description, tied to it both ways.
TEST_F(GtkKeyboard, HintsDescribeTheFieldsTheySitBeside)
{
    int fields = 0;
    forEveryDialog([&](toolkit::Window& w, const std::string& what) {
        if (what != "SecurePrint/SecurePrint")
            return;
        for (const char* name : {"passcode", "confirm"}) {
            toolkit::View* field = w.root()->findViewByName(name);
            toolkit::View* hint = w.root()->findViewByName(std::string(name) + "Hint");
            ASSERT_TRUE(field && hint) << name;
            ASSERT_FALSE(hint->title().empty());
            AtkObject* fa = gtk_widget_get_accessible(widget(field));
            AtkObject* ha = gtk_widget_get_accessible(widget(hint));
            EXPECT_EQ(std::string(atk_object_get_description(fa) ? atk_object_get_description(fa) : ""), hint->title());
            AtkRelationSet* set = atk_object_ref_relation_set(fa);
            EXPECT_TRUE(atk_relation_set_contains_target(set, ATK_RELATION_DESCRIBED_BY, ha)) << name;
            g_object_unref(set);
            set = atk_object_ref_relation_set(ha);
            EXPECT_TRUE(atk_relation_set_contains_target(set, ATK_RELATION_DESCRIPTION_FOR, fa)) << name;
            g_object_unref(set);
            ++fields;
        }
    });
    EXPECT_EQ(fields, 2);
}

// The same windows as a person sees them at the display's scale (1, or 2
// where ctest runs this with GDK_SCALE=2) in the light and the dark theme:
// no text cut short or past its frame, nothing past the window's edge or
// over a neighbour, the window no larger than the screen's work area, and
// the panel arrows standing out from what is under them. The pictures are
// kept as gui-artifacts/appearance-<scale>x-<theme>-*.png.
class GtkAppearance : public GtkKeyboard {
protected:
    void check(toolkit::Window& window, const std::string& what)
    {
        for (const std::string& f : LayoutFaults(presenter(), window))
            faults.push_back(theme + " " + what + ": " + f);
        GtkWidget* top = gtkWindow(&window);
        ASSERT_NE(top, nullptr);
        GdkRectangle area{};
        gdk_monitor_get_workarea(
            gdk_display_get_monitor_at_window(gtk_widget_get_display(top), gtk_widget_get_window(top)), &area);
        if (gtk_widget_get_allocated_width(top) > area.width || gtk_widget_get_allocated_height(top) > area.height)
            faults.push_back(
                theme + " " + what + ": the window (" + std::to_string(gtk_widget_get_allocated_width(top)) + "x" +
                std::to_string(gtk_widget_get_allocated_height(top)) + ") is larger than the screen's work area (" +
                std::to_string(area.width) + "x" + std::to_string(area.height) + ")");
        // A window that fits is exactly as large as its frame: what it
        // shows never widens it past the buttons laid out for that frame.
        const int fw = int(std::lround(window.frame().width)), fh = int(std::lround(window.frame().height));
        if (fw + 16 <= area.width && fh + 48 <= area.height &&
            (std::abs(gtk_widget_get_allocated_width(top) - fw) > 1 ||
             std::abs(gtk_widget_get_allocated_height(top) - fh) > 1))
            faults.push_back(theme + " " + what + ": the window is " +
                             std::to_string(gtk_widget_get_allocated_width(top)) + "x" +
                             std::to_string(gtk_widget_get_allocated_height(top)) + ", its frame " +
                             std::to_string(fw) + "x" + std::to_string(fh));
        std::string file = "appearance-" + scale + "x-" + theme + "-" + what + ".png";
        for (char& c : file)
            if (c == ' ' || c == '/')
                c = '-';
        const std::string path = ArtifactPath(file);
        ASSERT_EQ(host::gtk::GtkPresenterSaveWindowPNG(presenter(), window, path), toolkit::kNoErr) << path;
        checkPictureButtons(window, path, what);
        ++checked;
    }

    // A picture button's drawing stands out from its background: the
    // lightest and darkest points of its area differ clearly.
    void checkPictureButtons(toolkit::Window& window, const std::string& png, const std::string& what)
    {
        cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
        const int factor = gtk_widget_get_scale_factor(gtkWindow(&window));
        const int stride = cairo_image_surface_get_stride(shot);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        auto lightness = [&](int x, int y) {
            const unsigned char* p = data + ptrdiff_t(y * factor) * stride + ptrdiff_t(x * factor) * 4;
            return (0.0722 * p[0] + 0.7152 * p[1] + 0.2126 * p[2]) / 255.0;
        };
        // The Special Pages pictures are transparent at their corners: the
        // window's background shows there (its top left corner is
        // background too), not a box of their own.
        for (const char* name : {"addCoversPicture", "addInsertsPicture", "addExceptionsPicture"}) {
            toolkit::View* v = window.root()->findViewByName(name);
            GtkWidget* w = v ? widget(v) : nullptr;
            if (!w || !gtk_widget_get_mapped(w) || !layout_check::Shown(*v))
                continue;
            int x = 0, y = 0;
            gtk_widget_translate_coordinates(w, gtkWindow(&window), 0, 0, &x, &y);
            if (std::abs(lightness(x + 1, y + 1) - lightness(1, 1)) > 0.1)
                faults.push_back(theme + " " + what + ": @" + name + " sits on a box of its own (lightness " +
                                 std::to_string(lightness(x + 1, y + 1)) + ", the window " +
                                 std::to_string(lightness(1, 1)) + ")");
            ++pictures;
        }
        window.root()->forEach([&](toolkit::View& v) {
            GtkWidget* w = widget(&v);
            if (v.kind() != toolkit::ViewKind::ImageView || v.helpTag().empty() || !w || !gtk_widget_get_mapped(w))
                return;
            int x = 0, y = 0;
            gtk_widget_translate_coordinates(w, gtkWindow(&window), 0, 0, &x, &y);
            const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
            double lo = 1, hi = 0;
            for (int j = y * factor; j < (y + height) * factor && j < cairo_image_surface_get_height(shot); ++j)
                for (int i = x * factor; i < (x + width) * factor && i < cairo_image_surface_get_width(shot); ++i) {
                    const unsigned char* p = data + ptrdiff_t(j) * stride + ptrdiff_t(i) * 4; // BGRA, premultiplied
                    const double l = (0.0722 * p[0] + 0.7152 * p[1] + 0.2126 * p[2]) / 255.0;
                    lo = std::min(lo, l);
                    hi = std::max(hi, l);
                }
            if (hi - lo < 0.35)
                faults.push_back(theme + " " + what + ": " + layout_check::Describe(v) +
                                 " hardly stands out (lightness " + std::to_string(lo) + " to " + std::to_string(hi) +
                                 ")");
        });
        cairo_surface_destroy(shot);
    }

    std::string scale = getenv("GDK_SCALE") && *getenv("GDK_SCALE") ? getenv("GDK_SCALE") : "1";
    std::string theme;
    int pictures = 0;
};

TEST_F(GtkAppearance, EveryPaneAndDialogHoldsTogetherInTheLightAndTheDarkTheme)
{
    for (bool dark : {false, true}) {
        theme = dark ? "dark" : "light";
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
        open();
        forEveryPaneAndPanel([&](const std::string& what) { check(dialog->window(), what); });
        forEveryDialog([&](toolkit::Window& w, const std::string& what) { check(w, what); });
    }
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_GT(checked, 30);
    EXPECT_EQ(pictures, 6); // three pictures, two themes
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
}

} // namespace
} // namespace gtk_test

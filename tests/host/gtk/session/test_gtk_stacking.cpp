// The dialogs that open from other dialogs, each opened from its real
// parent in the real Print window (both bundles on the example printer),
// through the GTK widgets a person clicks, and closed by OK and by Escape:
// while it is up it sits on (is transient for) the window that opened it,
// as every dialog under it does on its own opener, and it alone is modal;
// once it has gone its parent is the active window again, and modal.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/pane.h"
#include "host/print_dialog.h"
#include "host/printer.h"
#include "platform/bundle/bundle.h"
#include "platform/system/folders.h"
#include "platform/toolkit/script.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/print_window.h"

namespace gtk_test {
namespace {

// One thing a person does: click a control, choose an item of a popup
// (by the shown texts along the path into submenus), type into a field,
// choose a tab.
struct Act {
    enum Kind { Click, Choose, Type, Tab } kind;
    std::string control;
    std::vector<std::string> path; ///< Choose: items; Type: the text; Tab: its title
    std::string opens;             ///< the window this act opens, if any
};

struct NestedCase {
    std::string name;
    std::vector<Act> steps;    ///< the last one opens the dialog under test
    std::vector<Act> beforeOK; ///< what its OK needs filled in
};

std::string Labels(GtkWidget* menu)
{
    std::string out;
    GList* items = menu ? gtk_container_get_children(GTK_CONTAINER(menu)) : nullptr;
    for (GList* l = items; l; l = l->next)
        if (GTK_IS_MENU_ITEM(l->data) && gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)))
            out += std::string("\"") + gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)) + "\" ";
    g_list_free(items);
    return out;
}

class GtkStacking : public PresenterTest {
protected:
    void SetUp() override
    {
        testsupport::UseLanguage("en_US.UTF-8");
        PresenterTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(testsupport::UseHome(home));
        // Cover images made in the editor are kept here.
        systemfolders::SetSupportFolder(home.path());
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPrintWindow(session, "ondak-c4050-mfp.ppd", &panes, &dialog));
        sync();
    }
    void TearDown() override
    {
        systemfolders::SetSupportFolder(std::nullopt);
        dialog.reset();
        panes.clear();
        PresenterTest::TearDown();
    }

    GtkWindow* gtkOf(const toolkit::Window* w) { return w ? GTK_WINDOW(gtkWindow(w)) : nullptr; }
    toolkit::Window* named(const std::string& name) { return toolkit::Application::shared().findWindow(name); }
    bool shown(const std::string& name)
    {
        GtkWindow* w = gtkOf(named(name));
        return w && gtk_widget_get_mapped(GTK_WIDGET(w));
    }

    // Runs `act` from the main loop on its own, so a modal loop it starts
    // does not hold up the acts that follow.
    static void Later(std::function<void()> act)
    {
        auto* held = new std::function<void()>(std::move(act));
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    GtkWidget* control(const std::string& address)
    {
        std::string why;
        const bool quoted = address.empty() || address[0] != '@';
        toolkit::View* v = toolkit::FindControlForScript(address, quoted, &why);
        EXPECT_NE(v, nullptr) << address << ": " << why;
        return v ? widget(v) : nullptr;
    }

    void perform(const Act& a)
    {
        GtkWidget* w = control(a.control);
        ASSERT_NE(w, nullptr) << a.control;
        switch (a.kind) {
        case Act::Click:
            Later([w] { gtk_button_clicked(GTK_BUTTON(w)); });
            break;
        case Act::Choose:
            Later([this, w, a] {
                gtk_button_clicked(GTK_BUTTON(w));
                GtkWidget* menu = host::gtk::GtkPresenterOpenMenu(presenter());
                GtkWidget* item = nullptr;
                for (const std::string& step : a.path) {
                    GtkWidget* in = menu;
                    item = FindMenuItem(menu, step);
                    ASSERT_NE(item, nullptr) << a.control << " has no item " << step << " in " << Labels(in);
                    menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
                }
                gtk_menu_item_activate(GTK_MENU_ITEM(item));
            });
            break;
        case Act::Type: {
            gtk_widget_grab_focus(w);
            if (GTK_IS_EDITABLE(w))
                gtk_editable_select_region(GTK_EDITABLE(w), 0, -1);
            TypeKeys(gtk_widget_get_toplevel(w), a.path.at(0));
            break;
        }
        case Act::Tab: {
            GtkNotebook* nb = GTK_NOTEBOOK(w);
            for (int i = 0; i < gtk_notebook_get_n_pages(nb); ++i)
                if (a.path.at(0) == gtk_notebook_get_tab_label_text(nb, gtk_notebook_get_nth_page(nb, i)))
                    gtk_notebook_set_current_page(nb, i);
            break;
        }
        }
    }

    // The windows shown, bottom (Print) to top: each sits on the one
    // before it, and only the top one is modal.
    void checkStack(const std::vector<std::string>& stack, const std::string& when)
    {
        std::vector<GtkWindow*> windows = {gtkOf(&dialog->window())};
        for (const std::string& name : stack)
            windows.push_back(gtkOf(named(name)));
        for (size_t i = 0; i < windows.size(); ++i) {
            const std::string what = when + ": " + (i == 0 ? "Print" : stack[i - 1]);
            if (!windows[i]) {
                ADD_FAILURE() << what << " is not shown";
                continue;
            }
            EXPECT_EQ(gtk_window_get_transient_for(windows[i]), i == 0 ? nullptr : windows[i - 1])
                << what << " does not sit on the window that opened it";
            EXPECT_EQ(bool(gtk_window_get_modal(windows[i])), i + 1 == windows.size())
                << what << (i + 1 == windows.size() ? " is not modal" : " is modal under another dialog");
        }
        ++checks;
    }

    // The steps of one case: every window opened, then the last closed by
    // OK or by Escape and the others by Escape, the stack checked each time.
    void addCase(const NestedCase& c, bool ok, std::vector<std::function<bool()>>* steps)
    {
        const std::string how = c.name + (ok ? ", closed by OK" : ", closed by Escape");
        auto stack = std::make_shared<std::vector<std::string>>();
        for (const Act& a : c.steps) {
            steps->push_back([this, a] {
                perform(a);
                return true;
            });
            if (a.opens.empty())
                continue;
            steps->push_back([this, a, stack, how] {
                host::gtk::GtkPresenterSync(presenter()); // no Pump: it would run a Later act inside this step
                if (!shown(a.opens))
                    return false;
                stack->push_back(a.opens);
                checkStack(*stack, how + ", " + a.opens + " up");
                return true;
            });
        }
        if (ok)
            for (const Act& a : c.beforeOK)
                steps->push_back([this, a] {
                    perform(a);
                    return true;
                });
        const size_t depth =
            size_t(std::count_if(c.steps.begin(), c.steps.end(), [](const Act& a) { return !a.opens.empty(); }));
        for (size_t level = 0; level < depth; ++level) {
            steps->push_back([this, ok, stack, level] {
                toolkit::Window* w = named(stack->back());
                if (!w) {
                    ADD_FAILURE() << stack->back() << " is gone before it was closed";
                    return true;
                }
                if (ok && level == 0) {
                    toolkit::View* okButton = w->defaultButton();
                    EXPECT_NE(okButton, nullptr) << stack->back() << " has no OK button";
                    if (GtkWidget* b = okButton ? widget(okButton) : nullptr)
                        Later([b] { gtk_button_clicked(GTK_BUTTON(b)); });
                } else {
                    SendKey(GTK_WIDGET(gtkOf(w)), GDK_KEY_Escape);
                }
                return true;
            });
            steps->push_back([this, stack, how] {
                host::gtk::GtkPresenterSync(presenter());
                const std::string top = stack->back();
                GtkWindow* parent =
                    stack->size() == 1 ? gtkOf(&dialog->window()) : gtkOf(named((*stack)[stack->size() - 2]));
                if (shown(top) || !parent || !gtk_window_is_active(parent))
                    return false;
                stack->pop_back();
                checkStack(*stack, how + ", " + top + " gone");
                return true;
            });
        }
        steps->push_back([this, how] {
            EXPECT_EQ(toolkit::Application::shared().modalWindow(), &dialog->window()) << how;
            ++cases;
            return true;
        });
    }

    TempFolder home{"ondak-gtk-stacking"};
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    std::unique_ptr<host::PrintDialog> dialog;
    int checks = 0, cases = 0;
};

// Steps from the main loop, each called again until it answers true; a
// step that never does fails the test (with what is on screen) instead of
// hanging it. Unlike Steps, the guard counts each step's own calls.
class Driver {
public:
    Driver(std::vector<std::function<bool()>> steps, std::function<std::string()> screen)
        : steps_(std::move(steps)), screen_(std::move(screen))
    {
        source_ = g_timeout_add(5, &Driver::tick, this);
    }
    ~Driver()
    {
        if (source_)
            g_source_remove(source_);
    }
    bool finished() const { return next_ >= steps_.size(); }

private:
    static gboolean tick(gpointer data)
    {
        auto* d = static_cast<Driver*>(data);
        if (d->finished()) {
            d->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        if (++d->calls_ > 4000) {
            std::fprintf(stderr, "gtk test: step %zu never finished\n%s", d->next_ + 1, d->screen_().c_str());
            std::abort();
        }
        if (d->steps_[d->next_]()) {
            if (getenv("ONDAK_TEST_TRACE"))
                std::fprintf(stderr, "step %zu done\n", d->next_ + 1);
            ++d->next_;
            d->calls_ = 0;
        }
        return G_SOURCE_CONTINUE;
    }
    std::vector<std::function<bool()>> steps_;
    std::function<std::string()> screen_;
    size_t next_ = 0;
    int calls_ = 0;
    guint source_ = 0;
};

TEST_F(GtkStacking, EveryNestedDialogSitsOnItsParentAndGivesItTheFocusBack)
{
    const Act paperOutput{Act::Choose, "@chooser", {"Paper/Output"}, ""};
    const Act fax{Act::Choose, "Job Type:", {"LAN Fax"}, "LANFaxSetup"};
    const std::vector<NestedCase> table = {
        {"Add Fax Recipient",
         {paperOutput, fax, {Act::Click, "Add Recipient...", {}, "FaxRecipient"}},
         {{Act::Type, "Name:", {"Erika Muster"}, ""}, {Act::Type, "Fax Number:", {"0301234567"}, ""}}},
        {"Address Book", {paperOutput, fax, {Act::Click, "Add From Address Book...", {}, "FaxABPicker"}}, {}},
        {"Font",
         {{Act::Choose, "@chooser", {"Booklet/Watermark"}, ""},
          {Act::Choose, "Watermark Title", {"New…"}, "WatermarkEditor"},
          {Act::Click, "ShowFonts", {}, "FontPanel"}},
         {}},
        {"Custom Size",
         {{Act::Choose, "@chooser", {"Special Pages"}, ""},
          {Act::Click, "Add Inserts Command", {}, "Inserts"},
          {Act::Choose, "@paper", {"Size", "Custom"}, "Custom Size Setup"}},
         {}},
        {"Tab Stock",
         {{Act::Choose, "@chooser", {"Special Pages"}, ""},
          {Act::Click, "Add Exceptions Command", {}, "Exceptions"},
          {Act::Choose, "@paper", {"Type", "Tab Stock"}, "Tab Stock Setup"}},
         {}},
        {"Cover image editor",
         {paperOutput,
          fax,
          {Act::Tab, "@tabs", {"Cover Sheet"}, ""},
          {Act::Choose, "@cover", {"Print a Cover Sheet…"}, "CoverSheetSetup"},
          {Act::Choose, "Cover Sheet Image:", {"New…"}, "WatermarkEditor"}},
         {{Act::Type, "@text", {"Logo"}, ""}}},
    };
    GtkWindow* print = gtkOf(&dialog->window());
    ASSERT_NE(print, nullptr);
    gtk_window_present(print);
    std::vector<std::function<bool()>> steps = {[&] { return gtk_window_is_active(print); }};
    for (const NestedCase& c : table)
        for (bool ok : {true, false})
            addCase(c, ok, &steps);
    steps.push_back([&] {
        gtk_button_clicked(GTK_BUTTON(widget(dialog->window().findViewByName("cancel"))));
        return true;
    });
    Driver driver(steps, [&] { return host::gtk::GtkPresenterDescribe(presenter()); });
    int32_t result = 0;
    dialog->window().runModal(&result);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(cases, 12);
    EXPECT_GE(checks, 12 * 4);
}

} // namespace
} // namespace gtk_test

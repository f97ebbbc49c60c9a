// The Print window as a screen reader finds it: the host runs in a window
// of its own process, on a session bus of the test's own with at-spi2-core
// behind it, and the test reads the accessibility tree through libatspi as
// a screen reader does. Every control has a role and a name, popups are
// combo boxes whose name is their chosen value, the panel arrows are
// buttons, the help button is "Help", no layout name is read out, and the
// window is a dialog. The tree (role, name, value of every control) is kept
// as gui-artifacts/atspi-print-window.txt.

#include <atspi/atspi.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ArtifactPath(const std::string& name)
{
    fs::path dir = fs::path(ONDAK_BINARY_DIR) / "gui-artifacts";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return (dir / name).string();
}

// A process the test started, ended by its id when the test ends.
struct Child {
    GPid pid = 0;
    ~Child() { stop(); }
    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        g_spawn_close_pid(pid);
        pid = 0;
    }
};

std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set,
                                     const std::vector<std::string>& unset)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = std::find(unset.begin(), unset.end(), name) != unset.end();
        for (const auto& [n, v] : set)
            drop = drop || n == name;
        if (!drop)
            env.push_back(entry);
    }
    for (const auto& [n, v] : set)
        env.push_back(n + "=" + v);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

struct Control {
    std::string role, name, value;
    std::vector<std::string> labelledBy;
    bool focusable = false;
};

std::string Str(gchar* s)
{
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

void Collect(AtspiAccessible* a, std::vector<Control>* out, int depth)
{
    if (!a || depth > 60)
        return;
    AtspiStateSet* states = atspi_accessible_get_state_set(a);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    Control c;
    c.focusable = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    const bool checked = states && atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    if (states)
        g_object_unref(states);
    if (!showing)
        return;
    c.role = Str(atspi_accessible_get_role_name(a, nullptr));
    c.name = Str(atspi_accessible_get_name(a, nullptr));
    const AtspiRole role = atspi_accessible_get_role(a, nullptr);
    if (role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_RADIO_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON)
        c.value = checked ? "on" : "off";
    else if (role == ATSPI_ROLE_COMBO_BOX)
        c.value = c.name; // as GTK's combo boxes: the chosen item
    else if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) {
        if (AtspiText* t = atspi_accessible_get_text_iface(a)) {
            c.value = Str(atspi_text_get_text(t, 0, -1, nullptr));
            g_object_unref(t);
        }
    } else if (role == ATSPI_ROLE_SLIDER || role == ATSPI_ROLE_SPIN_BUTTON) {
        if (AtspiValue* v = atspi_accessible_get_value_iface(a)) {
            c.value = std::to_string(atspi_value_get_current_value(v, nullptr));
            g_object_unref(v);
        }
    }
    if (GArray* relations = atspi_accessible_get_relation_set(a, nullptr)) {
        for (guint i = 0; i < relations->len; ++i) {
            AtspiRelation* r = g_array_index(relations, AtspiRelation*, i);
            if (atspi_relation_get_relation_type(r) == ATSPI_RELATION_LABELLED_BY)
                for (gint t = 0; t < atspi_relation_get_n_targets(r); ++t) {
                    AtspiAccessible* target = atspi_relation_get_target(r, t);
                    c.labelledBy.push_back(Str(atspi_accessible_get_name(target, nullptr)));
                    g_object_unref(target);
                }
            g_object_unref(r);
        }
        g_array_free(relations, TRUE);
    }
    out->push_back(c);
    const gint n = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr);
        Collect(child, out, depth + 1);
        if (child)
            g_object_unref(child);
    }
}

// The host's Print window in the accessibility tree, or null.
AtspiAccessible* FindPrintWindow()
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < apps && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        if (Str(atspi_accessible_get_name(app, nullptr)) == "ondak-print-dialog") {
            atspi_accessible_clear_cache(app);
            const gint windows = atspi_accessible_get_child_count(app, nullptr);
            for (gint w = 0; w < windows && !found; ++w) {
                AtspiAccessible* win = atspi_accessible_get_child_at_index(app, w, nullptr);
                if (win && Str(atspi_accessible_get_name(win, nullptr)) == "Print")
                    found = win;
                else if (win)
                    g_object_unref(win);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

bool Has(const std::vector<Control>& tree, const std::string& role, const std::string& name)
{
    for (const Control& c : tree)
        if (c.role == role && c.name == name)
            return true;
    return false;
}

TEST(GtkAtSpi, ThePrintWindowAsAScreenReaderReadsIt)
{
    if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
        ASSERT_TRUE(fs::exists(tool)) << tool << " is missing (scripts/setup installs it)";
    testsupport::TempFolder home("ondak-atspi");
    ASSERT_TRUE(home.ok());

    // A session bus of our own that starts the accessibility bus on demand.
    fs::create_directories(home.file("services"));
    fs::copy_file("/usr/share/dbus-1/services/org.a11y.Bus.service", home.file("services/org.a11y.Bus.service"));
    {
        std::ofstream config(home.file("session.conf"));
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:dir="
               << home.path() << "</listen><servicedir>" << home.file("services")
               << "</servicedir><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                  "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    }
    Child bus;
    {
        std::vector<std::string> args = {"/usr/bin/dbus-daemon", "--config-file=" + home.file("session.conf"),
                                         "--nofork", "--print-address=1"};
        std::vector<std::string> env =
            Environment({{"HOME", home.path()}, {"XDG_RUNTIME_DIR", home.path()}}, {"DBUS_SESSION_BUS_ADDRESS"});
        auto argv = Pointers(args);
        auto envp = Pointers(env);
        gint out = -1;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv.data(), envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                             nullptr, &bus.pid, nullptr, &out, nullptr, &error))
            << (error ? error->message : "");
        std::string address;
        char ch = 0;
        while (read(out, &ch, 1) == 1 && ch != '\n')
            address += ch;
        close(out);
        ASSERT_FALSE(address.empty()) << "the session bus gave no address";
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    // The host in its window, with the accessibility bridge on.
    Child host;
    {
        std::vector<std::string> args = {
            ONDAK_HOST_BINARY, "--gui",
            "--ppd",           std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd",
            "--device-uri",    "lpd://127.0.0.1/print",
            "--ticket-out",    home.file("tickets.plist")};
        std::vector<std::string> env =
            Environment({{"HOME", home.path()},
                         {"XDG_CONFIG_HOME", home.file("config")},
                         {"XDG_DATA_HOME", home.file("data")},
                         {"XDG_RUNTIME_DIR", home.path()},
                         {"GSETTINGS_BACKEND", "memory"},
                         {"LANG", "C.UTF-8"}},
                        {"NO_AT_BRIDGE", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "GTK_MODULES"});
        auto argv = Pointers(args);
        auto envp = Pointers(env);
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &host.pid, &error))
            << (error ? error->message : "");
    }

    ASSERT_EQ(atspi_init(), 0);
    // Until the window is in the tree with its pane (the panel chooser and
    // the Print button): looked at again after each round of the bus, with
    // a guard so a broken start fails instead of hanging.
    std::vector<Control> tree;
    AtspiAccessible* window = nullptr;
    for (int round = 0; round < 3000; ++round) {
        int status = 0;
        ASSERT_EQ(waitpid(host.pid, &status, WNOHANG), 0) << "the host ended early";
        if ((window = FindPrintWindow())) {
            tree.clear();
            Collect(window, &tree, 0);
            if (Has(tree, "push button", "Print") && Has(tree, "push button", "Next Panel"))
                break;
            g_object_unref(window);
            window = nullptr;
        }
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(10000);
    }
    ASSERT_NE(window, nullptr) << "the Print window never showed in the accessibility tree";
    EXPECT_EQ(atspi_accessible_get_role(window, nullptr), ATSPI_ROLE_DIALOG);
    g_object_unref(window);

    std::ofstream dump(ArtifactPath("atspi-print-window.txt"));
    for (const Control& c : tree) {
        dump << c.role << " \"" << c.name << "\"";
        if (!c.value.empty())
            dump << " value=\"" << c.value << "\"";
        for (const std::string& l : c.labelledBy)
            dump << " labelled-by=\"" << l << "\"";
        dump << "\n";
    }

    const std::vector<std::string> controls = {"push button", "check box", "radio button", "combo box",    "text",
                                               "spin button", "slider",    "table",        "password text"};
    const std::vector<std::string> layoutNames = {"container", "shell",   "panelArea",      "chooser",
                                                  "previous",  "next",    "jobTypePicture", "pane.Ondak Features",
                                                  "jobType",   "summary", "picture"};
    int combos = 0;
    for (const Control& c : tree) {
        const bool control = std::find(controls.begin(), controls.end(), c.role) != controls.end();
        if (control) {
            EXPECT_FALSE(c.name.empty()) << c.role << " without a name";
        }
        EXPECT_EQ(std::find(layoutNames.begin(), layoutNames.end(), c.name), layoutNames.end())
            << c.role << " named by its layout name \"" << c.name << "\"";
        EXPECT_NE(c.name, "?") << c.role;
        EXPECT_FALSE(c.role == "image" && c.name.empty()) << "a picture neither described nor hidden";
        EXPECT_FALSE(c.role == "drawing area" && c.focusable) << "a control as a drawing area: " << c.name;
        if (c.role == "combo box") {
            ++combos;
            EXPECT_FALSE(c.labelledBy.empty() && c.name.empty()) << "a combo box with neither label nor value";
        }
    }
    EXPECT_GE(combos, 2); // the pane chooser and the panel chooser at least
    for (const char* button : {"Help", "Cancel", "Print", "Previous Panel", "Next Panel"})
        EXPECT_TRUE(Has(tree, "push button", button)) << button;
    // The panel chooser reads as its label and the panel it shows.
    bool chooser = false;
    for (const Control& c : tree) {
        if (c.role == "combo box" && c.name == "Paper/Output" &&
            std::find(c.labelledBy.begin(), c.labelledBy.end(), "Panel:") != c.labelledBy.end())
            chooser = true;
    }
    EXPECT_TRUE(chooser) << "no combo box \"Paper/Output\" labelled by \"Panel:\"";

    host.stop();
    bus.stop();
}

} // namespace

// The dialog as a screen reader finds it: the host runs in a window of its
// own process, on a session bus of the test's own with at-spi2-core behind
// it, and the test reads the accessibility tree through libatspi as a
// screen reader does, and acts through it (the actions a screen reader
// offers: "click" on buttons, popups and menu items). Every control has a
// role and a name, popups are combo boxes named by their chosen value (the
// item their menu marks), the panel arrows are buttons, the help button is
// "Help", no layout name is read out, pictures say what they show, and
// every window is a dialog. The trees (role, name, value of every control)
// are kept as gui-artifacts/atspi-*.txt.

#include <atspi/atspi.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Makes gui-artifacts under the build directory when it is not there yet. The error code overload
// keeps a failed mkdir from throwing, so a missing folder shows up as a tree that is not written
// and not as a test that stops.
std::string ArtifactPath(const std::string& name)
{
    fs::path dir = fs::path(ONDAK_BINARY_DIR) / "gui-artifacts";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return (dir / name).string();
}

// Builds the environment of a child process from the test's own. A variable named in `set` is
// first dropped from the inherited entries and then added at the end, so {"HOME", "/tmp/x"}
// replaces the inherited HOME and does not leave two of them, where the child might take either.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set,
                                     const std::vector<std::string>& unset)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // The name is the part before the first '=', so a value that has a '=' of its own does not
        // disturb the comparison.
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

// Gives the null-terminated array that argv and envp must be. The pointers lead into `strings`, so
// that vector has to outlive the result and must not grow or change while the result is in use;
// callers keep both as locals until the spawn returns.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A copy of what one accessible object said when Read looked at it. It holds no reference, so it
// stays usable after the object is released or its window closes, but it does not follow later
// changes.
struct Control {
    std::string role, name, value, description;
    std::vector<std::string> labelledBy;
    bool focusable = false;
    bool checked = false;
    bool enabled = false;
    // Steps below the object the walk began at; Describe turns it into indentation.
    int depth = 0;
    // Stay 0 when the object gives no extents, so the size rule in Faults does not apply to it.
    int width = 0, height = 0;
};

// Takes over a string that libatspi allocated: copies it, frees it, and turns null (a failed call)
// into "". Passing a string the caller does not own would free it under its owner.
std::string Str(gchar* s)
{
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

// The state set comes as a new reference, so it is released here; an object that gives none counts
// as not having the state.
bool HasState(AtspiAccessible* a, AtspiStateType state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(a);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return has;
}

// Asks the object for its states, extents, names, value and labels over the bus and releases the
// interfaces it takes on the way. The reference to `a` stays the caller's. A call that fails
// leaves its field empty, false or 0, so an object that vanishes midway reads as a bare one and
// does not stop the test.
Control Read(AtspiAccessible* a, int depth)
{
    Control c;
    c.depth = depth;
    AtspiStateSet* states = atspi_accessible_get_state_set(a);
    c.focusable = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    c.checked = states && atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    c.enabled = states && atspi_state_set_contains(states, ATSPI_STATE_SENSITIVE);
    if (states)
        g_object_unref(states);
    if (AtspiComponent* box = atspi_accessible_get_component_iface(a)) {
        if (AtspiRect* r = atspi_component_get_extents(box, ATSPI_COORD_TYPE_WINDOW, nullptr)) {
            c.width = r->width;
            c.height = r->height;
            g_free(r);
        }
        g_object_unref(box);
    }
    c.role = Str(atspi_accessible_get_role_name(a, nullptr));
    c.name = Str(atspi_accessible_get_name(a, nullptr));
    c.description = Str(atspi_accessible_get_description(a, nullptr));
    const AtspiRole role = atspi_accessible_get_role(a, nullptr);
    // What counts as the value depends on the role: "on" or "off" for things that are checked, the
    // whole text for text fields, the number for sliders and spin buttons. Other roles leave it
    // empty, and Describe then prints no value.
    if (role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_RADIO_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON)
        c.value = c.checked ? "on" : "off";
    else if (role == ATSPI_ROLE_COMBO_BOX)
        c.value = c.name; // as GTK's combo boxes: the chosen item
    else if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) {
        if (AtspiText* t = atspi_accessible_get_text_iface(a)) {
            // From 0 to -1 is the whole text, whatever its length.
            c.value = Str(atspi_text_get_text(t, 0, -1, nullptr));
            g_object_unref(t);
        }
    } else if (role == ATSPI_ROLE_SLIDER || role == ATSPI_ROLE_SPIN_BUTTON) {
        if (AtspiValue* v = atspi_accessible_get_value_iface(a)) {
            // std::to_string writes a double with six decimals, so a slider at 50 reads
            // "50.000000" in the kept trees.
            c.value = std::to_string(atspi_value_get_current_value(v, nullptr));
            g_object_unref(v);
        }
    }
    // Collects the names of the objects that label this one. combo() finds a popup by them, and
    // Faults compares them with the object's own name.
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
        // Frees the array and its storage but not what the elements point to, which is why each
        // relation is released in the loop above.
        g_array_free(relations, TRUE);
    }
    return c;
}

// Depth first through what is showing; `visit` answers false to stop.
bool Walk(AtspiAccessible* a, int depth, const std::function<bool(AtspiAccessible*, int)>& visit, bool all = false)
{
    // Null, too deep or not showing means "skip this branch", not "stop", so the answer is true
    // and the walk goes on with the next sibling. With `all` the showing test is left out, which
    // is how items of a submenu that is not open are reached. The depth limit ends the walk even
    // if the tree leads back into itself.
    if (!a || depth > 60 || (!all && !HasState(a, ATSPI_STATE_SHOWING)))
        return true;
    if (!visit(a, depth))
        return false;
    const gint n = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr);
        // The answer is kept until the child is released, so a walk that stops early leaks none of
        // the children on its path.
        const bool go = Walk(child, depth + 1, visit, all);
        if (child)
            g_object_unref(child);
        if (!go)
            return false;
    }
    return true;
}

// The children of `a` (new references).
std::vector<AtspiAccessible*> Children(AtspiAccessible* a)
{
    // The caller releases what it gets, with Unref or one by one. Unlike Walk it looks one level
    // down and does not ask whether a child is showing.
    std::vector<AtspiAccessible*> out;
    const gint n = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < n; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr))
            out.push_back(child);
    return out;
}

// Appends in the order of the walk, parent before children, so together with `depth` the flat list
// still describes the tree. It does not clear `out`; a caller that looks again has to do so first.
void Collect(AtspiAccessible* a, std::vector<Control>* out, int depth)
{
    Walk(a, depth, [&](AtspiAccessible* o, int d) {
        out->push_back(Read(o, d));
        return true;
    });
}

// The first showing object below `root` that `match` takes (a new
// reference), or null.
AtspiAccessible* Find(AtspiAccessible* root, const std::function<bool(const Control&)>& match, bool all = false)
{
    // The object goes through Read before `match` sees it, which takes several calls over the bus,
    // so the walk stops at the first hit. With `all` objects that are not showing are candidates
    // too.
    AtspiAccessible* found = nullptr;
    Walk(
        root, 0,
        [&](AtspiAccessible* o, int d) {
            if (match(Read(o, d))) {
                // Walk releases a child once its visit is over, so the match needs a reference of
                // its own to outlive the walk.
                found = ATSPI_ACCESSIBLE(g_object_ref(o));
                return false;
            }
            return true;
        },
        all);
    return found;
}

// The host's application in the accessibility tree (a new reference), or null.
AtspiAccessible* FindApp()
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    // The loop ends as soon as `found` is set, and that one reference goes to the caller;
    // applications with another name are released at once.
    for (gint i = 0; i < apps && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && Str(atspi_accessible_get_name(app, nullptr)) == "ondak-print-dialog")
            found = app;
        else if (app)
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// The host's shown windows, front last as GTK lists them (new references).
std::vector<AtspiAccessible*> ShownWindows()
{
    std::vector<AtspiAccessible*> out;
    AtspiAccessible* app = FindApp();
    if (!app)
        return out;
    // libatspi keeps what it has read. Without dropping that, a window opened or closed since the
    // last look could be missed or still be listed, and the waits that call this again and again
    // would keep seeing the old state.
    atspi_accessible_clear_cache(app);
    const gint windows = atspi_accessible_get_child_count(app, nullptr);
    for (gint w = 0; w < windows; ++w) {
        AtspiAccessible* win = atspi_accessible_get_child_at_index(app, w, nullptr);
        if (win && HasState(win, ATSPI_STATE_SHOWING))
            out.push_back(win);
        else if (win)
            g_object_unref(win);
    }
    g_object_unref(app);
    return out;
}

// Releases the references in the list and empties it, so a second call on the same list does
// nothing.
void Unref(std::vector<AtspiAccessible*>& list)
{
    for (AtspiAccessible* a : list)
        g_object_unref(a);
    list.clear();
}

// The shown window named `name` (a new reference), or null.
AtspiAccessible* FindWindow(const std::string& name)
{
    // The list holds references to the windows, so the one that is returned gets another before
    // the list is released. Of several windows with the same name the first is taken.
    std::vector<AtspiAccessible*> windows = ShownWindows();
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* w : windows)
        if (!found && Str(atspi_accessible_get_name(w, nullptr)) == name)
            found = ATSPI_ACCESSIBLE(g_object_ref(w));
    Unref(windows);
    return found;
}

// Both role and name must match exactly, with upper and lower case and the kind of ellipsis as
// they are.
bool Has(const std::vector<Control>& tree, const std::string& role, const std::string& name)
{
    for (const Control& c : tree)
        if (c.role == role && c.name == name)
            return true;
    return false;
}

// One line per control, indented two spaces per level, so depth 2 begins after four spaces. Value,
// description and labels are left out when empty. This is the text kept as artifact and shown when
// a menu item is not found.
std::string Describe(const std::vector<Control>& tree)
{
    std::ostringstream dump;
    for (const Control& c : tree) {
        dump << std::string(size_t(c.depth) * 2, ' ') << c.role << " \"" << c.name << "\"";
        if (!c.value.empty())
            dump << " value=\"" << c.value << "\"";
        if (!c.description.empty())
            dump << " description=\"" << c.description << "\"";
        for (const std::string& l : c.labelledBy)
            dump << " labelled-by=\"" << l << "\"";
        dump << "\n";
    }
    return dump.str();
}

// Roles, by the names AT-SPI gives them, that a person operates; Faults wants a name on each of
// these. The strings are compared whole, so a role missing here is not asked for a name by that
// rule.
const std::vector<std::string> kControlRoles = {
    "push button",   "push button menu", "check box", "radio button",   "combo box",
    "text",          "spin button",      "slider",    "table",          "password text",
    "toggle button", "page tab",         "menu item", "check menu item"};

// A name made for the code, not for a person: a layout name ("panelArea",
// "jobTypePicture", "pane.Ondak Features") or a view kind.
bool IsInternalName(const std::string& name)
{
    // Compared whole and with case, so the pane title "Summary" passes while the layout name
    // "summary" does not.
    static const std::vector<std::string> kWords = {"container", "shell",   "panelArea", "chooser", "previous",
                                                    "next",      "summary", "picture",   "holder",  "view"};
    if (std::find(kWords.begin(), kWords.end(), name) != kWords.end() || name.rfind("pane.", 0) == 0)
        return true;
    // lowerCamel in one word.
    if (name.empty() || !std::islower(static_cast<unsigned char>(name[0])) || name.find(' ') != std::string::npos)
        return false;
    // Reached with one word that begins in lower case, so a capital further on decides:
    // "panelArea" is internal, "duplex" is not, and "Paper/Output" has already left above because
    // of its first letter.
    return std::any_of(name.begin(), name.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

// What a screen reader user would miss in one window's tree.
std::vector<std::string> Faults(AtspiAccessible* window, const std::vector<Control>& tree)
{
    // Judges the window by its own role and then the controls one by one. The rules are
    // independent, so one control can give several faults; a combo box with no name, for example,
    // gives one as a control and one as a combo box. An empty result means that none of the rules
    // was broken.
    std::vector<std::string> faults;
    const AtspiRole role = atspi_accessible_get_role(window, nullptr);
    if (role != ATSPI_ROLE_DIALOG && role != ATSPI_ROLE_ALERT && role != ATSPI_ROLE_FILE_CHOOSER &&
        role != ATSPI_ROLE_COLOR_CHOOSER && role != ATSPI_ROLE_FONT_CHOOSER)
        faults.push_back("the window's role is " + Str(atspi_accessible_get_role_name(window, nullptr)));
    for (const Control& c : tree) {
        const std::string what = c.role + " \"" + c.name + "\"";
        const bool control = std::find(kControlRoles.begin(), kControlRoles.end(), c.role) != kControlRoles.end();
        if (control && c.name.empty())
            faults.push_back(c.role + " without a name" +
                             (c.labelledBy.empty() ? std::string() : " (labelled by \"" + c.labelledBy[0] + "\")"));
        // Applies to whatever role has the name, since a container with a layout name is read out
        // just as a button is.
        if (IsInternalName(c.name))
            faults.push_back(what + ": an internal name is read out");
        if (c.name == "?" || c.name == "...")
            faults.push_back(what + ": a name that says nothing");
        if ((c.role == "image" || c.role == "icon") && c.name.empty() && c.description.empty())
            faults.push_back(c.role + " neither named nor described");
        if (c.role == "image" && c.description.empty())
            faults.push_back(what + ": a picture that does not say what it shows");
        // Decoration is an icon beside what it illustrates; a picture this
        // large is what the window shows.
        if (c.role == "redundant object" && c.width >= 200 && c.height >= 200)
            faults.push_back(what + " of " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             ": a picture that shows something hidden as decoration");
        // A redundant object is one a screen reader skips, so a name on it would not be heard.
        if (c.role == "redundant object" && !c.name.empty())
            faults.push_back(what + ": a picture that says something hidden as decoration");
        if (c.role == "drawing area" && c.focusable)
            faults.push_back("a control as a drawing area: " + c.name);
        if (c.role == "page tab list" && c.name.size() > 40)
            faults.push_back(what + ": a tab list named by a text beside it");
        if (c.role == "frame")
            faults.push_back(what + ": a frame inside a window");
        if (c.role == "combo box") {
            if (c.name.empty())
                faults.push_back("a combo box without its value");
            // A popup has to say what is chosen. If its name equals its label, a listener hears
            // "Panel:" twice and does not learn which panel is shown.
            for (const std::string& l : c.labelledBy)
                if (!l.empty() && l == c.name)
                    faults.push_back(what + ": named by its label, not by its value");
        }
        // A plain button is normally named by its own text. One that has a label with another text
        // looks like a popup exposed as a button, for example "Plain" labelled by "Paper:".
        if (c.role == "push button" && !c.labelledBy.empty() && c.labelledBy[0] != c.name)
            faults.push_back(what + " labelled by \"" + c.labelledBy[0] + "\": a push button where a popup is");
    }
    return faults;
}

// A process the test started, ended by its id when the test ends.
struct Process {
    GPid pid = 0;
    ~Process() { stop(); }
    // Asks the process to end and waits until it has, so nothing outlives the test that started
    // it. The wait is repeated when a signal interrupts it. Setting `pid` to 0 lets the destructor
    // call this again without effect.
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
    bool running() const
    {
        int status = 0;
        // WNOHANG makes this a look and not a wait: 0 means the child is still there. It works
        // because both processes are spawned with G_SPAWN_DO_NOT_REAP_CHILD, which leaves
        // collecting their exit status to this struct.
        return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
    }
};

// One line of the presenter's dump (ONDAK_GTK_DUMP): a view shown in a
// window, by kind and accessible name.
struct DumpedView {
    std::string window, kind, name;
};

// Reads the dump line by line. A line beginning with "window " sets the title for the indented
// view lines that follow, and lines that are neither are skipped. A dump that cannot be opened
// gives an empty list.
std::vector<DumpedView> ReadDump(const std::string& path)
{
    std::vector<DumpedView> out;
    std::ifstream in(path);
    std::string line, window;
    while (std::getline(in, line)) {
        if (line.rfind("window ", 0) == 0) {
            const size_t t = line.find(" title=\"");
            // The title begins after the eight characters of ` title="` and ends at the next
            // quote, so ` title="Print"` gives Print.
            window = t == std::string::npos ? "" : line.substr(t + 8, line.find('"', t + 8) - (t + 8));
            continue;
        }
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || first == 0)
            continue;
        // In `  button "OK" visible=1` the kind starts at 2 and ends at the space at 8, which
        // gives "button"; the name starts after the quote at 9 and ends at the quote at 12.
        const size_t space = line.find(' ', first);
        const size_t q1 = line.find('"', space);
        size_t q2 = q1 + 1;
        std::string name;
        while (q2 < line.size() && line[q2] != '"') {
            // A backslash makes the next character part of the name, so an escaped quote does not
            // end it.
            if (line[q2] == '\\' && q2 + 1 < line.size())
                ++q2;
            name += line[q2++];
        }
        // Searched from the end of the name on, so a name that happens to contain this text does
        // not make a hidden view count as shown.
        if (line.find(" visible=1", q2) == std::string::npos)
            continue;
        out.push_back({window, line.substr(first, space - first), name});
    }
    return out;
}

// The role each kind of view must have for a screen reader.
std::string ExpectedRole(const std::string& kind)
{
    // Kinds not listed give "", which check() takes as "no particular role to look for" and skips.
    static const std::map<std::string, std::string> kRoles = {
        {"button", "push button"}, {"checkbox", "check box"},          {"radio", "radio button"},
        {"popup", "combo box"},    {"menubutton", "push button menu"}, {"slider", "slider"},
        {"list", "table"},         {"arrows", "spin button"},          {"textview", "text"},
    };
    auto it = kRoles.find(kind);
    return it == kRoles.end() ? std::string() : it->second;
}

// The session: a private bus with at-spi2-core behind it, libatspi on it,
// and the host in its window.
class GtkAtSpi : public ::testing::Test {
protected:
    // One bus, and libatspi on it, for every test of the process: libatspi
    // connects once.
    static void SetUpTestSuite()
    {
        // This function cannot skip or fail a single test with a clear message, so it returns
        // quietly and leaves the suite null or not ready. SetUp then repeats these conditions and
        // says which one applies.
        if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
            return;
        for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
            if (!fs::exists(tool))
                return;
        TheSuite() = new Suite;
        Suite& s = *TheSuite();
        if (!s.home.ok())
            return;
        fs::create_directories(s.home.file("services"));
        // The bus starts a service on demand from this folder. With this one file in it, the
        // accessibility bus is what can be started there, and not the other services of the
        // machine.
        fs::copy_file("/usr/share/dbus-1/services/org.a11y.Bus.service", s.home.file("services/org.a11y.Bus.service"));
        {
            // The stream lives in a block of its own so that the file is closed, and with that
            // fully written, before the daemon reads it.
            std::ofstream config(s.home.file("session.conf"));
            config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:dir="
                   << s.home.path() << "</listen><servicedir>" << s.home.file("services")
                   << "</servicedir><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                      "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        }
        // --nofork keeps the daemon under the id that was spawned, so stop() reaches it.
        // --print-address=1 makes it write its address to standard output, which is read through
        // the pipe below.
        std::vector<std::string> args = {"/usr/bin/dbus-daemon", "--config-file=" + s.home.file("session.conf"),
                                         "--nofork", "--print-address=1"};
        std::vector<std::string> env =
            Environment({{"HOME", s.home.path()}, {"XDG_RUNTIME_DIR", s.home.path()}}, {"DBUS_SESSION_BUS_ADDRESS"});
        auto argv = Pointers(args);
        auto envp = Pointers(env);
        gint out = -1;
        if (!g_spawn_async_with_pipes(nullptr, argv.data(), envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                      &s.bus.pid, nullptr, &out, nullptr, nullptr))
            return;
        std::string address;
        char ch = 0;
        // Blocks until the daemon has written its address line, so no separate wait for its start
        // is needed. If it ends first, the read returns 0, the address stays empty and the suite
        // stays not ready.
        while (read(out, &ch, 1) == 1 && ch != '\n')
            address += ch;
        close(out);
        if (address.empty())
            return;
        // Must come before atspi_init, which finds the accessibility bus through the session bus
        // named here. The host gets the same address, because startHost builds its environment
        // from this process's and leaves this variable alone.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        if (atspi_init() != 0)
            return;
        // Every change in the tree wakes the waits below.
        s.listener =
            atspi_event_listener_new([](AtspiEvent* e, void*) { g_boxed_free(ATSPI_TYPE_EVENT, e); }, nullptr, nullptr);
        // The callback has nothing to do but free the event. What matters is that an event
        // arriving makes g_main_context_iteration return, so that waitFor looks again.
        for (const char* type : {"object:", "window:", "focus:"})
            atspi_event_listener_register(s.listener, type, nullptr);
        // Set last, so it stands for the whole chain: bus running, address known, libatspi
        // connected and listener registered.
        s.ready = true;
    }
    static void TearDownTestSuite()
    {
        // The listener is taken off while the bus still runs, since taking it off talks to the
        // bus. Deleting the suite stops the bus once more, which does nothing as its id is already
        // 0.
        if (!TheSuite())
            return;
        if (TheSuite()->listener) {
            for (const char* type : {"object:", "window:", "focus:"})
                atspi_event_listener_deregister(TheSuite()->listener, type, nullptr);
            g_object_unref(TheSuite()->listener);
        }
        TheSuite()->bus.stop();
        delete TheSuite();
        TheSuite() = nullptr;
    }
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
            ASSERT_TRUE(fs::exists(tool)) << tool << " is missing (scripts/setup installs it)";
        ASSERT_TRUE(TheSuite() && TheSuite()->ready) << "the private session bus with at-spi2-core did not start";
        ASSERT_TRUE(home.ok());
    }
    void TearDown() override { host.stop(); }

    void startHost(const std::string& ppd, const std::vector<std::string>& more = {})
    {
        // Starts the host on one of the example PPDs, with this test's own folder for what it
        // writes. The device address is the local machine's. `more` goes at the end of the command
        // line.
        std::vector<std::string> args = {ONDAK_HOST_BINARY, "--gui",
                                         "--ppd",           std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/" + ppd,
                                         "--device-uri",    "lpd://127.0.0.1/print",
                                         "--ticket-out",    home.file("tickets.plist")};
        args.insert(args.end(), more.begin(), more.end());
        // Settings, config and data are kept apart from the user's. NO_AT_BRIDGE is removed
        // because it would turn GTK's accessibility off, and the language variables because they
        // win over LANG: the tests look controls up by their English names.
        std::vector<std::string> env =
            Environment({{"HOME", home.path()},
                         {"XDG_CONFIG_HOME", home.file("config")},
                         {"XDG_DATA_HOME", home.file("data")},
                         {"XDG_RUNTIME_DIR", home.path()},
                         {"GSETTINGS_BACKEND", "memory"},
                         {"ONDAK_GTK_DUMP", home.file("screen.txt")},
                         {"LANG", "C.UTF-8"}},
                        {"NO_AT_BRIDGE", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "GTK_MODULES"});
        auto argv = Pointers(args);
        auto envp = Pointers(env);
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &host.pid, &error))
            << (error ? error->message : "");
    }

    // Runs the bus until `done` holds, looking again after every event the
    // host sends; a guard fails a wait that never ends instead of hanging.
    bool waitFor(const std::function<bool()>& done, const std::string& what)
    {
        // The loop blocks in the main context and has no sleep: an event from the host or the 30
        // second timer wakes it. The condition is tested first, so one that already holds returns
        // at once, and it is tested once more after the timer has fired before the wait is given
        // up.
        bool expired = false;
        const guint guard = g_timeout_add_seconds(
            30,
            [](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &expired);
        bool ok = false;
        while (!(ok = done())) {
            if (expired || !host.running())
                break;
            g_main_context_iteration(nullptr, TRUE);
        }
        // A timer that has fired removed itself with G_SOURCE_REMOVE, so it is removed here just
        // when it has not; otherwise it would later write to `expired` after this function has
        // returned.
        if (!expired)
            g_source_remove(guard);
        if (!ok)
            ADD_FAILURE() << (host.running() ? "never happened: " : "the host ended while waiting for: ") << what;
        return ok;
    }

    // The window named `name`, once it is in the tree with controls in it.
    AtspiAccessible* waitForWindow(const std::string& name)
    {
        // Each look releases the window of the look before, so one reference at most is held, and
        // the last goes to the caller. A push button is awaited too, because a window can appear
        // in the tree before its contents. After a timeout the result may be null, so callers
        // assert on it.
        AtspiAccessible* window = nullptr;
        waitFor(
            [&] {
                if (window)
                    g_object_unref(window);
                window = FindWindow(name);
                AtspiAccessible* button =
                    window ? Find(window, [](const Control& c) { return c.role == "push button"; }) : nullptr;
                if (button)
                    g_object_unref(button);
                return button != nullptr;
            },
            "the window \"" + name + "\"");
        return window;
    }

    // The front window: the last shown one that is no Print window while
    // a dialog is up.
    AtspiAccessible* front()
    {
        std::vector<AtspiAccessible*> windows = ShownWindows();
        AtspiAccessible* found = nullptr;
        for (AtspiAccessible* w : windows)
            if (HasState(w, ATSPI_STATE_ACTIVE))
                found = w;
        if (!found && !windows.empty())
            found = windows.back();
        if (found)
            g_object_ref(found);
        Unref(windows);
        return found;
    }

    static bool act(AtspiAccessible* a)
    {
        // Does action 0, the first one the object offers. Null is allowed and gives false, so
        // callers can hand over the result of a search without testing it first.
        AtspiAction* action = a ? atspi_accessible_get_action_iface(a) : nullptr;
        if (!action)
            return false;
        GError* error = nullptr;
        const bool ok = atspi_action_do_action(action, 0, &error);
        if (error)
            g_error_free(error);
        g_object_unref(action);
        return ok;
    }

    // Clicks the button (or picture button) named `name` in `window`.
    bool click(AtspiAccessible* window, const std::string& name)
    {
        // The cached tree is dropped so that a button added or renamed by the step before is
        // found. A missing button is recorded as a failure and also gives false, so the caller can
        // leave its steps and still close what is open.
        atspi_accessible_clear_cache(window);
        AtspiAccessible* b = Find(window, [&](const Control& c) {
            return (c.role == "push button" || c.role == "push button menu" || c.role == "toggle button" ||
                    c.role == "check box" || c.role == "radio button") &&
                   c.name == name;
        });
        EXPECT_NE(b, nullptr) << "no button \"" << name << "\"";
        const bool ok = act(b);
        if (b)
            g_object_unref(b);
        return ok;
    }

    // Chooses the tab `name` of the tab list that has it, through the
    // list's selection, as a screen reader does; waits until it shows.
    bool selectTab(AtspiAccessible* window, const std::string& name)
    {
        atspi_accessible_clear_cache(window);
        AtspiAccessible* list = Find(window, [&](const Control& c) { return c.role == "page tab list"; });
        EXPECT_NE(list, nullptr) << "no tab list";
        if (!list)
            return false;
        bool ok = false;
        // The selection interface takes the index of a child, so the children are listed in order
        // and the position of the matching name is passed on. Without that interface the loop does
        // not run and the tab counts as not found.
        std::vector<AtspiAccessible*> tabs = Children(list);
        AtspiSelection* selection = atspi_accessible_get_selection_iface(list);
        for (size_t i = 0; i < tabs.size() && selection; ++i)
            if (Str(atspi_accessible_get_name(tabs[i], nullptr)) == name)
                ok = atspi_selection_select_child(selection, gint(i), nullptr);
        EXPECT_TRUE(ok) << "no tab \"" << name << "\"";
        if (ok)
            ok = waitFor(
                [&] {
                    // The selection takes effect in the other process, so success of the call is
                    // not enough; the tab's SELECTED state is read afresh until it is set.
                    atspi_accessible_clear_cache(list);
                    for (AtspiAccessible* t : tabs)
                        if (Str(atspi_accessible_get_name(t, nullptr)) == name)
                            return HasState(t, ATSPI_STATE_SELECTED);
                    return false;
                },
                "the tab \"" + name + "\"");
        if (selection)
            g_object_unref(selection);
        Unref(tabs);
        g_object_unref(list);
        return ok;
    }

    // The combo box in `window` named `which` (its value) or labelled by it.
    AtspiAccessible* combo(AtspiAccessible* window, const std::string& which)
    {
        // A popup's name changes with each choice while its label stays, so "Panel:" finds the
        // same popup before and after a choice, whereas "Paper/Output" finds it just while that
        // panel is shown.
        atspi_accessible_clear_cache(window);
        return Find(window, [&](const Control& c) {
            return (c.role == "combo box" || c.role == "push button menu") &&
                   (c.name == which ||
                    std::find(c.labelledBy.begin(), c.labelledBy.end(), which) != c.labelledBy.end());
        });
    }

    // Opens the combo box's menu through its action; the menu items, as the
    // menu shows them (checked: the item the combo box marks).
    std::vector<Control> openMenu(AtspiAccessible* box)
    {
        // Returns copies, so they can still be used after the menu has closed. The menu is left
        // open: the caller has to choose something from it, usually through chooseOpen, before it
        // goes on with the window.
        std::vector<Control> items;
        if (!act(box)) {
            ADD_FAILURE() << "the combo box does not open";
            return items;
        }
        waitFor(
            [&] {
                // Emptied at each look, or items seen in an earlier look would be listed twice.
                items.clear();
                atspi_accessible_clear_cache(box);
                for (AtspiAccessible* menu : Children(box)) {
                    if (atspi_accessible_get_role(menu, nullptr) == ATSPI_ROLE_MENU &&
                        HasState(menu, ATSPI_STATE_SHOWING))
                        for (AtspiAccessible* item : Children(menu)) {
                            // The depth given here just sets the indentation when the items are
                            // printed.
                            items.push_back(Read(item, 2));
                            g_object_unref(item);
                        }
                    g_object_unref(menu);
                }
                return !items.empty();
            },
            "the menu of a combo box");
        return items;
    }

    // Chooses `item` in the open menu of `box`.
    bool chooseOpen(AtspiAccessible* box, const std::string& path)
    {
        atspi_accessible_clear_cache(box);
        // "Size > Custom": the item of a submenu.
        const size_t step = path.find(" > ");
        // For "Size > Custom" the separator is at 4, so the submenu is "Size" and the item starts
        // at 4 + 3 = 7, "Custom". A path without the separator is the item itself.
        const std::string item = step == std::string::npos ? path : path.substr(step + 3);
        // Starts as a second reference to the box, so that the single release below is right
        // whether the search runs in the box or in a submenu.
        AtspiAccessible* in = ATSPI_ACCESSIBLE(g_object_ref(box));
        if (step != std::string::npos) {
            const std::string submenu = path.substr(0, step);
            AtspiAccessible* sub = Find(
                box, [&](const Control& c) { return c.role == "menu" && c.name == submenu; }, true);
            if (sub) {
                g_object_unref(in);
                in = sub;
            }
        }
        AtspiAccessible* entry = Find(
            in,
            [&](const Control& c) { return (c.role == "menu item" || c.role == "check menu item") && c.name == item; },
            true);
        g_object_unref(in);
        if (!entry) {
            std::vector<Control> all;
            Walk(
                box, 0,
                [&](AtspiAccessible* o, int d) {
                    all.push_back(Read(o, d));
                    return true;
                },
                true);
            // The message carries everything under the box, showing or not, so that a renamed item
            // can be recognised from the log. `entry` is null then and act() answers false.
            ADD_FAILURE() << "no menu item \"" << item << "\" in\n" << Describe(all);
        }
        const bool ok = act(entry);
        if (entry)
            g_object_unref(entry);
        return ok;
    }

    // Chooses `item` of the combo box `which` in `window`; with `opens`
    // the choice opens a dialog, else it waits until the combo shows it.
    bool choose(AtspiAccessible* window, const std::string& which, const std::string& item, bool opens = false)
    {
        // Looks the box up, opens it and picks the item. When no box matches, the failure lists
        // those that are there, by value and first label.
        AtspiAccessible* box = combo(window, which);
        if (!box) {
            std::vector<Control> tree;
            Collect(window, &tree, 0);
            std::string combos;
            for (const Control& c : tree)
                if (c.role == "combo box" || c.role == "push button menu")
                    combos += "\n  " + c.name + (c.labelledBy.empty() ? "" : " (" + c.labelledBy[0] + ")");
            ADD_FAILURE() << "no combo box \"" << which << "\"; there are:" << combos;
            return false;
        }
        openMenu(box);
        bool ok = chooseOpen(box, item);
        // The name must equal the whole of `item`, and the menu must be gone from under the box,
        // or the next step could still meet the old one. A submenu path such as "Size > Custom" is
        // therefore given with `opens`, where the caller waits for the dialog instead.
        if (ok && !opens)
            ok = waitFor(
                [&] {
                    atspi_accessible_clear_cache(box);
                    return Str(atspi_accessible_get_name(box, nullptr)) == item &&
                           atspi_accessible_get_child_count(box, nullptr) == 0;
                },
                "\"" + which + "\" showing \"" + item + "\"");
        g_object_unref(box);
        return ok;
    }

    // Reads `window` whole, checks it, keeps its tree, and checks every
    // combo box's menu: the item it marks is the combo box's name.
    void check(AtspiAccessible* window, const std::string& what, bool menus)
    {
        atspi_accessible_clear_cache(window);
        std::vector<Control> tree;
        Collect(window, &tree, 0);
        // Characters that trouble a file name become dashes, so "Ondak Features/Advanced" is kept
        // as atspi-Ondak-Features-Advanced.txt. The slash matters most: it would name a folder
        // that does not exist.
        std::string file = "atspi-" + what + ".txt";
        for (char& c : file)
            if (c == ' ' || c == '/' || c == '&')
                c = '-';
        std::ofstream(ArtifactPath(file)) << Describe(tree);
        // Gathered in the fixture and not reported at once, so one run goes through all its
        // windows and the test shows the whole list at its end.
        for (const std::string& f : Faults(window, tree))
            faults.push_back(what + ": " + f);
        // Every view the presenter shows is there with its role and name.
        const std::string title = Str(atspi_accessible_get_name(window, nullptr));
        // Compares two accounts of the same window: what the presenter says it shows and what came
        // over the bus. This finds a view missing from the tree altogether, which Faults cannot
        // see as it judges what is there. A text view may also appear as a password field.
        for (const DumpedView& v : ReadDump(home.file("screen.txt"))) {
            const std::string role = ExpectedRole(v.kind);
            if (v.window != title || role.empty())
                continue;
            if (!Has(tree, role, v.name) && !(v.kind == "textview" && Has(tree, "password text", v.name)))
                faults.push_back(what + ": the " + v.kind + " \"" + v.name + "\" is no " + role +
                                 " of that name for a screen reader");
        }
        // Counts the windows read, so that a test can tell "no faults" from "nothing was looked
        // at".
        ++checked;
        if (!menus)
            return;
        // The names are taken before the first menu opens, and each box is looked up anew by its
        // name, as no reference was kept from the reading. Disabled boxes are left out because
        // their menus do not open.
        std::vector<std::string> names;
        for (const Control& c : tree)
            if (c.role == "combo box" && c.enabled)
                names.push_back(c.name);
        for (const std::string& name : names) {
            AtspiAccessible* box = combo(window, name);
            if (!box)
                continue;
            std::vector<Control> items = openMenu(box);
            if (getenv("ONDAK_ATSPI_DEBUG"))
                std::fprintf(stderr, "menu of %s:\n%s", name.c_str(), Describe(items).c_str());
            std::string marked;
            for (const Control& i : items) {
                if (i.role == "separator")
                    continue;
                if (i.name.empty())
                    faults.push_back(what + ": a menu item of \"" + name + "\" without a name");
                // A checked item counts when it is also the name of the box. If the box says
                // "Letter" while its menu checks "A4", `marked` stays empty and a fault is
                // recorded.
                if (i.checked && i.name == name)
                    marked = i.name;
            }
            if (marked.empty())
                faults.push_back(what + ": the combo box \"" + name + "\" is not named by the item its menu marks");
            // Chosen again, as a person leaves a popup as it was.
            for (const Control& i : items)
                if (i.checked && (i.name == name || marked.empty())) {
                    chooseOpen(box, i.name);
                    break;
                }
            // The menu counts as closed when the box has no children left. Going on earlier could
            // make the next box's click land while this menu still holds the input.
            waitFor(
                [&] {
                    atspi_accessible_clear_cache(box);
                    return atspi_accessible_get_child_count(box, nullptr) == 0;
                },
                "the menu of \"" + name + "\" to close");
            g_object_unref(box);
        }
    }

    // What the tests of the process share. `bus` is declared after `home` and so is destroyed
    // before it: the daemon ends while the folder with its socket and configuration still has its
    // owner.
    struct Suite {
        testsupport::TempFolder home{"ondak-atspi-bus"};
        Process bus;
        AtspiEventListener* listener = nullptr;
        bool ready = false;
    };
    // One per process, kept for every test.
    static Suite*& TheSuite()
    {
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
        static Suite* s = nullptr;
        return s;
    }
    testsupport::TempFolder home{"ondak-atspi"};
    // Declared after `home`, so the host is stopped before the folder it writes to is given up,
    // even if TearDown did not run.
    Process host;
    std::vector<std::string> faults;
    // Windows that check() has read in this test; gtest makes a new fixture for each test, so it
    // starts at 0.
    int checked = 0;
};

// Puts each line on a row of its own with an indent, ready to follow the count in a failure
// message.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "\n  " + l;
    return s;
}

// Reads the window once and reports faults directly, with no menus opened, so it says whether the
// basics hold before the long tests below go through the panes and dialogs.
TEST_F(GtkAtSpi, ThePrintWindowAsAScreenReaderReadsIt)
{
    startHost("ondak-c4050-mfp.ppd");
    AtspiAccessible* window = waitForWindow("Print");
    ASSERT_NE(window, nullptr);
    std::vector<Control> tree;
    ASSERT_TRUE(waitFor(
        [&] {
            // waitForWindow is content with one push button, but the pane may come later. The tree
            // is therefore read again until a button of the window (Print) and one of the pane
            // (Next Panel) are both in it, and the last reading is the one checked.
            tree.clear();
            atspi_accessible_clear_cache(window);
            Collect(window, &tree, 0);
            return Has(tree, "push button", "Print") && Has(tree, "push button", "Next Panel");
        },
        "the Print window with its pane"));
    EXPECT_EQ(atspi_accessible_get_role(window, nullptr), ATSPI_ROLE_DIALOG);
    std::ofstream(ArtifactPath("atspi-print-window.txt")) << Describe(tree);

    for (const std::string& f : Faults(window, tree))
        ADD_FAILURE() << f;
    int combos = 0;
    for (const Control& c : tree)
        combos += c.role == "combo box";
    EXPECT_GE(combos, 2); // the pane chooser and the panel chooser at least
    for (const char* button : {"Help", "Cancel", "Print", "Previous Panel", "Next Panel"})
        EXPECT_TRUE(Has(tree, "push button", button)) << button;
    // The panel chooser reads as its label and the panel it shows.
    bool chooser = false;
    // Name and label have to be on the same combo box: the name says which panel is shown and the
    // label says what the choice is about.
    for (const Control& c : tree) {
        if (c.role == "combo box" && c.name == "Paper/Output" &&
            std::find(c.labelledBy.begin(), c.labelledBy.end(), "Panel:") != c.labelledBy.end())
            chooser = true;
    }
    EXPECT_TRUE(chooser) << "no combo box \"Paper/Output\" labelled by \"Panel:\"";
    g_object_unref(window);
}

// Every pane the pane chooser offers (the plug-ins' with every panel, the
// dialog's own, Summary), chosen through the chooser's menu as a screen
// reader user does, read whole, with every combo box's menu opened.
TEST_F(GtkAtSpi, EveryPaneAndPanelAsAScreenReaderReadsIt)
{
    // The finisher PPD and a six page document are used, and the list below expects a Preview pane
    // among those offered.
    startHost(
        "ondak-c4050-mfp-finisher.ppd",
        {"--print", std::string(ONDAK_SOURCE_DIR) + "/tests/host/data/six_pages.pdf", "--support-folder", home.path()});
    AtspiAccessible* print = waitForWindow("Print");
    ASSERT_NE(print, nullptr);
    AtspiAccessible* chooser = combo(print, "Ondak Features");
    ASSERT_NE(chooser, nullptr);
    std::vector<std::string> panes;
    for (const Control& item : openMenu(chooser))
        panes.push_back(item.name);
    // Choosing the pane that is already shown closes the menu that openMenu left open and changes
    // nothing.
    chooseOpen(chooser, "Ondak Features");
    g_object_unref(chooser);
    for (const char* pane : {"Ondak Features", "Accounting", "Copies & Pages", "Layout", "Paper", "Preview", "Summary"})
        EXPECT_NE(std::find(panes.begin(), panes.end(), pane), panes.end()) << pane;

    // The pane chooser is looked up by its value, which is the pane now shown, so this has to
    // follow each choice; with an old name the next choose() would find no combo box.
    std::string shown = "Ondak Features";
    for (const std::string& pane : panes) {
        SCOPED_TRACE(pane);
        ASSERT_TRUE(choose(print, shown, pane));
        shown = pane;
        AtspiAccessible* panels = combo(print, "Panel:");
        // A pane without a panel chooser is read once as a whole; the others are read once per
        // panel.
        if (!panels) {
            check(print, pane, true);
            continue;
        }
        std::vector<std::string> titles;
        for (const Control& item : openMenu(panels))
            titles.push_back(item.name);
        // Closes the menu again by choosing the panel the box names, so the loop below starts from
        // an unchanged pane.
        chooseOpen(panels, Str(atspi_accessible_get_name(panels, nullptr)));
        g_object_unref(panels);
        EXPECT_GE(titles.size(), 4u);
        for (const std::string& panel : titles) {
            // Asserts, since after a failed choice check() would file the wrong panel under this
            // title.
            ASSERT_TRUE(choose(print, "Panel:", panel));
            check(print, pane + "/" + panel, true);
        }
    }
    g_object_unref(print);
    EXPECT_GE(checked, 10);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
}

// The dialogs the panes open, each reached as a screen reader user does:
// the pane and panel chosen through their combo boxes, then buttons clicked
// and menu items chosen through their actions; every dialog on the way is
// read whole, with its combo boxes' menus, and closed again with its
// Cancel (or Close) button.
struct Step {
    // Click and Choose are expected to open a window, and the test waits for it. Tab stays in the
    // same window, and `item` is used by Choose alone.
    enum Kind { Click, Choose, Tab } kind;
    std::string control, item;
};

// Where to go in the Print window and what to do from there. The first step acts on the Print
// window and later ones on the dialog opened last. An empty `panel` leaves the panel as it is.
struct DialogCase {
    std::string pane, panel;
    std::vector<Step> opens; ///< each step opens the next dialog
};

TEST_F(GtkAtSpi, EveryDialogAsAScreenReaderReadsIt)
{
    startHost("ondak-c4050-mfp.ppd", {"--support-folder", home.path()});
    AtspiAccessible* print = waitForWindow("Print");
    ASSERT_NE(print, nullptr);
    // The texts must equal the accessible names to the character: some end in the single character
    // "…" and others in three dots.
    const std::vector<DialogCase> cases = {
        {"Ondak Features", "Advanced", {{Step::Click, "About…", ""}}},
        {"Ondak Features", "Advanced", {{Step::Click, "Ondak on the Web…", ""}}},
        {"Ondak Features", "Booklet/Watermark", {{Step::Click, "Booklet Options…", ""}}},
        {"Ondak Features", "Booklet/Watermark", {{Step::Choose, "Watermark:", "New…"}, {Step::Click, "Fonts…", ""}}},
        {"Ondak Features", "Special Pages", {{Step::Click, "Covers...", ""}}},
        {"Ondak Features", "Special Pages", {{Step::Click, "Inserts...", ""}}},
        {"Ondak Features", "Special Pages", {{Step::Click, "Exceptions...", ""}}},
        {"Ondak Features",
         "Paper/Output",
         {{Step::Choose, "Job Type:", "LAN Fax"}, {Step::Click, "Add Recipient…", ""}}},
        {"Ondak Features",
         "Paper/Output",
         {{Step::Choose, "Job Type:", "LAN Fax"}, {Step::Click, "Add From Address Book…", ""}}},
        {"Ondak Features", "Paper/Output", {{Step::Choose, "Job Type:", "Secure Print"}}},
        {"Ondak Features",
         "Special Pages",
         {{Step::Click, "Inserts...", ""}, {Step::Choose, "Paper:", "Size > Custom"}}},
        {"Ondak Features",
         "Special Pages",
         {{Step::Click, "Exceptions...", ""}, {Step::Choose, "Paper:", "Type > Tab Stock"}}},
        {"Ondak Features",
         "Paper/Output",
         {{Step::Choose, "Job Type:", "LAN Fax"},
          {Step::Tab, "Cover Sheet", ""},
          {Step::Choose, "Do Not Print a Cover Sheet", "Print a Cover Sheet…"},
          {Step::Choose, "Cover Sheet Image:", "New…"}}},
    };
    std::string pane = "Ondak Features";
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.panel + " " + c.opens.back().control + c.opens.back().item);
        if (c.pane != pane) {
            ASSERT_TRUE(choose(print, pane, c.pane));
            pane = c.pane;
        }
        if (!c.panel.empty()) {
            AtspiAccessible* panels = combo(print, "Panel:");
            ASSERT_NE(panels, nullptr);
            const std::string shown = Str(atspi_accessible_get_name(panels, nullptr));
            g_object_unref(panels);
            // Skipped when the panel is already shown, as it often is, since neighbouring cases
            // share one.
            if (shown != c.panel) {
                ASSERT_TRUE(choose(print, "Panel:", c.panel));
            }
        }
        // The windows open in this case, front one last. The Print window at the bottom has a
        // reference of its own, so the stack can be released as a whole and `print` is still held
        // for the next case.
        std::vector<AtspiAccessible*> stack = {ATSPI_ACCESSIBLE(g_object_ref(print))};
        for (const Step& step : c.opens) {
            std::vector<AtspiAccessible*> before = ShownWindows();
            // Taken anew before each step, so a second dialog is recognised by there being more
            // windows than with the first one open.
            const size_t count = before.size();
            Unref(before);
            if (step.kind == Step::Tab) {
                ASSERT_TRUE(selectTab(stack.back(), step.control));
                continue;
            }
            const bool done = step.kind == Step::Click ? click(stack.back(), step.control)
                                                       : choose(stack.back(), step.control, step.item, true);
            // Leaves the steps but not the case: the dialogs already on the stack are still closed
            // below, so the next case starts from the Print window again.
            if (!done)
                break;
            AtspiAccessible* opened = nullptr;
            waitFor(
                [&] {
                    std::vector<AtspiAccessible*> now = ShownWindows();
                    if (getenv("ONDAK_ATSPI_DEBUG"))
                        for (AtspiAccessible* w : now)
                            std::fprintf(stderr, "window %s\n", Str(atspi_accessible_get_name(w, nullptr)).c_str());
                    if (now.size() > count) {
                        // The new window is the last in the list. It is accepted once it has a
                        // push button, so a dialog that is still being filled is not read too
                        // early.
                        AtspiAccessible* b = Find(now.back(), [](const Control& x) { return x.role == "push button"; });
                        if (b) {
                            g_object_unref(b);
                            opened = ATSPI_ACCESSIBLE(g_object_ref(now.back()));
                        }
                    }
                    Unref(now);
                    return opened != nullptr;
                },
                "a dialog from \"" + step.control + "\"");
            if (!opened)
                break;
            const std::string name = Str(atspi_accessible_get_name(opened, nullptr));
            // The title is what a listener hears first when a dialog opens, so an empty one or a
            // layout name is a fault of its own.
            if (name.empty() || IsInternalName(name))
                faults.push_back("a dialog named \"" + name + "\"");
            check(opened, "dialog-" + name, true);
            // The stack takes over the reference, and the next step then works on this dialog.
            stack.push_back(opened);
        }
        // Closed front to back with their own buttons.
        while (stack.size() > 1) {
            AtspiAccessible* d = stack.back();
            const std::string name = Str(atspi_accessible_get_name(d, nullptr));
            atspi_accessible_clear_cache(d);
            AtspiAccessible* b = Find(d, [](const Control& x) {
                return x.role == "push button" && (x.name == "Cancel" || x.name == "Close");
            });
            EXPECT_NE(b, nullptr) << name << " has no Cancel or Close button";
            act(b);
            if (b)
                g_object_unref(b);
            // Waits until no shown window has this name, so that the dialog below is in front and
            // the next case counts its windows correctly.
            waitFor(
                [&] {
                    AtspiAccessible* still = FindWindow(name);
                    if (still)
                        g_object_unref(still);
                    return still == nullptr;
                },
                name + " to close");
            g_object_unref(d);
            stack.pop_back();
        }
        Unref(stack);
    }
    g_object_unref(print);
    // Keeps the test from passing on an empty list of faults when few dialogs were reached.
    EXPECT_GE(checked, 10);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
}

} // namespace

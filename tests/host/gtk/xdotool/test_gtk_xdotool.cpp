// The real host window on a real X server, driven by xdotool as a person
// drives it: the pointer clicks the pane chooser, the fields and the
// popups, the keyboard types into the fields and walks the popups' menus.
// 3 copies, not collated, pages 2 to 5, A4 landscape must reach the
// tickets (checked by the host's own script checks) and the job's options
// (--print-options). Every step waits for what it needs: the window mapped
// and focused (xdotool's --sync), then the presenter's description of the
// screen (ONDAK_GTK_DUMP) showing the change, watched with inotify.

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

// Runs the host as a separate process and works its window with xdotool, using the presenter's
// text dump as its eyes. ReadScreen turns the dump into views with window coordinates, waitFor
// reads it again after each inotify wakeup, and choose and typeInto combine the two with clicks
// and keys. The folder watch must exist before the host starts, and the window id must be known
// before the first click. Since xdotool returns before the host has reacted, a step that depends
// on an earlier one waits for its effect in the dump. At the end the printed options are compared
// and a second host run checks the saved tickets.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A view as the presenter's dump shows it, placed in its window.
struct Shown {
    // The raw line is kept so that values not parsed here, such as on=1, can still be looked up
    // later.
    std::string window, kind, name, line;
    int x = 0, y = 0, width = 0, height = 0; ///< in the window
    bool visible = false;

    // The quoted value after `key=` ("text", "shows", "label").
    std::string attribute(const std::string& key) const
    {
        // The leading space keeps a key from matching the tail of a longer one. A value without
        // quotes, such as text=(hidden), counts as absent and gives an empty string.
        const size_t at = line.find(" " + key + "=\"");
        if (at == std::string::npos)
            return {};
        std::string out;
        // The 3 stands for the space, the equals sign and the opening quote: for "text" the value
        // starts 4 + 3 = 7 characters after the match.
        for (size_t i = at + key.size() + 3; i < line.size() && line[i] != '"'; ++i) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value.
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            out += line[i];
        }
        return out;
    }
};

// One reading of the dump. Pointers returned by find point into views, so they are good only as
// long as this Screen lives and is not changed.
struct Screen {
    std::vector<Shown> views;
    std::vector<std::string> menu; ///< the open menu's items as the dump lists them
    bool menuOpen = false;

    // Looks only at visible views of the window titled "Print" and gives the first match, or null.
    // Kind and name are both needed, because a radio button and a field can share the name
    // "From:".
    const Shown* find(const std::string& kind, const std::string& name) const
    {
        for (const Shown& v : views)
            if (v.visible && v.window == "Print" && v.kind == kind && v.name == name)
                return &v;
        return nullptr;
    }
};

// Reads the first quoted string at or after `from` and sets *end just past its closing quote. A
// quote must be there to find. In `checkbox "Two-Sided" GtkCheckButton`, from = 8 gives Two-Sided
// and *end = 20.
std::string Unquoted(const std::string& s, size_t from, size_t* end)
{
    std::string out;
    size_t i = s.find('"', from);
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    *end = i + 1;
    return out;
}

// Reads the dump line by line: window lines start at the margin and name the window for the views
// after them, a menu line lists the open menu, and indented lines are views. A parent must come
// before its children, since their frames are relative to it. A dump not yet written gives an
// empty Screen, so a wait simply goes on.
Screen ReadScreen(const std::string& path)
{
    Screen screen;
    std::istringstream in(ReadFile(path));
    std::string line, window;
    std::vector<std::pair<int, int>> origins; // per depth, the view's corner in the window
    while (std::getline(in, line)) {
        if (line.rfind("window ", 0) == 0) {
            size_t end = 0;
            // Starting at title= skips the quoted name before it: `window "Sample" title="Sample
            // Options"` is kept as Sample Options. This is the text that find compares with
            // "Print".
            window = Unquoted(line, line.find(" title="), &end);
            // Corners from the previous window must not serve as parents in this one.
            origins.clear();
            continue;
        }
        if (line.rfind("menu items=[", 0) == 0) {
            screen.menuOpen = true;
            // 12 is the length of `menu items=[`. From there `"Letter", -, "A3"(off)]` becomes the
            // three entries Letter, - and (off).
            size_t at = 12;
            while (at < line.size() && line[at] != ']') {
                std::string item;
                if (line[at] == '-') {
                    item = "-";
                    ++at;
                } else {
                    size_t end = 0;
                    item = Unquoted(line, at, &end); // after a "*" when checked
                    // The name of a disabled item is dropped for a marker, so that choose cannot
                    // pick it and knows not to count it.
                    if (line.compare(end, 5, "(off)") == 0) {
                        item = "(off)";
                        end += 5;
                    }
                    at = end;
                }
                screen.menu.push_back(item);
                while (at < line.size() && (line[at] == ',' || line[at] == ' '))
                    ++at;
            }
            continue;
        }
        const size_t first = line.find_first_not_of(' ');
        // Views are always indented, so a blank line or one starting at the margin is not a view.
        if (first == std::string::npos || first == 0)
            continue;
        // Two spaces make one level: a view directly in the window has depth 1, its child,
        // indented by four, depth 2.
        const size_t depth = first / 2;
        Shown v;
        v.window = window;
        v.line = line;
        const size_t space = line.find(' ', first);
        v.kind = line.substr(first, space - first);
        size_t end = 0;
        v.name = Unquoted(line, space, &end);
        v.visible = line.find(" visible=1", end) != std::string::npos;
        const size_t frame = line.find(" frame=", end);
        int fx = 0, fy = 0;
        // 7 is the length of " frame=". Without a frame everything stays 0, which puts the view at
        // its parent's corner.
        if (frame != std::string::npos)
            std::sscanf(line.c_str() + frame + 7, "%d,%d,%d,%d", &fx, &fy, &v.width, &v.height);
        // Cuts off deeper levels left by earlier siblings and makes room for this view. A depth 1
        // view has the window's corner as its parent. With one at 10,40, a child whose frame
        // starts at 5,6 lies at 15,46, and that becomes the origin for its own children.
        origins.resize(depth);
        const std::pair<int, int> parent = depth >= 2 ? origins[depth - 2] : std::pair<int, int>{0, 0};
        v.x = parent.first + fx;
        v.y = parent.second + fy;
        origins[depth - 1] = {v.x, v.y};
        screen.views.push_back(v);
    }
    return screen;
}

// Holds what one run needs: a temporary home, the watch on it and the host process. TearDown also
// has to cope with a SetUp that stopped halfway, so the members start at values meaning "not there
// yet".
class GtkXdotool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        gchar* found = g_find_program_in_path("xdotool");
        if (!found)
            GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it): the real-X test cannot run";
        xdotool = found;
        g_free(found);
        ASSERT_TRUE(home.ok());
        // Nonblocking, so that waitFor can read until the queue is empty without getting stuck;
        // close-on-exec keeps the descriptor out of the host and xdotool.
        watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        // The folder is watched, not the dump, which does not exist yet and would be a different
        // file after a rename. Both a rename into place and a write in place are reported. Other
        // files in the folder wake the wait too, which costs only another look.
        ASSERT_GE(inotify_add_watch(watch, home.path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    }
    void TearDown() override
    {
        // A host still set here has not been reaped, for example because an assertion ended the
        // test early. Waiting for it after the signal lets it finish before the temporary home
        // goes.
        if (host > 0) {
            kill(host, SIGTERM);
            int status = 0;
            while (waitpid(host, &status, 0) < 0 && errno == EINTR) {}
        }
        if (watch >= 0)
            close(watch);
    }

    // Runs xdotool; its standard output.
    std::string xdo(const std::vector<std::string>& args)
    {
        // The argument pointers below point into these strings, so the list must be complete
        // before they are taken.
        std::vector<std::string> all = {xdotool};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        gchar* out = nullptr;
        gchar* err = nullptr;
        gint status = 0;
        GError* error = nullptr;
        // Returns only after xdotool has ended, so calls made one after another keep their order.
        // A failure is recorded without stopping the test, and the caller still gets whatever was
        // printed.
        const bool ran =
            g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error);
        std::string text = out ? out : "";
        EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr))
            << "xdotool " << args[0] << ": " << (err ? err : "") << (error ? error->message : "");
        g_free(out);
        g_free(err);
        if (error)
            g_error_free(error);
        return text;
    }

    // Waits until the screen's description holds `done`: looked at again
    // whenever the presenter writes it anew; a guard fails a wait that never
    // ends.
    bool waitFor(const std::function<bool(const Screen&)>& done, const std::string& what)
    {
        for (;;) {
            // Looked at before waiting, so a change already on screen needs no new event. A write
            // that comes between this look and the poll stays queued and wakes it.
            if (done(ReadScreen(dump)))
                return true;
            pollfd p{watch, POLLIN, 0};
            // The 30 seconds start anew after every event, so they limit how long the folder stays
            // quiet, not the whole wait.
            const int ready = poll(&p, 1, 30000);
            if (ready <= 0) {
                ADD_FAILURE() << "never happened: " << what << "\n" << ReadFile(dump);
                return false;
            }
            char events[4096];
            // Empties the queue before the dump is read again: one look covers all those events,
            // and a later write queues a new one.
            while (read(watch, events, sizeof events) > 0) {}
        }
    }

    // Aims at the middle of the view, relative to the host's window: a frame of 410,380,90,24 is
    // clicked at 455,392. The move waits for the pointer to arrive, so the button press lands
    // there.
    void click(const Shown& v)
    {
        xdo({"mousemove", "--window", window, "--sync", std::to_string(v.x + v.width / 2),
             std::to_string(v.y + v.height / 2)});
        xdo({"click", "1"});
    }

    // Clicks the popup, then walks its menu with the arrow keys to `item`
    // and presses Return, as a person with a keyboard does.
    void choose(const std::string& popupName, const std::string& item)
    {
        SCOPED_TRACE(popupName + " > " + item);
        Screen before = ReadScreen(dump);
        const Shown* popup = before.find("popup", popupName);
        ASSERT_NE(popup, nullptr) << "no popup \"" << popupName << "\"\n" << ReadFile(dump);
        click(*popup);
        std::vector<std::string> items;
        // The items are copied out because the Screen handed to the condition is gone once waitFor
        // returns.
        ASSERT_TRUE(waitFor(
            [&](const Screen& s) {
                items = s.menu;
                return s.menuOpen;
            },
            "the menu of \"" + popupName + "\""));
        // One Down for each item that can be chosen, up to the wanted one, relying on the first
        // Down to land on the first of them. For A4 in Letter, -, (off), A4 the keys are Down Down
        // Return.
        std::vector<std::string> keys = {"key"};
        bool found = false;
        for (const std::string& i : items) {
            if (i == "-" || i == "(off)")
                continue; // the arrows pass over them
            keys.push_back("Down");
            if (i == item) {
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found) << "no item \"" << item << "\"";
        keys.push_back("Return");
        // Does not wait for the result; the caller knows what the choice should change and waits
        // for that.
        xdo(keys);
    }

    // Clicks the field, selects what it holds and types `text` over it.
    void typeInto(const std::string& fieldName, const std::string& text)
    {
        SCOPED_TRACE(fieldName);
        Screen s = ReadScreen(dump);
        const Shown* field = s.find("field", fieldName);
        ASSERT_NE(field, nullptr) << "no field \"" << fieldName << "\"\n" << ReadFile(dump);
        click(*field);
        xdo({"key", "ctrl+a"});
        xdo({"type", text});
        // Waits for the exact text, so a half-typed value does not let the next step start. The
        // field is looked up afresh in each reading.
        ASSERT_TRUE(waitFor(
            [&](const Screen& now) {
                const Shown* f = now.find("field", fieldName);
                return f && f->attribute("text") == text;
            },
            "\"" + fieldName + "\" holding " + text));
    }

    // Members are built in the order they are declared, and dump takes its path from home, so home
    // has to stay above it.
    testsupport::TempFolder home{"ondak-xdotool"};
    std::string xdotool, window;
    std::string dump = home.file("screen.txt");
    int watch = -1;
    GPid host = 0;
};

TEST_F(GtkXdotool, CopiesPagesAndPaperChosenWithKeysAndClicksReachTheJob)
{
    const std::string ppd = std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd";
    std::vector<std::string> args = {ONDAK_HOST_BINARY,
                                     "--gui",
                                     "--ppd",
                                     ppd,
                                     "--device-uri",
                                     "lpd://192.168.1.40/print",
                                     "--print",
                                     std::string(ONDAK_SOURCE_DIR) + "/tests/host/data/six_pages.pdf",
                                     "--print-options",
                                     "--support-folder",
                                     home.path(),
                                     "--ticket-out",
                                     home.file("tickets.plist")};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // Passes the environment on, display included, without the variables set below and those that
    // choose a language. LC_ALL and LANGUAGE could override LANG, and the controls are found by
    // their English titles.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The whole name up to the equals sign is compared, so dropping HOME does not drop a
        // variable that merely begins with it.
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" && name != "LANG" &&
            name != "LC_ALL" && name != "LC_MESSAGES" && name != "LANGUAGE" && name != "ONDAK_GTK_DUMP")
            env.push_back(entry);
    }
    for (const std::string& e :
         {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.file("config"), "XDG_DATA_HOME=" + home.file("data"),
          std::string("LANG=C.UTF-8"), "ONDAK_GTK_DUMP=" + dump})
        env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int out = open(home.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(home.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_TRUE(out >= 0 && err >= 0);
    GError* error = nullptr;
    // The child must be left unreaped, because both the child watch at the end and the waitpid in
    // TearDown need its exit status.
    const bool started = g_spawn_async_with_fds(nullptr, argv.data(), envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                nullptr, &host, -1, out, err, &error);
    // The host has its own copies by now, so these are closed whether or not it started.
    close(out);
    close(err);
    ASSERT_TRUE(started) << (error ? error->message : "");

    // The window mapped, then focused (without a window manager xdotool
    // gives it the focus itself).
    const std::string pid = std::to_string(host);
    // With --all a window must match both the process and the title; the anchors in the pattern
    // keep out titles that only contain Print.
    window = xdo({"search", "--sync", "--all", "--onlyvisible", "--pid", pid, "--name", "^Print$"});
    // xdotool prints one id per line; the first is kept, without its newline.
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    xdo({"windowfocus", "--sync", window});
    // A mapped window may not have been described yet, so the first click waits until the dump
    // shows the chooser.
    ASSERT_TRUE(waitFor([](const Screen& s) { return s.find("popup", "Ondak Features") != nullptr; },
                        "the Print window with its pane chooser"));

    // The chooser goes by the pane it shows, so it is "Ondak Features" here and "Copies & Pages"
    // when the next pane is chosen. The paper and orientation popups are found by their current
    // value in the same way.
    choose("Ondak Features", "Copies & Pages");
    ASSERT_TRUE(
        waitFor([](const Screen& s) { return s.find("field", "Copies:") != nullptr; }, "the Copies & Pages pane"));
    typeInto("Copies:", "3");
    {
        Screen s = ReadScreen(dump);
        const Shown* collated = s.find("checkbox", "Collated");
        ASSERT_NE(collated, nullptr);
        click(*collated);
        // The box must start checked: one click then gives on=0, while a box that was off would
        // turn on and the wait would fail.
        ASSERT_TRUE(waitFor(
            [](const Screen& now) {
                const Shown* c = now.find("checkbox", "Collated");
                return c && c->line.find(" on=0") != std::string::npos;
            },
            "Collated off"));
    }
    typeInto("From:", "2");
    typeInto("to:", "5");
    // The radio button is never clicked; filling in the page fields has to select it.
    ASSERT_TRUE(waitFor(
        [](const Screen& s) {
            const Shown* range = s.find("radio", "From:");
            return range && range->line.find(" on=1") != std::string::npos;
        },
        "typing a page choosing the range"));

    choose("Copies & Pages", "Paper");
    ASSERT_TRUE(waitFor([](const Screen& s) { return s.find("popup", "Letter") != nullptr; }, "the Paper pane"));
    choose("Letter", "A4");
    ASSERT_TRUE(waitFor([](const Screen& s) { return s.find("popup", "A4") != nullptr; }, "A4 chosen"));
    choose("Portrait", "Landscape");
    ASSERT_TRUE(waitFor([](const Screen& s) { return s.find("popup", "Landscape") != nullptr; }, "landscape chosen"));

    {
        Screen s = ReadScreen(dump);
        const Shown* print = s.find("button", "Print");
        ASSERT_NE(print, nullptr);
        // No wait on the dump follows, since the host is expected to end; its exit is what is
        // waited for.
        click(*print);
    }
    // The host ends once the job's options are written.
    int status = 0;
    bool ended = false;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // A GLib callback gets a single pointer, so the three things it needs travel together. It
    // lives on the stack, which is enough because the loop runs inside this function.
    struct Ending {
        GMainLoop* loop;
        int* status;
        bool* ended;
    } ending{loop, &status, &ended};
    g_child_watch_add(
        host,
        [](GPid, gint st, gpointer data) {
            auto* e = static_cast<Ending*>(data);
            *e->status = st;
            *e->ended = true;
            g_main_loop_quit(e->loop);
        },
        &ending);
    // Quits the loop without setting `ended`, which is how a timeout is told from an exit.
    const guint guard = g_timeout_add_seconds(
        30,
        [](gpointer l) {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    // When the host has ended, the guard is still pending and would later quit a loop that has
    // been released. When the guard fired, it has already removed itself.
    if (ended)
        g_source_remove(guard);
    g_main_loop_unref(loop);
    ASSERT_TRUE(ended) << "the host did not end after Print\n" << ReadFile(home.file("stderr.txt"));
    // The child watch has reaped the host, so TearDown must not signal a process id that may since
    // belong to another process.
    host = 0;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(home.file("stderr.txt"));

    const std::string options = ReadFile(home.file("stdout.txt"));
    // One unbroken piece up to the closing --, so order counts and nothing may come between these
    // options. Orientation 4 is landscape in IPP, while the ticket check below expects 2 for the
    // same choice.
    const std::string lpLine = " -o copies=3 -o multiple-document-handling=separate-documents-uncollated-copies -o "
                               "page-ranges=2-5 -o orientation-requested=4 --";
    // The line breaks around the later entries pin whole lines: "copies = 3" must not be satisfied
    // by "copies = 30".
    for (const std::string& wanted :
         {std::string(" -o PageSize=A4 "), lpLine,
          std::string("\nmedia-col (collection, sent to the printer itself) = {media-size-name=iso_a4_210x297mm}\n"),
          std::string("\ncopies = 3\n"), std::string("\npage-ranges = 2-5\n"),
          std::string("\norientation-requested = 4\n")})
        EXPECT_NE(options.find(wanted), std::string::npos) << wanted << "\nin:\n" << options;

    // The tickets, read back by the host's own checks.
    std::ofstream(home.file("check.script")) << "check-ticket com.apple.print.PrintSettings.PMCopies 3\n"
                                                "check-ticket com.apple.print.PrintSettings.PMCopyCollate false\n"
                                                "check-ticket com.apple.print.PrintSettings.PMFirstPage 2\n"
                                                "check-ticket com.apple.print.PrintSettings.PMLastPage 5\n"
                                                "check-ppd PageSize A4\n"
                                                "check-page-format com.apple.print.PageFormat.PMOrientation 2\n"
                                                "check-page-format com.apple.print.PaperInfo.PMPaperName A4\n";
    // The script file is closed by now, since the stream that wrote it was a temporary. The quotes
    // hold paths with spaces together for the shell. This run gets no --gui and reads the tickets
    // the first one wrote.
    const std::string command = std::string("'") + ONDAK_HOST_BINARY + "' --ppd '" + ppd + "' --ticket-in '" +
                                home.file("tickets.plist") + "' --script '" + home.file("check.script") +
                                "' --ticket-out /dev/null 2>'" + home.file("check.err") + "'";
    // std::system gives a wait status, not an exit code, so it is taken apart the same way as the
    // host's.
    const int checked = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(checked) && WEXITSTATUS(checked) == 0) << ReadFile(home.file("check.err"));
}

} // namespace

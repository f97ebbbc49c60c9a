// Modal loops pumped by the presenter, nested dialogs, and the standard
// dialogs answered through GTK's own.

#include <fstream>
#include <memory>

#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/gtk/sample_dialog.h"

namespace gtk_test {
namespace {

using host::gtk::GtkPresenterNativeDialog;

// Runs modal dialogs and answers them from inside their own loops. Each test first queues its
// clicks and checks in Steps, then makes a call that blocks until the dialog is answered, such as
// runModal or RunAlert; the steps run from the loop that call pumps, and the results are checked
// once it returns. The Steps must therefore exist before the blocking call. A step that returns
// false is called again later, so waiting is done by returning false, not by looping. Steps share
// state with the test through locals captured by reference, which are declared before them.
class GtkPresenterDialogs : public PresenterTest {
protected:
    // Waits for GTK's dialog of `type` to run; then `act` answers it.
    std::function<bool()> answer(GType type, std::function<void(GtkWidget*)> act)
    {
        // The action is copied into the step, so a temporary lambda may be passed in; locals which
        // that lambda refers to must still outlive the Steps.
        return [this, type, act] {
            GtkWidget* d = GtkPresenterNativeDialog(presenter());
            // With no dialog yet, one of another type, or one not yet on screen, the step is tried
            // again. Returning true after the action ends the step, so the action runs once.
            if (!d || !G_TYPE_CHECK_INSTANCE_TYPE(d, type) || !gtk_widget_get_mapped(d))
                return false;
            act(d);
            return true;
        };
    }
};

TEST_F(GtkPresenterDialogs, PrintButtonEndsTheModalLoop)
{
    auto d = MakeSampleDialog();
    Steps steps({[&] {
        GtkWidget* b = widget(d->ok);
        // The button may have no widget, or an unmapped one, until runModal has shown the window;
        // clicking then would come too early to end the loop.
        if (!b || !gtk_widget_get_mapped(b))
            return false;
        gtk_button_clicked(GTK_BUTTON(b));
        return true;
    }});
    int32_t result = 0;
    EXPECT_EQ(d->window->runModal(&result), kNoErr);
    EXPECT_EQ(result, kModalResultOK);
    EXPECT_TRUE(steps.finished());
    // runModal does not take the window down when it ends, so its GTK window can still be asked
    // here. Taking it down is left to hide().
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(gtkWindow(d->window.get()))));
}

// Three dialogs, each opened from the one under it: each sits on the one
// that opened it, only the front one is modal, and when one closes (by
// Escape) the one that opened it is the active window again; the window
// at the bottom is never put on a dialog, nor modal while one is in front.
TEST_F(GtkPresenterDialogs, ClosingANestedDialogGivesTheFocusBackToItsParent)
{
    auto outer = MakeSampleDialog();
    auto middle = MakeSampleDialog();
    auto inner = MakeSampleDialog();
    middle->window->setTitle("Middle Options");
    inner->window->setTitle("Inner Options");
    auto gw = [&](SampleDialog& d) { return GTK_WINDOW(gtkWindow(d.window.get())); };
    // Makes a click on the duplex control of one dialog run the other modally inside the event
    // handler, so the click does not return until that dialog has closed. The flag becomes true
    // only for a cancel result, so a step that waits on it also proves how the dialog ended.
    auto opens = [](SampleDialog& from, SampleDialog& to, bool* done) {
        auto handler = std::make_unique<ScopedEventHandler>();
        handler->install(from.duplex, {{kEventClassControl, kEventControlHit}}, [&to, done](Event&) {
            int32_t r = 0;
            to.window->runModal(&r);
            // The hide comes before the flag is set: whoever sees the flag knows the dialog has
            // already been taken down and its parent can be active again.
            to.window->hide();
            *done = r == kModalResultCancel;
            return kNoErr;
        });
        return handler;
    };
    bool middleDone = false, innerDone = false;
    auto toMiddle = opens(*outer, *middle, &middleDone);
    auto toInner = opens(*middle, *inner, &innerDone);
    // The GTK window can be null before its dialog is first shown, so that is tested before asking
    // whether it is mapped.
    auto mapped = [&](SampleDialog& d) { return gw(d) && gtk_widget_get_mapped(GTK_WIDGET(gw(d))); };

    // Each dialog needs its own Steps, because a step that opens a dialog stays blocked in its
    // click until that dialog closes. The outer click starts the middle loop, the middle click
    // starts the inner loop, and the Escapes then unwind them in reverse: innerDone releases the
    // middle steps, middleDone the outer ones.
    Steps outerSteps({
        [&] {
            if (!mapped(*outer))
                return false;
            gtk_button_clicked(GTK_BUTTON(widget(outer->duplex))); // returns when the middle one closed
            return true;
        },
        [&] { return middleDone && gtk_window_is_active(gw(*outer)); },
        [&] {
            EXPECT_TRUE(gtk_window_get_modal(gw(*outer))); // in front again
            gtk_button_clicked(GTK_BUTTON(widget(outer->ok)));
            return true;
        },
    });
    Steps middleSteps({
        [&] {
            // Polls from the start of the test and passes only after the outer dialog's click has
            // brought the middle one up.
            if (!mapped(*middle))
                return false;
            EXPECT_EQ(gtk_window_get_transient_for(gw(*middle)), gw(*outer));
            gtk_button_clicked(GTK_BUTTON(widget(middle->duplex)));
            return true;
        },
        // The inner one closed: its parent has the focus, not the window
        // at the bottom.
        [&] { return innerDone && gtk_window_is_active(gw(*middle)); },
        [&] {
            EXPECT_FALSE(gtk_window_is_active(gw(*outer)));
            EXPECT_TRUE(gtk_window_get_modal(gw(*middle)));
            EXPECT_FALSE(gtk_window_get_modal(gw(*outer)));
            EXPECT_EQ(gtk_window_get_transient_for(gw(*outer)), nullptr);
            // Ends the middle runModal with a cancel result, which sets middleDone and lets the
            // blocked click in the outer steps return.
            SendKey(GTK_WIDGET(gw(*middle)), GDK_KEY_Escape);
            return true;
        },
    });
    // The only point where three windows are up at once, so the whole chain is checked here before
    // Escape starts to take it apart.
    Steps innerSteps({[&] {
        if (!mapped(*inner))
            return false;
        EXPECT_EQ(gtk_window_get_transient_for(gw(*inner)), gw(*middle));
        EXPECT_EQ(gtk_window_get_transient_for(gw(*middle)), gw(*outer));
        EXPECT_EQ(gtk_window_get_transient_for(gw(*outer)), nullptr);
        EXPECT_TRUE(gtk_window_get_modal(gw(*inner)));
        EXPECT_FALSE(gtk_window_get_modal(gw(*middle)));
        EXPECT_FALSE(gtk_window_get_modal(gw(*outer)));
        SendKey(GTK_WIDGET(gw(*inner)), GDK_KEY_Escape);
        return true;
    }});
    int32_t result = 0;
    EXPECT_EQ(outer->window->runModal(&result), kNoErr);
    EXPECT_EQ(result, kModalResultOK);
    EXPECT_TRUE(innerDone);
    EXPECT_TRUE(middleDone);
}

TEST_F(GtkPresenterDialogs, NestedModalDialogRunsOverTheFirst)
{
    auto outer = MakeSampleDialog();
    auto inner = MakeSampleDialog();
    inner->window->setTitle("Inner Options");
    bool innerDone = false;
    ScopedEventHandler nest;
    nest.install(outer->duplex, {{kEventClassControl, kEventControlHit}}, [&](Event&) {
        int32_t r = 0;
        inner->window->runModal(&r);
        inner->window->hide();
        innerDone = r == kModalResultCancel;
        return kNoErr;
    });
    Steps steps({
        [&] {
            GtkWidget* b = widget(outer->duplex);
            if (!b || !gtk_widget_get_mapped(b))
                return false;
            gtk_button_clicked(GTK_BUTTON(b)); // opens the inner dialog; returns when it closed
            return true;
        },
        [&] { return innerDone; },
        [&] {
            gtk_button_clicked(GTK_BUTTON(widget(outer->ok)));
            return true;
        },
    });
    // Kept apart from the steps above, whose first one is still inside its click while the inner
    // dialog is up and could not move on to close it.
    Steps innerSteps({[&] {
        GtkWidget* w = gtkWindow(inner->window.get());
        if (!w || !gtk_widget_get_mapped(w))
            return false;
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(w)), GTK_WINDOW(gtkWindow(outer->window.get())));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Inner Options");
        gtk_button_clicked(GTK_BUTTON(widget(inner->cancel)));
        return true;
    }});
    int32_t result = 0;
    EXPECT_EQ(outer->window->runModal(&result), kNoErr);
    EXPECT_EQ(result, kModalResultOK);
    EXPECT_TRUE(innerDone);
    // After hide() the presenter no longer has a GTK window for the dialog.
    EXPECT_EQ(gtkWindow(inner->window.get()), nullptr);
}

TEST_F(GtkPresenterDialogs, ClosingTheWindowCancels)
{
    auto d = MakeSampleDialog();
    Steps steps({[&] {
        GtkWidget* w = gtkWindow(d->window.get());
        if (!w || !gtk_widget_get_mapped(w))
            return false;
        // A delete event handed to GTK takes the same path as a close request from the window
        // manager, without needing one to send it.
        GdkEvent* e = gdk_event_new(GDK_DELETE);
        // Freeing the event drops a reference on its window, so the event must be given one of its
        // own; otherwise the dialog's window would lose a reference it still needs.
        e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
        gtk_main_do_event(e);
        gdk_event_free(e);
        return true;
    }});
    int32_t result = 0;
    EXPECT_EQ(d->window->runModal(&result), kNoErr);
    EXPECT_EQ(result, kModalResultCancel);
    // The close button is the Cancel button: the dialog's code saw it.
    ASSERT_FALSE(d->commands.empty());
    // The assertion above ends the test when no command was recorded, since back() on an empty
    // vector is undefined.
    EXPECT_EQ(d->commands.back(), FourCC("not!"));
}

TEST_F(GtkPresenterDialogs, AlertIsAMessageDialogWithTheNamedButtons)
{
    std::string text, secondary;
    std::vector<std::string> labels;
    DrawCounter drawn;
    bool saved = false;
    std::string screen;
    // This first step only attaches the draw counter and leaves the alert up; the click in the
    // last step is what closes it.
    Steps steps({answer(GTK_TYPE_MESSAGE_DIALOG, [&](GtkWidget* dlg) { drawn.attach(dlg); }),
                 [&] {
                     // Waits for a draw after the counter was attached, so the picture is taken of
                     // a dialog that has been painted.
                     if (drawn.count == 0)
                         return false;
                     saved = SaveDrawingPNG(GtkPresenterNativeDialog(presenter()), ArtifactPath("alert.png"));
                     screen = host::gtk::GtkPresenterDescribe(presenter());
                     return true;
                 },
                 [&] {
                     GtkWidget* dlg = GtkPresenterNativeDialog(presenter());
                     gchar* t = nullptr;
                     gchar* s = nullptr;
                     // Reading string properties this way returns new copies, which the caller
                     // frees; either may be null, and g_free accepts that.
                     g_object_get(dlg, "text", &t, "secondary-text", &s, nullptr);
                     text = t ? t : "";
                     secondary = s ? s : "";
                     g_free(t);
                     g_free(s);
                     // The response ids are button positions counted from 0, while RunAlert
                     // reports them from 1. Clicking response 1, "Keep", therefore gives button 2
                     // below.
                     for (int i = 0; i < 3; ++i) {
                         GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dlg), i);
                         labels.push_back(b ? gtk_button_get_label(GTK_BUTTON(b)) : "");
                     }
                     gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dlg), 1)));
                     return true;
                 }});
    AlertSpec alertSpec;
    alertSpec.title = "Delete the saved setting?";
    alertSpec.message = "This cannot be undone.";
    alertSpec.buttons = {{"Delete", "Delete"}, {"Keep", "Keep"}, {"Cancel", "Cancel"}};
    // Counted from 1 like the reported button, so 3 names "Cancel", the last of the three.
    alertSpec.cancelButton = 3;
    int32_t button = 0;
    EXPECT_EQ(RunAlert(alertSpec, &button), kNoErr);
    EXPECT_EQ(button, 2);
    EXPECT_EQ(text, "Delete the saved setting?");
    EXPECT_EQ(secondary, "This cannot be undone.");
    EXPECT_EQ(labels, (std::vector<std::string>{"Delete", "Keep", "Cancel"}));
    EXPECT_TRUE(saved);
    EXPECT_NE(screen.find("dialog GtkMessageDialog \"Delete the saved setting?\" title=\"\" "
                          "buttons=[\"Delete\", \"Keep\", \"Cancel\"]"),
              std::string::npos)
        << screen;
}

TEST_F(GtkPresenterDialogs, EscapeOnAnAlertPressesItsCancelButton)
{
    // GTK dialogs give this response when Escape is pressed or the window is closed. No button has
    // that id, so the alert must turn it into cancelButton, here 2.
    Steps steps({answer(GTK_TYPE_MESSAGE_DIALOG,
                        [](GtkWidget* dlg) { gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_DELETE_EVENT); })});
    AlertSpec alertSpec;
    alertSpec.title = "Replace the file?";
    alertSpec.buttons = {{"Replace", ""}, {"Cancel", ""}};
    alertSpec.cancelButton = 2;
    int32_t button = 0;
    EXPECT_EQ(RunAlert(alertSpec, &button), kNoErr);
    EXPECT_EQ(button, 2);
}

TEST_F(GtkPresenterDialogs, FileChooserIsGtksOwn)
{
    TempFolder tmp;
    std::string file = tmp.file("cover.pdf");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the chooser looks for it.
    std::ofstream(file) << "%PDF-1.4\n";
    // Starts as the wrong action on purpose: the check for OPEN at the end can pass only if the
    // step really read it from the dialog.
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_SAVE;
    Steps steps({answer(GTK_TYPE_FILE_CHOOSER_DIALOG,
                        [&](GtkWidget* dlg) {
                            action = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dlg));
                            // The chooser loads the folder in the background, so the selection may
                            // not hold at once. The next step asks for the file name until it
                            // matches, and only then accepts.
                            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dlg), file.c_str());
                        }),
                 [&] {
                     GtkWidget* dlg = GtkPresenterNativeDialog(presenter());
                     char* chosen = dlg ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg)) : nullptr;
                     bool ready = chosen && file == chosen;
                     g_free(chosen);
                     if (ready)
                         gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
                     return ready;
                 }});
    FileChooserOptions options;
    options.prompt = "Choose the cover page";
    options.extensions = {"pdf"};
    std::string path;
    EXPECT_EQ(RunFileChooser(options, &path), kNoErr);
    EXPECT_EQ(path, file);
    EXPECT_EQ(action, GTK_FILE_CHOOSER_ACTION_OPEN);
}

TEST_F(GtkPresenterDialogs, CancelledFileChooserReportsCancel)
{
    Steps steps({answer(GTK_TYPE_FILE_CHOOSER_DIALOG,
                        [](GtkWidget* dlg) { gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_CANCEL); })});
    // Filled in beforehand to show that cancelling leaves the caller's path as it was.
    std::string path = "untouched";
    EXPECT_EQ(RunFileChooser({}, &path), kUserCanceledErr);
    EXPECT_EQ(path, "untouched");
}

TEST_F(GtkPresenterDialogs, ColourPickerIsGtksOwn)
{
    GdkRGBA initial{};
    Steps steps({answer(GTK_TYPE_COLOR_CHOOSER_DIALOG, [&](GtkWidget* dlg) {
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dlg), &initial);
        // GTK's channels run from 0 to 1 and RGBColor16's from 0 to 65535. Green 0.5 is 32767.5,
        // expected below as 32768, so the conversion must round and not cut off. The other way,
        // blue 65535 must reach the dialog as 1.0.
        GdkRGBA orange{1.0, 0.5, 0.0, 1.0};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dlg), &orange);
        gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_OK);
    })});
    RGBColor16 colour{};
    EXPECT_EQ(RunColorPicker("Watermark colour", {0, 0, 65535}, &colour), kNoErr);
    EXPECT_EQ(colour, (RGBColor16{65535, 32768, 0}));
    EXPECT_DOUBLE_EQ(initial.blue, 1.0);
}

TEST_F(GtkPresenterDialogs, FontPanelIsGtksOwn)
{
    std::string initial;
    Steps steps({answer(GTK_TYPE_FONT_CHOOSER_DIALOG, [&](GtkWidget* dlg) {
        gchar* f = gtk_font_chooser_get_font(GTK_FONT_CHOOSER(dlg));
        initial = f ? f : "";
        g_free(f);
        // GTK takes family and size in one string; the result must come back split into "DejaVu
        // Serif" and 18.
        gtk_font_chooser_set_font(GTK_FONT_CHOOSER(dlg), "DejaVu Serif 18");
        gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_OK);
    })});
    // Passed in as the starting choice and overwritten with the answer, so both directions are
    // checked through one object.
    FontSelection font;
    font.family = "DejaVu Sans";
    font.size = 24;
    EXPECT_EQ(RunFontPanel(&font), kNoErr);
    EXPECT_EQ(font.family, "DejaVu Serif");
    EXPECT_FLOAT_EQ(font.size, 18);
    // Looks for the family inside the string, because GTK's font name also carries the size.
    EXPECT_NE(initial.find("DejaVu Sans"), std::string::npos) << initial;
}

} // namespace
} // namespace gtk_test

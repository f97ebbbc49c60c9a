// The system's own interface descriptions, shown through GTK: every view of
// every window gets a widget, every control a role and a name a screen
// reader can use, and a screenshot of each is kept.

#include <algorithm>
#include <filesystem>

#include "platform/bundle/bundle.h"
#include "tests/host/gtk/a11y_check.h"
#include "tests/host/gtk/gtk_test_util.h"

namespace gtk_test {
namespace {

using namespace toolkit;

// Loads the .layout descriptions found in two bundles' resources, creates the windows they name
// and checks each one on screen. An ordinary window is shown, then its views are matched to
// widgets, its accessibility faults are collected and it is saved as a picture before it is
// hidden. An alert runs modally instead, so its checks sit in steps that run inside the modal loop
// and end it by pressing a button. Both paths name their pictures through the same helper, which
// turns spaces into hyphens: "Page Setup-Main" gives "layout-Page-Setup-Main.png".
std::string ArtifactName(const std::string& what)
{
    std::string file = "layout-" + what + ".png";
    std::replace(file.begin(), file.end(), ' ', '-');
    return file;
}

class GtkPresenterLayouts : public PresenterTest {
protected:
    // An alert of a layout is answered as every alert is: GTK's message
    // dialog with its texts and buttons.
    void checkAlert(Window& alert, const std::string& what)
    {
        // Gathered before the alert runs, in the order forEach visits the views; the first
        // non-empty text is the one expected as the dialog's main text.
        std::vector<std::string> texts;
        alert.root()->forEach([&texts](View& v) {
            if (v.kind() == ViewKind::StaticText && !v.title().empty())
                texts.push_back(v.title());
        });
        // A command from the alert ends the modal run with OK, whichever command it is. Without
        // this handler the click in the second step would have nothing here to end runModal.
        ScopedEventHandler quit;
        quit.install(&alert, {{kEventClassCommand, kEventCommandProcess}}, [&alert](Event&) {
            alert.quitModal(kModalResultOK);
            return kNoErr;
        });
        std::string shown;
        bool saved = false;
        DrawCounter drawn;
        // runModal blocks, so the dialog can be examined only from steps that run meanwhile. A
        // step that returns false is not done yet and is tried again.
        Steps steps({[&] {
                         GtkWidget* d = host::gtk::GtkPresenterNativeDialog(presenter());
                         if (!d || !GTK_IS_MESSAGE_DIALOG(d) || !gtk_widget_get_mapped(d))
                             return false;
                         drawn.attach(d);
                         // It may have drawn before the counter was attached.
                         gtk_widget_queue_draw(d);
                         gchar* t = nullptr;
                         g_object_get(d, "text", &t, nullptr);
                         shown = t ? t : "";
                         g_free(t);
                         return true;
                     },
                     [&] {
                         // The picture waits for a first draw, so that it does not record a dialog
                         // that has not been painted.
                         if (drawn.count == 0)
                             return false;
                         GtkWidget* d = host::gtk::GtkPresenterNativeDialog(presenter());
                         saved = SaveDrawingPNG(d, ArtifactPath(ArtifactName(what)));
                         GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), 0);
                         EXPECT_NE(b, nullptr);
                         if (b)
                             gtk_button_clicked(GTK_BUTTON(b));
                         return true;
                     }});
        int32_t result = 0;
        EXPECT_EQ(alert.runModal(&result), kNoErr);
        EXPECT_EQ(result, kModalResultOK);
        // Guards texts[0] below: a layout alert without any static text fails here instead of
        // reading past an empty vector.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(shown, texts[0]);
        EXPECT_TRUE(saved);
    }
};

#ifdef ONDAK_GTK_TEST_BUNDLES
TEST_F(GtkPresenterLayouts, EveryControlOfEveryBundledWindowHasARoleAndAName)
{
    int windows = 0;
    for (const char* name : {"OndakFeatures", "OndakAccounting"}) {
        std::string path = std::string(ONDAK_BINARY_DIR) + "/bundles/" + name + ".plugin";
        // A bundle that was not built is passed over; the count at the end still fails the test if
        // no window was found at all.
        if (!std::filesystem::exists(path + "/Contents/Resources"))
            continue;
        std::string error;
        bundle::Bundle* b = bundle::Bundle::open(path, &error);
        ASSERT_NE(b, nullptr) << error;
        for (const auto& entry : std::filesystem::directory_iterator(b->resourcesPath())) {
            if (entry.path().extension() != ".layout")
                continue;
            std::string description = entry.path().stem().string();
            std::unique_ptr<InterfaceDescription> desc;
            ASSERT_EQ(InterfaceDescription::load(*b, description, &desc, &error), kNoErr) << error;
            for (const std::string& windowName : desc->windowNames()) {
                SCOPED_TRACE(description + " / " + windowName);
                std::unique_ptr<Window> w;
                ASSERT_EQ(desc->createWindow(windowName, &w), kNoErr);
                // The alert stays owned by w while it runs, and the checks for ordinary windows
                // are skipped for it.
                if (w->kind() == WindowKind::Alert) {
                    checkAlert(*w, description + "-" + windowName);
                    ++windows;
                    continue;
                }
                // Ownership moves into show, so w is empty from here on and the returned pointer
                // is used.
                Window* shown = show(std::move(w));
                ++windows;
                shown->root()->forEach(
                    [this](View& v) { EXPECT_NE(widget(&v), nullptr) << ViewKindName(v.kind()) << " " << v.name(); });
                // Each fault becomes its own failure and the loop goes on, so one run lists the
                // faults of all windows it reaches.
                for (const std::string& f : AccessibilityFaults(presenter(), *shown))
                    ADD_FAILURE() << f;
                EXPECT_EQ(host::gtk::GtkPresenterSaveWindowPNG(
                              presenter(), *shown, ArtifactPath(ArtifactName(description + "-" + windowName))),
                          kNoErr);
                // Takes this window off the screen before the next one is created.
                shown->hide();
                sync();
            }
        }
    }
    EXPECT_GT(windows, 0);
}
#endif

} // namespace
} // namespace gtk_test

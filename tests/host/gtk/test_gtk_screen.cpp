// What is on screen: screenshots (kept as build artifacts), the first-draw
// screenshot and the text dump the environment asks for.

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/gtk/sample_dialog.h"

namespace gtk_test {
namespace {

// Checks what the presenter can show of a live GTK window: a PNG of it, a text description of it,
// and the files it writes by itself when the environment names them. The tests put the sample
// dialog, or a window of their own, on screen, sync, ask the presenter, and look for sizes, a
// pixel or fragments of text in the answer. The last test makes its own presenter after setting
// the environment, runs the dialog modally with scripted steps, and reads both files back.
struct Pixel {
    int r, g, b;
};

// Cairo keeps an ARGB32 pixel as one native-endian 32-bit word, so the shifts hold on either byte
// order: 0xFFFF0000 gives r=255, g=0, b=0. Rows are stride bytes apart, which may be more than
// width times 4. The coordinates are not checked, so the caller must stay inside the image.
Pixel PixelAt(cairo_surface_t* s, int x, int y)
{
    // Cairo wants a flush before its pixel memory is read directly, so that pending drawing has
    // landed there.
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + ptrdiff_t(y) * cairo_image_surface_get_stride(s);
    uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

// A file that cannot be opened gives an empty string, so it shows up as missing text in the checks
// that follow.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

using GtkPresenterScreen = PresenterTest;

TEST_F(GtkPresenterScreen, ScreenshotShowsTheWindowAndTheCustomDrawing)
{
    auto d = MakeSampleDialog();
    d->window->show();
    sync();
    // Each pass blocks until the main loop has something to handle; the 100 bounds the number of
    // passes, not the time.
    for (int i = 0; i < 100 && !gtk_widget_get_mapped(gtkWindow(d->window.get())); ++i)
        gtk_main_iteration_do(TRUE);
    std::string path = ArtifactPath("sample-dialog.png");
    ASSERT_EQ(host::gtk::GtkPresenterSaveWindowPNG(presenter(), *d->window, path), kNoErr);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 520);
    EXPECT_EQ(cairo_image_surface_get_height(png), 420);
    // The saved image has exactly the window's 520 by 420, so a frame in window coordinates can be
    // used as pixel coordinates. The middle of the swatch keeps clear of its edges.
    Rect swatch = d->swatch->frameInWindow();
    Pixel p = PixelAt(png, int(swatch.x + swatch.width / 2), int(swatch.y + swatch.height / 2));
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    cairo_surface_destroy(png);

    // The second tab, for the artifacts.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(widget(d->tabs)), 1);
    Pump();
    EXPECT_EQ(host::gtk::GtkPresenterSaveWindowPNG(presenter(), *d->window, ArtifactPath("sample-dialog-layout.png")),
              kNoErr);
}

// A step that waits for a drawing of a window that is already on screen
// and done drawing still gets one.
TEST_F(GtkPresenterScreen, DrawCounterOnAWindowThatHasDrawnStillSeesADrawing)
{
    auto d = MakeSampleDialog();
    DrawCounter first;
    d->window->show();
    sync();
    // A button: nothing in it blinks or moves, so it draws only when asked.
    GtkWidget* w = widget(d->ok);
    ASSERT_NE(w, nullptr);
    first.attach(w);
    // Nothing is left to draw once the first drawing is done and the queue is empty.
    bool gaveUp = false;
    // Both waits below block in the main loop, so a widget that never draws would hang them. This
    // timeout wakes the loop and sets the flag they test; the 30 seconds cover the two waits
    // together.
    guint guard = g_timeout_add_seconds(
        30,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &gaveUp);
    while (first.count == 0 && !gaveUp)
        gtk_main_iteration_do(TRUE);
    Pump();
    ASSERT_GT(first.count, 0);

    // A fresh counter starts on a widget that has nothing left to draw, so a count above zero must
    // come from a drawing made after it was attached.
    DrawCounter late;
    late.attach(w);
    while (late.count == 0 && !gaveUp)
        gtk_main_iteration_do(TRUE);
    // Once fired, the timeout has removed itself, and removing it again would make GLib complain.
    // If it has not fired it must go now, because it holds a pointer to a local variable.
    if (!gaveUp)
        g_source_remove(guard);
    EXPECT_GT(late.count, 0);
}

TEST_F(GtkPresenterScreen, DumpDescribesWhatIsShown)
{
    auto d = MakeSampleDialog();
    d->window->show();
    sync();
    gtk_button_clicked(GTK_BUTTON(widget(d->duplex)));
    std::string screen = host::gtk::GtkPresenterDescribe(presenter());
    // Each entry is looked for anywhere in the dump, so order and indentation do not matter. The
    // checkbox must read on=1 after the click above, and the passcode must appear only as
    // (hidden).
    const char* expected[] = {
        "window \"Sample\" title=\"Sample Options\" kind=document visible=1",
        "checkbox \"Two-Sided\" GtkCheckButton visible=1 enabled=1 frame=300,12,180,22 label=\"Two-Sided\" on=1",
        "field \"Copies:\" GtkEntry visible=1 enabled=1 frame=110,46,80,22 text=\"1\"",
        "field \"Passcode:\" GtkEntry visible=1 enabled=1 frame=380,46,110,22 text=(hidden)",
        "row 1: \"Amber\" | \"10\"",
        "tab=1 tabs=[\"General\", \"Layout\"]",
        "button \"Print\" GtkButton visible=1 enabled=1 frame=410,380,90,24 label=\"Print\" default=1",
    };
    for (const char* line : expected)
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
}

TEST_F(GtkPresenterScreen, DumpWithholdsTheTextOfPrivateFieldsAndLists)
{
    auto w = Window::create("Private", {0, 0, 300, 200}, WindowKind::Document);
    auto field = View::create(ViewKind::TextField, {FourCC("Otst"), 1}, {10, 10, 200, 22});
    auto plain = View::create(ViewKind::TextField, {FourCC("Otst"), 2}, {10, 40, 200, 22});
    auto list = View::create(ViewKind::ListView, {FourCC("Otst"), 3}, {10, 70, 280, 100});
    const bool yes = true;
    // This property is what sets the two private views apart; the plain field goes without it and
    // shows that only marked views are withheld.
    field->setPropertyValue(FourCC("OPDE"), FourCC("Opvt"), yes);
    list->setPropertyValue(FourCC("OPDE"), FourCC("Opvt"), yes);
    AsKind<TextField>(field.get())->setText("0301234567");
    AsKind<TextField>(plain.get())->setText("Erika");
    auto* lv = AsKind<ListView>(list.get());
    lv->addColumn({FourCC("faxn"), "Fax Number", "Fax Number", 200});
    // Every cell gets the same text, so a leak from whichever row or column would be found by the
    // search below.
    lv->setDataCallback([](ListView&, ListItemID, FourCharCode) { return std::string("4111111111111111"); });
    lv->addItems({1});
    // The views are moved into the window here, so whatever needs field, plain or list has to come
    // before this.
    w->root()->addSubview(std::move(field));
    w->root()->addSubview(std::move(plain));
    w->root()->addSubview(std::move(list));
    w->show();
    sync();
    const std::string screen = host::gtk::GtkPresenterDescribe(presenter());
    EXPECT_EQ(screen.find("0301234567"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("4111111111111111"), std::string::npos) << screen;
    // The searches for absent text would also pass on an empty dump; these three prove that the
    // fields and the list were described at all.
    EXPECT_NE(screen.find("text=(hidden)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("row 0: (hidden)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("text=\"Erika\""), std::string::npos) << screen;
}

// The environment is read when a presenter is made: these make their own.
class GtkPresenterEnvironment : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so a variable left set would reach presenters
    // made by later tests.
    void TearDown() override
    {
        unsetenv("ONDAK_GTK_DUMP");
        unsetenv("ONDAK_GTK_SCREENSHOT");
    }
};

TEST_F(GtkPresenterEnvironment, ScreenshotAndDumpAfterTheFirstDrawing)
{
    TempFolder tmp;
    std::string shot = ArtifactPath("first-draw.png");
    // A picture left by an earlier run would satisfy the first step at once, before anything is
    // drawn.
    std::filesystem::remove(shot);
    setenv("ONDAK_GTK_SCREENSHOT", shot.c_str(), 1);
    setenv("ONDAK_GTK_DUMP", tmp.file("screen.txt").c_str(), 1);
    KeepGtkToItself();
    std::string error;
    std::unique_ptr<EventSource> presenter = host::gtk::CreateGtkPresenter(nullptr, nullptr, &error);
    if (!presenter)
        GTEST_SKIP() << "no display: " << error;
    // The window is shown before the presenter is installed, as the host does it.
    auto d = MakeSampleDialog();
    d->window->show();
    Application::shared().setEventSource(presenter.get());
    // The steps are set up before runModal because that call returns only when the dialog ends.
    // The first holds until the screenshot exists, the second clicks Cancel, so the files are read
    // after the first drawing.
    Steps steps({[&] { return std::filesystem::exists(shot); },
                 [&] {
                     gtk_button_clicked(GTK_BUTTON(host::gtk::GtkPresenterWidgetForView(*presenter, *d->cancel)));
                     return true;
                 }});
    int32_t result = 0;
    EXPECT_EQ(d->window->runModal(&result), kNoErr);
    EXPECT_EQ(result, kModalResultCancel);
    cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 520);
    EXPECT_GT(cairo_image_surface_get_height(png), 420); // with a title bar above the content
    cairo_surface_destroy(png);
    std::string dump = ReadFile(tmp.file("screen.txt"));
    EXPECT_NE(dump.find("button \"Cancel\" GtkButton"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("4711"), std::string::npos);
    // The dialog goes while its presenter is still installed; then the application lets go of the
    // presenter, which is destroyed when the test returns.
    d.reset();
    Application::shared().setEventSource(nullptr);
}

} // namespace
} // namespace gtk_test

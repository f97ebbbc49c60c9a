// Drawing windows and views into PNG files.

#include <cairo.h>

#include "lsan_font_caches.h"
#include "toolkit_test_util.h"

using namespace toolkit;

namespace {

// Channels from 0 to 255 as they stand in the surface, with the colours already multiplied by
// alpha.
struct Pixel {
    int r, g, b, a;
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Expects four bytes per pixel and a position inside the surface; neither is checked. For a
// surface without alpha, such as a PNG that has none, `a` carries no meaning.
Pixel At(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    uint32_t v =
        *reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * cairo_image_surface_get_stride(s) + ptrdiff_t(x) * 4);
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(v >> 24)};
}

// Ranges instead of an exact colour leave room for shading and antialiasing.
bool IsAccentBlue(Pixel p)
{
    return p.b > 200 && p.r < 90 && p.g > 90 && p.g < 160;
}

} // namespace

TEST(Render, WindowPNGHasTheWindowsSizeAndItsControls)
{
    toolkit_test::TempFolder tmp;
    auto w = toolkit_test::SampleWindow();
    ASSERT_TRUE(w);
    std::string path = tmp.file("sample.png");
    ASSERT_EQ(SaveWindowAsPNG(*w, path, 1.0), kNoErr);
    SurfacePtr png(cairo_image_surface_create_from_png(path.c_str()));
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png.get()), 520);
    // The picture is 24 pixels taller than the window's frame. Points inside the window are
    // therefore shifted down by 24 below, as in 24 + 20 + 14.
    EXPECT_EQ(cairo_image_surface_get_height(png.get()), 420 + 24);
    // The checked box is filled with the accent colour; the OK button is the
    // default button and drawn prominent.
    EXPECT_TRUE(IsAccentBlue(At(png.get(), 340 + 12, 24 + 20 + 14)));
    EXPECT_TRUE(IsAccentBlue(At(png.get(), 420 + 6, 24 + 380 + 11)));
    // Unchecking turns the box white.
    w->findViewByName("mask")->setValue(0);
    ASSERT_EQ(SaveWindowAsPNG(*w, path, 1.0), kNoErr);
    // The loaded surface is a copy in memory, so the rewritten file has to be read again; reset
    // also destroys the old surface.
    png.reset(cairo_image_surface_create_from_png(path.c_str()));
    Pixel p = At(png.get(), 340 + 12, 24 + 20 + 14);
    EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
}

TEST(Render, DrawHandlersAndCustomViewsDraw)
{
    toolkit_test::TempFolder tmp;
    std::unique_ptr<Window> w = Window::create("Paint", {0, 0, 100, 60});
    ViewPtr custom = View::create(ViewKind::Custom, {}, {0, 0, 50, 60});
    // The handler draws from 0, 0 in the view's own coordinates and takes its extent from the
    // frame.
    AsKind<CustomView>(custom.get())->setDrawHandler([](View& v, cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, v.frame().width, v.frame().height);
        cairo_fill(cr);
    });
    ViewPtr button = View::create(ViewKind::PushButton, {}, {50, 0, 50, 60});
    bool sawContext = false;
    InstallEventHandler(button.get(), {{kEventClassControl, kEventControlDraw}}, [&](Event& e) {
        // The view must offer the same context as the event during drawing; after the save the
        // test expects it to be null again.
        sawContext = e.context != nullptr && e.view->currentDrawContext() == e.context;
        cairo_set_source_rgb(e.context, 0, 1, 0);
        cairo_paint(e.context);
        return kNoErr; // replaces the standard look
    });
    // Ownership moves to the root view below, so a plain pointer is kept for the check after
    // drawing.
    View* b = button.get();
    w->root()->addSubview(std::move(custom));
    w->root()->addSubview(std::move(button));
    std::string path = tmp.file("paint.png");
    ASSERT_EQ(SaveViewAsPNG(*w->root(), path, 2.0), kNoErr);
    EXPECT_TRUE(sawContext);
    EXPECT_EQ(b->currentDrawContext(), nullptr);
    SurfacePtr png(cairo_image_surface_create_from_png(path.c_str()));
    // At scale 2 the width of 100 becomes 200, and the pixels sampled at x 40 and 160 lie at 20
    // and 80 in window units, one inside each view.
    ASSERT_EQ(cairo_image_surface_get_width(png.get()), 200);
    Pixel left = At(png.get(), 40, 60), right = At(png.get(), 160, 60);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(right.g, 255);
    EXPECT_EQ(right.r, 0);
}

TEST(Render, UnwritableFileIsReported)
{
    std::unique_ptr<Window> w = Window::create("W", {0, 0, 10, 10});
    // The parent folder does not exist, so the file cannot be created and the error has to reach
    // the caller.
    EXPECT_NE(SaveWindowAsPNG(*w, "/nonexistent-folder/x.png"), kNoErr);
}

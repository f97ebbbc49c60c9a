// The Booklet/Watermark panel in a GTK window: the popups show the ticket's
// booklet and watermark choices, and the preview draws the watermark's page.

#include <filesystem>
#include <set>
#include <string>

#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "platform/system/folders.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "tests/support/temp_folder.h"
#include "vocabulary/images.h"

namespace gtk_test {
namespace {

using namespace toolkit;

// Calls the panel through its plug-in function table and checks the result in a GTK window. The
// fixture points the support folder at a temporary directory and opens the features bundle; the
// test fills a print session, then calls Prologue, Initialize and Open in that order before
// showing the window. The function table and the context live in the fixture, so TearDown can end
// the panel even when an assertion leaves the test early.
class BookletWatermarkInWindow : public PresenterTest {
protected:
    void SetUp() override
    {
        PresenterTest::SetUp();
        // The base SetUp may skip the test; going on would run assertions and change the support
        // folder for a test that does not run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(folder_.ok());
        std::filesystem::create_directories(folder_.file("support"));
        systemfolders::SetSupportFolder(folder_.file("support"));
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        images_ = CreateImageLoader(bundle_->resourcesPath());
    }
    void TearDown() override
    {
        // Both start out zero, so a test that stopped before Prologue made a context has nothing
        // to terminate. This comes before the support folder is reset and the base class tears
        // down.
        if (table_.Terminate && context_)
            table_.Terminate(context_, 0);
        systemfolders::SetSupportFolder(std::nullopt);
        PresenterTest::TearDown();
    }

    testsupport::TempFolder folder_{"ondak-booklet-watermark-gtk"};
    bundle::Bundle* bundle_ = nullptr;
    std::unique_ptr<ImageLoader> images_;
    PlugInIntfVTable table_{};
    PMPDEContext context_ = 0;
};

// Distinct grey levels in a PNG-sized drawing of `w`: a blank area has one.
size_t Shades(GtkWidget* w)
{
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly from memory.
    cairo_surface_flush(s);
    std::set<uint32_t> seen;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // ARGB32 takes four bytes a pixel, but a row may be padded, so rows are stepped by the stride
    // and not by 4 * width.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            seen.insert(*reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride + ptrdiff_t(4) * x));
    cairo_surface_destroy(s);
    return seen.size();
}

TEST_F(BookletWatermarkInWindow, PopupsShowTheTicketAndThePreviewDrawsTheWatermark)
{
    printing::PrintSession session;
    session.printSettings().setItem(kWatermarkKey, plist::String::create("Confidential").get(), "com.ondak.print");
    session.printSettings().setItem("com.ondak.print.BookletLayout", plist::Boolean::create(true).get(),
                                    "com.ondak.print");

    PanelInterface* object = nullptr;
    ASSERT_EQ(GetBookletWatermarkPanelInterface(&object), 0);
    table_ = *object->vtable;
    OndakValueRef kind = nullptr, title = nullptr;
    OSType creator = 0;
    uint32_t h = 0, v = 0;
    ASSERT_EQ(table_.Prologue(&context_, &creator, &kind, &title, &h, &v), 0);
    OndakValueRelease(kind);
    OndakValueRelease(title);
    // The bundle goes into the context Prologue made, before Initialize runs.
    auto* c = reinterpret_cast<BookletWatermarkContext*>(context_);
    c->bundle = bundle_;

    auto window = Window::create("Print", {0, 0, 560, 420});
    auto host = View::create(ViewKind::Container, {}, {0, 0, 560, 420});
    // Taken before the move: the root view owns the host afterwards, and this pointer is what
    // Initialize receives.
    View* hostView = host.get();
    window->root()->addSubview(std::move(host));
    auto* s = reinterpret_cast<OndakPrintSessionRef>(&session);
    ASSERT_EQ(table_.Initialize(context_, nullptr, 0, reinterpret_cast<OndakViewRef>(hostView), s), 0);
    ASSERT_EQ(table_.Open(context_), 0);
    show(std::move(window));

    const std::string screen = host::gtk::GtkPresenterDescribe(presenter());
    EXPECT_NE(screen.find("shows=\"Confidential\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("shows=\"Enabled\""), std::string::npos) << screen;
    ASSERT_NE(c->watermarkPreview, nullptr);
    GtkWidget* preview = widget(c->watermarkPreview);
    ASSERT_NE(preview, nullptr);
    // A plain page on a plain background with a plain border would give about three colours; more
    // than that needs something drawn on the page.
    EXPECT_GT(Shades(preview), 3u) << "the preview shows no page with a watermark";
    SaveDrawingPNG(preview, ArtifactPath("booklet-watermark-preview.png"));
}

} // namespace
} // namespace gtk_test

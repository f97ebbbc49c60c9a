// The image index and drawing pictures and icons into controls.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/toolkit/toolkit.h"
#include "tests/platform/toolkit/lsan_font_caches.h"
#include "vocabulary/images.h"
#include "platform/system/c_ptr.h"

using namespace toolkit;

namespace {

// The help fixture also carries the pictures used here, among them green.png, which is 20 pixels
// wide and 10 high.
const std::string kResources = std::string(ONDAK_TEST_DATA) + "/HelpFixture.plugin/Contents/Resources";

// A 40x30 surface in memory whose pixels can be read back one at a time after drawing.
struct Canvas {
    CPtr<cairo_surface_t, cairo_surface_destroy> owner{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30)};
    // Borrowed from `owner`. Members are initialised in the order they are declared, so `owner`
    // has to stay above this line.
    cairo_surface_t* surface = owner.get();
    uint32_t at(int x, int y)
    {
        // Cairo may hold back drawing, so it must be flushed before the memory is read directly.
        // Rows are found through the stride, because a row can be longer than width * 4 bytes.
        cairo_surface_flush(surface);
        return *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                            ptrdiff_t(y) * cairo_image_surface_get_stride(surface) + ptrdiff_t(x) * 4);
    }
};

// ARGB32 pixels are native 32-bit values with alpha in the top byte: here opaque, red 0, green 200
// and blue 0.
constexpr uint32_t kGreen = 0xFF00C800;
constexpr uint32_t kMagenta = 0xFFFF00FF;

// Draws `view` into the canvas (prefilled magenta) and returns the canvas.
void Render(View& view, Canvas& canvas)
{
    CPtr<cairo_t, cairo_destroy> cr(cairo_create(canvas.surface));
    // Magenta is neither the picture's colour nor the erased background, so a pixel that is still
    // magenta was not touched by the view.
    cairo_set_source_rgb(cr.get(), 1, 0, 1);
    cairo_paint(cr.get());
    DrawView(view, cr.get());
}

} // namespace

TEST(ImageLoader, IndexesEveryFileByName)
{
    std::unique_ptr<ImageLoader> loader = CreateImageLoader(kResources);
    // Creating a loader also makes it the current one, which is how DrawImage finds it without an
    // argument.
    EXPECT_EQ(GetImageLoader(), loader.get());
    EXPECT_EQ(loader->pathForName("dot.png"), kResources + "/pics/nested/dot.png");
    EXPECT_EQ(loader->pathForName("index.html"), kResources + "/English.lproj/HelpBook/index.html");
    EXPECT_EQ(loader->pathForName("nested"), ""); // folders are not indexed
    std::shared_ptr<Image> green = loader->image("green.png");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->width(), 20);
    // The same shared object comes back, which a second decoding would not give.
    EXPECT_EQ(loader->image("green.png"), green); // decoded once
    EXPECT_EQ(loader->image("missing.png"), nullptr);
    // This name is in the index, but the file isn't a picture, so decoding gives null just as an
    // unknown name does.
    EXPECT_EQ(loader->image("index.html"), nullptr);
    loader.reset();
    // Destroying the loader also clears the current one, so no dangling pointer is left behind.
    EXPECT_EQ(GetImageLoader(), nullptr);
}

// Every open of the pane makes a loader: the folder is walked once, and the
// later of two files of one name (in sorted path order) still wins.
TEST(ImageLoader, AFolderIsWalkedOncePerProcess)
{
    // A writable array, because mkdtemp replaces the XXXXXX in place. The fresh name also means
    // that this process has not walked the folder before.
    char folder[] = "/tmp/ondak-images-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    std::filesystem::create_directories(root + "/a");
    std::filesystem::create_directories(root + "/b");
    // The contents are not real pictures. Only paths are asked for, so nothing is decoded.
    std::ofstream(root + "/a/same.png") << "a";
    std::ofstream(root + "/b/same.png") << "b";
    {
        std::unique_ptr<ImageLoader> first = CreateImageLoader(root);
        EXPECT_EQ(first->pathForName("same.png"), root + "/b/same.png");
        // Two files share one name and therefore one entry, the one under /b.
        EXPECT_EQ(first->count(), 1u);
    }
    // Written after the first walk. The second loader reuses that walk's result and so doesn't
    // know the file.
    std::ofstream(root + "/late.png") << "late";
    std::unique_ptr<ImageLoader> second = CreateImageLoader(root);
    EXPECT_EQ(second->pathForName("same.png"), root + "/b/same.png");
    EXPECT_EQ(second->pathForName("late.png"), ""); // not walked again
    second.reset();
    std::filesystem::remove_all(root);
}

TEST(DrawImage, CentresThePictureAndErasesFirst)
{
    std::unique_ptr<ImageLoader> loader = CreateImageLoader(kResources);
    // The view has the canvas's size and sits at its origin, so view coordinates are also canvas
    // pixels.
    ViewPtr v = View::create(ViewKind::Custom, {}, {0, 0, 40, 30});
    std::string name = "green.png";
    bool keep = false;
    // `name` and `keep` are captured by reference, so changing them below changes what the next
    // Render draws.
    InstallEventHandler(v.get(), {{kEventClassControl, kEventControlDraw}}, [&](Event& e) {
        DrawImage(name.c_str(), e.view, keep);
        return kNoErr;
    });
    Canvas c;
    Render(*v, c);
    // 20x10 centred in 40x30: offsets (10, 10).
    EXPECT_EQ(c.at(10, 10), kGreen);
    // The picture's last pixel: 10 + 20 - 1 = 29 across and 10 + 10 - 1 = 19 down. The check at
    // (30, 20) is one step past it.
    EXPECT_EQ(c.at(29, 19), kGreen);
    EXPECT_NE(c.at(9, 10), kGreen);
    EXPECT_NE(c.at(9, 10), kMagenta); // erased to the background
    EXPECT_NE(c.at(30, 20), kGreen);

    name = "not-indexed.png";
    Render(*v, c);
    EXPECT_NE(c.at(15, 15), kMagenta); // erased, nothing drawn
    EXPECT_NE(c.at(15, 15), kGreen);

    keep = true;
    Render(*v, c);
    EXPECT_EQ(c.at(15, 15), kMagenta); // background kept, nothing drawn
    // A null view has to be tolerated. The check is simply that the call returns.
    DrawImage("green.png", nullptr, false);
}

TEST(DrawImage, OddDifferencesRoundTowardZero)
{
    std::unique_ptr<ImageLoader> loader = CreateImageLoader(kResources);
    ViewPtr v = View::create(ViewKind::Custom, {}, {0, 0, 25, 13});
    InstallEventHandler(v.get(), {{kEventClassControl, kEventControlDraw}}, [](Event& e) {
        DrawImage("green.png", e.view, false);
        return kNoErr;
    });
    Canvas c;
    Render(*v, c);
    // (25 - 20) / 2 = 2, (13 - 10) / 2 = 1.
    EXPECT_EQ(c.at(2, 1), kGreen);
    // The pixels just left of and just above the corner pin the offset from the other side.
    // Rounding up would start the picture at (3, 2) and leave (2, 1) without green.
    EXPECT_NE(c.at(1, 1), kGreen);
    EXPECT_NE(c.at(2, 0), kGreen);
}

TEST(InitializeIcon, DrawsTheIconPropertysPicture)
{
    std::unique_ptr<ImageLoader> loader = CreateImageLoader(kResources);
    ViewPtr v = View::create(ViewKind::PushButton, {}, {0, 0, 40, 30});
    v->setTitle("Button");
    EXPECT_EQ(InitializeIcon(v.get()), kNoErr);
    // Initialising the same view a second time is allowed and reports success again.
    EXPECT_EQ(InitializeIcon(v.get()), kNoErr);
    EXPECT_EQ(InitializeIcon(nullptr), kParamErr);
    Canvas c;
    Render(*v, c);
    EXPECT_NE(c.at(15, 15), kGreen); // no icon property: the button's own look
    std::u16string name = u"green.png";
    // The property holds bare UTF-16 units without a terminator, and its size is in bytes: 9
    // characters make 18. It is set after InitializeIcon and still takes effect, so it is read
    // when drawing.
    v->setProperty(kIconPropertyCreator, kIconPropertyTag, name.data(), name.size() * 2);
    Render(*v, c);
    EXPECT_EQ(c.at(15, 15), kGreen);
    // The picture is centred from (10, 10), so this pixel lies outside it.
    EXPECT_NE(c.at(5, 5), kGreen);
}

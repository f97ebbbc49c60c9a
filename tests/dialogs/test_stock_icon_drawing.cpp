// The stock icon as drawn from the plug-in's pictures: the base sheet in the
// paper's colour with the overlays on top, read back from a PNG of the view.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/stock_menus.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/render.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/images.h"

namespace {

struct RGB {
    int r, g, b;
    bool near(RGB o) const { return std::abs(r - o.r) <= 8 && std::abs(g - o.g) <= 8 && std::abs(b - o.b) <= 8; }
};

std::ostream& operator<<(std::ostream& out, RGB c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

class StockIconDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        ASSERT_NE(bundle_, nullptr) << error;
        images_ = CreateImageLoader(bundle_->resourcesPath());
        char pattern[] = "/tmp/ondak-stock-icon-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        window_ = toolkit::Window::create("Icon", {0, 0, 100, 100});
        auto icon = toolkit::View::create(toolkit::ViewKind::Custom, {toolkit::FourCC("Otst"), 1}, {10, 10, 80, 80});
        icon_ = icon.get();
        window_->root()->addSubview(std::move(icon));
        data_.bundle = bundle_;
        data_.stock = &stock_;
        data_.iconView = icon_;
        // No button: only the icon drawing is installed.
        ASSERT_EQ(InitializeStockMenuButton(nullptr, &data_), 0);
        ASSERT_EQ(data_.handlers.size(), 1u);
    }
    void TearDown() override
    {
        FinalizeStockMenuButton(&data_);
        std::filesystem::remove_all(dir_);
    }

    // The icon view drawn into a PNG and read back; `x`, `y` in the view.
    RGB pixel(int x, int y)
    {
        const std::string path = dir_ + "/icon.png";
        EXPECT_EQ(toolkit::SaveViewAsPNG(*icon_, path), 0);
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + ptrdiff_t(y) * cairo_image_surface_get_stride(s);
        const uint32_t argb = *reinterpret_cast<const uint32_t*>(row + ptrdiff_t(x) * 4);
        cairo_surface_destroy(s);
        return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    }

    bundle::Bundle* bundle_ = nullptr;
    std::unique_ptr<ImageLoader> images_;
    std::string dir_;
    std::unique_ptr<toolkit::Window> window_;
    toolkit::View* icon_ = nullptr;
    Stock stock_;
    _StockMenuCommandEventHandlerData data_;
};

// The 64-point pictures sit centred in the 80-point view: offset 8.
constexpr int kOffset = 8;
constexpr RGB kPink{245, 175, 200};
constexpr RGB kHole{20, 20, 20};

TEST_F(StockIconDrawing, APunchedPinkEnvelopeShowsItsHolesOverTheEnvelope)
{
    stock_.setType(8);
    stock_.setColor(5);
    const RGB background = pixel(1, 1);
    EXPECT_TRUE(pixel(kOffset + 31, kOffset + 20).near(kPink)) << pixel(kOffset + 31, kOffset + 20);
    EXPECT_TRUE(pixel(kOffset + 16, kOffset + 44).near(kPink)) << "no hole before punching";

    stock_.setPunched(2);
    EXPECT_TRUE(pixel(kOffset + 16, kOffset + 44).near(kHole)) << pixel(kOffset + 16, kOffset + 44);
    EXPECT_TRUE(pixel(kOffset + 31, kOffset + 20).near(kPink));

    // Without a stock the view is only erased.
    data_.stock = nullptr;
    EXPECT_TRUE(pixel(kOffset + 31, kOffset + 20).near(background)) << pixel(kOffset + 31, kOffset + 20);
}

TEST_F(StockIconDrawing, HeavyweightDrawsItsBorderOverTheSheet)
{
    stock_.setType(12);
    stock_.setColor(4);
    // Inside the sheet, on the heavyweight frame (brown) and off it (green).
    EXPECT_TRUE(pixel(kOffset + 16, kOffset + 30).near({130, 90, 50})) << pixel(kOffset + 16, kOffset + 30);
    EXPECT_TRUE(pixel(kOffset + 30, kOffset + 30).near({140, 210, 140})) << pixel(kOffset + 30, kOffset + 30);
    stock_.setType(1);
    EXPECT_TRUE(pixel(kOffset + 16, kOffset + 30).near({140, 210, 140})) << pixel(kOffset + 16, kOffset + 30);
}

} // namespace

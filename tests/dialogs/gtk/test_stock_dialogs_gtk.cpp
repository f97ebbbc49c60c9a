// The three stock selection dialogs as they run in GTK windows, filled from
// the example printer's PPD: each is shown, drawn, kept as a screenshot in
// gui-artifacts/ and cancelled through its own Cancel button.

#include <algorithm>
#include <functional>
#include <string>

#include "model/stock_menus.h"
#include "dialogs/stock_dialogs.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/application.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "tests/vocabulary/ppd_test_support.h"
#include "vocabulary/images.h"

namespace gtk_test {
namespace {

using namespace toolkit;

// Runs each stock dialog in a real GTK window, and a stock icon in a window of its own, and saves
// pictures of what was drawn. SetUp opens the features bundle, makes the image loader and puts the
// example PPD in force before a test body runs. The dialog tests hand capture a lambda that blocks
// in the modal call, while queued steps find the window, wait for a draw, save it and press
// Cancel. Each test then checks values that a cancelled dialog must leave alone. The icon test has
// no modal loop and shows its window itself.
class StockDialogsInWindows : public PresenterTest {
protected:
    void SetUp() override
    {
        PresenterTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before going on.
        if (IsSkipped())
            return;
        std::string error;
        bundle_ = bundle::Bundle::open(ONDAK_FEATURES_BUNDLE, &error);
        // The assertion leaves SetUp on failure, which keeps the next line from dereferencing a
        // null bundle.
        ASSERT_NE(bundle_, nullptr) << error;
        images_ = CreateImageLoader(bundle_->resourcesPath());
        printer_ = std::make_unique<ppdtest::CurrentPrinter>(ppdtest::ExamplePPD("ondak-c4050-mfp.ppd"));
        // The unit outlives a dialog run in this global, so it is reset to keep one test from
        // deciding how the next one opens.
        gCurrentUnits = 0;
    }

    // Runs `dialog` (which opens the window `name` modally) while steps wait
    // for its GTK window to be drawn, save it and press Cancel.
    void capture(const std::string& name, const std::function<int32_t(int32_t*)>& dialog)
    {
        // These locals are captured by reference in the steps. That holds because dialog() below
        // does not return until the steps have closed the window.
        bool saved = false;
        DrawCounter drawn;
        GtkWidget* shown = nullptr;
        Steps steps({[&] {
                         Window* w = Application::shared().modalWindow();
                         // Returning false means not ready yet: the dialog may still be opening,
                         // or another window may be the modal one.
                         if (!w || w->name() != name)
                             return false;
                         shown = gtkWindow(w);
                         if (!shown || !gtk_widget_get_mapped(shown))
                             return false;
                         // The counter is attached before the redraw is requested, so the draw
                         // that the second step waits for cannot be missed.
                         drawn.attach(shown);
                         gtk_widget_queue_draw(shown);
                         return true;
                     },
                     [&] {
                         if (drawn.count == 0)
                             return false;
                         Window* w = Application::shared().modalWindow();
                         // Spaces become dashes: "Custom Size Setup" is saved as
                         // stock-dialog-Custom-Size-Setup.png.
                         std::string file = "stock-dialog-" + name + ".png";
                         std::replace(file.begin(), file.end(), ' ', '-');
                         // The picture has to be taken before Cancel is pressed, since the click
                         // ends the dialog and its window.
                         saved = host::gtk::GtkPresenterSaveWindowPNG(presenter(), *w, ArtifactPath(file)) == kNoErr;
                         GtkWidget* cancel = FindButton(shown, "Cancel");
                         EXPECT_NE(cancel, nullptr);
                         if (cancel)
                             gtk_button_clicked(GTK_BUTTON(cancel));
                         return true;
                     }});
        int32_t result = 0;
        EXPECT_EQ(dialog(&result), 0);
        // 2 is the result of Cancel; the zero checked before it only says that the dialog ran.
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(steps.finished());
        EXPECT_TRUE(saved);
    }

    bundle::Bundle* bundle_ = nullptr;
    std::unique_ptr<ImageLoader> images_;
    std::unique_ptr<ppdtest::CurrentPrinter> printer_;
};

TEST_F(StockDialogsInWindows, AdvancedPaperSelection)
{
    Stock stock;
    DefaultStock(stock, kJobContextInsert);
    stock.setColor(2);
    // A copy taken before the run, because the dialog is given the address of the stock itself.
    const Stock before(stock);
    capture("Advanced Paper Selection", [&](int32_t* result) {
        return RunModalAdvancedStockSelection(bundle_, 0, kJobContextInsert, true, &stock, result);
    });
    EXPECT_TRUE(stock == before);
}

TEST_F(StockDialogsInWindows, CustomSize)
{
    int32_t width = kUnsetValue, length = kUnsetValue;
    capture("Custom Size Setup",
            [&](int32_t* result) { return RunModalCustomStockSizeDialog(bundle_, result, &width, &length); });
    EXPECT_EQ(width, kUnsetValue);
}

TEST_F(StockDialogsInWindows, TransparencySeparators)
{
    Stock stock;
    stock.setColor(4);
    int32_t option = kSeparatorOptionBlank;
    capture("Transparency Separators",
            [&](int32_t* result) { return RunModalSeparatorsDialog(bundle_, &option, &stock, result); });
    EXPECT_EQ(option, kSeparatorOptionBlank);
}

TEST_F(StockDialogsInWindows, StockIconOfAColouredTypedPaper)
{
    // A green, punched, heavyweight gloss reloaded sheet: base, hole punch
    // and type overlay, drawn by the icon handler in a real window.
    auto window = Window::create("Stock Icon", {0, 0, 120, 120});
    auto icon = View::create(ViewKind::Custom, {FourCC("Otst"), 1}, {20, 20, 80, 80});
    // The raw pointer is kept because the move on the next line hands the view to the window,
    // leaving icon empty.
    View* raw = icon.get();
    window->root()->addSubview(std::move(icon));
    Stock stock;
    stock.setType(32);
    stock.setColor(4);
    stock.setPunched(2);
    _StockMenuCommandEventHandlerData data;
    data.bundle = bundle_;
    data.stock = &stock;
    data.iconView = raw;
    // There is no menu button here, only an icon view, and the call must still succeed with a null
    // button.
    ASSERT_EQ(InitializeStockMenuButton(nullptr, &data), 0);
    // Order matters: the base sheet comes first and the overlays are laid over it.
    const std::vector<std::string> expected = {"Paper_Reloaded-Green.gif", "Paper_Overlay-HolePunched.gif",
                                               "Paper_Overlay-HeavyweightGlossReloaded.gif"};
    EXPECT_EQ(StockIconImageNames(stock), expected);
    Window* shown = show(std::move(window));
    EXPECT_EQ(host::gtk::GtkPresenterSaveWindowPNG(presenter(), *shown, ArtifactPath("stock-icon-green-punched.png")),
              kNoErr);
    // Runs while the stock, the bundle and the view that data points to still exist.
    FinalizeStockMenuButton(&data);
}

} // namespace
} // namespace gtk_test

// The colour swatch: its data tags, drawing, click and space key through the
// colour picker, dragging colours out and dropping them in.

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstring>
#include <memory>
#include <string>

#include "controls/color_swatch.h"
#include "platform/graphics/canvas.h"

using namespace toolkit;

namespace {

// Exercises the colour swatch in a window with two of them, a red `a` and a green `b`. Both send
// the same command, and a handler on the window notes which view each came from, so a test can
// check the colour as well as who announced a change. User actions run as scripts through the
// toolkit, while data access, drawing and hand-made drags call the functions directly.
constexpr FourCharCode kSwatchCommand = FourCC("swCh");

class ColorSwatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = Window::create("Swatches", {100, 100, 200, 100});
        RGBColor16 red{65535, 0, 0}, green{0, 32768, 0};
        ASSERT_EQ(HIColorSwatchCreate(window.get(), {10, 10, 40, 30}, &red, &a), 0);
        ASSERT_EQ(HIColorSwatchCreate(window.get(), {60, 10, 40, 30}, &green, &b), 0);
        a->setName("a");
        b->setName("b");
        a->setCommand(kSwatchCommand);
        b->setCommand(kSwatchCommand);
        InstallEventHandler(window.get(), {{kEventClassCommand, kEventCommandProcess}}, [this](Event& e) {
            if (e.command.id != kSwatchCommand)
                return kEventNotHandledErr;
            commandsFrom.push_back(e.command.view);
            return kNoErr;
        });
        window->show();
    }

    // The host knows no commands of its own, so a script here can use only what the script runner
    // itself provides.
    ScriptResult run(const std::string& text)
    {
        ScriptHost host;
        host.command = [](const ScriptCommand&, std::string*) { return kScriptUnknownCommand; };
        return RunScript(text, host);
    }

    // The colour starts as 1,1,1, which no test expects, so a getter that reports success without
    // writing anything is noticed.
    RGBColor16 colorOf(View* v)
    {
        RGBColor16 c{1, 1, 1};
        EXPECT_EQ(HIColorSwatchGetColor(v, &c), 0);
        return c;
    }

    std::unique_ptr<Window> window;
    View* a = nullptr;
    View* b = nullptr;
    std::vector<View*> commandsFrom;
};

TEST_F(ColorSwatch, ColourDataIsExactlySixBytes)
{
    RGBColor16 blue{0, 0, 65535};
    EXPECT_EQ(HIColorSwatchSetColor(a, &blue), 0);
    EXPECT_EQ(colorOf(a), blue);
    // A colour is three 16-bit channels, 6 bytes. Both a shorter and a longer block must be
    // refused, and the blue set before must survive both attempts.
    uint8_t four[4] = {1, 2, 3, 4};
    EXPECT_EQ(HIColorSwatchSetData(a, kColorSwatchPart, kColorSwatchColorTag, four, 4), kDataSizeErr);
    uint8_t eight[8] = {};
    EXPECT_EQ(HIColorSwatchSetData(a, kColorSwatchPart, kColorSwatchColorTag, eight, 8), kDataSizeErr);
    EXPECT_EQ(colorOf(a), blue);

    // The kind tag answers with 8 bytes, the code 'cSwh' twice. It can be read but not written.
    uint8_t kind[8];
    size_t size = 0;
    ASSERT_EQ(HIColorSwatchGetData(a, kColorSwatchPart, kColorSwatchKindTag, sizeof kind, kind, &size), 0);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(kind), 8), "cSwhcSwh");
    EXPECT_EQ(HIColorSwatchSetData(a, kColorSwatchPart, kColorSwatchKindTag, kind, 8), kViewCannotErr);
    uint8_t colr[6];
    ASSERT_EQ(HIColorSwatchGetData(a, kColorSwatchPart, kColorSwatchColorTag, sizeof colr, colr, &size), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(0, std::memcmp(colr, &blue, 6));
    EXPECT_EQ(AsKind<CustomView>(a)->classKind(), kColorSwatchKind);
    EXPECT_TRUE(a->acceptsFocus());

    // Swatch behaviour can be attached neither to a push button nor to a view that already has it.
    ViewPtr plain = View::create(ViewKind::PushButton);
    EXPECT_EQ(HIColorSwatchSetColor(plain.get(), &blue), kViewCannotErr);
    EXPECT_EQ(AttachColorSwatch(plain.get(), blue), kViewCannotErr);
    EXPECT_EQ(AttachColorSwatch(a, blue), kViewCannotErr); // once only
}

TEST_F(ColorSwatch, ClickAndSpaceOpenThePickerAndAPickIsAnnounced)
{
    ScriptResult r = run("click @a\nexpect-window \"Colors\"\npick-colour 1000 2000 3000\n"
                         "expect-property @a 'cSwh' 'colr' colour 1000,2000,3000\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(colorOf(a), (RGBColor16{1000, 2000, 3000}));
    ASSERT_EQ(commandsFrom.size(), 1u);
    EXPECT_EQ(commandsFrom[0], a);

    // The space key goes to `b`, which ends up with the focus. The 8-bit FF of the script becomes
    // 65535 in 16 bits (255 * 257).
    r = run("key space @b\npick-colour #0000FF\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(colorOf(b), (RGBColor16{0, 0, 65535}));
    // The list still holds the command of the first pick, so two entries mean one for each pick.
    EXPECT_EQ(commandsFrom.size(), 2u);
    EXPECT_EQ(window->focus(), b);
}

TEST_F(ColorSwatch, ACancelledPickChangesNothingAndSendsNoCommand)
{
    ScriptResult r = run("click @a\npick-colour cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(colorOf(a), (RGBColor16{65535, 0, 0}));
    EXPECT_TRUE(commandsFrom.empty());
}

TEST_F(ColorSwatch, ColoursAreDraggedFromOneSwatchToAnother)
{
    ScriptResult r = run("drag @a to @b\nexpect-property @b 'cSwh' 'colr' colour 65535,0,0\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // Only the receiving swatch announces a change; the source keeps its colour and stays silent.
    ASSERT_EQ(commandsFrom.size(), 1u);
    EXPECT_EQ(commandsFrom[0], b);
    EXPECT_EQ(colorOf(a), (RGBColor16{65535, 0, 0}));
}

TEST_F(ColorSwatch, OnlySixBytesOfColourAreTakenFromADrop)
{
    // 4 bytes, 8 bytes and another flavour are refused; six bytes are taken.
    ScriptResult r = run("drop @b 'colr' hex 01020304 refused\n"
                         "drop @b 'colr' hex 0102030405060708 refused\n"
                         "drop @b 'TEXT' string \"red\" refused\n"
                         "expect-property @b 'cSwh' 'colr' colour 0,32768,0\n"
                         "drop @b 'colr' colour 7,8,9\n"
                         "expect-property @b 'cSwh' 'colr' colour 7,8,9\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // Of the four drops just one was taken, so a single command shows that refused drops announce
    // nothing.
    EXPECT_EQ(commandsFrom.size(), 1u);
    // Without the word "refused" the script expects the drop to succeed, so the same kind of
    // refusal now fails the script and gives its message.
    r = run("drop @b 'colr' hex 0102 \n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.message.find("refused the drop"), std::string::npos) << r.message;
}

TEST_F(ColorSwatch, TheFirstColourFlavourOfADragDecidesAndTheAnswerIsKeptPerDrag)
{
    Drag drag;
    // The text item comes first and must be passed over. The second colour flavour has only 2
    // bytes, so a search that did not stop at the first one would end in a refusal.
    DragItem text, colour;
    text.flavors.push_back({FourCC("TEXT"), {'h', 'i'}});
    RGBColor16 c{5, 6, 7};
    const auto* p = reinterpret_cast<const uint8_t*>(&c);
    colour.flavors.push_back({kColorSwatchDragFlavor, std::vector<uint8_t>(p, p + 6)});
    colour.flavors.push_back({kColorSwatchDragFlavor, {1, 2}});
    drag.items = {text, colour};
    EXPECT_EQ(UserDrop(b, drag), 0);
    EXPECT_EQ(colorOf(b), c);
    // The same drag again is answered from what was found before, even though
    // its data changed meanwhile.
    drag.items[1].flavors[0].second = {9, 9};
    EXPECT_EQ(UserDrop(b, drag), 0);
    // The copy takes over the id as well, so it is changed to make this a different drag. The
    // swatch then looks at the data afresh, meets the two bytes {9, 9} and refuses.
    Drag other = drag;
    other.id = 0;
    EXPECT_EQ(UserDrop(b, other), kDragNotAcceptedErr);
}

TEST_F(ColorSwatch, DrawsABevelAroundItsColourInsetByFive)
{
    graphics::ImageCanvas canvas(40, 30);
    DrawView(*a, canvas.context());
    // Cairo asks for a flush before the pixels of a surface are read directly.
    cairo_surface_flush(canvas.surface());
    auto pixel = [&](int x, int y) {
        // The stride counts bytes, so the row is found on the byte pointer before the cast, and
        // `x` then counts whole 32-bit pixels.
        const unsigned char* d = cairo_image_surface_get_data(canvas.surface());
        return reinterpret_cast<const uint32_t*>(d + size_t(y) *
                                                         size_t(cairo_image_surface_get_stride(canvas.surface())))[x];
    };
    // An inset of 5 in a 40 by 30 view leaves columns 5 to 34 and rows 5 to 24 for the colour. The
    // first two points are its corners; the two at columns 4 and 35 lie just outside.
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(34, 24), 0xFFFF0000u);
    EXPECT_EQ(pixel(20, 15), 0xFFFF0000u);
    EXPECT_NE(pixel(4, 15), 0xFFFF0000u);
    EXPECT_NE(pixel(35, 15), 0xFFFF0000u);

    // The drag image: a 10 by 10 square of the colour in a black frame.
    Drag drag;
    // The drag start is sent by hand with an empty drag, which the swatch fills with one item and
    // a function that draws the image.
    Event start(kEventClassControl, kEventControlDragStart);
    start.drag = &drag;
    SendEvent(a, start);
    ASSERT_EQ(drag.items.size(), 1u);
    EXPECT_EQ(drag.imageSize.width, 10);
    ASSERT_TRUE(drag.drawImage);
    graphics::ImageCanvas image(10, 10);
    drag.drawImage(image.context());
    cairo_surface_flush(image.surface());
    const auto* d = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image.surface()));
    // Here the stride is turned into pixels, because `d` already points to 32-bit values.
    int stride = cairo_image_surface_get_stride(image.surface()) / 4;
    EXPECT_EQ(d[0], 0xFF000000u);
    EXPECT_EQ(d[5 * stride + 5], 0xFFFF0000u);
}

TEST_F(ColorSwatch, RegionsHitTestAndSize)
{
    // Regions are in the view's own coordinates, so they start at 0,0 although the swatch sits at
    // 10,10. The content part is the colour area: 40 - 2 * 5 = 30 wide and 30 - 2 * 5 = 20 high.
    Rect r;
    ASSERT_EQ(HIColorSwatchGetRegion(a, kColorSwatchPart, &r), 0);
    EXPECT_EQ(r, (Rect{0, 0, 40, 30}));
    ASSERT_EQ(HIColorSwatchGetRegion(a, -1, &r), 0);
    EXPECT_EQ(r, (Rect{0, 0, 40, 30}));
    ASSERT_EQ(HIColorSwatchGetRegion(a, kPartContent, &r), 0);
    EXPECT_EQ(r, (Rect{5, 5, 30, 20}));
    EXPECT_EQ(HIColorSwatchGetRegion(a, 3, &r), -30560);
    EXPECT_EQ(HIColorSwatchHitTest(a, {1, 1}), kColorSwatchPart);
    // Column 40 is the first one past the right edge, as a width of 40 covers 0 to 39.
    EXPECT_EQ(HIColorSwatchHitTest(a, {40, 1}), kPartNone);
    EXPECT_EQ(HIColorSwatchGetMinimumSize().width, 20);
    // A swatch asked for at 8 by 8 is raised to the minimum of 20 by 20, and a null initial colour
    // is accepted.
    View* small = nullptr;
    ASSERT_EQ(HIColorSwatchCreate(window.get(), {0, 0, 8, 8}, nullptr, &small), 0);
    EXPECT_EQ(small->frame().width, 20);
    EXPECT_EQ(small->frame().height, 20);
}

} // namespace

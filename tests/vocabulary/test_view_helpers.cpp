// View helpers: summary text views, embedding, tabs, best sizes, stacking.

#include <gtest/gtest.h>

#include "platform/toolkit/toolkit.h"
#include "vocabulary/view_helpers.h"

using namespace toolkit;

// Small view trees are built in memory and handed to the view helpers, and the tests compare the
// returned status, the frames and the parent links with values worked out by hand. Ownership moves
// with ViewPtr: once a view has been added to a parent, the test reaches it through a raw pointer
// instead. No state is shared between the tests. Error cases, such as a null view or an ID that is
// not in the layout, are checked after the normal calls.
TEST(SummaryTextView, SetupMakesAReadOnlyEmptyTextView)
{
    std::unique_ptr<Window> w = Window::create("W", {0, 0, 300, 200});
    ViewPtr pane = View::create(ViewKind::Container, {FourCC("OPDE"), 5}, {10, 10, 200, 60});
    View* p = pane.get();
    w->root()->addSubview(std::move(pane));
    ASSERT_EQ(SetupTextViewControl(p, 9), kNoErr);
    ASSERT_EQ(p->childCount(), 1u);
    auto* tv = AsKind<TextView>(p->childAt(0));
    ASSERT_NE(tv, nullptr);
    EXPECT_FLOAT_EQ(tv->fontSize(), 9);
    EXPECT_EQ(tv->frame(), (Rect{0, 0, 200, 60}));
    EXPECT_TRUE(tv->isReadOnly());
    EXPECT_TRUE(tv->text().empty());
    EXPECT_FALSE(tv->option(kTextViewOptionWordWrapDefault));
    EXPECT_FALSE(tv->option(kTextViewOptionDrawCaret));

    EXPECT_EQ(UpdateSummaryTextView(p, "Letter\nPlain paper"), kNoErr);
    EXPECT_EQ(tv->text(), "Letter\nPlain paper");
    // Checked again after the text has changed: an update may not leave the view editable.
    EXPECT_TRUE(tv->isReadOnly());
    plist::Ref<plist::String> empty = plist::String::create("");
    EXPECT_EQ(UpdateSummaryTextView(p, empty.get()), kNoErr);
    EXPECT_EQ(tv->text(), "");
    EXPECT_TRUE(tv->isReadOnly());
    // The cast names the plist::String form of the call, so that the null string and not the plain
    // text form is tested.
    EXPECT_EQ(UpdateSummaryTextView(p, static_cast<const plist::String*>(nullptr)), kParamErr);
    EXPECT_EQ(SetupTextViewControl(p, 11), kNoErr); // again: the same text view
    EXPECT_EQ(p->childCount(), 1u);
    EXPECT_EQ(SetupTextViewControl(nullptr, 9), kParamErr);
    EXPECT_EQ(UpdateSummaryTextView(nullptr, "x"), kParamErr);

    // A view that is itself a text view is set up in place, so it gets no child and updates go
    // straight to it.
    ViewPtr direct = View::create(ViewKind::TextView);
    ASSERT_EQ(SetupTextViewControl(direct.get(), 10), kNoErr);
    EXPECT_EQ(direct->childCount(), 0u);
    EXPECT_EQ(UpdateSummaryTextView(direct.get(), "ok"), kNoErr);
    EXPECT_EQ(AsKind<TextView>(direct.get())->text(), "ok");
}

TEST(ViewHelpers, EmbedAndShowMovesAndShows)
{
    std::unique_ptr<Window> w = Window::create("W", {0, 0, 300, 200});
    ViewPtr a = View::create(ViewKind::Container);
    ViewPtr b = View::create(ViewKind::PushButton);
    b->setVisible(false);
    // Taken before the moves below, which leave a and b empty.
    View* button = b.get();
    View* parent = a.get();
    w->root()->addSubview(std::move(a));
    w->root()->addSubview(std::move(b));
    EXPECT_EQ(EmbedAndShowControl(button, parent), kNoErr);
    EXPECT_EQ(button->parent(), parent);
    EXPECT_TRUE(button->isVisible());
    // The button now sits inside parent, so embedding parent in the button would close a loop in
    // the view tree.
    EXPECT_EQ(EmbedAndShowControl(parent, button), kEmbedErr);
    EXPECT_EQ(EmbedAndShowControl(nullptr, parent), kParamErr);
}

TEST(ViewHelpers, UpdateTabControlShowsOnlyTheChosenPane)
{
    ViewPtr tabs = View::create(ViewKind::TabControl);
    AsKind<TabControl>(tabs.get())->addTab("One");
    AsKind<TabControl>(tabs.get())->addTab("Two");
    ViewPtr one = View::create(ViewKind::Container), two = View::create(ViewKind::Container);
    View* panes[] = {one.get(), two.get()};
    // Tab values count from 1 while panes counts from 0: value 2 shows panes[1].
    tabs->setValue(2);
    // Read after setValue, so that a redraw requested by setValue cannot satisfy the check below.
    uint64_t redraws = tabs->displayRequestCount();
    EXPECT_EQ(UpdateTabControl(tabs.get(), 2, panes), kNoErr);
    EXPECT_FALSE(one->isVisible());
    EXPECT_FALSE(one->isEnabled());
    EXPECT_FALSE(one->isActive());
    EXPECT_TRUE(two->isVisible());
    EXPECT_TRUE(two->isEnabled());
    EXPECT_TRUE(two->isActive());
    EXPECT_GT(tabs->displayRequestCount(), redraws);
    tabs->setValue(1);
    UpdateTabControl(tabs.get(), 2, panes);
    EXPECT_TRUE(one->isVisible());
    EXPECT_FALSE(two->isVisible());
}

TEST(ViewHelpers, SetControlBestRectFlags)
{
    // A button whose best size differs from its frame in both directions.
    ViewPtr probe = View::create(ViewKind::PushButton);
    probe->setTitle("A title of some length");
    Size best = probe->bestSize();
    // The right edge is 100 + 40 = 140 and the bottom 50 + 40 = 90; the expected rectangles below
    // use both.
    const Rect old{100, 50, 40, 40};
    // An axis with no kept edge is centred on the old frame, and one kept edge stays where it was.
    // With both side edges and the top kept, the width stays 40 and the height becomes 40 +
    // best.width.
    struct Case {
        uint32_t flags;
        Rect expected;
    } cases[] = {
        {0, {100 + (40 - best.width) / 2, 50 + (40 - best.height) / 2, best.width, best.height}},
        {kBestRectKeepLeft | kBestRectKeepTop, {100, 50, best.width, best.height}},
        {kBestRectKeepRight | kBestRectKeepBottom, {140 - best.width, 90 - best.height, best.width, best.height}},
        {kBestRectKeepLeft | kBestRectKeepRight | kBestRectKeepTop, {100, 50, 40, 40 + 40 * best.width / 40}},
        {kBestRectKeepLeft | kBestRectKeepRight | kBestRectKeepTop | kBestRectKeepBottom, {100, 50, 40, 40}},
    };
    for (const Case& c : cases) {
        // The previous case left its result in the frame, so it is put back first.
        probe->setFrame(old);
        EXPECT_EQ(SetControlBestRect(probe.get(), c.flags, nullptr, nullptr), kNoErr);
        EXPECT_EQ(probe->frame(), c.expected) << c.flags;
    }
    probe->setFrame(old);
    // Both values go in and come out. On entry they shift the frame, 100 + 5 = 105 and 50 - 2 =
    // 48; on return the change in size has been added to them.
    float dx = 5, dy = -2;
    SetControlBestRect(probe.get(), kBestRectKeepLeft | kBestRectKeepTop, &dx, &dy);
    EXPECT_EQ(probe->frame(), (Rect{105, 48, best.width, best.height}));
    EXPECT_FLOAT_EQ(dx, 5 + best.width - 40);
    EXPECT_FLOAT_EQ(dy, -2 + best.height - 40);
    EXPECT_EQ(SetControlBestRect(nullptr, 0, nullptr, nullptr), kParamErr);
}

TEST(ViewHelpers, AppendViewFromWindowAndUnpackStacksGroups)
{
    std::unique_ptr<Window> layout = Window::create("Layout", {0, 0, 300, 300});
    // The group's own origin, 40 and 200, must not show in the results; only its height and its
    // children's frames count.
    auto addGroup = [&](int32_t id, float height, std::vector<Rect> children) {
        ViewPtr g = View::create(ViewKind::Container, {FourCC("OPDE"), id}, {40, 200, 280, height});
        for (const Rect& r : children)
            g->addSubview(View::create(ViewKind::StaticText, {}, r));
        layout->root()->addSubview(std::move(g));
    };
    addGroup(1, 30, {{10, 5, 100, 20}, {120, 5, 100, 20}});
    addGroup(2, 24, {{12, 2, 50, 20}});
    std::unique_ptr<Window> panel = Window::create("Panel", {0, 0, 300, 300});
    View* target = panel->root();
    // Group 1 starts at 8, so its children at 5 land at 13. Its height of 30 moves y to 38, and
    // the child of group 2 at 2 lands at 40.
    float y = 8;
    ASSERT_EQ(AppendViewFromWindowAndUnpack(target, layout.get(), {FourCC("OPDE"), 1}, &y), kNoErr);
    ASSERT_EQ(AppendViewFromWindowAndUnpack(target, layout.get(), {FourCC("OPDE"), 2}, &y), kNoErr);
    EXPECT_FLOAT_EQ(y, 8 + 30 + 24);
    // Two children and one child: the group containers themselves are not moved across.
    ASSERT_EQ(target->childCount(), 3u);
    EXPECT_EQ(target->childAt(0)->frame(), (Rect{10, 13, 100, 20}));
    EXPECT_EQ(target->childAt(1)->frame(), (Rect{120, 13, 100, 20}));
    EXPECT_EQ(target->childAt(2)->frame(), (Rect{12, 40, 50, 20}));
    EXPECT_EQ(target->childAt(2)->window(), panel.get());
    EXPECT_EQ(AppendViewFromWindowAndUnpack(target, layout.get(), {FourCC("OPDE"), 9}, &y), kViewNotFoundErr);
    EXPECT_EQ(AppendViewFromWindowAndUnpack(target, nullptr, {FourCC("OPDE"), 1}, &y), kParamErr);
}

TEST(ViewHelpers, TranslateViewMovesTheFrame)
{
    ViewPtr v = View::create(ViewKind::PushButton, {}, {1, 2, 3, 4});
    TranslateView(v.get(), 10.5f, -2);
    EXPECT_EQ(v->frame(), (Rect{11.5f, 0, 3, 4}));
    // Nothing to compare here; the call only has to return.
    TranslateView(nullptr, 1, 1);
}

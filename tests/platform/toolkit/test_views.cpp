// Views: values, properties, the tree, focus, text editing, lists, menus.

#include <string>
#include <vector>

#include "toolkit_test_util.h"

using namespace toolkit;

// Checks views without any script: value ranges, attached properties, the view tree, focus, text
// editing, lists, popups and preferred sizes. Some tests use a single loose view, others a window
// that owns its views through the root. Adding a view moves its ViewPtr into the tree, so tests
// keep raw pointers from before the move and use them only while the window lives. Input goes
// through the User functions when events and refusals matter, and straight to the view when only
// its own logic does.
TEST(Views, ValueIsClampedToTheRange)
{
    ViewPtr v = View::create(ViewKind::Slider, {}, {0, 0, 100, 20});
    v->setMaximum(10);
    struct Case {
        int32_t set, expected;
    } cases[] = {{5, 5}, {11, 10}, {-1, 0}, {INT32_MAX, 10}, {INT32_MIN, 0}};
    // No minimum was set, so the negative cases show that the range starts at 0 by default.
    for (const Case& c : cases) {
        v->setValue(c.set);
        EXPECT_EQ(v->value(), c.expected) << c.set;
    }
    v->setValue(8);
    // Changing the range adjusts the current value at once: 8 drops to the new maximum of 4.
    v->setMaximum(4);
    EXPECT_EQ(v->value(), 4);
    // The new minimum lies above the maximum of 4, and the value must follow the minimum.
    v->setMinimum(6);
    EXPECT_EQ(v->value(), 6);
}

TEST(Views, PropertiesRoundTripAndCheckSizes)
{
    ViewPtr v = View::create(ViewKind::TextField);
    const FourCharCode creator = FourCC("OPDE"), tag = FourCC("Olen");
    // Asking for an unset property reports that it was not found, even with no place to store a
    // result.
    EXPECT_EQ(v->getPropertyValue<int32_t>(creator, tag, nullptr), kPropertyNotFoundErr);
    EXPECT_EQ(v->setPropertyValue<int32_t>(creator, tag, 10), kNoErr);
    int32_t n = 0;
    EXPECT_EQ(v->getPropertyValue(creator, tag, &n), kNoErr);
    EXPECT_EQ(n, 10);
    int16_t small = 0;
    // The typed getter insists on an exact size. Four bytes are stored and two requested, so it
    // fails and leaves the output alone.
    EXPECT_EQ(v->getPropertyValue(creator, tag, &small), kDataSizeErr);
    EXPECT_EQ(small, 0);
    size_t size = 0;
    EXPECT_EQ(v->getPropertySize(creator, tag, &size), kNoErr);
    EXPECT_EQ(size, 4u);
    char buf[2] = {0, 0};
    size_t actual = 0;
    // The raw getter is more lenient: a two byte buffer is accepted, and the full size of 4 is
    // reported so that the caller can notice the shortfall.
    EXPECT_EQ(v->getProperty(creator, tag, sizeof buf, &actual, buf), kNoErr);
    EXPECT_EQ(actual, 4u);
    EXPECT_EQ(v->removeProperty(creator, tag), kNoErr);
    EXPECT_EQ(v->removeProperty(creator, tag), kPropertyNotFoundErr);
    EXPECT_FALSE(v->hasProperty(creator, tag));
    // Null data with a length of 3 is refused, as there is nothing to copy from.
    EXPECT_EQ(v->setProperty(creator, tag, nullptr, 3), kParamErr);
}

TEST(Views, ObjectPropertiesAreTypedAndReleased)
{
    auto object = std::make_shared<std::string>("digits");
    // Observes the object without keeping it alive, so it can later show whether the view let go
    // of it.
    std::weak_ptr<std::string> watch = object;
    {
        ViewPtr v = View::create(ViewKind::TextField);
        // Moving the pointer makes the view the only owner. With a copy left in this test, the
        // object would outlive the view and the last check would fail.
        v->setObjectProperty(FourCC("OPDE"), FourCC("Ochr"), std::move(object));
        EXPECT_EQ(*v->objectProperty<std::string>(FourCC("OPDE"), FourCC("Ochr")), "digits");
        // Asking for the wrong type gives null instead of reinterpreting the object.
        EXPECT_EQ(v->objectProperty<int>(FourCC("OPDE"), FourCC("Ochr")), nullptr);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(Views, TreeFindsEmbedsAndMovesBetweenWindows)
{
    std::unique_ptr<Window> a = Window::create("A", {0, 0, 300, 200});
    std::unique_ptr<Window> b = Window::create("B", {0, 0, 300, 200});
    ViewPtr group = View::create(ViewKind::Container, {FourCC("OPDE"), 1}, {10, 20, 100, 100});
    ViewPtr field = View::create(ViewKind::TextField, {FourCC("OPDE"), 2}, {5, 5, 80, 22});
    field->setName("field");
    View* f = field.get();
    View* g = group.get();
    ASSERT_EQ(group->addSubview(std::move(field)), kNoErr);
    ASSERT_EQ(a->root()->addSubview(std::move(group)), kNoErr);
    EXPECT_EQ(a->findView({FourCC("OPDE"), 2}), f);
    EXPECT_EQ(a->findViewByName("field"), f);
    EXPECT_EQ(f->window(), a.get());
    // The field sits at (5, 5) inside a group at (10, 20), which adds up to (15, 25); the size
    // does not change.
    EXPECT_EQ(f->frameInWindow(), (Rect{15, 25, 80, 22}));
    ASSERT_EQ(a->setFocus(f), kNoErr);
    EXPECT_EQ(g->embedIn(f), kEmbedErr); // into its own subview
    // Moving the group takes its field along, so the field's window, the focus and the lookup in
    // the old window all have to be updated.
    ASSERT_EQ(g->embedIn(b->root()), kNoErr);
    EXPECT_EQ(f->window(), b.get());
    EXPECT_EQ(a->focus(), nullptr); // the focus does not follow into another window
    EXPECT_EQ(a->findView({FourCC("OPDE"), 2}), nullptr);
    ViewPtr loose = View::create(ViewKind::PushButton);
    // embedIn moves a view that already belongs to a tree. One still held by its own ViewPtr is
    // refused and has to enter through addSubview.
    EXPECT_EQ(loose->embedIn(b->root()), kEmbedErr);
}

TEST(Views, DisposeEventsReachHandlersBeforeTheViewIsGone)
{
    // Declared outside the block because the handlers write to it while the window is being
    // destroyed.
    std::vector<std::string> disposed;
    {
        std::unique_ptr<Window> w = Window::create("W", {0, 0, 100, 100});
        ViewPtr group = View::create(ViewKind::Container);
        group->setName("group");
        ViewPtr field = View::create(ViewKind::TextField);
        field->setName("field");
        for (View* v : {group.get(), field.get()})
            InstallEventHandler(v, {{kEventClassControl, kEventControlDispose}}, [&disposed](Event& e) {
                // The conversion to TextField must still succeed here, which shows that the event
                // is sent before the view has lost its concrete type.
                if (e.view)
                    disposed.push_back(e.view->name() + (AsKind<TextField>(e.view) ? " (field)" : ""));
                return kNoErr;
            });
        group->addSubview(std::move(field));
        w->root()->addSubview(std::move(group));
    }
    // The parent is announced before its child.
    EXPECT_EQ(disposed, (std::vector<std::string>{"group", "field (field)"}));
}

TEST(Views, RadioGroupKeepsOneButtonOn)
{
    auto w = toolkit_test::SampleWindow();
    ASSERT_TRUE(w);
    w->show();
    auto* group = AsKind<RadioGroup>(w->findViewByName("when"));
    ASSERT_NE(group, nullptr);
    std::vector<View*> radios = group->buttons();
    ASSERT_EQ(radios.size(), 2u);
    // The value of the group is the number of the button that is on, counted from 1.
    EXPECT_EQ(group->value(), 1);
    EXPECT_EQ(UserClick(radios[1]), kNoErr);
    EXPECT_EQ(group->value(), 2);
    // Clicking the second button must also turn the first one off, which the group does and not
    // the button itself.
    EXPECT_EQ(radios[0]->value(), 0);
    EXPECT_EQ(radios[1]->value(), 1);
}

TEST(Views, TextFieldEditsCountUtf16Units)
{
    ViewPtr v = View::create(ViewKind::TextField);
    auto* tf = AsKind<TextField>(v.get());
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // b would become part of the last byte.
    tf->setText("a\xF0\x9F\x98\x80"
                "b"); // a, U+1F600 (two units), b
    // One unit for a, two for the surrogate pair and one for b.
    EXPECT_EQ(tf->length(), 4u);
    // The caret stands at the end after setText, so this moves it from 4 to 3, just behind the
    // pair.
    tf->applyKey(kKeyLeftArrow);
    tf->applyKey(kKeyBackspace); // removes the whole surrogate pair
    EXPECT_EQ(tf->text(), "ab");
    tf->setSelection(0, 1);
    // Replaces the selected range from 0 to 1, the letter a, and leaves the caret at 2, behind the
    // inserted text.
    tf->insertText(u"XY");
    EXPECT_EQ(tf->text(), "XYb");
    EXPECT_EQ(tf->selectionStart(), 2u);
    tf->applyKey(kKeyHome);
    tf->applyKey(kKeyDelete);
    EXPECT_EQ(tf->text(), "Yb");
    // Return is left unused by the field, so it can go on to the window's default button.
    EXPECT_FALSE(tf->applyKey(kKeyReturn));
}

TEST(Views, TypingGoesThroughKeyEventsTextInputAndKeyFilters)
{
    std::unique_ptr<Window> w = Window::create("W", {0, 0, 200, 100});
    w->show();
    ViewPtr v = View::create(ViewKind::TextField, {}, {0, 0, 100, 22});
    auto* tf = AsKind<TextField>(v.get());
    w->root()->addSubview(std::move(v));
    std::vector<std::string> kinds;
    InstallEventHandler(tf,
                        {{kEventClassKeyboard, kEventRawKeyDown},
                         {kEventClassKeyboard, kEventRawKeyUp},
                         {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}},
                        [&](Event& e) {
                            kinds.push_back(e.eventClass() == kEventClassTextInput ? "text"
                                            : e.kind() == kEventRawKeyDown         ? "down"
                                                                                   : "up");
                            // Reporting the event as not handled lets the normal typing go on, so
                            // this handler only watches.
                            return kEventNotHandledErr;
                        });
    // Changes the character through its pointer: a becomes A, x is dropped and b passes unchanged,
    // so typing axb gives Ab.
    tf->setKeyFilter([](View&, char16_t* c, uint32_t*) {
        if (*c == u'x')
            return KeyFilterResult::Block;
        if (*c == u'a')
            *c = u'A';
        return KeyFilterResult::Pass;
    });
    ASSERT_EQ(UserFocus(tf), kNoErr);
    EXPECT_EQ(UserTypeText(w.get(), u"axb"), kNoErr);
    EXPECT_EQ(tf->text(), "Ab");
    // Three characters with three events each. The blocked x counts as well, so the filter acts
    // only after the text event has been sent.
    EXPECT_EQ(kinds.size(), 9u);
    EXPECT_EQ(kinds[0], "down");
    EXPECT_EQ(kinds[1], "text");
    EXPECT_EQ(kinds[2], "up");
    UserPressKey(w.get(), kKeyBackspace);
    EXPECT_EQ(tf->text(), "A");
}

TEST(Views, ReturnPressesTheDefaultButtonAndTabMovesTheFocus)
{
    auto w = toolkit_test::SampleWindow();
    ASSERT_TRUE(w);
    w->show();
    int okCount = 0;
    // Catches the command at the window, where the default button's press arrives without a
    // handler on the button itself.
    InstallEventHandler(w.get(), {{kEventClassCommand, kEventCommandProcess}}, [&](Event& e) {
        if (e.command.id == FourCC("ok  "))
            ++okCount;
        return kNoErr;
    });
    View* passcode = w->findViewByName("passcode");
    ASSERT_EQ(UserFocus(passcode), kNoErr);
    // The focus is in a text field, which does not use Return, so the key presses the OK button.
    UserPressKey(w.get(), kKeyReturn);
    EXPECT_EQ(okCount, 1);
    UserPressKey(w.get(), kKeyTab);
    EXPECT_EQ(w->focus(), w->findViewByName("name"));
    UserPressKey(w.get(), kKeyTab, kModifierShift);
    EXPECT_EQ(w->focus(), passcode);
    w->findViewByName("ok")->setEnabled(false);
    UserPressKey(w.get(), kKeyReturn);
    // The count stays at 1 because a disabled default button is not pressed.
    EXPECT_EQ(okCount, 1);
}

TEST(Views, UserActionsRefuseHiddenAndDisabledViews)
{
    auto w = toolkit_test::SampleWindow();
    ASSERT_TRUE(w);
    w->show();
    View* mask = w->findViewByName("mask");
    mask->setEnabled(false);
    EXPECT_EQ(UserClick(mask), kViewDisabledErr);
    mask->setEnabled(true);
    mask->parent()->setVisible(false); // the root hides everything
    EXPECT_EQ(UserClick(mask), kViewHiddenErr);
    mask->parent()->setVisible(true);
    EXPECT_EQ(UserClick(mask), kNoErr);
    // The box starts out checked, so the one click that was accepted turned it off. The two
    // refused clicks had no effect, or the value would differ.
    EXPECT_EQ(mask->value(), 0);
    EXPECT_EQ(UserSetTime(w->findViewByName("time"), 1, 2, 3), kViewDisabledErr);
    // A popup cannot be clicked; its items have to be chosen by number, counting from 1 and
    // including separators.
    EXPECT_EQ(UserClick(w->findViewByName("jobType")), kViewCannotErr);
    EXPECT_EQ(UserChooseMenuItem(w->findViewByName("jobType"), 4), kViewCannotErr); // disabled item
    EXPECT_EQ(UserChooseMenuItem(w->findViewByName("jobType"), 2), kViewCannotErr); // separator
}

TEST(Views, ListSelectsSortsAndNotifies)
{
    ViewPtr v = View::create(ViewKind::ListView, {}, {0, 0, 200, 100});
    auto* list = AsKind<ListView>(v.get());
    list->addColumn({FourCC("NAME"), "Name", "", 100, true});
    std::map<ListItemID, std::string> names = {{1, "pear"}, {2, "apple"}, {3, "fig"}};
    // The list stores only item numbers and asks this callback for the text, which also provides
    // the sort order. The map must outlive the list's use of it.
    list->setDataCallback([&names](ListView&, ListItemID item, FourCharCode) { return names[item]; });
    std::vector<std::string> notes;
    list->setNotificationCallback([&notes](ListView&, ListItemID item, ListNotification n) {
        notes.push_back(std::to_string(item) + (n == ListNotification::ItemSelected     ? "+"
                                                : n == ListNotification::ItemDeselected ? "-"
                                                                                        : "*"));
    });
    // The repeated 2 and the 0 are dropped, so five numbers give three rows.
    list->addItems({1, 2, 3, 2, 0});
    EXPECT_EQ(list->itemCount(), 3u);
    list->setSortColumn(FourCC("NAME"));
    // Sorted by text and not by number: apple is 2, fig is 3 and pear is 1.
    EXPECT_EQ(list->rows(), (std::vector<ListItemID>{2, 3, 1}));
    list->setSortColumn(FourCC("NAME"), false);
    EXPECT_EQ(list->rows(), (std::vector<ListItemID>{1, 3, 2}));
    list->setSelection({3});
    list->setSelection({2, 1}); // single selection keeps the first
    EXPECT_EQ(list->selectedItems(), (std::vector<ListItemID>{2}));
    list->removeItems({2});
    // A plus is a selection, a minus a deselection and a star any other notice, which comes with
    // item 0 and closes each change. Selecting 3 gives the first two entries, switching to 2 the
    // next three, and removing the selected 2 the last two.
    EXPECT_EQ(notes, (std::vector<std::string>{"3+", "0*", "3-", "2+", "0*", "2-", "0*"}));
    EXPECT_TRUE(list->selectedItems().empty());
}

TEST(Views, PopupMaximumFollowsItsMenu)
{
    ViewPtr v = View::create(ViewKind::PopupButton);
    auto* p = AsKind<PopupButton>(v.get());
    p->menu()->appendItem("A");
    p->menu()->appendItem("B");
    EXPECT_EQ(p->maximum(), 2);
    p->setValue(2);
    // Emptying the menu lowers the maximum to 0, which pulls the value down from 2 and leaves no
    // selected item.
    p->menu()->deleteAllItems();
    EXPECT_EQ(p->value(), 0);
    EXPECT_EQ(p->selectedItem(), nullptr);
}

TEST(Views, BestSizeFitsTheTitle)
{
    ViewPtr shortButton = View::create(ViewKind::PushButton, {}, {0, 0, 10, 10});
    shortButton->setTitle("OK");
    ViewPtr longButton = View::create(ViewKind::PushButton, {}, {0, 0, 10, 10});
    longButton->setTitle("A much longer button title");
    // Even a short title gets a minimum width of 70, regardless of the 10 by 10 frame.
    EXPECT_GE(shortButton->bestSize().width, 70);
    EXPECT_GT(longButton->bestSize().width, shortButton->bestSize().width);
    // The button needs room around its text, so its width must exceed the bare text.
    EXPECT_GT(longButton->bestSize().width, MeasureText("A much longer button title").width);
}

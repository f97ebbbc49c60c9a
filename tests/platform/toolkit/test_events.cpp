// Event dispatch: order, propagation, the rest of the chain, removal.

#include <string>
#include <vector>

#include "toolkit_test_util.h"

using namespace toolkit;

namespace {

constexpr FourCharCode kTestClass = FourCC("TEST");
constexpr uint32_t kPing = 1;

// The window's root owns group, and group owns leaf; the two raw pointers merely look into that
// tree. Once a test has destroyed the leaf, t.leaf dangles.
struct Tree {
    std::unique_ptr<Window> window = Window::create("Tree", {0, 0, 200, 100});
    View* group = nullptr;
    View* leaf = nullptr;
    Tree()
    {
        ViewPtr g = View::create(ViewKind::Container, {FourCC("TEST"), 1}, {0, 0, 100, 100});
        ViewPtr l = View::create(ViewKind::PushButton, {FourCC("TEST"), 2}, {10, 10, 50, 20});
        leaf = l.get();
        g->addSubview(std::move(l));
        group = g.get();
        window->root()->addSubview(std::move(g));
    }
};

} // namespace

// An event starts at the target view and climbs through its parent to the window until a handler
// gives an answer other than kEventNotHandledErr.
TEST(Events, DispatchGoesUpTheChainUntilHandled)
{
    Tree t;
    std::vector<std::string> trail;
    // name and answer are copied into the inner lambda because it outlives this call; trail is
    // shared by reference, so the handlers write to one list in the order they run.
    auto recorder = [&trail](std::string name, int32_t answer) {
        return [&trail, name, answer](Event&) {
            trail.push_back(name);
            return answer;
        };
    };
    EventHandlerRef app;
    ASSERT_EQ(InstallEventHandler(t.leaf, {{kTestClass, kPing}}, recorder("leaf", kEventNotHandledErr)), kNoErr);
    ASSERT_EQ(InstallEventHandler(t.group, {{kTestClass, kPing}}, recorder("group", kEventNotHandledErr)), kNoErr);
    ASSERT_EQ(InstallEventHandler(t.window.get(), {{kTestClass, kPing}}, recorder("window", 7)), kNoErr);
    // The application object outlives the test, unlike the tree. This handler therefore keeps its
    // reference and is removed at the end, as it would otherwise go on pointing at the destroyed
    // trail.
    ASSERT_EQ(InstallEventHandler(&Application::shared(), {{kTestClass, kPing}}, recorder("app", 0), &app), kNoErr);
    Event e(kTestClass, kPing);
    // The window's 7 isn't kEventNotHandledErr, so it ends the climb and becomes SendEvent's
    // result.
    EXPECT_EQ(SendEvent(t.leaf, e), 7);
    EXPECT_EQ(trail, (std::vector<std::string>{"leaf", "group", "window"}));
    EXPECT_EQ(RemoveEventHandler(app), kNoErr);
}

TEST(Events, NewestHandlerRunsFirstAndOtherKindsAreSkipped)
{
    Tree t;
    std::vector<int> order;
    InstallEventHandler(t.leaf, {{kTestClass, kPing}}, [&](Event&) {
        order.push_back(1);
        return kEventNotHandledErr;
    });
    // Same class but another kind. It would answer kNoErr, so calling it by mistake would change
    // both the order and the result.
    InstallEventHandler(t.leaf, {{kTestClass, 99}}, [&](Event&) {
        order.push_back(99);
        return kNoErr;
    });
    InstallEventHandler(t.leaf, {{kTestClass, kPing}}, [&](Event&) {
        order.push_back(2);
        return kEventNotHandledErr;
    });
    Event e(kTestClass, kPing);
    EXPECT_EQ(SendEvent(t.leaf, e), kEventNotHandledErr);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

// callNextHandler runs what is left of the chain from inside a handler, the older one on the leaf
// and then the group's, and returns the outcome; the -9874 in the trail is kEventNotHandledErr.
// Answering not handled afterwards mustn't run that rest again, so older and group appear once
// each.
TEST(Events, CallNextHandlerRunsTheRestOnce)
{
    Tree t;
    std::vector<std::string> trail;
    InstallEventHandler(t.group, {{kTestClass, kPing}}, [&](Event&) {
        trail.push_back("group");
        return kEventNotHandledErr;
    });
    InstallEventHandler(t.leaf, {{kTestClass, kPing}}, [&](Event&) {
        trail.push_back("older");
        return kEventNotHandledErr;
    });
    InstallEventHandler(t.leaf, {{kTestClass, kPing}}, [&](Event& e) {
        trail.push_back("before");
        int32_t r = e.callNextHandler();
        trail.push_back("after " + std::to_string(r));
        return kEventNotHandledErr;
    });
    Event e(kTestClass, kPing);
    EXPECT_EQ(SendEvent(t.leaf, e), kEventNotHandledErr);
    EXPECT_EQ(trail, (std::vector<std::string>{"before", "older", "group", "after -9874"}));
}

TEST(Events, RemovedHandlersStopAndStaleReferencesAreRefused)
{
    Tree t;
    int calls = 0;
    EventHandlerRef ref;
    ASSERT_EQ(InstallEventHandler(
                  t.leaf, {{kTestClass, kPing}},
                  [&](Event&) {
                      ++calls;
                      return kNoErr;
                  },
                  &ref),
              kNoErr);
    EXPECT_TRUE(IsEventHandlerInstalled(ref));
    EXPECT_EQ(RemoveEventHandler(ref), kNoErr);
    EXPECT_EQ(RemoveEventHandler(ref), kHandlerNotInstalledErr);
    Event e(kTestClass, kPing);
    EXPECT_EQ(SendEvent(t.leaf, e), kEventNotHandledErr);
    EXPECT_EQ(calls, 0);

    // A handler whose target is gone can no longer be removed.
    EventHandlerRef onLeaf;
    InstallEventHandler(
        t.leaf, {{kTestClass, kPing}}, [](Event&) { return kNoErr; }, &onLeaf);
    // removeFromParent hands ownership to the caller, so the leaf lives until reset(). After that
    // the test goes on with the handler reference alone.
    ViewPtr detached = t.leaf->removeFromParent();
    detached.reset();
    EXPECT_FALSE(IsEventHandlerInstalled(onLeaf));
    EXPECT_EQ(RemoveEventHandler(onLeaf), kHandlerNotInstalledErr);
}

TEST(Events, HandlerMayRemoveItselfOrDestroyItsTarget)
{
    Tree t;
    EventHandlerRef self;
    int calls = 0;
    // self is captured by reference because InstallEventHandler fills it in after the lambda has
    // been built. The handler still has to return after removing itself, so the dispatcher must
    // keep the running function alive for the length of the call.
    InstallEventHandler(
        t.leaf, {{kTestClass, kPing}},
        [&](Event&) {
            ++calls;
            RemoveEventHandler(self);
            return kEventNotHandledErr;
        },
        &self);
    Event e1(kTestClass, kPing);
    SendEvent(t.leaf, e1);
    Event e2(kTestClass, kPing);
    SendEvent(t.leaf, e2);
    EXPECT_EQ(calls, 1);

    bool groupSaw = false;
    InstallEventHandler(t.group, {{kTestClass, kPing}}, [&](Event&) {
        groupSaw = true;
        return kNoErr;
    });
    View* leaf = t.leaf;
    // The ViewPtr that removeFromParent returns is dropped at once, and the leaf goes with it. The
    // event then stops without climbing to the group, whose handler would have set groupSaw and
    // answered kNoErr.
    InstallEventHandler(leaf, {{kTestClass, kPing}}, [leaf](Event&) {
        leaf->removeFromParent(); // destroys the leaf mid-dispatch
        return kEventNotHandledErr;
    });
    Event e3(kTestClass, kPing);
    EXPECT_EQ(SendEvent(leaf, e3), kEventNotHandledErr);
    // The leaf is already destroyed, so IsLiveView has to judge by the address alone and mustn't
    // look into the view.
    EXPECT_FALSE(IsLiveView(leaf));
    EXPECT_FALSE(groupSaw);
}

TEST(Events, ScopedHandlerRemovesOnDestruction)
{
    Tree t;
    int calls = 0;
    {
        ScopedEventHandler scoped;
        ASSERT_EQ(scoped.install(t.leaf, {{kTestClass, kPing}},
                                 [&](Event&) {
                                     ++calls;
                                     return kNoErr;
                                 }),
                  kNoErr);
        Event e(kTestClass, kPing);
        EXPECT_EQ(SendEvent(t.leaf, e), kNoErr);
    }
    Event e(kTestClass, kPing);
    EXPECT_EQ(SendEvent(t.leaf, e), kEventNotHandledErr);
    EXPECT_EQ(calls, 1);
}

TEST(Events, InstallRefusesMissingPieces)
{
    Tree t;
    // Starts out non-zero to show that a refused install clears the caller's reference.
    EventHandlerRef ref{42};
    EXPECT_EQ(InstallEventHandler(
                  nullptr, {{kTestClass, kPing}}, [](Event&) { return 0; }, &ref),
              kParamErr);
    EXPECT_FALSE(ref);
    EXPECT_EQ(InstallEventHandler(t.leaf, {}, [](Event&) { return 0; }), kParamErr);
    EXPECT_EQ(InstallEventHandler(t.leaf, {{kTestClass, kPing}}, EventHandlerFunction()), kParamErr);
    EXPECT_EQ(InstallEventHandler(t.leaf, {{kTestClass, kPing}}, EventHandlerProc(nullptr), nullptr), kParamErr);
    Event e(kTestClass, kPing);
    EXPECT_EQ(SendEvent(nullptr, e), kParamErr);
}

TEST(Events, CProcedureGetsItsUserData)
{
    Tree t;
    int counter = 0;
    // A lambda without captures converts to a plain function pointer, so the counter has to arrive
    // through the data argument. Adding the kind, 5, shows that the event and the data pointer
    // both reached it.
    EventHandlerProc proc = [](Event& e, void* data) {
        *static_cast<int*>(data) += int(e.kind());
        return kNoErr;
    };
    ASSERT_EQ(InstallEventHandler(t.leaf, {{kTestClass, 5}}, proc, &counter), kNoErr);
    Event e(kTestClass, 5);
    EXPECT_EQ(SendEvent(t.leaf, e), kNoErr);
    EXPECT_EQ(counter, 5);
}

// A click first sends a control hit up the chain from the leaf. When that comes back unhandled,
// the leaf's command follows as a second event, which the window's handler records too.
TEST(Events, ClickSendsHitThenCommandWhenTheHitIsNotTaken)
{
    Tree t;
    t.window->show();
    t.leaf->setCommand(FourCC("ok  "));
    std::vector<std::string> trail;
    InstallEventHandler(
        t.window.get(), {{kEventClassControl, kEventControlHit}, {kEventClassCommand, kEventCommandProcess}},
        [&](Event& e) {
            trail.push_back(e.eventClass() == kEventClassControl ? "hit" : "command " + FourCCString(e.command.id));
            return kEventNotHandledErr;
        });
    EXPECT_EQ(UserClick(t.leaf), kNoErr);
    EXPECT_EQ(trail, (std::vector<std::string>{"hit", "command ok  "}));

    trail.clear();
    // Taking the hit at the leaf keeps it from climbing to the window and also suppresses the
    // command, so the trail stays empty.
    InstallEventHandler(t.leaf, {{kEventClassControl, kEventControlHit}}, [](Event&) { return kNoErr; });
    UserClick(t.leaf);
    EXPECT_TRUE(trail.empty());
}

// Choosing an item sends an enable-items event, then the command. Item 2 has command 0 and falls
// back to the popup's 'popc'; item 1 brings its own, 'one '. The handler sits on the group, so
// seeing both events there shows that they climb from the popup.
TEST(Events, MenuEventsGoToTheOwningControl)
{
    Tree t;
    t.window->show();
    ViewPtr popup = View::create(ViewKind::PopupButton, {FourCC("TEST"), 3}, {0, 40, 100, 20});
    auto* p = AsKind<PopupButton>(popup.get());
    p->menu()->appendItem("One", FourCC("one "), 1);
    p->menu()->appendItem("Two", 0, 2);
    p->setCommand(FourCC("popc"));
    t.group->addSubview(std::move(popup));
    std::vector<std::string> trail;
    InstallEventHandler(t.group, {{kEventClassMenu, kEventMenuEnableItems}, {kEventClassCommand, kEventCommandProcess}},
                        [&](Event& e) {
                            trail.push_back(e.eventClass() == kEventClassMenu ? "enable" : FourCCString(e.command.id));
                            return kEventNotHandledErr;
                        });
    EXPECT_EQ(UserChooseMenuItem(p, 2), kNoErr);
    EXPECT_EQ(p->value(), 2);
    EXPECT_EQ(UserChooseMenuItem(p, 1), kNoErr);
    EXPECT_EQ(trail, (std::vector<std::string>{"enable", "popc", "enable", "one "}));
    EXPECT_EQ(UserChooseMenuItem(p, 3), kParamErr);
}

TEST(Events, ChoosingASubmenuItemByPath)
{
    Tree t;
    t.window->show();
    ViewPtr popup = View::create(ViewKind::PopupButton, {FourCC("TEST"), 4}, {0, 40, 100, 20});
    auto* p = AsKind<PopupButton>(popup.get());
    p->menu()->appendItem("A4", 0, 1);
    p->menu()->appendItem("More", 0, 2);
    std::unique_ptr<Menu> more = Menu::create("More");
    more->appendItem("A3", FourCC("a3  "));
    more->appendItem("Tabloid");
    more->appendItem("Legal", FourCC("lgl "));
    more->setItemEnabled(3, false);
    // Kept before the move, since the group's handler compares e.menu with it to tell the submenu
    // from the popup's own menu.
    Menu* sub = more.get();
    p->menu()->setItemSubmenu(2, std::move(more));
    p->setCommand(FourCC("popc"));
    p->setValue(1);
    t.group->addSubview(std::move(popup));
    std::vector<std::string> trail;
    // A submenu's own events stay with it.
    InstallEventHandler(
        sub, {{kEventClassMenu, kEventMenuEnableItems}, {kEventClassMenu, kEventMenuItemChosen}}, [&](Event& e) {
            trail.push_back(e.is(kEventClassMenu, kEventMenuEnableItems) ? "enable sub"
                                                                         : "chosen " + std::to_string(e.menuItem));
            return kEventNotHandledErr;
        });
    // Listens for the same menu events as the submenu's handler. If the submenu's events climbed
    // to the group, they would be recorded a second time and the trail would no longer match.
    InstallEventHandler(t.group,
                        {{kEventClassMenu, kEventMenuEnableItems},
                         {kEventClassMenu, kEventMenuItemChosen},
                         {kEventClassControl, kEventControlHit},
                         {kEventClassCommand, kEventCommandProcess}},
                        [&](Event& e) {
                            if (e.is(kEventClassMenu, kEventMenuEnableItems))
                                trail.push_back(e.menu == sub ? "enable sub" : "enable");
                            else if (e.is(kEventClassMenu, kEventMenuItemChosen))
                                trail.push_back("chosen " + std::to_string(e.menuItem));
                            else if (e.eventClass() == kEventClassControl)
                                trail.push_back(std::string("hit ") + (e.menu == sub ? "sub " : "") +
                                                std::to_string(e.menuItem));
                            else
                                trail.push_back(FourCCString(e.command.id));
                            return kEventNotHandledErr;
                        });
    // A path holds one position per level, counted from one: {2, 1} is More, then A3. The popup's
    // menu is enabled first, then the submenu; the chosen event stays at the submenu, and the hit
    // carries it with item 1 before A3's own command goes out.
    EXPECT_EQ(UserChooseSubmenuItem(p, {2, 1}), kNoErr);
    EXPECT_EQ(trail, (std::vector<std::string>{"enable", "enable sub", "chosen 1", "hit sub 1", "a3  "}));
    EXPECT_EQ(p->value(), 1); // a submenu item leaves the popup's value
    trail.clear();
    EXPECT_EQ(UserChooseSubmenuItem(p, {2, 2}), kNoErr); // without its own command: the popup's
    EXPECT_EQ(trail.back(), "popc");

    trail.clear();
    EXPECT_EQ(UserChooseSubmenuItem(p, {2, 3}), kViewCannotErr); // disabled
    EXPECT_EQ(UserChooseSubmenuItem(p, {1, 1}), kViewCannotErr); // A4 has no submenu
    EXPECT_EQ(UserChooseSubmenuItem(p, {2, 9}), kParamErr);
    EXPECT_EQ(UserChooseSubmenuItem(p, {}), kParamErr);
    // The refused choices may have sent enable events by then, but nothing that tells of a chosen
    // item, a hit or a command.
    for (const std::string& seen : trail)
        EXPECT_EQ(seen.rfind("enable", 0), 0u) << seen;
    // One step is choosing an item of the popup's own menu.
    EXPECT_EQ(UserChooseSubmenuItem(p, {2}), kNoErr);
    // Unlike the submenu choices, this one moves the popup's value, from 1 to 2.
    EXPECT_EQ(p->value(), 2);
}

// Localized texts with format arguments, and the fallback for missing keys.

#include <gtest/gtest.h>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/numbers.h"

using namespace toolkit;

namespace {

// EXPECT_NE records the failure but lets the null pointer through: gtest's fatal ASSERT macros
// cannot stand in a function that returns a value. A test that cannot go on without the bundle
// therefore asserts on the result itself.
bundle::Bundle* TextBundle()
{
    std::string error;
    bundle::Bundle* b = bundle::Bundle::open(std::string(ONDAK_TEST_DATA) + "/HelpFixture.plugin", &error);
    EXPECT_NE(b, nullptr) << error;
    return b;
}

} // namespace

TEST(FormatLocalizedString, PrintfLikeSpecifications)
{
    // The less obvious rows: -1 under %u wraps at 32 bits to 4294967295, 3.9 under %d loses its
    // fraction and gives 3, and 2.25 under %.1f is an exact tie that rounds to the even digit,
    // 2.2. A specification that is unknown, or whose argument is absent, stays in the text as
    // written, and surplus arguments are ignored.
    struct Case {
        const char* format;
        std::vector<FormatArgument> args;
        const char* expected;
    } cases[] = {
        {"(%d-%d digits)", {4, 10}, "(4-10 digits)"},
        {"%@ %@ (%@)", {"Driver version", "1.0", "42"}, "Driver version 1.0 (42)"},
        {"%2$@ before %1$@", {"one", "two"}, "two before one"},
        {"%d%% done", {50}, "50% done"},
        {"%ld and %u", {-3, 7}, "-3 and 7"},
        {"%u", {-1}, "4294967295"},
        {"%05d|%-4d|%+d", {42, 7, 3}, "00042|7   |+3"},
        {"%x %X %o", {255, 255, 8}, "ff FF 10"},
        {"%.1f %.2f %f", {2.25, -0.5, 1.0}, "2.2 -0.50 1.000000"},
        {"%s=%d", {"count", 3.9}, "count=3"},
        {"%@", {12}, "12"},
        {"%c%c", {65, 0x263A}, "A\u263A"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%d and %d", {1}, "1 and %d"}, // a missing argument is copied
        {"%3$@", {"a"}, "%3$@"},
        {"100%", {}, "100%"},
        {"%k", {1}, "%k"},
        {"plain", {1, 2}, "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLocalizedString(c.format, c.args), c.expected) << c.format;
}

TEST(LocalizedText, StaticTextGetsTheFormattedTextAndItsKey)
{
    bundle::Bundle* b = TextBundle();
    ASSERT_NE(b, nullptr);
    ViewPtr label = View::create(ViewKind::StaticText);
    SetLocalizedStaticText(b, "Min-Max Digits", label.get(), 4, 10);
    EXPECT_EQ(label->title(), "(4-10 digits)");
    EXPECT_EQ(label->titleKey(), "Min-Max Digits");
    // Taken after the first text is set, so the later comparison proves that the second call
    // itself asked for a redraw.
    uint64_t redraws = label->displayRequestCount();

    // A key the table lacks still replaces the old text, with a visible placeholder, so a label
    // never keeps a stale title.
    SetLocalizedStaticText(b, "No Such Key", label.get());
    EXPECT_EQ(label->title(), "STRING NOT FOUND");
    EXPECT_GT(label->displayRequestCount(), redraws);

    // 125 with one decimal becomes the string 12.5. The call below mixes a literal, a plist string
    // and a std::string, so all three must convert to a format argument.
    plist::Ref<plist::String> number = CreateLocalizedCFStringFromNumberWithDecimals(125, 1);
    SetLocalizedStaticText(b, "Version Line", label.get(), "Driver", number, std::string("x"));
    EXPECT_EQ(label->title(), "Driver 12.5 (x)");

    // For a text field the localized text lands in its content, read with text(), not in a title.
    ViewPtr field = View::create(ViewKind::TextField);
    SetLocalizedStaticText(b, "Plain", field.get());
    EXPECT_EQ(AsKind<TextField>(field.get())->text(), "No arguments here");
}

TEST(LocalizedText, TitlesOfControlsWindowsAndMenuItems)
{
    bundle::Bundle* b = TextBundle();
    ASSERT_NE(b, nullptr);
    ViewPtr button = View::create(ViewKind::PushButton);
    SetLocalizedControlTitle(b, "Accounting", button.get());
    EXPECT_EQ(button->title(), "Accounting");
    EXPECT_EQ(button->titleKey(), "Accounting");

    std::unique_ptr<Window> w = Window::create("W", {0, 0, 10, 10});
    // The arguments come out in reverse order, which a translation obtains with numbered
    // specifications such as %2$@.
    SetLocalizedWindowTitle(b, "Swapped", w.get(), "A", "B");
    EXPECT_EQ(w->title(), "B before A");
    EXPECT_EQ(w->titleKey(), "Swapped");

    std::unique_ptr<Menu> m = Menu::create();
    m->appendItem("old");
    // Index 1 names the first item, while index 0 in the call below names the menu's own title.
    SetLocalizedMenuTitle(b, "Item", m.get(), 1, 3);
    EXPECT_EQ(m->item(1)->text, "Item 3");
    EXPECT_EQ(m->item(1)->textKey, "Item");
    SetLocalizedMenuTitle(b, "Plain", m.get(), 0);
    EXPECT_EQ(m->title(), "No arguments here");
}

// A control's title keeps the table's mnemonic, and an argument's own
// underscores stay text; a menu item shows no marker.
TEST(LocalizedText, ControlTitlesKeepTheirMnemonicAndArgumentsTheirUnderscores)
{
    bundle::Bundle* b = TextBundle();
    ASSERT_NE(b, nullptr);
    for (ViewKind kind : {ViewKind::PushButton, ViewKind::CheckBox, ViewKind::RadioButton, ViewKind::StaticText}) {
        SCOPED_TRACE(ViewKindName(kind));
        ViewPtr v = View::create(kind);
        // The letter has to be found in the table's text before the argument goes in: otherwise
        // the underscore in HP_LaserJet_4 would be taken for a marker. The mnemonic is reported in
        // lower case although the title has a capital S at offset 0.
        SetLocalizedControlTitle(b, "Save To", v.get(), "HP_LaserJet_4");
        EXPECT_EQ(v->title(), "Save to HP_LaserJet_4");
        EXPECT_EQ(v->mnemonic(), U's');
        EXPECT_EQ(v->mnemonicOffset(), 0u);
        EXPECT_EQ(v->titleKey(), "Save To");
    }
    // A group box drops the marker from its title too but gets no mnemonic.
    ViewPtr group = View::create(ViewKind::GroupBox);
    SetLocalizedControlTitle(b, "Save To", group.get(), "HP_LaserJet_4");
    EXPECT_EQ(group->title(), "Save to HP_LaserJet_4");
    EXPECT_EQ(group->mnemonic(), 0U);

    std::unique_ptr<Menu> m = Menu::create();
    m->appendItem("old");
    SetLocalizedMenuTitle(b, "Save To", m.get(), 1, "A_B");
    EXPECT_EQ(m->item(1)->text, "Save to A_B");
    EXPECT_EQ(CopyLocalizedString(b, "Save To"), "Save to %@");

    ViewPtr button = View::create(ViewKind::PushButton);
    // Gives the button a mnemonic first, so that the zero after setTitle shows the old letter was
    // cleared.
    SetLocalizedControlTitle(b, "Save To", button.get(), "x");
    button->setTitle("Plain");
    EXPECT_EQ(button->mnemonic(), 0U) << "a title set in code has no letter";
}

TEST(LocalizedText, MissingPiecesChangeNothing)
{
    bundle::Bundle* b = TextBundle();
    ViewPtr label = View::create(ViewKind::StaticText);
    // Serves as a sentinel: each call below lacks a bundle, a key or a target, and any write to
    // the label would replace this title.
    label->setTitle("before");
    SetLocalizedStaticText(nullptr, "Plain", label.get());
    SetLocalizedStaticText(b, nullptr, label.get());
    SetLocalizedStaticText(b, "Plain", static_cast<View*>(nullptr));
    SetLocalizedControlTitle(nullptr, "Plain", label.get());
    SetLocalizedWindowTitle(b, "Plain", static_cast<Window*>(nullptr));
    SetLocalizedMenuTitle(b, "Plain", static_cast<Menu*>(nullptr), 1);
    EXPECT_EQ(label->title(), "before");
    // Copying differs from setting here: without a bundle it returns the same placeholder as for a
    // missing key, whereas the setters leave their target alone.
    EXPECT_EQ(CopyLocalizedString(nullptr, "Plain"), "STRING NOT FOUND");
    EXPECT_EQ(CopyLocalizedString(b, "Plain"), "No arguments here");
}

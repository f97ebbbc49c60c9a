// Interface descriptions: loading from a bundle, what the views get, and
// faults refused with their place.

#include <map>
#include <string>

#include "platform/bundle/mnemonic.h"
#include "toolkit_test_util.h"

using namespace toolkit;

// The expected values mirror the Sample layout and the string table in the fixture bundle, so a
// change there has to be matched here.
TEST(Description, LoadsWindowsFromTheBundleWithLocalizedTexts)
{
    bundle::Bundle* b = toolkit_test::FixtureBundle();
    ASSERT_NE(b, nullptr);
    std::unique_ptr<InterfaceDescription> d;
    std::string error;
    ASSERT_EQ(InterfaceDescription::load(*b, "Sample", &d, &error), kNoErr) << error;
    EXPECT_EQ(d->windowNames(), (std::vector<std::string>{"Sample", "Second"}));
    std::unique_ptr<Window> w;
    ASSERT_EQ(d->createWindow("Sample", &w), kNoErr);
    EXPECT_EQ(w->name(), "Sample");
    EXPECT_EQ(w->kind(), WindowKind::Modal);
    EXPECT_EQ(w->title(), "Sample Dialog");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->frame(), (Rect{0, 0, 520, 420}));

    // A view can be found by its four-character signature and number, as here, or by its layout
    // name, as further down.
    View* label = w->findView({FourCC("TEST"), 1});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind(), ViewKind::StaticText);
    EXPECT_EQ(label->title(), "Job Type:");
    // The key from the layout and the text shown are kept apart: "Job Type" is looked up and "Job
    // Type:" is displayed.
    EXPECT_EQ(label->titleKey(), "Job Type");
    EXPECT_EQ(label->labelFor(), "jobType");

    auto* popup = AsKind<PopupButton>(w->findView({FourCC("TEST"), 2}));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->command(), FourCC("Ojob"));
    // Menu items are numbered from 1, so item(4) is the last of four. The count is asserted
    // because the lines below dereference items up to that number.
    ASSERT_EQ(popup->menu()->count(), 4);
    EXPECT_EQ(popup->menu()->item(1)->text, "Normal Print");
    EXPECT_EQ(popup->menu()->item(1)->textKey, "Normal");
    EXPECT_EQ(popup->menu()->item(1)->command, FourCC("Onrm"));
    EXPECT_TRUE(popup->menu()->item(2)->separator);
    // An item's stored value is independent of its position: the third item stores 5, while the
    // popup's own range ends at 4, the number of items.
    EXPECT_EQ(popup->menu()->item(3)->storedValue, 5);
    EXPECT_FALSE(popup->menu()->item(4)->enabled);
    EXPECT_EQ(popup->value(), 1);
    EXPECT_EQ(popup->maximum(), 4);

    auto* field = AsKind<TextField>(w->findViewByName("passcode"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isPassword());
    EXPECT_EQ(field->labelKey(), "Passcode:");
    int32_t maxLength = 0;
    EXPECT_EQ(field->getPropertyValue(FourCC("OPDE"), FourCC("Olen"), &maxLength), kNoErr);
    EXPECT_EQ(maxLength, 10);

    auto* arrows = AsKind<LittleArrows>(w->findViewByName("arrows"));
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->value(), 5);
    EXPECT_EQ(arrows->maximum(), 20);
    EXPECT_EQ(arrows->increment(), 5);

    auto* tabs = AsKind<TabControl>(w->findViewByName("tabs"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->tabs().size(), 2u);
    // tabs() is an ordinary vector counted from 0, unlike the menu items above, so [1] is the
    // second tab.
    EXPECT_EQ(tabs->tabs()[1].title, "Image");
    EXPECT_EQ(tabs->value(), 1);
    EXPECT_EQ(w->findViewByName("pane1")->parent(), tabs);

    auto* image = AsKind<ImageView>(w->findViewByName("picture"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->image(), nullptr);
    EXPECT_EQ(image->image()->width(), 12);

    auto* time = AsKind<TimeField>(w->findViewByName("time"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->hour(), 14);
    EXPECT_FALSE(time->isEnabled());
    // The buttons are compared by address: the window must point at the very views that a search
    // by name returns.
    EXPECT_EQ(w->defaultButton(), w->findViewByName("ok"));
    EXPECT_EQ(w->cancelButton(), w->findViewByName("cancel"));

    // A failed creation must leave the caller's pointer null besides returning the error.
    std::unique_ptr<Window> missing;
    EXPECT_EQ(d->createWindow("Nope", &missing), kWindowNotFoundErr);
    EXPECT_EQ(missing, nullptr);
}

TEST(Description, MissingDescriptionIsNotFound)
{
    bundle::Bundle* b = toolkit_test::FixtureBundle();
    ASSERT_NE(b, nullptr);
    std::unique_ptr<Window> w;
    std::string error;
    EXPECT_EQ(CreateWindowFromDescription(*b, "Absent", "Absent", &w, &error), kFileNotFoundErr);
    EXPECT_NE(error.find("Absent.layout"), std::string::npos);
    // Sample itself exists in the bundle, so the refusal comes from the form of the name: one that
    // climbs out with "../" is a bad parameter, not a missing file.
    EXPECT_EQ(CreateWindowFromDescription(*b, "../Sample", "Sample", &w, &error), kParamErr);
}

// A layout file is parsed once while it holds the same text; any change,
// even of one byte within the file system's time resolution, is read anew.
TEST(Description, AFileIsParsedAgainOnlyWhenItsTextChanged)
{
    toolkit_test::TempFolder tmp;
    const std::string path = tmp.write("Pane.layout", "window \"One\" { }\n");
    // Loads the file afresh through loadFile and returns only its window names, so each step below
    // shows which text the answer came from.
    const auto windows = [&] {
        std::unique_ptr<InterfaceDescription> d;
        std::string error;
        EXPECT_EQ(InterfaceDescription::loadFile(path, &d, &error), kNoErr) << error;
        return d ? d->windowNames() : std::vector<std::string>{};
    };
    EXPECT_EQ(windows(), (std::vector<std::string>{"One"}));
    EXPECT_EQ(windows(), (std::vector<std::string>{"One"}));
    // "One" and "Two" have the same length, so the size of the file does not give the change away.
    tmp.write("Pane.layout", "window \"Two\" { }\n");
    EXPECT_EQ(windows(), (std::vector<std::string>{"Two"}));
    tmp.write("Pane.layout", "window \"Two\" { }\nwindow \"Three\" { }\n");
    EXPECT_EQ(windows(), (std::vector<std::string>{"Two", "Three"}));
    // Once the text is broken, the load must fail and not fall back on the good description read
    // just before.
    tmp.write("Pane.layout", "window \"Two\" {\n");
    std::unique_ptr<InterfaceDescription> d;
    std::string error;
    EXPECT_EQ(InterfaceDescription::loadFile(path, &d, &error), kDescriptionErr);
    EXPECT_NE(error.find("not closed"), std::string::npos) << error;
}

TEST(Description, FaultsAreRefusedWithFileAndPlace)
{
    // Each text has one fault. Lines and columns count from 1, so a word behind two spaces on the
    // second line is at 2:3. A missing number is reported where it was expected: in `frame 1 2 3
    // }` that is the brace at 2:24. A duplicate is placed at its second appearance, an unclosed
    // view at its opening word, and a reference to an absent view at the view or window that makes
    // it.
    struct Case {
        const char* text;
        const char* where;   // "line:column"
        const char* message; // part of the message
    } cases[] = {
        {"window \"A\" {\n  slidr @s { }\n}\n", "2:3", "unknown view kind 'slidr'"},
        {"window \"A\" {\n  button { id 'OPDE' 1 }\n  text { id 'OPDE' 1 }\n}\n", "3:3",
         "duplicate identifier 'OPDE' 1 (first at 2:3)"},
        {"window \"A\" {\n  button @x { }\n  button @x { }\n}\n", "3:3", "duplicate name @x"},
        {"window \"A\" { }\nwindow \"A\" { }\n", "2:1", "duplicate window \"A\""},
        {"window \"A\" {\n  text { title \"open\n}\n", "2:16", "unterminated string"},
        {"window \"A\" {\n  button { command 'ok' }\n}\n", "2:20", "exactly four characters"},
        {"window \"A\" {\n  button { frame 1 2 3 }\n}\n", "2:24", "expected a number"},
        {"window \"A\" {\n  button { frame 1 2 -3 4 }\n}\n", "2:22", "cannot be negative"},
        {"window \"A\" {\n  button { value 99999999999 }\n}\n", "2:18", "out of range"},
        {"window \"A\" {\n  button { colour 3 }\n}\n", "2:12", "unknown attribute 'colour'"},
        {"window \"A\" {\n  button { password yes }\n}\n", "2:12", "not an attribute of a button"},
        {"window \"A\" {\n  button { text @t }\n}\n", "2:12", "cannot hold views"},
        {"window \"A\" {\n  text { for @nobody }\n}\n", "2:3", "@nobody, which is not in the window"},
        {"window \"A\" {\n  button {\n", "2:3", "not closed"},
        {"window \"A\" {\n  popup { menu { item \"x\" colour 1 } }\n}\n", "2:27", "unknown item option"},
        {"window \"A\" {\n  button { property 'OPDE' 'Olen' int8 3 }\n}\n", "2:35", "unknown property type"},
        {"window \"A\" {\n  button { property 'OPDE' 'x' bytes \"0g\" }\n}\n", "2:28", "exactly four characters"},
        {"window \"A\" {\n  field { property 'OPDE' 'data' bytes \"0g\" }\n}\n", "2:40", "hex digits"},
        {"window \"A\" {\n  timefield { time \"25:00:00\" }\n}\n", "2:20", "HH:MM:SS"},
        {"window \"A\" {\n  kind popover\n}\n", "2:8", "unknown window kind"},
        {"window \"A\" {\n  default @ok\n}\n", "1:1", "@ok is not in the window"},
        {"button { }\n", "1:1", "expected 'window'"},
        {"window \"A\" {\n  text { title \"\\q\" }\n}\n", "2:16", "unknown escape"},
        {"window \"A\" {\n  $\n}\n", "2:3", "unexpected character '$'"},
        {"window \"\" { }\n", "1:8", "needs a name"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<InterfaceDescription> d;
        std::string error;
        EXPECT_EQ(InterfaceDescription::parse(c.text, "Broken.layout", &d, &error), kDescriptionErr) << c.text;
        // A refused text yields no description at all, not a partly filled one.
        EXPECT_EQ(d, nullptr);
        std::string where = std::string("Broken.layout:") + c.where + ": ";
        // rfind with position 0 can only match at the start, which makes this a prefix test: the
        // message has to begin with file, line and column.
        EXPECT_EQ(error.rfind(where, 0), 0u) << "got: " << error << "\nfor: " << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

TEST(Description, DeepNestingIsRefusedNotFollowed)
{
    // None of the 200 containers is closed, yet the error expected is the depth and not the
    // missing brace. The parser therefore has to stop on the way down, before it reaches the end
    // of the text.
    std::string text = "window \"A\" {\n";
    for (int i = 0; i < 200; ++i)
        text += "container {\n";
    std::unique_ptr<InterfaceDescription> d;
    std::string error;
    EXPECT_EQ(InterfaceDescription::parse(text, "Deep.layout", &d, &error), kDescriptionErr);
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

TEST(Description, PropertyTypesBecomeTheirBytes)
{
    // Each property line uses a different type word, and the checks below look at the bytes that
    // the view ends up with.
    const char* text = "window \"P\" {\n"
                       "  field @f {\n"
                       "    property 'SPIN' 'decs' uint32 1\n"
                       "    property 'SPIN' 'vald' bool yes\n"
                       "    property 'OPDE' 'SImg' utf16 \"a.png\"\n"
                       "    property 'OPDE' 'raw ' bytes \"00ff10\"\n"
                       "    property 'OPDE' 'cmd ' fourcc 'ok  '\n"
                       "  }\n"
                       "}\n";
    std::unique_ptr<InterfaceDescription> d;
    std::string error;
    ASSERT_EQ(InterfaceDescription::parse(text, "P.layout", &d, &error), kNoErr) << error;
    std::unique_ptr<Window> w;
    ASSERT_EQ(d->createWindow("P", &w), kNoErr);
    View* f = w->findViewByName("f");
    uint32_t decs = 0;
    EXPECT_EQ(f->getPropertyValue(FourCC("SPIN"), FourCC("decs"), &decs), kNoErr);
    EXPECT_EQ(decs, 1u);
    // A bool is stored as a single byte, 1 for yes.
    EXPECT_EQ(*f->propertyBytes(FourCC("SPIN"), FourCC("vald")), std::vector<uint8_t>{1});
    // Five characters of two bytes each make 10: neither a byte order mark nor a terminating zero
    // is stored. The bytes are in native order, since they are read back directly as char16_t.
    std::vector<uint8_t> utf16 = *f->propertyBytes(FourCC("OPDE"), FourCC("SImg"));
    EXPECT_EQ(utf16.size(), 10u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(utf16.data()), 5), u"a.png");
    // Hex digits are taken in pairs, so "00ff10" becomes three bytes, and a leading zero byte does
    // not end the data.
    EXPECT_EQ(*f->propertyBytes(FourCC("OPDE"), FourCC("raw ")), (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
    FourCharCode cmd = 0;
    EXPECT_EQ(f->getPropertyValue(FourCC("OPDE"), FourCC("cmd "), &cmd), kNoErr);
    // The trailing spaces belong to the code, which must be exactly four characters long.
    EXPECT_EQ(cmd, FourCC("ok  "));
}

// Titles of buttons and texts keep the table's mnemonic letter apart from
// the text they show; other texts drop the marker, and keys shown as they
// are written have none.
TEST(Description, TitlesTakeTheirMnemonicFromTheTable)
{
    const char* text = "window \"M\" {\n"
                       "  title \"Win\"\n"
                       "  button @ok { title \"OK\" }\n"
                       "  checkbox @box { title \"Box\" }\n"
                       "  text @label { text \"Name:\"; for @name }\n"
                       "  field @name { }\n"
                       "  group @group { title \"Group\" }\n"
                       "  popup @popup { menu { item \"Item\" } }\n"
                       "  button @raw { title \"Raw_Key\" }\n"
                       "}\n";
    std::unique_ptr<InterfaceDescription> d;
    std::string error;
    ASSERT_EQ(InterfaceDescription::parse(text, "M.layout", &d, &error), kNoErr) << error;
    const std::map<std::string, std::string> table = {{"Win", "_Window"},     {"OK", "_OK"},       {"Box", "B_ox"},
                                                      {"Name:", "名前(_N):"}, {"Group", "_Group"}, {"Item", "_Item"}};
    // The localizer is set after parsing and before createWindow, because the parsed description
    // still holds keys that are turned into texts for the window. The table is captured by
    // reference and has to live as long as the description may call the function.
    d->setLocalizer([&table](const std::string& key) {
        // A key without a translation is escaped, so the underscore in "Raw_Key" is shown as an
        // underscore instead of marking the K.
        auto it = table.find(key);
        return it != table.end() ? it->second : bundle::EscapeMnemonic(key);
    });
    std::unique_ptr<Window> w;
    ASSERT_EQ(d->createWindow("M", &w), kNoErr);
    // The mnemonic is expected in lower case whatever the table has: "_OK" gives o and "名前(_N):"
    // gives n, with the marker gone from the title. Zero means that there is none, as for the
    // group, whose marker is dropped.
    struct Expected {
        const char* name;
        const char* title;
        char32_t mnemonic;
    };
    for (const Expected& e :
         {Expected{"ok", "OK", U'o'}, Expected{"box", "Box", U'o'}, Expected{"label", "名前(N):", U'n'},
          Expected{"group", "Group", 0}, Expected{"raw", "Raw_Key", 0}}) {
        SCOPED_TRACE(e.name);
        View* v = w->findViewByName(e.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->title(), e.title);
        EXPECT_EQ(v->mnemonic(), e.mnemonic);
    }
    // "B_ox" is shown as "Box", and the marked letter stands at offset 1 of the shown text,
    // counted from 0.
    EXPECT_EQ(w->findViewByName("box")->mnemonicOffset(), 1u);
    EXPECT_EQ(w->title(), "Window");
    EXPECT_EQ(AsKind<PopupButton>(w->findViewByName("popup"))->menu()->item(1)->text, "Item");
}

// A layout's `label` names a view for scripts by its key and for a screen
// reader by its text in the language shown (without the mnemonic marker);
// a key no table translates is its own text.
TEST(Description, LabelsKeepTheirKeyAndTakeTheLanguagesText)
{
    const std::string text = "window \"L\" {\n"
                             "  field @notes { label \"Notes Label\" }\n"
                             "  field @other { label \"Untranslated\" }\n"
                             "}\n";
    std::unique_ptr<InterfaceDescription> d;
    std::string error;
    ASSERT_EQ(InterfaceDescription::parse(text, "L.layout", &d, &error), kNoErr) << error;
    // Only one of the two keys is translated, and its translation carries a marker, so one window
    // covers both the stripping and the fallback to the key.
    d->setLocalizer([](const std::string& key) {
        return key == "Notes Label" ? std::string("_Bemerkungen:") : bundle::EscapeMnemonic(key);
    });
    std::unique_ptr<Window> w;
    ASSERT_EQ(d->createWindow("L", &w), kNoErr);
    struct Expected {
        const char* name;
        const char* key;
        const char* shown;
    };
    for (const Expected& e :
         {Expected{"notes", "Notes Label", "Bemerkungen:"}, Expected{"other", "Untranslated", "Untranslated"}}) {
        SCOPED_TRACE(e.name);
        View* v = w->findViewByName(e.name);
        ASSERT_NE(v, nullptr);
        // The key must stay the same in whatever language is shown, since scripts find the view by
        // it; only labelText follows the localizer.
        EXPECT_EQ(v->labelKey(), e.key);
        EXPECT_EQ(v->labelText(), e.shown);
    }
}

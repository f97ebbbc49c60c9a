/*
 * Builds a window full of toolkit views and wires handlers that write what they see into the
 * struct holding that window. MakeSampleDialog creates the window, hangs views below its root
 * through Add, and keeps raw pointers to them for the caller. Commands, swatch draws and swatch
 * clicks then land in the struct's vectors and counters, to be read after input was sent. The
 * callbacks hold the struct's address, so it must stay where it was allocated while the window
 * lives. The window is returned without being shown.
 */
#pragma once

// A dialog with one of nearly every kind of view, the way the system's panes
// build theirs, and a record of what its handlers saw.

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/toolkit.h"

namespace gtk_test {

using namespace toolkit;

// The view tree belongs to the window; the raw pointers borrow from it and dangle once it is gone.
// Members are destroyed in reverse order, so the three handlers go before the window they are
// installed on: keep window declared first.
struct SampleDialog {
    std::unique_ptr<Window> window;
    PopupButton* paper = nullptr;
    View* duplex = nullptr;
    TextField* copies = nullptr;
    TextField* passcode = nullptr;
    ListView* list = nullptr;
    TabControl* tabs = nullptr;
    View* generalPane = nullptr;
    View* layoutPane = nullptr;
    RadioGroup* orientation = nullptr;
    View* portrait = nullptr;
    View* landscape = nullptr;
    ComboBox* tray = nullptr;
    Slider* darkness = nullptr;
    LittleArrows* arrows = nullptr;
    TimeField* time = nullptr;
    TextView* notes = nullptr;
    CustomView* swatch = nullptr;
    View* ok = nullptr;
    View* cancel = nullptr;
    View* title = nullptr;

    // Filled together by the command handler, so entry i of one belongs to entry i of the other.
    std::vector<FourCharCode> commands;
    std::vector<Menu*> commandMenus;
    int swatchDraws = 0;
    int swatchClicks = 0;
    ScopedEventHandler commandHandler;
    ScopedEventHandler tabHandler;
    ScopedEventHandler swatchHandler;

    struct Row {
        std::string name;
        std::string size;
    };
    // Item IDs count from 1, so item 1 is rows[0]. The sizes are strings: compared as text "10"
    // comes before "3" and "7", compared as numbers after both.
    std::vector<Row> rows{{"Cyan", "3"}, {"Amber", "10"}, {"Black", "7"}};

    static constexpr FourCharCode kName = FourCC("name");
    static constexpr FourCharCode kSize = FourCC("size");
};

// The cast is unchecked, so T must be the class that View::create makes for this kind. Every view
// gets the same signature and ID 0; the name is what tells them apart.
template <class T>
T* Add(View* parent, ViewKind kind, Rect frame, const std::string& name = {})
{
    ViewPtr v = View::create(kind, {FourCC("Test"), 0}, frame);
    v->setName(name);
    // Taken before the move, which leaves v empty and the parent as owner.
    T* raw = static_cast<T*>(v.get());
    parent->addSubview(std::move(v));
    return raw;
}

inline std::unique_ptr<SampleDialog> MakeSampleDialog()
{
    auto d = std::make_unique<SampleDialog>();
    d->window = Window::create("Sample", {100, 100, 520, 420}, WindowKind::Document);
    d->window->setTitle("Sample Options");
    View* root = d->window->root();

    d->title = Add<View>(root, ViewKind::StaticText, {20, 14, 200, 18});
    d->title->setTitle("Paper:");
    // The link is by name, so it can be set before the popup called "paper" exists.
    d->title->setLabelFor("paper");
    d->paper = Add<PopupButton>(root, ViewKind::PopupButton, {110, 12, 170, 22}, "paper");
    auto menu = Menu::create();
    menu->appendItem("Letter", FourCC("letr"));
    menu->appendItem("A4", FourCC("a4  "));
    menu->appendSeparator();
    // appendItem returns the item's index, which the calls that change a single item need.
    uint16_t legal = menu->appendItem("Legal", FourCC("legl"));
    menu->setItemEnabled(legal, false);
    uint16_t more = menu->appendItem("More Sizes");
    auto sub = Menu::create();
    sub->appendItem("A3", FourCC("a3  "));
    sub->appendItem("A5", FourCC("a5  "));
    menu->setItemSubmenu(more, std::move(sub));
    d->paper->setMenu(std::move(menu));
    d->paper->setValue(1);

    d->duplex = Add<View>(root, ViewKind::CheckBox, {300, 12, 180, 22}, "duplex");
    d->duplex->setTitle("Two-Sided");
    // Leaves room for a third value, 2, beside off and on.
    d->duplex->setMaximum(2);

    View* label = Add<View>(root, ViewKind::StaticText, {20, 46, 80, 22});
    label->setTitle("Copies:");
    label->setLabelFor("copies");
    d->copies = Add<TextField>(root, ViewKind::TextField, {110, 46, 80, 22}, "copies");
    d->copies->setText("1");
    // Digits pass and 'x' is blocked. Control characters must pass too, or editing keys such as
    // Backspace would be swallowed.
    d->copies->setKeyFilter([](View&, char16_t* c, uint32_t*) {
        return (*c >= u'0' && *c <= u'9') || IsControlCharacter(*c) ? KeyFilterResult::Pass : KeyFilterResult::Block;
    });
    d->arrows = Add<LittleArrows>(root, ViewKind::LittleArrows, {194, 45, 14, 24}, "copiesArrows");
    d->arrows->setMinimum(1);
    d->arrows->setMaximum(99);
    // Matches the "1" put into the copies field; the two are set separately, so change them
    // together.
    d->arrows->setValue(1);

    View* passLabel = Add<View>(root, ViewKind::StaticText, {300, 46, 80, 22});
    passLabel->setTitle("Passcode:");
    passLabel->setLabelFor("passcode");
    d->passcode = Add<TextField>(root, ViewKind::TextField, {380, 46, 110, 22}, "passcode");
    d->passcode->setPassword(true);
    d->passcode->setText("4711");

    d->list = Add<ListView>(root, ViewKind::ListView, {20, 80, 230, 96}, "inks");
    d->list->addColumn({SampleDialog::kName, "Ink", "Ink", 140, true});
    d->list->addColumn({SampleDialog::kSize, "Level", "Level", 70, true});
    // The callbacks capture this plain pointer because d itself is moved out on return, while the
    // struct it points to stays put.
    SampleDialog* raw = d.get();
    d->list->setDataCallback([raw](ListView&, ListItemID item, FourCharCode property) {
        // No range check: an ID without a row would read outside the vector. Any property other
        // than kName yields the size.
        const SampleDialog::Row& r = raw->rows[item - 1];
        return property == SampleDialog::kName ? r.name : r.size;
    });
    d->list->setAllowsMultipleSelection(true);
    // One ID per entry of rows; a new row needs its ID here as well.
    d->list->addItems({1, 2, 3});

    d->tray = Add<ComboBox>(root, ViewKind::ComboBox, {270, 80, 150, 22}, "tray");
    d->tray->appendItem("Auto Select");
    d->tray->appendItem("Tray 1");
    d->tray->appendItem("Manual Feed");
    d->tray->setText("Auto Select");

    d->darkness = Add<Slider>(root, ViewKind::Slider, {270, 112, 220, 24}, "darkness");
    d->darkness->setMinimum(0);
    d->darkness->setMaximum(10);
    d->darkness->setValue(5);
    // From 0 to 10 there are 11 whole values, so each gets a tick.
    d->darkness->setTickCount(11);

    d->time = Add<TimeField>(root, ViewKind::TimeField, {270, 146, 90, 22}, "printAt");
    d->time->setTime(9, 30, 0);

    d->swatch = Add<CustomView>(root, ViewKind::Custom, {400, 146, 40, 24}, "swatch");
    d->swatch->setDrawHandler([raw](View& v, cairo_t* cr) {
        ++raw->swatchDraws;
        cairo_set_source_rgb(cr, 1, 0, 0);
        // Drawn from 0,0 with the frame's size, so the coordinates are the view's own, not the
        // window's.
        cairo_rectangle(cr, 0, 0, v.frame().width, v.frame().height);
        cairo_fill(cr);
    });
    d->swatchHandler.install(d->swatch, {{kEventClassControl, kEventControlHit}}, [raw](Event&) {
        ++raw->swatchClicks;
        return kNoErr;
    });

    d->tabs = Add<TabControl>(root, ViewKind::TabControl, {20, 186, 480, 180}, "tabs");
    d->tabs->addTab("General");
    d->tabs->addTab("Layout");
    d->tabs->setValue(1);
    // Both panes fill the same frame, so at most one may be visible at a time.
    d->generalPane = Add<View>(d->tabs, ViewKind::Container, {10, 36, 460, 134}, "generalPane");
    d->layoutPane = Add<View>(d->tabs, ViewKind::Container, {10, 36, 460, 134}, "layoutPane");
    // Hidden by hand: the tab value was set before the handler below is installed, so nothing else
    // matches the panes to tab 1.
    d->layoutPane->setVisible(false);
    d->orientation = Add<RadioGroup>(d->generalPane, ViewKind::RadioGroup, {10, 10, 200, 50}, "orientation");
    d->portrait = Add<View>(d->orientation, ViewKind::RadioButton, {0, 0, 200, 20});
    d->portrait->setTitle("Portrait");
    d->landscape = Add<View>(d->orientation, ViewKind::RadioButton, {0, 26, 200, 20});
    d->landscape->setTitle("Landscape");
    d->orientation->setMaximum(2);
    d->orientation->setValue(1);
    d->notes = Add<TextView>(d->layoutPane, ViewKind::TextView, {10, 10, 440, 110}, "notes");
    d->notes->setText("Notes for the operator.");
    // Tabs show their pane as the system's UpdateTabControl does.
    d->tabHandler.install(d->tabs, {{kEventClassControl, kEventControlValueChanged}}, [raw](Event&) {
        raw->generalPane->setVisible(raw->tabs->value() == 1);
        raw->layoutPane->setVisible(raw->tabs->value() == 2);
        return kNoErr;
    });

    d->cancel = Add<View>(root, ViewKind::PushButton, {320, 380, 80, 24});
    d->cancel->setTitle("Cancel");
    d->cancel->setCommand(FourCC("not!"));
    d->ok = Add<View>(root, ViewKind::PushButton, {410, 380, 90, 24});
    d->ok->setTitle("Print");
    // The two trailing spaces are part of the four-character code that the window's handler
    // compares.
    d->ok->setCommand(FourCC("ok  "));

    // Installed on the window, so one handler serves both buttons. It records before deciding: a
    // command other than these two is still logged, then reported as not handled and leaves the
    // modal loop running.
    d->commandHandler.install(d->window.get(), {{kEventClassCommand, kEventCommandProcess}}, [raw](Event& e) {
        raw->commands.push_back(e.command.id);
        raw->commandMenus.push_back(e.command.menu);
        if (e.command.id == FourCC("ok  ") || e.command.id == FourCC("not!")) {
            raw->window->quitModal(e.command.id == FourCC("ok  ") ? kModalResultOK : kModalResultCancel);
            return kNoErr;
        }
        return kEventNotHandledErr;
    });
    return d;
}

} // namespace gtk_test

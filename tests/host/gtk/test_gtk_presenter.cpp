// What a person does to the GTK widgets reaches the toolkit's model as user
// actions, and what the model says is what the widgets show.

#include <algorithm>
#include <cstring>

#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/gtk/sample_dialog.h"

namespace gtk_test {
namespace {

// Drives a sample dialog from both ends and compares the toolkit's model with the GTK widgets. A
// test acts on a widget, by click, key or signal, and reads the model straight after; or it
// changes the model, calls sync() and reads the widget. The dialog is built and shown anew for
// each test, so the tests start from the same values, such as "1" in the copies field. The GTK
// window is looked up after the first sync and borrowed, while the dialog object owns the model
// and records the commands it receives.
class GtkPresenterViews : public PresenterTest {
protected:
    void SetUp() override
    {
        PresenterTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked about
        // here before any window is made.
        if (IsSkipped())
            return;
        d = MakeSampleDialog();
        d->window->show();
        sync();
        top = gtkWindow(d->window.get());
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture is torn down. Left to the destructor, it would
        // outlive that teardown. After a skip it is null and the reset does nothing.
        d.reset();
        PresenterTest::TearDown();
    }
    std::unique_ptr<SampleDialog> d;
    // Borrowed from GTK and valid while the window is shown; hiding the window makes gtkWindow
    // return null.
    GtkWidget* top = nullptr;
};

TEST_F(GtkPresenterViews, ShowsTheWindowWithItsTitle)
{
    EXPECT_TRUE(gtk_widget_get_visible(top));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(top)), "Sample Options");
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(top)), "Sample Options");
}

// The check is "is a", not "is exactly", so a widget of a derived class passes: a GtkCheckButton
// would also satisfy GTK_TYPE_BUTTON.
TEST_F(GtkPresenterViews, EveryViewKindHasItsWidget)
{
    struct Case {
        View* view;
        GType type;
    } cases[] = {
        {d->paper, GTK_TYPE_BUTTON},   {d->duplex, GTK_TYPE_CHECK_BUTTON}, {d->copies, GTK_TYPE_ENTRY},
        {d->list, GTK_TYPE_TREE_VIEW}, {d->tabs, GTK_TYPE_NOTEBOOK},       {d->portrait, GTK_TYPE_RADIO_BUTTON},
        {d->tray, GTK_TYPE_ENTRY},     {d->darkness, GTK_TYPE_SCALE},      {d->arrows, GTK_TYPE_BOX},
        {d->time, GTK_TYPE_ENTRY},     {d->notes, GTK_TYPE_TEXT_VIEW},     {d->swatch, GTK_TYPE_DRAWING_AREA},
        {d->ok, GTK_TYPE_BUTTON},      {d->title, GTK_TYPE_LABEL},         {d->generalPane, GTK_TYPE_FIXED},
    };
    for (const Case& c : cases) {
        GtkWidget* w = widget(c.view);
        // Stops at a missing widget, because the type check's message reads the instance's type
        // name.
        ASSERT_NE(w, nullptr) << ViewKindName(c.view->kind());
        EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(w, c.type))
            << ViewKindName(c.view->kind()) << " is a " << G_OBJECT_TYPE_NAME(w);
    }
}

// The cases cover the three sources of a name: a button's own title ("Print"), the label beside a
// field ("Copies:"), and the layout name when neither exists ("inks").
TEST_F(GtkPresenterViews, AccessibleNamesAreTitlesLabelsOrLayoutNames)
{
    struct Case {
        View* view;
        const char* name;
    } cases[] = {
        {d->ok, "Print"},           {d->duplex, "Two-Sided"},        {d->copies, "Copies:"},
        {d->paper, "Paper:"},       {d->portrait, "Portrait"},       {d->list, "inks"},
        {d->passcode, "Passcode:"}, {d->generalPane, "generalPane"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(widget(c.view))), c.name);
    // The names are collected again by walking down from the window, which shows that the controls
    // can be reached through the accessible tree and not just asked for directly.
    std::vector<std::string> names;
    CollectAccessibleNames(gtk_widget_get_accessible(top), &names);
    for (const char* expected : {"Sample Options", "Print", "Cancel", "Two-Sided", "Copies:", "General", "Layout"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

// gtk_button_clicked emits its signal at once, so the model can be read without a sync; the change
// from the model at the end does need one.
TEST_F(GtkPresenterViews, CheckBoxClickTogglesTheModel)
{
    GtkWidget* check = widget(d->duplex);
    gtk_button_clicked(GTK_BUTTON(check));
    EXPECT_EQ(d->duplex->value(), 1);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
    gtk_button_clicked(GTK_BUTTON(check));
    EXPECT_EQ(d->duplex->value(), 0);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
    // And the other way: the model's mixed state shows.
    d->duplex->setValue(2);
    sync();
    EXPECT_TRUE(gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(check)));
}

// Emitting the click by hand gets past the insensitive state, so the widget could flip by itself.
// Both sides are checked: the model must refuse and the button must show that refusal.
TEST_F(GtkPresenterViews, DisabledCheckBoxIgnoresClicksAndStaysOff)
{
    d->duplex->setEnabled(false);
    sync();
    GtkWidget* check = widget(d->duplex);
    EXPECT_FALSE(gtk_widget_is_sensitive(check));
    gtk_button_clicked(GTK_BUTTON(check)); // what a program could still do
    EXPECT_EQ(d->duplex->value(), 0);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
}

TEST_F(GtkPresenterViews, TypedKeysPassTheFieldsKeyFilter)
{
    GtkWidget* entry = widget(d->copies);
    gtk_widget_grab_focus(entry);
    Pump();
    EXPECT_EQ(d->window->focus(), d->copies); // GTK's focus moved: the model's too
    // With the old "1" selected, the first accepted key replaces it; otherwise the typed digits
    // would be added to it.
    d->copies->selectAll();
    sync();
    // The "x" is refused, so the three keys leave "25", and BackSpace then leaves "2".
    TypeKeys(top, "2x5");
    EXPECT_EQ(d->copies->text(), "25");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "25");
    SendKey(top, GDK_KEY_BackSpace);
    EXPECT_EQ(d->copies->text(), "2");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "2");
}

TEST_F(GtkPresenterViews, DeadKeysComposeTheirLetter)
{
    GtkWidget* entry = widget(d->tray);
    gtk_widget_grab_focus(entry);
    Pump();
    // The whole text is selected, yet the accent alone must not replace it. The composed letter
    // does, and the "t" follows it, giving two characters.
    d->tray->selectAll();
    sync();
    SendKey(top, GDK_KEY_dead_acute);
    EXPECT_EQ(d->tray->text(), "Auto Select"); // nothing yet: the accent waits for its letter
    SendKey(top, GDK_KEY_e);
    SendKey(top, GDK_KEY_t);
    EXPECT_EQ(d->tray->text(), "\u00e9t");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "\u00e9t");
}

TEST_F(GtkPresenterViews, InsertedTextPassesTheKeyFilterToo)
{
    // Pasting, dropping and input methods all insert through the editable.
    GtkWidget* entry = widget(d->copies);
    // The field holds "1" and the insertion starts behind it. Of "3a-4\n" the digits 3 and 4 pass,
    // which gives "134", and the position moves by the two accepted characters, from 1 to 3, not
    // by the five offered.
    gint pos = 1;
    gtk_editable_insert_text(GTK_EDITABLE(entry), "3a-4\n", -1, &pos);
    EXPECT_EQ(d->copies->text(), "134");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "134");
    EXPECT_EQ(pos, 3);
    // Deletes the range from 0 up to but not including 1, the leading "1".
    gtk_editable_delete_text(GTK_EDITABLE(entry), 0, 1);
    EXPECT_EQ(d->copies->text(), "34");
}

TEST_F(GtkPresenterViews, ClipboardPasteIsFiltered)
{
    GtkWidget* entry = widget(d->copies);
    gtk_widget_grab_focus(entry);
    Pump();
    // An end of -1 selects to the end of the text, so the paste replaces the "1".
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    GtkClipboard* clipboard = gtk_widget_get_clipboard(entry, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "7 copies, 8", -1);
    g_signal_emit_by_name(entry, "paste-clipboard");
    // The clipboard answers through the main loop, so the text changes some iterations after the
    // signal. The limit of 200 counts iterations, not time, and each one may block until an event
    // arrives.
    for (int i = 0; i < 200 && d->copies->text() == "1"; ++i)
        gtk_main_iteration_do(TRUE);
    EXPECT_EQ(d->copies->text(), "78");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "78");
}

TEST_F(GtkPresenterViews, ReturnPressesTheDefaultButton)
{
    gtk_widget_grab_focus(widget(d->copies));
    Pump();
    SendKey(top, GDK_KEY_Return);
    // back() on an empty vector is undefined, so a missing command has to stop the test here.
    ASSERT_FALSE(d->commands.empty());
    EXPECT_EQ(d->commands.back(), FourCC("ok  "));
}

TEST_F(GtkPresenterViews, TabMovesTheFocusInTheModelAndOnScreen)
{
    gtk_widget_grab_focus(widget(d->copies));
    Pump();
    SendKey(top, GDK_KEY_Tab);
    EXPECT_EQ(d->window->focus(), d->passcode);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(top)), widget(d->passcode));
    // Shift with Tab arrives from the keyboard as ISO_Left_Tab, so the backward step is sent under
    // that key name.
    SendKey(top, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(d->window->focus(), d->copies);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(top)), widget(d->copies));
}

TEST_F(GtkPresenterViews, EscapePressesTheCancelButton)
{
    gtk_widget_grab_focus(widget(d->copies));
    Pump();
    SendKey(top, GDK_KEY_Escape);
    ASSERT_FALSE(d->commands.empty());
    EXPECT_EQ(d->commands.back(), FourCC("not!"));
}

// The handler runs while the menu is being opened, so its changes have to be in the GTK menu that
// the click produces. Items count from 1: Letter is 1 and A4 is 2.
TEST_F(GtkPresenterViews, MenuShowsWhatItsEnableItemsHandlerLeaves)
{
    ScopedEventHandler enable;
    enable.install(d->paper->menu(), {{kEventClassMenu, kEventMenuEnableItems}}, [](Event& e) {
        e.menu->setItemEnabled(2, false);
        e.menu->setItemMark(1, kMarkDash);
        return kNoErr;
    });
    // No item is current, so the mark found on Letter comes from the handler's dash, which GTK
    // shows as an inconsistent check item. The 0 is also the value that the refused choice must
    // leave.
    d->paper->setValue(0);
    gtk_button_clicked(GTK_BUTTON(widget(d->paper)));
    GtkWidget* menu = host::gtk::GtkPresenterOpenMenu(presenter());
    GtkWidget* a4 = FindMenuItem(menu, "A4");
    GtkWidget* letter = FindMenuItem(menu, "Letter");
    ASSERT_TRUE(a4 && letter);
    EXPECT_FALSE(gtk_widget_get_sensitive(a4));
    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(letter));
    EXPECT_TRUE(gtk_check_menu_item_get_inconsistent(GTK_CHECK_MENU_ITEM(letter)));
    gtk_menu_item_activate(GTK_MENU_ITEM(a4)); // a program may; the model refuses
    EXPECT_EQ(d->paper->value(), 0);
}

TEST_F(GtkPresenterViews, PasswordFieldHidesItsText)
{
    GtkWidget* entry = widget(d->passcode);
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(entry)));
    // The entry holds the real text and merely hides it on screen; the description below must name
    // the field without giving its text away.
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "4711");
    std::string screen = host::gtk::GtkPresenterDescribe(presenter());
    EXPECT_EQ(screen.find("4711"), std::string::npos);
    EXPECT_NE(screen.find("\"Passcode:\" GtkEntry"), std::string::npos) << screen;
}

TEST_F(GtkPresenterViews, PopupMenuChoosesItemsAndSubmenuItems)
{
    GtkWidget* button = widget(d->paper);
    gtk_button_clicked(GTK_BUTTON(button));
    GtkWidget* menu = host::gtk::GtkPresenterOpenMenu(presenter());
    ASSERT_NE(menu, nullptr);
    GtkWidget* letter = FindMenuItem(menu, "Letter");
    ASSERT_NE(letter, nullptr);
    EXPECT_TRUE(GTK_IS_CHECK_MENU_ITEM(letter)); // the current item is marked
    GtkWidget* legal = FindMenuItem(menu, "Legal");
    ASSERT_NE(legal, nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(legal));

    gtk_menu_item_activate(GTK_MENU_ITEM(FindMenuItem(menu, "A4")));
    // Choosing an item sets the popup's value to its number, counted from 1, and sends the item's
    // command.
    EXPECT_EQ(d->paper->value(), 2);
    ASSERT_FALSE(d->commands.empty());
    EXPECT_EQ(d->commands.back(), FourCC("a4  "));
    // The button's child is a container whose first child is the label with the current choice.
    // The list is freed, its widgets are not.
    GList* kids = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(button))));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(kids->data)), "A4");
    g_list_free(kids);

    gtk_button_clicked(GTK_BUTTON(button));
    // The menu is fetched again after the second click instead of relying on the earlier pointer.
    menu = host::gtk::GtkPresenterOpenMenu(presenter());
    GtkWidget* a5 = FindMenuItem(menu, "A5");
    ASSERT_NE(a5, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(a5));
    EXPECT_EQ(d->commands.back(), FourCC("a5  "));
    Menu* sub = d->paper->menu()->item(5)->submenu.get();
    // The recorded menu tells the submenu's command apart from one sent by the popup's own items.
    EXPECT_EQ(d->commandMenus.back(), sub);
    EXPECT_EQ(d->paper->value(), 2); // a submenu item leaves the popup's value
}

TEST_F(GtkPresenterViews, ComboBoxListSetsTheText)
{
    GtkWidget* entry = widget(d->tray);
    // The view's widget is the entry inside the combo box, so the list is reached by going up from
    // it.
    GtkWidget* combo = gtk_widget_get_ancestor(entry, GTK_TYPE_COMBO_BOX);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(gtk_combo_box_get_has_entry(GTK_COMBO_BOX(combo)));
    GtkTreeModel* items = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    ASSERT_EQ(gtk_tree_model_iter_n_children(items, nullptr), gint(d->tray->itemCount()));
    // The index counts from 0 in the model's item list and in GTK's alike; -1 means the item was
    // not found.
    int manual = -1;
    for (size_t i = 0; i < d->tray->itemCount(); ++i)
        if (d->tray->itemText(i) == "Manual Feed")
            manual = int(i);
    ASSERT_GE(manual, 0);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), manual);
    sync();
    EXPECT_EQ(d->tray->text(), "Manual Feed");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Manual Feed");
    // The list shows no choice afterwards: typing starts from the model's text.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), -1);
    // Typing into the entry is typing into the model.
    gint end = gint(strlen("Manual Feed"));
    // The position is the end of "Manual Feed", 11, and the length 1 inserts just the exclamation
    // mark.
    gtk_editable_insert_text(GTK_EDITABLE(entry), "!", 1, &end);
    sync();
    EXPECT_EQ(d->tray->text(), "Manual Feed!");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Manual Feed!");
    // A new item in the model shows in the list.
    d->tray->appendItem("Envelope Feeder");
    sync();
    // The same tree model as before is counted again, so the new item has to appear in it and not
    // in a replacement.
    EXPECT_EQ(gtk_tree_model_iter_n_children(items, nullptr), gint(d->tray->itemCount()));
}

// Rows count from 0 while the items have their own IDs: rows 0 and 2 are items 1 and 3. Selecting
// item 2 from the model must clear both and leave one row selected.
TEST_F(GtkPresenterViews, ListSelectionGoesBothWays)
{
    GtkTreeView* tree = GTK_TREE_VIEW(widget(d->list));
    GtkTreeSelection* sel = gtk_tree_view_get_selection(tree);
    EXPECT_EQ(gtk_tree_selection_get_mode(sel), GTK_SELECTION_MULTIPLE);
    GtkTreePath* p0 = gtk_tree_path_new_from_indices(0, -1);
    GtkTreePath* p2 = gtk_tree_path_new_from_indices(2, -1);
    gtk_tree_selection_select_path(sel, p0);
    gtk_tree_selection_select_path(sel, p2);
    EXPECT_EQ(d->list->selectedItems(), (std::vector<ListItemID>{1, 3}));
    d->list->setSelection({2});
    sync();
    EXPECT_FALSE(gtk_tree_selection_path_is_selected(sel, p0));
    EXPECT_FALSE(gtk_tree_selection_path_is_selected(sel, p2));
    EXPECT_EQ(gtk_tree_selection_count_selected_rows(sel), 1);
    // The paths belong to the test and are used up to the last check, so they are freed here.
    gtk_tree_path_free(p0);
    gtk_tree_path_free(p2);
}

TEST_F(GtkPresenterViews, ColumnHeaderSortsTheList)
{
    GtkTreeView* tree = GTK_TREE_VIEW(widget(d->list));
    GtkTreeViewColumn* ink = gtk_tree_view_get_column(tree, 0);
    ASSERT_NE(ink, nullptr);
    EXPECT_STREQ(gtk_tree_view_column_get_title(ink), "Ink");
    // The first click on a header sorts ascending and the second turns the order round, so the
    // first row goes from "Amber" to "Cyan".
    gtk_tree_view_column_clicked(ink);
    EXPECT_EQ(d->list->sortColumn(), SampleDialog::kName);
    EXPECT_TRUE(d->list->sortAscending());
    // Reads what the tree itself would show first, not the model's list. The string from
    // gtk_tree_model_get is a copy to be freed, and an empty tree yields "" so that the comparison
    // fails instead of crashing.
    auto firstRow = [tree] {
        GtkTreeModel* m = gtk_tree_view_get_model(tree);
        GtkTreeIter it;
        gchar* text = nullptr;
        if (gtk_tree_model_get_iter_first(m, &it))
            gtk_tree_model_get(m, &it, 1, &text, -1);
        std::string s = text ? text : "";
        g_free(text);
        return s;
    };
    EXPECT_EQ(firstRow(), "Amber");
    EXPECT_TRUE(gtk_tree_view_column_get_sort_indicator(ink));
    gtk_tree_view_column_clicked(ink);
    EXPECT_FALSE(d->list->sortAscending());
    EXPECT_EQ(firstRow(), "Cyan");
    EXPECT_EQ(gtk_tree_view_column_get_sort_order(ink), GTK_SORT_DESCENDING);
}

TEST_F(GtkPresenterViews, TabsSwitchPanesThroughTheModel)
{
    GtkNotebook* nb = GTK_NOTEBOOK(widget(d->tabs));
    ASSERT_EQ(gtk_notebook_get_n_pages(nb), 2);
    GtkWidget* general = widget(d->generalPane);
    GtkWidget* layout = widget(d->layoutPane);
    EXPECT_TRUE(gtk_widget_get_visible(general));
    EXPECT_FALSE(gtk_widget_get_visible(layout));
    // Notebook pages count from 0 and tab values from 1, so page 1 is value 2, and value 1 set
    // below is page 0.
    gtk_notebook_set_current_page(nb, 1);
    EXPECT_EQ(d->tabs->value(), 2);
    EXPECT_FALSE(gtk_widget_get_visible(general));
    EXPECT_TRUE(gtk_widget_get_visible(layout));
    d->tabs->setValue(1);
    sync();
    EXPECT_EQ(gtk_notebook_get_current_page(nb), 0);
}

// The group holds the value, not the buttons: a click on landscape makes it 2, and portrait goes
// off as a result.
TEST_F(GtkPresenterViews, RadioButtonsFollowTheirGroup)
{
    GtkWidget* portrait = widget(d->portrait);
    GtkWidget* landscape = widget(d->landscape);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(portrait)));
    gtk_button_clicked(GTK_BUTTON(landscape));
    EXPECT_EQ(d->orientation->value(), 2);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(portrait)));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(landscape)));
    d->orientation->setValue(0); // none on: GTK radio buttons can show that too
    sync();
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(portrait)));
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(landscape)));
}

TEST_F(GtkPresenterViews, SliderAndArrowsChangeValues)
{
    gtk_range_set_value(GTK_RANGE(widget(d->darkness)), 8);
    EXPECT_EQ(d->darkness->value(), 8);
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(widget(d->arrows)));
    ASSERT_EQ(g_list_length(buttons), 2u);
    // Child 0 steps up and child 1 steps down, so these three clicks add one step in total and end
    // at 2.
    gtk_button_clicked(GTK_BUTTON(g_list_nth_data(buttons, 0)));
    gtk_button_clicked(GTK_BUTTON(g_list_nth_data(buttons, 0)));
    gtk_button_clicked(GTK_BUTTON(g_list_nth_data(buttons, 1)));
    g_list_free(buttons);
    EXPECT_EQ(d->arrows->value(), 2);
}

// A held button repeats from the main loop, so the test presses, lets the loop run until the value
// reaches 4, and releases.
TEST_F(GtkPresenterViews, HeldArrowKeepsStepping)
{
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(widget(d->arrows)));
    GtkWidget* up = GTK_WIDGET(g_list_nth_data(buttons, 0));
    g_list_free(buttons);
    // Emits the button signals directly on the widget. The event takes its own reference to the
    // window because gdk_event_free drops one.
    auto send = [up](GdkEventType type) {
        GdkEvent* e = gdk_event_new(type);
        e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(up)));
        e->button.button = 1;
        gboolean handled = FALSE;
        g_signal_emit_by_name(up, type == GDK_BUTTON_PRESS ? "button-press-event" : "button-release-event", e,
                              &handled);
        gdk_event_free(e);
    };
    send(GDK_BUTTON_PRESS);
    // The limit of 1000 iterations keeps a button that does not repeat from looping for ever; the
    // check for 4 then fails.
    for (int i = 0; i < 1000 && d->arrows->value() < 4; ++i)
        gtk_main_iteration_do(TRUE);
    send(GDK_BUTTON_RELEASE);
    // Read after the release, because the later checks compare with whatever value the repeating
    // reached.
    int32_t held = d->arrows->value();
    EXPECT_GE(held, 4);
    gtk_button_clicked(GTK_BUTTON(up)); // GTK's click at the release: no extra step
    EXPECT_EQ(d->arrows->value(), held);
    gtk_button_clicked(GTK_BUTTON(up)); // a plain click steps once
    EXPECT_EQ(d->arrows->value(), held + 1);
}

TEST_F(GtkPresenterViews, TimeFieldTakesATypedTime)
{
    GtkWidget* entry = widget(d->time);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "09:30:00");
    gtk_widget_grab_focus(entry);
    Pump();
    gtk_entry_set_text(GTK_ENTRY(entry), "14:05:30");
    // Setting the entry's text is just typing; Return is what hands the time to the model.
    SendKey(top, GDK_KEY_Return);
    EXPECT_EQ(d->time->hour(), 14);
    EXPECT_EQ(d->time->minute(), 5);
    EXPECT_EQ(d->time->second(), 30);
    // The count belongs to the shared application and may not start at 0, so the test compares
    // with the value before.
    uint64_t beeps = Application::shared().beepCount();
    gtk_entry_set_text(GTK_ENTRY(entry), "25:00");
    // Leaving the field commits too. Hour 25 is refused with one beep, the model keeps 14:05:30
    // and the entry goes back to showing it.
    SendKey(top, GDK_KEY_Tab);
    EXPECT_EQ(Application::shared().beepCount(), beeps + 1);
    EXPECT_EQ(d->time->hour(), 14);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "14:05:30");
}

TEST_F(GtkPresenterViews, TextViewEditsGoThroughTheModel)
{
    // The notes lie on the second pane. The test sets the panes' visibility itself along with the
    // tab, so the text view is on screen before it is edited.
    d->tabs->setValue(2);
    d->generalPane->setVisible(false);
    d->layoutPane->setVisible(true);
    sync();
    GtkTextView* view = GTK_TEXT_VIEW(widget(d->notes));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    // The interactive insertion respects whether the text may be edited, as a person's typing
    // does. The final TRUE is the editability assumed where no tag says otherwise.
    gtk_text_buffer_insert_interactive(buffer, &end, "\nRoom 4", -1, TRUE);
    EXPECT_EQ(d->notes->text(), "Notes for the operator.\nRoom 4");
    Pump();
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buffer, &a, &b);
    // Returns an allocated string, freed after the comparison.
    char* shown = gtk_text_buffer_get_text(buffer, &a, &b, TRUE);
    EXPECT_STREQ(shown, "Notes for the operator.\nRoom 4");
    g_free(shown);
    d->notes->setReadOnly(true);
    d->notes->setText("Read only");
    sync();
    // The model may still change a read-only text; what the flag takes away is editing in the
    // widget.
    EXPECT_FALSE(gtk_text_view_get_editable(view));
}

TEST_F(GtkPresenterViews, CustomViewIsDrawnByItsHandlerAndClicked)
{
    GtkWidget* area = widget(d->swatch);
    // Draws into a small image in memory, so the result does not depend on the screen and the
    // handler's calls can be counted exactly.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 24);
    cairo_t* cr = cairo_create(s);
    int before = d->swatchDraws;
    gtk_widget_draw(area, cr);
    cairo_destroy(cr);
    EXPECT_EQ(d->swatchDraws, before + 1);
    // Pending drawing has to reach the memory before the pixels are read directly.
    cairo_surface_flush(s);
    // Pixel 20 of row 12 is the middle of the 40 by 24 image. The stride is in bytes, so the row
    // offset is added before the cast to 32-bit pixels. The top byte is unused in RGB24 and is
    // masked off, leaving 0xFF0000 for red.
    uint32_t middle = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                  ptrdiff_t(12) * cairo_image_surface_get_stride(s))[20];
    EXPECT_EQ(middle & 0xFFFFFF, 0xFF0000u);
    cairo_surface_destroy(s);
    // A press and a release at the same point inside the view make one click, so the count is 1
    // and not 2.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
        e->button.button = 1;
        e->button.x = 5;
        e->button.y = 5;
        gboolean handled = FALSE;
        g_signal_emit_by_name(area, type == GDK_BUTTON_PRESS ? "button-press-event" : "button-release-event", e,
                              &handled);
        gdk_event_free(e);
    }
    EXPECT_EQ(d->swatchClicks, 1);
}

// Several changes are made before a single sync, which has to carry all of them to the widgets.
TEST_F(GtkPresenterViews, ModelChangesShow)
{
    d->ok->setTitle("Print Now");
    d->duplex->setVisible(false);
    d->copies->setText("12");
    d->paper->setValue(2);
    sync();
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget(d->ok))), "Print Now");
    EXPECT_FALSE(gtk_widget_is_visible(widget(d->duplex)));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget(d->copies))), "12");
    std::string screen = host::gtk::GtkPresenterDescribe(presenter());
    // Value 2 is the second item, so the description shows "A4" without the menu having been
    // opened.
    EXPECT_NE(screen.find("popup \"Paper:\" GtkButton visible=1 enabled=1 frame=110,12,170,22 shows=\"A4\""),
              std::string::npos)
        << screen;
}

TEST_F(GtkPresenterViews, RemovedViewsLoseTheirWidgets)
{
    GtkWidget* before = widget(d->swatch);
    ASSERT_NE(before, nullptr);
    // removeFromParent hands the view back and the reset destroys it. d->swatch dangles from here
    // on, so the check below searches the description by name and does not use the pointer.
    d->swatch->removeFromParent().reset();
    sync();
    EXPECT_EQ(host::gtk::GtkPresenterDescribe(presenter()).find("\"swatch\""), std::string::npos);
    // A new view may reuse the address; it gets widgets of its own kind.
    ViewPtr fresh = View::create(ViewKind::PushButton, {}, {400, 146, 60, 22});
    fresh->setTitle("Fresh");
    // Kept because fresh gives its view away to the root in the next step.
    View* f = fresh.get();
    d->window->root()->addSubview(std::move(fresh));
    sync();
    ASSERT_NE(widget(f), nullptr);
    EXPECT_TRUE(GTK_IS_BUTTON(widget(f)));
}

// Asks for the GTK window anew after each sync. The stored top pointer is left alone, since the
// window it refers to is gone once hidden.
TEST_F(GtkPresenterViews, HidingTheWindowTakesItOffScreen)
{
    d->window->hide();
    sync();
    EXPECT_EQ(gtkWindow(d->window.get()), nullptr);
    d->window->show();
    sync();
    EXPECT_NE(gtkWindow(d->window.get()), nullptr);
}

} // namespace
} // namespace gtk_test

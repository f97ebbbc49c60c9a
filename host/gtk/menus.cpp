// Menus of popups, menu buttons and combo boxes: built fresh from the model
// each time one opens (after the menu's enable-items event), so marks,
// separators, disabled items and submenus are always the model's.

#include <memory>
#include <vector>

#include "host/gtk/presenter.h"

namespace host::gtk {

using namespace toolkit;

namespace {

// What an activated GTK menu item stands for: the control and the item's
// path through the submenus (1-based at every level).
struct MenuChoice {
    Presenter* presenter;
    // Borrowed: the view may be gone by the time the item is activated, hence the IsLiveView check
    // before use.
    View* control;
    // {3, 2} is the second item in the submenu of the third item.
    std::vector<uint16_t> path;
};

// GLib calls this when the handler's closure goes away, at the latest with the item, so a choice
// lives as long as its connection.
void FreeChoice(gpointer data, GClosure*)
{
    delete static_cast<MenuChoice*>(data);
}

void OnItemActivated(GtkMenuItem*, gpointer data)
{
    // The menu (and this choice with it) may go away during the action.
    MenuChoice choice = *static_cast<MenuChoice*>(data);
    if (choice.presenter->updating() || !IsLiveView(choice.control))
        return;
    UserChooseSubmenuItem(choice.control, choice.path);
    choice.presenter->afterUserAction();
}

// Being current outranks the mark: a current item is drawn checked whatever mark it carries,
// except that a diamond still gives it the radio look.
GtkWidget* MakeItem(const std::string& text, char16_t mark, bool current)
{
    GtkWidget* item;
    if (current || mark == kMarkCheck || mark == kMarkDash || mark == kMarkDiamond) {
        item = NewMenuItem(text, true);
        if (mark == kMarkDiamond)
            gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), TRUE);
        if (mark == kMarkDash && !current)
            gtk_check_menu_item_set_inconsistent(GTK_CHECK_MENU_ITEM(item), TRUE);
        else
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
    } else if (mark != kMarkNone) {
        // A mark GTK has no drawing for becomes part of the label: a bullet on "Draft" shows as
        // the bullet, a space and "Draft".
        char16_t m[1] = {mark};
        item = NewMenuItem(Utf16ToUtf8(std::u16string_view(m, 1)) + " " + text, false);
    } else {
        item = NewMenuItem(text, false);
    }
    // The name is the bare text, so a mark put in front of the label is not read out with it.
    atk_object_set_name(gtk_widget_get_accessible(item), text.c_str());
    return item;
}

void Activates(GtkWidget* item, Presenter* p, View* control, std::vector<uint16_t> path)
{
    g_signal_connect_data(item, "activate", G_CALLBACK(OnItemActivated), new MenuChoice{p, control, std::move(path)},
                          FreeChoice, GConnectFlags(0));
}

// Calls itself for submenus, handing down the path so far: inside item 3 the prefix is {3}, and
// its second item gets {3, 2}. Only the top level can show a current item; nested calls pass 0,
// which no item number equals.
GtkWidget* BuildMenu(Presenter* p, View* control, const Menu& menu, const std::vector<uint16_t>& prefix,
                     uint16_t current)
{
    GtkWidget* m = gtk_menu_new();
    // Separators use up a number too, so i stays the model's own item number: with a separator at
    // 2, the item after it is 3.
    for (uint16_t i = 1; i <= menu.count(); ++i) {
        const MenuItem* it = menu.item(i);
        GtkWidget* item;
        if (it->separator) {
            item = gtk_separator_menu_item_new();
        } else {
            item = MakeItem(it->text, it->mark, prefix.empty() && i == current);
            gtk_widget_set_sensitive(item, it->enabled);
            std::vector<uint16_t> path = prefix;
            path.push_back(i);
            // An item that opens a submenu gets no activate handler. One whose submenu is empty is
            // an ordinary item that can be chosen.
            if (it->submenu && it->submenu->count() > 0)
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), BuildMenu(p, control, *it->submenu, path, 0));
            else
                Activates(item, p, control, std::move(path));
        }
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(m), item);
    }
    if (!menu.title().empty())
        atk_object_set_name(gtk_widget_get_accessible(m), menu.title().c_str());
    return m;
}

void OnMenuHidden(GtkWidget* menu, gpointer anchor)
{
    g_signal_emit_by_name(gtk_widget_get_accessible(GTK_WIDGET(anchor)), "children-changed::remove", 0,
                          gtk_widget_get_accessible(menu));
}

} // namespace

void PopUpMenu(ViewRecord& rec, GtkWidget* anchor, const GdkEvent* trigger)
{
    View* v = rec.liveView();
    if (!v)
        return;
    Presenter* p = rec.presenter;
    GtkWidget* menu = nullptr;
    if (auto* mc = AsKind<MenuControl>(v)) {
        Event e(kEventClassMenu, kEventMenuEnableItems);
        e.menu = mc->menu();
        e.view = mc;
        SendEvent(mc->menu(), e);
        // The enable-items handler may dispose of the view or its record. The record is therefore
        // looked up again and compared by address before rec is read, and the way out uses only p,
        // fetched before the event.
        ViewRecord* again = IsLiveView(v) ? p->findRecord(v) : nullptr;
        if (!again || again != &rec || again->view != v) {
            p->afterUserAction();
            return;
        }
        // A popup's value is the number of its chosen item; a negative one becomes 0 and marks
        // nothing.
        uint16_t current = v->kind() == ViewKind::PopupButton ? uint16_t(std::max(0, v->value())) : 0;
        menu = BuildMenu(p, v, *mc->menu(), {}, current);
    } else if (auto* combo = AsKind<ComboBox>(v)) {
        menu = gtk_menu_new();
        for (size_t i = 0; i < combo->itemCount(); ++i) {
            GtkWidget* item = MakeItem(combo->itemText(i), kMarkNone, false);
            Activates(item, p, v, {uint16_t(i + 1)});
            gtk_widget_show(item);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
    } else {
        return;
    }
    // The previous menu is kept after it closes and goes only here, when its successor is built,
    // or with the record.
    if (rec.menu) {
        gtk_widget_destroy(rec.menu);
        g_object_unref(rec.menu);
    }
    // The record holds its own reference, given back when the menu is replaced or the record is
    // destroyed.
    rec.menu = GTK_WIDGET(g_object_ref_sink(menu));
    p->setOpenMenu(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), anchor, nullptr);
    // At least as wide as the control; -1 leaves the height to GTK.
    gtk_widget_set_size_request(menu, gtk_widget_get_allocated_width(anchor), -1);
    gtk_menu_popup_at_widget(GTK_MENU(menu), anchor, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    if (v->kind() != ViewKind::ComboBox) {
        // The open menu is the button's child for a screen reader.
        g_signal_emit_by_name(gtk_widget_get_accessible(anchor), "children-changed::add", 0,
                              gtk_widget_get_accessible(menu));
        // Connected as an object, so the handler goes away with the anchor and OnMenuHidden cannot
        // be handed a dead one.
        g_signal_connect_object(menu, "hide", G_CALLBACK(OnMenuHidden), anchor, GConnectFlags(0));
    }
    // The popup call returns with the menu still open; this sync shows whatever the enable-items
    // handler changed in the model.
    p->afterUserAction();
}

} // namespace host::gtk

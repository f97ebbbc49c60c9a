// One GTK widget (or a small group) per toolkit view kind: made once, then
// brought up to date from the view after every event. Handlers turn what a
// person does into the toolkit's user actions.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/gtk/presenter.h"
#include "platform/bundle/mnemonic.h"

namespace host::gtk {

using namespace toolkit;

namespace {

// Builds a GTK widget group for a toolkit view, keeps it matching the view, and turns what a
// person does to it into toolkit user actions. CreateControl makes the widgets once and connects
// the handlers with the ViewRecord as their data; UpdateControl then copies model state into them,
// writing mostly where something differs. Handlers go the other way: they get the live view, call
// a User... function or a text helper, and ask the presenter to sync, which leads back to
// UpdateControl. The presenter's updating count separates the two directions, so widget changes
// made while syncing are not sent back as user input. RelateLabels and AccessibleName derive
// mnemonics and accessibility text from labels and from how views sit beside each other.
ViewRecord* Rec(gpointer data)
{
    return static_cast<ViewRecord*>(data);
}

// The view a handler acts for; null while the presenter itself changes
// widgets (GTK then just does its work) or once the view is gone.
View* Acting(ViewRecord* rec)
{
    // Handlers treat null as "do nothing". The updating check matters as much as the liveness one:
    // setting a widget's value emits the same signals a person causes, and without it a sync would
    // be reported to the model as input.
    return rec->presenter->updating() ? nullptr : rec->liveView();
}

// Halves go away from zero: 10.5 gives 11 and -10.5 gives -11. Frames pass through here on their
// way from toolkit floats to GTK's whole pixels.
int Round(float f)
{
    return int(std::lround(f));
}

// ---- buttons ----------------------------------------------------------------

void OnButtonClicked(GtkButton*, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v)
        return;
    // Read before the click is sent: the click may close the window and take the record with it,
    // so rec is not touched afterwards.
    Presenter* p = rec->presenter;
    UserClick(v);
    p->afterUserAction();
}

// GTK sends "clicked" on release even after a long hold. The timers have then already stepped the
// value, so the flag they set swallows that one click; a short press arrives with the flag clear
// and steps once.
void OnArrowClicked(GtkButton* button, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v)
        return;
    if (rec->repeated) { // held down: it clicked while held
        rec->repeated = false;
        return;
    }
    Presenter* p = rec->presenter;
    UserClick(v, GTK_WIDGET(button) == rec->upButton ? kPartUpButton : kPartDownButton);
    p->afterUserAction();
}

// Held arrows step on and on, as little arrows do: after a pause, then
// quickly. The record may go away during a step; the source goes with it.
gboolean OnArrowRepeat(gpointer data)
{
    // Runs every 70 ms until OnArrowRelease removes the source, or until there is no view to act
    // for. In the second case the id is zeroed before the source is dropped, so a later press or
    // release does not remove a source that is already gone.
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v) {
        rec->repeatSource = 0;
        return G_SOURCE_REMOVE;
    }
    // Set before the step, because the record may not exist once UserClick and the sync have run.
    // The same order is kept in OnArrowFirstRepeat.
    rec->repeated = true;
    Presenter* p = rec->presenter;
    UserClick(v, rec->repeatPart);
    p->afterUserAction();
    return G_SOURCE_CONTINUE;
}

// Fires once, 400 ms after the press, and hands over to the fast timer. With the button held from
// time 0, steps come at about 400, 470 and 540 ms; let go at 300 ms, no timer steps and the plain
// click does the single step.
gboolean OnArrowFirstRepeat(gpointer data)
{
    ViewRecord* rec = Rec(data);
    // This one-shot source ends when the function returns, so its id is forgotten first; the early
    // return would otherwise leave a stale id for OnArrowRelease to remove.
    rec->repeatSource = 0;
    View* v = Acting(rec);
    if (!v)
        return G_SOURCE_REMOVE;
    // Started before the step so that its id is in the record while the step runs; if the record
    // goes away in between, the source can go with it.
    rec->repeatSource = g_timeout_add(70, OnArrowRepeat, rec);
    rec->repeated = true;
    Presenter* p = rec->presenter;
    UserClick(v, rec->repeatPart);
    p->afterUserAction();
    return G_SOURCE_REMOVE;
}

// Arms the hold timer and steps nothing itself. Double-click events (GDK_2BUTTON_PRESS) are
// skipped, since GDK sends them in addition to the ordinary presses. Returning FALSE lets the GTK
// button see the press and produce its own "clicked".
gboolean OnArrowPress(GtkWidget* button, GdkEventButton* event, gpointer data)
{
    ViewRecord* rec = Rec(data);
    if (!Acting(rec) || event->button != 1 || event->type != GDK_BUTTON_PRESS)
        return FALSE;
    // At most one timer runs per record, and both arrows share it; a timer left from an earlier
    // press would otherwise go on stepping beside the new one.
    if (rec->repeatSource)
        g_source_remove(rec->repeatSource);
    rec->repeated = false;
    rec->repeatPart = button == rec->upButton ? kPartUpButton : kPartDownButton;
    rec->repeatSource = g_timeout_add(400, OnArrowFirstRepeat, rec);
    return FALSE;
}

// Works from the record alone, without asking for a live view, so a running timer is stopped even
// when the view is gone or a sync is under way. FALSE lets the button finish its click, which
// OnArrowClicked then judges.
gboolean OnArrowRelease(GtkWidget*, GdkEventButton* event, gpointer data)
{
    ViewRecord* rec = Rec(data);
    if (event->button == 1 && rec->repeatSource) {
        g_source_remove(rec->repeatSource);
        rec->repeatSource = 0;
    }
    return FALSE;
}

void OnMenuButtonClicked(GtkButton* button, gpointer data)
{
    ViewRecord* rec = Rec(data);
    if (!Acting(rec))
        return;
    // GTK returns a copy of the event, or null when the click did not come from one; the copy
    // belongs to this function and is freed after the menu has used it.
    GdkEvent* trigger = gtk_get_current_event();
    PopUpMenu(*rec, rec->kind == ViewKind::ComboBox ? rec->control : GTK_WIDGET(button), trigger);
    if (trigger)
        gdk_event_free(trigger);
}

// Reports a choice from the combo box's list. The index is -1 both while the list is refilled and
// after UpdateControl clears the choice, which is no choice by a person. GTK counts rows from 0
// and the toolkit from 1, so the first row is sent as item 1.
void OnComboChanged(GtkComboBox* combo, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    const gint index = gtk_combo_box_get_active(combo);
    if (!v || index < 0)
        return;
    UserChooseMenuItem(v, uint16_t(index + 1));
    rec->presenter->afterUserAction();
}

// ---- text fields ------------------------------------------------------------

// Pasted, dropped and composed text goes to the model as typing; GTK's own
// insertion is stopped and the entry shows what the model made of it.
void OnEntryInsert(GtkEditable* editable, gchar* text, gint length, gpointer position, gpointer data)
{
    ViewRecord* rec = Rec(data);
    Presenter* p = rec->presenter;
    if (p->updating())
        return;
    // Stopped before the view is looked up, so an entry whose view is gone does not take the text
    // either. What the model accepts comes back through UpdateEntry, which runs with the updating
    // flag up and is let through above.
    g_signal_stop_emission_by_name(editable, "insert-text");
    View* v = rec->liveView();
    auto* tf = AsKind<TextField>(v);
    if (!tf)
        return;
    gint* pos = static_cast<gint*>(position);
    TypeIntoField(v, CharsToUnits(tf->textUtf16(), *pos), PastedTextAsKeys(text, length, false));
    p->afterUserAction();
    // The position is an in/out value that GTK's caller uses to place the cursor. It gets the
    // model's caret, since the field may have filtered or changed the text and the inserted length
    // would then be wrong; it is left alone when the input disposed the view.
    if (IsLiveView(v))
        *pos = gint(UnitsToChars(tf->textUtf16(), tf->selectionEnd()));
}

// Covers deletions GTK starts itself, such as a cut. The entry keeps its text until the sync shows
// what the model left.
void OnEntryDelete(GtkEditable* editable, gint start, gint end, gpointer data)
{
    ViewRecord* rec = Rec(data);
    Presenter* p = rec->presenter;
    if (p->updating())
        return;
    g_signal_stop_emission_by_name(editable, "delete-text");
    View* v = rec->liveView();
    auto* tf = AsKind<TextField>(v);
    if (!tf)
        return;
    const std::u16string& t = tf->textUtf16();
    // GTK passes a negative end for "to the end of the text". It is turned into the character
    // count first, since the swap below would otherwise take it for a start.
    if (end < 0)
        end = gint(UnitsToChars(t, t.size()));
    if (start > end)
        std::swap(start, end);
    DeleteFromField(v, CharsToUnits(t, start), CharsToUnits(t, end));
    p->afterUserAction();
}

// Connected to both the cursor position and the selection bound, so one mouse drag calls it many
// times. It just mirrors the selection into the model and asks for no sync, because the entry
// already shows it.
void OnEntrySelection(GObject* object, GParamSpec*, gpointer data)
{
    ViewRecord* rec = Rec(data);
    auto* tf = AsKind<TextField>(Acting(rec));
    if (!tf)
        return;
    gint s = 0, e = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(object), &s, &e);
    const std::u16string& t = tf->textUtf16();
    tf->setSelection(CharsToUnits(t, s), CharsToUnits(t, e));
}

// The window's focus widget changed (a click, GTK's own Tab): the model's
// focus follows, also while the window is not the active one.
void OnFocusChanged(GObject* object, GParamSpec*, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v || !gtk_widget_is_focus(GTK_WIDGET(object)) || !v->window() || v->window()->focus() == v)
        return;
    Presenter* p = rec->presenter;
    EnsureFocus(v);
    p->afterUserAction();
}

// ---- time fields: GTK edits the digits, the model gets the time on commit --

void OnTimeInsert(GtkEditable* editable, gchar* text, gint length, gpointer, gpointer data)
{
    ViewRecord* rec = Rec(data);
    if (rec->presenter->updating())
        return;
    // GTK may pass -1 for a null-terminated text. The loop goes by bytes, and the bytes of
    // non-ASCII characters fail both tests.
    size_t n = length < 0 ? strlen(text) : size_t(length);
    for (size_t i = 0; i < n; ++i) {
        if ((text[i] >= '0' && text[i] <= '9') || text[i] == ':')
            continue;
        g_signal_stop_emission_by_name(editable, "insert-text");
        gtk_widget_error_bell(GTK_WIDGET(editable));
        return;
    }
}

// Leaving the field is what hands the typed time to the model. FALSE lets GTK go on with its own
// focus-out work on the entry.
gboolean OnTimeFocusOut(GtkWidget*, GdkEvent*, gpointer data)
{
    CommitTimeField(*Rec(data));
    return FALSE;
}

// Reads "h:m" or "h:m:s" with one or two digits a part; seconds default to 0, so "9:05" gives 9,
// 5, 0. The outputs are written just on success. There is no range check: "99:99" parses, and
// CommitTimeField goes by the result of UserSetTime.
bool ParseTime(const std::string& text, int32_t* h, int32_t* m, int32_t* s)
{
    int32_t parts[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    while (i <= text.size() && count < 3) {
        size_t j = text.find(':', i);
        if (j == std::string::npos)
            j = text.size();
        std::string piece = text.substr(i, j - i);
        // An empty piece refuses "", ":30" and "12:". The limit of two digits also keeps atoi far
        // from overflow.
        if (piece.empty() || piece.size() > 2)
            return false;
        for (char c : piece)
            if (c < '0' || c > '9')
                return false;
        parts[count++] = std::atoi(piece.c_str());
        i = j + 1;
        if (j == text.size())
            break;
    }
    // One part alone is no time, so "12" is refused. Text left over after three parts is refused
    // too: in "1:2:3:4" the loop stops with i at 6 of 7.
    if (count < 2 || i < text.size())
        return false;
    *h = parts[0];
    *m = parts[1];
    *s = parts[2];
    return true;
}

// ---- text views -------------------------------------------------------------

void OnBufferInsert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data)
{
    ViewRecord* rec = Rec(data);
    Presenter* p = rec->presenter;
    if (p->updating())
        return;
    // The caller's iterator must stay valid: the buffer follows the model
    // from the next idle, not from inside this emission.
    g_signal_stop_emission_by_name(buffer, "insert-text");
    View* v = rec->liveView();
    auto* tf = AsKind<TextField>(v);
    if (!tf)
        return;
    // Raised before the model changes. From here until UpdateTextView has run, the buffer's marks
    // belong to the old text, and OnBufferMarkSet must not copy them over the model's new caret.
    rec->editPending = true;
    TypeIntoField(v, CharsToUnits(tf->textUtf16(), gtk_text_iter_get_offset(location)),
                  PastedTextAsKeys(text, length, true));
    p->scheduleSync();
}

// The counterpart of OnBufferInsert for removed ranges, with the same pending flag and the same
// delayed sync. The offsets are taken from the iterators at once, while the buffer is still
// unchanged.
void OnBufferDelete(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer data)
{
    ViewRecord* rec = Rec(data);
    Presenter* p = rec->presenter;
    if (p->updating())
        return;
    g_signal_stop_emission_by_name(buffer, "delete-range");
    View* v = rec->liveView();
    auto* tf = AsKind<TextField>(v);
    if (!tf)
        return;
    rec->editPending = true;
    const std::u16string& t = tf->textUtf16();
    DeleteFromField(v, CharsToUnits(t, gtk_text_iter_get_offset(start)),
                    CharsToUnits(t, gtk_text_iter_get_offset(end)));
    p->scheduleSync();
}

// GTK moves the cursor and the selection through two named marks and announces other marks here as
// well, so just those two are followed. The selection goes to the model in UTF-16 units, with no
// sync, as for entries.
void OnBufferMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer data)
{
    ViewRecord* rec = Rec(data);
    // While an edit waits for its sync, the model is ahead of the buffer; a selection read now
    // would be measured against the old text.
    if (rec->editPending)
        return;
    auto* tf = AsKind<TextField>(Acting(rec));
    if (!tf || (mark != gtk_text_buffer_get_insert(buffer) && mark != gtk_text_buffer_get_selection_bound(buffer)))
        return;
    GtkTextIter a, b;
    gtk_text_buffer_get_selection_bounds(buffer, &a, &b);
    const std::u16string& t = tf->textUtf16();
    tf->setSelection(CharsToUnits(t, gtk_text_iter_get_offset(&a)), CharsToUnits(t, gtk_text_iter_get_offset(&b)));
}

// ---- sliders, lists, tabs ---------------------------------------------------

void OnSliderChanged(GtkRange* range, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v)
        return;
    int32_t value = int32_t(std::lround(gtk_range_get_value(range)));
    if (value == v->value())
        return;
    Presenter* p = rec->presenter;
    UserMoveSlider(v, value);
    p->afterUserAction();
}

// Row numbers in ascending order, so the result can be compared directly with ModelSelectedRows.
// The first index of a path is the row, as the list has no nested rows. The paths and the list
// holding them belong to the caller of GTK's function and are freed here.
std::vector<size_t> SelectedRows(GtkTreeSelection* selection)
{
    std::vector<size_t> rows;
    GList* paths = gtk_tree_selection_get_selected_rows(selection, nullptr);
    for (GList* l = paths; l; l = l->next) {
        auto* path = static_cast<GtkTreePath*>(l->data);
        if (gtk_tree_path_get_depth(path) >= 1)
            rows.push_back(size_t(gtk_tree_path_get_indices(path)[0]));
    }
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The model keeps its selection as item ids; they are turned into row numbers and sorted to match
// SelectedRows. A selected item without a row (a negative result) is left out, since GTK has no
// row to select for it.
std::vector<size_t> ModelSelectedRows(ListView& list)
{
    std::vector<size_t> rows;
    for (ListItemID item : list.selectedItems()) {
        int64_t r = list.rowOfItem(item);
        if (r >= 0)
            rows.push_back(size_t(r));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// GTK emits "changed" freely, sometimes with no real change. Comparing with the model filters that
// out, so the toolkit hears of a selection when the rows differ.
void OnListSelection(GtkTreeSelection* selection, gpointer data)
{
    ViewRecord* rec = Rec(data);
    auto* list = AsKind<ListView>(Acting(rec));
    if (!list)
        return;
    std::vector<size_t> rows = SelectedRows(selection);
    if (rows == ModelSelectedRows(*list))
        return;
    Presenter* p = rec->presenter;
    UserSelectListRows(list, rows);
    p->afterUserAction();
}

// GTK's "row-activated" covers the double click and also Return on the row; both reach the model
// as a double click on it.
void OnRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v || gtk_tree_path_get_depth(path) < 1)
        return;
    Presenter* p = rec->presenter;
    UserDoubleClickListRow(v, size_t(gtk_tree_path_get_indices(path)[0]));
    p->afterUserAction();
}

// A click on a header sorts by that column; a second click turns the order.
void OnColumnClicked(GtkTreeViewColumn* column, gpointer data)
{
    ViewRecord* rec = Rec(data);
    auto* list = AsKind<ListView>(Acting(rec));
    if (!list || !list->isEnabledInWindow())
        return;
    // UpdateList stores the property code on the column when it builds it, so the handler does not
    // depend on the column's position.
    auto property = FourCharCode(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(column), "ondak-property")));
    Presenter* p = rec->presenter;
    // A column that is not the sort column starts ascending. Clicking column A, A again, then B
    // gives A ascending, A descending, B ascending. The arrow in the heading is set later by
    // UpdateList.
    list->setSortColumn(property, list->sortColumn() == property ? !list->sortAscending() : true);
    p->afterUserAction();
}

// Pages count from 0 and the model's tabs from 1, so page 2 is tab 3. It is connected to run after
// GTK's own handler, so the notebook has already switched when the model is told and the sync
// compares against the new page.
void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v || int32_t(page) + 1 == v->value())
        return;
    Presenter* p = rec->presenter;
    UserSelectTab(v, int32_t(page) + 1);
    p->afterUserAction();
}

// ---- drawn views ------------------------------------------------------------

// A picture's erased background is the theme's window colour, so icons
// do not sit on light boxes in a dark theme.
void UseThemeBackground(GtkWidget* widget)
{
    // Looked up at each draw, so a change of theme shows at the next redraw. When the theme does
    // not define this colour, the erase colour stays as it was.
    GdkRGBA colour;
    if (gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), "theme_bg_color", &colour))
        SetEraseColor(colour.red, colour.green, colour.blue);
}

// Asks for the live view and not for Acting, because a redraw must still paint while the presenter
// is updating widgets. The two setDrawing calls change a counter and have to stay paired.
gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = rec->liveView();
    if (!v)
        return FALSE;
    UseThemeBackground(widget);
    rec->presenter->setDrawing(true);
    DrawView(*v, cr);
    rec->presenter->setDrawing(false);
    return FALSE;
}

// A picture a person acts on (the panel arrows) is drawn in the button's
// text colour through its own transparency, so it follows a dark theme
// instead of staying a dark shape on a dark button.
gboolean OnPictureButtonDraw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = rec->liveView();
    if (!v)
        return FALSE;
    rec->presenter->setDrawing(true);
    cairo_push_group(cr);
    DrawView(*v, cr);
    cairo_pattern_t* picture = cairo_pop_group(cr);
    rec->presenter->setDrawing(false);
    GtkWidget* button = rec->control ? rec->control : widget;
    GdkRGBA colour;
    // Taken from the button with its current state, so a hovered, pressed or disabled button tints
    // the picture as it would its text.
    gtk_style_context_get_color(gtk_widget_get_style_context(button), gtk_widget_get_state_flags(button), &colour);
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_mask(cr, picture);
    cairo_pattern_destroy(picture);
    return TRUE;
}

// Remembers that the press began inside and takes the keyboard focus; the click itself is sent on
// release. TRUE stops further handling of the press, while double-click events pass through
// untouched.
gboolean OnCustomPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v || event->button != 1 || event->type != GDK_BUTTON_PRESS)
        return FALSE;
    // Set before the focus is grabbed, because grabbing it runs OnFocusChanged and with it a full
    // sync.
    rec->pressed = true;
    if (v->acceptsFocus())
        gtk_widget_grab_focus(widget);
    return TRUE;
}

// Completes a click when the press began in this view and the pointer is still over it.
// OnCustomDragBegin clears the pressed flag, so the release that ends a drag is not also taken for
// a click.
gboolean OnCustomRelease(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    if (!v || event->button != 1 || !rec->pressed)
        return FALSE;
    rec->pressed = false;
    int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    // Event positions are relative to the widget, and the far edges lie outside: in a view 40
    // wide, x = 39.5 counts and x = 40 does not.
    if (event->x < 0 || event->y < 0 || event->x >= w || event->y >= h)
        return TRUE; // let go outside
    Presenter* p = rec->presenter;
    UserClick(v, kPartContent);
    p->afterUserAction();
    return TRUE;
}

// ---- dragging between custom views ------------------------------------------

// Flavours travel as their own target, "application/x-ondak-flavor-CODE".
constexpr FourCharCode kDraggedFlavors[] = {FourCC("colr")};

// Appends the four bytes of the code, highest first: 0x636F6C72 gives
// "application/x-ondak-flavor-colr".
std::string FlavorTarget(FourCharCode code)
{
    std::string s = "application/x-ondak-flavor-";
    for (int i = 3; i >= 0; --i)
        s += char((code >> (8 * i)) & 0xFF);
    return s;
}

// The entries point into the strings of `names`, so the caller must keep that vector alive and
// unchanged while it uses them. For the same reason the names are complete before the first
// pointer is taken, as a growing vector would move them. The info number is the index into
// kDraggedFlavors, which the data handlers use to find the flavour again.
std::vector<GtkTargetEntry> DragTargets(std::vector<std::string>* names)
{
    names->clear();
    for (FourCharCode f : kDraggedFlavors)
        names->push_back(FlavorTarget(f));
    std::vector<GtkTargetEntry> entries;
    for (size_t i = 0; i < names->size(); ++i)
        entries.push_back({const_cast<gchar*>((*names)[i].c_str()), GTK_TARGET_SAME_APP, guint(i)});
    return entries;
}

// Lets the view decide what is dragged: it gets a drag start event with an empty Drag to fill.
// When it adds no item, the GTK drag is cancelled. GTK calls this once the pointer has moved far
// enough with button 1 down.
void OnCustomDragBegin(GtkWidget*, GdkDragContext* context, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    // Cleared before anything else, so the press that started the drag does not become a click,
    // even when the drag is cancelled just below.
    rec->pressed = false;
    if (!v) {
        gtk_drag_cancel(context);
        return;
    }
    auto drag = std::make_shared<Drag>();
    drag->id = NewDragID();
    Event start(kEventClassControl, kEventControlDragStart);
    start.view = v;
    start.window = v->window();
    start.drag = drag.get();
    SendEvent(v, start);
    if (drag->items.empty()) {
        gtk_drag_cancel(context);
        return;
    }
    // Kept until OnCustomDragEnd, because GTK asks for the data later, when the drop happens. It
    // is stored once the drag has an item, so OnCustomDragDataGet does not meet a refused one.
    rec->drag = drag;
    if (drag->drawImage && drag->imageSize.width > 0 && drag->imageSize.height > 0) {
        // Rounded up so a fractional image is not cut: 10.2 by 8 becomes a surface of 11 by 8.
        int w = int(std::ceil(drag->imageSize.width)), h = int(std::ceil(drag->imageSize.height));
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        drag->drawImage(cr);
        cairo_destroy(cr);
        // Centred on the mouse.
        cairo_surface_set_device_offset(s, -w / 2.0, -h / 2.0);
        gtk_drag_set_icon_surface(context, s);
        cairo_surface_destroy(s);
    }
}

// Hands over the bytes of the first item in the flavour the target asked for. When the drag is
// over, the index is out of range or the item lacks that flavour, the selection is left unset.
void OnCustomDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint info, guint, gpointer data)
{
    ViewRecord* rec = Rec(data);
    if (!rec->drag || rec->drag->items.empty() || info >= std::size(kDraggedFlavors))
        return;
    const std::vector<uint8_t>* bytes = rec->drag->items[0].flavor(kDraggedFlavors[info]);
    if (!bytes)
        return;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, bytes->data(), gint(bytes->size()));
}

void OnCustomDragEnd(GtkWidget*, GdkDragContext*, gpointer data)
{
    Rec(data)->drag.reset();
}

// Rebuilds a Drag of one item from the received bytes and offers it to the view, so source and
// target share no object. The drop counts as taken when UserDrop returns kNoErr. During a sync, or
// without a live view, nothing is offered.
void OnCustomDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint info,
                              guint time, gpointer data)
{
    ViewRecord* rec = Rec(data);
    View* v = Acting(rec);
    bool taken = false;
    if (v && info < std::size(kDraggedFlavors)) {
        gint length = 0;
        const guchar* bytes = gtk_selection_data_get_data_with_length(selection, &length);
        Drag drag;
        DragItem item;
        // A missing buffer, or a length of zero or below, gives an empty flavour; no pointer
        // arithmetic is done on null or with a negative count.
        item.flavors.emplace_back(kDraggedFlavors[info],
                                  std::vector<uint8_t>(bytes, bytes + (bytes && length > 0 ? length : 0)));
        drag.items.push_back(std::move(item));
        Presenter* p = rec->presenter;
        taken = UserDrop(v, drag) == kNoErr;
        p->afterUserAction();
    }
    gtk_drag_finish(context, taken, FALSE, time);
}

// Custom views that take the focus (the colour swatch) exchange drags.
void MakeDragPartner(ViewRecord& rec, GtkWidget* area)
{
    std::vector<std::string> names;
    std::vector<GtkTargetEntry> targets = DragTargets(&names);
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets.data(), gint(targets.size()), GDK_ACTION_COPY);
    gtk_drag_dest_set(area, GTK_DEST_DEFAULT_ALL, targets.data(), gint(targets.size()), GDK_ACTION_COPY);
    rec.connect(area, "drag-begin", G_CALLBACK(OnCustomDragBegin));
    rec.connect(area, "drag-data-get", G_CALLBACK(OnCustomDragDataGet));
    rec.connect(area, "drag-end", G_CALLBACK(OnCustomDragEnd));
    rec.connect(area, "drag-data-received", G_CALLBACK(OnCustomDragDataReceived));
}

// ---- making -----------------------------------------------------------------

GtkWidget* ArrowImage(const char* icon, int pixels)
{
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(GTK_IMAGE(image), pixels);
    gtk_widget_show(image);
    return image;
}

// Shared by text fields, time fields and the entry inside a combo box. The kind decides who owns
// the editing: a time field lets GTK edit and commits on leaving, the others send each edit to the
// model and mirror the selection as well.
void MakeEntry(ViewRecord& rec, GtkWidget* entry)
{
    rec.entry = entry;
    rec.focusWidget = entry;
    gtk_entry_set_has_frame(GTK_ENTRY(entry), TRUE);
    // An entry asks by default for room for many characters, and a size request can widen but not
    // narrow a widget. One character as the minimum lets the frame from the model decide the
    // width.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    if (rec.kind == ViewKind::TimeField) {
        gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "--:--:--");
        rec.connect(entry, "insert-text", G_CALLBACK(OnTimeInsert));
        rec.connect(entry, "focus-out-event", G_CALLBACK(OnTimeFocusOut));
    } else {
        rec.connect(entry, "insert-text", G_CALLBACK(OnEntryInsert));
        rec.connect(entry, "delete-text", G_CALLBACK(OnEntryDelete));
        rec.connect(entry, "notify::cursor-position", G_CALLBACK(OnEntrySelection));
        rec.connect(entry, "notify::selection-bound", G_CALLBACK(OnEntrySelection));
    }
    rec.connect(entry, "notify::is-focus", G_CALLBACK(OnFocusChanged));
    gtk_widget_show(entry);
}

// Popup and menu buttons share this: a plain button with its own label and arrow. The label is
// stored in the record because UpdateControl writes the text there and not through the button.
// Ellipsizing lets a long item be cut short, so it does not push the button past its frame.
GtkWidget* MakeMenuButton(ViewRecord& rec)
{
    GtkWidget* button = gtk_button_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "ondak-popup");
    // A click leaves the keyboard focus where it is, so opening a menu does not pull the person
    // out of a field. Other button-like controls here do the same.
    gtk_widget_set_focus_on_click(button, FALSE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    rec.label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(rec.label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(rec.label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_hexpand(rec.label, TRUE);
    gtk_box_pack_start(GTK_BOX(box), rec.label, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(box), ArrowImage("pan-down-symbolic", 12), FALSE, FALSE, 0);
    gtk_widget_show(rec.label);
    gtk_widget_show(box);
    gtk_container_add(GTK_CONTAINER(button), box);
    rec.connect(button, "clicked", G_CALLBACK(OnMenuButtonClicked));
    return button;
}

// `control` is the outer widget that gets the frame's size, `primary` the one that carries the
// accessible name and tooltip. They differ where a scroller or a combo box wraps the real widget;
// null means they are the same.
void PutControl(ViewRecord& rec, GtkWidget* control, GtkWidget* primary)
{
    rec.control = control;
    rec.primary = primary ? primary : control;
    gtk_fixed_put(GTK_FIXED(rec.holder), control, 0, 0);
}

} // namespace

// Runs before the first UpdateControl for the record and settles the structure and the handlers.
// Texts, values and sizes are left empty or at placeholders, for UpdateControl to fill in.
void CreateControl(ViewRecord& rec)
{
    View* v = rec.view;
    switch (rec.kind) {
    case ViewKind::Container:
    case ViewKind::RadioGroup:
        // No control is made: the holder, where the subviews go, is all there is. UpdateControl
        // therefore checks rec.control before sizing it.
        rec.primary = rec.holder;
        break;
    case ViewKind::GroupBox:
        PutControl(rec, gtk_frame_new(nullptr), nullptr);
        gtk_frame_set_label_align(GTK_FRAME(rec.control), 0.02f, 0.5f);
        break;
    case ViewKind::StaticText: {
        GtkWidget* label = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_LEFT);
        PutControl(rec, label, nullptr);
        break;
    }
    case ViewKind::PushButton: {
        GtkWidget* b = gtk_button_new_with_mnemonic("");
        gtk_widget_set_focus_on_click(b, FALSE);
        gtk_widget_set_receives_default(b, FALSE); // Return is the toolkit's default button
        rec.connect(b, "clicked", G_CALLBACK(OnButtonClicked));
        PutControl(rec, b, nullptr);
        break;
    }
    case ViewKind::CheckBox: {
        GtkWidget* b = gtk_check_button_new_with_mnemonic("");
        gtk_widget_set_focus_on_click(b, FALSE);
        rec.connect(b, "clicked", G_CALLBACK(OnButtonClicked));
        PutControl(rec, b, nullptr);
        break;
    }
    case ViewKind::RadioButton: {
        GtkWidget* b = gtk_radio_button_new_with_mnemonic(nullptr, "");
        // A GTK radio button cannot be turned off by itself; turning on an
        // invisible partner in its group does it.
        rec.radioDummy = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(b));
        // The partner is not put into any container, so the record's reference is what keeps it
        // alive. Each radio button is alone with its partner in a GTK group; that just one button
        // of a real group is on comes from the model's values.
        rec.keep(rec.radioDummy);
        gtk_widget_set_focus_on_click(b, FALSE);
        rec.connect(b, "clicked", G_CALLBACK(OnButtonClicked));
        PutControl(rec, b, nullptr);
        break;
    }
    case ViewKind::PopupButton:
    case ViewKind::MenuButton:
        PutControl(rec, MakeMenuButton(rec), nullptr);
        break;
    case ViewKind::TextField:
    case ViewKind::TimeField: {
        GtkWidget* entry = gtk_entry_new();
        MakeEntry(rec, entry);
        PutControl(rec, entry, nullptr);
        break;
    }
    case ViewKind::ComboBox: {
        GtkWidget* combo = gtk_combo_box_text_new_with_entry();
        // GTK writes a chosen item into the entry itself (its one handler
        // with no data); here the model takes the choice and the entry shows
        // the model's text, as for typing.
        g_signal_handlers_disconnect_matched(combo, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, nullptr);
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo));
        MakeEntry(rec, entry);
        rec.connect(combo, "changed", G_CALLBACK(OnComboChanged));
        // The combo box takes the frame, while the entry inside is the primary widget and so gets
        // the name and the tooltip.
        PutControl(rec, combo, entry);
        break;
    }
    case ViewKind::LittleArrows: {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_style_context_add_class(gtk_widget_get_style_context(box), GTK_STYLE_CLASS_LINKED);
        rec.upButton = gtk_button_new();
        rec.downButton = gtk_button_new();
        const char* icons[2] = {"pan-up-symbolic", "pan-down-symbolic"};
        GtkWidget* buttons[2] = {rec.upButton, rec.downButton};
        for (int i = 0; i < 2; ++i) {
            gtk_style_context_add_class(gtk_widget_get_style_context(buttons[i]), "ondak-arrow");
            gtk_widget_set_focus_on_click(buttons[i], FALSE);
            gtk_container_add(GTK_CONTAINER(buttons[i]), ArrowImage(icons[i], 8));
            // The buttons hold just an icon, so screen readers need a name here. The name of the
            // whole control goes on the box, through UpdateControl.
            atk_object_set_name(gtk_widget_get_accessible(buttons[i]), i == 0 ? "Up" : "Down");
            rec.connect(buttons[i], "clicked", G_CALLBACK(OnArrowClicked));
            rec.connect(buttons[i], "button-press-event", G_CALLBACK(OnArrowPress));
            rec.connect(buttons[i], "button-release-event", G_CALLBACK(OnArrowRelease));
            gtk_box_pack_start(GTK_BOX(box), buttons[i], TRUE, TRUE, 0);
            gtk_widget_show(buttons[i]);
        }
        PutControl(rec, box, nullptr);
        break;
    }
    case ViewKind::Slider: {
        Rect f = v->frame();
        // The orientation follows the frame at creation: taller than wide is vertical, and a
        // square frame is horizontal. The range 0 to 1 is a placeholder until UpdateControl sets
        // the real limits.
        GtkWidget* scale = gtk_scale_new_with_range(
            f.height > f.width ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0, 1, 1);
        gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
        // A vertical GTK range has its lowest value at the top; inverting it puts the highest
        // value there.
        if (f.height > f.width)
            gtk_range_set_inverted(GTK_RANGE(scale), TRUE);
        gtk_widget_set_focus_on_click(scale, FALSE);
        rec.connect(scale, "value-changed", G_CALLBACK(OnSliderChanged));
        PutControl(rec, scale, nullptr);
        break;
    }
    case ViewKind::ListView: {
        GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        GtkWidget* tree = gtk_tree_view_new();
        // Turns off the search box that GTK opens when a person types in a list.
        gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree), FALSE);
        gtk_container_add(GTK_CONTAINER(scroller), tree);
        gtk_widget_show(tree);
        rec.focusWidget = tree;
        rec.connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), "changed", G_CALLBACK(OnListSelection));
        rec.connect(tree, "row-activated", G_CALLBACK(OnRowActivated));
        rec.connect(tree, "notify::is-focus", G_CALLBACK(OnFocusChanged));
        PutControl(rec, scroller, tree);
        break;
    }
    case ViewKind::TabControl: {
        GtkWidget* nb = gtk_notebook_new();
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(nb), FALSE);
        gtk_widget_set_focus_on_click(nb, FALSE);
        // Connected to run after GTK's default handler, which does the actual switch; see
        // OnSwitchPage.
        rec.connect(nb, "switch-page", G_CALLBACK(OnSwitchPage), true);
        PutControl(rec, nb, nullptr);
        break;
    }
    case ViewKind::ImageView:
        // A picture with a help tag becomes a button that reports clicks. A picture without one
        // falls through to the plain drawing area, where the kind check below keeps it from
        // getting mouse handlers.
        if (IsPictureButton(*v)) {
            GtkWidget* button = gtk_button_new();
            gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
            gtk_style_context_add_class(gtk_widget_get_style_context(button), "ondak-picture-button");
            gtk_widget_set_focus_on_click(button, FALSE);
            GtkWidget* area = gtk_drawing_area_new();
            rec.connect(area, "draw", G_CALLBACK(OnPictureButtonDraw));
            gtk_widget_show(area);
            gtk_container_add(GTK_CONTAINER(button), area);
            rec.connect(button, "clicked", G_CALLBACK(OnButtonClicked));
            PutControl(rec, button, nullptr);
            rec.picture = area;
            break;
        }
        [[fallthrough]];
    case ViewKind::Custom: {
        GtkWidget* area = gtk_drawing_area_new();
        rec.connect(area, "draw", G_CALLBACK(OnDraw));
        if (rec.kind == ViewKind::Custom) {
            // A drawing area does not receive button events unless they are asked for.
            gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
            // The drag source sees the press first; a plain click still reaches the view.
            if (v->acceptsFocus())
                MakeDragPartner(rec, area);
            rec.connect(area, "button-press-event", G_CALLBACK(OnCustomPress));
            rec.connect(area, "button-release-event", G_CALLBACK(OnCustomRelease));
            if (v->acceptsFocus()) {
                gtk_widget_set_can_focus(area, TRUE);
                rec.focusWidget = area;
                rec.connect(area, "notify::is-focus", G_CALLBACK(OnFocusChanged));
            }
        }
        PutControl(rec, area, nullptr);
        break;
    }
    case ViewKind::TextView: {
        GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        GtkWidget* text = gtk_text_view_new();
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(text), 4);
        gtk_text_view_set_right_margin(GTK_TEXT_VIEW(text), 4);
        gtk_text_view_set_top_margin(GTK_TEXT_VIEW(text), 3);
        rec.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
        // The record refers to the buffer directly and connects handlers to it, so it holds its
        // own reference beside the text view's.
        rec.keep(rec.buffer);
        // An empty tag for now; UpdateTextView sets its font and lays it over the whole text.
        rec.sizeTag = gtk_text_buffer_create_tag(rec.buffer, "ondak-size", nullptr);
        gtk_container_add(GTK_CONTAINER(scroller), text);
        gtk_widget_show(text);
        rec.focusWidget = text;
        rec.connect(rec.buffer, "insert-text", G_CALLBACK(OnBufferInsert));
        rec.connect(rec.buffer, "delete-range", G_CALLBACK(OnBufferDelete));
        rec.connect(rec.buffer, "mark-set", G_CALLBACK(OnBufferMarkSet));
        rec.connect(text, "notify::is-focus", G_CALLBACK(OnFocusChanged));
        PutControl(rec, scroller, text);
        break;
    }
    }
}

namespace {

// A title with no letter or digit ("?", "...", an arrow) says nothing read
// aloud.
bool Speaks(const std::string& text)
{
    // Goes by bytes. Anything from 0x80 up belongs to a non-ASCII character in UTF-8 and counts as
    // readable, so "é" speaks although isalnum may not know its bytes. The unsigned type keeps
    // such bytes from reaching isalnum as negative numbers.
    for (unsigned char c : text)
        if (std::isalnum(c) || c >= 0x80)
            return true;
    return false;
}

} // namespace

namespace {

// What a sighted person reads as the view's label when no text says it
// labels the view: a text just left of it on its row or just above it,
// labelling nothing else; else the title of the group box around it.
std::string Caption(View& v)
{
    const Rect f = v.frame();
    // The middle of the view's first text line, taking a line as 22 high at most. A list at y =
    // 100 and 200 high is matched at 111, beside its top, and not at its centre; a field 20 high
    // is matched at its own middle.
    const float row = f.y + std::min(f.height, 22.0f) / 2;
    std::string best;
    float bestGap = 1e9f;
    if (View* parent = v.parent()) {
        for (const auto& c : parent->children()) {
            View* t = c.get();
            if (t == &v || t->kind() != ViewKind::StaticText || !Speaks(t->title()) ||
                (!t->labelFor().empty() && t->labelFor() != v.name()))
                continue;
            const Rect g = t->frame();
            float gap = 1e9f;
            if (g.x + g.width <= f.x + 2 && row >= g.y - 2 && row <= g.y + g.height + 2)
                gap = f.x - (g.x + g.width); // left on the row
            else if (g.y + g.height <= f.y + 2 && g.x < f.x + f.width && g.x + g.width > f.x)
                gap = f.y - (g.y + g.height); // above
            // Accepts a gap from -2, a slight overlap, up to 24, and keeps the nearest text. A
            // label from x = 10, 80 wide, ends at 90; a field at x = 98 then has a gap of 8. On
            // equal gaps the earlier child stays.
            if (gap >= -2 && gap <= 24 && gap < bestGap) {
                bestGap = gap;
                best = t->title();
            }
        }
    }
    if (!best.empty())
        return best;
    // Walks outwards, so the innermost group box with a readable title gives the name.
    for (View* p = v.parent(); p; p = p->parent())
        if (p->kind() == ViewKind::GroupBox && Speaks(p->title()))
            return p->title();
    return {};
}

// The control just left of `v` on its row (little arrows step the field
// there, a slider sets the same value) or just above it (a summary shows
// what the menu above chose): `v` is read with its name.
View* Partner(View& v)
{
    View* parent = v.parent();
    if (!parent)
        return nullptr;
    const Rect f = v.frame();
    // Decides which positions count. Arrows and sliders look just to the left, on an overlapping
    // row. Other views look above first, then to the right and to the left. The first child that
    // fits is returned, in child order and not by distance.
    const bool beside = v.kind() == ViewKind::LittleArrows || v.kind() == ViewKind::Slider;
    for (const auto& c : parent->children()) {
        View* o = c.get();
        const Rect g = o->frame();
        if (o == &v || !o->isVisible() || o->kind() == ViewKind::StaticText || o->kind() == ViewKind::ImageView ||
            o->kind() == ViewKind::Container || o->kind() == ViewKind::GroupBox)
            continue;
        // The gap may be 12 at most and the two must share some height: arrows at x = 106 belong
        // to a field that ends at 100.
        if (beside && g.x + g.width <= f.x + 2 && f.x - (g.x + g.width) <= 12 && f.y < g.y + g.height &&
            f.y + f.height > g.y)
            return o;
        if (!beside && g.y + g.height <= f.y + 2 && f.y - (g.y + g.height) <= 10 && g.x < f.x + f.width &&
            g.x + g.width > f.x)
            return o;
        if (!beside && g.x >= f.x + f.width - 2 && g.x - (f.x + f.width) <= 12 && g.y >= f.y - 2 &&
            g.y < f.y + std::min(f.height, 24.0f))
            return o; // a summary left of the menu it sums up
        if (!beside && g.x + g.width <= f.x + 2 && f.x - (g.x + g.width) <= 12 && g.y < f.y + f.height &&
            g.y + g.height > f.y)
            return o; // or right of it
    }
    return nullptr;
}

} // namespace

bool IsPictureButton(View& v)
{
    return v.kind() == ViewKind::ImageView && !v.helpTag().empty();
}

// Tries sources from the most specific to the weakest: the view's own readable title, the label
// tied to it, its help tag, a neighbouring control, a nearby text, and last the label key or
// column headings. An empty result means there is nothing worth reading. pw.labels has to be
// filled before this is called, or tied labels are missed.
std::string AccessibleName(const PresentedWindow& pw, View& v)
{
    switch (v.kind()) {
    case ViewKind::PushButton:
    case ViewKind::CheckBox:
    case ViewKind::RadioButton:
    case ViewKind::GroupBox:
    case ViewKind::StaticText:
    case ViewKind::MenuButton:
        if (Speaks(v.title()))
            return v.title();
        break;
    case ViewKind::PopupButton:
        // As a GTK combo box: the chosen item is its name, the label that
        // labels it is read with it.
        if (const MenuItem* it = AsKind<MenuControl>(&v)->selectedItem(); it && !it->text.empty())
            return it->text;
        break;
    case ViewKind::Container:
    case ViewKind::RadioGroup:
        return {}; // layout only: layout names are no words for a person
    case ViewKind::ImageView:
        return v.helpTag(); // a picture button says what it does; others are decoration
    default:
        break;
    }
    if (!v.name().empty()) {
        auto it = pw.labels.find(v.name());
        if (it != pw.labels.end())
            return it->second;
    }
    switch (v.kind()) {
    case ViewKind::TextField:
    case ViewKind::ComboBox:
    case ViewKind::TextView:
        break; // their title is their content
    default:
        if (Speaks(v.title()))
            return v.title();
        break;
    }
    if (!v.helpTag().empty())
        return v.helpTag();
    // Arrows, sliders and read-only texts borrow the name of the control they belong to. The call
    // repeats the whole search for that partner, so arrows beside a labelled field are read with
    // the field's label.
    if (v.kind() == ViewKind::LittleArrows || v.kind() == ViewKind::Slider ||
        (v.kind() == ViewKind::TextView && AsKind<TextView>(&v)->isReadOnly()))
        if (View* partner = Partner(v))
            if (std::string name = AccessibleName(pw, *partner); !name.empty())
                return name;
    if (v.kind() != ViewKind::StaticText)
        if (std::string caption = Caption(v); !caption.empty())
            return caption;
    if (!v.labelKey().empty())
        return v.labelKey();
    // A list with no other name is read by its headings, such as "Name, Phone"; columns without a
    // title are skipped.
    if (auto* list = AsKind<ListView>(&v)) {
        std::string heads;
        for (const auto& c : list->columns())
            if (!c.title.empty())
                heads += (heads.empty() ? "" : ", ") + c.title;
        return heads;
    }
    return v.title();
}

AtkRole AccessibleRole(View& v)
{
    switch (v.kind()) {
    case ViewKind::PopupButton:
        return ATK_ROLE_COMBO_BOX;
    case ViewKind::MenuButton:
        return ATK_ROLE_PUSH_BUTTON_MENU;
    case ViewKind::LittleArrows:
        return ATK_ROLE_SPIN_BUTTON;
    case ViewKind::ImageView:
        return IsPictureButton(v) ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_REDUNDANT_OBJECT;
    case ViewKind::Custom:
        // A swatch that opens a chooser acts as a button; a picture the
        // code draws is an image when something names it, else decoration
        // beside the popup that says the same.
        if (v.acceptsFocus() && v.command())
            return ATK_ROLE_PUSH_BUTTON;
        // A drawn view is announced as an image when a help tag or a nearby caption names it;
        // otherwise screen readers are told to pass over it.
        return v.helpTag().empty() && Caption(v).empty() ? ATK_ROLE_REDUNDANT_OBJECT : ATK_ROLE_IMAGE;
    case ViewKind::Container:
    case ViewKind::RadioGroup:
        return ATK_ROLE_FILLER;
    default:
        return ATK_ROLE_INVALID; // GTK's own
    }
}

namespace {

// Compares first, like the setters after it. Updates run after every event, and setting an
// unchanged text would make GTK lay out and redraw for nothing.
void SetLabel(GtkWidget* label, const std::string& text)
{
    const char* now = gtk_label_get_text(GTK_LABEL(label));
    if (!now || text != now)
        gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

// The title as GTK marks a mnemonic: "_" before the letter, every other
// underscore doubled.
std::string Marked(const View& v)
{
    return bundle::MarkedTitle({v.title(), v.mnemonic(), v.mnemonicOffset()});
}

// Buttons take their title with its mnemonic (use-underline is on).
void SetButtonLabel(GtkWidget* button, const View& v)
{
    const std::string text = Marked(v);
    const char* now = gtk_button_get_label(GTK_BUTTON(button));
    if (!now || text != now)
        gtk_button_set_label(GTK_BUTTON(button), text.c_str());
}

// A text that labels a control shows its mnemonic; Alt+letter then goes to
// that control (RelateLabels ties them). Other texts are shown as they are.
void SetStaticText(GtkWidget* label, const View& v)
{
    const bool mnemonic = v.mnemonic() != 0 && !v.labelFor().empty();
    if (bool(gtk_label_get_use_underline(GTK_LABEL(label))) != mnemonic)
        gtk_label_set_use_underline(GTK_LABEL(label), mnemonic);
    const std::string text = mnemonic ? Marked(v) : v.title();
    const char* now = gtk_label_get_label(GTK_LABEL(label));
    if (!now || text != now)
        gtk_label_set_label(GTK_LABEL(label), text.c_str());
}

void SetActive(GtkWidget* toggle, bool active)
{
    if (bool(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle))) != active)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), active);
}

// Brings text, visibility, editability and selection to the model's state, for text fields and for
// the entry of a combo box. The first two flags are compared with their opposites: visible equal
// to password means they disagree.
void UpdateEntry(ViewRecord& rec, TextField& tf)
{
    GtkEntry* entry = GTK_ENTRY(rec.entry);
    if (tf.text() != gtk_entry_get_text(entry))
        gtk_entry_set_text(entry, tf.text().c_str());
    if (bool(gtk_entry_get_visibility(entry)) == tf.isPassword())
        gtk_entry_set_visibility(entry, !tf.isPassword());
    if (bool(gtk_editable_get_editable(GTK_EDITABLE(entry))) == tf.isReadOnly())
        gtk_editable_set_editable(GTK_EDITABLE(entry), !tf.isReadOnly());
    const std::u16string& t = tf.textUtf16();
    // Done after the text, because setting a text moves GTK's cursor. Offsets are converted to
    // characters, and the end of the selection becomes the cursor position.
    gint want0 = gint(UnitsToChars(t, tf.selectionStart())), want1 = gint(UnitsToChars(t, tf.selectionEnd()));
    gint s = 0, e = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &s, &e);
    if (s != want0 || e != want1)
        gtk_editable_select_region(GTK_EDITABLE(entry), want0, want1);
}

// A cleared field gives an empty string, which lets the entry's "--:--:--" placeholder show.
// Otherwise each part has two digits: 9, 5, 0 becomes "09:05:00".
std::string TimeText(const TimeField& tf)
{
    if (tf.isCleared())
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tf.hour(), tf.minute(), tf.second());
    return buf;
}

// Works in three stages: rebuild the columns when their description changed, bring rows and cells
// up to date, then apply sort marks and selection. The stages depend on that order: new columns
// mean a new empty store, and rows must exist before they can be selected.
void UpdateList(ViewRecord& rec, ListView& list)
{
    GtkTreeView* tree = GTK_TREE_VIEW(rec.primary);
    const std::vector<ListColumn>& columns = list.columns();
    std::string sig;
    for (const ListColumn& c : columns) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%08x/%g/%d/", c.property, double(c.width), c.truncateEnd ? 1 : 0);
        sig += buf + c.title + '\x1f';
    }
    // The signature joins property, width, truncation and title of the columns. While it stays the
    // same the tree columns are left alone, so a width a person dragged survives later updates.
    if (!rec.store || sig != rec.columnsSignature) {
        rec.columnsSignature = sig;
        while (GtkTreeViewColumn* c = gtk_tree_view_get_column(tree, 0))
            gtk_tree_view_remove_column(tree, c);
        std::vector<GType> types(columns.size() + 1, G_TYPE_STRING);
        // Column 0 of the store holds the item id and the texts start at 1, so list column i is
        // found at store column i + 1 throughout.
        types[0] = G_TYPE_UINT64;
        GtkListStore* store = gtk_list_store_newv(gint(types.size()), types.data());
        gtk_tree_view_set_model(tree, GTK_TREE_MODEL(store));
        rec.store = store;
        rec.keep(store);
        g_object_unref(store); // the record's reference is the one that stays
        // The new store is empty, so the remembered rows are forgotten too; otherwise an unchanged
        // row count would take the in-place path below and find no rows to write to.
        rec.rowItems.clear();
        rec.rowCells.clear();
        bool titled = false;
        for (size_t i = 0; i < columns.size(); ++i) {
            GtkCellRenderer* cell = gtk_cell_renderer_text_new();
            g_object_set(cell, "ellipsize", columns[i].truncateEnd ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_MIDDLE,
                         nullptr);
            GtkTreeViewColumn* col =
                gtk_tree_view_column_new_with_attributes(columns[i].title.c_str(), cell, "text", gint(i + 1), nullptr);
            gtk_tree_view_column_set_sizing(col, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(col, std::max(8, Round(columns[i].width)));
            gtk_tree_view_column_set_resizable(col, TRUE);
            gtk_tree_view_column_set_clickable(col, TRUE);
            g_object_set_data(G_OBJECT(col), "ondak-property", GUINT_TO_POINTER(columns[i].property));
            rec.connect(col, "clicked", G_CALLBACK(OnColumnClicked));
            gtk_tree_view_append_column(tree, col);
            // Never narrower than its heading: a cut heading ("Phone Numb")
            // says nothing; the list scrolls sideways instead.
            if (GtkWidget* head = gtk_tree_view_column_get_button(col); head && !columns[i].title.empty()) {
                int minimum = 0, natural = 0;
                gtk_widget_get_preferred_width(head, &minimum, &natural);
                // GTK can measure the heading's button once the column is in the tree. A column 60
                // wide whose heading needs 85 is widened to 85.
                if (natural > gtk_tree_view_column_get_fixed_width(col))
                    gtk_tree_view_column_set_fixed_width(col, natural);
            }
            titled = titled || !columns[i].title.empty();
        }
        gtk_tree_view_set_headers_visible(tree, titled);
    }
    GtkTreeSelection* selection = gtk_tree_view_get_selection(tree);
    GtkSelectionMode mode = list.allowsMultipleSelection() ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE;
    if (gtk_tree_selection_get_mode(selection) != mode)
        gtk_tree_selection_set_mode(selection, mode);

    // A full snapshot of ids and cell texts is taken, then compared with what the store was last
    // given.
    std::vector<ListItemID> items = list.rows();
    std::vector<std::vector<std::string>> cells(items.size());
    for (size_t r = 0; r < items.size(); ++r)
        for (const ListColumn& c : columns)
            cells[r].push_back(list.cellText(items[r], c.property));
    // A different number of rows refills the store. With the same number the rows are rewritten in
    // place and just for cells that changed, which keeps the scroll position when, say, one text
    // changes or the list is sorted anew.
    if (items.size() != rec.rowItems.size()) {
        gtk_list_store_clear(rec.store);
        rec.rowItems.clear();
        rec.rowCells.clear();
        for (size_t r = 0; r < items.size(); ++r) {
            GtkTreeIter it;
            gtk_list_store_append(rec.store, &it);
            gtk_list_store_set(rec.store, &it, 0, guint64(items[r]), -1);
            for (size_t c = 0; c < cells[r].size(); ++c)
                gtk_list_store_set(rec.store, &it, gint(c + 1), cells[r][c].c_str(), -1);
        }
    } else {
        GtkTreeIter it;
        bool ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(rec.store), &it);
        for (size_t r = 0; r < items.size() && ok; ++r, ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(rec.store), &it)) {
            if (items[r] != rec.rowItems[r])
                gtk_list_store_set(rec.store, &it, 0, guint64(items[r]), -1);
            for (size_t c = 0; c < cells[r].size(); ++c)
                if (c >= rec.rowCells[r].size() || cells[r][c] != rec.rowCells[r][c])
                    gtk_list_store_set(rec.store, &it, gint(c + 1), cells[r][c].c_str(), -1);
        }
    }
    // Remembers what the store now holds, for the next comparison. Both branches above still need
    // the old and the new lists, so the move comes last.
    rec.rowItems = std::move(items);
    rec.rowCells = std::move(cells);

    for (size_t i = 0; i < columns.size(); ++i) {
        GtkTreeViewColumn* col = gtk_tree_view_get_column(tree, gint(i));
        if (!col)
            break;
        // A sort column of 0 means the list is unsorted; without the first test a column whose
        // property is 0 would then show an arrow.
        bool sorted = list.sortColumn() != 0 && list.sortColumn() == columns[i].property;
        gtk_tree_view_column_set_sort_indicator(col, sorted);
        if (sorted)
            gtk_tree_view_column_set_sort_order(col, list.sortAscending() ? GTK_SORT_ASCENDING : GTK_SORT_DESCENDING);
    }

    std::vector<size_t> want = ModelSelectedRows(list);
    // GTK's selection stays with positions. After rows were rewritten in place, by a sort for
    // instance, it can mark the wrong items, so it is compared with the model's rows and set
    // again.
    if (SelectedRows(selection) != want) {
        gtk_tree_selection_unselect_all(selection);
        for (size_t r : want) {
            GtkTreePath* path = gtk_tree_path_new_from_indices(gint(r), -1);
            gtk_tree_selection_select_path(selection, path);
            gtk_tree_path_free(path);
        }
    }
}

// The notebook draws just the tabs; its pages are empty boxes. The signature ends each title with
// a different character for enabled and disabled, so a tab that is merely switched off also causes
// a rebuild.
void UpdateTabs(ViewRecord& rec, TabControl& tabs)
{
    GtkNotebook* nb = GTK_NOTEBOOK(rec.control);
    std::string sig;
    for (const TabControl::Tab& t : tabs.tabs())
        sig += t.title + (t.enabled ? "\x1f" : "\x1e");
    if (sig != rec.tabsSignature) {
        rec.tabsSignature = sig;
        while (gtk_notebook_get_n_pages(nb) > 0)
            gtk_notebook_remove_page(nb, -1);
        for (const TabControl::Tab& t : tabs.tabs()) {
            GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_widget_show(page);
            GtkWidget* label = gtk_label_new(t.title.c_str());
            gtk_widget_set_sensitive(label, t.enabled);
            gtk_notebook_append_page(nb, page, label);
        }
    }
    // Tab 1 is page 0. A value of 0 gives -1 and leaves the current page as it is, and so does a
    // value beyond the last tab.
    int32_t want = tabs.value() - 1;
    if (want >= 0 && want < gtk_notebook_get_n_pages(nb) && gtk_notebook_get_current_page(nb) != want)
        gtk_notebook_set_current_page(nb, want);
}

// Follows the model in a fixed order: text, size tag, wrapping, editability, selection. Setting
// the text drops tags and moves the cursor, so both are put right after it.
void UpdateTextView(ViewRecord& rec, TextView& tv)
{
    GtkTextView* view = GTK_TEXT_VIEW(rec.primary);
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(rec.buffer, &a, &b);
    char* now = gtk_text_buffer_get_text(rec.buffer, &a, &b, TRUE);
    bool changed = tv.text() != (now ? now : "");
    g_free(now);
    if (changed)
        gtk_text_buffer_set_text(rec.buffer, tv.text().c_str(), -1);
    // The tag is laid on again after a new text as well as after a new size, because replaced text
    // carries no tags. The font itself is rebuilt when the size changes.
    if (changed || tv.fontSize() != rec.fontSize) {
        if (tv.fontSize() != rec.fontSize) {
            PangoFontDescription* fd = pango_font_description_new();
            // The size is absolute, in Pango units: 12 becomes 12 * PANGO_SCALE. At least 1 is
            // used, so a size of 0 does not reach Pango.
            pango_font_description_set_absolute_size(fd, std::max(1.0, double(tv.fontSize())) * PANGO_SCALE);
            g_object_set(rec.sizeTag, "font-desc", fd, nullptr);
            pango_font_description_free(fd);
            rec.fontSize = tv.fontSize();
        }
        gtk_text_buffer_get_bounds(rec.buffer, &a, &b);
        gtk_text_buffer_apply_tag(rec.buffer, rec.sizeTag, &a, &b);
    }
    GtkWrapMode wrap = tv.wrapsLines() ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE;
    if (gtk_text_view_get_wrap_mode(view) != wrap)
        gtk_text_view_set_wrap_mode(view, wrap);
    bool editable = !tv.isReadOnly();
    if (bool(gtk_text_view_get_editable(view)) != editable) {
        gtk_text_view_set_editable(view, editable);
        gtk_text_view_set_cursor_visible(view, editable);
    }
    const std::u16string& t = tv.textUtf16();
    gint want0 = gint(UnitsToChars(t, tv.selectionStart())), want1 = gint(UnitsToChars(t, tv.selectionEnd()));
    gtk_text_buffer_get_selection_bounds(rec.buffer, &a, &b);
    if (gtk_text_iter_get_offset(&a) != want0 || gtk_text_iter_get_offset(&b) != want1) {
        gtk_text_buffer_get_iter_at_offset(rec.buffer, &a, want0);
        gtk_text_buffer_get_iter_at_offset(rec.buffer, &b, want1);
        // The first iterator becomes the cursor and the second the other end, so the cursor lands
        // at the end of the selection, as in UpdateEntry.
        gtk_text_buffer_select_range(rec.buffer, &b, &a);
    }
    // Text and selection match the model again, so mark changes may be passed on. It is cleared
    // last, since the changes above set marks themselves.
    rec.editPending = false;
}

} // namespace

// Applies the parts that all kinds share (frame, visibility, sensitivity, accessibility, tooltip),
// then those of the kind. The caller must hold an Updating while this runs: it does not raise the
// count itself, and without it the entry and buffer handlers would stop the new text and type it
// into the model.
void UpdateControl(ViewRecord& rec)
{
    View* v = rec.liveView();
    if (!v)
        return;
    Rect f = v->frame();
    int w = std::max(0, Round(f.width)), h = std::max(0, Round(f.height));
    // The record starts with a frame of -1s, so the first update normally places the widgets. The
    // holder is moved, and it carries the control and the subviews along.
    if (!(f == rec.frame)) {
        gtk_fixed_move(GTK_FIXED(rec.parentFixed), rec.holder, Round(f.x), Round(f.y));
        gtk_widget_set_size_request(rec.holder, w, h);
        if (rec.control)
            gtk_widget_set_size_request(rec.control, w, h);
        if (rec.upButton) {
            // The lower arrow takes the odd pixel: a height of 25 is split into 12 and 13.
            gtk_widget_set_size_request(rec.upButton, w, h / 2);
            gtk_widget_set_size_request(rec.downButton, w, h - h / 2);
        }
        rec.frame = f;
    }
    // A view with no width or height is hidden, because GTK would still give its widgets their
    // minimum size and show them.
    bool visible = v->isVisible() && w > 0 && h > 0;
    if (bool(gtk_widget_get_visible(rec.holder)) != visible)
        gtk_widget_set_visible(rec.holder, visible);
    bool sensitive = v->isEnabled() && v->isActive();
    if (bool(gtk_widget_get_sensitive(rec.holder)) != sensitive)
        gtk_widget_set_sensitive(rec.holder, sensitive);

    GtkWidget* named = rec.primary ? rec.primary : rec.holder;
    std::string name = AccessibleName(*rec.window, *v);
    AtkObject* acc = gtk_widget_get_accessible(named);
    const char* had = atk_object_get_name(acc);
    if (!had || name != had)
        atk_object_set_name(acc, name.c_str());
    if (AtkRole role = AccessibleRole(*v); role != ATK_ROLE_INVALID && atk_object_get_role(acc) != role)
        atk_object_set_role(acc, role);
    const std::string& help = v->helpTag();
    gchar* tip = gtk_widget_get_tooltip_text(named);
    // GTK returns a copy of the tooltip, or null for none, which is compared as an empty string.
    // Passing null removes the tooltip; the copy is freed below.
    if (help != (tip ? tip : ""))
        gtk_widget_set_tooltip_text(named, help.empty() ? nullptr : help.c_str());
    g_free(tip);

    switch (rec.kind) {
    case ViewKind::Container:
    case ViewKind::RadioGroup:
    case ViewKind::LittleArrows:
        break;
    case ViewKind::GroupBox: {
        const char* now = gtk_frame_get_label(GTK_FRAME(rec.control));
        if (v->title() != (now ? now : ""))
            gtk_frame_set_label(GTK_FRAME(rec.control), v->title().empty() ? nullptr : v->title().c_str());
        break;
    }
    case ViewKind::StaticText: {
        SetStaticText(rec.control, *v);
        // As the toolkit draws it: one line centred, a block from the top.
        float y = f.height < 22 ? 0.5f : 0.0f;
        if (gtk_label_get_yalign(GTK_LABEL(rec.control)) != y)
            gtk_label_set_yalign(GTK_LABEL(rec.control), y);
        break;
    }
    case ViewKind::PushButton: {
        SetButtonLabel(rec.control, *v);
        bool prominent = v->window() && v->window()->defaultButton() == v;
        GtkStyleContext* sc = gtk_widget_get_style_context(rec.control);
        if (bool(gtk_style_context_has_class(sc, GTK_STYLE_CLASS_SUGGESTED_ACTION)) != prominent) {
            if (prominent)
                gtk_style_context_add_class(sc, GTK_STYLE_CLASS_SUGGESTED_ACTION);
            else
                gtk_style_context_remove_class(sc, GTK_STYLE_CLASS_SUGGESTED_ACTION);
        }
        break;
    }
    case ViewKind::CheckBox: {
        SetButtonLabel(rec.control, *v);
        // The value 2 stands for the mixed state, which GTK keeps as a flag apart from on and off.
        // The box is then set to off underneath, since just 1 counts as on.
        bool mixed = v->value() == 2;
        if (bool(gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(rec.control))) != mixed)
            gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(rec.control), mixed);
        SetActive(rec.control, v->value() == 1);
        break;
    }
    case ViewKind::RadioButton:
        SetButtonLabel(rec.control, *v);
        // Turning the button off means turning its hidden partner on, as GTK keeps one button of
        // the group active.
        if (v->value() == 1)
            SetActive(rec.control, true);
        else
            SetActive(rec.radioDummy, true);
        break;
    case ViewKind::PopupButton:
    case ViewKind::MenuButton: {
        auto* mc = AsKind<MenuControl>(v);
        std::string shown = v->title();
        if (rec.kind == ViewKind::PopupButton) {
            const MenuItem* it = mc->selectedItem();
            shown = it ? it->text : std::string();
        }
        SetLabel(rec.label, shown);
        break;
    }
    case ViewKind::TextField:
        UpdateEntry(rec, *AsKind<TextField>(v));
        break;
    case ViewKind::ComboBox: {
        auto* combo = AsKind<ComboBox>(v);
        // The list is refilled when the items changed, and the copy in the record is what is
        // compared.
        if (rec.comboItems != combo->items()) {
            rec.comboItems = combo->items();
            GtkComboBoxText* list = GTK_COMBO_BOX_TEXT(rec.control);
            gtk_combo_box_text_remove_all(list);
            for (const std::string& item : rec.comboItems)
                gtk_combo_box_text_append_text(list, item.c_str());
        }
        UpdateEntry(rec, *combo);
        // The list shows no choice: the text is the model's, typed or chosen.
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(rec.control)) >= 0)
            gtk_combo_box_set_active(GTK_COMBO_BOX(rec.control), -1);
        break;
    }
    case ViewKind::TimeField: {
        auto* tf = AsKind<TimeField>(v);
        std::string want = TimeText(*tf);
        // Goes by the time last shown, not by what the entry holds, so an update caused by
        // something else does not wipe half-typed digits. With "09:05:00" shown and "12:3" typed,
        // the entry stays as it is until the model's time changes or CommitTimeField sets
        // timeDirty.
        if (rec.timeDirty || want != rec.timeShown) {
            rec.timeShown = want;
            rec.timeDirty = false;
            if (want != gtk_entry_get_text(GTK_ENTRY(rec.entry)))
                gtk_entry_set_text(GTK_ENTRY(rec.entry), want.c_str());
        }
        break;
    }
    case ViewKind::Slider: {
        GtkRange* range = GTK_RANGE(rec.control);
        GtkAdjustment* adj = gtk_range_get_adjustment(range);
        // GTK needs an upper limit above the lower one: a slider from 5 to 5 gets the range 5 to
        // 6. The range is set before the value, as GTK clamps a value to the current range.
        double lo = v->minimum(), hi = std::max(v->maximum(), v->minimum() + 1);
        if (gtk_adjustment_get_lower(adj) != lo || gtk_adjustment_get_upper(adj) != hi)
            gtk_range_set_range(range, lo, hi);
        if (gtk_range_get_value(range) != double(v->value()))
            gtk_range_set_value(range, v->value());
        auto* slider = AsKind<Slider>(v);
        if (slider->tickCount() != rec.ticks) {
            rec.ticks = slider->tickCount();
            gtk_scale_clear_marks(GTK_SCALE(rec.control));
            // Marks run evenly from end to end: 5 ticks on 0 to 100 fall at 0, 25, 50, 75 and 100.
            // One tick or none draws no marks, which also avoids dividing by zero.
            if (rec.ticks > 1)
                for (int32_t i = 0; i < rec.ticks; ++i)
                    gtk_scale_add_mark(GTK_SCALE(rec.control), lo + (v->maximum() - lo) * i / double(rec.ticks - 1),
                                       GTK_POS_BOTTOM, nullptr);
        }
        break;
    }
    case ViewKind::ListView:
        UpdateList(rec, *AsKind<ListView>(v));
        break;
    case ViewKind::TabControl:
        UpdateTabs(rec, *AsKind<TabControl>(v));
        break;
    case ViewKind::TextView:
        UpdateTextView(rec, *AsKind<TextView>(v));
        break;
    case ViewKind::ImageView:
    case ViewKind::Custom:
        break;
    }
}

namespace {

// The kinds a text to their right can be a hint for; see RelateLabels.
bool IsField(ViewKind k)
{
    return k == ViewKind::TextField || k == ViewKind::ComboBox || k == ViewKind::TimeField ||
           k == ViewKind::PopupButton || k == ViewKind::Slider || k == ViewKind::LittleArrows;
}

// A label's Alt+letter focuses the control it labels. GTK would click a
// button-like control (a popup would open its menu); a label only focuses.
gboolean OnLabelledMnemonic(GtkWidget* widget, gboolean, gpointer)
{
    // TRUE tells GTK the mnemonic has been dealt with, which keeps its default handler from
    // clicking the button.
    if (!gtk_widget_has_focus(widget))
        gtk_widget_grab_focus(widget);
    return TRUE;
}

// Adds the relation when it is not there yet, so repeated calls do not pile up duplicates. The
// relation set comes with a reference of its own, which is released here.
void Relate(AtkObject* from, AtkRelationType type, AtkObject* to)
{
    AtkRelationSet* set = atk_object_ref_relation_set(from);
    const bool has = set && atk_relation_set_contains_target(set, type, to);
    if (set)
        g_object_unref(set);
    if (!has)
        atk_object_add_relationship(from, type, to);
}

} // namespace

// Handles a static text in one of two ways. A text that names a view becomes that view's mnemonic
// label; a text that names none may become the description of a field to its left. Both ends need
// their records and widgets already, and running it again changes just what differs.
void RelateLabels(PresentedWindow& pw)
{
    Window& w = *pw.model;
    w.root()->forEach([&](View& v) {
        if (v.kind() != ViewKind::StaticText || v.title().empty())
            return;
        ViewRecord* text = pw.record(&v);
        if (!text || !text->control)
            return;
        if (!v.labelFor().empty()) {
            View* target = w.root()->findViewByName(v.labelFor());
            // A text labelling a radio group takes the person to its chosen
            // button (else the first), as Tab would.
            if (target && target->kind() == ViewKind::RadioGroup) {
                View* radio = nullptr;
                // The first radio button is taken, then replaced by a chosen one, which is kept
                // from then on. Values 0, 1, 0 give the second button and 0, 0, 0 the first. A
                // group without radio buttons remains the target itself.
                for (const auto& c : target->children())
                    if (c->kind() == ViewKind::RadioButton && (!radio || c->value() == 1))
                        radio = (radio && radio->value() == 1) ? radio : c.get();
                target = radio ? radio : target;
            }
            ViewRecord* tr = target ? pw.record(target) : nullptr;
            // Prefers the widget that takes the keyboard focus, so that Alt+letter lands in the
            // field; kinds without one use their primary widget.
            GtkWidget* tw = tr ? (tr->focusWidget ? tr->focusWidget : tr->primary) : nullptr;
            if (tw && gtk_label_get_mnemonic_widget(GTK_LABEL(text->control)) != tw)
                gtk_label_set_mnemonic_widget(GTK_LABEL(text->control), tw);
            // The flag keeps the handler from being connected again on later calls. It is needed
            // for button-like widgets, where GTK's own answer to a mnemonic is a click.
            if (tw && !tr->focusOnMnemonic && GTK_IS_BUTTON(tw)) {
                tr->focusOnMnemonic = true;
                tr->connect(tw, "mnemonic-activate", G_CALLBACK(OnLabelledMnemonic));
            }
            return;
        }
        // A text just right of a field on its row, labelling nothing, is
        // that field's hint.
        View* parent = v.parent();
        if (!parent)
            return;
        const Rect f = v.frame();
        for (const auto& c : parent->children()) {
            View* field = c.get();
            const Rect g = field->frame();
            // The hint must start no more than 2 before and 24 after the field's right edge: a
            // field ending at 200 takes a text at x = 206, and not one at 230.
            if (!IsField(field->kind()) || g.x + g.width > f.x + 2 || f.x - (g.x + g.width) > 24)
                continue;
            const float middle = f.y + std::min(f.height, 22.0f) / 2;
            if (middle < g.y || middle > g.y + g.height)
                continue;
            ViewRecord* fr = pw.record(field);
            if (!fr || !fr->primary)
                break;
            AtkObject* fa = gtk_widget_get_accessible(fr->primary);
            AtkObject* ha = gtk_widget_get_accessible(text->control);
            const char* had = atk_object_get_description(fa);
            if (!had || v.title() != had)
                atk_object_set_description(fa, v.title().c_str());
            // The relation is recorded from both ends, so a screen reader finds it whether it
            // starts at the field or at the hint.
            Relate(fa, ATK_RELATION_DESCRIBED_BY, ha);
            Relate(ha, ATK_RELATION_DESCRIPTION_FOR, fa);
            break;
        }
    });
}

// Called when the entry loses the focus, and usable at other moments too, since an untouched entry
// returns early. A refused time leaves the model as it was; the sync then puts its time back into
// the entry.
void CommitTimeField(ViewRecord& rec)
{
    View* v = Acting(&rec);
    if (!v)
        return;
    std::string typed = gtk_entry_get_text(GTK_ENTRY(rec.entry));
    if (typed == rec.timeShown)
        return; // untouched
    Presenter* p = rec.presenter;
    // Needed when the model's time does not change: it then still equals timeShown, and
    // UpdateControl would leave the typed text standing. Typing "9:5" over "09:05:00" is shown as
    // "09:05:00" again this way.
    rec.timeDirty = true; // whatever happens, show the model's time afterwards
    int32_t h = 0, m = 0, s = 0;
    // The model is asked just when the text parses. Emptying the entry does not parse either, so
    // it beeps and brings the old time back.
    if (!ParseTime(typed, &h, &m, &s) || UserSetTime(v, h, m, s) != kNoErr)
        Beep();
    p->afterUserAction();
}

} // namespace host::gtk

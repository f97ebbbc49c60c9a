#include "host/gtk/presenter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/gtk/first_frame.h"
#include "platform/bundle/mnemonic.h"
#include "host/gtk/gtk_presenter.h"
#include "platform/toolkit/render.h"

namespace host::gtk {

using namespace toolkit;

namespace {

// Our frames come from layouts measured with the toolkit's 12-pixel text;
// GTK's roomy default paddings would not fit them.
constexpr const char* kStyle = R"css(
window.ondak-window { font-size: 12px; }
window.ondak-window button { min-height: 14px; min-width: 10px; padding: 1px 6px; }
window.ondak-window button.ondak-arrow { min-height: 4px; min-width: 10px; padding: 0; }
window.ondak-window button.ondak-picture-button { min-height: 0; min-width: 0; padding: 0; border-width: 0; }
window.ondak-window button.ondak-popup { padding: 1px 4px 1px 8px; }
window.ondak-window entry { min-height: 14px; padding: 0 5px; }
window.ondak-window checkbutton, window.ondak-window radiobutton { min-height: 0; padding: 0; }
window.ondak-window check, window.ondak-window radio { min-width: 12px; min-height: 12px; margin: 0 6px 0 1px; }
window.ondak-window notebook > header > tabs > tab { min-height: 14px; padding: 2px 10px; }
window.ondak-window scale { min-height: 0; padding: 4px 6px; }
window.ondak-window scale slider { min-width: 14px; min-height: 14px; }
window.ondak-window treeview.view { padding: 0 2px; }
window.ondak-window frame > label { font-weight: bold; }
)css";

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* pw = static_cast<PresentedWindow*>(data);
    // The click or close below may hide the window, and windowHidden then deletes pw. Only this
    // copied pointer is used after it.
    Presenter* p = pw->presenter;
    if (p->updating())
        return TRUE;
    // The close button of a dialog is its Cancel button, so the code behind
    // the dialog takes its cancel path; other windows get the close event.
    View* cancel = pw->model->cancelButton();
    if (cancel && cancel->isVisibleInWindow() && cancel->isEnabledInWindow())
        UserClick(cancel);
    else
        UserCloseWindow(pw->model);
    p->afterUserAction();
    return TRUE; // the model decides whether the window goes
}

// These views are offered keys of every kind. For the others only Return, Enter, Escape and Tab go
// to the toolkit, and GTK handles the rest.
bool TakesKeys(const View* v)
{
    switch (v->kind()) {
    case ViewKind::TextField:
    case ViewKind::ComboBox:
    case ViewKind::TextView:
        return true;
    case ViewKind::Custom:
        return v->acceptsFocus();
    default:
        return false;
    }
}

// Keys go to the toolkit first wherever the toolkit owns their meaning:
// everything typed into its fields (so key filters see it), and Return,
// Enter, Escape and Tab, which the window's standard handler gives to the
// default and cancel buttons and the focus order.
bool IsTextKind(const View* v)
{
    // Null is allowed, since the focus may be on a widget without a record. Unlike TakesKeys this
    // leaves out custom views, so the input method is not used for them.
    return v &&
           (v->kind() == ViewKind::TextField || v->kind() == ViewKind::ComboBox || v->kind() == ViewKind::TextView);
}

// Every control that takes the focus, in reading order: inside each
// container its children by rows, each row left to right. GTK's own order sorts
// by exact top edges, so a field one point lower than its neighbour came
// after the whole row.
void CollectFocusChain(GtkWidget* w, std::vector<GtkWidget*>* out)
{
    if (!gtk_widget_get_mapped(w) || !gtk_widget_is_sensitive(w))
        return;
    if (GTK_IS_COMBO_BOX(w) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(w))) {
        // One stop, the entry: its list button hands the focus straight back.
        if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w)); entry && gtk_widget_get_mapped(entry))
            out->push_back(entry);
        return;
    }
    if (gtk_widget_get_can_focus(w))
        out->push_back(w);
    if (!GTK_IS_CONTAINER(w))
        return;
    std::vector<GtkWidget*> kids;
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* c, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(c); }, &kids);
    if (GTK_IS_FIXED(w)) {
        kids.erase(std::remove_if(kids.begin(), kids.end(), [](GtkWidget* c) { return !gtk_widget_get_mapped(c); }),
                   kids.end());
        auto box = [](GtkWidget* c) {
            GtkAllocation a;
            gtk_widget_get_allocation(c, &a);
            return a;
        };
        std::stable_sort(kids.begin(), kids.end(), [&](GtkWidget* a, GtkWidget* b) { return box(a).y < box(b).y; });
        for (size_t i = 0; i < kids.size();) {
            const GtkAllocation first = box(kids[i]);
            size_t j = i + 1;
            // Tops closer than half the shorter height: one row (a tall
            // picture beside a row does not swallow the rows under it).
            while (j < kids.size() &&
                   box(kids[j]).y - first.y < std::max(1, std::min(first.height, box(kids[j]).height) / 2))
                ++j;
            std::stable_sort(kids.begin() + long(i), kids.begin() + long(j),
                             [&](GtkWidget* a, GtkWidget* b) { return box(a).x < box(b).x; });
            i = j;
        }
    }
    for (GtkWidget* c : kids)
        CollectFocusChain(c, out);
}

// The next control in that order, wrapping around at the ends.
void MoveFocus(GtkWindow* window, GtkDirectionType direction)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (!child)
        return;
    std::vector<GtkWidget*> chain;
    CollectFocusChain(child, &chain);
    if (chain.empty())
        return;
    GtkWidget* focus = gtk_window_get_focus(window);
    long at = -1;
    for (size_t i = 0; i < chain.size() && focus; ++i)
        if (chain[i] == focus)
            at = long(i);
    const long n = long(chain.size());
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    const long next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
    gtk_widget_grab_focus(chain[size_t(next)]);
}

gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    auto* pw = static_cast<PresentedWindow*>(data);
    Presenter* p = pw->presenter;
    if (p->updating())
        return FALSE;
    Window* w = pw->model;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    ViewRecord* rec = focus ? pw->recordForWidget(focus) : nullptr;
    View* v = rec ? rec->liveView() : nullptr;
    MappedKey key = MapKey(event);

    // Characters reach a field through the input method, so dead keys and
    // compose sequences make their letters; what it commits is typed.
    if (IsTextKind(v) && !key.shortcut && (key.kind == MappedKey::Printable || key.kind == MappedKey::None)) {
        p->inputMethodFocus(v, gtk_widget_get_window(widget));
        if (p->inputMethodFilter(event))
            return TRUE;
    } else {
        p->inputMethodBlur();
    }
    if (event->is_modifier || key.kind == MappedKey::None)
        return FALSE;

    // Tab and Shift+Tab walk GTK's focus chain, every control in reading
    // order: the toolkit's own order knows only fields and lists, so from
    // a field or a list Tab never reached a button. An editable multi-line
    // text keeps Tab as a character (Control+Tab leaves it, as in GTK).
    if (key.kind == MappedKey::Window && key.character == kKeyTab) {
        auto* tv = AsKind<TextView>(v);
        const bool control = (event->state & GDK_CONTROL_MASK) != 0;
        if (!(tv && !tv->isReadOnly() && !control) && (!key.shortcut || control)) {
            if (v && v->kind() == ViewKind::TimeField) {
                CommitTimeField(*rec);
                if (!p->presented(w))
                    return TRUE;
            }
            MoveFocus(GTK_WINDOW(widget),
                      (key.modifiers & kModifierShift) ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
            p->afterUserAction();
            return TRUE;
        }
    }

    if (v && TakesKeys(v)) {
        if (key.shortcut)
            return FALSE; // clipboard and selection shortcuts come back as edits
        if (key.kind == MappedKey::Navigate && (key.modifiers & kModifierShift) && v->kind() != ViewKind::Custom)
            return FALSE; // GTK extends the selection; we follow it
        EnsureFocus(v);
        if (p->presented(w))
            PressKey(w, key);
        p->afterUserAction();
        return TRUE;
    }
    if (key.kind != MappedKey::Window || key.shortcut)
        return FALSE;
    if (v && v->kind() == ViewKind::TimeField) {
        CommitTimeField(*rec);
        if (!p->presented(w))
            return TRUE;
    }
    if (v && v->acceptsFocus())
        EnsureFocus(v);
    if (p->presented(w))
        PressKey(w, key);
    p->afterUserAction();
    return TRUE;
}

// Input methods may need releases as well as presses. Only those the filter takes are kept from
// GTK.
gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* pw = static_cast<PresentedWindow*>(data);
    return !pw->presenter->updating() && pw->presenter->inputMethodFilter(event);
}

gboolean OnWindowDrawn(GtkWidget*, cairo_t*, gpointer data)
{
    auto* pw = static_cast<PresentedWindow*>(data);
    pw->presenter->noteDrawn(*pw);
    return FALSE;
}

// A window that others cover is never drawn on screen; being on screen and
// laid out is enough, since screenshots draw the window themselves.
gboolean OnWindowMapped(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* pw = static_cast<PresentedWindow*>(data);
    pw->presenter->noteDrawn(*pw);
    return FALSE;
}

// Escapes quotes, backslashes, line breaks and tabs, so a value with line breaks stays on one line
// of the dump: a"b becomes "a\"b".
std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A button's label as shown, with the letter its mnemonic underlines.
std::string ButtonLabel(GtkWidget* button)
{
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    if (!gtk_button_get_use_underline(GTK_BUTTON(button)))
        return " label=" + Quote(label ? label : "");
    const bundle::MnemonicTitle shown = bundle::ParseMnemonic(label ? label : "");
    std::string out = " label=" + Quote(shown.text);
    if (shown.key)
        out += " mnemonic=" + std::string(1, char(shown.key));
    return out;
}

// No visible window in front of `w` is modal or runs modally.
bool IsFrontModal(const Window& w)
{
    for (Window* other : Application::shared().windows()) {
        if (other == &w)
            return true;
        if (other->isVisible() && !IsNativeKind(other->kind()) &&
            (other->isRunningModal() || other->kind() == WindowKind::Modal || other->kind() == WindowKind::Sheet))
            return false;
    }
    return true;
}

std::string ViewKindLabel(ViewKind k)
{
    return ViewKindName(k);
}

} // namespace

// ---- records ------------------------------------------------------------------

ViewRecord::ViewRecord(Presenter* p, PresentedWindow* w, View* v, GtkWidget* parent)
    : presenter(p), window(w), view(v), kind(v->kind()), parentFixed(parent)
{
    holder = gtk_fixed_new();
    keep(holder);
    // Only there to place the control: nothing for a screen reader to read.
    atk_object_set_role(gtk_widget_get_accessible(holder), ATK_ROLE_FILLER);
    CreateControl(*this);
    gtk_fixed_put(GTK_FIXED(parentFixed), holder, 0, 0);
    if (control)
        gtk_widget_show(control);
}

// Signals are disconnected before any widget is destroyed, so the destruction cannot call back
// into this half-gone record. The references are dropped last, because the connected objects must
// still exist when their handlers are checked.
ViewRecord::~ViewRecord()
{
    // The timer has to stop first, before the things it could work on are gone.
    if (repeatSource)
        g_source_remove(repeatSource);
    for (auto& [object, id] : connections_)
        if (g_signal_handler_is_connected(object, id))
            g_signal_handler_disconnect(object, id);
    connections_.clear();
    if (menu) {
        // The presenter does not own its open menu pointer, which would dangle once the menu is
        // destroyed here.
        if (presenter->openMenu() == menu)
            presenter->setOpenMenu(nullptr);
        gtk_widget_destroy(menu);
        g_object_unref(menu);
        menu = nullptr;
    }
    if (radioDummy)
        gtk_widget_destroy(radioDummy);
    // Takes the widgets inside the holder with it. Child records hold references to their own
    // holders, so their pointers stay valid until they are destroyed in turn.
    gtk_widget_destroy(holder);
    for (GObject* o : refs_)
        g_object_unref(o);
}

// The object is kept as well, so that the destructor can ask it about the handler even if GTK has
// let go of it.
void ViewRecord::connect(gpointer object, const char* signal, GCallback callback, bool after)
{
    keep(object);
    gulong id =
        g_signal_connect_data(object, signal, callback, this, nullptr, after ? G_CONNECT_AFTER : GConnectFlags(0));
    connections_.emplace_back(G_OBJECT(object), id);
}

// Takes over a floating reference or adds a normal one, once for each object. A second call for
// the same object does nothing, which matches the single unref in the destructor.
void ViewRecord::keep(gpointer object)
{
    if (std::find(refs_.begin(), refs_.end(), G_OBJECT(object)) != refs_.end())
        return;
    refs_.push_back(G_OBJECT(g_object_ref_sink(object)));
}

// ---- windows ------------------------------------------------------------------

PresentedWindow::PresentedWindow(Presenter* p, Window* w) : presenter(p), model(w)
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref(window);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "ondak-window");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_role(GTK_WINDOW(window), w->name().c_str());
    // The print window and its dialogs are dialogs to the desktop and to a
    // screen reader alike.
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    atk_object_set_role(gtk_widget_get_accessible(window), ATK_ROLE_DIALOG);
    top = gtk_fixed_new();
    // The window is as large as its frame, up to the screen's work area
    // (GDK_SCALE=2 doubles every frame); beyond that its content scrolls,
    // so no button is ever out of reach.
    scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_NONE);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_container_add(GTK_CONTAINER(scroller), top);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(scroller)); GTK_IS_VIEWPORT(viewport))
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    // Tab to a control out of sight scrolls it into view.
    gtk_container_set_focus_vadjustment(GTK_CONTAINER(top),
                                        gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller)));
    gtk_container_set_focus_hadjustment(GTK_CONTAINER(top),
                                        gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller)));
    gtk_container_add(GTK_CONTAINER(window), scroller);
    gtk_widget_show_all(scroller);
    handlers.push_back(g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this));
    handlers.push_back(g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), this));
    handlers.push_back(g_signal_connect(window, "key-release-event", G_CALLBACK(OnKeyRelease), this));
    handlers.push_back(g_signal_connect_after(window, "draw", G_CALLBACK(OnWindowDrawn), this));
    handlers.push_back(g_signal_connect_after(window, "map-event", G_CALLBACK(OnWindowMapped), this));
    ReportFirstFrame(window, TakeFirstFrameDescriptor());
}

PresentedWindow::~PresentedWindow()
{
    presenter->inputMethodBlur(); // it may hold this window's GdkWindow
    // Records go first, while the window that contains their widgets still exists.
    records.clear();
    for (gulong id : handlers)
        if (g_signal_handler_is_connected(window, id))
            g_signal_handler_disconnect(window, id);
    gtk_widget_destroy(window);
    g_object_unref(window);
}

// The key is only an address. A disposed view's record stays in the map until a sync removes it,
// so callers that need the view must check rec->view as well.
ViewRecord* PresentedWindow::record(const View* v) const
{
    auto it = records.find(v);
    return it == records.end() ? nullptr : it->second.get();
}

// Only a record's focus widget or primary widget is matched. Any other widget, such as an inner
// part of a control, gives null.
ViewRecord* PresentedWindow::recordForWidget(GtkWidget* w) const
{
    for (const auto& [view, rec] : records)
        if (rec->focusWidget == w || rec->primary == w)
            return rec.get();
    return nullptr;
}

// ---- the presenter ------------------------------------------------------------

Presenter::Presenter()
{
    // One input method context serves all windows. inputMethodFocus moves it to the window and
    // view being typed in.
    im_ = gtk_im_multicontext_new();
    g_signal_connect(im_, "commit", G_CALLBACK(onInputMethodCommit), this);
    css_ = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css_, kStyle, -1, nullptr);
    if (GdkScreen* screen = gdk_screen_get_default())
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css_),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // An empty variable counts as unset, and both paths then stay empty, which turns the dump and
    // the screenshot off.
    if (const char* d = getenv("ONDAK_GTK_DUMP"); d && *d)
        dumpPath_ = d;
    if (const char* s = getenv("ONDAK_GTK_SCREENSHOT"); s && *s)
        screenshotPath_ = s;
    // A disposed view's address may come back for a new view: forget the
    // record at once so nothing acts on the wrong view.
    observer_ = Application::shared().addEventObserver([this](EventTarget& target, const Event& e) {
        if (!e.is(kEventClassControl, kEventControlDispose))
            return;
        // The event may not name the view, in which case the target is tried. A target that is no
        // view gives null, for which findRecord returns null.
        const View* v = e.view ? e.view : dynamic_cast<const View*>(&target);
        if (ViewRecord* r = findRecord(v))
            r->view = nullptr;
    });
}

Presenter::~Presenter()
{
    Application& app = Application::shared();
    if (app.eventSource() == this)
        app.setEventSource(nullptr);
    app.removeEventObserver(observer_);
    if (idle_)
        g_source_remove(idle_);
    if (screenshotIdle_)
        g_source_remove(screenshotIdle_);
    windows_.clear();
    inputMethodBlur();
    g_signal_handlers_disconnect_by_data(im_, this);
    g_object_unref(im_);
    if (GdkScreen* screen = gdk_screen_get_default())
        gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(css_));
    ResetEraseColor(); // drawing without a themed window again
    g_object_unref(css_);
}

// Compares addresses only and does not read w, so it can be asked about a window that may already
// be destroyed.
PresentedWindow* Presenter::presented(const Window* w) const
{
    for (const auto& pw : windows_)
        if (pw->model == w)
            return pw.get();
    return nullptr;
}

ViewRecord* Presenter::findRecord(const View* v) const
{
    if (!v)
        return nullptr;
    for (const auto& pw : windows_)
        if (ViewRecord* r = pw->record(v))
            return r;
    return nullptr;
}

GtkWindow* Presenter::parentFor(const Window* model) const
{
    if (PresentedWindow* own = presented(model))
        if (PresentedWindow* opener = own->opener ? presented(own->opener) : nullptr)
            return GTK_WINDOW(opener->window);
    for (Window* w : Application::shared().windows()) {
        if (w == model || !w->isVisible())
            continue;
        if (PresentedWindow* pw = presented(w))
            return GTK_WINDOW(pw->window);
    }
    return nullptr;
}

// One step of the toolkit's modal loop. An ordinary window gets a single main loop iteration,
// while a native kind is run to its answer within one call.
int32_t Presenter::runNextEvent(Window& modal)
{
    // Must come before the wait below, which blocks until something happens. Otherwise a modal
    // window just made visible might not be on screen yet.
    if (dirty_)
        syncAll();
    if (IsNativeKind(modal.kind()))
        return RunNativeDialog(*this, modal, &nativeDialog_);
    if (!modal.isVisible())
        return kModalAbandonedErr; // nobody could ever answer it
    gtk_main_iteration_do(TRUE);
    // Most iterations are pointer motion and redraws: only a changed model
    // (or a user action, which syncs by itself) needs the walk.
    if (dirty_)
        syncAll();
    return kNoErr;
}

// Only notes the change. The window is made in the next sync, so several changes in a row cost one
// walk.
void Presenter::windowShown(Window&)
{
    dirty_ = true;
    scheduleSync();
}

void Presenter::windowHidden(Window& window)
{
    // Called from the window's destructor too: let go of it now.
    dropPresented(&window);
    dirty_ = true;
    scheduleSync();
}

void Presenter::windowChanged(Window& window, View* view)
{
    if (drawing_)
        return; // a draw handler asking for another draw would never end
    dirty_ = true;
    if (PresentedWindow* pw = presented(&window)) {
        // A redraw is queued only for custom and image views, whose looks the sync cannot compare.
        // A null view means the whole window changed, and then all of those in it are redrawn.
        ViewRecord* rec = view ? pw->record(view) : nullptr;
        if (rec && (rec->kind == ViewKind::Custom || rec->kind == ViewKind::ImageView) && rec->control)
            gtk_widget_queue_draw(rec->control);
        else if (!view)
            for (auto& [v, r] : pw->records)
                if ((r->kind == ViewKind::Custom || r->kind == ViewKind::ImageView) && r->control)
                    gtk_widget_queue_draw(r->control);
    }
    // A change made during a sync schedules nothing and only leaves dirty_ set for the sync that
    // comes next.
    if (!updating())
        scheduleSync();
}

void Presenter::inputMethodFocus(View* view, GdkWindow* client)
{
    // Called for each typed key: with the same view and window it must do nothing, or the reset
    // would break off a composition between two keys.
    if (imTarget_ == view && imClient_ == client)
        return;
    inputMethodBlur();
    imTarget_ = view;
    imClient_ = client;
    gtk_im_context_set_client_window(im_, client);
    gtk_im_context_focus_in(im_);
}

// imClient_ tells whether the context is in use, so a second call does nothing. The target is
// cleared last: a commit emitted during the reset still finds the view it was typed into.
void Presenter::inputMethodBlur()
{
    if (!imClient_)
        return;
    gtk_im_context_reset(im_);
    gtk_im_context_focus_out(im_);
    gtk_im_context_set_client_window(im_, nullptr);
    imClient_ = nullptr;
    imTarget_ = nullptr;
}

// With no client window set, no key is taken.
bool Presenter::inputMethodFilter(GdkEventKey* event)
{
    return imClient_ && gtk_im_context_filter_keypress(im_, event);
}

void Presenter::onInputMethodCommit(GtkIMContext*, gchar* text, gpointer data)
{
    auto* p = static_cast<Presenter*>(data);
    // The target is a plain pointer that may outlive its view, so it is tested before use.
    View* v = p->imTarget_;
    if (p->updating() || !v || !IsLiveView(v) || !v->window())
        return;
    EnsureFocus(v);
    // Text typed into a window goes to its focused view. If v was disposed or did not get the
    // focus, the text is dropped and does not land in another view.
    if (IsLiveView(v) && v->window() && v->window()->focus() == v)
        UserTypeText(v->window(), PastedTextAsKeys(text, -1, v->kind() == ViewKind::TextView));
    p->afterUserAction();
}

void Presenter::beeped()
{
    if (GdkDisplay* d = gdk_display_get_default())
        gdk_display_beep(d);
}

bool Presenter::postFromAnyThread(std::function<void()> task)
{
    // g_idle_add is safe from any thread; the task runs in the main loop's
    // next iteration, inside runNextEvent.
    auto* held = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* t = static_cast<std::function<void()>*>(data);
            (*t)();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
}

// At most one idle source waits at a time. Its priority is above that of GTK's own layout and
// redraw, so the widgets match the model before they are drawn.
void Presenter::scheduleSync()
{
    if (!idle_)
        idle_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, onIdleSync, this, nullptr);
}

gboolean Presenter::onIdleSync(gpointer data)
{
    auto* p = static_cast<Presenter*>(data);
    // The source ends when this returns, so its id is forgotten first and a change during the sync
    // can schedule a new one.
    p->idle_ = 0;
    // Another sync may have done the work since this was scheduled.
    if (p->dirty_)
        p->syncAll();
    return G_SOURCE_REMOVE;
}

// Does not look at dirty_: the widgets are compared with the model even when the action changed
// nothing there. Called during a sync, it does nothing.
void Presenter::afterUserAction()
{
    syncAll();
}

void Presenter::dropPresented(const Window* w)
{
    auto it = std::find_if(windows_.begin(), windows_.end(), [w](const auto& pw) { return pw->model == w; });
    if (it == windows_.end())
        return;
    std::unique_ptr<PresentedWindow> gone = std::move(*it);
    windows_.erase(it);
    const Window* opener = gone->opener;
    const bool hadFocus =
        gtk_window_is_active(GTK_WINDOW(gone->window)) || gtk_window_get_modal(GTK_WINDOW(gone->window));
    gone.reset();
    // Windows this one opened now sit on the one that opened it.
    for (const auto& pw : windows_)
        if (pw->opener == w)
            pw->opener = opener;
    // The focus goes back to the window that opened it, not to whichever
    // window the display picks.
    if (PresentedWindow* back = opener ? presented(opener) : nullptr; back && hadFocus)
        gtk_window_present(GTK_WINDOW(back->window));
}

void Presenter::syncAll()
{
    if (updating())
        return;
    dirty_ = false;
    {
        Updating u(this);
        const std::vector<Window*>& list = Application::shared().windows();
        std::vector<const Window*> stale;
        for (const auto& pw : windows_)
            if (std::find(list.begin(), list.end(), pw->model) == list.end() || !pw->model->isVisible() ||
                IsNativeKind(pw->model->kind()))
                stale.push_back(pw->model);
        for (const Window* w : stale)
            dropPresented(w);
        // Back to front, so the front window is shown last and ends up on top.
        std::vector<Window*> order(list.rbegin(), list.rend());
        for (size_t i = 0; i < order.size(); ++i) {
            Window* w = order[i];
            if (!w->isVisible() || IsNativeKind(w->kind()) || presented(w))
                continue;
            auto pw = std::make_unique<PresentedWindow>(this, w);
            // The one that opened it is the nearest shown window behind it.
            for (size_t j = i; j-- > 0;)
                if (order[j]->isVisible() && presented(order[j])) {
                    pw->opener = order[j];
                    break;
                }
            windows_.push_back(std::move(pw));
        }
        for (Window* w : order)
            if (PresentedWindow* pw = presented(w))
                syncWindow(*pw);
    }
    writeDump();
}

void Presenter::syncWindow(PresentedWindow& pw)
{
    Window& w = *pw.model;
    GtkWindow* gw = GTK_WINDOW(pw.window);
    const std::string& title = w.title().empty() ? w.name() : w.title();
    const char* shown = gtk_window_get_title(gw);
    if (!shown || title != shown) {
        gtk_window_set_title(gw, title.c_str());
        atk_object_set_name(gtk_widget_get_accessible(pw.window), title.c_str());
    }
    Rect f = w.frame();
    int width = std::max(1, int(std::lround(f.width))), height = std::max(1, int(std::lround(f.height)));
    int rw = 0, rh = 0;
    gtk_widget_get_size_request(pw.top, &rw, &rh);
    if (rw != width || rh != height)
        gtk_widget_set_size_request(pw.top, width, height);
    GdkRectangle area{0, 0, width, height};
    if (GdkDisplay* display = gtk_widget_get_display(pw.window)) {
        GdkMonitor* monitor = gtk_widget_get_window(pw.window)
                                  ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(pw.window))
                                  : gdk_display_get_primary_monitor(display);
        if (!monitor)
            monitor = gdk_display_get_monitor(display, 0);
        if (monitor)
            gdk_monitor_get_workarea(monitor, &area);
    }
    // The window's own frame, no larger: a wrapping text's one-line width
    // must not widen it (the Accounting pane did, leaving the buttons
    // behind); and no larger than the work area, with room for a frame
    // the window manager may add.
    const int maxWidth = std::min(width, std::max(200, area.width - 16)),
              maxHeight = std::min(height, std::max(150, area.height - 48));
    GtkScrolledWindow* sw = GTK_SCROLLED_WINDOW(pw.scroller);
    if (gtk_scrolled_window_get_max_content_width(sw) != maxWidth)
        gtk_scrolled_window_set_max_content_width(sw, maxWidth);
    if (gtk_scrolled_window_get_max_content_height(sw) != maxHeight)
        gtk_scrolled_window_set_max_content_height(sw, maxHeight);

    // Every window sits on the one that opened it, and only the front
    // window of the modal stack is modal: the Print window, running
    // modally under its own dialogs, was made modal for (and transient
    // for) the dialog in front of it.
    PresentedWindow* opener = pw.opener ? presented(pw.opener) : nullptr;
    GtkWindow* parent = opener ? GTK_WINDOW(opener->window) : nullptr;
    if (gtk_window_get_transient_for(gw) != parent) {
        gtk_window_set_transient_for(gw, parent);
        gtk_window_set_position(gw, parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    }
    const bool dialogKind = w.kind() == WindowKind::Modal || w.kind() == WindowKind::Sheet;
    bool modal = (w.isRunningModal() || dialogKind) && IsFrontModal(w);
    if (bool(gtk_window_get_modal(gw)) != modal)
        gtk_window_set_modal(gw, modal);

    pw.labels.clear();
    w.root()->forEach([&pw](View& v) {
        // A text, or a radio button ("Pages From" before its field), that
        // labels another view names it.
        if (!v.labelFor().empty() && !v.title().empty())
            pw.labels.emplace(v.labelFor(), v.title());
    });
    ++pw.generation;
    syncView(pw, *w.root(), pw.top);
    std::vector<const View*> unseen;
    for (const auto& [v, rec] : pw.records)
        if (rec->seen != pw.generation)
            unseen.push_back(v);
    for (const View* v : unseen)
        pw.records.erase(v);
    RelateLabels(pw);

    if (View* d = w.defaultButton()) {
        ViewRecord* rec = pw.record(d);
        if (rec && rec->primary && gtk_window_get_default_widget(gw) != rec->primary) {
            gtk_widget_set_can_default(rec->primary, TRUE);
            gtk_window_set_default(gw, rec->primary);
        }
    }

    if (!gtk_widget_get_visible(pw.window)) {
        gtk_widget_show(pw.window);
        pw.focusSynced = false;
    }
    View* focus = w.focus();
    if (!pw.focusSynced || focus != pw.lastFocus) {
        pw.lastFocus = focus;
        pw.focusSynced = true;
        if (ViewRecord* rec = pw.record(focus); rec && rec->focusWidget && !gtk_widget_is_focus(rec->focusWidget)) {
            if (GTK_IS_ENTRY(rec->focusWidget))
                gtk_entry_grab_focus_without_selecting(GTK_ENTRY(rec->focusWidget));
            else
                gtk_widget_grab_focus(rec->focusWidget);
            UpdateControl(*rec); // the model's selection, not GTK's select-on-focus
        }
    }
}

// Updates the record of v, or makes one, and then does the same for its children.
void Presenter::syncView(PresentedWindow& pw, View& v, GtkWidget* parentFixed)
{
    ViewRecord* rec = nullptr;
    if (auto it = pw.records.find(&v); it != pw.records.end()) {
        ViewRecord* r = it->second.get();
        // A record is reused only for the same view, kind and parent. A null view means the old
        // one was disposed and a new one took its address; a different parent means the view was
        // moved in the tree. Both need new widgets.
        if (r->view == &v && r->kind == v.kind() && r->parentFixed == parentFixed)
            rec = r;
        else
            pw.records.erase(it);
    }
    if (!rec) {
        auto made = std::make_unique<ViewRecord>(this, &pw, &v, parentFixed);
        rec = made.get();
        pw.records[&v] = std::move(made);
    }
    rec->seen = pw.generation;
    UpdateControl(*rec);
    // Children go into this view's holder, so their positions are relative to it and they move
    // along with it.
    for (const auto& child : v.children())
        syncView(pw, *child, rec->holder);
}

// Reached from both drawing and mapping. A screenshot is scheduled only if this is the frontmost
// visible window, and not again once one is pending or done. The low idle priority lets waiting
// work finish first.
void Presenter::noteDrawn(PresentedWindow& pw)
{
    pw.drawn = true;
    if (screenshotPath_.empty() || screenshotDone_ || screenshotIdle_)
        return;
    for (Window* w : Application::shared().windows()) {
        if (!w->isVisible())
            continue;
        if (presented(w) == &pw)
            screenshotIdle_ = g_idle_add_full(G_PRIORITY_LOW, onScreenshot, this, nullptr);
        break;
    }
}

// Looks for the front window again, since it may have changed after the idle was scheduled. If
// that one is not drawn yet, nothing is saved and a later noteDrawn can schedule another try.
gboolean Presenter::onScreenshot(gpointer data)
{
    auto* p = static_cast<Presenter*>(data);
    p->screenshotIdle_ = 0;
    for (Window* w : Application::shared().windows()) {
        if (!w->isVisible())
            continue;
        PresentedWindow* pw = p->presented(w);
        if (!pw || !pw->drawn)
            break; // its mapping or drawing tries again
        // Set before saving, so a failure is reported once and not tried again at each redraw.
        p->screenshotDone_ = true;
        int32_t st = SaveWindowWithTitleBarPNG(pw->window, p->screenshotPath_);
        if (st != kNoErr)
            fprintf(stderr, "ondak gtk: cannot save the screenshot %s (%d)\n", p->screenshotPath_.c_str(), st);
        break;
    }
    return G_SOURCE_REMOVE;
}

// ---- what is on screen --------------------------------------------------------

namespace {

// An entry that hides its characters tells only whether it holds text.
std::string EntryText(GtkWidget* entry)
{
    if (!gtk_entry_get_visibility(GTK_ENTRY(entry)))
        return gtk_entry_get_text_length(GTK_ENTRY(entry)) ? "(hidden)" : "(empty)";
    return Quote(gtk_entry_get_text(GTK_ENTRY(entry)));
}

// Fields and lists that show fax numbers, dialing prefixes or card numbers
// carry the control property 'OPDE' 'Opvt' (true): the dump says only
// whether they hold text, as for a password field.
bool IsPrivateView(const ViewRecord& rec)
{
    // Stays false when the view is gone or does not carry the property.
    View* v = rec.liveView();
    bool isPrivate = false;
    return v && v->getPropertyValue<bool>(FourCC("OPDE"), FourCC("Opvt"), &isPrivate) == kNoErr && isPrivate;
}

void DescribeRecord(std::ostringstream& out, const ViewRecord& rec, int depth)
{
    const bool isPrivate = IsPrivateView(rec);
    std::string indent(size_t(depth) * 2, ' ');
    GtkWidget* w = rec.primary ? rec.primary : rec.holder;
    const char* name = atk_object_get_name(gtk_widget_get_accessible(w));
    int x = 0, y = 0;
    if (GTK_IS_FIXED(rec.parentFixed)) {
        GValue gx = G_VALUE_INIT, gy = G_VALUE_INIT;
        g_value_init(&gx, G_TYPE_INT);
        g_value_init(&gy, G_TYPE_INT);
        gtk_container_child_get_property(GTK_CONTAINER(rec.parentFixed), rec.holder, "x", &gx);
        gtk_container_child_get_property(GTK_CONTAINER(rec.parentFixed), rec.holder, "y", &gy);
        x = g_value_get_int(&gx);
        y = g_value_get_int(&gy);
    }
    int rw = 0, rh = 0;
    gtk_widget_get_size_request(rec.holder, &rw, &rh);
    out << indent << ViewKindLabel(rec.kind) << " " << Quote(name ? name : "") << " " << G_OBJECT_TYPE_NAME(w)
        << " visible=" << (gtk_widget_is_visible(rec.holder) ? 1 : 0)
        << " enabled=" << (gtk_widget_is_sensitive(w) ? 1 : 0) << " frame=" << x << "," << y << "," << rw << "," << rh;
    switch (rec.kind) {
    case ViewKind::PushButton:
        out << ButtonLabel(w);
        if (gtk_style_context_has_class(gtk_widget_get_style_context(w), GTK_STYLE_CLASS_SUGGESTED_ACTION))
            out << " default=1";
        break;
    case ViewKind::CheckBox:
    case ViewKind::RadioButton:
        out << ButtonLabel(w) << " on=" << (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) ? 1 : 0);
        if (gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(w)))
            out << " mixed=1";
        break;
    case ViewKind::PopupButton:
    case ViewKind::MenuButton:
        out << " shows=" << Quote(rec.label ? gtk_label_get_text(GTK_LABEL(rec.label)) : "");
        break;
    case ViewKind::TextField:
    case ViewKind::ComboBox:
    case ViewKind::TimeField:
        if (isPrivate)
            out << " text=" << (gtk_entry_get_text_length(GTK_ENTRY(rec.entry)) ? "(hidden)" : "(empty)");
        else
            out << " text=" << EntryText(rec.entry);
        break;
    case ViewKind::StaticText:
        out << " text=" << Quote(gtk_label_get_text(GTK_LABEL(w)));
        break;
    case ViewKind::GroupBox:
        out << " title=" << Quote(gtk_frame_get_label(GTK_FRAME(w)) ? gtk_frame_get_label(GTK_FRAME(w)) : "");
        break;
    case ViewKind::Slider: {
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(w));
        out << " value=" << gtk_adjustment_get_value(a) << " range=" << gtk_adjustment_get_lower(a) << ".."
            << gtk_adjustment_get_upper(a);
        break;
    }
    case ViewKind::TabControl: {
        GtkNotebook* nb = GTK_NOTEBOOK(w);
        out << " tab=" << gtk_notebook_get_current_page(nb) + 1 << " tabs=[";
        for (int i = 0; i < gtk_notebook_get_n_pages(nb); ++i) {
            const char* t = gtk_notebook_get_tab_label_text(nb, gtk_notebook_get_nth_page(nb, i));
            out << (i ? ", " : "") << Quote(t ? t : "");
        }
        out << "]";
        break;
    }
    case ViewKind::TextView: {
        GtkTextIter a, b;
        gtk_text_buffer_get_bounds(rec.buffer, &a, &b);
        char* t = gtk_text_buffer_get_text(rec.buffer, &a, &b, TRUE);
        std::string s = t ? t : "";
        g_free(t);
        if (s.size() > 400)
            s = s.substr(0, 400) + "...";
        out << " text=" << Quote(s);
        break;
    }
    case ViewKind::ListView: {
        GtkTreeModel* m = GTK_TREE_MODEL(rec.store);
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(w));
        int n = rec.store ? gtk_tree_model_iter_n_children(m, nullptr) : 0;
        out << " rows=" << n << " selected=[";
        bool first = true;
        for (int r = 0; r < n; ++r) {
            GtkTreePath* path = gtk_tree_path_new_from_indices(r, -1);
            if (gtk_tree_selection_path_is_selected(sel, path)) {
                out << (first ? "" : ",") << r;
                first = false;
            }
            gtk_tree_path_free(path);
        }
        out << "]";
        int columns = rec.store ? gtk_tree_model_get_n_columns(m) - 1 : 0;
        for (int r = 0; r < n; ++r) {
            GtkTreeIter it;
            if (!gtk_tree_model_iter_nth_child(m, &it, nullptr, r))
                break;
            out << "\n" << indent << "  row " << r << ":";
            for (int c = 0; c < columns; ++c) {
                gchar* cell = nullptr;
                gtk_tree_model_get(m, &it, c + 1, &cell, -1);
                out << (c ? " | " : " ")
                    << (isPrivate && cell && *cell ? std::string("(hidden)") : Quote(cell ? cell : ""));
                g_free(cell);
            }
        }
        break;
    }
    default:
        break;
    }
    out << "\n";
}

// A view without a record, such as one added since the last sync, is left out together with its
// children.
void DescribeTree(std::ostringstream& out, const PresentedWindow& pw, View& v, int depth)
{
    const ViewRecord* rec = pw.record(&v);
    if (!rec)
        return;
    DescribeRecord(out, *rec, depth);
    for (const auto& c : v.children())
        DescribeTree(out, pw, *c, depth + 1);
}

} // namespace

std::string Presenter::describe() const
{
    std::ostringstream out;
    for (Window* w : Application::shared().windows()) {
        PresentedWindow* pw = presented(w);
        if (!pw)
            continue;
        const char* title = gtk_window_get_title(GTK_WINDOW(pw->window));
        out << "window " << Quote(w->name()) << " title=" << Quote(title ? title : "")
            << " kind=" << WindowKindName(w->kind()) << " visible=" << (gtk_widget_get_visible(pw->window) ? 1 : 0)
            << " modal=" << (gtk_window_get_modal(GTK_WINDOW(pw->window)) ? 1 : 0) << "\n";
        DescribeTree(out, *pw, *w->root(), 1);
    }
    if (nativeDialog_) {
        const char* name = atk_object_get_name(gtk_widget_get_accessible(nativeDialog_));
        const char* title = gtk_window_get_title(GTK_WINDOW(nativeDialog_));
        out << "dialog " << G_OBJECT_TYPE_NAME(nativeDialog_) << " " << Quote(name ? name : "")
            << " title=" << Quote(title ? title : "");
        if (GTK_IS_MESSAGE_DIALOG(nativeDialog_)) {
            out << " buttons=[";
            for (int i = 0; GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(nativeDialog_), i); ++i) {
                const char* label = gtk_button_get_label(GTK_BUTTON(b));
                out << (i ? ", " : "") << Quote(bundle::ParseMnemonic(label ? label : "").text);
            }
            out << "]";
        }
        out << "\n";
    }
    return out.str();
}

// Called after each sync and before a native dialog runs. The file is touched only when the text
// differs from the last one.
void Presenter::writeDump()
{
    if (dumpPath_.empty())
        return;
    std::string text = describe();
    if (text == lastDump_)
        return;
    lastDump_ = text;
    std::string tmp = dumpPath_ + ".tmp";
    {
        // The inner block closes the file, and so flushes it, before the rename puts it in place.
        // Whoever reads the dump sees either the old text or the new one, complete.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) {
            fprintf(stderr, "ondak gtk: cannot write %s\n", tmp.c_str());
            return;
        }
    }
    if (std::rename(tmp.c_str(), dumpPath_.c_str()) != 0)
        fprintf(stderr, "ondak gtk: cannot write %s (errno %d)\n", dumpPath_.c_str(), errno);
}

namespace {

// List headers live in windows of their own, which gtk_widget_draw leaves
// out: draw their buttons again where they sit, clipped to the list.
void DrawListHeaders(GtkWidget* top, GtkWidget* w, cairo_t* cr)
{
    if (!gtk_widget_is_drawable(w))
        return;
    if (GTK_IS_TREE_VIEW(w) && gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(w))) {
        // The clip is the parent's area, normally the scrolled window around the list, so columns
        // scrolled out of view are not painted over their neighbours.
        GtkWidget* frame = gtk_widget_get_parent(w) ? gtk_widget_get_parent(w) : w;
        int fx = 0, fy = 0;
        gtk_widget_translate_coordinates(frame, top, 0, 0, &fx, &fy);
        for (int i = 0; GtkTreeViewColumn* c = gtk_tree_view_get_column(GTK_TREE_VIEW(w), i); ++i) {
            GtkWidget* b = gtk_tree_view_column_get_button(c);
            int x = 0, y = 0;
            // A hidden column, or a button not on screen yet, has no place in the picture.
            if (!gtk_tree_view_column_get_visible(c) || !b || !gtk_widget_is_drawable(b) ||
                !gtk_widget_translate_coordinates(b, top, 0, 0, &x, &y))
                continue;
            // Saved and restored for each button, so that clip and offset do not add up from one
            // column to the next.
            cairo_save(cr);
            cairo_rectangle(cr, fx, fy, gtk_widget_get_allocated_width(frame), gtk_widget_get_allocated_height(frame));
            cairo_clip(cr);
            cairo_translate(cr, x, y);
            gtk_widget_draw(b, cr);
            cairo_restore(cr);
        }
        return;
    }
    if (!GTK_IS_CONTAINER(w))
        return;
    // The list itself belongs to us and is freed below; the widgets in it do not.
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next)
        DrawListHeaders(top, GTK_WIDGET(l->data), cr);
    g_list_free(children);
}

// The widget drawn into an image surface (owned by the caller), or null
// when it is not laid out yet. Drawn, not read back from the screen, so
// other windows on top of it do not matter.
cairo_surface_t* CaptureWidget(GtkWidget* widget)
{
    if (!widget || !gtk_widget_get_realized(widget))
        return nullptr;
    int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    if (w <= 1 || h <= 1)
        return nullptr;
    // In the display's pixels: at GDK_SCALE=2 the picture is what the
    // screen shows, not a half-size one.
    const int scale = std::max(1, gtk_widget_get_scale_factor(widget));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_surface_set_device_scale(s, scale, scale);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(widget, cr);
    DrawListHeaders(widget, widget, cr);
    cairo_destroy(cr);
    return s;
}

// Written whole, then renamed: whoever waits for the file never reads half.
int32_t WritePNG(cairo_surface_t* s, const std::string& path)
{
    // Takes over the surface and destroys it whether or not the write succeeds, so callers must
    // not use it afterwards.
    std::string tmp = path + ".tmp";
    cairo_status_t st = cairo_surface_write_to_png(s, tmp.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS || std::rename(tmp.c_str(), path.c_str()) != 0) {
        // A failed write or rename leaves no temporary file behind.
        std::remove(tmp.c_str());
        return -EIO;
    }
    return kNoErr;
}

} // namespace

// A widget that is null, not realized or not laid out gives kParamErr, and no file is written.
int32_t SaveWidgetPNG(GtkWidget* widget, const std::string& path)
{
    cairo_surface_t* s = CaptureWidget(widget);
    return s ? WritePNG(s, path) : kParamErr;
}

int32_t SaveWindowWithTitleBarPNG(GtkWidget* window, const std::string& path)
{
    cairo_surface_t* content = CaptureWidget(window);
    if (!content)
        return kParamErr;
    const int scale = std::max(1, gtk_widget_get_scale_factor(window));
    int w = cairo_image_surface_get_width(content) / scale, h = cairo_image_surface_get_height(content) / scale;
    // A bare X server has no window manager: GTK's own title bar, drawn
    // off screen, stands in for the frame a desktop would put around it.
    GtkWidget* offscreen = gtk_offscreen_window_new();
    GtkWidget* bar = gtk_header_bar_new();
    const char* title = gtk_window_get_title(GTK_WINDOW(window));
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), title ? title : "");
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), ":close");
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), "titlebar");
    gtk_container_add(GTK_CONTAINER(offscreen), bar);
    gtk_widget_show_all(offscreen);
    // Laid out here and now: running the main loop would run the rest of
    // the application in the middle of taking the picture.
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height_for_width(bar, w, &minimum, &natural);
    GtkAllocation a{0, 0, w, std::max(minimum, 1)};
    gtk_widget_size_allocate(bar, &a);
    int barHeight = a.height;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, (h + barHeight) * scale);
    cairo_surface_set_device_scale(out, scale, scale);
    cairo_t* cr = cairo_create(out);
    gtk_widget_draw(bar, cr);
    cairo_set_source_surface(cr, content, 0, barHeight);
    cairo_paint(cr);
    cairo_destroy(cr);
    gtk_widget_destroy(offscreen);
    cairo_surface_destroy(content);
    return WritePNG(out, path);
}

// ---- the public face ----------------------------------------------------------

std::unique_ptr<EventSource> CreateGtkPresenter(int* argc, char*** argv, std::string* error)
{
    // Unlike gtk_init, this returns false when there is no display and does not end the program.
    // The caller may pass null for error.
    if (!gtk_init_check(argc, argv)) {
        if (error) {
            const char* display = getenv("DISPLAY");
            *error = std::string("cannot open the display") + (display && *display ? std::string(" ") + display : "");
        }
        return nullptr;
    }
    return std::make_unique<Presenter>();
}

// Another kind of event source gives null. The functions below then do nothing or return null, an
// empty string or kParamErr.
static Presenter* AsPresenter(EventSource& s)
{
    return dynamic_cast<Presenter*>(&s);
}

// Runs at once, without waiting for the idle source and even if nothing is marked dirty.
void GtkPresenterSync(EventSource& presenter)
{
    if (Presenter* p = AsPresenter(presenter))
        p->syncAll();
}

// The window stays owned by the presenter, and the pointer is good only until the model window is
// hidden or destroyed. Null when the window is not mirrored, as with native kinds.
GtkWidget* GtkPresenterWindowWidget(EventSource& presenter, const Window& window)
{
    Presenter* p = AsPresenter(presenter);
    PresentedWindow* pw = p ? p->presented(&window) : nullptr;
    return pw ? pw->window : nullptr;
}

GtkWidget* GtkPresenterWidgetForView(EventSource& presenter, const View& view)
{
    Presenter* p = AsPresenter(presenter);
    ViewRecord* rec = p ? p->findRecord(&view) : nullptr;
    // The record may still be filed under this address for a view already disposed. Its view
    // pointer is null then, and its widgets are not those of the view asked about.
    if (!rec || rec->view != &view)
        return nullptr;
    return rec->primary ? rec->primary : rec->holder;
}

GtkWidget* GtkPresenterOpenMenu(EventSource& presenter)
{
    Presenter* p = AsPresenter(presenter);
    return p ? p->openMenu() : nullptr;
}

// Set only while a native dialog's own loop runs, so a caller can see it only from code run inside
// that loop.
GtkWidget* GtkPresenterNativeDialog(EventSource& presenter)
{
    Presenter* p = AsPresenter(presenter);
    return p ? p->nativeDialog() : nullptr;
}

// Describes the widgets as they are now, without a sync first. Call GtkPresenterSync before it to
// include pending model changes.
std::string GtkPresenterDescribe(EventSource& presenter)
{
    Presenter* p = AsPresenter(presenter);
    return p ? p->describe() : std::string();
}

// Saves the content alone, without the drawn title bar that the automatic screenshot adds.
int32_t GtkPresenterSaveWindowPNG(EventSource& presenter, const Window& window, const std::string& path)
{
    Presenter* p = AsPresenter(presenter);
    PresentedWindow* pw = p ? p->presented(&window) : nullptr;
    return pw ? SaveWidgetPNG(pw->window, path) : kParamErr;
}

} // namespace host::gtk

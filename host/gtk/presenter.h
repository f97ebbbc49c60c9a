#pragma once

// Inside the GTK presenter: one PresentedWindow per shown toolkit window, one
// ViewRecord per view in it. The toolkit's model is the truth; widgets are
// brought up to date from it after every event, and what a person does to a
// widget goes to the model as a user action first (GTK's own edit is
// stopped), so refused or filtered input never reaches the screen.

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/toolkit/toolkit.h"

namespace host::gtk {

class Presenter;
struct PresentedWindow;

/// The widgets of one view. Holds a reference on every object it connects a
/// handler to, and disconnects them all before it lets go, so no GTK signal
/// ever reaches a freed record.
struct ViewRecord {
    ViewRecord(Presenter* p, PresentedWindow* w, toolkit::View* v, GtkWidget* parent);
    ~ViewRecord();
    ViewRecord(const ViewRecord&) = delete;
    ViewRecord& operator=(const ViewRecord&) = delete;

    /// Connects `callback` to `signal` of `object` with this record as data.
    void connect(gpointer object, const char* signal, GCallback callback, bool after = false);
    /// Keeps `object` alive as long as the record (takes a new reference).
    void keep(gpointer object);
    /// Live view or null (disposed, or freed and not yet swept).
    toolkit::View* liveView() const { return view && toolkit::IsLiveView(view) ? view : nullptr; }

    Presenter* presenter;
    PresentedWindow* window;
    toolkit::View* view; ///< null once the view is disposed
    toolkit::ViewKind kind;
    GtkWidget* parentFixed;           ///< the GtkFixed the holder sits in (borrowed)
    GtkWidget* holder = nullptr;      ///< GtkFixed: the control, then the subviews' holders
    GtkWidget* control = nullptr;     ///< the outer widget of the control (sized to the frame)
    GtkWidget* primary = nullptr;     ///< the widget a person works with (named for accessibility)
    GtkWidget* focusWidget = nullptr; ///< the widget that takes the keyboard focus, if any

    // Kind-specific parts (borrowed; alive while `holder` is).
    GtkWidget* label = nullptr;      ///< popup/menu button label
    GtkWidget* picture = nullptr;    ///< picture buttons: the drawing inside the button
    GtkWidget* entry = nullptr;      ///< text, combo and time fields
    GtkWidget* radioDummy = nullptr; ///< hidden partner that lets a radio button show "off"
    GtkWidget* upButton = nullptr;
    GtkWidget* downButton = nullptr;
    GtkTextBuffer* buffer = nullptr;
    GtkTextTag* sizeTag = nullptr;
    GtkListStore* store = nullptr;
    GtkWidget* menu = nullptr; ///< the menu last popped up (own reference)

    uint64_t seen = 0;
    toolkit::Rect frame{-1, -1, -1, -1};
    std::string columnsSignature;
    std::vector<toolkit::ListItemID> rowItems;
    std::vector<std::vector<std::string>> rowCells;
    std::string tabsSignature;
    std::vector<std::string> comboItems; ///< combo boxes: the items the list shows
    std::string timeShown;               ///< the model's time text last put in the entry
    float fontSize = 0;
    int32_t ticks = -1;
    bool timeDirty = true;               ///< time fields: show the model's time again
    bool editPending = false;            ///< text views: an edit went to the model, the buffer follows
    bool pressed = false;                ///< custom views: button 1 went down inside
    bool focusOnMnemonic = false;        ///< a label's mnemonic focuses this control
    std::shared_ptr<toolkit::Drag> drag; ///< custom views: the drag they started, while it runs
    guint repeatSource = 0;              ///< little arrows: held down, clicking again and again
    int16_t repeatPart = 0;
    bool repeated = false; ///< the held arrow already clicked: its release is no click

private:
    std::vector<std::pair<GObject*, gulong>> connections_;
    std::vector<GObject*> refs_;
};

/// One toolkit window shown as a GtkWindow.
struct PresentedWindow {
    PresentedWindow(Presenter* p, toolkit::Window* w);
    ~PresentedWindow();
    PresentedWindow(const PresentedWindow&) = delete;
    PresentedWindow& operator=(const PresentedWindow&) = delete;

    ViewRecord* record(const toolkit::View* v) const;
    /// The record whose focus widget (or primary widget) is `w`.
    ViewRecord* recordForWidget(GtkWidget* w) const;

    Presenter* presenter;
    toolkit::Window* model;
    GtkWidget* window = nullptr;   ///< GtkWindow (own reference)
    GtkWidget* scroller = nullptr; ///< scrolls the content when the screen is smaller
    GtkWidget* top = nullptr;      ///< GtkFixed holding the root view
    std::unordered_map<const toolkit::View*, std::unique_ptr<ViewRecord>> records;
    /// Layout name of a labelled view -> the text of the static text labelling it.
    std::unordered_map<std::string, std::string> labels;
    /// The window that was in front when this one first came up: its GTK
    /// window is this one's transient parent and gets the focus back when
    /// this one goes. Compared by address only (never dereferenced).
    const toolkit::Window* opener = nullptr;
    const toolkit::View* lastFocus = nullptr;
    bool focusSynced = false;
    bool drawn = false; ///< mapped or drawn once: ready for a screenshot
    uint64_t generation = 0;
    std::vector<gulong> handlers;
};

class Presenter final : public toolkit::EventSource {
public:
    Presenter();
    ~Presenter() override;

    int32_t runNextEvent(toolkit::Window& modalWindow) override;
    void windowShown(toolkit::Window& window) override;
    void windowHidden(toolkit::Window& window) override;
    void windowChanged(toolkit::Window& window, toolkit::View* view) override;
    void beeped() override;
    bool postFromAnyThread(std::function<void()> task) override;

    /// Presents visible windows, drops hidden ones, updates every widget.
    void syncAll();
    /// After a user action: bring the screen up to date and write the dump.
    void afterUserAction();
    /// True while the presenter itself changes widgets: handlers then let
    /// GTK do its work and send nothing to the model.
    bool updating() const { return updating_ > 0; }

    PresentedWindow* presented(const toolkit::Window* w) const;
    ViewRecord* findRecord(const toolkit::View* v) const;
    GtkWidget* openMenu() const { return openMenu_; }
    void setOpenMenu(GtkWidget* menu) { openMenu_ = menu; }
    GtkWidget* nativeDialog() const { return nativeDialog_; }
    /// The GTK window a dialog for `model` should sit on: the window that
    /// opened it, else the front presented one.
    GtkWindow* parentFor(const toolkit::Window* model) const;
    std::string describe() const;
    void noteDrawn(PresentedWindow& pw);
    void setDrawing(bool drawing) { drawing_ += drawing ? 1 : -1; }
    /// Brings everything up to date from an idle callback (soon, not now).
    void scheduleSync();
    /// Writes ONDAK_GTK_DUMP when what is on screen changed.
    void writeDump();

    /// The input method types into `view` (a text field) of the GTK window
    /// `client`; blur lets go of it (before that window goes away).
    void inputMethodFocus(toolkit::View* view, GdkWindow* client);
    void inputMethodBlur();
    /// True when the input method took the key (its text comes as a commit).
    bool inputMethodFilter(GdkEventKey* event);

    struct Updating {
        explicit Updating(Presenter* p) : p_(p) { ++p_->updating_; }
        ~Updating() { --p_->updating_; }
        Presenter* p_;
    };

private:
    friend struct PresentedWindow;
    void syncWindow(PresentedWindow& pw);
    void syncView(PresentedWindow& pw, toolkit::View& v, GtkWidget* parentFixed);
    void dropPresented(const toolkit::Window* w);
    static gboolean onIdleSync(gpointer data);
    static gboolean onScreenshot(gpointer data);
    static void onInputMethodCommit(GtkIMContext* context, gchar* text, gpointer data);
    int32_t runNativeDialog(toolkit::Window& modal);

    std::vector<std::unique_ptr<PresentedWindow>> windows_;
    uint64_t observer_ = 0;
    int updating_ = 0;
    int drawing_ = 0;
    bool dirty_ = true; ///< the model changed since the last walk (or nothing was walked yet)
    guint idle_ = 0;
    guint screenshotIdle_ = 0;
    GtkCssProvider* css_ = nullptr;
    GtkIMContext* im_ = nullptr;
    toolkit::View* imTarget_ = nullptr; ///< checked with IsLiveView before use
    GdkWindow* imClient_ = nullptr;
    GtkWidget* openMenu_ = nullptr;
    GtkWidget* nativeDialog_ = nullptr;
    std::string dumpPath_;
    std::string lastDump_;
    std::string screenshotPath_;
    bool screenshotDone_ = false;
};

// ---- view widgets (view_widgets.cpp) ----------------------------------------

/// Makes the widgets for the record's view (kind-specific) inside `holder`.
void CreateControl(ViewRecord& rec);
/// Brings the record's widgets up to date with its view.
void UpdateControl(ViewRecord& rec);
/// The name the accessibility tree gives the view's widget: its title for
/// titled kinds, else the static text that labels it, its layout name, or
/// its label key.
std::string AccessibleName(const PresentedWindow& pw, toolkit::View& view);
/// A picture a person clicks (it has a help tag saying what it does, as
/// the panel arrows): shown as a flat button; other pictures are decoration.
bool IsPictureButton(toolkit::View& view);
/// The accessible role the view needs where GTK's widget gives another
/// (popups are combo boxes, decoration is redundant); ATK_ROLE_INVALID
/// keeps GTK's.
AtkRole AccessibleRole(toolkit::View& view);
/// Ties labels to what they label and hints ("(4-10 digits)") to the field
/// they sit beside, for the accessibility tree.
void RelateLabels(PresentedWindow& pw);
/// Sets a time field from what was typed into its entry (a beep and the
/// model's time again when it is no time).
void CommitTimeField(ViewRecord& rec);

// ---- menus (menus.cpp) ------------------------------------------------------

/// Pops up the menu of a popup or menu button, or the list of a combo box,
/// under `anchor`. `trigger` is the event that asked for it (may be null).
void PopUpMenu(ViewRecord& rec, GtkWidget* anchor, const GdkEvent* trigger);

// ---- text (text_input.cpp) --------------------------------------------------

/// Code points (GTK's offsets) to UTF-16 code units (the toolkit's), clamped.
size_t CharsToUnits(const std::u16string& text, long chars);
long UnitsToChars(const std::u16string& text, size_t units);
/// Pasted or dropped text as keys: line breaks become Return in multi-line
/// views and spaces elsewhere; other control characters are dropped.
std::u16string PastedTextAsKeys(const char* utf8, long length, bool multiLine);

/// A key press as the toolkit names it.
struct MappedKey {
    enum Kind { None, Printable, Edit, Navigate, Window } kind = None;
    char32_t character = 0;
    uint32_t modifiers = 0;
    bool shortcut = false; ///< Control, Alt or Super held: GTK's shortcuts
};
MappedKey MapKey(const GdkEventKey* event);

/// Sends `text` typed at the caret position `caretUnits` of the field `view`
/// (focusing it first). The field's key filter sees every character.
void TypeIntoField(toolkit::View* view, size_t caretUnits, const std::u16string& text);
/// Deletes [start, end) of the field as the Delete key does with that
/// selection.
void DeleteFromField(toolkit::View* view, size_t startUnits, size_t endUnits);
/// Presses one key in the window (the key's character code, or a typed
/// character beyond the BMP as its surrogate pair).
void PressKey(toolkit::Window* window, const MappedKey& key);
/// Focuses `view` in its window unless it already has the focus.
void EnsureFocus(toolkit::View* view);

// ---- GTK's own dialogs (native_dialogs.cpp) ---------------------------------

/// Answers the alert, file chooser, colour picker or font panel `modal`
/// with GTK's dialog, then presses the toolkit window's buttons as the
/// person did. `running` receives the dialog while it runs.
int32_t RunNativeDialog(Presenter& presenter, toolkit::Window& modal, GtkWidget** running);
bool IsNativeKind(toolkit::WindowKind kind);

/// Draws `widget` into a PNG file; 0, kParamErr before it is laid out, -EIO.
int32_t SaveWidgetPNG(GtkWidget* widget, const std::string& path);
/// The same for a window, with GTK's title bar (showing its title) above
/// it, as a desktop would frame it.
int32_t SaveWindowWithTitleBarPNG(GtkWidget* window, const std::string& path);

} // namespace host::gtk

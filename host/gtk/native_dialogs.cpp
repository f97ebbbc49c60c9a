// The toolkit's standard dialogs answered with GTK's own: the toolkit runs
// its stand-in window modally; we show the GTK dialog instead and then fill
// in and press the stand-in's controls as the person chose, so the code
// that asked gets its answer through the toolkit as from a script.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/gtk/presenter.h"
#include "platform/bundle/mnemonic.h"

namespace host::gtk {

using namespace toolkit;

namespace {

// Creator and tag of the property in which the "path" field carries its FileChooserOptions;
// RunFileDialog reads it.
constexpr FourCharCode kOptionsCreator = FourCC("tlkt");
constexpr FourCharCode kOptionsTag = FourCC("opts");

// A missing view and an empty title both give an empty text, so callers need a single test for
// their fallbacks.
std::string TitleOf(Window& w, const char* name)
{
    View* v = w.findViewByName(name);
    return v ? v->title() : std::string();
}

// Alert buttons carry 'bt' and their two-digit number; anything else is
// taken in the order of the tree.
std::vector<View*> AlertButtons(Window& w)
{
    std::vector<std::pair<int, View*>> numbered;
    std::vector<View*> all;
    w.root()->forEach([&](View& v) {
        if (v.kind() != ViewKind::PushButton || !v.isVisibleInWindow())
            return;
        all.push_back(&v);
        FourCharCode c = v.command();
        // For 'bt02' the upper half is 'bt' and the two low bytes are '0' and '2', giving tens 0,
        // ones 2 and number 2. A byte that is no digit falls outside 0 to 9 and fails the test
        // below.
        int tens = int((c >> 8) & 0xFF) - '0', ones = int(c & 0xFF) - '0';
        if ((c >> 16) == ((FourCharCode('b') << 8) | 't') && tens >= 0 && tens <= 9 && ones >= 0 && ones <= 9)
            numbered.emplace_back(tens * 10 + ones, &v);
    });
    // One numbered button is enough to switch to numbers: buttons without one are then left out of
    // the dialog.
    if (numbered.empty())
        return all;
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<View*> out;
    for (auto& [n, v] : numbered)
        out.push_back(v);
    return out;
}

// The view belongs to the toolkit and may go while the dialog is still up, so it is checked at
// every draw. FALSE lets GTK's other draw handlers run.
gboolean OnIconDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* icon = static_cast<View*>(data);
    if (IsLiveView(icon))
        DrawView(*icon, cr);
    return FALSE;
}

// Runs a nested main loop until the dialog is answered. `running` is set before the dump, so the
// description includes the dialog, and cleared before the widget is destroyed, so nobody is handed
// a dead one.
int RunDialog(Presenter& p, GtkWidget* dialog, GtkWidget** running)
{
    *running = dialog;
    p.writeDump();
    int r = gtk_dialog_run(GTK_DIALOG(dialog));
    *running = nullptr;
    gtk_widget_destroy(dialog);
    return r;
}

// Code run by the dialog's nested main loop can dispose of the button, so it is checked again at
// the moment of pressing. A null button does nothing.
void Press(View* button)
{
    if (button && IsLiveView(button))
        UserClick(button);
}

// No cancel button: the dialog asks again.
void Cancel(Window& w)
{
    if (View* c = w.cancelButton())
        Press(c);
}

// Does nothing when the name is unknown or belongs to a view that is no text field.
void SetField(Window& w, const char* name, const std::string& text)
{
    if (auto* f = AsKind<TextField>(w.findViewByName(name)))
        f->setText(text);
}

// The GTK buttons' response ids are indexes into `buttons`, which ties the answer back to the
// toolkit's button. The list must not change between adding the buttons and reading the response.
int32_t RunAlertDialog(Presenter& p, Window& w, GtkWidget** running)
{
    std::vector<View*> buttons = AlertButtons(w);
    std::string title = TitleOf(w, "title"), message = TitleOf(w, "message");
    if (title.empty()) {
        // Not one of ours: the window's first texts say it.
        std::vector<View*> texts;
        w.root()->forEach([&texts](View& v) {
            if (v.kind() == ViewKind::StaticText && v.isVisibleInWindow())
                texts.push_back(&v);
        });
        if (!texts.empty())
            title = texts[0]->title();
        // A second visible text replaces even a message found by name, as long as the title was
        // missing.
        if (texts.size() > 1)
            message = texts[1]->title();
        if (title.empty())
            title = w.title();
    }
    // The title goes through "%s" because GTK takes a format here; a percent sign in the text
    // would otherwise be read as a directive.
    GtkWidget* d =
        gtk_message_dialog_new(p.parentFor(&w), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", title.c_str());
    if (!message.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", message.c_str());
    // The message is the alert's title; a window title of its own goes above.
    gtk_window_set_title(GTK_WINDOW(d), w.title() != title ? w.title().c_str() : "");
    atk_object_set_name(gtk_widget_get_accessible(d), title.c_str());
    View* icon = w.findViewByName("icon");
    if (!icon)
        w.root()->forEach([&icon](View& v) {
            // forEach goes on after a match, so the test on `icon` keeps the first one.
            if (!icon && (v.kind() == ViewKind::Custom || v.kind() == ViewKind::ImageView) && v.isVisibleInWindow())
                icon = &v;
        });
    // Checked again because a view found by the name "icon" may be of another kind.
    if (icon && (icon->kind() == ViewKind::Custom || icon->kind() == ViewKind::ImageView)) {
        // The alert's own icon, drawn by its handler.
        GtkWidget* area = gtk_drawing_area_new();
        // A drawing area asks for no room by itself; the icon's frame gives it its size.
        gtk_widget_set_size_request(area, int(icon->frame().width), int(icon->frame().height));
        gtk_widget_set_valign(area, GTK_ALIGN_START);
        g_signal_connect(area, "draw", G_CALLBACK(OnIconDraw), icon);
        gtk_widget_show(area);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(d), area);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    // Button 1 is the default and sits at the right, as GTK orders them.
    for (size_t i = buttons.size(); i-- > 0;)
        gtk_dialog_add_button(
            GTK_DIALOG(d),
            bundle::MarkedTitle({buttons[i]->title(), buttons[i]->mnemonic(), buttons[i]->mnemonicOffset()}).c_str(),
            int(i));
    View* def = w.defaultButton();
    // The default button may be null, hidden or left out by AlertButtons; the dialog then gets no
    // default response.
    auto it = std::find(buttons.begin(), buttons.end(), def);
    if (it != buttons.end())
        gtk_dialog_set_default_response(GTK_DIALOG(d), int(it - buttons.begin()));
    int r = RunDialog(p, d, running);
    // Closing the dialog's window gives a negative response, which matches no index and so counts
    // as Cancel.
    if (r >= 0 && size_t(r) < buttons.size())
        Press(buttons[size_t(r)]);
    else
        Cancel(w);
    p.afterUserAction();
    return kNoErr;
}

// "pdf" becomes "*.[pP][dD][fF]". Only ASCII letters get both cases; other bytes are copied and
// match exactly.
std::string CaseInsensitivePattern(const std::string& ext)
{
    std::string out = "*.";
    for (char c : ext) {
        if (g_ascii_isalpha(c)) {
            out += '[';
            out += g_ascii_tolower(c);
            out += g_ascii_toupper(c);
            out += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // In brackets a wildcard stands for itself: "c*" gives "*.[cC][*]".
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

int32_t RunFileDialog(Presenter& p, Window& w, GtkWidget** running)
{
    auto* field = AsKind<TextField>(w.findViewByName("path"));
    // The defaults hold when the field or its property is missing.
    FileChooserOptions options;
    if (field)
        if (auto o = field->objectProperty<FileChooserOptions>(kOptionsCreator, kOptionsTag))
            options = *o;
    // Choosing a folder outranks mustExist; with neither set the dialog is a save dialog.
    GtkFileChooserAction action = options.chooseFolder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                  : options.mustExist  ? GTK_FILE_CHOOSER_ACTION_OPEN
                                                       : GTK_FILE_CHOOSER_ACTION_SAVE;
    View* ok = w.defaultButton();
    std::string prompt = TitleOf(w, "prompt");
    std::string title = !prompt.empty() ? prompt : w.title();
    GtkWidget* d = gtk_file_chooser_dialog_new(title.c_str(), p.parentFor(&w), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                               ok && !ok->title().empty() ? ok->title().c_str() : "_Open",
                                               GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    // The answer is handed on as a file name in a text field, so only places with a local path are
    // offered.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!options.chooseFolder && !options.extensions.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        std::string name;
        for (const std::string& e : options.extensions) {
            gtk_file_filter_add_pattern(filter, CaseInsensitivePattern(e).c_str());
            // Builds the label shown for the filter: "pdf" and "ps" give "pdf, ps".
            name += (name.empty() ? "" : ", ") + e;
        }
        gtk_file_filter_set_name(filter, name.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (field && !field->text().empty()) {
        std::string now = field->text();
        // A path that exists is preselected. Text that names nothing yet is useful only as the
        // suggested name of a file to save, so the other modes ignore it.
        if (g_file_test(now.c_str(), G_FILE_TEST_EXISTS))
            gtk_file_chooser_set_filename(chooser, now.c_str());
        else if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
            gtk_file_chooser_set_current_name(chooser, now.c_str());
    }
    std::string chosen;
    *running = d;
    p.writeDump();
    // Run here and not through RunDialog, which destroys the dialog before the file name could be
    // read.
    int r = gtk_dialog_run(GTK_DIALOG(d));
    *running = nullptr;
    if (r == GTK_RESPONSE_ACCEPT) {
        // Null when the selection has no local file name; `chosen` then stays empty and the dialog
        // counts as cancelled.
        if (char* f = gtk_file_chooser_get_filename(chooser)) {
            chosen = f;
            g_free(f);
        }
    }
    gtk_widget_destroy(d);
    if (!chosen.empty()) {
        SetField(w, "path", chosen);
        Press(w.defaultButton()); // a path the chooser refuses beeps and the dialog comes again
    } else {
        Cancel(w);
    }
    p.afterUserAction();
    return kNoErr;
}

// Text that does not start with a number gives 0, and the rest is held to 16 bits: "70000" gives
// 65535, "-5" gives 0.
uint16_t FieldNumber(Window& w, const char* name)
{
    auto* f = AsKind<TextField>(w.findViewByName(name));
    if (!f)
        return 0;
    long v = std::strtol(f->text().c_str(), nullptr, 10);
    return uint16_t(std::clamp(v, 0L, 65535L));
}

int32_t RunColorDialog(Presenter& p, Window& w, GtkWidget** running)
{
    std::string prompt = TitleOf(w, "prompt");
    GtkWidget* d = gtk_color_chooser_dialog_new(prompt.empty() ? w.title().c_str() : prompt.c_str(), p.parentFor(&w));
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(d), FALSE);
    // The fields hold 0 to 65535 and GTK wants 0 to 1, so 65535 becomes 1.0. The last value is
    // full opacity.
    GdkRGBA initial{FieldNumber(w, "red") / 65535.0, FieldNumber(w, "green") / 65535.0,
                    FieldNumber(w, "blue") / 65535.0, 1};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &initial);
    *running = d;
    p.writeDump();
    int r = gtk_dialog_run(GTK_DIALOG(d));
    *running = nullptr;
    GdkRGBA c{};
    // Read before the dialog is destroyed, whatever the response; the colour is used only after
    // OK.
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d), &c);
    gtk_widget_destroy(d);
    if (r == GTK_RESPONSE_OK) {
        // The way back from GTK's range: 0.5 gives 32767.5, rounded to "32768". Clamping keeps the
        // text within what FieldNumber accepts.
        auto component = [](double x) { return std::to_string(std::lround(std::clamp(x, 0.0, 1.0) * 65535)); };
        SetField(w, "red", component(c.red));
        SetField(w, "green", component(c.green));
        SetField(w, "blue", component(c.blue));
        Press(w.defaultButton());
    } else {
        Cancel(w);
    }
    p.afterUserAction();
    return kNoErr;
}

int32_t RunFontDialog(Presenter& p, Window& w, GtkWidget** running)
{
    GtkWidget* d = gtk_font_chooser_dialog_new(w.title().c_str(), p.parentFor(&w));
    auto* family = AsKind<TextField>(w.findViewByName("family"));
    auto* size = AsKind<TextField>(w.findViewByName("size"));
    // Without a family the size field is ignored too, and the dialog opens on GTK's own choice.
    if (family && !family->text().empty()) {
        PangoFontDescription* fd = pango_font_description_new();
        pango_font_description_set_family(fd, family->text().c_str());
        // A missing or unreadable size gives 0 and is not set. Pango counts in 1024ths of a point,
        // so "12.5" becomes 12800.
        double points = size ? std::strtod(size->text().c_str(), nullptr) : 0;
        if (points > 0 && points <= 1000)
            pango_font_description_set_size(fd, int(points * PANGO_SCALE));
        gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(d), fd);
        pango_font_description_free(fd);
    }
    *running = d;
    p.writeDump();
    int r = gtk_dialog_run(GTK_DIALOG(d));
    *running = nullptr;
    // The description belongs to the caller, so it outlives the dialog and is freed at the end. It
    // also owns the family string passed to SetField.
    PangoFontDescription* chosen = r == GTK_RESPONSE_OK ? gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(d)) : nullptr;
    gtk_widget_destroy(d);
    if (chosen && pango_font_description_get_family(chosen)) {
        SetField(w, "family", pango_font_description_get_family(chosen));
        double points = double(pango_font_description_get_size(chosen)) / PANGO_SCALE;
        if (points > 0) {
            char buf[32];
            // Rounded to a tenth, with no trailing zero: 10.26 gives "10.3" and 12 gives "12".
            std::snprintf(buf, sizeof buf, "%g", std::round(points * 10) / 10);
            SetField(w, "size", buf);
        }
        Press(w.defaultButton());
    } else {
        Cancel(w);
    }
    if (chosen)
        pango_font_description_free(chosen);
    p.afterUserAction();
    return kNoErr;
}

} // namespace

// The presenter makes no window of its own for these kinds and sends them to RunNativeDialog. The
// list must match the switch there: a kind added only here would be answered with kParamErr and
// never shown.
bool IsNativeKind(WindowKind kind)
{
    return kind == WindowKind::Alert || kind == WindowKind::FileChooser || kind == WindowKind::ColorPicker ||
           kind == WindowKind::FontPanel;
}

// Returns once the dialog has been answered, with `running` null again. kNoErr covers a cancelled
// dialog too: the person's answer travels through the controls pressed in `modal`, not through the
// result.
int32_t RunNativeDialog(Presenter& presenter, Window& modal, GtkWidget** running)
{
    switch (modal.kind()) {
    case WindowKind::Alert:
        return RunAlertDialog(presenter, modal, running);
    case WindowKind::FileChooser:
        return RunFileDialog(presenter, modal, running);
    case WindowKind::ColorPicker:
        return RunColorDialog(presenter, modal, running);
    case WindowKind::FontPanel:
        return RunFontDialog(presenter, modal, running);
    default:
        return kParamErr;
    }
}

} // namespace host::gtk

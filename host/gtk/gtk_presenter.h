#pragma once

// The GTK 3 presenter: an event source that shows the toolkit's windows as
// GTK windows and turns what a person does with them into the toolkit's user
// actions, so the system's code runs the same as under a script.
//
// Environment:
//   ONDAK_GTK_DUMP=path        after each event, a text description of what is
//                              on screen (windows, widgets, titles, values)
//   ONDAK_GTK_SCREENSHOT=path  a PNG of the front window after its first
//                              complete drawing (once per process)
//   ONDAK_GTK_FIRST_FRAME_FD=n one byte to descriptor n once the first window
//                              has painted its first frame and the X server
//                              has it (benchmarks time start-up by it)

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolkit/application.h"

typedef struct _GtkWidget GtkWidget;

namespace toolkit {
class View;
class Window;
} // namespace toolkit

namespace host::gtk {

/// Opens the display (gtk_init_check with the program's arguments; GTK may
/// take its own options out of `argc`/`argv`) and makes a presenter, owned by
/// the caller. Install it with Application::setEventSource for as long as it
/// lives. Null with the reason in `error` (optional) when there is no display.
std::unique_ptr<toolkit::EventSource> CreateGtkPresenter(int* argc, char*** argv, std::string* error);

// ---- for tests and tools ----------------------------------------------------
// `presenter` must be one made by CreateGtkPresenter; anything else gives
// null, an empty text or kParamErr. Widgets are borrowed from the presenter
// and live until the view or window they show goes away.

/// Presents every visible toolkit window now and brings the GTK widgets up
/// to date with the model (the presenter also does this after every event).
void GtkPresenterSync(toolkit::EventSource& presenter);

/// The GTK window showing `window`, or null when it is not presented.
GtkWidget* GtkPresenterWindowWidget(toolkit::EventSource& presenter, const toolkit::Window& window);

/// The widget a person works with for `view`: the button of push buttons,
/// check boxes, radio buttons, popups and menu buttons; the entry of text,
/// combo and time fields (a combo's list button is the entry's next
/// sibling); the box holding the up and down buttons of little arrows; the
/// GtkScale of sliders, the GtkTreeView of list views, the GtkNotebook of tab
/// controls, the GtkTextView of text views, the drawing area of image and
/// custom views, the label of static texts, the frame of group boxes and the
/// GtkFixed of containers and radio groups. Null when not presented.
GtkWidget* GtkPresenterWidgetForView(toolkit::EventSource& presenter, const toolkit::View& view);

/// The menu last popped up by a popup, menu button or combo box list (null
/// before any); it stays valid until the next one pops up.
GtkWidget* GtkPresenterOpenMenu(toolkit::EventSource& presenter);

/// The GTK dialog answering the running alert, file chooser, colour picker
/// or font panel; null when none runs.
GtkWidget* GtkPresenterNativeDialog(toolkit::EventSource& presenter);

/// What is on screen, as ONDAK_GTK_DUMP writes it. Password fields show only
/// that they hold text.
std::string GtkPresenterDescribe(toolkit::EventSource& presenter);

/// Draws the GTK window showing `window` into a PNG file at `path`. 0;
/// kParamErr when the window is not presented or not yet laid out; -EIO when
/// the file cannot be written.
int32_t GtkPresenterSaveWindowPNG(toolkit::EventSource& presenter, const toolkit::Window& window,
                                  const std::string& path);

} // namespace host::gtk

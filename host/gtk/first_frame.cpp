/*
 * Tells a waiting reader, through one byte on a descriptor, that a window has painted. A heap
 * record passes from the realize handler to the frame clock's after-paint handler, and the handler
 * that ends the chain closes the descriptor and frees the record.
 */
#include "host/gtk/first_frame.h"

#include <cerrno>
#include <cstdlib>
#include <gtk/gtk.h>
#include <unistd.h>

namespace host::gtk {

namespace {

struct FirstFrame {
    GtkWidget* window;
    int fd;
    gulong handler = 0;
    GdkFrameClock* clock = nullptr;
};

void OnAfterPaint(GdkFrameClock* clock, gpointer data)
{
    auto* f = static_cast<FirstFrame*>(data);
    // The clock goes on painting, so a second call would use the freed record.
    g_signal_handler_disconnect(clock, f->handler);
    gdk_display_sync(gtk_widget_get_display(f->window));
    const char byte = 1;
    while (write(f->fd, &byte, 1) < 0 && errno == EINTR) {}
    close(f->fd);
    delete f;
}

void OnRealize(GtkWidget* window, gpointer data)
{
    auto* f = static_cast<FirstFrame*>(data);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(OnRealize), data);
    f->clock = gtk_widget_get_frame_clock(window);
    if (!f->clock) {
        close(f->fd);
        delete f;
        return;
    }
    f->handler = g_signal_connect(f->clock, "after-paint", G_CALLBACK(OnAfterPaint), f);
}

} // namespace

void ReportFirstFrame(GtkWidget* window, int fd)
{
    if (fd < 0)
        return;
    auto* f = new FirstFrame{window, fd};
    g_signal_connect(window, "realize", G_CALLBACK(OnRealize), f);
}

int TakeFirstFrameDescriptor()
{
    static bool taken = false;
    if (taken)
        return -1;
    // Set before parsing, so a bad value is not tried again.
    taken = true;
    const char* text = getenv("ONDAK_GTK_FIRST_FRAME_FD");
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    const long fd = strtol(text, &end, 10);
    // "7" gives 7; "2" and "7x" give -1.
    return *end == 0 && fd > 2 && fd < 1024 ? int(fd) : -1;
}

} // namespace host::gtk

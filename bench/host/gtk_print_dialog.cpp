// The peer of our window's start-up: GTK's own print dialog, shown by a
// program that does nothing else, its first frame reported as ours is.

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "host/gtk/first_frame.h"

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
    host::gtk::ReportFirstFrame(dialog, host::gtk::TakeFirstFrameDescriptor());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show(dialog);
    gtk_main();
    return 0;
}

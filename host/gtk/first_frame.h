#pragma once

// The first frame of a window, as a benchmark takes it: the frame clock's
// after-paint of the window's first painted frame, followed by a round trip
// to the X server so that what was painted has reached it.

typedef struct _GtkWidget GtkWidget;

namespace host::gtk {

/// Once `window` has painted its first frame, makes an X round trip and
/// writes one byte to `fd` (then closes it). Call before the window is
/// realized. Used when ONDAK_GTK_FIRST_FRAME_FD names a descriptor.
void ReportFirstFrame(GtkWidget* window, int fd);

/// The descriptor ONDAK_GTK_FIRST_FRAME_FD names, or -1; read once, so only
/// the first window presented reports.
int TakeFirstFrameDescriptor();

} // namespace host::gtk

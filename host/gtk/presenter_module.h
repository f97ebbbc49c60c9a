#pragma once

// What the presenter module exports, by name, for the host's dlsym.

#include <string>

namespace toolkit {
class EventSource;
}

/// The exported name of OndakCreateGtkPresenter.
#define ONDAK_GTK_PRESENTER_ENTRY "OndakCreateGtkPresenter"
/// The presenter module's file name, beside the host in the build tree and
/// in the driver's private library folder once installed.
#define ONDAK_GTK_PRESENTER_MODULE "libondak-gtk-presenter.so"

/// As host::gtk::CreateGtkPresenter; the caller owns the result (delete it
/// while the module stays loaded, which it does for the process).
extern "C" typedef toolkit::EventSource* OndakCreateGtkPresenterFn(int* argc, char*** argv, std::string* error);

// The presenter's entry when it is loaded as a module: the host opens this
// shared object only when it shows a window, so a headless run never maps
// GTK and its libraries.

#include <memory>
#include <string>

#include "host/gtk/gtk_presenter.h"
#include "host/gtk/presenter_module.h"

extern "C" __attribute__((visibility("default"))) toolkit::EventSource* OndakCreateGtkPresenter(int* argc, char*** argv,
                                                                                                std::string* error)
{
    return host::gtk::CreateGtkPresenter(argc, argv, error).release();
}

#pragma once

// Opens the GTK presenter module when a window is wanted, so that headless
// runs never load GTK.

#include <memory>
#include <string>

#include "platform/toolkit/application.h"

namespace host {

/// The folder of the running program (from /proc/self/exe), empty if unknown.
std::string ProgramFolder();

/// When the running program is the build tree's, the bundles folder its
/// marker names (relative to the program); empty for an installed program.
std::string BuildTreeBundleFolder();

/// Where the presenter module is for this program: beside it in the build
/// tree; in the driver's private library folder, found relative to the
/// program, once installed.
std::string PresenterModulePath();

/// Loads the module at `modulePath` and makes a presenter as
/// host::gtk::CreateGtkPresenter does (display opened with argc/argv).
/// Null with the reason in `error` when the module cannot be loaded or
/// there is no display. The module stays loaded for the process.
std::unique_ptr<toolkit::EventSource> LoadGtkPresenter(const std::string& modulePath, int* argc, char*** argv,
                                                       std::string* error);

} // namespace host

#pragma once

// The small dialog of the controls tests: input limits on a passcode and a
// name field, three spin controls, a slider and OK/Cancel, as a dialog's
// code would set it up.

#include <memory>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"

/// The "Limits" window of `bundle`'s "Controls" layout, set up and ready to
/// run modally (OK quits with kModalResultOK, Cancel with kModalResultCancel);
/// null with `error` when the layout cannot be had.
std::unique_ptr<toolkit::Window> MakeLimitsDialog(bundle::Bundle* bundle, std::string* error);

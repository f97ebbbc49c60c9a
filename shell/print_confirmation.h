#pragma once

// The check the shell runs when the user confirms the print dialog.

#include <cstdint>

struct PDEShellContext;

/// Answers the dialog's OK command: -9874 lets printing go on; any other
/// answer keeps the dialog open. The check of the job type needs the
/// Paper/Output panel's context; without that panel nothing holds printing
/// back.
int32_t ShellConfirmPrint(PDEShellContext* context);

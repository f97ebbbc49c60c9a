#include "plugin/shell/print_confirmation.h"

#include "platform/printing/pde_interface.h"

int32_t ShellConfirmPrint(PDEShellContext*)
{
    // The job-type checks read the Paper/Output panel's context, which is the
    // shell's first panel record when that panel loads; it does not yet.
    return kPMEventNotHandled;
}

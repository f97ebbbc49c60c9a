#include "plugin/shell/print_confirmation.h"

#include "platform/printing/pde_interface.h"

int32_t ShellConfirmPrint(PDEShellContext*)
{
    // The job-type checks read the Paper/Output panel's context (the shell's
    // first panel record, laid out in panels/paper_output/paper_output_context.h);
    // they come with the job types' setup dialogs.
    return kPMEventNotHandled;
}

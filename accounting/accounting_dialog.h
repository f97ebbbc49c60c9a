#pragma once

// The check at print time: default codes checked and copied, or the modal
// accounting dialog that asks for them.

#include <cstdint>

#include "accounting/accounting_context.h"
#include "platform/toolkit/event.h"

/// Runs the check and, when prompting (or with the auxiliary interface), the
/// accounting dialog. -9874 to let the print go on; 0 when it stops (missing
/// default codes, or the dialog cancelled: `cancelled` is then set); the
/// loading status when a window cannot be loaded; -9530 for a null context.
int32_t RunModalAccountingDialog(AccountingContext* context);

/// Events of the accounting dialog and of the alert. `userData` is the
/// context.
int32_t AccountingDialogEventHandler(toolkit::Event& event, void* userData);

/// The dialog's enabling rules (radio buttons, fields, labels, OK).
void setAccountingPromptControls(AccountingContext* context);

/// The window the check uses for the accounting system and the auxiliary
/// interface: "Accounting", "Ledgrin", "FDI Ledgrin" or "FDI".
const char* AccountingPromptWindowName(const AccountingContext* context);

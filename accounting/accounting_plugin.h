#pragma once

// The OndakAccounting plug-in: its factory and the seven operations of its
// "Accounting" pane, each calling its hook first.

#include "accounting/accounting_context.h"
#include "platform/printing/pde_interface.h"
#include "platform/system/export.h"

/// The factory the host finds through the bundle's registration: for the
/// print-dialog-extension plug-in type, a new instance (count 1) registered
/// under the factory identifier 5A9C2E71-0B3D-4E86-A7F4-2D6B1C9E0F58, which
/// the caller releases through the instance's Release; null for any other
/// type. The allocator is not used.
ONDAK_EXTERN_C ONDAK_EXPORT void* AccountingPluginFactory(void* allocator, OndakUUIDRef typeID);

/// Makes the pane's record (owned by the dialog until Terminate) and reports
/// creator 'pde ', kind "com.ondak.print.pde.AccountingKind", the localized
/// title "Accounting" (a new string the caller releases; left untouched when
/// the table has none) and the size limits 150 x 378. -9530 when the record
/// cannot be made, -50 without a place for it.
OSStatus AccountingPrologue(PMPDEContext* context, OSType* creator, OndakValueRef* userOptionKind, OndakValueRef* title,
                            uint32_t* maxH, uint32_t* maxV);
/// Keeps the session and parent view (borrowed), reads the ticket and
/// installs the pane's handler on the dialog window. Returns the hook's
/// result; -9530 for a null context.
OSStatus AccountingInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, OndakViewRef parentView,
                              OndakPrintSessionRef session);
/// Direction 0 writes the accounting keys into the print settings ticket,
/// 1 reads them back into the record and the pane. -30879 without context or
/// session; the status of fetching the ticket when that fails; the first
/// refused write.
OSStatus AccountingSync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction);
/// The hook alone: the pane adds no summary (the arrays are left as given).
OSStatus AccountingGetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values);
/// Installs the command handler, finds the feature plug-in's bundle and, the
/// first time, builds the pane. -9530 for a null context; the loading status
/// when the pane's interface description cannot be loaded.
OSStatus AccountingOpen(PMPDEContext context);
/// Removes the command handler installed by Open.
OSStatus AccountingClose(PMPDEContext context);
/// Removes the handlers and the pane's views and frees the record.
OSStatus AccountingTerminate(PMPDEContext context, OSStatus status);

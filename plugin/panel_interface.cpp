/*
 * Copies a panel's seven operations into a table and hands out a pointer to the object wrapping
 * it.
 */
#include "plugin/panel_interface.h"

#include "plugin/ondak_types.h"

PanelInterfaceStorage::PanelInterfaceStorage(const PanelOperations& operations)
{
    table_.Prologue = operations.Prologue;
    table_.Initialize = operations.Initialize;
    table_.Sync = operations.Sync;
    table_.GetSummaryText = operations.GetSummaryText;
    table_.Open = operations.Open;
    table_.Close = operations.Close;
    table_.Terminate = operations.Terminate;
    // Points inside this same object, so a memberwise copy would still use the original's table.
    object_.vtable = &table_;
}

OSStatus PanelInterfaceStorage::provide(PanelInterface** out)
{
    if (!out)
        return kPDEParamErr;
    *out = &object_;
    return 0;
}

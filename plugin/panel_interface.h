#pragma once

// The interface object a built-in panel hands the shell. The shell copies
// the table and never frees what it was handed, so each panel keeps one
// object and one table for the process instead of allocating them per
// session (which would leak them every time).

#include "platform/printing/pde_interface.h"

/// The panel's own operations, slots 3 to 9 of its table.
struct PanelOperations {
    decltype(PlugInIntfVTable::Prologue) Prologue;
    decltype(PlugInIntfVTable::Initialize) Initialize;
    decltype(PlugInIntfVTable::Sync) Sync;
    decltype(PlugInIntfVTable::GetSummaryText) GetSummaryText;
    decltype(PlugInIntfVTable::Open) Open;
    decltype(PlugInIntfVTable::Close) Close;
    decltype(PlugInIntfVTable::Terminate) Terminate;
};

/// One panel's interface object and table; declare it static in the panel's
/// entry function.
class PanelInterfaceStorage {
public:
    explicit PanelInterfaceStorage(const PanelOperations& operations)
    {
        table_.Prologue = operations.Prologue;
        table_.Initialize = operations.Initialize;
        table_.Sync = operations.Sync;
        table_.GetSummaryText = operations.GetSummaryText;
        table_.Open = operations.Open;
        table_.Close = operations.Close;
        table_.Terminate = operations.Terminate;
        object_.vtable = &table_;
    }
    PanelInterfaceStorage(const PanelInterfaceStorage&) = delete;
    PanelInterfaceStorage& operator=(const PanelInterfaceStorage&) = delete;

    /// Stores the object (slots 0 to 2 null, 3 to 9 the operations) in `out`;
    /// borrowed, never freed. 0; -50 without `out`.
    OSStatus provide(PanelInterface** out)
    {
        if (!out)
            return kPDEParamErr;
        *out = &object_;
        return 0;
    }

private:
    PlugInIntfVTable table_{};
    PanelInterface object_{};
};

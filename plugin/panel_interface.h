#pragma once

// The interface object a built-in panel hands the shell. The shell copies
// the table and never frees what it was handed, so each panel keeps one
// object and one table for the process instead of allocating them per
// session (which would leak them every time).

#include <new>
#include <string>

#include "platform/printing/pde_interface.h"
#include "platform/printing/plugin_c_api.h"
#include "plugin/pde_plugin.h"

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

/// What a panel's Prologue reports besides its context.
struct PanelIdentity {
    OSType creator = 0;
    std::string kind;
    std::string title; ///< empty: the title argument is left alone
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
};

/// Declares, in a panel record, the seven operations PanelAdapter calls.
#define ONDAK_PANEL_OPERATIONS                                                                                         \
    OSStatus prologue(PanelIdentity& identity);                                                                        \
    OSStatus initialize(OndakViewRef parent, OndakPrintSessionRef session);                                            \
    OSStatus sync(OndakPrintSessionRef session, uint8_t direction);                                                    \
    OSStatus summary(OndakValueRef* titles, OndakValueRef* values);                                                    \
    OSStatus open();                                                                                                   \
    OSStatus close();                                                                                                  \
    void terminate(OSStatus status)

/// What a panel record may leave out: a sync that moves nothing, no summary
/// lines, nothing to do at open, close or terminate. A record derives from it
/// and defines the rest.
struct PanelDefaults {
    OSStatus sync(OndakPrintSessionRef, uint8_t) { return 0; }
    OSStatus summary(OndakValueRef*, OndakValueRef*) { return 0; }
    OSStatus open() { return 0; }
    OSStatus close() { return 0; }
    void terminate(OSStatus) {}
};

/// Fills the C slot table from a panel class, so that no panel writes its
/// seven slot functions: the adapter allocates the record in Prologue and
/// frees it in Terminate, and answers a missing context or session the same
/// way for every panel (-9530; for Sync `kSyncWithoutContext`, and -30879
/// without a session). `Record` is the panel's
/// record, default-constructible, with the member functions
///   OSStatus prologue(PanelIdentity&)          (non-zero: no panel)
///   OSStatus initialize(OndakViewRef, OndakPrintSessionRef)
///   OSStatus sync(OndakPrintSessionRef, uint8_t direction)
///   OSStatus summary(OndakValueRef* titles, OndakValueRef* values)
///   OSStatus open()
///   OSStatus close()
///   void terminate(OSStatus)
/// The record's pointer is the panel's context, so the record's layout is
/// what callers that read it see.
template <class Record, OSStatus kSyncWithoutContext = kPMSyncWithoutSession>
class PanelAdapter {
public:
    /// The panel's entry: one interface object for the process.
    static OSStatus Entry(PanelInterface** out)
    {
        static PanelInterfaceStorage storage(Operations());
        return storage.provide(out);
    }
    /// The seven operations, for a caller that builds its own table.
    static PanelOperations Operations() { return {Prologue, Initialize, Sync, GetSummaryText, Open, Close, Terminate}; }
    /// The same for a whole print-dialog extension's pane.
    static PDEPaneOperations PaneOperations()
    {
        return {Prologue, Initialize, Sync, GetSummaryText, Open, Close, Terminate};
    }

private:
    static Record* Of(PMPDEContext context) { return reinterpret_cast<Record*>(context); }

    static OSStatus Prologue(PMPDEContext* context, OSType* creator, OndakValueRef* kind, OndakValueRef* title,
                             uint32_t* maxH, uint32_t* maxV)
    {
        auto* record = new (std::nothrow) Record;
        if (!record)
            return kPMInvalidPDEContext;
        PanelIdentity identity;
        if (const OSStatus status = record->prologue(identity); status != 0) {
            delete record;
            return status;
        }
        if (context)
            *context = reinterpret_cast<PMPDEContext>(record);
        if (creator)
            *creator = identity.creator;
        if (kind)
            *kind = OndakStringCreateWithUTF8(identity.kind.c_str());
        if (title && !identity.title.empty())
            *title = OndakStringCreateWithUTF8(identity.title.c_str());
        if (maxH)
            *maxH = identity.maxWidth;
        if (maxV)
            *maxV = identity.maxHeight;
        return 0;
    }
    static OSStatus Initialize(PMPDEContext context, PMPDEFlags*, PMPDERef, OndakViewRef view,
                               OndakPrintSessionRef session)
    {
        Record* record = Of(context);
        if (!record || !session)
            return kPMInvalidPDEContext;
        return record->initialize(view, session);
    }
    static OSStatus Sync(PMPDEContext context, OndakPrintSessionRef session, uint8_t direction)
    {
        Record* record = Of(context);
        if (!record)
            return kSyncWithoutContext;
        if (!session)
            return kPMSyncWithoutSession;
        return record->sync(session, direction);
    }
    static OSStatus GetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values)
    {
        Record* record = Of(context);
        if (!record)
            return kPMInvalidPDEContext;
        if (titles)
            *titles = nullptr;
        if (values)
            *values = nullptr;
        return record->summary(titles, values);
    }
    static OSStatus Open(PMPDEContext context)
    {
        Record* record = Of(context);
        return record ? record->open() : kPMInvalidPDEContext;
    }
    static OSStatus Close(PMPDEContext context)
    {
        Record* record = Of(context);
        return record ? record->close() : kPMInvalidPDEContext;
    }
    static OSStatus Terminate(PMPDEContext context, OSStatus status)
    {
        Record* record = Of(context);
        if (!record)
            return kPMInvalidPDEContext;
        record->terminate(status);
        delete record;
        return 0;
    }
};

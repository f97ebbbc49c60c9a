#pragma once

// Component-instance and interface-object plumbing shared by both plug-ins:
// each plug-in supplies its factory identifier and its seven pane operations.

#include "platform/printing/pde_interface.h"

/// Slots 3 to 9 of a pane's print-dialog-extension table.
struct PDEPaneOperations {
    OSStatus (*Prologue)(PMPDEContext*, OSType*, OndakValueRef*, OndakValueRef*, uint32_t*, uint32_t*);
    OSStatus (*Initialize)(PMPDEContext, PMPDEFlags*, PMPDERef, OndakViewRef, OndakPrintSessionRef);
    OSStatus (*Sync)(PMPDEContext, OndakPrintSessionRef, uint8_t);
    OSStatus (*GetSummaryText)(PMPDEContext, OndakValueRef*, OndakValueRef*);
    OSStatus (*Open)(PMPDEContext);
    OSStatus (*Close)(PMPDEContext);
    OSStatus (*Terminate)(PMPDEContext, OSStatus);
};

/// Allocates a plug-in instance (count 1) that owns an identifier object for
/// `factoryIDString`, with `queryInterface` in its table, and registers it as
/// a live instance of that factory. Null when memory cannot be had.
OndakPlugInInstance* CreatePlugInInstance(const char* factoryIDString,
                                          int32_t (*queryInterface)(void*, OndakUUIDBytes, void**)) noexcept;

/// Whether `typeID` is the type `typeString` names; false also when the
/// comparison cannot get memory.
bool PlugInTypeIs(OndakUUIDRef typeID, const char* typeString) noexcept;

/// The body of QueryInterface: the generic identifier adds a reference and
/// returns the instance, the extension identifier a new interface object
/// whose table holds `operations`; anything else null and 0x80000004.
/// Without memory `*out` is null and the answer kPDEOutOfMemory.
int32_t QueryInterfaceWithOperations(void* instance, OndakUUIDBytes iid, void** out,
                                     const PDEPaneOperations& operations) noexcept;

/// QueryInterface for the pane whose operations `Operations` points at.
template <const PDEPaneOperations* Operations>
int32_t QueryInterfaceFor(void* instance, OndakUUIDBytes iid, void** out) noexcept
{
    return QueryInterfaceWithOperations(instance, iid, out, *Operations);
}

/// The body of a plug-in factory: for the print-dialog-extension type a new
/// instance of `factoryIDString` whose interface holds `Operations`, for any
/// other type null.
template <const PDEPaneOperations* Operations>
void* CreatePaneInstance(OndakUUIDRef typeID, const char* factoryIDString) noexcept
{
    if (!PlugInTypeIs(typeID, kOndakPDEPlugInTypeString))
        return nullptr;
    return CreatePlugInInstance(factoryIDString, QueryInterfaceFor<Operations>);
}

uint32_t IUnknownAddRef(void* instance);
uint32_t IUnknownRelease(void* instance);

/// Slots 0 to 2 of an extension interface object.
OSStatus Retain(void* object);
OSStatus Release(void** objectPtr);
OSStatus GetAPIVersion(void* object, PMPlugInAPIVersion* version);

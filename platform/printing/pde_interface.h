#ifndef ONDAK_PLATFORM_PRINTING_PDE_INTERFACE_H
#define ONDAK_PLATFORM_PRINTING_PDE_INTERFACE_H

/* The print-dialog-extension interface as a print dialog written in C calls
   it: a factory, a component instance with QueryInterface, and interface
   objects whose first word points at a ten-slot operation table. Words that
   hold pointers are pointer-sized; slot order, argument order and codes are
   the contract. */

#include <stdint.h>

#include "platform/printing/plugin_c_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef uintptr_t PMPDEContext;
typedef uint32_t PMPDEFlags;
typedef uintptr_t PMPDERef;

#define kOndakPDEPlugInTypeString "BDB091F4-E57F-11D3-B5CC-0050E4603277"
#define kOndakPDEInterfaceString "A996FD7E-B738-11D3-8519-0050E4603277"
#define kOndakIUnknownInterfaceString "00000000-0000-0000-C000-000000000046"
#define kOndakFeaturesFactoryString "3D1E8B52-6C47-4F0A-9B21-7E5D0C4A8F63"

enum {
    kPDENoError = 0,
    kPDEParamErr = -50,
    kPMInvalidPDEContext = -9530,
    kPMEventNotHandled = -9874,
    kPMSyncWithoutSession = -30879,
    kPDEConsumedOKCommand = -12345678
};
#define kPDEInterfaceNotSupported ((int32_t)0x80000004)
#define kPDEOutOfMemory ((int32_t)0x8007000E)

typedef struct PMPlugInAPIVersion {
    uint32_t buildVersionMajor;
    uint32_t buildVersionMinor;
    uint32_t baseVersionMajor;
    uint32_t baseVersionMinor;
} PMPlugInAPIVersion;

/* Slots 0 to 2: managing the interface object itself. */
typedef struct PMPlugInHeader {
    OSStatus (*Retain)(void* object);
    OSStatus (*Release)(void** objectPtr);
    OSStatus (*GetAPIVersion)(void* object, PMPlugInAPIVersion* version);
} PMPlugInHeader;

/* The ten slots. A panel table uses the same layout with slots 0 to 2 null. */
typedef struct PlugInIntfVTable {
    PMPlugInHeader plugInHeader;
    OSStatus (*Prologue)(PMPDEContext* context, OSType* creator, OndakValueRef* userOptionKind, OndakValueRef* title,
                         uint32_t* maxH, uint32_t* maxV);
    OSStatus (*Initialize)(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, OndakViewRef parentView,
                           OndakPrintSessionRef printSession);
    OSStatus (*Sync)(PMPDEContext context, OndakPrintSessionRef printSession, uint8_t reinitializePlugin);
    OSStatus (*GetSummaryText)(PMPDEContext context, OndakValueRef* titleArray, OndakValueRef* summaryArray);
    OSStatus (*Open)(PMPDEContext context);
    OSStatus (*Close)(PMPDEContext context);
    OSStatus (*Terminate)(PMPDEContext context, OSStatus lastError);
} PlugInIntfVTable;

/* An extension interface object: word 0 the table, word 1 the count. */
typedef struct PlugInIntf {
    PlugInIntfVTable* vtable;
    uintptr_t refCount;
} PlugInIntf;

typedef PlugInIntf PMPlugInHeaderInterface;

/* A panel interface object: one word pointing at its table. */
typedef struct PanelInterface {
    PlugInIntfVTable* vtable;
} PanelInterface;

/* The component instance's operation table, as the instance's word 0 sees it. */
typedef struct OndakIUnknownVTbl {
    void* reserved;
    int32_t (*QueryInterface)(void* instance, OndakUUIDBytes iid, void** out);
    uint32_t (*AddRef)(void* instance);
    uint32_t (*Release)(void* instance);
} OndakIUnknownVTbl;

/* The plug-in instance: seven words. */
typedef struct OndakPlugInInstance {
    const OndakIUnknownVTbl* vtblPtr; /* points at the words from `reserved` on */
    void* reserved;
    int32_t (*QueryInterface)(void* instance, OndakUUIDBytes iid, void** out);
    uint32_t (*AddRef)(void* instance);
    uint32_t (*Release)(void* instance);
    OndakUUIDRef factoryID;
    uint32_t refCount;
} OndakPlugInInstance;

typedef void* (*OndakPlugInFactoryFunction)(void* allocator, OndakUUIDRef typeID);
typedef OSStatus (*OndakPanelEntryFunction)(PanelInterface** out);

#ifdef __cplusplus
}
#endif

#endif

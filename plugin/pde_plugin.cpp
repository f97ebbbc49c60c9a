/*
 * Gives a plug-in its COM-style face: a reference-counted instance that a factory returns, and the
 * pane interface objects handed out when that instance is queried. CreatePlugInInstance builds the
 * instance around the plug-in's own query function, which can forward to
 * QueryInterfaceWithOperations together with its seven operations. Instances and interface objects
 * are counted separately, by IUnknownAddRef and IUnknownRelease and by Retain and Release, so each
 * must be released through its own pair.
 */
#include "plugin/pde_plugin.h"

#include <cstdlib>
#include <new>

namespace {

// Parses the text into a temporary identifier for each comparison; text that yields no identifier
// matches nothing.
bool IdentifierIs(OndakUUIDBytes iid, const char* text)
{
    OndakUUIDRef ref = OndakUUIDCreateFromString(text);
    const bool same = ref && OndakUUIDBytesEqual(iid, OndakUUIDGetBytes(ref));
    OndakUUIDRelease(ref);
    return same;
}

} // namespace

OndakPlugInInstance* CreatePlugInInstance(const char* factoryIDString,
                                          int32_t (*queryInterface)(void*, OndakUUIDBytes, void**)) noexcept
{
    auto* instance = static_cast<OndakPlugInInstance*>(calloc(1, sizeof(OndakPlugInInstance)));
    if (!instance)
        return nullptr;
    // No exception may leave through the C interface: without memory the
    // factory answers null.
    try {
        instance->factoryID = OndakUUIDCreateFromString(factoryIDString);
        if (!instance->factoryID) {
            free(instance);
            return nullptr;
        }
        OndakPlugInAddInstanceForFactory(instance->factoryID);
    } catch (...) {
        // Null here if creating the identifier threw, since calloc zeroed the field; otherwise
        // registration threw and the identifier is still ours to release.
        OndakUUIDRelease(instance->factoryID);
        free(instance);
        return nullptr;
    }
    // Word 0 points at word 1: the instance is its own operation table.
    instance->vtblPtr = reinterpret_cast<const OndakIUnknownVTbl*>(&instance->reserved);
    instance->reserved = nullptr;
    // Callers reach these through vtblPtr as table slots, so the fields must keep this order right
    // after reserved.
    instance->QueryInterface = queryInterface;
    instance->AddRef = IUnknownAddRef;
    instance->Release = IUnknownRelease;
    instance->refCount = 1;
    return instance;
}

namespace {

int32_t QueryInterfaceOrThrow(void* instance, OndakUUIDBytes iid, void** out, const PDEPaneOperations& ops)
{
    if (IdentifierIs(iid, kOndakIUnknownInterfaceString)) {
        auto* self = static_cast<OndakPlugInInstance*>(instance);
        // The caller gets a counted reference: a new instance at 1 goes to 2 and needs two
        // releases.
        self->AddRef(self);
        *out = self;
        return 0;
    }
    if (IdentifierIs(iid, kOndakPDEInterfaceString)) {
        *out = nullptr;
        // Object and table are separate zeroed blocks, so each query yields a fresh pair that
        // Release frees together; neither holds a reference to the instance.
        auto* object = static_cast<PlugInIntf*>(calloc(1, sizeof(PlugInIntf)));
        if (!object)
            return kPDEOutOfMemory;
        auto* table = static_cast<PlugInIntfVTable*>(calloc(1, sizeof(PlugInIntfVTable)));
        if (!table) {
            free(object);
            return kPDEOutOfMemory;
        }
        table->plugInHeader.Retain = Retain;
        table->plugInHeader.Release = Release;
        table->plugInHeader.GetAPIVersion = GetAPIVersion;
        table->Prologue = ops.Prologue;
        table->Initialize = ops.Initialize;
        table->Sync = ops.Sync;
        table->GetSummaryText = ops.GetSummaryText;
        table->Open = ops.Open;
        table->Close = ops.Close;
        table->Terminate = ops.Terminate;
        object->vtable = table;
        object->refCount = 1;
        *out = object;
        return 0;
    }
    *out = nullptr;
    return kPDEInterfaceNotSupported;
}

} // namespace

bool PlugInTypeIs(OndakUUIDRef typeID, const char* typeString) noexcept
{
    try {
        OndakUUIDRef wanted = OndakUUIDCreateFromString(typeString);
        const bool same = wanted && OndakUUIDEqual(typeID, wanted);
        OndakUUIDRelease(wanted);
        return same;
    } catch (...) {
        return false;
    }
}

int32_t QueryInterfaceWithOperations(void* instance, OndakUUIDBytes iid, void** out,
                                     const PDEPaneOperations& ops) noexcept
{
    if (!out)
        return kPDEParamErr;
    *out = nullptr;
    // Without memory the lookup stores null; nothing is thrown to the caller.
    try {
        return QueryInterfaceOrThrow(instance, iid, out, ops);
    } catch (...) {
        *out = nullptr;
        return kPDEOutOfMemory;
    }
}

uint32_t IUnknownAddRef(void* instance)
{
    auto* self = static_cast<OndakPlugInInstance*>(instance);
    if (!self)
        return 0;
    return ++self->refCount;
}

uint32_t IUnknownRelease(void* instance)
{
    auto* self = static_cast<OndakPlugInInstance*>(instance);
    if (!self || self->refCount == 0)
        return 0;
    // With count 2 this returns 1 and stops; with count 1 it goes on to tear the instance down.
    if (--self->refCount > 0)
        return self->refCount;
    // Unregistering needs the identifier, so it comes before the identifier's release, and the
    // memory holding the reference goes last.
    OndakPlugInRemoveInstanceForFactory(self->factoryID);
    OndakUUIDRelease(self->factoryID);
    free(self);
    return 0;
}

OSStatus Retain(void* object)
{
    if (auto* self = static_cast<PlugInIntf*>(object))
        ++self->refCount;
    return 0;
}

// Clears the caller's pointer even while others hold the object: at count 2 the caller ends with
// null and the object lives on with count 1.
OSStatus Release(void** objectPtr)
{
    if (!objectPtr || !*objectPtr)
        return 0;
    auto* self = static_cast<PlugInIntf*>(*objectPtr);
    *objectPtr = nullptr;
    if (self->refCount > 0 && --self->refCount == 0) {
        free(self->vtable);
        free(self);
    }
    return 0;
}

OSStatus GetAPIVersion(void*, PMPlugInAPIVersion* version)
{
    if (version) {
        version->buildVersionMajor = 1;
        version->buildVersionMinor = 0;
        version->baseVersionMajor = 1;
        version->baseVersionMinor = 0;
    }
    return 0;
}

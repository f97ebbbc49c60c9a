/* A print dialog written in C that knows only the published interface:
   dlopen the bundle's shared object, call the factory with the plug-in type,
   QueryInterface with 16-byte identifiers, call slots by index.
   usage: c_client BUNDLE.plugin PPD */

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/printing/plugin_c_api.h"

/* What the checks below count. */
/* NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables) */
static int failures = 0;
/* A failed check only counts and prints, so one run reports all that is wrong. Code that would
   crash after a failed check therefore tests its pointer again and returns by itself. The
   condition is evaluated once, so calls with side effects may stand inside it, and the do/while
   makes the macro a single statement after an if. */
#define CHECK(cond, what)                                                                                              \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "FAILED: %s (line %d)\n", what, __LINE__);                                                 \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* The identifier travels by value as 16 bytes, not as a pointer or an OndakUUIDRef; a cast to a
   type that differs here would pass the arguments wrongly. */
typedef int32_t (*QueryInterfaceFn)(void*, OndakUUIDBytes, void**);
typedef uint32_t (*RefFn)(void*);
typedef void* (*FactoryFn)(void*, OndakUUIDRef);
typedef int32_t (*Slot)(void);

/* The bytes are copied out before the reference is released, so the result stays valid and the
   caller has nothing to free. */
static OndakUUIDBytes Bytes(const char* text)
{
    OndakUUIDRef ref = OndakUUIDCreateFromString(text);
    OndakUUIDBytes b = OndakUUIDGetBytes(ref);
    OndakUUIDRelease(ref);
    return b;
}

/* The instance's word 0 points at its table: reserved, QueryInterface, AddRef, Release. */
static void** Table(void* instance)
{
    return *(void***)instance;
}
static uintptr_t* Words(void* object)
{
    return (uintptr_t*)object;
}
/* Objects handed out by QueryInterface also keep their table's address in word 0, but their slots
   count from 0 with Retain, while index 0 of the instance's own table is reserved. */
static void* SlotOf(void* interface, int slot)
{
    return ((void**)Words(interface)[0])[slot];
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: c_client BUNDLE.plugin\n");
        return 2;
    }
    /* The shared object is named after the bundle up to the first dot: "/x/OndakFeatures.plugin"
       gives the base "OndakFeatures.plugin", the name "OndakFeatures" and the object
       "/x/OndakFeatures.plugin/Contents/Linux/OndakFeatures.so". */
    char object[4096];
    const char* base = strrchr(argv[1], '/');
    base = base ? base + 1 : argv[1];
    char name[256];
    snprintf(name, sizeof name, "%.*s", (int)(strcspn(base, ".")), base);
    snprintf(object, sizeof object, "%s/Contents/Linux/%s.so", argv[1], name);
    /* RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL keeps
       the plug-in's symbols out of the global scope, so its functions are reached through dlsym on
       this handle. */
    void* lib = dlopen(object, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "cannot load %s: %s\n", object, dlerror());
        return 2;
    }
    FactoryFn factory = (FactoryFn)dlsym(lib, "OndakPDEPluginFactory");
    CHECK(factory != NULL, "factory exported");
    if (!factory)
        return 1;

    OndakUUIDRef type = OndakUUIDCreateFromString("BDB091F4-E57F-11D3-B5CC-0050E4603277");
    OndakUUIDRef otherType = OndakUUIDCreateFromString("00000000-1111-2222-3333-444444444444");
    OndakUUIDRef factoryID = OndakUUIDCreateFromString("3D1E8B52-6C47-4F0A-9B21-7E5D0C4A8F63");

    /* This runs before any instance exists, so the count of 0 on the next check shows that the
       refusal registered nothing. */
    CHECK(factory(NULL, otherType) == NULL, "another plug-in type gives null");
    CHECK(OndakPlugInInstanceCountForFactory(factoryID) == 0, "nothing registered for a refused type");

    void* instance = factory(NULL, type);
    CHECK(instance != NULL, "factory makes an instance");
    CHECK(OndakPlugInInstanceCountForFactory(factoryID) == 1, "instance registered under its factory");
    /* The table lies inside the instance itself: words 1 to 4 are reserved, QueryInterface, AddRef
       and Release, word 5 is the factory identifier and word 6 holds the count. */
    CHECK(Words(instance)[0] == (uintptr_t)&Words(instance)[1], "word 0 points at word 1");
    CHECK(Words(instance)[1] == 0, "word 1 reserved");
    CHECK(OndakUUIDEqual((OndakUUIDRef)Words(instance)[5], factoryID), "word 5 is the factory identifier");
    /* Only the low 32 bits of the word are the count, hence the cast before comparing. */
    CHECK((uint32_t)Words(instance)[6] == 1, "count starts at 1");

    QueryInterfaceFn query = (QueryInterfaceFn)Table(instance)[1];
    RefFn addRef = (RefFn)Table(instance)[2];
    RefFn release = (RefFn)Table(instance)[3];

    void* unknown = NULL;
    CHECK(query(instance, Bytes("00000000-0000-0000-C000-000000000046"), &unknown) == 0, "unknown interface");
    CHECK(unknown == instance, "unknown interface is the instance");
    /* The successful query raised the count from 1 to 2. Giving that reference back here restores
       the 1 that the later checks start from. */
    CHECK(release(instance) == 1, "release of the added reference");

    /* Starts out non-null so that the check for a cleared out-argument can fail. */
    void* bogus = (void*)1;
    CHECK(query(instance, Bytes("12345678-0000-0000-0000-000000000000"), &bogus) == (int32_t)0x80000004,
          "unknown identifier 0x80000004");
    CHECK(bogus == NULL, "unknown identifier clears the out-argument");

    void* first = NULL;
    void* second = NULL;
    CHECK(query(instance, Bytes("A996FD7E-B738-11D3-8519-0050E4603277"), &first) == 0, "extension interface");
    CHECK(query(instance, Bytes("A996FD7E-B738-11D3-8519-0050E4603277"), &second) == 0, "extension again");
    CHECK(first && second && first != second, "two distinct objects");
    CHECK(first && Words(first)[1] == 1 && second && Words(second)[1] == 1, "each with count 1");
    CHECK((uint32_t)Words(instance)[6] == 1, "instance count unchanged by interface lookups");
    /* From here on both objects are called through their tables, so a missing one ends the run. */
    if (!first || !second)
        return 1;

    int32_t (*retainSlot)(void*) = (int32_t(*)(void*))SlotOf(first, 0);
    /* Release takes the address of the caller's handle, unlike Retain, because it also sets that
       handle to null. */
    int32_t (*releaseSlot)(void**) = (int32_t(*)(void**))SlotOf(first, 1);
    int32_t (*versionSlot)(void*, uint32_t*) = (int32_t(*)(void*, uint32_t*))SlotOf(first, 2);
    CHECK(retainSlot(first) == 0 && Words(first)[1] == 2, "Retain counts up");
    /* Release clears the copy in handle, not first, and the count goes from 2 back to 1, so first
       can still be read and used below. */
    void* handle = first;
    CHECK(releaseSlot(&handle) == 0 && handle == NULL && Words(first)[1] == 1, "Release counts down, clears");
    /* This drops the only reference to the second object, so its words are not looked at
       afterwards. The null left in handle is the input for the next check. */
    handle = second;
    CHECK(releaseSlot(&handle) == 0 && handle == NULL, "Release of the second object");
    CHECK(releaseSlot(&handle) == 0, "Release of a null handle is a no-op");

    /* Filled with 9 so that the expected zeros prove that all four numbers were written. */
    uint32_t version[4] = {9, 9, 9, 9};
    CHECK(versionSlot(first, version) == 0, "GetAPIVersion");
    CHECK(version[0] == 1 && version[1] == 0 && version[2] == 1 && version[3] == 0, "API version 1, 0, 1, 0");

    /* The session is recorded by Initialize and cleared by Terminate. */
    OndakPrintSessionRef (*currentSession)(void) = (OndakPrintSessionRef(*)(void))dlsym(lib, "GetCurrentPrintSession");
    int32_t (*hookInit)(uintptr_t, uint32_t*, uintptr_t, void*, OndakPrintSessionRef) =
        (int32_t(*)(uintptr_t, uint32_t*, uintptr_t, void*, OndakPrintSessionRef))dlsym(lib, "OndakPDEInitialize");
    int32_t (*hookTerm)(uintptr_t, int32_t) = (int32_t(*)(uintptr_t, int32_t))dlsym(lib, "OndakPDETerminate");
    CHECK(currentSession && hookInit && hookTerm, "hooks exported");
    if (currentSession && hookInit && hookTerm) {
        /* The three checks depend on their order: null before, this session after Initialize, null
           again after Terminate. The program's own reference is released only when the plug-in no
           longer records the session. */
        OndakPrintSessionRef session = OndakPrintSessionCreate();
        CHECK(currentSession() == NULL, "no session before Initialize");
        CHECK(hookInit(0, NULL, 0, NULL, session) == 0 && currentSession() == session, "Initialize records");
        CHECK(hookTerm(0, 0) == 0 && currentSession() == NULL, "Terminate clears the session");
        OndakPrintSessionRelease(session);
    }

    /* Slots 3..9 are the pane's; Terminate with a null context is refused. */
    int32_t (*terminateSlot)(uintptr_t, int32_t) = (int32_t(*)(uintptr_t, int32_t))SlotOf(first, 9);
    CHECK(terminateSlot(0, 0) == -9530, "Terminate of a null context is -9530");
    int32_t (*syncSlot)(uintptr_t, void*, uint8_t) = (int32_t(*)(uintptr_t, void*, uint8_t))SlotOf(first, 5);
    CHECK(syncSlot(0, NULL, 1) == -30879, "Sync without session or context is -30879");

    /* The count of first is 1 again after the checks above, so this gives up its last reference
       while the instance is still alive. */
    handle = first;
    releaseSlot(&handle);

    /* The count runs 1, 2, 1, 0. After the 0 the instance is gone, so what follows asks the
       registry or passes null. */
    CHECK(addRef(instance) == 2, "AddRef returns the new count");
    CHECK(release(instance) == 1, "Release returns the new count");
    CHECK(release(instance) == 0, "last Release frees");
    CHECK(OndakPlugInInstanceCountForFactory(factoryID) == 0, "instance unregistered at count 0");
    CHECK(addRef(NULL) == 0 && release(NULL) == 0, "null instance yields 0");

    /* A count already at 0 frees nothing: use a fresh instance forced to 0. */
    void* zero = factory(NULL, type);
    /* Release answers 0 both when it frees and when the count was 0 already, so the registration
       count tells the two apart: still 1 after the forced 0, then 0 once the saved count of 1 is
       back. */
    uint32_t saved = (uint32_t)Words(zero)[6];
    Words(zero)[6] = 0;
    CHECK(release(zero) == 0 && OndakPlugInInstanceCountForFactory(factoryID) == 1, "count 0: nothing freed");
    Words(zero)[6] = saved;
    CHECK(release(zero) == 0 && OndakPlugInInstanceCountForFactory(factoryID) == 0, "then freed normally");

    OndakUUIDRelease(type);
    OndakUUIDRelease(otherType);
    OndakUUIDRelease(factoryID);
    if (failures == 0)
        printf("c_client: all checks passed\n");
    /* Status 1 means failed checks, 2 that the bundle could not be tried at all. */
    return failures == 0 ? 0 : 1;
}

#ifndef ONDAK_PLATFORM_PLUGIN_C_API_H
#define ONDAK_PLATFORM_PLUGIN_C_API_H

/* The plain C face of the platform that plug-ins and the print dialog share:
   identifier objects, factory instance registration, and the few accessors a
   C caller needs for the strings, arrays and sessions that cross the
   print-dialog-extension interface. */

#include <stddef.h>
#include <stdint.h>

#include "platform/system/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 16 identifier bytes, passed by value as component interfaces do. */
typedef struct OndakUUIDBytes {
    uint8_t bytes[16];
} OndakUUIDBytes;

typedef const struct OndakOpaqueUUID* OndakUUIDRef;
/* A property-list value (string, array, ...), reference counted. */
typedef const struct OndakOpaqueValue* OndakValueRef;
typedef struct OndakOpaquePrintSession* OndakPrintSessionRef;
/* A view of the dialog toolkit. */
typedef struct OndakOpaqueView* OndakViewRef;

/// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hex, either case). Returns
/// an identifier the caller releases with OndakUUIDRelease, or NULL.
ONDAK_PLATFORM_API OndakUUIDRef OndakUUIDCreateFromString(const char* text);
/// An identifier from its 16 bytes; the caller releases it.
ONDAK_PLATFORM_API OndakUUIDRef OndakUUIDCreateFromBytes(OndakUUIDBytes bytes);
/// The 16 bytes of `uuid` (all zero for NULL).
ONDAK_PLATFORM_API OndakUUIDBytes OndakUUIDGetBytes(OndakUUIDRef uuid);
/// Non-zero when both name the same identifier (two NULLs are equal).
ONDAK_PLATFORM_API int OndakUUIDEqual(OndakUUIDRef a, OndakUUIDRef b);
ONDAK_PLATFORM_API int OndakUUIDBytesEqual(OndakUUIDBytes a, OndakUUIDBytes b);
/// Writes the canonical upper-case text (37 bytes with the terminator).
ONDAK_PLATFORM_API void OndakUUIDGetString(OndakUUIDRef uuid, char out[37]);
ONDAK_PLATFORM_API OndakUUIDRef OndakUUIDRetain(OndakUUIDRef uuid);
ONDAK_PLATFORM_API void OndakUUIDRelease(OndakUUIDRef uuid);

/// Records one more live instance made by factory `factory`.
ONDAK_PLATFORM_API void OndakPlugInAddInstanceForFactory(OndakUUIDRef factory);
/// Records that one instance of `factory` went away.
ONDAK_PLATFORM_API void OndakPlugInRemoveInstanceForFactory(OndakUUIDRef factory);
/// How many live instances `factory` has.
ONDAK_PLATFORM_API int32_t OndakPlugInInstanceCountForFactory(OndakUUIDRef factory);

/// Values: strings and arrays that cross the interface.
ONDAK_PLATFORM_API OndakValueRef OndakStringCreateWithUTF8(const char* utf8);
/// Copies the UTF-8 text (terminated, cut at a character boundary to fit);
/// returns the full length in bytes, or -1 when `value` is not a string.
ONDAK_PLATFORM_API long OndakStringGetUTF8(OndakValueRef value, char* buffer, size_t size);
ONDAK_PLATFORM_API long OndakArrayGetCount(OndakValueRef value);
/// Borrowed element, or NULL.
ONDAK_PLATFORM_API OndakValueRef OndakArrayGetValueAtIndex(OndakValueRef value, long index);
ONDAK_PLATFORM_API OndakValueRef OndakValueRetain(OndakValueRef value);
ONDAK_PLATFORM_API void OndakValueRelease(OndakValueRef value);

/// A new print session with empty tickets; release with OndakPrintSessionRelease.
ONDAK_PLATFORM_API OndakPrintSessionRef OndakPrintSessionCreate(void);
ONDAK_PLATFORM_API void OndakPrintSessionRelease(OndakPrintSessionRef session);

#ifdef __cplusplus
}
#endif

#endif

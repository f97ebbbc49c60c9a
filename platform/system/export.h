#pragma once

// Symbols a plug-in exports by name (factories, hooks, panel entries, tables).
#define ONDAK_EXPORT __attribute__((visibility("default")))
// The platform's shared libraries export their whole API.
#define ONDAK_PLATFORM_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define ONDAK_EXTERN_C extern "C"
#else
#define ONDAK_EXTERN_C
#endif

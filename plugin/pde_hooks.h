#pragma once

// Hooks that each shell operation calls first, with that operation's
// arguments. They do nothing but record and clear the current print session.

#include "platform/printing/pde_interface.h"
#include "platform/system/export.h"

/// The session of the most recent Initialize, or null.
// The session the dialog handed the plug-in, read by all its parts.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern OndakPrintSessionRef gCurrentPrintSession;

ONDAK_EXTERN_C ONDAK_EXPORT OSStatus OndakPDEProlog(PMPDEContext* context, OSType* creator,
                                                    OndakValueRef* userOptionKind, OndakValueRef* title, uint32_t* maxH,
                                                    uint32_t* maxV);
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus OndakPDEInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref,
                                                        OndakViewRef parentView, OndakPrintSessionRef printSession);
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus OndakPDESync(PMPDEContext context, OndakPrintSessionRef printSession,
                                                  uint8_t reinitializePlugin);
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus OndakPDEGetSummaryText(PMPDEContext context, OndakValueRef* titleArray,
                                                            OndakValueRef* summaryArray);
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus OndakPDEOpen(PMPDEContext context);
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus OndakPDEClose(PMPDEContext context);
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus OndakPDETerminate(PMPDEContext context, OSStatus lastError);

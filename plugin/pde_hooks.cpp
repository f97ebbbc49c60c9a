/*
 * Keeps the print session of the latest Initialize in one process-wide pointer, which
 * GetCurrentPrintSession reads, until Terminate sets it back to null. The other hooks leave their
 * arguments untouched and answer 0. The pointer is stored with no retain here.
 */
#include "plugin/pde_hooks.h"

// The session the dialog handed the plug-in, read by all its parts.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
OndakPrintSessionRef gCurrentPrintSession = nullptr;

OSStatus OndakPDEProlog(PMPDEContext*, OSType*, OndakValueRef*, OndakValueRef*, uint32_t*, uint32_t*)
{
    return 0;
}

OSStatus OndakPDEInitialize(PMPDEContext, PMPDEFlags*, PMPDERef, OndakViewRef, OndakPrintSessionRef printSession)
{
    gCurrentPrintSession = printSession;
    return 0;
}

OSStatus OndakPDESync(PMPDEContext, OndakPrintSessionRef, uint8_t)
{
    return 0;
}

OSStatus OndakPDEGetSummaryText(PMPDEContext, OndakValueRef*, OndakValueRef*)
{
    return 0;
}

OSStatus OndakPDEOpen(PMPDEContext)
{
    return 0;
}

OSStatus OndakPDEClose(PMPDEContext)
{
    return 0;
}

OSStatus OndakPDETerminate(PMPDEContext, OSStatus)
{
    gCurrentPrintSession = nullptr;
    return 0;
}

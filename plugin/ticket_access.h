#pragma once

// The small layer through which every panel reaches the print session, its
// tickets, the tickets' PPD dictionary and the plug-in bundle.

#include <cstdint>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "platform/printing/print_session.h"
#include "platform/printing/pde_interface.h"

using PMPrintSession = printing::PrintSession*;
using PMTicketRef = printing::Ticket*;

/// The plug-in's bundle, recorded by the shell's Prologue; null before it.
/// Borrowed.
ONDAK_EXTERN_C ONDAK_EXPORT bundle::Bundle* GetPDEBundle(void);
/// Records the bundle that GetPDEBundle returns (the shell's Prologue).
void SetPDEBundle(bundle::Bundle* bundle);

/// The session handed to the most recent Initialize; null after Terminate.
ONDAK_EXTERN_C ONDAK_EXPORT PMPrintSession GetCurrentPrintSession(void);

/// Looks up the session data stored under `ticketName` and, when there is
/// some, stores the ticket it names in `*ticket`. Returns the platform status;
/// on success without such data `*ticket` is left as it was, so callers set
/// it to null first.
OSStatus GetTicketFromSession(PMPrintSession session, const char* ticketName, PMTicketRef* ticket);

/// The option keyword chosen for `keyword` in the ticket's PPD dictionary, as
/// a new string the caller owns; null when an argument is missing, the
/// ticket has no PPD dictionary or the keyword is absent.
plist::Ref<plist::String> PPDCopyCurrentChoice(PMTicketRef ticket, const char* keyword);

/// Stores `choice` under `keyword` in the ticket's PPD dictionary; nothing
/// when an argument is missing or the ticket has no PPD dictionary.
void PPDSetCurrentChoice(PMTicketRef ticket, const char* keyword, const char* choice);

/// Stores `value` as a signed 32-bit number under `key` in a mutable
/// dictionary (nothing for a missing dictionary or key).
void WriteTicketValue(plist::Dictionary* dictionary, const char* key, int32_t value);

/// Says on stderr, once per `key` in the process, that the ticket item (or
/// entry) `key` was ignored because `value` is not `expected` ("a 32-bit
/// whole number", "a dictionary"...): the reader then keeps its default. The
/// kind of `value` is named, never its contents (it may be a code).
void ReportIgnoredTicketItem(const char* key, const plist::Value* value, const char* expected);

/// True when dictionary and key are given, the key is present and its value
/// converts to a signed 32-bit integer without loss (then in `*value`).
bool GetCFIndexFromCFDictionary(const plist::Dictionary* dictionary, const char* key, int32_t* value);

/// Creates a number of `kind` from `*value` and stores it under `key`.
void CFDictionarySetNumber(plist::Dictionary* dictionary, const char* key, const void* value, plist::NumberKind kind);

/// True when `key` holds a number that converts to `kind` without loss;
/// the value is then written to `*value`.
bool CFDictionaryGetNumber(const plist::Dictionary* dictionary, const char* key, void* value, plist::NumberKind kind);

/// Releases the referenced object, if any, and sets the reference to none.
template <class T>
void CFReleaseAndNULL(plist::Ref<T>* reference)
{
    if (reference)
        reference->reset();
}
template <class T>
void CFReleaseAndNULL(T** reference)
{
    if (reference && *reference) {
        (*reference)->release();
        *reference = nullptr;
    }
}

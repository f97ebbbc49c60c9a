/*
 * Finds a ticket by the number stored in the session data, then reads or writes the choices in
 * that ticket's PPD dictionary by keyword. The bundle pointer here and the session pointer in
 * pde_hooks are plain process-wide state with no lock, so they must be set before anything reads
 * them. Ticket and dictionary calls with a missing argument end early with an error, null, false
 * or no effect. The number readers refuse a value that does not convert, and
 * ReportIgnoredTicketItem can then say what kind was found.
 */
#include "plugin/ticket_access.h"
#include "platform/system/diagnostics.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "plugin/pde_hooks.h"

namespace {
// The plug-in's own bundle, set once when it is loaded.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
bundle::Bundle* gBundle = nullptr;
} // namespace

bundle::Bundle* GetPDEBundle(void)
{
    return gBundle;
}

void SetPDEBundle(bundle::Bundle* bundle)
{
    gBundle = bundle;
}

PMPrintSession GetCurrentPrintSession(void)
{
    // Only the pointer's type changes here, so null stays null and no reference is taken for the
    // caller.
    return reinterpret_cast<PMPrintSession>(gCurrentPrintSession);
}

OSStatus GetTicketFromSession(PMPrintSession session, const char* ticketName, PMTicketRef* ticket)
{
    if (!session || !ticketName || !ticket)
        return kPDEParamErr;
    plist::Value* data = nullptr;
    const OSStatus status = session->getSessionData(ticketName, &data);
    if (status != 0 || !data)
        return status;
    const auto* number = plist::As<plist::Number>(data);
    int64_t reference = 0;
    if (!number || !number->getInt64(reference))
        return printing::kInvalidTicket;
    // The number is looked up, not cast to a pointer, so one that names no ticket ends in
    // kInvalidTicket with `*ticket` unchanged.
    if (printing::Ticket* t = printing::TicketFromReference(reference)) {
        *ticket = t;
        return 0;
    }
    return printing::kInvalidTicket;
}

plist::Ref<plist::String> PPDCopyCurrentChoice(PMTicketRef ticket, const char* keyword)
{
    if (!ticket || !keyword || !ticket->ppdDictionary())
        return nullptr;
    auto* choice = ticket->ppdDictionary()->getAs<plist::String>(keyword);
    return choice ? plist::String::create(choice->utf8()) : nullptr;
}

void PPDSetCurrentChoice(PMTicketRef ticket, const char* keyword, const char* choice)
{
    if (!ticket || !keyword || !choice || !ticket->ppdDictionary())
        return;
    ticket->ppdDictionary()->setString(keyword, choice);
}

void WriteTicketValue(plist::Dictionary* dictionary, const char* key, int32_t value)
{
    if (dictionary && key)
        dictionary->setInt32(key, value);
}

namespace {

const char* KindOf(const plist::Value* value)
{
    switch (value->type()) {
    case plist::Type::String:
        return "a string";
    case plist::Type::Number: {
        const auto* n = plist::As<plist::Number>(value);
        int32_t v = 0;
        // The float test comes first, so 2.5 is "a real number". A whole number that does fit 32
        // bits was refused for its range, while 3000000000 does not fit and is "beyond 32 bits".
        return n->isFloat() ? "a real number" : n->getInt32(v) ? "a number out of range" : "a number beyond 32 bits";
    }
    case plist::Type::Boolean:
        return "a boolean";
    case plist::Type::Date:
        return "a date";
    case plist::Type::Data:
        return "data";
    case plist::Type::Array:
        return "an array";
    case plist::Type::Dictionary:
        return "a dictionary";
    }
    return "a value";
}

} // namespace

void ReportIgnoredTicketItem(const char* key, const plist::Value* value, const char* expected)
{
    if (!key || !value || !expected)
        return;
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Only the key counts: a second bad value under the same key stays silent, even if it is
        // of another kind. The guard's block ends before the report, so other threads do not wait
        // for the output.
        if (!reported.insert(key).second)
            return;
    }
    diagnostics::Report("ticket item \"%s\" ignored: it holds %s where %s belongs; the default is used", key,
                        KindOf(value), expected);
}

bool GetCFIndexFromCFDictionary(const plist::Dictionary* dictionary, const char* key, int32_t* value)
{
    if (!dictionary || !key)
        return false;
    const auto* number = dictionary->getAs<plist::Number>(key);
    int32_t v = 0;
    if (!number || !number->getInt32(v))
        return false;
    // `value` may be null when the caller only wants to know whether a usable number is there.
    if (value)
        *value = v;
    return true;
}

void CFDictionarySetNumber(plist::Dictionary* dictionary, const char* key, const void* value, plist::NumberKind kind)
{
    if (!dictionary || !key || !value)
        return;
    // The new number's own reference ends with this statement, so the entry lives on through the
    // one the dictionary holds. `value` must point to storage of the type `kind` names.
    dictionary->set(key, plist::Number::create(kind, value).get());
}

bool CFDictionaryGetNumber(const plist::Dictionary* dictionary, const char* key, void* value, plist::NumberKind kind)
{
    if (!dictionary || !key || !value)
        return false;
    const auto* number = dictionary->getAs<plist::Number>(key);
    return number && number->getValue(kind, value);
}

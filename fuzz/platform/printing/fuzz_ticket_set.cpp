// Ticket-set reader: any property list must load or be refused with a
// reason, never crash; a refused one leaves the session as it was, and a
// loaded one writes out and reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/plist/plist.h"
#include "platform/printing/print_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    plist::Ref<plist::Value> root = plist::ReadXML(bytes, &error);
    if (!root)
        return 0;

    printing::PrintSession session;
    const plist::Ref<plist::Dictionary> before = printing::CopyTicketSetAsPlist(session);
    error.clear();
    if (printing::LoadTicketSetFromPlist(session, root.get(), "fuzz.plist", &error) != 0) {
        if (error.empty())
            std::abort(); // a refusal always says why
        if (!printing::CopyTicketSetAsPlist(session)->equals(*before))
            std::abort(); // nothing of a refused file is loaded
        return 0;
    }
    const plist::Ref<plist::Dictionary> loaded = printing::CopyTicketSetAsPlist(session);
    printing::PrintSession again;
    if (printing::LoadTicketSetFromPlist(again, loaded.get(), "again.plist", &error) != 0)
        std::abort(); // what was written is always readable
    if (!printing::CopyTicketSetAsPlist(again)->equals(*loaded))
        std::abort();
    return 0;
}

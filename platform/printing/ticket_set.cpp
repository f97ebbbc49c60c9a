// Ticket set files: one XML property list holding every ticket of a session.
//
//   <dict>
//     <key>TicketSetVersion</key> <integer>1</integer>
//     <key>Tickets</key>
//     <dict>
//       <key>PMPrintSettingsTicket</key>
//       <dict>
//         <key>Items</key>
//         <dict>
//           <key>com.ondak.print.Banner</key>
//           <dict>
//             <key>Value</key>  any property-list value
//             <key>Client</key> <string>com.ondak.print</string>
//             <key>Locked</key> <false/>
//           </dict>
//         </dict>
//         <key>PPDDictionary</key> <dict> main keyword -> option keyword </dict>   (optional)
//         <key>SubTickets</key>    <dict> name -> a ticket of the same shape </dict> (optional)
//       </dict>
//     </dict>
//   </dict>

#include "platform/printing/print_session.h"

namespace printing {

namespace {

constexpr const char* kVersionKey = "TicketSetVersion";
constexpr const char* kTicketsKey = "Tickets";
constexpr const char* kItemsKey = "Items";
constexpr const char* kPPDKey = "PPDDictionary";
constexpr const char* kSubTicketsKey = "SubTickets";
constexpr const char* kValueKey = "Value";
constexpr const char* kClientKey = "Client";
constexpr const char* kLockedKey = "Locked";
// The top ticket has depth 0, so sub-tickets are read down to depth 8 and one at depth 9 is
// refused. This bounds the recursion on a file's nesting.
constexpr int kDepthLimit = 8;

// Copies items, PPD choices and sub-tickets of `from` into `to`.
void CopyTicketContents(Ticket& to, const Ticket& from)
{
    // setItem's status is dropped here, and it refuses to overwrite a locked item, so `to` has to
    // be empty beforehand. LoadTicketSetFromPlist clears its target first, and TicketFromPlist
    // passes a sub-ticket it has just created.
    for (const auto& [key, item] : from.items())
        to.setItem(key, item.value.get(), item.client, item.locked);
    // Both tickets then share one dictionary, since setPPDDictionary keeps a mutable one by
    // reference. On loading, the source ticket is dropped soon after.
    if (from.ppdDictionary())
        to.setPPDDictionary(from.ppdDictionary());
    for (const auto& [name, sub] : from.subTickets())
        CopyTicketContents(*to.ensureSubTicket(name), *sub);
}

plist::Ref<plist::Dictionary> TicketAsPlist(const Ticket& ticket)
{
    // Items is written even when empty; PPDDictionary only when the ticket has a dictionary, and
    // SubTickets only when there is at least one.
    auto out = plist::Dictionary::createMutable();
    auto items = plist::Dictionary::createMutable();
    for (const auto& [key, item] : ticket.items()) {
        auto entry = plist::Dictionary::createMutable();
        entry->set(kValueKey, item.value.get());
        entry->setString(kClientKey, item.client);
        entry->setBool(kLockedKey, item.locked);
        items->set(key, entry.get());
    }
    out->set(kItemsKey, items.get());
    if (ticket.ppdDictionary())
        out->set(kPPDKey, ticket.ppdDictionary());
    if (!ticket.subTickets().empty()) {
        auto subs = plist::Dictionary::createMutable();
        for (const auto& [name, sub] : ticket.subTickets())
            subs->set(name, TicketAsPlist(*sub).get());
        out->set(kSubTicketsKey, subs.get());
    }
    return out;
}

// Builds a ticket from its file form; on a fault fills `error` with where.
std::unique_ptr<Ticket> TicketFromPlist(const std::string& name, const plist::Value* value, bool withPPD,
                                        const std::string& where, int depth, std::string* error)
{
    // Returns nullptr so that a fault can be reported and the function left in one statement.
    // `where` grows with the nesting, for example: ticket "PMPageFormatTicket" sub-ticket
    // "com.apple.print.PaperInfoTicket".
    auto fail = [&](const std::string& what) {
        if (error)
            *error = where + ": " + what;
        return nullptr;
    };
    if (depth > kDepthLimit)
        return fail("sub-tickets nested too deep");
    const auto* dict = plist::As<plist::Dictionary>(value);
    if (!dict)
        return fail("a ticket must be a dictionary");
    // An entry outside the three known keys fails the load rather than being dropped, so a later
    // save cannot silently lose it.
    for (const auto& key : dict->keys())
        if (key != kItemsKey && key != kPPDKey && key != kSubTicketsKey)
            return fail("unknown entry \"" + key + "\"");

    // With withPPD the ticket starts out with an empty dictionary, so print settings have one even
    // when the file has no PPDDictionary entry.
    auto ticket = std::make_unique<Ticket>(name, withPPD);
    if (const plist::Value* itemsValue = dict->get(kItemsKey)) {
        const auto* items = plist::As<plist::Dictionary>(itemsValue);
        if (!items)
            return fail("\"Items\" must be a dictionary");
        for (const auto& [key, entryValue] : items->items()) {
            // Faults inside an item name its key as well, so they are written to `error` directly
            // instead of through fail(), which knows just the ticket.
            const std::string at = where + " item \"" + key + "\"";
            const auto* entry = plist::As<plist::Dictionary>(entryValue.get());
            if (!entry) {
                if (error)
                    *error = at + ": must be a dictionary with Value, Client and Locked";
                return nullptr;
            }
            // Value is the one required entry. A missing Client becomes an empty string and a
            // missing Locked becomes false, but either one with the wrong type is a fault.
            plist::Value* itemValue = entry->get(kValueKey);
            if (!itemValue) {
                if (error)
                    *error = at + ": has no \"Value\"";
                return nullptr;
            }
            std::string client;
            if (const plist::Value* c = entry->get(kClientKey)) {
                const auto* s = plist::As<plist::String>(c);
                if (!s) {
                    if (error)
                        *error = at + ": \"Client\" must be a string";
                    return nullptr;
                }
                client = s->utf8();
            }
            bool locked = false;
            if (const plist::Value* l = entry->get(kLockedKey)) {
                const auto* b = plist::As<plist::Boolean>(l);
                if (!b) {
                    if (error)
                        *error = at + ": \"Locked\" must be a boolean";
                    return nullptr;
                }
                locked = b->value();
            }
            // The deep copy keeps the ticket independent of the tree it was read from. The
            // temporary reference ends with this statement, after setItem has taken its own.
            ticket->setItem(key, plist::DeepCopy(itemValue, true).get(), client, locked);
        }
    }
    if (const plist::Value* ppdValue = dict->get(kPPDKey)) {
        const auto* ppd = plist::As<plist::Dictionary>(ppdValue);
        if (!ppd)
            return fail("\"PPDDictionary\" must be a dictionary");
        for (const auto& [key, choice] : ppd->items())
            if (!plist::As<plist::String>(choice.get()))
                return fail("PPD choice for \"" + key + "\" must be a string");
        // The copy is made mutable, so setPPDDictionary keeps this very object and does not copy
        // again.
        auto copy = plist::DeepCopy(ppd, true);
        ticket->setPPDDictionary(plist::As<plist::Dictionary>(copy.get()));
    }
    if (const plist::Value* subsValue = dict->get(kSubTicketsKey)) {
        const auto* subs = plist::As<plist::Dictionary>(subsValue);
        if (!subs)
            return fail("\"SubTickets\" must be a dictionary");
        for (const auto& [subName, subValue] : subs->items()) {
            // Sub-tickets start without a PPD dictionary and get one only if their own entry has
            // it. A fault found below has already filled `error` with the full location, so it is
            // passed up unchanged.
            auto sub = TicketFromPlist(subName, subValue.get(), false, where + " sub-ticket \"" + subName + "\"",
                                       depth + 1, error);
            if (!sub)
                return nullptr;
            // Ticket has no way to adopt a finished sub-ticket, so its contents are copied into a
            // new one that the parent owns.
            CopyTicketContents(*ticket->ensureSubTicket(subName), *sub);
        }
    }
    return ticket;
}

} // namespace

plist::Ref<plist::Dictionary> CopyTicketSetAsPlist(const PrintSession& session)
{
    auto root = plist::Dictionary::createMutable();
    root->setInt32(kVersionKey, 1);
    auto tickets = plist::Dictionary::createMutable();
    // A ticket dropped with removeTicket is left out: without the page format ticket, the set
    // holds two entries.
    for (const char* name : {kPrintSettingsTicketName, kPageFormatTicketName, kPrinterInfoTicketName})
        if (const Ticket* t = session.ticket(name))
            tickets->set(name, TicketAsPlist(*t).get());
    root->set(kTicketsKey, tickets.get());
    return root;
}

int32_t SaveTicketSet(const PrintSession& session, const std::string& path, std::string* error)
{
    auto root = CopyTicketSetAsPlist(session);
    return plist::WriteXMLFile(path, *root, error);
}

int32_t LoadTicketSetFromPlist(PrintSession& session, const plist::Value* rootValue, const std::string& sourceName,
                               std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error)
            *error = sourceName + ": " + what;
        return kInvalidTicket;
    };
    const auto* root = plist::As<plist::Dictionary>(rootValue);
    if (!root)
        return fail("not a ticket set (the top level must be a dictionary)");
    for (const auto& key : root->keys())
        if (key != kVersionKey && key != kTicketsKey)
            return fail("unknown entry \"" + key + "\" at the top of the ticket set");
    const auto* version = root->getAs<plist::Number>(kVersionKey);
    // A real number 1.0 fails at isFloat() and an integer 2 at the last test; v starts at 0 so
    // that it cannot pass as version 1 unread.
    int32_t v = 0;
    if (!version || version->isFloat() || !version->getInt32(v) || v != 1)
        return fail("not a ticket set of version 1 (\"TicketSetVersion\" missing, not the integer 1, or unknown)");
    const auto* tickets = root->getAs<plist::Dictionary>(kTicketsKey);
    if (!tickets)
        return fail("\"Tickets\" missing or not a dictionary");

    // Build everything first so that a fault leaves the session untouched.
    std::map<std::string, std::unique_ptr<Ticket>> loaded;
    for (const auto& [name, value] : tickets->items()) {
        if (name != kPrintSettingsTicketName && name != kPageFormatTicketName && name != kPrinterInfoTicketName)
            return fail("unknown ticket \"" + name + "\"");
        std::string why;
        auto t =
            TicketFromPlist(name, value.get(), name == kPrintSettingsTicketName, "ticket \"" + name + "\"", 0, &why);
        if (!t)
            return fail(why);
        loaded.emplace(name, std::move(t));
    }
    // What could not be written back would fail the run after the job was
    // printed; refuse it now, before anything happens.
    std::string why;
    if (plist::WriteXML(*root, &why).empty())
        return fail("holds what a ticket set cannot be written with: " + why);
    // No fault is returned after this point, so the checks above cannot leave the session half
    // replaced. Tickets the file does not name keep their contents.
    for (auto& [name, t] : loaded) {
        Ticket* target = session.ticket(name);
        if (!target)
            continue;
        // clear() also removes locked items, which setItem would refuse to replace. The Ticket
        // object itself stays, so its number in the session data remains valid, but sub-ticket
        // pointers fetched earlier do not.
        target->clear();
        CopyTicketContents(*target, *t);
    }
    return kNoError;
}

int32_t LoadTicketSet(PrintSession& session, const std::string& path, std::string* error)
{
    std::string why;
    auto root = plist::ReadXMLFile(path, &why, true);
    if (!root) {
        // The reader's own message is used as it stands; an empty one is replaced by a text naming
        // the path.
        if (error)
            *error = why.empty() ? path + ": cannot be read" : why;
        return kInvalidTicket;
    }
    return LoadTicketSetFromPlist(session, root.get(), path, error);
}

} // namespace printing

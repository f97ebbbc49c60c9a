/*
 * Stores ticket items and session data, and lets a ticket travel through session data as a plain
 * number. Each Ticket, sub-tickets included, enters its address in a process-wide set when built
 * and leaves it when destroyed; TicketFromReference consults that set before returning a pointer.
 * PrintSession owns its tickets and files each one's number under the ticket's name, so dropping a
 * ticket has to touch both maps. The mutex covers the live set only, not the maps inside tickets
 * and sessions.
 */
#include "platform/printing/print_session.h"

#include <mutex>
#include <set>

namespace printing {

namespace {

// Guards the process-wide set of live tickets below.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gTicketsLock;
// Callers hold gTicketsLock while they use the returned set.
std::set<const Ticket*>& LiveTickets()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* live = new std::set<const Ticket*>;
    return *live;
}

} // namespace

Ticket::Ticket(std::string name, bool withPPDDictionary) : name_(std::move(name))
{
    if (withPPDDictionary)
        ppd_ = plist::Dictionary::createMutable();
    std::lock_guard lock(gTicketsLock);
    LiveTickets().insert(this);
}

Ticket::~Ticket()
{
    // The lock is released when this body ends, before the members are destroyed. Sub-tickets are
    // freed after that and take the same non-recursive mutex in their own destructors.
    std::lock_guard lock(gTicketsLock);
    LiveTickets().erase(this);
}

int64_t Ticket::reference() const
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(this));
}

Ticket* TicketFromReference(int64_t reference)
{
    // The candidate is only compared with the set's entries and not dereferenced, so an arbitrary
    // number can be looked up.
    const auto* candidate = reinterpret_cast<const Ticket*>(static_cast<intptr_t>(reference));
    std::lock_guard lock(gTicketsLock);
    return LiveTickets().count(candidate) ? const_cast<Ticket*>(candidate) : nullptr;
}

int32_t Ticket::setItem(std::string_view key, plist::Value* value, std::string_view client, bool locked)
{
    if (key.empty() || !value)
        return kParamError;
    auto it = items_.find(key);
    if (it != items_.end()) {
        // The lock binds every writer: `client` is not compared, so even the one that locked the
        // item cannot replace it.
        if (it->second.locked)
            return kLockedItem;
        // Value, client and lock flag are replaced together, so an unlocked item can become locked
        // by being written again.
        it->second = TicketItem{plist::retained(value), std::string(client), locked};
        return kNoError;
    }
    items_.emplace(std::string(key), TicketItem{plist::retained(value), std::string(client), locked});
    return kNoError;
}

plist::Value* Ticket::getItem(std::string_view key) const
{
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second.value.get();
}

const TicketItem* Ticket::getItemInfo(std::string_view key) const
{
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
}

int32_t Ticket::removeItem(std::string_view key)
{
    auto it = items_.find(key);
    if (it == items_.end())
        return kItemNotFound;
    if (it->second.locked)
        return kLockedItem;
    items_.erase(it);
    return kNoError;
}

bool Ticket::hasItem(std::string_view key) const
{
    return items_.find(key) != items_.end();
}

void Ticket::setPPDDictionary(plist::Dictionary* dictionary)
{
    // A mutable dictionary is shared with the caller, whose later edits show up in the ticket; an
    // immutable one is deep-copied first. Null installs an empty dictionary even on a ticket built
    // without one.
    if (dictionary && dictionary->isMutable())
        ppd_ = plist::retained(dictionary);
    else if (dictionary)
        ppd_ = plist::Ref<plist::Dictionary>(
            plist::adopt(static_cast<plist::Dictionary*>(plist::DeepCopy(dictionary, true).detach())));
    else
        ppd_ = plist::Dictionary::createMutable();
}

Ticket* Ticket::subTicket(std::string_view name) const
{
    auto it = subTickets_.find(name);
    return it == subTickets_.end() ? nullptr : it->second.get();
}

Ticket* Ticket::ensureSubTicket(std::string_view name)
{
    auto it = subTickets_.find(name);
    if (it != subTickets_.end())
        return it->second.get();
    auto sub = std::make_unique<Ticket>(std::string(name));
    // Taken before the move empties `sub`; the ticket itself stays at the same heap address, so
    // the pointer remains good while the map owns it.
    Ticket* raw = sub.get();
    subTickets_.emplace(std::string(name), std::move(sub));
    return raw;
}

// Locked items are dropped too, and pointers obtained from subTicket or getItem end here. The PPD
// dictionary is renewed only if the ticket had one.
void Ticket::clear()
{
    items_.clear();
    subTickets_.clear();
    if (ppd_)
        ppd_ = plist::Dictionary::createMutable();
}

PrintSession::PrintSession()
{
    for (const char* name : {kPrintSettingsTicketName, kPageFormatTicketName, kPrinterInfoTicketName}) {
        // `==` compares pointers, not text; it works because the list holds that very constant.
        auto t = std::make_unique<Ticket>(name, name == kPrintSettingsTicketName);
        auto ref = plist::Number::createInt64(t->reference());
        data_.emplace(name, ref);
        tickets_.emplace(name, std::move(t));
    }
}

PrintSession::~PrintSession() = default;

int32_t PrintSession::getSessionData(std::string_view name, plist::Value** out) const
{
    if (!out)
        return kParamError;
    auto it = data_.find(name);
    // An absent name still returns kNoError, so a caller detects absence by setting *out to null
    // beforehand.
    if (it != data_.end())
        *out = it->second.get();
    return kNoError;
}

int32_t PrintSession::setSessionData(std::string_view name, plist::Value* value)
{
    if (name.empty() || !value)
        return kParamError;
    // Writing under a ticket's name changes only the data entry; ticket() still returns the ticket
    // the session owns.
    data_[std::string(name)] = plist::retained(value);
    return kNoError;
}

int32_t PrintSession::removeSessionData(std::string_view name)
{
    return data_.erase(std::string(name)) ? kNoError : kItemNotFound;
}

Ticket* PrintSession::ticket(std::string_view name) const
{
    auto it = tickets_.find(name);
    return it == tickets_.end() ? nullptr : it->second.get();
}

void PrintSession::removeTicket(std::string_view name)
{
    auto it = tickets_.find(name);
    if (it == tickets_.end())
        return;
    // The number goes along with the ticket it names. After this, the matching reference accessor,
    // such as printSettings(), must not be called, since it dereferences the lookup result.
    data_.erase(std::string(name));
    tickets_.erase(it);
}

} // namespace printing

#pragma once

// The print session of a running print dialog, its current printer and its
// tickets. A ticket holds items (key -> value with the client identifier that
// wrote it and a lock flag), optionally a PPD dictionary (main keyword ->
// option keyword) and named sub-tickets.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/plist/plist.h"
#include "platform/system/export.h"
#include "platform/system/status.h"

namespace printing {

constexpr const char* kPrintSettingsTicketName = "PMPrintSettingsTicket";
constexpr const char* kPageFormatTicketName = "PMPageFormatTicket";
constexpr const char* kPrinterInfoTicketName = "PMPrinterInfoTicket";
constexpr const char* kPaperInfoTicketName = "com.apple.print.PaperInfoTicket";

// Platform status codes.
constexpr int32_t kNoError = 0;
constexpr int32_t kParamError = platformstatus::kParamErr;
constexpr int32_t kItemNotFound = -9589;
constexpr int32_t kLockedItem = -9590;
constexpr int32_t kInvalidTicket = -9591;

struct Printer {
    std::string name;
    std::string ppdPath;
    std::string deviceURI;
    std::string makeAndModel;
};

struct TicketItem {
    plist::Ref<plist::Value> value;
    std::string client;
    bool locked = false;
};

class ONDAK_PLATFORM_API Ticket {
public:
    /// `withPPDDictionary`: whether the ticket carries a PPD dictionary.
    explicit Ticket(std::string name, bool withPPDDictionary = false);
    ~Ticket();
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    const std::string& name() const { return name_; }

    /// Stores `value` under `key` written by `client`. Refuses a null value or
    /// key (kParamError) and a locked existing item (kLockedItem).
    int32_t setItem(std::string_view key, plist::Value* value, std::string_view client, bool locked = false);
    /// Borrowed; null when absent.
    plist::Value* getItem(std::string_view key) const;
    /// Borrowed; null when absent.
    const TicketItem* getItemInfo(std::string_view key) const;
    /// kItemNotFound when absent, kLockedItem when locked.
    int32_t removeItem(std::string_view key);
    bool hasItem(std::string_view key) const;
    const std::map<std::string, TicketItem, std::less<>>& items() const { return items_; }

    /// Borrowed, mutable, owned by the ticket; null when the ticket has none.
    plist::Dictionary* ppdDictionary() const { return ppd_.get(); }
    /// Gives the ticket a PPD dictionary (an empty one when null).
    void setPPDDictionary(plist::Dictionary* dictionary);

    /// Borrowed; null when absent.
    Ticket* subTicket(std::string_view name) const;
    /// Creates the sub-ticket when absent; borrowed.
    Ticket* ensureSubTicket(std::string_view name);
    const std::map<std::string, std::unique_ptr<Ticket>, std::less<>>& subTickets() const { return subTickets_; }

    /// A number that stands for this ticket in session data. It is only a
    /// name: resolve it with TicketFromReference, which refuses stale ones.
    int64_t reference() const;
    void clear();

private:
    std::string name_;
    std::map<std::string, TicketItem, std::less<>> items_;
    plist::Ref<plist::Dictionary> ppd_;
    std::map<std::string, std::unique_ptr<Ticket>, std::less<>> subTickets_;
};

/// The live ticket named by `reference`, or null for an unknown or freed one.
ONDAK_PLATFORM_API Ticket* TicketFromReference(int64_t reference);

class ONDAK_PLATFORM_API PrintSession {
public:
    /// A session with the three tickets, empty (as a fresh print dialog has
    /// them); the print settings ticket has an empty PPD dictionary.
    PrintSession();
    ~PrintSession();
    PrintSession(const PrintSession&) = delete;
    PrintSession& operator=(const PrintSession&) = delete;

    const Printer& currentPrinter() const { return printer_; }
    void setCurrentPrinter(Printer printer) { printer_ = std::move(printer); }

    /// Session data by name; for the three ticket names it is a number
    /// holding the ticket's reference. `out` is borrowed and left unchanged
    /// when there is no such data; returns 0 (kParamError for a null out).
    int32_t getSessionData(std::string_view name, plist::Value** out) const;
    int32_t setSessionData(std::string_view name, plist::Value* value);
    int32_t removeSessionData(std::string_view name);

    /// Borrowed; null when the session has no ticket of that name.
    Ticket* ticket(std::string_view name) const;
    Ticket& printSettings() const { return *ticket(kPrintSettingsTicketName); }
    Ticket& pageFormat() const { return *ticket(kPageFormatTicketName); }
    Ticket& printerInfo() const { return *ticket(kPrinterInfoTicketName); }

    /// Drops a ticket (as a session without that ticket would be).
    void removeTicket(std::string_view name);

private:
    Printer printer_;
    std::map<std::string, std::unique_ptr<Ticket>, std::less<>> tickets_;
    std::map<std::string, plist::Ref<plist::Value>, std::less<>> data_;
};

// ---- ticket set files ---------------------------------------------------------

/// Writes every ticket of the session (items with value, client and lock
/// flag, PPD dictionary, sub-tickets) into one XML property-list file,
/// atomically. 0 or a negative status with `error` filled.
ONDAK_PLATFORM_API int32_t SaveTicketSet(const PrintSession& session, const std::string& path, std::string* error);
/// The same as a property-list value (what the file holds).
ONDAK_PLATFORM_API plist::Ref<plist::Dictionary> CopyTicketSetAsPlist(const PrintSession& session);

/// Replaces the session's tickets with those of the file. A damaged file or
/// one of the wrong shape is refused with a message naming the file and the
/// fault, and the session is left exactly as it was.
ONDAK_PLATFORM_API int32_t LoadTicketSet(PrintSession& session, const std::string& path, std::string* error);
ONDAK_PLATFORM_API int32_t LoadTicketSetFromPlist(PrintSession& session, const plist::Value* root,
                                                  const std::string& sourceName, std::string* error);

} // namespace printing

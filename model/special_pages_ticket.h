#pragma once

// Where the special pages live in the print settings ticket.

#include <cstdint>
#include <memory>
#include <string_view>

#include "model/special_page.h"
#include "model/special_page_list.h"
#include "settings/ticket_keys.h"

namespace printing {
class Ticket;
}
inline constexpr const char* kSpecialPagesClient = "com.ondak.print";

/// Directions of a synchronisation.
inline constexpr int32_t kSyncToTicket = 0;
inline constexpr int32_t kSyncFromTicket = 1;

/// One line on standard error about a refused or repaired entry of the
/// special pages in the ticket; the same line is written once per process
/// (the ticket is read again at every panel switch).
void ReportSpecialPagesEntry(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Stores `list`'s array under `key` in `ticket` (borrowed), unlocked; an
/// empty list removes the key. -50 without a ticket, else the ticket's status
/// (removing an absent key counts as success).
int32_t StoreSpecialPageList(printing::Ticket* ticket, std::string_view key, const SpecialPageList& list);

/// Empties `list` and adds an insert for every dictionary of the ticket's
/// "com.ondak.print.SpecialPages.InsertList" array, so they come out sorted.
/// Elements that are not dictionaries are skipped. -50 without a ticket.
int32_t LoadInsertList(const printing::Ticket* ticket, InsertList& list);

/// Empties `list` and adds the exception ranges of the ticket's
/// "com.ondak.print.SpecialPages.ExceptionList" array in array order (later
/// ranges win). Elements that are not dictionaries, and ranges that end
/// before they start, are skipped with a diagnostic. -50 without a ticket.
int32_t LoadExceptionPageList(const printing::Ticket* ticket, ExceptionPageList& list);

/// To the ticket (direction 0): each present cover's dictionary under its
/// key, an absent cover removes its key. From the ticket (direction 1): the
/// old covers are deleted and new ones read as the ticket holds them. The
/// slots are owned by the caller. -50 without a ticket or for another
/// direction.
int32_t SyncCovers(printing::Ticket* ticket, int32_t direction, std::unique_ptr<Cover>& front,
                   std::unique_ptr<Cover>& back);

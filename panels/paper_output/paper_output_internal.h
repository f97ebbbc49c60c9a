#pragma once

// What the Paper/Output panel's sources share among themselves.

#include <cstdint>

#include "panels/paper_output/paper_output_panel.h"
#include "plugin/ticket_access.h"
inline constexpr const char* kBookletClient = "O";
#include "model/special_pages_ticket.h" // kBookletLayoutKey
#include "settings/ticket_keys.h"

/// Days from 1904-01-01 to the civil date (proleptic Gregorian).
int64_t DaysSince1904(int64_t year, int64_t month, int64_t day);
/// The midnight that begins tomorrow, in seconds since 1904-01-01 00:00:00
/// local time.
int64_t NextMidnightSince1904();

/// The print settings ticket of the panel's session (borrowed), or null with
/// the failing status in `*status`.
PMTicketRef PaperOutputTicket(PaperOutputContext* c, OSStatus* status);
void PaperOutputWriteNumber(PMTicketRef ticket, const char* key, int32_t value, const char* client);
void PaperOutputWriteBool(PMTicketRef ticket, const char* key, bool value, const char* client);
/// Writes the PPD choice of `value`; nothing when the value has no choice.
void PaperOutputWritePPDValue(PMTicketRef ticket, const char* keyword, int32_t value);
int32_t PaperOutputReadPPDValue(PMTicketRef ticket, const char* keyword, int32_t fallback);

/// The record's booklet options.
settings::BookletOptions BookletOptionsOf(const PaperOutputContext* c);

/// Stores the record's booklet options (and the job paper they change, when
/// the ticket has none yet) and remembers them as read.
void PaperOutputWriteBookletOptions(PaperOutputContext* c, PMTicketRef ticket);

/// The first staple value that is not 1, else 1.
int32_t CurrentStapleValue(const PaperOutputContext* c);

/// Builds the sections and controls (first Open).
void OpenFirstTime(PaperOutputContext* c);
/// New summary views at the remembered frames (later Opens).
void ReopenSummaries(PaperOutputContext* c);
/// Remembers the summary views' frames and destroys them (Close).
void CloseSummaries(PaperOutputContext* c);
void RemovePaperOutputHandlers(PaperOutputContext* c);

/// The stock summary of the job stock, with the separators line for
/// transparencies, into the paper summary view (when there is one).
void RefreshPaperSummary(PaperOutputContext* c);
/// A fresh CreateFinishingString into the finishing summary view.
void RefreshFinishingSummary(PaperOutputContext* c);
/// The two-sided popup for the record: value 2 and disabled during booklet
/// layout, else `duplex` and enabled.
void ShowDuplexPopup(PaperOutputContext* c);
/// False when the printer's installable options rule out both two-sided
/// choices (the duplex unit is not installed).
bool TwoSidedInstalled();
/// Brings the picture's name property up to date and asks for a draw.
void RedrawPicture(PaperOutputContext* c, PaperOutputPicture picture);
/// The Setup button of the job type.
void EnableDisableJobTypeSetupButton(PaperOutputContext* c);

#pragma once

// The host's own script commands: the print dialog's buttons and pane
// popup, the shell's panel chooser by title, and checks on the tickets.

#include <string>

#include "host/print_dialog.h"
#include "platform/toolkit/script.h"

namespace host {

/// Carries out `command` on `dialog`; toolkit::kScriptUnknownCommand for a
/// command that is not the host's.
int32_t RunHostScriptCommand(PrintDialog& dialog, printing::PrintSession& session,
                             const toolkit::ScriptCommand& command, std::string* message);

/// The text a ticket value is compared with: strings as they are, integers
/// in decimal, reals in shortest form, booleans "true"/"false".
std::string TicketValueText(const plist::Value* value);

/// The value at "key" or "key/entry/..." (dictionary entries, array
/// indices) in `ticket`, or null. Borrowed.
const plist::Value* FindTicketValue(const printing::Ticket& ticket, const std::string& path);

/// Remembers an address the dialog opened (for "check-url").
void RecordOpenedURL(const std::string& url);

} // namespace host

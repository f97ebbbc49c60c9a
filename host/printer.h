#pragma once

#include <string>
#include <vector>

#include "platform/printing/print_session.h"

namespace host {

/// The current printer from a PPD file and device URI given on the command
/// line, or from a CUPS destination (its PPD and device URI come from CUPS;
/// an empty name means the default destination). 0 or non-zero with `error`.
int FindPrinter(const std::string& ppdPath, const std::string& deviceURI, const std::string& cupsName,
                printing::Printer* out, std::string* error);

/// The names of CUPS's destinations (queues and instances, "queue/instance")
/// in CUPS's order. 0, or non-zero with `error` when CUPS cannot be asked.
int ListCupsPrinters(std::vector<std::string>* names, std::string* error);

/// Makes `printer` the session's current printer and tells the dialog what
/// the printing system knows about it (its make and model).
void UsePrinter(printing::PrintSession& session, const printing::Printer& printer);

/// "keyword=choice" lines for the PPD choices of the print settings ticket,
/// in the form the lp command takes (-o keyword=choice): only choices the
/// printer's PPD has (or custom values of an option that allows them); any
/// other is left out with a line on stderr. A keyword or choice that is no
/// PPD name (blanks, line breaks, ':' or '/') writes nothing: non-zero with
/// `error`.
int CupsOptionsFromTickets(const printing::PrintSession& session, std::string* lines, std::string* error);

} // namespace host

#pragma once

// Text that a fax job keeps in the ticket: what an address-book card or the
// keyboard brings in is cleaned before it is stored, so that the ticket can
// always be written.

#include <string>
#include <string_view>

/// `text` without what a ticket cannot carry or a reader cannot see:
/// control characters (C0, DEL, C1), non-characters (U+FFFE, U+FFFF,
/// U+FDD0-U+FDEF and the last two of every plane); ill-formed UTF-8 becomes
/// U+FFFD. With `multiline` tabs and line breaks stay (CR LF and CR become
/// LF); without, each becomes a space.
std::string CleanFaxText(std::string_view text, bool multiline = false);

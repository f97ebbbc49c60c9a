#pragma once

// Mnemonics in string tables. A title names its keyboard letter with an
// underscore before it: "_Print" (Alt+P), "Mirrored _Output:"; a language
// whose script has no such letters adds one in parentheses: "印刷(_P)".
// "__" is an underscore itself. Only the first marker counts.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system/export.h"

namespace bundle {

/// A marked title taken apart.
struct MnemonicTitle {
    /// The text shown: markers removed ("Print", "印刷(P)").
    std::string text;
    /// The letter or digit, lower case (ASCII); 0 when the title has none.
    char32_t key = 0;
    /// Byte offset of that letter in `text`; npos when none.
    size_t offset = std::string::npos;
};

/// Parses a marked title. A marker before anything but an ASCII letter or
/// digit, and every marker after the first, is dropped (WellFormedMnemonic
/// names such faults).
ONDAK_PLATFORM_API MnemonicTitle ParseMnemonic(std::string_view marked);
/// The text where no mnemonic is shown (summaries, menus, alerts): markers
/// removed, and a parenthesized "(_P)" removed whole.
ONDAK_PLATFORM_API std::string StripMnemonic(std::string_view marked);
/// Plain text as a marked title with no mnemonic ("a_b" -> "a__b").
ONDAK_PLATFORM_API std::string EscapeMnemonic(std::string_view plain);
/// The marked form of a parsed title (what ParseMnemonic takes back).
ONDAK_PLATFORM_API std::string MarkedTitle(const MnemonicTitle& title);
/// Empty when `marked` is well formed: at most one marker, before an ASCII
/// letter or digit; else what is wrong.
ONDAK_PLATFORM_API std::string WellFormedMnemonic(std::string_view marked);

} // namespace bundle

#pragma once

// Small printer descriptions written inline by a test, so the fixture shows
// the very lines that matter.

#include <string>

namespace testsupport {

/// A small but complete PPD: the header lines (with `declaration`, e.g.
/// "*LanguageEncoding: ISOLatin1\n", which may be empty), one page size and
/// then `body`.
std::string MiniPPD(const std::string& declaration, const std::string& body, const std::string& manufacturer = "Ondak");

} // namespace testsupport

#pragma once

// Platform services the dialogs use: opening pages and addresses with the
// desktop's opener, and the help system's lookups.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/export.h"

namespace toolkit {

/// No program to open pages with is installed (xdg-open is not on PATH).
constexpr int32_t kNoURLOpenerErr = -30597;

/// Opens a URL (file:// or https://). Returns 0 or a failure status.
using URLOpener = std::function<int32_t(const std::string& url)>;
/// Replaces the opener (tests record the URLs); an empty function restores
/// the default, which runs "xdg-open URL" without a shell and does not wait
/// (kNoURLOpenerErr when there is no xdg-open on PATH).
ONDAK_PLATFORM_API void SetURLOpener(URLOpener opener);
/// Opens `url` with the current opener.
ONDAK_PLATFORM_API int32_t OpenURL(const std::string& url);

/// The help system. A help book is a folder of HTML pages; its start page is
/// "index.html" (else the first of "index.htm", "<BookName>.html").
/// Opens `page` (relative to the book folder; empty: the start page) at
/// `anchor` (may be empty). kFileNotFoundErr (-43) when the page is not
/// there; else the opener's status.
ONDAK_PLATFORM_API int32_t OpenHelpPage(const std::string& bookFolder, const std::string& page,
                                        const std::string& anchor);
/// Looks `anchor` up in the book (the first page with name="anchor" or
/// id="anchor") and opens that page at it. kFileNotFoundErr when no page has
/// it.
ONDAK_PLATFORM_API int32_t LookUpHelpAnchor(const std::string& bookFolder, const std::string& anchor);

} // namespace toolkit

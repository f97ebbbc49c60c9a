#pragma once

// The bundle's help book: a folder of HTML pages among the bundle's
// resources, named by the information entry "CFBundleHelpBookName".

#include <cstdint>

#include "platform/bundle/bundle.h"

/// Opens the help book of `bundle`. With an anchor and no page: looks the
/// anchor up in the book. Otherwise goes to `page` (relative to the book; the
/// start page when null or empty), at `anchor` when one is given. -50 without
/// a bundle or without a string "CFBundleHelpBookName"; -43 when the book or
/// the page is not there; else the help system's status. With no opener
/// installed (kNoURLOpenerErr) the user is told so in an alert first.
int32_t DisplayHelp(const bundle::Bundle* bundle, const char* page, const char* anchor);

/// Tells the user in an alert ("NoURLOpener", texts of `bundle`) that no
/// program to open pages with is installed. 0, or the alert's status.
int32_t ReportNoURLOpener(const bundle::Bundle* bundle);

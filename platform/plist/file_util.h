#pragma once

// File helpers of the property-list library (internal).

#include <cstdint>
#include <string>
#include <string_view>

namespace plist::detail {

/// Reads the whole regular file at `path` into `out`. On failure returns
/// false with `error` naming the file and the cause.
bool ReadWholeFile(const std::string& path, std::string& out, std::string& error);

/// Replaces the file at `path` with `data`: writes a new file in the same
/// folder, flushes it to disk and renames it over the old one, so that a
/// reader sees either the old or the new contents. Keeps the old file's
/// permissions. Returns 0 or a negative errno; on failure the temporary file
/// is removed, the old file is untouched and `error` names the file.
int32_t WriteFileAtomically(const std::string& path, std::string_view data, std::string& error);

} // namespace plist::detail

#pragma once

// The general status codes of the platform's functions; the toolkit and the
// system's own code name these rather than spelling the numbers.

#include <cstdint>

namespace platformstatus {

constexpr int32_t kNoErr = 0;
/// A missing or unusable argument.
constexpr int32_t kParamErr = -50;
/// A file (or help page location) that is not there.
constexpr int32_t kFileNotFoundErr = -43;

} // namespace platformstatus

#pragma once

// The accounting codes live in fixed 80-byte buffers. Whatever is typed,
// pasted or read from a ticket goes through here, so a buffer is never
// overrun and a multi-byte character is never cut in half.

#include <cstddef>
#include <string>
#include <string_view>

/// Size of every identifier buffer, the terminator included.
constexpr size_t kIdentifierBufferSize = 80;

/// Copies at most `maxBytes` bytes of the UTF-8 `text` into `buffer` (of
/// `bufferSize` bytes, never more than bufferSize - 1 of them), cut back to
/// the last whole character, and terminates right after the bytes taken.
/// Copying stops at an embedded zero byte. Returns the number of bytes
/// copied; nothing is written when `buffer` is null or `bufferSize` is 0.
size_t CopyIdentifier(char* buffer, size_t bufferSize, std::string_view text, size_t maxBytes = std::string::npos);

/// The longest prefix of `text` of at most `maxBytes` bytes that ends on a
/// character boundary (and before any zero byte).
std::string_view IdentifierPrefix(std::string_view text, size_t maxBytes);

#include "accounting/identifier.h"

#include <algorithm>
#include <cstring>

std::string_view IdentifierPrefix(std::string_view text, size_t maxBytes)
{
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    size_t n = std::min(text.size(), maxBytes);
    // Back up over continuation bytes so the character at the cut is either
    // taken whole or left out.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return text.substr(0, n);
}

size_t CopyIdentifier(char* buffer, size_t bufferSize, std::string_view text, size_t maxBytes)
{
    if (!buffer || bufferSize == 0)
        return 0;
    const std::string_view taken = IdentifierPrefix(text, std::min(maxBytes, bufferSize - 1));
    if (!taken.empty())
        std::memcpy(buffer, taken.data(), taken.size());
    buffer[taken.size()] = '\0';
    return taken.size();
}

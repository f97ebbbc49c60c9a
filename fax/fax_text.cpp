/*
 * Cleans text in one pass: it decodes a code point, folds line breaks, drops what may not stay and
 * encodes the rest again.
 */
#include "fax/fax_text.h"

#include "platform/system/utf.h"

namespace {

bool IsNonCharacter(char32_t cp)
{
    // The mask catches the last two code points of a plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

} // namespace

std::string CleanFaxText(std::string_view text, bool multiline)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!utf::DecodeUtf8(text, pos, cp))
            cp = utf::kReplacementChar;
        if (cp == '\r') {
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
            cp = '\n';
        }
        if (cp == '\n' || cp == '\t') {
            out += multiline ? char(cp) : ' ';
            continue;
        }
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || IsNonCharacter(cp))
            continue;
        utf::AppendUtf8(out, cp);
    }
    return out;
}

/*
 * Converts titles between their marked form and the shown text with its mnemonic letter. Each
 * function makes one pass over the bytes, which suits UTF-8 because an underscore, a parenthesis
 * or an ASCII letter cannot occur inside a multi-byte sequence. ParseMnemonic and MarkedTitle are
 * counterparts, while WellFormedMnemonic reports the markers that parsing drops silently.
 */
#include "platform/bundle/mnemonic.h"

namespace bundle {

namespace {

bool IsMnemonicLetter(char c)
{
    // Explicit ranges keep the test independent of the locale and false for the bytes of non-ASCII
    // characters, where char may be negative.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char32_t Lower(char c)
{
    return char32_t((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

} // namespace

MnemonicTitle ParseMnemonic(std::string_view marked)
{
    MnemonicTitle out;
    out.text.reserve(marked.size());
    for (size_t i = 0; i < marked.size(); ++i) {
        char c = marked[i];
        if (c != '_') {
            out.text.push_back(c);
            continue;
        }
        if (i + 1 < marked.size() && marked[i + 1] == '_') {
            out.text.push_back('_');
            ++i;
            continue;
        }
        if (i + 1 < marked.size() && IsMnemonicLetter(marked[i + 1]) && out.key == 0) {
            out.key = Lower(marked[i + 1]);
            // The letter itself is appended on the next pass, so the current length is its offset:
            // "Mirrored _Output:" gives key 'o' at offset 9.
            out.offset = out.text.size();
        }
        // Any other marker is dropped: it is no letter of the text.
    }
    return out;
}

std::string StripMnemonic(std::string_view marked)
{
    std::string out;
    out.reserve(marked.size());
    for (size_t i = 0; i < marked.size(); ++i) {
        char c = marked[i];
        if (c == '(' && i + 3 < marked.size() && marked[i + 1] == '_' && IsMnemonicLetter(marked[i + 2]) &&
            marked[i + 3] == ')') {
            // "印刷(_P)": the letter is there only to be pressed.
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            // Moves to the closing parenthesis, which the loop's own step then passes.
            i += 3;
            continue;
        }
        if (c != '_') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < marked.size() && marked[i + 1] == '_') {
            out.push_back('_');
            ++i;
        }
    }
    return out;
}

std::string EscapeMnemonic(std::string_view plain)
{
    std::string out;
    out.reserve(plain.size());
    for (char c : plain) {
        if (c == '_')
            out.push_back('_');
        out.push_back(c);
    }
    return out;
}

std::string MarkedTitle(const MnemonicTitle& title)
{
    std::string out;
    out.reserve(title.text.size() + 1);
    for (size_t i = 0; i < title.text.size(); ++i) {
        // An offset of npos matches no index, so a title without a mnemonic gets no marker. The
        // text "_P" with offset 1 comes out as "___P".
        if (i == title.offset)
            out.push_back('_');
        if (title.text[i] == '_')
            out.push_back('_');
        out.push_back(title.text[i]);
    }
    return out;
}

std::string WellFormedMnemonic(std::string_view marked)
{
    int markers = 0;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] != '_')
            continue;
        if (i + 1 < marked.size() && marked[i + 1] == '_') {
            // Skipping the pair keeps its second underscore from being taken for a marker.
            ++i;
            continue;
        }
        if (i + 1 >= marked.size() || !IsMnemonicLetter(marked[i + 1]))
            return "a marker before no letter or digit at byte " + std::to_string(i);
        if (++markers > 1)
            return "more than one marker";
    }
    return {};
}

} // namespace bundle

// A ticket's PPD choice on arbitrary bytes, against the example PPD: the
// first byte picks the keyword, the rest is the choice. What is let through
// is a PPD name or a "Custom." value of printable characters without
// blanks, and ShellQuoted gives back a word a shell reads as the text itself.

#include <cstdint>
#include <cstdlib>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "host/ppd_choice.h"

namespace {

// The word a POSIX shell makes of `quoted` when it holds only plain
// characters and single-quoted runs; false when it holds anything else.
bool Unquote(const std::string& quoted, std::string* out)
{
    out->clear();
    bool inQuotes = false;
    for (size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (inQuotes) {
            if (c == '\'')
                inQuotes = false;
            else
                *out += c;
        } else if (c == '\'') {
            inQuotes = true;
        } else if (c == '\\' && i + 1 < quoted.size() && quoted[i + 1] == '\'') {
            *out += '\'';
            ++i;
        } else if (isalnum(static_cast<unsigned char>(c)) || std::string("@%+=:,./_-").find(c) != std::string::npos) {
            *out += c;
        } else {
            return false;
        }
    }
    return !inQuotes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Opened once for the run: libFuzzer calls this for every input.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static ppd_file_t* ppd = ppdOpenFile(ONDAK_EXAMPLE_PPD);
    if (size == 0 || !ppd)
        return 0;
    static const char* const kKeywords[] = {"PageSize", "PageRegion", "MediaType", "Duplex", "OutputBin", "Bad Key"};
    const std::string keyword = kKeywords[data[0] % (sizeof kKeywords / sizeof *kKeywords)];
    const std::string choice(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string why;
    const host::ChoiceCheck check = host::CheckPPDChoice(data[0] & 0x80 ? nullptr : ppd, keyword, choice, &why);
    if (check == host::ChoiceCheck::Valid) {
        if (!host::IsPPDName(keyword))
            abort();
        const bool custom = choice.rfind("Custom.", 0) == 0 || choice.rfind("custom.", 0) == 0;
        if (!custom && !host::IsPPDName(choice))
            abort();
        for (unsigned char c : choice)
            if (c <= 32 || c >= 127)
                abort();
    }
    if (check == host::ChoiceCheck::Refused && why.empty())
        abort();
    std::string word;
    if (!Unquote(host::ShellQuoted(choice), &word) || word != choice)
        abort();
    return 0;
}

#pragma GCC diagnostic pop

#include "vocabulary/ppd_access.h"
#include "vocabulary/installed_features.h"
#include "platform/system/diagnostics.h"

// libcups marks its whole PPD interface deprecated; it is still the PPD
// reader of the platform, so the warning is silenced for this file only.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/printing/shared_ppd.h"
#include "platform/system/system_info.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/views.h"
#include "plugin/ticket_access.h"
#include "vocabulary/ppd_text.h"

namespace {

// The current printer's PPD, opened once and kept until closed: the parse
// the host and the other bundle share, or one of its own when the outside
// localization hook edits it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::shared_ptr<ppd_file_t> gCurrentPPD;
std::string gOpenError; // why the last PPDGetCurrent could not open the file
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The file-system representation of the printer's PPD location must fit a
// buffer of this size, terminator included.
constexpr size_t kMaxPathBytes = 1024;

constexpr int32_t kNotFoundErr = -9589;

// The outside hook takes the freshly opened PPD record; its result is unused.
using InvokeLocalizedPPDProc = int32_t (*)(ppd_file_t*);

// The "LanguageEncoding" value as the file declares it; libcups reports
// "UTF-8" in lang_encoding for every file that declares one. Looked up by a
// scan rather than ppdFindAttr, which would move the PPD's attribute cursor
// under a caller that is walking it.
const char* DeclaredEncoding(const ppd_file_t* ppd)
{
    for (int i = 0; i < ppd->num_attrs; ++i)
        if (std::strcmp(ppd->attrs[i]->name, "LanguageEncoding") == 0)
            return ppd->attrs[i]->value;
    return nullptr;
}

const char* CharsetName(PPDTextEncoding encoding)
{
    switch (encoding) {
    case PPDTextEncoding::ISOLatin1:
        return "ISO-8859-1";
    case PPDTextEncoding::ISOLatin2:
        return "ISO-8859-2";
    case PPDTextEncoding::ISOLatin5:
        return "ISO-8859-9";
    case PPDTextEncoding::ShiftJIS:
        return "Shift_JIS";
    case PPDTextEncoding::UTF8:
        return "UTF-8";
    case PPDTextEncoding::MacRoman:
        break;
    }
    return "macintosh";
}

// How libcups decoded the file's texts into the UTF-8 it hands out. It
// reads the declaration case-insensitively, takes ISO 8859-1 when there is
// none and copies the bytes unchanged for names it does not know.
enum class CupsReading { Latin1, Latin2, Cyrillic, ShiftJIS, MacRoman, Windows1252, Copied };

CupsReading LibcupsReading(const char* declared)
{
    if (!declared)
        return CupsReading::Latin1;
    if (!strcasecmp(declared, "ISOLatin1"))
        return CupsReading::Latin1;
    if (!strcasecmp(declared, "ISOLatin2"))
        return CupsReading::Latin2;
    if (!strcasecmp(declared, "ISOLatin5"))
        return CupsReading::Cyrillic; // libcups takes ISO 8859-5 here
    if (!strcasecmp(declared, "JIS83-RKSJ"))
        return CupsReading::ShiftJIS;
    if (!strcasecmp(declared, "MacStandard"))
        return CupsReading::MacRoman;
    if (!strcasecmp(declared, "WindowsANSI"))
        return CupsReading::Windows1252;
    return CupsReading::Copied;
}

PPDTextEncoding EncodingForDeclaration(const char* name)
{
    if (!name)
        return PPDTextEncoding::MacRoman;
    if (!std::strcmp(name, "ISOLatin1"))
        return PPDTextEncoding::ISOLatin1;
    if (!std::strcmp(name, "ISOLatin2"))
        return PPDTextEncoding::ISOLatin2;
    if (!std::strcmp(name, "ISOLatin5"))
        return PPDTextEncoding::ISOLatin5;
    if (!std::strcmp(name, "JIS83-RKSJ"))
        return PPDTextEncoding::ShiftJIS;
    if (!std::strcmp(name, "UTF-8") || !std::strcmp(name, "UTF8"))
        return PPDTextEncoding::UTF8;
    return PPDTextEncoding::MacRoman;
}

const char* CharsetName(CupsReading reading)
{
    switch (reading) {
    case CupsReading::Latin1:
        return "ISO-8859-1";
    case CupsReading::Latin2:
        return "ISO-8859-2";
    case CupsReading::Cyrillic:
        return "ISO-8859-5";
    case CupsReading::ShiftJIS:
        return "Shift_JIS";
    case CupsReading::MacRoman:
        return "macintosh";
    case CupsReading::Windows1252:
        return "windows-1252";
    case CupsReading::Copied:
        break;
    }
    return nullptr;
}

bool SameReading(PPDTextEncoding ours, CupsReading cups)
{
    switch (ours) {
    case PPDTextEncoding::ISOLatin1:
        return cups == CupsReading::Latin1;
    case PPDTextEncoding::ISOLatin2:
        return cups == CupsReading::Latin2;
    case PPDTextEncoding::ShiftJIS:
        return cups == CupsReading::ShiftJIS;
    case PPDTextEncoding::MacRoman:
        return cups == CupsReading::MacRoman;
    case PPDTextEncoding::UTF8:
        return cups == CupsReading::Copied;
    case PPDTextEncoding::ISOLatin5:
        return false;
    }
    return false;
}

// The file's "LanguageVersion" ("English", "French").
std::string DeclaredLanguage(const ppd_file_t* ppd)
{
    for (int i = 0; i < ppd->num_attrs; ++i)
        if (std::strcmp(ppd->attrs[i]->name, "LanguageVersion") == 0)
            return ppd->attrs[i]->value ? ppd->attrs[i]->value : "";
    return "English"; // the PPD format's default
}

// Whether the file translates its options into `code` ("fr", "de_CH").
// libcups keeps only the translations of the language it reads from the
// environment, so a language it dropped counts as absent.
bool HasTranslations(const ppd_file_t* ppd, const std::string& code)
{
    const std::string name = code + ".Translation";
    for (int i = 0; i < ppd->num_attrs; ++i)
        if (name == ppd->attrs[i]->name)
            return true;
    return false;
}

// The translation of `choice` of `option` into `code`, as UTF-8 (libcups
// hands translations over unconverted); empty when the file has none.
std::string TranslatedChoiceText(const ppd_file_t* ppd, const std::string& code, const char* option, const char* choice)
{
    const std::string name = code + "." + option;
    for (int i = 0; i < ppd->num_attrs; ++i) {
        const ppd_attr_t* a = ppd->attrs[i];
        if (name == a->name && std::strcmp(a->spec, choice) == 0 && a->text[0])
            return ppdtext::SanitizeUTF8(a->text);
    }
    return {};
}

std::string ChoiceText(const ppd_file_t* ppd, const std::string& language, const ppd_option_t* option,
                       const ppd_choice_t* choice)
{
    if (!language.empty()) {
        std::string translated = TranslatedChoiceText(ppd, language, option->keyword, choice->choice);
        if (!translated.empty())
            return translated;
    }
    return PPDTextToUTF8(ppd, choice->text);
}

// A keyword as the PPD's own bytes (keywords are not converted by libcups).
bool KeywordBytes(const ppd_file_t* ppd, const char* keyword, std::string* out)
{
    return ppdtext::EncodeFromUTF8(keyword, CharsetName(PPDGetEncoding(ppd)), out);
}

ppd_option_t* FindOption(ppd_file_t* ppd, const char* keyword)
{
    std::string bytes;
    if (!KeywordBytes(ppd, keyword, &bytes))
        return nullptr;
    return ppdFindOption(ppd, bytes.c_str());
}

// Keywords and choice names as strings: their bytes in the PPD's encoding.
plist::Ref<plist::String> StringFromKeyword(const ppd_file_t* ppd, const char* bytes)
{
    std::string utf8;
    if (!ppdtext::DecodeToUTF8(bytes, CharsetName(PPDGetEncoding(ppd)), false, &utf8))
        utf8 = ppdtext::SanitizeUTF8(bytes);
    return plist::String::create(utf8);
}

uint32_t SystemVersionNumber()
{
    const auto version = systeminfo::GetSystemVersion();
    if (!version)
        return 0;
    if (version->major > 10)
        return 0xFFFF;
    const auto digit = [](int v) { return uint32_t(v < 0 ? 0 : (v > 15 ? 15 : v)); };
    return (uint32_t(version->major / 10) << 12) | (uint32_t(version->major % 10) << 8) | (digit(version->minor) << 4) |
           digit(version->bugfix > 9 ? 9 : version->bugfix);
}

// The outside hook that localizes a freshly opened PPD in place; null when
// there is none to call.
InvokeLocalizedPPDProc FindLocalizationHook()
{
    if (SystemVersionNumber() <= 0x104F)
        return nullptr;
    bundle::Bundle* own = bundle::Bundle::findByIdentifier(kOndakFeaturesBundleIdentifier);
    if (!own)
        return nullptr;
    bundle::Bundle* hook = bundle::Bundle::open(own->path() + "/Contents/Resources/VeyCups.plugin/");
    if (!hook)
        return nullptr;
    return reinterpret_cast<InvokeLocalizedPPDProc>(hook->symbol("InvokeLocalizedPPD"));
}

} // namespace

ppd_file_t* PPDGetCurrent()
{
    if (gCurrentPPD)
        return gCurrentPPD.get();
    printing::PrintSession* session = GetCurrentPrintSession();
    if (!session)
        return nullptr;
    const std::string& path = session->currentPrinter().ppdPath;
    if (path.empty() || path.size() + 1 > kMaxPathBytes)
        return nullptr;
    if (InvokeLocalizedPPDProc hook = FindLocalizationHook()) {
        // The hook changes the PPD's texts: it gets a parse no one else reads.
        gCurrentPPD = std::shared_ptr<ppd_file_t>(ppdOpenFile(path.c_str()), ppdClose);
        if (gCurrentPPD) {
            gOpenError.clear();
            hook(gCurrentPPD.get());
        } else {
            int line = 0;
            const ppd_status_t status = ppdLastError(&line);
            gOpenError = std::string(ppdErrorString(status)) + (line > 0 ? " on line " + std::to_string(line) : "");
        }
        return gCurrentPPD.get();
    }
    gCurrentPPD = printing::OpenSharedPPD(path, printing::PPDReading::AsWritten, &gOpenError);
    return gCurrentPPD.get();
}

std::string PPDCurrentOpenError()
{
    return gOpenError;
}

void PPDCloseCurrent()
{
    gCurrentPPD.reset();
}

std::string PPDTextLanguage(const ppd_file_t* ppd)
{
    if (!ppd)
        return {};
    const std::string written = DeclaredLanguage(ppd);
    // Each language the user reads comes as its folder name ("French")
    // followed by its codes ("fr_CA", "fr"), best first.
    for (const std::string& entry : bundle::PreferredLocalizations()) {
        const bool isCode = !entry.empty() && entry[0] >= 'a' && entry[0] <= 'z';
        if (!isCode && strcasecmp(entry.c_str(), written.c_str()) == 0)
            return {};
        if (isCode && HasTranslations(ppd, entry))
            return entry;
    }
    return {};
}

PPDTextEncoding PPDGetEncoding(const ppd_file_t* ppd)
{
    if (!ppd)
        return PPDTextEncoding::MacRoman;
    const char* declared = DeclaredEncoding(ppd);
    // A libcups that keeps the declaration in lang_encoding has no attribute.
    return EncodingForDeclaration(declared ? declared : ppd->lang_encoding);
}

std::string PPDTextToUTF8(const ppd_file_t* ppd, const char* text)
{
    if (!text)
        return {};
    if (!ppd)
        return ppdtext::SanitizeUTF8(text);
    const char* declared = DeclaredEncoding(ppd);
    const PPDTextEncoding ours = EncodingForDeclaration(declared ? declared : ppd->lang_encoding);
    const CupsReading cups = LibcupsReading(declared);
    if (SameReading(ours, cups))
        return ppdtext::SanitizeUTF8(text);
    // libcups read the file in another charset than the one it declares (or
    // than the one this printer family assumes without a declaration): undo
    // its reading to get the file's bytes back, then decode those once.
    std::string bytes;
    if (cups == CupsReading::Copied)
        bytes = text;
    else if (!ppdtext::EncodeFromUTF8(text, CharsetName(cups), &bytes))
        return ppdtext::SanitizeUTF8(text);
    std::string utf8;
    if (!ppdtext::DecodeToUTF8(bytes, CharsetName(ours), false, &utf8))
        return ppdtext::SanitizeUTF8(text);
    return utf8;
}

plist::Ref<plist::String> PPDCopyChoiceText(ppd_file_t* ppd, const char* keyword, const char* choice)
{
    if (!ppd || !keyword || !choice)
        return nullptr;
    ppd_option_t* option = FindOption(ppd, keyword);
    std::string choiceBytes;
    if (!option || !KeywordBytes(ppd, choice, &choiceBytes))
        return nullptr;
    ppd_choice_t* found = ppdFindChoice(option, choiceBytes.c_str());
    if (!found)
        return nullptr;
    return plist::String::create(ChoiceText(ppd, PPDTextLanguage(ppd), option, found));
}

plist::Ref<plist::String> PPDCopyDefaultChoice(ppd_file_t* ppd, const char* keyword)
{
    if (!ppd || !keyword)
        return nullptr;
    ppd_option_t* option = FindOption(ppd, keyword);
    if (!option)
        return nullptr;
    return StringFromKeyword(ppd, option->defchoice);
}

int32_t PPDPopulateMenuWithChoices(toolkit::Menu* menu, ppd_file_t* ppd, const char* keyword, uint32_t command,
                                   bool markDefaults)
{
    if (!menu || !ppd || !keyword)
        return 0;
    if (markDefaults)
        ppdMarkDefaults(ppd);
    menu->deleteAllItems();
    ppd_option_t* option = FindOption(ppd, keyword);
    if (!option) {
        diagnostics::Report("Expected PPD option not found: %s", keyword);
        return menu->count();
    }
    int skipped = 0;
    const std::string language = PPDTextLanguage(ppd);
    for (int i = 0; i < option->num_choices; ++i) {
        ppd_choice_t& choice = option->choices[i];
        // Only a conflict this option takes part in counts: one between
        // other options' defaults must not empty the menu.
        if (markDefaults && ppdMarkOption(ppd, option->keyword, choice.choice) > 0 && option->conflicted)
            continue;
        // Hardware the printer lacks is not offered.
        if (PPDInstallableForbiddingChoice(ppd, option->keyword, choice.choice))
            continue;
        const std::string choiceKeyword = StringFromKeyword(ppd, choice.choice)->utf8();
        int32_t value = 0;
        // Looked up by presence, not by the -1 sentinel, so that a choice
        // whose number is -1 ("Lighten1") is offered too.
        if (!PPDFindTicketValueForChoice(keyword, choiceKeyword.c_str(), &value)) {
            // The first by name; a PPD with thousands of them gets one more
            // line with the count, not a line each.
            if (skipped++ == 0)
                diagnostics::Report("Skipped unrecognized choice in PPD: %s", choiceKeyword.c_str());
            continue;
        }
        std::string title = ChoiceText(ppd, language, option, &choice);
        const uint16_t index = menu->appendItem(title, command, value);
        menu->setItemText(index, std::move(title), choiceKeyword);
    }
    if (skipped > 1)
        diagnostics::Report("Skipped %d unrecognized choices of PPD option %s in all", skipped, keyword);
    return menu->count();
}

int32_t PPDPopulatePopupWithChoices(toolkit::View* popup, ppd_file_t* ppd, const char* keyword, bool markDefaults)
{
    toolkit::MenuControl* control = toolkit::AsKind<toolkit::MenuControl>(popup);
    if (!control || !control->menu() || !ppd || !keyword)
        return 0;
    const int32_t count = PPDPopulateMenuWithChoices(control->menu(), ppd, keyword, 0, markDefaults);
    control->setMaximum(count);
    return count;
}

int32_t PPDGetTicketValueForChoiceOrDefault(ppd_file_t* ppd, printing::Ticket* ticket, const char* keyword,
                                            int32_t* value)
{
    if (!keyword || !value)
        return kParamErr;
    plist::Ref<plist::String> choice = PPDCopyCurrentChoice(ticket, keyword);
    if (!choice)
        choice = PPDCopyDefaultChoice(ppd, keyword);
    if (!choice)
        return kNotFoundErr;
    *value = PPDTicketValueForChoice(keyword, choice->utf8().c_str());
    return 0;
}

int32_t GetMediaLimits(float* minWidth, float* minLength, float* maxWidth, float* maxLength)
{
    float limits[4] = {432, 432, 864, 864};
    // A PPD without custom size limits (no "ParamCustomPageSize" ranges)
    // gives zeros; those would allow no size, or a 0 x 0 one.
    ppd_file_t* ppd = PPDGetCurrent();
    if (ppd && ppd->custom_max[0] > 0 && ppd->custom_max[1] > 0 && ppd->custom_min[0] <= ppd->custom_max[0] &&
        ppd->custom_min[1] <= ppd->custom_max[1]) {
        limits[0] = ppd->custom_min[0];
        limits[1] = ppd->custom_min[1];
        limits[2] = ppd->custom_max[0];
        limits[3] = ppd->custom_max[1];
    }
    float* out[4] = {minWidth, minLength, maxWidth, maxLength};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = limits[i];
    return 0;
}

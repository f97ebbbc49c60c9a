#pragma once

// The current printer's PPD, opened once per dialog and shared by every panel,
// its choice texts and defaults, and the translation between PPD choices and
// ticket numbers (keyword_maps.h).
//
// libcups hands every translation text over as UTF-8, whatever the file
// declares. The texts reach callers decoded once from the file's own bytes in
// the encoding the file declares (PPDGetEncoding), never converted twice.

#include <cstdint>
#include <string>

#include "platform/plist/plist.h"
#include "platform/printing/print_session.h"
#include "vocabulary/keyword_maps.h"
#include "plugin/ondak_types.h"

typedef struct ppd_file_s ppd_file_t;

namespace toolkit {
class Menu;
class View;
} // namespace toolkit

/// The text encoding of a PPD's strings, from its "LanguageEncoding".
enum class PPDTextEncoding : int32_t {
    MacRoman,  ///< anything else, missing, or no PPD
    ISOLatin1, ///< "ISOLatin1": ISO 8859-1
    ISOLatin2, ///< "ISOLatin2": ISO 8859-2
    ISOLatin5, ///< "ISOLatin5": ISO 8859-9
    ShiftJIS,  ///< "JIS83-RKSJ"
    UTF8,      ///< "UTF-8" or "UTF8"
};

/// The current PPD, opened on first use from the current print session's
/// printer. Borrowed: it stays open until PPDCloseCurrent. Null when there is
/// no session, no printer PPD, a path longer than 1023 bytes or a file that
/// libcups cannot open; a later call tries again. On opening, on system 10.5
/// or later, the outside hook "InvokeLocalizedPPD" of the bundle
/// "VeyCups.plugin" in the plug-in's resources is called once with the PPD.
ppd_file_t* PPDGetCurrent();

/// Why the last PPDGetCurrent found a PPD path but libcups could not open the
/// file: libcups's reason and line ("Line longer than the maximum allowed (255
/// characters) on line 12"); empty when it opened or nothing was tried.
std::string PPDCurrentOpenError();

/// Closes the current PPD, if any, and forgets it.
void PPDCloseCurrent();

/// The encoding of `ppd`'s strings as its file declares it; MacRoman for
/// null.
PPDTextEncoding PPDGetEncoding(const ppd_file_t* ppd);

/// `text` (a string libcups read from `ppd`: an option, choice or group
/// text) as the UTF-8 text of the file's own bytes decoded in
/// PPDGetEncoding's encoding. Bytes that do not decode become U+FFFD. Empty
/// for null text.
std::string PPDTextToUTF8(const ppd_file_t* ppd, const char* text);

/// The language `ppd`'s texts are shown in, decided once for the whole file
/// so that menus never mix languages: "" for the file's own texts (it is
/// written in the user's language, or offers none of the user's languages),
/// else the code of its own translations ("fr", "de_CH": "*fr.Translation",
/// "*fr.Duplex None/..." lines) for the first of the user's languages
/// (bundle::PreferredLocalizations) that the file is written in or
/// translated to. A choice the translation lacks shows the file's own text.
std::string PPDTextLanguage(const ppd_file_t* ppd);

/// The translated text of `choice` of option `keyword`, as a new string the
/// caller owns; null when an argument is missing or the option or choice is
/// not in the PPD.
plist::Ref<plist::String> PPDCopyChoiceText(ppd_file_t* ppd, const char* keyword, const char* choice);

/// The default choice keyword of option `keyword`, as a new string the
/// caller owns; null when an argument is missing or the option is not in the
/// PPD.
plist::Ref<plist::String> PPDCopyDefaultChoice(ppd_file_t* ppd, const char* keyword);

/// Replaces the items of `menu` with the choices of option `keyword`, in PPD
/// order, each titled with its translated text (the choice keyword as the
/// item's key), carrying `command` and its number in the main keyword map as
/// stored value. Choices without a number are left out ("Skipped
/// unrecognized choice in PPD: " on stderr). With `markDefaults` the PPD's
/// marks are reset to its defaults first and a choice that conflicts with
/// the other options' marked choices is left out; the last choice examined
/// stays marked. Returns the number of items in the menu (0 when an argument
/// is missing; "Expected PPD option not found: " on stderr for a missing
/// option).
int32_t PPDPopulateMenuWithChoices(toolkit::Menu* menu, ppd_file_t* ppd, const char* keyword, uint32_t command,
                                   bool markDefaults);

/// Fills the menu of `popup` (a popup or menu button) with
/// PPDPopulateMenuWithChoices (command 0), sets the popup's maximum to the
/// number of items and returns it; 0 when an argument is missing or the view
/// has no menu.
int32_t PPDPopulatePopupWithChoices(toolkit::View* popup, ppd_file_t* ppd, const char* keyword, bool markDefaults);

/// Reads the choice of `keyword` from the ticket's PPD dictionary, or the
/// PPD's default choice when the ticket has none, and stores its
/// PPDTicketValueForChoice (possibly -1) in `*value`. Returns 0 when a value
/// was stored; -50 for a missing keyword or out-argument and -9589 when there
/// is neither a ticket choice nor a default, `*value` then unchanged. Either
/// `ppd` or `ticket` may be null.
int32_t PPDGetTicketValueForChoiceOrDefault(ppd_file_t* ppd, printing::Ticket* ticket, const char* keyword,
                                            int32_t* value);

/// The custom paper size limits of the current PPD in points (opening it if
/// need be), or 432, 432, 864, 864 without one or when it gives no custom size
/// limits. Any out-argument may be null.
/// Returns 0; every given out-argument is set.
int32_t GetMediaLimits(float* minWidth, float* minLength, float* maxWidth, float* maxLength);

#pragma once

// What may leave the host as a PPD choice: a choice keyword of the printer's
// PPD, or a "Custom." value that the PPD's custom parameters allow, read as
// numbers with their units and limits. Nothing else reaches a job or an
// option line.

#include <string>

typedef struct ppd_file_s ppd_file_t;

namespace host {

enum class ChoiceCheck {
    Valid,    // a PPD choice, or a custom value within the PPD's limits
    Refused,  // not a choice of the PPD, or a custom value it does not allow
    NotAName, // no PPD name at all (blanks, line breaks, ':' or '/'): never shown
};

/// A PPD main or option keyword: printable ASCII without blanks, ':' or '/',
/// at most 40 bytes.
bool IsPPDName(const std::string& name);

/// Checks the ticket's choice `choice` of `keyword` against `ppd` (null: no
/// PPD, so only names pass and no custom value can be checked). A "Custom."
/// value of PageSize (or PageRegion) is WIDTHxHEIGHT with an optional unit
/// (pt, in, ft, mm, cm, m; points by default), each a plain decimal number
/// within the PPD's custom size limits; of another option with one custom
/// parameter, a value of that parameter's type (int, real, points with a
/// unit, curve, or a string, passcode or password of the allowed length).
/// Negative, huge, NaN and exponent forms are refused. For Refused, `why`
/// (when given) says what the PPD allows, without the choice itself.
ChoiceCheck CheckPPDChoice(ppd_file_t* ppd, const std::string& keyword, const std::string& choice,
                           std::string* why = nullptr);

/// `word` as one word of a POSIX shell command line: as it is when it holds
/// only characters no shell treats specially, else in single quotes.
std::string ShellQuoted(const std::string& word);

} // namespace host

#pragma once

// The job types' setup: the Setup button, and the secure print, delayed
// print and saved job dialogs. LAN fax has its own setup in fax/.

#include <cstdint>
#include <string>

#include "panels/paper_output/paper_output_context.h"
#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"

/// Passcodes are 4 to 10 decimal digits.
inline constexpr int32_t kPasscodeMinimumLength = 4;
inline constexpr int32_t kPasscodeMaximumLength = 10;

/// 1000 + (r mod 9000), r from the system's secure random source, as
/// decimal text. Empty when the source fails (nothing weaker is used).
std::string GenerateSecurePasscode();

/// The delayed print time for a time of day: the local date of `now` (local
/// seconds since 1904-01-01 00:00:00, as systeminfo::LocalSecondsSince1904
/// gives) at that time, moved on by a day when it is earlier than `now`.
int64_t DelayedPrintTimeForTimeOfDay(int32_t hour, int32_t minute, int32_t second, int64_t now);

/// Secure print: on OK the passcode field's text goes to `*passcode`; on
/// Cancel it stays. The status of loading the dialog (0 when shown);
/// `*confirmed` (optional) tells whether it ended with OK.
int32_t RunModalSecurePrintSetup(bundle::Bundle* bundle, plist::Ref<plist::String>* passcode,
                                 bool* confirmed = nullptr);
/// Delayed print: on OK the new time goes to `*time`.
int32_t RunModalDelayedPrintSetup(bundle::Bundle* bundle, int64_t* time, bool* confirmed = nullptr);
/// Saved job: on OK the dialog's values go to the record. The secure check
/// box starts on for a first setup and as the record holds it afterwards.
int32_t RunModalSavedJobDialog(PaperOutputContext* context, bool* confirmed = nullptr);

/// The Setup button's action for the record's job type; `*confirmed`
/// (optional) tells whether its dialog ended with OK (true for a job type
/// without a setup).
int32_t RunJobTypeSetup(PaperOutputContext* context, bool* confirmed = nullptr);

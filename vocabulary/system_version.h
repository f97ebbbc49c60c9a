#pragma once

// Which system the dialog runs on, as the platform reports it.

/// True when the system version is at least 10.4 (10.5); a version that
/// cannot be had counts as 10.3.0 (10.4.0). Each answer is worked out once
/// per process and kept.
bool RunningOn104OrLater();
bool RunningOn105OrLater();

/// Forgets the kept answers, so that a test can change the reported version.
void ForgetSystemVersionForTesting();

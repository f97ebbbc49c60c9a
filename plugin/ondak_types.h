#pragma once

// The words every part of the system shares: unset numbers, paper contexts,
// dialog modes, the status codes callers test, the creator codes and
// property tags the two plug-ins agree on, and the bundle identifiers.
// One definition each, so the two sides of a contract cannot drift apart.

#include <cstdint>

#include "platform/printing/pde_interface.h"
#include "platform/toolkit/types.h"

// ---- values ---------------------------------------------------------------------

/// A numeric field holding this value is not set: the printer's default at the
/// job level, the job's setting in a special page.
inline constexpr int32_t kUnsetValue = INT32_MIN;

/// Which paper a stock operation serves. The values are stored in dialog and
/// menu data and compared by range (2..4 are the special-page contexts).
enum JobContext : int32_t {
    kJobContextJobLevel = 0,
    kJobContextCover = 2,
    kJobContextInsert = 3,
    kJobContextException = 4,
};

/// Passed to every add/edit dialog.
enum DialogMode : int32_t {
    kDialogModeAdd = 0,
    kDialogModeEdit = 1,
};

// ---- status codes ---------------------------------------------------------------
// The codes that cross the extension interface are the contract's own
// (pde_interface.h); the general ones are the platform's, named here so the
// system's code has them without spelling the numbers again.

using toolkit::kNoErr;
/// A missing argument (-50).
using toolkit::kParamErr;
/// A file or help page location that is not there (-43).
using toolkit::kFileNotFoundErr;
/// Event handlers answer this for events they leave to others (-9874).
using toolkit::kEventNotHandledErr;
static_assert(kParamErr == kPDEParamErr && kEventNotHandledErr == kPMEventNotHandled);
/// Modal dialogs report their outcome with these.
inline constexpr int32_t kDialogResultOK = 1;
inline constexpr int32_t kDialogResultCancel = 2;

// ---- creator codes and property tags --------------------------------------------

/// The maker's creator: control properties, notifications, the shell's views.
inline constexpr toolkit::FourCharCode kOndakCreator = toolkit::FourCC("OPDE");
/// The creator of a pane for the print dialog.
inline constexpr OSType kPaneCreator = toolkit::FourCC("pde ");
/// A picture's file name on a control, as UTF-16 code units.
inline constexpr toolkit::FourCharCode kIconPropertyTag = toolkit::FourCC("SImg");
/// The feature plug-in's bundle reference on the dialog's default button; the
/// accounting plug-in reads it to find the shared help book.
inline constexpr toolkit::FourCharCode kBundlePropertyTag = toolkit::FourCC("MBND");

// ---- bundles --------------------------------------------------------------------

inline constexpr const char* kOndakFeaturesBundleIdentifier = "com.ondak.print.pde.ondakfeatures.harlowen";
inline constexpr const char* kOndakFeaturesUserOptionKind = "com.ondak.print.pde.ondakfeatureskind";
inline constexpr const char* kOndakAccountingBundleIdentifier = "com.ondak.print.pde.OndakAccounting";
inline constexpr const char* kOndakAccountingUserOptionKind = "com.ondak.print.pde.AccountingKind";

#pragma once

// The accounting pane's record and the values the pane, its ticket keys and
// the check at print time share.

#include <cstdint>
#include <memory>
#include <string>

#include "accounting/identifier.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/types.h"
#include "platform/printing/pde_interface.h"
#include "plugin/ticket_access.h"
#include "vocabulary/images.h"
#include "plugin/ondak_types.h"
#include "settings/ticket_keys.h"

namespace toolkit {
class View;
class Window;
} // namespace toolkit

// ---- registration --------------------------------------------------------------

#define kAccountingFactoryString "5A9C2E71-0B3D-4E86-A7F4-2D6B1C9E0F58"
constexpr const char* kAccountingBundleIdentifier = kOndakAccountingBundleIdentifier;
constexpr const char* kAccountingUserOptionKind = kOndakAccountingUserOptionKind;
constexpr OSType kAccountingCreator = kPaneCreator;
constexpr uint32_t kAccountingMaxWidth = 150;
constexpr uint32_t kAccountingMaxHeight = 378;

// ---- values ---------------------------------------------------------------------

/// Accounting systems (AccountingMap values).
enum : int32_t {
    kAccountingNone = 1,
    kAccountingDevice = 2,  // "OSA or Ledgrin"
    kAccountingNetwork = 3, // "Ondak Network Accounting"
};

/// Account types (AccountingTypeMap values).
enum : int32_t {
    kAccountTypeDefaultGroup = 1,
    kAccountTypeGeneral = 2,
    kAccountTypeGroup = 3,
};

/// Bytes taken from an identifier field of the accounting dialog.
constexpr int32_t kDeviceMaxChars = 12;
constexpr int32_t kNetworkMaxChars = 64;
/// Characters the key filter admits.
constexpr size_t kDeviceKeyLimit = 32;
constexpr size_t kNetworkKeyLimit = 64;

// ---- ticket keys ----------------------------------------------------------------

constexpr const char* kAccountingTicketClient = "com.pmvendor.printingmanager";

constexpr const char* kAccountingDescription = "Accounting";
constexpr const char* kAccountingPaneWindow = "Window";
constexpr const char* kAccountingAlertWindow = "Alert";
constexpr const char* kAccountingPromptWindow = "Accounting";
constexpr const char* kLedgrinPromptWindow = "Ledgrin";
constexpr const char* kFDILedgrinPromptWindow = "FDI Ledgrin";
constexpr const char* kFDIPromptWindow = "FDI";
constexpr const char* kAccountingOffPicture = "Accounting-Off.gif";
constexpr const char* kAccountingOnPicture = "Accounting-On.gif";
constexpr const char* kErrorPicture = "ErrorIcon.gif";
constexpr const char* kAccountingHelpPage = "Accounting/m_Accounting.htm";
constexpr const char* kFeaturesBundleIdentifier = kOndakFeaturesBundleIdentifier;

// ---- view identifiers (signature 'OAct') ---------------------------------------

constexpr toolkit::FourCharCode kAccountingSignature = toolkit::FourCC("OAct");
enum : int32_t {
    // the pane
    kPaneViewID = 100,
    kSystemLabelID = 1,
    kSystemPopupID = 2,
    kPictureID = 3,
    kNoAccountingTextID = 4,
    kPromptCheckID = 5,
    kMaskUserCheckID = 6,
    kMaskAccountCheckID = 7,
    kUseDefaultsCheckID = 8,
    kDefaultUserLabelID = 9,
    kDefaultUserFieldID = 10,
    kDefaultAccountLabelID = 11,
    kDefaultAccountFieldID = 12,
    kDefaultTypeLabelID = 13,
    kDefaultTypePopupID = 14,
    kAuxiliaryCheckID = 15,
    // the accounting dialog
    kUserLabelID = 201,
    kUserFieldID = 202,
    kAccountLabelID = 203,
    kAccountFieldID = 204,
    kTypeLabelID = 205,
    kTypePopupID = 206,
    kEntryGroupID = 207,
    kEnterAtDeviceRadioID = 208,
    kEnterNowRadioID = 209,
    kAuxInfoNoteID = 210,
    kDialogOKButtonID = 211,
    kDialogCancelButtonID = 212,
    // the alert
    kAlertPictureID = 301,
    kAlertTextID = 302,
    kAlertButtonID = 303,
};

/// The icon property: the picture's file name as UTF-16 code units.
constexpr toolkit::FourCharCode kPictureCreator = kOndakCreator;
constexpr toolkit::FourCharCode kPictureTag = kIconPropertyTag;
/// The feature plug-in's bundle reference on the dialog's default button.
constexpr toolkit::FourCharCode kBundlePropertyCreator = kOndakCreator;

constexpr toolkit::FourCharCode kOKCommand = toolkit::FourCC("ok  ");
constexpr toolkit::FourCharCode kCancelCommand = toolkit::FourCC("not!");
constexpr toolkit::FourCharCode kHelpCommand = toolkit::FourCC("help");

/// A saved frame, as 16-bit top, left, bottom, right; all zero: none saved.
struct SavedFrame {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    bool isEmpty() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

/// The pane's controls (borrowed; they live in the pane's view).
struct AccountingPaneControls {
    toolkit::View* content = nullptr; // the description's root view, centred in the pane
    toolkit::View* systemLabel = nullptr;
    toolkit::View* systemPopup = nullptr;
    toolkit::View* picture = nullptr;
    toolkit::View* noAccountingText = nullptr;
    toolkit::View* promptCheck = nullptr;
    toolkit::View* maskUserCheck = nullptr;
    toolkit::View* maskAccountCheck = nullptr;
    toolkit::View* useDefaultsCheck = nullptr;
    toolkit::View* defaultUserLabel = nullptr;
    toolkit::View* defaultUserField = nullptr;
    toolkit::View* defaultAccountLabel = nullptr;
    toolkit::View* defaultAccountField = nullptr;
    toolkit::View* defaultTypeLabel = nullptr;
    toolkit::View* defaultTypePopup = nullptr;
    toolkit::View* auxiliaryCheck = nullptr;
};

/// The accounting dialog's controls while it runs (borrowed).
struct AccountingDialogControls {
    toolkit::View* userLabel = nullptr;
    toolkit::View* userField = nullptr;
    toolkit::View* accountLabel = nullptr;
    toolkit::View* accountField = nullptr;
    toolkit::View* typeLabel = nullptr;
    toolkit::View* typePopup = nullptr;
    toolkit::View* enterAtDeviceRadio = nullptr;
    toolkit::View* enterNowRadio = nullptr;
    toolkit::View* auxInfoNote = nullptr;
    toolkit::View* okButton = nullptr;
    toolkit::View* cancelButton = nullptr;
};

/// One per dialog; made by Prologue, freed by Terminate.
struct AccountingContext {
    bundle::Bundle* bundle = nullptr; // borrowed; bundles stay open
    std::string title;
    int32_t accountingSystem = kAccountingNone;
    int32_t accountType = kAccountTypeDefaultGroup;
    int32_t promptForEveryJob = 0;
    int32_t maskUserID = 0;
    int32_t maskAccountID = 0;
    int32_t auxiliaryInterface = 0;
    int32_t enterAtDevice = 0;
    uint8_t cancelled = 0;
    char userID[kIdentifierBufferSize] = {};
    char accountID[kIdentifierBufferSize] = {};
    char defaultUserID[kIdentifierBufferSize] = {};
    char defaultAccountID[kIdentifierBufferSize] = {};
    SavedFrame savedAccountLabelFrame;
    SavedFrame savedAccountFieldFrame;
    uint8_t opened = 0;
    toolkit::View* pane = nullptr;     // the parent view from Initialize
    toolkit::Window* window = nullptr; // the print dialog's window
    PMPrintSession session = nullptr;
    toolkit::View* defaultButton = nullptr;
    AccountingPaneControls controls;
    bundle::Bundle* featureBundle = nullptr;
    toolkit::Window* dialogWindow = nullptr;
    AccountingDialogControls dialog;
    /// Whether each dialog field started with the pane's default field text.
    bool userFromPane = false;
    bool accountFromPane = false;
    toolkit::EventHandlerRef windowHandler;  // Initialize: control hits and commands
    toolkit::EventHandlerRef commandHandler; // Open: commands, removed by Close
    /// The picture importer: the image index of the bundle's resources.
    std::unique_ptr<ImageLoader> pictures;
};

/// The record of the most recent Prologue; the key filter reads the
/// accounting system through it. Null after Terminate.
// The plug-in's one context and the device's code length are process-wide, as the system keeps them.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern AccountingContext* gContext;

/// Bytes taken from an identifier field of the accounting dialog: 12 after
/// device accounting was chosen, 64 after network accounting.
extern int32_t gMaxChars;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

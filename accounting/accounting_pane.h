#pragma once

// The "Accounting" pane: its controls, their enabling and moves, the key
// filter of the identifier fields and the pane's event handling.

#include <cstdint>
#include <string>

#include "accounting/accounting_context.h"
#include "platform/toolkit/event.h"

namespace toolkit {
class View;
}

/// Builds the pane from window "Window" of the description "Accounting",
/// centred in the parent view, fills its popups and finds its controls.
/// 0, -50 without a parent view or bundle, or the loading status.
int32_t InitializeWindow(AccountingContext* context);

/// Shows, hides, enables and moves the pane's controls for the accounting
/// system and the prompting choice; also sets gMaxChars and, with
/// prompting, the account type 1. Without a pane only the record changes.
void setControls(AccountingContext* context);

/// The key filter of the four identifier fields: true when `key` may go
/// into `control` (a text field). A refused key beeps.
bool accountKeyFilter(toolkit::View* control, char16_t key);

/// Installs accountKeyFilter on `field` (a text field), together with a
/// guard that refuses typed characters outside the basic plane (which never
/// reach a key filter). Nothing for a null or non-text view.
void InstallAccountKeyFilter(toolkit::View* field);

/// Draws the picture named by the view's 'OPDE'/'SImg' property (the
/// accounting picture of the pane, the error picture of the alert).
/// `userData` is the context.
int32_t AccountingDrawEventHandler(toolkit::Event& event, void* userData);

/// Makes the context's picture importer (the image index of the bundle's
/// resources) when there is none yet.
void EnsurePictureImporter(AccountingContext* context);

/// Names the picture a view shows (the 'OPDE'/'SImg' property) and asks for
/// a redraw.
void SetPictureName(toolkit::View* view, const std::string& fileName);
/// The picture a view shows; empty when none.
std::string PictureName(const toolkit::View* view);

/// The pane's handler on the dialog window: control hits of the pane and,
/// at print time, the check of the accounting codes. `userData` is the
/// context.
int32_t accountingEventHandler(toolkit::Event& event, void* userData);

/// The command handler installed while the pane is open: the help command.
int32_t accountingCommandHandler(toolkit::Event& event, void* userData);

/// The check at print time as the OK command (`okCommand`) or a hit on the
/// default button triggers it: -9874 to let printing go on, anything else
/// stops it (-12345678 on the OK-command path when the user stopped it).
int32_t AccountingPrintCheck(AccountingContext* context, bool okCommand);

/// Reads a text field's text into an identifier buffer (at most 79 bytes,
/// cut at a character boundary). False when `field` is not a readable text
/// field (the buffer is then left as it was).
bool ReadIdentifierField(toolkit::View* field, char* buffer);

/// Opens the help page of the pane in the feature plug-in's help book (this
/// plug-in's own when the feature plug-in is unknown).
int32_t ShowAccountingHelp(AccountingContext* context);

/// The localized text of `key` in the bundle's "Localizable" table;
/// "STRING NOT FOUND" when the table (or the bundle) lacks it.
std::string AccountingLocalizedString(const AccountingContext* context, const char* key);

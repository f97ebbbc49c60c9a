#pragma once

// The LAN fax setup dialog (recipients, cover sheet, options), its prompts,
// the dialing-length dialog, the fax preferences dialog, and the recipient
// dialogs it opens: add, edit, the address-book picker and the save-group
// dialog.

#include <cstdint>
#include <memory>
#include <vector>

#include "fax/fax_options.h"
#include "fax/fax_recipient.h"
#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"
#include "watermark/watermark_drawing.h"

namespace toolkit {
class View;
class Window;
} // namespace toolkit

/// Where the recipient dialogs add recipients: the setup's AddRecipient, so
/// that the duplicate prompt and the recipients-changed flag apply.
class FaxRecipientAdder {
public:
    virtual ~FaxRecipientAdder() = default;
    /// True when `recipient` (borrowed; the list takes a reference) was added.
    virtual bool addRecipient(FaxRecipient* recipient) = 0;
    /// The list changed other than through addRecipient (an edit put back).
    virtual void listChanged() {}
    /// Around many additions at once (a group from the address book): the
    /// rows and the preview are brought up to date once, at the end.
    virtual void beginChanges() {}
    virtual void endChanges() {}
};

/// Control property of the setup's preview area: how many times the cover
/// was drawn since the dialog opened (int32), once per user action.
inline constexpr uint32_t kFaxPreviewDrawCountTag = 0x4F647277; // 'Odrw'

/// The state of one run of the setup dialog.
struct _LANFaxSetupContext final : FaxRecipientAdder {
    bundle::Bundle* bundle = nullptr;
    plist::Dictionary* options = nullptr;   // the caller's, edited in place
    FaxRecipientList* recipients = nullptr; // the caller's, edited in place
    bool promptDuplicate = true;
    bool promptRemove = true;
    int32_t coverImagePosition = 0;
    bool recipientsChanged = false;
    int32_t result = 2;

    toolkit::Window* window = nullptr;
    toolkit::View* list = nullptr;  // the recipients list view
    toolkit::View* notes = nullptr; // the cover sheet notes
    WatermarkPreviewBuffer preview;
    int32_t previewDraws = 0;
    int32_t changeDepth = 0;     // inside a user action or a batch of additions
    bool changesPending = false; // rows and preview to bring up to date

    /// Asks about a duplicate (when the prompt is on); appends it, adds its
    /// row and sets the recipients-changed flag. False when the user said no.
    bool addRecipient(FaxRecipient* recipient) override;
    void listChanged() override { recipientsDidChange(); }
    void beginChanges() override { ++changeDepth; }
    void endChanges() override;
    /// Asks (when the prompt is on), then removes the selected rows of
    /// `listView` and their recipients. False when cancelled or none is selected.
    bool removeSelectedRecipients(toolkit::View* listView);
    /// Refreshes the rows, the command buttons and the preview; inside
    /// beginChanges/endChanges only once, at the end.
    void recipientsDidChange();
    /// Draws the cover preview again from the dictionary, the recipients and
    /// the notes being typed.
    void refreshPreview();
};

/// Adds `recipient` to `setup`'s list (see _LANFaxSetupContext::addRecipient).
bool AddRecipient(_LANFaxSetupContext* setup, FaxRecipient* recipient);
/// Removes the selected recipients of the setup's list view.
bool RemoveSelectedRecipients(_LANFaxSetupContext* setup);

/// Runs the LAN fax setup on the caller's `options` (modifiable) and
/// `recipients`. 1 for OK; 2 for Cancel, with both restored to what they
/// held; 1 also when the dialog could not be made (nothing changed then).
int32_t RunModalLANFaxSetup(bundle::Bundle* bundle, plist::Dictionary* options, FaxRecipientList* recipients);

/// The prompt flags (in/out, written back on OK). 1 OK, 2 Cancel.
int32_t RunModalFaxPreferencesDialog(bundle::Bundle* bundle, bool* promptDuplicate, bool* promptRemove);

/// The dialing-length validation: runs while the recipients-changed flag is
/// set; opens the dialing-length dialog when a recipient's dialing length
/// exceeds 50. True when it passes.
bool CheckMaxDialingStringExceeded(_LANFaxSetupContext* setup);

// ---- recipient dialogs ------------------------------------------------------

/// A new recipient typed in. 1 when one was added through `adder`, else 2.
int32_t RunModalAddFaxRecipientDialog(bundle::Bundle* bundle, FaxRecipientList* recipients, FaxRecipientAdder* adder);
/// Edits `recipient` (in `recipients`); a kept edit moves it to the end of
/// the list. 1 when the changes were kept, else 2.
int32_t RunModalEditFaxRecipientDialog(bundle::Bundle* bundle, FaxRecipientList* recipients, FaxRecipient* recipient,
                                       FaxRecipientAdder* adder);
/// Picks recipients from the user's address book (or `groups`, when given).
/// 1 when closed with Add, 2 when cancelled.
int32_t RunModalFaxABPicker(bundle::Bundle* bundle, FaxRecipientList* recipients, FaxRecipientAdder* adder,
                            const FaxCandidateGroups* groups = nullptr);
/// Saves the list as a new address-book group. 1 when saved, else 2.
int32_t RunModalSaveGroupDialog(bundle::Bundle* bundle, FaxRecipientList* recipients);

/// The cover sheet setup on `options` with the notes text of the setup and
/// the cover image position (in/out). 1 OK, 2 Cancel (the dictionary is
/// restored, the position not written).
int32_t RunModalCoverSheetSetupDialog(bundle::Bundle* bundle, const FaxRecipientList* recipients,
                                      plist::Dictionary* options, const std::string& notes, int32_t* imagePosition);

// ---- shared by the dialogs --------------------------------------------------

/// The text that refuses adding `toAdd` recipients to a list of `inList`
/// (at most kMaxFaxRecipients fit), with the count's own wording ("1
/// recipient", "the list is full"); `key` (may be null) gets the string key.
std::string CopyMaxRecipientsMessage(bundle::Bundle* bundle, size_t toAdd, size_t inList, const char** key);

/// Columns of every recipient list (setup, dialing length, save group).
void AddFaxRecipientColumns(bundle::Bundle* bundle, toolkit::View* listView);
/// Makes `listView` show `recipients` (borrowed; rows are the recipients).
void ShowFaxRecipientsInList(toolkit::View* listView, const std::vector<FaxRecipient*>& recipients);
/// The recipients behind the selected rows, in row order.
std::vector<FaxRecipient*> SelectedFaxRecipients(toolkit::View* listView);
/// A caution alert with a header and message (texts already localized) and
/// buttons by key (fax table when `faxTable`, else the main table). The
/// 1-based button pressed.
int32_t RunFaxAlert(bundle::Bundle* bundle, const char* headerKey, const std::string& header, const char* messageKey,
                    const std::string& message, const std::vector<const char*>& buttonKeys);

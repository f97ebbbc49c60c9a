/*
 * Runs the modal LAN fax setup window and its helper dialogs, which edit the caller's options and
 * recipient list in place. Controls are loaded from the options, commands change the list through
 * a shared setup context, and the context then refreshes rows, buttons and cover preview. OK
 * writes the controls back once the send time, recipient count and dialing length checks pass; any
 * other end of the dialog restores both objects from backups. List rows carry plain recipient
 * pointers, so rows have to leave a view before the list lets a recipient go.
 */
#include "fax/lan_fax_setup.h"

#include <algorithm>
#include <cstdio>

#include "controls/input_limit.h"
#include "fax/fax_cover.h"
#include "fax/fax_dialog_support.h"
#include "fax/fax_text.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/settings_maps.h"
#include "vocabulary/view_helpers.h"

using faxui::FieldText;
using faxui::Find;
using faxui::SetFieldText;
using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

namespace {

constexpr const char* kSetupHelpPage = "Paper_Output/Job_Type/Fax/M_LAN_Fax_Overview.htm";
constexpr const char* kPreferencesHelpPage = "How_to/m_ht_Manage_Fax_Recipients.htm";

constexpr FourCharCode kNameColumn = FourCC("name");
constexpr FourCharCode kFaxColumn = FourCC("faxn");
constexpr FourCharCode kOrganizationColumn = FourCC("orgn");
constexpr FourCharCode kPhoneColumn = FourCC("phon");
constexpr FourCharCode kEmailColumn = FourCC("mail");
constexpr FourCharCode kMailboxColumn = FourCC("mbox");

// Commands sent by the windows' controls. The edit, remove, prefix and credit card codes are
// handled by the dialing-length dialog as well as by the setup window.
constexpr FourCharCode kAddCommand = FourCC("LFad");
constexpr FourCharCode kAddFromBookCommand = FourCC("LFab");
constexpr FourCharCode kEditCommand = FourCC("LFed");
constexpr FourCharCode kSaveGroupCommand = FourCC("LFsg");
constexpr FourCharCode kRemoveCommand = FourCC("LFrm");
constexpr FourCharCode kCoverCommand = FourCC("LFcv");
constexpr FourCharCode kCoverSetupCommand = FourCC("LFcs");
constexpr FourCharCode kSendTimeCommand = FourCC("LFst");
constexpr FourCharCode kPrefixCommand = FourCC("LFpx");
constexpr FourCharCode kCreditCardCommand = FourCC("LFcc");
constexpr FourCharCode kPreferencesCommand = FourCC("LFpf");

constexpr int32_t kCoverItemNone = 1;
constexpr int32_t kCoverItemPrint = 2;
constexpr int32_t kSendNowButton = 1;
constexpr int32_t kSendAtButton = 2;

std::string Text(const plist::String* s)
{
    return s ? s->utf8() : std::string();
}

// A row's item ID is the recipient's address and holds no reference, so it is good only while
// something else keeps the recipient alive.
FaxRecipient* RecipientOfItem(toolkit::ListItemID item)
{
    return reinterpret_cast<FaxRecipient*>(item);
}

// Serves both the display and the sorting callback, so a column is ordered by exactly the text it
// shows. A null recipient or an unknown column gives an empty text.
std::string ColumnText(const FaxRecipient* r, FourCharCode column)
{
    if (!r)
        return {};
    switch (column) {
    case kNameColumn:
        return Text(DisplayNameFromRecipient(r).get());
    case kFaxColumn:
        return Text(r->faxNumber());
    case kOrganizationColumn:
        return Text(r->organization());
    case kPhoneColumn:
        return Text(r->phoneNumber());
    case kEmailColumn:
        return Text(r->emailAddress());
    case kMailboxColumn:
        return Text(r->mailbox());
    default:
        return {};
    }
}

std::shared_ptr<toolkit::CharacterSet> DialingCharacters()
{
    return std::make_shared<toolkit::CharacterSet>(toolkit::CharacterSet::fromString(kFaxDialingCharacters));
}

std::shared_ptr<toolkit::CharacterSet> Digits()
{
    return std::make_shared<toolkit::CharacterSet>(toolkit::CharacterSet::decimalDigits());
}

bool IsChecked(View* box)
{
    return box && box->value() == 1;
}

// The prefix and credit card controls of the setup's options tab or of the
// dialing-length dialog.
struct DialingControls {
    View* prefixOn = nullptr;
    View* prefix = nullptr;
    View* cardOn = nullptr;
    View* card = nullptr;

    // Finds the controls by name, so both windows have to use the same four names. enable() and
    // copyFrom() need all four to be present.
    static DialingControls of(toolkit::Window* w)
    {
        return {Find(w, "prefixOn"), Find(w, "prefix"), Find(w, "cardOn"), Find(w, "card")};
    }
    void limit() const
    {
        LimitInputLengthAndCharacters(prefix, 0, kMaxFaxDialingPrefixLength, DialingCharacters());
        LimitInputLengthAndCharacters(card, 0, kMaxFaxCreditCardLength, Digits());
    }
    // A field serves only while its box is on; turning it on focuses it.
    void enable(View* focusFrom = nullptr) const
    {
        // `focusFrom` is the box just clicked. Null, as when loading, matches neither box and so
        // leaves the focus where it is.
        prefix->setEnabled(IsChecked(prefixOn));
        card->setEnabled(IsChecked(cardOn));
        if (focusFrom == prefixOn && IsChecked(prefixOn) && prefix->window())
            prefix->window()->setFocus(prefix);
        if (focusFrom == cardOn && IsChecked(cardOn) && card->window())
            card->window()->setFocus(card);
    }
    // Text left in a field whose box is off counts as 0, in line with store(), which drops such a
    // prefix or card number. With a 3-character prefix and a 16-digit card, 19 characters are
    // added to each dialing string, which leaves 31 of the 50 for the number.
    size_t prefixLength() const
    {
        auto* f = toolkit::AsKind<toolkit::TextField>(prefix);
        return IsChecked(prefixOn) && f ? f->length() : 0;
    }
    size_t cardLength() const
    {
        auto* f = toolkit::AsKind<toolkit::TextField>(card);
        return IsChecked(cardOn) && f ? f->length() : 0;
    }
    // Writes the state of `o` into this set of controls. enable() has to come last because it
    // reads the two boxes just written.
    void copyFrom(const DialingControls& o) const
    {
        prefixOn->setValue(o.prefixOn->value());
        SetFieldText(prefix, FieldText(o.prefix));
        cardOn->setValue(o.cardOn->value());
        SetFieldText(card, FieldText(o.card));
        enable();
    }
};

// Compares by byte value, so case counts and "Zoe" sorts before "adam".
int CompareTexts(const std::string& a, const std::string& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// ---- shared list helpers ----------------------------------------------------

void AddFaxRecipientColumns(bundle::Bundle*, View* listView)
{
    auto* list = toolkit::AsKind<toolkit::ListView>(listView);
    if (!list)
        return;
    // Neither callback captures anything: the recipient comes from the item ID alone, so the same
    // setup serves both the setup window's list and the dialing-length dialog's.
    list->setDataCallback([](toolkit::ListView&, toolkit::ListItemID item, FourCharCode property) {
        return ColumnText(RecipientOfItem(item), property);
    });
    // Exact comparison of the column's texts; an absent value is "".
    list->setCompareCallback([](toolkit::ListView&, toolkit::ListItemID a, toolkit::ListItemID b, FourCharCode p) {
        return CompareTexts(ColumnText(RecipientOfItem(a), p), ColumnText(RecipientOfItem(b), p));
    });
}

// Rebuilds all rows instead of patching them. No reference is taken, and callers read the
// selection again afterwards to set their buttons.
void ShowFaxRecipientsInList(View* listView, const std::vector<FaxRecipient*>& recipients)
{
    auto* list = toolkit::AsKind<toolkit::ListView>(listView);
    if (!list)
        return;
    list->removeAllItems();
    std::vector<toolkit::ListItemID> items;
    items.reserve(recipients.size());
    for (FaxRecipient* r : recipients)
        items.push_back(reinterpret_cast<toolkit::ListItemID>(r));
    list->addItems(items);
}

// The pointers are borrowed. The result is empty both when nothing is selected and when the view
// is not a list view.
std::vector<FaxRecipient*> SelectedFaxRecipients(View* listView)
{
    std::vector<FaxRecipient*> out;
    if (auto* list = toolkit::AsKind<toolkit::ListView>(listView))
        for (toolkit::ListItemID item : list->selectedItems())
            out.push_back(RecipientOfItem(item));
    return out;
}

int32_t RunFaxAlert(bundle::Bundle* bundle, const char* headerKey, const std::string& header, const char* messageKey,
                    const std::string& message, const std::vector<const char*>& buttonKeys)
{
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = headerKey;
    alert.title = header;
    alert.messageKey = messageKey;
    alert.message = message;
    for (const char* key : buttonKeys)
        alert.buttons.push_back({CopyLocalizedString(bundle, key), key});
    // The last key is the cancel button, counted from 1: with "Remove Command" and "Cancel
    // Command" it is button 2.
    alert.cancelButton = int32_t(buttonKeys.size());
    // Stays 0 unless the alert sets it. Callers go on only with button 1, so 0 counts as a
    // refusal.
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
    return button;
}

// Chooses the text by how many recipients were to be added and how many still fit. Without the
// comparison before the subtraction, a list of 1200 would wrap round to a huge room instead of 0.
// `key`, when given, receives the key of the chosen text.
std::string CopyMaxRecipientsMessage(bundle::Bundle* bundle, size_t toAdd, size_t inList, const char** key)
{
    // A list loaded from a ticket may already hold more than fit.
    const size_t room = inList < kMaxFaxRecipients ? kMaxFaxRecipients - inList : 0;
    // The order of the tests matters: a single recipient gets its own text whatever the room. With
    // 998 in the list and 5 to add, room is 2 and the general text is filled with 5, 1000 and 2;
    // with 999 in the list, the text for one free place is used.
    const char* k = toAdd == 1  ? "Max One Recipient Message"
                    : room == 0 ? "Max Recipients List Full Message"
                    : room == 1 ? "Max Recipients One Fits Message"
                                : "Max Recipients Message";
    if (key)
        *key = k;
    return FormatLocalizedString(CopyFaxString(bundle, k), {int64_t(toAdd), int64_t(kMaxFaxRecipients), int64_t(room)});
}

// ---- adding and removing ----------------------------------------------------

static std::vector<FaxRecipient*> AllRecipients(const FaxRecipientList& list)
{
    std::vector<FaxRecipient*> all;
    for (size_t i = 0; i < list.count(); ++i)
        all.push_back(list.recipientAtIndex(i));
    return all;
}

// Appends to the list after the optional question about duplicates. The list takes a reference of
// its own, so the caller still has to let go of the one it holds. False means that nothing was
// added, because an argument was missing or the user declined. The count limit is tested later, by
// tooManyRecipients() at OK.
bool _LANFaxSetupContext::addRecipient(FaxRecipient* recipient)
{
    if (!recipient || !recipients)
        return false;
    if (promptDuplicate && recipients->containsRecipient(recipient)) {
        const std::string message =
            FormatLocalizedString(CopyFaxString(bundle, "Duplicate Recipient Message"),
                                  {recipient->faxNumber(), DisplayNameFromRecipient(recipient)});
        const int32_t button =
            RunFaxAlert(bundle, "Duplicate Recipient Header", CopyFaxString(bundle, "Duplicate Recipient Header"),
                        "Duplicate Recipient Message", message, {"Yes Command", "No Command"});
        if (button != 1)
            return false;
    }
    recipients->append(recipient);
    // Makes the next dialing-length check really look at the list; while this is false,
    // CheckMaxDialingStringExceeded returns at once.
    recipientsChanged = true;
    recipientsDidChange();
    return true;
}

// Works on the selection of `listView`, which may be the setup's own list or the offenders' list
// of the dialing-length dialog. A single recipient is named in the question, several are only
// counted. False means that nothing was removed.
bool _LANFaxSetupContext::removeSelectedRecipients(View* listView)
{
    const std::vector<FaxRecipient*> selected = SelectedFaxRecipients(listView);
    if (selected.empty() || !recipients)
        return false;
    if (promptRemove) {
        int32_t button = 0;
        if (selected.size() == 1) {
            const std::string message =
                FormatLocalizedString(CopyFaxString(bundle, "Remove One Recipient Message"),
                                      {selected[0]->faxNumber(), DisplayNameFromRecipient(selected[0])});
            button =
                RunFaxAlert(bundle, "Remove One Recipient Header", CopyFaxString(bundle, "Remove One Recipient Header"),
                            "Remove One Recipient Message", message, {"Remove Command", "Cancel Command"});
        } else {
            const std::string message = FormatLocalizedString(
                CopyFaxString(bundle, "Remove Multiple Recipients Message"), {int64_t(selected.size())});
            button = RunFaxAlert(bundle, "Remove Multiple Recipients Header",
                                 CopyFaxString(bundle, "Remove Multiple Recipients Header"),
                                 "Remove Multiple Recipients Message", message, {"Remove Command", "Cancel Command"});
        }
        if (button != 1)
            return false;
    }
    // Rows first: the list view must not show a recipient the list has let go.
    std::vector<toolkit::ListItemID> items;
    for (FaxRecipient* r : selected)
        items.push_back(reinterpret_cast<toolkit::ListItemID>(r));
    if (auto* lv = toolkit::AsKind<toolkit::ListView>(listView))
        lv->removeItems(items);
    // The rows also have to leave the setup's own list when the command came from another view;
    // the comparison avoids removing them twice from the same one.
    if (auto* setupList = toolkit::AsKind<toolkit::ListView>(list); setupList && setupList != listView)
        setupList->removeItems(items);
    // remove() drops the list's reference and may thereby delete the recipient, so a pointer must
    // not be used after its turn.
    for (FaxRecipient* r : selected)
        recipients->remove(r);
    // recipientsChanged is left as it is: removing recipients cannot make any remaining dialing
    // string longer.
    recipientsDidChange();
    return true;
}

// Closes one level of a batch of changes. Only the outermost close refreshes, and only when a
// refresh was put off meanwhile. Testing changeDepth first keeps a surplus call from taking it
// below 0.
void _LANFaxSetupContext::endChanges()
{
    if (changeDepth > 0 && --changeDepth == 0 && changesPending)
        recipientsDidChange();
}

// Brings rows, buttons and preview in line with the list. Inside a batch it only notes that a
// refresh is due, so adding 200 recipients with one command rebuilds the rows once, not 200 times.
void _LANFaxSetupContext::recipientsDidChange()
{
    if (!window || !recipients)
        return;
    if (changeDepth > 0) {
        changesPending = true;
        return;
    }
    changesPending = false;
    ShowFaxRecipientsInList(list, AllRecipients(*recipients));
    // Read after the rows were rebuilt, because the buttons have to follow the selection the view
    // has now.
    const size_t selected = SelectedFaxRecipients(list).size();
    if (View* v = Find(window, "edit"))
        v->setEnabled(selected == 1);
    if (View* v = Find(window, "remove"))
        v->setEnabled(selected >= 1);
    if (View* v = Find(window, "saveGroup"))
        v->setEnabled(recipients->count() > 0);
    refreshPreview();
}

// Draws the cover into the preview buffer and asks the view to show it. The notes come from the
// field, not from the options, because the options receive them only in store(); that is why typed
// text shows up before OK.
void _LANFaxSetupContext::refreshPreview()
{
    View* area = window ? Find(window, "preview") : nullptr;
    if (!area || !options)
        return;
    const WatermarkRect page = FaxCoverPageRect(FaxOptionInt32(options, kFaxCoverSizeProperty, kFaxCoverSizeLetter));
    // Zeroed first, so that FreeWatermarkGlyphs gets defined contents even when no image was
    // loaded.
    WatermarkData image{};
    const bool haveImage = LoadFaxCoverImage(options, coverImagePosition, page, &image);
    DrawFaxCover(&preview, page, FaxCoverContentFromOptions(bundle, options, recipients, FieldText(notes)),
                 haveImage ? &image : nullptr);
    FreeWatermarkGlyphs(&image);
    // The running count is kept as a property on the view, so each drawing leaves a new value
    // there.
    area->setPropertyValue(kOndakCreator, kFaxPreviewDrawCountTag, ++previewDraws);
    area->setNeedsDisplay();
}

// Free forms of the context's methods; a null setup gives false.
bool AddRecipient(_LANFaxSetupContext* setup, FaxRecipient* recipient)
{
    return setup && setup->addRecipient(recipient);
}

bool RemoveSelectedRecipients(_LANFaxSetupContext* setup)
{
    return setup && setup->removeSelectedRecipients(setup->list);
}

// ---- the dialing-length dialog ------------------------------------------------

bool CheckMaxDialingStringExceeded(_LANFaxSetupContext* setup)
{
    // True lets the caller go on: there is nothing to check, or no dialing string is over the
    // limit. Otherwise a dialog lists the offenders for editing or removal, and the result depends
    // on whether any are left when it closes.
    if (!setup || !setup->recipients || !setup->window)
        return true;
    // After a passed check the list is not counted again until the flag is raised, as
    // addRecipient() and a click on the prefix or card box do. Switching tabs repeatedly therefore
    // costs little.
    if (!setup->recipientsChanged)
        return true;
    const DialingControls setupControls = DialingControls::of(setup->window);
    const size_t prefixLength = setupControls.prefixLength();
    const size_t cardLength = setupControls.cardLength();
    // Only lengths above 50 offend. A number with 40 dialing characters, a 2-character prefix and
    // a 10-digit card makes 52 and is listed; with an 8-digit card it makes exactly 50 and passes.
    std::vector<FaxRecipient*> offenders = FindMaxCharacters(*setup->recipients, prefixLength, cardLength);
    if (offenders.empty()) {
        setup->recipientsChanged = false;
        return true;
    }

    std::unique_ptr<toolkit::Window> dialog = faxui::LoadFaxWindow(setup->bundle, "MaxCharacters");
    // Offenders that cannot be shown still fail the check, so OK does not store the job with them.
    if (!dialog)
        return false;
    toolkit::Window* w = dialog.get();
    if (View* description = Find(w, "description"))
        description->setLocalizedTitle(
            FormatLocalizedString(CopyFaxString(setup->bundle, "Dialing String Too Long Description"),
                                  {int64_t(prefixLength), int64_t(cardLength), int64_t(kMaxFaxDialingLength)}),
            "Dialing String Too Long Description");
    View* listView = Find(w, "offenders");
    AddFaxRecipientColumns(setup->bundle, listView);
    ShowFaxRecipientsInList(listView, offenders);
    // The dialog has prefix and card controls of its own. They start as copies of the setup's and
    // are copied back when the dialog closes.
    const DialingControls controls = DialingControls::of(w);
    controls.limit();
    controls.copyFrom(setupControls);

    auto refreshButtons = [&] {
        const size_t n = SelectedFaxRecipients(listView).size();
        Find(w, "edit")->setEnabled(n == 1);
        Find(w, "remove")->setEnabled(n >= 1);
    };
    // Recounted with the lengths the dialog was opened with.
    auto recount = [&] {
        offenders = FindMaxCharacters(*setup->recipients, prefixLength, cardLength);
        ShowFaxRecipientsInList(listView, offenders);
        refreshButtons();
    };
    auto edit = [&](FaxRecipient* r) {
        if (!r)
            return;
        // The edit may change the fax number, so both views are brought up to date afterwards:
        // first the setup's rows, then the offenders, where a recipient that now fits drops out.
        RunModalEditFaxRecipientDialog(setup->bundle, setup->recipients, r, setup);
        setup->recipientsDidChange();
        recount();
    };
    if (auto* lv = toolkit::AsKind<toolkit::ListView>(listView))
        lv->setNotificationCallback([&](toolkit::ListView&, toolkit::ListItemID item, toolkit::ListNotification what) {
            if (what == toolkit::ListNotification::ItemDoubleClicked)
                edit(RecipientOfItem(item));
            else
                refreshButtons();
        });
    refreshButtons();

    // Declared after the locals it captures by reference, so it is destroyed before them.
    toolkit::ScopedEventHandler handler = faxui::OnCommand(w, [&](FourCharCode command) -> int32_t {
        if (command == kEditCommand) {
            const std::vector<FaxRecipient*> selected = SelectedFaxRecipients(listView);
            if (selected.size() == 1)
                edit(selected[0]);
            return 0;
        }
        if (command == kRemoveCommand) {
            if (setup->removeSelectedRecipients(listView))
                recount();
            return 0;
        }
        if (command == kPrefixCommand || command == kCreditCardCommand) {
            controls.enable(command == kPrefixCommand ? controls.prefixOn : controls.cardOn);
            return 0;
        }
        // OK and Cancel both simply close the dialog. Edits and removals were already made on the
        // shared list, and the offenders still left decide the outcome.
        if (command == faxui::kOKCommand || command == faxui::kCancelCommand) {
            w->quitModal(1);
            return 0;
        }
        return toolkit::kEventNotHandledErr;
    });
    w->runModal(nullptr);
    // The callback refers to locals of this function, so it has to be taken off before they go out
    // of scope.
    if (auto* lv = toolkit::AsKind<toolkit::ListView>(listView))
        lv->setNotificationCallback({});
    // Done before the result is decided, so the user's prefix and card entries are kept even when
    // offenders remain.
    setupControls.copyFrom(controls);
    // recipientsChanged stays raised on this path, so the next tab switch or OK checks again.
    if (!offenders.empty())
        return false;
    setup->recipientsChanged = false;
    return true;
}

// ---- the preferences dialog ---------------------------------------------------

int32_t RunModalFaxPreferencesDialog(bundle::Bundle* bundle, bool* promptDuplicate, bool* promptRemove)
{
    if (!promptDuplicate || !promptRemove)
        return 2;
    std::unique_ptr<toolkit::Window> w = faxui::LoadFaxWindow(bundle, "FaxPreferences");
    if (!w)
        return 2;
    View* duplicate = Find(w.get(), "promptDuplicate");
    View* remove = Find(w.get(), "promptRemove");
    duplicate->setValue(*promptDuplicate ? 1 : 0);
    remove->setValue(*promptRemove ? 1 : 0);
    toolkit::Window* window = w.get();
    toolkit::ScopedEventHandler handler = faxui::OnCommand(window, [&](FourCharCode command) -> int32_t {
        if (command == faxui::kOKCommand) {
            window->quitModal(1);
            return 0;
        }
        if (command == faxui::kCancelCommand) {
            window->quitModal(2);
            return 0;
        }
        if (command == faxui::kHelpCommand) {
            DisplayHelp(bundle, kPreferencesHelpPage, nullptr);
            return 0;
        }
        return toolkit::kEventNotHandledErr;
    });
    // Starts as cancelled, so a modal loop that ends without setting a result changes nothing.
    int32_t result = 2;
    w->runModal(&result);
    if (result != 1)
        return 2;
    *promptDuplicate = duplicate->value() == 1;
    *promptRemove = remove->value() == 1;
    return 1;
}

// ---- the setup dialog ---------------------------------------------------------

namespace {

// The setup window's controls and what its commands do with them. RunModalLANFaxSetup fills it,
// tests valid() and then calls load(); the OK command calls store(). The other methods use the
// controls unchecked, so valid() has to pass before any of them runs.
struct SetupDialog {
    _LANFaxSetupContext* setup = nullptr;
    toolkit::Window* w = nullptr;
    View* tabs = nullptr;
    // In the order UpdateTabControl receives them: recipients, cover, options.
    View* panes[3] = {};
    View* cover = nullptr;
    View* notes = nullptr;
    View* coverSetup = nullptr;
    View* confirmation = nullptr;
    View* speed = nullptr;
    View* resolution = nullptr;
    View* sendTime = nullptr;
    View* time = nullptr;
    DialingControls dialing;

    // The preview view is not asked for, since refreshPreview() returns early without one.
    bool valid() const
    {
        return tabs && panes[0] && panes[1] && panes[2] && cover && notes && coverSetup && confirmation && speed &&
               resolution && sendTime && time && dialing.prefixOn && dialing.prefix && dialing.cardOn && dialing.card &&
               setup->list;
    }

    // Notes and the cover setup button serve only while a cover is to be printed. `focusNotes` is
    // true after the user's choice and false while loading, when the focus should not jump.
    void enableCover(bool focusNotes)
    {
        const bool print = cover->value() == kCoverItemPrint;
        notes->setEnabled(print);
        coverSetup->setEnabled(print);
        if (print && focusNotes)
            w->setFocus(notes);
    }

    void enableTime(bool focus)
    {
        const bool at = sendTime->value() == kSendAtButton;
        time->setEnabled(at);
        if (at && focus)
            w->setFocus(time);
    }

    // Fills the controls from the options. The pop-ups need their items before a value can be
    // chosen, and the enable calls come last because they read the values set here.
    void load()
    {
        const plist::Dictionary* o = setup->options;
        PopulatePopupButtonFromMap(setup->bundle, confirmation, ConfirmationSheetMap, 0, 0);
        PopulatePopupButtonFromMap(setup->bundle, speed, FaxSendSpeedMap, 0, 0);
        PopulatePopupButtonFromMap(setup->bundle, resolution, FaxResolutionMap, 0, 0);
        PopulatePopupButtonFromMap(setup->bundle, cover, CoverSheetMap, 0, kCoverCommand);
        // A bool in the options but a two-item pop-up in the window: true is item 1 and false item
        // 2. store() turns it back by comparing with 1.
        confirmation->setValue(FaxOptionBool(o, kFaxPrintConfirmationSheetProperty, true) ? 1 : 2);
        // The options may hold a speed or resolution for which the pop-up has no item; the
        // default, 3 or 2, is then selected.
        if (!SetPopupButtonToTicketValue(speed, FaxOptionInt32(o, kFaxSendSpeedProperty, 3)))
            SetPopupButtonToTicketValue(speed, 3);
        if (!SetPopupButtonToTicketValue(resolution, FaxOptionInt32(o, kFaxResolutionProperty, 2)))
            SetPopupButtonToTicketValue(resolution, 2);

        auto* tf = toolkit::AsKind<toolkit::TimeField>(time);
        const plist::Number* sendAt = o ? o->getAs<plist::Number>(kFaxSendTimeProperty) : nullptr;
        int64_t when = 0;
        // Only the time of day of a stored send time is shown. Its date is dropped, and store()
        // works out a new one. An absent or unreadable value selects sending now.
        if (sendAt && sendAt->getInt64(when)) {
            int32_t h = 0, m = 0, s = 0;
            FaxTimeOfDayFromSendTime(when, &h, &m, &s);
            tf->setTime(h, m, s);
            sendTime->setValue(kSendAtButton);
        } else {
            // Cleared rather than set to 0:00, so that sendTimeMissing() can tell a missing time
            // from midnight.
            tf->clear();
            sendTime->setValue(kSendNowButton);
        }

        const std::string prefix = FaxOptionString(o, kFaxDialingPrefixProperty);
        // The boxes have no keys of their own: a stored, non-empty prefix or card number turns its
        // box on, and store() removes the key when the box is off.
        dialing.prefixOn->setValue(prefix.empty() ? 0 : 1);
        SetFieldText(dialing.prefix, prefix);
        const std::string card = FaxOptionString(o, kFaxCreditCardProperty);
        dialing.cardOn->setValue(card.empty() ? 0 : 1);
        SetFieldText(dialing.card, card);

        const bool printCover = FaxOptionBool(o, kFaxPrintCoverSheetProperty, false);
        cover->setValue(printCover ? kCoverItemPrint : kCoverItemNone);
        // Notes may remain in the options while no cover is printed, because store() then clears
        // only the cover flag. They are kept out of the field here.
        SetFieldText(notes, printCover ? FaxOptionString(o, kFaxCoverSheetNotesProperty) : std::string());

        dialing.limit();
        dialing.enable();
        enableTime(false);
        enableCover(false);
    }

    // "Send At:" without a time would be read as midnight: ask for one.
    bool sendTimeMissing()
    {
        auto* tf = toolkit::AsKind<toolkit::TimeField>(time);
        if (sendTime->value() != kSendAtButton || !tf || !tf->isCleared())
            return false;
        faxui::ShowFaxNotice(setup->bundle, "Required Field Header", "Send Time Required Message",
                             CopyFaxString(setup->bundle, "Send Time Required Message"));
        w->setFocus(time);
        return true;
    }

    // A list loaded with more recipients than a job may have is not taken
    // whole: the user removes some first.
    bool tooManyRecipients()
    {
        const size_t count = setup->recipients->count();
        if (count <= kMaxFaxRecipients)
            return false;
        // Exactly 1000 recipients pass. With 1003 the message is filled with 1003, 1000 and the 3
        // that have to go.
        faxui::ShowFaxNotice(
            setup->bundle, "Max Recipients Header", "Too Many Recipients Message",
            FormatLocalizedString(CopyFaxString(setup->bundle, "Too Many Recipients Message"),
                                  {int64_t(count), int64_t(kMaxFaxRecipients), int64_t(count - kMaxFaxRecipients)}));
        return true;
    }

    // Writes the controls into the options; the OK command calls it after its checks. A choice
    // that is off has its key removed rather than stored empty, so prefix, card and send time then
    // read as absent.
    void store()
    {
        plist::Dictionary* o = setup->options;
        o->setBool(kFaxPrintConfirmationSheetProperty, confirmation->value() == 1);
        o->setInt32(kFaxSendSpeedProperty, speed->value());
        o->setInt32(kFaxResolutionProperty, GetPopupButtonTicketValue(resolution));
        // The time of day becomes a full local time that is not in the past: at 15:00, an entry of
        // 17:00 means today and one of 09:30 means tomorrow.
        if (sendTime->value() == kSendAtButton) {
            auto* tf = toolkit::AsKind<toolkit::TimeField>(time);
            o->set(kFaxSendTimeProperty, plist::Number::createInt64(FaxSendTimeForTimeOfDay(
                                             FaxLocalSecondsSince1904Now(), tf->hour(), tf->minute(), tf->second())));
        } else {
            o->remove(kFaxSendTimeProperty);
        }
        if (IsChecked(dialing.prefixOn))
            o->setString(kFaxDialingPrefixProperty, CleanFaxText(FieldText(dialing.prefix)));
        else
            o->remove(kFaxDialingPrefixProperty);
        if (IsChecked(dialing.cardOn))
            o->setString(kFaxCreditCardProperty, CleanFaxText(FieldText(dialing.card)));
        else
            o->remove(kFaxCreditCardProperty);
        if (cover->value() == kCoverItemPrint) {
            o->setBool(kFaxPrintCoverSheetProperty, true);
            // The labels for the cover's top lines are stored as text in the options, so they keep
            // the language of this bundle.
            o->setString(kFaxCoverLocalizedDateLabel, CopyFaxString(setup->bundle, "Date Label"));
            o->setString(kFaxCoverLocalizedPagesLabel, CopyFaxString(setup->bundle, "Pages Label"));
            // Notes keep their line breaks and tabs, while prefix and card number above are
            // cleaned as single lines.
            const std::string text = CleanFaxText(FieldText(notes), true);
            // The notes and their label go together: both are stored or both removed. Text that is
            // empty after cleaning counts as no notes.
            if (text.empty()) {
                o->remove(kFaxCoverSheetNotesProperty);
                o->remove(kFaxCoverLocalizedNotesLabel);
            } else {
                o->setString(kFaxCoverSheetNotesProperty, text);
                o->setString(kFaxCoverLocalizedNotesLabel, CopyFaxString(setup->bundle, "Notes Label"));
            }
        } else {
            o->setBool(kFaxPrintCoverSheetProperty, false);
        }
        o->setBool(kFaxPromptDuplicateProperty, setup->promptDuplicate);
        o->setBool(kFaxPromptRemoveProperty, setup->promptRemove);
    }

    // Hands over the notes as they stand in the field, because the options do not have them until
    // store(). The chosen image position comes back in the context and is put into the options
    // after the modal loop.
    void runCoverSetup()
    {
        RunModalCoverSheetSetupDialog(setup->bundle, setup->recipients, setup->options, FieldText(notes),
                                      &setup->coverImagePosition);
        // The command's end draws the preview with the new settings.
    }

    // Also reached by a double click in the list. Called from a command, the refresh waits for the
    // command's end.
    void editSelected()
    {
        const std::vector<FaxRecipient*> selected = SelectedFaxRecipients(setup->list);
        if (selected.size() != 1)
            return;
        RunModalEditFaxRecipientDialog(setup->bundle, setup->recipients, selected[0], setup);
        setup->recipientsDidChange();
    }

    // A result of 1 leads straight to the dialing-length check, so an over-long number comes up
    // right after adding instead of only at OK.
    void add()
    {
        if (RunModalAddFaxRecipientDialog(setup->bundle, setup->recipients, setup) == 1)
            CheckMaxDialingStringExceeded(setup);
        setup->recipientsDidChange();
    }

    // Carries out one command and returns 0, or kEventNotHandledErr for a code it does not know.
    // It runs inside the batch opened by the window's command handler, so the
    // recipientsDidChange() calls in here only mark a refresh, which the handler then does once.
    int32_t command(FourCharCode c)
    {
        if (c == kAddCommand) {
            add();
        } else if (c == kAddFromBookCommand) {
            if (RunModalFaxABPicker(setup->bundle, setup->recipients, setup) == 1)
                CheckMaxDialingStringExceeded(setup);
            setup->recipientsDidChange();
        } else if (c == kEditCommand) {
            editSelected();
        } else if (c == kSaveGroupCommand) {
            RunModalSaveGroupDialog(setup->bundle, setup->recipients);
        } else if (c == kRemoveCommand) {
            setup->removeSelectedRecipients(setup->list);
        } else if (c == kCoverCommand) {
            // Choosing to print a cover opens the cover setup at once; choosing none only disables
            // the controls.
            enableCover(true);
            if (cover->value() == kCoverItemPrint)
                runCoverSetup();
        } else if (c == kCoverSetupCommand) {
            runCoverSetup();
        } else if (c == kSendTimeCommand) {
            enableTime(true);
        } else if (c == kPrefixCommand || c == kCreditCardCommand) {
            // Switching a box changes what is added to each dialing string, so recipients that
            // passed before have to be checked again.
            setup->recipientsChanged = true;
            dialing.enable(c == kPrefixCommand ? dialing.prefixOn : dialing.cardOn);
        } else if (c == kPreferencesCommand) {
            RunModalFaxPreferencesDialog(setup->bundle, &setup->promptDuplicate, &setup->promptRemove);
        } else if (c == faxui::kHelpCommand) {
            DisplayHelp(setup->bundle, kSetupHelpPage, nullptr);
        } else if (c == faxui::kOKCommand) {
            // The dialing-length check comes last because it may open a dialog of its own. When a
            // test fails the command still counts as handled, but the window stays open and
            // nothing is stored.
            if (sendTimeMissing() || tooManyRecipients())
                return 0;
            if (CheckMaxDialingStringExceeded(setup)) {
                store();
                setup->result = 1;
                w->quitModal(1);
            }
        } else if (c == faxui::kCancelCommand) {
            setup->result = 2;
            w->quitModal(2);
        } else {
            return toolkit::kEventNotHandledErr;
        }
        return 0;
    }
};

} // namespace

// Returns 1 when the user confirmed and 2 otherwise. After a cancelled dialog the list holds new
// recipient objects with the old contents, so pointers borrowed from it before the call must not
// be used again.
int32_t RunModalLANFaxSetup(bundle::Bundle* bundle, plist::Dictionary* options, FaxRecipientList* recipients)
{
    if (!options || !recipients)
        return 2;
    // Backups: the dialog edits the caller's own dictionary and list.
    plist::Ref<plist::Value> backupOptions = plist::DeepCopy(options, true);
    // Copies each recipient field by field, so editing one in place during the dialog does not
    // reach the backup.
    const FaxRecipientList backupList(*recipients);

    _LANFaxSetupContext setup;
    setup.bundle = bundle;
    setup.options = options;
    setup.recipients = recipients;
    setup.promptDuplicate = FaxOptionBool(options, kFaxPromptDuplicateProperty, true);
    setup.promptRemove = FaxOptionBool(options, kFaxPromptRemoveProperty, true);
    setup.coverImagePosition = FaxOptionInt32(options, kFaxWaterMarkSelectedIndex, 0);

    std::unique_ptr<toolkit::Window> window = faxui::LoadFaxWindow(bundle, "LANFaxSetup");
    SetupDialog d;
    d.setup = &setup;
    d.w = window.get();
    if (window) {
        setup.window = window.get();
        setup.list = Find(d.w, "recipients");
        d.tabs = Find(d.w, "tabs");
        d.panes[0] = Find(d.w, "recipientsPane");
        d.panes[1] = Find(d.w, "coverPane");
        d.panes[2] = Find(d.w, "optionsPane");
        d.cover = Find(d.w, "cover");
        d.notes = Find(d.w, "notes");
        d.coverSetup = Find(d.w, "coverSetup");
        d.confirmation = Find(d.w, "confirmation");
        d.speed = Find(d.w, "speed");
        d.resolution = Find(d.w, "resolution");
        d.sendTime = Find(d.w, "sendTime");
        d.time = Find(d.w, "time");
        d.dialing = DialingControls::of(d.w);
    }
    // Tested before the preview buffer and the handlers are set up, so this return has nothing to
    // take down.
    if (!window || !d.valid()) {
        // Without the dialog nothing was edited; report it as not confirmed so
        // that a caller waiting for recipients does not go on without them.
        std::fprintf(stderr, "LAN fax setup: the dialog could not be made\n");
        return 2;
    }

    setup.notes = d.notes;
    // The buffer has to exist before the preview view is given its address and before the first
    // refresh draws into it.
    CreateWatermarkPreviewBuffer(&setup.preview);
    InstallFaxCoverPreview(Find(d.w, "preview"), &setup.preview);
    AddFaxRecipientColumns(bundle, setup.list);
    if (auto* lv = toolkit::AsKind<toolkit::ListView>(setup.list)) {
        lv->setNotificationCallback([&](toolkit::ListView&, toolkit::ListItemID item, toolkit::ListNotification what) {
            if (what == toolkit::ListNotification::ItemDoubleClicked) {
                // A double click that comes without an item adds a recipient instead of editing
                // one.
                if (item)
                    d.editSelected();
                else
                    d.add();
                return;
            }
            // A mere change of selection updates the two buttons and leaves rows and preview
            // alone.
            const size_t n = SelectedFaxRecipients(setup.list).size();
            Find(d.w, "edit")->setEnabled(n == 1);
            Find(d.w, "remove")->setEnabled(n >= 1);
        });
    }
    d.tabs->setValue(1);
    UpdateTabControl(d.tabs, 3, d.panes);
    d.load();
    // Raised so that the first tab switch or OK also checks recipients that came in with the
    // caller's list.
    setup.recipientsChanged = true;
    setup.recipientsDidChange();

    // One user action, one update of the rows and one drawing of the cover,
    // however many recipients it changed.
    toolkit::ScopedEventHandler commands = faxui::OnCommand(d.w, [&d](FourCharCode c) {
        _LANFaxSetupContext* setup = d.setup;
        setup->beginChanges();
        const int32_t status = d.command(c);
        // The batch is closed by hand instead of with endChanges(), because the pending flag
        // decides here between a full refresh and a redrawn preview alone.
        const bool pending = setup->changesPending;
        setup->changesPending = false;
        --setup->changeDepth;
        // After OK or Cancel has ended the modal loop, nothing is drawn any more; a command that
        // was not handled changed nothing to draw.
        if (status == 0 && d.w->isRunningModal()) {
            if (pending)
                setup->recipientsDidChange(); // draws the preview too
            else
                setup->refreshPreview();
        }
        return status;
    });
    // Switching tabs shows the chosen pane and runs the dialing-length check.
    toolkit::ScopedEventHandler tabSwitch;
    tabSwitch.install(d.tabs, {{toolkit::kEventClassControl, toolkit::kEventControlValueChanged}},
                      [&d](toolkit::Event& e) {
                          // Value changes of the panes' controls pass by here too.
                          if (e.view != d.tabs)
                              return toolkit::kEventNotHandledErr;
                          // The chosen pane is shown first and the check's result is not used: the
                          // tab stays switched even with offenders left, and OK checks again.
                          UpdateTabControl(d.tabs, 3, d.panes);
                          CheckMaxDialingStringExceeded(d.setup);
                          return toolkit::kEventNotHandledErr;
                      });
    // Each key typed in the notes redraws the preview.
    toolkit::ScopedEventHandler notesTyping;
    notesTyping.install(d.notes, {{toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent}},
                        [&d](toolkit::Event& e) {
                            // The next handler has to put the character into the field first;
                            // drawn before that, the preview would lag one key behind.
                            const int32_t status = e.callNextHandler();
                            d.setup->refreshPreview();
                            return status;
                        });

    int32_t result = 2;
    window->runModal(&result);
    // This callback and the preview's draw handler are taken off while the locals they were set up
    // with still exist, and before the buffer is released.
    if (auto* lv = toolkit::AsKind<toolkit::ListView>(setup.list))
        lv->setNotificationCallback({});
    if (auto* area = toolkit::AsKind<toolkit::CustomView>(Find(d.w, "preview")))
        area->setDrawHandler({});
    ReleaseWatermarkPreviewBuffer(&setup.preview);
    // Confirmed only when both the OK command's mark and the modal loop's result say so; a window
    // closed in another way counts as cancelled.
    result = setup.result == 1 && result == 1 ? 1 : 2;

    // Written before the restore on purpose: after a cancel removeAll() clears it again, and the
    // former value, if there was one, returns with the backup.
    options->setInt32(kFaxWaterMarkSelectedIndex, setup.coverImagePosition);
    if (result == 2) {
        // The contents are replaced inside the same dictionary and list, because the caller keeps
        // using those very objects.
        options->removeAll();
        if (const auto* backup = plist::As<plist::Dictionary>(backupOptions.get()))
            for (const auto& [key, value] : backup->items())
                options->set(key, value);
        recipients->removeAll();
        // append() takes a reference of its own, so the copies live on in the caller's list after
        // backupList is gone.
        for (size_t i = 0; i < backupList.count(); ++i)
            recipients->append(backupList.recipientAtIndex(i));
    }
    return result;
}

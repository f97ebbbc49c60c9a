// The recipient dialogs of the LAN fax setup: add and edit (one form), the
// address-book picker and the save-group dialog.

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>

#include "controls/input_limit.h"
#include "fax/fax_dialog_support.h"
#include "fax/fax_text.h"
#include "fax/lan_fax_setup.h"
#include "platform/system/folders.h"
#include "platform/toolkit/application.h"
#include "platform/system/services.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/help.h"
#include "vocabulary/localized_text.h"

using faxui::FieldText;
using faxui::Find;
using faxui::SetFieldText;
using toolkit::FourCC;
using toolkit::FourCharCode;
using toolkit::View;

namespace {

// Runs the modal dialogs that fill a fax recipient list or save it as a group; each returns 1 when
// OK went through and 2 otherwise, also when its window could not be made. Add and edit share
// RecipientForm and RunRecipientForm: OK checks the required fields, then calls the caller's onOK,
// whose false keeps the dialog open. Recipients enter the list through a FaxRecipientAdder, which
// may refuse them; callers that pass none get PlainAdder. The picker uses the addresses of its
// candidates as row ids, so the candidate groups must stay alive and unchanged until it closes.
constexpr const char* kRecipientHelpPage = "How_to/m_ht_Manage_Fax_Recipients.htm";
constexpr const char* kSaveGroupHelpPage = "Paper_Output/Job_Type/Fax/Fax_Recipients/idh_add_to_apple_address_book.htm";

constexpr FourCharCode kNameColumn = FourCC("name");
constexpr FourCharCode kFaxColumn = FourCC("faxn");
constexpr FourCharCode kGroupColumn = FourCC("grup");

// A missing string reads as empty, so form fields, sort keys and searches can use the result
// without a null check.
std::string Text(const plist::String* s)
{
    return s ? s->utf8() : std::string();
}

// Text left blank becomes a null reference, not an empty string, so code that tests the pointer
// sees the value as absent.
plist::Ref<plist::String> StringOrNone(const std::string& text)
{
    return text.empty() ? plist::Ref<plist::String>() : plist::String::create(text);
}

// Case-folded UTF-16 text, for prefix searches that ignore case.
std::u16string Folded(const std::string& utf8)
{
    const std::u16string in = toolkit::Utf8ToUtf16(utf8);
    // Folding can lengthen text: "ß" becomes "ss", and some characters become three. Three units
    // for each UTF-16 unit is the most that full folding yields, and the extra one leaves room for
    // a terminator, also when the input is empty.
    std::u16string out(in.size() * 3 + 1, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n =
        u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                      reinterpret_cast<const UChar*>(in.data()), int32_t(in.size()), U_FOLD_CASE_DEFAULT, &error);
    // The unfolded text still matches where the case agrees, so a failure here makes the search
    // stricter but does not stop it.
    if (U_FAILURE(error))
        return in;
    out.resize(size_t(n));
    return out;
}

// The prefix must already be folded, which lets a caller fold it once and test many texts. A text
// shorter than the prefix does not match, since compare() clamps the range to what is there; an
// empty prefix matches everything.
bool StartsWithIgnoringCase(const std::string& text, const std::u16string& foldedPrefix)
{
    const std::u16string t = Folded(text);
    return t.compare(0, foldedPrefix.size(), foldedPrefix) == 0;
}

// ---- the recipient form -------------------------------------------------------

// Drops every "+" of a fax number field but a first one. True when one went.
bool KeepPlusOnlyInFront(toolkit::TextField& field)
{
    std::u16string text = field.textUtf16();
    size_t caret = field.selectionEnd();
    bool dropped = false;
    // Going from the end keeps the indexes still to be visited valid after an erase, and stopping
    // at 1 leaves the first character alone. "+49+30" with the caret at 6 loses the "+" at index 3
    // and becomes "+4930" with the caret at 5. Texts of no or one character skip the loop.
    for (size_t i = text.size(); i-- > 1;) {
        if (text[i] == u'+') {
            text.erase(i, 1);
            if (caret > i)
                --caret;
            dropped = true;
        }
    }
    // An unchanged field is not written back, so ordinary typing keeps its selection; after a drop
    // the selection collapses to the corrected caret.
    if (dropped) {
        field.setTextUtf16(text);
        field.setSelection(caret, caret);
    }
    return dropped;
}

// The views are borrowed from the window, which must outlive the form. bind() has to succeed
// before any other method is used, because those use the view pointers unchecked; bundle is set
// separately and is needed by complete() for its notices.
struct RecipientForm {
    bundle::Bundle* bundle = nullptr;
    toolkit::Window* w = nullptr;
    View* name = nullptr;
    View* fax = nullptr;
    View* organization = nullptr;
    View* phone = nullptr;
    View* email = nullptr;
    View* mailbox = nullptr;
    View* save = nullptr;
    toolkit::ScopedEventHandler plusOnlyInFront;

    bool bind(toolkit::Window* window)
    {
        w = window;
        name = Find(w, "name");
        fax = Find(w, "fax");
        organization = Find(w, "organization");
        phone = Find(w, "phone");
        email = Find(w, "email");
        mailbox = Find(w, "mailbox");
        save = Find(w, "save");
        // One missing view fails the whole binding, before any limit or handler is attached.
        if (!name || !fax || !organization || !phone || !email || !mailbox || !save)
            return false;
        // The dialing characters, and a "+" in front for a number written
        // with its country code; the printer dials it without the "+".
        LimitInputLengthAndCharacters(fax, 0, kMaxFaxNumberLength,
                                      std::make_shared<toolkit::CharacterSet>(
                                          toolkit::CharacterSet::fromString(std::string(kFaxDialingCharacters) + "+")));
        // The next handler runs first so that the typed character is already in the field when the
        // extra "+" signs are looked for. That call can run other code, so the field is checked to
        // be still alive before it is touched.
        plusOnlyInFront.install(fax, {{toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent}},
                                [](toolkit::Event& e) {
                                    auto* f = toolkit::AsKind<toolkit::TextField>(e.view);
                                    const int32_t status = e.callNextHandler();
                                    if (f && toolkit::IsLiveView(f) && KeepPlusOnlyInFront(*f))
                                        toolkit::Beep();
                                    return status;
                                });
        LimitInputLengthAndCharacters(mailbox, 0, kMaxFaxMailboxLength,
                                      std::make_shared<toolkit::CharacterSet>(toolkit::CharacterSet::decimalDigits()));
        return true;
    }

    void show(const FaxRecipient& r)
    {
        SetFieldText(name, Text(DisplayNameFromRecipient(&r).get()));
        SetFieldText(fax, Text(r.faxNumber()));
        SetFieldText(organization, Text(r.organization()));
        SetFieldText(phone, Text(r.phoneNumber()));
        SetFieldText(email, Text(r.emailAddress()));
        SetFieldText(mailbox, Text(r.mailbox()));
    }

    // Both required fields present, else their notice (the dialog stays).
    bool complete() const
    {
        // The test uses the cleaned text, the same that read() stores, so a field that cleaning
        // leaves empty counts as missing. The name is checked first and only one notice appears
        // per OK.
        if (Typed(name).empty()) {
            faxui::ShowFaxNotice(bundle, "Required Field Header", "Name Required Message",
                                 CopyFaxString(bundle, "Name Required Message"));
            return false;
        }
        if (Typed(fax).empty()) {
            faxui::ShowFaxNotice(bundle, "Required Field Header", "Fax Number Required Message",
                                 CopyFaxString(bundle, "Fax Number Required Message"));
            return false;
        }
        return true;
    }

    // The form into `r`. The name field shows first and last name joined;
    // kept as it was, both stay; changed, the text becomes the whole name.
    void read(FaxRecipient& r) const
    {
        // The comparison needs the recipient's names as they were, so it comes before the setters.
        // If "Ann Lee" was shown for first name Ann and last name Lee, leaving it keeps both,
        // while "Ann Leigh" becomes the first name and clears the last. A new recipient takes the
        // typed text as its first name.
        const std::string nameText = Typed(name);
        if (nameText != Text(DisplayNameFromRecipient(&r).get())) {
            r.setFirstName(plist::String::create(nameText).get());
            r.setLastName(nullptr);
        }
        // Stored without StringOrNone because complete() has already ensured a number. The fields
        // below are optional, and clearing one in the edit dialog removes its old value.
        r.setFaxNumber(plist::String::create(Typed(fax)).get());
        r.setOrganization(StringOrNone(Typed(organization)).get());
        r.setPhoneNumber(StringOrNone(Typed(phone)).get());
        r.setEmailAddress(StringOrNone(Typed(email)).get());
        r.setMailbox(StringOrNone(Typed(mailbox)).get());
    }

    // What a field holds, as the ticket can keep it.
    static std::string Typed(View* field) { return CleanFaxText(FieldText(field)); }

    bool saveToAddressBook() const { return save->value() == 1; }
};

// `shown` fills the form for an edit and is null for an add. onOK runs inside the modal loop,
// possibly several times, since a false from it leaves the dialog open for another try.
int32_t RunRecipientForm(bundle::Bundle* bundle, const char* titleKey, const FaxRecipient* shown,
                         const std::function<bool(RecipientForm&)>& onOK)
{
    std::unique_ptr<toolkit::Window> window = faxui::LoadFaxWindow(bundle, "FaxRecipient");
    // Declared after the window, so it is destroyed first and its view pointers and key handler do
    // not outlive the views.
    RecipientForm form;
    form.bundle = bundle;
    if (!window || !form.bind(window.get())) {
        std::fprintf(stderr, "LAN fax: the recipient dialog could not be made\n");
        return 2;
    }
    window->setLocalizedTitle(CopyFaxString(bundle, titleKey), titleKey);
    if (shown)
        form.show(*shown);
    window->setFocus(form.name);
    toolkit::Window* w = window.get();
    toolkit::ScopedEventHandler handler = faxui::OnCommand(w, [&](FourCharCode command) -> int32_t {
        if (command == faxui::kOKCommand) {
            // The order matters: onOK may rely on the required fields being there, and the dialog
            // closes only once it has accepted the form.
            if (form.complete() && onOK(form))
                w->quitModal(1);
            return 0;
        }
        if (command == faxui::kCancelCommand) {
            w->quitModal(2);
            return 0;
        }
        if (command == faxui::kHelpCommand) {
            DisplayHelp(bundle, kRecipientHelpPage, nullptr);
            return 0;
        }
        return toolkit::kEventNotHandledErr;
    });
    // Starts as cancelled, so a loop that ends without setting a result does not count as OK.
    int32_t result = 2;
    window->runModal(&result);
    return result == 1 ? 1 : 2;
}

// Appends without the setup (tests and callers without prompts).
class PlainAdder final : public FaxRecipientAdder {
public:
    explicit PlainAdder(FaxRecipientList* list) : list_(list) {}
    bool addRecipient(FaxRecipient* r) override
    {
        list_->append(r);
        return true;
    }

private:
    FaxRecipientList* list_;
};

} // namespace

int32_t RunModalAddFaxRecipientDialog(bundle::Bundle* bundle, FaxRecipientList* recipients, FaxRecipientAdder* adder)
{
    if (!recipients)
        return 2;
    PlainAdder plain(recipients);
    FaxRecipientAdder* to = adder ? adder : &plain;
    return RunRecipientForm(bundle, "Add Fax Recipient Dialog Title", nullptr, [&](RecipientForm& form) {
        // Each OK builds a new recipient, so a refused attempt leaves nothing behind. The local
        // reference ends with this call, so an adder that accepts the recipient must hold its own.
        FaxRecipientRef r = FaxRecipientRef::adopt(new FaxRecipient);
        form.read(*r);
        if (recipients->count() >= kMaxFaxRecipients) {
            const char* key = nullptr;
            const std::string message = CopyMaxRecipientsMessage(bundle, 1, recipients->count(), &key);
            faxui::ShowFaxNotice(bundle, "Alert Header", key, message);
            return false;
        }
        if (!to->addRecipient(r.get()))
            return false;
        // The address book is written after the list has taken the recipient, so a refused one
        // does not end up there.
        if (form.saveToAddressBook())
            r->commitToAddressBook();
        return true;
    });
}

int32_t RunModalEditFaxRecipientDialog(bundle::Bundle* bundle, FaxRecipientList* recipients, FaxRecipient* recipient,
                                       FaxRecipientAdder* adder)
{
    if (!recipients || !recipient)
        return 2;
    PlainAdder plain(recipients);
    FaxRecipientAdder* to = adder ? adder : &plain;
    // The recipient stays alive while it is out of the list.
    FaxRecipientRef held = FaxRecipientRef::retain(recipient);
    return RunRecipientForm(bundle, "Fax Recipient Dialog Title", recipient, [&](RecipientForm& form) {
        // read() changes the recipient in place, so its old values are copied first for the case
        // that the adder refuses it. The maximum is not checked here, because one recipient leaves
        // before one comes in.
        const FaxRecipient before(*recipient);
        form.read(*recipient);
        // Out and in again, so that the duplicate check sees the others; it
        // ends up last.
        recipients->remove(recipient);
        if (to->addRecipient(recipient)) {
            if (form.saveToAddressBook())
                recipient->commitToAddressBook();
            return true;
        }
        *recipient = before;
        // Appended directly, since putting the old recipient back must not be refused; the adder
        // did not make this change and is told of it by listChanged(). The dialog keeps the typed
        // text, and the next OK starts again from the restored values.
        recipients->append(recipient);
        to->listChanged();
        return false;
    });
}

// ---- the address-book picker ----------------------------------------------------

int32_t RunModalFaxABPicker(bundle::Bundle* bundle, FaxRecipientList* recipients, FaxRecipientAdder* adder,
                            const FaxCandidateGroups* givenGroups)
{
    if (!recipients)
        return 2;
    // Declared before the window, so that candidates read here are still alive while the window
    // and its rows are torn down.
    FaxCandidateGroups ownGroups;
    if (!givenGroups)
        CopyFaxCandidatesFromAddressBook(bundle, ownGroups);
    const FaxCandidateGroups& groups = givenGroups ? *givenGroups : ownGroups;
    const std::string allName = CopyFaxString(bundle, kAllGroup);

    std::unique_ptr<toolkit::Window> window = faxui::LoadFaxWindow(bundle, "FaxABPicker");
    View* groupView = window ? Find(window.get(), "groups") : nullptr;
    View* searchView = window ? Find(window.get(), "search") : nullptr;
    View* peopleView = window ? Find(window.get(), "people") : nullptr;
    auto* groupList = toolkit::AsKind<toolkit::ListView>(groupView);
    auto* people = toolkit::AsKind<toolkit::ListView>(peopleView);
    auto* search = toolkit::AsKind<toolkit::TextField>(searchView);
    if (!groupList || !people || !search) {
        std::fprintf(stderr, "LAN fax: the address-book picker could not be made\n");
        return 2;
    }
    PlainAdder plain(recipients);
    FaxRecipientAdder* to = adder ? adder : &plain;

    // Group rows are 1-based positions in `names`; "All" comes first.
    std::vector<std::string> names;
    if (groups.count(allName))
        names.push_back(allName);
    for (const auto& [name, list] : groups)
        if (name != allName)
            names.push_back(name);
    // Row ids run from 1 to names.size(), so with "All", "Family" and "Work" id 2 gives "Family".
    // An id of 0 would index before the start; the double-click callback below treats 0 as no row.
    auto groupName = [&](toolkit::ListItemID item) -> const std::string& { return names[item - 1]; };
    groupList->setDataCallback(
        [&](toolkit::ListView&, toolkit::ListItemID item, FourCharCode) { return groupName(item); });
    // Keeps "All" on top whatever its spelling, since sorting by text alone could put "Aunts" or a
    // digit first. The other groups compare byte by byte, so upper case precedes lower case.
    groupList->setCompareCallback([&](toolkit::ListView&, toolkit::ListItemID a, toolkit::ListItemID b, FourCharCode) {
        if (groupName(a) == allName || groupName(b) == allName)
            return groupName(a) == allName ? (groupName(b) == allName ? 0 : -1) : 1;
        return groupName(a).compare(groupName(b));
    });
    std::vector<toolkit::ListItemID> groupItems;
    for (size_t i = 0; i < names.size(); ++i)
        groupItems.push_back(i + 1);
    groupList->addItems(groupItems);
    groupList->setSortColumn(kGroupColumn);

    // A person row's id is the candidate's address. It needs no lookup table, but it is valid only
    // while the group that holds the candidate lives.
    auto candidate = [](toolkit::ListItemID item) { return reinterpret_cast<FaxRecipient*>(item); };
    // Sorts by last name, or by first name where there is no last name, although the column shows
    // the full display name.
    auto sortName = [](const FaxRecipient* r) { return Text(r->lastName() ? r->lastName() : r->firstName()); };
    people->setDataCallback([&](toolkit::ListView&, toolkit::ListItemID item, FourCharCode property) -> std::string {
        const FaxRecipient* r = candidate(item);
        if (property == kNameColumn)
            return Text(DisplayNameFromRecipient(r).get());
        if (property == kFaxColumn)
            return FormatLocalizedString("%@ (%@)", {r->faxNumber(), r->faxNumberLabel()});
        return {};
    });
    people->setCompareCallback(
        [&](toolkit::ListView&, toolkit::ListItemID a, toolkit::ListItemID b, FourCharCode property) {
            // Numbers compare as text, so "10" sorts before "9"; the label shown beside the number
            // plays no part.
            if (property == kFaxColumn)
                return Text(candidate(a)->faxNumber()).compare(Text(candidate(b)->faxNumber()));
            return sortName(candidate(a)).compare(sortName(candidate(b)));
        });
    people->setSortColumn(kNameColumn);

    auto selectedGroups = [&] {
        std::vector<const FaxRecipientList*> out;
        for (toolkit::ListItemID item : groupList->selectedItems()) {
            auto it = groups.find(groupName(item));
            if (it != groups.end())
                out.push_back(&it->second);
        }
        return out;
    };
    // One group shows its candidates, filtered by the search text; none or
    // several show nobody.
    auto refreshPeople = [&] {
        people->removeAllItems();
        const std::vector<const FaxRecipientList*> chosen = selectedGroups();
        if (chosen.size() != 1)
            return;
        // Folded once for the whole pass. A candidate stays if its last name, first name, number
        // or label begins with the typed text: "ho" finds the label "Home fax", but "fax" does
        // not.
        const std::u16string prefix = Folded(search->text());
        std::vector<toolkit::ListItemID> items;
        for (size_t i = 0; i < chosen[0]->count(); ++i) {
            FaxRecipient* r = chosen[0]->recipientAtIndex(i);
            if (!prefix.empty() && !StartsWithIgnoringCase(Text(r->lastName()), prefix) &&
                !StartsWithIgnoringCase(Text(r->firstName()), prefix) &&
                !StartsWithIgnoringCase(Text(r->faxNumber()), prefix) &&
                !StartsWithIgnoringCase(Text(r->faxNumberLabel()), prefix))
                continue;
            items.push_back(reinterpret_cast<toolkit::ListItemID>(r));
        }
        people->addItems(items);
    };
    groupList->setNotificationCallback([&](toolkit::ListView&, toolkit::ListItemID, toolkit::ListNotification what) {
        if (what == toolkit::ListNotification::SelectionChanged)
            refreshPeople();
    });
    // A double click shows the person in the desktop's contacts application.
    people->setNotificationCallback([&](toolkit::ListView&, toolkit::ListItemID item, toolkit::ListNotification what) {
        if (what != toolkit::ListNotification::ItemDoubleClicked || !item)
            return;
        std::shared_ptr<addressbook::Person> person = candidate(item)->abRecord();
        std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::openDefault();
        // Does nothing for a candidate without a person record, or for a person without a card
        // file of its own.
        if (person && book && !person->fileName.empty())
            toolkit::OpenURL(systemfolders::FileURLFromPath(book->folder() + "/" + person->fileName));
    });
    toolkit::ScopedEventHandler searchTyping;
    searchTyping.install(search, {{toolkit::kEventClassTextInput, toolkit::kEventTextInputUnicodeForKeyEvent}},
                         [&](toolkit::Event& e) {
                             // The keystroke has to reach the field first; otherwise the list
                             // would be filtered by the text before it.
                             const int32_t status = e.callNextHandler();
                             refreshPeople();
                             return status;
                         });
    if (!names.empty())
        groupList->setSelection({groupList->itemAtRow(0)});
    // Called directly so that the first fill does not depend on setSelection() sending a
    // notification, nor on there being a group at all.
    refreshPeople();

    toolkit::Window* w = window.get();
    toolkit::ScopedEventHandler handler = faxui::OnCommand(w, [&](FourCharCode command) -> int32_t {
        if (command == faxui::kCancelCommand) {
            w->quitModal(2);
            return 0;
        }
        if (command != faxui::kOKCommand)
            return toolkit::kEventNotHandledErr;
        std::vector<FaxRecipient*> toAdd;
        const std::vector<const FaxRecipientList*> chosen = selectedGroups();
        const std::vector<toolkit::ListItemID> picked = people->selectedItems();
        // Picked people count only with one group chosen. Otherwise whole groups are added: one
        // group with nobody picked gives all its candidates, whatever the search text hides, and
        // someone in two chosen groups is listed twice.
        if (chosen.size() == 1 && !picked.empty()) {
            for (toolkit::ListItemID item : picked)
                toAdd.push_back(candidate(item));
        } else {
            for (const FaxRecipientList* g : chosen)
                for (size_t i = 0; i < g->count(); ++i)
                    toAdd.push_back(g->recipientAtIndex(i));
        }
        // All or nothing: the limit is tested before anything is added, and reaching it exactly is
        // allowed. Repeated candidates count each time, as duplicates are not yet sorted out here.
        if (!toAdd.empty() && recipients->count() + toAdd.size() > kMaxFaxRecipients) {
            const char* key = nullptr;
            const std::string message = CopyMaxRecipientsMessage(bundle, toAdd.size(), recipients->count(), &key);
            faxui::ShowFaxNotice(bundle, "Max Recipients Header", key, message);
            return 0;
        }
        bool refusedOne = false;
        // beginChanges() and endChanges() must stay paired, so nothing between them may return
        // early; a refusal is noted and the loop goes on.
        to->beginChanges();
        for (FaxRecipient* c : toAdd) {
            // A copy of its own: a candidate is shared by every group it is in.
            FaxRecipientRef r = FaxRecipientRef::adopt(new FaxRecipient(*c));
            if (!to->addRecipient(r.get()))
                refusedOne = true;
        }
        to->endChanges();
        // A single refused choice keeps the picker open for another. With several, the dialog
        // closes even if some were refused, and those accepted stay in the list.
        if (toAdd.size() == 1 && refusedOne)
            return 0;
        w->quitModal(1);
        return 0;
    });
    int32_t result = 2;
    window->runModal(&result);
    // The window outlives the lambdas declared after it, and these callbacks refer to them.
    // Clearing them keeps a notification sent during teardown from reaching refreshPeople or
    // candidate after they are gone.
    groupList->setNotificationCallback({});
    people->setNotificationCallback({});
    return result == 1 ? 1 : 2;
}

// ---- the save-group dialog ------------------------------------------------------

int32_t RunModalSaveGroupDialog(bundle::Bundle* bundle, FaxRecipientList* recipients)
{
    if (!recipients)
        return 2;
    std::unique_ptr<toolkit::Window> window = faxui::LoadFaxWindow(bundle, "SaveGroup");
    View* name = window ? Find(window.get(), "groupName") : nullptr;
    View* members = window ? Find(window.get(), "members") : nullptr;
    if (!name || !members) {
        std::fprintf(stderr, "LAN fax: the save-group dialog could not be made\n");
        return 2;
    }
    AddFaxRecipientColumns(bundle, members);
    // Borrowed pointers for display; the list keeps its recipients. OK saves `recipients` itself,
    // not this copy.
    std::vector<FaxRecipient*> all;
    for (size_t i = 0; i < recipients->count(); ++i)
        all.push_back(recipients->recipientAtIndex(i));
    ShowFaxRecipientsInList(members, all);
    window->setFocus(name);
    toolkit::Window* w = window.get();
    toolkit::ScopedEventHandler handler = faxui::OnCommand(w, [&](FourCharCode command) -> int32_t {
        if (command == faxui::kCancelCommand) {
            w->quitModal(2);
            return 0;
        }
        if (command == faxui::kHelpCommand) {
            DisplayHelp(bundle, kSaveGroupHelpPage, nullptr);
            return 0;
        }
        if (command != faxui::kOKCommand)
            return toolkit::kEventNotHandledErr;
        const std::string groupName = CleanFaxText(FieldText(name));
        if (groupName.empty()) {
            faxui::ShowFaxNotice(bundle, "Required Field Header", "Group Name Required Message",
                                 CopyFaxString(bundle, "Group Name Required Message"));
            return 0;
        }
        // The dialog closes only after a successful save, so a failed one leaves the typed name
        // there for another try.
        if (recipients->saveAsABGroupWithName(groupName)) {
            w->quitModal(1);
        } else {
            // Say why the dialog stays open.
            faxui::ShowFaxNotice(bundle, "Group Not Saved Header", "Group Not Saved Message",
                                 CopyFaxString(bundle, "Group Not Saved Message"));
        }
        return 0;
    });
    int32_t result = 2;
    window->runModal(&result);
    return result == 1 ? 1 : 2;
}

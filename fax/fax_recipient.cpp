/*
 * Holds fax recipients as sets of optional strings, keeps them in counted lists, and moves them
 * between print tickets and the address book. A recipient is shared by counting: a list owns one
 * share of each entry and gives it up on removal, and the last release deletes the object. Tickets
 * store a recipient as a dictionary and a list as an array of them. Recipients reach the address
 * book as person cards whose uid is kept for later lookups, and candidates are read back from its
 * people, one per phone entry.
 */
#include "fax/fax_recipient.h"

#include <algorithm>

namespace {

// Indexed by Field value, so the order must match that enumeration and there must be a key for
// each of the kFieldCount fields. A swapped pair would store texts under the wrong ticket keys.
const char* const kFieldKeys[] = {
    kFaxRecipientFirstNameProperty,      kFaxRecipientLastNameProperty,     kFaxRecipientFaxNumberProperty,
    kFaxRecipientFaxNumberLabelProperty, kFaxRecipientOrganizationProperty, kFaxRecipientPhoneNumberProperty,
    kFaxRecipientEmailAddressProperty,   kFaxRecipientMailboxProperty,      kFaxRecipientUIDProperty,
};

// Turns an empty address book value into an unset field, which toTicket then leaves out.
plist::Ref<plist::String> StringOrNull(const std::string& s)
{
    return s.empty() ? nullptr : plist::String::create(s);
}

// Two unset texts are equal, but an unset one differs from an empty one.
bool SameText(const plist::String* a, const plist::String* b)
{
    if (!a || !b)
        return !a && !b;
    return a == b || a->utf8() == b->utf8();
}

} // namespace

// ---- FaxRecipient -------------------------------------------------------------

FaxRecipient::FaxRecipient() = default;

FaxRecipient::FaxRecipient(plist::String* firstName, plist::String* lastName, plist::String* faxNumber)
{
    setFirstName(firstName);
    setLastName(lastName);
    setFaxNumber(faxNumber);
}

FaxRecipient::FaxRecipient(const plist::Dictionary* ticket)
{
    fromTicket(ticket);
}

// Only the fields are taken over, not the number of shares in `other`: the copy is a separate
// object with its own count.
FaxRecipient::FaxRecipient(const FaxRecipient& other)
{
    for (int f = 0; f < kFieldCount; ++f)
        fields_[f] = other.fields_[f];
}

FaxRecipient& FaxRecipient::operator=(const FaxRecipient& other)
{
    if (this != &other)
        for (int f = 0; f < kFieldCount; ++f)
            set(Field(f), other.fields_[f].get());
    return *this;
}

FaxRecipient::~FaxRecipient() = default;

// Takes a share of its own in `s`, so callers may pass the pointer of a temporary Ref. Null clears
// the field.
void FaxRecipient::set(Field f, plist::String* s)
{
    if (fields_[f].get() == s)
        return;
    fields_[f] = plist::retained(s);
}

void FaxRecipient::fromTicket(const plist::Dictionary* ticket)
{
    // A null ticket changes nothing, while a ticket that lacks a key clears that field.
    if (!ticket)
        return;
    for (int f = 0; f < kFieldCount; ++f) {
        plist::String* s = ticket->getAs<plist::String>(kFieldKeys[f]);
        // A string the ticket may still change is copied, so that the
        // recipient keeps what it was given.
        if (s && s->isMutable())
            set(Field(f), plist::String::create(s->utf8()).get());
        else
            set(Field(f), s);
    }
}

// Unset fields get no key at all, so reading the ticket back leaves them unset. An empty string is
// written and stays distinct.
plist::Ref<plist::Dictionary> FaxRecipient::toTicket() const
{
    plist::Ref<plist::Dictionary> dict = plist::Dictionary::createMutable();
    for (int f = 0; f < kFieldCount; ++f)
        if (fields_[f])
            dict->set(kFieldKeys[f], fields_[f].get());
    return dict;
}

std::shared_ptr<addressbook::Person> FaxRecipient::abRecord() const
{
    // Checked before the book is opened, since without a uid there is nothing to look up.
    if (!uid())
        return nullptr;
    std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::openDefault();
    return book ? abRecord(*book) : nullptr;
}

std::shared_ptr<addressbook::Person> FaxRecipient::abRecord(const addressbook::AddressBook& book) const
{
    if (!uid() || uid()->utf8().empty())
        return nullptr;
    return book.personWithUID(uid()->utf8());
}

bool FaxRecipient::commitToAddressBook()
{
    std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::openDefault();
    return book && commitToAddressBook(*book);
}

// Makes a new card each time and does not look for an existing one, so calling it again for the
// same recipient adds another person. saveAsABGroupWithName therefore calls it only when the uid
// is unset.
bool FaxRecipient::commitToAddressBook(addressbook::AddressBook& book)
{
    auto person = std::make_shared<addressbook::Person>();
    if (firstName())
        person->firstName = firstName()->utf8();
    if (faxNumber())
        person->phones.entries.push_back({addressbook::kABPhoneWorkFAXLabel, faxNumber()->utf8()});
    if (phoneNumber())
        person->phones.entries.push_back({addressbook::kABPhoneWorkLabel, phoneNumber()->utf8()});
    if (emailAddress())
        person->emails.entries.push_back({addressbook::kABEmailWorkLabel, emailAddress()->utf8()});
    if (organization())
        person->organization = organization()->utf8();
    if (mailbox()) {
        // The mailbox is an extension property whose type must be known before a value is stored.
        // It is registered only while unknown, so later commits skip this step.
        if (addressbook::AddressBook::typeOfProperty(kFaxRecipientMailboxABProperty) ==
            addressbook::PropertyType::Unknown)
            addressbook::AddressBook::addPropertyAndType(kFaxRecipientMailboxABProperty,
                                                         addressbook::PropertyType::String);
        person->setValueForProperty(kFaxRecipientMailboxABProperty, mailbox()->utf8());
    }
    // Success means the card is on disk: a person only added in memory would
    // be lost while the caller believes it saved.
    if (!book.addPerson(person) || !book.save())
        return false;
    // The uid is taken over last, so after a failed save the recipient keeps the uid it had and
    // does not point to a card that was not stored.
    setUID(plist::String::create(person->uid).get());
    return true;
}

// Returns its argument so that taking a share and storing the pointer fit in one expression. Null
// passes through.
FaxRecipient* FaxRecipientRetain(FaxRecipient* recipient)
{
    if (recipient)
        recipient->retain();
    return recipient;
}

// The caller gives up its share and must not use the pointer afterwards, as this may have been the
// last one.
void FaxRecipientRelease(FaxRecipient* recipient)
{
    if (recipient && recipient->release() <= 0)
        delete recipient;
}

// ---- FaxRecipientList ---------------------------------------------------------

FaxRecipientList::FaxRecipientList(const plist::Array* ticket)
{
    fromTicket(ticket);
}

// Copies the recipients themselves, so setting a field through one list does not show in the
// other. Each new object already carries the share this list owns, so it is not retained again as
// in append.
FaxRecipientList::FaxRecipientList(const FaxRecipientList& other)
{
    items_.reserve(other.items_.size());
    for (FaxRecipient* r : other.items_)
        items_.push_back(new FaxRecipient(*r));
}

FaxRecipientList& FaxRecipientList::operator=(const FaxRecipientList& other)
{
    if (this != &other) {
        // The copy is complete before the swap, so an exception while copying leaves this list as
        // it was. The old recipients are released when `copy` goes out of scope.
        FaxRecipientList copy(other);
        std::swap(items_, copy.items_);
    }
    return *this;
}

FaxRecipientList::FaxRecipientList(FaxRecipientList&& other) noexcept : items_(std::move(other.items_))
{
    // The shares have moved with the pointers. The source must end up empty, or both lists would
    // release the same recipients.
    other.items_.clear();
}

FaxRecipientList& FaxRecipientList::operator=(FaxRecipientList&& other) noexcept
{
    if (this != &other) {
        // Emptying this list first means the swap leaves `other` with no entries.
        removeAll();
        std::swap(items_, other.items_);
    }
    return *this;
}

FaxRecipientList::~FaxRecipientList()
{
    removeAll();
}

// The list takes its own share and the caller keeps the one it had. Neither duplicates nor
// kMaxFaxRecipients are checked here.
void FaxRecipientList::append(FaxRecipient* recipient)
{
    if (recipient)
        items_.push_back(FaxRecipientRetain(recipient));
}

void FaxRecipientList::insertAtIndex(FaxRecipient* recipient, size_t index)
{
    if (!recipient)
        return;
    // An index past the end appends: 9 in a list of three becomes 3.
    if (index > items_.size())
        index = items_.size();
    items_.insert(items_.begin() + std::ptrdiff_t(index), FaxRecipientRetain(recipient));
}

void FaxRecipientList::removeAtIndex(size_t index)
{
    if (index >= items_.size())
        return;
    // The pointer is saved before the erase and released after it, so the list does not hold a
    // recipient that may just have been deleted.
    FaxRecipient* r = items_[index];
    items_.erase(items_.begin() + std::ptrdiff_t(index));
    FaxRecipientRelease(r);
}

void FaxRecipientList::removeAll()
{
    // The entries move to a local vector first, so the list is already empty while recipients are
    // being deleted.
    std::vector<FaxRecipient*> items;
    std::swap(items, items_);
    for (FaxRecipient* r : items)
        FaxRecipientRelease(r);
}

// Goes by identity, not by text: an equal recipient in another object stays. If the same object is
// in the list twice, only the first entry goes.
void FaxRecipientList::remove(const FaxRecipient* recipient)
{
    auto it = std::find(items_.begin(), items_.end(), recipient);
    if (it != items_.end())
        removeAtIndex(size_t(it - items_.begin()));
}

bool FaxRecipientList::containsRecipient(const FaxRecipient* recipient) const
{
    if (!recipient)
        return false;
    // Names and fax number alone decide; organization, mailbox and uid are ignored. Numbers are
    // compared as written, so "555-1234" and "5551234" count as different.
    for (const FaxRecipient* r : items_)
        if (SameText(r->firstName(), recipient->firstName()) && SameText(r->lastName(), recipient->lastName()) &&
            SameText(r->faxNumber(), recipient->faxNumber()))
            return true;
    return false;
}

plist::Ref<plist::Array> FaxRecipientList::toTicket() const
{
    plist::Ref<plist::Array> array = plist::Array::createMutable();
    for (const FaxRecipient* r : items_)
        array->append(r->toTicket().get());
    return array;
}

void FaxRecipientList::fromTicket(const plist::Array* ticket)
{
    // The ticket replaces the list rather than adding to it, and a null ticket leaves it empty.
    // Entries that are not dictionaries are passed over, so the list can be shorter than the
    // array.
    removeAll();
    if (!ticket)
        return;
    for (size_t i = 0; i < ticket->count(); ++i)
        if (auto* dict = ticket->atAs<plist::Dictionary>(i))
            items_.push_back(new FaxRecipient(dict));
}

bool FaxRecipientList::saveAsABGroupWithName(std::string_view name)
{
    std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::openDefault();
    return book && saveAsABGroupWithName(name, *book);
}

bool FaxRecipientList::saveAsABGroupWithName(std::string_view name, addressbook::AddressBook& book)
{
    if (name.empty())
        return false;
    auto group = std::make_shared<addressbook::Group>();
    group->name = std::string(name);
    // The group card lists its members, and a card is never rewritten, so
    // it is written once every member is known.
    for (FaxRecipient* r : items_) {
        // A recipient that has a uid is taken to have a card and is not committed again. One that
        // cannot be committed, or whose uid finds no person, is left out while the group is still
        // written, so a true result does not mean that everyone is in it.
        if (!r->uid() && !r->commitToAddressBook(book))
            continue;
        std::shared_ptr<addressbook::Person> person = r->abRecord(book);
        if (!person)
            continue;
        std::string member = addressbook::MemberReferenceForUID(person->uid);
        // Recipients for several numbers of one person share a uid, so that person is listed once.
        if (std::find(group->members.begin(), group->members.end(), member) == group->members.end())
            group->members.push_back(member);
    }
    // Cards committed in the loop were saved one by one and remain even when this last step fails.
    return book.addGroup(group) && book.save();
}

// ---- Free functions -----------------------------------------------------------

plist::Ref<plist::String> CopyDialingStringFromFaxNumber(const plist::String* faxNumber)
{
    // Null in gives null out, but a number without any dialing character gives an empty string.
    if (!faxNumber)
        return nullptr;
    std::string dialing;
    // The cast keeps bytes above 127, as in UTF-8 text, from becoming negative where char is
    // signed.
    for (char c : faxNumber->utf8())
        if (kFaxDialingCharacterSet.contains(static_cast<unsigned char>(c)))
            dialing += c;
    return plist::String::create(dialing);
}

plist::Ref<plist::String> DisplayNameFromRecipient(const FaxRecipient* recipient)
{
    std::string name;
    if (recipient && recipient->firstName())
        name = recipient->firstName()->utf8();
    if (recipient && recipient->lastName()) {
        // The space is added only when both names are set: "Jane" and "Doe" give "Jane Doe", and a
        // last name alone gives "Doe". A null recipient gives an empty string, not null.
        if (recipient->firstName())
            name += ' ';
        name += recipient->lastName()->utf8();
    }
    return plist::String::create(name);
}

void RecipientNamesFromPerson(const addressbook::Person* person, plist::Ref<plist::String>* firstName,
                              plist::Ref<plist::String>* lastName)
{
    if (!person)
        return;
    // A card shown as a company puts its organization in the first name. `*lastName` is not
    // written in that case, so the caller should pass it in empty.
    if (person->flags & addressbook::kABShowAsCompany) {
        if (firstName)
            *firstName = StringOrNull(person->organization);
        return;
    }
    if (firstName)
        *firstName = StringOrNull(person->firstName);
    if (lastName)
        *lastName = StringOrNull(person->lastName);
}

void AddFaxCandidatesFromAddressBook(const addressbook::AddressBook& book, const std::string& allGroupName,
                                     FaxCandidateGroups& groups)
{
    // Creates the entry for all people even when the book has no one to offer, so callers find
    // that group. Existing content of `groups` is kept and added to.
    groups[allGroupName];
    for (const auto& person : book.people()) {
        if (person->phones.empty())
            continue;
        plist::Ref<plist::String> first, last;
        RecipientNamesFromPerson(person.get(), &first, &last);
        // The contact details are read once per person and are the same for each candidate. The
        // phone number is the primary entry, which may differ from the entry used as the fax
        // number.
        const addressbook::LabeledValue* phone = person->phones.primaryEntry();
        const addressbook::LabeledValue* email = person->emails.primaryEntry();
        plist::Ref<plist::String> phoneNumber = phone ? StringOrNull(phone->value) : nullptr;
        plist::Ref<plist::String> emailAddress = email ? StringOrNull(email->value) : nullptr;
        plist::Ref<plist::String> organization = StringOrNull(person->organization);
        const std::string* mailboxValue = person->valueForProperty(kFaxRecipientMailboxABProperty);
        plist::Ref<plist::String> mailbox = mailboxValue ? StringOrNull(*mailboxValue) : nullptr;
        plist::Ref<plist::String> uid = StringOrNull(person->uid);
        std::vector<std::string> groupNames = book.groupNamesOfPerson(*person);

        // Each phone entry becomes a candidate whatever its label, and the label is kept so the
        // entries can be told apart. A person with two numbers in two groups gives two candidates,
        // each in three lists.
        for (const addressbook::LabeledValue& entry : person->phones.entries) {
            // Adopting takes over the share that `new` created, and it is released at the end of
            // the pass. The lists keep the candidate alive with shares of their own, and they hold
            // the same object, so a change through one group shows in the others.
            FaxRecipientRef candidate = FaxRecipientRef::adopt(
                new FaxRecipient(first.get(), last.get(), plist::String::create(entry.value).get()));
            candidate->setFaxNumberLabel(plist::String::create(addressbook::LocalizedLabel(entry.label)).get());
            candidate->setPhoneNumber(phoneNumber.get());
            candidate->setEmailAddress(emailAddress.get());
            candidate->setOrganization(organization.get());
            candidate->setMailbox(mailbox.get());
            candidate->setUID(uid.get());
            groups[allGroupName].append(candidate.get());
            for (const std::string& name : groupNames)
                if (name != allGroupName)
                    groups[name].append(candidate.get());
        }
    }
}

int32_t CopyFaxCandidatesFromAddressBook(const bundle::Bundle* bundle, FaxCandidateGroups& groups)
{
    // Cleared before the book is opened, so a failure leaves no candidates from an earlier call.
    groups.clear();
    std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::openDefault();
    if (!book)
        return -43;
    std::string all = bundle ? bundle->localizedString(kAllGroup, kAllGroup, kLANFaxStrings) : std::string(kAllGroup);
    AddFaxCandidatesFromAddressBook(*book, all, groups);
    return 0;
}

#pragma once

// LAN fax recipients: the shared, reference-counted recipient record, the
// ordered list of them, their ticket forms (one dictionary per recipient, an
// array for the list), and the bridge to the user's address book.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fax/address_book.h"
#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"

/// Keys of the recipient dictionary; a key is present only when its field is.
inline constexpr const char* kFaxRecipientFirstNameProperty = "FirstName";
inline constexpr const char* kFaxRecipientLastNameProperty = "LastName";
inline constexpr const char* kFaxRecipientFaxNumberProperty = "FaxNumber";
inline constexpr const char* kFaxRecipientFaxNumberLabelProperty = "FaxNumberLabel";
inline constexpr const char* kFaxRecipientOrganizationProperty = "Organization";
inline constexpr const char* kFaxRecipientPhoneNumberProperty = "PhoneNumber";
inline constexpr const char* kFaxRecipientEmailAddressProperty = "EmailAddress";
inline constexpr const char* kFaxRecipientMailboxProperty = "Mailbox";
inline constexpr const char* kFaxRecipientUIDProperty = "UID";

/// The address-book person property that holds a recipient's mailbox.
inline constexpr const char* kFaxRecipientMailboxABProperty = "com.ondak.mailbox";

/// The fax strings table and the key of the group of all people.
inline constexpr const char* kLANFaxStrings = "LANFax";
inline constexpr const char* kAllGroup = "All";

/// The characters a fax number may be dialled with.
inline constexpr const char* kFaxDialingCharacters = "0123456789*#=:!,/S$<>ABCD";

/// The set of kFaxDialingCharacters, fixed at compile time.
class FaxDialingCharacterSet {
public:
    constexpr FaxDialingCharacterSet()
    {
        for (const char* p = kFaxDialingCharacters; *p; ++p)
            bits_[static_cast<unsigned char>(*p) >> 6] |= uint64_t(1) << (static_cast<unsigned char>(*p) & 63);
    }
    constexpr bool contains(char32_t c) const { return c < 128 && (bits_[c >> 6] >> (c & 63) & 1) != 0; }

private:
    uint64_t bits_[2] = {0, 0};
};
inline constexpr FaxDialingCharacterSet kFaxDialingCharacterSet{};

class FaxRecipient {
public:
    /// All fields absent; reference count 1.
    FaxRecipient();
    /// The three fields given (each may be null, borrowed and retained).
    FaxRecipient(plist::String* firstName, plist::String* lastName, plist::String* faxNumber);
    /// Fields from a recipient dictionary (see fromTicket).
    explicit FaxRecipient(const plist::Dictionary* ticket);
    /// Shares every field of `other`; reference count 1.
    FaxRecipient(const FaxRecipient& other);
    /// Copies all nine fields through the setters; the count is kept.
    FaxRecipient& operator=(const FaxRecipient& other);
    ~FaxRecipient();

    // Getters are borrowed (null when absent). A setter does nothing when
    // given the string it holds; otherwise it drops the old one and retains
    // the new one (or none).
    plist::String* firstName() const { return fields_[kFirstName].get(); }
    plist::String* lastName() const { return fields_[kLastName].get(); }
    plist::String* faxNumber() const { return fields_[kFaxNumber].get(); }
    plist::String* faxNumberLabel() const { return fields_[kFaxNumberLabel].get(); }
    plist::String* organization() const { return fields_[kOrganization].get(); }
    plist::String* phoneNumber() const { return fields_[kPhoneNumber].get(); }
    plist::String* emailAddress() const { return fields_[kEmailAddress].get(); }
    plist::String* mailbox() const { return fields_[kMailbox].get(); }
    plist::String* uid() const { return fields_[kUID].get(); }
    void setFirstName(plist::String* s) { set(kFirstName, s); }
    void setLastName(plist::String* s) { set(kLastName, s); }
    void setFaxNumber(plist::String* s) { set(kFaxNumber, s); }
    void setFaxNumberLabel(plist::String* s) { set(kFaxNumberLabel, s); }
    void setOrganization(plist::String* s) { set(kOrganization, s); }
    void setPhoneNumber(plist::String* s) { set(kPhoneNumber, s); }
    void setEmailAddress(plist::String* s) { set(kEmailAddress, s); }
    void setMailbox(plist::String* s) { set(kMailbox, s); }
    void setUID(plist::String* s) { set(kUID, s); }

    /// Adds one reference; returns the new count.
    int32_t retain() { return ++refCount_; }
    /// Drops one reference without deleting; returns the new count. Use
    /// FaxRecipientRelease to let go of a shared recipient.
    int32_t release() { return --refCount_; }
    int32_t retainCount() const { return refCount_; }

    /// Sets every field from `ticket`: a missing key (or a value that is not
    /// a string) makes the field absent. A null dictionary changes nothing.
    void fromTicket(const plist::Dictionary* ticket);
    /// A new dictionary with a key per present field. The caller owns it.
    plist::Ref<plist::Dictionary> toTicket() const;

    /// The address-book person whose identifier is this recipient's UID, from
    /// the user's address book or `book`; null without a UID or such person.
    /// Shared with the caller.
    std::shared_ptr<addressbook::Person> abRecord() const;
    std::shared_ptr<addressbook::Person> abRecord(const addressbook::AddressBook& book) const;

    /// Saves the recipient as a new person of the user's address book (or of
    /// `book`): first name, the fax number as work fax, the phone number as
    /// work phone, the e-mail address as work e-mail, the organization and the
    /// mailbox. True only when the person's card was written; the UID is then
    /// the new person's identifier.
    bool commitToAddressBook();
    bool commitToAddressBook(addressbook::AddressBook& book);

private:
    enum Field {
        kFirstName,
        kLastName,
        kFaxNumber,
        kFaxNumberLabel,
        kOrganization,
        kPhoneNumber,
        kEmailAddress,
        kMailbox,
        kUID,
        kFieldCount
    };
    void set(Field f, plist::String* s);

    plist::Ref<plist::String> fields_[kFieldCount];
    int32_t refCount_ = 1;
};

/// Adds one reference to `recipient` (null allowed) and returns it.
FaxRecipient* FaxRecipientRetain(FaxRecipient* recipient);
/// Drops one reference and deletes the recipient with the last one. Null allowed.
void FaxRecipientRelease(FaxRecipient* recipient);

/// Owning handle of one recipient reference.
class FaxRecipientRef {
public:
    FaxRecipientRef() = default;
    /// Takes over a reference the caller owns (a new FaxRecipient has one).
    static FaxRecipientRef adopt(FaxRecipient* r)
    {
        FaxRecipientRef ref;
        ref.p_ = r;
        return ref;
    }
    static FaxRecipientRef retain(FaxRecipient* r) { return adopt(FaxRecipientRetain(r)); }
    FaxRecipientRef(const FaxRecipientRef& o) : p_(FaxRecipientRetain(o.p_)) {}
    FaxRecipientRef(FaxRecipientRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    FaxRecipientRef& operator=(FaxRecipientRef o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~FaxRecipientRef() { FaxRecipientRelease(p_); }
    FaxRecipient* get() const { return p_; }
    FaxRecipient* operator->() const { return p_; }
    FaxRecipient& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    FaxRecipient* p_ = nullptr;
};

class FaxRecipientList {
public:
    FaxRecipientList() = default;
    /// A list filled from a ticket array (see fromTicket).
    explicit FaxRecipientList(const plist::Array* ticket);
    /// New recipients, each a field-by-field copy of the source's.
    FaxRecipientList(const FaxRecipientList& other);
    FaxRecipientList& operator=(const FaxRecipientList& other);
    FaxRecipientList(FaxRecipientList&& other) noexcept;
    FaxRecipientList& operator=(FaxRecipientList&& other) noexcept;
    ~FaxRecipientList();

    size_t count() const { return items_.size(); }
    /// Borrowed; null when `index` is out of range.
    FaxRecipient* recipientAtIndex(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    /// The list takes a reference (null is ignored). An index past the end appends.
    void append(FaxRecipient* recipient);
    void insertAtIndex(FaxRecipient* recipient, size_t index);
    /// The list drops its reference(s); an index out of range does nothing.
    void removeAtIndex(size_t index);
    void removeAll();
    /// Removes the first element that is this very recipient.
    void remove(const FaxRecipient* recipient);
    /// True when some element has the same first name, last name and fax
    /// number (both absent, or equal character for character).
    bool containsRecipient(const FaxRecipient* recipient) const;

    /// A new array of recipient dictionaries in list order. The caller owns it.
    plist::Ref<plist::Array> toTicket() const;
    /// Replaces the contents with new recipients built from the array's
    /// dictionaries, in order (other elements are skipped); null empties the list.
    void fromTicket(const plist::Array* ticket);

    /// Saves the list as a new group `name` of the user's address book (or of
    /// `book`): recipients without a UID are saved first (commitToAddressBook),
    /// then every recipient's person becomes a member (one that cannot be
    /// found is skipped). True when the group's card was written.
    bool saveAsABGroupWithName(std::string_view name);
    bool saveAsABGroupWithName(std::string_view name, addressbook::AddressBook& book);

private:
    std::vector<FaxRecipient*> items_;
};

/// A new string of the characters of `faxNumber` that are dialling
/// characters, in order; null for a null number.
plist::Ref<plist::String> CopyDialingStringFromFaxNumber(const plist::String* faxNumber);

/// A new string: first and last name, those present, joined by one space
/// ("" when both are absent or the recipient is null).
plist::Ref<plist::String> DisplayNameFromRecipient(const FaxRecipient* recipient);

/// The recipient names of an address-book person: for a company (flag bit 0)
/// `*firstName` becomes the organization and `*lastName` is left as it is;
/// otherwise both become the person's names. Empty names are null.
void RecipientNamesFromPerson(const addressbook::Person* person, plist::Ref<plist::String>* firstName,
                              plist::Ref<plist::String>* lastName);

/// Group name to candidate recipients, as the address-book picker shows them.
using FaxCandidateGroups = std::map<std::string, FaxRecipientList, std::less<>>;

/// Fills `groups` with one candidate per phone entry of every person of
/// `book` that has a phone entry, under the group `allGroupName` and under
/// every group the person belongs to (the same recipient objects in each).
void AddFaxCandidatesFromAddressBook(const addressbook::AddressBook& book, const std::string& allGroupName,
                                     FaxCandidateGroups& groups);

/// The candidates of the user's address book, with the group of all people
/// named by the localized kAllGroup of table "LANFax" of `bundle` (the key
/// itself without a bundle or text). 0, or -43 when no address book folder
/// can be named (`groups` is then empty).
int32_t CopyFaxCandidatesFromAddressBook(const bundle::Bundle* bundle, FaxCandidateGroups& groups);

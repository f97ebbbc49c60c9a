#pragma once

// The user's address book: a folder of vCard files (version 2.1, 3.0 or 4.0,
// one or more cards per file), as other address-book programs keep it. People
// carry names, organization, a company flag, labelled phone and e-mail entries
// with a primary entry, categories and extension properties; groups are group
// cards (KIND:group with MEMBER, or X-EVOLUTION-LIST lists) and categories.
// New people and groups are written as new files, atomically; a file that
// exists is never rewritten.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace addressbook {

/// Labels of phone and e-mail entries (our identifiers; LocalizedLabel gives
/// the text a user sees). Labels read from a card that match none of these
/// are kept as the card's own text.
inline constexpr const char* kABPhoneWorkFAXLabel = "WorkFAX";
inline constexpr const char* kABPhoneHomeFAXLabel = "HomeFAX";
inline constexpr const char* kABPhoneOtherFAXLabel = "OtherFAX";
inline constexpr const char* kABPhoneWorkLabel = "Work";
inline constexpr const char* kABPhoneHomeLabel = "Home";
inline constexpr const char* kABPhoneMobileLabel = "Mobile";
inline constexpr const char* kABPhoneMainLabel = "Main";
inline constexpr const char* kABPhonePagerLabel = "Pager";
inline constexpr const char* kABEmailWorkLabel = "Work";
inline constexpr const char* kABEmailHomeLabel = "Home";
inline constexpr const char* kABOtherLabel = "Other";

/// Bit 0 of a person's flags: the card stands for a company
/// (KIND:org, or X-ABSHOWAS:COMPANY as some programs write it).
inline constexpr int32_t kABShowAsCompany = 1;

/// The text shown for a label ("work fax", "mobile", ...); an unknown label
/// is shown as it is.
std::string LocalizedLabel(std::string_view label);

struct LabeledValue {
    std::string label;
    std::string value;
};

/// A multi-valued property: entries in card order and the primary one
/// (the entry marked preferred, else the first).
struct MultiValue {
    std::vector<LabeledValue> entries;
    size_t primary = 0;

    bool empty() const { return entries.empty(); }
    /// Borrowed; null when there are no entries.
    const LabeledValue* primaryEntry() const
    {
        return entries.empty() ? nullptr : &entries[primary < entries.size() ? primary : 0];
    }
};

/// The vCard property name of an extension property: "X-" and the name in
/// upper case with every other character than a letter or digit as "-"
/// ("com.ondak.mailbox" is stored as X-COM-ONDAK-MAILBOX).
std::string ExtensionPropertyName(std::string_view property);

struct Person {
    std::string uid;       // UID of the card (file-derived when the card has none)
    std::string firstName; // empty when absent
    std::string lastName;
    std::string organization;
    int32_t flags = 0; // kABShowAsCompany
    MultiValue phones;
    MultiValue emails;
    std::vector<std::string> categories;
    std::map<std::string, std::string, std::less<>> extensions; // vCard name ("X-...") to value
    std::string fileName;                                       // the card's file in the folder; empty until saved

    /// The value of extension property `property` ("com.ondak.mailbox"), or null.
    const std::string* valueForProperty(std::string_view property) const;
    void setValueForProperty(std::string_view property, std::string value);
};

struct Group {
    std::string uid;
    std::string name;
    std::vector<std::string> members; // member references as the card gives them (UIDs, urn:uuid:, mailto:)
    std::string fileName;
};

enum class PropertyType { Unknown, String };

class AddressBook {
public:
    /// Reads every *.vcf and *.vcard file of `folder` (in name order; dot
    /// files skipped). A missing folder gives an empty book; it is created
    /// (mode 0700) only when something is saved. Unreadable or damaged files
    /// are skipped, and so are a card file over 16 MB and the files past 64 MB
    /// read in all (each named on stderr with its limit). The caller owns the
    /// book.
    static std::unique_ptr<AddressBook> open(const std::string& folder);
    /// The book in systemfolders::AddressBookFolder(); null when no folder can
    /// be named (no home folder).
    static std::unique_ptr<AddressBook> openDefault();

    const std::string& folder() const { return folder_; }
    /// People in file order, then those added since.
    const std::vector<std::shared_ptr<Person>>& people() const { return people_; }
    const std::vector<std::shared_ptr<Group>>& groups() const { return groups_; }

    /// The person with this unique identifier ("urn:uuid:" prefixes and
    /// letter case of the identifier ignored), or null. Shared with the book.
    std::shared_ptr<Person> personWithUID(std::string_view uid) const;

    /// Names of the groups `person` belongs to: group cards that list it (by
    /// UID, or by e-mail address for mailto: members and lists of addresses),
    /// then its categories; each name once, in that order.
    std::vector<std::string> groupNamesOfPerson(const Person& person) const;

    /// Adds a new person: gives it a fresh UID when it has none. It is
    /// written by the next save(). False for null or an identifier in use.
    bool addPerson(std::shared_ptr<Person> person);
    /// Adds a new group (written by the next save()). False for null or an
    /// empty name.
    bool addGroup(std::shared_ptr<Group> group);
    /// Writes every person and group added since the last save as a new file
    /// "<uid>.vcf" (vCard 3.0, mode 0600), each atomically and never over an
    /// existing file. True when all were written; records that failed stay
    /// unsaved.
    bool save();
    bool hasUnsavedChanges() const { return !pending_.empty(); }

    /// Extension properties known to every address book of the process.
    static PropertyType typeOfProperty(std::string_view property);
    /// Makes `property` known with `type`; false when it was already known.
    static bool addPropertyAndType(std::string_view property, PropertyType type);

    /// Parses vCard text (one or more cards) from the file `fileName`,
    /// adding its people and groups to this book. Cards without a UID get one
    /// made from the file name (and their position in it).
    void addCardsFromText(std::string_view text, const std::string& fileName);

private:
    AddressBook() = default;
    std::string folder_;
    std::vector<std::shared_ptr<Person>> people_;
    std::vector<std::shared_ptr<Group>> groups_;
    struct Pending {
        std::shared_ptr<Person> person;
        std::shared_ptr<Group> group;
    };
    std::vector<Pending> pending_;
};

/// The vCard 3.0 text of a person or group, as save() writes it.
std::string VCardFromPerson(const Person& person);
std::string VCardFromGroup(const Group& group);

/// The MEMBER reference of a group card for the person with `uid`
/// ("urn:uuid:" and the identifier).
std::string MemberReferenceForUID(std::string_view uid);

} // namespace addressbook

/*
 * Checks the address book in both directions: vCard files read into people, groups and fax
 * candidates, and recipients written back as new cards. AddressBookTest works on a private copy of
 * the fixture cards and snapshots it in SetUp, so a writing test can show which files were added
 * and that the old ones kept their bytes. Written data is mostly checked twice, as raw card text
 * and through a newly read book. The last two tests need no fixture folder and feed names or card
 * text straight to the parser's functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

#include "fax/address_book.h"
#include "fax/fax_recipient.h"
#include "platform/system/folders.h"
#include "tests/prefs/prefs_test_support.h"

namespace {

using addressbook::AddressBook;
using addressbook::Person;

// Keeps an unset string (nullopt) apart from an empty one, which the candidate checks rely on.
std::optional<std::string> Text(const plist::String* s)
{
    return s ? std::optional<std::string>(s->utf8()) : std::nullopt;
}

// Maps each entry's name to its bytes, without descending into subfolders. A folder that cannot be
// opened gives an empty map.
std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                files[e->d_name] = prefstest::ReadFile(folder + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

// The fixture folder, copied into the temporary tree so that saving can add to it.
class AddressBookTest : public prefstest::FolderFixture {
protected:
    void SetUp() override
    {
        prefstest::FolderFixture::SetUp();
        // The target must not exist yet: cp would otherwise put the copy inside it as a subfolder,
        // and the count of nine below would fail.
        std::string cmd = "cp -a '" ONDAK_TEST_DATA "/contacts' '" + contacts + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
        // Has to be taken before a test writes anything, since both helpers below compare against
        // it.
        before = FolderContents(contacts);
        ASSERT_EQ(9u, before.size());
    }
    // Everything that was there is still there, byte for byte.
    void ExpectOldFilesUntouched()
    {
        std::map<std::string, std::string> now = FolderContents(contacts);
        // Looks only at names from the snapshot, so added files pass here; NewFiles() reports
        // those. The name is checked first because now[name] would insert an empty entry for a
        // lost file.
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(now.count(name)) << name;
            EXPECT_EQ(bytes, now[name]) << name;
        }
    }
    std::vector<std::string> NewFiles()
    {
        std::vector<std::string> names;
        // The map iterates in name order, so the result is sorted.
        for (const auto& [name, bytes] : FolderContents(contacts))
            if (!before.count(name))
                names.push_back(name);
        return names;
    }

    std::map<std::string, std::string> before;
};

// A null primaryPhone, primaryEmail or mailbox means the person has none. The uid, name and
// organization fields are compared directly with strings and must not be null; an empty one is
// written "".
struct ExpectedPerson {
    const char* uid;
    const char* first;
    const char* last;
    const char* organization;
    int32_t flags;
    std::vector<std::pair<std::string, std::string>> phones;
    const char* primaryPhone;
    const char* primaryEmail;
    const char* mailbox;
    std::vector<std::string> groups;
};

TEST_F(AddressBookTest, ReadsCardsAsOtherProgramsWriteThem)
{
    std::unique_ptr<AddressBook> book = AddressBook::open(contacts);
    ASSERT_TRUE(book);
    // Listed in the order people() must return them. The primary phone need not be the first
    // entry: for phone-export#1 it is the second, Mobile. The group lists also hold names such as
    // "Customers" that are not among the book's two groups, so groupNamesOfPerson has to report
    // more than group cards.
    const ExpectedPerson expected[] = {
        {"urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1",
         "",
         "",
         "Acme, Inc.",
         addressbook::kABShowAsCompany,
         {{"WorkFAX", "+1-555-010-0199"}, {"Work", "+1-555-010-0100"}},
         "+1-555-010-0100",
         "office@acme.example",
         nullptr,
         {"Fax Partners", "Suppliers"}},
        {"C0FFEE00-1111-2222-3333-444455556666",
         "Se\xC3\xA1n",
         "O'Neil",
         "Smith; Jones, Partners",
         addressbook::kABShowAsCompany,
         {{"HomeFAX", "+353 1 555 0100"}, {"Pager", "+353 1 555 0199"}},
         "+353 1 555 0100",
         nullptr,
         nullptr,
         {}},
        {"pas-id-5F1A2B3C00000001",
         "J\xC3\xBCrgen",
         "M\xC3\xBCller",
         "M\xC3\xBCller & S\xC3\xB6hne GmbH",
         0,
         {{"Work", "+49 30 1234-0"}, {"WorkFAX", "+49 (30) 1234-99"}, {"Mobile", "0170 5550123"}},
         "+49 30 1234-0",
         "jm@home.example",
         "0042",
         {"Team Berlin", "Customers", "Printing"}},
        {"phone-export#1",
         "Bj\xC3\xB6rn",
         "\xC3\x85str\xC3\xB6m",
         "",
         0,
         {{"WorkFAX", "+46 8 555 010 20"}, {"Mobile", "+46 70 555 01 21"}},
         "+46 70 555 01 21",
         "bjorn@example.se",
         nullptr,
         {"Fax Partners"}},
        {"phone-export#2", "Nora", "Nophone", "", 0, {}, nullptr, "nora@example.org", nullptr, {}},
    };
    // Stops the test on a wrong count, because the loop indexes people() by the expected rows.
    ASSERT_EQ(std::size(expected), book->people().size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ExpectedPerson& e = expected[i];
        const Person& p = *book->people()[i];
        SCOPED_TRACE(e.uid);
        EXPECT_EQ(e.uid, p.uid);
        EXPECT_EQ(e.first, p.firstName);
        EXPECT_EQ(e.last, p.lastName);
        EXPECT_EQ(e.organization, p.organization);
        EXPECT_EQ(e.flags, p.flags);
        // Copied into pairs so that labels, values and their order are compared in one step.
        std::vector<std::pair<std::string, std::string>> phones;
        for (const auto& entry : p.phones.entries)
            phones.emplace_back(entry.label, entry.value);
        EXPECT_EQ(e.phones, phones);
        // primaryEntry() is null for a person without entries; both sides become nullopt then and
        // compare equal.
        EXPECT_EQ(e.primaryPhone ? std::optional<std::string>(e.primaryPhone) : std::nullopt,
                  p.phones.primaryEntry() ? std::optional<std::string>(p.phones.primaryEntry()->value) : std::nullopt);
        EXPECT_EQ(e.primaryEmail ? std::optional<std::string>(e.primaryEmail) : std::nullopt,
                  p.emails.primaryEntry() ? std::optional<std::string>(p.emails.primaryEntry()->value) : std::nullopt);
        // The mailbox is text, so "0042" must keep its leading zeros.
        const std::string* mailbox = p.valueForProperty(kFaxRecipientMailboxABProperty);
        EXPECT_EQ(e.mailbox ? std::optional<std::string>(e.mailbox) : std::nullopt,
                  mailbox ? std::optional<std::string>(*mailbox) : std::nullopt);
        EXPECT_EQ(e.groups, book->groupNamesOfPerson(p));
    }
    ASSERT_EQ(2u, book->groups().size());
    EXPECT_EQ("Fax Partners", book->groups()[0]->name);
    EXPECT_EQ("Team Berlin", book->groups()[1]->name);
    // The card says "urn:uuid:" and lower-case digits, the lookup gives bare upper-case ones:
    // neither the prefix nor the case may matter.
    EXPECT_EQ(book->people()[0], book->personWithUID("4FBE8971-0BC3-424C-9C26-36C3E1EFF6B1"));
    EXPECT_EQ(nullptr, book->personWithUID("nobody"));
}

TEST_F(AddressBookTest, MissingFolderIsAnEmptyBook)
{
    // Opening must succeed and give a usable empty book, and reading must not create the folder as
    // a side effect.
    std::unique_ptr<AddressBook> book = AddressBook::open(root + "/none");
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->people().empty());
    EXPECT_FALSE(prefstest::Exists(root + "/none"));
}

TEST_F(AddressBookTest, CandidatesOnePerPhoneEntryUnderAllAndTheirGroups)
{
    FaxCandidateGroups groups;
    // No bundle is passed here, and the group of everybody is then called "All".
    ASSERT_EQ(0, CopyFaxCandidatesFromAddressBook(nullptr, groups));
    std::vector<std::string> names;
    for (const auto& [name, list] : groups)
        names.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"All", "Customers", "Fax Partners", "Printing", "Suppliers", "Team Berlin"}),
              names);

    const FaxRecipientList& all = groups.at("All");
    // The five people have 2, 2, 3, 2 and 0 phone entries, which makes 9 candidates.
    ASSERT_EQ(9u, all.count()) << "Nora has no phone";
    // Optional fields let a failure show whether a value was unset or merely different.
    struct Row {
        std::optional<std::string> first, last, fax, label, phone, email, organization, mailbox, uid;
    };
    // The initializers are positional and must follow the order of Row's members.
    auto row = [](const FaxRecipient* r) {
        return Row{Text(r->firstName()),      Text(r->lastName()),    Text(r->faxNumber()),
                   Text(r->faxNumberLabel()), Text(r->phoneNumber()), Text(r->emailAddress()),
                   Text(r->organization()),   Text(r->mailbox()),     Text(r->uid())};
    };
    // Index 0 is the first entry of the first person, WorkFAX. Its number becomes the fax number,
    // while the phone field takes the person's primary number.
    Row acmeFax = row(all.recipientAtIndex(0));
    EXPECT_EQ("Acme, Inc.", acmeFax.first) << "a company goes by its organization";
    EXPECT_EQ(std::nullopt, acmeFax.last);
    EXPECT_EQ("+1-555-010-0199", acmeFax.fax);
    EXPECT_EQ("work fax", acmeFax.label);
    EXPECT_EQ("+1-555-010-0100", acmeFax.phone) << "the primary phone";
    EXPECT_EQ("office@acme.example", acmeFax.email);
    EXPECT_EQ("urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1", acmeFax.uid);

    // The first two people take indexes 0 to 3, so the third person's entries are 4, 5 and 6, and
    // 6 is Mobile.
    Row juergenMobile = row(all.recipientAtIndex(6));
    EXPECT_EQ("J\xC3\xBCrgen", juergenMobile.first);
    EXPECT_EQ("M\xC3\xBCller", juergenMobile.last);
    EXPECT_EQ("0170 5550123", juergenMobile.fax) << "every phone entry, not only faxes";
    EXPECT_EQ("mobile", juergenMobile.label);
    EXPECT_EQ("+49 30 1234-0", juergenMobile.phone);
    EXPECT_EQ("jm@home.example", juergenMobile.email);
    EXPECT_EQ("M\xC3\xBC"
              "ller & S\xC3\xB6hne GmbH",
              juergenMobile.organization);
    EXPECT_EQ("0042", juergenMobile.mailbox);
    EXPECT_EQ("pas-id-5F1A2B3C00000001", juergenMobile.uid);

    const FaxRecipientList& partners = groups.at("Fax Partners");
    // Two members with two phone entries each. The first member fills indexes 0 and 1, so index 2
    // is the second member's first entry.
    ASSERT_EQ(4u, partners.count());
    // Compares pointers: the groups share one recipient object and do not hold equal copies.
    EXPECT_EQ(all.recipientAtIndex(0), partners.recipientAtIndex(0)) << "the same candidate in each group";
    EXPECT_EQ("Bj\xC3\xB6rn", Text(partners.recipientAtIndex(2)->firstName()));
    EXPECT_EQ(3u, groups.at("Team Berlin").count());
}

TEST_F(AddressBookTest, AllGroupNameComesFromTheFaxTable)
{
    std::string plugin = root + "/Fax.plugin";
    std::string lproj = plugin + "/Contents/Resources/English.lproj";
    ASSERT_EQ(0, system(("mkdir -p '" + lproj + "'").c_str()));
    prefstest::WriteFile(plugin + "/Contents/Info.plist",
                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                         "<string>com.ondak.test.faxstrings</string></dict></plist>");
    // The table translates the key "All", and both files are on disk before the bundle is opened.
    prefstest::WriteFile(lproj + "/LANFax.strings", "\"All\" = \"Everyone\";\n");
    bundle::Bundle* b = bundle::Bundle::open(plugin);
    ASSERT_TRUE(b);
    FaxCandidateGroups groups;
    ASSERT_EQ(0, CopyFaxCandidatesFromAddressBook(b, groups));
    // The translated name replaces the map key itself, so a lookup of "All" finds nothing once a
    // bundle supplies its own text.
    EXPECT_EQ(1u, groups.count("Everyone"));
    EXPECT_EQ(0u, groups.count("All"));
}

TEST_F(AddressBookTest, CommitWritesOneNewCardAndSetsTheUID)
{
    // Has a last name on purpose: the card and the person read back below must both come out
    // without it.
    FaxRecipient r(plist::String::create("Grace").get(), plist::String::create("Hopper").get(),
                   plist::String::create("+1 202 555 0111").get());
    r.setPhoneNumber(plist::String::create("+1 202 555 0100").get());
    r.setEmailAddress(plist::String::create("grace@navy.example").get());
    r.setOrganization(plist::String::create("Navy; Research, Lab").get());
    r.setMailbox(plist::String::create("17").get());
    ASSERT_TRUE(r.commitToAddressBook());
    ASSERT_TRUE(r.uid());
    // Once a recipient is committed, the mailbox must be known to the address book as a string
    // property.
    EXPECT_EQ(addressbook::PropertyType::String, AddressBook::typeOfProperty(kFaxRecipientMailboxABProperty));

    ExpectOldFilesUntouched();
    std::vector<std::string> added = NewFiles();
    ASSERT_EQ(1u, added.size());
    // The recipient's UID doubles as the file name, so uid() has to be the bare form without
    // "urn:uuid:".
    EXPECT_EQ(r.uid()->utf8() + ".vcf", added[0]);
    struct stat st {};
    ASSERT_EQ(0, stat((contacts + "/" + added[0]).c_str(), &st));
    // The mask 07777 also covers the set-id and sticky bits, so the mode must be exactly read and
    // write for the owner.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    std::string card = prefstest::ReadFile(contacts + "/" + added[0]);
    // Each expected line is searched with its CRLF, so extra text at its end fails too. The
    // semicolon and comma in the organization must be escaped, since a bare semicolon separates
    // ORG components; the fax number is the one marked PREF.
    for (const char* line : {"VERSION:3.0", "TEL;TYPE=WORK,FAX,PREF:+1 202 555 0111",
                             "TEL;TYPE=WORK,VOICE:+1 202 555 0100", "EMAIL;TYPE=INTERNET,WORK:grace@navy.example",
                             "ORG:Navy\\; Research\\, Lab", "X-COM-ONDAK-MAILBOX:17", "N:;Grace;;;", "END:VCARD"})
        EXPECT_NE(std::string::npos, card.find(std::string(line) + "\r\n")) << line << "\n" << card;

    // A fresh reading finds the new person by the recipient's UID.
    std::shared_ptr<Person> person = r.abRecord();
    ASSERT_TRUE(person);
    EXPECT_EQ("Grace", person->firstName);
    EXPECT_EQ("", person->lastName) << "only the first name is saved";
    EXPECT_EQ("Navy; Research, Lab", person->organization);
    // The fax number is written first and the phone number second, so they come back as entries 0
    // and 1.
    ASSERT_EQ(2u, person->phones.entries.size());
    EXPECT_EQ("WorkFAX", person->phones.entries[0].label);
    EXPECT_EQ("+1 202 555 0100", person->phones.entries[1].value);
    EXPECT_EQ("17", *person->valueForProperty(kFaxRecipientMailboxABProperty));
}

TEST_F(AddressBookTest, ACreatedFolderIsPrivate)
{
    // Neither "new" nor "contacts" exists, so the commit has to create both levels.
    systemfolders::SetAddressBookFolder(root + "/new/contacts");
    FaxRecipient r(plist::String::create("X").get(), nullptr, plist::String::create("1").get());
    ASSERT_TRUE(r.commitToAddressBook());
    struct stat st {};
    ASSERT_EQ(0, stat((root + "/new/contacts").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

// Write hook that answers every step with an I/O error, whichever step it is asked about.
int FailAll(systemfolders::WriteStep)
{
    return EIO;
}

TEST_F(AddressBookTest, FailedCommitIsNoSuccess)
{
    FaxRecipient r(plist::String::create("Grace").get(), nullptr, plist::String::create("1").get());
    systemfolders::SetWriteHook(FailAll);
    // EXPECT and not ASSERT, so that the next line runs even on failure and the hook does not stay
    // set for later tests.
    EXPECT_FALSE(r.commitToAddressBook());
    systemfolders::SetWriteHook(nullptr);
    // The UID may be set only after the card is written; otherwise the recipient would refer to a
    // person nobody can find.
    EXPECT_FALSE(r.uid()) << "no UID for a person that was never written";
    EXPECT_TRUE(NewFiles().empty());
    EXPECT_FALSE(r.abRecord());
}

TEST_F(AddressBookTest, SaveAsGroupCommitsNewRecipientsAndSkipsUnknownOnes)
{
    // Three cases in one list: a UID that is in the book, no UID at all, and a UID that the book
    // does not know.
    FaxRecipientList list;
    FaxRecipientRef known = FaxRecipientRef::adopt(new FaxRecipient());
    known->setFirstName(plist::String::create("Acme").get());
    known->setUID(plist::String::create("urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1").get());
    FaxRecipientRef typed = FaxRecipientRef::adopt(
        new FaxRecipient(plist::String::create("Typed").get(), nullptr, plist::String::create("555").get()));
    FaxRecipientRef gone = FaxRecipientRef::adopt(new FaxRecipient());
    gone->setUID(plist::String::create("deleted-person").get());
    list.append(known.get());
    list.append(typed.get());
    list.append(gone.get());

    // Succeeds although one recipient is left out: an unknown UID is skipped and does not fail the
    // whole group.
    ASSERT_TRUE(list.saveAsABGroupWithName("Weekly Report"));
    ExpectOldFilesUntouched();
    ASSERT_TRUE(typed->uid());
    ASSERT_EQ(2u, NewFiles().size()) << "the typed recipient and the group";

    // Read again from disk, so the checks see what was written and not what the list holds in
    // memory.
    std::unique_ptr<AddressBook> book = AddressBook::open(contacts);
    ASSERT_EQ(3u, book->groups().size());
    // Searched by name, so the test does not depend on where the new group lands among the others.
    auto found = std::find_if(book->groups().begin(), book->groups().end(),
                              [](const auto& g) { return g->name == "Weekly Report"; });
    ASSERT_NE(book->groups().end(), found);
    const addressbook::Group& group = **found;
    // Members keep list order. The known UID already carries "urn:uuid:" and must not get it
    // twice, while the bare UID of the new card gains it. "deleted-person" is absent.
    EXPECT_EQ(
        (std::vector<std::string>{"urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1", "urn:uuid:" + typed->uid()->utf8()}),
        group.members);
    std::string card = prefstest::ReadFile(contacts + "/" + group.fileName);
    EXPECT_NE(std::string::npos, card.find("KIND:group\r\n"));
    std::shared_ptr<Person> acme = book->personWithUID(known->uid()->utf8());
    ASSERT_TRUE(acme);
    std::vector<std::string> names = book->groupNamesOfPerson(*acme);
    // Sorted first because only the set of names matters here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"Fax Partners", "Suppliers", "Weekly Report"}), names);

    // A group without a name is refused.
    EXPECT_FALSE(list.saveAsABGroupWithName(""));
}

TEST_F(AddressBookTest, WrittenCardsReadBackTheSame)
{
    Person p;
    p.uid = "0e2c1c9a-0000-4000-8000-000000000001";
    // Comma, semicolon and backslash all have a meaning in a vCard value, so each must be escaped
    // on writing and restored on reading.
    p.firstName = "Line,Semi;Back\\slash";
    // With the prefix this makes 125 characters, enough to force the line folding checked below.
    p.lastName = "Long " + std::string(120, 'x');
    p.organization = "Org";
    p.flags = addressbook::kABShowAsCompany;
    p.phones.entries = {{"HomeFAX", "1"}, {"Mobile", "2"}, {"Pager", "3"}};
    // An index into entries, here Mobile. Being neither 0 nor the last entry, it shows that the
    // choice itself survives the round trip.
    p.phones.primary = 1;
    p.emails.entries = {{"Home", "a@b"}, {"Work", "c@d"}};
    p.emails.primary = 1;
    // The comma inside the second category must not split it into two when the list is read back.
    p.categories = {"One", "Two, with comma"};
    p.setValueForProperty("com.ondak.mailbox", "99");
    std::string text = addressbook::VCardFromPerson(p);
    EXPECT_NE(std::string::npos, text.find("\r\n ")) << "long lines are folded";

    // The folder does not exist, so the book starts empty and the one person found below can only
    // come from the text.
    std::unique_ptr<AddressBook> book = AddressBook::open(root + "/empty");
    book->addCardsFromText(text, "x.vcf");
    ASSERT_EQ(1u, book->people().size());
    const Person& back = *book->people()[0];
    EXPECT_EQ(p.uid, back.uid);
    EXPECT_EQ(p.firstName, back.firstName);
    EXPECT_EQ(p.lastName, back.lastName);
    EXPECT_EQ(p.organization, back.organization);
    EXPECT_EQ(p.flags, back.flags);
    ASSERT_EQ(3u, back.phones.entries.size());
    EXPECT_EQ("HomeFAX", back.phones.entries[0].label);
    EXPECT_EQ("Mobile", back.phones.entries[1].label);
    EXPECT_EQ("Pager", back.phones.entries[2].label);
    EXPECT_EQ(1u, back.phones.primary);
    EXPECT_EQ(1u, back.emails.primary);
    EXPECT_EQ(p.categories, back.categories);
    EXPECT_EQ("99", *back.valueForProperty("com.ondak.mailbox"));
}

TEST(AddressBookNames, ExtensionPropertiesAndLabels)
{
    // The name is put in upper case, dots become hyphens and "X-" goes in front, unless the name
    // already starts with it, as in the next case.
    EXPECT_EQ("X-COM-ONDAK-MAILBOX", addressbook::ExtensionPropertyName("com.ondak.mailbox"));
    EXPECT_EQ("X-CUSTOM", addressbook::ExtensionPropertyName("x-custom"));
    EXPECT_EQ("work fax", addressbook::LocalizedLabel(addressbook::kABPhoneWorkFAXLabel));
    // A label without a translation comes back as it is, so users' own labels stay readable.
    EXPECT_EQ("My own label", addressbook::LocalizedLabel("My own label"));
}

// Values of version 2.1 in their own character set, raw or quoted-printable,
// folded or not; what a ticket cannot carry is left out.
TEST(AddressBookCharsets, ValuesAreReadInTheCharacterSetTheyName)
{
    // card holds just the lines under test; the loop adds the frame. Some literals are split
    // because a hex escape takes in every hex digit that follows: the "f" after \xe4 would become
    // part of the escape. In the folded case one of the two spaces belongs to the fold and the
    // other to the text. In the last case U+FFFE is dropped from the last name.
    struct Case {
        const char* card;
        const char* first;
        const char* last;
        const char* organization;
    } cases[] = {
        {"N;CHARSET=ISO-8859-1:M\xfcller;J\xfcrgen\r\n", "J\xc3\xbcrgen", "M\xc3\xbcller", ""},
        {"N;CHARSET=\"ISO-8859-1\";ENCODING=8BIT:Gr\xe4"
         "f;Ute\r\n",
         "Ute",
         "Gr\xc3\xa4"
         "f",
         ""},
        {"N:Ort;Li\r\nORG;CHARSET=windows-1252:Caf\xe9 \x80\r\n  und Bar\r\n", "Li", "Ort",
         "Caf\xc3\xa9 \xe2\x82\xac und Bar"},
        {"N:Ort;Li\r\nORG;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:B=E4ckerei\r\n", "Li", "Ort",
         "B\xc3\xa4"
         "ckerei"},
        {"N:Ort\xef\xbf\xbe;Li\r\nORG;CHARSET=UTF-8:Z\xc3\xbcrich AG\r\n", "Li", "Ort", "Z\xc3\xbcrich AG"},
    };
    for (const Case& c : cases) {
        // A missing folder gives an empty book, so each case starts afresh with its single card.
        std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::open("/nonexistent");
        book->addCardsFromText(std::string("BEGIN:VCARD\r\nVERSION:2.1\r\n") + c.card + "TEL;FAX:1\r\nEND:VCARD\r\n",
                               "card.vcf");
        // Ends the test if the card was not read, since people()[0] would not exist.
        ASSERT_EQ(book->people().size(), 1u) << c.card;
        const addressbook::Person& p = *book->people()[0];
        EXPECT_EQ(p.firstName, c.first) << c.card;
        EXPECT_EQ(p.lastName, c.last) << c.card;
        EXPECT_EQ(p.organization, c.organization) << c.card;
    }
}

} // namespace

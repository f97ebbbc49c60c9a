// The address-book picker and the save-group dialog on the fixture address
// book, through the setup as a user reaches them.

#include "tests/fax/fax_test_support.h"

#include <algorithm>

namespace {

using faxtest::FaxWorld;
using faxtest::MakeRecipient;
using faxtest::ReadText;
namespace fs = faxtest::fs;

// Each test runs a line-by-line script against the setup window, then checks what it leaves
// behind: recipients in list_, cards in contacts_ or URLs in opened_. Recipients that a test
// appends to list_ before run are the ones the setup starts with. The status of the run is
// asserted before anything else, because the later checks read state that only a finished script
// produces.
class RecipientDialogs : public FaxWorld {};

TEST_F(RecipientDialogs, PickerListsGroupsAndSearchesByPrefix)
{
    // The search must bring 7 people down to 3, return to 7 once cleared, and give the same 3 for
    // capitals. The later steps show that the people follow the group choice, and that two
    // selected groups leave the people list empty. The first Cancel closes the picker, the second
    // the setup.
    auto r = run(R"S(open-setup
click "Add From Address Book..."
expect-window "FaxABPicker"
expect-rows @groups 4
expect-selected @groups 1
expect-rows @people 7
type @search "ma"
expect-rows @people 3
clear @search
expect-rows @people 7
type @search "MA"
expect-rows @people 3
select @groups "Support"
clear @search
expect-rows @people 3
select-rows @groups 1 2
expect-rows @people 0
click "Cancel Command"
click "Cancel Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(list_.count(), 0u);
}

TEST_F(RecipientDialogs, APrefixFoundOnlyInsideANameIsNotAMatch)
{
    // "ma" begins Martin's and Mareike's first names; in "Hamann" and
    // "Thomas" it only stands inside.
    auto r = run(R"S(open-setup
click "Add From Address Book..."
type @search "ma"
select-rows @people 1 2 3
click "Add Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    // The three selected rows are the whole search result. Their order in the list is not under
    // test, so the names are sorted before the comparison.
    std::vector<std::string> got = names();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Mareike Kaiser", "Martin Brandt", "Martin Brandt"}));
}

TEST_F(RecipientDialogs, TwoGroupsWithoutSelectedPeopleAddEveryoneAndAskAboutThoseInBoth)
{
    // The groups overlap, so each No declines a second copy of a candidate and three recipients
    // remain. The picker closes here in spite of the refusals, unlike in the next test, where the
    // only candidate is refused.
    auto r = run(R"S(open-setup
click "Add From Address Book..."
select-rows @groups "Sales" "Sales Team"
click "Add Command"
answer "No Command"
answer "No Command"
answer "No Command"
expect-no-window "FaxABPicker"
expect-rows @recipients 3
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    std::vector<std::string> got = names();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Mareike Kaiser", "Martin Brandt", "Martin Brandt"}));
    // Each phone entry is a candidate with its own number and label.
    bool sawFax = false;
    // The entry is looked up by number, since its position is not fixed by the test. Without
    // sawFax the test would pass when no entry had that number.
    for (size_t i = 0; i < list_.count(); ++i) {
        const FaxRecipient* p = list_.recipientAtIndex(i);
        if (p->faxNumber()->utf8() == "+49 40 555 7301") {
            sawFax = true;
            ASSERT_NE(p->uid(), nullptr);
            EXPECT_EQ(p->uid()->utf8(), "pas-id-6A10B2C300000001");
            EXPECT_EQ(p->emailAddress()->utf8(), "martin.brandt@nordlicht.example");
        }
    }
    EXPECT_TRUE(sawFax);
}

TEST_F(RecipientDialogs, OneRefusedCandidateKeepsThePickerOpen)
{
    // The first round adds the person and closes the picker without a question. The second offers
    // the same person again, and the No leaves nothing to add.
    auto r = run(R"S(open-setup
click "Add From Address Book..."
select @groups "Support"
select @people "Lena Weit"
click "Add Command"
click "Add From Address Book..."
select @groups "Support"
select @people "Lena Weit"
click "Add Command"
answer "No Command"
expect-window "FaxABPicker"
click "Cancel Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(names(), (std::vector<std::string>{"Lena Weit"}));
}

TEST_F(RecipientDialogs, PickerRefusesMoreThanTheLimitWithTheCountsInItsMessage)
{
    // With 999 recipients in place exactly one more fits, so two selected people would make 1001.
    for (int i = 0; i < 999; ++i)
        list_.append(MakeRecipient(std::string("R").append(std::to_string(i)).c_str(), nullptr, "1").get());
    // The selection is refused as a whole: had one of the two been added, the single person chosen
    // next would no longer fit. That person brings the list to 1000, and the next attempt meets
    // the message for a full list.
    auto r = run(R"S(open-setup
click "Add From Address Book..."
select @groups "Sales"
select-rows @people 1 2
click "Add Command"
expect-text @title "Too many recipients."
expect-text @message "2 recipients cannot be added: a fax job can have at most 1000 recipients, and 1 more fits."
answer "OK"
expect-window "FaxABPicker"
select @people 1
click "Add Command"
expect-no-window "FaxABPicker"
click "Add From Address Book..."
select @people 1
click "Add Command"
expect-text @message "A fax job can have at most 1000 recipients, and the list is full."
answer "OK"
click "Cancel Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(list_.count(), 1000u);
}

TEST_F(RecipientDialogs, DoubleClickOpensThePersonsCardWithTheDesktopOpener)
{
    auto r = run(R"S(open-setup
click "Add From Address Book..."
select @groups "Support"
double-click @people "Thomas Hamann"
click "Cancel Command"
click "Cancel Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], systemfolders::FileURLFromPath((contacts_ / "Thomas Hamann.vcf").string()));
}

TEST_F(RecipientDialogs, SaveAsGroupWritesANewGroupCardAndCardsForNewPeople)
{
    list_.append(MakeRecipient("Erika", "Muster", "0301234567").get());
    // This count only feeds the failure message below; new cards are found by name.
    const size_t cardsBefore = size_t(std::distance(fs::directory_iterator(contacts_), fs::directory_iterator()));
    auto r = run(R"S(open-setup
click "Add From Address Book..."
select @groups "Support"
select @people "Lena Weit"
click "Add Command"
click "Save as Group..."
expect-window "SaveGroup"
expect-rows @members 2
click "Save"
expect-text @message "Enter a name for the group."
answer "OK"
type "Group Name:" "Fax Friends"
click "Save"
expect-no-window "SaveGroup"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    std::vector<fs::path> added;
    // A card counts as new when the source address book has no file of the same name.
    for (const auto& e : fs::directory_iterator(contacts_))
        if (!fs::exists(fs::path(ONDAK_TEST_DATA) / "faxbook" / e.path().filename()))
            added.push_back(e.path());
    ASSERT_EQ(added.size(), 2u) << "one card for Erika, one for the group; " << cardsBefore << " before";
    std::string group, erika;
    for (const fs::path& p : added) {
        // The group's name tells the two files apart, so the order in which the directory lists
        // them does not matter.
        const std::string text = ReadText(p);
        (text.find("Fax Friends") != std::string::npos ? group : erika) = text;
        // The permission bits must be exactly owner read and write, with nothing for group or
        // others.
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_NE(erika.find("Erika"), std::string::npos);
    EXPECT_EQ(std::count(group.begin(), group.end(), '\n') > 3, true);
    // Recipient 0 is the one appended before the script ran. Saving the group must have given it a
    // uid, and the group card must refer to it by that uid.
    ASSERT_NE(list_.recipientAtIndex(0)->uid(), nullptr);
    EXPECT_NE(group.find(list_.recipientAtIndex(0)->uid()->utf8()), std::string::npos);
    EXPECT_NE(group.find("c4f0a9e2-33b1-4d7e-8a55-61e2f0b9d713"), std::string::npos);
}

TEST_F(RecipientDialogs, SaveToAddressBookAddsAPersonForATypedRecipient)
{
    auto r = run(R"S(open-setup
click "Add Recipient..."
type "Name:" "Nils"
type "Fax Number:" "04055599"
type "Organization:" "Hafen KG"
check "Save To Address Book"
click "OK Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(list_.count(), 1u);
    const FaxRecipient* nils = list_.recipientAtIndex(0);
    ASSERT_NE(nils->uid(), nullptr);
    // The book is opened afresh from the directory, so the checks see what was written to disk.
    // The uid now held by the recipient is the key that leads to its card.
    std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::open(contacts_.string());
    std::shared_ptr<addressbook::Person> p = book->personWithUID(nils->uid()->utf8());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->firstName, "Nils");
    EXPECT_EQ(p->organization, "Hafen KG");
    ASSERT_NE(p->phones.primaryEntry(), nullptr);
    EXPECT_EQ(p->phones.primaryEntry()->value, "04055599");
}

} // namespace

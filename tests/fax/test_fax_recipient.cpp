/*
 * Checks recipients and recipient lists on their own, without a dialog: the dialing string, the
 * display name, the fields, reference counts and the way to tickets and back. Small helpers turn C
 * strings into optional strings, so that the tables can tell an absent field from an empty one.
 * Recipients are made with one reference and handed to a smart reference by adopt, and the
 * expected counts build on that. A list adds one reference per element and finds elements to
 * remove by identity, while its test for duplicates compares contents.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fax/fax_recipient.h"

namespace {

// A null pointer stays a null reference, so nullptr in a table means an absent field and "" a
// present but empty one.
plist::Ref<plist::String> S(const char* s)
{
    return s ? plist::String::create(s) : nullptr;
}

// Keeps absent and empty apart on the way back, where a plain std::string would make both "".
std::optional<std::string> Text(const plist::String* s)
{
    return s ? std::optional<std::string>(s->utf8()) : std::nullopt;
}

// The result has one reference, which the caller must take over with adopt. The temporary strings
// are released when the statement ends, so the recipient has to hold references of its own.
FaxRecipient* NewRecipient(const char* first, const char* last, const char* fax)
{
    return new FaxRecipient(S(first).get(), S(last).get(), S(fax).get());
}

// The filter keeps digits, the listed signs and the capitals A to D and S. So "+49 (30) 1234-56"
// gives 4930123456, and "ABCD S abcd s EFGZ" gives ABCDS because case counts. The multibyte
// characters at the end of "9,,0 123" are dropped whole.
TEST(FaxDialing, KeepsOnlyDialingCharactersInOrder)
{
    struct Case {
        const char* number;
        const char* dialing;
    } cases[] = {
        {"+49 (30) 1234-56", "4930123456"}, {"+1 555.010.0199", "15550100199"},           {"*#=:!,/$<>", "*#=:!,/$<>"},
        {"ABCD S abcd s EFGZ", "ABCDS"},    {"9,,0 123 \xC3\xA9\xEF\xBC\x91", "9,,0123"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dialing, CopyDialingStringFromFaxNumber(S(c.number).get())->utf8()) << c.number;
    // A null number gives a null result, while the empty number in the table gives an empty
    // string.
    EXPECT_FALSE(CopyDialingStringFromFaxNumber(nullptr));
    // The string and the set must list the same characters. The loop starts at 1 because strchr
    // also finds the terminating zero. It ends when the increment after the last positive value
    // wraps to one that is not above zero.
    for (char c = 1; c > 0; ++c)
        EXPECT_EQ(strchr(kFaxDialingCharacters, c) != nullptr, kFaxDialingCharacterSet.contains(char32_t(c))) << c;
}

// The space appears only between two present names. An empty string counts as present, so "" and
// "" give a single space, while two absent names give an empty text.
TEST(FaxRecipient, DisplayNameJoinsThePresentNames)
{
    struct Case {
        const char* first;
        const char* last;
        const char* display;
    } cases[] = {{"Ada", "Lovelace", "Ada Lovelace"},
                 {"Ada", nullptr, "Ada"},
                 {nullptr, "Lovelace", "Lovelace"},
                 {nullptr, nullptr, ""},
                 {"", "", " "}};
    for (const Case& c : cases) {
        FaxRecipientRef r = FaxRecipientRef::adopt(NewRecipient(c.first, c.last, "1"));
        EXPECT_EQ(c.display, DisplayNameFromRecipient(r.get())->utf8());
    }
    EXPECT_EQ("", DisplayNameFromRecipient(nullptr)->utf8());
}

// Both the methods and the free functions are traced on one object: 1 after new, 2 and 3 after the
// two retains, then back down to 1. The object must come from new, because the last release
// deletes it.
TEST(FaxRecipient, ReferenceCountAndRelease)
{
    FaxRecipient* r = new FaxRecipient();
    EXPECT_EQ(1, r->retainCount());
    EXPECT_EQ(2, r->retain());
    EXPECT_EQ(r, FaxRecipientRetain(r));
    EXPECT_EQ(3, r->retainCount());
    EXPECT_EQ(2, r->release());
    FaxRecipientRelease(r);
    EXPECT_EQ(1, r->retainCount());
    FaxRecipientRelease(r); // the last reference: deleted
    FaxRecipientRelease(nullptr);
    EXPECT_EQ(nullptr, FaxRecipientRetain(nullptr));
}

TEST(FaxRecipient, SettersHoldTheGivenString)
{
    // This recipient lives on the stack, so its own count must not be released to zero.
    FaxRecipient r;
    plist::Ref<plist::String> name = S("Ada");
    r.setFirstName(name.get());
    EXPECT_EQ(name.get(), r.firstName());
    // One reference is the test's and one the recipient's, so the setter keeps the very object it
    // was given and makes no copy.
    EXPECT_EQ(2, name->retainCount());
    r.setFirstName(name.get());
    EXPECT_EQ(2, name->retainCount()) << "the same string again changes nothing";
    // Null makes the field absent and gives the reference back.
    r.setFirstName(nullptr);
    EXPECT_EQ(1, name->retainCount());
    EXPECT_EQ(nullptr, r.firstName());
}

TEST(FaxRecipient, TicketHoldsExactlyThePresentFields)
{
    FaxRecipientRef r = FaxRecipientRef::adopt(NewRecipient("Ada", nullptr, "+44 20 7946 0000"));
    plist::Ref<plist::Dictionary> ticket = r->toTicket();
    EXPECT_EQ((std::vector<std::string>{"FaxNumber", "FirstName"}), ticket->keys());
    EXPECT_EQ("Ada", ticket->getAs<plist::String>("FirstName")->utf8());

    FaxRecipient full;
    const char* keys[] = {
        kFaxRecipientFirstNameProperty,      kFaxRecipientLastNameProperty,     kFaxRecipientFaxNumberProperty,
        kFaxRecipientFaxNumberLabelProperty, kFaxRecipientOrganizationProperty, kFaxRecipientPhoneNumberProperty,
        kFaxRecipientEmailAddressProperty,   kFaxRecipientMailboxProperty,      kFaxRecipientUIDProperty};
    plist::Ref<plist::Dictionary> in = plist::Dictionary::createMutable();
    // Each value is built from its own key, so two fields that were swapped on the way would show
    // up below.
    for (const char* k : keys)
        in->setString(k, std::string("v-") + k);
    in->setString("Unknown", "ignored");
    full.fromTicket(in.get());
    EXPECT_EQ("v-FirstName", Text(full.firstName()));
    EXPECT_EQ("v-LastName", Text(full.lastName()));
    EXPECT_EQ("v-FaxNumber", Text(full.faxNumber()));
    EXPECT_EQ("v-FaxNumberLabel", Text(full.faxNumberLabel()));
    EXPECT_EQ("v-Organization", Text(full.organization()));
    EXPECT_EQ("v-PhoneNumber", Text(full.phoneNumber()));
    EXPECT_EQ("v-EmailAddress", Text(full.emailAddress()));
    EXPECT_EQ("v-Mailbox", Text(full.mailbox()));
    EXPECT_EQ("v-UID", Text(full.uid()));
    // Without the key that is not a field, the input must equal the output, so nothing else was
    // lost or added.
    in->remove("Unknown");
    EXPECT_TRUE(full.toTicket()->equals(*in));

    // Missing keys (and values of another type) make fields absent; a null
    // dictionary changes nothing.
    plist::Ref<plist::Dictionary> partial = plist::Dictionary::createMutable();
    partial->setString("LastName", "Lovelace");
    // A number is not accepted as a fax number. The field becomes absent and does not keep
    // "v-FaxNumber" from the previous ticket.
    partial->setInt32("FaxNumber", 5);
    full.fromTicket(partial.get());
    EXPECT_EQ(std::nullopt, Text(full.firstName()));
    EXPECT_EQ(std::nullopt, Text(full.faxNumber()));
    EXPECT_EQ("Lovelace", Text(full.lastName()));
    full.fromTicket(nullptr);
    EXPECT_EQ("Lovelace", Text(full.lastName()));
}

// A setter holds the object it is given, but a mutable string read from a ticket could still
// change under the recipient. Reading a ticket therefore has to keep the text as it was at that
// moment.
TEST(FaxRecipient, TicketStringsAreNotSharedWhileTheTicketCanChangeThem)
{
    plist::Ref<plist::Dictionary> in = plist::Dictionary::createMutable();
    plist::Ref<plist::String> name = plist::String::createMutable("Ada");
    in->set("FirstName", name.get());
    FaxRecipient r(in.get());
    name->set("Changed");
    EXPECT_EQ("Ada", Text(r.firstName()));
}

// The strings are shared by pointer, but the reference count belongs to the object: the copy
// starts at 1, and an assignment leaves the target's count alone.
TEST(FaxRecipient, CopiesShareFieldsAndAssignmentCopiesThem)
{
    FaxRecipientRef a = FaxRecipientRef::adopt(NewRecipient("Ada", "Lovelace", "1"));
    a->setUID(S("uid-1").get());
    FaxRecipient b(*a);
    EXPECT_EQ(1, b.retainCount());
    EXPECT_EQ(a->firstName(), b.firstName());
    EXPECT_EQ(a->uid(), b.uid());
    FaxRecipient c;
    c.setMailbox(S("7").get());
    // Assignment takes over absent fields as well, so the mailbox "7" set before is gone
    // afterwards.
    c = *a;
    EXPECT_EQ(a->lastName(), c.lastName());
    EXPECT_EQ(nullptr, c.mailbox());
    EXPECT_EQ(1, c.retainCount());
}

TEST(FaxRecipientList, HoldsOneReferencePerElement)
{
    FaxRecipientList list;
    FaxRecipientRef a = FaxRecipientRef::adopt(NewRecipient("A", nullptr, "1"));
    FaxRecipientRef b = FaxRecipientRef::adopt(NewRecipient("B", nullptr, "2"));
    FaxRecipientRef c = FaxRecipientRef::adopt(NewRecipient("C", nullptr, "3"));
    list.append(a.get());
    list.append(c.get());
    // A and C are in the list, so index 1 puts B between them. The null append that follows adds
    // nothing, which keeps the count at 3.
    list.insertAtIndex(b.get(), 1);
    list.append(nullptr);
    ASSERT_EQ(3u, list.count());
    EXPECT_EQ(b.get(), list.recipientAtIndex(1));
    // Index 3 is one past the end and gives null.
    EXPECT_EQ(nullptr, list.recipientAtIndex(3));
    EXPECT_EQ(2, a->retainCount());
    list.remove(b.get());
    EXPECT_EQ(1, b->retainCount());
    EXPECT_EQ(c.get(), list.recipientAtIndex(1));
    // An index outside the list is ignored. The next call then takes A from the front and leaves C
    // alone.
    list.removeAtIndex(7);
    list.removeAtIndex(0);
    EXPECT_EQ(1, a->retainCount());
    // An index past the end appends: with only C in the list, 99 puts A at index 1.
    list.insertAtIndex(a.get(), 99);
    EXPECT_EQ(a.get(), list.recipientAtIndex(1));
    list.removeAll();
    EXPECT_EQ(0u, list.count());
    EXPECT_EQ(1, a->retainCount());
    EXPECT_EQ(1, c->retainCount());
}

// First name, last name and number must all match exactly. Case counts, and an absent last name
// differs from an empty one, so Ada without a last name and Ada with "" are two recipients.
TEST(FaxRecipientList, ContainsComparesNamesAndNumberExactly)
{
    FaxRecipientList list;
    // The temporary reference ends with the statement, and the list's own reference keeps the
    // recipient alive.
    list.append(FaxRecipientRef::adopt(NewRecipient("Ada", "Lovelace", "123")).get());
    list.append(FaxRecipientRef::adopt(NewRecipient("Ada", nullptr, "456")).get());
    struct Case {
        const char* first;
        const char* last;
        const char* fax;
        bool contained;
    } cases[] = {
        {"Ada", "Lovelace", "123", true},    {"Ada", "lovelace", "123", false}, {"Ada", "Lovelace", "124", false},
        {"Ada", nullptr, "456", true},       {"Ada", "", "456", false},         {"Ada", nullptr, "123", false},
        {nullptr, "Lovelace", "123", false},
    };
    for (const Case& c : cases) {
        FaxRecipientRef probe = FaxRecipientRef::adopt(NewRecipient(c.first, c.last, c.fax));
        EXPECT_EQ(c.contained, list.containsRecipient(probe.get()))
            << (c.first ? c.first : "-") << "/" << (c.last ? c.last : "-") << "/" << c.fax;
    }
    EXPECT_FALSE(list.containsRecipient(nullptr));
}

TEST(FaxRecipientList, CopyMakesNewRecipients)
{
    FaxRecipientList source;
    FaxRecipientRef a = FaxRecipientRef::adopt(NewRecipient("Ada", "Lovelace", "1"));
    source.append(a.get());
    FaxRecipientList copy(source);
    ASSERT_EQ(1u, copy.count());
    EXPECT_NE(a.get(), copy.recipientAtIndex(0));
    EXPECT_EQ(1, copy.recipientAtIndex(0)->retainCount());
    // The copy holds an equal recipient but not this object, and remove() looks for the object, so
    // nothing is taken out.
    copy.remove(a.get());
    EXPECT_EQ(1u, copy.count()) << "a recipient of the source is not in the copy";
    // Setting a field replaces the string in the copied recipient and leaves the one in the source
    // as it was.
    copy.recipientAtIndex(0)->setFirstName(S("Grace").get());
    EXPECT_EQ("Ada", Text(a->firstName()));

    FaxRecipientList assigned;
    assigned = source;
    EXPECT_NE(a.get(), assigned.recipientAtIndex(0));
    EXPECT_EQ(2, a->retainCount()) << "only the source holds it";
}

// Entries that are not dictionaries are skipped, so three array elements give two recipients and
// the ticket written back is shorter than the one read.
TEST(FaxRecipientList, TicketArrayRoundTrip)
{
    plist::Ref<plist::Array> array = plist::Array::createMutable();
    for (const char* name : {"One", "Two"}) {
        plist::Ref<plist::Dictionary> d = plist::Dictionary::createMutable();
        d->setString("FirstName", name);
        d->setString("FaxNumber", "555");
        array->append(d.get());
    }
    array->append(plist::String::create("not a recipient").get());
    FaxRecipientList list(array.get());
    ASSERT_EQ(2u, list.count());
    EXPECT_EQ("Two", Text(list.recipientAtIndex(1)->firstName()));
    plist::Ref<plist::Array> out = list.toTicket();
    ASSERT_EQ(2u, out->count());
    EXPECT_TRUE(out->at(0)->equals(*array->at(0)));
    EXPECT_TRUE(out->at(1)->equals(*array->at(1)));

    list.fromTicket(out.get());
    EXPECT_EQ(2u, list.count()) << "replaces, does not add";
    // Here null empties the list, unlike a single recipient, which keeps its fields when it is
    // given a null dictionary.
    list.fromTicket(nullptr);
    EXPECT_EQ(0u, list.count());
}

TEST(FaxRecipient, NamesFromAPersonAndFromACompany)
{
    addressbook::Person person;
    person.firstName = "Ada";
    person.lastName = "Lovelace";
    person.organization = "Analytical Engines";
    // Both names start with old texts so that the test can tell a cleared or replaced value from
    // one that was left alone.
    plist::Ref<plist::String> first = S("old first"), last = S("old last");
    RecipientNamesFromPerson(&person, &first, &last);
    EXPECT_EQ("Ada", Text(first.get()));
    EXPECT_EQ("Lovelace", Text(last.get()));

    // For a company the organization becomes the first name although personal names are present.
    // The last name is not touched, so a caller that reuses the variable keeps its earlier
    // content.
    person.flags = addressbook::kABShowAsCompany;
    last = S("kept");
    RecipientNamesFromPerson(&person, &first, &last);
    EXPECT_EQ("Analytical Engines", Text(first.get()));
    EXPECT_EQ("kept", Text(last.get())) << "left untouched for a company";

    // A person without names is different from a company: both texts are cleared.
    addressbook::Person nameless;
    RecipientNamesFromPerson(&nameless, &first, &last);
    EXPECT_FALSE(first);
    EXPECT_FALSE(last);
}

} // namespace

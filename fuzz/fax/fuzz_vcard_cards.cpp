// vCard text from an address-book folder read into people and groups, their
// fax candidates built, and each person written out and read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fax/address_book.h"
#include "fax/fax_recipient.h"

// The vCard library leaks a growing buffer on some malformed parameters; that
// leak is not ours to find. The library has no frame pointers, so the fast
// unwinder stops at the reallocation itself; our own code frees GLib strings
// through handles and allocates nothing else with g_realloc.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libebook-contacts-1.2.so\nleak:g_realloc\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The library's parser wants NUL-terminated text; a card never holds NUL.
    std::string text(reinterpret_cast<const char*>(bytes), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::open("/nonexistent/fuzz-contacts");
    book->addCardsFromText(text, "fuzz.vcf");
    FaxCandidateGroups groups;
    AddFaxCandidatesFromAddressBook(*book, kAllGroup, groups);
    for (const auto& person : book->people()) {
        if (person->phones.primaryEntry() && person->phones.primary >= person->phones.entries.size())
            abort();
        book->groupNamesOfPerson(*person);
        std::unique_ptr<addressbook::AddressBook> again = addressbook::AddressBook::open("/nonexistent/fuzz-contacts");
        again->addCardsFromText(addressbook::VCardFromPerson(*person), "again.vcf");
        if (again->people().size() != 1)
            abort(); // every person we write reads back as one person
    }
    return 0;
}

// The address book is read whole: a card file larger than its limit, and
// the cards past the book's limit, are left out with a line that names the
// limit; the cards before them are read.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "fax/address_book.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Card(const std::string& uid, const std::string& name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
           ";;;;\r\nTEL;TYPE=WORK,FAX:555\r\nEND:VCARD\r\n";
}

// A card file of `megabytes` MB: a real card, padded with blank lines.
void WritePadded(const std::string& path, const std::string& card, size_t megabytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(card.size()), write(fd, card.data(), card.size()));
    const std::string blanks(1 << 20, '\n');
    for (size_t i = 0; i < megabytes; ++i)
        ASSERT_EQ(ssize_t(blanks.size()), write(fd, blanks.data(), blanks.size()));
    close(fd);
}

TEST(AddressBookLimits, OversizedCardsAndBooksAreLeftOutWithTheLimitNamed)
{
    testsupport::TempFolder dir;
    ASSERT_TRUE(dir.ok());
    dir.write("contacts/a-small.vcf", Card("a", "Ann"));
    WritePadded(dir.file("contacts/b-huge.vcf"), Card("b", "Bob"), 17); // over 16 MB
    for (const char* name : {"c1", "c2", "c3", "c4", "c5"})             // 15 MB each: 75 MB in all
        WritePadded(dir.file(std::string("contacts/") + name + ".vcf"), Card(name, name), 15);

    testsupport::StderrCapture err;
    const std::unique_ptr<addressbook::AddressBook> book = addressbook::AddressBook::open(dir.file("contacts"));
    const std::string text = err.text();
    ASSERT_TRUE(book);
    std::vector<std::string> uids;
    for (const auto& person : book->people())
        uids.push_back(person->uid);
    EXPECT_EQ((std::vector<std::string>{"a", "c1", "c2", "c3", "c4"}), uids);
    EXPECT_NE(std::string::npos, text.find("b-huge.vcf is larger than 16 MB, the limit for a card file; left out"))
        << text;
    EXPECT_NE(
        std::string::npos,
        text.find("the cards from c5.vcf on are left out: together they pass 64 MB, the limit for an address book"))
        << text;
}

} // namespace

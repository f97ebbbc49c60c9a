/*
 * Checks that the tickets of a print session keep their items and survive a trip through a file.
 * An item has a value, a client name and a lock, and the session groups items into tickets such as
 * the print settings and the page format, which can hold sub-tickets. SaveTicketSet writes the
 * tickets, and LoadTicketSet fills another session from that file. A file that is refused must
 * leave the session's items as they were and give an error that names the path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/printing/print_session.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using printing::PrintSession;

namespace {

using TempDir = testsupport::TempFolder;

// Binary mode lets the bytes reach the file unchanged. The unnamed stream is closed at the end of
// the statement, so the text is written out before the caller loads it.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Tickets, ItemsCarryClientAndLock)
{
    PrintSession session;
    auto& t = session.printSettings();
    // The temporary reference that owns the number ends with this statement, so the ticket cannot
    // count on the caller to keep the value alive.
    EXPECT_EQ(t.setItem("com.ondak.print.Banner", plist::Number::createInt32(2).get(), "com.ondak.print"), 0);
    ASSERT_NE(t.getItemInfo("com.ondak.print.Banner"), nullptr);
    EXPECT_EQ(t.getItemInfo("com.ondak.print.Banner")->client, "com.ondak.print");
    EXPECT_TRUE(t.hasItem("com.ondak.print.Banner"));

    // The fourth argument locks the item. From then on both replacing and removing it fail, even
    // for the client O that set it.
    EXPECT_EQ(t.setItem("locked", plist::Boolean::create(true).get(), "O", true), 0);
    EXPECT_EQ(t.setItem("locked", plist::Boolean::create(false).get(), "O"), printing::kLockedItem);
    EXPECT_EQ(t.removeItem("locked"), printing::kLockedItem);
    // A missing item has its own code, so a caller can tell it from a locked one.
    EXPECT_EQ(t.removeItem("absent"), printing::kItemNotFound);
    EXPECT_EQ(t.setItem("x", nullptr, "O"), printing::kParamError);
    EXPECT_EQ(t.removeItem("com.ondak.print.Banner"), 0);
    EXPECT_FALSE(t.hasItem("com.ondak.print.Banner"));
}

TEST(Tickets, TicketSetFileRoundTrips)
{
    TempDir dir;
    PrintSession session;
    auto& settings = session.printSettings();
    auto job = plist::Dictionary::createMutable();
    job->setInt32("JobType", 6);
    job->setString("UserName", "Zoë");
    settings.setItem("com.ondak.print.JobType", job.get(), "com.ondak.print");
    settings.setItem("com.ondak.print.Locked", plist::Boolean::create(true).get(), "O", true);
    settings.ppdDictionary()->setString("ODKColor", "BW");
    auto* paper = session.pageFormat().ensureSubTicket(printing::kPaperInfoTicketName);
    paper->setItem("com.apple.print.PaperInfo.PMPaperName", plist::String::create("A4").get(), "com.apple");

    ASSERT_EQ(SaveTicketSet(session, dir.file("t.plist"), nullptr), 0);
    // A second, new session, so what is found below came from the file and not from memory.
    PrintSession loaded;
    std::string error;
    ASSERT_EQ(LoadTicketSet(loaded, dir.file("t.plist"), &error), 0) << error;

    auto& s = loaded.printSettings();
    ASSERT_NE(s.getItem("com.ondak.print.JobType"), nullptr);
    EXPECT_TRUE(s.getItem("com.ondak.print.JobType")->equals(*job));
    // The lock has to be stored in the file as well, or a loaded item could be replaced.
    EXPECT_TRUE(s.getItemInfo("com.ondak.print.Locked")->locked);
    EXPECT_EQ(s.getItemInfo("com.ondak.print.JobType")->client, "com.ondak.print");
    EXPECT_EQ(s.ppdDictionary()->getAs<plist::String>("ODKColor")->utf8(), "BW");
    auto* sub = loaded.pageFormat().subTicket(printing::kPaperInfoTicketName);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(plist::As<plist::String>(sub->getItem("com.apple.print.PaperInfo.PMPaperName"))->utf8(), "A4");
    // Loaded values can be changed by the panels.
    EXPECT_TRUE(s.getItem("com.ondak.print.JobType")->isMutable());
}

TEST(Tickets, DamagedOrMisshapenFilesAreRefusedWhole)
{
    TempDir dir;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    // The shape is checked strictly: a version of 1.0 is refused because it is a real and not the
    // integer 1, and an unknown entry is an error rather than skipped. Two rows hold characters
    // that the writer refuses, and the load itself has to reject them instead of leaving the
    // failure to a later save.
    struct Case {
        const char* name;
        std::string text;
        const char* mentions;
    } cases[] = {
        {"damaged", head + "<dict><key>Tickets</key>", ""},
        {"array root", head + "<array/></plist>", "top level"},
        {"no version", head + "<dict><key>Tickets</key><dict/></dict></plist>", "TicketSetVersion"},
        {"unknown ticket",
         head + "<dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
                "<key>Bogus</key><dict/></dict></dict></plist>",
         "Bogus"},
        {"item without value",
         head + "<dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
                "<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict><key>k</key><dict>"
                "<key>Client</key><string>O</string></dict></dict></dict></dict></dict></plist>",
         "\"k\""},
        {"choice not a string",
         head + "<dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
                "<key>PMPrintSettingsTicket</key><dict><key>PPDDictionary</key><dict><key>Jog</key>"
                "<integer>1</integer></dict></dict></dict></dict></plist>",
         "Jog"},
        {"unknown top-level entry",
         head + "<dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict/>"
                "<key>Extra</key><true/></dict></plist>",
         "unknown entry \"Extra\" at the top"},
        {"version as a real",
         head + "<dict><key>TicketSetVersion</key><real>1.0</real><key>Tickets</key><dict/></dict></plist>",
         "not the integer 1"},
        {"binary property list", std::string("bplist00\xd1\x01\x02\x51\x61\x51\x62\x08\x0b", 16),
         "a binary property list"},
        {"a control character the writer refuses",
         head + "<dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
                "<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict><key>k</key><dict>"
                "<key>Value</key><string>a&#x1;b</string></dict></dict></dict></dict></dict></plist>",
         "cannot be written with"},
        {"a non-character the writer refuses",
         head + "<dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>"
                "<key>PMPrintSettingsTicket</key><dict><key>PPDDictionary</key><dict><key>PageSize</key>"
                "<string>A4&#xFFFE;</string></dict></dict></dict></dict></plist>",
         "cannot be written with"},
    };
    for (const Case& c : cases) {
        PrintSession session;
        // Set beforehand, so that a load which cleared the session before finishing its checks
        // would be noticed.
        session.printSettings().setItem("keep", plist::Number::createInt32(1).get(), "O");
        const std::string path = dir.file("bad.plist");
        // The rows share one file name; opening it for output empties it first, so nothing of the
        // previous row remains.
        Write(path, c.text);
        std::string error;
        EXPECT_NE(LoadTicketSet(session, path, &error), 0) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
        // Nothing half-loaded: the session is as it was.
        EXPECT_TRUE(session.printSettings().hasItem("keep")) << c.name;
        // hasItem alone would miss items added from a refused file; a size of 1 rules them out for
        // this ticket.
        EXPECT_EQ(session.printSettings().items().size(), 1u) << c.name;
    }
    PrintSession session;
    std::string error;
    EXPECT_NE(LoadTicketSet(session, dir.file("missing.plist"), &error), 0);
    EXPECT_NE(error.find("missing.plist"), std::string::npos) << error;
}

} // namespace

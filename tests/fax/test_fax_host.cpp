// The whole fax job through ondak-print-dialog and a pane, as a user runs it,
// on the fixture address book; then ondak-fax-cover on the tickets written.
// Every output and every file the runs leave is searched for the fixture's
// numbers: they belong in the ticket (and the address book and the cover
// page that carry them by nature), nowhere else.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <poppler.h>

#include "fax/address_book.h"
#include "fax/fax_options.h"
#include "platform/plist/plist.h"
#include "platform/system/folders.h"
#include "watermark/watermark_storage.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSecrets = {
    "0301234567",       // typed in
    "4111111111111111", // the credit card
    "+49 40 555 7301",  // from the address book
    "+49-40-555-7302",  "5557 3040 5060",
    "0405557398",      // the sender's fax, typed in
    "+49 40 555 7399", // the sender's phone, from the own card
};

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class FaxHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ondak-faxhost-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "data" / "contacts");
        for (const auto& e : fs::directory_iterator(fs::path(ONDAK_TEST_DATA) / "faxbook"))
            fs::copy_file(e.path(), dir_ / "data" / "contacts" / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `command` with the test's home, folders and a private root;
    // outputs go to NAME.out and NAME.err. The exit status.
    int sh(const std::string& name, const std::string& command)
    {
        const std::string env = "HOME=" + Quote(dir_.string()) +
                                " XDG_CONFIG_HOME=" + Quote((dir_ / "config").string()) +
                                " XDG_DATA_HOME=" + Quote((dir_ / "data").string()) +
                                " ONDAK_SYSTEM_ROOT=" + Quote((dir_ / "root").string()) + " ";
        const std::string full = "cd " + Quote(ONDAK_SOURCE_DIR) + " && " + env + command + " >" +
                                 Quote((dir_ / (name + ".out")).string()) + " 2>" +
                                 Quote((dir_ / (name + ".err")).string());
        const int rc = std::system(full.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    int runScript(const std::string& name, const std::string& ticketIn = {})
    {
        std::string script = ReadText(fs::path(ONDAK_TEST_DATA) / ".." / "host_scripts" / (name + ".script"));
        for (size_t at; (at = script.find("@TMP@")) != std::string::npos;)
            script.replace(at, 5, dir_.string());
        std::ofstream(dir_ / "scripts" / (name + ".script")) << script;
        std::string command = std::string(ONDAK_HOST) + " --plugin " + Quote(ONDAK_FAX_PANE) +
                              " --ppd examples/ppd/ondak-c4050-mfp.ppd --script " +
                              Quote((dir_ / "scripts" / (name + ".script")).string()) + " --ticket-out " +
                              Quote((dir_ / ("tickets-" + name + ".plist")).string());
        if (!ticketIn.empty())
            command += " --ticket-in " + Quote(ticketIn);
        return sh(name, command);
    }

    plist::Ref<plist::Dictionary> items(const std::string& name)
    {
        std::string error;
        plist::Ref<plist::Value> root = plist::ReadXMLFile((dir_ / ("tickets-" + name + ".plist")).string(), &error);
        const auto* d = plist::As<plist::Dictionary>(root.get());
        EXPECT_NE(d, nullptr) << error;
        const auto* tickets = d ? d->getAs<plist::Dictionary>("Tickets") : nullptr;
        const auto* ps = tickets ? tickets->getAs<plist::Dictionary>("PMPrintSettingsTicket") : nullptr;
        const auto* it = ps ? ps->getAs<plist::Dictionary>("Items") : nullptr;
        return it ? plist::Ref<plist::Dictionary>::retain(const_cast<plist::Dictionary*>(it))
                  : plist::Dictionary::createMutable();
    }

    static const plist::Value* valueOf(const plist::Dictionary* items, const char* key)
    {
        const auto* item = items ? items->getAs<plist::Dictionary>(key) : nullptr;
        return item ? item->get("Value") : nullptr;
    }

    fs::path dir_;
};

std::set<std::string> Keys(const plist::Dictionary* d)
{
    std::set<std::string> out;
    if (d)
        for (const auto& [k, v] : d->items())
            out.insert(k);
    return out;
}

std::string S(const plist::Dictionary* d, const char* key)
{
    const auto* s = d ? d->getAs<plist::String>(key) : nullptr;
    return s ? s->utf8() : "<absent>";
}

TEST_F(FaxHost, AWholeJobStoresTheTwoItemsAndCancelLeavesThemAndNoNumberLeaks)
{
    fs::create_directories(dir_ / "scripts");
    ASSERT_EQ(runScript("full_job"), 0) << ReadText(dir_ / "full_job.err");
    EXPECT_NE(ReadText(dir_ / "full_job.out").find("fax setup result 1, 4 recipients"), std::string::npos);

    const plist::Ref<plist::Dictionary> written = items("full_job");
    const auto* list = plist::As<plist::Array>(valueOf(written.get(), kFaxRecipientListKey));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4u);
    const auto* erika = list->atAs<plist::Dictionary>(0);
    EXPECT_EQ(Keys(erika), (std::set<std::string>{"FirstName", "FaxNumber", "Organization"}));
    EXPECT_EQ(S(erika, "FaxNumber"), "0301234567");
    const auto* martin = list->atAs<plist::Dictionary>(2);
    EXPECT_EQ(Keys(martin), (std::set<std::string>{"FirstName", "LastName", "FaxNumber", "FaxNumberLabel",
                                                   "Organization", "PhoneNumber", "EmailAddress", "UID"}));
    EXPECT_EQ(S(martin, "FirstName"), "Martin");
    EXPECT_EQ(S(martin, "LastName"), "Brandt");
    EXPECT_EQ(S(martin, "FaxNumber"), "+49 40 555 7301");
    EXPECT_EQ(S(martin, "FaxNumberLabel"), addressbook::LocalizedLabel(addressbook::kABPhoneWorkFAXLabel));
    EXPECT_EQ(S(martin, "PhoneNumber"), "+49 40 555 7300");
    EXPECT_EQ(S(martin, "UID"), "pas-id-6A10B2C300000001");
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(1), "FirstName"), "Mareike");
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(1), "UID"), "urn:uuid:0b6f3c2e-8d1a-4e57-9f40-2c7a51d8e902");
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(3), "LastName"), "Weit");

    const auto* options = plist::As<plist::Dictionary>(valueOf(written.get(), kFaxOptionsKey));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Keys(options), (std::set<std::string>{"ConfirmationSheet",
                                                    "SendSpeed",
                                                    "Resolution",
                                                    "CreditCard",
                                                    "CoverSheet",
                                                    "CoverSheetNotes",
                                                    "LocalizedNotesLabel",
                                                    "PromptDuplicate",
                                                    "PromptRemove",
                                                    "FAXWaterMarkSelectedIndex",
                                                    "ShowSender",
                                                    "SenderName",
                                                    "SenderOrganization",
                                                    "SenderPhoneNumber",
                                                    "SenderFaxNumber",
                                                    "SenderEmailAddress",
                                                    "LocalizedFromLabel",
                                                    "LocalizedPhoneLabel",
                                                    "LocalizedFaxLabel",
                                                    "ShowRecipients",
                                                    "LocalizedToLabel",
                                                    "ShowWatermark",
                                                    "Size"}));
    EXPECT_FALSE(FaxOptionBool(options, "ConfirmationSheet", true));
    EXPECT_EQ(FaxOptionInt32(options, "SendSpeed", 0), 2);
    EXPECT_EQ(FaxOptionInt32(options, "Resolution", 0), 3);
    EXPECT_EQ(S(options, "CreditCard"), "4111111111111111");
    EXPECT_TRUE(FaxOptionBool(options, "CoverSheet", false));
    EXPECT_EQ(S(options, "CoverSheetNotes"), "Please find the signed contract attached.");
    EXPECT_EQ(S(options, "LocalizedNotesLabel"), "Notes:");
    EXPECT_EQ(S(options, "SenderName"), "Sabine Sender");
    EXPECT_EQ(S(options, "SenderFaxNumber"), "0405557398");
    EXPECT_EQ(FaxOptionInt32(options, "ShowRecipients", 0), 2);
    EXPECT_EQ(FaxOptionInt32(options, "Size", 0), 1);
    EXPECT_EQ(FaxOptionInt32(options, "FAXWaterMarkSelectedIndex", 0), 1);

    // The cover sheet of the job, as a PDF.
    const std::string tickets = (dir_ / "tickets-full_job.plist").string();
    const std::string pdf = (dir_ / "cover.pdf").string();
    ASSERT_EQ(sh("cover", std::string(ONDAK_FAX_COVER) + " -o " + Quote(pdf) + " " + Quote(tickets)), 0)
        << ReadText(dir_ / "cover.err");
    GError* error = nullptr;
    PopplerDocument* doc = poppler_document_new_from_file(("file://" + pdf).c_str(), nullptr, &error);
    ASSERT_NE(doc, nullptr) << (error ? error->message : "");
    PopplerPage* page = poppler_document_get_page(doc, 0);
    char* text = poppler_page_get_text(page);
    const std::string shown = text ? text : "";
    g_free(text);
    g_object_unref(page);
    g_object_unref(doc);
    EXPECT_NE(shown.find("Sabine Sender\nOndak Test GmbH\nsabine@example.com\nPhone : +49 40 555 7399\n"
                         "Fax : 0405557398"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Erika Muster, Mareike Kaiser, Martin Brandt, Lena Weit"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Please find the signed contract attached."), std::string::npos) << shown;

    // Cancel leaves the job's items as they were.
    ASSERT_EQ(runScript("cancel_job", tickets), 0) << ReadText(dir_ / "cancel_job.err");
    const plist::Ref<plist::Dictionary> after = items("cancel_job");
    for (const char* key : {kFaxRecipientListKey, kFaxOptionsKey}) {
        const plist::Value* a = valueOf(written.get(), key);
        const plist::Value* b = valueOf(after.get(), key);
        ASSERT_NE(b, nullptr) << key;
        EXPECT_TRUE(a->equals(*b)) << key;
    }

    // The numbers are in the ticket, and nowhere else: not in any output,
    // not in any file the runs left (preferences, histories, the shared
    // folder, screenshots).
    const std::string ticketText = ReadText(tickets);
    for (const std::string& secret : kSecrets)
        EXPECT_NE(ticketText.find(secret), std::string::npos) << secret << " should be in the ticket";
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        if (!e.is_regular_file())
            continue;
        const fs::path p = e.path();
        const std::string rel = fs::relative(p, dir_).string();
        // The tickets, the address book, the cover page and the scripts the
        // user typed hold the numbers by their nature.
        if (rel.rfind("tickets-", 0) == 0 || rel.rfind("data/contacts/", 0) == 0 || rel == "cover.pdf" ||
            rel.rfind("scripts/", 0) == 0)
            continue;
        const std::string content = ReadText(p);
        for (const std::string& secret : kSecrets)
            EXPECT_EQ(content.find(secret), std::string::npos) << secret << " found in " << rel;
    }
    EXPECT_TRUE(fs::exists(dir_ / "setup.png"));
    EXPECT_TRUE(fs::exists(dir_ / "full_job.err"));
}

TEST_F(FaxHost, TheCoverCommandExplainsItselfAndRefusesWhatItCannotDraw)
{
    EXPECT_EQ(sh("help", std::string(ONDAK_FAX_COVER) + " --help"), 0);
    EXPECT_NE(ReadText(dir_ / "help.out").find("Usage: ondak-fax-cover"), std::string::npos);
    EXPECT_EQ(sh("none", std::string(ONDAK_FAX_COVER)), 2);
    EXPECT_NE(ReadText(dir_ / "none.err").find("no ticket set given"), std::string::npos);
    EXPECT_EQ(sh("missing", std::string(ONDAK_FAX_COVER) + " " + Quote((dir_ / "nope.plist").string())), 2);
    EXPECT_NE(ReadText(dir_ / "missing.err").find("nope.plist"), std::string::npos);
    // A ticket set of a job without a cover sheet.
    EXPECT_EQ(sh("plain", std::string(ONDAK_FAX_COVER) + " -o " + Quote((dir_ / "x.pdf").string()) +
                              " examples/tickets/example.plist"),
              2);
    EXPECT_NE(ReadText(dir_ / "plain.err").find("not a LAN fax job"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
}

// The cover command draws a text cover image named like a watermark and
// leaves both shared files as they were: drawing never saves, and cover
// images live only in the cover-image file.
TEST_F(FaxHost, TheCoverCommandWritesNoSharedFile)
{
    const fs::path support = fs::path((dir_ / "root").string() + ONDAK_SUPPORT_DIR);
    fs::create_directories(support);
    systemfolders::SetSupportFolder(support.string());
    WatermarkData draft{};
    CopyWatermarkString(draft.textString, sizeof draft.textString, "Draft");
    CopyWatermarkString(draft.fontName, sizeof draft.fontName, "DejaVuSans");
    draft.isText = 1;
    draft.fontSize = 72;
    draft.angle = 10;
    draft.density = 40;
    draft.wellColorAlpha = draft.fontColorAlpha = 1;
    ASSERT_EQ(addWatermark("com.ondak.printing.watermarks.plist", &draft), 0);
    draft.angle = 0; // level, so that its text reads back whole
    ASSERT_EQ(addWatermark("com.ondak.printing.faximage.plist", &draft), 0);
    systemfolders::SetSupportFolder(std::nullopt);
    const fs::path shared = support / "Ondak";
    const std::string watermarks = ReadText(shared / "com.ondak.printing.watermarks.plist");
    const std::string covers = ReadText(shared / "com.ondak.printing.faximage.plist");

    std::ofstream(dir_ / "cover.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>
<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict>
<key>com.ondak.print.FaxOptions</key><dict><key>Client</key><string>com.ondak.print</string>
<key>Locked</key><false/><key>Value</key><dict><key>CoverSheet</key><true/><key>ShowWatermark</key><true/>
<key>WatermarkName</key><string>Draft</string></dict></dict>
</dict><key>PPDDictionary</key><dict/></dict></dict></dict></plist>
)";
    const std::string pdf = (dir_ / "draft.pdf").string();
    ASSERT_EQ(
        sh("draft", std::string(ONDAK_FAX_COVER) + " -o " + Quote(pdf) + " " + Quote((dir_ / "cover.plist").string())),
        0)
        << ReadText(dir_ / "draft.err");
    PopplerDocument* doc = poppler_document_new_from_file(("file://" + pdf).c_str(), nullptr, nullptr);
    ASSERT_NE(doc, nullptr);
    PopplerPage* page = poppler_document_get_page(doc, 0);
    char* text = poppler_page_get_text(page);
    const std::string shown = text ? text : "";
    g_free(text);
    g_object_unref(page);
    g_object_unref(doc);
    EXPECT_NE(shown.find("Draft"), std::string::npos) << "the cover image is drawn: " << shown;
    EXPECT_EQ(ReadText(shared / "com.ondak.printing.watermarks.plist"), watermarks);
    EXPECT_EQ(ReadText(shared / "com.ondak.printing.faximage.plist"), covers);
}

} // namespace

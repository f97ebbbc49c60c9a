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

// The list is used twice: each entry must be found in the ticket and must not be found in the
// other files. Matching is by plain substring, so the spacing has to be that of the source, and
// part of a long number is enough.
const std::vector<std::string> kSecrets = {
    "0301234567",       // typed in
    "4111111111111111", // the credit card
    "+49 40 555 7301",  // from the address book
    "+49-40-555-7302",  "5557 3040 5060",
    "0405557398",      // the sender's fax, typed in
    "+49 40 555 7399", // the sender's phone, from the own card
};

// The file is read in binary mode, so images and damaged text come through unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Nothing is special to the shell inside single quotes except the quote itself. It is written by
// closing the string, adding an escaped quote and opening it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each test gets its own folder, which stands in for the user's home, settings, data and system
// root. A test may first change the cards, then runs the dialog host with a script, and reads the
// exit status, the two output files and the tickets written.
class FaxHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, so this has to be an array that can be
        // changed and not a string literal.
        char pattern[] = "/tmp/ondak-faxhost-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "data" / "contacts");
        // The cards are copied, so a test can add, replace or remove some without touching the
        // shared test data. The folder is data/contacts because sh() sets XDG_DATA_HOME to data.
        for (const auto& e : fs::directory_iterator(fs::path(ONDAK_TEST_DATA) / "faxbook"))
            fs::copy_file(e.path(), dir_ / "data" / "contacts" / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `command` with the test's home, folders and a private root;
    // outputs go to NAME.out and NAME.err. The exit status.
    int sh(const std::string& name, const std::string& command)
    {
        // The variables stand directly before the command, so the shell sets them for that program
        // alone and the test process keeps its own environment.
        const std::string env = "HOME=" + Quote(dir_.string()) +
                                " XDG_CONFIG_HOME=" + Quote((dir_ / "config").string()) +
                                " XDG_DATA_HOME=" + Quote((dir_ / "data").string()) +
                                " ONDAK_SYSTEM_ROOT=" + Quote((dir_ / "root").string()) + " ";
        // The command runs in the source folder because callers pass relative paths such as
        // examples/ppd. The output paths are absolute, so they still end up in the test's folder.
        const std::string full = "cd " + Quote(ONDAK_SOURCE_DIR) + " && " + env + command + " >" +
                                 Quote((dir_ / (name + ".out")).string()) + " 2>" +
                                 Quote((dir_ / (name + ".err")).string());
        // std::system returns a wait status, not an exit code. If the shell did not end normally
        // the result is -1, which no caller expects, so such a run fails its check.
        const int rc = std::system(full.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    // This runs a script kept with the test data, and an empty ticketIn means the job starts
    // without a ticket. The scripts folder must already exist, since opening the output file does
    // not create it.
    int runScript(const std::string& name, const std::string& ticketIn = {})
    {
        std::string script = ReadText(fs::path(ONDAK_TEST_DATA) / ".." / "host_scripts" / (name + ".script"));
        // The placeholder is replaced until none is left. The loop ends because the folder name
        // made by mkdtemp cannot contain it.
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

    // Runs the script `text` (the same way as runScript).
    int runScriptText(const std::string& name, const std::string& text, const std::string& ticketIn = {},
                      const std::string& extra = {})
    {
        // Creating the folder here means callers need no setup of their own, and it does no harm
        // if it exists. The text goes into the script as it is, with no placeholder replaced.
        fs::create_directories(dir_ / "scripts");
        std::ofstream(dir_ / "scripts" / (name + ".script")) << text;
        std::string command = std::string(ONDAK_HOST) + " --plugin " + Quote(ONDAK_FAX_PANE) +
                              " --ppd examples/ppd/ondak-c4050-mfp.ppd --script " +
                              Quote((dir_ / "scripts" / (name + ".script")).string()) + " --ticket-out " +
                              Quote((dir_ / ("tickets-" + name + ".plist")).string()) + extra;
        if (!ticketIn.empty())
            command += " --ticket-in " + Quote(ticketIn);
        return sh(name, command);
    }

    std::string err(const std::string& name) { return ReadText(dir_ / (name + ".err")); }

    // The print settings lie three dictionaries deep. If a level is missing or of another type, an
    // empty dictionary comes back, so the caller sees the item as absent and does not follow a
    // null pointer.
    plist::Ref<plist::Dictionary> items(const std::string& name)
    {
        std::string error;
        plist::Ref<plist::Value> root = plist::ReadXMLFile((dir_ / ("tickets-" + name + ".plist")).string(), &error);
        const auto* d = plist::As<plist::Dictionary>(root.get());
        EXPECT_NE(d, nullptr) << error;
        const auto* tickets = d ? d->getAs<plist::Dictionary>("Tickets") : nullptr;
        const auto* ps = tickets ? tickets->getAs<plist::Dictionary>("PMPrintSettingsTicket") : nullptr;
        const auto* it = ps ? ps->getAs<plist::Dictionary>("Items") : nullptr;
        // The root is released when this function returns, so the inner dictionary needs a
        // reference of its own to outlive it.
        return it ? plist::Ref<plist::Dictionary>::retain(const_cast<plist::Dictionary*>(it))
                  : plist::Dictionary::createMutable();
    }

    // An item is a wrapper with the setting under "Value", next to "Client" and "Locked". The
    // pointer returned belongs to items, so the caller has to keep that dictionary alive while
    // using it.
    static const plist::Value* valueOf(const plist::Dictionary* items, const char* key)
    {
        const auto* item = items ? items->getAs<plist::Dictionary>(key) : nullptr;
        return item ? item->get("Value") : nullptr;
    }

    fs::path dir_;
};

// A set makes the comparison independent of the order of the keys, and a null dictionary counts as
// one without keys.
std::set<std::string> Keys(const plist::Dictionary* d)
{
    std::set<std::string> out;
    if (d)
        for (const auto& [k, v] : d->items())
            out.insert(k);
    return out;
}

// The marker makes a missing key, or one that is not a string, look different from an empty string
// in a comparison and in a failure message.
std::string S(const plist::Dictionary* d, const char* key)
{
    const auto* s = d ? d->getAs<plist::String>(key) : nullptr;
    return s ? s->utf8() : "<absent>";
}

// The order of the steps matters: the first job writes the ticket, the cover is drawn from it, the
// cancelled job starts from it, and the search at the end covers what all three runs left behind.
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
    // Comparing the whole set of keys shows that fields left empty are not stored. A typed
    // recipient has no UID, and the single name field goes into "FirstName" whole, so there is no
    // "LastName".
    EXPECT_EQ(Keys(erika), (std::set<std::string>{"FirstName", "FaxNumber", "Organization"}));
    EXPECT_EQ(S(erika, "FaxNumber"), "0301234567");
    const auto* martin = list->atAs<plist::Dictionary>(2);
    EXPECT_EQ(Keys(martin), (std::set<std::string>{"FirstName", "LastName", "FaxNumber", "FaxNumberLabel",
                                                   "Organization", "PhoneNumber", "EmailAddress", "UID"}));
    EXPECT_EQ(S(martin, "FirstName"), "Martin");
    EXPECT_EQ(S(martin, "LastName"), "Brandt");
    EXPECT_EQ(S(martin, "FaxNumber"), "+49 40 555 7301");
    // The ticket stores the label as it is shown to the user, so the expected value comes from the
    // same lookup and not from a fixed text.
    EXPECT_EQ(S(martin, "FaxNumberLabel"), addressbook::LocalizedLabel(addressbook::kABPhoneWorkFAXLabel));
    EXPECT_EQ(S(martin, "PhoneNumber"), "+49 40 555 7300");
    EXPECT_EQ(S(martin, "UID"), "pas-id-6A10B2C300000001");
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(1), "FirstName"), "Mareike");
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(1), "UID"), "urn:uuid:0b6f3c2e-8d1a-4e57-9f40-2c7a51d8e902");
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(3), "LastName"), "Weit");

    const auto* options = plist::As<plist::Dictionary>(valueOf(written.get(), kFaxOptionsKey));
    ASSERT_NE(options, nullptr);
    // The set must match exactly, so an option that is newly written or no longer written has to
    // be changed here too. Options that are switched off leave no key: there is no
    // "DialingPrefix", "SendTime" or "WatermarkName".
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
                                                    "LocalizedDateLabel",
                                                    "LocalizedPagesLabel",
                                                    "ShowRecipients",
                                                    "LocalizedToLabel",
                                                    "ShowWatermark",
                                                    "Size"}));
    // The fallback is the opposite of the expected value, or 0 for numbers, so a key of the wrong
    // type cannot pass as a right answer.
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
    // The cover command gets nothing but the ticket file and the page count, so whatever shows on
    // the page must have been stored in the ticket.
    ASSERT_EQ(sh("cover", std::string(ONDAK_FAX_COVER) + " --pages 3 -o " + Quote(pdf) + " " + Quote(tickets)), 0)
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
    // The lines are searched as one piece, which also checks their order and that nothing comes
    // between them.
    EXPECT_NE(shown.find("Sabine Sender\nOndak Test GmbH\nsabine@example.com\nPhone : +49 40 555 7399\n"
                         "Fax : 0405557398"),
              std::string::npos)
        << shown;
    // What a sender expects besides: the date, the pages, the numbers.
    for (const char* whole : {"Erika Muster (0301234567), Mareike Kaiser (+49-40-555-7302)", "(+49 40 555 7301)",
                              "Lena Weit (0049 40 5557 3040 5060 7080 9010 203 40)"})
        EXPECT_NE(shown.find(whole), std::string::npos) << whole << " in " << shown;
    // Just the label is looked for, because the date itself depends on when the test runs.
    EXPECT_NE(shown.find("Date: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Pages: 3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Please find the signed contract attached."), std::string::npos) << shown;

    // Cancel leaves the job's items as they were.
    ASSERT_EQ(runScript("cancel_job", tickets), 0) << ReadText(dir_ / "cancel_job.err");
    const plist::Ref<plist::Dictionary> after = items("cancel_job");
    for (const char* key : {kFaxRecipientListKey, kFaxOptionsKey}) {
        const plist::Value* a = valueOf(written.get(), key);
        const plist::Value* b = valueOf(after.get(), key);
        ASSERT_NE(b, nullptr) << key;
        // The values are compared by content through all levels, so a changed recipient or option
        // anywhere inside would show.
        EXPECT_TRUE(a->equals(*b)) << key;
    }

    // The numbers are in the ticket, and nowhere else: not in any output,
    // not in any file the runs left (preferences, histories, the shared
    // folder, screenshots).
    const std::string ticketText = ReadText(tickets);
    // This half keeps the search below honest. If the test data changed and a number no longer
    // occurred at all, finding it nowhere would prove nothing.
    for (const std::string& secret : kSecrets)
        EXPECT_NE(ticketText.find(secret), std::string::npos) << secret << " should be in the ticket";
    // The walk takes in every regular file below the test's folder, among them the captured
    // outputs, the settings and the shared folder. Files added by later features are therefore
    // searched without being listed here.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        if (!e.is_regular_file())
            continue;
        const fs::path p = e.path();
        // The paths are made relative so that the exceptions can be tested by how they start.
        // rfind with position 0 is true just for a match at the beginning.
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
    // These two files are among those searched. Their presence shows that the run did leave a
    // screenshot and an error log, so the loop had them to look at.
    EXPECT_TRUE(fs::exists(dir_ / "setup.png"));
    EXPECT_TRUE(fs::exists(dir_ / "full_job.err"));
}

// Status 0 is for help, which goes to standard output. The refusals return 2 and name their reason
// on standard error.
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
    // The refusal must come before the output file is created, so that no empty PDF is taken for a
    // cover sheet.
    EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
}

// The cover command draws a text cover image named like a watermark and
// leaves both shared files as they were: drawing never saves, and cover
// images live only in the cover-image file.
TEST_F(FaxHost, TheCoverCommandWritesNoSharedFile)
{
    // The two parts are joined as strings. The / of fs::path drops the left side when the right
    // side is absolute, which would lead out of the test's folder.
    const fs::path support = fs::path((dir_ / "root").string() + ONDAK_SUPPORT_DIR);
    fs::create_directories(support);
    // The test process writes the shared files itself, into the folder that the command will find
    // through ONDAK_SYSTEM_ROOT. The setting is global, so it is put back once both entries are
    // written.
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
    // The reference contents are read after both entries are saved and before the command runs, so
    // a difference later on is the command's doing.
    const std::string watermarks = ReadText(shared / "com.ondak.printing.watermarks.plist");
    const std::string covers = ReadText(shared / "com.ondak.printing.faximage.plist");

    // This ticket holds just what the cover needs: the sheet is on, an image is shown and its name
    // is given. There is no recipient list and no "FAXWaterMarkSelectedIndex", so the image must
    // be found by those keys alone. The stream is a temporary, so the file is closed before the
    // command reads it.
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
    // The image has to be seen on the page first. If it were not drawn, the unchanged files below
    // would say nothing about drawing.
    EXPECT_NE(shown.find("Draft"), std::string::npos) << "the cover image is drawn: " << shown;
    EXPECT_EQ(ReadText(shared / "com.ondak.printing.watermarks.plist"), watermarks);
    EXPECT_EQ(ReadText(shared / "com.ondak.printing.faximage.plist"), covers);
}

// "Send At:" with an empty time would send at midnight: OK asks for a time.
TEST_F(FaxHost, SendAtWithoutATimeIsRefusedUntilATimeIsSet)
{
    // The first OK must bring up the message and leave the setup window open, so the user can
    // still set the time. The second OK, with a time set, closes it and lets the job print.
    ASSERT_EQ(runScriptText("sendat", R"S(click "LAN Fax..."
tab @tabs "Options"
click "Send At:"
click "OK Command"
expect-text @message "Enter the time to send the fax at (Options, Send At:), or choose Send Now."
answer "OK"
expect-window "LANFaxSetup"
set-time @time 09:30:00
click "OK Command"
expect-no-window "LANFaxSetup"
print
)S"),
              0)
        << err("sendat");
    const plist::Ref<plist::Dictionary> written = items("sendat");
    const auto* options = plist::As<plist::Dictionary>(valueOf(written.get(), kFaxOptionsKey));
    ASSERT_NE(options, nullptr);
    const auto* when = options->getAs<plist::Number>("SendTime");
    ASSERT_NE(when, nullptr);
    int64_t seconds = 0;
    ASSERT_TRUE(when->getInt64(seconds));
    // A day has 86400 seconds, so the remainder is the time of day: 9 * 3600 + 30 * 60 = 34200.
    // The day is left out, as it depends on when the test runs.
    EXPECT_EQ(seconds % 86400, 9 * 3600 + 30 * 60);
}

// Typed text a ticket cannot carry (a non-character, a C1 control) is left
// out before it is stored, so the job's tickets are written; a number with
// its country code keeps its "+".
TEST_F(FaxHost, TypedTextIsCleanedAndANumberKeepsItsPlus)
{
    ASSERT_EQ(runScriptText("typed", R"S(click "LAN Fax..."
click "Add Recipient..."
type "Name:" "Ana\uFFFE Lima\u0085"
type "Fax Number:" "+49 30 1234567"
type "Organization:" "Nord\uFFFFwind"
click "OK Command"
expect-rows @recipients 1
tab @tabs "Cover Sheet"
choose @cover "Print a Cover Sheet..."
click "OK Command"
type @notes "Line one\uFFFE"
click "OK Command"
expect-no-window "LANFaxSetup"
print
check-printed
)S"),
              0)
        << err("typed");
    const plist::Ref<plist::Dictionary> written = items("typed");
    const auto* list = plist::As<plist::Array>(valueOf(written.get(), kFaxRecipientListKey));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1u);
    // The characters are removed and nothing is put in their place, so the ordinary space between
    // the two words is the one that remains.
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(0), "FirstName"), "Ana Lima");
    // A typed number loses its spaces but keeps the leading plus. Numbers taken from the address
    // book keep their spacing, as the whole job test shows.
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(0), "FaxNumber"), "+49301234567");
    EXPECT_EQ(S(list->atAs<plist::Dictionary>(0), "Organization"), "Nordwind");
    const auto* options = plist::As<plist::Dictionary>(valueOf(written.get(), kFaxOptionsKey));
    EXPECT_EQ(S(options, "CoverSheetNotes"), "Line one");
}

// Cards as other programs write them: vCard 2.1 values in their own
// character set, a UTF-16 file with its byte order mark, text a ticket
// cannot carry; files that cannot be read are named on standard error.
TEST_F(FaxHost, CardsAreReadInTheirCharacterSetCleanedAndUnreadableFilesNamed)
{
    const fs::path contacts = dir_ / "data" / "contacts";
    // The byte \xfc is u with two dots in ISO-8859-1 but not valid UTF-8 on its own, and =E4 is
    // the quoted-printable form of a with two dots. Binary mode keeps the bytes and the line ends
    // as written.
    std::ofstream(contacts / "latin1.vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xfcller;J\xfcrgen\r\n"
           "ORG;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:B=E4ckerei\r\n"
           "TEL;WORK;FAX:+49 30 1234567\r\nCATEGORIES:Imported\r\nEND:VCARD\r\n";
    // The three-byte sequences are the UTF-8 forms of U+FFFE and U+FFFF. They can be decoded, but
    // a ticket cannot carry them, so they have to be gone from the name and the organization.
    std::ofstream(contacts / "control.vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Stein\xef\xbf\xbe;Ute\r\nORG:Acme\xef\xbf\xbf AG\r\n"
           "TEL;TYPE=WORK,FAX:0301112\r\nCATEGORIES:Imported\r\nEND:VCARD\r\n";
    // The text starts with the byte order mark and is written as it lies in memory, two bytes for
    // each unit. The mark tells the reader which order that is.
    const std::u16string utf16 = u"\uFEFFBEGIN:VCARD\r\nVERSION:3.0\r\nN:Wide;Wanda\r\nTEL;TYPE=FAX:0302223\r\n"
                                 u"CATEGORIES:Imported\r\nEND:VCARD\r\n";
    std::ofstream(contacts / "wide.vcf", std::ios::binary)
        .write(reinterpret_cast<const char*>(utf16.data()), std::streamsize(utf16.size() * 2));
    std::string noMark;
    // A zero byte after each ASCII character gives little-endian UTF-16 without a mark. The zero
    // is added as a character, because the string literal "\0" would append nothing.
    for (char c : std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hidden;Hans\r\nEND:VCARD\r\n"))
        noMark += std::string(1, c) + '\0';
    std::ofstream(contacts / "nomark.vcf", std::ios::binary) << noMark;
    {
        // The block closes the file before the host is started. Rounding down can leave it short
        // of 17 MB by less than one card, which is still well over the limit of 16 MB.
        std::ofstream big(contacts / "huge.vcf", std::ios::binary);
        const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Ben\r\nTEL:1\r\nEND:VCARD\r\n";
        for (size_t n = 0; n < (size_t(17) << 20) / card.size(); ++n)
            big << card;
    }
    // The three readable cards share the category "Imported", which makes them a group in the
    // picker. With the group selected and no person picked, the add command takes all its people.
    ASSERT_EQ(runScriptText("cards", R"S(click "LAN Fax..."
click "Add From Address Book..."
select @groups "Imported"
expect-rows @people 3
click "Add Command"
expect-rows @recipients 3
click "OK Command"
print
check-printed
)S"),
              0)
        << err("cards");
    const plist::Ref<plist::Dictionary> written = items("cards");
    const auto* list = plist::As<plist::Array>(valueOf(written.get(), kFaxRecipientListKey));
    ASSERT_NE(list, nullptr);
    // The names are collected in a set because the order of the recipients is not what this test
    // is about.
    std::set<std::string> names;
    for (size_t i = 0; i < list->count(); ++i) {
        const auto* d = list->atAs<plist::Dictionary>(i);
        names.insert(S(d, "FirstName") + " " + S(d, "LastName") + " / " + S(d, "Organization"));
    }
    EXPECT_EQ(names, (std::set<std::string>{"J\u00fcrgen M\u00fcller / B\u00e4ckerei", "Ute Stein / Acme AG",
                                            "Wanda Wide / <absent>"}));
    const std::string e = err("cards");
    // Files that were left out must be named with the reason. The Latin-1 card was read, so a
    // message about it would be a false alarm.
    EXPECT_NE(e.find("huge.vcf is larger than 16 MB"), std::string::npos) << e;
    EXPECT_NE(e.find("nomark.vcf is UTF-16 or UTF-32 text without a byte order mark"), std::string::npos) << e;
    EXPECT_EQ(e.find("latin1.vcf"), std::string::npos) << e;
}

// The own card's fax entry is the sender's fax number, its voice entry the
// telephone number.
TEST_F(FaxHost, TheOwnCardGivesTheSendersFaxAndTelephoneNumbers)
{
    const fs::path contacts = dir_ / "data" / "contacts";
    fs::remove(contacts / "me.vcf");
    // Both entries are of type WORK, and the fax entry comes first and is marked as preferred.
    // Neither the order nor the preference may therefore decide which one becomes the telephone
    // number, just FAX and VOICE.
    std::ofstream(contacts / "me.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Sender;Sabine;;;\r\n"
                                          "TEL;TYPE=WORK,FAX,PREF:+49 40 555 7398\r\nTEL;TYPE=WORK,VOICE:+49 40 555 "
                                          "7399\r\nX-COM-ONDAK-ME:1\r\nEND:VCARD\r\n";
    // Nothing is typed into the sender fields, so the numbers in the ticket can come from the card
    // alone.
    ASSERT_EQ(runScriptText("me", R"S(click "LAN Fax..."
tab @tabs "Cover Sheet"
choose @cover "Print a Cover Sheet..."
expect-text @senderName "Sabine Sender"
expect-text @senderFax "+49 40 555 7398"
expect-text @senderPhone "+49 40 555 7399"
click "OK Command"
click "OK Command"
print
)S"),
              0)
        << err("me");
    const plist::Ref<plist::Dictionary> written = items("me");
    const auto* options = plist::As<plist::Dictionary>(valueOf(written.get(), kFaxOptionsKey));
    EXPECT_EQ(S(options, "SenderFaxNumber"), "+49 40 555 7398");
    EXPECT_EQ(S(options, "SenderPhoneNumber"), "+49 40 555 7399");
}

// A ticket with more recipients than a job may have is not taken whole on
// OK, and the picker's counts read as numbers of recipients do.
TEST_F(FaxHost, AnOverfullListIsRefusedOnOKAndTheCountsReadRight)
{
    // The list is put into a ticket directly, because the dialog does not let a user add more than
    // 1000. Names and numbers count up, so no two recipients are alike.
    plist::Ref<plist::Array> many = plist::Array::createMutable();
    for (int i = 0; i < 1005; ++i) {
        plist::Ref<plist::Dictionary> r = plist::Dictionary::createMutable();
        r->setString("FirstName", std::string("R").append(std::to_string(i)));
        r->setString("FaxNumber", std::to_string(1000 + i));
        many->append(r.get());
    }
    // The ticket is built from the inside out in the layout that items() reads back: the value in
    // its wrapper, the wrapper under "Items", and that inside "PMPrintSettingsTicket" and
    // "Tickets".
    plist::Ref<plist::Dictionary> item = plist::Dictionary::createMutable();
    item->set("Value", many.get());
    item->setString("Client", "com.ondak.print");
    item->setBool("Locked", false);
    plist::Ref<plist::Dictionary> itemsDict = plist::Dictionary::createMutable();
    itemsDict->set(kFaxRecipientListKey, item.get());
    plist::Ref<plist::Dictionary> options = plist::Dictionary::createMutable();
    // The empty dictionary is a temporary that is released at the end of this line, so set has to
    // take a reference of its own.
    options->set("Value", plist::Dictionary::createMutable().get());
    options->setString("Client", "com.ondak.print");
    options->setBool("Locked", false);
    itemsDict->set(kFaxOptionsKey, options.get());
    plist::Ref<plist::Dictionary> ps = plist::Dictionary::createMutable();
    ps->set("Items", itemsDict.get());
    plist::Ref<plist::Dictionary> tickets = plist::Dictionary::createMutable();
    tickets->set("PMPrintSettingsTicket", ps.get());
    plist::Ref<plist::Dictionary> root = plist::Dictionary::createMutable();
    root->setInt32("TicketSetVersion", 1);
    root->set("Tickets", tickets.get());
    const std::string in = (dir_ / "many.plist").string();
    std::ofstream(in) << plist::WriteXML(*root);

    // OK is refused first, with 1005 - 1000 = 5 to remove. Adding a group of three is then refused
    // as a whole, and after the removals OK goes through. The placeholder stands directly before
    // the last click, so the text put in must end with a newline.
    std::string script = R"S(click "LAN Fax..."
expect-rows @recipients 1005
click "OK Command"
expect-text @message "The list holds 1005 recipients, but a fax job can have at most 1000. Remove 5 of them before you click OK."
answer "OK"
click "Add From Address Book..."
select @groups "Sales Team"
click "Add Command"
expect-text @message "3 recipients cannot be added: a fax job can have at most 1000 recipients, and the list is full."
answer "OK"
click "Cancel Command"
@REMOVE@click "OK Command"
expect-no-window "LANFaxSetup"
print
)S";
    std::string removals;
    // Selecting row 1 works each time because the rows below move up after a removal. Five rounds
    // leave exactly 1000, the largest number allowed, which shows that the limit itself is
    // accepted.
    for (int i = 0; i < 5; ++i)
        removals += "select @recipients 1\nclick \"Remove Command\"\nanswer \"Remove Command\"\n";
    script.replace(script.find("@REMOVE@"), 8, removals);
    ASSERT_EQ(runScriptText("many", script, in), 0) << err("many");
    const plist::Ref<plist::Dictionary> written = items("many");
    const auto* list = plist::As<plist::Array>(valueOf(written.get(), kFaxRecipientListKey));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1000u);
}

// 1000 recipients from the address book with the cover sheet on: the rows
// and the cover are brought up to date once for the click that adds them.
TEST_F(FaxHost, AThousandRecipientsFromTheAddressBookRedrawTheCoverOnce)
{
    {
        // The block closes the file, so all cards are on disk before the host reads the folder.
        // The counter in name and number keeps the 1000 cards distinct.
        std::ofstream bulk(dir_ / "data" / "contacts" / "bulk.vcf");
        for (int i = 0; i < 1000; ++i)
            bulk << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person" << i << ";Bulk\r\nTEL;TYPE=FAX:0309" << i
                 << "\r\nCATEGORIES:Bulk\r\nEND:VCARD\r\n";
    }
    // The preview's counter is read before and after the add. Going from 2 to 3 means one redraw
    // for the click, where a redraw for each recipient would have taken it to 1002. The first
    // reading comes after the cover sheet is on, so that its own redraws are already counted.
    ASSERT_EQ(runScriptText("bulk", R"S(click "LAN Fax..."
tab @tabs "Cover Sheet"
choose @cover "Print a Cover Sheet..."
click "OK Command"
expect-property @preview 'OPDE' 'Odrw' int32 2
tab @tabs "Recipients"
click "Add From Address Book..."
select @groups "Bulk"
click "Add Command"
expect-rows @recipients 1000
expect-property @preview 'OPDE' 'Odrw' int32 3
click "OK Command"
print
)S"),
              0)
        << err("bulk");
}

// What is typed into the fields the layout marks private never reaches
// standard error when a check on it fails, nor does a failed check of the
// dialing prefix or a sender's number in the ticket.
TEST_F(FaxHost, FailedChecksOnPrivateFieldsAndItemsNeverShowTheirValues)
{
    // The lines are the script after the fax setup has been opened. Each one ends in a check
    // against "1", which is bound to fail, while secret is the value that the failed check had in
    // hand. The last row compares the whole options dictionary, where the secret lies one level
    // down.
    struct Case {
        const char* name;
        const char* lines;
        const char* secret;
    } cases[] = {
        {"card",
         "tab @tabs \"Options\"\ncheck \"Credit Card\"\ntype @card \"4111111111111111\"\n"
         "expect-text @card \"1\"\n",
         "4111111111111111"},
        {"fax", "click \"Add Recipient...\"\ntype \"Fax Number:\" \"0301234567\"\nexpect-text @fax \"1\"\n",
         "0301234567"},
        {"prefix",
         "tab @tabs \"Options\"\ncheck \"Dialing Prefix\"\ntype @prefix \"0099\"\nclick \"OK Command\"\n"
         "print\ncheck-ticket com.ondak.print.FaxOptions/DialingPrefix 1\n",
         "0099"},
        {"sender",
         "tab @tabs \"Cover Sheet\"\nchoose @cover \"Print a Cover Sheet...\"\n"
         "click \"OK Command\"\nclick \"OK Command\"\nprint\n"
         "check-ticket com.ondak.print.FaxOptions/SenderPhoneNumber 1\n",
         "+49 40 555 7399"},
        {"options",
         "tab @tabs \"Options\"\ncheck \"Dialing Prefix\"\ntype @prefix \"0099\"\nclick \"OK Command\"\n"
         "print\ncheck-ticket com.ondak.print.FaxOptions 1\n",
         "0099"},
    };
    for (const Case& c : cases) {
        // Status 2 is the expected outcome here, since the script is meant to stop at its last
        // check.
        EXPECT_EQ(runScriptText(c.name, std::string("click \"LAN Fax...\"\n") + c.lines), 2) << c.name;
        const std::string e = err(c.name);
        // This shows that the comparison itself failed. A script that broke off earlier, say at a
        // missing button, would also keep the value out of the output and would pass the next line
        // for the wrong reason.
        EXPECT_NE(e.find("does not match"), std::string::npos) << c.name << ": " << e;
        EXPECT_EQ(e.find(c.secret), std::string::npos) << c.name << ": " << e;
    }
}

} // namespace

// A person's session in the GTK window, recorded as a script and replayed
// headless: the replay writes the same tickets, and the recording holds no
// secret the person typed.

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "host/pane.h"
#include "host/ipp_job.h"
#include "host/print_dialog.h"
#include "host/printer.h"
#include "host/script_recorder.h"
#include "platform/plist/plist.h"
#include "tests/host/gtk/gtk_test_util.h"
#include "tests/host/print_window.h"
#include "tests/host/gtk/layout_check.h"

namespace gtk_test {
namespace {

// Reads in binary, so two ticket files compare byte for byte. A file that cannot be opened comes
// back as an empty string, not as an error: a check that some text is absent passes on it, and
// only the checks for texts that must be there notice.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes keep the shell that std::system starts from splitting a path at its spaces or
// expanding it. The text must hold no single quote itself, since that would end the quoting.
std::string Quoted(const std::string& s)
{
    return "'" + s + "'";
}

// The dialog as the host sets it up: both bundles on the example printer.
class GtkSession : public PresenterTest {
protected:
    // Prepares the home folder only; each test calls open() itself, because the printer, tickets
    // and document differ from test to test.
    void SetUp() override
    {
        PresenterTest::SetUp();
        // A skip in the base's SetUp returns from that function alone, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        // The panes' preferences, in process and in the replay, start empty.
        ASSERT_NO_FATAL_FAILURE(testsupport::UseHome(home));
    }
    // The dialog on `queue` of CUPS (offering its destinations), or on the
    // example PPD when `queue` is empty.
    void open(const std::string& queue = {}, const std::string& deviceURI = {}, const std::string& tickets = {},
              const std::string& document = {})
    {
        printing::Printer printer;
        std::string error;
        // Exactly one of PPD and queue is passed: with queue "office" the PPD argument is empty,
        // with no queue it is the example's path. The device URI goes along in both cases.
        ASSERT_EQ(host::FindPrinter(queue.empty() ? ppd : "", deviceURI, queue, &printer, &error), 0) << error;
        host::UsePrinter(session, printer);
        // Saved tickets are loaded once the session has its printer and before any pane is loaded,
        // so the panes and the dialog start from the loaded settings.
        if (!tickets.empty()) {
            ASSERT_EQ(printing::LoadTicketSet(session, tickets, &error), 0) << error;
        }
        std::vector<std::string> bundles;
        // The order counts: panes[0] is the features bundle from here on, and later tests take
        // their keyword map from it.
        for (const char* bundle : {"/OndakFeatures.plugin", "/OndakAccounting.plugin"}) {
            bundles.push_back(std::string(ONDAK_BUNDLES) + bundle);
            auto pane = std::make_unique<host::Pane>();
            ASSERT_EQ(pane->load(bundles.back(), &error), 0) << error;
            ASSERT_EQ(pane->prologue(), 0);
            panes.push_back(std::move(pane));
        }
        dialog = std::make_unique<host::PrintDialog>(session, panes);
        dialog->setDocument(document);
        // Only a dialog on a CUPS queue gets a printer choice. It carries the bundle paths and a
        // finder that looks a printer up by queue name, through the same call as above.
        if (!queue.empty()) {
            host::PrintDialog::PrinterChoice choice;
            ASSERT_EQ(host::ListCupsPrinters(&choice.destinations, &error), 0) << error;
            choice.pluginPaths = bundles;
            choice.find = [](const std::string& name, printing::Printer* out, std::string* e) {
                return host::FindPrinter("", "", name, out, e);
            };
            dialog->setPrinterChoice(std::move(choice));
        }
        // The document and the printer choice are set before the window is built.
        ASSERT_EQ(dialog->build(&error), 0) << error;
        sync();
    }
    // Also runs after an ASSERT has left a test halfway, so it cannot count on anything the test
    // would have done at its end.
    void TearDown() override
    {
        // The recorder is a local of the test body and is gone by now. A test that ended early has
        // not reset the observer, so this comes first, before taking the dialog down can report
        // anything to it.
        toolkit::SetUserActionObserver(nullptr);
        // The dialog was built on the panes, so it goes before them, and both go before the base
        // class ends the presenter.
        dialog.reset();
        panes.clear();
        PresenterTest::TearDown();
    }

    // The GTK widget of the control a script would call `address`.
    GtkWidget* control(const std::string& address, bool quoted = true)
    {
        // Uses the lookup scripts use: a quoted address is a control's title, such as "Copies:",
        // an unquoted one a view's name, such as "@chooser". A control not found fails the test
        // with the reason but still returns null, so callers that go on must check for it.
        std::string why;
        toolkit::View* v = toolkit::FindControlForScript(address, quoted, &why);
        EXPECT_NE(v, nullptr) << why;
        return v ? widget(v) : nullptr;
    }
    // Opens a popup's GTK menu and activates the item with that label.
    bool chooseInPopup(GtkWidget* button, const std::string& label)
    {
        // Takes the null that control() returns for a missing control, so the two can be nested in
        // one step. False means that the step has not been done.
        if (!button)
            return false;
        // The click opens the menu, and only then can the presenter hand it over; the item is
        // looked up by its label in that open menu.
        gtk_button_clicked(GTK_BUTTON(button));
        GtkWidget* item = FindMenuItem(host::gtk::GtkPresenterOpenMenu(presenter()), label);
        if (!item)
            return false;
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
        Pump();
        return true;
    }

    // Members are destroyed in reverse order, so the folder outlives everything below it and the
    // dialog, declared last, goes before the panes and the session it uses.
    TempFolder home{"ondak-gtk-session"};
    // Used for the dialog in process and again as the replay's --ppd, so that both sessions are on
    // the same printer.
    std::string ppd = std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/ondak-c4050-mfp.ppd";
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    std::unique_ptr<host::PrintDialog> dialog;
};

// Two step queues drive one modal run: the first works the print window, the second answers the
// accounting sheet that its last click opens. The tickets left in the session are then compared
// with those the host program writes from the recording.
TEST_F(GtkSession, RecordedSessionReplaysToTheSameTickets)
{
    open();
    const std::string recorded = home.file("session.script");
    host::ScriptRecorder recorder(recorded);
    // Observing starts once the dialog is open, so building it is not recorded.
    toolkit::SetUserActionObserver(&recorder);

    toolkit::Window* sheet = nullptr;
    // The steps are only queued here; they run from the event loop inside runModal below.
    Steps steps({
        [&] { return chooseInPopup(widget(dialog->window().findViewByName("pane")), "Accounting"); },
        [&] { return chooseInPopup(control("Accounting System"), "Ondak Network Accounting"); },
        [&] {
            gtk_button_clicked(GTK_BUTTON(control("Mask User ID")));
            return true;
        },
        [&] {
            // Runs the accounting sheet and returns when it closed.
            gtk_button_clicked(GTK_BUTTON(widget(dialog->window().findViewByName("print"))));
            return true;
        },
    });
    // A queue of its own, because the Print click in the other one does not return while the sheet
    // is open. Its steps have to run from the sheet's own event loop.
    Steps sheetSteps({
        [&] { // the accounting sheet asks for the codes
            // Until the sheet is up, the modal window is null or the print window itself.
            // Returning false leaves the step to be tried again, until another window is modal,
            // has its GTK window and has given a control the focus.
            sheet = toolkit::Application::shared().modalWindow();
            if (!sheet || sheet == &dialog->window())
                return false;
            sync();
            return gtkWindow(sheet) != nullptr && sheet->focus() != nullptr;
        },
        [&] {
            // The user ID field is found as the control the sheet focuses when it opens, not by
            // its title, so the test also depends on that first focus.
            GtkWidget* user = widget(sheet->focus());
            if (!user)
                return false;
            gtk_widget_grab_focus(user);
            // Handles the focus change before the keys are sent, since they go to the window and
            // from there to whatever has the focus.
            Pump();
            TypeKeys(gtkWindow(sheet), "s3cret");
            return true;
        },
        [&] {
            GtkWidget* account = control("Account ID");
            if (!account)
                return false;
            gtk_widget_grab_focus(account);
            Pump();
            TypeKeys(gtkWindow(sheet), "acct42");
            return true;
        },
        [&] {
            // Closes the sheet, which lets the Print click waiting in the other queue return.
            gtk_button_clicked(GTK_BUTTON(control("OK Command")));
            return true;
        },
    });
    int32_t result = 0;
    dialog->window().runModal(&result);
    ASSERT_TRUE(steps.finished());
    ASSERT_TRUE(sheetSteps.finished());
    // Recording ends before finish(), so nothing done there can get into the script.
    toolkit::SetUserActionObserver(nullptr);
    ASSERT_EQ(dialog->outcome(), host::PrintDialog::Outcome::Printed);
    dialog->finish();
    std::string error;
    ASSERT_EQ(recorder.write(&error), 0) << error;
    // Taken after finish(), so it shows the tickets in their final state, the one the replay has
    // to reach.
    const std::string inWindow = plist::WriteXML(*printing::CopyTicketSetAsPlist(session));
    ASSERT_NE(inWindow.find("s3cret"), std::string::npos); // the session really set the codes

    // The recording: every action, no secret, readable by its owner only.
    const std::string script = ReadFile(recorded);
    EXPECT_EQ(script.find("s3cret"), std::string::npos) << script;
    EXPECT_EQ(script.find("acct42"), std::string::npos) << script;
    EXPECT_NE(script.find("choose @pane \"Accounting\""), std::string::npos) << script;
    EXPECT_NE(script.find("\"Ondak Network Accounting\""), std::string::npos) << script;
    EXPECT_NE(script.find("click @print"), std::string::npos) << script;
    // Each secret is replaced by a variable numbered in the order of typing: the user ID is 1, the
    // account ID 2. The replay's command below assigns them in the same order.
    EXPECT_NE(script.find("ONDAK_SECRET_1"), std::string::npos) << script;
    EXPECT_NE(script.find("ONDAK_SECRET_2"), std::string::npos) << script;
    EXPECT_EQ(recorder.secretCount(), 2);
    struct stat st {};
    ASSERT_EQ(stat(recorded.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The replay, headless, with the secrets given in the environment.
    const std::string replayed = home.file("replayed.plist");
    // The assignments stand before the program's name, so the shell sets them for this one process
    // and the test's own environment stays as it was. Error output goes to a file that the check
    // below prints on failure.
    const std::string command =
        "ONDAK_SECRET_1=s3cret ONDAK_SECRET_2=acct42 " + Quoted(ONDAK_HOST_BINARY) + " --ppd " + Quoted(ppd) +
        " --plugin " + Quoted(std::string(ONDAK_BUNDLES) + "/OndakFeatures.plugin") + " --plugin " +
        Quoted(std::string(ONDAK_BUNDLES) + "/OndakAccounting.plugin") + " --script " + Quoted(recorded) +
        " --ticket-out " + Quoted(replayed) + " 2>" + Quoted(home.file("replay.err"));
    const int status = std::system(command.c_str());
    // The exit status means something only if the process ended normally, so that is tested first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(home.file("replay.err")) << script;
    EXPECT_EQ(ReadFile(replayed), inWindow) << script;

    // Without the secrets the replay asks for them, and fails on none.
    const std::string asked = "env -u ONDAK_SECRET_1 " + Quoted(ONDAK_HOST_BINARY) + " --ppd " + Quoted(ppd) +
                              " --script " + Quoted(recorded) + " --ticket-out " + Quoted(home.file("none.plist")) +
                              " </dev/null 2>" + Quoted(home.file("asked.err"));
    // env -u takes the variable away even if the caller's environment has it, and /dev/null as
    // input leaves nothing to read an answer from. The run has to end with status 2 and name the
    // variable it lacks.
    const int refused = std::system(asked.c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 2);
    EXPECT_NE(ReadFile(home.file("asked.err")).find("no value for ONDAK_SECRET_1"), std::string::npos)
        << ReadFile(home.file("asked.err"));
}

// Booklet layout on and off in the Booklet/Watermark panel, then long edge
// chosen in Paper/Output, then back to Booklet/Watermark, all by clicks on
// the GTK widgets: the job prints on the long edge, as the user chose.
TEST_F(GtkSession, TwoSidedChosenAfterABookletHoldsInTheWindow)
{
    open();
    // Looks the chooser up anew each time it is used, when the step runs. The popups inside the
    // panels are found the same way, once their panel has been chosen.
    auto panel = [&](const char* title) { return chooseInPopup(control("@chooser", false), title); };
    // Long edge is chosen after the booklet was turned off, and the booklet panel is then shown
    // once more, so a panel that writes back an older duplex value when it appears would be
    // caught.
    Steps steps({
        [&] { return panel("Booklet/Watermark"); },
        [&] { return chooseInPopup(control("Booklet Layout:"), "Enabled"); },
        [&] { return panel("Paper/Output"); },
        [&] { return panel("Booklet/Watermark"); },
        [&] { return chooseInPopup(control("Booklet Layout:"), "Disabled"); },
        [&] { return panel("Paper/Output"); },
        [&] { return chooseInPopup(control("Two Sided Printing:"), "Long-Edge Binding"); },
        [&] { return panel("Booklet/Watermark"); },
        [&] {
            gtk_button_clicked(GTK_BUTTON(widget(dialog->window().findViewByName("print"))));
            return true;
        },
    });
    int32_t result = 0;
    dialog->window().runModal(&result);
    ASSERT_TRUE(steps.finished());
    ASSERT_EQ(dialog->outcome(), host::PrintDialog::Outcome::Printed);
    dialog->finish();
    const printing::Ticket& settings = session.printSettings();
    const auto* duplex = settings.ppdDictionary()->getAs<plist::String>("Duplex");
    ASSERT_NE(duplex, nullptr);
    // DuplexNoTumble is the PPD value for long-edge binding; DuplexTumble would be the short edge.
    EXPECT_EQ(duplex->utf8(), "DuplexNoTumble");
    int32_t sides = 0;
    // The same choice is kept a second time as a ticket item beside the PPD option, and the two
    // have to agree.
    const auto* finishing = plist::As<plist::Number>(settings.getItem("com.ondak.print.FinishingDuplex"));
    ASSERT_TRUE(finishing && finishing->getInt32(sides));
    EXPECT_EQ(sides, 2);
}

// The printer popup in the window, against the private cupsd of the printing
// test (which runs this with ONDAK_TEST_CUPS set: queues office, office2 on
// another Ondak PPD, and foreign on another maker's).
TEST_F(GtkSession, ChoosingAnotherPrinterShowsItsPanesInTheSameWindow)
{
    if (!getenv("ONDAK_TEST_CUPS"))
        GTEST_SKIP() << "run by tests/host/cups/test_printing.sh with its cupsd";
    open("office");
    // This view is used again after the switch, so changing the printer must leave the popup
    // itself in place.
    toolkit::View* popup = dialog->window().findViewByName("printer");
    ASSERT_NE(popup, nullptr);
    GtkWidget* top = gtkWindow(&dialog->window());
    // Kept only to be compared with the container found after the switch. It is not used as a view
    // again, as the switch may have destroyed it.
    toolkit::View* oldContainer = dialog->window().findViewByName("pane.Ondak Features");
    ASSERT_NE(oldContainer, nullptr);

    std::string alertText;
    bool switched = false, newPanesShown = false, labelShown = false;
    Steps steps({
        [&] { return chooseInPopup(widget(popup), "office2"); },
        [&] {
            switched = session.currentPrinter().name == "office2";
            toolkit::View* container = dialog->window().findViewByName("pane.Ondak Features");
            GtkWidget* shown = container ? widget(container) : nullptr;
            // The new panes count as shown only if the container is another view than before, its
            // widget is mapped, and it sits in the same top-level window as at the start.
            newPanesShown = container != oldContainer && shown && gtk_widget_get_mapped(shown) &&
                            gtk_widget_get_toplevel(shown) == top;
            const std::string screen = host::gtk::GtkPresenterDescribe(presenter());
            labelShown = screen.find("office2") != std::string::npos;
            return true;
        },
        [&] { // the stop alert runs inside; answered below
            return chooseInPopup(widget(popup), "foreign");
        },
        [&] {
            gtk_button_clicked(GTK_BUTTON(widget(dialog->window().findViewByName("print"))));
            return true;
        },
    });
    // Answers the alert from inside the popup choice that waits for it. The step stays undone
    // until a message dialog exists and is mapped on screen.
    Steps alertSteps({[&] {
        GtkWidget* d = host::gtk::GtkPresenterNativeDialog(presenter());
        if (!d || !GTK_IS_MESSAGE_DIALOG(d) || !gtk_widget_get_mapped(d))
            return false;
        // g_object_get hands out a copy of the string, which has to be freed here, and may leave
        // it null.
        gchar* t = nullptr;
        g_object_get(d, "text", &t, nullptr);
        alertText = t ? t : "";
        g_free(t);
        // Ends the alert, so the blocked choice of the refused printer can return.
        gtk_dialog_response(GTK_DIALOG(d), 0);
        return true;
    }});
    int32_t result = 0;
    dialog->window().runModal(&result);
    ASSERT_TRUE(steps.finished());
    ASSERT_TRUE(alertSteps.finished());
    EXPECT_TRUE(switched);
    EXPECT_TRUE(newPanesShown);
    EXPECT_TRUE(labelShown);
    EXPECT_EQ(alertText, "The printer \"foreign\" cannot be used.");
    EXPECT_EQ(session.currentPrinter().name, "office2"); // the refused printer changed nothing
    EXPECT_EQ(dialog->outcome(), host::PrintDialog::Outcome::Printed);
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_TRUE(panes[0]->isInitialized());
    // The model comes from the second queue's PPD, so the session took over the whole printer and
    // not just its name.
    EXPECT_EQ(session.currentPrinter().makeAndModel, "Ondak C4050 MFP PS (no fax, no hard disk)");
}

// Print on a printer that lacks some of the job's attributes (the printing
// test's second test printer, ONDAK_TEST_UNSUPPORTED_URI): a caution alert
// names them; Cancel goes back to the dialog, Print Anyway prints.
TEST_F(GtkSession, PrintNamesWhatThePrinterDoesNotSupport)
{
    // Both variables are needed: the printer to ask, and the tickets holding the attributes it
    // lacks.
    const char* uri = getenv("ONDAK_TEST_UNSUPPORTED_URI");
    const char* tickets = getenv("ONDAK_TEST_TICKETS");
    if (!uri || !tickets)
        GTEST_SKIP() << "run by tests/host/cups/test_printing.sh with its test printers";
    // With no queue named, this is the example PPD on the test printer's address, with the saved
    // tickets loaded.
    open("", uri, tickets);
    bool declined = false;
    // The check runs on each Print click and notes in `declined` whether the user backed out. The
    // keyword map comes from the features pane, the first in the list.
    dialog->setPrintCheck(host::UnsupportedNotice(
        *dialog, session, [] { return std::string(); },
        [this] { return host::KeywordValues(panes[0]->exportedSymbol("MainKeywordMap")); }, &declined));

    std::vector<std::string> texts;
    bool openAfterCancel = false, declinedAfterCancel = false;
    // Makes a step that answers one alert. The response is captured by value, because the
    // parameter is gone by the time the step runs.
    auto answerAlert = [&](int response) {
        return [&, response] {
            GtkWidget* d = host::gtk::GtkPresenterNativeDialog(presenter());
            if (!d || !GTK_IS_MESSAGE_DIALOG(d) || !gtk_widget_get_mapped(d))
                return false;
            gchar* t = nullptr;
            gchar* m = nullptr;
            g_object_get(d, "text", &t, "secondary-text", &m, nullptr);
            // Joins heading and explanation into one string, so a single comparison below covers
            // the start of both.
            texts.push_back(std::string(t ? t : "") + " | " + (m ? m : ""));
            g_free(t);
            g_free(m);
            gtk_dialog_response(GTK_DIALOG(d), response);
            return true;
        };
    };
    GtkWidget* print = widget(dialog->window().findViewByName("print"));
    Steps alerts({answerAlert(1), answerAlert(0)}); // Cancel, then Print Anyway
    Steps steps({
        [&] {
            // The click returns only after the alert has been answered, so the two lines after it
            // see the state Cancel left. `declined` is copied because the second answer changes
            // it.
            gtk_button_clicked(GTK_BUTTON(print));
            openAfterCancel = dialog->outcome() == host::PrintDialog::Outcome::Open;
            declinedAfterCancel = declined;
            return true;
        },
        [&] {
            gtk_button_clicked(GTK_BUTTON(print));
            return true;
        },
    });
    int32_t result = 0;
    dialog->window().runModal(&result);
    ASSERT_TRUE(steps.finished());
    ASSERT_TRUE(alerts.finished());
    EXPECT_TRUE(openAfterCancel);
    EXPECT_TRUE(declinedAfterCancel);
    EXPECT_FALSE(declined); // the last answer printed
    EXPECT_EQ(dialog->outcome(), host::PrintDialog::Outcome::Printed);
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& text : texts) {
        // rfind with position 0 looks at the very start only, so this is a test for a prefix.
        EXPECT_EQ(text.rfind("The printer does not support some of your choices. | It does not support ", 0), 0u)
            << text;
        EXPECT_NE(text.find("insert-sheet"), std::string::npos) << text;
        EXPECT_NE(text.find("job-account-id"), std::string::npos) << text;
        // The notice may name the account attribute but must not show its value.
        EXPECT_EQ(text.find("ACCT42"), std::string::npos) << text;
    }
}

// Copies, pages and paper chosen with the mouse and keys in the window: 3
// copies, pages 2 to 5, A4 landscape are in the tickets and in the job's lp
// options. The panes are kept as pictures (the README shows them).
TEST_F(GtkSession, CopiesPagesAndPaperChosenInTheWindowReachTheJob)
{
    const std::string document = std::string(ONDAK_SOURCE_DIR) + "/tests/host/data/six_pages.pdf";
    // Pictures of the end state, not of a check mark fading in.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    open("", "", "", document);
    const std::string recorded = home.file("panes.script");
    host::ScriptRecorder recorder(recorded);
    toolkit::SetUserActionObserver(&recorder);
    // The window and the pane popup stay while panes change, so they are looked up once; the
    // controls within a pane are looked up when their step runs.
    GtkWidget* top = gtkWindow(&dialog->window());
    GtkWidget* chooser = widget(dialog->window().findViewByName("pane"));
    bool rangeShown = false;
    std::string sheetLine;
    // Makes a step that replaces a field's text. Address and text are captured by value, since the
    // arguments no longer exist when the step runs.
    auto typeInto = [&](const std::string& address, bool quoted, const std::string& text) {
        return [&, address, quoted, text] {
            GtkWidget* field = control(address, quoted);
            if (!field)
                return false;
            gtk_widget_grab_focus(field);
            Pump();
            // Selects the old text so that typing replaces it. Otherwise a 3 typed into a field
            // showing 1 would make 13 or 31.
            if (GTK_IS_EDITABLE(field))
                gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
            TypeKeys(top, text);
            return true;
        };
    };
    // Makes a step that is done only when the picture has been saved, after pending events and
    // drawing are finished.
    auto picture = [&](const char* name) {
        return [&, name] {
            sync();
            WaitForDrawing(presenter(), dialog->window());
            return host::gtk::GtkPresenterSaveWindowPNG(presenter(), dialog->window(), ArtifactPath(name)) ==
                   toolkit::kNoErr;
        };
    };
    Steps steps({
        [&] { return chooseInPopup(chooser, "Copies & Pages"); },
        typeInto("Copies:", true, "3"),
        typeInto("@firstPage", false, "2"),
        typeInto("@lastPage", false, "5"),
        [&] {
            GtkWidget* range = control("@somePages", false);
            // Reads the state of the GTK button, not of the view behind it, so it shows what is on
            // screen.
            rangeShown = range && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(range));
            return true;
        },
        picture("panes-copies-and-pages.png"),
        [&] { return chooseInPopup(chooser, "Paper"); },
        [&] { return chooseInPopup(control("Paper Size:"), "A4"); },
        [&] { return chooseInPopup(control("Orientation:"), "Landscape"); },
        picture("panes-paper.png"),
        [&] { return chooseInPopup(chooser, "Layout"); },
        picture("panes-layout.png"),
        [&] { return chooseInPopup(chooser, "Preview"); },
        picture("panes-preview.png"),
        // Next shows the second of the four sheets, and says so on screen.
        [&] {
            gtk_button_clicked(GTK_BUTTON(widget(dialog->window().findViewByName("nextSheet"))));
            return true;
        },
        [&] {
            // A step apart from the click, so the window has taken in the change before the line
            // is read.
            sync();
            GtkWidget* line = widget(dialog->window().findViewByName("previewSheet"));
            sheetLine = line && GTK_IS_LABEL(line) ? gtk_label_get_text(GTK_LABEL(line)) : "";
            return true;
        },
        [&] {
            gtk_button_clicked(GTK_BUTTON(widget(dialog->window().findViewByName("print"))));
            return true;
        },
    });
    int32_t result = 0;
    dialog->window().runModal(&result);
    ASSERT_TRUE(steps.finished());
    toolkit::SetUserActionObserver(nullptr);
    ASSERT_EQ(dialog->outcome(), host::PrintDialog::Outcome::Printed);
    dialog->finish();
    EXPECT_TRUE(rangeShown); // typing a page chose the range, on screen too
    // Pages 2 to 5 are 5 - 2 + 1 = 4 sheets, and one click on Next leads from the first to the
    // second.
    EXPECT_EQ(sheetLine, "Sheet 2 of 4");
    std::string error;
    ASSERT_EQ(recorder.write(&error), 0) << error;

    // The session recorded and replayed headless writes the same tickets.
    const std::string replayed = home.file("panes-replayed.plist");
    const std::string command = Quoted(ONDAK_HOST_BINARY) + " --ppd " + Quoted(ppd) + " --plugin " +
                                Quoted(std::string(ONDAK_BUNDLES) + "/OndakFeatures.plugin") + " --plugin " +
                                Quoted(std::string(ONDAK_BUNDLES) + "/OndakAccounting.plugin") + " --script " +
                                Quoted(recorded) + " --ticket-out " + Quoted(replayed) +
                                // The document the preview pages through; its job only shown.
                                " --print " + Quoted(document) + " --print-options >/dev/null 2>" +
                                Quoted(home.file("panes-replay.err"));
    const int status = std::system(command.c_str());
    const std::string script = ReadFile(recorded);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(home.file("panes-replay.err")) << script;
    // Compared as text, so any differing key or value in either ticket set fails, not just those
    // checked below.
    EXPECT_EQ(ReadFile(replayed), plist::WriteXML(*printing::CopyTicketSetAsPlist(session))) << script;

    const printing::Ticket& settings = session.printSettings();
    // Gives -1 for an item that is missing or not a number, so the comparison fails with a
    // readable value and nothing null is used.
    auto number = [&](const printing::Ticket& t, const char* key) {
        const auto* n = plist::As<plist::Number>(t.getItem(key));
        int32_t v = 0;
        return n && n->getInt32(v) ? v : -1;
    };
    EXPECT_EQ(number(settings, "com.apple.print.PrintSettings.PMCopies"), 3);
    EXPECT_EQ(number(settings, "com.apple.print.PrintSettings.PMFirstPage"), 2);
    EXPECT_EQ(number(settings, "com.apple.print.PrintSettings.PMLastPage"), 5);
    // Orientation is kept in the page format, unlike copies and pages, which are in the print
    // settings.
    EXPECT_EQ(number(session.pageFormat(), "com.apple.print.PageFormat.PMOrientation"), 2);
    const auto* size = settings.ppdDictionary()->getAs<plist::String>("PageSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->utf8(), "A4");

    // Plans the job from the same session, so the choices are followed past the tickets into the
    // options lp would get.
    const host::JobPlan plan =
        host::PlanJob(session, ppd, host::KeywordValues(panes[0]->exportedSymbol("MainKeywordMap")));
    const std::string options = host::DescribeJob(plan, "office", document);
    // The spaces around an option make the match exact: " -o copies=3 " is not found in
    // "copies=30". The media name has none and may stand inside a longer value. Landscape is 2 in
    // the ticket but 4 in IPP's orientation-requested, while the A4 name keeps its upright 210 by
    // 297 size.
    for (const char* wanted : {" -o PageSize=A4 ", " -o copies=3 ", " -o page-ranges=2-5 ",
                               " -o orientation-requested=4 ", "media-size-name=iso_a4_210x297mm"})
        EXPECT_NE(options.find(wanted), std::string::npos) << wanted << " in " << options;
}

} // namespace
} // namespace gtk_test

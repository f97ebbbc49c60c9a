// Scripted runs: what each line does, how failures stop the run, and the
// standard dialogs answered through the script.

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "toolkit_test_util.h"

using namespace toolkit;

namespace {

// Feeds short scripts to RunScript against a sample window and checks the result's status, line
// and message as well as the state of the controls. The fixture's host callback supplies extra
// commands that open a modal window, an alert or one of the file, colour and font dialogs. Such a
// command blocks inside the callback while the following script lines answer the dialog, and the
// outcome is stored in the fixture's members for the test to inspect. SetUp must have shown the
// window and filled in the host before a test calls run.
class Script : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = toolkit_test::SampleWindow();
        ASSERT_TRUE(window);
        window->show();
        host.baseFolder = tmp.path();
        // Receives the lines that the script runner does not handle itself. Each call is logged
        // first, with the command name and at most its first argument, so even a refused command
        // leaves an entry in hostLines.
        host.command = [this](const ScriptCommand& c, std::string* message) -> int32_t {
            hostLines.push_back(c.name + (c.args.empty() ? "" : " " + c.args[0]));
            if (c.name == "print-tickets")
                return kNoErr;
            if (c.name == "fail") {
                *message = "the host could not do it";
                // The code 7 does not become the status of the run: a failing host command ends it
                // with kScriptFailedStatus, and only the message is passed on.
                return 7;
            }
            if (c.name == "run-modal")
                return runModal();
            if (c.name == "alert") {
                AlertSpec alertSpec;
                alertSpec.title = "Trouble ahead";
                alertSpec.titleKey = "Trouble";
                // Each button is a title followed by a key. Scripts can answer with the key, and
                // button numbers count from 1, so cancelButton 2 is the Cancel entry.
                alertSpec.buttons = {{"OK", "OK Command"}, {"Cancel", "Cancel Command"}};
                alertSpec.cancelButton = 2;
                alertStatus = RunAlert(alertSpec, &alertButton);
                return kNoErr;
            }
            if (c.name == "choose-a-file") {
                FileChooserOptions opts;
                opts.extensions = {"png"};
                chooserStatus = RunFileChooser(opts, &chosenPath);
                return kNoErr;
            }
            if (c.name == "choose-a-colour") {
                // The picker starts from {1, 2, 3}, while colour receives the answer. The two
                // differ so that a test can tell whether a cancelled picker wrote to colour.
                colourStatus = RunColorPicker("Text colour", {1, 2, 3}, &colour);
                return kNoErr;
            }
            if (c.name == "choose-a-font") {
                font.family = "DejaVu Sans";
                font.size = 12;
                fontStatus = RunFontPanel(&font);
                return kNoErr;
            }
            // This code makes the runner report the line as an unknown command instead of a host
            // failure.
            return kScriptUnknownCommand;
        };
    }

    // Opens a second sample window and stays in its modal loop until a command handler quits it or
    // the script gives up. The script lines after run-modal are executed inside that loop, so this
    // function returns only once they have closed the dialog or the run has failed.
    int32_t runModal()
    {
        dialog = toolkit_test::SampleWindow();
        InstallEventHandler(dialog.get(), {{kEventClassCommand, kEventCommandProcess}}, [this](Event& e) {
            if (e.command.id == FourCC("ok  "))
                dialog->quitModal(kModalResultOK);
            else if (e.command.id == FourCC("not!"))
                dialog->quitModal(kModalResultCancel);
            else
                return kEventNotHandledErr;
            // Reached only by the two commands that quit the loop; others are passed on as not
            // handled.
            return kNoErr;
        });
        modalStatus = dialog->runModal(&modalResult);
        // The text must be read before the reset below destroys the dialog and its fields.
        dialogPasscode = AsKind<TextField>(dialog->findViewByName("passcode"))->text();
        dialog.reset();
        return kNoErr;
    }

    ScriptResult run(const std::string& text) { return RunScript(text, host); }

    toolkit_test::TempFolder tmp;
    std::unique_ptr<Window> window;
    std::unique_ptr<Window> dialog;
    ScriptHost host;
    std::vector<std::string> hostLines;
    // The -1 values here and below remain until the matching host command has run, which shows a
    // dialog that was never opened.
    int32_t modalStatus = -1, modalResult = -1;
    std::string dialogPasscode;
    int32_t alertStatus = -1, alertButton = -1;
    int32_t chooserStatus = -1;
    std::string chosenPath;
    int32_t colourStatus = -1;
    RGBColor16 colour{0, 0, 0};
    int32_t fontStatus = -1;
    FontSelection font;
};

} // namespace

TEST_F(Script, ActsAsAUser)
{
    // Controls are addressed by title in quotes, by name after @, or by a four character code and
    // a number. The arrows start at 5 and move in steps of 5, so four steps up would give 25 but
    // stop at the maximum of 20, and one step down gives 15.
    ScriptResult r = run(R"(
# every kind of action, each checked
uncheck "Mask User ID"
expect-unchecked "Mask User ID"
check "Mask User ID"
expect-checked @mask
choose "Job Type" "Secure Print"
expect-item "Job Type" "Secure Print"
expect-text "Job Type" "Secure Print"
choose "Job Type" value 1
expect-value 'TEST':2 1
type "Passcode:" "12a"
expect-text @passcode "12a"
expect-focus "Passcode:"
key backspace
expect-text @passcode "12"
clear @passcode
expect-text @passcode ""
arrow @arrows up 4
expect-value @arrows 20
arrow @arrows down
expect-value @arrows 15
slide @slider 75
expect-value @slider 75
click "Send At:"
expect-value @when 2
tab @tabs "ImageOptions"
expect-value @tabs 2
choose @name "Beta"
expect-text @name "Beta"
choose @more "Two"
expect-value @more 2
expect-window "Sample"
expect-no-window "Nothing"
expect-disabled @time
expect-visible @ok
save-png "sample.png"
print-tickets
)");
    EXPECT_EQ(r.status, 0) << r.message;
    // Only print-tickets reaches the host, which shows that the runner handled all the other lines
    // itself.
    EXPECT_EQ(hostLines, (std::vector<std::string>{"print-tickets"}));
    std::ifstream png(tmp.file("sample.png"), std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // A PNG file starts with one non-text byte followed by the letters PNG. If the file could not
    // be read, the zeroed buffer makes this comparison fail.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(Script, ChoosesASubmenuItemByItsPath)
{
    ViewPtr popup = View::create(ViewKind::PopupButton, {FourCC("TEST"), 90}, {10, 300, 120, 20});
    popup->setName("paper");
    auto* p = AsKind<PopupButton>(popup.get());
    p->menu()->appendItem("A4");
    p->menu()->appendItem("More");
    std::unique_ptr<Menu> more = Menu::create("More");
    more->appendItem("A3", FourCC("a3  "));
    more->appendItem("Legal", FourCC("lgl "));
    // Item numbers count from 1, so this disables Legal, the second entry.
    more->setItemEnabled(2, false);
    std::unique_ptr<Menu> deeper = Menu::create("Envelopes");
    deeper->appendItem("DL", FourCC("dl  "));
    more->appendItem("Envelopes");
    more->setItemSubmenu(3, std::move(deeper));
    // The submenu is handed over last because the move leaves more empty, and nothing could be
    // added through it afterwards.
    p->menu()->setItemSubmenu(2, std::move(more));
    // The popup starts on A4 so that the last script line can show that choosing inside a submenu
    // leaves the popup's own value at 1.
    p->setValue(1);
    window->root()->addSubview(std::move(popup));
    std::vector<std::string> commands;
    // Submenu choices show up as commands at the window, which is how the test knows which nested
    // item was picked.
    InstallEventHandler(window.get(), {{kEventClassCommand, kEventCommandProcess}}, [&](Event& e) {
        commands.push_back(FourCCString(e.command.id));
        return kNoErr;
    });

    // An unquoted > steps into a submenu. The second line goes down two levels, from More through
    // Envelopes to DL.
    ScriptResult r = run("choose @paper \"More\" > \"A3\"\n"
                         "choose @paper \"More\" > \"Envelopes\" > \"DL\"\n"
                         "expect-value @paper 1\n");
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(commands, (std::vector<std::string>{"a3  ", "dl  "}));

    const struct {
        const char* line;
        const char* why;
    } refused[] = {
        {"choose @paper \"More\" > \"Legal\"", "item \"Legal\" of \"More\" is disabled"},
        {"choose @paper \"A4\" > \"A3\"", "item \"A4\" has no submenu"},
        {"choose @paper \"More\" > \"B5\"", "no item \"B5\" in \"More\""},
        {"choose @paper \"More\" > \"Envelopes\"", "item \"Envelopes\" opens a submenu"},
        {"choose @paper \"More\" \">\" \"A3\"", "choose CONTROL"}, // a quoted > is an item, not a step
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        // Cleared for each row, so the check at the end of the loop proves that this refused line
        // sent no command.
        commands.clear();
        ScriptResult bad = run(c.line);
        EXPECT_EQ(bad.status, kScriptFailedStatus);
        EXPECT_NE(bad.message.find(c.why), std::string::npos) << bad.message;
        EXPECT_TRUE(commands.empty());
    }
}

TEST_F(Script, FailingLinesStopWithStatusTwoAndTheirLine)
{
    struct Case {
        const char* script;
        int32_t line;
        const char* message;
    } cases[] = {
        {"click \"Nope\"\n", 1, "no control \"Nope\" in window \"Sample\""},
        {"check @mask\n\nset-time @time 10:00\n", 3, "control @time is disabled"},
        {"choose \"Job Type\" \"Proof\"\n", 1, "item \"Proof\" of \"Job Type\" is disabled"},
        {"choose \"Job Type\" \"Fax\"\n", 1,
         "no item \"Fax\" in \"Job Type\" (items: \"Normal\", \"Secure Print\", \"Proof\")"},
        {"frobnicate 3\n", 1, "unknown command 'frobnicate'"},
        {"expect-value @arrows 6\n", 1, "has value 5, not 6"},
        {"click @ok\n# fine\ntype \"unterminated\n", 3, "unterminated string"},
        {"fail\n", 1, "the host could not do it"},
        {"click @mask\nexpect-beep\n", 2, "did not beep"},
        {"click @jobType\n", 1, "is a menu; use choose"},
        {"click 'TEST':999\n", 1, "no control 'TEST':999"},
        {"click jobType\n", 1, "cannot read the control address"},
        {"type \"x\"\n", 1, "no control has the keyboard focus"},
        {"select @pages 1\n", 1, "no row 1 in @pages (0 rows)"},
        {"answer \"OK Command\"\n", 1, "no alert is open"},
        {"expect-window \"Other\"\n", 1, "window \"Other\" is not open (open: \"Sample\")"},
        {"key warp\n", 1, "unknown key warp"},
        {"expect-property @passcode 'OPDE' 'Olen' int32 11\n", 1, "is not 11"},
    };
    for (const Case& c : cases) {
        ScriptResult r = run(c.script);
        EXPECT_EQ(r.status, kScriptFailedStatus) << c.script;
        EXPECT_EQ(r.line, c.line) << c.script;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the line prefix.
        EXPECT_EQ(r.message.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << r.message;
        // Only part of the message is compared, which leaves the wording around it free to change.
        EXPECT_NE(r.message.find(c.message), std::string::npos) << "got: " << r.message;
    }
}

TEST_F(Script, ModalLoopsTakeTheNextLinesAndScopeTheSearch)
{
    // The three lines after run-modal run inside the dialog's loop. Clicking OK Command quits that
    // loop, the host command returns, and uncheck @mask then works on the window behind, which is
    // in front again.
    ScriptResult r = run(R"(
run-modal
type "Passcode:" "42"
expect-window "Sample"
click "OK Command"
uncheck @mask
)");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(modalStatus, kNoErr);
    EXPECT_EQ(modalResult, kModalResultOK);
    EXPECT_EQ(dialogPasscode, "42");
    // The lines in the modal loop went to the dialog, not to the window behind it.
    EXPECT_EQ(AsKind<TextField>(window->findViewByName("passcode"))->text(), "");
    EXPECT_EQ(window->findViewByName("mask")->value(), 0);
}

TEST_F(Script, ScriptEndingInAModalLoopFails)
{
    ScriptResult r = run("run-modal\ntype \"Passcode:\" \"1\"\n");
    EXPECT_EQ(r.status, kScriptFailedStatus);
    // The failure is charged to the last line that ran, since no later line exists to blame.
    EXPECT_EQ(r.line, 2);
    EXPECT_NE(r.message.find("ended while the modal \"Sample Dialog\" was still open"), std::string::npos) << r.message;
    // The abandoned loop still returns to its caller, with an error status and the cancel result,
    // so the host command can finish and clean up.
    EXPECT_EQ(modalStatus, kModalAbandonedErr);
    EXPECT_EQ(modalResult, kModalResultCancel);
}

TEST_F(Script, AlertsAreAnsweredByButtonKey)
{
    // The alert command is still waiting inside RunAlert while the next two lines run. The answer
    // line ends that wait, and alertButton receives 2 because Cancel is the second button.
    ScriptResult r = run("alert\nexpect-window \"Alert\"\nanswer \"Cancel Command\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(alertStatus, kNoErr);
    EXPECT_EQ(alertButton, 2);
    // The title alone is accepted as well as the key: OK is the title of the button whose key is
    // OK Command.
    r = run("alert\nanswer \"OK\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(alertButton, 1);
}

TEST_F(Script, AnAlertNobodyAnsweredStopsTheRun)
{
    ScriptResult r = run("alert\nclick @ok\n");
    EXPECT_EQ(r.status, kScriptFailedStatus);
    EXPECT_EQ(r.line, 2);
    EXPECT_NE(r.message.find("the alert \"Trouble ahead\" is open and nobody answered it"), std::string::npos)
        << r.message;
    EXPECT_EQ(alertButton, 2); // abandoned alerts report their cancel button

    // A wrong answer fails with the list of keys, not titles, so the message shows what could have
    // been written.
    r = run("alert\nanswer \"Maybe\"\n");
    EXPECT_EQ(r.line, 2);
    EXPECT_NE(r.message.find("no button \"Maybe\" (buttons: \"OK Command\", \"Cancel Command\")"), std::string::npos)
        << r.message;
}

TEST_F(Script, StandInDialogsAnswerFilesColoursAndFonts)
{
    // The files go into the folder that SetUp gave the host as its base, so the script can name
    // them without a path. Both contain just an x, which means the chooser judges the type by the
    // file extension and not by the content. Each temporary stream closes its file at the end of
    // the statement, before the script runs.
    std::ofstream(tmp.file("picture.png")) << "x";
    std::ofstream(tmp.file("notes.txt")) << "x";
    ScriptResult r = run("choose-a-file\nchoose-file \"picture.png\"\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(chooserStatus, kNoErr);
    EXPECT_EQ(chosenPath, tmp.file("picture.png"));

    r = run("choose-a-file\nchoose-file \"notes.txt\"\n");
    EXPECT_EQ(r.line, 2);
    EXPECT_NE(r.message.find("is not of an allowed type (png)"), std::string::npos) << r.message;

    r = run("choose-a-file\nchoose-file cancel\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(chooserStatus, kUserCanceledErr);

    r = run("choose-a-colour\npick-colour 65535 32768 0\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(colourStatus, kNoErr);
    EXPECT_EQ(colour, (RGBColor16{65535, 32768, 0}));
    r = run("choose-a-colour\npick-color #FF0080\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // Each two digit hex channel is widened to 16 bits by repeating its byte, which equals
    // multiplying by 257: FF gives 65535, 00 gives 0 and 80 gives 0x8080.
    EXPECT_EQ(colour, (RGBColor16{65535, 0, 0x8080}));
    // A recognisable value, set so that the check below can prove that cancelling leaves the
    // caller's colour untouched.
    colour = {9, 9, 9};
    r = run("choose-a-colour\npick-colour cancel\n");
    EXPECT_EQ(colourStatus, kUserCanceledErr);
    EXPECT_EQ(colour, (RGBColor16{9, 9, 9}));

    r = run("choose-a-font\npick-font \"DejaVu Serif\" 24\n");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(fontStatus, kNoErr);
    EXPECT_EQ(font.family, "DejaVu Serif");
    EXPECT_FLOAT_EQ(font.size, 24);
    // The script gave only a family and a size; the PostScript name was filled in by the panel
    // from the chosen font.
    EXPECT_EQ(font.postScriptName, "DejaVuSerif");

    r = run("choose-a-font\nclick @ok\n");
    EXPECT_NE(r.message.find("the font panel \"Fonts\" is open and nobody answered it (use pick-font)"),
              std::string::npos)
        << r.message;
}

TEST_F(Script, ExpectationsSeeEventsAndBeepsOfTheLastAction)
{
    View* field = window->findViewByName("passcode");
    // Sits in front of the field's own text handling. An exclamation mark is swallowed with a beep
    // and never reaches the field. Other text goes to the next handler first, and a custom event
    // follows once the field has dealt with it.
    InstallEventHandler(field, {{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}}, [field](Event& e) {
        if (e.text == u"!") {
            Beep();
            return kNoErr;
        }
        // The result is kept and returned at the end, so sending the extra event does not change
        // what the sender of the text sees.
        int32_t r = e.callNextHandler();
        Event note(FourCC("OPDE"), FourCC("ICso"));
        note.view = field;
        SendEvent(field, note);
        return r;
    });
    // Typing 123 sends one text event per character, hence three custom events and no beep. The
    // second type line starts a new count: it beeps once, sends no custom event and leaves the
    // text at 123.
    ScriptResult r = run(R"(
type "Passcode:" "123"
expect-event 'OPDE' 'ICso' 3
expect-no-beep
type "Passcode:" "!"
expect-beep
expect-no-event 'OPDE' 'ICso'
expect-text @passcode "123"
)");
    EXPECT_EQ(r.status, 0) << r.message;
}

TEST_F(Script, ParseErrorsNameTheirLine)
{
    std::vector<ScriptCommand> commands;
    std::string error;
    // The quote opened on the second line is never closed, so parsing fails there although the
    // first line is valid.
    EXPECT_FALSE(ParseScript("click @a\nclick 'OPD'\n", &commands, &error));
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    EXPECT_TRUE(ParseScript("click 'OPDE':12 \"a \\\"b\\\"\" # note\n\n", &commands, &error));
    // The trailing comment and the empty line produce no commands of their own.
    ASSERT_EQ(commands.size(), 1u);
    // Single quotes stay part of a control address, while double quotes are removed and their
    // escapes resolved.
    EXPECT_EQ(commands[0].args, (std::vector<std::string>{"'OPDE':12", "a \"b\""}));
    // The flag records which arguments stood in double quotes. Without it a quoted > could not be
    // told from the submenu step.
    EXPECT_EQ(commands[0].quoted, (std::vector<bool>{false, true}));
    EXPECT_EQ(commands[0].line, 1);
}

TEST(ScriptDriver, ExitsWithStatusTwoAndTheLine)
{
    toolkit_test::TempFolder tmp;
    std::string script = tmp.file("bad.script");
    std::ofstream(script) << "check @mask\nclick \"Missing Key\"\n";
    // The paths are put in single quotes for the shell, and stderr is merged into stdout because
    // popen reads only the latter.
    std::string cmd = std::string(ONDAK_TOOLKIT_DRIVER) + " '" + ONDAK_TEST_DATA + "/Fixture.plugin' Sample Sample '" +
                      script + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    // A short read is still appended by its actual length, and a read of 0 ends the loop.
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    // pclose returns a wait status, not the exit code, so the code has to be extracted after
    // checking for a normal exit.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(out.find("line 2: no control \"Missing Key\""), std::string::npos) << out;
}

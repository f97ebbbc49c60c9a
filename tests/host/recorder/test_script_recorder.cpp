// What the recorder writes for each user action, and that the script it
// writes puts a fresh dialog in the same state, secrets included.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "host/print_dialog.h"
#include "host/script_commands.h"
#include "host/script_recorder.h"
#include "tests/host/gtk/sample_dialog.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace toolkit;
using gtk_test::MakeSampleDialog;
using gtk_test::SampleDialog;

// The lines after the recorder's heading.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    // Skips the heading. Without a line break find() gives npos, and npos + 1 wraps to 0, so the
    // text would be read from its start.
    size_t start = text.find('\n') + 1;
    // Takes lines that end in a line break; text after the last break is left out. "h\na\nb\n"
    // gives "a" and "b".
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// Records what is done to the sample dialog through the toolkit's User... functions, which report
// to the observer set here. The dialog is made and shown before the observer is set, so a
// recording starts with the test's own first action.
class Recorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        d = MakeSampleDialog();
        d->window->show();
        SetUserActionObserver(&recorder);
    }
    // The toolkit holds a bare pointer to `recorder`, a member that dies after this method, so it
    // has to be cleared here.
    void TearDown() override { SetUserActionObserver(nullptr); }

    // Stays before `recorder`, whose initialiser asks it for the path of the script.
    testsupport::TempFolder folder{"ondak-recorder"};
    host::ScriptRecorder recorder{folder.file("session.script")};
    std::unique_ptr<SampleDialog> d;
};

TEST_F(Recorder, EachActionIsOneScriptLine)
{
    // `line` shows how the recorder names things: a control by its @ address or, as with
    // "Landscape", by its quoted title, and a menu item by its text and not its number. List rows
    // count from 0 in the call and from 1 in the script, so row {1} becomes "select @inks 2".
    struct Case {
        std::function<int32_t()> act;
        std::string line;
    } cases[] = {
        {[&] { return UserChooseMenuItem(d->paper, 2); }, "choose @paper \"A4\""},
        {[&] {
             return UserChooseSubmenuItem(d->paper, {5, 2});
         },
         "choose @paper \"More Sizes\" > \"A5\""},
        {[&] { return UserClick(d->duplex); }, "click @duplex"},
        {[&] { return UserClick(d->arrows, kPartDownButton); }, "arrow @copiesArrows down"},
        {[&] { return UserMoveSlider(d->darkness, 7); }, "slide @darkness 7"},
        {[&] { return UserSelectListRows(d->list, {1}); }, "select @inks 2"},
        {[&] { return UserDoubleClickListRow(d->list, 2); }, "double-click @inks 3"},
        {[&] { return UserSetTime(d->time, 9, 5, 0); }, "set-time @printAt 09:05:00"},
        {[&] { return UserChooseMenuItem(d->tray, 3); }, "choose @tray \"Manual Feed\""},
        {[&] { return UserClick(d->landscape); }, "click \"Landscape\""},
        {[&] { return UserSelectTab(d->tabs, 2); }, "tab @tabs 2"},
        {[&] { return UserFocus(d->copies); }, "focus @copies"},
        {[&] { return UserPressKey(d->window.get(), kKeyTab, kModifierShift); }, "key shift-tab @copies"},
        {[&] { return UserCloseWindow(d->window.get()); }, "close \"Sample\""},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(c.act(), kNoErr) << c.line;
        const std::vector<std::string> lines = Lines(recorder.text());
        // Exactly one more line after each action: an action that wrote nothing, or two lines,
        // fails at its own case instead of shifting the later ones.
        ASSERT_EQ(lines.size(), ++n) << c.line;
        EXPECT_EQ(lines.back(), c.line);
    }
}

TEST_F(Recorder, RefusedActionsAndWhatHandlersDoAreNotRecorded)
{
    d->duplex->setEnabled(false);
    EXPECT_EQ(UserClick(d->duplex), kViewDisabledErr);
    // A handler that clicks another control: only the user's click counts.
    ScopedEventHandler h;
    // The handler reports the event as not handled, so the click on the button carries on as if no
    // handler were there.
    h.install(d->ok, {{kEventClassControl, kEventControlHit}}, [&](Event&) {
        UserClick(d->landscape);
        return kEventNotHandledErr;
    });
    ASSERT_EQ(UserClick(d->ok), kNoErr);
    EXPECT_EQ(d->orientation->value(), 2); // the handler's click happened
    const std::vector<std::string> lines = Lines(recorder.text());
    ASSERT_EQ(lines.size(), 1u) << recorder.text();
    EXPECT_EQ(lines[0], "click \"Print\"");
}

TEST_F(Recorder, TypingIsOneLineAndSecretsStayOut)
{
    ASSERT_EQ(UserFocus(d->copies), kNoErr);
    d->copies->selectAll();
    // Typed in two parts to show that they are joined: "1" and "2" become one line with "12".
    for (const char16_t* part : {u"1", u"2"})
        ASSERT_EQ(UserTypeText(d->window.get(), part), kNoErr);
    ASSERT_EQ(UserFocus(d->passcode), kNoErr);
    for (const char16_t* part : {u"47", u"11"})
        ASSERT_EQ(UserTypeText(d->window.get(), part), kNoErr);
    // A key press ends the typing before it, so "4711" is the first secret, and the "9" typed
    // after the backspace starts a second one with the next number.
    ASSERT_EQ(UserPressKey(d->window.get(), kKeyBackspace), kNoErr);
    ASSERT_EQ(UserTypeText(d->window.get(), u"9"), kNoErr);
    const std::string text = recorder.text();
    // The selection the program made is where the typing goes: written too.
    EXPECT_EQ(Lines(text),
              (std::vector<std::string>{"focus @copies", "select-text @copies 0 1", "type @copies \"12\"",
                                        "focus @passcode", "type-secret @passcode ONDAK_SECRET_1",
                                        "key backspace @passcode", "type-secret @passcode ONDAK_SECRET_2"}));
    EXPECT_EQ(text.find("4711"), std::string::npos);

    // The file on disk: the same, readable by its owner only.
    std::string error;
    ASSERT_EQ(recorder.write(&error), 0) << error;
    struct stat st {};
    ASSERT_EQ(stat(folder.file("session.script").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A field the layout marks private (a fax number, a card number) is
// recorded like a password field: the text stays out of the file.
TEST_F(Recorder, WhatIsTypedIntoAPrivateFieldStaysOut)
{
    d->copies->setKeyFilter({});
    // This property is all that makes the copies field private here; it is an ordinary text field
    // in the test above, where its text is written out.
    d->copies->setPropertyValue(FourCC("OPDE"), FourCC("Opvt"), true);
    ASSERT_EQ(UserFocus(d->copies), kNoErr);
    d->copies->selectAll();
    ASSERT_EQ(UserTypeText(d->window.get(), u"0301234567"), kNoErr);
    const std::string text = recorder.text();
    EXPECT_EQ(Lines(text), (std::vector<std::string>{"focus @copies", "select-text @copies 0 1",
                                                     "type-secret @copies ONDAK_SECRET_1"}));
    EXPECT_EQ(text.find("0301234567"), std::string::npos) << text;
}

TEST_F(Recorder, TheRecordingReplaysToTheSameState)
{
    ASSERT_EQ(UserChooseMenuItem(d->paper, 2), kNoErr);
    ASSERT_EQ(UserClick(d->duplex), kNoErr);
    ASSERT_EQ(UserMoveSlider(d->darkness, 3), kNoErr);
    ASSERT_EQ(UserFocus(d->copies), kNoErr);
    d->copies->selectAll();
    ASSERT_EQ(UserTypeText(d->window.get(), u"7"), kNoErr);
    ASSERT_EQ(UserFocus(d->passcode), kNoErr);
    ASSERT_EQ(UserTypeText(d->window.get(), u"4711"), kNoErr);
    ASSERT_EQ(UserSetTime(d->time, 21, 30, 0), kNoErr);
    // Recording stops before the dialog is destroyed, so that its end cannot add lines to the
    // script.
    SetUserActionObserver(nullptr);
    const std::string script = recorder.text();
    // Copied out now, since the dialog that holds these values is destroyed before the replay.
    const int32_t paper = d->paper->value(), duplex = d->duplex->value(), darkness = d->darkness->value();
    const std::string copies = d->copies->text(), passcode = d->passcode->text();
    const int32_t minute = d->time->minute();
    const int32_t hour = d->time->hour();
    // Both dialogs have controls with the same addresses. With the old one gone, "@paper" in the
    // script can mean only the fresh one's.
    d.reset();

    // A fresh dialog beside the host's, the script's host commands run by it.
    auto fresh = MakeSampleDialog();
    fresh->window->show();
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    // Needs no panes: it is here to run the host's own commands, among them type-secret, while the
    // other lines work on the sample dialog.
    host::PrintDialog dialog(session, panes);
    std::string error;
    ASSERT_EQ(dialog.build(&error), 0) << error;
    ScriptHost scriptHost;
    scriptHost.command = [&](const ScriptCommand& c, std::string* message) {
        return host::RunHostScriptCommand(dialog, session, c, message);
    };
    // The script holds just the variable's name, so the replay has to supply the passcode typed
    // above. It is unset again before the result is checked, so a failure leaves nothing behind in
    // the environment.
    setenv("ONDAK_SECRET_1", "4711", 1);
    const ScriptResult result = RunScript(script, scriptHost);
    unsetenv("ONDAK_SECRET_1");
    ASSERT_EQ(result.status, 0) << result.message << "\n" << script;
    EXPECT_EQ(fresh->paper->value(), paper);
    EXPECT_EQ(fresh->duplex->value(), duplex);
    EXPECT_EQ(fresh->darkness->value(), darkness);
    EXPECT_EQ(fresh->copies->text(), copies);
    EXPECT_EQ(fresh->passcode->text(), passcode);
    EXPECT_EQ(fresh->time->hour(), hour);
    EXPECT_EQ(fresh->time->minute(), minute);
}

TEST(TypeSecret, RefusesAVariableThatIsNoName)
{
    printing::PrintSession session;
    std::vector<std::unique_ptr<host::Pane>> panes;
    host::PrintDialog dialog(session, panes);
    std::string error;
    ASSERT_EQ(dialog.build(&error), 0) << error;
    ScriptHost scriptHost;
    scriptHost.command = [&](const ScriptCommand& c, std::string* message) {
        return host::RunHostScriptCommand(dialog, session, c, message);
    };
    // The blank makes "A B" unusable as a variable name. The script must fail for that reason,
    // which the message check tells apart from a variable that is merely not set.
    const ScriptResult result = RunScript("type-secret @pane \"A B\"\n", scriptHost);
    EXPECT_EQ(result.status, kScriptFailedStatus);
    EXPECT_NE(result.message.find("is no variable name"), std::string::npos) << result.message;
}

} // namespace

// The check at print time: default codes checked and copied or refused,
// and the accounting dialog with its enabling rules and results.

#include <cstdlib>

#include "platform/system/system_info.h"
#include "tests/accounting/accounting_fixture.h"

namespace accounting_test {
namespace {

using toolkit::AsKind;
using toolkit::TextField;
using toolkit::UserClick;
using toolkit::UserFocus;
using toolkit::UserTypeText;

// Fixture for the check at print time. pressPrint does not return until the plug-in's modal
// windows are done, and their loop takes its steps from the queue in `user_`, so answers are
// queued with then() before Print is pressed. Once the queue is empty the event source returns -1,
// which stands for a user who never answers.
class AccountingCheck : public AccountingDialog {
protected:
    void SetUp() override
    {
        AccountingDialog::SetUp();
        // Without an event source no queued action could run, so the test is skipped rather than
        // judged on a dialog nobody can answer.
        if (!toolkit::Application::shared().eventSource())
            GTEST_SKIP();
    }

    // Actions the user takes in the next modal window.
    void then(QueuedUser::Action action) { user_.actions.push_back(std::move(action)); }

    // Finds a control by its script key rather than by window and number, which suits alerts that
    // the test holds no pointer to. A miss is recorded with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    static View* Control(const std::string& key)
    {
        std::string why;
        View* v = toolkit::FindControlForScript(key, true, &why);
        EXPECT_NE(v, nullptr) << why;
        return v;
    }

    // Types into a default code field of the pane. The keys go to the window, so the field must
    // have the focus first; what it already holds is not cleared.
    void typeDefault(int32_t id, std::u16string_view text)
    {
        ASSERT_EQ(window_->setFocus(pane(id)), 0);
        UserTypeText(window_.get(), text);
    }

    void click(int32_t id) { ASSERT_EQ(UserClick(pane(id)), 0); }

    // Reads the plug-in's own record through the context, so it is valid only between start() and
    // finish().
    bool cancelledFlag() const { return record()->cancelled != 0; }
};

// ---- default codes -----------------------------------------------------------

TEST_F(AccountingCheck, NoAccountingSystemPrintsWithoutAsking)
{
    // The ticket is left empty, which must count as no accounting system: no window appears and
    // the OK command passes through unhandled, so the dialog goes on to print.
    start();
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_TRUE(user_.shownWindows.empty());
}

TEST_F(AccountingCheck, MissingDefaultUserIDShowsTheAlertAndHoldsTheJob)
{
    // Ticket items are set before start(), because its Sync call with 1 is what loads them into
    // the pane.
    setNumber(kAccountingSystemKey, kAccountingDevice);
    // With prompting off, the codes in the pane's default fields are checked instead of being
    // asked for in a dialog.
    setNumber(kAccountingPromptKey, 0);
    start();
    then([](Window& alert) {
        EXPECT_EQ(alert.name(), "Alert");
        EXPECT_EQ(In(alert, kAlertTextID)->titleKey(), "Bad Default Codes Message");
        // The picture's file name is kept as raw UTF-16 bytes in a view property, hence the
        // division by two: the 13 characters of "ErrorIcon.gif" take 26 bytes.
        const std::vector<uint8_t>* icon = In(alert, kAlertPictureID)->propertyBytes(kPictureCreator, kPictureTag);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(
            toolkit::Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(icon->data()), icon->size() / 2)),
            "ErrorIcon.gif");
        EXPECT_EQ(UserClick(Control("OK Command")), 0);
    });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
    EXPECT_EQ(user_.shownWindows, std::vector<std::string>{"Alert"});
    // An empty queue proves that the action ran; otherwise its expectations would have been passed
    // over unnoticed.
    EXPECT_TRUE(user_.actions.empty());
    EXPECT_TRUE(cancelledFlag());

    // With the code typed the next confirmation goes through.
    typeDefault(kDefaultUserFieldID, u"u42");
    // The same dialog is confirmed a second time, so this also shows that an earlier refusal does
    // not stick: the cancelled flag is cleared and the code is copied into the record.
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_FALSE(cancelledFlag());
    EXPECT_EQ(std::string(record()->userID), "u42");
}

TEST_F(AccountingCheck, DefaultGroupAccountPrintsWithTheUserIDOnly)
{
    // No account type is set, so the default group account applies and a missing account ID is no
    // reason to refuse.
    setNumber(kAccountingSystemKey, kAccountingDevice);
    setNumber(kAccountingPromptKey, 0);
    start();
    typeDefault(kDefaultUserFieldID, u"clerk7");
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_TRUE(user_.shownWindows.empty());
    // string() and number() read the ticket, so the pane is stored before they are used.
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), "clerk7");
    EXPECT_EQ(string(kAccountingAccountIDKey), "");
    EXPECT_EQ(number(kAccountingSystemKey), kAccountingDevice);
}

TEST_F(AccountingCheck, OtherAccountTypesNeedTheDefaultAccountIDAsWell)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    setNumber(kAccountingPromptKey, 0);
    // The same user ID that is enough for the default group account is refused here, because a
    // group account needs an account ID too.
    setNumber(kAccountingTypeKey, kAccountTypeGroup);
    start();
    typeDefault(kDefaultUserFieldID, u"clerk7");
    then([](Window&) { UserClick(Control("OK Command")); });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
    EXPECT_EQ(user_.shownWindows, std::vector<std::string>{"Alert"});

    // The user ID typed earlier is still in its field, so adding the account ID completes the
    // pair.
    typeDefault(kDefaultAccountFieldID, u"Sales-3");
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_EQ(std::string(record()->userID), "clerk7");
    EXPECT_EQ(std::string(record()->accountID), "Sales-3");
}

TEST_F(AccountingCheck, AnUnopenedPaneChecksTheStoredDefaultCodes)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    setNumber(kAccountingPromptKey, 0);
    setString(kAccountingUserIDKey, "stored");
    setNumber(kAccountingTypeKey, kAccountTypeDefaultGroup);
    // Open is never called, so the check has to work from the codes that Sync loaded from the
    // ticket. The default group type lets the user ID pass without an account ID, under network
    // accounting as well.
    start(false);
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_TRUE(user_.shownWindows.empty());
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), "stored");
}

TEST_F(AccountingCheck, AnUnopenedPaneWithoutStoredCodesHoldsTheJob)
{
    // No codes in the ticket and no opened pane: the check must refuse rather than take the
    // unopened pane as nothing to check.
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    setNumber(kAccountingPromptKey, 0);
    start(false);
    then([](Window&) { UserClick(Control("OK Command")); });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
    EXPECT_EQ(user_.shownWindows, std::vector<std::string>{"Alert"});
}

TEST_F(AccountingCheck, AnAlertNobodyAnswersStillHoldsTheJob)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    setNumber(kAccountingPromptKey, 0);
    start();
    // Nothing is queued, so the alert's loop ends at its first step. The result must still be a
    // refusal, since the codes are as incomplete as before.
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
}

// ---- the accounting dialog ------------------------------------------------------

TEST_F(AccountingCheck, NetworkAccountingKeepsOKDisabledUntilBothCodesAreTyped)
{
    // The prompt item is left out of the ticket: the dialog appears all the same, and the value
    // stored at the end is 1, so asking is the default.
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    start();
    then([](Window& w) {
        EXPECT_EQ(w.name(), "Accounting");
        EXPECT_EQ(w.title(), "Accounting");
        // The user field has the focus from the start, which is why the first text needs no
        // UserFocus.
        EXPECT_EQ(w.focus(), In(w, kUserFieldID));
        EXPECT_FALSE(In(w, kDialogOKButtonID)->isEnabled());
        EXPECT_TRUE(In(w, kAccountFieldID)->isEnabled());
        UserTypeText(&w, u"net-user");
        EXPECT_FALSE(In(w, kDialogOKButtonID)->isEnabled());
        ASSERT_EQ(UserFocus(In(w, kAccountFieldID)), 0);
        UserTypeText(&w, u"A");
        EXPECT_TRUE(In(w, kDialogOKButtonID)->isEnabled());
        // Backspace removes the single "A" and leaves the account ID empty, so OK must go back to
        // disabled: the rules run on deletion as well as on typing.
        toolkit::UserPressKey(&w, toolkit::kKeyBackspace);
        EXPECT_FALSE(In(w, kDialogOKButtonID)->isEnabled());
        UserTypeText(&w, u"Acct 9");
        EXPECT_EQ(UserClick(In(w, kDialogOKButtonID)), 0);
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_TRUE(user_.actions.empty());
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), "net-user");
    EXPECT_EQ(string(kAccountingAccountIDKey), "Acct 9");
    EXPECT_EQ(number(kAccountingSystemKey), kAccountingNetwork);
    EXPECT_EQ(number(kAccountingPromptKey), 1);
}

TEST_F(AccountingCheck, ReturnDoesNothingWhileOKIsDisabled)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    start();
    then([](Window& w) {
        UserTypeText(&w, u"only-user");
        toolkit::UserPressKey(&w, toolkit::kKeyReturn);
        EXPECT_TRUE(w.isRunningModal());
        // The command is also sent directly, since a disabled button alone would not show that
        // this route is closed too.
        toolkit::SendCommand(&w, kOKCommand);
        EXPECT_TRUE(w.isRunningModal());
    });
    // This is a further step of the same modal loop, not a new window: it gets its turn because
    // the first action left the dialog running.
    then([](Window& w) {
        UserFocus(In(w, kAccountFieldID));
        UserTypeText(&w, u"acct");
        toolkit::UserPressKey(&w, toolkit::kKeyReturn);
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_EQ(std::string(record()->userID), "only-user");
    EXPECT_EQ(std::string(record()->accountID), "acct");
}

TEST_F(AccountingCheck, DeviceAccountingWithTheDefaultGroupAccountNeedsOnlyTheUserID)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    start();
    then([](Window& w) {
        // Device accounting opens a window of its own, under another name than the one for network
        // accounting.
        EXPECT_EQ(w.name(), "Ledgrin");
        EXPECT_FALSE(In(w, kAccountFieldID)->isEnabled());
        EXPECT_FALSE(In(w, kAccountLabelID)->isEnabled());
        // Menu items count from 1; the first is the default group account, chosen when the ticket
        // names no type.
        EXPECT_EQ(In(w, kTypePopupID)->value(), 1);
        EXPECT_FALSE(In(w, kDialogOKButtonID)->isEnabled());
        UserTypeText(&w, u"d1");
        EXPECT_TRUE(In(w, kDialogOKButtonID)->isEnabled());
        // Enabling OK must not enable the account field as a side effect: the default group
        // account takes no account ID.
        EXPECT_FALSE(In(w, kAccountFieldID)->isEnabled());
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), "d1");
    EXPECT_EQ(string(kAccountingAccountIDKey), "");
}

TEST_F(AccountingCheck, DeviceAccountingWithAnotherAccountTypeNeedsBothCodes)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    start();
    then([](Window& w) {
        // The second menu item is the general account, as the stored type shows below. Choosing it
        // must enable the account field at once, before any key is typed.
        ASSERT_EQ(toolkit::UserChooseMenuItem(In(w, kTypePopupID), 2), 0);
        EXPECT_TRUE(In(w, kAccountFieldID)->isEnabled());
        UserTypeText(&w, u"d2");
        EXPECT_FALSE(In(w, kDialogOKButtonID)->isEnabled());
        UserFocus(In(w, kAccountFieldID));
        UserTypeText(&w, u"Project");
        EXPECT_TRUE(In(w, kDialogOKButtonID)->isEnabled());
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingTypeKey), kAccountTypeGeneral);
    EXPECT_EQ(string(kAccountingAccountIDKey), "Project");
}

TEST_F(AccountingCheck, DeviceCodesAreTwelveCharactersAndNoneIsDroppedUnseen)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    setNumber(kAccountingTypeKey, kAccountTypeGeneral);
    // Prompting starts switched off and is switched on by the click further down, so the dialog
    // opens with codes that were typed into the pane.
    setNumber(kAccountingPromptKey, 0);
    start();
    // 32 characters fit the pane's default field ...
    typeDefault(kDefaultUserFieldID, std::u16string(32, u'u'));
    typeDefault(kDefaultAccountFieldID, u"acct");
    click(kPromptCheckID);
    // ... but the dialog shows and sends only the twelve the device takes.
    then([](Window& w) {
        EXPECT_EQ(FieldText(In(w, kUserFieldID)), std::string(12, 'u'));
        // Both fields started with the pane's codes: OK at once.
        EXPECT_TRUE(In(w, kDialogOKButtonID)->isEnabled());
        // The field is emptied first because it is already at its limit of twelve. Of the 16
        // letters typed next, A to L are kept and M to P are refused.
        AsKind<TextField>(In(w, kUserFieldID))->setText("");
        UserTypeText(&w, u"ABCDEFGHIJKLMNOP");
        EXPECT_EQ(FieldText(In(w, kUserFieldID)), "ABCDEFGHIJKL");
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_EQ(std::string(record()->userID), "ABCDEFGHIJKL");
    EXPECT_EQ(std::string(record()->accountID), "acct");
}

TEST_F(AccountingCheck, TextPutIntoADialogFieldIsCutToWhatTheDeviceTakes)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    start();
    then([](Window& w) {
        // The limit counts UTF-8 bytes and never splits a character: "abcdefghij" takes 10, and
        // the euro sign's three bytes would make 13, more than 12, so the cut falls before it.
        // Counting characters instead would have kept the sign and the hyphen.
        AsKind<TextField>(In(w, kUserFieldID))->setText("abcdefghij\xE2\x82\xAC-rest");
        toolkit::UserPressKey(&w, toolkit::kKeyRightArrow); // a key: the rules run
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_EQ(std::string(record()->userID), "abcdefghij");
}

TEST_F(AccountingCheck, DialogFieldsRefuseTheSameKeysAsThePane)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    start();
    then([](Window& w) {
        // The beep count belongs to the shared application, so the difference is compared and not
        // the total.
        const uint64_t beeps = toolkit::Application::shared().beepCount();
        UserTypeText(&w, u"a+b,c;d");
        EXPECT_EQ(FieldText(In(w, kUserFieldID)), "abcd");
        UserFocus(In(w, kAccountFieldID));
        UserTypeText(&w, u"+,;x");
        EXPECT_EQ(FieldText(In(w, kAccountFieldID)), "x");
        // Three refused keys in each of the two fields, one beep for each: plus, comma and
        // semicolon, twice.
        EXPECT_EQ(toolkit::Application::shared().beepCount() - beeps, 6u);
        UserClick(In(w, kDialogCancelButtonID));
    });
    // Cancelling brings up a second window, the stop alert, which needs an answer of its own.
    then([](Window&) { UserClick(Control("OK Command")); });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
}

TEST_F(AccountingCheck, TheFieldsStartWithThePanesCodesAndTheMasksApply)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    // The two masks get opposite values, so a mix-up between the fields would show.
    setNumber(kAccountingMaskUserKey, 1);
    setNumber(kAccountingMaskAccountKey, 0);
    start();
    then([](Window& w) {
        auto* user = AsKind<TextField>(In(w, kUserFieldID));
        auto* account = AsKind<TextField>(In(w, kAccountFieldID));
        EXPECT_TRUE(user->isPassword());
        EXPECT_FALSE(account->isPassword());
        UserTypeText(&w, u"s3cret");
        UserFocus(account);
        UserTypeText(&w, u"plain");
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    ASSERT_EQ(store(), 0);
    // A mask changes what is displayed, not what is kept: the ticket receives the real text.
    EXPECT_EQ(string(kAccountingUserIDKey), "s3cret");
    EXPECT_EQ(string(kAccountingAccountIDKey), "plain");
}

TEST_F(AccountingCheck, CancelShowsTheStopAlertAndKeepsTheEarlierCodes)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    start();
    then([](Window& w) {
        UserTypeText(&w, u"first");
        UserFocus(In(w, kAccountFieldID));
        UserTypeText(&w, u"one");
        UserClick(In(w, kDialogOKButtonID));
    });
    ASSERT_EQ(pressPrint(), kPMEventNotHandled);

    // The second round types a new code and then cancels. The ticket must still show the first
    // pair afterwards, so typed codes may reach the record only through OK.
    then([](Window& w) {
        UserTypeText(&w, u"second");
        UserClick(In(w, kDialogCancelButtonID));
    });
    then([](Window& alert) {
        EXPECT_EQ(alert.kind(), toolkit::WindowKind::Alert);
        EXPECT_EQ(alert.titleKey(), "Cancel Alert");
        EXPECT_NE(Control("Cancel Alert"), nullptr);
        UserClick(Control("OK Command"));
    });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
    EXPECT_TRUE(user_.actions.empty());
    EXPECT_TRUE(cancelledFlag());
    // Storing after a cancelled round writes the codes of the last confirmed one, not blanks.
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), "first");
    EXPECT_EQ(string(kAccountingAccountIDKey), "one");
}

TEST_F(AccountingCheck, EscapeAndTheCloseBoxCancelToo)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    start();
    // Escape and the close box must take the same way as the Cancel button, including the stop
    // alert, so each press of Print needs two actions. The empty queue at the end shows that all
    // four ran.
    then([](Window& w) { toolkit::UserPressKey(&w, toolkit::kKeyEscape); });
    then([](Window&) { UserClick(Control("OK Command")); });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
    then([](Window& w) { toolkit::UserCloseWindow(&w); });
    then([](Window&) { UserClick(Control("OK Command")); });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
    EXPECT_TRUE(user_.actions.empty());
}

TEST_F(AccountingCheck, ADialogNobodyAnswersHoldsTheJob)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    start();
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
    // One window and no more: a dialog that ends unanswered holds the job without going on to the
    // stop alert.
    EXPECT_EQ(user_.shownWindows, std::vector<std::string>{"Accounting"});
}

// ---- the auxiliary interface --------------------------------------------------------

TEST_F(AccountingCheck, EnterAtDeviceEnablesOKAtOnceAndSendsNoCodes)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    // The auxiliary item selects the window with the two radio buttons for entering the codes now
    // or at the device.
    setNumber(kAccountingAuxiliaryKey, 1);
    start();
    then([](Window& w) {
        EXPECT_EQ(w.name(), "FDI Ledgrin");
        EXPECT_EQ(In(w, kEnterNowRadioID)->value(), 1);
        EXPECT_EQ(In(w, kEnterAtDeviceRadioID)->value(), 0);
        EXPECT_FALSE(In(w, kAuxInfoNoteID)->isEnabled());
        EXPECT_FALSE(In(w, kDialogOKButtonID)->isEnabled());
        // A code is typed before switching over, to show that text left in a disabled field is not
        // sent.
        UserTypeText(&w, u"typed-first");
        ASSERT_EQ(UserClick(In(w, kEnterAtDeviceRadioID)), 0);
        EXPECT_EQ(In(w, kEnterAtDeviceRadioID)->value(), 1);
        EXPECT_EQ(In(w, kEnterNowRadioID)->value(), 0);
        EXPECT_TRUE(In(w, kAuxInfoNoteID)->isEnabled());
        EXPECT_TRUE(In(w, kDialogOKButtonID)->isEnabled());
        // Labels and menu are disabled along with the fields, so nothing of the code entry still
        // looks usable.
        for (int32_t id : {kUserFieldID, kUserLabelID, kAccountFieldID, kAccountLabelID, kTypePopupID, kTypeLabelID})
            EXPECT_FALSE(In(w, id)->isEnabled()) << id;
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    ASSERT_EQ(store(), 0);
    // Entering at the device is stored as no accounting system plus a flag of its own, with both
    // codes empty, although the ticket started with device accounting.
    EXPECT_EQ(number(kAccountingSystemKey), kAccountingNone);
    EXPECT_EQ(number(kAccountingEnterAtDeviceKey), 1);
    EXPECT_EQ(string(kAccountingUserIDKey), "");
    EXPECT_EQ(string(kAccountingAccountIDKey), "");
}

TEST_F(AccountingCheck, EnterAtDeviceFromTheTicketStartsWithOKEnabled)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    setNumber(kAccountingAuxiliaryKey, 1);
    setNumber(kAccountingEnterAtDeviceKey, 1);
    // Prompting is off, yet the dialog appears: with the auxiliary interface the user is asked in
    // any case.
    setNumber(kAccountingPromptKey, 0);
    start();
    then([](Window& w) {
        EXPECT_EQ(In(w, kEnterAtDeviceRadioID)->value(), 1);
        EXPECT_TRUE(In(w, kDialogOKButtonID)->isEnabled());
        EXPECT_FALSE(In(w, kUserFieldID)->isEnabled());
        // Back to entering now: the codes are asked for again.
        UserClick(In(w, kEnterNowRadioID));
        EXPECT_TRUE(In(w, kUserFieldID)->isEnabled());
        EXPECT_FALSE(In(w, kDialogOKButtonID)->isEnabled());
        // The field was disabled when the window opened, so the focus is set explicitly before
        // typing.
        UserFocus(In(w, kUserFieldID));
        UserTypeText(&w, u"now");
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingSystemKey), kAccountingDevice);
    // Going back to entering now must also clear the flag that the ticket came with, and keep
    // device accounting as the system.
    EXPECT_EQ(number(kAccountingEnterAtDeviceKey), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), "now");
}

TEST_F(AccountingCheck, AStaleEnterAtDeviceWithoutTheAuxiliaryInterfaceKeepsTheTypedCodes)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    // The flag is set without the auxiliary item. Had it been obeyed, the system would be stored
    // as none and the typed code dropped; it must be ignored and the ordinary device window shown.
    setNumber(kAccountingEnterAtDeviceKey, 1);
    start();
    then([](Window& w) {
        EXPECT_EQ(w.name(), "Ledgrin");
        UserTypeText(&w, u"kept");
        UserClick(In(w, kDialogOKButtonID));
    });
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingSystemKey), kAccountingDevice);
    EXPECT_EQ(string(kAccountingUserIDKey), "kept");
}

TEST_F(AccountingCheck, TheAuxiliaryInterfaceWithNetworkAccountingUsesItsOwnWindow)
{
    setNumber(kAccountingSystemKey, kAccountingNetwork);
    setNumber(kAccountingAuxiliaryKey, 1);
    // As with device accounting, the auxiliary interface asks even though prompting is off; the
    // window differs by accounting system.
    setNumber(kAccountingPromptKey, 0);
    start();
    then([](Window& w) {
        EXPECT_EQ(w.name(), "FDI");
        UserClick(In(w, kDialogCancelButtonID));
    });
    then([](Window&) { UserClick(Control("OK Command")); });
    EXPECT_EQ(pressPrint(), kPDEConsumedOKCommand);
}

} // namespace
} // namespace accounting_test

namespace accounting_test {
namespace {

// Before 10.5 the print dialog's default button is hit instead of sending
// the OK command. Runs in its own process with ONDAK_SYSTEM_VERSION=10.4.11.
class AccountingCheckBefore105 : public AccountingCheck {
protected:
    // Runs in a process of its own that reports 10.4 from the start, since
    // the plug-in asks once per process; anywhere else it fails.
    void SetUp() override
    {
        // An unknown version fails just like a wrong one. Major and minor are compared and the
        // rest is ignored, so 10.4.11 passes.
        const std::optional<systeminfo::SystemVersion> version = systeminfo::GetSystemVersion();
        ASSERT_TRUE(version && version->major == 10 && version->minor == 4)
            << "run with ONDAK_SYSTEM_VERSION=10.4.x (ctest: accounting.before_10_5)";
        AccountingCheck::SetUp();
    }

    // Builds the control-hit event for the Print button by hand and returns what its handlers
    // answer. It goes to the button itself, unlike pressPrint, which sends a command through the
    // window.
    int32_t hitPrintButton()
    {
        toolkit::Event hit(toolkit::kEventClassControl, toolkit::kEventControlHit);
        hit.view = print_;
        hit.window = window_.get();
        hit.part = toolkit::kPartButton;
        return toolkit::SendEvent(print_, hit);
    }
};

TEST_F(AccountingCheckBefore105, TheDefaultButtonTriggersTheCheck)
{
    setNumber(kAccountingSystemKey, kAccountingDevice);
    // Prompting is off and no user ID is given, so a check would have to raise the alert. That
    // makes the empty window list below proof that the OK command started none.
    setNumber(kAccountingPromptKey, 0);
    start();
    // The OK command alone asks nothing on these systems.
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
    EXPECT_TRUE(user_.shownWindows.empty());

    then([](Window&) { UserClick(Control("OK Command")); });
    // A refusal is answered with 0 on this route, whereas the command route answers
    // kPDEConsumedOKCommand.
    EXPECT_EQ(hitPrintButton(), 0); // the check's own answer, not -12345678
    EXPECT_EQ(user_.shownWindows, std::vector<std::string>{"Alert"});

    typeDefault(kDefaultUserFieldID, u"old-system");
    // With the code typed, the hit is passed on unhandled, which lets the button do its normal
    // work, and the code is in the record.
    EXPECT_EQ(hitPrintButton(), kPMEventNotHandled);
    EXPECT_EQ(std::string(record()->userID), "old-system");
}

} // namespace
} // namespace accounting_test

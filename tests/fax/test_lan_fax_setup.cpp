// The LAN fax setup driven by scripts as a user: the options both ways with
// their defaults, the duplicate and remove prompts, the dialing-length
// dialog, the preferences, the limits, and Cancel restoring everything.

#include "tests/fax/fax_test_support.h"

#include "fax/fax_dialog_support.h"
#include "fax/fax_text.h"

#include "platform/plist/plist.h"

namespace {

using faxtest::FaxWorld;
using faxtest::MakeRecipient;
using faxtest::Str;

// Drives the LAN fax setup through short scripts of user actions and expectations, then checks
// what was left in the option dictionary and the recipient list. Tests that run a script first
// fill options_ and list_, pass the script to run(), assert a status of 0, and then read result_,
// options_ and list_, since a failed script makes those meaningless. An OK ends with result 1 and
// a Cancel with 2. Plain tests beside the fixture call the helpers for send time, dialing length
// and text cleaning directly, with fixed inputs.
class LANFaxSetup : public FaxWorld {
protected:
    // The scripts rely on this order and these exact texts: rows are picked by number, counting
    // from 1, and the duplicate tests retype Hans with 0405551111. Hans has no last name, so
    // recipients with one name part are covered as well.
    void addThree()
    {
        list_.append(MakeRecipient("Erika", "Muster", "030 1234567").get());
        list_.append(MakeRecipient("Hans", nullptr, "0405551111").get());
        list_.append(MakeRecipient("Ines", "Iversen", "089 555 2222").get());
    }
    // Turns a whole property list into text, so one string comparison covers every key, value and
    // list position. It uses EXPECT rather than ASSERT because a fatal assertion can't return from
    // a function with a result; on a writer error the test fails but goes on.
    std::string xml(const plist::Value* v)
    {
        std::string error;
        std::string out = plist::WriteXML(*v, &error);
        EXPECT_TRUE(error.empty()) << error;
        return out;
    }
};

// An empty dictionary must open on usable defaults, and OK must write them out, so that a later
// reader finds explicit values. Settings that are switched off are the exception: their keys stay
// absent.
TEST_F(LANFaxSetup, EmptyOptionsOpenOnTheDefaultsAndOKWritesThemAll)
{
    auto r = run(R"S(open-setup
expect-window "LANFaxSetup"
tab @tabs "Options"
expect-item @confirmation "Print a Confirmation Sheet"
expect-item @speed "Super G3 (33.6 Kbps)"
expect-item @resolution "Fine"
expect-value @sendTime 1
expect-disabled @time
expect-unchecked "Dialing Prefix"
expect-disabled @prefix
expect-unchecked "Credit Card"
expect-disabled @card
tab @tabs "Cover Sheet"
expect-item @cover "Do Not Print a Cover Sheet"
expect-disabled @notes
expect-disabled @coverSetup
tab @tabs "Recipients"
expect-disabled "Edit..."
expect-disabled "Remove Command"
expect-disabled "Save as Group..."
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    const plist::Dictionary* o = options_.get();
    // The fallback passed in these checks differs from the expected value, so a key that was not
    // written fails the test instead of matching by accident.
    EXPECT_TRUE(FaxOptionBool(o, kFaxPrintConfirmationSheetProperty, false));
    EXPECT_EQ(FaxOptionInt32(o, kFaxSendSpeedProperty, 0), 3);
    EXPECT_EQ(FaxOptionInt32(o, kFaxResolutionProperty, 0), 2);
    // With the time field, the prefix and the card disabled, OK leaves their keys out altogether
    // instead of storing zero or empty strings.
    EXPECT_FALSE(o->contains(kFaxSendTimeProperty));
    EXPECT_FALSE(o->contains(kFaxDialingPrefixProperty));
    EXPECT_FALSE(o->contains(kFaxCreditCardProperty));
    EXPECT_FALSE(FaxOptionBool(o, kFaxPrintCoverSheetProperty, true));
    EXPECT_TRUE(FaxOptionBool(o, kFaxPromptDuplicateProperty, false));
    EXPECT_TRUE(FaxOptionBool(o, kFaxPromptRemoveProperty, false));
    EXPECT_FALSE(o->contains(kFaxCoverSheetNotesProperty));
}

// Runs the opposite way to the defaults test: stored values must appear in the controls, and the
// changed ones must replace them in the same dictionary.
TEST_F(LANFaxSetup, StoredOptionsShowAndChangedOnesAreWritten)
{
    options_->setBool(kFaxPrintConfirmationSheetProperty, false);
    options_->setInt32(kFaxSendSpeedProperty, 1);
    options_->setInt32(kFaxResolutionProperty, 3);
    // A stored prefix ticks its checkbox, while the empty card string below leaves its box
    // unticked, just as an absent key would.
    options_->setString(kFaxDialingPrefixProperty, "9");
    options_->setString(kFaxCreditCardProperty, "");
    // Typing appends to what the field holds and stops at its limit. The prefix takes 4
    // characters, so 1234 typed after 9 leaves 9123 and a beep; it must be cleared before 0*#S
    // fits. The card takes 16, so the last of the 17 typed digits is dropped.
    auto r = run(R"S(open-setup
tab @tabs "Options"
expect-item @confirmation "Do Not Print a Confirmation Sheet"
expect-item @speed "Forced 4800 bps"
expect-item @resolution "Superfine"
expect-checked "Dialing Prefix"
expect-text @prefix "9"
expect-unchecked "Credit Card"
choose @speed "G3 (14.4 Kbps)"
choose @resolution "Standard"
choose @confirmation "Print a Confirmation Sheet"
type @prefix "1234"
expect-beep
expect-text @prefix "9123"
clear @prefix
type @prefix "0*#S"
check "Credit Card"
expect-focus @card
type @card "12345678901234567"
expect-text @card "1234567890123456"
type @card "x"
expect-beep
click "Send At:"
expect-enabled @time
set-time @time 23:59:30
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    const plist::Dictionary* o = options_.get();
    EXPECT_TRUE(FaxOptionBool(o, kFaxPrintConfirmationSheetProperty, false));
    EXPECT_EQ(FaxOptionInt32(o, kFaxSendSpeedProperty, 0), 2);
    EXPECT_EQ(FaxOptionInt32(o, kFaxResolutionProperty, 0), 1);
    EXPECT_EQ(Str(o, kFaxDialingPrefixProperty), "0*#S");
    EXPECT_EQ(Str(o, kFaxCreditCardProperty), "1234567890123456");
    const plist::Number* when = o->getAs<plist::Number>(kFaxSendTimeProperty);
    ASSERT_NE(when, nullptr);
    // Seconds since 1904 are already past 2147483647, the largest signed 32-bit value, so the
    // number has to be stored as 64-bit.
    EXPECT_EQ(when->kind(), plist::NumberKind::Int64);
    int64_t t = 0;
    ASSERT_TRUE(when->getInt64(t));
    int32_t h = 0, m = 0, s = 0;
    FaxTimeOfDayFromSendTime(t, &h, &m, &s);
    // Compared as seconds of the day, 86370 for 23:59:30, because the date part depends on when
    // the test runs.
    EXPECT_EQ(h * 3600 + m * 60 + s, 23 * 3600 + 59 * 60 + 30);
    const int64_t now = FaxLocalSecondsSince1904Now();
    // The clock is read here after the dialog has computed its time, so a few seconds of slack are
    // needed at the lower end. The upper end holds because the chosen time is less than a day
    // ahead.
    EXPECT_GE(t, now - 5);
    EXPECT_LT(t, now + 86400);
}

// Only a time earlier than the current second rolls over to the next day.
TEST(FaxSendTime, AnEarlierTimeIsTomorrowALaterOneToday)
{
    // 2026-12-24 10:00:00 local, in seconds since 1904.
    const int64_t day = 44917; // days from 1904-01-01 to the chosen day
    // A fixed current time, 36000 seconds into its day, keeps the cases independent of the clock.
    // 9:59:59 is second 35999 and so moves a day on, 10:00:00 gives exactly now, and midnight is
    // the start of the next day.
    const int64_t now = day * 86400 + int64_t(10) * 3600;
    struct Case {
        int h, m, s;
        int64_t expected;
    } cases[] = {
        {9, 59, 59, day * 86400 + 86400 + int64_t(9) * 3600 + int64_t(59) * 60 + 59},
        {10, 0, 0, now},
        {10, 0, 1, now + 1},
        {0, 0, 0, (day + 1) * 86400},
        {23, 59, 59, day * 86400 + 86399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaxSendTimeForTimeOfDay(now, c.h, c.m, c.s), c.expected) << c.h << ":" << c.m << ":" << c.s;
}

// Answering No returns to the recipient form with its entry not added, Yes adds the duplicate
// anyway, and with the prompt switched off it is added without a question.
TEST_F(LANFaxSetup, DuplicatePromptRefusesOrAllowsTheSameNameAndNumber)
{
    struct Case {
        bool promptOn;
        const char* script;
        // The expected length of the list after the final OK; addThree supplies the first three.
        size_t count;
    } cases[] = {
        {true, R"S(open-setup
click "Add Recipient..."
type "Name:" "Hans"
type "Fax Number:" "0405551111"
click "OK Command"
expect-window "Alert"
expect-text @title "This recipient is already in the list."
answer "No Command"
expect-window "FaxRecipient"
click "Cancel Command"
expect-rows @recipients 3
click "OK Command"
)S",
         3},
        {true, R"S(open-setup
click "Add Recipient..."
type "Name:" "Hans"
type "Fax Number:" "0405551111"
click "OK Command"
answer "Yes Command"
expect-no-window "FaxRecipient"
expect-rows @recipients 4
click "OK Command"
)S",
         4},
        {false, R"S(open-setup
click "Add Recipient..."
type "Name:" "Hans"
type "Fax Number:" "0405551111"
click "OK Command"
expect-rows @recipients 4
click "OK Command"
)S",
         4},
    };
    for (const Case& c : cases) {
        // The list and the options outlive a single run, so both are rebuilt for each case.
        // Otherwise the third case would start with the four recipients the second one left.
        list_.removeAll();
        addThree();
        options_ = plist::Dictionary::createMutable();
        options_->setBool(kFaxPromptDuplicateProperty, c.promptOn);
        auto r = run(c.script);
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(list_.count(), c.count);
        // The fallback is the opposite of the expected value, so this also proves that OK kept the
        // key in the dictionary.
        EXPECT_EQ(FaxOptionBool(options_.get(), kFaxPromptDuplicateProperty, !c.promptOn), c.promptOn);
    }
}

// For one recipient the alert names the number and the person, for several it gives only their
// count. Editing needs a single selected row, and saving a group needs a list that isn't empty.
TEST_F(LANFaxSetup, RemovePromptForOneAndForSeveral)
{
    addThree();
    // The first Remove is cancelled and must leave all three rows. The second removes Erika, so
    // rows 1 and 2 are then Hans and Ines, and removing both empties the list.
    auto r = run(R"S(open-setup
select @recipients 1
expect-enabled "Edit..."
click "Remove Command"
expect-text @title "Remove this recipient?"
expect-text @message "030 1234567 (Erika Muster) will be removed from the list."
answer "Cancel Command"
expect-rows @recipients 3
click "Remove Command"
answer "Remove Command"
expect-rows @recipients 2
select-rows @recipients 1 2
expect-disabled "Edit..."
click "Remove Command"
expect-text @message "2 recipients will be removed from the list."
answer "Remove Command"
expect-rows @recipients 0
expect-disabled "Save as Group..."
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(list_.count(), 0u);
}

TEST_F(LANFaxSetup, RemovingWithoutPromptAsksNothing)
{
    addThree();
    // Only the remove prompt is switched off. Row 2 is Hans, who must vanish at once with the
    // other two keeping their order.
    options_->setBool(kFaxPromptRemoveProperty, false);
    auto r = run(R"S(open-setup
select @recipients 2
click "Remove Command"
expect-no-window "Alert"
expect-rows @recipients 2
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(names(), (std::vector<std::string>{"Erika Muster", "Ines Iversen"}));
}

// An edit confirmed with OK takes the recipient out and appends it again, even if nothing was
// changed. A row number used before the edit therefore points at someone else afterwards.
TEST_F(LANFaxSetup, EditingWithoutChangesMovesTheRecipientToTheEnd)
{
    addThree();
    // Editing row 1 turns Erika, Hans, Ines into Hans, Ines, Erika. The double-click on row 1 then
    // opens Hans, who gets the organization and moves last, giving Ines, Erika, Hans.
    auto r = run(R"S(open-setup
select @recipients 1
click "Edit..."
expect-window "FaxRecipient"
expect-text "Name:" "Erika Muster"
expect-text "Fax Number:" "030 1234567"
click "OK Command"
double-click @recipients 1
type "Organization:" "Nordwind AG"
click "OK Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(names(), (std::vector<std::string>{"Ines Iversen", "Erika Muster", "Hans"}));
    // Kept as shown, the name keeps both its parts.
    EXPECT_EQ(list_.recipientAtIndex(1)->lastName()->utf8(), "Muster");
    EXPECT_EQ(list_.recipientAtIndex(2)->organization()->utf8(), "Nordwind AG");
}

// Ines is edited into a copy of Hans. Refusing the duplicate and cancelling the form must bring
// back her old values and also her old position, unlike a confirmed edit.
TEST_F(LANFaxSetup, AnEditThatDuplicatesIsRefusedAndPutBack)
{
    addThree();
    auto r = run(R"S(open-setup
select @recipients 3
click "Edit..."
clear "Name:"
type "Name:" "Hans"
clear "Fax Number:"
type "Fax Number:" "0405551111"
click "OK Command"
answer "No Command"
expect-window "FaxRecipient"
click "Cancel Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(names(), (std::vector<std::string>{"Erika Muster", "Hans", "Ines Iversen"}));
    EXPECT_EQ(list_.recipientAtIndex(2)->faxNumber()->utf8(), "089 555 2222");
}

TEST_F(LANFaxSetup, CancelRestoresListAndOptionsAfterEveryKindOfChange)
{
    addThree();
    options_->setInt32(kFaxSendSpeedProperty, 2);
    options_->setString(kFaxCoverSheetNotesProperty, "old notes");
    // Both snapshots are taken after the starting values are set, so they hold what Cancel has to
    // bring back, including the stored speed and notes.
    const std::string optionsBefore = xml(options_.get());
    const std::string listBefore = xml(list_.toTicket().get());
    // The nested dialogs are confirmed with their own OK, so their changes have really reached the
    // list and the options before the outer Cancel. Editing Erika moves her to the end, so the
    // next select of row 1 removes a different recipient.
    auto r = run(R"S(open-setup
click "Add Recipient..."
type "Name:" "Jana"
type "Fax Number:" "0711 555 3333"
click "OK Command"
select @recipients 1
click "Edit..."
type "Mailbox:" "12"
click "OK Command"
select @recipients 1
click "Remove Command"
answer "Remove Command"
click "Add From Address Book..."
select @groups "Sales Team"
click "Add Command"
tab @tabs "Cover Sheet"
choose @cover "Print a Cover Sheet..."
choose "Recipient's Information:" "Show Custom Text"
type @customText "All of you"
click "OK Command"
tab @tabs "Options"
choose @speed "Forced 4800 bps"
click "Cancel Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 2);
    EXPECT_EQ(xml(list_.toTicket().get()), listBefore);
    EXPECT_EQ(xml(options_.get()), optionsBefore);
}

// Changing the dialing options is one way out of the length dialog: the change must carry over to
// the setup dialog and nobody may be dropped from the list.
TEST_F(LANFaxSetup, DialingLengthDialogCatchesANumberTooLongWithPrefixAndCard)
{
    list_.append(MakeRecipient("Erika", "Muster", "030 1234567").get());
    // 31 dialing characters: with a 4-character prefix and a 16-digit card, 51.
    list_.append(MakeRecipient("Lena", "Weit", "0049 40 5557 3040 5060 7080 9010 203 40").get());
    options_->setString(kFaxDialingPrefixProperty, "0000");
    options_->setString(kFaxCreditCardProperty, "4111111111111111");
    // Erika's 10 characters plus 20 make 30, so only Lena is listed. Without the prefix her number
    // comes to 31 + 16 = 47, within the limit of 50, and the second OK on the setup dialog goes
    // through.
    auto r = run(R"S(open-setup
click "OK Command"
expect-window "MaxCharacters"
expect-rows @offenders 1
expect-text @description "With the dialing prefix and the credit card number (lengths 4 and 16), the numbers of these recipients are longer than the printer can dial (50 characters). Edit or remove them, or change the dialing options."
expect-disabled "Edit"
expect-checked "Dialing Prefix"
uncheck "Dialing Prefix"
expect-disabled @prefix
click "OK Command"
expect-window "LANFaxSetup"
tab @tabs "Options"
expect-unchecked "Dialing Prefix"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    EXPECT_FALSE(options_->contains(kFaxDialingPrefixProperty));
    EXPECT_EQ(Str(options_.get(), kFaxCreditCardProperty), "4111111111111111");
    EXPECT_EQ(list_.count(), 2u);
}

// The other way out is to change the recipients. One offender is removed and the other shortened,
// and the offender list must shrink with each step while prefix and card stay as they were.
TEST_F(LANFaxSetup, DialingLengthDialogRemovesAndEditsOffenders)
{
    list_.append(MakeRecipient("Lena", "Weit", "0049 40 5557 3040 5060 7080 9010 203 40").get());
    list_.append(MakeRecipient("Otto", "Lang", "0049 40 5557 3040 5060 7080 9010 203 41").get());
    options_->setString(kFaxDialingPrefixProperty, "0000");
    options_->setString(kFaxCreditCardProperty, "4111111111111111");
    auto r = run(R"S(open-setup
click "OK Command"
expect-rows @offenders 2
select @offenders 1
click "Remove"
answer "Remove Command"
expect-rows @offenders 1
double-click @offenders 1
clear "Fax Number:"
type "Fax Number:" "040 5557"
click "OK Command"
expect-rows @offenders 0
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(result_, 1);
    ASSERT_EQ(list_.count(), 1u);
    // The space typed in 040 5557 is refused by the field, so the stored number is digits only.
    // Its 7 characters plus 4 and 16 come to 27.
    EXPECT_EQ(list_.recipientAtIndex(0)->faxNumber()->utf8(), "0405557");
    EXPECT_EQ(Str(options_.get(), kFaxDialingPrefixProperty), "0000");
}

// The length is the recipient's own dialing string plus the lengths of prefix and card: 8 + 4 + 16
// = 28 for the first recipient.
TEST(FaxDialingLength, PrefixAndCardCountWithTheDialingString)
{
    FaxRecipientRef ext = MakeRecipient("A", nullptr, "555-1234 ext 9");
    EXPECT_EQ(FaxDialingLength(ext.get(), 0, 0), 8u);
    EXPECT_EQ(FaxDialingLength(ext.get(), 4, 16), 28u);
    FaxRecipientList list;
    list.append(MakeRecipient("Thirty", nullptr, std::string(30, '7').c_str()).get());
    list.append(MakeRecipient("ThirtyOne", nullptr, std::string(31, '7').c_str()).get());
    // The limit itself is allowed: 30 + 4 + 16 = 50 passes and 31 + 4 + 16 = 51 is reported. With
    // a 3-character prefix the longer number also comes to 50, so the last check finds nobody.
    const std::vector<FaxRecipient*> offenders = FindMaxCharacters(list, 4, 16);
    ASSERT_EQ(offenders.size(), 1u);
    EXPECT_EQ(offenders[0]->firstName()->utf8(), "ThirtyOne");
    EXPECT_TRUE(FindMaxCharacters(list, 3, 16).empty());
}

// The first visit unticks a box and cancels, so the second must find it ticked again. What is
// confirmed there reaches the dictionary together with the setup dialog's own OK.
TEST_F(LANFaxSetup, PreferencesChangeThePromptsOnlyWithOK)
{
    auto r = run(R"S(open-setup
click "Preferences"
expect-window "FaxPreferences"
expect-checked "Prompt Duplicate Recipient"
uncheck "Prompt Duplicate Recipient"
click "Cancel Command"
click "Preferences"
expect-checked "Prompt Duplicate Recipient"
uncheck "Prompt Duplicate Recipient"
uncheck "Prompt Remove Recipient"
click "OK Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_FALSE(FaxOptionBool(options_.get(), kFaxPromptDuplicateProperty, true));
    EXPECT_FALSE(FaxOptionBool(options_.get(), kFaxPromptRemoveProperty, true));
}

// The notes and their label form a pair: both keys are written or both are removed, so a label
// can't remain without its text. The choice to print a cover sheet survives empty notes.
TEST_F(LANFaxSetup, NotesAreStoredWithTheirLabelAndClearingThemRemovesBoth)
{
    options_->setBool(kFaxPrintCoverSheetProperty, true);
    options_->setString(kFaxCoverSheetNotesProperty, "Please call back.");
    options_->setString(kFaxCoverLocalizedNotesLabel, "Notes:");
    auto r = run(R"S(open-setup
tab @tabs "Cover Sheet"
expect-item @cover "Print a Cover Sheet..."
expect-text @notes "Please call back."
clear @notes
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_TRUE(FaxOptionBool(options_.get(), kFaxPrintCoverSheetProperty, false));
    EXPECT_FALSE(options_->contains(kFaxCoverSheetNotesProperty));
    EXPECT_FALSE(options_->contains(kFaxCoverLocalizedNotesLabel));

    // This run continues with the dictionary of the first one. The cover sheet is still switched
    // on there, which keeps the notes field usable, and the label is gone, so finding it
    // afterwards proves that the dialog wrote it.
    r = run(R"S(open-setup
tab @tabs "Cover Sheet"
type @notes "Two pages follow."
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(Str(options_.get(), kFaxCoverSheetNotesProperty), "Two pages follow.");
    EXPECT_EQ(Str(options_.get(), kFaxCoverLocalizedNotesLabel), "Notes:");
}

// The name is asked for before the number, and after either alert the form stays open for more
// typing.
TEST_F(LANFaxSetup, TheRecipientFormRequiresNameAndNumberAndLimitsItsFields)
{
    // Spaces and brackets are refused with a beep, so the first number shrinks to +49401, 6
    // characters. The 44 digits that follow fill the field to exactly 50 without a beep, and one
    // more digit is too many. The mailbox stops at 4.
    auto r = run(R"S(open-setup
click "Add Recipient..."
expect-focus "Name:"
click "OK Command"
expect-text @message "Enter the recipient's name."
answer "OK"
type "Name:" "Kai"
click "OK Command"
expect-text @message "Enter the recipient's fax number."
answer "OK"
type "Fax Number:" "+49 (40) 1"
expect-beep
expect-text "Fax Number:" "+49401"
type "Fax Number:" "12345678901234567890123456789012345678901234"
expect-no-beep
type "Fax Number:" "0"
expect-beep
type "Mailbox:" "12345"
expect-text "Mailbox:" "1234"
type "Mailbox:" "a"
expect-beep
click "OK Command"
click "OK Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(list_.count(), 1u);
    const FaxRecipient* k = list_.recipientAtIndex(0);
    EXPECT_EQ(k->faxNumber()->lengthUtf16(), 50u);
    EXPECT_EQ(k->mailbox()->utf8(), "1234");
    // Fields left blank come back as null, not as empty strings, so callers must test the pointer
    // before reading the text.
    EXPECT_EQ(k->organization(), nullptr);
    EXPECT_EQ(k->uid(), nullptr);
}

// The limit is checked when the form is confirmed, so the alert appears over the form, which stays
// open with its entry.
TEST_F(LANFaxSetup, TheThousandAndFirstRecipientIsRefusedFromTheAddDialog)
{
    // Filled directly to exactly 1000, the last length that is allowed, because adding them
    // through the dialog would need a script step for every field.
    for (int i = 0; i < 1000; ++i)
        list_.append(MakeRecipient(std::string("R").append(std::to_string(i)).c_str(), nullptr, "1").get());
    auto r = run(R"S(open-setup
click "Add Recipient..."
type "Name:" "One Too Many"
type "Fax Number:" "2"
click "OK Command"
expect-text @title "The recipient cannot be added."
expect-text @message "A fax job can have at most 1000 recipients, and the list is full."
answer "OK"
expect-window "FaxRecipient"
click "Cancel Command"
click "Cancel Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(list_.count(), 1000u);
}

TEST_F(LANFaxSetup, ColumnsSortByTheirTextsExactlyWithAbsentValuesFirst)
{
    addThree();
    // Erika gets beta and Ines gets Alpha, while Hans is left without an organization to show
    // where an absent value sorts.
    list_.recipientAtIndex(0)->setOrganization(plist::String::create("beta").get());
    list_.recipientAtIndex(2)->setOrganization(plist::String::create("Alpha").get());
    // By organization the order is Hans with none, then Alpha, then beta. Fax numbers are compared
    // as text, spaces included: 030 before 040 before 089.
    auto r = run(R"S(open-setup
check-names @recipients "Erika Muster|Hans|Ines Iversen"
sort-by @recipients name descending
check-names @recipients "Ines Iversen|Hans|Erika Muster"
sort-by @recipients orgn
check-names @recipients "Hans|Ines Iversen|Erika Muster"
sort-by @recipients faxn
check-names @recipients "Erika Muster|Hans|Ines Iversen"
click "Cancel Command"
)S");
    ASSERT_EQ(r.status, 0) << r.message;
}

// A dialog that fails to load must look like a Cancel to the caller: result 2, with no default
// options written and the list as it was.
TEST_F(LANFaxSetup, ADialogThatCannotBeMadeChangesNothingAndIsNotConfirmed)
{
    bundle::Bundle* bare = nullptr;
    {
        const faxtest::fs::path b = dir_ / "Bare.plugin" / "Contents";
        faxtest::fs::create_directories(b / "Resources");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the bundle is opened and reads it.
        std::ofstream(b / "Info.plist") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                           "<key>CFBundleIdentifier</key><string>com.ondak.test.bare</string>"
                                           "</dict></plist>\n";
        std::string error;
        bare = bundle::Bundle::open((dir_ / "Bare.plugin").string(), &error);
        ASSERT_NE(bare, nullptr) << error;
    }
    addThree();
    const std::string before = xml(list_.toTicket().get());
    // Called directly instead of through run(), because the bundle has only its Info.plist and no
    // dialog layouts, so there is no window for a script to act on.
    EXPECT_EQ(RunModalLANFaxSetup(bare, options_.get(), &list_), 2);
    EXPECT_EQ(xml(list_.toTicket().get()), before);
    EXPECT_EQ(options_->count(), 0u);
}

// Every field the fax layouts mark private ('OPDE' 'Opvt') is a secret
// field too, so that a failed script check never shows what it holds.
TEST_F(LANFaxSetup, EveryPrivateFieldOfTheLayoutIsSecret)
{
    // Counts the fields that were really checked. Without it the test would pass with nothing
    // tested if the property lookup stopped finding any.
    size_t privateFields = 0;
    for (const char* name :
         {"LANFaxSetup", "MaxCharacters", "FaxRecipient", "FaxABPicker", "SaveGroup", "CoverSheetSetup"}) {
        std::unique_ptr<toolkit::Window> w = faxui::LoadFaxWindow(bundle_, name);
        ASSERT_NE(w, nullptr) << name;
        w->root()->forEach([&](toolkit::View& v) {
            bool isPrivate = false;
            auto* field = toolkit::AsKind<toolkit::TextField>(&v);
            // A non-zero return means the property could not be read. Such a field counts as not
            // private, as does one whose value is false, and other kinds of view are skipped.
            if (!field || v.getPropertyValue<bool>(toolkit::FourCC("OPDE"), toolkit::FourCC("Opvt"), &isPrivate) != 0 ||
                !isPrivate)
                return;
            ++privateFields;
            EXPECT_TRUE(field->isSecret()) << name << " @" << v.name();
        });
    }
    // A private field added to or taken from these layouts changes the total, so this number has
    // to be updated along with them.
    EXPECT_EQ(privateFields, 8u) << "fax, phone, prefix and card fields of the dialogs";
}

// Control characters and Unicode noncharacters are dropped, a malformed byte becomes U+FFFD, and
// other text, including characters beyond 16 bits, passes unchanged.
TEST(FaxText, CleaningLeavesWhatATicketCanCarry)
{
    // Multiline text keeps tabs and turns CR LF or a lone CR into one LF; single-line text gets
    // one space for a line break or tab. The literal with b and c is split because a hex escape
    // would otherwise take those letters as further digits.
    struct Case {
        const char* in;
        bool multiline;
        const char* out;
    } cases[] = {
        {"Ana\xef\xbf\xbe Lima", false, "Ana Lima"},
        {"Nord\xef\xbf\xbfwind\x01\x1f", false, "Nordwind"},
        {"a\xc2\x85"
         "b\x7f"
         "c",
         false, "abc"},
        {"M\xc3\xbcller \xe2\x82\xac", false, "M\xc3\xbcller \xe2\x82\xac"},
        {"one\r\ntwo\rthree\tfour", true, "one\ntwo\nthree\tfour"},
        {"one\r\ntwo\tthree", false, "one two three"},
        {"bad \xff byte", false, "bad \xef\xbf\xbd byte"},
        {"\xef\xb7\x90plane\xf0\x9f\xbf\xbe", false, "plane"},
        {"\xf0\x9f\x93\xa0 fax", false, "\xf0\x9f\x93\xa0 fax"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanFaxText(c.in, c.multiline), c.out) << c.in;
}

} // namespace

// The "Accounting" pane: ticket keys both ways, what the controls show for
// each accounting system, the moves for network accounting, the key filter.

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/accounting/accounting_fixture.h"
#include "platform/system/c_ptr.h"

namespace accounting_test {
namespace {

using toolkit::AsKind;
using toolkit::TextField;

// Drives the accounting pane as a user would and compares the ticket items with what the controls
// show. A test usually seeds items with setNumber or setString, calls start so that the pane reads
// them, acts on the controls, and calls store before it reads the ticket back through number or
// string. The order matters: seeds made before start are what the controls begin with, and edits
// in the controls are looked for in the ticket only after store. The helpers below find controls
// by id and send choices, clicks and keys through the toolkit's user-input calls. The later tests
// cover the key filter, the help command and the drawn picture.
class AccountingPane : public AccountingDialog {
protected:
    // A failed ASSERT in this helper returns from the helper alone: the test is marked as failed
    // but runs on with the old system still chosen.
    void chooseSystem(int32_t value)
    {
        ASSERT_EQ(toolkit::UserChooseMenuItem(pane(kSystemPopupID), static_cast<uint16_t>(value)), 0);
    }
    void chooseType(int32_t value)
    {
        ASSERT_EQ(toolkit::UserChooseMenuItem(pane(kDefaultTypePopupID), static_cast<uint16_t>(value)), 0);
    }
    void click(int32_t id) { ASSERT_EQ(toolkit::UserClick(pane(id)), 0); }
    // Focus set by the program, so that keys reach fields the user could not
    // click (hidden for no accounting system).
    void typeInto(int32_t id, std::u16string_view text)
    {
        // Returning here when the focus is refused keeps the text from being typed into whichever
        // field had the focus before.
        ASSERT_EQ(window_->setFocus(pane(id)), 0);
        toolkit::UserTypeText(window_.get(), text);
    }
    // An id without a control reads as not shown, so EXPECT_FALSE(shown(id)) accepts an absent
    // control too, while EXPECT_TRUE needs it to exist.
    bool shown(int32_t id) { return pane(id) && pane(id)->isVisible(); }
    bool enabled(int32_t id) { return pane(id) && pane(id)->isEnabled(); }
    std::string text(int32_t id) { return FieldText(pane(id)); }
    std::string picture()
    {
        // The picture view carries the name of its image as a property of raw UTF-16 units, which
        // lets a test tell the pictures apart without drawing them.
        const std::vector<uint8_t>* b = pane(kPictureID)->propertyBytes(kPictureCreator, kPictureTag);
        // A view without the property gives an empty name, which matches neither picture.
        if (!b)
            return {};
        // The property is measured in bytes, two for each unit: "Accounting-Off.gif" has 18
        // characters and takes 36 bytes. The bytes are copied because a byte vector may not be
        // read as char16_t in place.
        std::u16string name(b->size() / 2, u'\0');
        std::memcpy(name.data(), b->data(), b->size());
        return toolkit::Utf16ToUtf8(name);
    }
};

TEST_F(AccountingPane, AFreshTicketReadsAsNoAccountingWithPromptingAndMasks)
{
    start();
    // No control is touched before this store, so the items checked below are the pane's own
    // defaults written out to the ticket.
    ASSERT_EQ(store(), 0);
    const std::pair<const char*, int32_t> expected[] = {
        {kAccountingSystemKey, 1},      {kAccountingPromptKey, 1}, {kAccountingMaskUserKey, 1},
        {kAccountingMaskAccountKey, 1}, {kAccountingTypeKey, 1},   {kAccountingEnterAtDeviceKey, 0},
        {kAccountingAuxiliaryKey, 0},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(number(key), value) << key;
        // The value alone would not show who owns the item or whether it is locked, so the item's
        // record is looked up as well.
        const printing::TicketItem* item = settings().getItemInfo(key);
        // Fatal, because the next two checks read through the pointer.
        ASSERT_NE(item, nullptr) << key;
        EXPECT_EQ(item->client, "com.pmvendor.printingmanager") << key;
        EXPECT_FALSE(item->locked) << key;
    }
    EXPECT_EQ(string(kAccountingUserIDKey), "");
    EXPECT_EQ(string(kAccountingAccountIDKey), "");

    // No accounting: only the system popup and the message.
    EXPECT_EQ(pane(kSystemPopupID)->value(), 1);
    EXPECT_TRUE(shown(kNoAccountingTextID));
    // Visibility is tested here, not the enabled state: without an accounting system these
    // controls are hidden altogether.
    for (int32_t id : {kPromptCheckID, kUseDefaultsCheckID, kDefaultUserFieldID, kDefaultUserLabelID,
                       kDefaultAccountFieldID, kDefaultAccountLabelID, kMaskUserCheckID, kMaskAccountCheckID,
                       kDefaultTypeLabelID, kDefaultTypePopupID, kAuxiliaryCheckID})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_EQ(picture(), "Accounting-Off.gif");
    // The pane sits centred in the dialog's view.
    const toolkit::Rect content = pane(kPaneViewID)->frame();
    // The offset is rounded down to a whole number. A view 500 wide around content 461 wide would
    // give 19.5, hence 19.
    EXPECT_FLOAT_EQ(content.x, std::floor((pane_->frame().width - content.width) / 2));
    EXPECT_FLOAT_EQ(content.y, std::floor((pane_->frame().height - content.height) / 2));
}

TEST_F(AccountingPane, TicketValuesReachTheControls)
{
    setNumber(kAccountingSystemKey, 2);
    setNumber(kAccountingPromptKey, 0);
    setNumber(kAccountingMaskUserKey, 0);
    setNumber(kAccountingMaskAccountKey, 1);
    // Type 1 would turn the default account field off under device accounting, so another type is
    // needed for the enabled checks below.
    setNumber(kAccountingTypeKey, 3);
    setNumber(kAccountingAuxiliaryKey, 1);
    setString(kAccountingUserIDKey, "alice");
    setString(kAccountingAccountIDKey, "ACC-7");
    start();
    EXPECT_EQ(pane(kSystemPopupID)->value(), 2);
    EXPECT_EQ(pane(kDefaultTypePopupID)->value(), 3);
    EXPECT_EQ(pane(kPromptCheckID)->value(), 0);
    // No item is seeded for this check box. It shows the opposite of the prompt item, so prompt 0
    // reads here as 1.
    EXPECT_EQ(pane(kUseDefaultsCheckID)->value(), 1);
    EXPECT_EQ(pane(kAuxiliaryCheckID)->value(), 1);
    EXPECT_EQ(text(kDefaultUserFieldID), "alice");
    EXPECT_EQ(text(kDefaultAccountFieldID), "ACC-7");
    EXPECT_EQ(picture(), "Accounting-On.gif");
    EXPECT_FALSE(shown(kNoAccountingTextID));
    // Defaults in use: fields and type on, masks off.
    for (int32_t id : {kDefaultUserFieldID, kDefaultAccountFieldID, kDefaultTypePopupID, kDefaultTypeLabelID})
        EXPECT_TRUE(enabled(id)) << id;
    // The mask boxes follow the prompt setting and not their own values: the account mask is
    // seeded as 1 and its box is disabled all the same.
    EXPECT_FALSE(enabled(kMaskUserCheckID));
    EXPECT_FALSE(enabled(kMaskAccountCheckID));
}

TEST_F(AccountingPane, UnreadableTicketValuesReadAsTheirDefaults)
{
    // Each seed is unreadable in its own way: a number too high, a string where a number belongs,
    // a negative number, and a number wider than 32 bits.
    setNumber(kAccountingSystemKey, 9);
    setString(kAccountingPromptKey, "yes");
    setNumber(kAccountingTypeKey, -4);
    // The low 32 bits of 2 to the 40th are all zero, so plain narrowing would give 0, a valid
    // "mask off". The 1 expected below shows that the value is refused and not truncated.
    settings().setItem(kAccountingMaskUserKey, plist::Number::createInt64(int64_t(1) << 40).get(), "test");
    start();
    // Storing replaces the unreadable values in the ticket with the defaults, so the checks can
    // read the ticket itself.
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingSystemKey), 1);
    EXPECT_EQ(number(kAccountingPromptKey), 1);
    EXPECT_EQ(number(kAccountingTypeKey), 1);
    EXPECT_EQ(number(kAccountingMaskUserKey), 1);
}

TEST_F(AccountingPane, NetworkAccountingMovesTheAccountIDUpAndDeviceAccountingBack)
{
    start();
    // Device accounting comes first because its layout is the home position that the frames below
    // record.
    chooseSystem(kAccountingDevice);
    // These frames are taken before the move. The first two must come back at the end, and the
    // other two mark the place the account ID moves to.
    const toolkit::Rect labelHome = pane(kDefaultAccountLabelID)->frame();
    const toolkit::Rect fieldHome = pane(kDefaultAccountFieldID)->frame();
    const toolkit::Rect typeLabel = pane(kDefaultTypeLabelID)->frame();
    const toolkit::Rect typePopup = pane(kDefaultTypePopupID)->frame();
    EXPECT_TRUE(shown(kDefaultTypePopupID));
    EXPECT_TRUE(shown(kAuxiliaryCheckID));

    chooseSystem(kAccountingNetwork);
    EXPECT_FALSE(shown(kDefaultTypeLabelID));
    EXPECT_FALSE(shown(kDefaultTypePopupID));
    EXPECT_FALSE(shown(kAuxiliaryCheckID));
    EXPECT_TRUE(shown(kDefaultAccountFieldID));
    const toolkit::Rect label = pane(kDefaultAccountLabelID)->frame();
    const toolkit::Rect field = pane(kDefaultAccountFieldID)->frame();
    // The account label takes over the corner of the hidden type label but keeps its own size.
    EXPECT_EQ(label.origin(), typeLabel.origin());
    EXPECT_EQ(label.size(), labelHome.size());
    EXPECT_FLOAT_EQ(field.x, typePopup.x);
    // Only the horizontal position comes from the type popup. The vertical one is measured from
    // the moved label, 8 below its bottom edge.
    EXPECT_FLOAT_EQ(field.y, label.bottom() + 8);
    EXPECT_EQ(field.size(), fieldHome.size());
    // The record keeps the home frames in 16-bit fields, so the expected edges are narrowed in the
    // same way before they are compared.
    EXPECT_EQ(record()->savedAccountLabelFrame.top, static_cast<int16_t>(labelHome.top()));
    EXPECT_EQ(record()->savedAccountFieldFrame.bottom, static_cast<int16_t>(fieldHome.bottom()));

    // Twice in a row changes nothing further.
    chooseSystem(kAccountingNetwork);
    // A second move measured from the frames already moved would shift the field again.
    EXPECT_EQ(pane(kDefaultAccountFieldID)->frame(), field);

    chooseSystem(kAccountingDevice);
    // This also shows that the repeated network choice did not save the moved frames over the home
    // ones, since the way back would then end in the wrong place.
    EXPECT_EQ(pane(kDefaultAccountLabelID)->frame(), labelHome);
    EXPECT_EQ(pane(kDefaultAccountFieldID)->frame(), fieldHome);
    EXPECT_TRUE(shown(kDefaultTypeLabelID));
    EXPECT_TRUE(shown(kDefaultTypePopupID));
    EXPECT_TRUE(shown(kAuxiliaryCheckID));

    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingSystemKey), kAccountingDevice);
}

TEST_F(AccountingPane, PromptingDisablesTheDefaultsAndForcesTheDefaultGroupAccount)
{
    setNumber(kAccountingSystemKey, 2);
    setNumber(kAccountingPromptKey, 0);
    // Type 2 is seeded so that the forced change to type 1 can be seen. With the default type the
    // popup would read 1 before the click as well.
    setNumber(kAccountingTypeKey, 2);
    start();
    EXPECT_EQ(pane(kDefaultTypePopupID)->value(), 2);
    // The prompt and use-defaults boxes work like a pair of radio buttons: a click sets the one
    // clicked and clears the other.
    click(kPromptCheckID);
    EXPECT_EQ(pane(kPromptCheckID)->value(), 1);
    EXPECT_EQ(pane(kUseDefaultsCheckID)->value(), 0);
    for (int32_t id : {kDefaultUserFieldID, kDefaultUserLabelID, kDefaultAccountFieldID, kDefaultAccountLabelID,
                       kDefaultTypePopupID, kDefaultTypeLabelID})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(kMaskUserCheckID));
    EXPECT_TRUE(enabled(kMaskAccountCheckID));
    // The popup's value changes along with its enabled state, and the store below writes that
    // forced 1 in place of the seeded 2.
    EXPECT_EQ(pane(kDefaultTypePopupID)->value(), 1);
    // Clicking it again keeps prompting on.
    click(kPromptCheckID);
    EXPECT_EQ(pane(kPromptCheckID)->value(), 1);
    // Both masks start at their default of 1. One click must bring the user mask to 0 and leave
    // the account mask alone.
    click(kMaskUserCheckID);
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingPromptKey), 1);
    EXPECT_EQ(number(kAccountingTypeKey), 1);
    EXPECT_EQ(number(kAccountingMaskUserKey), 0);
    EXPECT_EQ(number(kAccountingMaskAccountKey), 1);
}

TEST_F(AccountingPane, DefaultGroupAccountDisablesTheDefaultAccountIDForDeviceAccountingOnly)
{
    // With prompting on, every default field is disabled whatever the type, which would hide the
    // effect of the type tested here.
    setNumber(kAccountingPromptKey, 0);
    start();
    chooseSystem(kAccountingDevice);
    // No type is seeded, so the popup starts at type 1, the default group account, and the account
    // field is off from the start.
    EXPECT_EQ(pane(kDefaultTypePopupID)->value(), 1);
    EXPECT_FALSE(enabled(kDefaultAccountFieldID));
    EXPECT_FALSE(enabled(kDefaultAccountLabelID));
    EXPECT_TRUE(enabled(kDefaultUserFieldID));
    chooseType(kAccountTypeGeneral);
    EXPECT_TRUE(enabled(kDefaultAccountFieldID));
    EXPECT_TRUE(enabled(kDefaultAccountLabelID));
    chooseType(kAccountTypeDefaultGroup);
    EXPECT_FALSE(enabled(kDefaultAccountFieldID));
    // The type popup still stands at the default group account, but network accounting hides it
    // and its value no longer holds the account field back.
    chooseSystem(kAccountingNetwork);
    EXPECT_TRUE(enabled(kDefaultAccountFieldID));
}

TEST_F(AccountingPane, UsingDefaultsAgainShowsTheStoredDefaultCodes)
{
    setNumber(kAccountingSystemKey, 3);
    setNumber(kAccountingPromptKey, 0);
    setString(kAccountingUserIDKey, "stored-user");
    setString(kAccountingAccountIDKey, "stored-account");
    start();
    // The key lands after the text already there. The X is never stored, so it exists only in the
    // field.
    typeInto(kDefaultUserFieldID, u"X");
    EXPECT_EQ(text(kDefaultUserFieldID), "stored-userX");
    // Defaults are in use from the start, so prompting has to be chosen first for the next click
    // to be a real change back to them.
    click(kPromptCheckID);
    click(kUseDefaultsCheckID);
    EXPECT_EQ(pane(kUseDefaultsCheckID)->value(), 1);
    EXPECT_EQ(pane(kPromptCheckID)->value(), 0);
    // The field is filled again from the stored code, and the unstored X is dropped.
    EXPECT_EQ(text(kDefaultUserFieldID), "stored-user");
    EXPECT_EQ(text(kDefaultAccountFieldID), "stored-account");
}

TEST_F(AccountingPane, WritingWithoutPromptingSendsTheDefaultCodesTypedInThePane)
{
    setNumber(kAccountingPromptKey, 0);
    start();
    chooseSystem(kAccountingNetwork);
    // Both texts use punctuation that the key filter lets through: a dot and an at sign here, a
    // space and a slash in the account ID.
    typeInto(kDefaultUserFieldID, u"jane.doe@example");
    typeInto(kDefaultAccountFieldID, u"Dept 12/A");
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), "jane.doe@example");
    EXPECT_EQ(string(kAccountingAccountIDKey), "Dept 12/A");
    EXPECT_EQ(number(kAccountingPromptKey), 0);
    EXPECT_EQ(number(kAccountingSystemKey), 3);

    // And a later read shows them again.
    table().Sync(context_, sessionRef(), 1);
    // Reading the ticket back must not clear or alter the field it fills.
    EXPECT_EQ(text(kDefaultUserFieldID), "jane.doe@example");
}

TEST_F(AccountingPane, PromptingWritesTheCodesTakenAtPrintTimeNotTheDefaults)
{
    // The prompt item is left unset and so reads as 1. That is what sets this test apart from the
    // one above, where the typed codes are written.
    setNumber(kAccountingSystemKey, 3);
    setString(kAccountingUserIDKey, "from-an-earlier-job");
    start();
    ASSERT_EQ(store(), 0);
    // No code is taken at print time in this test, so an empty one is written, and the code left
    // by the earlier job does not stay in the ticket.
    EXPECT_EQ(string(kAccountingUserIDKey), "");
    EXPECT_EQ(string(kAccountingAccountIDKey), "");
}

TEST_F(AccountingPane, LongOrForeignTicketCodesAreCutToTheBuffer)
{
    setNumber(kAccountingPromptKey, 0);
    setNumber(kAccountingSystemKey, 3);
    // The limit is 79 bytes, and the two bytes of the é are the 79th and 80th. A cut at 79 would
    // leave half a character, so the whole é goes and 78 bytes remain.
    std::string longCode(78, 'a');
    longCode += "\xC3\xA9"; // é straddles byte 79
    longCode += std::string(100, 'b');
    setString(kAccountingUserIDKey, longCode);
    setString(kAccountingAccountIDKey, std::string(500, 'z'));
    start();
    EXPECT_EQ(text(kDefaultUserFieldID), std::string(78, 'a'));
    // One-byte characters can be cut anywhere, so this code fills all 79 bytes.
    EXPECT_EQ(text(kDefaultAccountFieldID), std::string(79, 'z'));
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(string(kAccountingUserIDKey), std::string(78, 'a'));
    EXPECT_EQ(string(kAccountingAccountIDKey).size(), 79u);
}

TEST_F(AccountingPane, TextPutIntoAFieldIsCutWhenStored)
{
    setNumber(kAccountingPromptKey, 0);
    setNumber(kAccountingSystemKey, 3);
    start();
    // What a paste puts there, past the filter.
    AsKind<TextField>(pane(kDefaultUserFieldID))->setText(std::string(75, 'p') + "\xE2\x82\xAC\xE2\x82\xAC");
    ASSERT_EQ(store(), 0);
    // Each euro sign takes three bytes. The first ends at byte 78 and fits in 79, the second would
    // end at byte 81 and is left out whole.
    EXPECT_EQ(string(kAccountingUserIDKey), std::string(75, 'p') + "\xE2\x82\xAC");
}

// ---- the key filter ------------------------------------------------------------

struct KeyCase {
    // A single UTF-16 unit, so the table can hold only characters of the basic plane. One that
    // needs two units is tried separately after the loop.
    char16_t key;
    bool accepted;
};

TEST_F(AccountingPane, OnlyTheIdentifierCharactersAreAccepted)
{
    setNumber(kAccountingPromptKey, 0);
    start();
    // Without an accounting system the filter refuses every character, so one has to be chosen
    // before single characters can be told apart.
    chooseSystem(kAccountingNetwork);
    const KeyCase cases[] = {
        {u'A', true},  {u'z', true},  {u'0', true},  {u'9', true},  {u' ', true},       {u'!', true},
        {u'#', true},  {u'$', true},  {u'%', true},  {u'&', true},  {u'\'', true},      {u'(', true},
        {u')', true},  {u'*', true},  {u'-', true},  {u'.', true},  {u'/', true},       {u':', true},
        {u'=', true},  {u'@', true},  {u'\\', true}, {u'^', true},  {u'_', true},       {u'~', true},
        {u'+', false}, {u',', false}, {u';', false}, {u'"', false}, {u'?', false},      {u'<', false},
        {u'[', false}, {u'{', false}, {u'|', false}, {u'`', false}, {u'\u00E9', false}, {u'\u20AC', false},
    };
    for (int32_t id : {kDefaultUserFieldID, kDefaultAccountFieldID}) {
        for (const KeyCase& c : cases) {
            // Emptying the field for each case keeps the length limit out of play and leaves just
            // the result of this one key.
            AsKind<TextField>(pane(id))->setText("");
            // The counter belongs to the whole application and keeps growing, so only its
            // difference across the key is meaningful.
            const uint64_t beeps = toolkit::Application::shared().beepCount();
            typeInto(id, std::u16string(1, c.key));
            EXPECT_EQ(text(id), c.accepted ? toolkit::Utf16ToUtf8(std::u16string(1, c.key)) : "")
                << "field " << id << " key U+" << std::hex << int(c.key);
            // The beep is part of the rule: one for a refused key, none for an accepted one.
            EXPECT_EQ(toolkit::Application::shared().beepCount() - beeps, c.accepted ? 0u : 1u)
                << "field " << id << " key U+" << std::hex << int(c.key);
        }
        // A character outside the basic plane never gets in either.
        AsKind<TextField>(pane(id))->setText("");
        // This character arrives as a surrogate pair, and neither half may stay in the field.
        typeInto(id, u"\U0001F600");
        EXPECT_EQ(text(id), "");
    }
}

TEST_F(AccountingPane, DeviceAccountingAdmitsThirtyTwoCharacters)
{
    setNumber(kAccountingPromptKey, 0);
    start();
    chooseSystem(kAccountingDevice);
    const std::u16string fortyA(40, u'a');
    // The first 32 keys are taken and the other 8 refused, so the field ends up full and not
    // empty.
    typeInto(kDefaultUserFieldID, fortyA);
    EXPECT_EQ(text(kDefaultUserFieldID), std::string(32, 'a'));

    const uint64_t beeps = toolkit::Application::shared().beepCount();
    typeInto(kDefaultUserFieldID, u"b");
    EXPECT_EQ(text(kDefaultUserFieldID), std::string(32, 'a'));
    EXPECT_EQ(toolkit::Application::shared().beepCount(), beeps + 1);

    // With part of the text selected the key replaces it.
    AsKind<TextField>(pane(kDefaultUserFieldID))->setSelection(0, 1);
    // The selected character goes as the new one comes in, 32 - 1 + 1 = 32, so a full field still
    // accepts the key.
    typeInto(kDefaultUserFieldID, u"b");
    EXPECT_EQ(text(kDefaultUserFieldID), std::string("b").append(31, 'a'));
    // The editing keys still work at the limit.
    AsKind<TextField>(pane(kDefaultUserFieldID))->setSelection(32, 32);
    // From position 32 the arrow moves the caret to 31. Backspace then removes the character
    // before it, leaving 31 characters, and Delete removes the one after it, leaving 30.
    toolkit::UserPressKey(window_.get(), toolkit::kKeyLeftArrow);
    toolkit::UserPressKey(window_.get(), toolkit::kKeyBackspace);
    EXPECT_EQ(text(kDefaultUserFieldID), std::string("b").append(30, 'a'));
    toolkit::UserPressKey(window_.get(), toolkit::kKeyDelete);
    EXPECT_EQ(text(kDefaultUserFieldID), std::string("b").append(29, 'a'));
}

TEST_F(AccountingPane, NetworkAccountingAdmitsSixtyFourCharacters)
{
    setNumber(kAccountingPromptKey, 0);
    start();
    chooseSystem(kAccountingNetwork);
    // The last six of the 70 keys are refused. The limit of 64 counts typed keys and is lower than
    // the 79 bytes that a stored code may have.
    typeInto(kDefaultAccountFieldID, std::u16string(70, u'7'));
    EXPECT_EQ(text(kDefaultAccountFieldID), std::string(64, '7'));
}

TEST_F(AccountingPane, WithoutAnAccountingSystemOnlyTheEditingKeysPass)
{
    setNumber(kAccountingPromptKey, 0);
    setString(kAccountingUserIDKey, "abc");
    start();
    ASSERT_EQ(pane(kSystemPopupID)->value(), 1);
    const uint64_t beeps = toolkit::Application::shared().beepCount();
    // The field is hidden for this system and gets its keys through the focus set by the program.
    // Each of the three letters is refused with its own beep.
    typeInto(kDefaultUserFieldID, u"xyz");
    EXPECT_EQ(text(kDefaultUserFieldID), "abc");
    EXPECT_EQ(toolkit::Application::shared().beepCount(), beeps + 3);
    // Editing keys skip the filter, so the text shrinks and the beep count stays where it was.
    toolkit::UserPressKey(window_.get(), toolkit::kKeyBackspace);
    EXPECT_EQ(text(kDefaultUserFieldID), "ab");
    EXPECT_EQ(toolkit::Application::shared().beepCount(), beeps + 3);
}

TEST_F(AccountingPane, AuxiliaryInterfaceIsStored)
{
    start();
    chooseSystem(kAccountingDevice);
    // The item starts at 0, so the first click must store 1 and the second must bring it back to
    // 0.
    click(kAuxiliaryCheckID);
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingAuxiliaryKey), 1);
    click(kAuxiliaryCheckID);
    ASSERT_EQ(store(), 0);
    EXPECT_EQ(number(kAccountingAuxiliaryKey), 0);
}

TEST_F(AccountingPane, HelpOpensThePageOfTheFeaturePlugInsBook)
{
    // A stand-in for the feature plug-in's bundle, published on the dialog's
    // default button as the shell publishes its own.
    char pattern[] = "/tmp/ondak-acct-help-XXXXXX";
    // mkdtemp creates the directory and writes its unique name into pattern, which is therefore an
    // array and not a constant.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string bundlePath = dir + "/Features.plugin";
    std::filesystem::create_directories(bundlePath + "/Contents/Resources/BookHelp/Accounting");
    // The first 21 characters of pattern are the fixed "/tmp/ondak-acct-help-". What follows is
    // the unique ending, which gives the bundle an identifier of its own in each run.
    std::ofstream(bundlePath + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.ondak.test.help-" +
               std::string(pattern + 21) +
               "</string><key>CFBundleHelpBookName</key><string>BookHelp</string>"
               "<key>CFBundleHelpBookFolder</key><string>BookHelp</string></dict></plist>\n";
    std::ofstream(bundlePath + "/Contents/Resources/BookHelp/Accounting/m_Accounting.htm") << "<html></html>\n";
    // Both files above were written through temporary streams, which close at the end of their
    // statements, so their contents are on disk by the time the bundle is opened.
    bundle::Bundle* features = bundle::Bundle::open(bundlePath);
    ASSERT_NE(features, nullptr);
    ASSERT_EQ(print_->setPropertyValue<bundle::Bundle*>(kBundlePropertyCreator, kBundlePropertyTag, features), 0);

    std::vector<std::string> opened;
    // A recorder takes the place of the real opener, so no browser starts and the address can be
    // examined.
    toolkit::SetURLOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return 0;
    });
    start();
    EXPECT_EQ(toolkit::SendCommand(window_.get(), kHelpCommand), 0);
    // The recorder refers to the local vector and must be gone before the test returns. The check
    // above is an EXPECT so that a failure cannot skip this line.
    toolkit::SetURLOpener({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find(bundlePath + "/Contents/Resources/BookHelp/Accounting/m_Accounting.htm"),
              std::string::npos)
        << opened[0];
    // Closed, the pane leaves the help command to others.
    table().Close(context_);
    // The pane was closed by hand, so the fixture's own flag has to be brought into line with it.
    opened_ = false;
    EXPECT_EQ(toolkit::SendCommand(window_.get(), kHelpCommand), kPMEventNotHandled);
    std::filesystem::remove_all(dir);
}

TEST_F(AccountingPane, HelpWithoutTheFeaturePlugInUsesTheAccountingBook)
{
    std::vector<std::string> opened;
    toolkit::SetURLOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return 0;
    });
    start();
    EXPECT_EQ(toolkit::SendCommand(window_.get(), kHelpCommand), 0);
    toolkit::SetURLOpener({});
    ASSERT_EQ(opened.size(), 1u);
    // Only the tail of the path is compared, because the directory holding the plug-in depends on
    // the build.
    EXPECT_NE(opened[0].find("OndakAccounting.plugin/Contents/Resources/"), std::string::npos) << opened[0];
    EXPECT_NE(opened[0].find("OndakAccountingHelp/Accounting/m_Accounting.htm"), std::string::npos) << opened[0];
}

TEST_F(AccountingPane, ThePicturesAreDrawn)
{
    start();
    // Draws the picture view onto a new, fully transparent surface and returns one whole pixel,
    // colour as well as alpha.
    auto pixelAlpha = [this]() {
        CPtr<cairo_surface_t, cairo_surface_destroy> s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 460, 460));
        toolkit::DrawView(*pane(kPictureID), CPtr<cairo_t, cairo_destroy>(cairo_create(s.get())).get());
        // Cairo may hold back drawing, so the surface is flushed before its memory is read
        // directly.
        cairo_surface_flush(s.get());
        // Inside the badge of both pictures, clear of its white mark.
        const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s.get()) +
                                                               ptrdiff_t(54) * cairo_image_surface_get_stride(s.get()));
        // Column 40 of row 54. The row was found with the stride, which counts bytes, and the
        // pixel is returned by value because the surface is destroyed on return.
        return px[40];
    };
    const uint32_t off = pixelAlpha();
    chooseSystem(kAccountingDevice);
    const uint32_t on = pixelAlpha();
    // The top byte of an ARGB32 pixel is its alpha. The surface began transparent, so a value
    // other than zero proves that something was drawn there.
    EXPECT_NE(off >> 24, 0u);
    EXPECT_NE(on >> 24, 0u);
    EXPECT_NE(off, on); // grey badge off, green badge on
}

} // namespace
} // namespace accounting_test

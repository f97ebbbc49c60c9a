// Input limiting: what typing is refused and which notification follows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/input_limit.h"
#include "platform/toolkit/toolkit.h"

using namespace toolkit;

namespace {

// The limits go on the field or combo box, but the handler sits on the window, so a test sees the
// notifications as a parent would. Each test sets its own limits, and typed keys reach the field
// because SetUp gives it the focus.
class InputLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = Window::create("W", {0, 0, 300, 100});
        window->show();
        ViewPtr f = View::create(ViewKind::TextField, {}, {0, 0, 100, 22});
        field = AsKind<TextField>(f.get());
        window->root()->addSubview(std::move(f));
        InstallEventHandler(
            window.get(),
            {{kEventClassInputLimit, kEventInputEmpty},
             {kEventClassInputLimit, kEventInputTooShort},
             {kEventClassInputLimit, kEventInputSufficient}},
            [this](Event& e) {
                // The codes used in all the tests: "no" for empty, "fw" for too short and "so" for
                // sufficient.
                notes.push_back(e.kind() == kEventInputEmpty ? "no" : e.kind() == kEventInputTooShort ? "fw" : "so");
                noted = e.view;
                return kNoErr;
            });
        UserFocus(field);
    }

    // Types one key; returns the notification it caused ("" for none) and
    // whether it beeped.
    std::pair<std::string, bool> press(char16_t c)
    {
        notes.clear();
        // The beep count is a running total for the whole application, so a beep shows only as a
        // difference between before and after the key.
        uint64_t beeps = Application::shared().beepCount();
        UserPressKey(window.get(), c);
        return {notes.empty() ? "" : notes.back(), Application::shared().beepCount() > beeps};
    }

    std::unique_ptr<Window> window;
    TextField* field = nullptr;
    std::vector<std::string> notes;
    View* noted = nullptr; // the direct object of the last notification
};

std::shared_ptr<CharacterSet> Digits()
{
    return std::make_shared<CharacterSet>(CharacterSet::decimalDigits());
}

} // namespace

TEST_F(InputLimit, DigitsFromFourToTen)
{
    LimitInputLengthAndCharacters(field, 4, 10, Digits());
    // The steps build on each other: every key acts on the text the step before left behind. "fw"
    // turns to "so" at the fourth digit, a letter is refused in between, and the eleventh digit is
    // refused because the field already holds ten.
    struct Step {
        char16_t key;
        const char* note;
        bool beep;
        const char* text;
    } steps[] = {
        {u'1', "fw", false, "1"},
        {u'2', "fw", false, "12"},
        {u'3', "fw", false, "123"},
        {u'4', "so", false, "1234"},
        {u'a', "", true, "1234"},
        {u'5', "so", false, "12345"},
        {u'6', "so", false, "123456"},
        {u'7', "so", false, "1234567"},
        {u'8', "so", false, "12345678"},
        {u'9', "so", false, "123456789"},
        {u'0', "so", false, "1234567890"},
        {u'1', "", true, "1234567890"},
        {kKeyBackspace, "so", false, "123456789"},
    };
    for (const Step& s : steps) {
        // press() clears the list of notes but not this pointer, so it is reset here for each
        // step.
        noted = nullptr;
        auto [note, beeped] = press(s.key);
        // An empty note means the key was refused, and then no notification may have arrived, so
        // the pointer has to be still null.
        EXPECT_EQ(noted, s.note[0] ? field : nullptr);
        EXPECT_EQ(note, s.note) << char(s.key);
        EXPECT_EQ(beeped, s.beep) << char(s.key);
        EXPECT_EQ(field->text(), s.text) << char(s.key);
    }
    int32_t max = 0, min = 0;
    EXPECT_EQ(field->getPropertyValue(kInputLimitCreator, kInputLimitMaxLengthTag, &max), kNoErr);
    EXPECT_EQ(field->getPropertyValue(kInputLimitCreator, kInputLimitMinLengthTag, &min), kNoErr);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(min, 4);
}

TEST_F(InputLimit, SelectionIsReplacedSoAFullFieldTakesMore)
{
    LimitInputLengthAndCharacters(field, 4, 10, Digits());
    field->setText("1234567890");
    // Selects "345". The length that counts is the one after the replacement: 10 - 3 + 1 = 8,
    // which fits although the field was full before the key.
    field->setSelection(2, 5);
    auto [note, beeped] = press(u'0');
    EXPECT_FALSE(beeped);
    EXPECT_EQ(note, "so");
    EXPECT_EQ(field->text(), "12067890");
}

// The maximum of 3 lies below the minimum of 4, so no text that fits can be sufficient. Deleting
// still works all the way down: "123", "12", "2", then empty.
TEST_F(InputLimit, DeletingIsNeverRefusedAndEmptySaysSo)
{
    LimitInputLengthAndCharacters(field, 4, 3, Digits());
    field->setText("123");
    EXPECT_EQ(press(kKeyBackspace), std::make_pair(std::string("fw"), false));
    // The arrow key changes no text but is followed by a notification all the same. It puts the
    // caret between 1 and 2, so the next backspace removes the 1 and the forward delete then takes
    // the 2.
    EXPECT_EQ(press(kKeyLeftArrow), std::make_pair(std::string("fw"), false));
    EXPECT_EQ(press(kKeyBackspace), std::make_pair(std::string("fw"), false));
    EXPECT_EQ(press(kKeyDelete), std::make_pair(std::string("no"), false));
    EXPECT_EQ(field->text(), "");
}

// A zero limit is not stored as a property, which is how no limit is told from a real one. An
// empty field still reports "no" and not "so".
TEST_F(InputLimit, MinimumZeroMeansAnyTextSuffices)
{
    LimitInputLengthAndCharacters(field, 0, 0, nullptr);
    EXPECT_FALSE(field->hasProperty(kInputLimitCreator, kInputLimitMinLengthTag));
    EXPECT_FALSE(field->hasProperty(kInputLimitCreator, kInputLimitMaxLengthTag));
    EXPECT_EQ(press(u'x').first, "so");
    EXPECT_EQ(press(kKeyBackspace).first, "no");
}

TEST_F(InputLimit, LimitingAgainDropsTheSetAndDoesNotDoubleTheHandler)
{
    LimitInputLengthAndCharacters(field, 2, 5, Digits());
    EXPECT_TRUE(press(u'x').second);
    // The weak pointer does not keep the set alive, so it expires as soon as the field lets go of
    // it.
    std::weak_ptr<const CharacterSet> watch =
        field->objectProperty<const CharacterSet>(kInputLimitCreator, kInputLimitCharactersTag);
    EXPECT_FALSE(watch.expired());
    // Passing no set has to remove the earlier one, after which the x refused above is accepted.
    LimitInputLengthAndCharacters(field, 2, 5, nullptr);
    EXPECT_TRUE(watch.expired());
    notes.clear();
    UserPressKey(window.get(), u'x');
    EXPECT_EQ(field->text(), "x");
    EXPECT_EQ(notes, (std::vector<std::string>{"fw"})); // one handler, one notification
}

TEST_F(InputLimit, LengthsCountUtf16Units)
{
    LimitInputLengthAndCharacters(field, 1, 3, nullptr);
    // The emoji lies outside the basic plane and takes a surrogate pair, so two visible characters
    // fill a maximum of three and the b is refused.
    UserTypeText(window.get(), u"a\U0001F600"); // 1 + 2 units
    EXPECT_EQ(field->length(), 3u);
    EXPECT_TRUE(press(u'b').second);
}

TEST_F(InputLimit, ComboListChoiceIsSufficientAndDisposalReleasesTheSet)
{
    ViewPtr c = View::create(ViewKind::ComboBox, {}, {0, 30, 100, 22});
    auto* combo = AsKind<ComboBox>(c.get());
    combo->appendItem("Saved");
    window->root()->addSubview(std::move(c));
    auto set = Digits();
    std::weak_ptr<CharacterSet> watch = set;
    // The set is moved in so that the test holds no reference of its own; otherwise the check
    // after the combo box is removed could not succeed.
    LimitInputLengthAndCharacters(combo, 4, 10, std::move(set));
    notes.clear();
    // "Saved" contains no digit, yet choosing it succeeds: the character set limits typing, not
    // the choice of a list item. Its five characters also meet the minimum of 4.
    EXPECT_EQ(UserChooseMenuItem(combo, 1), kNoErr);
    EXPECT_EQ(notes, (std::vector<std::string>{"so"}));
    EXPECT_EQ(noted, combo);
    EXPECT_FALSE(watch.expired());
    combo->removeFromParent();
    EXPECT_TRUE(watch.expired());
    // A null view is accepted and ignored; returning without a crash is the whole check.
    LimitInputLengthAndCharacters(nullptr, 1, 2, nullptr);
}

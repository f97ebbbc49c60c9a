// The spin control: arrows, field, companion slider, typing and parsing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/spin_control.h"
#include "platform/toolkit/toolkit.h"
#include "tests/platform/toolkit/lsan_font_caches.h"

using namespace toolkit;

namespace {

// Tests a spin control made of little arrows, a text field and a slider, with the value held by
// the arrows as a whole number. Changes come in through the setter, clicks, typing or the slider,
// and each test checks that the other parts follow. A decimals property scales what is shown, so
// 125 with one decimal reads 12.5. The locale decides the decimal separator and is remembered
// between calls, which is why the fixture resets it before and after each test.
constexpr FourCharCode kSig = FourCC("TEST");

class Spin : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLocale("en_US");
        ForgetSpinControlLocaleForTesting();
        window = Window::create("Spin", {0, 0, 300, 100});
        window->show();
        // The second number of each id is what the properties below refer to: field 1, arrows 2,
        // slider 3. The field with id 4 is linked to nothing and serves as a place to move the
        // focus to.
        ViewPtr a = View::create(ViewKind::LittleArrows, {kSig, 2}, {100, 0, 16, 22});
        ViewPtr f = View::create(ViewKind::TextField, {kSig, 1}, {0, 0, 80, 22});
        ViewPtr s = View::create(ViewKind::Slider, {kSig, 3}, {0, 30, 200, 22});
        ViewPtr other = View::create(ViewKind::TextField, {kSig, 4}, {0, 60, 80, 22});
        arrows = a.get();
        field = AsKind<TextField>(f.get());
        slider = s.get();
        otherField = other.get();
        arrows->setMaximum(200);
        slider->setMaximum(200);
        AsKind<LittleArrows>(arrows)->setIncrement(5);
        // The parts are linked by id and not by pointer. The arrows name the field and the slider,
        // and each of those names the arrows in return.
        int32_t one = 1, two = 2, three = 3;
        arrows->setPropertyValue(kSpinCreator, kSpinFieldTag, one);
        arrows->setPropertyValue(kSpinCreator, kSpinCompanionTag, three);
        field->setPropertyValue(kSpinCreator, kSpinArrowsTag, two);
        slider->setPropertyValue(kSpinCreator, kSpinArrowsTag, two);
        // The views join the window before CreateSpinControl is called, so the ids have a window
        // in which to be found.
        for (ViewPtr* v : {&a, &f, &s, &other})
            window->root()->addSubview(std::move(*v));
        ASSERT_EQ(CreateSpinControl(arrows), kNoErr);
        // The slider's action is set separately, as CreateSpinControl is given only the arrows.
        slider->setAction(&SpinSliderActionProc);
    }
    // The locale and the remembered copy must be reset together, or the next test could parse
    // numbers by the old rules.
    void TearDown() override
    {
        SetCurrentLocale("");
        ForgetSpinControlLocaleForTesting();
    }

    void decimals(uint32_t d) { arrows->setPropertyValue(kSpinCreator, kSpinDecimalsTag, d); }
    // The count belongs to the shared application and keeps growing, so only the difference across
    // the action matters.
    bool beeped(const std::function<void()>& action)
    {
        uint64_t before = Application::shared().beepCount();
        action();
        return Application::shared().beepCount() > before;
    }

    std::unique_ptr<Window> window;
    View* arrows = nullptr;
    TextField* field = nullptr;
    View* slider = nullptr;
    View* otherField = nullptr;
};

} // namespace

TEST_F(Spin, FieldShowsTheScaledValueWithItsSign)
{
    struct Case {
        int32_t value;
        uint32_t decimals;
        const char* tag; // 'angl', 'perc' or none
        const char* shown;
    } cases[] = {
        {125, 1, nullptr, "12.5"},   {125, 1, "perc", "12.5%"}, {45, 0, "angl", "45\u02DA"},
        {45, 0, "both", "45\u02DA"}, {7, 2, nullptr, "0.07"},   {200, 0, nullptr, "200"},
    };
    for (const Case& c : cases) {
        // The tags stay on the arrows from one case to the next, so both are removed before the
        // case sets its own.
        arrows->removeProperty(kSpinCreator, kSpinAngleTag);
        arrows->removeProperty(kSpinCreator, kSpinPercentTag);
        uint8_t yes = 1;
        // "both" differs from either name and so passes both comparisons, setting both tags; the
        // expected text shows that the angle sign then wins.
        if (c.tag && std::strcmp(c.tag, "perc") != 0)
            arrows->setProperty(kSpinCreator, kSpinAngleTag, &yes, 1);
        if (c.tag && std::strcmp(c.tag, "angl") != 0)
            arrows->setProperty(kSpinCreator, kSpinPercentTag, &yes, 1);
        decimals(c.decimals);
        EXPECT_EQ(SetSpinControlValue(arrows, c.value), kNoErr);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_TRUE(SpinControlIsInputValid(arrows));
        EXPECT_EQ(slider->value(), c.value);
    }
}

TEST_F(Spin, OutOfRangeBeepsClampsAndLeavesTheField)
{
    SetSpinControlValue(arrows, 100);
    // The value 250 is over the maximum of 200. The arrows stop at 200, but the field and the
    // slider keep the earlier 100, so after a refused call the parts disagree.
    EXPECT_TRUE(beeped([&] { EXPECT_EQ(SetSpinControlValue(arrows, 250), kParamErr); }));
    EXPECT_EQ(arrows->value(), 200);
    EXPECT_EQ(field->text(), "100");
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(SetSpinControlValue(nullptr, 1), kParamErr);
}

TEST_F(Spin, ArrowsStepAndStopAtTheLimits)
{
    // A step of 5 that would pass a limit stops there silently, as 197 + 5 gives 200. The beep
    // comes only when the arrows already stand at the limit and cannot move.
    struct Case {
        int32_t start;
        int16_t part;
        int32_t expected;
        bool beep;
    } cases[] = {
        {100, kPartUpButton, 105, false}, {197, kPartUpButton, 200, false}, {200, kPartUpButton, 200, true},
        {3, kPartDownButton, 0, false},   {0, kPartDownButton, 0, true},    {50, kPartDownButton, 45, false},
    };
    for (const Case& c : cases) {
        SetSpinControlValue(arrows, c.start);
        // The dummy text shows that the field is rewritten even when the value does not change.
        field->setText("typed");
        EXPECT_EQ(beeped([&] { UserClick(arrows, c.part); }), c.beep) << c.start;
        EXPECT_EQ(arrows->value(), c.expected) << c.start;
        EXPECT_EQ(field->text(), std::to_string(c.expected)) << "the field is rewritten";
    }
}

TEST_F(Spin, TypingIsFilteredAndParsed)
{
    decimals(1);
    SetSpinControlValue(arrows, 125);
    UserFocus(field);
    field->selectAll();
    // The refused letter must leave the selection alone, so the backspace that follows deletes the
    // whole text, and an empty field counts as 0.
    EXPECT_TRUE(beeped([&] { UserTypeText(window.get(), u"x"); }));
    EXPECT_EQ(field->text(), "12.5");
    UserPressKey(window.get(), kKeyBackspace);
    EXPECT_EQ(arrows->value(), 0);
    // With one decimal, -1.25 becomes -12.5 and is cut to -12, below the minimum of 0. The arrows
    // are clamped, but the field keeps what was typed and the input counts as invalid.
    UserTypeText(window.get(), u"-1.25");
    EXPECT_EQ(field->text(), "-1.25");
    EXPECT_EQ(arrows->value(), 0); // -12 clamped to the minimum
    EXPECT_FALSE(SpinControlIsInputValid(arrows));
    field->selectAll();
    // 19.99 becomes 199.9 and is cut to 199, which is in range and therefore valid.
    UserTypeText(window.get(), u"19.99");
    EXPECT_EQ(arrows->value(), 199); // truncated toward zero
    EXPECT_TRUE(SpinControlIsInputValid(arrows));
    EXPECT_EQ(slider->value(), 199);
    field->selectAll();
    UserTypeText(window.get(), u"25");
    EXPECT_EQ(arrows->value(), 200); // 250 clamped to the maximum
    EXPECT_FALSE(SpinControlIsInputValid(arrows));
    EXPECT_EQ(field->text(), "25");
    // Leaving the field replaces the typed 25 with the clamped value, 200 shown as 20.0, and the
    // input is valid again.
    UserFocus(otherField);
    EXPECT_EQ(field->text(), "20.0");
    EXPECT_TRUE(SpinControlIsInputValid(arrows));
}

TEST_F(Spin, ReturnBeepsAndGoesToTheWindow)
{
    int defaultPresses = 0;
    ViewPtr ok = View::create(ViewKind::PushButton, {}, {200, 60, 80, 22});
    ok->setCommand(FourCC("ok  "));
    window->root()->addSubview(std::move(ok));
    InstallEventHandler(window.get(), {{kEventClassCommand, kEventCommandProcess}}, [&](Event&) {
        ++defaultPresses;
        return kNoErr;
    });
    SetSpinControlValue(arrows, 10);
    UserFocus(field);
    // The field refuses Return as text and beeps, yet the key still reaches the window, where the
    // default button sends its command once.
    EXPECT_TRUE(beeped([&] { UserPressKey(window.get(), kKeyReturn); }));
    EXPECT_EQ(field->text(), "10");
    EXPECT_EQ(defaultPresses, 1);
}

TEST_F(Spin, ValidateHandlesEmptyAndUnparsableText)
{
    SetSpinControlValue(arrows, 50);
    // With the minimum raised to 10, the 0 read from an empty field is out of range, so the value
    // is clamped and the input is marked invalid.
    arrows->setMinimum(10);
    field->setText("");
    SpinControlValidate(field);
    EXPECT_EQ(arrows->value(), 10); // 0, clamped
    EXPECT_FALSE(SpinControlIsInputValid(arrows));
    field->setText("abc");
    // Back at a minimum of 0, unreadable text also reads as 0, but that is in range and so counts
    // as valid.
    arrows->setMinimum(0);
    SpinControlValidate(field);
    EXPECT_EQ(arrows->value(), 0);
    EXPECT_TRUE(SpinControlIsInputValid(arrows));
    // A trailing percent sign does not stop the number before it from being read.
    field->setText("45%");
    SpinControlValidate(field);
    EXPECT_EQ(arrows->value(), 45);
    SpinControlValidate(nullptr);
    SpinControlValidate(otherField); // no arrows: nothing
}

TEST_F(Spin, SliderMovesTheArrows)
{
    decimals(1);
    // The slider carries the unscaled value, so 42 goes to the arrows as it is and only the field
    // shows 4.2.
    EXPECT_EQ(UserMoveSlider(slider, 42), kNoErr);
    EXPECT_EQ(arrows->value(), 42);
    EXPECT_EQ(field->text(), "4.2");
    EXPECT_EQ(SpinControlGetRelatedArrows(slider), arrows);
    EXPECT_EQ(SpinControlGetRelatedArrows(otherField), nullptr);
}

TEST_F(Spin, InputValidationUsesTheLocale)
{
    EXPECT_TRUE(SpinControlValidateInput(u"12.5"));
    // A lone minus sign has to pass, because it is the first step in typing a negative number.
    EXPECT_TRUE(SpinControlValidateInput(u"-"));
    EXPECT_TRUE(SpinControlValidateInput(u"\b"));
    EXPECT_FALSE(SpinControlValidateInput(u"1,5"));
    EXPECT_FALSE(SpinControlValidateInput(u"a"));
    SetCurrentLocale("de_DE");
    // Without this call the separator remembered for en_US would still be used, and the comma
    // would be refused.
    ForgetSpinControlLocaleForTesting();
    EXPECT_TRUE(SpinControlValidateInput(u"1,5"));
    decimals(1);
    SetSpinControlValue(arrows, 125);
    EXPECT_EQ(field->text(), "12,5");
    field->setText("7,5");
    SpinControlValidate(field);
    EXPECT_EQ(arrows->value(), 75);
}

TEST_F(Spin, RedrawTargetIsUsedOnlyWhileAlive)
{
    ViewPtr preview = View::create(ViewKind::Custom);
    View* p = preview.get();
    arrows->setPropertyValue(kSpinCreator, kSpinRedrawTag, p);
    uint64_t before = p->displayRequestCount();
    SetSpinControlValue(arrows, 20);
    EXPECT_GT(p->displayRequestCount(), before);
    // The property still holds the address of the destroyed view, so the next call must find out
    // that it is stale without following it.
    preview.reset();
    EXPECT_EQ(SetSpinControlValue(arrows, 30), kNoErr); // a stale pointer is ignored
}

TEST(SpinCreate, WithoutFieldReportsTheMissingProperty)
{
    // These arrows have no window and no properties. Creation fails because the field is not
    // named, yet the action is already in place, so a failed call still leaves its mark on the
    // view.
    ViewPtr a = View::create(ViewKind::LittleArrows);
    EXPECT_EQ(CreateSpinControl(a.get()), kPropertyNotFoundErr);
    EXPECT_TRUE(bool(a->action()));
    EXPECT_EQ(CreateSpinControl(nullptr), kParamErr);
    EXPECT_FALSE(SpinControlIsInputValid(a.get()));
}

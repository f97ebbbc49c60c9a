// The editor's conversions and opening state, run in-process on the built
// OndakFeatures bundle with the scripted event source.

#include <gtest/gtest.h>

#include <string>

#include "controls/color_swatch.h"
#include "platform/toolkit/toolkit.h"
#include "tests/prefs/prefs_test_support.h"
#include "tests/watermark/watermark_test_support.h"
#include "watermark/editor/watermark_editor.h"

namespace {

// Offsets are held in inches whatever the display unit, while the control works in whole tenths of
// an inch or whole millimetres. So 0.5 in is 12.7 mm and shows as 13, and -4.2 in is -106.68 mm
// and shows as -107.
TEST(WatermarkEditorConversions, RoundAsWritten)
{
    struct ToControl {
        float offset;
        int32_t units, value;
    };
    // The 0.35f row needs the product kept in more than float precision: it is then about
    // 3.49999994 and rounds to 3. Rounded to float first, it would be exactly 3.5 and go to 4.
    const ToControl toControl[] = {
        {1.0f, kWatermarkUnitsInches, 10},      {0.25f, kWatermarkUnitsInches, 2},
        {0.35f, kWatermarkUnitsInches, 3}, // 0.35f is just below 0.35
        {-0.25f, kWatermarkUnitsInches, -2},    {1.0f, kWatermarkUnitsMillimeters, 25},
        {0.5f, kWatermarkUnitsMillimeters, 13}, {-4.2f, kWatermarkUnitsMillimeters, -107},
    };
    for (const auto& c : toControl)
        EXPECT_EQ(WatermarkOffsetToControl(c.offset, c.units), c.value) << c.offset << " in units " << c.units;
    EXPECT_FLOAT_EQ(WatermarkControlToOffset(25, kWatermarkUnitsInches), 2.5f);
    EXPECT_FLOAT_EQ(WatermarkControlToOffset(254, kWatermarkUnitsMillimeters), 10.0f);

    struct Switch {
        int32_t value, from, to, result;
    };
    // A switch of units passes through inches: 25 mm is 0.984 in, or 9.84 tenths, hence 10.
    const Switch switches[] = {
        {10, kWatermarkUnitsInches, kWatermarkUnitsMillimeters, 25},
        {25, kWatermarkUnitsMillimeters, kWatermarkUnitsInches, 10},
        {-42, kWatermarkUnitsInches, kWatermarkUnitsMillimeters, -107},
        {127, kWatermarkUnitsMillimeters, kWatermarkUnitsInches, 50},
        {5, kWatermarkUnitsInches, kWatermarkUnitsInches, 5},
    };
    for (const auto& s : switches)
        EXPECT_EQ(ConvertWatermarkPosition(s.value, s.from, s.to), s.result) << s.value;

    // The limit is half the page dimension, taken in points at 72 to the inch, and it is cut down,
    // not rounded. 612 points are 8.5 in, so half is 4.25 in or 107.95 mm, giving 107; rounding to
    // nearest would give 108, past the half page.
    EXPECT_EQ(WatermarkPositionLimit(612, kWatermarkUnitsInches), 42);
    EXPECT_EQ(WatermarkPositionLimit(792, kWatermarkUnitsInches), 55);
    EXPECT_EQ(WatermarkPositionLimit(612, kWatermarkUnitsMillimeters), 107);
    EXPECT_EQ(WatermarkPositionLimit(792, kWatermarkUnitsMillimeters), 139);
    EXPECT_EQ(WatermarkPositionLimit(595, kWatermarkUnitsMillimeters), 104);
}

TEST(WatermarkEditorConversions, HalvesGoToTheEvenNeighbour)
{
    // 2.5 and 7.5 tenths land on the even tenths; so do 63.5 mm.
    EXPECT_EQ(WatermarkOffsetToControl(0.25f, kWatermarkUnitsInches), 2);
    // 0.25 and 0.75 are exact in binary, so the products are true halves and really exercise the
    // tie rule.
    EXPECT_EQ(WatermarkOffsetToControl(0.75f, kWatermarkUnitsInches), 8);
    EXPECT_EQ(WatermarkOffsetToControl(-0.75f, kWatermarkUnitsInches), -8);
    EXPECT_EQ(ConvertWatermarkPosition(25, kWatermarkUnitsInches, kWatermarkUnitsMillimeters), 64); // 63.5
    EXPECT_EQ(ConvertWatermarkPosition(15, kWatermarkUnitsInches, kWatermarkUnitsMillimeters), 38); // 38.1
}

class WatermarkEditorDialog : public prefstest::FolderFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first. A fatal failure in SetUp makes gtest skip the test body, so
        // the tests use the bundle without checking it.
        FolderFixture::SetUp();
        std::string error;
        bundle = bundle::Bundle::open(std::string(ONDAK_BINARY_DIR) + "/bundles/OndakFeatures.plugin", &error);
        ASSERT_NE(bundle, nullptr) << error;
    }

    // Runs the editor on `record`; `script` acts in it.
    int32_t runEditor(WatermarkData* record, const std::string& script, int32_t* result)
    {
        toolkit::ScriptHost host;
        // Starts at -1 so that a script that never reaches its edit line cannot pass for a
        // successful run.
        int32_t status = -1;
        // The edit line stays in the modal editor while the script lines after it act on that
        // dialog. The command reports kNoErr whatever the editor returned, which keeps the
        // editor's own code, handed back in status, apart from script errors.
        host.command = [&](const toolkit::ScriptCommand& c, std::string*) -> int32_t {
            if (c.name != "edit")
                return toolkit::kScriptUnknownCommand;
            status = RunModalWatermarkEditorDialog(bundle, record, nullptr, "Edit", result);
            return toolkit::kNoErr;
        };
        toolkit::ScriptResult r = toolkit::RunScript("edit\n" + script, host);
        EXPECT_EQ(r.status, 0) << r.message;
        return status;
    }

    bundle::Bundle* bundle = nullptr;
};

// Colour parts are scaled by 65535 and cut: 0.5 gives 32767.5 and so 32767, 0.25 gives 16383. The
// vertical offset -0.25 shows as -2 tenths, so OK writes back -0.2 and not the original value.
TEST_F(WatermarkEditorDialog, OpensWithTheRecordsColourAndMode)
{
    wmtest::Record r = wmtest::TextRecord("Both");
    CopyWatermarkString(r->filename, sizeof r->filename, "pic.png");
    r->wellColorRed = 0.5f;
    r->wellColorGreen = 0.25f;
    r->wellColorBlue = 1.0f;
    r->xOffset = 1.0f;
    r->yOffset = -0.25f;
    int32_t result = 0;
    EXPECT_EQ(runEditor(r.get(),
                        "expect-checked @textMode\n"
                        "expect-property @swatch 'cSwh' 'colr' colour 32767,16383,65535\n"
                        "expect-value @horizontal 10\nexpect-value @vertical -2\n"
                        "expect-text @text \"Both\"\nexpect-text @pictureName \"pic.png\"\n"
                        "click \"OK Command\"\n",
                        &result),
              0);
    EXPECT_EQ(result, 1);
    // Text mode clears the file name; the offsets come back from the controls.
    EXPECT_STREQ(r->filename, "");
    EXPECT_STREQ(r->textString, "Both");
    EXPECT_FLOAT_EQ(r->xOffset, 1.0f);
    EXPECT_FLOAT_EQ(r->yOffset, -0.2f);
}

// Cancelling is reported through result as 2, with status 0, and the defaults filled in at opening
// remain in the record.
TEST_F(WatermarkEditorDialog, ANewRecordGetsTheDefaults)
{
    wmtest::Record r = wmtest::NewRecord();
    r->pageWidth = 612;
    r->pageHeight = 792;
    int32_t result = 0;
    EXPECT_EQ(runEditor(r.get(), "click \"Cancel Command\"\n", &result), 0);
    EXPECT_EQ(result, 2);
    EXPECT_STREQ(r->fontName, "ArialMT");
    EXPECT_EQ(r->fontSize, 72);
    EXPECT_EQ(r->angle, 45);
    EXPECT_EQ(r->scale, 100);
    EXPECT_EQ(r->density, 25);
    EXPECT_FLOAT_EQ(r->wellColorBlue, 1.0f);
    EXPECT_FLOAT_EQ(r->fontColorBlue, 1.0f);
    EXPECT_FLOAT_EQ(r->wellColorRed, 0.0f);
    EXPECT_EQ(r->units, DefaultWatermarkUnits());
}

// Bundle, record and result are required and give -50 when null; the third argument may be null,
// as runEditor passes it. A refused call leaves result as it was, hence the 7.
TEST_F(WatermarkEditorDialog, MissingArgumentsAreRefused)
{
    wmtest::Record r = wmtest::NewRecord();
    int32_t result = 7;
    EXPECT_EQ(RunModalWatermarkEditorDialog(nullptr, r.get(), nullptr, "", &result), -50);
    EXPECT_EQ(RunModalWatermarkEditorDialog(bundle, nullptr, nullptr, "", &result), -50);
    EXPECT_EQ(RunModalWatermarkEditorDialog(bundle, r.get(), nullptr, "", nullptr), -50);
    EXPECT_EQ(result, 7);
}

TEST(FontMenu, NumbersInNamesAreOrderedByValue)
{
    std::vector<std::string> names = {"Font 10", "Font 9", "font 2", "Alpha", "Font 1"};
    graphics::SortNamesNumerically(&names, "en_US");
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Font 1", "font 2", "Font 9", "Font 10"}));
    std::vector<graphics::FontFace> fonts = graphics::ListInstalledFontsForMenu("en_US");
    ASSERT_FALSE(fonts.empty());
    std::vector<std::string> shown;
    for (const auto& f : fonts)
        shown.push_back(f.displayName());
    // The installed fonts differ between machines, so the check is that sorting the menu's names
    // again changes nothing.
    std::vector<std::string> sorted = shown;
    graphics::SortNamesNumerically(&sorted, "en_US");
    EXPECT_EQ(shown, sorted);
}

} // namespace

// A family installed twice (as Type 1 and OpenType files, and as two
// TrueType files) in a fontconfig of its own: the face a watermark is
// resolved to is the file pango draws it with, so the glyphs recorded and
// the font program cut for printing come from the same file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/fonts.h"
#include "platform/graphics/text.h"
#include "tests/support/temp_folder.h"
#include "watermark/watermark_drawing.h"

namespace {

const char* const kNimbusType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kNimbusOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The fontconfig folder of the whole test program, made once.
testsupport::TempFolder* gFonts = nullptr; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

bool Installed(const char* path)
{
    return std::filesystem::is_regular_file(path);
}

WatermarkData Text(const char* text, const char* font)
{
    WatermarkData d{};
    std::snprintf(d.textString, sizeof d.textString, "%s", text);
    std::snprintf(d.fontName, sizeof d.fontName, "%s", font);
    d.fontSize = 72;
    d.angle = 45;
    d.pageWidth = 612;
    d.pageHeight = 792;
    return d;
}

struct Case {
    const char* postScriptName;
    const char* expectedFile; // the file pango draws (inside the private folder)
};

TEST(FontInstalledTwice, TheResolvedFaceIsTheFileTheLineIsDrawnWith)
{
    ASSERT_NE(gFonts, nullptr);
    const Case cases[] = {
        // Pango draws no Type 1 file: the OpenType file is the face.
        {"NimbusSans-Regular", "NimbusSans-Regular.otf"},
        {"DejaVuSans", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.postScriptName);
        graphics::FontFace face;
        bool exact = false;
        ASSERT_TRUE(graphics::ResolveFontByPostScriptName(k.postScriptName, &face, &exact));
        EXPECT_TRUE(exact);
        EXPECT_EQ(face.postScriptName, k.postScriptName);
        EXPECT_EQ(face.filePath.rfind(gFonts->path(), 0), 0u) << face.filePath;
        if (k.expectedFile) {
            EXPECT_EQ(std::filesystem::path(face.filePath).filename(), k.expectedFile);
        }

        WatermarkData data = Text("Draft", k.postScriptName);
        std::vector<uint16_t> glyphs;
        std::vector<graphics::GlyphRun> runs;
        ASSERT_TRUE(WatermarkGlyphRuns(data, &glyphs, &runs));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].filePath, face.filePath);
        EXPECT_EQ(runs[0].faceIndex, face.faceIndex);
        EXPECT_EQ(runs[0].glyphCount, 5u);

        // What drawing records is what that layout gives.
        ASSERT_TRUE(RecordWatermarkGlyphs(&data));
        ASSERT_EQ(data.glyphCount, 5);
        EXPECT_EQ(std::vector<uint16_t>(data.glyphs, data.glyphs + data.glyphCount), glyphs);
        FreeWatermarkGlyphs(&data);
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!Installed(kNimbusType1) || !Installed(kNimbusOpenType) || !Installed(kDejaVu)) {
        std::fprintf(stderr, "the URW Nimbus Sans (Type 1 and OpenType) or DejaVu Sans files are not installed\n");
        return 0;
    }
    // Fontconfig reads FONTCONFIG_FILE once, at its first use: set before any.
    testsupport::TempFolder fonts("ondak-font-twice");
    gFonts = &fonts;
    // The Type 1 file comes first in path order, where a lookup by name
    // found it before.
    std::filesystem::create_directories(fonts.file("fonts/a-type1"));
    std::filesystem::create_directories(fonts.file("fonts/opentype"));
    std::filesystem::copy_file(kNimbusType1, fonts.file("fonts/a-type1/NimbusSans-Regular.t1"));
    std::filesystem::copy_file(kNimbusOpenType, fonts.file("fonts/opentype/NimbusSans-Regular.otf"));
    // One family in two TrueType files: either may be the one drawn.
    std::filesystem::copy_file(kDejaVu, fonts.file("fonts/DejaVuSans-a.ttf"));
    std::filesystem::copy_file(kDejaVu, fonts.file("fonts/DejaVuSans-z.ttf"));
    const std::string config =
        fonts.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts.file("fonts") +
                                      "</dir><cachedir>" + fonts.file("cache") + "</cachedir></fontconfig>\n");
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    return RUN_ALL_TESTS();
}

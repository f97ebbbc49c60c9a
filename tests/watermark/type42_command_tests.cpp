// The ondak-type42 command: arguments, default font name, output and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/watermark/type42_process.h"
#include "tests/watermark/type42_sfnt_writer.h"
#include "watermark/type42.h"

using namespace type42test;

namespace {

const std::string kCommand = ONDAK_TYPE42_COMMAND;

class Type42Command : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }

    // Writes `font` into the temporary folder and returns its path.
    std::string Save(const Bytes& font, const std::string& name = "font.ttf")
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, font.data(), font.size()));
        return path;
    }

    static Bytes NamedFont(const std::u16string& postScriptName)
    {
        SfntWriter w = MakeFont({8, 12});
        w.find("name")->data = MakeName({{3, 1, 0x409, 6, Utf16BE(postScriptName)}});
        return w.build();
    }

    static std::string Library(const Bytes& font, const std::string& name)
    {
        std::vector<uint8_t> out;
        EXPECT_EQ(convertTTFtoPS42(font.data(), font.size(), name, out), kType42NoErr);
        return std::string(out.begin(), out.end());
    }

    TempDir dir;
};

TEST_F(Type42Command, HelpGoesToStdout)
{
    for (const char* flag : {"--help", "-h"}) {
        RunResult r = RunProgram({kCommand, flag}, dir);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Usage: ondak-type42 [-o FILE] FONT.ttf [FONTNAME]\n", 0), 0u);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Type42Command, DefaultNameComesFromTheNameTable)
{
    Bytes font = NamedFont(u"Sample-Bold");
    RunResult r = RunProgram({kCommand, Save(font)}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Library(font, "Sample-Bold"));
}

TEST_F(Type42Command, GivenNameAndOutputFile)
{
    Bytes font = NamedFont(u"Sample-Bold");
    std::string output = dir.file("out.t42");
    RunResult r = RunProgram({kCommand, "-o", output, Save(font), "Other"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadText(output), Library(font, "Other"));
}

TEST_F(Type42Command, RefusedFontsExitWithTheReason)
{
    HeadSpec badMagic;
    badMagic.magic = 1;
    SfntWriter badMagicFont = MakeFont({4}, badMagic);
    badMagicFont.find("name")->data = MakeName({{3, 1, 0x409, 6, Utf16BE(u"N")}});
    SfntWriter nameFormat1 = MakeFont();
    nameFormat1.find("name")->data = MakeName({{3, 1, 0x409, 6, Utf16BE(u"N")}}, 1);
    const struct {
        const char* what;
        Bytes font;
        std::vector<std::string> messages;
    } cases[] = {
        {"bad magic", badMagicFont.build(),
         {": not converted: bad magic number in the 'head' table"}},
        {"name format", nameFormat1.build(), {": not converted: 'name' table format is not 0"}},
        {"no PostScript name", MakeFont().build(),
         {": no PostScript name in the 'name' table; give FONTNAME"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output = dir.file("refused.t42");
        RunResult r = RunProgram({kCommand, "-o", output, Save(c.font)}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        for (const std::string& message : c.messages)
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // The converter's own diagnostics stay out of the command's messages.
        EXPECT_EQ(r.err.find("DEBUG:"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(Type42Command, UnreadableFileAndUsageErrors)
{
    RunResult missing = RunProgram({kCommand, dir.file("absent.ttf"), "F"}, dir);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read " + dir.file("absent.ttf")), std::string::npos);

    const std::vector<std::vector<std::string>> usage = {
        {kCommand}, {kCommand, "a.ttf", "Name", "extra"}, {kCommand, "-x", "a.ttf"},
        {kCommand, "a.ttf", "-o"}};
    for (const auto& argv : usage) {
        RunResult r = RunProgram(argv, dir);
        EXPECT_EQ(r.exitCode, 2) << argv.size();
        EXPECT_NE(r.err.find("Usage: ondak-type42"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

} // namespace

/*
 * Checks the helpers the other tests lean on: the temporary folder, the capture of descriptor 2
 * and the inline PPD text. Scopes do much of the work, since two of the helpers act in their
 * destructors.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/mini_ppd.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(TempFolder, HoldsWhatIsWrittenAndGoesAwayWithItsContents)
{
    // Kept outside the inner scope so the path can still be checked after the folder object is
    // gone.
    std::string path;
    {
        testsupport::TempFolder folder("ondak-support");
        ASSERT_TRUE(folder.ok());
        path = folder.path();
        EXPECT_NE(path.find("/ondak-support-"), std::string::npos) << path;
        // The explicit length of 7 keeps the NUL and "two"; a plain literal would stop after
        // "one".
        const std::string file = folder.write("a/b/note.txt", std::string("one\0two", 7));
        EXPECT_EQ(file, folder.file("a/b/note.txt"));
        EXPECT_EQ(testsupport::ReadFileBytes(file), std::string("one\0two", 7));
        ASSERT_TRUE(std::filesystem::is_directory(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFolder, TwoFoldersAreDistinct)
{
    testsupport::TempFolder a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.path(), b.path());
}

TEST(StderrCapture, CollectsLinesUntilAskedAndThenLetsGo)
{
    // Captures nest: this one stands in for the real stream and receives what is written once the
    // inner capture has let go.
    testsupport::StderrCapture outer;
    {
        testsupport::StderrCapture capture;
        std::fprintf(stderr, "first line\nsecond");
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"first line", "second"}));
        std::fprintf(stderr, "after");
        // A second call returns the stored text, without the "after" written since.
        EXPECT_EQ(capture.text(), "first line\nsecond");
    }
    // Restored: later writes reach the stream that was there before.
    EXPECT_EQ(outer.text(), "after");
}

TEST(MiniPPD, CarriesTheDeclarationManufacturerAndBody)
{
    const std::string ppd =
        testsupport::MiniPPD("*LanguageEncoding: ISOLatin1\n", "*PageRegion: \"\"\n*Body: \"x\"\n", "Other");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(ppd.rfind("*PPD-Adobe: \"4.3\"\n", 0), 0u);
    EXPECT_NE(ppd.find("*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"), std::string::npos);
    EXPECT_NE(ppd.find("*Manufacturer: \"Other\"\n"), std::string::npos);
    const std::string body = "*Body: \"x\"\n";
    ASSERT_GT(ppd.size(), body.size());
    EXPECT_EQ(ppd.substr(ppd.size() - body.size()), body);
}

} // namespace

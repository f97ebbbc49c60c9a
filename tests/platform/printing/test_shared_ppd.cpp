/*
 * Exercises OpenSharedPPD, which hands out shared pointers to parsed PPD files. Opening the same
 * unchanged file in the same reading must give the same object, while a changed file or another
 * reading must give a different one. Each test writes its own PPD into a temporary folder, opens
 * it, alters it and opens it again, comparing pointers to see whether a parse was shared. Failures
 * are followed through the error string: a missing file, a file that is no PPD, then a good one
 * under the same path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/printing/shared_ppd.h"
#include "tests/support/mini_ppd.h"
#include "tests/support/temp_folder.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

using printing::OpenSharedPPD;
using printing::PPDReading;

// The padding goes into a "*%" comment line, so it alters the size of the file but nothing that is
// parsed. "Ondak" and "Ondek" with no padding give files of equal length.
std::string Maker(const std::string& manufacturer, const std::string& padding = "")
{
    return testsupport::MiniPPD("*LanguageEncoding: ISOLatin1\n", "*% " + padding + "\n", manufacturer);
}

TEST(SharedPPD, OneParseServesEveryOpenOfTheSameFile)
{
    testsupport::TempFolder dir;
    const std::string path = dir.write("a.ppd", Maker("Ondak"));
    std::shared_ptr<ppd_file_t> first = OpenSharedPPD(path);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->manufacturer, "Ondak");
    EXPECT_EQ(OpenSharedPPD(path), first);
    EXPECT_EQ(OpenSharedPPD(dir.path() + "/./a.ppd"), first) << "by another name";
    first.reset();
    EXPECT_NE(OpenSharedPPD(path), nullptr) << "kept after its last holder let go";
    std::shared_ptr<ppd_file_t> localized = OpenSharedPPD(path, PPDReading::Localized);
    ASSERT_NE(localized, nullptr);
    EXPECT_NE(localized, OpenSharedPPD(path)) << "localizing changes texts: a parse of its own";
    EXPECT_EQ(OpenSharedPPD(path, PPDReading::Localized), localized);
}

// A file that is no longer what was parsed is parsed again; whoever holds
// the old parse keeps it whole.
TEST(SharedPPD, AChangedOrReplacedFileIsParsedAgainAndHoldersKeepTheirs)
{
    // The lambdas capture nothing, which lets them convert to plain function pointers; folder and
    // path therefore come in as arguments.
    const struct {
        const char* what;
        void (*change)(const testsupport::TempFolder& dir, const std::string& path);
        const char* manufacturer;
    } cases[] = {
        {"rewritten in place",
         [](const testsupport::TempFolder& dir, const std::string&) { dir.write("a.ppd", Maker("Quillmark")); },
         "Quillmark"},
        {"replaced by another file",
         [](const testsupport::TempFolder& dir, const std::string& path) {
             // After the rename the path leads to another file, and the padding makes its size
             // differ as well.
             const std::string other = dir.write("b.ppd", Maker("Other", "longer"));
             ASSERT_EQ(0, std::rename(other.c_str(), path.c_str()));
         },
         "Other"},
        {"one byte changed, same size",
         [](const testsupport::TempFolder& dir, const std::string&) { dir.write("a.ppd", Maker("Ondek")); }, "Ondek"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder dir;
        const std::string path = dir.write("a.ppd", Maker("Ondak"));
        // Holding this parse through the change keeps its address in use, so the pointer
        // comparison below cannot be upset by a new parse landing at the same address.
        std::shared_ptr<ppd_file_t> before = OpenSharedPPD(path);
        ASSERT_NE(before, nullptr);
        c.change(dir, path);
        std::shared_ptr<ppd_file_t> after = OpenSharedPPD(path);
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before);
        EXPECT_STREQ(after->manufacturer, c.manufacturer);
        EXPECT_STREQ(before->manufacturer, "Ondak");
        EXPECT_EQ(OpenSharedPPD(path), after);
    }
}

TEST(SharedPPD, AFileThatCannotBeOpenedGivesLibcupsReasonAndIsTriedAgain)
{
    testsupport::TempFolder dir;
    // Nothing has been written under this name yet, so the first open meets a missing file.
    const std::string path = dir.file("later.ppd");
    std::string error;
    EXPECT_EQ(OpenSharedPPD(path, PPDReading::AsWritten, &error), nullptr);
    EXPECT_FALSE(error.empty());
    dir.write("later.ppd", "This is not a printer description.\n");
    EXPECT_EQ(OpenSharedPPD(path, PPDReading::AsWritten, &error), nullptr);
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    dir.write("later.ppd", Maker("Ondak"));
    EXPECT_NE(OpenSharedPPD(path, PPDReading::AsWritten, &error), nullptr);
    // Success must also clear the message that the failed open before it left in the string.
    EXPECT_EQ(error, "");
    EXPECT_EQ(OpenSharedPPD("", PPDReading::AsWritten, &error), nullptr);
}

} // namespace

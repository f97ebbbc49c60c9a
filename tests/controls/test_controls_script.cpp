// The dialog of the controls fixture driven end to end by scripts.

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "platform/system/c_ptr.h"

namespace {

// The status stays -1 when the driver could not be started or did not exit normally, which keeps
// both apart from the exit codes 0 and 2 that the tests expect.
struct DriverRun {
    int status = -1;
    std::string output;
};

// Runs the driver on a copy of the script in the test's own folder, where the first test then
// looks for limits.png. The source tree's script is left as it is.
DriverRun RunDriver(const std::string& script, const std::string& folder)
{
    std::string copy = folder + "/" + std::filesystem::path(script).filename().string();
    std::filesystem::copy_file(script, copy);
    // The driver's error stream is joined to its output, so its messages about failed lines can be
    // searched and shown with a failed check.
    std::string cmd =
        std::string(ONDAK_CONTROLS_DRIVER) + " '" + ONDAK_TEST_DATA + "/ControlsFixture.plugin' '" + copy + "' 2>&1";
    DriverRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    // Everything is read before pclose, so that the driver can finish writing; fread returns 0 at
    // the end of the output and that ends the loop.
    while (size_t n = fread(buf, 1, sizeof buf, p))
        r.output.append(buf, n);
    int st = pclose(p);
    // pclose returns a wait status, not an exit code, so it has to be taken apart first.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class ControlsScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "controls-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer
        // and the folder name is read afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        folder = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

} // namespace

TEST_F(ControlsScript, EveryEdgeCaseOfLimitsAndSpinControl)
{
    DriverRun r = RunDriver(std::string(ONDAK_TEST_DATA) + "/limits.script", folder);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("dialog result 1"), std::string::npos) << r.output;
    CPtr<cairo_surface_t, cairo_surface_destroy> png(
        cairo_image_surface_create_from_png((folder + "/limits.png").c_str()));
    // Cairo hands back a surface object even when the file is missing or damaged, so the status
    // has to be tested and not the pointer.
    EXPECT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png.get()), 2 * 460);
}

TEST_F(ControlsScript, AFailingLineStopsWithStatusTwo)
{
    DriverRun r = RunDriver(std::string(ONDAK_TEST_DATA) + "/failing.script", folder);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("line 4: control \"OK Command\" is disabled"), std::string::npos) << r.output;
    // The script must stop at the failing line, before the dialog is confirmed.
    EXPECT_EQ(r.output.find("dialog result 1"), std::string::npos) << r.output;
}

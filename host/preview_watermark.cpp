/*
 * Draws a watermark page for the preview by running the ondak-watermark program and parsing the
 * PDF it writes to its output. WatermarkTool() looks for the program in the folder given to
 * SetPreviewToolFolder(), or beside the running program when none is set. The failures found here
 * return null with the reason in error, which must not be null.
 */
#include "host/preview_watermark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/child_output.h"
#include "host/presenter_loader.h"
#include "platform/graphics/pdf.h"
#include "platform/system/folders.h"

namespace host {

namespace {

// A watermark page is small; anything larger is no answer of the tool.
constexpr size_t kMostBytes = 64u << 20;

bool IsExecutable(const std::string& path)
{
    // A directory can pass the X_OK test too, so the file must also be a regular one.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string& ToolFolder()
{
    // A static inside the function is built on first use, and the returned reference lets
    // SetPreviewToolFolder() assign to it.
    static std::string folder;
    return folder;
}

// Beside the running program: installed together, and built together in
// the build tree's bin folder.
std::string WatermarkTool()
{
    const std::string folder = ToolFolder().empty() ? ProgramFolder() : ToolFolder();
    if (folder.empty() || !IsExecutable(folder + "/ondak-watermark"))
        return {};
    return folder + "/ondak-watermark";
}

} // namespace

void SetPreviewToolFolder(const std::string& folder)
{
    // An empty folder brings back the search beside the running program.
    ToolFolder() = folder;
}

std::unique_ptr<graphics::PdfDocument> RenderPreviewWatermark(const std::string& name, double widthPoints,
                                                              double heightPoints, std::string* error)
{
    const std::string tool = WatermarkTool();
    if (tool.empty()) {
        *error = "ondak-watermark is not installed beside the program";
        return nullptr;
    }
    char page[64];
    // Sizes are rounded to two decimals: 595.276 by 841.89 points gives "595.28x841.89".
    snprintf(page, sizeof page, "%.2fx%.2f", widthPoints, heightPoints);
    // An argument vector, never a shell: the name is the user's text.
    std::vector<std::string> args = {tool,       "--name", name, "--page", page, "--transparent",
                                     "--format", "pdf",    "-o", "-"};
    if (const auto support = systemfolders::SupportFolder()) {
        args.push_back("--support-folder");
        args.push_back(*support);
    }
    // args is given away here, while tool is a separate string and can still name the program in
    // the error below.
    const ChildOutput drawn = RunForOutput(std::move(args), false, kMostBytes);
    if (drawn.spawnError != 0) {
        *error = tool + ": " + strerror(drawn.spawnError);
        return nullptr;
    }
    if (!drawn.ok()) {
        *error = drawn.tooLarge ? "ondak-watermark wrote more than a page"
                                : "ondak-watermark could not draw watermark \"" + name + "\" (exit status " +
                                      std::to_string(drawn.exitStatus) + ")";
        return nullptr;
    }
    return graphics::PdfDocument::openBytes(drawn.bytes, error);
}

} // namespace host

#include "host/preview_watermark.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/graphics/pdf.h"
#include "host/presenter_loader.h"
#include "platform/system/folders.h"

namespace host {

namespace {

// A watermark page is small; anything larger is no answer of the tool.
constexpr size_t kMostBytes = 64u << 20;

bool IsExecutable(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string& ToolFolder()
{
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
    snprintf(page, sizeof page, "%.2fx%.2f", widthPoints, heightPoints);
    // An argument vector, never a shell: the name is the user's text.
    std::vector<std::string> args = {tool,       "--name", name, "--page", page, "--transparent",
                                     "--format", "pdf",    "-o", "-"};
    if (const auto support = systemfolders::SupportFolder()) {
        args.push_back("--support-folder");
        args.push_back(*support);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = std::string("no pipe: ") + strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        *error = tool + ": " + strerror(spawned);
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    bool tooLarge = false;
    for (;;) {
        unsigned char buffer[65536];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (bytes.size() + size_t(got) > kMostBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(out[0]);
    if (tooLarge)
        kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (tooLarge || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = tooLarge ? "ondak-watermark wrote more than a page"
                          : "ondak-watermark could not draw watermark \"" + name + "\" (exit status " +
                                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return nullptr;
    }
    return graphics::PdfDocument::openBytes(bytes, error);
}

} // namespace host

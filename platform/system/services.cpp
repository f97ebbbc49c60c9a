/*
 * Opens URLs and local help pages through a process-wide opener, or through xdg-open when none is
 * set. The two help functions each find a page on disk, turn its path into a file URL with an
 * optional anchor and end in OpenURL, so a replaced opener sees those requests too.
 */
#include "platform/system/services.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/system/folders.h"
#include "platform/system/status.h"

namespace toolkit {

using namespace platformstatus;

namespace {

// The help and URL opener holds for the whole process (tests replace it).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gOpenerLock;
URLOpener gOpener;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Runs xdg-open detached (double fork), so that no child is left to reap.
int32_t OpenWithDesktop(const std::string& url)
{
    // The parent waits only for the middle child, which exits as soon as it has forked again.
    // Success therefore means that the second fork worked, not that xdg-open was found or opened
    // anything.
    pid_t child = fork();
    if (child < 0)
        return -errno;
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0) {
            FILE* null = std::fopen("/dev/null", "w");
            if (null) {
                dup2(fileno(null), STDOUT_FILENO);
                dup2(fileno(null), STDERR_FILENO);
            }
            execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
            // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers
            // inherited from the parent, which would otherwise run or be flushed twice.
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kNoErr : -ECHILD;
}

std::string FileURL(const std::string& path, const std::string& anchor)
{
    std::string url = systemfolders::FileURLFromPath(path);
    // Added after the path is encoded, because a "#" inside the path would be percent-encoded. The
    // anchor itself is appended as given.
    if (!anchor.empty())
        url += "#" + anchor;
    return url;
}

bool SafeRelative(const std::string& page)
{
    if (page.empty() || page[0] == '/')
        return false;
    std::filesystem::path p(page);
    // Compares whole components: "a/../b.html" is refused, while "a..b.html" passes.
    for (const auto& part : p)
        if (part == "..")
            return false;
    return true;
}

bool IsFile(const std::filesystem::path& p)
{
    // The error_code overload does not throw for a path that cannot be examined; the answer is
    // then false.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

} // namespace

void SetURLOpener(URLOpener opener)
{
    std::lock_guard<std::mutex> lock(gOpenerLock);
    gOpener = std::move(opener);
}

int32_t OpenURL(const std::string& url)
{
    if (url.empty())
        return kParamErr;
    URLOpener opener;
    {
        std::lock_guard<std::mutex> lock(gOpenerLock);
        // Copied so that the lock is released before the call; an opener may then call
        // SetURLOpener itself without deadlock.
        opener = gOpener;
    }
    return opener ? opener(url) : OpenWithDesktop(url);
}

int32_t OpenHelpPage(const std::string& bookFolder, const std::string& page, const std::string& anchor)
{
    if (bookFolder.empty())
        return kParamErr;
    std::filesystem::path book(bookFolder);
    std::filesystem::path target;
    if (page.empty()) {
        // For a book folder "/docs/Guide" the candidates are index.html, index.htm, Guide.html and
        // Guide.htm, and the first that exists wins.
        std::string name = book.filename().string();
        for (const std::string& candidate :
             {std::string("index.html"), std::string("index.htm"), name + ".html", name + ".htm"}) {
            if (IsFile(book / candidate)) {
                target = book / candidate;
                break;
            }
        }
    } else if (SafeRelative(page) && IsFile(book / page)) {
        target = book / page;
    }
    if (target.empty())
        return kFileNotFoundErr;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(target, ec);
    return OpenURL(FileURL(ec ? target.string() : absolute.string(), anchor));
}

int32_t LookUpHelpAnchor(const std::string& bookFolder, const std::string& anchor)
{
    if (bookFolder.empty() || anchor.empty())
        return kParamErr;
    std::vector<std::filesystem::path> pages;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(bookFolder, ec), end;
    // The limit counts every entry visited, folders and other files included. An error ends the
    // walk, but the pages found so far are still searched.
    for (size_t seen = 0; !ec && it != end && seen < 10000; it.increment(ec), ++seen) {
        std::string ext = it->path().extension().string();
        if ((ext == ".html" || ext == ".htm") && IsFile(it->path()))
            pages.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the same page win each time when several
    // define the anchor.
    std::sort(pages.begin(), pages.end());
    // The closing quote is part of each pattern, so the anchor "tab" does not match id="table".
    const std::string needles[] = {"name=\"" + anchor + "\"", "id=\"" + anchor + "\"", "name='" + anchor + "'",
                                   "id='" + anchor + "'"};
    for (const auto& p : pages) {
        std::ifstream in(p, std::ios::binary);
        std::string text;
        // Reads at most 4 × 1,048,576 = 4,194,304 bytes of a page; an anchor beyond that is not
        // found. The text is then cut to what was read, which is nothing when the file did not
        // open.
        text.resize(4 << 20);
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(size_t(in.gcount()));
        for (const std::string& n : needles) {
            if (text.find(n) != std::string::npos) {
                std::filesystem::path absolute = std::filesystem::absolute(p, ec);
                return OpenURL(FileURL(ec ? p.string() : absolute.string(), anchor));
            }
        }
    }
    return kFileNotFoundErr;
}

} // namespace toolkit

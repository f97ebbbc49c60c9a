#include "platform/plist/file_util.h"

#include "platform/system/folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plist::detail {

namespace {

// Property lists here are preference and resource files; anything this big
// is not one of them.
constexpr off_t kMaxFileBytes = off_t{256} << 20;

std::string Describe(const std::string& path, const char* what, int err)
{
    return path + ": " + what + " (" + std::strerror(err) + ")";
}

mode_t CurrentUmask()
{
    // umask() can only be read by setting it, which races with other
    // threads; the kernel reports it here instead.
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& out, std::string& error)
{
    out.clear();
    // O_NONBLOCK: a FIFO given as a file is refused below, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = Describe(path, "cannot open", errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = Describe(path, "cannot read", errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    if (st.st_size > kMaxFileBytes) {
        error = path + ": file too large";
        ::close(fd);
        return false;
    }
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = Describe(path, "cannot read", errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        if (static_cast<off_t>(out.size()) > kMaxFileBytes) {
            error = path + ": file too large";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

int32_t WriteFileAtomically(const std::string& path, std::string_view data, std::string& error)
{
    // A replaced file keeps its permissions; a new one gets what the umask
    // leaves of 0666, as a plain create would.
    struct stat old {};
    const mode_t mode =
        ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    const int32_t status = systemfolders::WriteFileAtomically(path, data, mode);
    if (status != 0)
        error = Describe(path, "cannot write", int(-status));
    return status;
}

} // namespace plist::detail

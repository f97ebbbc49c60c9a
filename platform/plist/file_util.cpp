#include "platform/plist/file_util.h"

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

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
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
            if (errno == EINTR) continue;
            error = Describe(path, "cannot read", errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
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
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        error = path + ": not a file name";
        return -EISDIR;
    }
    std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        error = Describe(path, "cannot create a temporary file", err);
        return -err;
    }
    const auto failWith = [&](const char* what, int err, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        error = Describe(path, what, err);
        return -err;
    };

    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? (old.st_mode & 07777)
                            : (0666 & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0) {
        return failWith("cannot set permissions", errno, true);
    }
    if (!WriteAll(fd, data)) {
        return failWith("cannot write", errno, true);
    }
    if (::fsync(fd) != 0) {
        return failWith("cannot flush", errno, true);
    }
    if (::close(fd) != 0) {
        return failWith("cannot write", errno, false);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return failWith("cannot replace", errno, false);
    }
    // Make the rename itself durable; the new contents are in place either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace plist::detail

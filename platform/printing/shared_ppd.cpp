#include "platform/printing/shared_ppd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

// libcups marks its whole PPD interface deprecated; it is still the PPD
// reader of the platform, so the warning is silenced for this file only.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace printing {

namespace {

// What tells one version of a file from another without reading it.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};

int64_t Ns(const struct timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileVersion VersionOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, Ns(st.st_mtim), Ns(st.st_ctim)};
}

// A file changed this recently may change again within the file system's
// time resolution without its times showing it: its bytes decide.
constexpr int64_t kRacyNs = int64_t(2) * 1000000000;

// Kept by the file's bytes, not its name: the host names the printer's PPD
// as it was given, the session by its absolute path. A file whose version
// is the one seen when it was read, and whose change time was well before
// that, is taken as unchanged without reading it again.
struct Kept {
    PPDReading reading;
    std::string bytes;
    FileVersion version;
    bool settled; // changed long enough before it was read
    std::shared_ptr<ppd_file_t> ppd;
    uint64_t lastUse;
};

// A dialog uses one or two printers at a time; a few more parses cover a
// printer switch and back.
constexpr size_t kKeptParses = 4;
// Larger files are parsed every time rather than kept twice in memory.
constexpr size_t kMaxKeptBytes = size_t(16) << 20;

struct Cache {
    std::mutex mutex;
    std::vector<Kept> kept;
    uint64_t uses = 0;
};

Cache& TheCache()
{
    // Never destroyed: a bundle's static destructor may still drop a hold at exit.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* cache = new Cache;
    return *cache;
}

std::string LastPPDError()
{
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    return std::string(ppdErrorString(status)) + (line > 0 ? " on line " + std::to_string(line) : "");
}

// The whole file behind `fd`; false on a read error or a file too large to keep.
bool ReadAll(int fd, std::string* bytes)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes->append(chunk, size_t(n));
        if (bytes->size() > kMaxKeptBytes)
            return false;
    }
}

} // namespace

std::shared_ptr<ppd_file_t> OpenSharedPPD(const std::string& path, PPDReading reading, std::string* error)
{
    if (error)
        error->clear();
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // libcups's own open, for its reason.
        if (ppd_file_t* ppd = path.empty() ? nullptr : ppdOpenFile(path.c_str()))
            ppdClose(ppd);
        if (error)
            *error = LastPPDError();
        return nullptr;
    }
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.mutex);
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    const FileVersion version = VersionOf(st);
    if (known) {
        for (Kept& k : cache.kept) {
            if (k.reading == reading && k.settled && k.version == version) {
                close(fd);
                k.lastUse = ++cache.uses;
                return k.ppd;
            }
        }
    }
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = known && Ns(now) - version.changedNs > kRacyNs;
    std::string bytes;
    const bool keep = known && ReadAll(fd, &bytes);
    if (keep) {
        for (Kept& k : cache.kept) {
            if (k.reading == reading && k.bytes == bytes) {
                close(fd);
                k.version = version;
                k.settled = settled;
                k.lastUse = ++cache.uses;
                return k.ppd;
            }
        }
    }
    // Parsed from the descriptor just read, so the bytes kept are the bytes
    // parsed.
    cups_file_t* fp = lseek(fd, 0, SEEK_SET) == 0 ? cupsFileOpenFd(fd, "r") : nullptr;
    if (!fp) {
        close(fd);
        if (ppd_file_t* ppd = ppdOpenFile(path.c_str()))
            ppdClose(ppd);
        if (error)
            *error = LastPPDError();
        return nullptr;
    }
    ppd_file_t* parsed = ppdOpen2(fp);
    cupsFileClose(fp);
    if (!parsed) {
        if (error)
            *error = LastPPDError();
        return nullptr;
    }
    if (reading == PPDReading::Localized)
        ppdLocalize(parsed);
    std::shared_ptr<ppd_file_t> ppd(parsed, ppdClose);
    if (!keep)
        return ppd;
    if (cache.kept.size() >= kKeptParses) {
        size_t oldest = 0;
        for (size_t i = 1; i < cache.kept.size(); ++i)
            if (cache.kept[i].lastUse < cache.kept[oldest].lastUse)
                oldest = i;
        cache.kept.erase(cache.kept.begin() + std::ptrdiff_t(oldest));
    }
    cache.kept.push_back({reading, std::move(bytes), version, settled, ppd, ++cache.uses});
    return ppd;
}

} // namespace printing

#include "platform/printing/shared_ppd.h"

#include <fcntl.h>
#include <unistd.h>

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

// Kept by the file's bytes, not its name or times: the host names the
// printer's PPD as it was given, the session by its absolute path, and a
// file rewritten within the file system's time resolution still differs
// in its bytes. Reading a PPD costs a small part of parsing it.
struct Kept {
    PPDReading reading;
    std::string bytes;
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
    std::string bytes;
    const bool keep = ReadAll(fd, &bytes);
    if (keep) {
        for (Kept& k : cache.kept) {
            if (k.reading == reading && k.bytes == bytes) {
                close(fd);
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
    cache.kept.push_back({reading, std::move(bytes), ppd, ++cache.uses});
    return ppd;
}

} // namespace printing

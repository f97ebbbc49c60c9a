#include "platform/printing/shared_ppd.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <vector>

// libcups marks its whole PPD interface deprecated; it is still the PPD
// reader of the platform, so the warning is silenced for this file only.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace printing {

namespace {

// What tells one version of a file from another.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};

FileVersion VersionOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct Kept {
    std::string path;
    PPDReading reading;
    FileVersion version;
    std::shared_ptr<ppd_file_t> ppd;
    uint64_t lastUse;
};

// A dialog uses one or two printers at a time; a few more parses cover a
// printer switch and back.
constexpr size_t kKeptParses = 4;

struct Cache {
    std::mutex mutex;
    std::vector<Kept> kept;
    uint64_t uses = 0;
};

Cache& TheCache()
{
    // Never destroyed: a bundle's static destructor may still drop a hold at exit.
    static Cache* cache = new Cache;
    return *cache;
}

std::string LastPPDError()
{
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    return std::string(ppdErrorString(status)) + (line > 0 ? " on line " + std::to_string(line) : "");
}

} // namespace

std::shared_ptr<ppd_file_t> OpenSharedPPD(const std::string& path, PPDReading reading, std::string* error)
{
    if (error)
        error->clear();
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.mutex);
    cups_file_t* fp = path.empty() ? nullptr : cupsFileOpen(path.c_str(), "r");
    struct stat st {};
    if (!fp || fstat(cupsFileNumber(fp), &st) != 0) {
        if (fp)
            cupsFileClose(fp);
        // libcups's own open, for its reason.
        if (ppd_file_t* ppd = path.empty() ? nullptr : ppdOpenFile(path.c_str()))
            ppdClose(ppd);
        if (error)
            *error = LastPPDError();
        return nullptr;
    }
    const FileVersion version = VersionOf(st);
    for (Kept& k : cache.kept) {
        if (k.path == path && k.reading == reading && k.version == version) {
            cupsFileClose(fp);
            k.lastUse = ++cache.uses;
            return k.ppd;
        }
    }
    // Parsed from the descriptor just looked at, so the version kept is the
    // version read.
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
    for (size_t i = cache.kept.size(); i-- > 0;)
        if (cache.kept[i].path == path && cache.kept[i].reading == reading)
            cache.kept.erase(cache.kept.begin() + std::ptrdiff_t(i));
    if (cache.kept.size() >= kKeptParses) {
        size_t oldest = 0;
        for (size_t i = 1; i < cache.kept.size(); ++i)
            if (cache.kept[i].lastUse < cache.kept[oldest].lastUse)
                oldest = i;
        cache.kept.erase(cache.kept.begin() + std::ptrdiff_t(oldest));
    }
    cache.kept.push_back({path, reading, version, ppd, ++cache.uses});
    return ppd;
}

void ForgetSharedPPDs()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.mutex);
    cache.kept.clear();
}

} // namespace printing

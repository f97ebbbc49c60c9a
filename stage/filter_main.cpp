// ondak-stage: the CUPS filter of Ondak queues. Reads the job's PostScript
// as CUPS's filters wrote it for the PPD and writes what the printer gets:
// the PJL job header and the per-page PostScript of the job's print settings.
// usage (by cupsd): ondak-stage job user title copies options [file]

#include <cups/cups.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#pragma GCC diagnostic pop

#include "stage/stage_filter.h"
#include "stage/stage_job.h"

namespace {

bool ReadAll(int fd, std::string* out)
{
    char buf[65536];
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out->append(buf, size_t(n));
    }
}

bool WriteAll(int fd, const std::string& data)
{
    size_t at = 0;
    while (at < data.size()) {
        const ssize_t n = write(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || argc > 7) {
        fputs("Usage: ondak-stage job-id user title copies options [file]\n", stderr);
        return 1;
    }
    int fd = 0;
    if (argc == 7 && (fd = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
        fprintf(stderr, "ERROR: ondak-stage: cannot open the job's file: %s\n", strerror(errno));
        return 1;
    }
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(argv[5], 0, &options);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(options[i].name, options[i].value);

    // The secrets come only through the job's private authentication info.
    stage::StageJob job;
    std::string error;
    if (!stage::DecodeStageJob(pairs, getenv("AUTH_PASSWORD"), &job, &error)) {
        fprintf(stderr, "ERROR: ondak-stage: %s\n", error.c_str());
        cupsFreeOptions(count, options);
        return 1;
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ppd_file_t* ppd = getenv("PPD") ? ppdOpenFile(getenv("PPD")) : nullptr;
    if (ppd) {
        ppdMarkDefaults(ppd);
        cupsMarkOptions(ppd, count, options);
    }
#pragma GCC diagnostic pop
    cupsFreeOptions(count, options);

    std::string prolog;
    if (!stage::WatermarkProlog(job, &prolog, &error)) {
        // The page prints without it rather than not at all; the log says why.
        fprintf(stderr, "WARNING: ondak-stage: %s; printed without the watermark\n", error.c_str());
        prolog.clear();
    }
    std::string input, output;
    if (!ReadAll(fd, &input)) {
        fprintf(stderr, "ERROR: ondak-stage: cannot read the job: %s\n", strerror(errno));
        return 1;
    }
    const int pages = stage::RewriteJob(input, job, ppd, prolog, &output);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (ppd)
        ppdClose(ppd);
#pragma GCC diagnostic pop
    fprintf(stderr, "DEBUG: ondak-stage: %d pages\n", pages);
    if (!WriteAll(1, output)) {
        fprintf(stderr, "ERROR: ondak-stage: cannot write the job: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}

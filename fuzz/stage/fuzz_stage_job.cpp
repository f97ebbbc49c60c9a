// The printing stage's readers of outside input: the job options of the
// filter's command line with the private secrets text, and the PostScript
// CUPS's filters wrote. Input: options, a NUL, secrets, a NUL, PostScript.

#include <cups/cups.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stage/stage_filter.h"
#include "stage/stage_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t a = input.find('\0');
    const size_t b = a == std::string::npos ? a : input.find('\0', a + 1);
    const std::string options = input.substr(0, a);
    const std::string secrets =
        a == std::string::npos ? "" : input.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    const std::string ps = b == std::string::npos ? "" : input.substr(b + 1);

    cups_option_t* parsed = nullptr;
    const int count = cupsParseOptions(options.c_str(), 0, &parsed);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(parsed[i].name, parsed[i].value);
    cupsFreeOptions(count, parsed);

    stage::StageJob job;
    std::string error, out;
    // As the filter: a job refused here is never written.
    if (!stage::DecodeStageJob(pairs, secrets.c_str(), &job, &error))
        return 0;
    stage::StagePJL(job);
    stage::RewriteJob(ps, job, nullptr, "userdict /ODWatermarkDraw {} put\n", &out);
    return 0;
}

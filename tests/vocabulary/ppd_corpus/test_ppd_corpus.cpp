// Real printer descriptions that nobody here wrote, from Debian's driver
// packages (scripts/build-ppd-corpus), opened the way the dialog opens the
// current printer's PPD: through PPDGetCurrent, the installable-options
// loader and every reader of choices, texts and defaults. Each file must
// open exactly when bare libcups opens it, without a crash, a leak or a
// diagnostic other than the vocabulary's own two.
//
// A sample of at most 300 files per source is read; ONDAK_PPD_CORPUS_ALL=1
// reads every file the corpus holds.

#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolkit/menu.h"
#include "plugin/ticket_access.h"
#include "ppd_test_support.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/keyword_maps.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/ppd_text.h"

namespace {

constexpr size_t kSampleSize = 300;

// Each name must equal the first column of the manifest exactly. A source without files there is
// skipped, not failed.
const char* const kSources[] = {
    "cups-filters",
    "hp-ppd",
    "cups-pdf",
    "hpcups",
    "hpijs",
    "openprinting-ppds",
    "foomatic-db-compressed-ppds",
    "escpr",
    "postscript-hp",
    "hplip",
    "ptouch",
    "gutenprint",
    "drv-cups-common",
    "drv-cups-filters",
    "drv-brlaser",
    "drv-splix",
    "drv-cups-ppdc",
};

std::string CorpusDir()
{
    // An empty variable counts as unset, and the directory compiled in is used instead.
    if (const char* dir = std::getenv("ONDAK_PPD_CORPUS"); dir && *dir)
        return dir;
    return ONDAK_PPD_CORPUS_DIR;
}

std::string ReadFirstLine(const std::string& path)
{
    // Gives an empty string when the file cannot be read, so the skip message merely loses its
    // reason.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A flood of unknown choices ends with one count line per option:
// "Skipped N unrecognized choices of PPD option KEYWORD in all".
bool IsFloodCount(const std::string& line)
{
    const std::string head = "Skipped ", middle = " unrecognized choices of PPD option ", tail = " in all";
    // The extra 2 leaves room for at least one digit and one keyword character between the fixed
    // parts. The length is tested before the tail is compared, so the subtraction there cannot
    // wrap.
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + middle.size() + tail.size() + 2 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    // For "Skipped 12 unrecognized choices of PPD option Media in all" the digits start at 8 and i
    // stops at 10. The middle part is 36 characters long, so the keyword starts at 46 and is 58 -
    // 7 - 10 - 36 = 5 characters long.
    size_t i = head.size();
    const size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == digits || line.compare(i, middle.size(), middle) != 0)
        return false;
    const std::string keyword = line.substr(i + middle.size(), line.size() - tail.size() - i - middle.size());
    // A space would mean that other words stand where the single keyword belongs.
    return !keyword.empty() && keyword.find(' ') == std::string::npos;
}

bool AllowedDiagnostic(const std::string& line)
{
    // The first two messages are matched by their prefix, whatever name follows; the count line
    // must match as a whole.
    return line.rfind("Expected PPD option not found: ", 0) == 0 ||
           line.rfind("Skipped unrecognized choice in PPD: ", 0) == 0 || IsFloodCount(line);
}

// What one file showed. The two flags are compared by the test, and each entry of the two lists
// becomes a failure of its own.
struct FileResult {
    bool bareOpened = false;
    bool opened = false;
    std::vector<std::string> badLines;
    std::vector<std::string> badTexts;
};

// Everything the panels ask of a PPD, for one file.
FileResult Exercise(const std::string& path)
{
    FileResult result;
    {
        // The yardstick: libcups alone, opened and closed before the capture starts, so anything
        // it writes to stderr here is not held against the vocabulary.
        ppd_file_t* bare = ppdOpenFile(path.c_str());
        result.bareOpened = bare != nullptr;
        if (bare)
            ppdClose(bare);
    }
    // Declared outside the next scope so that it also collects what is written while the current
    // printer is torn down.
    ppdtest::StderrCapture err;
    {
        // Its destructor closes the PPD and unloads the installable options. Without that the next
        // file's load would be ignored, because a loaded set stays until it is unloaded.
        ppdtest::CurrentPrinter printer(path);
        ppd_file_t* ppd = PPDGetCurrent();
        result.opened = ppd != nullptr;
        if (ppd) {
            LoadInstallableOptions(ppd, InstalledFeatures);
            for (const InstalledFeatureMap* row = InstalledFeatures; row->featureKey; ++row) {
                int32_t value = 0;
                // The answers of these lookups are dropped; they run only to show that no file
                // makes them crash or write an unexpected line.
                getInstalledFeature(row->featureKey);
                getInstallableOptionTicketValue(row->featureKey, &value);
            }
            PPDGetEncoding(ppd);
            for (int g = 0; g < ppd->num_groups; ++g) {
                const ppd_group_t& group = ppd->groups[g];
                const std::string groupText = PPDTextToUTF8(ppd, group.text);
                // The group is reported by its name, since its text is the very thing that cannot
                // be printed as UTF-8.
                if (!ppdtext::IsValidUTF8(groupText))
                    result.badTexts.push_back(group.name);
                for (int o = 0; o < group.num_options; ++o) {
                    const ppd_option_t& option = group.options[o];
                    PPDCopyDefaultChoice(ppd, option.keyword);
                    for (int c = 0; c < option.num_choices; ++c) {
                        plist::Ref<plist::String> text =
                            PPDCopyChoiceText(ppd, option.keyword, option.choices[c].choice);
                        // A missing text is accepted; only a text that is returned has to be valid
                        // UTF-8.
                        if (text && !ppdtext::IsValidUTF8(text->utf8()))
                            result.badTexts.push_back(std::string(option.keyword) + " " + option.choices[c].choice);
                    }
                }
            }
            // One ticket and one menu serve all keywords of this file.
            printing::Ticket ticket("PMPrintSettingsTicket", true);
            auto menu = toolkit::Menu::create();
            for (const PPDKeywordMap* entry = MainKeywordMap; entry->keyword; ++entry) {
                int32_t value = 0;
                // Asked before the check for the option, so that keywords this PPD lacks go
                // through the fallback as well.
                PPDGetTicketValueForChoiceOrDefault(ppd, &ticket, entry->keyword, &value);
                if (!ppdFindOption(ppd, entry->keyword))
                    continue;
                // Both values of the last flag are run on the same menu; the texts are checked
                // once, after the second call.
                PPDPopulateMenuWithChoices(menu.get(), ppd, entry->keyword, 0, false);
                PPDPopulateMenuWithChoices(menu.get(), ppd, entry->keyword, 0, true);
                // Menu items are numbered from 1, hence the inclusive upper bound.
                for (uint16_t i = 1; i <= menu->count(); ++i)
                    if (!ppdtext::IsValidUTF8(menu->item(i)->text))
                        result.badTexts.push_back(std::string(entry->keyword) + " menu item");
            }
            float limits[4];
            GetMediaLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
        }
    }
    // lines() ends the capture, so it may run only after the scope above has closed the PPD.
    for (const std::string& line : err.lines())
        if (!AllowedDiagnostic(line))
            result.badLines.push_back(line);
    return result;
}

// The parameter is one name from kSources, which gives every source its own pass, skip or failure
// in the report.
class PPDCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(PPDCorpus, EveryFileOpensThroughTheVocabularyAsWithBareLibcups)
{
    const std::string dir = CorpusDir();
    // A stream converts to true when the file could be opened, so these marker files are tested
    // for existence only. GTEST_SKIP returns from the test at once.
    if (std::ifstream(dir + "/.unavailable"))
        GTEST_SKIP() << "no PPD corpus could be built here: " << ReadFirstLine(dir + "/.unavailable");
    if (!std::ifstream(dir + "/.complete"))
        GTEST_SKIP() << "no PPD corpus at " << dir << " (run scripts/build-ppd-corpus --out " << dir << ")";

    const std::string source = GetParam();
    std::vector<std::string> files;
    std::ifstream manifest(dir + "/MANIFEST.tsv");
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string name, file;
        // The first two tab-separated fields are the source and the path relative to the corpus
        // folder. Later columns are ignored, and a line without a second field is passed over.
        if (std::getline(fields, name, '\t') && std::getline(fields, file, '\t') && name == source)
            files.push_back(dir + "/" + file);
    }
    if (files.empty())
        GTEST_SKIP() << "the corpus has no files from " << source;
    const char* all = std::getenv("ONDAK_PPD_CORPUS_ALL");
    // Only the exact value "1" lifts the limit. A source with exactly 300 files is read whole
    // either way.
    if (!(all && std::string(all) == "1") && files.size() > kSampleSize) {
        std::vector<std::string> sample;
        // Spreads the sample evenly over the manifest's order and picks the same files on every
        // run. With 900 files it takes 0, 3, 6 up to 897; with 450 it takes 0, 1, 3, 4 up to 448.
        // As there are more files than samples, no index repeats.
        for (size_t i = 0; i < kSampleSize; ++i)
            sample.push_back(files[i * files.size() / kSampleSize]);
        files.swap(sample);
    }

    size_t opened = 0, refused = 0;
    for (const std::string& file : files) {
        const FileResult r = Exercise(file);
        // A file that libcups refuses is no failure as long as the vocabulary refuses it too.
        EXPECT_EQ(r.opened, r.bareOpened) << file;
        opened += r.opened;
        // Counts what bare libcups refused, whatever the vocabulary did with the same file.
        refused += !r.bareOpened;
        for (const std::string& line : r.badLines)
            ADD_FAILURE() << file << ": unexpected diagnostic: " << line;
        for (const std::string& what : r.badTexts)
            ADD_FAILURE() << file << ": text that is not UTF-8: " << what;
    }
    RecordProperty("files", int(files.size()));
    RecordProperty("opened", int(opened));
    std::printf("%s: opened %zu of %zu files (%zu refused by bare libcups too)\n", source.c_str(), opened, files.size(),
                refused);
}

INSTANTIATE_TEST_SUITE_P(Sources, PPDCorpus, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "cups-pdf" becomes "cups_pdf". Two sources that differ
                             // only in punctuation would collide.
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace

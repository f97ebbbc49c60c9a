// Adding N watermarks to the shared watermarks file, beside one write of a
// file holding the same N entries, in the same run: a dialog's additions
// kept in memory and saved once, and (for the smaller N) each addition saved
// on its own as the editor's OK does.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/paired.h"
#include "platform/system/folders.h"
#include "prefs/preference_files.h"
#include "watermark/watermark_storage.h"

namespace {

// Owns n filled records for one size of the test. They are made before the timing starts, so both
// sides pay only for storing them.
struct Records {
    std::vector<WatermarkData*> all;
    explicit Records(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* d = static_cast<WatermarkData*>(std::calloc(1, sizeof(WatermarkData)));
            SetDefaultWatermarkValues(d);
            // The number makes the texts differ, "Mark 0" to "Mark 9" for n = 10, so the records
            // do not all carry one text.
            CopyWatermarkString(d->textString, sizeof d->textString, "Mark " + std::to_string(i));
            d->pageWidth = 612;
            d->pageHeight = 792;
            all.push_back(d);
        }
    }
    ~Records()
    {
        for (WatermarkData* d : all) {
            // The record's contents are cleared while the struct still exists. The struct itself
            // came from calloc and so goes back through free, not delete.
            ClearWatermarkData(d);
            std::free(d);
        }
    }
    // A copy would hold the same pointers, and both destructors would then free them.
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
};

// Every iteration starts from a machine without the file.
void RemoveFile(const std::string& path)
{
    // A file that is already missing is no error for remove, so the first iteration needs no
    // special case.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    // The file goes to a temporary support folder, never the machine's.
    std::string root = (std::filesystem::temp_directory_path() / "ondak-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 1;
    // The folder has to be switched before the preference file is looked up and its path taken,
    // since both calls below depend on where the support folder is.
    systemfolders::SetSupportFolder(root);
    if (!CopyPreferenceFileURL(kWatermarksPreferenceFile))
        return 1;
    const std::string path = SharedPreferenceFilePath(kWatermarksPreferenceFile);

    const bench::PairedOptions options = bench::ParsePairedOptions(&argc, argv);
    std::vector<bench::PairedResult> results;
    for (int n : {10, 100, 1000}) {
        Records records(n);
        // The least work that leaves N entries behind: build the whole dictionary in memory and
        // write it once. It removes the old file first, as the measured sides do, so that cost is
        // on both sides of the ratio.
        const bench::Side floor{"one write of " + std::to_string(n), [&] {
                                    RemoveFile(path);
                                    plist::Ref<plist::Dictionary> dict = plist::Dictionary::createMutable();
                                    plist::Ref<plist::Array> list = plist::Array::createMutable();
                                    for (WatermarkData* d : records.all) {
                                        const std::string name(WatermarkName(*d));
                                        // Each watermark goes in twice: its entry under its name
                                        // here, and the name alone in the list, which is stored
                                        // under a key of its own after the loop.
                                        dict->set(name, CreateWatermarkEntry(*d).get());
                                        list->append(plist::String::create(name).get());
                                    }
                                    dict->set(kWatermarkListEntriesKey, list.get());
                                    return WriteSharedPreferenceFile(kWatermarksPreferenceFile, dict.get()) == 0;
                                }};
        results.push_back(bench::RunPaired("add " + std::to_string(n) + " one by one, one save",
                                           {"WatermarkFile add x" + std::to_string(n) + " + save",
                                            [&] {
                                                RemoveFile(path);
                                                // Made after the file is removed, so it starts
                                                // without the entries of the previous run. The
                                                // additions stay in this object until the single
                                                // save below.
                                                WatermarkFile file(kWatermarksPreferenceFile);
                                                for (WatermarkData* d : records.all)
                                                    if (file.add(d) != 0)
                                                        return false;
                                                return file.save() == 0;
                                            }},
                                           floor, options));
        // Saving after each addition rewrites a growing file, so the work rises with the square of
        // N. For 100 additions, 1 + 2 + ... + 100 = 5050 entries are written; 1000 would need
        // 500500.
        if (n > 100)
            continue;
        // The floor is still a single write, so this ratio includes the price of N separate saves.
        // For N = 10, about ten file replacements stand against one.
        results.push_back(bench::RunPaired("add " + std::to_string(n) + " one by one, each saved",
                                           {"addWatermark x" + std::to_string(n),
                                            [&] {
                                                RemoveFile(path);
                                                for (WatermarkData* d : records.all)
                                                    if (addWatermark(kWatermarksPreferenceFile, d) != 0)
                                                        return false;
                                                return true;
                                            }},
                                           floor, options));
    }
    printf("Adding N watermarks to the shared watermarks file (fsync'd atomic replace)\n");
    bench::PrintPaired(results);
    std::error_code ignored;
    // Takes the watermarks file along with the folder; a failure here is ignored and does not
    // change the exit status.
    std::filesystem::remove_all(root, ignored);
    return 0;
}

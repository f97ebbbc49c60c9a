/*
 * Cuts a font face down to chosen glyphs with harfbuzz's subsetter, which is loaded at run time,
 * and reports how the glyphs were renumbered. A request takes its face from a small shared cache,
 * fills a subset input with either characters or glyph numbers, then plans, maps old numbers to
 * new and executes. The resulting bytes are opened again as a font to read their outline format
 * and glyph count. The loaded library and the face cache are shared by the whole process, the
 * first guarded by a once flag and the second by a mutex.
 */
#include "platform/graphics/font_subset.h"

#include <sys/stat.h>

#include <dlfcn.h>

#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include <hb-subset.h>
#include <hb.h>

#include "platform/graphics/fonts.h"
#include "platform/system/folders.h"

namespace graphics {

namespace {

// The subsetter is opened when a font is first cut (a job with a text
// watermark), never at start-up.
struct SubsetLibrary {
    // The types come from the harfbuzz header through decltype, which does not call the functions,
    // so the pointers are filled in by name at run time.
    decltype(&hb_subset_input_create_or_fail) inputCreate = nullptr;
    decltype(&hb_subset_input_destroy) inputDestroy = nullptr;
    decltype(&hb_subset_input_glyph_set) inputGlyphSet = nullptr;
    decltype(&hb_subset_input_unicode_set) inputUnicodeSet = nullptr;
    decltype(&hb_subset_input_set_flags) inputSetFlags = nullptr;
    decltype(&hb_subset_plan_create_or_fail) planCreate = nullptr;
    decltype(&hb_subset_plan_destroy) planDestroy = nullptr;
    decltype(&hb_subset_plan_old_to_new_glyph_mapping) planOldToNew = nullptr;
    decltype(&hb_subset_plan_execute_or_fail) planExecute = nullptr;
    // Why loading failed, for the caller's error message; the pointers above are then all null.
    std::string failure;
};

// Looks up one symbol and casts it to the type of the field it fills. False when the library does
// not export it.
template <typename F>
bool Resolve(void* library, const char* name, F* out)
{
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

const SubsetLibrary& Subsetter()
{
    static SubsetLibrary library;
    static std::once_flag once;
    // Runs once per process, so a failed load is remembered and not tried again. Other threads
    // wait here until the first has finished.
    std::call_once(once, [] {
        // The handle is not closed after a successful load, because the resolved pointers stay in
        // use.
        void* handle = dlopen(ONDAK_HARFBUZZ_SUBSET_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            library.failure =
                std::string("cannot load " ONDAK_HARFBUZZ_SUBSET_SONAME ": ") + (why ? why : "unknown error");
            return;
        }
        // Filled as a local and copied only when every symbol resolved, so testing one pointer, as
        // SubsetFontFile does with planCreate, answers for all of them.
        SubsetLibrary l;
        if (!Resolve(handle, "hb_subset_input_create_or_fail", &l.inputCreate) ||
            !Resolve(handle, "hb_subset_input_destroy", &l.inputDestroy) ||
            !Resolve(handle, "hb_subset_input_glyph_set", &l.inputGlyphSet) ||
            !Resolve(handle, "hb_subset_input_unicode_set", &l.inputUnicodeSet) ||
            !Resolve(handle, "hb_subset_input_set_flags", &l.inputSetFlags) ||
            !Resolve(handle, "hb_subset_plan_create_or_fail", &l.planCreate) ||
            !Resolve(handle, "hb_subset_plan_destroy", &l.planDestroy) ||
            !Resolve(handle, "hb_subset_plan_old_to_new_glyph_mapping", &l.planOldToNew) ||
            !Resolve(handle, "hb_subset_plan_execute_or_fail", &l.planExecute)) {
            library.failure = ONDAK_HARFBUZZ_SUBSET_SONAME " lacks a function the font subsetter needs";
            return;
        }
        library = l;
    });
    return library;
}

struct BlobDeleter {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceDeleter {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
// Destroys through the loaded library. An input or plan exists only after a successful load, so
// the pointer is set by then.
struct InputDeleter {
    void operator()(hb_subset_input_t* i) const { Subsetter().inputDestroy(i); }
};
struct PlanDeleter {
    void operator()(hb_subset_plan_t* p) const { Subsetter().planDestroy(p); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, BlobDeleter>;
using FacePtr = std::unique_ptr<hb_face_t, FaceDeleter>;

void Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// The face, or null when the file is missing, unreadable or not a font.
FacePtr OpenFace(const std::string& path, int32_t faceIndex, std::string* error)
{
    std::string why;
    if (!CheckFontFile(path, &why)) {
        Fail(error, "cannot read the font file " + path + ": " + why);
        return nullptr;
    }
    BlobPtr blob(hb_blob_create_from_file_or_fail(path.c_str()));
    if (!blob) {
        Fail(error, "cannot read the font file " + path);
        return nullptr;
    }
    // The sign is tested before the cast, since -1 as unsigned would be a huge index. A collection
    // file can hold several faces; a plain font has only face 0.
    if (faceIndex < 0 || unsigned(faceIndex) >= hb_face_count(blob.get())) {
        Fail(error, "no face " + std::to_string(faceIndex) + " in " + path);
        return nullptr;
    }
    // The face takes its own reference to the blob, so the blob may be released on return.
    // Harfbuzz makes a face even from data that is no font, which is why the glyph count is tested
    // as well.
    FacePtr face(hb_face_create(blob.get(), unsigned(faceIndex)));
    if (!face || hb_face_get_glyph_count(face.get()) == 0) {
        Fail(error, path + " holds no glyphs");
        return nullptr;
    }
    return face;
}

bool HasTable(hb_face_t* face, const char* tag)
{
    // A missing table comes back as an empty blob rather than null, so the length decides. Tags
    // are four characters long, hence the trailing space in "CFF ".
    BlobPtr table(hb_face_reference_table(face, hb_tag_from_string(tag, 4)));
    return table && hb_blob_get_length(table.get()) > 0;
}

FontOutlines OutlinesOf(hb_face_t* face)
{
    if (HasTable(face, "glyf"))
        return FontOutlines::TrueType;
    if (HasTable(face, "CFF ") || HasTable(face, "CFF2"))
        return FontOutlines::CFF;
    return FontOutlines::None;
}

// The faces opened last, kept with what harfbuzz has read of their tables:
// a subset of a face already open plans in a fraction of the time. A file
// replaced in place (size or time changed) is opened again.
FacePtr CachedFace(const std::string& path, int32_t faceIndex, std::string* error)
{
    struct Entry {
        std::string path;
        int32_t faceIndex = 0;
        off_t size = 0;
        timespec time{};
        ino_t inode = 0;
        FacePtr face;
    };
    constexpr size_t kMostFaces = 4;
    static std::mutex mutex;
    static std::list<Entry> faces; // most recent first
    struct stat st {};
    // Without file details there is nothing to compare an entry with, so the cache is bypassed and
    // OpenFace supplies the error.
    if (stat(path.c_str(), &st) != 0)
        return OpenFace(path, faceIndex, error);
    // Held while the file is opened too, so two threads asking for the same new face open it once.
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = faces.begin(); it != faces.end(); ++it)
        if (it->path == path && it->faceIndex == faceIndex && it->size == st.st_size &&
            it->time.tv_sec == st.st_mtim.tv_sec && it->time.tv_nsec == st.st_mtim.tv_nsec && it->inode == st.st_ino) {
            faces.splice(faces.begin(), faces, it);
            // The caller gets a reference of its own, so a face pushed out of the list meanwhile
            // stays alive until the caller is done.
            return FacePtr(hb_face_reference(it->face.get()));
        }
    FacePtr face = OpenFace(path, faceIndex, error);
    if (!face)
        return nullptr;
    // The list and the caller each hold a reference. An entry for an older state of the file no
    // longer matches and drops off the end in time.
    faces.push_front({path, faceIndex, st.st_size, st.st_mtim, st.st_ino, FacePtr(hb_face_reference(face.get()))});
    if (faces.size() > kMostFaces)
        faces.pop_back();
    return face;
}

// The characters of `text` whose own glyphs in `face` are among `glyphs`,
// when those glyphs are all of `glyphs` (glyph 0 aside); false otherwise (a
// ligature or another substitution drew a glyph no character maps to).
bool CharactersOfGlyphs(hb_face_t* face, std::string_view text, const std::vector<uint16_t>& glyphs,
                        std::vector<hb_codepoint_t>* characters)
{
    // Returning false here only sends the caller to the path by glyph numbers; it is not an error.
    if (text.empty() || text.size() > 4096)
        return false;
    std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(), hb_buffer_destroy);
    // The buffer serves only to decode the UTF-8. It is never shaped, so the codepoint fields
    // below are still characters, not glyph numbers.
    hb_buffer_add_utf8(buffer.get(), text.data(), int(text.size()), 0, int(text.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    std::unique_ptr<hb_font_t, void (*)(hb_font_t*)> font(hb_font_create(face), hb_font_destroy);
    const std::set<uint16_t> wanted(glyphs.begin(), glyphs.end());
    std::set<uint16_t> covered;
    for (unsigned i = 0; i < count; ++i) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font.get(), infos[i].codepoint, &glyph) && glyph != 0 &&
            wanted.count(uint16_t(glyph)) && glyph <= 0xFFFF) {
            // Repeated characters are added again, which is harmless because the caller puts them
            // in a set.
            characters->push_back(infos[i].codepoint);
            covered.insert(uint16_t(glyph));
        }
    }
    // If "fi" was drawn as one ligature glyph, neither letter's own glyph covers it and the answer
    // is false. The characters collected so far are then not used.
    for (uint16_t g : wanted)
        if (g != 0 && !covered.count(g))
            return false;
    return true;
}

} // namespace

FontOutlines FontFileOutlines(const std::string& path, int32_t faceIndex)
{
    // Needs only the core harfbuzz library, so asking for the format does not load the subsetter.
    FacePtr face = CachedFace(path, faceIndex, nullptr);
    return face ? OutlinesOf(face.get()) : FontOutlines::None;
}

bool SubsetFontFile(const std::string& path, int32_t faceIndex, const std::vector<uint16_t>& glyphs, FontSubset* out,
                    std::string* error, std::string_view text)
{
    if (!out) {
        Fail(error, "no place for the subset");
        return false;
    }
    const SubsetLibrary& sub = Subsetter();
    if (!sub.planCreate) {
        Fail(error, sub.failure);
        return false;
    }
    FacePtr face = CachedFace(path, faceIndex, error);
    if (!face)
        return false;
    const unsigned available = hb_face_get_glyph_count(face.get());
    std::unique_ptr<hb_subset_input_t, InputDeleter> input(sub.inputCreate());
    if (!input) {
        Fail(error, "out of memory");
        return false;
    }
    hb_set_t* wanted = sub.inputGlyphSet(input.get());
    // Glyph 0 is the one drawn for missing characters, which a font is expected to have.
    hb_set_add(wanted, 0);
    for (uint16_t g : glyphs) {
        // Checked before planning, so a wrong number is reported by name.
        if (g >= available) {
            Fail(error, "glyph " + std::to_string(g) + " is not in " + path);
            return false;
        }
        hb_set_add(wanted, g);
    }
    std::vector<hb_codepoint_t> characters;
    if (CharactersOfGlyphs(face.get(), text, glyphs, &characters)) {
        // The same glyphs, asked for by their characters: harfbuzz then
        // maps only these instead of every character of the face.
        hb_set_clear(wanted);
        hb_set_t* unicodes = sub.inputUnicodeSet(input.get());
        hb_set_clear(unicodes);
        for (hb_codepoint_t c : characters)
            hb_set_add(unicodes, c);
    } else {
        // Only the glyphs asked for: no code points bring in more.
        hb_set_clear(sub.inputUnicodeSet(input.get()));
    }
    // Set as the only flag: hints are kept, and each PostScript outline is written out whole
    // instead of calling shared subroutines.
    sub.inputSetFlags(input.get(), HB_SUBSET_FLAGS_DESUBROUTINIZE);

    std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(sub.planCreate(face.get(), input.get()));
    if (!plan) {
        Fail(error, "the subsetter cannot plan a subset of " + path);
        return false;
    }
    // The map belongs to the plan, so it is read while the plan is alive.
    const hb_map_t* oldToNew = sub.planOldToNew(plan.get());
    std::vector<uint32_t> renumbered;
    renumbered.reserve(glyphs.size());
    for (uint16_t g : glyphs) {
        // Follows the order and duplicates of the request: if 0, 3 and 5 are kept as 0, 1 and 2,
        // asking for 5, 3, 5 gives 2, 1, 2.
        const hb_codepoint_t n = hb_map_get(oldToNew, g);
        if (n == HB_MAP_VALUE_INVALID) {
            Fail(error, "the subset of " + path + " lost glyph " + std::to_string(g));
            return false;
        }
        renumbered.push_back(n);
    }
    FacePtr subset(sub.planExecute(plan.get()));
    if (!subset) {
        Fail(error, "the subsetter failed on " + path);
        return false;
    }
    // The tables of the new face are put together into one font file here.
    BlobPtr blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* bytes = blob ? hb_blob_get_data(blob.get(), &length) : nullptr;
    if (!bytes || length == 0) {
        Fail(error, "the subset of " + path + " is empty");
        return false;
    }
    // Read back as a font file, as its users will read it.
    FacePtr written(hb_face_create(blob.get(), 0));
    // The result is first written here, after the last check, so a failed call leaves it as it
    // was. The bytes are copied because they belong to the blob.
    out->fontData.assign(bytes, bytes + length);
    out->outlines = OutlinesOf(written.get());
    out->newGlyphs = std::move(renumbered);
    out->glyphCount = hb_face_get_glyph_count(written.get());
    out->cffTable.clear();
    // A face with only a 'CFF2' table also counts as CFF, but its cffTable stays empty.
    if (out->outlines == FontOutlines::CFF) {
        BlobPtr cff(hb_face_reference_table(written.get(), hb_tag_from_string("CFF ", 4)));
        unsigned cffLength = 0;
        const char* cffBytes = cff ? hb_blob_get_data(cff.get(), &cffLength) : nullptr;
        if (cffBytes)
            out->cffTable.assign(cffBytes, cffBytes + cffLength);
    }
    return true;
}

std::vector<uint8_t> ReadFontFile(const std::string& path)
{
    std::string bytes;
    // Any failure gives an empty vector, so the caller learns that reading failed but not why.
    if (systemfolders::ReadWholeFile(path, bytes, /*followLinks=*/true, kMaxFontFileBytes) != 0)
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace graphics

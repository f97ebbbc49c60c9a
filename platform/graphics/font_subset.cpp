#include "platform/graphics/font_subset.h"

#include <memory>

#include <hb-subset.h>
#include <hb.h>

#include "platform/graphics/fonts.h"
#include "platform/system/folders.h"

namespace graphics {

namespace {

struct BlobDeleter {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceDeleter {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct InputDeleter {
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
struct PlanDeleter {
    void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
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
    if (faceIndex < 0 || unsigned(faceIndex) >= hb_face_count(blob.get())) {
        Fail(error, "no face " + std::to_string(faceIndex) + " in " + path);
        return nullptr;
    }
    FacePtr face(hb_face_create(blob.get(), unsigned(faceIndex)));
    if (!face || hb_face_get_glyph_count(face.get()) == 0) {
        Fail(error, path + " holds no glyphs");
        return nullptr;
    }
    return face;
}

bool HasTable(hb_face_t* face, const char* tag)
{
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

} // namespace

FontOutlines FontFileOutlines(const std::string& path, int32_t faceIndex)
{
    FacePtr face = OpenFace(path, faceIndex, nullptr);
    return face ? OutlinesOf(face.get()) : FontOutlines::None;
}

bool SubsetFontFile(const std::string& path, int32_t faceIndex, const std::vector<uint16_t>& glyphs, FontSubset* out,
                    std::string* error)
{
    if (!out) {
        Fail(error, "no place for the subset");
        return false;
    }
    FacePtr face = OpenFace(path, faceIndex, error);
    if (!face)
        return false;
    const unsigned available = hb_face_get_glyph_count(face.get());
    std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
    if (!input) {
        Fail(error, "out of memory");
        return false;
    }
    hb_set_t* wanted = hb_subset_input_glyph_set(input.get());
    hb_set_add(wanted, 0);
    for (uint16_t g : glyphs) {
        if (g >= available) {
            Fail(error, "glyph " + std::to_string(g) + " is not in " + path);
            return false;
        }
        hb_set_add(wanted, g);
    }
    // Only the glyphs asked for: no code points bring in more.
    hb_set_clear(hb_subset_input_unicode_set(input.get()));
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_DESUBROUTINIZE);

    std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan) {
        Fail(error, "the subsetter cannot plan a subset of " + path);
        return false;
    }
    const hb_map_t* oldToNew = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    std::vector<uint32_t> renumbered;
    renumbered.reserve(glyphs.size());
    for (uint16_t g : glyphs) {
        const hb_codepoint_t n = hb_map_get(oldToNew, g);
        if (n == HB_MAP_VALUE_INVALID) {
            Fail(error, "the subset of " + path + " lost glyph " + std::to_string(g));
            return false;
        }
        renumbered.push_back(n);
    }
    FacePtr subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset) {
        Fail(error, "the subsetter failed on " + path);
        return false;
    }
    BlobPtr blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* bytes = blob ? hb_blob_get_data(blob.get(), &length) : nullptr;
    if (!bytes || length == 0) {
        Fail(error, "the subset of " + path + " is empty");
        return false;
    }
    // Read back as a font file, as its users will read it.
    FacePtr written(hb_face_create(blob.get(), 0));
    out->fontData.assign(bytes, bytes + length);
    out->outlines = OutlinesOf(written.get());
    out->newGlyphs = std::move(renumbered);
    out->glyphCount = hb_face_get_glyph_count(written.get());
    out->cffTable.clear();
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
    if (systemfolders::ReadWholeFile(path, bytes, /*followLinks=*/true, kMaxFontFileBytes) != 0)
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace graphics

// The watermark's font program for the printing stage.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "platform/system/diagnostics.h"
#include "platform/graphics/font_subset.h"
#include "vocabulary/system_version.h"
#include "watermark/type42.h"
#include "watermark/watermark_storage.h"

namespace {

constexpr int32_t kNoFontErr = -43;
constexpr int32_t kFontKeyTakenErr = -48; // duplicate name

std::string_view Between(std::string_view text, size_t from, size_t to)
{
    return text.substr(from, to - from);
}

// True when `key` names the list or a watermark of the file: a font program
// stored there would replace it, and a watermark's font name comes from the
// shared file, so it cannot be trusted to stay clear of them.
bool KeyHoldsWatermarks(std::string_view key)
{
    if (key == kWatermarkListEntriesKey)
        return true;
    for (const std::string& name : BookletWatermarkList())
        if (name == key)
            return true;
    WatermarkData entry{};
    const bool found = loadWatermarkData(kWatermarksFileName, key, &entry);
    FreeWatermarkGlyphs(&entry);
    return found;
}

int32_t StoreProgram(std::string_view key, const std::vector<uint8_t>& program)
{
    if (KeyHoldsWatermarks(key)) {
        diagnostics::Report("convertFont: a watermark is stored under \"%.*s\"; its font is not stored there",
                            int(key.size()), key.data());
        return kFontKeyTakenErr;
    }
    plist::Ref<plist::Data> data = plist::Data::create(program.data(), program.size());
    if (!data)
        return -108;
    return storeFontData(kWatermarksFileName, key, data.get());
}

// The whole font under its PostScript name, for the older printing stage.
int32_t StoreWholeFont(const graphics::FontFace& face, std::string_view postScriptName)
{
    std::vector<uint8_t> font = graphics::ReadFontFile(face.filePath);
    if (font.empty()) {
        diagnostics::Report("convertFont: cannot read %s", face.filePath.c_str());
        return kNoFontErr;
    }
    std::vector<uint8_t> program;
    if (int32_t status = convertTTFtoPS42(font.data(), font.size(), postScriptName, program)) {
        diagnostics::Report("convertFont: %s: %s", face.filePath.c_str(), GetType42StatusText(status));
        return status;
    }
    return StoreProgram(postScriptName, program);
}

} // namespace

int32_t CreateType42Subset(const std::vector<uint8_t>& subsetFont, uint32_t glyphCount, std::string_view fontName,
                           const std::vector<uint32_t>& codeGlyphs, std::vector<uint8_t>& output)
{
    std::vector<uint8_t> converted;
    if (int32_t status = convertTTFtoPS42(subsetFont.data(), subsetFont.size(), fontName, converted))
        return status;
    // The converter encodes by glyph name, and a subset has none: its
    // encoding and CharStrings give way to ones naming glyph n "gn".
    const std::string_view text(reinterpret_cast<const char*>(converted.data()), converted.size());
    constexpr std::string_view kEncodingStart = "/Encoding 256 array\n";
    constexpr std::string_view kEncodingEnd = "readonly def/PaintType 0 def\n";
    constexpr std::string_view kCharStrings = "] def\n/CharStrings ";
    const size_t encoding = text.find(kEncodingStart);
    const size_t encodingEnd = encoding == std::string_view::npos ? encoding : text.find(kEncodingEnd, encoding);
    const size_t charStrings = text.rfind(kCharStrings);
    if (encodingEnd == std::string_view::npos || charStrings == std::string_view::npos || charStrings < encodingEnd)
        return kType42MalformedErr;

    auto name = [](uint32_t glyph) {
        return glyph == 0 ? std::string(".notdef") : std::string("g").append(std::to_string(glyph));
    };
    std::string program(Between(text, 0, encoding + kEncodingStart.size()));
    for (size_t code = 0; code < 256; ++code)
        program +=
            "dup " + std::to_string(code) + " /" + name(code < codeGlyphs.size() ? codeGlyphs[code] : 0) + " put\n";
    program += Between(text, encodingEnd, charStrings);
    program += "] def\n/CharStrings " + std::to_string(glyphCount) + " dict dup begin\n";
    for (uint32_t glyph = 0; glyph < glyphCount; ++glyph)
        program.append("/").append(name(glyph)).append(" ").append(std::to_string(glyph)).append(" def\n");
    program += "end readonly def\nFontName currentdict end definefont pop\n";
    output.insert(output.end(), program.begin(), program.end());
    return kType42NoErr;
}

namespace {

// FNV-1a, 64 bits: names programs apart, it guards no secret.
uint64_t Digest(uint64_t h, const void* bytes, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The PostScript name as it may stand in a font program's /FontName and a
// key: its name characters only (no blank or delimiter that would end the
// name inside the program), at most 63 of them.
std::string ProgramNamePart(std::string_view postScriptName)
{
    std::string out;
    for (char ch : postScriptName) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (u > 0x20 && u < 0x7F && !std::strchr("()<>[]{}/%", ch))
            out += ch;
        if (out.size() == 63)
            break;
    }
    return out.empty() ? std::string("Font") : out;
}

// "OD-<name>-<16 hex digits>-OD" for the program of `subset` with `codes`.
std::string ProgramName(std::string_view postScriptName, const graphics::FontSubset& subset,
                        const std::vector<uint32_t>& codes)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    const uint8_t format = subset.outlines == graphics::FontOutlines::TrueType ? 1 : 2;
    h = Digest(h, &format, 1);
    const std::vector<uint8_t>& font = format == 1 ? subset.fontData : subset.cffTable;
    h = Digest(h, font.data(), font.size());
    for (uint32_t glyph : codes) {
        const uint8_t le[4] = {uint8_t(glyph), uint8_t(glyph >> 8), uint8_t(glyph >> 16), uint8_t(glyph >> 24)};
        h = Digest(h, le, sizeof le);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return "OD-" + ProgramNamePart(postScriptName) + "-" + hex + "-OD";
}

struct Program {
    settings::WatermarkFontProgram named;
    std::vector<uint8_t> text;
};

// The program of one run of the line: its glyphs cut from the run's file,
// code i showing recorded glyph i for the glyphs of the run (.notdef for the
// others).
int32_t MakeRunProgram(const graphics::GlyphRun& run, std::string_view postScriptName,
                       const std::vector<uint16_t>& glyphs, Program* out)
{
    if (graphics::FontFileOutlines(run.filePath, run.faceIndex) == graphics::FontOutlines::None) {
        diagnostics::Report("convertFont: %s has no outlines a font program can carry", run.filePath.c_str());
        return kType42NoOutlinesErr;
    }
    const std::vector<uint16_t> own(glyphs.begin() + ptrdiff_t(run.firstGlyph),
                                    glyphs.begin() + ptrdiff_t(run.firstGlyph + run.glyphCount));
    graphics::FontSubset subset;
    std::string error;
    if (!graphics::SubsetFontFile(run.filePath, run.faceIndex, own, &subset, &error)) {
        diagnostics::Report("convertFont: %s", error.c_str());
        return kNoFontErr;
    }
    std::vector<uint32_t> codes(run.firstGlyph + run.glyphCount, 0);
    for (size_t i = 0; i < run.glyphCount && i < subset.newGlyphs.size(); ++i)
        codes[run.firstGlyph + i] = subset.newGlyphs[i];
    const std::string name = ProgramName(postScriptName, subset, codes);
    // TrueType outlines go into a Type 42 font, PostScript outlines into Type 1.
    const int32_t status = subset.outlines == graphics::FontOutlines::TrueType
                               ? CreateType42Subset(subset.fontData, subset.glyphCount, name, codes, out->text)
                               : CreateType1Subset(subset.cffTable, name, codes, out->text);
    if (status != 0) {
        diagnostics::Report("convertFont: %s: %s", run.filePath.c_str(), GetType42StatusText(status));
        return status;
    }
    out->named = {name, int32_t(run.firstGlyph), int32_t(run.glyphCount)};
    return 0;
}

int32_t StoreSubsets(const WatermarkData& data, const graphics::FontFace& face,
                     std::vector<settings::WatermarkFontProgram>* named)
{
    std::vector<uint16_t> glyphs;
    std::vector<graphics::GlyphRun> runs;
    if (!WatermarkGlyphRuns(data, &glyphs, &runs) || runs.empty()) {
        diagnostics::Report("convertFont: the text of %s lays out no glyphs", data.textString);
        return kNoFontErr;
    }
    // The programs must draw exactly what was recorded for the page.
    if (data.glyphCount < 0 || glyphs.size() != size_t(data.glyphCount) ||
        !std::equal(glyphs.begin(), glyphs.end(), data.glyphs)) {
        diagnostics::Report("convertFont: the recorded glyphs of %s are not those its text lays out now",
                            data.textString);
        return kNoFontErr;
    }
    if (glyphs.size() > 256) {
        diagnostics::Report("convertFont: %zu glyphs do not fit the 256 codes of a font program", glyphs.size());
        return kType42MalformedErr;
    }
    const std::string postScriptName(WatermarkString(data.fontName));
    std::vector<Program> programs;
    for (const graphics::GlyphRun& run : runs) {
        if (run.filePath.empty() || run.firstGlyph + run.glyphCount > glyphs.size()) {
            diagnostics::Report("convertFont: a part of %s is drawn from no font file", data.textString);
            return kNoFontErr;
        }
        // The watermark's own font keeps its name; a font that supplies
        // missing characters goes by its own.
        const std::string_view runName = run.filePath == face.filePath && run.faceIndex == face.faceIndex
                                             ? std::string_view(postScriptName)
                                             : std::string_view(run.postScriptName);
        Program program;
        if (int32_t status = MakeRunProgram(run, runName, glyphs, &program))
            return status;
        programs.push_back(std::move(program));
    }
    for (const Program& p : programs) {
        if (int32_t status = StoreProgram(p.named.name, p.text)) {
            diagnostics::Report("convertFont: font %s not stored (%ld)", p.named.name.c_str(), long(status));
            return status;
        }
    }
    named->clear();
    for (Program& p : programs)
        named->push_back(std::move(p.named));
    return 0;
}

} // namespace

int32_t convertFont(BookletWatermarkContext* c, std::string_view watermarkName)
{
    if (!c)
        return platformstatus::kParamErr;
    // Whatever follows, an earlier job's programs are never this job's.
    c->subsetFontName.clear();
    c->subsetFonts.clear();
    // The job's watermark is stored with the glyphs of its text as laid out
    // on this job's page: previews never store them, and the font program
    // must hold exactly the glyphs the printing stage will place.
    SaveWatermarkGlyphs(kWatermarksFileName, watermarkName, c->pageWidth, c->pageHeight);
    WatermarkData data{};
    if (!loadWatermarkData(kWatermarksFileName, watermarkName, &data))
        return kNoFontErr;
    struct GlyphsFreed {
        WatermarkData* d;
        ~GlyphsFreed() { FreeWatermarkGlyphs(d); }
    } freed{&data};
    if (WatermarkString(data.textString).empty())
        return 1;

    // The face DrawWatermark drew with, so the subset holds the glyphs it recorded.
    graphics::FontFace face;
    if (!ResolveWatermarkFont(data, &face) || face.filePath.empty()) {
        diagnostics::Report("convertFont: no font for %s", data.fontName);
        return kNoFontErr;
    }
    if (!RunningOn104OrLater())
        return StoreWholeFont(face, WatermarkString(data.fontName));

    std::vector<settings::WatermarkFontProgram> named;
    if (int32_t status = StoreSubsets(data, face, &named))
        return status;
    // Named in the ticket only once they are in the file.
    c->subsetFontName = named.front().name;
    c->subsetFonts = std::move(named);
    return 0;
}

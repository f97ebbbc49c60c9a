// The watermark's font program for the printing stage.

#include <cstdio>
#include <string>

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

    auto name = [](uint32_t glyph) { return glyph == 0 ? std::string(".notdef") : "g" + std::to_string(glyph); };
    std::string program(Between(text, 0, encoding + kEncodingStart.size()));
    for (size_t code = 0; code < 256; ++code)
        program +=
            "dup " + std::to_string(code) + " /" + name(code < codeGlyphs.size() ? codeGlyphs[code] : 0) + " put\n";
    program += Between(text, encodingEnd, charStrings);
    program += "] def\n/CharStrings " + std::to_string(glyphCount) + " dict dup begin\n";
    for (uint32_t glyph = 0; glyph < glyphCount; ++glyph)
        program += "/" + name(glyph) + " " + std::to_string(glyph) + " def\n";
    program += "end readonly def\nFontName currentdict end definefont pop\n";
    output.insert(output.end(), program.begin(), program.end());
    return kType42NoErr;
}

int32_t convertFont(BookletWatermarkContext* c, std::string_view watermarkName)
{
    if (!c)
        return platformstatus::kParamErr;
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
    const std::string postScriptName(WatermarkString(data.fontName));
    if (!RunningOn104OrLater())
        return StoreWholeFont(face, postScriptName);

    const graphics::FontOutlines outlines = graphics::FontFileOutlines(face.filePath, face.faceIndex);
    if (outlines == graphics::FontOutlines::None) {
        diagnostics::Report("convertFont: %s has no outlines a font program can carry; no font stored",
                            face.filePath.c_str());
        return kType42NoOutlinesErr;
    }
    std::vector<uint16_t> glyphs;
    if (data.glyphs && data.glyphCount > 0)
        glyphs.assign(data.glyphs, data.glyphs + data.glyphCount);
    graphics::FontSubset subset;
    std::string error;
    if (!graphics::SubsetFontFile(face.filePath, face.faceIndex, glyphs, &subset, &error)) {
        diagnostics::Report("convertFont: %s", error.c_str());
        return kNoFontErr;
    }
    const std::string name = "OD-" + postScriptName + "-OD";
    // TrueType outlines go into a Type 42 font, PostScript outlines into Type 1.
    std::vector<uint8_t> program;
    const int32_t status = subset.outlines == graphics::FontOutlines::TrueType
                               ? CreateType42Subset(subset.fontData, subset.glyphCount, name, subset.newGlyphs, program)
                               : CreateType1Subset(subset.cffTable, name, subset.newGlyphs, program);
    if (status != 0) {
        diagnostics::Report("convertFont: %s: %s", face.filePath.c_str(), GetType42StatusText(status));
        return status;
    }
    if (int32_t status = StoreProgram(name, program)) {
        diagnostics::Report("convertFont: font %s not stored (%ld)", name.c_str(), long(status));
        return status;
    }
    // Named in the ticket only once it is in the file.
    c->subsetFontName = name;
    return 0;
}

// The watermark's font program for the printing stage.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "platform/system/diagnostics.h"
#include "platform/graphics/font_subset.h"
#include "platform/printing/print_session.h"
#include "plugin/ticket_access.h"
#include "prefs/preference_files.h"
#include "vocabulary/system_version.h"
#include "watermark/type42.h"
#include "watermark/watermark_storage.h"

namespace {

constexpr int32_t kNoFontErr = -43;
constexpr int32_t kFontKeyTakenErr = -48; // duplicate name

// Takes the half-open range [from, to). It needs from <= to <= text.size(), since substr throws
// when `from` lies past the end and a smaller `to` would wrap into a huge count.
std::string_view Between(std::string_view text, size_t from, size_t to)
{
    return text.substr(from, to - from);
}

// True when `key` names the list or a watermark of the file: a font program
// stored there would replace it, and a watermark's font name comes from the
// shared file, so it cannot be trusted to stay clear of them.
bool KeyHoldsWatermarks(std::string_view key)
{
    // The list's own key is tested by hand because it is not one of the names in the list.
    if (key == kWatermarkListEntriesKey)
        return true;
    for (const std::string& name : BookletWatermarkList())
        if (name == key)
            return true;
    WatermarkData entry{};
    // Catches a watermark that loads under the key although the list does not name it. The entry
    // starts zeroed because its glyphs are freed whether or not the load succeeded.
    const bool found = loadWatermarkData(kWatermarksFileName, key, &entry);
    FreeWatermarkGlyphs(&entry);
    return found;
}

// A program already stored under `key` with the same bytes: printing the
// same watermark again writes nothing.
bool StoredAlready(const plist::Dictionary* file, std::string_view key, const std::vector<uint8_t>& program)
{
    const auto* stored = file ? plist::As<plist::Data>(file->get(key)) : nullptr;
    return stored && stored->bytes() == program;
}

int32_t StoreProgram(std::string_view key, const std::vector<uint8_t>& program)
{
    if (KeyHoldsWatermarks(key)) {
        diagnostics::Report("convertFont: a watermark is stored under \"%.*s\"; its font is not stored there",
                            int(key.size()), key.data());
        return kFontKeyTakenErr;
    }
    const PreferenceFileRead read = ReadSharedPreferenceFile(kWatermarksFileName);
    if (read.state == PreferenceFileState::Read &&
        StoredAlready(plist::As<plist::Dictionary>(read.value.get()), key, program))
        return 0;
    plist::Ref<plist::Data> data = plist::Data::create(program.data(), program.size());
    if (!data)
        return -108;
    return storeFontData(kWatermarksFileName, key, data.get());
}

// The whole font as one program under its PostScript name, for the older
// printing stage.
int32_t MakeWholeFont(const graphics::FontFace& face, std::string_view postScriptName, std::vector<uint8_t>* program)
{
    std::vector<uint8_t> font = graphics::ReadFontFile(face.filePath);
    if (font.empty()) {
        diagnostics::Report("convertFont: cannot read %s", face.filePath.c_str());
        return kNoFontErr;
    }
    if (int32_t status = convertTTFtoPS42(font.data(), font.size(), postScriptName, *program)) {
        diagnostics::Report("convertFont: %s: %s", face.filePath.c_str(), GetType42StatusText(status));
        return status;
    }
    return 0;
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

} // namespace

// What convertFont made for a job: the record's glyphs on the job's page
// and the programs, stored in the watermarks file when the job is printed.
struct ConvertedFonts {
    std::string watermark;
    double pageWidth = 0;
    double pageHeight = 0;
    std::vector<uint16_t> glyphs;
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>> programs; // key, program
    std::vector<settings::WatermarkFontProgram> named;
};

namespace {

// The program of one run of the line: its glyphs cut from the run's file,
// code i showing recorded glyph i for the glyphs of the run (.notdef for the
// others).
int32_t MakeRunProgram(const graphics::GlyphRun& run, std::string_view postScriptName,
                       const std::vector<uint16_t>& glyphs, std::string_view text, Program* out)
{
    if (graphics::FontFileOutlines(run.filePath, run.faceIndex) == graphics::FontOutlines::None) {
        diagnostics::Report("convertFont: %s has no outlines a font program can carry", run.filePath.c_str());
        return kType42NoOutlinesErr;
    }
    const std::vector<uint16_t> own(glyphs.begin() + ptrdiff_t(run.firstGlyph),
                                    glyphs.begin() + ptrdiff_t(run.firstGlyph + run.glyphCount));
    graphics::FontSubset subset;
    std::string error;
    if (!graphics::SubsetFontFile(run.filePath, run.faceIndex, own, &subset, &error, text)) {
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

// The programs cut for one run, by what they are made from: the same text
// in the same font on another job, or the same job synced again, cuts
// nothing again.
struct ProgramKey {
    std::string filePath;
    int faceIndex = 0;
    int64_t fileSize = 0;
    int64_t fileTime = 0; // modification time, ns
    std::string name;
    std::vector<uint16_t> glyphs; // the run's own
    size_t firstGlyph = 0;
    bool operator<(const ProgramKey& o) const
    {
        return std::tie(filePath, faceIndex, fileSize, fileTime, name, firstGlyph, glyphs) <
               std::tie(o.filePath, o.faceIndex, o.fileSize, o.fileTime, o.name, o.firstGlyph, o.glyphs);
    }
};

// Bounded: a dialog converts a handful of watermarks.
constexpr size_t kMostCachedPrograms = 64;

std::map<ProgramKey, std::shared_ptr<const Program>>& ProgramCache()
{
    static std::map<ProgramKey, std::shared_ptr<const Program>> cache;
    return cache;
}

// Size and modification time of `path`, so a font file replaced in place
// is cut again.
bool FileIdentity(const std::string& path, int64_t* size, int64_t* time, int64_t* inode = nullptr)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    *size = int64_t(st.st_size);
    *time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (inode)
        *inode = int64_t(st.st_ino) ^ (int64_t(st.st_dev) << 40);
    return true;
}

int32_t CachedRunProgram(const graphics::GlyphRun& run, std::string_view postScriptName,
                         const std::vector<uint16_t>& glyphs, std::string_view text,
                         std::shared_ptr<const Program>* out)
{
    ProgramKey key;
    key.filePath = run.filePath;
    key.faceIndex = run.faceIndex;
    key.name = postScriptName;
    key.firstGlyph = run.firstGlyph;
    key.glyphs.assign(glyphs.begin() + ptrdiff_t(run.firstGlyph),
                      glyphs.begin() + ptrdiff_t(run.firstGlyph + run.glyphCount));
    const bool known = FileIdentity(run.filePath, &key.fileSize, &key.fileTime);
    auto& cache = ProgramCache();
    if (known)
        if (auto found = cache.find(key); found != cache.end()) {
            *out = found->second;
            return 0;
        }
    auto program = std::make_shared<Program>();
    if (int32_t status = MakeRunProgram(run, postScriptName, glyphs, text, program.get()))
        return status;
    if (known) {
        if (cache.size() >= kMostCachedPrograms)
            cache.clear();
        cache[std::move(key)] = program;
    }
    *out = std::move(program);
    return 0;
}

int32_t MakeSubsets(const WatermarkData& data, const graphics::FontFace& face, ConvertedFonts* converted)
{
    std::vector<uint16_t> glyphs;
    std::vector<graphics::GlyphRun> runs;
    if (!WatermarkGlyphRuns(data, &glyphs, &runs) || runs.empty()) {
        diagnostics::Report("convertFont: the text of %s lays out no glyphs", data.textString);
        return kNoFontErr;
    }
    // The programs must draw exactly the glyphs recorded for the page.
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
        std::shared_ptr<const Program> program;
        if (int32_t status = CachedRunProgram(run, runName, glyphs, WatermarkString(data.textString), &program))
            return status;
        converted->named.push_back(program->named);
        converted->programs.push_back(
            {program->named.name, std::shared_ptr<const std::vector<uint8_t>>(program, &program->text)});
    }
    return 0;
}

// The last conversion, reused while neither the watermarks file nor the
// job's watermark and page changed.
struct LastConversion {
    std::string path;
    int64_t size = 0, time = 0, inode = 0;
    bool subsets = true; // RunningOn104OrLater
    std::shared_ptr<const ConvertedFonts> converted;
    int32_t status = 0;
};

LastConversion& Last()
{
    static LastConversion last;
    return last;
}

int32_t Convert(std::string_view watermarkName, double pageWidth, double pageHeight,
                std::shared_ptr<const ConvertedFonts>* out)
{
    WatermarkData data{};
    if (!loadWatermarkData(kWatermarksFileName, watermarkName, &data))
        return kNoFontErr;
    struct GlyphsFreed {
        WatermarkData* d;
        ~GlyphsFreed() { FreeWatermarkGlyphs(d); }
    } freed{&data};
    if (WatermarkString(data.textString).empty())
        return 1;
    // The glyphs of the text as laid out on this job's page, which the
    // record will hold when the job prints (previews never store them).
    FreeWatermarkGlyphs(&data);
    data.isText = 1;
    data.pageWidth = pageWidth;
    data.pageHeight = pageHeight;
    RecordWatermarkGlyphs(&data);

    // The face DrawWatermark draws with, so the subset holds its glyphs.
    graphics::FontFace face;
    if (!ResolveWatermarkFont(data, &face) || face.filePath.empty()) {
        diagnostics::Report("convertFont: no font for %s", data.fontName);
        return kNoFontErr;
    }
    auto converted = std::make_shared<ConvertedFonts>();
    converted->watermark = watermarkName;
    converted->pageWidth = pageWidth;
    converted->pageHeight = pageHeight;
    if (data.glyphs && data.glyphCount > 0)
        converted->glyphs.assign(data.glyphs, data.glyphs + data.glyphCount);
    if (!RunningOn104OrLater()) {
        const std::string postScriptName(WatermarkString(data.fontName));
        auto program = std::make_shared<std::vector<uint8_t>>();
        if (int32_t status = MakeWholeFont(face, postScriptName, program.get()))
            return status;
        converted->programs.push_back({postScriptName, std::move(program)});
    } else if (int32_t status = MakeSubsets(data, face, converted.get())) {
        return status;
    }
    *out = std::move(converted);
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
    c->convertedFonts.reset();

    LastConversion& last = Last();
    LastConversion now;
    now.path = SharedPreferenceFilePath(kWatermarksFileName);
    const bool known = !now.path.empty() && FileIdentity(now.path, &now.size, &now.time, &now.inode);
    now.subsets = RunningOn104OrLater();
    if (known && last.converted && now.path == last.path && now.size == last.size && now.time == last.time &&
        now.inode == last.inode && now.subsets == last.subsets && last.converted->watermark == watermarkName &&
        last.converted->pageWidth == c->pageWidth && last.converted->pageHeight == c->pageHeight) {
        now.converted = last.converted;
        now.status = last.status;
    } else {
        now.status = Convert(watermarkName, c->pageWidth, c->pageHeight, &now.converted);
        last = known && now.status == 0 ? now : LastConversion{};
    }
    if (now.status != 0)
        return now.status;
    c->convertedFonts = now.converted;
    // Named in the ticket now; stored in the file when the job is printed.
    c->subsetFonts = now.converted->named;
    if (!c->subsetFonts.empty())
        c->subsetFontName = c->subsetFonts.front().name;
    return 0;
}

int32_t storeConvertedFonts(BookletWatermarkContext* c)
{
    if (!c || !c->convertedFonts)
        return 0;
    const std::shared_ptr<const ConvertedFonts> converted = std::move(c->convertedFonts);
    c->convertedFonts.reset();
    int32_t status =
        SaveWatermarkGlyphs(kWatermarksFileName, converted->watermark, converted->pageWidth, converted->pageHeight);
    if (status == 0) {
        // The record as the stage will read it must hold the glyphs the
        // programs were cut for: another dialog may have changed it since.
        WatermarkData stored{};
        if (!loadWatermarkData(kWatermarksFileName, converted->watermark, &stored))
            status = kNoFontErr;
        else if (stored.glyphCount < 0 || size_t(stored.glyphCount) != converted->glyphs.size() ||
                 !std::equal(converted->glyphs.begin(), converted->glyphs.end(), stored.glyphs)) {
            diagnostics::Report("convertFont: the watermark %s changed before the job was printed",
                                converted->watermark.c_str());
            status = kNoFontErr;
        }
        FreeWatermarkGlyphs(&stored);
    }
    for (size_t i = 0; status == 0 && i < converted->programs.size(); ++i) {
        const auto& [key, program] = converted->programs[i];
        status = StoreProgram(key, *program);
        if (status != 0)
            diagnostics::Report("convertFont: font %s not stored (%ld)", key.c_str(), long(status));
    }
    if (status == 0)
        return 0;
    // A job names only programs that are in the file.
    c->subsetFontName.clear();
    c->subsetFonts.clear();
    if (PMTicketRef ticket = nullptr; c->session &&
                                      GetTicketFromSession(reinterpret_cast<PMPrintSession>(c->session),
                                                           printing::kPrintSettingsTicketName, &ticket) == 0 &&
                                      ticket) {
        if (ticket->hasItem(kWatermarkSubsetFontNameKey))
            diagnostics::Report("the font program of watermark \"%s\" could not be stored (%ld); the job names none",
                                converted->watermark.c_str(), long(status));
        settings::WriteWatermarkFontPrograms(*ticket, {});
    }
    return status;
}

void ForgetConvertedFonts()
{
    ProgramCache().clear();
    Last() = LastConversion{};
}

#include "stage/stage_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cairo.h>

#include "platform/graphics/image.h"
#include "platform/plist/plist.h"
#include "prefs/preference_files.h"
#include "watermark/watermark_data.h"
#include "watermark/watermark_storage.h"

namespace stage {

namespace {

constexpr const char* kWatermarksFile = "com.ondak.printing.watermarks.plist";
constexpr const char* kUEL = "\x1b%-12345X";

// A PJL string value: no quote, no control character, at most 80 bytes.
std::string PJLText(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '"')
            continue;
        out += char(c);
        if (out.size() >= 80)
            break;
    }
    return out;
}

std::string Line(const std::string& text)
{
    return "@PJL " + text + "\n";
}

std::string Quoted(const char* variable, const std::string& value)
{
    return Line(std::string("SET ") + variable + " = \"" + PJLText(value) + "\"");
}

// The lines of a PostScript text: offsets of each line start.
struct Lines {
    const std::string& text;
    bool startsWith(size_t at, const char* prefix) const { return text.compare(at, strlen(prefix), prefix) == 0; }
    size_t next(size_t at) const
    {
        const size_t nl = text.find('\n', at);
        return nl == std::string::npos ? text.size() : nl + 1;
    }
};

// A page's text: its comment and setup up to the first %%EndPageSetup, and
// its content after the last one (ps2write's page object sits between
// them, saving the page's state for the restore at its end).
struct Page {
    size_t begin = 0, setupEnd = 0, contentStart = 0, end = 0;
};

bool InRange(const ExceptionRange& e, int page)
{
    return page >= e.first && page <= e.last;
}

std::string Number(double v)
{
    char buf[40];
    snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// A picture watermark: the picture at its scale, centred on the page, as
// the preview draws it; its pixels over white, in strings of at most 60000
// bytes (a PostScript string holds 65535) read in turn by the image.
bool PictureProlog(const WatermarkData& data, std::string* prolog, std::string* error)
{
    constexpr int64_t kMaxPixels = int64_t(16) << 20;
    const std::string path(WatermarkString(data.filePath));
    std::string why;
    std::shared_ptr<graphics::Image> image = path.empty() ? nullptr : graphics::Image::load(path, &why);
    if (!image) {
        *error = "the picture of the watermark \"" + std::string(WatermarkString(data.filename)) + "\" cannot be read" +
                 (why.empty() ? "" : ": " + why);
        return false;
    }
    const int32_t w = image->width(), h = image->height();
    cairo_surface_t* surface = image->surface();
    cairo_surface_flush(surface);
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        *error = "the picture of the watermark \"" + std::string(WatermarkString(data.filename)) +
                 "\" is larger than 16 megapixels or of another kind";
        return false;
    }
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    static const char* kHex = "0123456789ABCDEF";
    std::string p = "userdict /ODWatermarkPixels [\n<";
    size_t inString = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t argb = 0;
            memcpy(&argb, pixels + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            const uint32_t a = argb >> 24;
            // Premultiplied: over white is c + (255 - a).
            for (int shift : {16, 8, 0}) {
                const uint32_t c = std::min<uint32_t>(255, ((argb >> shift) & 0xff) + (255 - a));
                p += kHex[c >> 4];
                p += kHex[c & 15];
            }
            inString += 3;
            if (inString >= 60000 - 3) {
                p += ">\n<";
                inString = 0;
            }
        }
        p += '\n';
    }
    p += ">\n] put\n";
    const double pw = double(w) * double(data.scale) / 100.0, ph = double(h) * double(data.scale) / 100.0;
    p += "userdict /ODWatermarkDraw { systemdict begin gsave initmatrix initclip\n"
         "  userdict /ODWatermarkNext 0 put\n"
         "  currentpagedevice /PageSize get aload pop 2 div " +
         Number(ph / 2) + " sub exch 2 div " + Number(pw / 2) + " sub exch translate " + Number(pw) + " " + Number(ph) +
         " scale\n  " + std::to_string(w) + " " + std::to_string(h) + " 8 [" + std::to_string(w) + " 0 0 -" +
         std::to_string(h) + " 0 " + std::to_string(h) +
         "]\n  { userdict /ODWatermarkPixels get userdict /ODWatermarkNext get\n"
         "    2 copy exch length ge { pop pop () } { get userdict /ODWatermarkNext 2 copy get 1 add put } ifelse }\n"
         "  false 3 colorimage\ngrestore end } put\n";
    *prolog = std::move(p);
    return true;
}

} // namespace

std::string StagePJL(const StageJob& job)
{
    std::string pjl;
    switch (job.jobType) {
    case 6: // secure print
        pjl += Line("SET HOLD = ON") + Line("SET HOLDTYPE = PRIVATE") + Quoted("HOLDKEY", job.passcode);
        break;
    case 3: // saved job
        pjl += Line(job.saveDisposition == 2 ? "SET HOLD = STOREPRINT" : "SET HOLD = STORE");
        pjl += Quoted("JOBNAME", job.savedJobName);
        pjl += Quoted("JOBFOLDER", job.savedJobFolder.empty() ? "PUBLIC" : job.savedJobFolder);
        if (!job.passcode.empty())
            pjl += Line("SET HOLDTYPE = PRIVATE") + Quoted("HOLDKEY", job.passcode);
        break;
    case 7: // delayed print
        if (job.delayUntil) {
            char when[32];
            const time_t t = time_t(job.delayUntil);
            struct tm utc {};
            gmtime_r(&t, &utc);
            strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
            pjl += Line("SET HOLD = DELAYED") + Quoted("PRINTTIME", when);
        }
        break;
    case 8: // sample set
        pjl += Line("SET HOLD = PROOF");
        break;
    case 5: // LAN fax
        pjl += Line("SET FAXOUT = ON");
        for (const FaxRecipient& r : job.faxRecipients) {
            std::string digits;
            for (char c : job.faxPrefix + r.number)
                if (isdigit((unsigned char)c) || c == '+' || c == '*' || c == '#' || c == ',')
                    digits += c;
            pjl += Quoted("FAXNUMBER", digits);
            if (!r.name.empty())
                pjl += Quoted("FAXNAME", r.name);
        }
        if (!job.faxCard.empty())
            pjl += Quoted("FAXCARD", job.faxCard);
        pjl += Line(job.faxCover ? "SET FAXCOVER = ON" : "SET FAXCOVER = OFF");
        if (job.faxCover && !job.faxCoverNotes.empty())
            pjl += Quoted("FAXNOTES", job.faxCoverNotes);
        pjl += Line(job.faxResolution == 1   ? "SET FAXRESOLUTION = STANDARD"
                    : job.faxResolution == 3 ? "SET FAXRESOLUTION = SUPERFINE"
                                             : "SET FAXRESOLUTION = FINE");
        break;
    default:
        break;
    }
    if (!job.userID.empty())
        pjl += Quoted("USERCODE", job.userID);
    if (!job.accountID.empty())
        pjl += Quoted("ACCOUNTCODE", job.accountID);
    return pjl;
}

std::string PaperCode(ppd_file_s* ppd, const Paper& paper)
{
    std::string code;
    if (!ppd)
        return code;
    for (const auto& [keyword, choiceName] : paper) {
        ppd_choice_t* choice = ppdFindChoice(ppdFindOption(ppd, keyword.c_str()), choiceName.c_str());
        if (!choice || !choice->code)
            continue;
        code += "[{\n%%BeginFeature: *" + keyword + " " + choiceName + "\n" + choice->code +
                "\n%%EndFeature\n} stopped cleartomark\n";
    }
    return code;
}

namespace {

// The JCL the PPD's filters wrote around the PostScript, if any.
struct JobParts {
    std::string jclHead, enter, jclTail, ps;
};

JobParts SplitJCL(const std::string& input)
{
    JobParts parts;
    size_t psBegin = 0, psEnd = input.size();
    if (input.compare(0, strlen(kUEL), kUEL) == 0) {
        const size_t at = input.find("@PJL ENTER LANGUAGE");
        if (at != std::string::npos) {
            const size_t nl = input.find('\n', at);
            parts.jclHead = input.substr(0, at);
            psBegin = nl == std::string::npos ? input.size() : nl + 1;
            parts.enter = input.substr(at, psBegin - at);
            const size_t tail = input.rfind(kUEL);
            if (tail != std::string::npos && tail >= psBegin) {
                psEnd = tail;
                parts.jclTail = input.substr(tail);
            }
        }
    }
    parts.ps = input.substr(psBegin, psEnd - psBegin);
    return parts;
}

// The pages of the PostScript, outside embedded documents; `trailer` where
// the document's trailer begins (its end when it has none).
std::vector<Page> FindPages(const std::string& ps, size_t* trailer)
{
    Lines lines{ps};
    std::vector<Page> pages;
    *trailer = ps.size();
    int depth = 0;
    for (size_t at = 0; at < ps.size(); at = lines.next(at)) {
        if (ps[at] != '%')
            continue;
        if (lines.startsWith(at, "%%BeginDocument")) {
            ++depth;
        } else if (lines.startsWith(at, "%%EndDocument") && depth > 0) {
            --depth;
        } else if (depth != 0) {
            continue;
        } else if (lines.startsWith(at, "%%Page:")) {
            if (!pages.empty())
                pages.back().end = at;
            pages.push_back({at, lines.next(at), lines.next(at), ps.size()});
        } else if (!pages.empty() && lines.startsWith(at, "%%EndPageSetup")) {
            if (pages.back().setupEnd == lines.next(pages.back().begin))
                pages.back().setupEnd = lines.next(at);
            pages.back().contentStart = lines.next(at);
        } else if ((lines.startsWith(at, "%%Trailer") || lines.startsWith(at, "%%EOF")) && !pages.empty() &&
                   *trailer == ps.size()) {
            pages.back().end = at;
            *trailer = at;
        }
    }
    return pages;
}

// The print quality and job lines go in just before the interpreter switch.
void WriteHeader(const StageJob& job, JobParts* parts, std::string* out)
{
    std::string pjl = StagePJL(job);
    if (job.photoQuality) {
        // The PPD's print quality gives way: the printer takes the last
        // setting, but a header that says two things is not what we mean.
        const std::string kQuality = "@PJL SET PRINTQUALITY";
        std::string& head = parts->jclHead;
        for (size_t at = head.find(kQuality); at != std::string::npos; at = head.find(kQuality, at)) {
            const size_t nl = head.find('\n', at);
            head.erase(at, nl == std::string::npos ? std::string::npos : nl + 1 - at);
        }
        pjl = Line("SET PRINTQUALITY = PHOTO") + pjl;
    }
    if (!parts->jclHead.empty()) {
        *out += parts->jclHead + pjl + parts->enter;
    } else if (!pjl.empty()) {
        *out += std::string(kUEL) + "@PJL JOB\n" + pjl + "@PJL ENTER LANGUAGE = POSTSCRIPT\n";
        parts->jclTail = std::string(kUEL) + "@PJL EOJ\n" + kUEL;
    }
}

// The watermark: drawn behind at the start of each page it marks (and
// again by BeginPage when the page's own setup erases the page), or in
// front by EndPage, when the page is done.
std::string WatermarkHooks(const std::string& prolog, bool front)
{
    return "%%BeginProlog: ondak-stage watermark\n" + prolog +
           "userdict /ODWatermarkNow false put\n"
           "<< /BeginPage { systemdict begin pop userdict /ODWatermarkNow get " +
           std::string(front ? "pop" : "{ userdict /ODWatermarkDraw get exec } if") +
           " end }\n"
           "   /EndPage { systemdict begin exch pop dup 0 eq userdict /ODWatermarkNow get and {" +
           std::string(front ? " userdict /ODWatermarkDraw get exec" : "") +
           " } if userdict /ODWatermarkNow false put 2 ne end } >> setpagedevice\n"
           "%%EndProlog: ondak-stage watermark\n";
}

// The page format's scale of a page's content about the content's top left
// corner: the paper's top left, or its bottom right when the queue turned
// the pages half a turn. The watermark draws in the paper's own
// coordinates (initmatrix), so it keeps its size and place.
std::string ScaleCode(const StageJob& job)
{
    if (job.scalePercent == 100 || job.scalePercent < kMinScalePercent || job.scalePercent > kMaxScalePercent)
        return {};
    const std::string corner = job.scaleFromBottomRight ? "currentpagedevice /PageSize get 0 get 0"
                                                        : "0 currentpagedevice /PageSize get 1 get";
    return "%%ondak-stage: scale " + std::to_string(job.scalePercent) + "%\nsystemdict begin " + corner +
           " 2 copy translate " + Number(job.scalePercent / 100.0) + " dup scale neg exch neg exch translate end\n";
}

// A page's shift and scale: ps2write saves a page's state when its content
// begins, after them, and restores it after showpage, so the next page would
// start moved and scaled already; ODPlace first takes back what it did on
// the page before when it finds that page's matrix in place.
constexpr const char* kPlaceProlog =
    "%%BeginProlog: ondak-stage placement\n"
    "userdict /ODSameMatrix { true 0 1 5 { 3 index 1 index get 3 index 2 index get sub abs 0.001 lt\n"
    "  exch pop and } for 3 1 roll pop pop } put\n"
    "userdict /ODPlace { systemdict begin\n"
    "  userdict /ODPlaced known { matrix currentmatrix userdict /ODPlaced get userdict /ODSameMatrix get exec\n"
    "    { userdict /ODBase get setmatrix } if } if\n"
    "  userdict /ODBase matrix currentmatrix put exec userdict /ODPlaced matrix currentmatrix put end } put\n"
    "%%EndProlog: ondak-stage placement\n";

// Writes the pages with their paper, the sheets between them and the
// watermark's marks.
class PageWriter {
public:
    PageWriter(const StageJob& job, ppd_file_t* ppd, bool watermark, int count, std::string* out)
        : job_(job), ppd_(ppd), watermark_(watermark), count_(count), out_(*out)
    {
        ppd_choice_t* duplex = ppd ? ppdFindMarkedChoice(ppd, "Duplex") : nullptr;
        twoSided_ = duplex && strcmp(duplex->choice, "None") != 0;
        scale_ = ScaleCode(job);
        placing_ = !scale_.empty() ||
                   std::any_of(job.exceptions.begin(), job.exceptions.end(), [](const auto& e) { return e.shift; });
        if (placing_)
            out_ += kPlaceProlog;
    }

    void page(int n, const std::string& ps, const Page& page)
    {
        const Paper paper = paperOf(n);
        if (paper != current_)
            finishSheet();
        const bool side2 = twoSided_ && sides_ % 2 == 1;
        out_.append(ps, page.begin, page.setupEnd - page.begin);
        select(paper);
        if (watermark_ && (!job_.watermarkFirstPageOnly || n == 1)) {
            out_ += "userdict /ODWatermarkNow true put\n";
            if (job_.watermarkLayering == 1)
                out_ += "userdict /ODWatermarkDraw get exec\n";
        }
        // The shift moves the image on the paper, so it comes first and the
        // scale does not shrink it.
        std::string shift;
        for (const ExceptionRange& e : job_.exceptions)
            if (e.shift && InRange(e, n)) {
                shift = Number(side2 ? e.x2 : e.x1) + " " + Number(side2 ? e.y2 : e.y1) + " translate\n";
                break;
            }
        content(ps, page, shift + scale_);
        ++sides_;
        if (job_.separators != 1) {
            out_ += "%%ondak-stage: separator\n";
            select(job_.separatorPaper);
            if (job_.separators == 3)
                content(ps, page, scale_);
            else
                out_ += "systemdict /showpage get exec\n";
            ++sides_;
        }
    }

    // Inserted sheets: on a two-sided job a sheet of other paper (an
    // inserted sheet, a cover, the first page of a range of other paper)
    // starts on a sheet of its own, so the side before it may stay blank.
    void sheets(const Paper& paper, int n)
    {
        finishSheet();
        for (int i = 0; i < n; ++i) {
            out_ += "%%ondak-stage: inserted sheet\n";
            select(paper);
            out_ += "systemdict /showpage get exec\n";
            if (twoSided_)
                out_ += "systemdict /showpage get exec\n";
            sides_ += twoSided_ ? 2 : 1;
        }
    }

    // Back to the job's own paper.
    void end() { select({}); }

private:
    // The page after its setup, with `place` (PostScript that moves or
    // scales the content) before its content, through ODPlace.
    void content(const std::string& ps, const Page& page, const std::string& place)
    {
        out_.append(ps, page.setupEnd, page.contentStart - page.setupEnd);
        if (placing_)
            out_ += "{\n" + place + "} userdict /ODPlace get exec\n";
        out_.append(ps, page.contentStart, page.end - page.contentStart);
    }

    // The paper each page asks for (empty: the job's own).
    Paper paperOf(int page) const
    {
        if (page == 1 && job_.frontCover && job_.frontCover->printed)
            return job_.frontCover->paper;
        if (page == count_ && job_.backCover && job_.backCover->printed)
            return job_.backCover->paper;
        for (const ExceptionRange& e : job_.exceptions)
            if (InRange(e, page))
                return e.paper;
        return {};
    }

    // From the paper in use to `want`: the page's own choices, and the job's
    // choice again for each keyword the paper before set.
    void select(const Paper& want)
    {
        if (want == current_)
            return;
        Paper code = want;
        for (const auto& set : current_) {
            const std::string& keyword = set.first;
            const bool kept = std::any_of(want.begin(), want.end(), [&](const auto& p) { return p.first == keyword; });
            if (kept)
                continue;
            if (ppd_choice_t* marked = ppd_ ? ppdFindMarkedChoice(ppd_, keyword.c_str()) : nullptr)
                code.insert(code.begin(), {keyword, marked->choice});
        }
        current_ = want;
        out_ += PaperCode(ppd_, code);
    }

    void finishSheet()
    {
        if (!twoSided_ || sides_ % 2 == 0)
            return;
        ++sides_;
        out_ += "%%ondak-stage: blank side\nsystemdict /showpage get exec\n";
    }

    const StageJob& job_;
    ppd_file_t* ppd_;
    bool watermark_;
    int count_;
    std::string& out_;
    bool twoSided_ = false;
    Paper current_;
    int sides_ = 0;     // sides put out so far
    std::string scale_; // the content's scale, before the page's own code
    bool placing_ = false;
};

} // namespace

int RewriteJob(const std::string& input, const StageJob& job, ppd_file_s* ppd, const std::string& watermarkProlog,
               std::string* output)
{
    JobParts parts = SplitJCL(input);
    const std::string& ps = parts.ps;
    size_t trailer = 0;
    const std::vector<Page> pages = FindPages(ps, &trailer);
    const int count = int(pages.size());

    std::string out;
    out.reserve(input.size() + 4096);
    WriteHeader(job, &parts, &out);
    const size_t headerEnd = pages.empty() ? ps.size() : pages.front().begin;
    out.append(ps, 0, headerEnd);
    if (pages.empty()) {
        *output = std::move(out) + parts.jclTail;
        return 0;
    }
    const bool watermark = !watermarkProlog.empty();
    if (watermark)
        out += WatermarkHooks(watermarkProlog, job.watermarkLayering != 1);

    PageWriter writer(job, ppd, watermark, count, &out);
    if (job.frontCover && !job.frontCover->printed)
        writer.sheets(job.frontCover->paper, 1);
    for (const InsertSheets& s : job.inserts)
        if (s.afterPage == 0)
            writer.sheets(s.paper, s.count);
    for (int n = 1; n <= count; ++n) {
        writer.page(n, ps, pages[size_t(n - 1)]);
        for (const InsertSheets& s : job.inserts)
            if (s.afterPage == n)
                writer.sheets(s.paper, s.count);
    }
    if (job.backCover && !job.backCover->printed)
        writer.sheets(job.backCover->paper, 1);
    writer.end();
    out.append(ps, trailer, std::string::npos);
    out += parts.jclTail;
    *output = std::move(out);
    return count;
}

bool WatermarkProlog(const StageJob& job, std::string* prolog, std::string* error)
{
    prolog->clear();
    if (job.watermark.empty())
        return true;
    WatermarkData data{};
    if (!loadWatermarkData(kWatermarksFile, job.watermark, &data)) {
        *error = "the watermark \"" + job.watermark + "\" is not in the shared watermarks file";
        return false;
    }
    struct Freed {
        WatermarkData* d;
        ~Freed() { FreeWatermarkGlyphs(d); }
    } freed{&data};
    if (WatermarkString(data.textString).empty())
        return PictureProlog(data, prolog, error);
    if (!data.glyphs || data.glyphCount <= 0) {
        *error = "the watermark \"" + job.watermark + "\" has no recorded glyphs";
        return false;
    }
    // Each program shows its part of the recorded glyphs, one after the
    // other from the line's origin (codes above 255 cannot be shown).
    const int32_t glyphs = std::min<int32_t>(data.glyphCount, 256);
    auto usableName = [](const std::string& name) {
        return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return isalnum(c) || c == '-' || c == '_' || c == '.' || c == '+';
        });
    };
    const PreferenceFileRead read = ReadSharedPreferenceFile(kWatermarksFile);
    const auto* dict =
        read.state == PreferenceFileState::Read ? plist::As<plist::Dictionary>(read.value.get()) : nullptr;
    std::string resources, shows;
    static const char* kHex = "0123456789ABCDEF";
    int32_t next = 0;
    for (const StageJob::FontProgram& f : job.watermarkFonts) {
        if (!usableName(f.name) || f.first != next || f.count < 1) {
            *error = "the job names no usable font programs for the watermark \"" + job.watermark + "\"";
            return false;
        }
        const auto* font = dict ? plist::As<plist::Data>(dict->get(f.name)) : nullptr;
        if (!font || font->length() == 0) {
            *error = "the font program \"" + f.name + "\" is not in the shared watermarks file";
            return false;
        }
        resources += "%%BeginResource: font " + f.name + "\n";
        resources.append(reinterpret_cast<const char*>(font->bytes().data()), font->length());
        resources += "\n%%EndResource\n";
        const int32_t last = std::min(glyphs, f.first + f.count);
        std::string codes;
        for (int32_t i = f.first; i < last; ++i) {
            codes += kHex[(i >> 4) & 15];
            codes += kHex[i & 15];
        }
        shows +=
            "  /" + f.name + " findfont " + std::to_string(data.fontSize) + " scalefont setfont <" + codes + "> show\n";
        next = f.first + f.count;
        if (next >= glyphs)
            break;
    }
    if (shows.empty() || next < glyphs) {
        *error = "the job's font programs do not cover the watermark \"" + job.watermark + "\"";
        return false;
    }
    // Density as opacity where the interpreter has it, else as a lighter
    // colour (a printer without transparency).
    const double alpha = std::clamp(double(data.density) / 100.0, 0.0, 1.0);
    auto lighter = [&](float c) { return Number(1.0 - (1.0 - double(c)) * alpha); };
    const std::string rgb = Number(data.wellColorRed) + " " + Number(data.wellColorGreen) + " " +
                            Number(data.wellColorBlue) + " setrgbcolor";
    const std::string light = lighter(data.wellColorRed) + " " + lighter(data.wellColorGreen) + " " +
                              lighter(data.wellColorBlue) + " setrgbcolor";
    const bool blend = job.watermarkLayering == 2;
    std::string p = resources;
    // Defined in userdict with systemdict's operators first: the page's
    // own prolog may be on the dictionary stack and redefine them.
    p += "userdict /ODWatermarkDraw { systemdict begin gsave initmatrix initclip\n";
    if (blend)
        p += "  /.setfillconstantalpha where { pop " + Number(alpha) + " .setfillconstantalpha " + rgb + " } { " +
             light + " } ifelse\n";
    else
        p += "  " + light + "\n";
    p += "  " + Number(data.xPos) + " " + Number(data.yPos) + " translate " + std::to_string(data.angle) +
         " rotate\n  0 0 moveto\n" + shows;
    if (blend)
        p += "  /.setfillconstantalpha where { pop 1 .setfillconstantalpha } if\n";
    p += "grestore end } put\n";
    *prolog = std::move(p);
    return true;
}

} // namespace stage

#pragma GCC diagnostic pop

// ondak-watermark: renders a watermark onto a page, as PDF or PNG, the way
// the print dialog previews it.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <cairo.h>

#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/image.h"
#include "platform/graphics/pdf.h"
#include "platform/plist/plist.h"
#include "platform/system/folders.h"
#include "platform/system/output_file.h"
#include "prefs/preference_files.h"
#include "watermark/watermark_drawing.h"
#include "watermark/watermark_storage.h"

#ifndef ONDAK_VERSION
#define ONDAK_VERSION "0"
#endif

namespace {

// The defaults and ranges named here are set elsewhere: in Options, in ParsePage and in the
// parsing calls of Run. A change there needs the same change in this text.
constexpr const char* kUsage = "Usage: ondak-watermark [OPTIONS] -o OUTPUT\n"
                               "Renders one watermark onto a page and writes it as PDF or PNG.\n"
                               "\n"
                               "Which watermark (one of):\n"
                               "  -n, --name NAME         the watermark NAME of the watermarks file\n"
                               "  -b, --builtin NAME      a built-in watermark: Draft, Confidential or Copy\n"
                               "  -t, --text TEXT         a text watermark described by the options below\n"
                               "  -p, --picture FILE      a picture watermark (PNG, JPEG, GIF, TIFF, BMP, ...)\n"
                               "\n"
                               "  -f, --watermarks FILE   read --name from FILE instead of the shared\n"
                               "                          watermarks file\n"
                               "      --support-folder DIR  the shared watermarks file below DIR instead of\n"
                               "                          the machine-wide support folder\n"
                               "      --font PSNAME       font by PostScript name (default ArialMT; a font\n"
                               "                          that is not installed is replaced by the closest one)\n"
                               "      --font-file FILE    font from a file instead of the installed fonts\n"
                               "      --size POINTS       text size (default 72)\n"
                               "      --angle DEGREES     counter-clockwise rotation of the text (default 45)\n"
                               "      --x-offset INCHES   from the page centre, positive to the right (0)\n"
                               "      --y-offset INCHES   from the page centre, positive upwards (0)\n"
                               "      --color R,G,B       text colour, each 0 to 1, or #RRGGBB (default blue)\n"
                               "      --density PERCENT   strength of the text, 1 to 100 (default 25)\n"
                               "      --scale PERCENT     picture size, 1 to 1000 (default 100)\n"
                               "\n"
                               "Options given with --name or --builtin change that watermark.\n"
                               "\n"
                               "Output:\n"
                               "  -o, --output FILE       where to write (- for standard output); a file is\n"
                               "                          replaced whole, never left partial\n"
                               "      --format pdf|png    default: from the output's extension (.png or .pdf)\n"
                               "      --page SIZE         letter, legal, a4, a3, tabloid or WIDTHxHEIGHT in\n"
                               "                          points (default letter, 612x792)\n"
                               "      --resolution DPI    pixels per inch of a PNG, 18 to 600 (default 72)\n"
                               "      --transparent       leave the page unpainted (to lay over a document)\n"
                               "      --report            print the text's origin (points, from the page's\n"
                               "                          lower left) and its glyph identifiers\n"
                               "  -h, --help              show this text\n"
                               "      --version           show the version\n"
                               "\n"
                               "The watermarks file is not changed.\n"
                               "Exit status: 0 when written, 1 when the output cannot be written, 2 for an\n"
                               "unknown watermark name, a missing font file or picture, or a bad option.\n";

// Carries a message up to main, which prints it with a hint to --help and exits with 2. It does
// not derive from std::exception, so main can tell a usage error from other failures by type.
struct UsageError {
    std::string message;
};

// Throws instead of exiting, so that the destructors between the caller and main still run,
// RecordOwner's among them.
[[noreturn]] void Fail(const std::string& message)
{
    throw UsageError{message};
}

// Both bounds are allowed values. The option's name serves only the error message.
double ParseNumber(const std::string& option, const std::string& text, double lo, double hi)
{
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it on success, so a value left from an
    // earlier call would reject a good number.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // *end catches trailing characters, as in "72pt"; errno catches overflow, as in "1e999". "nan"
    // needs isfinite, because it is neither below lo nor above hi. An empty text has to be tested
    // by itself, since strtod stops at its terminator and *end is then zero.
    if (text.empty() || !end || *end || errno || !std::isfinite(v) || v < lo || v > hi) {
        char range[96];
        std::snprintf(range, sizeof range, "a number from %g to %g", lo, hi);
        Fail(option + ": '" + text + "' is not " + range);
    }
    return v;
}

// Goes through ParseNumber, so "72.0" and "1e2" are whole numbers here (72 and 100), while "72.5"
// fails.
int32_t ParseInteger(const std::string& option, const std::string& text, int32_t lo, int32_t hi)
{
    double v = ParseNumber(option, text, lo, hi);
    if (v != std::trunc(v))
        Fail(option + ": '" + text + "' is not a whole number");
    // Exact, because v is whole by now and lies between two int32_t bounds.
    return int32_t(v);
}

// Accepts two notations and stores three components from 0 to 1. For example, "#FF8000" gives 1,
// 128/255 (about 0.502) and 0, the last two digits being zero.
void ParseColor(const std::string& text, float rgb[3])
{
    if (text.size() == 7 && text[0] == '#') {
        for (int i = 0; i < 3; ++i) {
            std::string hex = text.substr(1 + 2 * size_t(i), 2);
            char* end = nullptr;
            long v = std::strtol(hex.c_str(), &end, 16);
            // strtol skips leading blanks and takes a sign, so without the test of the first
            // character a pair such as "+F" would pass as a number.
            if (!end || *end || !std::isxdigit(static_cast<unsigned char>(hex[0])))
                Fail("--color: '" + text + "' is not #RRGGBB");
            rgb[i] = float(v) / 255.0f;
        }
        return;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are kept: "1,,0" gives three pieces, of which ParseNumber rejects the middle
    // one, and "1,0,0," gives four and fails the count below.
    for (;;) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 3)
        Fail("--color: '" + text + "' is not R,G,B or #RRGGBB");
    for (int i = 0; i < 3; ++i)
        rgb[i] = float(ParseNumber("--color", parts[size_t(i)], 0, 1));
}

// Sets both sides in points or throws. Names must match exactly, so "A4" is not found in the table
// and, having no 'x', fails.
void ParsePage(const std::string& text, double* w, double* h)
{
    struct Named {
        const char* name;
        double w, h;
    };
    static const Named named[] = {
        {"letter", 612, 792}, {"legal", 612, 1008}, {"a4", 595, 842}, {"a3", 842, 1191}, {"tabloid", 792, 1224},
    };
    for (const Named& n : named)
        if (text == n.name) {
            *w = n.w;
            *h = n.h;
            return;
        }
    // Splits at the first 'x': "300x400" gives 300 and 400. In "300x400x5" the height text is
    // "400x5", which ParseNumber refuses. Each side may be 36 to 14400 points, that is half an
    // inch to 200 inches.
    size_t x = text.find('x');
    if (x == std::string::npos)
        Fail("--page: '" + text + "' is neither a known size nor WIDTHxHEIGHT");
    *w = ParseNumber("--page", text.substr(0, x), 36, 14400);
    *h = ParseNumber("--page", text.substr(x + 1), 36, 14400);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a picture counts as a regular file. A failing stat
    // counts as no regular file, whatever the cause.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why a file named on the command line cannot be read: missing, no regular
// file (a device, a FIFO, a folder), or unreadable.
void RequireReadableFile(const std::string& option, const std::string& path)
{
    struct stat st {};
    // errno is read straight after stat, before another call can change it. A symbolic link whose
    // target is gone is reported as missing too.
    if (stat(path.c_str(), &st) != 0)
        Fail(option + ": '" + path + "' " + (errno == ENOENT ? std::string("does not exist") : std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        Fail(option + ": '" + path + "' is " + (S_ISDIR(st.st_mode) ? "a folder" : "not a regular file"));
    // Asked last, because a folder or a device can pass this test as well and would then go
    // unnoticed.
    if (access(path.c_str(), R_OK) != 0)
        Fail(option + ": '" + path + "' cannot be read (" + std::strerror(errno) + ")");
}

// Only the characters of s are lowered, so suffix must be given in lower case. ".png" then matches
// "PAGE.PNG".
bool EndsWith(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// Values stay text until Run parses them. An empty string means "not given", which lets a named or
// built-in watermark keep its own value; "--size=" therefore has the same effect as leaving the
// option out. Just page and resolution start with a default.
struct Options {
    std::string name, builtin, text, picture, watermarksFile, font, fontFile, output, format, page = "letter";
    std::string size, angle, xOffset, yOffset, color, density, scale, resolution = "72", supportFolder;
    bool report = false;
    bool transparent = false;
    bool help = false;
};

// Handles the flags first and looks up the other arguments in a table of options that take a
// value. When an option is repeated, the last value wins. --help merely sets a flag, so a bad
// option after it still fails, whereas --version exits before later arguments are looked at.
Options ParseArguments(int argc, char** argv)
{
    Options o;
    // Ties an option's spellings to the Options member that receives its text. A shortName of 0
    // means there is no short form. A new option with a value needs a row in the table and a
    // member in Options, but no code in the loop.
    struct OptionRule {
        const char* longName;
        char shortName;
        std::string Options::*field;
    };
    const OptionRule rules[] = {
        {"--name", 'n', &Options::name},
        {"--builtin", 'b', &Options::builtin},
        {"--text", 't', &Options::text},
        {"--picture", 'p', &Options::picture},
        {"--watermarks", 'f', &Options::watermarksFile},
        {"--font", 0, &Options::font},
        {"--font-file", 0, &Options::fontFile},
        {"--size", 0, &Options::size},
        {"--angle", 0, &Options::angle},
        {"--x-offset", 0, &Options::xOffset},
        {"--y-offset", 0, &Options::yOffset},
        {"--color", 0, &Options::color},
        {"--density", 0, &Options::density},
        {"--scale", 0, &Options::scale},
        {"--output", 'o', &Options::output},
        {"--format", 0, &Options::format},
        {"--page", 0, &Options::page},
        {"--resolution", 0, &Options::resolution},
        {"--support-folder", 0, &Options::supportFolder},
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            std::printf("ondak-watermark %s\n", ONDAK_VERSION);
            std::exit(0);
        }
        if (arg == "--report") {
            o.report = true;
            continue;
        }
        if (arg == "--transparent") {
            o.transparent = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        // Splits at the first '=', so "--text=a=b" gives the value "a=b". Short options are not
        // split: "-t=x" ends as an unknown option.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            inlineValue = true;
        }
        const OptionRule* match = nullptr;
        // A short option must be exactly two characters long, so "-nDraft" matches nothing and the
        // name has to follow as an argument of its own.
        for (const OptionRule& s : rules)
            if (arg == s.longName || (s.shortName && arg.size() == 2 && arg[0] == '-' && arg[1] == s.shortName))
                match = &s;
        if (!match)
            Fail("unknown option '" + arg + "'");
        if (!inlineValue) {
            if (i + 1 >= argc)
                Fail(arg + " needs a value");
            // The next argument is taken as it is, even with a leading dash. "-o -" and "--angle
            // -30" depend on this.
            value = argv[++i];
        }
        o.*(match->field) = value;
    }
    return o;
}

// Holds the record for the length of Run and releases it on every way out, exceptions included.
// calloc zeroes it, so its strings start empty and its numbers at 0; data is null when the
// allocation fails, which Run checks before using it. Do not copy an owner, as both copies would
// free the same record.
struct RecordOwner {
    WatermarkData* data = static_cast<WatermarkData*>(std::calloc(1, sizeof(WatermarkData)));
    ~RecordOwner()
    {
        // Has to come before free, since it works on the record itself.
        ClearWatermarkData(data);
        std::free(data);
    }
};

// A watermark entry read from a watermarks file given by path.
bool LoadFromFile(const std::string& path, const std::string& name, WatermarkData* data, std::string* error)
{
    plist::Ref<plist::Value> file = plist::ReadXMLFile(path, error);
    if (!file)
        return false;
    auto* dict = plist::As<plist::Dictionary>(file.get());
    // A file without a dictionary at its root and a file without a dictionary under this name end
    // in the same message.
    auto* entry = dict ? dict->getAs<plist::Dictionary>(name) : nullptr;
    if (!entry) {
        *error = "no watermark named '" + name + "' in " + path;
        return false;
    }
    ApplyWatermarkEntry(entry, data);
    return true;
}

// Receives the PDF piece by piece; closure is the byte vector in Run. An exception must not travel
// through cairo's C code, so running out of memory is turned into a return of 0 bytes taken.
size_t AppendBytes(void* closure, const unsigned char* bytes, size_t count)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    try {
        out->insert(out->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

// Draws the page in points, whatever the target; the caller sets the scale. The record is passed
// on to DrawWatermark as writable, and Run reads the text's origin and glyphs from it afterwards.
void Paint(cairo_t* cr, double w, double h, WatermarkData* data, bool transparent)
{
    if (!transparent) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    bool text = data->textString[0] != '\0';
    // The watermark is collected in a layer of its own, and the density is applied once to the
    // whole layer. Painting each part with alpha instead would make overlapping parts stronger
    // than the rest.
    cairo_push_group(cr);
    DrawWatermark(cr, {0, 0, float(w), float(h)}, data);
    cairo_pop_group_to_source(cr);
    // A density of 25 gives an alpha of 0.25. --density is limited to 1 to 100, but a density from
    // a watermarks file has not been checked here, so the clamp keeps it within 0 to 1. Pictures
    // go down with alpha 1 at this step.
    cairo_paint_with_alpha(cr, text ? std::clamp(double(data->density) / 100.0, 0.0, 1.0) : 1.0);
}

// Checks the options, fills a watermark record from one source, lays the other options over it,
// renders into memory and writes the result last. A failure before that last step therefore leaves
// an existing output file as it was. Returns 0 or 1; usage errors leave as UsageError.
int Run(int argc, char** argv)
{
    Options o = ParseArguments(argc, argv);
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Each term is 0 or 1, so the sum counts the sources given. An empty text, as in --text "",
    // counts as none.
    int sources = !o.name.empty() + !o.builtin.empty() + !o.text.empty() + !o.picture.empty();
    if (sources == 0)
        Fail("say which watermark: --name, --builtin, --text or --picture");
    if (sources > 1)
        Fail("--name, --builtin, --text and --picture exclude each other");
    if (o.output.empty())
        Fail("--output is missing");
    if (!o.supportFolder.empty()) {
        struct stat st {};
        if (stat(o.supportFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            Fail("--support-folder: '" + o.supportFolder + "' is no folder");
        // Has to happen before SupportFolder() is asked below and before the shared watermarks
        // file is read, or both would use the machine-wide folder.
        systemfolders::SetSupportFolder(o.supportFolder);
    }
    // Standard output, "-", has no extension, so the format stays empty and --format becomes
    // necessary.
    if (o.format.empty())
        o.format = EndsWith(o.output, ".png") ? "png" : EndsWith(o.output, ".pdf") ? "pdf" : "";
    if (o.format != "pdf" && o.format != "png")
        Fail(o.format.empty() ? "--format is missing and the output's extension is neither .pdf nor .png"
                              : "--format: '" + o.format + "' is neither pdf nor png");
    // The files this run reads; the output may be none of them.
    std::vector<systemfolders::RunInput> inputs = {{o.picture, "the picture"}, {o.fontFile, "the font file"}};
    // A watermarks file is read for --name alone, so the other sources add none to the list.
    if (!o.name.empty()) {
        if (!o.watermarksFile.empty())
            inputs.push_back({o.watermarksFile, "the watermarks file"});
        else if (const auto support = systemfolders::SupportFolder())
            inputs.push_back({*support + "/" + kSharedPreferenceFolderName + "/" + kWatermarksPreferenceFile,
                              "the shared watermarks file"});
    }
    const systemfolders::RunInput* same = nullptr;
    // Done before anything is loaded or rendered. It returns 1 instead of calling Fail, which
    // would end in status 2, the one for bad options.
    if (systemfolders::OutputIsAnInput(o.output, inputs, &same)) {
        std::fprintf(stderr, "ondak-watermark: %s\n", systemfolders::OutputIsInputMessage(o.output, *same).c_str());
        return 1;
    }
    double pageW = 612, pageH = 792;
    ParsePage(o.page, &pageW, &pageH);
    // Parsed for a PDF too, so a bad value is reported there as well, though only the PNG branch
    // uses the number.
    double dpi = ParseNumber("--resolution", o.resolution, 18, 600);

    RecordOwner owner;
    WatermarkData* d = owner.data;
    if (!d) {
        std::fputs("ondak-watermark: out of memory\n", stderr);
        return 1;
    }
    if (!o.name.empty()) {
        std::string error;
        // loadWatermarkData is not given the error string, so a failure with the shared file
        // leaves it empty and gets the general message below.
        bool found = o.watermarksFile.empty() ? loadWatermarkData(kWatermarksPreferenceFile, o.name, d)
                                              : LoadFromFile(o.watermarksFile, o.name, d, &error);
        if (!found) {
            if (error.empty())
                error = "no watermark named '" + o.name + "' in the watermarks file";
            Fail(error);
        }
    } else if (!o.builtin.empty()) {
        const DefaultWatermark* builtIn = nullptr;
        // The English name must be spelled exactly; "draft" does not find Draft.
        for (const DefaultWatermark& w : kDefaultWatermarks)
            if (o.builtin == w.englishName)
                builtIn = &w;
        if (!builtIn)
            Fail("--builtin: '" + o.builtin + "' is not Draft, Confidential or Copy");
        SetDefaultWatermarkValues(d);
        // The table supplies just the text; the other values come from SetDefaultWatermarkValues.
        CopyWatermarkString(d->textString, sizeof d->textString, builtIn->englishName);
    } else {
        // The editor's defaults for a new watermark.
        CopyWatermarkString(d->fontName, sizeof d->fontName, "ArialMT");
        d->fontSize = 72;
        // Red and green stay 0 from the zeroed record, which makes the default an opaque blue.
        d->fontColorBlue = d->fontColorAlpha = d->wellColorBlue = d->wellColorAlpha = 1;
        d->angle = 45;
        d->scale = 100;
        d->density = 25;
        if (!o.text.empty()) {
            // A count below the text's size means that the copy was cut, and a shortened text is
            // refused instead of drawn.
            if (CopyWatermarkString(d->textString, sizeof d->textString, o.text) != o.text.size())
                Fail("--text: longer than 511 bytes");
        } else {
            // Comes before the load, so that a folder or a FIFO is reported as such and not opened
            // as a picture.
            RequireReadableFile("--picture", o.picture);
            std::string why;
            // The decoded image is dropped at once. The load only proves that the file can be
            // decoded; the record carries its path.
            if (!graphics::Image::load(o.picture, &why))
                Fail("--picture: " + why);
            // "/a/b/logo.png" gives "logo.png"; a path without a slash is used whole.
            std::string base = o.picture.substr(
                o.picture.find_last_of('/') == std::string::npos ? 0 : o.picture.find_last_of('/') + 1);
            CopyWatermarkString(d->filename, sizeof d->filename, base);
            // A cut file name is tolerated above, but a cut path would point to another file, so
            // that one is an error.
            if (CopyWatermarkString(d->filePath, sizeof d->filePath, o.picture) != o.picture.size())
                Fail("--picture: the path is too long");
        }
    }
    // The text decides: a record that has both a text and a picture counts as a text watermark.
    d->isText = d->textString[0] != '\0';
    if (!o.fontFile.empty()) {
        std::string why;
        if (!graphics::CheckFontFile(o.fontFile, &why))
            Fail("--font-file: cannot read '" + o.fontFile + "': " + why);
        RequireReadableFile("--font-file", o.fontFile);
        graphics::FontFace face;
        if (!graphics::AddApplicationFontFile(o.fontFile, 0, &face) || face.postScriptName.empty())
            Fail("--font-file: '" + o.fontFile + "' is not a font file");
        // The record refers to fonts by name, so a font from a file is registered first and then
        // entered under its PostScript name. When both are given, --font-file wins over --font.
        CopyWatermarkString(d->fontName, sizeof d->fontName, face.postScriptName);
    } else if (!o.font.empty()) {
        CopyWatermarkString(d->fontName, sizeof d->fontName, o.font);
    }
    // From here on, options that were given replace what the source supplied. This has to follow
    // the loading above, which would otherwise overwrite them.
    if (!o.size.empty())
        d->fontSize = ParseInteger("--size", o.size, 1, 2000);
    if (!o.angle.empty())
        d->angle = ParseInteger("--angle", o.angle, -360, 360);
    if (!o.xOffset.empty())
        d->xOffset = float(ParseNumber("--x-offset", o.xOffset, -200, 200));
    if (!o.yOffset.empty())
        d->yOffset = float(ParseNumber("--y-offset", o.yOffset, -200, 200));
    if (!o.density.empty())
        d->density = ParseInteger("--density", o.density, 1, 100);
    if (!o.scale.empty())
        d->scale = ParseInteger("--scale", o.scale, 1, 1000);
    if (!o.color.empty()) {
        float rgb[3];
        ParseColor(o.color, rgb);
        // The record holds the colour twice, as well colour and as font colour, and the two are
        // kept equal.
        d->wellColorRed = d->fontColorRed = rgb[0];
        d->wellColorGreen = d->fontColorGreen = rgb[1];
        d->wellColorBlue = d->fontColorBlue = rgb[2];
        d->wellColorAlpha = d->fontColorAlpha = 1;
    }
    d->pageWidth = pageW;
    d->pageHeight = pageH;
    // The path stored with a named watermark has not been checked so far, unlike that of
    // --picture, and its file may have gone since it was saved.
    if (d->textString[0] == '\0' && d->filename[0] != '\0' && !IsRegularFile(WatermarkString(d->filePath).data()))
        Fail("the picture '" + std::string(WatermarkString(d->filePath)) + "' of watermark '" + o.name +
             "' does not exist");
    // This path is known only after the record is loaded, too late for the check above. The
    // completed list goes to WriteCommandOutput.
    if (!d->isText && d->filename[0] != '\0')
        inputs.push_back({std::string(WatermarkString(d->filePath)), "the watermark's picture"});
    // Settled before rendering, so that a missing font ends the run early. The notice about a
    // replacement goes to standard error, because standard output may carry the page.
    if (d->isText) {
        graphics::FontFace face;
        bool exact = false;
        if (!ResolveWatermarkFont(*d, &face, &exact))
            Fail("no font is installed");
        if (!exact)
            std::fprintf(stderr, "ondak-watermark: font '%s' is not installed; using %s (%s)\n", d->fontName,
                         face.displayName().c_str(), face.filePath.c_str());
    }

    std::vector<unsigned char> bytes;
    if (o.format == "pdf") {
        // PDF units are points, so no scaling is needed. The surface writes into bytes until it is
        // finished, so bytes must outlive it.
        graphics::SurfacePtr surface = graphics::CreatePdfSurface(pageW, pageH, AppendBytes, &bytes);
        if (!surface) {
            std::fputs("ondak-watermark: cannot create the PDF\n", stderr);
            return 1;
        }
        graphics::CairoPtr cr(cairo_create(surface.get()));
        Paint(cr.get(), pageW, pageH, d, o.transparent);
        cairo_show_page(cr.get());
        cr.reset();
        // Finishing sends the rest of the document through AppendBytes, so the status is read only
        // after it; an earlier look could miss a failed write. The context is released first, as
        // it refers to the surface.
        cairo_surface_finish(surface.get());
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            std::fputs("ondak-watermark: cannot write the PDF\n", stderr);
            return 1;
        }
    } else {
        // Rounded up so that the page's edge is not cut off: a4 at 100 dpi is 826.4 by 1169.4
        // pixels and becomes 827 by 1170.
        int32_t w = int32_t(std::ceil(pageW * dpi / 72.0)), h = int32_t(std::ceil(pageH * dpi / 72.0));
        graphics::ImageCanvas canvas(w, h);
        // Valid options can ask for a huge canvas: 14400 points at 600 dpi make 120000 pixels a
        // side.
        if (!canvas.ok())
            Fail("the page is too large for a PNG at this resolution");
        // Lets Paint work in points here too; at 144 dpi one point covers 2 pixels.
        cairo_scale(canvas.context(), dpi / 72.0, dpi / 72.0);
        Paint(canvas.context(), pageW, pageH, d, o.transparent);
        if (!canvas.encodePNG(&bytes)) {
            std::fputs("ondak-watermark: cannot encode the PNG\n", stderr);
            return 1;
        }
    }
    std::string writeError;
    if (systemfolders::WriteCommandOutput(o.output,
                                          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                          0644, inputs, &writeError) != 0) {
        std::fprintf(stderr, "ondak-watermark: %s\n", writeError.c_str());
        return 1;
    }
    // Printed only once the output is written, and for text watermarks only. The values are read
    // from the record after Paint has used it.
    if (o.report && d->isText) {
        std::printf("origin %.6f %.6f\nglyphs", d->xPos, d->yPos);
        for (int32_t i = 0; i < d->glyphCount; ++i)
            std::printf(" %u", unsigned(d->glyphs[i]));
        std::printf("\n");
        graphics::FontFace face;
        if (ResolveWatermarkFont(*d, &face))
            std::printf("font %s %s\n", face.postScriptName.c_str(), face.filePath.c_str());
    }
    return 0;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Text layout fills process-lifetime caches in fontconfig and pango that are
// never freed; leak checks of sanitizer builds leave those libraries out.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // The sanitizer runtime finds this function by its name, which must therefore keep its
    // spelling and C linkage. Each line of the string is one pattern.
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n";
}
#endif

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ondak-watermark: %s\nTry 'ondak-watermark --help'.\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        // Covers failures that are not the user's input, such as std::bad_alloc, hence status 1
        // and no hint to --help.
        std::fprintf(stderr, "ondak-watermark: %s\n", e.what());
        return 1;
    }
}

/*
 * Finds the font face that pango will really draw for a PostScript name, and lists, adds and sorts
 * installed fonts with fontconfig as the source. A lookup asks a process-wide cache first, then
 * looks for a face of that exact name, then falls back to the closest family. Either way the
 * candidate goes through pango, and the face returned describes the file pango picked. Adding a
 * font file empties the cache and tells pango of the change before looking the name up again.
 */
#include "platform/graphics/fonts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <strings.h>
#include <sys/stat.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include "platform/graphics/handles.h"

namespace graphics {

namespace {

const FcChar8* U(const char* s)
{
    return reinterpret_cast<const FcChar8*>(s);
}

// The result is a copy, because the pointer fontconfig gives belongs to the pattern. Only the
// first value is read, and a missing property gives an empty string.
std::string StringOf(FcPattern* p, const char* object)
{
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, object, 0, &v) == FcResultMatch && v)
        return reinterpret_cast<const char*>(v);
    return {};
}

std::shared_ptr<FcPattern> Share(FcPattern* p)
{
    return std::shared_ptr<FcPattern>(p, [](FcPattern* q) { FcPatternDestroy(q); });
}

FontFace FaceOf(FcPattern* p)
{
    FontFace f;
    f.postScriptName = StringOf(p, FC_POSTSCRIPT_NAME);
    f.family = StringOf(p, FC_FAMILY);
    f.style = StringOf(p, FC_STYLE);
    f.filePath = StringOf(p, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch)
        f.faceIndex = index;
    // Share takes over one reference, so one is added here and the caller keeps its own. The face
    // can then outlive the font set that `p` came from.
    FcPatternReference(p);
    f.pattern = Share(p);
    return f;
}

bool IsTrueType(FcPattern* p)
{
    return StringOf(p, FC_FONTFORMAT) == "TrueType";
}

// Pango draws only sfnt fonts: a Type 1 or bitmap file of a family is never
// the one it draws with, even when fontconfig lists or matches it first.
bool IsDrawable(FcPattern* p)
{
    const std::string format = StringOf(p, FC_FONTFORMAT);
    return format == "TrueType" || format == "CFF";
}

// The face pango draws with for the family, style and width of `p`: what
// text layout picks among every installed file of that family (a family
// installed twice, as Type 1 and OpenType or as two files of one format,
// has one face pango takes). Null when pango loads nothing.
FcPatternPtr DrawnPattern(FcPattern* p)
{
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (!map || !PANGO_IS_FC_FONT_MAP(map))
        return nullptr;
    GObjectPtr<PangoContext> context(pango_font_map_create_context(map));
    // FALSE leaves the size out of the description, so the next line has to supply one before a
    // font is loaded.
    PangoFontDescription* description = pango_fc_font_description_from_pattern(p, FALSE);
    pango_font_description_set_absolute_size(description, 12 * PANGO_SCALE);
    GObjectPtr<PangoFont> font(pango_font_map_load_font(map, context.get(), description));
    pango_font_description_free(description);
    if (!font || !PANGO_IS_FC_FONT(font.get()))
        return nullptr;
    // The property gives the font's own pattern without a reference, and `font` is released on
    // return, so the caller gets a duplicate. A pattern that names no file counts as nothing
    // loaded.
    FcPattern* drawn = nullptr;
    g_object_get(font.get(), "pattern", &drawn, nullptr);
    if (!drawn || StringOf(drawn, FC_FILE).empty())
        return nullptr;
    return FcPatternPtr(FcPatternDuplicate(drawn));
}

bool Contains(std::string_view s, std::string_view part)
{
    return s.find(part) != std::string_view::npos;
}

} // namespace

std::string FontFace::displayName() const
{
    if (style.empty() || style == "Regular" || style == "Book" || style == "Roman")
        return family;
    return family + " " + style;
}

std::string FallbackFamilyFor(std::string_view postScriptName)
{
    std::string_view base = postScriptName.substr(0, std::min(postScriptName.find('-'), postScriptName.size()));
    static const std::map<std::string, std::string, std::less<>> known = {
        {"ArialMT", "Arial"},
        {"Arial", "Arial"},
        {"ArialNarrow", "Arial Narrow"},
        {"TimesNewRomanPSMT", "Times New Roman"},
        {"TimesNewRomanPS", "Times New Roman"},
        {"CourierNewPSMT", "Courier New"},
        {"CourierNewPS", "Courier New"},
        {"Helvetica", "Helvetica"},
        {"Times", "Times"},
        {"Courier", "Courier"},
    };
    if (auto it = known.find(base); it != known.end())
        return it->second;
    std::string family(base);
    // "PSMT" is tried before "MT": otherwise "FooPSMT" would end as "FooPS" instead of "Foo". A
    // name that consists of the suffix alone is kept, so stripping never leaves an empty family.
    for (const char* suffix : {"PSMT", "MT"}) {
        size_t n = std::strlen(suffix);
        if (family.size() > n && family.compare(family.size() - n, n, suffix) == 0) {
            family.resize(family.size() - n);
            break;
        }
    }
    return family;
}

namespace {

struct Resolution {
    FontFace face;
    bool exact = false;
};

// Listing every font for each lookup costs more than the drawing itself; the
// answers hold until fontconfig's configuration or font folders change.
struct ResolutionCache {
    // Kept only to be compared with the current configuration; no reference is held.
    FcConfig* config = nullptr;
    std::chrono::steady_clock::time_point checked;
    std::map<std::string, Resolution, std::less<>> byName;
};

ResolutionCache& Cache()
{
    static ResolutionCache cache;
    return cache;
}

bool ResolveUncached(std::string_view postScriptName, FontFace* face, bool* exact);

} // namespace

void ForgetResolvedFonts()
{
    Cache().byName.clear();
}

bool ResolveFontByPostScriptName(std::string_view postScriptName, FontFace* face, bool* exact)
{
    if (!face)
        return false;
    ResolutionCache& cache = Cache();
    FcConfig* current = FcConfigGetCurrent();
    // Looking at the font folders costs a stat of each; once a second is
    // soon enough to notice fonts installed meanwhile.
    auto now = std::chrono::steady_clock::now();
    // The cache starts with a null configuration, so the first lookup already counts as stale and
    // sets both the pointer and the time. A configuration replaced later, as ListInstalledFonts
    // may do, is noticed here without waiting for the one-second check.
    bool stale = cache.config != current;
    if (!stale && now - cache.checked >= std::chrono::seconds(1)) {
        stale = !FcConfigUptoDate(current);
        cache.checked = now;
    }
    if (stale) {
        cache.byName.clear();
        cache.config = current;
        cache.checked = now;
    }
    if (auto it = cache.byName.find(postScriptName); it != cache.byName.end()) {
        *face = it->second.face;
        if (exact)
            *exact = it->second.exact;
        return true;
    }
    Resolution r;
    // A failure is not remembered, so the next call for this name searches again. `face` and
    // `exact` stay untouched in that case.
    if (!ResolveUncached(postScriptName, &r.face, &r.exact))
        return false;
    *face = r.face;
    if (exact)
        *exact = r.exact;
    cache.byName.emplace(std::string(postScriptName), std::move(r));
    return true;
}

namespace {

// Picks a candidate by exact PostScript name or, failing that, by guessed family and style, then
// lets pango choose the file for it. An empty name skips the first step and adds no family to the
// second, leaving the match to fontconfig's defaults.
bool ResolveUncached(std::string_view postScriptName, FontFace* face, bool* exact)
{
    std::string name(postScriptName);
    FcPatternPtr candidate;
    bool named = false;
    if (!name.empty()) {
        FcPatternPtr query(FcPatternCreate());
        FcPatternAddString(query.get(), FC_POSTSCRIPT_NAME, U(name.c_str()));
        // Listed patterns carry only the properties named here. Format and file decide the choice
        // below, while family, weight, slant and width feed the description that DrawnPattern
        // builds, so dropping one would change which face pango loads.
        FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME,
                                                FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr));
        FcFontSetPtr set(FcFontList(nullptr, query.get(), objects.get()));
        FcPattern* best = nullptr;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            if (!IsDrawable(p))
                continue;
            if (!best) {
                best = p;
                continue;
            }
            bool tt = IsTrueType(p), bestTT = IsTrueType(best);
            // When the formats differ, TrueType wins; otherwise the smaller path does. Between
            // /a/X.otf and /b/X.ttf the second is taken although its path sorts later, and two
            // .ttf files give the same choice in whatever order they are listed.
            if (tt != bestTT ? tt : StringOf(p, FC_FILE) < StringOf(best, FC_FILE))
                best = p;
        }
        if (best) {
            candidate.reset(FcPatternDuplicate(best));
            named = true;
        }
    }
    if (!candidate) {
        std::string family = FallbackFamilyFor(name);
        FcPatternPtr query(FcPatternCreate());
        if (!family.empty())
            FcPatternAddString(query.get(), FC_FAMILY, U(family.c_str()));
        // Style words are looked for from the first hyphen on: "Arial-BoldItalicMT" leaves
        // "-BoldItalicMT", which sets both weight and slant. Without a hyphen the view is empty
        // and neither is asked for. "SemiBold" also counts as bold.
        std::string_view style = postScriptName.substr(std::min(postScriptName.find('-'), postScriptName.size()));
        if (Contains(style, "Bold"))
            FcPatternAddInteger(query.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
        if (Contains(style, "Italic") || Contains(style, "Oblique"))
            FcPatternAddInteger(query.get(), FC_SLANT, FC_SLANT_ITALIC);
        FcConfigSubstitute(nullptr, query.get(), FcMatchPattern);
        FcDefaultSubstitute(query.get());
        FcResult res;
        // The whole sorted list is needed because the closest font may have a format pango does
        // not draw; the first drawable entry is taken. FcFalse asks for a list that is not trimmed
        // by character coverage.
        FcFontSetPtr sorted(FcFontSort(nullptr, query.get(), FcFalse, nullptr, &res));
        for (int i = 0; sorted && i < sorted->nfont && !candidate; ++i)
            if (IsDrawable(sorted->fonts[i]))
                candidate.reset(FcFontRenderPrepare(nullptr, query.get(), sorted->fonts[i]));
    }
    if (!candidate)
        return false;
    // The face is what pango draws for the candidate's family and style, so
    // that the glyphs recorded and the font program cut from the file belong
    // to the file on the page.
    FcPatternPtr drawn = DrawnPattern(candidate.get());
    if (!drawn)
        return false;
    *face = FaceOf(drawn.get());
    // Pango may settle on another file than the candidate, so finding the name is not enough: the
    // face it draws with must carry that name too.
    if (exact)
        *exact = named && face->postScriptName == name;
    return true;
}

} // namespace

std::string PostScriptNameOfFamily(const std::string& family)
{
    FcPatternPtr pat(FcPatternCreate());
    if (!pat)
        return {};
    FcPatternAddString(pat.get(), FC_FAMILY, U(family.c_str()));
    FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult res;
    FcPatternPtr match(FcFontMatch(nullptr, pat.get(), &res));
    if (!match)
        return {};
    // Only a font of the asked family counts, not a substitute.
    std::string fam = StringOf(match.get(), FC_FAMILY);
    // Fontconfig offers its closest font even for a family it does not have. If "Arial" is asked
    // for and Liberation Sans comes back, the result is empty. Case is ignored.
    if (fam.empty() || strcasecmp(fam.c_str(), family.c_str()) != 0)
        return {};
    return StringOf(match.get(), FC_POSTSCRIPT_NAME);
}

bool CheckFontFile(const std::string& path, std::string* error)
{
    struct stat st {};
    std::string why;
    if (stat(path.c_str(), &st) != 0)
        why = errno == ENOENT ? "no such file" : strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = S_ISDIR(st.st_mode) ? "a folder, not a font file" : "not a regular file";
    else if (uint64_t(st.st_size) > kMaxFontFileBytes)
        why = "larger than " + std::to_string(kMaxFontFileBytes >> 20) + " MB, the limit for a font file";
    if (!why.empty() && error)
        *error = why;
    return why.empty();
}

bool AddApplicationFontFile(const std::string& path, int32_t index, FontFace* face)
{
    if (!face || index < 0 || !CheckFontFile(path))
        return false;
    int count = 0;
    // Describing the file comes before adding it, so a file that cannot be read as a font never
    // enters the application font set.
    FcPatternPtr described(FcFreeTypeQuery(U(path.c_str()), index, nullptr, &count));
    if (!described)
        return false;
    if (!FcConfigAppFontAddFile(nullptr, U(path.c_str())))
        return false;
    ForgetResolvedFonts();
    // Pango keeps its own view of the font set.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    std::string name = StringOf(described.get(), FC_POSTSCRIPT_NAME);
    bool exact = false;
    // The looked-up face is used only if pango draws this name from this very file. If another
    // file of the same name wins, `face` is overwritten with the description of the file that was
    // added.
    if (!name.empty() && ResolveFontByPostScriptName(name, face, &exact) && exact && face->filePath == path)
        return true;
    *face = FaceOf(described.get());
    return true;
}

std::vector<FontFace> ListInstalledFonts()
{
    // Attempts count from 0 to 3, so the set is read four times at most, and the fourth reading is
    // returned even if the folders changed again.
    for (int attempt = 0;; ++attempt) {
        FcConfig* config = FcConfigGetCurrent();
        FcObjectSetPtr objects(
            FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FONTFORMAT, nullptr));
        FcPatternPtr all(FcPatternCreate());
        FcFontSetPtr set(FcFontList(config, all.get(), objects.get()));
        std::map<std::string, FontFace> byName;
        for (int i = 0; set && i < set->nfont; ++i) {
            FontFace f = FaceOf(set->fonts[i]);
            if (f.postScriptName.empty() || f.family.empty())
                continue;
            auto it = byName.find(f.postScriptName);
            if (it == byName.end() || (IsTrueType(set->fonts[i]) && !IsTrueType(it->second.pattern.get())))
                byName[f.postScriptName] = std::move(f);
        }
        // Fonts installed or removed meanwhile: read the set again (a few times at most).
        if (FcConfigUptoDate(config) || attempt >= 3) {
            std::vector<FontFace> out;
            out.reserve(byName.size());
            for (auto& [name, f] : byName)
                out.push_back(std::move(f));
            return out;
        }
        // This replaces the current configuration, which is why each pass fetches `config` anew.
        FcInitReinitialize();
    }
}

namespace {

std::unique_ptr<icu::Collator> NumericCollator(const std::string& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

template <class T, class Key>
void SortBy(std::vector<T>* items, const std::string& localeName, Key key)
{
    std::unique_ptr<icu::Collator> collator = NumericCollator(localeName);
    std::stable_sort(items->begin(), items->end(), [&](const T& a, const T& b) {
        const std::string &ka = key(a), &kb = key(b);
        if (!collator)
            return ka < kb;
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = collator->compareUTF8(ka, kb, status);
        if (U_FAILURE(status))
            return ka < kb;
        // Names the collator holds equal are ordered by their bytes, so only identical strings
        // depend on their input order, which the stable sort keeps.
        return r == UCOL_LESS || (r == UCOL_EQUAL && ka < kb);
    });
}

} // namespace

std::vector<FontFace> ListInstalledFontsForMenu(const std::string& localeName)
{
    std::vector<FontFace> faces = ListInstalledFonts();
    std::vector<std::pair<std::string, FontFace>> named;
    named.reserve(faces.size());
    // Each display name is built once here rather than at every comparison. std::move is only a
    // cast, so displayName has finished before the pair's constructor empties `f`.
    for (FontFace& f : faces)
        named.emplace_back(f.displayName(), std::move(f));
    SortBy(&named, localeName, [](const std::pair<std::string, FontFace>& p) -> const std::string& { return p.first; });
    std::vector<FontFace> out;
    out.reserve(named.size());
    for (auto& [name, f] : named)
        out.push_back(std::move(f));
    return out;
}

void SortNamesNumerically(std::vector<std::string>* names, const std::string& localeName)
{
    if (names)
        SortBy(names, localeName, [](const std::string& s) -> const std::string& { return s; });
}

} // namespace graphics

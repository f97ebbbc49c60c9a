#pragma once

// Installed fonts through fontconfig: lookup by PostScript name with one
// fallback rule, and the list of installed faces.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

typedef struct _FcPattern FcPattern;

namespace graphics {

/// One installed face, as fontconfig describes it.
struct ONDAK_PLATFORM_API FontFace {
    std::string postScriptName; ///< "LiberationSans"
    std::string family;         ///< "Liberation Sans"
    std::string style;          ///< "Regular"
    std::string filePath;       ///< the font file
    int32_t faceIndex = 0;      ///< face within a collection file
    /// The matched fontconfig pattern (what text layout uses); shared, never null
    /// for a face that was found.
    std::shared_ptr<FcPattern> pattern;
    /// "Family Style" as a font menu shows it ("Liberation Sans Bold").
    std::string displayName() const;
};

/// The font used for `postScriptName`. The face of that PostScript name when
/// one is installed (a TrueType file preferred over other formats of the same
/// name, then the first file path in order); otherwise fontconfig's best match
/// for the family the name stands for (FallbackFamilyFor), with the bold and
/// italic the name says. `exact` tells which of the two happened. False only
/// when fontconfig has no font at all.
ONDAK_PLATFORM_API bool ResolveFontByPostScriptName(std::string_view postScriptName, FontFace* face,
                                                    bool* exact = nullptr);

/// Drops the remembered answers of ResolveFontByPostScriptName (they are
/// also dropped when fontconfig sees its font folders change).
ONDAK_PLATFORM_API void ForgetResolvedFonts();

/// The family a PostScript name asks for when no face of that name is
/// installed: "ArialMT" and its relatives give "Arial" (which fontconfig's
/// metric aliases map to Liberation Sans), "TimesNewRomanPSMT" "Times New
/// Roman", "CourierNewPSMT" "Courier New"; any other name the part before its
/// first '-' with a trailing "MT" or "PSMT" removed.
ONDAK_PLATFORM_API std::string FallbackFamilyFor(std::string_view postScriptName);

/// The PostScript name of the installed face that fontconfig gives for
/// `family`, when that face really is of that family (no substitute); empty
/// otherwise.
ONDAK_PLATFORM_API std::string PostScriptNameOfFamily(const std::string& family);

/// The largest font file that is read whole (converted, subset or added):
/// larger ones, and a sparse or endless file posing as one, are refused.
inline constexpr size_t kMaxFontFileBytes = size_t(64) << 20;

/// Whether the font file `path` may be read: an existing regular file of at
/// most kMaxFontFileBytes. False with `error` (when given) saying why: "no
/// such file", "not a regular file", "larger than 64 MB, the limit for a font
/// file", or the system's reason.
ONDAK_PLATFORM_API bool CheckFontFile(const std::string& path, std::string* error = nullptr);

/// Makes the font file `path` (face `index`) available to this process,
/// beside the installed fonts, and describes it in `face`. False when the
/// file is missing, fails CheckFontFile or is not a font.
ONDAK_PLATFORM_API bool AddApplicationFontFile(const std::string& path, int32_t index, FontFace* face);

/// Every installed face that has a PostScript name, one per name, in no
/// particular order. The listing starts over when the font set changes while
/// it is read.
ONDAK_PLATFORM_API std::vector<FontFace> ListInstalledFonts();

/// Installed faces for a font menu: one per PostScript name, ordered by
/// display name with the locale's collation (`localeName`, empty: the
/// environment's), embedded numbers by value ("Font 9" before "Font 10").
ONDAK_PLATFORM_API std::vector<FontFace> ListInstalledFontsForMenu(const std::string& localeName = {});

/// Orders `names` as ListInstalledFontsForMenu orders display names.
ONDAK_PLATFORM_API void SortNamesNumerically(std::vector<std::string>* names, const std::string& localeName = {});

} // namespace graphics

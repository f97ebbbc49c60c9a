/*
 * Supplies two constant lookup tables of PostScript glyph names: one is indexed by a glyph's place
 * in the Macintosh order, the other by a character code from 0 to 255. Both hold views of string
 * literals, so nothing is allocated or freed and the names last for the whole run. The tables are
 * independent, and an index into one means nothing in the other: 36 is "A" in the first and
 * "dollar" in the second.
 */
#include "watermark/type42_names.h"

namespace type42 {

// The position of a name is its meaning, so entries can be neither sorted nor dropped. Leaving one
// out still compiles: later names move down by one and the last element becomes an empty view,
// whereas one too many is a compile error. From 3 to 97 the index is the ASCII code less 29, a
// quick check after an edit: "A" is code 65 and sits at 36. The header's extern declaration is
// what gives this const array external linkage.
const std::array<std::string_view, 258> macGlyphEncoding = {
    ".notdef", ".null", "CR", "space", "exclam", "quotedbl", "numbersign", "dollar",
    "percent", "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus",
    "comma", "hyphen", "period", "slash", "zero", "one", "two", "three", "four", "five",
    "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
    "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y",
    "z", "braceleft", "bar", "braceright", "asciitilde", "Adieresis", "Aring", "Ccedilla",
    "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave", "acircumflex",
    "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave", "ecircumflex",
    "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex",
    "udieresis", "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph",
    "germandbls", "registered", "copyright", "trademark", "acute", "dieresis", "notequal",
    "AE", "Oslash", "infinity", "plusinus", "lessequal", "greaterequal", "yen", "mu1",
    "partialdiff", "summation", "product", "pi", "integral", "ordfeminine", "ordmasculine",
    "Ohm", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "increment", "guillemotleft", "guillemotright", "ellipsis", "nbspace",
    "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft",
    "quotedblright", "quoteleft", "quoteright", "divide", "lozenge", "ydieresis",
    "Ydieresis", "fraction", "currency", "guilsingleft", "guilsingright", "fi", "fl",
    "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand",
    "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "applelogo", "Ograve", "Uacute",
    "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde", "overscore", "breve",
    "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "Lslash", "lslash",
    "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth", "Yacute", "yacute",
    "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idot",
    "Scedilla", "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dmacron",
};

namespace {
// Fills the unassigned codes of the table below, so that they carry a real glyph name and not an
// empty view. The unnamed namespace keeps so short a name private to this file.
constexpr std::string_view N = ".notdef";
}

// Printable ASCII sits at its own code, but two quotes differ from the Macintosh table: 39 is
// "quoteright" and 96 is "quoteleft", while "quotesingle" is at 169 and "grave" at 193. Spellings
// can differ too ("guilsinglleft" at 172 here, "guilsingleft" at 190 there), so a name taken from
// one table may not be found in the other.
const std::array<std::string_view, 256> StandardEncodings = {
    // 0-31
    N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 32-127
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D",
    "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
    "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar",
    "braceright", "asciitilde", N,
    // 128-160
    N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 161-255
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency",
    "quotesingle", "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi",
    "fl", N, "endash", "dagger", "daggerdbl", "periodcentered", N, "paragraph", "bullet",
    "quotesinglbase", "quotedblbase", "quotedblright", "guillemotright", "ellipsis",
    "perthousand", N, "questiondown", N, "grave", "acute", "circumflex", "tilde", "macron",
    "breve", "dotaccent", "dieresis", N, "ring", "cedilla", N, "hungarumlaut", "ogonek",
    "caron", "emdash",
    // 209-224
    N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    "AE", N, "ordfeminine", N, N, N, N, "Lslash", "Oslash", "OE", "ordmasculine",
    N, N, N, N, N, "ae", N, N, N, "dotlessi", N, N, "lslash", "oslash", "oe", "germandbls",
    N, N, N, N,
};

} // namespace type42

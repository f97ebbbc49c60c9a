#pragma once

// TrueType to PostScript Type 42 conversion: the watermark's font travels with
// the watermark definition as a Type 42 font program (the TrueType file as
// hexadecimal strings in 'sfnts', glyph names mapped to glyph indices in
// 'CharStrings').

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/status.h"

/// Status codes of the conversion (0 is success).
constexpr int32_t kType42NoErr = 0;
/// One of 'maxp', 'head', 'post', 'name', 'loca' is missing.
constexpr int32_t kType42MissingTableErr = -4201;
/// head.magicNumber is not 0x5F0F3CF5.
constexpr int32_t kType42BadMagicErr = -4202;
/// post format 2.0 numberOfGlyphs differs from maxp.numGlyphs.
constexpr int32_t kType42GlyphCountErr = -4203;
/// The 'name' table's format selector is not 0.
constexpr int32_t kType42NameFormatErr = -4204;
/// The data contradicts itself or points outside the file (directory, table
/// extents, short tables, glyph names, unitsPerEm 0).
constexpr int32_t kType42MalformedErr = -4205;
/// A TrueType collection ('ttcf'); convert one of its fonts instead.
constexpr int32_t kType42CollectionErr = -4206;
/// No 'glyf' table: not a font with TrueType outlines.
constexpr int32_t kType42NoOutlinesErr = -4207;
/// The font name would not read back as one PostScript name.
constexpr int32_t kType42BadFontNameErr = -4208;
/// No PostScript name in the 'name' table.
constexpr int32_t kType42NoPostScriptNameErr = -4209;
/// Not enough memory for the program; nothing is appended.
constexpr int32_t kType42MemoryErr = -108;
/// A null font pointer with a non-zero size.
constexpr int32_t kType42ParamErr = platformstatus::kParamErr;

/// The bytes the converter takes from the font name: at most 511 bytes, cut
/// back to a whole UTF-8 character.
constexpr size_t kType42MaxFontNameBytes = 511;

/// Converts the TrueType font file `fontData` (`fontSize` bytes, read-only,
/// borrowed) into the text of a Type 42 font program named `fontName` (UTF-8;
/// only its first kType42MaxFontNameBytes bytes are used) and appends that text
/// to `output` (the caller's buffer; existing contents are kept).
/// Returns kType42NoErr, or one of the codes above; on failure nothing is
/// appended. Missing tables, a bad magic number, malformed or unsupported data
/// and a bad font name are reported on stderr as "DEBUG: ..." lines.
/// Strings end at even offsets only, at table starts and glyph starts where
/// one lies within 65534 bytes, else at the last even offset within reach.
/// The font data is never read outside [fontData, fontData + fontSize).
int32_t convertTTFtoPS42(const uint8_t* fontData, size_t fontSize, std::string_view fontName,
                         std::vector<uint8_t>& output);

/// The first byte of the table tagged `tag` (four characters, big-endian:
/// 'glyf' is 0x676C7966) in the font file `fontData` of `fontSize` bytes, by
/// the first table record carrying the tag; null when no record carries it or
/// the directory or the table's extent lies outside the file. Borrowed pointer
/// into `fontData`.
const uint8_t* find_table(uint32_t tag, const uint8_t* fontData, size_t fontSize);

/// Reads the PostScript name (name ID 6) from the 'name' table of the
/// TrueType font file `fontData` (`fontSize` bytes, borrowed): the first
/// Windows record (platform 3, UTF-16BE, US English preferred), else the first
/// Macintosh record (platform 1, Roman; ASCII only). Sets `postScriptName`
/// (UTF-8, owned by the caller) and returns kType42NoErr; returns
/// kType42NoPostScriptNameErr when there is no usable record, or
/// kType42MalformedErr / kType42CollectionErr for data it cannot read; the
/// name is left unchanged on failure.
int32_t CopyTrueTypePostScriptName(const uint8_t* fontData, size_t fontSize, std::string& postScriptName);

/// A short English description of a status code of this module, for
/// diagnostics ("bad magic number in the 'head' table"). Static text.
const char* GetType42StatusText(int32_t status);

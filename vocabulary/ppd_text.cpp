/*
 * Converts PPD strings between UTF-8 and a named charset, with UTF-16 as the pivot wherever ICU
 * does the work. DecodeToUTF8 and EncodeFromUTF8 try direct routes for ISO-8859-1 and UTF-8 first,
 * then take a cached converter from Converter and run it twice, once to measure and once to
 * convert. Failure is reported as false, and the output string is written only on the way to
 * success.
 */
#include "vocabulary/ppd_text.h"
#include "platform/system/c_ptr.h"
#include "platform/system/utf.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace ppdtext {

namespace {

using ConverterPtr = CPtr<UConverter, ucnv_close>;

// ICU's own default is to substitute what it cannot convert; the stop callbacks turn that into an
// error status. Null when the charset is unknown or a callback cannot be set.
ConverterPtr OpenStrict(const char* charset)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(charset, &status));
    if (U_FAILURE(status) || !converter)
        return nullptr;
    // ICU functions do nothing when the status passed in is already a failure, so the one check at
    // the end covers both calls.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// A converter for `charset` (strict, or substituting bad bytes when
// decoding), opened once per thread and charset: menus decode every choice
// text, and opening a converter costs more than a short conversion.
UConverter* Converter(const char* charset, bool lenientDecoding)
{
    // One map per thread, because a converter carries conversion state and must not be used by two
    // threads at once.
    thread_local std::map<std::pair<std::string, bool>, ConverterPtr> open;
    // Callbacks are set once, at opening, so the strict and the lenient converter of a charset
    // need separate entries.
    const std::pair<std::string, bool> key(charset, lenientDecoding);
    auto it = open.find(key);
    if (it == open.end()) {
        ConverterPtr converter = OpenStrict(charset);
        // A failure is not remembered: the next call for this charset tries to open it again.
        if (!converter)
            return nullptr;
        if (lenientDecoding) {
            UErrorCode status = U_ZERO_ERROR;
            // Only decoding becomes lenient; the encoding side keeps the stop callback.
            ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
            if (U_FAILURE(status))
                return nullptr;
        }
        it = open.emplace(key, std::move(converter)).first;
    }
    // Drops state left by an earlier conversion, such as half a character. The pointer stays owned
    // by the map, and the next call with the same key hands out the same converter.
    ucnv_reset(it->second.get());
    return it->second.get();
}

bool Utf16ToUtf8(const std::u16string& text, std::string* out)
{
    utf::Utf16ToUtf8(text, *out, false);
    return true;
}

// Strict: ill-formed UTF-8 is refused instead of replaced.
bool Utf8ToUtf16(std::string_view utf8, bool strict, std::u16string* out)
{
    if (strict && utf::FindInvalidUtf8(utf8) != std::string_view::npos)
        return false;
    *out = utf::Utf8ToUtf16(utf8);
    return true;
}

// The two charsets most PPD files declare are converted here: the result
// is what ICU gives, without opening a converter for every text.
bool IsCharset(const char* charset, const char* name)
{
    // Exact and case-sensitive, so another spelling such as "utf-8" goes through ICU.
    return std::strcmp(charset, name) == 0;
}

// Cannot fail, as each byte is the code point of the same number: 0xE9 becomes U+00E9, two bytes
// in UTF-8.
bool DecodeLatin1(std::string_view bytes, bool strict, std::string* out)
{
    std::string result;
    result.reserve(bytes.size());
    for (char ch : bytes) {
        // Where char is signed, 0xE9 would otherwise be negative and turn into a huge code point.
        const auto byte = static_cast<unsigned char>(ch);
        // As after ICU: a lenient decode shows U+001A as the replacement
        // character.
        utf::AppendUtf8(result, !strict && byte == 0x1A ? char32_t(0xFFFD) : char32_t(byte));
    }
    *out = std::move(result);
    return true;
}

bool EncodeLatin1(const std::u16string& wide, std::string* out)
{
    std::string result;
    result.reserve(wide.size());
    for (char16_t c : wide) {
        // Surrogates are above 0xFF too, so this one test also refuses characters beyond U+FFFF.
        if (c > 0xFF)
            return false; // not in the charset: refused, as ICU's stop does
        result += static_cast<char>(c);
    }
    *out = std::move(result);
    return true;
}

} // namespace

bool IsValidUTF8(std::string_view bytes)
{
    std::u16string ignored;
    return Utf8ToUtf16(bytes, true, &ignored);
}

std::string SanitizeUTF8(std::string_view bytes)
{
    if (IsValidUTF8(bytes))
        return std::string(bytes);
    std::u16string wide;
    std::string out;
    if (Utf8ToUtf16(bytes, false, &wide) && Utf16ToUtf8(wide, &out))
        return out;
    return {};
}

bool DecodeToUTF8(std::string_view bytes, const char* charset, bool strict, std::string* out)
{
    // ICU takes lengths as int32_t; the bound keeps the casts below in range.
    if (!charset || !out || bytes.size() > size_t(INT32_MAX / 2))
        return false;
    if (IsCharset(charset, "ISO-8859-1"))
        return DecodeLatin1(bytes, strict, out);
    // Ill-formed input falls through to ICU, which fails or substitutes as `strict` asks. So does
    // a lenient text holding 0x1A, which the loop further down has to replace.
    if (IsCharset(charset, "UTF-8") && IsValidUTF8(bytes) && (strict || bytes.find('\x1A') == std::string_view::npos)) {
        *out = std::string(bytes);
        return true;
    }
    UConverter* converter = Converter(charset, !strict);
    if (!converter)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // With no buffer, ICU only returns the length needed, in UTF-16 units. The overflow status
    // counts as a failure in ICU, but here it is the expected answer.
    const int32_t needed = ucnv_toUChars(converter, nullptr, 0, bytes.data(), int32_t(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && status != U_STRING_NOT_TERMINATED_WARNING && U_FAILURE(status))
        return false;
    std::u16string wide(size_t(needed), u'\0');
    status = U_ZERO_ERROR;
    // The buffer has no room for a terminator; ICU reports that as a warning, which U_FAILURE
    // ignores.
    ucnv_toUChars(converter, reinterpret_cast<UChar*>(wide.data()), needed, bytes.data(), int32_t(bytes.size()),
                  &status);
    if (U_FAILURE(status))
        return false;
    // Lenient decoding may substitute U+001A (the charset's own substitute);
    // show the usual replacement character instead.
    if (!strict)
        for (char16_t& c : wide)
            if (c == 0x1A)
                c = 0xFFFD;
    return Utf16ToUtf8(wide, out);
}

bool EncodeFromUTF8(std::string_view utf8, const char* charset, std::string* out)
{
    if (!charset || !out)
        return false;
    std::u16string wide;
    // Checked before the charset is looked at, so ill-formed text is refused even when the target
    // is UTF-8.
    if (!Utf8ToUtf16(utf8, true, &wide))
        return false;
    if (IsCharset(charset, "UTF-8")) {
        *out = std::string(utf8);
        return true;
    }
    if (IsCharset(charset, "ISO-8859-1"))
        return EncodeLatin1(wide, out);
    UConverter* converter = Converter(charset, false);
    if (!converter)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // Measures in bytes of the target charset. The converter is strict, so a character the charset
    // lacks is an error.
    const int32_t needed = ucnv_fromUChars(converter, nullptr, 0, reinterpret_cast<const UChar*>(wide.data()),
                                           int32_t(wide.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && status != U_STRING_NOT_TERMINATED_WARNING && U_FAILURE(status))
        return false;
    std::string result(size_t(needed), '\0');
    status = U_ZERO_ERROR;
    ucnv_fromUChars(converter, result.data(), needed, reinterpret_cast<const UChar*>(wide.data()), int32_t(wide.size()),
                    &status);
    if (U_FAILURE(status))
        return false;
    *out = std::move(result);
    return true;
}

} // namespace ppdtext

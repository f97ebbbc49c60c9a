#pragma once

// Basic values of the dialog toolkit: four-character codes, geometry, view
// identifiers, colours and the status codes its functions return.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/export.h"
#include "platform/system/status.h"

namespace toolkit {

using FourCharCode = uint32_t;

/// The four-character code of a four-byte literal: FourCC("ok  ") == 'ok  '.
constexpr FourCharCode FourCC(const char (&s)[5])
{
    return (FourCharCode(uint8_t(s[0])) << 24) | (FourCharCode(uint8_t(s[1])) << 16) |
           (FourCharCode(uint8_t(s[2])) << 8) | FourCharCode(uint8_t(s[3]));
}

/// The code as four characters ("OPDE"); bytes outside printable ASCII come
/// out as "\xNN" escapes so diagnostics stay readable.
ONDAK_PLATFORM_API std::string FourCCString(FourCharCode code);

/// Parses exactly four bytes into a code. False (and `out` untouched) for any
/// other length.
ONDAK_PLATFORM_API bool ParseFourCC(std::string_view text, FourCharCode* out);

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    bool operator==(const Size&) const = default;
};

/// A rectangle in points, origin at the top left, y growing downwards.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float left() const { return x; }
    float top() const { return y; }
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
    Rect offsetBy(float dx, float dy) const { return {x + dx, y + dy, width, height}; }
    Rect insetBy(float dx, float dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    bool operator==(const Rect&) const = default;
};

/// A view's identifier: the signature of its owner and a number.
struct ViewID {
    FourCharCode signature = 0;
    int32_t id = 0;
    bool operator==(const ViewID&) const = default;
};

/// A colour with 16-bit components.
struct RGBColor16 {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    bool operator==(const RGBColor16&) const = default;
};

// ---- status codes -----------------------------------------------------------

using platformstatus::kNoErr;
/// A missing or unusable argument (-50).
using platformstatus::kParamErr;
/// A file (or help page location) that is not there (-43).
using platformstatus::kFileNotFoundErr;
/// The user cancelled a stand-in dialog.
constexpr int32_t kUserCanceledErr = -128;
/// Event handlers answer this for events they leave to others.
constexpr int32_t kEventNotHandledErr = -9874;
/// RemoveEventHandler with a reference that is not (or no longer) installed.
constexpr int32_t kHandlerNotInstalledErr = -9876;
/// The event source had no further user action while a modal loop ran.
constexpr int32_t kModalAbandonedErr = -9877;
/// A modal loop was asked to run without an event source.
constexpr int32_t kNoEventSourceErr = -9878;
/// No view of that identifier, name or key.
constexpr int32_t kViewNotFoundErr = -30584;
/// The view has no such property.
constexpr int32_t kPropertyNotFoundErr = -5603;
/// A property or data of another size than the caller expects.
constexpr int32_t kDataSizeErr = -30590;
/// The view cannot do that (wrong kind, no such part, no such item).
constexpr int32_t kViewCannotErr = -30591;
/// The view a drag was dropped on refused it.
constexpr int32_t kDragNotAcceptedErr = -1857;
/// The view is disabled (or inside a disabled view) and ignores the user.
constexpr int32_t kViewDisabledErr = -30592;
/// The view is hidden (or inside a hidden view) and ignores the user.
constexpr int32_t kViewHiddenErr = -30593;
/// A view is already embedded elsewhere, or would be embedded in itself.
constexpr int32_t kEmbedErr = -30594;
/// An interface description that cannot be read or parsed.
constexpr int32_t kDescriptionErr = -30595;
/// No window of that name in an interface description.
constexpr int32_t kWindowNotFoundErr = -30596;

// ---- control parts, modifiers and key characters ----------------------------

constexpr int16_t kPartNone = 0;
constexpr int16_t kPartMenu = 2;
constexpr int16_t kPartEditText = 5;
constexpr int16_t kPartButton = 10;
constexpr int16_t kPartCheckBox = 11;
constexpr int16_t kPartUpButton = 20;
constexpr int16_t kPartDownButton = 21;
constexpr int16_t kPartListBox = 24;
constexpr int16_t kPartContent = 26;
constexpr int16_t kPartIndicator = 129;

constexpr uint32_t kModifierShift = 1u << 9;
constexpr uint32_t kModifierOption = 1u << 11;
constexpr uint32_t kModifierControl = 1u << 12;
constexpr uint32_t kModifierCommand = 1u << 8;

constexpr char16_t kKeyHome = 1;
constexpr char16_t kKeyEnter = 3;
constexpr char16_t kKeyEnd = 4;
constexpr char16_t kKeyBackspace = 8;
constexpr char16_t kKeyTab = 9;
constexpr char16_t kKeyReturn = 13;
constexpr char16_t kKeyEscape = 27;
constexpr char16_t kKeyLeftArrow = 28;
constexpr char16_t kKeyRightArrow = 29;
constexpr char16_t kKeyUpArrow = 30;
constexpr char16_t kKeyDownArrow = 31;
constexpr char16_t kKeyDelete = 127;

/// True for the characters that edit or move rather than insert (below
/// U+0020 and U+007F).
constexpr bool IsControlCharacter(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

// ---- text helpers -----------------------------------------------------------

/// UTF-8 to UTF-16; invalid bytes become U+FFFD.
ONDAK_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view utf8);
/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
ONDAK_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace toolkit

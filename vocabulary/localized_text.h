#pragma once

// Texts from the bundle's string table "Localizable", formatted with
// arguments and put into controls, windows and menus.
//
// Formats are printf-like: %d %i %u %x %X %o (whole numbers, with the length
// modifiers h, l, ll, q, z accepted and ignored), %f %e %g (with precision,
// %.1f), %c (a character code), %s and %@ (any argument as text), %% (a
// percent sign), flags "-", "0", "+", " " and a width. Arguments may be taken
// by position: %1$@, %2$d. Numbers are written in the C locale; for the
// user's locale format them with CreateLocalizedCFStringFromNumberWithDecimals
// and pass the text. A conversion without its argument is copied as it
// stands.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/plist/plist.h"

namespace toolkit {
class Menu;
class View;
class Window;
} // namespace toolkit

/// The fallback text of a key the table lacks.
inline constexpr const char* kStringNotFound = "STRING NOT FOUND";

/// One format argument: a whole number, a real number or a text.
class FormatArgument {
public:
    FormatArgument(int v) : value_(int64_t(v)) {}
    FormatArgument(long v) : value_(int64_t(v)) {}
    FormatArgument(long long v) : value_(int64_t(v)) {}
    FormatArgument(unsigned v) : value_(int64_t(v)) {}
    FormatArgument(unsigned long v) : value_(int64_t(v)) {}
    FormatArgument(double v) : value_(v) {}
    FormatArgument(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArgument(std::string v) : value_(std::move(v)) {}
    FormatArgument(const plist::String* v) : value_(v ? v->utf8() : std::string()) {}
    FormatArgument(const plist::Ref<plist::String>& v) : FormatArgument(v.get()) {}

    const std::variant<int64_t, double, std::string>& value() const { return value_; }

private:
    std::variant<int64_t, double, std::string> value_;
};

/// Formats `format` with `arguments` (see above). Never fails.
std::string FormatLocalizedString(const std::string& format, const std::vector<FormatArgument>& arguments);

/// The text of `key` in the bundle's "Localizable" table, "STRING NOT FOUND"
/// when the table lacks it (or there is no bundle or key).
std::string CopyLocalizedString(const bundle::Bundle* bundle, const char* key);

/// Looks `key` up, formats it with the arguments and sets it as the text of
/// `control` (a static text's title, a field's text), remembering the key;
/// redraws the control. Nothing when bundle, key or control is missing.
void SetLocalizedStaticTextWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::View* control,
                                         const std::vector<FormatArgument>& arguments);
/// The same for a control's title.
void SetLocalizedControlTitleWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::View* control,
                                           const std::vector<FormatArgument>& arguments);
/// The same for a window's title.
void SetLocalizedWindowTitleWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::Window* window,
                                          const std::vector<FormatArgument>& arguments);
/// The same for the text of item `itemIndex` (1-based; 0 is the menu's own
/// title) of `menu`.
void SetLocalizedMenuTitleWithArguments(const bundle::Bundle* bundle, const char* key, toolkit::Menu* menu,
                                        uint16_t itemIndex, const std::vector<FormatArgument>& arguments);

/// SetLocalizedStaticText(bundle, "Min-Max Digits", label, 4, 10).
template <class... Args>
void SetLocalizedStaticText(const bundle::Bundle* bundle, const char* key, toolkit::View* control, Args&&... args)
{
    SetLocalizedStaticTextWithArguments(bundle, key, control, {FormatArgument(std::forward<Args>(args))...});
}
template <class... Args>
void SetLocalizedControlTitle(const bundle::Bundle* bundle, const char* key, toolkit::View* control, Args&&... args)
{
    SetLocalizedControlTitleWithArguments(bundle, key, control, {FormatArgument(std::forward<Args>(args))...});
}
template <class... Args>
void SetLocalizedWindowTitle(const bundle::Bundle* bundle, const char* key, toolkit::Window* window, Args&&... args)
{
    SetLocalizedWindowTitleWithArguments(bundle, key, window, {FormatArgument(std::forward<Args>(args))...});
}
template <class... Args>
void SetLocalizedMenuTitle(const bundle::Bundle* bundle, const char* key, toolkit::Menu* menu, uint16_t itemIndex,
                           Args&&... args)
{
    SetLocalizedMenuTitleWithArguments(bundle, key, menu, itemIndex, {FormatArgument(std::forward<Args>(args))...});
}

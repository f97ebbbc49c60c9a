// Keys and text between GTK and the toolkit: GTK counts code points, the
// toolkit UTF-16 code units; GTK names keys by keyval, the toolkit by
// character code.

#include "host/gtk/presenter.h"

namespace host::gtk {

using namespace toolkit;

namespace {

// A code point above U+FFFF takes two units: a high half from D800 to DBFF, then a low half from
// DC00 to DFFF. The ranges do not overlap, so one unit is enough to tell which half it is.
bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// Walks from the start, taking a complete pair as one character of two units and a lone half as
// one of one unit. For 'a', U+1F600, 'b' (four units), two characters end at unit 3. A count past
// the end gives text.size(), a negative one 0, so the result can index the text.
size_t CharsToUnits(const std::u16string& text, long chars)
{
    size_t i = 0;
    for (long c = 0; i < text.size() && c < chars; ++c)
        i += (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) ? 2 : 1;
    return i;
}

// The way back from CharsToUnits, also cut off at the end of the text. An offset in the middle of
// a pair counts the whole pair: in 'a', U+1F600, 'b', units 2 and 3 both give 2 characters.
long UnitsToChars(const std::u16string& text, size_t units)
{
    long chars = 0;
    for (size_t i = 0; i < units && i < text.size(); ++chars)
        i += (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) ? 2 : 1;
    return chars;
}

std::u16string PastedTextAsKeys(const char* utf8, long length, bool multiLine)
{
    if (!utf8)
        return {};
    // GTK passes a negative length for text that ends with a NUL.
    std::u16string in = Utf8ToUtf16(length < 0 ? std::string_view(utf8) : std::string_view(utf8, size_t(length)));
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF is a single line break, so the LF is skipped and one Return comes out, not
            // two.
            if (c == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
            out += multiLine ? char16_t(kKeyReturn) : u' ';
        } else if (c == u'\t') {
            if (!multiLine)
                out += u' '; // a typed Tab would move the focus
        } else if (!IsControlCharacter(c)) {
            out += c;
        }
    }
    return out;
}

MappedKey MapKey(const GdkEventKey* event)
{
    MappedKey k;
    guint state = event->state;
    if (state & GDK_SHIFT_MASK)
        k.modifiers |= kModifierShift;
    if (state & GDK_CONTROL_MASK)
        k.modifiers |= kModifierControl;
    if (state & GDK_MOD1_MASK)
        k.modifiers |= kModifierOption;
    if (state & (GDK_SUPER_MASK | GDK_META_MASK))
        k.modifiers |= kModifierCommand;
    // Shift is left out on purpose: with it alone a key still types a character.
    k.shortcut = (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0;
    auto set = [&k](MappedKey::Kind kind, char32_t c) {
        k.kind = kind;
        k.character = c;
        return k;
    };
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
        return set(MappedKey::Window, kKeyReturn);
    case GDK_KEY_KP_Enter:
        return set(MappedKey::Window, kKeyEnter);
    case GDK_KEY_Escape:
        return set(MappedKey::Window, kKeyEscape);
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
        return set(MappedKey::Window, kKeyTab);
    // Shift+Tab arrives as a keyval of its own; setting Shift here makes it a Tab with the
    // modifier whatever the state says.
    case GDK_KEY_ISO_Left_Tab:
        k.modifiers |= kModifierShift;
        return set(MappedKey::Window, kKeyTab);
    case GDK_KEY_BackSpace:
        return set(MappedKey::Edit, kKeyBackspace);
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return set(MappedKey::Edit, kKeyDelete);
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return set(MappedKey::Navigate, kKeyLeftArrow);
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return set(MappedKey::Navigate, kKeyRightArrow);
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return set(MappedKey::Navigate, kKeyUpArrow);
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return set(MappedKey::Navigate, kKeyDownArrow);
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return set(MappedKey::Navigate, kKeyHome);
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return set(MappedKey::Navigate, kKeyEnd);
    default:
        break;
    }
    // Keys without a character give 0, fail the test below and leave k with its default kind,
    // though the modifiers are filled in.
    guint32 u = gdk_keyval_to_unicode(event->keyval);
    if (u >= 0x20 && u != 0x7F && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF))
        return set(MappedKey::Printable, u);
    return k;
}

void EnsureFocus(View* view)
{
    Window* w = view ? view->window() : nullptr;
    if (w && w->focus() != view && view->acceptsFocus())
        UserFocus(view);
}

// Puts an empty selection at the caret and types there, so the text goes through the same path as
// real keys. The focus comes first, because typing is sent to the window and not to the view.
void TypeIntoField(View* view, size_t caretUnits, const std::u16string& text)
{
    auto* tf = AsKind<TextField>(view);
    Window* w = view ? view->window() : nullptr;
    if (!tf || !w)
        return;
    EnsureFocus(view);
    // Refused the focus (disabled, hidden): the text must not land elsewhere.
    if (!IsLiveView(view) || w->focus() != view)
        return;
    tf->setSelection(caretUnits, caretUnits);
    if (!text.empty())
        UserTypeText(w, text);
}

// Selects the range and presses Delete, so the model removes it as it would for a person. An empty
// range must stop early: Delete with nothing selected would take the next character.
void DeleteFromField(View* view, size_t startUnits, size_t endUnits)
{
    auto* tf = AsKind<TextField>(view);
    Window* w = view ? view->window() : nullptr;
    if (!tf || !w || startUnits == endUnits)
        return;
    EnsureFocus(view);
    if (!IsLiveView(view) || w->focus() != view)
        return;
    tf->setSelection(startUnits, endUnits);
    UserPressKey(w, kKeyDelete);
}

void PressKey(Window* window, const MappedKey& key)
{
    // A character beyond 16 bits cannot be one key press and is typed as a pair. U+1F600 less
    // 0x10000 is 0xF600; its top bits 0x3D give D83D, its low ten bits 0x200 give DE00.
    if (key.character > 0xFFFF) {
        char32_t c = key.character - 0x10000;
        char16_t pair[2] = {char16_t(0xD800 + (c >> 10)), char16_t(0xDC00 + (c & 0x3FF))};
        UserTypeText(window, std::u16string_view(pair, 2));
        return;
    }
    UserPressKey(window, char16_t(key.character), key.modifiers);
}

} // namespace host::gtk

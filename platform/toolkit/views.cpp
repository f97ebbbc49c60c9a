/*
 * Implements the specific controls on top of View: each keeps its own content, maps it to the
 * common value or to a selection, and asks for redraws. A radio group follows its value through
 * valueDidChange, while popups and tabs adjust the value range when their content changes. Typed
 * text enters at TextField::standardHandler and passes an optional filter on its way to applyKey.
 * Lists update rows and selection first and notify afterwards.
 */
#include "platform/toolkit/views.h"

#include <algorithm>

#include "platform/toolkit/application.h"
#include "platform/toolkit/window.h"
#include "platform/system/utf.h"

namespace toolkit {

// ---- radio group ------------------------------------------------------------

std::vector<View*> RadioGroup::buttons() const
{
    std::vector<View*> out;
    for (const auto& c : children())
        if (c->kind() == ViewKind::RadioButton)
            out.push_back(c.get());
    return out;
}

// Mirrors the group's value onto the radio buttons among its direct children: with three of them,
// 2 gives 0, 1, 0, and 0 turns each one off.
void RadioGroup::valueDidChange()
{
    std::vector<View*> radios = buttons();
    for (size_t i = 0; i < radios.size(); ++i)
        radios[i]->setValue(int32_t(i + 1) == value() ? 1 : 0);
}

int32_t RadioGroup::standardHandler(Event& e)
{
    return View::standardHandler(e);
}

// ---- popup and menu buttons -------------------------------------------------

MenuControl::MenuControl(ViewKind kind, ViewID id, Rect frame) : View(kind, id, frame), menu_(Menu::create())
{
    menu_->owner_ = this;
}

// The menu is destroyed after this body, so its link back to the control is cut first.
MenuControl::~MenuControl()
{
    if (menu_)
        menu_->owner_ = nullptr;
}

// Null is replaced by a new menu, so `menu_` can be used without a test. The old menu loses its
// owner before the assignment destroys it, and menuChanged comes last because it reads the new
// count.
void MenuControl::setMenu(std::unique_ptr<Menu> menu)
{
    if (!menu)
        menu = Menu::create();
    menu_->owner_ = nullptr;
    menu_ = std::move(menu);
    menu_->owner_ = this;
    menuChanged();
}

MenuItem* MenuControl::selectedItem() const
{
    // Negative values become 0 before the cast, which would turn -1 into 65535.
    return menu_->item(static_cast<uint16_t>(std::max(0, value())));
}

void MenuControl::menuChanged()
{
    // Only a popup's range follows the item count: at value 5, a new menu of 3 items clamps the
    // value to 3.
    if (kind() == ViewKind::PopupButton)
        setMaximum(menu_->count());
    setNeedsDisplay();
}

// ---- text fields ------------------------------------------------------------

std::string TextField::text() const
{
    return Utf16ToUtf8(text_);
}

void TextField::setText(std::string_view utf8)
{
    setTextUtf16(Utf8ToUtf16(utf8));
}

void TextField::setTextUtf16(std::u16string text)
{
    text_ = std::move(text);
    selStart_ = selEnd_ = text_.size();
    setNeedsDisplay();
}

// Keeps start <= end <= size, which insertText relies on. In a text of 5 units, (9, 2) becomes (2,
// 5).
void TextField::setSelection(size_t start, size_t end)
{
    start = std::min(start, text_.size());
    end = std::min(end, text_.size());
    if (end < start)
        std::swap(start, end);
    selStart_ = start;
    selEnd_ = end;
    setNeedsDisplay();
}

// Replaces the selection and puts the caret after the new text. Empty text just deletes the
// selection, as Backspace and Delete use it.
void TextField::insertText(std::u16string_view text)
{
    text_.replace(selStart_, selEnd_ - selStart_, text);
    selStart_ = selEnd_ = selStart_ + text.size();
    setNeedsDisplay();
}

using utf::IsHighSurrogate;
using utf::IsLowSurrogate;

bool TextField::applyKey(char16_t c)
{
    size_t caret = selEnd_;
    switch (c) {
    case kKeyBackspace:
        if (selStart_ != selEnd_) {
            insertText(u"");
        } else if (caret > 0) {
            // A surrogate pair goes as one: with a letter and a pair before the caret at 3, two
            // units are erased and the caret ends at 1.
            size_t n = (caret >= 2 && IsLowSurrogate(text_[caret - 1]) && IsHighSurrogate(text_[caret - 2])) ? 2 : 1;
            text_.erase(caret - n, n);
            selStart_ = selEnd_ = caret - n;
            setNeedsDisplay();
        }
        return true;
    case kKeyDelete:
        if (selStart_ != selEnd_) {
            insertText(u"");
        } else if (caret < text_.size()) {
            size_t n =
                (caret + 1 < text_.size() && IsHighSurrogate(text_[caret]) && IsLowSurrogate(text_[caret + 1])) ? 2 : 1;
            text_.erase(caret, n);
            setNeedsDisplay();
        }
        return true;
    case kKeyLeftArrow:
        if (selStart_ != selEnd_)
            setSelection(selStart_, selStart_);
        else if (caret > 0)
            setSelection(caret - 1, caret - 1);
        return true;
    case kKeyRightArrow:
        if (selStart_ != selEnd_)
            setSelection(selEnd_, selEnd_);
        else if (caret < text_.size())
            setSelection(caret + 1, caret + 1);
        return true;
    case kKeyHome:
    case kKeyUpArrow:
        setSelection(0, 0);
        return true;
    case kKeyEnd:
    case kKeyDownArrow:
        setSelection(text_.size(), text_.size());
        return true;
    default:
        break;
    }
    if (c == kKeyReturn && kind() == ViewKind::TextView) {
        insertText(u"\n");
        return true;
    }
    if (IsControlCharacter(c))
        return false;
    char16_t one[1] = {c};
    insertText(std::u16string_view(one, 1));
    return true;
}

int32_t TextField::standardHandler(Event& e)
{
    if (!e.is(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent) || e.text.empty())
        return View::standardHandler(e);
    char16_t first = e.text[0];
    bool multiLine = kind() == ViewKind::TextView;
    // Tested before `readOnly_`, so these keys also pass on from a read-only field, which swallows
    // other input. Only the first character decides.
    if (first == kKeyTab || first == kKeyEscape || first == kKeyEnter || (first == kKeyReturn && !multiLine))
        return kEventNotHandledErr; // the window's keys
    if (readOnly_)
        return kNoErr;
    uint32_t modifiers = e.modifiers;
    for (size_t i = 0; i < e.text.size(); ++i) {
        char16_t c = e.text[i];
        // A surrogate pair is inserted in one piece, past the filter and applyKey, which take one
        // unit at a time.
        if (IsHighSurrogate(c) && i + 1 < e.text.size() && IsLowSurrogate(e.text[i + 1])) {
            insertText(std::u16string_view(e.text).substr(i, 2));
            ++i;
            continue;
        }
        // The filter gets the address of `c`, so applyKey sees the character as the filter left
        // it.
        if (keyFilter_ && keyFilter_(*this, &c, &modifiers) == KeyFilterResult::Block)
            continue;
        applyKey(c);
    }
    return kNoErr;
}

// ---- combo box --------------------------------------------------------------

std::string ComboBox::itemText(size_t index) const
{
    return index < items_.size() ? items_[index] : std::string();
}

void ComboBox::insertItem(size_t index, std::string text)
{
    index = std::min(index, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(text));
    setNeedsDisplay();
}

bool ComboBox::removeItem(size_t index)
{
    if (index >= items_.size())
        return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    setNeedsDisplay();
    return true;
}

// ---- list view --------------------------------------------------------------

void ListView::addItems(const std::vector<ListItemID>& items)
{
    // Skips 0, which SelectionChanged passes in place of an item, and items already listed: {7, 7,
    // 0} adds at most one row.
    for (ListItemID item : items)
        if (item && rowOfItem(item) < 0)
            rows_.push_back(item);
    resort();
    setNeedsDisplay();
}

void ListView::removeItems(const std::vector<ListItemID>& items)
{
    std::vector<ListItemID> deselected;
    for (ListItemID item : items) {
        auto it = std::find(rows_.begin(), rows_.end(), item);
        if (it == rows_.end())
            continue;
        rows_.erase(it);
        if (selection_.erase(item))
            deselected.push_back(item);
    }
    setNeedsDisplay();
    // Sent after all removals, so the callback sees the final rows and selection. The copy keeps
    // the running function alive if a handler replaces `notify_`.
    if (notify_ && !deselected.empty()) {
        NotificationCallback cb = notify_;
        for (ListItemID item : deselected)
            cb(*this, item, ListNotification::ItemDeselected);
        cb(*this, 0, ListNotification::SelectionChanged);
    }
}

void ListView::removeAllItems()
{
    // Passes a copy, since removeItems erases from `rows_` while it walks its argument.
    removeItems(std::vector<ListItemID>(rows_));
}

int64_t ListView::rowOfItem(ListItemID item) const
{
    auto it = std::find(rows_.begin(), rows_.end(), item);
    return it == rows_.end() ? -1 : int64_t(it - rows_.begin());
}

std::string ListView::cellText(ListItemID item, FourCharCode property)
{
    return data_ ? data_(*this, item, property) : std::string();
}

std::vector<ListItemID> ListView::selectedItems() const
{
    std::vector<ListItemID> out;
    for (ListItemID item : rows_)
        if (selection_.count(item))
            out.push_back(item);
    return out;
}

void ListView::setSelection(const std::vector<ListItemID>& items)
{
    std::set<ListItemID> next;
    // Unlisted items are dropped, and without multiple selection the first listed one wins. With
    // rows 1, 2, 3 and 1 selected, asking for 9, 2, 3 selects 2; the callback then hears 1
    // deselected, 2 selected and one SelectionChanged.
    for (ListItemID item : items) {
        if (rowOfItem(item) < 0)
            continue;
        next.insert(item);
        if (!multiple_)
            break;
    }
    std::vector<ListItemID> removed, added;
    for (ListItemID item : selection_)
        if (!next.count(item))
            removed.push_back(item);
    for (ListItemID item : next)
        if (!selection_.count(item))
            added.push_back(item);
    selection_ = std::move(next);
    setNeedsDisplay();
    if (!notify_ || (removed.empty() && added.empty()))
        return;
    NotificationCallback cb = notify_;
    for (ListItemID item : removed)
        cb(*this, item, ListNotification::ItemDeselected);
    for (ListItemID item : added)
        cb(*this, item, ListNotification::ItemSelected);
    cb(*this, 0, ListNotification::SelectionChanged);
}

void ListView::setSortColumn(FourCharCode property, bool ascending)
{
    sortProperty_ = property;
    ascending_ = ascending;
    resort();
    setNeedsDisplay();
}

void ListView::notifyDoubleClick(ListItemID item)
{
    if (notify_) {
        NotificationCallback cb = notify_;
        cb(*this, item, ListNotification::ItemDoubleClicked);
    }
}

// `compare_` and the data callback run inside the sort, so they must not add or remove rows. Equal
// items keep their order in both directions. Without `compare_`, cell texts compare as strings, so
// "10" comes before "9".
void ListView::resort()
{
    if (!sortProperty_)
        return;
    FourCharCode p = sortProperty_;
    auto cmp = [this, p](ListItemID a, ListItemID b) {
        int c = compare_ ? compare_(*this, a, b, p) : cellText(a, p).compare(cellText(b, p));
        return ascending_ ? c < 0 : c > 0;
    };
    std::stable_sort(rows_.begin(), rows_.end(), cmp);
}

// ---- tab control ------------------------------------------------------------

void TabControl::addTab(std::string title, std::string key)
{
    tabs_.push_back(Tab{std::move(title), std::move(key), true});
    setMaximum(int32_t(tabs_.size()));
    // Raising the minimum to 1 also lifts a value of 0, so the first tab added becomes the chosen
    // one.
    if (minimum() < 1)
        setMinimum(1);
    setNeedsDisplay();
}

int32_t TabControl::setTabTitle(size_t index1, std::string title, std::string key)
{
    if (index1 < 1 || index1 > tabs_.size())
        return kParamErr;
    tabs_[index1 - 1].title = std::move(title);
    tabs_[index1 - 1].titleKey = std::move(key);
    setNeedsDisplay();
    return kNoErr;
}

int32_t TabControl::findTab(const std::string& keyOrTitle) const
{
    // Keys of all tabs are tried before any title: if tab 1's title equals tab 2's key, the result
    // is 2. Empty keys are skipped, or an empty search would match a tab without a key.
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (!tabs_[i].titleKey.empty() && tabs_[i].titleKey == keyOrTitle)
            return int32_t(i + 1);
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].title == keyOrTitle)
            return int32_t(i + 1);
    return 0;
}

// ---- text view --------------------------------------------------------------

void TextView::setOption(FourCharCode tag, bool on)
{
    options_[tag] = on;
}

bool TextView::option(FourCharCode tag) const
{
    // An option that was never set reads as false.
    auto it = options_.find(tag);
    return it != options_.end() && it->second;
}

// ---- time field -------------------------------------------------------------

int32_t TimeField::setTime(int32_t hour, int32_t minute, int32_t second)
{
    // All parts are checked before one is stored, so a refused time leaves the field as it was.
    // 23:59:59 is the latest accepted.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return kParamErr;
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    cleared_ = false;
    setNeedsDisplay();
    return kNoErr;
}

void TimeField::clear()
{
    // The stored time is midnight, so only `cleared_` tells an empty field from one set to
    // 0:00:00.
    hour_ = minute_ = second_ = 0;
    cleared_ = true;
    setNeedsDisplay();
}

} // namespace toolkit

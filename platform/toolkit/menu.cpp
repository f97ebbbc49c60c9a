/*
 * Keeps a menu's items in a vector addressed by 1-based index, where 0 means "no item" in the
 * results of lookups and inserts. Setters and deleteItem() go through item(), which does the range
 * check, and turn its null into kParamErr. Edits that alter the text, mark, enabled state or
 * number of items end in changed(), which tells the owning control; changes of command, stored
 * value or submenu do not. Inserting and deleting shift later indices and can move items in
 * memory, so a pointer from item() must not be kept across them.
 */
#include "platform/toolkit/menu.h"

#include "platform/toolkit/application.h"
#include "platform/toolkit/views.h"

namespace toolkit {

// Defaulted here because the header declares MenuItem while Menu is still incomplete, and the
// unique_ptr<Menu> member needs the full type to destroy a submenu.
MenuItem::MenuItem() = default;
MenuItem::MenuItem(MenuItem&&) noexcept = default;
MenuItem& MenuItem::operator=(MenuItem&&) noexcept = default;
MenuItem::~MenuItem() = default;

Menu::Menu(std::string title) : title_(std::move(title)) {}
Menu::~Menu() = default;

std::unique_ptr<Menu> Menu::create(std::string title)
{
    return std::unique_ptr<Menu>(new Menu(std::move(title)));
}

MenuItem* Menu::item(uint16_t index)
{
    // Testing for 0 first keeps index - 1 from wrapping round; in a three-item menu 1 to 3 map to
    // slots 0 to 2, and 0 or 4 gives null.
    return index >= 1 && index <= items_.size() ? &items_[index - 1] : nullptr;
}

const MenuItem* Menu::item(uint16_t index) const
{
    return index >= 1 && index <= items_.size() ? &items_[index - 1] : nullptr;
}

uint16_t Menu::appendItem(std::string text, FourCharCode command, int64_t storedValue)
{
    return insertItem(count(), std::move(text), command, storedValue);
}

uint16_t Menu::appendSeparator()
{
    MenuItem it;
    it.separator = true;
    it.enabled = false;
    items_.push_back(std::move(it));
    changed();
    return count();
}

uint16_t Menu::insertItem(uint16_t afterIndex, std::string text, FourCharCode command, int64_t storedValue)
{
    if (items_.size() >= 0xFFFF)
        return 0; // indices are 16-bit
    // An index past the end means "append": afterIndex 9 in a three-item menu becomes 3, and the
    // new item gets index 4.
    size_t at = afterIndex > items_.size() ? items_.size() : afterIndex;
    MenuItem it;
    it.text = std::move(text);
    it.command = command;
    it.storedValue = storedValue;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    changed();
    return static_cast<uint16_t>(at + 1);
}

int32_t Menu::deleteItem(uint16_t index)
{
    // Must come before the erase, since index 0 would otherwise form an iterator in front of
    // begin().
    if (!item(index))
        return kParamErr;
    items_.erase(items_.begin() + (index - 1));
    changed();
    return kNoErr;
}

void Menu::deleteAllItems()
{
    items_.clear();
    changed();
}

int32_t Menu::setItemText(uint16_t index, std::string text, std::string key)
{
    MenuItem* it = item(index);
    if (!it)
        return kParamErr;
    it->text = std::move(text);
    it->textKey = std::move(key);
    changed();
    return kNoErr;
}

int32_t Menu::setItemCommand(uint16_t index, FourCharCode command)
{
    MenuItem* it = item(index);
    if (!it)
        return kParamErr;
    it->command = command;
    return kNoErr;
}

int32_t Menu::setItemStoredValue(uint16_t index, int64_t value)
{
    MenuItem* it = item(index);
    if (!it)
        return kParamErr;
    it->storedValue = value;
    return kNoErr;
}

int32_t Menu::setItemMark(uint16_t index, char16_t mark)
{
    MenuItem* it = item(index);
    if (!it)
        return kParamErr;
    it->mark = mark;
    changed();
    return kNoErr;
}

int32_t Menu::setItemEnabled(uint16_t index, bool enabled)
{
    MenuItem* it = item(index);
    if (!it)
        return kParamErr;
    it->enabled = enabled;
    changed();
    return kNoErr;
}

int32_t Menu::setItemSubmenu(uint16_t index, std::unique_ptr<Menu> submenu)
{
    MenuItem* it = item(index);
    if (!it)
        return kParamErr;
    it->submenu = std::move(submenu);
    return kNoErr;
}

uint16_t Menu::findItemByCommand(FourCharCode command) const
{
    // Separators are skipped because they keep the default command 0, so a search for 0 would
    // otherwise stop at one.
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].separator && items_[i].command == command)
            return static_cast<uint16_t>(i + 1);
    return 0;
}

uint16_t Menu::findItemByStoredValue(int64_t value) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].separator && items_[i].storedValue == value)
            return static_cast<uint16_t>(i + 1);
    return 0;
}

uint16_t Menu::findItemByKeyOrText(const std::string& keyOrText) const
{
    // Keys are tried over the whole menu before any text, so a key match at item 5 wins over a
    // text match at item 2. Items without a key are passed over here, or an empty argument would
    // match them.
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].separator && !items_[i].textKey.empty() && items_[i].textKey == keyOrText)
            return static_cast<uint16_t>(i + 1);
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].separator && items_[i].text == keyOrText)
            return static_cast<uint16_t>(i + 1);
    return 0;
}

EventTarget* Menu::parentTarget() const
{
    // Without an owner the menu's events go straight to the application, so a free-standing menu
    // still has a parent target.
    if (owner_)
        return owner_;
    return &Application::shared();
}

void Menu::changed()
{
    if (auto* control = AsKind<MenuControl>(owner_))
        control->menuChanged();
}

} // namespace toolkit

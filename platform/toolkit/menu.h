#pragma once

// Menus: popup buttons, menu buttons and combo boxes own one each. Items are
// numbered from 1 as the system's code counts them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/types.h"

namespace toolkit {

class Menu;

/// Marks shown before an item's text.
constexpr char16_t kMarkNone = 0;
constexpr char16_t kMarkCheck = 0x2713;
constexpr char16_t kMarkDash = 0x2013;
constexpr char16_t kMarkDiamond = 0x25C6;

struct ONDAK_PLATFORM_API MenuItem {
    std::string text;    ///< shown text (UTF-8)
    std::string textKey; ///< the localization key the text came from, if any
    FourCharCode command = 0;
    int64_t storedValue = 0; ///< the item's stored value (refcon)
    char16_t mark = kMarkNone;
    bool enabled = true;
    bool separator = false;
    std::unique_ptr<Menu> submenu; ///< owned

    MenuItem();
    MenuItem(MenuItem&&) noexcept;
    MenuItem& operator=(MenuItem&&) noexcept;
    ~MenuItem();
};

class ONDAK_PLATFORM_API Menu final : public EventTarget {
public:
    /// A new, empty menu; owned by the caller until handed to a control.
    static std::unique_ptr<Menu> create(std::string title = {});
    ~Menu() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    int32_t menuID() const { return menuID_; }
    void setMenuID(int32_t id) { menuID_ = id; }
    /// The menu's own stored value.
    int64_t storedValue() const { return storedValue_; }
    void setStoredValue(int64_t value) { storedValue_ = value; }

    uint16_t count() const { return uint16_t(items_.size()); }
    /// Borrowed; null when `index` is not 1..count().
    MenuItem* item(uint16_t index);
    const MenuItem* item(uint16_t index) const;

    /// Appends an item; its 1-based index.
    uint16_t appendItem(std::string text, FourCharCode command = 0, int64_t storedValue = 0);
    uint16_t appendSeparator();
    /// Inserts after item `afterIndex` (0 = at the front; clamped to the end).
    /// The new item's index.
    uint16_t insertItem(uint16_t afterIndex, std::string text, FourCharCode command = 0, int64_t storedValue = 0);
    /// kParamErr when `index` is out of range.
    int32_t deleteItem(uint16_t index);
    void deleteAllItems();

    int32_t setItemText(uint16_t index, std::string text, std::string key = {});
    int32_t setItemCommand(uint16_t index, FourCharCode command);
    int32_t setItemStoredValue(uint16_t index, int64_t value);
    int32_t setItemMark(uint16_t index, char16_t mark);
    int32_t setItemEnabled(uint16_t index, bool enabled);
    /// Gives item `index` a submenu (owned by the item).
    int32_t setItemSubmenu(uint16_t index, std::unique_ptr<Menu> submenu);

    /// First item with `command`, 0 when none.
    uint16_t findItemByCommand(FourCharCode command) const;
    /// First item with this stored value, 0 when none.
    uint16_t findItemByStoredValue(int64_t value) const;
    /// First item whose key (or, when it has none, text) is `keyOrText`.
    uint16_t findItemByKeyOrText(const std::string& keyOrText) const;

    /// The control that owns the menu (borrowed), or null.
    View* owner() const { return owner_; }
    EventTarget* parentTarget() const override;

private:
    friend class View;
    friend class MenuControl;
    explicit Menu(std::string title);
    void changed();
    std::string title_;
    int32_t menuID_ = 0;
    int64_t storedValue_ = 0;
    std::vector<MenuItem> items_;
    View* owner_ = nullptr;
};

} // namespace toolkit

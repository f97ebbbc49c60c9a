/*
 * Fills popup menus from static setting maps and translates between menu items and ticket values.
 * PopulateMenuFromMap does the filling; the popup variant wraps it and puts the old selection
 * back. Each item carries its row's value as stored value, so the two ticket-value functions work
 * through the menu, while UIToTicket and LocalizedKeyForTicketValue walk the map itself. KnownMaps
 * is the shared state: a menu must be filled here before GetMenuSettingMap will give its map back.
 */
#include "vocabulary/settings_maps.h"

#include <cstring>
#include <set>
#include <string>

#include "platform/toolkit/menu.h"
#include "platform/toolkit/types.h"
#include "platform/toolkit/views.h"
#include "plugin/ondak_types.h"
#include "vocabulary/installed_features.h"

namespace {

constexpr const char* kStringNotFound = "STRING NOT FOUND";

// Maps that menus were filled from, so that a menu's stored value is only
// ever read back as a map it really is.
std::set<const SettingMap*>& KnownMaps()
{
    // Created on first use. Entries are only ever added, which suits maps that are static tables.
    static std::set<const SettingMap*> maps;
    return maps;
}

bool RowShown(const SettingMap& row)
{
    // A row without a gate key is shown without asking for any feature.
    return !row.gateKey || getInstalledFeature(row.gateKey) == row.requiredState;
}

toolkit::MenuControl* MenuControlOf(toolkit::View* view)
{
    return toolkit::AsKind<toolkit::MenuControl>(view);
}

} // namespace

int32_t PopulateMenuFromMap(bundle::Bundle* bundle, toolkit::Menu* menu, const SettingMap* map, int32_t jobContext,
                            uint32_t command)
{
    if (!menu || !map)
        return 0;
    int32_t added = 0;
    for (const SettingMap* row = map; row->labelKey; ++row) {
        if (!RowShown(*row))
            continue;
        // A non-zero argument overrides the command of every row, separators included.
        const uint32_t itemCommand = command ? command : row->command;
        uint16_t index = 0;
        if (std::strcmp(row->labelKey, "-") == 0) {
            index = menu->appendSeparator();
            menu->setItemCommand(index, itemCommand);
            menu->setItemStoredValue(index, row->value);
        } else {
            // Unset rows take their label from the job context, not from the map. Separators were
            // handled above, so they are never relabelled.
            const char* key = row->value == kUnsetValue
                                  ? (jobContext == kJobContextJobLevel ? "PrinterDefault" : "UseJobSetting")
                                  : row->labelKey;
            std::string text = bundle ? bundle->localizedString(key, kStringNotFound) : kStringNotFound;
            index = menu->appendItem(text, itemCommand, row->value);
            menu->setItemText(index, std::move(text), key);
        }
        ++added;
    }
    KnownMaps().insert(map);
    menu->setStoredValue(int64_t(reinterpret_cast<intptr_t>(map)));
    return added;
}

int32_t PopulatePopupButtonFromMap(bundle::Bundle* bundle, toolkit::View* popup, const SettingMap* map,
                                   int32_t jobContext, uint32_t command)
{
    toolkit::MenuControl* control = MenuControlOf(popup);
    if (!control || !control->menu() || !map)
        return 0;
    // Read before the menu is emptied, so the selection can be put back by number.
    const int32_t selected = control->value();
    control->menu()->deleteAllItems();
    const int32_t added = PopulateMenuFromMap(bundle, control->menu(), map, jobContext, command);
    control->setMaximum(added);
    // Restores the item number, not the ticket value. With 3 selected and only 2 items added,
    // nothing is restored.
    if (selected <= added)
        control->setValue(selected);
    return added;
}

bool SetPopupButtonToTicketValue(toolkit::View* popup, int32_t value)
{
    toolkit::MenuControl* control = MenuControlOf(popup);
    if (!control || !control->menu())
        return false;
    const uint16_t index = control->menu()->findItemByStoredValue(value);
    if (index == 0)
        return false;
    control->setValue(index);
    return true;
}

int32_t GetPopupButtonTicketValue(toolkit::View* popup)
{
    toolkit::MenuControl* control = MenuControlOf(popup);
    const toolkit::MenuItem* item = control ? control->selectedItem() : nullptr;
    return item ? int32_t(item->storedValue) : kUnsetValue;
}

int32_t UIToTicket(const SettingMap* map, int32_t position)
{
    if (!map || position < 1)
        return kUnsetValue;
    // Positions are those of the map, not of the menu: if a gate hides row 2, the menu's second
    // item is row 3 here.
    for (int32_t i = 1; map->labelKey; ++map, ++i)
        if (i == position)
            return map->value;
    return kUnsetValue;
}

const char* LocalizedKeyForTicketValue(const SettingMap* map, int32_t value)
{
    if (!map)
        return nullptr;
    for (; map->labelKey; ++map)
        if (map->value == value && RowShown(*map))
            return map->labelKey;
    return nullptr;
}

const SettingMap* GetMenuSettingMap(const toolkit::Menu* menu)
{
    if (!menu)
        return nullptr;
    const auto* map = reinterpret_cast<const SettingMap*>(intptr_t(menu->storedValue()));
    // The pointer is only compared with the registered ones, never followed, so a stored number
    // that is no map gives null.
    return KnownMaps().count(map) ? map : nullptr;
}

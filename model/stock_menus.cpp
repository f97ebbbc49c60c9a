/*
 * Fills menus from the current PPD, turns the user's choice into edits of a Stock, and shows the
 * result as text and as layered pictures. An installation fills the button's menu, then registers
 * handlers that all receive the same handler data and are recorded in it. A command passes from
 * the chosen item's stored value through the Stock setters, after which the summary is rebuilt and
 * the icon view is marked for redrawing. The dialogs must be registered before the commands that
 * open them can do anything, and the handlers must be finalised while the data they point to still
 * exists.
 */
#include "model/stock_menus.h"
#include "platform/system/diagnostics.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/view.h"
#include "platform/toolkit/views.h"
#include "vocabulary/images.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/view_helpers.h"

namespace {

using toolkit::Menu;
using toolkit::View;

// These numbers have meaning only within one PPD option: 22 is compared with colour items, 23 and
// 34 with type items. A type of 22 is an unrelated value with its own icon overlay.
constexpr int32_t kColorUnspecified = 22;
constexpr int32_t kTypeSystemDefault = 23;
constexpr int32_t kTypeUnspecified = 34;

// Registered once by dialogs/, which lies above this folder and cannot be called from it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
StockCustomSizeDialogProc gCustomSizeDialog = nullptr;
StockAdvancedSelectionDialogProc gAdvancedSelectionDialog = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool IsSpecialPageContext(JobContext context)
{
    // The range test relies on cover, insert and exception being consecutive values, with the job
    // level outside them.
    return context >= kJobContextCover && context <= kJobContextException;
}

int32_t ItemValue(const Menu* menu, uint16_t index)
{
    // A missing item and a "UseJobSetting" item both give kUnsetValue, so a caller cannot tell
    // them apart by the result.
    const toolkit::MenuItem* item = menu->item(index);
    return item ? int32_t(item->storedValue) : kUnsetValue;
}

// A localized item, remembering its key so that scripts and the presenter
// find it by key like the PPD's items.
void InsertLocalizedItem(Menu* menu, uint16_t afterIndex, bundle::Bundle* bundle, const char* key,
                         toolkit::FourCharCode command, int64_t value)
{
    // An afterIndex of 0 makes the item the first one. The returned index is needed to attach the
    // key to the item just created.
    const uint16_t index = menu->insertItem(afterIndex, CopyLocalizedString(bundle, key), command, value);
    menu->setItemText(index, CopyLocalizedString(bundle, key), key);
}

int32_t PopulateChoices(Menu* menu, const char* keyword, toolkit::FourCharCode command)
{
    if (!menu)
        return -50;
    // Clearing first keeps a second call from doubling the choices. A missing PPD is reported but
    // still counts as success, so the callers go on to add "UseJobSetting" to the empty menu.
    menu->deleteAllItems();
    if (ppd_file_t* ppd = PPDGetCurrent())
        PPDPopulateMenuWithChoices(menu, ppd, keyword, command, false);
    else
        diagnostics::Report("Stock menu: no PPD for \"%s\"", keyword);
    return 0;
}

// The translation text of the choice of `keyword` whose number is `value`;
// empty when the value is unset or the PPD lacks the choice.
std::string ChoiceText(const char* keyword, int32_t value)
{
    if (value == kUnsetValue)
        return {};
    // The stored number is first mapped back to the PPD's choice name, and that name is then used
    // to look up the readable text. A failure at either step gives an empty string, which
    // AddDashLine drops.
    const char* choice = PPDChoiceForTicketValue(keyword, value);
    ppd_file_t* ppd = PPDGetCurrent();
    if (!choice || !ppd)
        return {};
    plist::Ref<plist::String> text = PPDCopyChoiceText(ppd, keyword, choice);
    return text ? text->utf8() : std::string();
}

// One "- " line, left out when its text cannot be found.
void AddDashLine(std::vector<std::string>& lines, const std::string& text)
{
    if (!text.empty())
        lines.push_back(FormatLocalizedString("%@%@", {"- ", text}));
}

std::string TypeText(bundle::Bundle* bundle, const Stock& stock)
{
    const int32_t type = stock.type();
    const int32_t modulus = stock.modulus();
    // An unset modulus would read as a huge negative count; the type alone
    // says what the user chose.
    auto withModulus = [modulus](const std::string& text) {
        // A set modulus is appended in parentheses: "Tabs" with modulus 5 becomes "Tabs (5)". An
        // empty text stays empty, so that no line consisting of a bare count appears.
        if (modulus == kUnsetValue || text.empty())
            return text;
        return FormatLocalizedString("%@ (%d)", {text, modulus});
    };
    switch (type) {
    case kStockTypeOrdered:
        return withModulus(stock.customType()->utf8());
    case kStockTypePreCutTab:
        return withModulus(CopyLocalizedString(bundle, "StockTypePrecutTab"));
    case 24:
    case 33:
        // For these two types a modulus of zero or less is left out, whereas the ordered and
        // pre-cut tab cases above leave out only an unset one. With modulus 0, type 33 shows its
        // name alone.
        if (modulus != kUnsetValue && modulus > 0)
            return withModulus(ChoiceText("MediaType", type));
        return ChoiceText("MediaType", type);
    case kStockTypeCustom:
        return stock.customType()->utf8();
    default:
        return ChoiceText("MediaType", type);
    }
}

void AddSubmenuItem(Menu* menu, bundle::Bundle* bundle, const char* key, toolkit::FourCharCode command,
                    int32_t (*populate)(Menu*, bundle::Bundle*, JobContext), JobContext context)
{
    // The submenu is filled before it is attached, because ownership then moves to the parent's
    // item. The status of populate is not passed on.
    std::unique_ptr<Menu> submenu = Menu::create(CopyLocalizedString(bundle, key));
    populate(submenu.get(), bundle, context);
    InsertLocalizedItem(menu, menu->count(), bundle, key, command, 0);
    // Items count from 1 and the new one was added at the end, so the count is now its index.
    menu->setItemSubmenu(menu->count(), std::move(submenu));
}

int32_t InstallOn(toolkit::EventTarget* target, std::vector<toolkit::EventType> types, toolkit::EventHandlerProc proc,
                  _StockMenuCommandEventHandlerData* data)
{
    toolkit::EventHandlerRef ref;
    const int32_t status = toolkit::InstallEventHandler(target, std::move(types), proc, data, &ref);
    // Only successful installations are recorded, so finalisation never removes a handler that was
    // not installed.
    if (status == 0)
        data->handlers.push_back(ref);
    return status;
}

int32_t InstallIcon(_StockMenuCommandEventHandlerData* data)
{
    // The icon is optional, so its absence is a success and not an error.
    if (!data->iconView)
        return 0;
    return InstallOn(data->iconView, {{toolkit::kEventClassControl, toolkit::kEventControlDraw}},
                     &StockIconEventHandler, data);
}

int32_t InstallOnMenuControl(View* button, _StockMenuCommandEventHandlerData* data, bool sizesOnly)
{
    auto* control = toolkit::AsKind<toolkit::MenuControl>(button);
    if (!control || !control->menu())
        return -50;
    // The menu still belongs to the control; the data only borrows it, so the pointer is good for
    // no longer than the control keeps that menu.
    data->menu = control->menu();
    if (sizesOnly) {
        PopulateStockSizeMenu(data->menu, data->bundle, data->context);
        // The control's maximum has to follow the number of items, which depends on the PPD and on
        // whether "UseJobSetting" was added.
        button->setMaximum(data->menu->count());
    } else {
        PopulateStockMenu(data->menu, data->bundle, data->context, data);
    }
    // A failure here or in the loop skips the remaining installations. Handlers already installed
    // stay recorded in the data until the next finalisation or initialisation removes them.
    int32_t status = InstallOn(button, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                               &StockMenuCommandEventHandler, data);
    // Submenus keep their items enabled; their commands reach the button,
    // whose handler is installed above.
    for (uint16_t i = 1; status == 0 && i <= data->menu->count(); ++i) {
        toolkit::MenuItem* item = data->menu->item(i);
        if (item && item->submenu)
            status = InstallOn(item->submenu.get(), {{toolkit::kEventClassMenu, toolkit::kEventMenuEnableItems}},
                               &StockMenuCommandEventHandler, data);
    }
    if (status == 0)
        status = InstallIcon(data);
    return status;
}

} // namespace

int32_t PopulateStockSizeMenu(Menu* menu, bundle::Bundle* bundle, JobContext context)
{
    if (int32_t status = PopulateChoices(menu, "PageSize", kStockSizeCommand))
        return status;
    // "UseJobSetting" stores kUnsetValue, so choosing it unsets the size of the special page.
    if (IsSpecialPageContext(context))
        InsertLocalizedItem(menu, 0, bundle, "UseJobSetting", kStockSizeCommand, kUnsetValue);
    return 0;
}

int32_t PopulateStockColorMenu(Menu* menu, bundle::Bundle* bundle, JobContext context)
{
    if (int32_t status = PopulateChoices(menu, "MediaColor", kStockColorCommand))
        return status;
    if (!IsSpecialPageContext(context))
        return 0;
    InsertLocalizedItem(menu, 0, bundle, "UseJobSetting", kStockColorCommand, kUnsetValue);
    // The search starts at 2 because item 1 is the "UseJobSetting" just inserted. It ends at the
    // first match, so the shift of the later items after the deletion does not matter.
    for (uint16_t i = 2; i <= menu->count(); ++i)
        if (ItemValue(menu, i) == kColorUnspecified) {
            menu->deleteItem(i);
            break;
        }
    return 0;
}

int32_t PopulateStockTypeMenu(Menu* menu, bundle::Bundle* bundle, JobContext context)
{
    if (int32_t status = PopulateChoices(menu, "MediaType", kStockTypeCommand))
        return status;
    if (!IsSpecialPageContext(context))
        return 0;
    // Values 23, 34, 34, 1 show the walk: 23 is replaced at position 1 and the index moves to 2,
    // both 34s are deleted while the index stays at 2, and the 1 is kept. The menu ends as
    // "UseJobSetting" followed by 1. A second 23 would be kept as an ordinary item.
    bool replaced = false;
    // Every item is looked at, the one after a removed item too.
    for (uint16_t i = 1; i <= menu->count();) {
        const int32_t value = ItemValue(menu, i);
        if (value == kTypeSystemDefault && !replaced) {
            menu->deleteItem(i);
            // After the deletion the preceding item is at i - 1, so inserting behind it puts the
            // replacement at the old position.
            InsertLocalizedItem(menu, uint16_t(i - 1), bundle, "UseJobSetting", kStockTypeCommand, kUnsetValue);
            replaced = true;
            ++i;
        } else if (value == kTypeUnspecified) {
            // The index stays put because the next item has moved into this position.
            menu->deleteItem(i);
        } else {
            ++i;
        }
    }
    // A special page can always go back to the job's type.
    if (!replaced)
        InsertLocalizedItem(menu, 0, bundle, "UseJobSetting", kStockTypeCommand, kUnsetValue);
    return 0;
}

int32_t PopulateStockMenu(Menu* menu, bundle::Bundle* bundle, JobContext context,
                          _StockMenuCommandEventHandlerData* data)
{
    if (!menu)
        return -50;
    menu->deleteAllItems();
    if (context != kJobContextJobLevel)
        AddSubmenuItem(menu, bundle, "OtherSize", kStockSizeCommand, &PopulateStockSizeMenu, context);
    // Colour and type parents carry command 0; the choices inside their submenus carry the real
    // commands.
    AddSubmenuItem(menu, bundle, "OtherColor", 0, &PopulateStockColorMenu, context);
    AddSubmenuItem(menu, bundle, "OtherType", 0, &PopulateStockTypeMenu, context);
    menu->appendSeparator();
    menu->appendSeparator();
    // Exception pages and the job level are not offered the inserter, even when the feature is
    // installed.
    if ((context == kJobContextCover || context == kJobContextInsert) &&
        getInstalledFeature(kPostPrintInserterFeatureKey)) {
        plist::Ref<plist::String> name =
            CopyLocalizedStringForInstalledFeatureFromPlugin(kPostPrintInserterFeatureKey, bundle);
        if (name) {
            const uint16_t item = menu->appendItem(name->utf8(), kStockSourceCommand, kStockSourcePostPrintInserter);
            menu->setItemText(item, name->utf8(), GetInstalledFeatureLabelKey(kPostPrintInserterFeatureKey));
        }
    }
    (void)data; // the items carry everything the handler needs
    return 0;
}

int32_t InitializeStockMenuButton(View* button, _StockMenuCommandEventHandlerData* data)
{
    if (!data)
        return -50;
    // Installing again replaces what an earlier installation left.
    FinalizeStockMenuButton(data);
    // Without a button data->menu is not touched, so it keeps whatever an earlier installation
    // stored there.
    if (!button)
        return InstallIcon(data);
    return InstallOnMenuControl(button, data, false);
}

int32_t FinalizeStockMenuButton(_StockMenuCommandEventHandlerData* data)
{
    if (!data)
        return -50;
    // The handlers hold a plain pointer to this data, so this must run before the data is
    // destroyed. Emptying the list afterwards makes a repeated call harmless.
    for (toolkit::EventHandlerRef ref : data->handlers)
        toolkit::RemoveEventHandler(ref);
    data->handlers.clear();
    return 0;
}

int32_t InitializeStockSizeMenuButton(View* popup, _StockMenuCommandEventHandlerData* data)
{
    if (!data)
        return -50;
    FinalizeStockMenuButton(data);
    if (!popup)
        return InstallIcon(data);
    return InstallOnMenuControl(popup, data, true);
}

int32_t FinalizeStockSizeMenuButton(_StockMenuCommandEventHandlerData* data)
{
    // Both kinds of button record their handlers in the same list, so one finaliser serves both.
    return FinalizeStockMenuButton(data);
}

void SetStockSelectionDialogs(StockCustomSizeDialogProc customSize, StockAdvancedSelectionDialogProc advanced)
{
    // Both entries are overwritten on each call, so passing null for one dialog forgets it even if
    // it was registered earlier.
    gCustomSizeDialog = customSize;
    gAdvancedSelectionDialog = advanced;
}

namespace {

void ClearCustomName(Stock& stock)
{
    // Name and flag are cleared together: with the flag still set, GenerateStockSummary would stop
    // before size, colour and type, and the user's new choice would not show.
    stock.setCustomName(std::string_view());
    stock.setCustomNameOnly(false);
}

void ApplyStockCommand(_StockMenuCommandEventHandlerData& data, toolkit::FourCharCode command, int32_t value)
{
    // The caller must have checked that the stock is present; it is dereferenced here without a
    // test.
    Stock& stock = *data.stock;
    if (command == kStockSizeCommand) {
        // Choosing a size, colour or type drops the source. If the inserter stayed selected, the
        // summary would go on showing only the inserter's name.
        stock.setSource(kUnsetValue);
        if (value == kStockSizeCustom) {
            int32_t width = stock.width();
            int32_t length = stock.length();
            // The result starts as 2 and only 1 is accepted, so a dialog that returns without
            // setting it counts as cancelled. The dialog works on copies of width and length,
            // which leaves the stock's own values intact until then.
            int32_t result = 2;
            if (!gCustomSizeDialog)
                diagnostics::Report("Stock menu: no custom size dialog");
            else if (gCustomSizeDialog(data.bundle, &result, &width, &length) == 0 && result == 1) {
                // Setting the size to custom first keeps it custom even if the dialog hands back
                // an unset width or length, since those setters change the size only for a set
                // value.
                stock.setSize(kStockSizeCustom);
                stock.setWidth(width);
                stock.setLength(length);
            }
        } else {
            // setSize also unsets width and length here, so measurements of an earlier custom size
            // do not linger.
            stock.setSize(value);
        }
        // Also after a cancelled custom size: the user picked a size, so
        // the stock is no longer the named paper.
        ClearCustomName(stock);
    } else if (command == kStockColorCommand) {
        stock.setSource(kUnsetValue);
        stock.setColor(value);
        ClearCustomName(stock);
    } else if (command == kStockTypeCommand) {
        stock.setSource(kUnsetValue);
        // Choosing transparency replaces the current colour with Clear through the setter.
        stock.setType(value);
        ClearCustomName(stock);
    } else if (command == kStockSourceCommand) {
        // Everything else about the paper is kept, the custom name included, so a later choice of
        // size, colour or type brings those settings back into the summary.
        stock.setSource(value);
    } else if (command == kStockAdvancedCommand) {
        // The dialog receives the stock itself rather than a copy, so after acceptance only the
        // custom name is left to clear here.
        int32_t result = 2;
        if (!gAdvancedSelectionDialog)
            diagnostics::Report("Stock menu: no advanced paper selection dialog");
        else if (gAdvancedSelectionDialog(data.bundle, data.dialogMode, data.context, true, &stock, &result) == 0 &&
                 result == 1)
            ClearCustomName(stock);
    } else if (command == kStockDefaultCommand) {
        // The source survives this reset, so a stock fed from the inserter is still summarised by
        // the inserter's name.
        DefaultStock(stock, data.context);
    }
}

} // namespace

int32_t StockMenuCommandEventHandler(toolkit::Event& event, void* userData)
{
    auto* data = static_cast<_StockMenuCommandEventHandlerData*>(userData);
    // This is answered before the data is checked, so the reply is the same with or without it.
    if (event.is(toolkit::kEventClassMenu, toolkit::kEventMenuEnableItems))
        return 0;
    if (!data || !event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess))
        return toolkit::kEventNotHandledErr;
    if (data->stock) {
        // Menu and index are taken as a pair from the same part of the event, since an index from
        // one menu would pick an unrelated item in another.
        const Menu* menu = event.command.menu ? event.command.menu : event.menu;
        const uint16_t index = event.command.menu ? event.command.menuItem : event.menuItem;
        // The edit needs the item's stored value, so a command without an item is ignored. The
        // default command is the exception: it uses no value and may arrive without a menu.
        const toolkit::MenuItem* item = menu ? menu->item(index) : nullptr;
        // A submenu's title is no choice of its own.
        if (item && !item->submenu)
            ApplyStockCommand(*data, event.command.id, int32_t(item->storedValue));
        else if (!item && event.command.id == kStockDefaultCommand)
            ApplyStockCommand(*data, event.command.id, 0);
    }
    // This also runs when there is no stock, in which case the summary view is emptied.
    if (data->summaryView)
        ShowStockSummary(data->bundle, data->summaryView, data->stock, data->context);
    if (data->iconView)
        data->iconView->setNeedsDisplay();
    return toolkit::kEventNotHandledErr;
}

plist::Ref<plist::String> GenerateStockSummary(bundle::Bundle* bundle, JobContext context, const Stock* stock,
                                               const char* separator)
{
    if (!stock)
        return {};
    std::vector<std::string> lines;
    const std::string labelSeparator = CopyLocalizedString(bundle, ":");
    const bool jobLevel = context == kJobContextJobLevel;
    // The inserter replaces the whole description: size, colour, type and custom name are not
    // listed, even if they are set.
    if (stock->source() == kStockSourcePostPrintInserter) {
        plist::Ref<plist::String> name =
            CopyLocalizedStringForInstalledFeatureFromPlugin(kPostPrintInserterFeatureKey, bundle);
        if (name)
            AddDashLine(lines, name->utf8());
    } else {
        // A tray picked for the paper is named; what else was chosen for the
        // paper still holds and is listed too.
        AddDashLine(lines, CopyStockSourceText(stock->source()));
        // The lambda lets the early returns below skip the remaining lines and still reach the
        // joining code.
        [&] {
            if (!stock->customName()->utf8().empty())
                lines.push_back(FormatLocalizedString(
                    "%@%@%@", {CopyLocalizedString(bundle, "StockName"), labelSeparator, stock->customName()}));
            if (stock->customNameOnly())
                return;
            // The job level leaves the size out, just as its stock menu offers no size submenu.
            if (stock->size() != kUnsetValue && !jobLevel)
                AddDashLine(lines, ChoiceText("PageSize", stock->size()));
            // At the job level an unset colour gets this far, but ChoiceText returns an empty
            // string for it and no line is added. The same happens to an unset type further down.
            if (stock->color() != kUnsetValue || jobLevel) {
                if (stock->color() == kStockColorCustom)
                    lines.push_back(FormatLocalizedString(
                        "%@%@%@", {CopyLocalizedString(bundle, "StockColor"), labelSeparator, stock->customColor()}));
                else
                    AddDashLine(lines, ChoiceText("MediaColor", stock->color()));
            }
            if (stock->type() == kUnsetValue && !jobLevel)
                return;
            AddDashLine(lines, TypeText(bundle, *stock));
        }();
    }
    std::string text;
    // The separator goes between lines only, so two lines get one separator and a single line gets
    // none. A null separator joins them directly.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += separator ? separator : "";
        text += lines[i];
    }
    return plist::String::create(text);
}

std::string CopyStockSourceText(int32_t source)
{
    if (source == kUnsetValue || source == 0 || source == kStockSourcePostPrintInserter)
        return {};
    // The first option that names the number wins, so the cover sheet options are consulted only
    // when "InputSlot" has no text for it.
    for (const char* keyword : {"InputSlot", "ODFrontCoverSheet", "ODBackCoverSheet"}) {
        std::string text = ChoiceText(keyword, source);
        if (!text.empty())
            return text;
    }
    return {};
}

int32_t ShowStockSummary(bundle::Bundle* bundle, View* view, const Stock* stock, JobContext context)
{
    if (!bundle || !view)
        return -50;
    if (!stock) {
        UpdateSummaryTextView(view, std::string_view());
        return 0;
    }
    plist::Ref<plist::String> summary = GenerateStockSummary(bundle, context, stock, "\n");
    // When no summary could be made the view keeps its previous text, unlike the empty summary
    // below, which gets a fallback.
    if (!summary)
        return 0;
    if (summary->utf8().empty())
        UpdateSummaryTextView(
            view, CopyLocalizedString(bundle, context == kJobContextJobLevel ? "PrinterDefault" : "UseJobSetting"));
    else
        UpdateSummaryTextView(view, summary.get());
    return 0;
}

const char* StockColorImageName(int32_t color)
{
    // An unset colour, the custom colour 10 and any number not listed share the white picture, so
    // a base picture name can be built for every stock.
    switch (color) {
    case 2:
        return "Blue";
    case 3:
        return "Yellow";
    case 4:
        return "Green";
    case 5:
        return "Pink";
    case 6:
        return "Clear";
    case 7:
        return "Buff";
    case 8:
        return "Goldenrod";
    case 9:
        return "Red";
    case 11:
        return "Ivory";
    case 12:
        return "Gray";
    case 13:
        return "Orange";
    default:
        return "White";
    }
}

namespace {

const char* StockFamily(int32_t type)
{
    // The family selects the base picture only. Several of these types, such as 26, also receive
    // an overlay in StockIconImageNames.
    switch (type) {
    case 8:
        return "Envelope";
    case 5:
        return "FullCutTab";
    case 4:
    case 24:
    case 33:
        return "Pre-CutTab";
    case 26:
    case 28:
    case 30:
    case 32:
    case 36:
    case 38:
        return "Reloaded";
    default:
        return "Plain";
    }
}

} // namespace

std::vector<std::string> StockIconImageNames(const Stock& stock)
{
    // The order of the names is the drawing order, so a later picture covers an earlier one. Type
    // 45 in colour 2 with punched 2 gives the plain blue base, then the hole-punch, archival and
    // heavyweight overlays.
    const int32_t type = stock.type();
    std::vector<std::string> names;
    names.push_back(std::string("Paper_") + StockFamily(type) + "-" + StockColorImageName(stock.color()) + ".gif");
    if (type == 10)
        names.push_back("Paper_Overlay-Recycled.gif");
    else if (type == 9 || type == 25)
        names.push_back("Paper_Overlay-Labels.gif");
    // Type 11 shows holes whatever the punched value is. An envelope, type 8, needs punched 2 and
    // then gets its own variant of the overlay.
    if (stock.punched() == 2 || type == 11)
        names.push_back(type == 8 ? "Paper_Overlay-HolePunchedEnvelope.gif" : "Paper_Overlay-HolePunched.gif");
    switch (type) {
    case 2:
        // setType turns a transparency Clear, but a later setColor or a stock read from a
        // dictionary can combine type 2 with another colour, and that combination gets the gloss
        // overlay.
        if (stock.color() != kStockColorClear)
            names.push_back("Paper_Overlay-LightweightGloss.gif");
        break;
    case 3:
        names.push_back("Paper_Overlay-Pre-Printed.gif");
        break;
    case 6:
        names.push_back("Paper_Overlay-OrderedStock.gif");
        break;
    case 12:
    case 27:
    case 35:
        names.push_back("Paper_Overlay-Heavyweight.gif");
        break;
    case 14:
        names.push_back("Paper_Overlay-Letterhead.gif");
        break;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        // Subtracting 14 maps types 15 to 21 onto overlays 1 to 7; type 17, for example, uses
        // "Paper_Overlay-Custom3.gif".
        names.push_back("Paper_Overlay-Custom" + std::to_string(type - 14) + ".gif");
        break;
    case 22:
        names.push_back("Paper_Overlay-Other.gif");
        break;
    case 25:
    // Type 25 already received the labels overlay above, so it ends with two label pictures, while
    // type 39 gets only this one.
    case 39:
        names.push_back("Paper_Overlay-LablesHeavyweight.gif");
        break;
    case 26:
    case 28:
    case 36:
        names.push_back("Paper_Overlay-HeavyweightReloaded.gif");
        break;
    case 29:
        names.push_back("Paper_Overlay-LightweightGloss.gif");
        break;
    case 30:
        names.push_back("Paper_Overlay-LightweightGlossReloaded.gif");
        break;
    case 31:
    case 37:
        names.push_back("Paper_Overlay-HeavyweightGloss.gif");
        break;
    case 32:
    case 38:
        names.push_back("Paper_Overlay-HeavyweightGlossReloaded.gif");
        break;
    case 40:
        names.push_back("Paper_Overlay-RoughSurface.gif");
        break;
    case 45:
        names.push_back("Paper_Overlay-Archival.gif");
        names.push_back("Paper_Overlay-Heavyweight.gif");
        break;
    default:
        break;
    }
    return names;
}

int32_t StockIconEventHandler(toolkit::Event& event, void* userData)
{
    auto* data = static_cast<_StockMenuCommandEventHandlerData*>(userData);
    View* view = event.view;
    if (!event.is(toolkit::kEventClassControl, toolkit::kEventControlDraw) || !data || !view)
        return toolkit::kEventNotHandledErr;
    // The view is erased first, since the pictures below are layered over what is there. Without a
    // stock it simply stays blank.
    DrawImage(nullptr, view, false);
    if (data->stock)
        for (const std::string& name : StockIconImageNames(*data->stock))
            DrawImage(name.c_str(), view, true);
    return toolkit::kEventNotHandledErr;
}

// The watermark menu and its commands, the booklet controls' hits, the
// preview and the booklet picture.

#include <cstdio>

#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "dialogs/booklet_creation.h"
#include "platform/printing/print_session.h"
#include "platform/toolkit/dialogs.h"
#include "plugin/ticket_access.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "watermark/editor/watermark_editor.h"
#include "watermark/watermark_storage.h"
#include "settings/ticket_keys.h"

namespace {

using toolkit::Menu;
using toolkit::MenuItem;

// Marks the menu item that carries the options submenu. Being negative, it cannot be mistaken for
// a list index, which starts at 0.
constexpr int64_t kOptionsValue = -6;

// May return null, so callers check the result before using it.
Menu* WatermarkMenu(BookletWatermarkContext* c)
{
    return PopupMenuOf(c->watermarkPopup);
}

// Finds the submenu by its parent item's stored value rather than by position, which shifts as
// watermarks are added. The item owns the submenu, so the pointer is good only until the menu is
// next rebuilt.
Menu* OptionsMenu(Menu* menu)
{
    if (!menu)
        return nullptr;
    for (uint16_t i = 1; i <= menu->count(); ++i)
        if (MenuItem* item = menu->item(i); item && item->storedValue == kOptionsValue)
            return item->submenu.get();
    return nullptr;
}

// Replaces the shared name list with the one in the file. If the file cannot be loaded, the names
// already in memory stay. Entries that are not strings are skipped, so an index is valid for this
// list and not necessarily for the file's array.
void ReloadList()
{
    plist::Ref<plist::Array> list;
    if (!loadWatermarkList(kWatermarksFileName, &list))
        return;
    std::vector<std::string>& names = BookletWatermarkList();
    names.clear();
    for (size_t i = 0; i < list->count(); ++i)
        if (const auto* s = list->atAs<plist::String>(i))
            names.push_back(s->utf8());
}

// The list index the chosen menu item stands for, or -1.
int64_t ChosenIndex(BookletWatermarkContext* c)
{
    Menu* menu = WatermarkMenu(c);
    const MenuItem* item = menu ? menu->item(uint16_t(c->watermarkItem)) : nullptr;
    // Item 1 stands for no watermark, and commands such as New or Edit sit in the same menu, so
    // both are ruled out before the stored value is read as an index.
    if (!item || c->watermarkItem == 1 || item->command != kWatermarkChooseCommand)
        return -1;
    // The menu may have been built from an earlier list. With three names, a stored 2 is accepted
    // and a stored 3 gives -1.
    if (item->storedValue < 0 || size_t(item->storedValue) >= BookletWatermarkList().size())
        return -1;
    return item->storedValue;
}

// Rendering fills the preview buffer and the view is then marked for display, in that order, so
// that the redraw shows the new picture.
void RenderAndRedraw(BookletWatermarkContext* c)
{
    renderWatermark(c);
    if (c->watermarkPreview)
        c->watermarkPreview->setNeedsDisplay();
}

// Commands such as New and Delete share the popup with the watermarks; this sets the popup back to
// the watermark that is really in force.
void ShowChosen(BookletWatermarkContext* c)
{
    if (c->watermarkPopup)
        c->watermarkPopup->setValue(c->watermarkItem);
}

// The names the editor checks a confirmed name against.
WatermarkNameRules NameRules(const std::string& originalName)
{
    return {kWatermarksFileName, originalName, BookletWatermarkList()};
}

// The menu built again from the list, with the watermark `name` chosen.
void RebuildMenuChoosing(BookletWatermarkContext* c, const std::string& name)
{
    Menu* menu = WatermarkMenu(c);
    if (!menu)
        return;
    // Rebuilding gives the items new positions, so the old watermarkItem means nothing afterwards
    // and the choice is found again by name.
    PopulateWatermarkMenuFromMapAndHistory(c->bundle, menu, WatermarkMap);
    // The item count may have changed, and the popup's range has to follow it before a higher
    // position is set.
    c->watermarkPopup->setMaximum(menu->count());
    const std::vector<std::string>& list = BookletWatermarkList();
    // The answer when no item bears the name: no watermark is chosen.
    c->watermarkItem = 1;
    for (uint16_t i = 2; i <= menu->count(); ++i) {
        const MenuItem* item = menu->item(i);
        if (item && item->command == kWatermarkChooseCommand && item->storedValue >= 0 &&
            size_t(item->storedValue) < list.size() && list[size_t(item->storedValue)] == name)
            c->watermarkItem = i;
    }
}

// Lets the user compose a watermark, saves it and makes it the chosen one. A cancelled dialog or a
// failed save leaves the list, the menu and the choice as they were.
void NewWatermark(BookletWatermarkContext* c)
{
    WatermarkData data{};
    SetNewWatermarkDefaults(&data, DefaultWatermarkUnits());
    data.pageHeight = c->pageHeight;
    data.pageWidth = c->pageWidth;
    int32_t result = 0;
    const std::string title = CopyLocalizedString(c->bundle, "Watermark Editor");
    const WatermarkNameRules rules = NameRules("");
    // Two tests are needed: the return value says whether the dialog ran, and result is 1 only
    // when the user confirmed.
    if (RunModalWatermarkEditorDialog(c->bundle, &data, c->window, title, &result, &rules) == 0 && result == 1) {
        data.isText = WatermarkString(data.textString).empty() ? 0 : 1;
        const std::string name(WatermarkName(data));
        // The entry and its name in the list in one locked write; the menu is
        // then built from the file's list, which other dialogs may have grown
        // meanwhile, and a name already there is not listed twice.
        if (const int32_t status = addWatermark(kWatermarksFileName, &data)) {
            ShowSharedFileNotSavedNotice(c->bundle, kWatermarksFileName, status);
        } else {
            // The list comes first, because the menu items store indexes into it; the preview
            // comes last, because it looks up the item chosen by the rebuild.
            ReloadList();
            RebuildMenuChoosing(c, name);
            RenderAndRedraw(c);
        }
    }
    // Reached on each path, whether the dialog was confirmed, cancelled or the save failed, so the
    // glyphs held by data are released once.
    FreeWatermarkGlyphs(&data);
    ShowChosen(c);
    MarkWatermarkMenu(c);
}

void EditWatermark(BookletWatermarkContext* c)
{
    Menu* menu = WatermarkMenu(c);
    MenuItem* item = menu ? menu->item(uint16_t(c->watermarkItem)) : nullptr;
    // ChosenIndex has checked the stored value against the list, which is what allows it to be
    // used as an unsigned index below.
    if (!item || ChosenIndex(c) < 0) {
        ShowChosen(c);
        return;
    }
    const size_t index = size_t(item->storedValue);
    // A copy, not a reference: ReloadList clears the list, and the rebuild deletes the menu item,
    // while the name is needed for the replacement.
    const std::string oldName = BookletWatermarkList()[index];
    WatermarkData data{};
    // If the watermark cannot be loaded the editor is not opened, and only the clean-up below
    // runs.
    if (loadChosenWatermark(c, oldName, &data)) {
        data.isText = WatermarkString(data.textString).empty() ? 0 : 1;
        data.pageHeight = c->pageHeight;
        data.pageWidth = c->pageWidth;
        int32_t result = 0;
        const std::string title = CopyLocalizedString(c->bundle, "Watermark Editor");
        const WatermarkNameRules rules = NameRules(oldName);
        if (RunModalWatermarkEditorDialog(c->bundle, &data, c->window, title, &result, &rules) == 0 && result == 1) {
            // Worked out again because the user may have emptied or filled in the text: no text
            // gives 0, any text gives 1.
            data.isText = WatermarkString(data.textString).empty() ? 0 : 1;
            const std::string name(WatermarkName(data));
            // Old entry out, new one in, its name in the old one's place: one
            // locked write, or none at all.
            if (const int32_t status = replaceWatermark(kWatermarksFileName, oldName, &data)) {
                ShowSharedFileNotSavedNotice(c->bundle, kWatermarksFileName, status);
            } else {
                ReloadList();
                RebuildMenuChoosing(c, name);
                RenderAndRedraw(c);
            }
        }
    }
    FreeWatermarkGlyphs(&data);
    ShowChosen(c);
    MarkWatermarkMenu(c);
}

// Asks before removing the chosen watermark, then falls back to no watermark.
void DeleteWatermark(BookletWatermarkContext* c)
{
    const int64_t index = ChosenIndex(c);
    if (index < 0) {
        ShowChosen(c);
        return;
    }
    // Copied, since the name leaves the list when it is reloaded.
    const std::string name = BookletWatermarkList()[size_t(index)];
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = "Delete Watermark Header";
    alert.title = CopyLocalizedString(c->bundle, "Delete Watermark Header");
    alert.messageKey = "Delete Watermark Message";
    alert.message = FormatLocalizedString(CopyLocalizedString(c->bundle, "Delete Watermark Message"), {name});
    alert.buttons = {{CopyLocalizedString(c->bundle, "Yes Command"), "Yes Command"},
                     {CopyLocalizedString(c->bundle, "No Command"), "No Command"}};
    alert.cancelButton = 2;
    // Button 1 is Yes and 2 is No. Starting from 0 means that an alert which sets no button
    // deletes nothing.
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
    if (button == 1) {
        // The entry and its name in the file's list go in one locked write.
        if (const int32_t status = removeWatermarkData(kWatermarksFileName, name)) {
            ShowSharedFileNotSavedNotice(c->bundle, kWatermarksFileName, status);
            ShowChosen(c);
            return;
        }
        ReloadList();
        // Must come before the rendering below, which would otherwise look up the old position in
        // the shorter menu and could show a different watermark.
        c->watermarkItem = 1;
        if (Menu* menu = WatermarkMenu(c)) {
            PopulateWatermarkMenuFromMapAndHistory(c->bundle, menu, WatermarkMap);
            c->watermarkPopup->setMaximum(menu->count());
        }
        RenderAndRedraw(c);
    }
    ShowChosen(c);
    MarkWatermarkMenu(c);
}

// Carries out one menu command and returns true when the command was one of its own, even if there
// was nothing to do, such as Edit with no watermark chosen.
bool HandleWatermarkCommand(BookletWatermarkContext* c, toolkit::FourCharCode command, uint16_t menuItem,
                            const Menu* menu)
{
    // An item number has meaning only within its own menu, so it is taken as the new choice just
    // when the command came from the watermark popup's menu.
    const bool fromPopup = menu && menu == WatermarkMenu(c);
    switch (command) {
    case kWatermarkNoneCommand:
        c->watermarkItem = 1;
        ShowChosen(c);
        MarkWatermarkMenu(c);
        RenderAndRedraw(c);
        return true;
    case kWatermarkChooseCommand:
        if (fromPopup && menuItem > 0)
            c->watermarkItem = menuItem;
        ShowChosen(c);
        MarkWatermarkMenu(c);
        RenderAndRedraw(c);
        return true;
    case kWatermarkBackgroundCommand:
    case kWatermarkBlendCommand:
    case kWatermarkForegroundCommand:
        // Layering is 1 for background, 2 for blend and 3 for foreground; MarkWatermarkMenu tests
        // the same numbers to place the check marks.
        c->layering = command == kWatermarkBackgroundCommand ? 1 : command == kWatermarkBlendCommand ? 2 : 3;
        ShowChosen(c);
        MarkWatermarkMenu(c);
        return true;
    case kWatermarkAllPagesCommand:
    case kWatermarkFirstPageCommand:
        // Pages is 4 for all pages and 5 for the first page only, again matched in
        // MarkWatermarkMenu.
        c->pages = command == kWatermarkAllPagesCommand ? 4 : 5;
        ShowChosen(c);
        MarkWatermarkMenu(c);
        return true;
    case kWatermarkNewCommand:
        // Puts the popup back before the modal dialog opens, so that it does not show the
        // command's name meanwhile.
        ShowChosen(c);
        NewWatermark(c);
        return true;
    case kWatermarkEditCommand:
        ShowChosen(c);
        if (c->watermarkItem != 1)
            EditWatermark(c);
        return true;
    case kWatermarkDeleteCommand:
        ShowChosen(c);
        if (c->watermarkItem != 1)
            DeleteWatermark(c);
        return true;
    default:
        return false;
    }
}

// Asks the session for the ticket on each call and keeps no pointer; returns null when the session
// reports an error.
PMTicketRef SettingsTicket(BookletWatermarkContext* c)
{
    PMTicketRef ticket = nullptr;
    if (GetTicketFromSession(reinterpret_cast<PMPrintSession>(c->session), printing::kPrintSettingsTicketName,
                             &ticket) != 0)
        return nullptr;
    return ticket;
}

// The dialog works on a copy of the settings, so a nonzero return leaves the context, the ticket
// and the controls unchanged.
void RunBookletOptions(BookletWatermarkContext* c)
{
    BookletCreationParams params;
    params.bundle = c->bundle;
    params.fold = c->fold;
    params.layout = c->bookletLayout;
    params.drawOutlines = c->drawOutlines;
    params.newSize = c->newSize;
    params.gutter = c->gutter;
    params.creep = c->creep;
    if (RunModalBookletOptionsDialog(&params) != 0)
        return;
    c->fold = params.fold;
    c->bookletLayout = params.layout;
    c->drawOutlines = params.drawOutlines;
    c->newSize = params.newSize;
    c->gutter = params.gutter;
    c->creep = params.creep;
    // What the user confirmed holds at once, whichever panel writes next.
    StoreBookletSettings(c, SettingsTicket(c));
    if (c->bookletLayoutPopup)
        c->bookletLayoutPopup->setValue(c->bookletLayout);
    if (c->pageBordersPopup) {
        c->pageBordersPopup->setValue(c->drawOutlines);
        // Page borders cannot be set with layout 2; the layout popup's handler keeps the same
        // rule.
        c->pageBordersPopup->setEnabled(c->bookletLayout != 2);
    }
    if (c->panelView)
        c->panelView->setNeedsDisplay();
    RedrawBookletPicture(c);
}

} // namespace

// Builds the menu from the fixed map and the names in memory, then attaches the options submenu.
// The result counts the map's rows and not the names. Check marks and enabled states are not set
// here, so MarkWatermarkMenu has to run afterwards.
int32_t PopulateWatermarkMenuFromMapAndHistory(bundle::Bundle* bundle, Menu* menu, const SettingMap* map)
{
    if (!menu || !map)
        return 0;
    // Also drops the old options submenu, which its item owns; a new one is made below.
    menu->deleteAllItems();
    const int32_t rows = PopulateMenuFromMap(bundle, menu, map, 0, 0);
    const std::vector<std::string>& list = BookletWatermarkList();
    for (size_t i = 0; i < list.size(); ++i) {
        // The position grows with i, which keeps the names in list order, and the stored value is
        // the list index that ChosenIndex reads back.
        const uint16_t item = menu->insertItem(uint16_t(1 + i), list[i], kWatermarkChooseCommand, int64_t(i));
        // A built-in watermark keeps the key of its name, which scripts
        // name it by in every language.
        for (const DefaultWatermark& builtIn : kDefaultWatermarks)
            if (bundle && list[i] == CopyLocalizedString(bundle, builtIn.nameKey))
                menu->setItemText(item, list[i], builtIn.nameKey);
    }
    for (uint16_t i = 1; i <= menu->count(); ++i) {
        if (const MenuItem* item = menu->item(i); item && item->storedValue == kOptionsValue) {
            std::unique_ptr<Menu> options = Menu::create();
            PopulateMenuFromMap(bundle, options.get(), WatermarkOptionsMap, 0, 0);
            menu->setItemSubmenu(i, std::move(options));
            break;
        }
    }
    return rows;
}

// Brings enabled states and check marks in line with the context. It has to run after a rebuild
// and after each change of watermark, pages or layering.
void MarkWatermarkMenu(BookletWatermarkContext* c)
{
    Menu* menu = c ? WatermarkMenu(c) : nullptr;
    if (!menu)
        return;
    const bool chosen = c->watermarkItem != 1;
    for (uint16_t i = 1; i <= menu->count(); ++i) {
        const MenuItem* item = menu->item(i);
        if (item && (item->command == kWatermarkEditCommand || item->command == kWatermarkDeleteCommand))
            menu->setItemEnabled(i, chosen);
    }
    Menu* options = OptionsMenu(menu);
    for (uint16_t i = 1; options && i <= options->count(); ++i) {
        const MenuItem* item = options->item(i);
        if (!item || item->separator)
            continue;
        // Without a watermark the options are greyed, but their check marks stay, so the settings
        // are still there when one is chosen again.
        options->setItemEnabled(i, chosen);
        const toolkit::FourCharCode cmd = item->command;
        // One mark for pages and one for layering: with pages 4 and layering 2, All Pages and
        // Blend are checked and the rest are cleared.
        const bool checked = (cmd == kWatermarkFirstPageCommand && c->pages == 5) ||
                             (cmd == kWatermarkAllPagesCommand && c->pages == 4) ||
                             (cmd == kWatermarkBackgroundCommand && c->layering == 1) ||
                             (cmd == kWatermarkBlendCommand && c->layering == 2) ||
                             (cmd == kWatermarkForegroundCommand && c->layering == 3);
        options->setItemMark(i, checked ? toolkit::kMarkCheck : toolkit::kMarkNone);
    }
}

// Draws the chosen watermark into the preview buffer and does nothing until that buffer is ready.
// It does not redraw the view; RenderAndRedraw adds that step.
void renderWatermark(BookletWatermarkContext* c)
{
    if (!c || !c->previewBufferReady)
        return;
    const int64_t index = ChosenIndex(c);
    if (index < 0) {
        // The empty drawing function gives a page with no watermark on it, used both when none is
        // chosen and when the chosen one cannot be loaded.
        RenderPreviewPage(&c->preview, c->pageWidth, c->pageHeight, [](cairo_t*) {});
        return;
    }
    WatermarkData data{};
    if (!loadChosenWatermark(c, BookletWatermarkList()[size_t(index)], &data)) {
        RenderPreviewPage(&c->preview, c->pageWidth, c->pageHeight, [](cairo_t*) {});
        return;
    }
    data.isText = WatermarkString(data.textString).empty() ? 0 : 1;
    data.pageHeight = c->pageHeight;
    data.pageWidth = c->pageWidth;
    RenderWatermarkPreview(&c->preview, &data);
    FreeWatermarkGlyphs(&data);
}

// Reads the named watermark from the shared file, with the built-in ones as a reserve. If the file
// is in any other state and the name is not found, the result is false. After a successful load
// the caller releases the glyphs with FreeWatermarkGlyphs.
bool loadChosenWatermark(BookletWatermarkContext* c, const std::string& name, WatermarkData* data)
{
    if (loadWatermarkData(kWatermarksFileName, name, data))
        return true;
    // A damaged shared file is left alone, and one that could not be made
    // is not there: the built-in watermarks serve from memory.
    const PreferenceFileState state = WatermarkFileState(kWatermarksFileName);
    return (state == PreferenceFileState::Damaged || state == PreferenceFileState::Missing) &&
           LoadDefaultWatermarkData(c->bundle, name, data);
}

// The picture depends on fold, layout and outlines together, so a change to any of them calls for
// RedrawBookletPicture. Callers allow for a null name.
const char* BookletWatermarkPictureName(const BookletWatermarkContext* c)
{
    return BookletCreationPictureName(c->fold, c->bookletLayout, c->drawOutlines);
}

// Records the picture's name on the view and asks for a redraw; the drawing itself happens later
// in bookletWatermarkDrawEventHandler.
void RedrawBookletPicture(BookletWatermarkContext* c)
{
    if (!c || !c->bookletPicture)
        return;
    const char* name = BookletWatermarkPictureName(c);
    const std::string text = name ? name : "";
    c->bookletPicture->setProperty(kBookletPicturePropertyCreator, kBookletPicturePropertyTag, text.data(),
                                   text.size());
    c->bookletPicture->setNeedsDisplay();
}

// Commands it carries out end here with 0. Control hits are acted on but still reported as not
// handled, so they travel on to other handlers.
int32_t bookletWatermarkEventHandler(toolkit::Event& event, void* userData)
{
    auto* c = static_cast<BookletWatermarkContext*>(userData);
    if (!c)
        return toolkit::kEventNotHandledErr;
    if (event.is(toolkit::kEventClassCommand, toolkit::kEventCommandProcess)) {
        if (HandleWatermarkCommand(c, event.command.id, event.command.menuItem, event.command.menu))
            return 0;
        return toolkit::kEventNotHandledErr;
    }
    if (!event.is(toolkit::kEventClassControl, toolkit::kEventControlHit) || !event.view)
        return toolkit::kEventNotHandledErr;
    toolkit::View* hit = event.view;
    if (hit == c->bookletLayoutPopup) {
        c->bookletLayout = hit->value() == 1 ? 1 : 2;
        // Written to the ticket at once, as after the options dialog, without waiting for the
        // panel to be synchronized.
        StoreBookletSettings(c, SettingsTicket(c));
        if (c->pageBordersPopup)
            c->pageBordersPopup->setEnabled(c->bookletLayout != 2);
        RedrawBookletPicture(c);
    } else if (hit == c->pageBordersPopup) {
        // Item 2 turns the outlines on as 2; any other value counts as 1.
        c->drawOutlines = hit->value() == 2 ? 2 : 1;
        StoreBookletSettings(c, SettingsTicket(c));
        RedrawBookletPicture(c);
    } else if (hit == c->bookletOptionsButton) {
        RunBookletOptions(c);
    }
    return toolkit::kEventNotHandledErr;
}

// Draws the booklet picture when its view is visible, then reports the event as not handled so
// that it goes on.
int32_t bookletWatermarkDrawEventHandler(toolkit::Event& event, void* userData)
{
    auto* c = static_cast<BookletWatermarkContext*>(userData);
    if (c && event.is(toolkit::kEventClassControl, toolkit::kEventControlDraw) && event.view == c->bookletPicture &&
        c->bookletPicture->isVisible()) {
        // The name is worked out afresh from the current settings, so the picture is right even if
        // no one called RedrawBookletPicture; without a name nothing is drawn.
        const char* name = BookletWatermarkPictureName(c);
        const std::string text = name ? name : "";
        c->bookletPicture->setProperty(kBookletPicturePropertyCreator, kBookletPicturePropertyTag, text.data(),
                                       text.size());
        if (name && *name)
            DrawImage(name, c->bookletPicture, false);
    }
    return toolkit::kEventNotHandledErr;
}

/*
 * Keeps one dialog's booklet and watermark choices in a context record and moves them between the
 * session's print settings ticket, the panel's views and the preview buffer. initialize loads the
 * watermark names, takes the page size and reads the ticket; this can come before open builds the
 * views, so the reading code accepts null views and holds a watermark name until its menu exists.
 * sync writes the record to the ticket for direction 0 and reads the ticket otherwise. The fold
 * and the booklet options are compared with the values last read or written before they are stored
 * again. terminate stores the converted fonts on status 0, then detaches the handlers that were
 * given the context.
 */
#include "panels/booklet_watermark/booklet_watermark_panel.h"
#include "platform/system/diagnostics.h"
#include "plugin/panel_interface.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

// The page size of a page format without a paper rectangle comes from the PPD.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "model/special_page.h"
#include "model/special_pages_ticket.h"
#include "platform/printing/print_session.h"
#include "platform/system/locale.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
#include "plugin/ondak_types.h"
#include "plugin/ticket_access.h"
#include "settings/print_settings.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/keyword_maps.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "watermark/watermark_storage.h"
#include "settings/ticket_keys.h"

// The vector is built on the first call and lives until the process ends. Menu items refer to its
// entries by index, so a change of order or length calls for refilling the menu.
std::vector<std::string>& BookletWatermarkList()
{
    static std::vector<std::string> listOfWatermarks;
    return listOfWatermarks;
}

namespace {

using toolkit::View;

constexpr const char* kBundleIdentifier = kOndakFeaturesBundleIdentifier;
constexpr const char* kKind = kOndakFeaturesUserOptionKind;
// Pairs with a number to find a view in the panel description, so the numbers used in BuildPanel
// must match those of the description.
constexpr toolkit::FourCharCode kSignature = toolkit::FourCC("OBWm");

void WriteNumber(PMTicketRef ticket, const char* key, int32_t value, const char* client = kPrintingManagerClient)
{
    ticket->setItem(key, plist::Number::createInt32(value).get(), client);
}

// An absent item gives the fallback silently, while an item of another type or out of range is
// reported and then gives the fallback too. `found` is false in both cases, which lets a caller
// tell a stored value from a fallback of the same value.
int32_t ReadNumber(PMTicketRef ticket, const char* key, int32_t fallback, bool* found = nullptr)
{
    const plist::Value* item = ticket->getItem(key);
    const auto* n = plist::As<plist::Number>(item);
    int32_t v = 0;
    const bool ok = n && n->getInt32(v);
    if (item && !ok)
        ReportIgnoredTicketItem(key, item, "a 32-bit whole number");
    if (found)
        *found = ok;
    return ok ? v : fallback;
}

PMTicketRef PrintSettings(OndakPrintSessionRef session, OSStatus* status)
{
    PMTicketRef ticket = nullptr;
    *status =
        GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    // A successful call without a ticket becomes an error here, so a null result always comes with
    // a nonzero status and sync can simply return that status.
    if (*status == 0 && !ticket)
        *status = printing::kItemNotFound;
    return *status == 0 ? ticket : nullptr;
}

bool ListIsNonEmpty(const plist::Value* value)
{
    // A null value or one that is not an array counts as empty.
    const auto* array = plist::As<plist::Array>(value);
    return array && array->count() > 0;
}

// Copies the record into the popups and never the other way. SyncRead calls it before the panel is
// built too, hence the null checks.
void ShowBookletControls(BookletWatermarkContext* c)
{
    if (c->bookletLayoutPopup) {
        c->bookletLayoutPopup->setValue(c->bookletLayout);
        c->bookletLayoutPopup->setEnabled(c->bookletLayoutAllowed);
    }
    if (c->pageBordersPopup) {
        c->pageBordersPopup->setValue(c->drawOutlines);
        // Page borders can be chosen only while booklet layout is not off (2).
        c->pageBordersPopup->setEnabled(c->bookletLayout != 2);
    }
    RedrawBookletPicture(c);
}

// ---- writing ---------------------------------------------------------------

} // namespace

void StoreBookletSettings(BookletWatermarkContext* c, PMTicketRef ticket)
{
    if (!c || !ticket)
        return;
    const bool on = c->bookletLayout == 1;
    // Begin and End run only when the ticket disagrees with the record. Syncing twice with layout
    // on therefore calls BeginBookletLayout once, as long as ReadBookletLayout reports the layout
    // afterwards.
    if (on && !settings::ReadBookletLayout(*ticket))
        settings::BeginBookletLayout(*ticket, PPDGetCurrent());
    else if (!on && settings::ReadBookletLayout(*ticket))
        settings::EndBookletLayout(*ticket);
    const settings::BookletOptions options =
        settings::MakeBookletOptions(c->drawOutlines, c->gutter, c->creep, c->newSize);
    // Options go out when they differ from the last known ones, or when the ticket has no gutter
    // item yet, as may be the case just after layout is turned on. With layout on, an unchanged
    // gutter of 24 and its key present, nothing is written.
    if (on && (options != c->bookletRead || !ticket->hasItem(kGutterKey))) {
        settings::WriteBookletOptions(*ticket, options);
        // The written values become the new baseline, so the next sync does not write them again.
        c->bookletRead = options;
    }
    // The fold is compared on its own, outside the booklet condition, so a changed fold is stored
    // with booklet layout off as well.
    if (c->fold != c->foldRead) {
        settings::WriteFold(*ticket, c->fold);
        c->foldRead = c->fold;
    }
}

namespace {

OSStatus SyncWrite(BookletWatermarkContext* c, PMTicketRef ticket)
{
    // The booklet settings are stored only from the active pane, because another panel writes the
    // same ones and an inactive panel's record could put older values over them.
    if (c->pane && c->pane->isActive())
        StoreBookletSettings(c, ticket);
    // A watermark the job came with stays while the panel has not been
    // shown (its menu does not exist yet to choose it).
    if (!c->watermarkPopup && !c->pendingWatermark.empty())
        return 0;
    // Menu position 1 is the row for no watermark. The layering and first-page items are left as
    // they are on this path.
    if (c->watermarkItem == 1) {
        ticket->removeItem(kWatermarkKey);
        return 0;
    }
    if (c->watermarkPopup) {
        std::vector<std::string>& list = BookletWatermarkList();
        const toolkit::MenuItem* item = PopupMenuOf(c->watermarkPopup)
                                            ? PopupMenuOf(c->watermarkPopup)->item(uint16_t(c->watermarkPopup->value()))
                                            : nullptr;
        // The stored value is the index into the name list. A missing menu or item gives -1, which
        // the range check below turns away, so the ticket keeps the watermark name it had.
        const int64_t index = item ? item->storedValue : -1;
        if (index >= 0 && size_t(index) < list.size()) {
            ticket->setItem(kWatermarkKey, plist::String::create(list[size_t(index)]).get(), kPrintingManagerClient);
            // convertFont empties subsetFonts before anything else and fills it only on success. A
            // picture watermark (status 1) or a failure (negative) thus reaches the write below
            // with an empty list, and the name from an earlier watermark does not stay behind.
            const int32_t status = convertFont(c, list[size_t(index)]);
            // A job names only programs it stored itself: a name left from
            // another job would print that job's glyphs.
            if (status < 0)
                diagnostics::Report("the font program of watermark \"%s\" could not be stored (%ld); the job "
                                    "names none",
                                    list[size_t(index)].c_str(), long(status));
            settings::WriteWatermarkFontPrograms(*ticket, c->subsetFonts);
        }
    }
    WriteNumber(ticket, kWatermarkOptionKey, c->layering);
    // Pages 4 is stored as 0 and 5 as 1; ReadWatermark turns them back into 4 and 5.
    WriteNumber(ticket, kWatermarkFirstPageOnlyKey, c->pages != 4 ? 1 : 0);
    return 0;
}

// ---- reading ---------------------------------------------------------------

// Chooses the menu item of the list's watermark `name` (compared ignoring
// case); false when the name or its item is not there.
bool ChooseWatermarkNamed(BookletWatermarkContext* c, const std::string& name)
{
    const std::vector<std::string>& list = BookletWatermarkList();
    const std::string folded = toolkit::FoldCase(name);
    for (size_t i = 0; i < list.size(); ++i) {
        // The first name that matches decides: if no menu item carries its index, the search ends
        // with false and later duplicates are not tried.
        if (toolkit::FoldCase(list[i]) != folded)
            continue;
        toolkit::Menu* menu = PopupMenuOf(c->watermarkPopup);
        // Position 1 is the row for no watermark, so the search starts at 2. The names follow that
        // first row, which puts list index 0 at position 2 and index 3 at position 5.
        for (uint16_t at = 2; menu && at <= menu->count(); ++at) {
            const toolkit::MenuItem* item = menu->item(at);
            // The command is checked along with the value, since a row with another command may
            // hold a number that equals a list index.
            if (item && !item->separator && item->command == kWatermarkChooseCommand &&
                item->storedValue == int64_t(i)) {
                c->watermarkItem = at;
                c->watermarkPopup->setValue(at);
                renderWatermark(c);
                return true;
            }
        }
        return false;
    }
    return false;
}

void ReadWatermark(BookletWatermarkContext* c, PMTicketRef ticket)
{
    // Starts from no watermark, so a ticket without the key, or with a name that cannot be chosen,
    // does not leave the previous choice standing.
    c->watermarkItem = 1;
    c->pendingWatermark.clear();
    if (const auto* name = plist::As<plist::String>(ticket->getItem(kWatermarkKey))) {
        // Before the first Open there is no menu yet: the name waits for it,
        // so a job's watermark is not lost by being read early.
        if (!c->watermarkPopup) {
            // Only a name found in the list is held. The ticket's own spelling is kept, since
            // ChooseWatermarkNamed folds case again.
            const std::string folded = toolkit::FoldCase(name->utf8());
            for (const std::string& listed : BookletWatermarkList())
                if (toolkit::FoldCase(listed) == folded)
                    c->pendingWatermark = name->utf8();
        } else
            ChooseWatermarkNamed(c, name->utf8());
    }
    // ChooseWatermarkNamed moves the popup itself when it succeeds; this covers the case where
    // nothing was chosen.
    if (c->watermarkItem == 1 && c->watermarkPopup)
        c->watermarkPopup->setValue(1);
    bool found = false;
    // A missing item means all pages (4), and a nonzero number means the first page only (5).
    const int32_t firstOnly = ReadNumber(ticket, kWatermarkFirstPageOnlyKey, 0, &found);
    c->pages = found && firstOnly != 0 ? 5 : 4;
    c->layering = ReadNumber(ticket, kWatermarkOptionKey, 2);
}

// Declared ahead because SyncRead calls it and its definition follows further down.
OSStatus TakePageSize(BookletWatermarkContext* c);

OSStatus SyncRead(BookletWatermarkContext* c, PMTicketRef ticket)
{
    // The page format may have changed since Initialize (the dialog's paper
    // pane): the preview takes its page size again; a session without one
    // keeps the size it had.
    if (c->session)
        TakePageSize(c);
    if (const plist::Value* exceptions = ticket->getItem(kSpecialPagesExceptionListKey))
        c->bookletLayoutAllowed = !ListIsNonEmpty(exceptions);
    else if (const plist::Value* inserts = ticket->getItem(kSpecialPagesInsertListKey))
        c->bookletLayoutAllowed = !ListIsNonEmpty(inserts);
    else
        c->bookletLayoutAllowed = true;
    if (getInstalledFeature("BookletFoldKey")) {
        c->hasBookletFolder = true;
        // When no fold can be read from the ticket, the record keeps the one it had.
        c->fold = settings::ReadFold(*ticket, PPDGetCurrent()).value_or(c->fold);
    }
    c->foldRead = c->fold;
    if (settings::ReadBookletLayout(*ticket)) {
        c->bookletLayout = 1;
        const settings::BookletOptions options = settings::ReadBookletOptions(*ticket);
        c->drawOutlines = options.drawOutlines;
        c->gutter = options.gutter;
        c->creep = options.creep;
        if (options.newSize)
            c->newSize = *options.newSize;
    } else {
        // With layout off the options are not read, so gutter, creep and borders keep their values
        // for when layout is turned on again.
        c->bookletLayout = 2;
    }
    // The baseline is built from the record by the same call StoreBookletSettings uses, so a write
    // straight after this read compares equal.
    c->bookletRead = settings::MakeBookletOptions(c->drawOutlines, c->gutter, c->creep, c->newSize);
    ShowBookletControls(c);
    // Comes after the page size is taken, because choosing a watermark renders it on that page.
    ReadWatermark(c, ticket);
    if (c->panelView)
        c->panelView->setNeedsDisplay();
    // The menu is built by the first open; before that there is nothing to mark.
    if (c->opened)
        MarkWatermarkMenu(c);
    return 0;
}

// ---- operations ------------------------------------------------------------

void LoadWatermarkNames(BookletWatermarkContext* c)
{
    std::vector<std::string>& names = BookletWatermarkList();
    names.clear();
    plist::Ref<plist::Array> list;
    if (!loadWatermarkList(kWatermarksFileName, &list)) {
        // A damaged shared file stays as it is for an administrator; the
        // built-in watermarks serve from memory meanwhile.
        if (WatermarkFileState(kWatermarksFileName) == PreferenceFileState::Damaged) {
            names = CopyDefaultWatermarkNames(c->bundle);
            return;
        }
        CreateDefaultWatermarks(c->bundle);
        if (!loadWatermarkList(kWatermarksFileName, &list)) {
            // Not written (a lock held elsewhere, a full disk): from memory
            // too, as long as there is a shared folder to print them from.
            if (WatermarkFileState(kWatermarksFileName) != PreferenceFileState::NoFolder)
                names = CopyDefaultWatermarkNames(c->bundle);
            return;
        }
    }
    for (size_t i = 0; list && i < list->count(); ++i)
        if (const auto* s = list->atAs<plist::String>(i))
            names.push_back(s->utf8());
    // front() needs at least one name.
    if (names.empty())
        return;
    WatermarkData first{};
    loadWatermarkData(kWatermarksFileName, names.front(), &first);
    // Drops a leading entry that has neither text nor a picture file, since it would print
    // nothing. Only the first entry is tested.
    if (WatermarkString(first.textString).empty() && WatermarkString(first.filename).empty())
        names.erase(names.begin());
    // The glyphs belong to the loaded record and are freed whether or not its name was dropped.
    FreeWatermarkGlyphs(&first);
}

// The page size in points from the page format; the PPD's page size when
// the page format carries no paper rectangle.
OSStatus TakePageSize(BookletWatermarkContext* c)
{
    auto* session = reinterpret_cast<PMPrintSession>(c->session);
    PMTicketRef printerInfo = nullptr;
    PMTicketRef pageFormat = nullptr;
    if (OSStatus s = GetTicketFromSession(session, printing::kPrinterInfoTicketName, &printerInfo))
        return s;
    if (OSStatus s = GetTicketFromSession(session, printing::kPageFormatTicketName, &pageFormat))
        return s;
    if (!pageFormat)
        return printing::kItemNotFound;
    double top = 0, left = 0, bottom = 0, right = 0;
    bool haveRect = false;
    if (const printing::Ticket* paper = pageFormat->subTicket(printing::kPaperInfoTicketName))
        if (const auto* rect = plist::As<plist::Array>(paper->getItem(kPMPaperRectKey)); rect && rect->count() == 4) {
            double v[4] = {};
            haveRect = true;
            for (size_t i = 0; i < 4; ++i) {
                const auto* n = rect->atAs<plist::Number>(i);
                // One element that is not a number makes haveRect false for good, and the
                // remaining elements are then not read.
                haveRect = haveRect && n && n->getFloat64(v[i]);
            }
            top = v[0], left = v[1], bottom = v[2], right = v[3];
        }
    if (!haveRect) {
        ppd_file_t* ppd = PPDGetCurrent();
        PMTicketRef settings = nullptr;
        GetTicketFromSession(session, printing::kPrintSettingsTicketName, &settings);
        plist::Ref<plist::String> choice = settings ? PPDCopyCurrentChoice(settings, "PageSize") : nullptr;
        // Without a PageSize choice the null name asks CUPS for the size marked in the PPD.
        ppd_size_t* size = ppd ? ppdPageSize(ppd, choice ? choice->utf8().c_str() : nullptr) : nullptr;
        // With no PPD or no matching size the page is 612 by 792 points, which is 8.5 by 11 inches
        // at 72 points to the inch.
        right = size ? size->width : 612.0;
        bottom = size ? size->length : 792.0;
    }
    // The rectangle runs top, left, bottom, right and may start below zero: -18, -18, 774, 594
    // gives a height of 792 and a width of 612.
    c->pageHeight = bottom - top;
    c->pageWidth = right - left;
    const int32_t orientation = ReadNumber(pageFormat, kPMOrientationKey, 1);
    // Orientations 2 and 4 lay the page on its side, so 612 wide by 792 high becomes 792 wide by
    // 612 high. A missing orientation reads as 1 and swaps nothing.
    if (orientation == 2 || orientation == 4)
        std::swap(c->pageHeight, c->pageWidth);
    return 0;
}

void BuildPanel(BookletWatermarkContext* c)
{
    // This window only carries the views out of the description and is destroyed on return, so the
    // root view has to be taken out of it first.
    std::unique_ptr<toolkit::Window> layout;
    std::string error;
    if (toolkit::CreateWindowFromDescription(*c->bundle, "BookletWatermarkPanel", "Panel", &layout, &error) != 0) {
        diagnostics::Report("Booklet/Watermark panel: %s", error.c_str());
        return;
    }
    View* root = layout->findView({kSignature, 1});
    if (!root)
        return;
    toolkit::ViewPtr owned = root->removeFromParent();
    const toolkit::Rect area = c->pane->bounds();
    toolkit::Rect f = owned->frame();
    // Centres the view and keeps its origin inside the pane: a 500 wide view in a 600 wide pane
    // starts at 50, while in a 400 wide pane -50 becomes 0.
    f.x = std::max(0.0f, (area.width - f.width) / 2);
    f.y = std::max(0.0f, (area.height - f.height) / 2);
    owned->setFrame(f);
    // The plain pointer is taken before ownership moves to the pane; afterwards `owned` is empty.
    c->panelView = owned.get();
    c->pane->addSubview(std::move(owned));

    View* v = c->panelView;
    SetLocalizedStaticText(c->bundle, "Booklet Layout:", v->findView({kSignature, 10}));
    SetLocalizedStaticText(c->bundle, "Watermark Title", v->findView({kSignature, 20}));
    c->bookletLayoutPopup = v->findView({kSignature, 11});
    c->pageBordersPopup = v->findView({kSignature, 12});
    c->bookletOptionsButton = v->findView({kSignature, 13});
    c->bookletPicture = v->findView({kSignature, 14});
    c->watermarkPopup = v->findView({kSignature, 21});
    c->watermarkPreview = v->findView({kSignature, 22});
    SetLocalizedControlTitle(c->bundle, "Booklet Options... Title", c->bookletOptionsButton);
    // The popups get their items before ShowBookletControls selects values among them.
    PopulatePopupButtonFromMap(c->bundle, c->bookletLayoutPopup, EnabledDisabledMap, 0, 0);
    PopulatePopupButtonFromMap(c->bundle, c->pageBordersPopup, PageBordersMap, 0, 0);
    ShowBookletControls(c);

    if (c->watermarkPopup) {
        toolkit::Menu* menu = PopupMenuOf(c->watermarkPopup);
        PopulateWatermarkMenuFromMapAndHistory(c->bundle, menu, WatermarkMap);
        c->watermarkPopup->setMaximum(menu->count());
        c->watermarkPopup->setValue(c->watermarkItem);
    }
    // The buffer has to exist before a waiting watermark is chosen below, because that choice
    // renders into it.
    c->previewBufferReady = CreateWatermarkPreviewBuffer(&c->preview) == 0;
    if (!c->pendingWatermark.empty() && c->watermarkPopup)
        ChooseWatermarkNamed(c, c->pendingWatermark);
    // Cleared whether or not the name was found. From here on SyncWrite goes by the menu; had the
    // build stopped earlier, the name would still be waiting and the ticket's watermark would be
    // left alone.
    c->pendingWatermark.clear();
    MarkWatermarkMenu(c);

    toolkit::InstallEventHandler(c->panelView,
                                 {{toolkit::kEventClassControl, toolkit::kEventControlHit},
                                  {toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
                                 bookletWatermarkEventHandler, c, &c->paneHandler);
    if (c->bookletPicture)
        toolkit::InstallEventHandler(c->bookletPicture, {{toolkit::kEventClassControl, toolkit::kEventControlDraw}},
                                     bookletWatermarkDrawEventHandler, c, &c->pictureHandler);
    // The handler captures the context pointer, so terminate has to clear it before the context
    // goes away.
    if (auto* preview = toolkit::AsKind<toolkit::CustomView>(c->watermarkPreview))
        preview->setDrawHandler([c](View& view, cairo_t* cr) {
            const toolkit::Rect b = view.bounds();
            DrawPreviewFromBuffer(cr, {0, 0, b.width, b.height}, &c->preview);
        });
}

} // namespace

OSStatus _BookletWatermarkContext::sync(OndakPrintSessionRef syncSession, uint8_t direction)
{
    OSStatus status = 0;
    PMTicketRef ticket = PrintSettings(syncSession, &status);
    if (!ticket)
        return status;
    return direction == 0 ? SyncWrite(this, ticket) : SyncRead(this, ticket);
}

OSStatus _BookletWatermarkContext::prologue(PanelIdentity& identity)
{
    bundle = bundle::Bundle::findByIdentifier(kBundleIdentifier);
    // Falls back to the plug-in's own bundle. With neither bundle the title stays empty and open
    // builds no views.
    if (!bundle)
        bundle = GetPDEBundle();
    if (bundle)
        title = bundle->localizedString("BookletWatermarkPanelTitle", "");
    identity.creator = 0x4F73686C; // 'Oshl'
    identity.kind = kKind;
    identity.title = title;
    return 0;
}

OSStatus _BookletWatermarkContext::initialize(OndakViewRef view, OndakPrintSessionRef initSession)
{
    pane = reinterpret_cast<View*>(view);
    session = initSession;
    // The names must be loaded before the sync below, because ReadWatermark looks the job's
    // watermark up among them.
    LoadWatermarkNames(this);
    // A page size that cannot be taken fails the start, whereas a later SyncRead ignores the same
    // failure and keeps the old size.
    if (OSStatus status = TakePageSize(this))
        return status;
    return sync(initSession, 1);
}

// The panel contributes no summary lines of its own; the shell tells the
// job's watermark.
OSStatus _BookletWatermarkContext::summary(OndakValueRef*, OndakValueRef*)
{
    return 0;
}

OSStatus _BookletWatermarkContext::open()
{
    if (!opened) {
        // Set before the check, so a panel without a pane or bundle is not tried again at the next
        // open.
        opened = true;
        if (!pane || !bundle)
            return 0;
        window = pane->window();
        BuildPanel(this);
    }
    // Runs at every open, not just the first, so the preview follows a page size or watermark read
    // while the panel was closed.
    renderWatermark(this);
    return 0;
}

OSStatus _BookletWatermarkContext::close()
{
    // The views, handlers and preview stay in place, so opening again builds nothing; terminate
    // does the clean-up.
    return 0;
}

void _BookletWatermarkContext::terminate(OSStatus status)
{
    // The dialog closes with the job confirmed: its font programs go into
    // the file the printing stage reads; cancelled, nothing is stored.
    if (status == 0)
        storeConvertedFonts(this);
    // Both handlers were installed with the context as their user data and must not outlive it.
    if (paneHandler)
        toolkit::RemoveEventHandler(paneHandler);
    if (pictureHandler)
        toolkit::RemoveEventHandler(pictureHandler);
    if (auto* view = toolkit::AsKind<toolkit::CustomView>(watermarkPreview))
        view->setDrawHandler({});
    // Released last, after the draw handler that reads from it is gone, and only if it was
    // created.
    if (previewBufferReady)
        ReleaseWatermarkPreviewBuffer(&preview);
}

OSStatus GetBookletWatermarkPanelInterface(PanelInterface** out)
{
    return PanelAdapter<BookletWatermarkContext>::Entry(out);
}

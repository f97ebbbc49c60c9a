/*
 * Keeps a print job's covers, inserts and page exceptions, shows them as one list and carries out
 * the panel's buttons. sync moves the data between the session's ticket and the context; commands
 * change the context's objects, and the list is then rebuilt from them. A row's ID is the address
 * of its page object, so rows must not outlast a rebuild after pages are removed or replaced. The
 * list callbacks find the context through _specialPagesContext, set in prologue and cleared in
 * terminate. open needs the bundle from prologue and the view from initialize.
 */
#include "panels/special_pages/special_pages_panel.h"
#include "platform/system/diagnostics.h"
#include "plugin/panel_interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "model/special_pages_ticket.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/render.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/view_helpers.h"
#include "settings/ticket_keys.h"

// The panel of the process, which the special page dialogs reach by name.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
SpecialPagesContext* _specialPagesContext = nullptr;

namespace {

using toolkit::FourCC;
using toolkit::View;

constexpr const char* kBundleIdentifier = "com.ondak.print.pde.ondakfeatures.harlowen";
constexpr const char* kKind = "com.ondak.print.pde.ondakfeatureskind";
constexpr OSType kCreator = 0x4F504445; // 'OPDE'
// The same four characters as kCreator, here in the toolkit's form, for finding views by signature
// and ID.
constexpr toolkit::FourCharCode kSignature = FourCC("OPDE");
// A null ticket, a missing entry and an entry that is not a boolean all read as false.
bool TicketBool(PMTicketRef ticket, const char* key)
{
    const auto* b = ticket ? plist::As<plist::Boolean>(ticket->getItem(key)) : nullptr;
    return b && b->value();
}

// A null list is cloned to an empty one, so an undo snapshot has its lists even when there was
// nothing to copy.
std::unique_ptr<InsertList> CloneInserts(const InsertList* list)
{
    return list ? std::make_unique<InsertList>(*list) : std::make_unique<InsertList>();
}

// Follows the same rule as CloneInserts: null in, empty list out.
std::unique_ptr<ExceptionPageList> CloneExceptions(const ExceptionPageList* list)
{
    return list ? std::make_unique<ExceptionPageList>(*list) : std::make_unique<ExceptionPageList>();
}

// Tells standard error about the elements of a special page array that are
// not records, so a damaged ticket says what it lost.
void ReportDamagedArray(PMTicketRef ticket, const char* key)
{
    const plist::Value* value = ticket->getItem(key);
    // A missing key just means that the job has no such pages, so nothing is reported.
    if (!value)
        return;
    const auto* array = plist::As<plist::Array>(value);
    if (!array) {
        ReportSpecialPagesEntry("%s: not an array; no entries read", key);
        return;
    }
    // Only reports; LoadSpecialPagesFromTicket reads the entries afterwards in a separate step.
    // The number printed is the position in the ticket's array, counted from 0.
    for (size_t i = 0; i < array->count(); ++i)
        if (!array->atAs<plist::Dictionary>(i))
            ReportSpecialPagesEntry("%s: element %zu is not a dictionary; skipped", key, i);
}

// An absent cover is normal and passes silently; only a value of the wrong type is reported.
void ReportDamagedCover(PMTicketRef ticket, const char* key)
{
    const plist::Value* value = ticket->getItem(key);
    if (value && !plist::As<plist::Dictionary>(value))
        ReportSpecialPagesEntry("%s: not a dictionary; no cover read", key);
}

// What a row stands for in the context. None also covers a pointer that the context no longer
// holds.
enum class PageKind { None, FrontCover, BackCover, Insert, Exception };

// Looks the page up among the objects the context holds now: the covers by address, the rest
// through their lists. Callers rely on the answer before they cast a page to Insert or
// ExceptionPage.
PageKind KindOf(const SpecialPagesContext* c, const SpecialPage* page)
{
    if (!c || !page)
        return PageKind::None;
    if (page == c->frontCover.get())
        return PageKind::FrontCover;
    if (page == c->backCover.get())
        return PageKind::BackCover;
    if (c->inserts && c->inserts->indexOfPage(page) >= 0)
        return PageKind::Insert;
    if (c->exceptions && c->exceptions->indexOfPage(page) >= 0)
        return PageKind::Exception;
    return PageKind::None;
}

// Turns the selected row IDs back into page pointers. The result is a separate vector, so callers
// can remove pages while they loop over it, but a pointer is good only until its page is removed.
std::vector<SpecialPage*> SelectedPages(SpecialPagesContext* c)
{
    std::vector<SpecialPage*> pages;
    if (!c->listView)
        return pages;
    for (toolkit::ListItemID item : c->listView->selectedItems())
        pages.push_back(reinterpret_cast<SpecialPage*>(item));
    return pages;
}

bool ConfirmDeletion(bundle::Bundle* bundle, const char* messageKey)
{
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = "Delete Special Pages Title";
    alert.title = CopyLocalizedString(bundle, alert.titleKey.c_str());
    alert.messageKey = messageKey;
    alert.message = CopyLocalizedString(bundle, messageKey);
    alert.buttons = {{CopyLocalizedString(bundle, "No Command"), "No Command"},
                     {CopyLocalizedString(bundle, "Yes Command"), "Yes Command"}};
    alert.cancelButton = 1;
    // Buttons count from 1 in the order given above, so 1 is No and 2 is Yes. Starting from 0
    // means that an alert that sets no button counts as a refusal.
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
    return button == 2;
}

// Each page is classified just before its own removal, while the context still holds it. The view
// keeps the old rows until the caller rebuilds the list, which has to follow at once.
void DeleteSelection(SpecialPagesContext* c)
{
    for (SpecialPage* page : SelectedPages(c)) {
        switch (KindOf(c, page)) {
        case PageKind::FrontCover:
            c->frontCover.reset();
            break;
        case PageKind::BackCover:
            c->backCover.reset();
            break;
        case PageKind::Insert:
            c->inserts->remove(page);
            break;
        case PageKind::Exception:
            c->exceptions->remove(page);
            break;
        case PageKind::None:
            break;
        }
    }
}

void DeleteAll(SpecialPagesContext* c)
{
    c->frontCover.reset();
    c->backCover.reset();
    // The lists are emptied, not released: other commands use both without a null check.
    c->inserts->clear();
    c->exceptions->clear();
}

std::vector<Insert*> SelectedInserts(SpecialPagesContext* c)
{
    std::vector<Insert*> selected;
    // The cast is valid because KindOf has just found the page among the inserts; other selected
    // kinds are passed over, so a mixed selection moves its inserts only.
    for (SpecialPage* page : SelectedPages(c))
        if (KindOf(c, page) == PageKind::Insert)
            selected.push_back(static_cast<Insert*>(page));
    return selected;
}

// Whether `insert` can move one place up (or down) and stay there: only
// past an insert after the same page (the list is kept in page order, so a
// move past another page would be undone by the next reading of the ticket)
// that is not selected itself (selected neighbours move as a block).
bool CanMove(SpecialPagesContext* c, const Insert* insert, bool up, const std::vector<Insert*>& selected)
{
    if (!(up ? c->inserts->canPromote(insert) : c->inserts->canDemote(insert)))
        return false;
    // The neighbour is the row the insert would change places with: for index 2 that is index 1
    // going up and index 3 going down.
    const Insert* neighbour = c->inserts->pageAtIndex(c->inserts->indexOfPage(insert) + (up ? -1 : 1));
    return neighbour && neighbour->startPage() == insert->startPage() &&
           std::find(selected.begin(), selected.end(), neighbour) == selected.end();
}

void MoveSelection(SpecialPagesContext* c, bool up)
{
    std::vector<Insert*> selected = SelectedInserts(c);
    // Moving down goes from the last selected row back, so that neighbouring
    // selected rows move together instead of swapping with each other.
    if (!up)
        std::reverse(selected.begin(), selected.end());
    // Holds the selected rows that could not move, and only these block a follower. With A, B, C
    // after the same page and B and C selected, moving up gives B, A, C and then B, C, A. With A
    // and B selected, A is stuck at the top, so B stays behind it instead of jumping over it.
    std::vector<Insert*> stuck;
    for (Insert* insert : selected) {
        // A row blocked by a selected neighbour that could not move stays.
        if (!CanMove(c, insert, up, stuck)) {
            stuck.push_back(insert);
            continue;
        }
        if (up)
            c->inserts->promote(insert);
        else
            c->inserts->demote(insert);
    }
}

// A trial run of MoveSelection with the same order and the same rule for stuck rows, but without
// moving anything. It can stop at the first insert that can move, since up to that point
// MoveSelection would have left the list as it is.
bool AnyCanMove(SpecialPagesContext* c, bool up)
{
    std::vector<Insert*> selected = SelectedInserts(c);
    if (!up)
        std::reverse(selected.begin(), selected.end());
    std::vector<Insert*> stuck;
    for (Insert* insert : selected) {
        if (CanMove(c, insert, up, stuck))
            return true;
        stuck.push_back(insert);
    }
    return false;
}

// Runs the dialog that edits `page`; true when the user confirmed it.
bool EditPage(SpecialPagesContext* c, SpecialPage* page)
{
    // Starting from cancel, a dialog that returns without setting a result counts as not
    // confirmed.
    int32_t result = kSpecialPagesDialogCancel;
    switch (KindOf(c, page)) {
    case PageKind::FrontCover:
    case PageKind::BackCover:
        // Both covers are passed whichever one was selected, and by the address of their owning
        // pointers, so the dialog can create, replace or clear either.
        RunModalCoversDialog(c->bundle, kDialogModeEdit, c->jobStock.get(), &c->frontCover, &c->backCover, &result);
        break;
    case PageKind::Insert:
        RunModalInsertsDialog(c->bundle, kDialogModeEdit, c->jobStock.get(), c->inserts.get(),
                              static_cast<Insert*>(page), &result);
        break;
    case PageKind::Exception:
        RunModalExceptionsDialog(c->bundle, kDialogModeEdit, c->jobStock.get(), c->ticket, c->exceptions.get(),
                                 static_cast<ExceptionPage*>(page), &result);
        break;
    // A page the context does not hold has no dialog, and the caller sees the same result as for a
    // cancelled one.
    case PageKind::None:
        return false;
    }
    return result == kSpecialPagesDialogOK;
}

// Carries out a click on one of the panel's buttons. False when nothing
// changed that the list shows (a cancelled dialog, an unknown control).
bool RunCommand(SpecialPagesContext* c, View* hit)
{
    int32_t result = kSpecialPagesDialogCancel;
    // Buttons missing from the layout are null. They cannot match here, because the event handler
    // turns away events without a view.
    if (hit == c->addCoversButton) {
        RunModalCoversDialog(c->bundle, kDialogModeAdd, c->jobStock.get(), &c->frontCover, &c->backCover, &result);
        return result == kSpecialPagesDialogOK;
    }
    if (hit == c->addInsertsButton || hit == c->addExceptionsButton) {
        // The N-up setting is checked again at the click: if it is on, the button is disabled and
        // no dialog opens.
        if (TicketBool(c->ticket, kPMLayoutNUpKey)) {
            hit->setEnabled(false);
            return false;
        }
        if (hit == c->addInsertsButton)
            RunModalInsertsDialog(c->bundle, kDialogModeAdd, c->jobStock.get(), c->inserts.get(), nullptr, &result);
        else
            RunModalExceptionsDialog(c->bundle, kDialogModeAdd, c->jobStock.get(), c->ticket, c->exceptions.get(),
                                     nullptr, &result);
        return result == kSpecialPagesDialogOK;
    }
    if (hit == c->editButton) {
        // Edit takes the first selected page. The button is enabled for a single selection only,
        // and the test for an empty one protects front().
        const std::vector<SpecialPage*> selected = SelectedPages(c);
        return !selected.empty() && EditPage(c, selected.front());
    }
    if (hit == c->deleteButton) {
        TakeSpecialPagesUndoSnapshot(c);
        if (ConfirmDeletion(c->bundle, "Delete Selected Special Pages"))
            DeleteSelection(c);
        return true;
    }
    if (hit == c->deleteAllButton) {
        TakeSpecialPagesUndoSnapshot(c);
        if (ConfirmDeletion(c->bundle, "Delete All Special Pages"))
            DeleteAll(c);
        return true;
    }
    if (hit == c->undoButton) {
        RestoreSpecialPagesUndoSnapshot(c);
        return true;
    }
    if (hit == c->moveUpButton || hit == c->moveDownButton) {
        // The snapshot has to come first, because MoveSelection reorders the inserts in place and
        // a later copy would already have the new order.
        TakeSpecialPagesUndoSnapshot(c);
        MoveSelection(c, hit == c->moveUpButton);
        return true;
    }
    return false;
}

// Receives the control hits of the pane, with the context as userData. A command that changed
// something rebuilds the list, which refreshes the buttons too; otherwise the buttons alone are
// brought up to date.
int32_t SpecialPagesEventHandler(toolkit::Event& event, void* userData)
{
    auto* c = static_cast<SpecialPagesContext*>(userData);
    if (!c || !event.view)
        return toolkit::kEventNotHandledErr;
    if (RunCommand(c, event.view))
        RebuildSpecialPagesList(c);
    else
        UpdateSpecialPagesCommandButtons(c);
    // Every hit goes on, so the controls behave as usual.
    return toolkit::kEventNotHandledErr;
}

} // namespace

// Fetches the print settings ticket and stores into it for kSyncToTicket; any other direction
// loads from it. Loading replaces page objects, so the list is rebuilt right after it.
OSStatus _SpecialPagesContext::sync(OndakPrintSessionRef session, uint8_t direction)
{
    SpecialPagesContext* c = this;
    PMTicketRef ticket = nullptr;
    const OSStatus status =
        GetTicketFromSession(reinterpret_cast<PMPrintSession>(session), printing::kPrintSettingsTicketName, &ticket);
    if (status != 0)
        return status;
    // A call that succeeds can still leave the ticket null, so this is tested apart from the
    // status.
    if (!ticket)
        return printing::kItemNotFound;
    // Has to be set before the rebuild below, because the texts of the attribute column are worked
    // out with c->ticket.
    c->ticket = ticket;
    OSStatus result = 0;
    if (direction == kSyncToTicket) {
        result = StoreSpecialPagesToTicket(c, ticket);
    } else {
        LoadSpecialPagesFromTicket(c, ticket);
        RebuildSpecialPagesList(c);
    }
    // Runs for both directions and even after a failed store, since the ticket's layout settings
    // decide which buttons are enabled.
    UpdateSpecialPagesUI(c);
    return result;
}

OSStatus _SpecialPagesContext::prologue(PanelIdentity& identity)
{
    // The list callbacks and the rebuilt list's button update go through this pointer.
    _specialPagesContext = this;
    bundle = bundle::Bundle::findByIdentifier(kBundleIdentifier);
    // The lookup by identifier comes first, and GetPDEBundle is the fallback. If both give
    // nothing, the key itself becomes the title, and open later refuses to run.
    if (!bundle)
        bundle = GetPDEBundle();
    title = bundle ? bundle->localizedString("SpecialPagesTitle", "SpecialPagesTitle") : "SpecialPagesTitle";
    identity.creator = kCreator;
    identity.kind = kKind;
    identity.title = title;
    return 0;
}

OSStatus _SpecialPagesContext::initialize(OndakViewRef view, OndakPrintSessionRef session)
{
    if (!view)
        return kPMInvalidPDEContext;
    hostView = reinterpret_cast<View*>(view);
    // Both lists must exist before any command runs, as the dialogs and the delete and move
    // commands use them directly.
    inserts = std::make_unique<InsertList>();
    exceptions = std::make_unique<ExceptionPageList>();
    frontCover.reset();
    backCover.reset();
    // As long as open has not set the list view, the rebuild inside sync returns at once; open
    // then fills the list from what was loaded here.
    return sync(session, kSyncFromTicket);
}

// The panel contributes no summary lines.
OSStatus _SpecialPagesContext::summary(OndakValueRef*, OndakValueRef*)
{
    return 0;
}

namespace {

// A picture for a button: the image view beside it in the layout shows it.
void SetButtonPicture(View* root, int32_t id, const char* picture)
{
    View* image = root->findView({kSignature, id});
    // A button whose image view is missing from the layout simply goes without a picture.
    if (!image)
        return;
    const std::u16string name = toolkit::Utf8ToUtf16(picture);
    image->setProperty(kIconPropertyCreator, kIconPropertyTag, name.data(), name.size() * sizeof(char16_t));
    InitializeIcon(image);
}

// The row of buttons below the list, each at least as wide as the layout
// made it and as its title needs (translations run longer than English),
// from the list's left edge or, when the row is wider than that allows,
// centred in the pane; the picture above each button stays centred on it.
void LayOutButtonRow(View* pane, const std::vector<std::pair<View*, int32_t>>& row)
{
    constexpr float kTitlePadding = 20, kGap = 4, kTightGap = 2, kMargin = 2;
    float total = 0, left = -1;
    std::vector<float> widths;
    // The first pass only measures. A missing button ends the function here, before any frame has
    // changed, so the row is laid out completely or left as it was.
    for (const auto& [button, pictureID] : row) {
        if (!button)
            return;
        const toolkit::Rect f = button->frame();
        // The title's width is rounded up and padded: a title 75.2 wide needs 76 + 20 = 96, so a
        // button laid out at 80 grows to 96, while one laid out at 110 stays at 110.
        widths.push_back(std::max(f.width, std::ceil(toolkit::MeasureText(button->title()).width) + kTitlePadding));
        total += widths.back();
        // A negative value means that no button has been seen yet; after that the leftmost edge
        // wins.
        left = left < 0 ? f.x : std::min(left, f.x);
    }
    const float room = pane->frame().width;
    float gap = kGap;
    // The row should leave as much room on the right as on the left. With a pane of 600, a left
    // edge of 20 and six buttons totalling 570, 20 + 570 + 20 = 610 exceeds 580, so the gap
    // shrinks from 4 to 2.
    if (left + total + gap * float(row.size() - 1) > room - left)
        gap = kTightGap;
    const float span = total + gap * float(row.size() - 1);
    // Continuing that example, the span is now 570 + 10 = 580. Since 20 + 580 still exceeds 580,
    // the row is centred at (600 - 580) / 2 = 10. A row wider than the pane starts at the margin
    // of 2, not at a negative position.
    float x = left + span <= room - left ? left : std::max(kMargin, (room - span) / 2);
    for (size_t i = 0; i < row.size(); ++i) {
        View* button = row[i].first;
        toolkit::Rect f = button->frame();
        f.x = x;
        f.width = widths[i];
        button->setFrame(f);
        if (View* picture = pane->findView({kSignature, row[i].second})) {
            toolkit::Rect p = picture->frame();
            // Rounded down to a whole position: a picture 32 wide over a button at 10 with width
            // 95 would land on 41.5 and goes to 41.
            p.x = std::floor(f.x + (f.width - p.width) / 2);
            picture->setFrame(p);
        }
        x += widths[i] + gap;
    }
}

void SetUpList(SpecialPagesContext* c)
{
    toolkit::ListView* list = c->listView;
    // Columns that are already there go first, so the list ends up with just the three below, in
    // this order.
    list->removeAllColumns();
    struct Column {
        toolkit::FourCharCode property;
        const char* key;
        float width;
    } columns[] = {{kSpecialPagesPageColumn, "Page(s)", 70},
                   {kSpecialPagesTypeColumn, "Type Title", 90},
                   {kSpecialPagesAttributesColumn, "Attributes Title", 450}};
    for (const Column& column : columns) {
        toolkit::ListColumn col;
        col.property = column.property;
        col.titleKey = column.key;
        col.title = CopyLocalizedString(c->bundle, column.key);
        col.width = column.width;
        col.truncateEnd = true;
        list->addColumn(std::move(col));
    }
    list->setAllowsMultipleSelection(true);
    // The context is looked up at each call instead of being captured. Once terminate has cleared
    // the pointer, SpecialPagesListItemText gets null and returns an empty text.
    list->setDataCallback([](toolkit::ListView&, toolkit::ListItemID item, toolkit::FourCharCode property) {
        return SpecialPagesListItemText(_specialPagesContext, reinterpret_cast<const SpecialPage*>(item), property);
    });
    list->setNotificationCallback([](toolkit::ListView&, toolkit::ListItemID item, toolkit::ListNotification what) {
        SpecialPagesContext* ctx = _specialPagesContext;
        if (!ctx)
            return;
        // A double click on a row edits that page directly, whatever the state of the Edit button.
        // Other notifications, such as a changed selection, only refresh the buttons.
        if (what == toolkit::ListNotification::ItemDoubleClicked && item) {
            if (EditPage(ctx, reinterpret_cast<SpecialPage*>(item)))
                RebuildSpecialPagesList(ctx);
            return;
        }
        UpdateSpecialPagesCommandButtons(ctx);
    });
}

} // namespace

OSStatus _SpecialPagesContext::open()
{
    SpecialPagesContext* c = this;
    // The pane is put into the host view once per context; a second call is refused.
    if (c->opened)
        return kPMInvalidPDEContext;
    if (!c->hostView || !c->bundle)
        return kPMInvalidPDEContext;

    std::unique_ptr<toolkit::InterfaceDescription> description;
    std::string error;
    int32_t status = toolkit::InterfaceDescription::load(*c->bundle, "SpecialPages", &description, &error);
    if (status != 0) {
        diagnostics::Report("!! Failed to load nib from bundle. %s", error.c_str());
        return status;
    }
    std::unique_ptr<toolkit::Window> window;
    status = description->createWindow("SpecialPages", &window);
    if (status != 0 || !window) {
        diagnostics::Report("!! Failed to create window from nib.");
        return status != 0 ? status : kPMInvalidPDEContext;
    }
    View* pane = window->findView({kSignature, kSpecialPagesUserPaneID});
    if (!pane) {
        diagnostics::Report("!! Failed to get user pane control reference.");
        return kPMInvalidPDEContext;
    }
    // Set only after the last step that can fail, so an open that failed can be tried again.
    c->opened = true;
    // Ownership passes from the window to this pointer and then to the host view. userPane is a
    // plain pointer to a view that the host view owns.
    toolkit::ViewPtr owned = pane->removeFromParent();
    // Centred in the host view.
    const toolkit::Rect area = c->hostView->bounds();
    toolkit::Rect f = owned->frame();
    // A pane 600 wide in a host 700 wide starts at 50; a pane larger than the host starts at 0, so
    // its left edge stays visible.
    f.x = std::max(0.0f, (area.width - f.width) / 2);
    f.y = std::max(0.0f, (area.height - f.height) / 2);
    owned->setFrame(f);
    c->userPane = owned.get();
    c->hostView->addSubview(std::move(owned));
    // The window only carried the pane, which has been taken out of it, so it can go.
    window.reset();

    View* v = c->userPane;
    // May end up null; the functions that fill or read the list check for that.
    c->listView = toolkit::AsKind<toolkit::ListView>(v->findView({kSignature, kSpecialPagesListID}));
    c->addCoversButton = v->findView({kSignature, kSpecialPagesAddCoversID});
    // The label of an add button has the ID that follows the button's own; the same holds for the
    // two below.
    c->addCoversLabel = v->findView({kSignature, kSpecialPagesAddCoversID + 1});
    c->addInsertsButton = v->findView({kSignature, kSpecialPagesAddInsertsID});
    c->addInsertsLabel = v->findView({kSignature, kSpecialPagesAddInsertsID + 1});
    c->addExceptionsButton = v->findView({kSignature, kSpecialPagesAddExceptionsID});
    c->addExceptionsLabel = v->findView({kSignature, kSpecialPagesAddExceptionsID + 1});
    c->editButton = v->findView({kSignature, kSpecialPagesEditID});
    c->deleteButton = v->findView({kSignature, kSpecialPagesDeleteID});
    c->deleteAllButton = v->findView({kSignature, kSpecialPagesDeleteAllID});
    c->undoButton = v->findView({kSignature, kSpecialPagesUndoID});
    c->moveUpButton = v->findView({kSignature, kSpecialPagesMoveUpID});
    c->moveDownButton = v->findView({kSignature, kSpecialPagesMoveDownID});

    // One row for each button: its text key, which also serves the label if there is one, the ID
    // of the image view that goes with it, and the picture to show there.
    struct Button {
        View* button;
        View* label;
        const char* key;
        int32_t pictureID;
        const char* picture;
    } buttons[] = {
        {c->addCoversButton, c->addCoversLabel, "Add Covers Command", 102, "ButtonGraphic_AddCovers.icns"},
        {c->addInsertsButton, c->addInsertsLabel, "Add Inserts Command", 202, "ButtonGraphic_AddInserts.icns"},
        {c->addExceptionsButton, c->addExceptionsLabel, "Add Exceptions Command", 302,
         "ButtonGraphic_AddExceptions.icns"},
        {c->editButton, nullptr, "Edit Command", 1201, "ButtonGraphic_Edit.icns"},
        {c->deleteButton, nullptr, "Delete Command", 1301, "ButtonGraphic_Delete.icns"},
        {c->deleteAllButton, nullptr, "Delete All Command", 1401, "ButtonGraphic_DeleteAll.icns"},
        {c->undoButton, nullptr, "Undo Command", 1501, "ButtonGraphic_Undo.icns"},
        {c->moveUpButton, nullptr, "Move Up Command", 1601, "ButtonGraphic_Move_Up.icns"},
        {c->moveDownButton, nullptr, "Move Down Command", 1701, "ButtonGraphic_Move_Down.icns"},
    };
    for (const Button& b : buttons) {
        if (!b.button)
            continue;
        SetLocalizedControlTitle(c->bundle, b.key, b.button);
        b.button->setHelpTag(CopyLocalizedString(c->bundle, b.key));
        if (b.label)
            SetLocalizedStaticText(c->bundle, b.key, b.label);
        SetButtonPicture(v, b.pictureID, b.picture);
    }
    // Has to follow the loop above, because the widths are measured from the localized titles set
    // there.
    LayOutButtonRow(v, {{c->editButton, 1201},
                        {c->deleteButton, 1301},
                        {c->deleteAllButton, 1401},
                        {c->undoButton, 1501},
                        {c->moveUpButton, 1601},
                        {c->moveDownButton, 1701}});
    if (c->listView)
        SetUpList(c);
    // One handler on the pane serves the buttons inside it. The handle is kept so that terminate
    // can remove the handler, which holds c as its user data.
    toolkit::InstallEventHandler(v, {{toolkit::kEventClassControl, toolkit::kEventControlHit}},
                                 SpecialPagesEventHandler, c, &c->eventHandler);
    // Fills the list from the pages loaded before the view existed and refreshes the command
    // buttons as well.
    RebuildSpecialPagesList(c);
    UpdateSpecialPagesUI(c);
    return 0;
}

// Takes nothing down: the event handler and the list callbacks stay in place until terminate.
OSStatus _SpecialPagesContext::close()
{
    return 0;
}

void _SpecialPagesContext::terminate(OSStatus)
{
    // The handler was installed with this context as its user data, so it has to go before the
    // context does.
    if (eventHandler)
        toolkit::RemoveEventHandler(eventHandler);
    if (listView) {
        // The list may outlive the context in its window; it must not call back.
        listView->setDataCallback({});
        listView->setNotificationCallback({});
    }
    // Cleared only if it still points here, so a context whose prologue ran later keeps its place.
    if (_specialPagesContext == this)
        _specialPagesContext = nullptr;
}

void UpdateSpecialPagesUI(SpecialPagesContext* c)
{
    if (!c)
        return;
    // Either N-up or booklet layout turns off adding inserts and exceptions; adding covers is not
    // affected. A missing setting counts as off.
    const bool blocked = TicketBool(c->ticket, kPMLayoutNUpKey) || TicketBool(c->ticket, kBookletLayoutKey);
    for (View* view : {c->addInsertsButton, c->addExceptionsButton})
        if (view)
            view->setEnabled(!blocked);
}

void UpdateSpecialPagesCommandButtons(SpecialPagesContext* c)
{
    if (!c || !c->listView)
        return;
    const std::vector<toolkit::ListItemID> selected = c->listView->selectedItems();
    auto enable = [](View* view, bool on) {
        if (view)
            view->setEnabled(on);
    };
    // The dialogs edit one page at a time, so Edit needs exactly one selected row, while Delete
    // accepts any number above zero.
    enable(c->editButton, selected.size() == 1);
    enable(c->deleteButton, !selected.empty());
    enable(c->deleteAllButton, c->listView->itemCount() > 0);
    // Offered only for a move that changes the order and lasts.
    enable(c->moveUpButton, !selected.empty() && AnyCanMove(c, true));
    enable(c->moveDownButton, !selected.empty() && AnyCanMove(c, false));
    enable(c->undoButton, HasSpecialPagesUndoSnapshot(c));
}

void UpdateSpecialPagesSummary(toolkit::ListView* list, const Cover* front, const InsertList* inserts,
                               const ExceptionPageList* exceptions, const Cover* back)
{
    if (!list)
        return;
    // Saved before the rows go. IDs are page addresses, so a page that is still in the context can
    // be found again even if its row has changed.
    const std::vector<toolkit::ListItemID> wasSelected = list->selectedItems();
    list->removeAllItems();
    std::vector<toolkit::ListItemID> rows;
    // SpecialPagesListItemText and SelectedPages cast this ID back to a page, so the object must
    // live as long as its row.
    auto id = [](const SpecialPage* page) { return reinterpret_cast<toolkit::ListItemID>(page); };
    if (front)
        rows.push_back(id(front));
    const int32_t insertCount = inserts ? inserts->count() : 0;
    const int32_t exceptionCount = exceptions ? exceptions->count() : 0;
    int32_t i = 0, e = 0;
    // Merges the two lists by start page, with the front cover before and the back cover after;
    // each list has to be in page order already. Inserts at 0 and 5 with exceptions starting at 2
    // and 5 give insert 0, exception 2, exception 5, insert 5.
    while (i < insertCount || e < exceptionCount) {
        const SpecialPage* insert = i < insertCount ? inserts->pageAtIndex(i) : nullptr;
        const SpecialPage* exception = e < exceptionCount ? exceptions->pageAtIndex(e) : nullptr;
        // On equal start pages the exception range comes first.
        if (exception && (!insert || exception->startPage() <= insert->startPage())) {
            rows.push_back(id(exception));
            ++e;
        } else {
            rows.push_back(id(insert));
            ++i;
        }
    }
    if (back)
        rows.push_back(id(back));
    list->addItems(rows);
    // Pages that were deleted have no row any more and drop out of the selection.
    std::vector<toolkit::ListItemID> keep;
    for (toolkit::ListItemID item : wasSelected)
        if (list->rowOfItem(item) >= 0)
            keep.push_back(item);
    list->setSelection(keep);
    // This function gets only the list, so it refreshes the buttons of the panel's global context;
    // RebuildSpecialPagesList takes care of any other.
    UpdateSpecialPagesCommandButtons(_specialPagesContext);
}

void RebuildSpecialPagesList(SpecialPagesContext* c)
{
    if (!c || !c->listView)
        return;
    UpdateSpecialPagesSummary(c->listView, c->frontCover.get(), c->inserts.get(), c->exceptions.get(),
                              c->backCover.get());
    // For the global context the call above has already done this.
    if (c != _specialPagesContext)
        UpdateSpecialPagesCommandButtons(c);
    c->listView->updateItems();
}

// Works out the text of one cell from the current objects whenever the list asks, so no row text
// has to be kept in step with edits. A null or unknown page and an unknown column give an empty
// string.
std::string SpecialPagesListItemText(SpecialPagesContext* c, const SpecialPage* page, toolkit::FourCharCode property)
{
    if (!c || !page)
        return {};
    const PageKind kind = KindOf(c, page);
    if (property == kSpecialPagesPageColumn) {
        switch (kind) {
        case PageKind::FrontCover:
            return CopyLocalizedString(c->bundle, "SpecialPageSummaryFront");
        case PageKind::BackCover:
            return CopyLocalizedString(c->bundle, "SpecialPageSummaryBack");
        case PageKind::Insert:
            // Start page 0 stands for an insert ahead of the first page and is worded instead of
            // shown as a number.
            if (page->startPage() == 0)
                return CopyLocalizedString(c->bundle, "SpecialPageSummaryBefore1");
            return FormatLocalizedString("%d", {page->startPage()});
        case PageKind::Exception: {
            const auto* range = static_cast<const ExceptionPage*>(page);
            // A range from 4 to 4 shows as "4", one from 4 to 7 as "4-7".
            if (range->startPage() == range->endPage())
                return FormatLocalizedString("%d", {range->startPage()});
            return FormatLocalizedString("%d-%d", {range->startPage(), range->endPage()});
        }
        case PageKind::None:
            return {};
        }
    }
    if (property == kSpecialPagesTypeColumn) {
        switch (kind) {
        case PageKind::FrontCover:
        case PageKind::BackCover:
            return CopyLocalizedString(c->bundle, "SpecialPageSummaryCover");
        case PageKind::Insert:
            return CopyLocalizedString(c->bundle, "SpecialPageSummaryInsert");
        case PageKind::Exception:
            return CopyLocalizedString(c->bundle, "SpecialPageSummaryException");
        case PageKind::None:
            return {};
        }
    }
    if (property == kSpecialPagesAttributesColumn && kind != PageKind::None)
        return CopySpecialPageSummary(c->bundle, c->ticket, page);
    return {};
}

// One part is enough. A snapshot has both lists even if they are empty, so the state of an empty
// panel can be restored too.
bool HasSpecialPagesUndoSnapshot(const SpecialPagesContext* c)
{
    return c && (c->undoExceptions || c->undoInserts || c->undoFront || c->undoBack);
}

void TakeSpecialPagesUndoSnapshot(SpecialPagesContext* c)
{
    if (!c)
        return;
    // Everything is copied, so later edits do not reach the snapshot. A missing cover stays null
    // and is restored as missing. There is one level of undo: a new snapshot replaces the last.
    c->undoFront = c->frontCover ? std::make_unique<Cover>(*c->frontCover) : nullptr;
    c->undoBack = c->backCover ? std::make_unique<Cover>(*c->backCover) : nullptr;
    c->undoInserts = CloneInserts(c->inserts.get());
    c->undoExceptions = CloneExceptions(c->exceptions.get());
}

// Puts the snapshot back and uses it up; the caller rebuilds the list afterwards. Returns false,
// with nothing changed, when there is no snapshot.
bool RestoreSpecialPagesUndoSnapshot(SpecialPagesContext* c)
{
    if (!HasSpecialPagesUndoSnapshot(c))
        return false;
    // Rows point at the objects being replaced; drop them first.
    if (c->listView)
        c->listView->removeAllItems();
    c->frontCover = std::move(c->undoFront);
    c->backCover = std::move(c->undoBack);
    // The context must not be left without a list, so a missing one is replaced by an empty one.
    c->inserts = c->undoInserts ? std::move(c->undoInserts) : std::make_unique<InsertList>();
    c->exceptions = c->undoExceptions ? std::move(c->undoExceptions) : std::make_unique<ExceptionPageList>();
    // With all four parts gone, HasSpecialPagesUndoSnapshot turns false and the Undo button is
    // disabled at the next update.
    c->undoFront.reset();
    c->undoBack.reset();
    c->undoInserts.reset();
    c->undoExceptions.reset();
    return true;
}

void LoadSpecialPagesFromTicket(SpecialPagesContext* c, PMTicketRef ticket)
{
    if (!c || !ticket)
        return;
    // Rows point at the objects being replaced; drop them first.
    if (c->listView)
        c->listView->removeAllItems();
    if (!c->inserts)
        c->inserts = std::make_unique<InsertList>();
    if (!c->exceptions)
        c->exceptions = std::make_unique<ExceptionPageList>();
    // These four calls look at the raw ticket values only and change nothing; the actual reading
    // follows.
    ReportDamagedCover(ticket, kSpecialPagesFrontCoverKey);
    ReportDamagedCover(ticket, kSpecialPagesBackCoverKey);
    ReportDamagedArray(ticket, kSpecialPagesInsertListKey);
    ReportDamagedArray(ticket, kSpecialPagesExceptionListKey);
    c->frontCover.reset();
    c->backCover.reset();
    // A failure is reported but does not end the load, so unreadable inserts do not keep the
    // exceptions, the job's paper or the covers from being read.
    if (LoadInsertList(ticket, *c->inserts) != 0)
        diagnostics::Report("%s: the inserts could not be read", kSpecialPagesInsertListKey);
    if (LoadExceptionPageList(ticket, *c->exceptions) != 0)
        diagnostics::Report("%s: the exception ranges could not be read", kSpecialPagesExceptionListKey);
    const auto* job = plist::As<plist::Dictionary>(ticket->getItem(kJobLevelStockKey));
    // Made anew at each load; null when the ticket has no dictionary there, and the dialogs are
    // then given no job stock.
    c->jobStock = job ? std::make_unique<Stock>(job) : nullptr;
    // Fills both covers, which were cleared above; StoreSpecialPagesToTicket uses the same
    // function in the other direction.
    SyncCovers(ticket, kSyncFromTicket, c->frontCover, c->backCover);
}

int32_t StoreSpecialPagesToTicket(SpecialPagesContext* c, PMTicketRef ticket)
{
    if (!c || !ticket)
        return kPDEParamErr;
    // Each part is stored even if an earlier one failed, and the first failure is returned:
    // results of 0 for the inserts, -1 for the exceptions and -2 for the covers give -1.
    int32_t status = 0;
    if (c->inserts)
        status = StoreSpecialPageList(ticket, kSpecialPagesInsertListKey, *c->inserts);
    if (c->exceptions) {
        const int32_t s = StoreSpecialPageList(ticket, kSpecialPagesExceptionListKey, *c->exceptions);
        if (status == 0)
            status = s;
    }
    const int32_t s = SyncCovers(ticket, kSyncToTicket, c->frontCover, c->backCover);
    return status != 0 ? status : s;
}

OSStatus GetSpecialPagesPanelInterface(PanelInterface** out)
{
    // A missing context is -9530 for Sync too, as for every other operation.
    return PanelAdapter<SpecialPagesContext, kPMInvalidPDEContext>::Entry(out);
}

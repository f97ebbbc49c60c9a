#pragma once

// The Special Pages panel: the job's covers, inserts and exception page
// ranges in one list, with add, edit, delete, reorder and one level of undo,
// and the three dialogs that add and edit them.

#include <cstdint>
#include <memory>
#include <string>

#include "model/special_page.h"
#include "model/special_page_list.h"
#include "model/stock.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"
#include "platform/printing/pde_interface.h"
#include "plugin/ondak_types.h"
#include "plugin/ticket_access.h"
#include "plugin/panel_interface.h"

/// Outcome of the dialogs.
inline constexpr int32_t kSpecialPagesDialogOK = 1;
inline constexpr int32_t kSpecialPagesDialogCancel = 2;

/// Control numbers of the panel (signature 'OPDE').
inline constexpr int32_t kSpecialPagesUserPaneID = 1;
inline constexpr int32_t kSpecialPagesListID = 1000;
inline constexpr int32_t kSpecialPagesAddCoversID = 100;
inline constexpr int32_t kSpecialPagesAddInsertsID = 200;
inline constexpr int32_t kSpecialPagesAddExceptionsID = 300;
inline constexpr int32_t kSpecialPagesEditID = 1200;
inline constexpr int32_t kSpecialPagesDeleteID = 1300;
inline constexpr int32_t kSpecialPagesDeleteAllID = 1400;
inline constexpr int32_t kSpecialPagesUndoID = 1500;
inline constexpr int32_t kSpecialPagesMoveUpID = 1600;
inline constexpr int32_t kSpecialPagesMoveDownID = 1700;

/// List columns.
inline constexpr toolkit::FourCharCode kSpecialPagesPageColumn = toolkit::FourCC("PAGE");
inline constexpr toolkit::FourCharCode kSpecialPagesTypeColumn = toolkit::FourCC("TYPE");
inline constexpr toolkit::FourCharCode kSpecialPagesAttributesColumn = toolkit::FourCC("ATTR");

struct _SpecialPagesContext {
    // The panel's operations; PanelAdapter makes them the slot table.
    ONDAK_PANEL_OPERATIONS;

    bundle::Bundle* bundle = nullptr;
    std::string title;
    toolkit::View* userPane = nullptr;
    toolkit::View* hostView = nullptr;
    bool opened = false;

    std::unique_ptr<ExceptionPageList> exceptions;
    std::unique_ptr<InsertList> inserts;
    std::unique_ptr<Cover> frontCover;
    std::unique_ptr<Cover> backCover;

    // The undo snapshot; all empty when there is nothing to undo.
    std::unique_ptr<ExceptionPageList> undoExceptions;
    std::unique_ptr<InsertList> undoInserts;
    std::unique_ptr<Cover> undoFront;
    std::unique_ptr<Cover> undoBack;

    toolkit::ListView* listView = nullptr;
    toolkit::View* deleteButton = nullptr;
    toolkit::View* deleteAllButton = nullptr;
    toolkit::View* editButton = nullptr;
    toolkit::View* undoButton = nullptr;
    toolkit::View* moveUpButton = nullptr;
    toolkit::View* moveDownButton = nullptr;

    std::unique_ptr<Stock> jobStock;
    PMTicketRef ticket = nullptr; // borrowed, refreshed by every Sync

    toolkit::View* addCoversButton = nullptr;
    toolkit::View* addCoversLabel = nullptr;
    toolkit::View* addInsertsButton = nullptr;
    toolkit::View* addInsertsLabel = nullptr;
    toolkit::View* addExceptionsButton = nullptr;
    toolkit::View* addExceptionsLabel = nullptr;

    toolkit::EventHandlerRef eventHandler;
};
using SpecialPagesContext = _SpecialPagesContext;

/// The one panel context of the process (null outside Prologue..Terminate);
/// the dialogs and the list callbacks reach the panel through it.
extern SpecialPagesContext* _specialPagesContext; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

/// The panel's entry: the panel's one-word interface object, whose table has
/// slots 3 to 9 filled; one for the process, never freed. 0; -50 without `out`.
ONDAK_EXTERN_C ONDAK_EXPORT OSStatus GetSpecialPagesPanelInterface(PanelInterface** out);

// ---- the panel's steps, callable on any context ------------------------------

/// Disables add inserts and add exceptions when the ticket's N-up layout or
/// booklet layout boolean is true, enables them otherwise.
void UpdateSpecialPagesUI(SpecialPagesContext* context);

/// Rebuilds `list`: the front cover, the inserts and exception ranges merged
/// by start page (an exception first on equal start pages), the back cover;
/// the rows selected before and still present are selected again; then the
/// command buttons are updated.
void UpdateSpecialPagesSummary(toolkit::ListView* list, const Cover* front, const InsertList* inserts,
                               const ExceptionPageList* exceptions, const Cover* back);

/// Enables the command buttons by the list's selection and the undo snapshot.
void UpdateSpecialPagesCommandButtons(SpecialPagesContext* context);

/// The text of one cell of the list for `page` (a cover, insert or exception
/// of `context`) in column `property`.
std::string SpecialPagesListItemText(SpecialPagesContext* context, const SpecialPage* page,
                                     toolkit::FourCharCode property);

/// The attribute summary of `page`, items joined with "; ". `ticket` gives
/// the duplex mode for covers (may be null).
std::string CopySpecialPageSummary(bundle::Bundle* bundle, PMTicketRef ticket, const SpecialPage* page);

/// Takes the undo snapshot: the previous one is deleted, clones of both
/// covers (when present) and both lists are kept.
void TakeSpecialPagesUndoSnapshot(SpecialPagesContext* context);
/// Replaces the covers and lists by the snapshot's and empties it. False
/// (nothing changed) when there is no snapshot.
bool RestoreSpecialPagesUndoSnapshot(SpecialPagesContext* context);
bool HasSpecialPagesUndoSnapshot(const SpecialPagesContext* context);

/// Loads covers, lists and the job stock from `ticket`, telling standard
/// error about every element that could not be read.
void LoadSpecialPagesFromTicket(SpecialPagesContext* context, PMTicketRef ticket);
/// Stores lists and covers into `ticket`.
int32_t StoreSpecialPagesToTicket(SpecialPagesContext* context, PMTicketRef ticket);

/// Rebuilds the panel's list from its records (nothing before Open).
void RebuildSpecialPagesList(SpecialPagesContext* context);

// ---- the dialogs ------------------------------------------------------------

/// Adds or edits the covers. On OK the panel's undo snapshot is taken and the
/// two slots (owned by the caller) are updated. -50 without a bundle, or in
/// edit mode when both slots are missing.
int32_t RunModalCoversDialog(bundle::Bundle* bundle, int32_t mode, const Stock* jobStock,
                             std::unique_ptr<Cover>* frontCover, std::unique_ptr<Cover>* backCover, int32_t* outResult);

/// Adds inserts to `list` or replaces `insert` (in edit mode). -50 without a
/// bundle, list or result, or in edit mode without an insert.
int32_t RunModalInsertsDialog(bundle::Bundle* bundle, int32_t mode, const Stock* jobStock, InsertList* list,
                              Insert* insert, int32_t* outResult);

/// Adds exception ranges to `list` or replaces `exception` (in edit mode).
/// -50 without a bundle, list or result, or in edit mode without an
/// exception.
int32_t RunModalExceptionsDialog(bundle::Bundle* bundle, int32_t mode, const Stock* jobStock, PMTicketRef ticket,
                                 ExceptionPageList* list, ExceptionPage* exception, int32_t* outResult);

// ---- what the dialogs' OK does, apart from their windows --------------------

/// The inserts that the inserts dialog's OK makes: option 2 gives one insert
/// before page 1; otherwise one per page of `pageText`. 0, or the parser's
/// status (nothing in `out` then).
int32_t MakeInsertsFromPageText(int32_t option, std::string_view pageText, int32_t quantity, const Stock& stock,
                                std::vector<std::unique_ptr<Insert>>* out);

/// The ranges that the exceptions dialog's OK makes from `pageText`, each a
/// copy of `working` with its own start and end page. 0, the parser's status,
/// or 1003 for a range whose first page is below 1 (nothing in `out` then).
int32_t MakeExceptionsFromPageText(std::string_view pageText, const ExceptionPage& working,
                                   std::vector<std::unique_ptr<ExceptionPage>>* out);

/// The page field text of an exception range: "%d-%d", or "%d" when start
/// and end are equal.
std::string ExceptionPageFieldText(const ExceptionPage& page);

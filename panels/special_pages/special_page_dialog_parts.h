#pragma once

// What the covers, inserts and exceptions dialogs share: their window
// description, the job settings area, the stock area, pictures and the page
// field.

#include <cstdint>
#include <memory>
#include <string>

#include "controls/input_limit.h"
#include "model/stock.h"
#include "model/stock_menus.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"

namespace special_pages_internal {

inline constexpr toolkit::FourCharCode kSignature = toolkit::FourCC("OPDE");
inline constexpr toolkit::FourCharCode kOKCommand = toolkit::FourCC("ok  ");
inline constexpr toolkit::FourCharCode kCancelCommand = toolkit::FourCC("not!");
inline constexpr toolkit::FourCharCode kDefaultsCommand = toolkit::FourCC("rvrt");
inline constexpr toolkit::FourCharCode kHelpCommand = toolkit::FourCC("Ohlp");
/// The description that holds the panel and its dialogs.
inline constexpr const char* kDescription = "SpecialPages";

/// Loads window `name` of the description; prints why on failure.
int32_t LoadDialogWindow(bundle::Bundle* bundle, const char* name, std::unique_ptr<toolkit::Window>* out);

toolkit::View* Find(toolkit::Window* window, int32_t id);

/// The job's paper for reference: its summary (empty without a job stock)
/// and its icon. Keeps its own copy of the stock for the icon drawing.
struct JobSettingsArea {
    Stock stock;
    bool present = false;
    _StockMenuCommandEventHandlerData data;
    ~JobSettingsArea() { FinalizeStockMenuButton(&data); }
    void setUp(bundle::Bundle* bundle, toolkit::Window* window, const Stock* jobStock, int32_t summaryID,
               int32_t iconID, int32_t labelID);
};

/// A stock menu button with its summary and icon, editing `stock` in place.
struct StockArea {
    _StockMenuCommandEventHandlerData data;
    ~StockArea() { FinalizeStockMenuButton(&data); }
    void setUp(bundle::Bundle* bundle, toolkit::Window* window, Stock* stock, int32_t mode, JobContext context,
               int32_t buttonID, int32_t summaryID, int32_t iconID, int32_t labelID);
    /// Points the area at another stock (or none) and shows it.
    void setStock(Stock* stock);
    void show();
};

/// Shows picture `name` (from the plug-in's image index) in `view`.
void SetPicture(toolkit::View* view, const char* name);

/// The page field: only "0123456789, -" may be typed; empty and non-empty
/// are notified so that OK follows it.
void LimitPageField(toolkit::View* field);
std::string FieldText(toolkit::View* field);
void SetFieldText(toolkit::View* field, const std::string& text);
/// True for the input-limit notifications of an empty or a filled field.
bool IsPageFieldNotification(const toolkit::Event& event, bool* empty);

} // namespace special_pages_internal

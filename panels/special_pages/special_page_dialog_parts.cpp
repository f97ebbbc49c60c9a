/*
 * Shared parts of the special page dialogs: loading a window from the common description, finding
 * its views by number, filling the two paper areas, and restricting, reading and writing the page
 * field. An area's setUp stores its views and stock pointer in the handler data, and later calls
 * work from that data alone, so setUp has to run before setStock or show. The stock menu code is
 * given the address of the same data, which the areas' destructors finalize.
 */
#include "panels/special_pages/special_page_dialog_parts.h"
#include "platform/system/diagnostics.h"

#include <cstdio>

#include "controls/input_limit.h"
#include "vocabulary/images.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/view_helpers.h"

namespace special_pages_internal {

int32_t LoadDialogWindow(bundle::Bundle* bundle, const char* name, std::unique_ptr<toolkit::Window>* out)
{
    std::string error;
    const int32_t status = toolkit::CreateWindowFromDescription(*bundle, kDescription, name, out, &error);
    if (status != 0)
        diagnostics::Report("Special pages: %s", error.c_str());
    return status;
}

toolkit::View* Find(toolkit::Window* window, int32_t id)
{
    return window->findView({kSignature, id});
}

void JobSettingsArea::setUp(bundle::Bundle* bundle, toolkit::Window* window, const Stock* jobStock, int32_t summaryID,
                            int32_t iconID, int32_t labelID)
{
    present = jobStock != nullptr;
    if (jobStock)
        stock = *jobStock;
    toolkit::View* summary = Find(window, summaryID);
    SetupTextViewControl(summary, 10);
    SetLocalizedStaticText(bundle, "Job Settings Label", Find(window, labelID));
    data.bundle = bundle;
    // Points at the area's own copy, so the caller's job stock need not outlive this call. Without
    // a job stock it is null, whatever the copy still holds.
    data.stock = present ? &stock : nullptr;
    data.context = kJobContextJobLevel;
    data.iconView = Find(window, iconID);
    ShowStockSummary(bundle, summary, data.stock, kJobContextJobLevel);
    InitializeStockMenuButton(nullptr, &data);
}

void StockArea::setUp(bundle::Bundle* bundle, toolkit::Window* window, Stock* stock, int32_t mode, JobContext context,
                      int32_t buttonID, int32_t summaryID, int32_t iconID, int32_t labelID)
{
    data.bundle = bundle;
    data.stock = stock;
    data.dialogMode = mode;
    data.context = context;
    data.summaryView = Find(window, summaryID);
    data.iconView = Find(window, iconID);
    SetupTextViewControl(data.summaryView, 10);
    // A label ID of 0 means there is no label to fill.
    if (labelID)
        SetLocalizedStaticText(bundle, "Paper Summary:", Find(window, labelID));
    // The data is filled before its address is handed over, and show comes last because it reads
    // the same fields.
    InitializeStockMenuButton(Find(window, buttonID), &data);
    show();
}

void StockArea::setStock(Stock* stock)
{
    // Only the pointer is kept, so the stock has to stay alive for as long as the area shows it.
    data.stock = stock;
    show();
}

void StockArea::show()
{
    ShowStockSummary(data.bundle, data.summaryView, data.stock, data.context);
    if (data.iconView)
        data.iconView->setNeedsDisplay();
}

void SetPicture(toolkit::View* view, const char* name)
{
    if (!view || !name)
        return;
    const std::u16string text = toolkit::Utf8ToUtf16(name);
    // The length is given in bytes: a name of 10 UTF-16 units is stored as 20 bytes.
    view->setProperty(kIconPropertyCreator, kIconPropertyTag, text.data(), text.size() * sizeof(char16_t));
    InitializeIcon(view);
    view->setNeedsDisplay();
}

void LimitPageField(toolkit::View* field)
{
    static const auto allowed =
        std::make_shared<const toolkit::CharacterSet>(toolkit::CharacterSet::fromString("0123456789, -"));
    LimitInputLengthAndCharacters(field, 1, 0, allowed);
}

std::string FieldText(toolkit::View* field)
{
    const auto* text = toolkit::AsKind<toolkit::TextField>(field);
    return text ? text->text() : std::string();
}

void SetFieldText(toolkit::View* field, const std::string& text)
{
    if (auto* f = toolkit::AsKind<toolkit::TextField>(field))
        f->setText(text);
}

// Writes *empty only when it returns true; a "too short" notification counts as not empty.
bool IsPageFieldNotification(const toolkit::Event& event, bool* empty)
{
    if (event.eventClass() != kEventClassInputLimit)
        return false;
    if (event.kind() == kEventInputEmpty) {
        *empty = true;
        return true;
    }
    if (event.kind() == kEventInputSufficient || event.kind() == kEventInputTooShort) {
        *empty = false;
        return true;
    }
    return false;
}

} // namespace special_pages_internal

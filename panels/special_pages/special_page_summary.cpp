// The attribute column of the special pages list.

#include <string>
#include <vector>

#include "model/stock_menus.h"
#include "panels/special_pages/special_pages_panel.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/keyword_maps.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/ppd_access.h"
#include "vocabulary/settings_maps.h"
#include "settings/print_settings.h"
#include "settings/ticket_keys.h"

namespace {
// when there is none.
std::string ChoiceTextForValue(const char* keyword, int32_t value)
{
    // Goes from the ticket value to the PPD choice and from there to the choice's text. A missing
    // step gives an empty string, which Add then leaves out of the summary.
    const char* choice = PPDChoiceForTicketValue(keyword, value);
    ppd_file_t* ppd = PPDGetCurrent();
    if (!choice || !ppd)
        return {};
    plist::Ref<plist::String> text = PPDCopyChoiceText(ppd, keyword, choice);
    return text ? text->utf8() : std::string();
}

// The type text as the stock summary words it, without its "- ": the summary
// of a special-page stock that has nothing set but its type.
std::string StockTypeText(bundle::Bundle* bundle, const Stock& stock)
{
    Stock typeOnly(static_cast<const plist::Dictionary*>(nullptr));
    typeOnly.setType(stock.type());
    // The colour is unset explicitly, while modulus and custom type are carried over along with
    // the type.
    typeOnly.setColor(kUnsetValue);
    typeOnly.setModulus(stock.modulus());
    typeOnly.setCustomType(stock.customType());
    plist::Ref<plist::String> line = GenerateStockSummary(bundle, kJobContextException, &typeOnly, "");
    std::string text = line ? line->utf8() : std::string();
    // Searching backwards from position 0 tests only the start, so "- Plain" becomes "Plain" and a
    // dash further in stays.
    if (text.rfind("- ", 0) == 0)
        text.erase(0, 2);
    return text;
}

// Drops empty texts and kStringNotFound, so that an attribute without wording leaves no gap
// between two separators. Callers can therefore pass lookup results on unchecked.
void Add(std::vector<std::string>& items, std::string text)
{
    if (!text.empty() && text != kStringNotFound)
        items.push_back(std::move(text));
}

// The localized label of `value` in `map`; empty when the map lacks it.
std::string MapText(bundle::Bundle* bundle, const SettingMap* map, int32_t value)
{
    const char* key = LocalizedKeyForTicketValue(map, value);
    return key ? CopyLocalizedString(bundle, key) : std::string();
}

// Appends source, size, colour and type in that order, leaving out unset ones. For the post-print
// inserter the feature's name stands in for all four.
void AddStockItems(bundle::Bundle* bundle, const Stock& stock, std::vector<std::string>& items)
{
    if (stock.source() != kStockSourcePostPrintInserter) {
        Add(items, CopyStockSourceText(stock.source()));
        if (stock.size() != kUnsetValue)
            Add(items, ChoiceTextForValue("PageSize", stock.size()));
        if (stock.color() != kUnsetValue) {
            // A custom colour takes its text from the stock itself; the others are looked up as
            // PPD choices.
            if (stock.color() == kStockColorCustom)
                Add(items, stock.customColor()->utf8());
            else
                Add(items, ChoiceTextForValue("MediaColor", stock.color()));
        }
        if (stock.type() != kUnsetValue)
            Add(items, StockTypeText(bundle, stock));
    } else {
        plist::Ref<plist::String> name =
            CopyLocalizedStringForInstalledFeatureFromPlugin(kPostPrintInserterFeatureKey, bundle);
        if (name)
            Add(items, name->utf8());
    }
}

} // namespace

// Collects the paper name, then what is particular to the kind of page, then the stock items, and
// joins them. The kind comes from the object's dynamic type, so no panel context is needed.
std::string CopySpecialPageSummary(bundle::Bundle* bundle, PMTicketRef ticket, const SpecialPage* page)
{
    if (!page)
        return {};
    std::vector<std::string> items;
    const Stock& stock = page->stock();
    if (!stock.customName()->utf8().empty()) {
        const std::string label = CopyLocalizedString(bundle, "Paper Name Label");
        if (label != kStringNotFound)
            items.push_back(FormatLocalizedString("%@ %@", {label, stock.customName()}));
    }
    if (const auto* cover = dynamic_cast<const Cover*>(page)) {
        // The sides a cover offers follow the job's two-sided setting.
        const std::optional<settings::TwoSided> sides =
            ticket ? settings::ReadTwoSided(*ticket, PPDGetCurrent()) : std::nullopt;
        // Without a ticket or a two-sided setting the one-sided wording is used.
        const SettingMap* map =
            sides && *sides != settings::TwoSided::OneSided ? CoverSidesDuplexImagedMap : CoverSidesSimplexImagedMap;
        Add(items, MapText(bundle, map, cover->sidesImaged()));
    } else if (const auto* insert = dynamic_cast<const Insert*>(page)) {
        // The quantity is listed whatever its value: 3 gives the label followed by "[3]".
        const std::string label = CopyLocalizedString(bundle, "InsertSummaryQuantity");
        if (label != kStringNotFound)
            items.push_back(FormatLocalizedString("%@ [%d]", {label, insert->quantity()}));
    } else if (const auto* range = dynamic_cast<const ExceptionPage*>(page)) {
        if (range->plex() != kUnsetValue)
            Add(items, MapText(bundle, PlexMap, range->plex()));
    }
    AddStockItems(bundle, stock, items);
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, so three items give "A; B; C", one
        // item stands alone and none gives an empty string.
        if (i)
            text += "; ";
        text += items[i];
    }
    return text;
}

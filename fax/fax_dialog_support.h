#pragma once

// Helpers the fax dialogs share: loading their windows, texts from the fax
// table, notices and command handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"

namespace faxui {

inline constexpr toolkit::FourCharCode kOKCommand = toolkit::FourCC("ok  ");
inline constexpr toolkit::FourCharCode kCancelCommand = toolkit::FourCC("not!");
inline constexpr toolkit::FourCharCode kHelpCommand = toolkit::FourCC("Ohlp");

/// Window `name` of the description "LANFax", with every text whose key the
/// fax table holds shown from that table. Null (and a line on stderr) when
/// it cannot be made.
std::unique_ptr<toolkit::Window> LoadFaxWindow(bundle::Bundle* bundle, const char* name);

/// A view of `window` by layout name; null when absent.
toolkit::View* Find(toolkit::Window* window, const char* name);

/// The text of a text field (empty for another view).
std::string FieldText(toolkit::View* field);
void SetFieldText(toolkit::View* field, const std::string& text);

/// A notice with one OK button (texts from the fax table unless the header
/// key is "Alert Header", which the main table holds).
void ShowFaxNotice(bundle::Bundle* bundle, const char* headerKey, const char* messageKey, const std::string& message);

/// Installs `handler` for command events on `window`; removed with the result.
toolkit::ScopedEventHandler OnCommand(toolkit::Window* window, std::function<int32_t(toolkit::FourCharCode)> handler);

} // namespace faxui

/*
 * Creates the fax dialogs' windows with the fax table's texts in them, and offers short helpers
 * for fields, notices and commands. LoadFaxWindow comes first: it builds the window from its
 * description and walks the views, and FaxTableText decides for each key whether the table's text
 * replaces the described one. Find and the field helpers then work on the window it returned.
 */
#include "fax/fax_dialog_support.h"

#include <cstdio>

#include "fax/fax_options.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/dialogs.h"
#include "vocabulary/localized_text.h"

namespace faxui {

namespace {

// The fax table's text of `key`, or nothing when the table lacks it;
// `marked` keeps a title's mnemonic marker.
bool FaxTableText(const bundle::Bundle* bundle, const std::string& key, std::string* text, bool marked = false)
{
    if (key.empty())
        return false;
    // A sentinel fallback tells an absent key from one whose text is empty.
    static const std::string kAbsent = "\x01";
    std::string t = marked ? bundle->localizedTitle(key, kAbsent, kLANFaxStrings)
                           : bundle->localizedString(key, kAbsent, kLANFaxStrings);
    // The output is left untouched on a miss, so the callers keep the text from the window
    // description.
    if (t == kAbsent)
        return false;
    *text = std::move(t);
    return true;
}

} // namespace

std::unique_ptr<toolkit::Window> LoadFaxWindow(bundle::Bundle* bundle, const char* name)
{
    if (!bundle)
        return nullptr;
    std::unique_ptr<toolkit::Window> window;
    std::string error;
    if (toolkit::CreateWindowFromDescription(*bundle, "LANFax", name, &window, &error) != 0 || !window) {
        std::fprintf(stderr, "LAN fax: %s\n", error.c_str());
        return nullptr;
    }
    std::string text;
    if (FaxTableText(bundle, window->titleKey(), &text))
        window->setLocalizedTitle(text, window->titleKey());
    window->root()->forEach([&](toolkit::View& view) {
        std::string t;
        // The same flag picks the lookup and the setter, so a title with its marker never goes to
        // the plain setter.
        const bool mnemonic = toolkit::KindTakesMnemonic(view.kind());
        if (FaxTableText(bundle, view.titleKey(), &t, mnemonic)) {
            if (mnemonic)
                view.setLocalizedTitleWithMnemonic(t, view.titleKey());
            else
                view.setLocalizedTitle(t, view.titleKey());
        }
        if (auto* tabs = toolkit::AsKind<toolkit::TabControl>(&view)) {
            for (size_t i = 0; i < tabs->tabs().size(); ++i) {
                // The key is copied because setTabTitle changes the tab it comes from. That call
                // counts tabs from 1, the vector from 0.
                const std::string key = tabs->tabs()[i].titleKey;
                if (FaxTableText(bundle, key, &t))
                    tabs->setTabTitle(i + 1, t, key);
            }
        }
        if (auto* list = toolkit::AsKind<toolkit::ListView>(&view)) {
            // The columns are copied, removed and added again in the same order; one whose key the
            // table lacks goes back unchanged.
            std::vector<toolkit::ListColumn> columns = list->columns();
            list->removeAllColumns();
            for (toolkit::ListColumn& c : columns) {
                if (FaxTableText(bundle, c.titleKey, &t))
                    c.title = t;
                list->addColumn(c);
            }
        }
    });
    return window;
}

toolkit::View* Find(toolkit::Window* window, const char* name)
{
    return window ? window->findViewByName(name) : nullptr;
}

std::string FieldText(toolkit::View* field)
{
    auto* f = toolkit::AsKind<toolkit::TextField>(field);
    return f ? f->text() : std::string();
}

void SetFieldText(toolkit::View* field, const std::string& text)
{
    if (auto* f = toolkit::AsKind<toolkit::TextField>(field))
        f->setText(text);
}

void ShowFaxNotice(bundle::Bundle* bundle, const char* headerKey, const char* messageKey, const std::string& message)
{
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = headerKey;
    // The header key must not be null, as a string is built from it; that also makes the
    // comparison one of characters, not of pointers.
    alert.title = std::string(headerKey) == "Alert Header" ? CopyLocalizedString(bundle, headerKey)
                                                           : CopyFaxString(bundle, headerKey);
    alert.messageKey = messageKey;
    alert.message = message;
    alert.cancelButton = 1;
    int32_t button = 0;
    toolkit::RunAlert(alert, &button);
}

toolkit::ScopedEventHandler OnCommand(toolkit::Window* window, std::function<int32_t(toolkit::FourCharCode)> handler)
{
    toolkit::ScopedEventHandler h;
    // The handler moves into the installed function, so whatever it refers to must last until the
    // returned object is gone.
    h.install(window, {{toolkit::kEventClassCommand, toolkit::kEventCommandProcess}},
              [handler = std::move(handler)](toolkit::Event& e) { return handler(e.command.id); });
    return h;
}

} // namespace faxui

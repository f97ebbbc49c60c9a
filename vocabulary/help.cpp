/*
 * Finds a bundle's help book by the name in its information dictionary and has the toolkit open it
 * at a page or an anchor, raising an alert when there is no program to open it with.
 */
#include "vocabulary/help.h"

#include <string>

#include "platform/system/services.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/types.h"

int32_t ReportNoURLOpener(const bundle::Bundle* bundle)
{
    if (!bundle)
        return toolkit::kParamErr;
    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.windowName = "NoURLOpener";
    alert.titleKey = "NoURLOpenerTitle";
    alert.title = bundle->localizedString(alert.titleKey, alert.titleKey);
    alert.messageKey = "NoURLOpenerMessage";
    alert.message = bundle->localizedString(alert.messageKey, alert.messageKey);
    alert.cancelButton = 1; // the one "OK"
    int32_t button = 0;
    // The alert has a single button, so which one was pressed is not passed on.
    return toolkit::RunAlert(alert, &button);
}

int32_t DisplayHelp(const bundle::Bundle* bundle, const char* page, const char* anchor)
{
    if (!bundle || !bundle->infoDictionary())
        return toolkit::kParamErr;
    auto* name = bundle->infoDictionary()->getAs<plist::String>("CFBundleHelpBookName");
    if (!name || name->utf8().empty())
        return toolkit::kParamErr;
    std::string book = bundle->resourcePath(name->utf8(), "");
    if (book.empty())
        return toolkit::kFileNotFoundErr;
    // Empty strings count as not given, the same as null.
    bool hasPage = page && *page;
    bool hasAnchor = anchor && *anchor;
    const int32_t status = hasAnchor && !hasPage
                               ? toolkit::LookUpHelpAnchor(book, anchor)
                               : toolkit::OpenHelpPage(book, hasPage ? page : "", hasAnchor ? anchor : "");
    // Nothing opens and nothing else would say so.
    if (status == toolkit::kNoURLOpenerErr)
        ReportNoURLOpener(bundle);
    return status;
}

/*
 * Finds a bundle's help book through its information dictionary and opens it, after checking in
 * turn for the bundle, the book's name and its folder.
 */
#include "vocabulary/help.h"

#include <string>

#include "platform/system/services.h"
#include "platform/toolkit/types.h"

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
    bool hasPage = page && *page;
    bool hasAnchor = anchor && *anchor;
    // An anchor alone does not say which page holds it, so it is looked up in the whole book.
    if (hasAnchor && !hasPage)
        return toolkit::LookUpHelpAnchor(book, anchor);
    return toolkit::OpenHelpPage(book, hasPage ? page : "", hasAnchor ? anchor : "");
}

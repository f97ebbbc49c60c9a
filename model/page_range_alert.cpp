/*
 * Turns a failed page field status into a caution alert. The status selects a pair of text keys,
 * the bundle supplies the localized texts, and the toolkit shows them.
 */
#include "model/page_ranges.h"
#include "platform/bundle/bundle.h"
#include "platform/toolkit/dialogs.h"
#include "vocabulary/localized_text.h"
#include "vocabulary/numbers.h"

int32_t SpecialPagesUserNotification(int32_t status, bundle::Bundle* bundle)
{
    const char* titleKey = nullptr;
    const char* messageKey = nullptr;
    switch (status) {
    case kPageRangeTooLarge:
        titleKey = "Page Number Limit Title";
        messageKey = "Page Number Limit";
        break;
    case kPageRangeMalformed:
        titleKey = "Invalid Pages Title";
        messageKey = "Invalid Page Ranges";
        break;
    case kPageRangeReversed:
        titleKey = "Invalid Ranges Title";
        messageKey = "Invalid Range Order";
        break;
    case kPageRangeBelowOne:
        titleKey = "Invalid Page Numbers Title";
        messageKey = "Invalid Page Numbers Message";
        break;
    // Decided before the bundle is checked, so success and kPageRangeParamErr return 0 even
    // without a bundle.
    default:
        return 0;
    }
    if (!bundle)
        return kPageRangeParamErr;

    toolkit::AlertSpec alert;
    alert.type = toolkit::AlertType::Caution;
    alert.titleKey = titleKey;
    alert.title = CopyLocalizedString(bundle, titleKey);
    alert.messageKey = messageKey;
    alert.message = CopyLocalizedString(bundle, messageKey);
    // This message alone is used as a format: the largest page number is filled into it.
    if (status == kPageRangeTooLarge)
        alert.message = FormatLocalizedString(alert.message, {CountDigits(kMaxPageNumber)});
    // No buttons given: the one default button "OK", which Escape presses too.
    alert.cancelButton = 1;
    // The pressed button is not passed on; the caller gets only the result of RunAlert.
    int32_t button = 0;
    return toolkit::RunAlert(alert, &button);
}

// Property-list files read into the records they hold: watermark entries
// (and their glyph arrays) and fax recipient tickets, then written back and
// read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fax/fax_recipient.h"
#include "platform/plist/plist.h"
#include "prefs/preference_files.h"
#include "watermark/watermark_storage.h"

namespace {

void CheckRecord(const WatermarkData& d)
{
    // Every buffer is terminated inside itself, and the glyph count matches
    // what is allocated (touching every glyph lets the sanitizer check it).
    if (!memchr(d.textString, 0, sizeof d.textString) || !memchr(d.filename, 0, sizeof d.filename) ||
        !memchr(d.filePath, 0, sizeof d.filePath) || !memchr(d.fontName, 0, sizeof d.fontName))
        abort();
    if (d.glyphCount < 0 || (d.glyphCount > 0 && !d.glyphs))
        abort();
    volatile uint32_t sum = 0;
    for (int32_t i = 0; i < d.glyphCount; ++i)
        sum = sum + d.glyphs[i];
}

void Entry(const plist::Dictionary* entry)
{
    auto* data = static_cast<WatermarkData*>(calloc(1, sizeof(WatermarkData)));
    ApplyWatermarkEntry(entry, data);
    CheckRecord(*data);
    plist::Ref<plist::Dictionary> again = CreateWatermarkEntry(*data);
    std::string xml = plist::WriteXML(*again);
    plist::Ref<plist::Value> reread = plist::ReadXML(xml, nullptr, true);
    if (!plist::As<plist::Dictionary>(reread.get()))
        abort(); // what we write we must read
    ApplyWatermarkEntry(plist::As<plist::Dictionary>(reread.get()), data);
    CheckRecord(*data);
    ClearWatermarkData(data);
    free(data);
}

void Recipients(const plist::Array* array)
{
    FaxRecipientList list(array);
    FaxRecipientList copy(list);
    plist::Ref<plist::Array> ticket = copy.toTicket();
    if (ticket->count() != list.count())
        abort();
    for (size_t i = 0; i < list.count(); ++i) {
        FaxRecipient* r = list.recipientAtIndex(i);
        DisplayNameFromRecipient(r);
        CopyDialingStringFromFaxNumber(r->faxNumber());
        if (!list.containsRecipient(r))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    std::string error;
    plist::Ref<plist::Value> value =
        plist::ReadXML(std::string_view(reinterpret_cast<const char*>(bytes), size), &error, true);
    MakePropertyListLeavesMutable(value.get());
    if (auto* dict = plist::As<plist::Dictionary>(value.get())) {
        for (const auto& [key, item] : dict->items()) {
            if (auto* entry = plist::As<plist::Dictionary>(item.get())) {
                Entry(entry);
                FaxRecipient r(entry);
                r.toTicket();
            } else if (auto* array = plist::As<plist::Array>(item.get())) {
                Recipients(array);
            }
        }
    } else if (auto* array = plist::As<plist::Array>(value.get())) {
        Recipients(array);
    }
    return 0;
}

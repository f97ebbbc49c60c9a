// A print-dialog extension for the editor tests: its pane keeps the
// watermark list as the Booklet/Watermark panel does and runs the watermark
// editor from two buttons, "New Watermark..." and "Edit Watermark..." (the
// list's first watermark), so that scripts reach the editor through
// ondak-print-dialog. After each run it writes the caller's record and the
// list to standard error, where scripts check them.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <sys/stat.h>

#include "platform/bundle/bundle.h"
#include "platform/system/folders.h"
#include "plugin/pde_plugin.h"
#include "prefs/preference_files.h"
#include "watermark/editor/watermark_editor.h"
#include "watermark/watermark_storage.h"

namespace {

// A plug-in factory hands out an instance whose operation table drives the pane: Prologue
// allocates the context, Initialize adds the two buttons with their handlers, and Terminate
// deletes the context. Prologue has to run first, because it also redirects the support folder
// before Initialize looks for the watermark list. The clicks share no data in memory; each loads
// the list from the preferences file and, when the editor returns 1, writes list and data back.
// The report rereads that file, so it shows what was really stored.
constexpr const char* kFactoryID = "3B9F2D61-8C47-4E1A-B5D0-6A2E9F7C1D83";

// Created in Prologue, passed around as a PMPDEContext and deleted in Terminate. The button
// handlers capture a pointer to it, and as they are members they go away together with it.
struct PaneContext {
    bundle::Bundle* bundle = nullptr;
    toolkit::ScopedEventHandler newHandler, editHandler;
};

// Undoes the cast made in Prologue. A null context stays null, which the operations test for.
PaneContext* Ctx(PMPDEContext c)
{
    return reinterpret_cast<PaneContext*>(c);
}

// Owns one record. calloc makes the strings empty and the pointers null from the start, and
// ClearWatermarkData has to come before free, while the fields can still be read.
struct Record {
    WatermarkData* d = static_cast<WatermarkData*>(std::calloc(1, sizeof(WatermarkData)));
    ~Record()
    {
        ClearWatermarkData(d);
        std::free(d);
    }
};

void Report(const char* what, int32_t status, int32_t result, const WatermarkData& d)
{
    std::fprintf(stderr,
                 "%s: status %d result %d text \"%s\" picture \"%s\" font %s size %d angle %d scale %d density %d "
                 "units %d offsets %.4f %.4f colour %.4f %.4f %.4f %.4f text colour %.4f %.4f %.4f\n",
                 what, status, result, d.textString, d.filename, d.fontName, d.fontSize, d.angle, d.scale, d.density,
                 d.units, double(d.xOffset), double(d.yOffset), double(d.wellColorRed), double(d.wellColorGreen),
                 double(d.wellColorBlue), double(d.wellColorAlpha), double(d.fontColorRed), double(d.fontColorGreen),
                 double(d.fontColorBlue));
    plist::Ref<plist::Array> list;
    std::string names;
    if (loadWatermarkList(kWatermarksPreferenceFile, &list) && list)
        for (size_t i = 0; i < list->count(); ++i)
            if (auto* s = list->atAs<plist::String>(i))
                names += (names.empty() ? "" : ", ") + s->utf8();
    std::fprintf(stderr, "list: %s\n", names.c_str());
    // Every entry of the file, listed or not.
    std::string entries;
    plist::Ref<plist::Value> file = CopyXMLData(kWatermarksPreferenceFile);
    // An entry left behind under an old name shows up here although the list line no longer has
    // it.
    if (auto* dict = plist::As<plist::Dictionary>(file.get()))
        for (const auto& [key, value] : dict->items())
            if (key != kWatermarkListEntriesKey)
                entries += (entries.empty() ? "" : ", ") + key;
    std::fprintf(stderr, "entries: %s\n", entries.c_str());
}

void EditNew(PaneContext* c)
{
    Record r;
    r.d->pageWidth = 612;
    r.d->pageHeight = 792;
    int32_t result = 0;
    int32_t st = RunModalWatermarkEditorDialog(c->bundle, r.d, nullptr, "New Watermark", &result);
    if (st == 0 && result == 1) {
        plist::Ref<plist::Array> list;
        loadWatermarkList(kWatermarksPreferenceFile, &list);
        // With no list stored yet the load leaves this null, and the first watermark starts a new
        // one.
        if (!list)
            list = plist::Array::createMutable();
        // EditFirst later takes this string from the list to look the data up, so both must go by
        // the same name.
        list->append(plist::String::create(WatermarkName(*r.d)).get());
        saveWatermarkData(kWatermarksPreferenceFile, r.d);
        saveWatermarkList(kWatermarksPreferenceFile, list.get());
    }
    Report("new", st, result, *r.d);
}

void EditFirst(PaneContext* c)
{
    plist::Ref<plist::Array> list;
    // With nothing to edit the click ends here and prints no report.
    if (!loadWatermarkList(kWatermarksPreferenceFile, &list) || !list || list->count() == 0)
        return;
    std::string name = list->atAs<plist::String>(0)->utf8();
    Record kept, edited;
    loadWatermarkData(kWatermarksPreferenceFile, name, kept.d);
    // Decided by the text alone: a record with an empty text string is opened as a non-text
    // watermark.
    kept.d->isText = kept.d->textString[0] != '\0';
    kept.d->pageWidth = 612;
    kept.d->pageHeight = 792;
    // The editor works on a copy; the caller's record changes only on OK.
    *edited.d = *kept.d;
    // The struct copy duplicated the glyph pointer. Both records are cleared at the end, so only
    // kept may go on holding it.
    edited.d->glyphs = nullptr;
    edited.d->glyphCount = 0;
    int32_t result = 0;
    int32_t st = RunModalWatermarkEditorDialog(c->bundle, edited.d, nullptr, "Edit Watermark", &result);
    WatermarkData* shown = kept.d;
    if (st == 0 && result == 1) {
        // The name may have changed in the editor. If "Draft" became "Final", saving alone would
        // leave the "Draft" entry in the file. Slot 0 of the list is then overwritten, which keeps
        // the watermark's position.
        removeWatermarkData(kWatermarksPreferenceFile, name);
        list->set(0, plist::String::create(WatermarkName(*edited.d)).get());
        saveWatermarkData(kWatermarksPreferenceFile, edited.d);
        saveWatermarkList(kWatermarksPreferenceFile, list.get());
        shown = edited.d;
    }
    Report("edit", st, result, *shown);
}

OSStatus Prologue(PMPDEContext* context, OSType* creator, OndakValueRef* kind, OndakValueRef* title, uint32_t* w,
                  uint32_t* h)
{
    auto* c = new (std::nothrow) PaneContext;
    if (!c)
        return kPMInvalidPDEContext;
    // The address of a function in this module leads to the bundle the module was loaded from.
    c->bundle = bundle::Bundle::containingAddress(reinterpret_cast<const void*>(&Prologue));
    // The script runner gives every run a temporary HOME; the shared
    // watermarks file goes below it, never into the machine's folder.
    if (const char* home = getenv("HOME")) {
        std::string support = std::string(home) + "/Application Support";
        // Fails when an earlier run has already made the folder, so the result is not looked at.
        mkdir(support.c_str(), 0755);
        systemfolders::SetSupportFolder(support);
    }
    *context = reinterpret_cast<PMPDEContext>(c);
    *creator = toolkit::FourCC("Otst");
    *kind = OndakStringCreateWithUTF8("com.ondak.test.watermark-editor");
    *title = OndakStringCreateWithUTF8("Watermarks");
    *w = 400;
    *h = 120;
    return 0;
}

// The parent owns the button; the returned pointer is only for installing the handler. With a
// height of 24, the buttons at 20 and 54 end at 44 and 78, within the pane's 120.
toolkit::View* AddButton(toolkit::View* parent, int32_t number, float y, const char* key)
{
    auto button =
        toolkit::View::create(toolkit::ViewKind::PushButton, {toolkit::FourCC("Otst"), number}, {20, y, 200, 24});
    button->setLocalizedTitle(key, key);
    toolkit::View* raw = button.get();
    parent->addSubview(std::move(button));
    return raw;
}

OSStatus Initialize(PMPDEContext context, PMPDEFlags*, PMPDERef, OndakViewRef parentView, OndakPrintSessionRef)
{
    PaneContext* c = Ctx(context);
    auto* parent = reinterpret_cast<toolkit::View*>(parentView);
    if (!c || !parent)
        return kPMInvalidPDEContext;
    plist::Ref<plist::Array> list;
    // Defaults are made only when no list can be loaded, so reopening the pane keeps what was
    // saved before.
    if (!loadWatermarkList(kWatermarksPreferenceFile, &list))
        CreateDefaultWatermarks(c->bundle);
    c->newHandler.install(AddButton(parent, 1, 20, "New Watermark..."),
                          {{toolkit::kEventClassControl, toolkit::kEventControlHit}}, [c](toolkit::Event&) {
                              EditNew(c);
                              return toolkit::kNoErr;
                          });
    c->editHandler.install(AddButton(parent, 2, 54, "Edit Watermark..."),
                           {{toolkit::kEventClassControl, toolkit::kEventControlHit}}, [c](toolkit::Event&) {
                               EditFirst(c);
                               return toolkit::kNoErr;
                           });
    return 0;
}

// The pane has no settings to exchange, so it only checks that both context and session are there.
// A null context gives the same error as a missing session.
OSStatus Sync(PMPDEContext context, OndakPrintSessionRef session, uint8_t)
{
    return Ctx(context) && session ? 0 : kPMSyncWithoutSession;
}

OSStatus GetSummaryText(PMPDEContext context, OndakValueRef* titles, OndakValueRef* values)
{
    *titles = nullptr;
    *values = nullptr;
    return Ctx(context) ? 0 : kPMInvalidPDEContext;
}

OSStatus OpenOrClose(PMPDEContext context)
{
    return Ctx(context) ? 0 : kPMInvalidPDEContext;
}

OSStatus Terminate(PMPDEContext context, OSStatus)
{
    delete Ctx(context);
    return 0;
}

// The order of the entries decides their role; OpenOrClose fills both the open and the close slot.
const PDEPaneOperations kOperations = {Prologue, Initialize, Sync, GetSummaryText, OpenOrClose, OpenOrClose, Terminate};

int32_t QueryInterface(void* instance, OndakUUIDBytes iid, void** out)
{
    return QueryInterfaceWithOperations(instance, iid, out, kOperations);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* WatermarkEditorPaneFactory(void*, OndakUUIDRef type)
{
    OndakUUIDRef wanted = OndakUUIDCreateFromString(kOndakPDEPlugInTypeString);
    const bool ours = OndakUUIDEqual(type, wanted);
    // The comparison result is already held in ours, so the UUID can be released before either
    // return value is chosen.
    OndakUUIDRelease(wanted);
    return ours ? CreatePlugInInstance(kFactoryID, QueryInterface) : nullptr;
}

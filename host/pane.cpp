/*
 * Drives one plug-in pane through the function table of its interface, from loading to release.
 * The calls have an order: load fills the interface pointer the others go through, prologue
 * obtains the context they pass on, and initialize ties the pane to a session and a parent view.
 * Flags record how far the pane got, so close and terminate do nothing when there is nothing to
 * end or it has already ended.
 */
#include "host/pane.h"

#include "platform/bundle/bundle.h"

namespace host {

namespace {

// Consumes the caller's reference, so the value must not be used afterwards. A negative length
// gives an empty string.
std::string TakeString(OndakValueRef value)
{
    std::string text;
    const long length = OndakStringGetUTF8(value, nullptr, 0);
    if (length >= 0) {
        // One byte more for the terminator: a length of 5 gets a buffer of 6, cut back to 5 after
        // the copy.
        text.resize(static_cast<size_t>(length) + 1);
        OndakStringGetUTF8(value, text.data(), text.size());
        text.resize(static_cast<size_t>(length));
    }
    OndakValueRelease(value);
    return text;
}

} // namespace

Pane::~Pane()
{
    // Reaches the plug-in only if nobody ended the pane before; an earlier status, such as that of
    // a cancel, stands.
    terminate(0);
    release();
}

void* Pane::exportedSymbol(const std::string& name) const
{
    return plugIn_.bundle ? plugIn_.bundle->symbol(name) : nullptr;
}

int32_t Pane::load(const std::string& bundlePath, std::string* error)
{
    bundlePath_ = bundlePath;
    return printing::LoadPlugIn(bundlePath, kOndakPDEPlugInTypeString, kOndakPDEInterfaceString, &plugIn_, error);
}

int32_t Pane::prologue()
{
    OndakValueRef kind = nullptr, title = nullptr;
    const int32_t status = interface()->vtable->Prologue(&context_, &creator_, &kind, &title, &maxWidth_, &maxHeight_);
    kind_ = TakeString(kind);
    title_ = TakeString(title);
    // Only success arms terminate: a pane whose Prologue failed is released without a Terminate
    // call.
    prologued_ = status == 0;
    return status;
}

int32_t Pane::initialize(printing::PrintSession* session, OndakViewRef parentView)
{
    PMPDEFlags flags = 0;
    // The plug-in receives this object's address, so a Pane must stay where it is; PrintDialog
    // holds panes by unique_ptr, and a growing vector does not move them.
    const int32_t status = interface()->vtable->Initialize(context_, &flags, reinterpret_cast<PMPDERef>(this),
                                                           parentView, reinterpret_cast<OndakPrintSessionRef>(session));
    initialized_ = status == 0;
    return status;
}

int32_t Pane::sync(printing::PrintSession* session, uint8_t direction)
{
    return interface()->vtable->Sync(context_, reinterpret_cast<OndakPrintSessionRef>(session), direction);
}

namespace {

// Unlike TakeString, leaves the reference alone: the elements belong to the array that summary
// releases as a whole.
std::string ValueText(OndakValueRef value)
{
    const long length = OndakStringGetUTF8(value, nullptr, 0);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    OndakStringGetUTF8(value, text.data(), text.size());
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace

int32_t Pane::summary(std::vector<SummaryLine>* lines)
{
    lines->clear();
    if (!initialized_ || !interface()->vtable->GetSummaryText)
        return 0;
    OndakValueRef titles = nullptr;
    OndakValueRef values = nullptr;
    const int32_t status = interface()->vtable->GetSummaryText(context_, &titles, &values);
    if (status == 0 && titles) {
        const long count = OndakArrayGetCount(titles);
        const long valueCount = values ? OndakArrayGetCount(values) : 0;
        for (long i = 0; i < count; ++i)
            lines->push_back({ValueText(OndakArrayGetValueAtIndex(titles, i)),
                              i < valueCount ? ValueText(OndakArrayGetValueAtIndex(values, i)) : std::string()});
    }
    // The arrays are the caller's.
    OndakValueRelease(titles);
    OndakValueRelease(values);
    return status;
}

int32_t Pane::open()
{
    if (opened_)
        return 0;
    // Set whatever Open returns, so a pane whose Open failed still gets its Close.
    opened_ = true;
    return interface()->vtable->Open(context_);
}

int32_t Pane::close()
{
    if (!opened_)
        return 0;
    opened_ = false;
    return interface()->vtable->Close(context_);
}

int32_t Pane::terminate(int32_t status)
{
    if (!prologued_ || terminated_)
        return 0;
    terminated_ = true;
    return interface()->vtable->Terminate(context_, status);
}

void Pane::release()
{
    if (plugIn_.interface) {
        // Release takes the address of a pointer, so it gets a local copy; clearing the member
        // then keeps a second release, as from the destructor, from releasing the object twice.
        void* object = plugIn_.interface;
        interface()->vtable->plugInHeader.Release(&object);
        plugIn_.interface = nullptr;
    }
    printing::ReleasePlugInInstance(&plugIn_);
}

} // namespace host

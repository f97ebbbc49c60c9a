/*
 * Delivers events along a chain of targets. Each target owns its handler entries, while a global
 * table maps ids to weak pointers, so a stale reference is recognised without touching a dead
 * target. A send fills a frame with the target's handlers, runs them, then the target's standard
 * behaviour, and refills the frame from the parent while nothing answers. The event points to the
 * current frame, which lets a handler run the rest of the chain from inside its own call.
 */
#include "platform/toolkit/event.h"

#include <algorithm>
#include <unordered_map>

#include "platform/toolkit/application.h"
#include "platform/toolkit/view.h"

namespace toolkit {

struct EventTarget::Entry {
    uint64_t id = 0;
    std::vector<EventType> types;
    EventHandlerFunction function;
    EventTarget* target = nullptr;
    // A frame may still hold an entry after its removal; this flag makes the dispatch skip it.
    bool removed = false;

    bool handles(const Event& e) const
    {
        for (const EventType& t : types)
            if (t.eventClass == e.eventClass() && t.kind == e.kind())
                return true;
        return false;
    }
};

namespace {

// Installed handlers by reference, so that a stale reference is recognised.
std::unordered_map<uint64_t, std::weak_ptr<EventTarget::Entry>>& Registry()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* registry = new std::unordered_map<uint64_t, std::weak_ptr<EventTarget::Entry>>();
    return *registry;
}

uint64_t NextHandlerID()
{
    static uint64_t next = 1;
    return next++;
}

} // namespace

// Where a dispatch stands: the target, the handlers it had when the dispatch
// reached it (newest first), and the next one to run.
struct DispatchFrame {
    EventTarget* target = nullptr;
    // Shared with the target, so it can still be read after the target is destroyed.
    std::shared_ptr<bool> alive;
    std::vector<std::shared_ptr<EventTarget::Entry>> handlers;
    size_t next = 0;
    bool consumed = false; // a handler ran the rest of the chain itself
};

class EventDispatcher {
public:
    // Copies the list, so handlers may install or remove others while it is walked. One added to
    // this target now waits for the next dispatch; a parent's list is copied only when the
    // dispatch gets there.
    static void enter(DispatchFrame& f, EventTarget* target)
    {
        f.target = target;
        f.alive = target->alive_;
        f.handlers.assign(target->handlers_.rbegin(), target->handlers_.rend());
        f.next = 0;
        f.consumed = false;
    }

    static int32_t run(Event& e, DispatchFrame& f)
    {
        while (f.target) {
            while (f.next < f.handlers.size()) {
                // `next` moves on before the call, so a copy of the frame made by callNext starts
                // after the running handler.
                std::shared_ptr<EventTarget::Entry> entry = f.handlers[f.next++];
                if (entry->removed || !entry->handles(e))
                    continue;
                // Hold the function while it runs: the handler may remove itself.
                EventHandlerFunction fn = entry->function;
                void* saved = e.continuation_;
                e.continuation_ = &f;
                bool savedConsumed = f.consumed;
                f.consumed = false;
                int32_t r = fn(e);
                bool consumed = f.consumed;
                f.consumed = savedConsumed;
                e.continuation_ = saved;
                // A handler that ran the rest itself ends the dispatch even when it answers
                // kEventNotHandledErr; otherwise the chain would run twice.
                if (consumed || r != kEventNotHandledErr)
                    return r;
                if (!*f.alive)
                    return kEventNotHandledErr;
            }
            if (!*f.alive)
                return kEventNotHandledErr;
            EventTarget* target = f.target;
            void* saved = e.continuation_;
            // With no frame set, callNextHandler answers kEventNotHandledErr when standard
            // behaviour calls it.
            e.continuation_ = nullptr;
            int32_t r = target->standardHandler(e);
            e.continuation_ = saved;
            if (r != kEventNotHandledErr)
                return r;
            // Standard behaviour may have destroyed the target, and parentTarget must not be
            // called on it then.
            if (!*f.alive)
                return kEventNotHandledErr;
            EventTarget* parent = target->parentTarget();
            if (!parent)
                return kEventNotHandledErr;
            enter(f, parent);
        }
        return kEventNotHandledErr;
    }

    // Continues in a copy of the frame. With A, B and C installed in that order, C runs with
    // `next` at 1; the copy starts there and runs B, A, the standard behaviour and the parents.
    // The original keeps its place and is only marked consumed.
    static int32_t callNext(Event& e)
    {
        auto* current = static_cast<DispatchFrame*>(e.continuation_);
        if (!current)
            return kEventNotHandledErr;
        current->consumed = true;
        DispatchFrame f = *current;
        f.consumed = false;
        if (!*f.alive)
            return kEventNotHandledErr;
        return run(e, f);
    }

    static int32_t send(EventTarget* target, Event& e)
    {
        Application::shared().observe(*target, e);
        DispatchFrame f;
        enter(f, target);
        void* saved = e.continuation_;
        int32_t r = run(e, f);
        e.continuation_ = saved;
        return r;
    }
};

void Event::setParameter(FourCharCode name, const void* bytes, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    // Null `bytes` stores an empty value whatever `size` says, so parameter() then finds the name
    // instead of returning null.
    parameters_[name] = b ? std::vector<uint8_t>(b, b + size) : std::vector<uint8_t>();
}

const std::vector<uint8_t>* Event::parameter(FourCharCode name) const
{
    auto it = parameters_.find(name);
    return it == parameters_.end() ? nullptr : &it->second;
}

int32_t Event::callNextHandler()
{
    return EventDispatcher::callNext(*this);
}

EventTarget::EventTarget() : alive_(std::make_shared<bool>(true)) {}

// Clears the flag that frames share, marks the entries so that running dispatches skip them, and
// drops their ids so that old references no longer resolve.
EventTarget::~EventTarget()
{
    *alive_ = false;
    for (auto& entry : handlers_) {
        entry->removed = true;
        Registry().erase(entry->id);
    }
}

int32_t EventTarget::standardHandler(Event&)
{
    return kEventNotHandledErr;
}

int32_t InstallEventHandler(EventTarget* target, std::vector<EventType> types, EventHandlerFunction handler,
                            EventHandlerRef* outRef)
{
    if (outRef)
        *outRef = {};
    if (!target || types.empty() || !handler)
        return kParamErr;
    auto entry = std::make_shared<EventTarget::Entry>();
    entry->id = NextHandlerID();
    entry->types = std::move(types);
    entry->function = std::move(handler);
    entry->target = target;
    target->handlers_.push_back(entry);
    Registry()[entry->id] = entry;
    if (outRef)
        outRef->id = entry->id;
    return kNoErr;
}

int32_t InstallEventHandler(EventTarget* target, std::vector<EventType> types, EventHandlerProc proc, void* userData,
                            EventHandlerRef* outRef)
{
    // Tested here because the lambda below is never empty, so the other overload's check would not
    // notice a null `proc`.
    if (!proc) {
        if (outRef)
            *outRef = {};
        return kParamErr;
    }
    return InstallEventHandler(
        target, std::move(types), [proc, userData](Event& e) { return proc(e, userData); }, outRef);
}

int32_t RemoveEventHandler(EventHandlerRef ref)
{
    auto it = Registry().find(ref.id);
    if (it == Registry().end())
        return kHandlerNotInstalledErr;
    std::shared_ptr<EventTarget::Entry> entry = it->second.lock();
    Registry().erase(it);
    if (!entry || entry->removed)
        return kHandlerNotInstalledErr;
    // The flag stops dispatches that already hold the entry; the erase keeps it out of later ones.
    entry->removed = true;
    auto& list = entry->target->handlers_;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    return kNoErr;
}

bool IsEventHandlerInstalled(EventHandlerRef ref)
{
    auto it = Registry().find(ref.id);
    if (it == Registry().end())
        return false;
    auto entry = it->second.lock();
    return entry && !entry->removed;
}

int32_t SendEvent(EventTarget* target, Event& event)
{
    if (!target)
        return kParamErr;
    return EventDispatcher::send(target, event);
}

ScopedEventHandler& ScopedEventHandler::operator=(ScopedEventHandler&& other) noexcept
{
    // Without this test, self-assignment would remove the handler being kept.
    if (this != &other) {
        reset();
        ref_ = other.release();
    }
    return *this;
}

int32_t ScopedEventHandler::install(EventTarget* target, std::vector<EventType> types, EventHandlerFunction handler)
{
    // The old handler goes first, so a failed install leaves this object owning nothing.
    reset();
    return InstallEventHandler(target, std::move(types), std::move(handler), &ref_);
}

void ScopedEventHandler::reset()
{
    if (ref_)
        RemoveEventHandler(ref_);
    ref_ = {};
}

int32_t SendCommand(EventTarget* target, FourCharCode id, View* view)
{
    Event e(kEventClassCommand, kEventCommandProcess);
    e.command.id = id;
    e.command.view = view;
    e.view = view;
    return SendEvent(target, e);
}

} // namespace toolkit

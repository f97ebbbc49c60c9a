/*
 * Backs the C entry points with C++ objects reached by casting the opaque handles: values are
 * plist objects and sessions are printing::PrintSession. Identifiers are small heap blocks holding
 * sixteen bytes and an atomic count, created with one reference that the creator gives back
 * through OndakUUIDRelease. Live-instance counts sit in one process-wide table keyed by identifier
 * bytes, not by handle address, so two handles with equal bytes share one count. The three factory
 * functions each take the same mutex around that table.
 */
#include "platform/printing/plugin_c_api.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/plist/plist.h"
#include "platform/printing/print_session.h"
#include "platform/system/utf.h"

struct OndakOpaqueUUID {
    OndakUUIDBytes bytes;
    // Mutable because OndakUUIDRef points to const, yet retain and release must still change the
    // count.
    mutable std::atomic<int32_t> refs{1};
};

namespace {

// Guards the process-wide factory table below.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gFactoryLock;
// Hands out a reference to the shared map, so the caller must hold gFactoryLock for as long as it
// uses the result or an iterator into it.
std::map<std::array<uint8_t, 16>, int32_t>& FactoryInstances()
{
    // Function-local and never destroyed: nothing that runs at exit finds it gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* map = new std::map<std::array<uint8_t, 16>, int32_t>;
    return *map;
}

// Copies the bytes out, so a table entry outlives the handle it was made from.
std::array<uint8_t, 16> Key(OndakUUIDRef uuid)
{
    std::array<uint8_t, 16> key{};
    if (uuid)
        memcpy(key.data(), uuid->bytes.bytes, 16);
    return key;
}

const plist::Value* AsValue(OndakValueRef v)
{
    return reinterpret_cast<const plist::Value*>(v);
}

} // namespace

OndakUUIDRef OndakUUIDCreateFromString(const char* text)
{
    if (!text)
        return nullptr;
    OndakUUIDBytes bytes{};
    // 8-4-4-4-12 hex digits.
    static const int kGroups[] = {8, 4, 4, 4, 12};
    const char* p = text;
    int byte = 0;
    // Each pass of the inner loop turns two digits into one byte, so the groups yield 4+2+2+2+6 =
    // 16 bytes and `byte` never runs past the array. For "3D", hi is 3 and lo is 13, giving 3 << 4
    // | 13 = 61.
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (*p != '-')
                return nullptr;
            ++p;
        }
        for (int i = 0; i < kGroups[g]; i += 2) {
            const int hi = utf::HexValue(p[0]);
            // p[1] is read only after p[0] proved to be a digit, so a text that ends early is
            // never read beyond its terminator.
            const int lo = hi < 0 ? -1 : utf::HexValue(p[1]);
            if (hi < 0 || lo < 0)
                return nullptr;
            bytes.bytes[byte++] = static_cast<uint8_t>(hi << 4 | lo);
            p += 2;
        }
    }
    // Text left over after the last group makes the whole string invalid.
    if (*p != '\0')
        return nullptr;
    return OndakUUIDCreateFromBytes(bytes);
}

OndakUUIDRef OndakUUIDCreateFromBytes(OndakUUIDBytes bytes)
{
    auto* uuid = new OndakOpaqueUUID;
    uuid->bytes = bytes;
    return uuid;
}

OndakUUIDBytes OndakUUIDGetBytes(OndakUUIDRef uuid)
{
    OndakUUIDBytes bytes{};
    if (uuid)
        bytes = uuid->bytes;
    return bytes;
}

int OndakUUIDBytesEqual(OndakUUIDBytes a, OndakUUIDBytes b)
{
    return memcmp(a.bytes, b.bytes, 16) == 0;
}

int OndakUUIDEqual(OndakUUIDRef a, OndakUUIDRef b)
{
    if (!a || !b)
        return a == b;
    return OndakUUIDBytesEqual(a->bytes, b->bytes);
}

void OndakUUIDGetString(OndakUUIDRef uuid, char out[37])
{
    const OndakUUIDBytes b = OndakUUIDGetBytes(uuid);
    snprintf(out, 37, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b.bytes[0], b.bytes[1],
             b.bytes[2], b.bytes[3], b.bytes[4], b.bytes[5], b.bytes[6], b.bytes[7], b.bytes[8], b.bytes[9],
             b.bytes[10], b.bytes[11], b.bytes[12], b.bytes[13], b.bytes[14], b.bytes[15]);
}

OndakUUIDRef OndakUUIDRetain(OndakUUIDRef uuid)
{
    if (uuid)
        uuid->refs.fetch_add(1);
    return uuid;
}

void OndakUUIDRelease(OndakUUIDRef uuid)
{
    // fetch_sub returns the count before the subtraction, so 1 means this call dropped the last
    // reference.
    if (uuid && uuid->refs.fetch_sub(1) == 1)
        delete uuid;
}

void OndakPlugInAddInstanceForFactory(OndakUUIDRef factory)
{
    std::lock_guard lock(gFactoryLock);
    // operator[] starts an unseen factory at 0, so its first instance makes the count 1.
    ++FactoryInstances()[Key(factory)];
}

void OndakPlugInRemoveInstanceForFactory(OndakUUIDRef factory)
{
    std::lock_guard lock(gFactoryLock);
    auto it = FactoryInstances().find(Key(factory));
    // The entry is erased when its count reaches zero; a removal with no matching entry changes
    // nothing.
    if (it != FactoryInstances().end() && --it->second <= 0)
        FactoryInstances().erase(it);
}

int32_t OndakPlugInInstanceCountForFactory(OndakUUIDRef factory)
{
    std::lock_guard lock(gFactoryLock);
    auto it = FactoryInstances().find(Key(factory));
    return it == FactoryInstances().end() ? 0 : it->second;
}

OndakValueRef OndakStringCreateWithUTF8(const char* utf8)
{
    if (!utf8)
        return nullptr;
    // detach passes the new string's reference to the caller, who balances it with
    // OndakValueRelease.
    return reinterpret_cast<OndakValueRef>(plist::String::create(utf8).detach());
}

long OndakStringGetUTF8(OndakValueRef value, char* buffer, size_t size)
{
    const auto* s = plist::As<plist::String>(AsValue(value));
    if (!s)
        return -1;
    const std::string& text = s->utf8();
    if (buffer && size > 0) {
        // One byte is kept for the terminator. With the two-byte text "é" and size 2, n starts at
        // 1, text[1] is a continuation byte, so n drops to 0 and the buffer receives an empty
        // string while 2 is returned.
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        // Never end inside a multi-byte character.
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    // The untruncated length lets a caller measure with a null buffer first, or detect a cut when
    // the result is not below `size`.
    return static_cast<long>(text.size());
}

long OndakArrayGetCount(OndakValueRef value)
{
    const auto* a = plist::As<plist::Array>(AsValue(value));
    return a ? static_cast<long>(a->count()) : -1;
}

OndakValueRef OndakArrayGetValueAtIndex(OndakValueRef value, long index)
{
    const auto* a = plist::As<plist::Array>(AsValue(value));
    // Negative indexes are refused before the cast to size_t, which would turn them into huge
    // positive ones.
    if (!a || index < 0)
        return nullptr;
    return reinterpret_cast<OndakValueRef>(a->at(static_cast<size_t>(index)));
}

OndakValueRef OndakValueRetain(OndakValueRef value)
{
    if (value)
        AsValue(value)->retain();
    return value;
}

void OndakValueRelease(OndakValueRef value)
{
    if (value)
        AsValue(value)->release();
}

OndakPrintSessionRef OndakPrintSessionCreate(void)
{
    return reinterpret_cast<OndakPrintSessionRef>(new printing::PrintSession);
}

void OndakPrintSessionRelease(OndakPrintSessionRef session)
{
    delete reinterpret_cast<printing::PrintSession*>(session);
}

/*
 * Calls a plug-in's factory and QueryInterface while a FailingAllocations object makes operator
 * new throw, then checks what came back. Identifiers are made before that object exists, so the
 * failure strikes only the call under test. Results are kept in locals and compared after it is
 * gone, because the test framework needs memory too.
 */
#pragma once

// The checks of a plug-in's C interface when memory runs out: the factory
// answers null and QueryInterface stores null, and nothing is thrown across.

#include <gtest/gtest.h>

#include "platform/printing/pde_interface.h"
#include "tests/plugin/failing_allocations.h"

namespace oom_test {

inline OndakUUIDBytes BytesOf(const char* text)
{
    OndakUUIDRef ref = OndakUUIDCreateFromString(text);
    OndakUUIDBytes bytes = OndakUUIDGetBytes(ref);
    OndakUUIDRelease(ref);
    return bytes;
}

inline void ExpectFactoryAnswersNull(OndakPlugInFactoryFunction factory, const char* factoryString)
{
    OndakUUIDRef type = OndakUUIDCreateFromString(kOndakPDEPlugInTypeString);
    OndakUUIDRef factoryID = OndakUUIDCreateFromString(factoryString);
    // Compared with the later count instead of 0, so instances alive elsewhere do not disturb the
    // check.
    const int32_t before = OndakPlugInInstanceCountForFactory(factoryID);
    // Points at itself to start non-null: the null expected later must come from the factory.
    void* made = &made;
    bool thrown = false;
    {
        FailingAllocations failing;
        try {
            made = factory(nullptr, type);
        } catch (...) {
            thrown = true;
        }
    }
    EXPECT_FALSE(thrown);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(OndakPlugInInstanceCountForFactory(factoryID), before);
    OndakUUIDRelease(factoryID);
    OndakUUIDRelease(type);
}

inline void ExpectQueryInterfaceStoresNull(OndakPlugInFactoryFunction factory)
{
    OndakUUIDRef type = OndakUUIDCreateFromString(kOndakPDEPlugInTypeString);
    auto* instance = static_cast<OndakPlugInInstance*>(factory(nullptr, type));
    OndakUUIDRelease(type);
    ASSERT_NE(instance, nullptr);
    for (const char* iid : {kOndakIUnknownInterfaceString, kOndakPDEInterfaceString}) {
        SCOPED_TRACE(iid);
        const OndakUUIDBytes bytes = BytesOf(iid);
        // Non-null again for each identifier, so a lookup that fails without storing null is
        // noticed.
        void* out = &out;
        int32_t status = 0;
        bool thrown = false;
        {
            FailingAllocations failing;
            try {
                status = instance->QueryInterface(instance, bytes, &out);
            } catch (...) {
                thrown = true;
            }
        }
        EXPECT_FALSE(thrown);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(status, kPDEOutOfMemory);
    }
    // With memory again the same lookup works.
    void* object = nullptr;
    EXPECT_EQ(instance->QueryInterface(instance, BytesOf(kOndakPDEInterfaceString), &object), 0);
    ASSERT_NE(object, nullptr);
    auto* intf = static_cast<PlugInIntf*>(object);
    intf->vtable->plugInHeader.Release(&object);
    // An answer of 0 also shows that the failed lookups left no extra reference on the instance.
    EXPECT_EQ(instance->Release(instance), 0u);
}

} // namespace oom_test

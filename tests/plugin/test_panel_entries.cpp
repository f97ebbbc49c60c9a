#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "platform/printing/pde_interface.h"

// The shell copies a panel's table and never frees what the entry handed
// it, so every entry of the built bundle hands out one object for the
// process: the same each time, slots 0 to 2 empty, 3 to 9 filled.
TEST(PanelEntries, EveryBuiltInPanelHandsOutOneObjectForTheProcess)
{
    const std::string path =
        std::string(ONDAK_BINARY_DIR) + "/bundles/OndakFeatures.plugin/Contents/Linux/OndakFeatures.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto* names = static_cast<const char* const*>(dlsym(module, "PanelInterfaces"));
    ASSERT_NE(names, nullptr);
    int found = 0;
    for (const char* const* name = names; *name; ++name) {
        auto entry = reinterpret_cast<OSStatus (*)(PanelInterface**)>(dlsym(module, *name));
        if (!entry)
            continue; // the outside colour panel lives in its own bundle
        ++found;
        SCOPED_TRACE(*name);
        PanelInterface* first = nullptr;
        PanelInterface* second = nullptr;
        ASSERT_EQ(entry(&first), 0);
        ASSERT_EQ(entry(&second), 0);
        EXPECT_EQ(first, second);
        ASSERT_NE(first->vtable, nullptr);
        const PlugInIntfVTable& t = *first->vtable;
        EXPECT_EQ(t.plugInHeader.Retain, nullptr);
        EXPECT_EQ(t.plugInHeader.Release, nullptr);
        EXPECT_EQ(t.plugInHeader.GetAPIVersion, nullptr);
        EXPECT_TRUE(t.Prologue && t.Initialize && t.Sync && t.GetSummaryText && t.Open && t.Close && t.Terminate);
        EXPECT_EQ(entry(nullptr), kPDEParamErr);
    }
    EXPECT_GE(found, 3);
    dlclose(module);
}

#include <gtest/gtest.h>

#include <malloc.h>

#include "panels/advanced/advanced_panel.h"

namespace {

// A print dialog asks for the panel's interface once per session; the shell
// copies the table and never frees what it got. A thousand sessions must not
// leave a thousand tables behind.
TEST(AdvancedPanelInterface, SessionsLeaveNoTableBehind)
{
    PanelInterface* first = nullptr;
    ASSERT_EQ(0, GetAdvancedPanelInterface(&first));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->vtable);
    EXPECT_NE(nullptr, first->vtable->Prologue);
    EXPECT_NE(nullptr, first->vtable->Terminate);

    constexpr int kSessions = 1000;
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kSessions; ++i) {
        PanelInterface* panel = nullptr;
        ASSERT_EQ(0, GetAdvancedPanelInterface(&panel));
        ASSERT_NE(nullptr, panel);
        ASSERT_EQ(first->vtable->Sync, panel->vtable->Sync);
    }
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after - std::min(after, before), size_t(kSessions) * sizeof(PlugInIntfVTable) / 10)
        << "bytes still allocated after " << kSessions << " sessions";
    EXPECT_EQ(kPDEParamErr, GetAdvancedPanelInterface(nullptr));
}

} // namespace

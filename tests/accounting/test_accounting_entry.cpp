// The plug-in's door: factory, interface, what Prologue reports, the
// record's lifetime and the hooks of its own.

#include <cairo.h>

#include "tests/accounting/accounting_fixture.h"
#include "platform/system/c_ptr.h"

namespace accounting_test {
namespace {

using Factory = void* (*)(void*, OndakUUIDRef);

// Counts are compared with a reading taken at the start, not with fixed numbers, so instances that
// already exist do not upset the checks.
TEST_F(AccountingDialog, FactoryMakesInstancesOnlyForThePaneType)
{
    bundle::Bundle* b = plugIn_.bundle;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->identifier(), kAccountingBundleIdentifier);
    EXPECT_EQ(plugIn_.factoryID, kAccountingFactoryString);
    auto factory = reinterpret_cast<Factory>(b->symbol("AccountingPluginFactory"));
    ASSERT_NE(factory, nullptr);

    OndakUUIDRef id = OndakUUIDCreateFromString(kAccountingFactoryString);
    const int32_t before = OndakPlugInInstanceCountForFactory(id);
    // The interface's UUID serves as a well-formed but wrong type. The factory must answer it with
    // null and leave the instance count as it was.
    OndakUUIDRef other = OndakUUIDCreateFromString(kOndakPDEInterfaceString);
    EXPECT_EQ(factory(nullptr, other), nullptr);
    EXPECT_EQ(OndakPlugInInstanceCountForFactory(id), before);

    OndakUUIDRef type = OndakUUIDCreateFromString(kOndakPDEPlugInTypeString);
    void* instance = factory(nullptr, type);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(OndakPlugInInstanceCountForFactory(id), before + 1);
    auto* self = static_cast<OndakPlugInInstance*>(instance);
    EXPECT_EQ(self->refCount, 1u);

    // The out pointer starts as non-null junk, so finding null afterwards proves that a failed
    // QueryInterface clears it instead of leaving it alone.
    void* out = reinterpret_cast<void*>(0x1);
    OndakUUIDRef bogus = OndakUUIDCreateFromString("11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(self->QueryInterface(self, OndakUUIDGetBytes(bogus), &out), kPDEInterfaceNotSupported);
    EXPECT_EQ(out, nullptr);

    // Each successful query hands out its own interface object, so two queries need two releases.
    // Release takes the address of the caller's pointer and sets it to null.
    void* a = nullptr;
    void* c = nullptr;
    OndakUUIDRef pde = OndakUUIDCreateFromString(kOndakPDEInterfaceString);
    ASSERT_EQ(self->QueryInterface(self, OndakUUIDGetBytes(pde), &a), 0);
    ASSERT_EQ(self->QueryInterface(self, OndakUUIDGetBytes(pde), &c), 0);
    EXPECT_NE(a, c);
    PMPlugInAPIVersion version{};
    static_cast<PlugInIntf*>(a)->vtable->plugInHeader.GetAPIVersion(a, &version);
    EXPECT_EQ(version.buildVersionMajor, 1u);
    EXPECT_EQ(version.buildVersionMinor, 0u);
    EXPECT_EQ(version.baseVersionMajor, 1u);
    EXPECT_EQ(version.baseVersionMinor, 0u);
    static_cast<PlugInIntf*>(a)->vtable->plugInHeader.Release(&a);
    EXPECT_EQ(a, nullptr);
    static_cast<PlugInIntf*>(c)->vtable->plugInHeader.Release(&c);
    // A result of zero shows that neither released interface left a reference behind on the
    // instance. The count for the factory then drops back to its starting value.
    EXPECT_EQ(self->Release(self), 0u);
    EXPECT_EQ(OndakPlugInInstanceCountForFactory(id), before);

    for (OndakUUIDRef r : {id, other, type, bogus, pde})
        OndakUUIDRelease(r);
}

TEST_F(AccountingDialog, ExportsItsOwnEntryAndHooksAndNothingOfTheShell)
{
    bundle::Bundle* b = plugIn_.bundle;
    ASSERT_NE(b, nullptr);
    for (const char* name :
         {"AccountingPluginFactory", "OndakPDEProlog", "OndakPDEInitialize", "OndakPDESync", "OndakPDEGetSummaryText",
          "OndakPDEOpen", "OndakPDEClose", "OndakPDETerminate", "GetCurrentPrintSession", "GetPDEBundle",
          "AccountingMap", "AccountingTypeMap", "AccountingPromptMap", "AccountingNetworkPromptMap"})
        EXPECT_NE(b->symbol(name), nullptr) << name;
    // A lookup must fail for these names. If one resolves, a symbol that belongs to the shell has
    // become visible from this bundle.
    for (const char* name : {"OndakPDEPluginFactory", "PanelInterfaces", "PDESync", "GetPaperOutputPanelInterface"})
        EXPECT_EQ(b->symbol(name), nullptr) << name;
}

TEST_F(AccountingDialog, PrologueReportsThePane)
{
    start();
    EXPECT_EQ(creator_, 0x70646520u); // 'pde '
    EXPECT_EQ(kind_, "com.ondak.print.pde.AccountingKind");
    EXPECT_EQ(title_, "Accounting");
    EXPECT_EQ(maxWidth_, 150u);
    EXPECT_EQ(maxHeight_, 378u);
    // The two pointers are made-up values that the test only compares. Success with both unchanged
    // means the hook wrote nothing through either argument.
    OndakValueRef titles = reinterpret_cast<OndakValueRef>(0x10);
    OndakValueRef values = reinterpret_cast<OndakValueRef>(0x20);
    EXPECT_EQ(table().GetSummaryText(context_, &titles, &values), 0);
    EXPECT_EQ(titles, reinterpret_cast<OndakValueRef>(0x10)); // the pane adds no summary
    EXPECT_EQ(values, reinterpret_cast<OndakValueRef>(0x20));
}

TEST_F(AccountingDialog, NullContextsAndSessionsAreRefused)
{
    PMPDEFlags flags = 0;
    // These calls run before start(), with context 0. Sync has its own answer: it reports
    // kPMSyncWithoutSession even though a session is passed, while the other hooks report
    // kPMInvalidPDEContext.
    EXPECT_EQ(table().Initialize(0, &flags, 0, nullptr, sessionRef()), kPMInvalidPDEContext);
    EXPECT_EQ(table().Sync(0, sessionRef(), 0), kPMSyncWithoutSession);
    EXPECT_EQ(table().Open(0), kPMInvalidPDEContext);
    EXPECT_EQ(table().Close(0), kPMInvalidPDEContext);
    EXPECT_EQ(table().Terminate(0, 0), kPMInvalidPDEContext);
    EXPECT_EQ(table().GetSummaryText(0, nullptr, nullptr), kPMInvalidPDEContext);
    start();
    // Here the context is valid and the session is null. The code is the same as for a zero
    // context, so a caller cannot tell the two cases apart by it.
    EXPECT_EQ(table().Sync(context_, nullptr, 0), kPMSyncWithoutSession);
}

TEST_F(AccountingDialog, ItsOwnHooksRecordTheSession)
{
    using GetSession = PMPrintSession (*)();
    auto get = reinterpret_cast<GetSession>(plugIn_.bundle->symbol("GetCurrentPrintSession"));
    ASSERT_NE(get, nullptr);
    EXPECT_NE(plugIn_.bundle->symbol("OndakPDEInitialize"), nullptr);
    start();
    EXPECT_EQ(get(), &session_);
    // Close and Terminate are called straight through the table, in that order, so the fixture's
    // flags are cleared by hand to match the pane's real state.
    table().Close(context_);
    opened_ = false;
    table().Terminate(context_, 0);
    prologued_ = false;
    // The session is readable through the exported getter after start() and must be gone once
    // Terminate has run, or the getter would return a stale pointer.
    EXPECT_EQ(get(), nullptr);
}

TEST_F(AccountingDialog, TerminateTakesThePaneAway)
{
    start();
    ASSERT_NE(pane(kPaneViewID), nullptr);
    EXPECT_EQ(pane(kPaneViewID)->parent(), pane_);
    finish();
    EXPECT_EQ(pane(kPaneViewID), nullptr);
    // No children left means the pane was really taken out of its parent; merely hiding it would
    // leave the count above zero.
    EXPECT_EQ(pane_->childCount(), 0u);
    // The window can still be drawn: nothing of the freed record is left in it.
    CPtr<cairo_surface_t, cairo_surface_destroy> s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 460, 460));
    // The temporary cairo context lives until the end of this full statement, so it outlasts the
    // drawing call, and the surface it draws on outlives both.
    toolkit::DrawWindow(*window_, CPtr<cairo_t, cairo_destroy>(cairo_create(s.get())).get());
    // And the print goes on without a pane to ask.
    EXPECT_EQ(pressPrint(), kPMEventNotHandled);
}

} // namespace
} // namespace accounting_test

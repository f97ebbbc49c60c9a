// The accounting plug-in's factory and QueryInterface without memory.

#include "accounting/accounting_context.h"
#include "accounting/accounting_plugin.h"
#include "tests/plugin/plugin_without_memory.h"

namespace oom_test {
namespace {

TEST(AccountingPlugInWithoutMemory, FactoryAnswersNull)
{
    ExpectFactoryAnswersNull(AccountingPluginFactory, kAccountingFactoryString);
}

TEST(AccountingPlugInWithoutMemory, QueryInterfaceStoresNull)
{
    ExpectQueryInterfaceStoresNull(AccountingPluginFactory);
}

} // namespace
} // namespace oom_test

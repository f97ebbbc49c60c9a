// The shell plug-in's factory and QueryInterface without memory.

#include "shell/pde_shell.h"
#include "tests/plugin/plugin_without_memory.h"

namespace oom_test {
namespace {

TEST(FeaturesPlugInWithoutMemory, FactoryAnswersNull)
{
    ExpectFactoryAnswersNull(OndakPDEPluginFactory, kOndakFeaturesFactoryString);
}

TEST(FeaturesPlugInWithoutMemory, QueryInterfaceStoresNull)
{
    ExpectQueryInterfaceStoresNull(OndakPDEPluginFactory);
}

} // namespace
} // namespace oom_test

/*
 * Shared helpers that open the fixture bundle, build the sample window from it and replace the
 * application's event source during a test. SampleWindow gets its bundle from FixtureBundle and
 * may return null after recording a failure, so callers must check the result before using it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/bundle/bundle.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/temp_folder.h"

namespace toolkit_test {

using TempFolder = testsupport::TempFolder;

inline bundle::Bundle* FixtureBundle()
{
    std::string error;
    bundle::Bundle* b = bundle::Bundle::open(std::string(ONDAK_TEST_DATA) + "/Fixture.plugin", &error);
    EXPECT_NE(b, nullptr) << error;
    return b;
}

inline std::unique_ptr<toolkit::Window> SampleWindow(const std::string& name = "Sample")
{
    std::unique_ptr<toolkit::Window> w;
    std::string error;
    bundle::Bundle* b = FixtureBundle();
    if (!b)
        return w;
    EXPECT_EQ(toolkit::CreateWindowFromDescription(*b, "Sample", name, &w, &error), toolkit::kNoErr) << error;
    return w;
}

/// An event source that runs queued actions, one per call.
class QueueSource : public toolkit::EventSource {
public:
    std::vector<std::function<void()>> actions;
    size_t next = 0;
    int shown = 0, hidden = 0, changes = 0;
    int32_t runNextEvent(toolkit::Window&) override
    {
        // Running out of actions reports an abandoned loop instead of waiting for more.
        if (next >= actions.size())
            return toolkit::kModalAbandonedErr;
        // The index advances before the action runs, so an action that asks for another event gets
        // the following one and not itself again.
        actions[next++]();
        return toolkit::kNoErr;
    }
    void windowShown(toolkit::Window&) override { ++shown; }
    void windowHidden(toolkit::Window&) override { ++hidden; }
    void windowChanged(toolkit::Window&, toolkit::View*) override { ++changes; }
};

/// Installs a source for the scope of a test.
class ScopedSource {
public:
    explicit ScopedSource(toolkit::EventSource* s) : previous_(toolkit::Application::shared().setEventSource(s)) {}
    // Puts back the earlier source, so nested scopes must end in reverse order.
    ~ScopedSource() { toolkit::Application::shared().setEventSource(previous_); }

private:
    toolkit::EventSource* previous_;
};

} // namespace toolkit_test

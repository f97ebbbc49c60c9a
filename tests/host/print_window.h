#pragma once

// The Print window as the host opens it, for tests that look at the real
// window: a printer from an example PPD with both bundles loaded, the
// user's language and a home of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/pane.h"
#include "host/print_dialog.h"
#include "host/printer.h"
#include "platform/bundle/bundle.h"
#include "platform/printing/print_session.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

/// The user's language as the environment gives it (`locale` in LANG, the
/// variables that would win over it unset): libcups reads it when it opens
/// a PPD, the bundles when they look up a text.
inline void UseLanguage(const char* locale)
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        unsetenv(var);
    setenv("LANG", locale, 1);
    bundle::SetPreferredLocalization("");
}

/// Preferences, in process and in any program the test runs, start empty
/// in `home`.
inline void UseHome(const TempFolder& home)
{
    ASSERT_TRUE(home.ok());
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
}

/// Builds the Print window on the example PPD `ppdName` with both bundles,
/// after dropping any window and panes built before.
inline void OpenPrintWindow(printing::PrintSession& session, const std::string& ppdName,
                            std::vector<std::unique_ptr<host::Pane>>* panes, std::unique_ptr<host::PrintDialog>* dialog)
{
    dialog->reset();
    panes->clear();
    printing::Printer printer;
    std::string error;
    const std::string ppd = std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/" + ppdName;
    ASSERT_EQ(host::FindPrinter(ppd, "lpd://192.168.1.40/print", "", &printer, &error), 0) << error;
    host::UsePrinter(session, printer);
    for (const char* bundle : {"/OndakFeatures.plugin", "/OndakAccounting.plugin"}) {
        auto pane = std::make_unique<host::Pane>();
        ASSERT_EQ(pane->load(std::string(ONDAK_BUNDLES) + bundle, &error), 0) << error;
        ASSERT_EQ(pane->prologue(), 0);
        panes->push_back(std::move(pane));
    }
    *dialog = std::make_unique<host::PrintDialog>(session, *panes);
    ASSERT_EQ((*dialog)->build(&error), 0) << error;
}

} // namespace testsupport

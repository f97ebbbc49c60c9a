#pragma once

// Shared helpers of the PPD tests: a fresh temporary folder, a current print
// session whose printer has a given PPD, small PPD files written on the fly
// and a capture of the standard error stream.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printing/print_session.h"
#include "tests/support/mini_ppd.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "plugin/pde_hooks.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/ppd_access.h"

namespace ppdtest {

using TempDir = testsupport::TempFolder;

/// A print session made current for the scope, with a printer whose PPD is
/// `ppdPath`. Closes the current PPD and unloads installable options when
/// it ends, so that every test starts clean.
class CurrentPrinter {
public:
    explicit CurrentPrinter(const std::string& ppdPath)
    {
        printing::Printer printer;
        printer.name = "Test";
        printer.ppdPath = ppdPath;
        session_.setCurrentPrinter(printer);
        gCurrentPrintSession = reinterpret_cast<OndakPrintSessionRef>(&session_);
    }
    ~CurrentPrinter()
    {
        PPDCloseCurrent();
        UnloadInstallableOptions();
        gCurrentPrintSession = nullptr;
    }
    CurrentPrinter(const CurrentPrinter&) = delete;
    CurrentPrinter& operator=(const CurrentPrinter&) = delete;

    printing::PrintSession& session() { return session_; }

private:
    printing::PrintSession session_;
};

using testsupport::StderrCapture;

/// The example printer description `name` of examples/ppd.
inline std::string ExamplePPD(const std::string& name)
{
    return std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/" + name;
}

using testsupport::MiniPPD;

#ifdef ONDAK_PPD_FIXTURE_BUNDLE
/// The path of the bundle fixture that carries the vocabulary's string table,
/// the device profile and the stand-in localization hook.
inline std::string FixtureBundlePath()
{
    return ONDAK_PPD_FIXTURE_BUNDLE;
}
#endif

} // namespace ppdtest

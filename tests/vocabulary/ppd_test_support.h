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
#include "plugin/pde_hooks.h"
#include "vocabulary/installed_features.h"
#include "vocabulary/ppd_access.h"

namespace ppdtest {

/// A new folder under the system's temporary folder, removed with all its
/// contents at the end of the scope.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ondak-ppd-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    /// Writes `bytes` to the file `name` in the folder; its full path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file.string();
    }

private:
    std::string path_;
};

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

/// Collects what is written to file descriptor 2 while alive.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        char name[] = "/tmp/ondak-stderr-XXXXXX";
        fd_ = mkstemp(name);
        unlink(name);
        saved_ = dup(2);
        dup2(fd_, 2);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Stops capturing (once) and returns everything captured.
    std::string text()
    {
        restore();
        return text_;
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        lseek(fd_, 0, SEEK_SET);
        char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
            text_.append(buffer, size_t(n));
        close(fd_);
    }
    int fd_ = -1;
    int saved_ = -1;
    std::string text_;
};

/// The example printer description `name` of examples/ppd.
inline std::string ExamplePPD(const std::string& name)
{
    return std::string(ONDAK_SOURCE_DIR) + "/examples/ppd/" + name;
}

/// A small but complete PPD: the header lines (with `declaration`, e.g.
/// "*LanguageEncoding: ISOLatin1\n", which may be empty), one page size and
/// then `body`.
inline std::string MiniPPD(const std::string& declaration, const std::string& body,
                           const std::string& manufacturer = "Ondak")
{
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n" +
           declaration + "*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"" + manufacturer +
           "\"\n*Product: \"(Test)\"\n*ModelName: \"Test\"\n*ShortNickName: \"Test\"\n*NickName: \"Test\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n" +
           body;
}

#ifdef ONDAK_PPD_FIXTURE_BUNDLE
/// The path of the bundle fixture that carries the vocabulary's string table,
/// the device profile and the stand-in localization hook.
inline std::string FixtureBundlePath()
{
    return ONDAK_PPD_FIXTURE_BUNDLE;
}
#endif

} // namespace ppdtest

/*
 * Finds the GTK presenter module for the running program and loads it with dlopen().
 * ProgramFolder() is the base of the relative paths; a marker file beside the program, read by
 * BuildTreeBundleFolder(), makes PresenterModulePath() choose the copy in the program's own
 * folder. LoadGtkPresenter() takes the path it is given and returns null when it gets no
 * presenter.
 */
#include "host/presenter_loader.h"

#include <dlfcn.h>
#include <fstream>
#include <unistd.h>

#include "host/gtk/presenter_module.h"

#ifndef ONDAK_PRESENTER_RELATIVE_DIR
#define ONDAK_PRESENTER_RELATIVE_DIR "../lib/ondak/lib"
#endif
#ifndef ONDAK_PRIVATE_LIB_DIR
#define ONDAK_PRIVATE_LIB_DIR "/usr/lib/ondak/lib"
#endif

namespace host {

namespace {
// Written beside the host by the build, never installed: its first line is
// the bundles folder relative to the host.
constexpr const char* kBuildTreeMarker = "ondak-build-tree";
} // namespace

std::string ProgramFolder()
{
    char self[4096];
    // readlink() adds no terminating null, so one byte is kept for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = 0;
    std::string dir(self);
    const size_t slash = dir.find_last_of('/');
    return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

std::string BuildTreeBundleFolder()
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return {};
    std::ifstream marker(folder + "/" + kBuildTreeMarker);
    std::string relative;
    if (!marker || !std::getline(marker, relative) || relative.empty())
        return {};
    // An absolute path in the marker is used as it stands; "../x" for a program in /b/bin gives
    // /b/bin/../x.
    return relative[0] == '/' ? relative : folder + "/" + relative;
}

std::string PresenterModulePath()
{
    const std::string folder = ProgramFolder();
    if (!folder.empty() && !BuildTreeBundleFolder().empty())
        return folder + "/" ONDAK_GTK_PRESENTER_MODULE;
    if (!folder.empty()) {
        const std::string beside = folder + "/" ONDAK_PRESENTER_RELATIVE_DIR "/" ONDAK_GTK_PRESENTER_MODULE;
        // Readability is tested here so that a missing module falls back to the fixed folder
        // below.
        if (access(beside.c_str(), R_OK) == 0)
            return beside;
    }
    return ONDAK_PRIVATE_LIB_DIR "/" ONDAK_GTK_PRESENTER_MODULE;
}

std::unique_ptr<toolkit::EventSource> LoadGtkPresenter(const std::string& modulePath, int* argc, char*** argv,
                                                       std::string* error)
{
    // RTLD_NOW resolves the module's functions at once, so an undefined one is reported here and
    // not in the middle of a run.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        if (error) {
            const char* why = dlerror();
            *error = "cannot load the window presenter " + modulePath + ": " + (why ? why : "unknown error");
        }
        return nullptr;
    }
    auto* create = reinterpret_cast<OndakCreateGtkPresenterFn*>(dlsym(module, ONDAK_GTK_PRESENTER_ENTRY));
    if (!create) {
        if (error)
            *error = modulePath + " has no " ONDAK_GTK_PRESENTER_ENTRY;
        return nullptr;
    }
    std::string why;
    // The module is not closed after this, because the presenter's code lives in it.
    std::unique_ptr<toolkit::EventSource> presenter(create(argc, argv, &why));
    if (!presenter && error)
        *error = why;
    return presenter;
}

} // namespace host

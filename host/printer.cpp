#include "host/printer.h"
#include "platform/system/c_ptr.h"

#include <cups/cups.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace host {

namespace {

std::string ModelOf(const std::string& ppdPath)
{
    CPtr<ppd_file_t, ppdClose> ppd(ppdOpenFile(ppdPath.c_str()));
    if (!ppd)
        return {};
    return ppd->nickname ? ppd->nickname : (ppd->modelname ? ppd->modelname : "");
}

} // namespace

int FindPrinter(const std::string& ppdPath, const std::string& deviceURI, const std::string& cupsName,
                printing::Printer* out, std::string* error)
{
    if (!ppdPath.empty()) {
        struct stat st {};
        if (stat(ppdPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            *error = ppdPath + ": no such PPD file";
            return 1;
        }
        out->ppdPath = std::filesystem::absolute(ppdPath).string();
        out->deviceURI = deviceURI;
        out->name = std::filesystem::path(ppdPath).stem().string();
        out->makeAndModel = ModelOf(ppdPath);
        return 0;
    }

    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* dest = cupsGetDest(cupsName.empty() ? nullptr : cupsName.c_str(), nullptr, count, dests);
    if (!dest) {
        cupsFreeDests(count, dests);
        *error = cupsName.empty() ? "no printer: give --ppd FILE, or --printer NAME of a CUPS queue"
                                  : "no CUPS printer named " + cupsName;
        return 1;
    }
    out->name = dest->name;
    if (const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options))
        out->deviceURI = uri;
    if (!deviceURI.empty())
        out->deviceURI = deviceURI;
    if (const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options))
        out->makeAndModel = model;
    const char* ppd = cupsGetPPD(dest->name);
    cupsFreeDests(count, dests);
    if (!ppd) {
        *error = "CUPS has no PPD for printer " + out->name;
        return 1;
    }
    out->ppdPath = ppd; // a temporary copy CUPS made for us
    if (out->makeAndModel.empty())
        out->makeAndModel = ModelOf(out->ppdPath);
    return 0;
}

std::string CupsOptionsFromTickets(const printing::PrintSession& session)
{
    std::string text;
    const printing::Ticket* settings = session.ticket(printing::kPrintSettingsTicketName);
    if (!settings || !settings->ppdDictionary())
        return text;
    for (const auto& [keyword, choice] : settings->ppdDictionary()->items())
        if (const auto* s = plist::As<plist::String>(choice.get()))
            text += keyword + "=" + s->utf8() + "\n";
    return text;
}

} // namespace host

#pragma GCC diagnostic pop

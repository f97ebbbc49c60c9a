/*
 * Turns a PPD file or a CUPS queue name into the printer record a print session works with, and
 * the session's PPD choices into option lines. FindPrinter() fills the record, UsePrinter() puts
 * it into the session, and CupsOptionsFromTickets() reads the PPD path back from there. Names from
 * ListCupsPrinters() have the form FindPrinter() takes apart. The functions that can fail return 0
 * or 1 and write a reason on failure, so their error pointer must not be null.
 */
#include "host/printer.h"
#include "host/ppd_choice.h"
#include "platform/printing/shared_ppd.h"
#include "settings/ticket_keys.h"

#include <cups/cups.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace host {

namespace {

// Prefers the PPD's nickname, then its model name. The result is empty when the PPD has neither or
// cannot be opened, which callers do not treat as an error.
std::string ModelOf(const std::string& ppdPath)
{
    const std::shared_ptr<ppd_file_t> ppd = printing::OpenSharedPPD(ppdPath);
    if (!ppd)
        return {};
    return ppd->nickname ? ppd->nickname : (ppd->modelname ? ppd->modelname : "");
}

// "host:port", or the local socket's path.
std::string CupsServerName()
{
    const std::string server = cupsServer();
    // A server beginning with "/" is a socket path and has no port. "localhost" with port 631
    // becomes "localhost:631".
    return server.empty() || server[0] == '/' ? server : server + ":" + std::to_string(ippPort());
}

} // namespace

// A PPD path wins over cupsName, and CUPS is then not asked at all. On failure out may already be
// partly filled, so it counts only when the result is 0.
int FindPrinter(const std::string& ppdPath, const std::string& deviceURI, const std::string& cupsName,
                printing::Printer* out, std::string* error)
{
    if (!ppdPath.empty()) {
        struct stat st {};
        // A directory or other special file is refused with the same message as a missing one.
        if (stat(ppdPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            *error = ppdPath + ": no such PPD file";
            return 1;
        }
        // Made absolute so that the record still points to the file after a change of working
        // directory.
        out->ppdPath = std::filesystem::absolute(ppdPath).string();
        out->deviceURI = deviceURI;
        // The file name without its last extension: "/tmp/Office.ppd" gives "Office".
        out->name = std::filesystem::path(ppdPath).stem().string();
        out->makeAndModel = ModelOf(ppdPath);
        return 0;
    }

    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // "queue/instance" as ListCupsPrinters names an instance.
    const size_t slash = cupsName.find('/');
    // "lab/draft" gives queue "lab" and instance "draft". Without a slash the whole name is the
    // queue. An empty part is passed to CUPS as null, which asks for the default printer or the
    // plain instance.
    const std::string queue = cupsName.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : cupsName.substr(slash + 1);
    cups_dest_t* dest = cupsGetDest(queue.empty() ? nullptr : queue.c_str(),
                                    instance.empty() ? nullptr : instance.c_str(), count, dests);
    if (!dest) {
        cupsFreeDests(count, dests);
        // An empty list may be CUPS's answer or no answer at all.
        const ipp_status_t asked = cupsLastError();
        // "Not found" is left out of the errors because the server did answer; the message then
        // says that there is no such printer.
        if (count == 0 && asked > IPP_STATUS_OK_CONFLICTING && asked != IPP_STATUS_ERROR_NOT_FOUND)
            *error = "CUPS at " + CupsServerName() + " cannot be reached to find " +
                     (cupsName.empty() ? std::string("the default printer") : "printer " + cupsName) + " (" +
                     cupsLastErrorString() + "); give --ppd FILE to use a printer without CUPS";
        else
            *error = cupsName.empty() ? "no printer: give --ppd FILE, or --printer NAME of a CUPS queue"
                                      : "no CUPS printer named " + cupsName;
        return 1;
    }
    out->name = dest->name;
    if (const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options))
        out->deviceURI = uri;
    // A URI given by the caller replaces the one of the queue.
    if (!deviceURI.empty())
        out->deviceURI = deviceURI;
    if (const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options))
        out->makeAndModel = model;
    // dest points into dests, so its last use has to come before cupsFreeDests(); the message
    // below takes the name from out.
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

int ListCupsPrinters(std::vector<std::string>* names, std::string* error)
{
    names->clear();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // An empty list is an error only when CUPS reported one. A server without printers gives 0 and
    // no names.
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        *error = std::string("CUPS cannot list its printers: ") + cupsLastErrorString();
        return 1;
    }
    for (int i = 0; i < count; ++i)
        names->push_back(dests[i].instance ? std::string(dests[i].name) + "/" + dests[i].instance : dests[i].name);
    cupsFreeDests(count, dests);
    return 0;
}

void UsePrinter(printing::PrintSession& session, const printing::Printer& printer)
{
    session.setCurrentPrinter(printer);
    // The entry has to go when the new printer has no model, or the previous printer's would stay
    // in the session.
    if (printer.makeAndModel.empty())
        session.printerInfo().removeItem(kPMMakeAndModelNameKey);
    else
        session.printerInfo().setItem(kPMMakeAndModelNameKey, plist::String::create(printer.makeAndModel).get(),
                                      "com.apple.printingmanager");
}

int CupsOptionsFromTickets(const printing::PrintSession& session, std::string* lines, std::string* error)
{
    lines->clear();
    const printing::Ticket* settings = session.ticket(printing::kPrintSettingsTicketName);
    // No choices means success with empty lines, before the PPD is even opened.
    if (!settings || !settings->ppdDictionary() || settings->ppdDictionary()->count() == 0)
        return 0;
    const std::string& ppdPath = session.currentPrinter().ppdPath;
    const std::shared_ptr<ppd_file_t> shared = printing::OpenSharedPPD(ppdPath);
    // A plain pointer for the calls below; shared keeps the PPD open for the whole loop.
    ppd_file_t* ppd = shared.get();
    if (!ppd) {
        *error = "--cups-options: the printer's PPD cannot be read";
        return 1;
    }
    int status = 0;
    for (const auto& [keyword, value] : settings->ppdDictionary()->items()) {
        const auto* s = plist::As<plist::String>(value.get());
        if (!s)
            continue;
        const std::string& choice = s->utf8();
        std::string why;
        const ChoiceCheck check = CheckPPDChoice(ppd, keyword, choice, &why);
        // A choice that is no PPD name stops everything, while a refused one is only left out with
        // a note on stderr. The keyword is quoted in the message only if it is a PPD name itself,
        // otherwise "?" stands for it.
        if (check == ChoiceCheck::NotAName) {
            *error = "--cups-options: the PPD choice of the tickets is not a PPD name (keyword \"" +
                     (IsPPDName(keyword) ? keyword : std::string("?")) + "\"); no options written";
            status = 1;
            break;
        }
        if (check == ChoiceCheck::Refused) {
            fprintf(stderr, "ondak-print-dialog: --cups-options: %s=%s %s; left out\n", keyword.c_str(), choice.c_str(),
                    why.c_str());
            continue;
        }
        *lines += keyword + "=" + choice + "\n";
    }
    // Drops the lines gathered before the failure, so the caller gets no partial list: two
    // accepted choices followed by one that is not a name leave nothing.
    if (status != 0)
        lines->clear();
    return status;
}

} // namespace host

#pragma GCC diagnostic pop

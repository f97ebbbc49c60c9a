// ondak-print-dialog: plays the print dialog for the Ondak plug-ins. It loads
// each plug-in bundle, drives its pane through the ten operations in the
// order a print dialog does, and writes the tickets.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/pane.h"
#include "host/printer.h"
#include "platform/plist/plist.h"
#include "platform/printing/print_session.h"

#ifndef ONDAK_BUNDLE_DIR
#define ONDAK_BUNDLE_DIR "."
#endif

namespace {

struct Options {
    std::vector<std::string> plugins;
    std::string ppd;
    std::string deviceURI;
    std::string printer;
    std::string ticketIn;
    std::string ticketOut;
    bool cupsOptions = false;
};

void Usage(FILE* to)
{
    fprintf(to,
            "usage: ondak-print-dialog [options]\n"
            "  --plugin BUNDLE     a plug-in bundle to load (repeatable; default: the built OndakFeatures.plugin)\n"
            "  --ppd FILE          the printer's PPD file (instead of a CUPS queue)\n"
            "  --device-uri URI    the printer's device URI\n"
            "  --printer NAME      a CUPS queue (default: CUPS's default printer when no --ppd is given)\n"
            "  --ticket-in FILE    start from this ticket set (default: empty tickets)\n"
            "  --ticket-out FILE   write the ticket set here (default: standard output)\n"
            "  --cups-options      also print the PPD choices as keyword=choice lines\n");
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) {
                fprintf(stderr, "ondak-print-dialog: %s needs a value\n", arg.c_str());
                return false;
            }
            *into = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--plugin") {
            if (!value(&v))
                return false;
            o->plugins.push_back(v);
        } else if (arg == "--ppd") {
            if (!value(&o->ppd))
                return false;
        } else if (arg == "--device-uri") {
            if (!value(&o->deviceURI))
                return false;
        } else if (arg == "--printer") {
            if (!value(&o->printer))
                return false;
        } else if (arg == "--ticket-in") {
            if (!value(&o->ticketIn))
                return false;
        } else if (arg == "--ticket-out") {
            if (!value(&o->ticketOut))
                return false;
        } else if (arg == "--cups-options") {
            o->cupsOptions = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            exit(0);
        } else {
            fprintf(stderr, "ondak-print-dialog: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return false;
        }
    }
    if (o->plugins.empty())
        o->plugins.push_back(std::string(ONDAK_BUNDLE_DIR) + "/OndakFeatures.plugin");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options))
        return 64;

    printing::PrintSession session;
    printing::Printer printer;
    std::string error;
    if (host::FindPrinter(options.ppd, options.deviceURI, options.printer, &printer, &error) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
        return 1;
    }
    session.setCurrentPrinter(printer);
    if (!options.ticketIn.empty() && printing::LoadTicketSet(session, options.ticketIn, &error) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
        return 1;
    }

    std::vector<std::unique_ptr<host::Pane>> panes;
    for (const std::string& path : options.plugins) {
        auto pane = std::make_unique<host::Pane>();
        if (pane->load(path, &error) != 0) {
            fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
            return 1;
        }
        if (int32_t status = pane->prologue(); status != 0) {
            fprintf(stderr, "ondak-print-dialog: %s: Prologue failed (%d)\n", path.c_str(), status);
            return 1;
        }
        panes.push_back(std::move(pane));
    }
    for (auto& pane : panes) {
        if (int32_t status = pane->initialize(&session, nullptr); status != 0) {
            fprintf(stderr, "ondak-print-dialog: pane \"%s\" could not be set up (%d)\n", pane->title().c_str(),
                    status);
            return 1;
        }
    }
    for (auto& pane : panes)
        pane->sync(&session, 1);
    for (auto& pane : panes)
        pane->open();
    for (auto& pane : panes)
        pane->sync(&session, 0);
    for (auto& pane : panes)
        pane->close();
    for (auto& pane : panes)
        pane->terminate(0);
    for (auto& pane : panes)
        pane->release();

    if (!options.ticketOut.empty()) {
        if (printing::SaveTicketSet(session, options.ticketOut, &error) != 0) {
            fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
            return 1;
        }
    } else {
        fputs(plist::WriteXML(*printing::CopyTicketSetAsPlist(session)).c_str(), stdout);
    }
    if (options.cupsOptions)
        fputs(host::CupsOptionsFromTickets(session).c_str(), stdout);
    return 0;
}

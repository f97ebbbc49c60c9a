// ondak-print-dialog: plays the print dialog for the Ondak plug-ins. It loads
// each plug-in bundle, drives its pane through the ten operations in the
// order a print dialog does, and writes the tickets.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "host/host_text.h"
#include "host/ipp_job.h"
#include "host/queue_job.h"
#include "host/pane.h"
#include "host/presenter_loader.h"
#include "host/print_dialog.h"
#include "host/progress_window.h"
#include "host/printer.h"
#include "host/script_commands.h"
#include "host/script_recorder.h"
#include "platform/system/folders.h"
#include "platform/system/output_file.h"
#include "platform/system/system_info.h"
#include "platform/toolkit/toolkit.h"
#include "platform/plist/plist.h"
#include "platform/printing/print_session.h"

#ifndef ONDAK_PLUGIN_DIR
// Starts with a slash because DefaultPluginFolder puts the staging root straight in front of it; a
// build may define its own folder instead.
#define ONDAK_PLUGIN_DIR "/usr/lib/ondak/Printers"
#endif
#ifndef ONDAK_VERSION
#define ONDAK_VERSION "0"
#endif

namespace {

// The build tree's host loads the built bundles (a marker beside it names
// them); an installed host loads the installed ones, below ONDAK_SYSTEM_ROOT
// when a staged install is tried.
std::string DefaultPluginFolder()
{
    // Asked first, so a host run from the build tree ignores ONDAK_SYSTEM_ROOT.
    if (std::string built = host::BuildTreeBundleFolder(); !built.empty())
        return built;
    const char* root = getenv("ONDAK_SYSTEM_ROOT");
    // Plain joining: a root of /tmp/stage gives /tmp/stage/usr/lib/ondak/Printers with the default
    // folder, and an unset root leaves the installed path as it is.
    return std::string(root ? root : "") + ONDAK_PLUGIN_DIR;
}

// The command line as ParseOptions leaves it. An empty string means the option was not given, so
// an option given with an empty value counts as absent too; main tests for this throughout.
struct Options {
    std::vector<std::string> plugins;
    std::string ppd;
    std::string deviceURI;
    std::string printer;
    std::string ticketIn;
    std::string ticketOut;
    std::string script;
    std::string systemVersion;
    std::string supportFolder;
    std::string printFile;
    std::string recordScript;
    // Keeps the defaults of NetworkDeadlines unless --print-timeout or --print-deadline replaces
    // them.
    host::NetworkDeadlines deadlines;
    bool printOptions = false;
    bool cupsOptions = false;
    bool recordURLs = false;
    bool gui = false;
    bool batch = false;
};

// Takes the stream because --help is a successful answer on standard output, while an unknown
// option shows the same text on standard error. The folder in it is worked out at run time, so it
// names the one this host would really use.
void Usage(FILE* to)
{
    fprintf(to,
            "usage: ondak-print-dialog [options]\n"
            "  --plugin BUNDLE     a plug-in bundle to load (repeatable; default: OndakFeatures.plugin and\n"
            "                      OndakAccounting.plugin in %s)\n"
            "  --ppd FILE          the printer's PPD file (instead of a CUPS queue)\n"
            "  --device-uri URI    the printer's device URI\n"
            "  --printer NAME      a CUPS queue (default: CUPS's default printer when no --ppd is given)\n"
            "  --ticket-in FILE    start from this ticket set (default: empty tickets)\n"
            "  --ticket-out FILE   write the ticket set here (default: standard output)\n"
            "  --cups-options      also print the PPD choices as keyword=choice lines\n"
            "  --print FILE        send FILE (PDF or PostScript) to the printer when the dialog prints\n"
            "  --print-options     show the lp command and the IPP job attributes of the job, without printing\n"
            "  --print-timeout S   how long --print waits for the printer or CUPS: to connect, and for\n"
            "                      every answer while nothing moves (seconds, default 30)\n"
            "  --print-deadline S  the longest one request of --print may take in all, the document\n"
            "                      included (seconds, default 600)\n"
            "  --script FILE       act as a user from a script (see README); exit 2 when a line fails\n"
            "  --gui               show the dialog in a window (default when a display is there)\n"
            "  --record-script FILE  write what is done in the window as a --script file (mode 0600)\n"
            "  --batch             no window and no script: load, store and write the tickets\n"
            "  --system-version V  the platform version to report (default 10.5.0; \"unknown\")\n"
            "  --support-folder DIR  keep the shared watermarks and cover images below DIR instead of\n"
            "                      the machine-wide support folder (a folder that exists)\n"
            "  --record-urls       list the addresses the dialog would open instead of opening them\n"
            "  --help              show this text\n"
            "  --version           show the version\n",
            DefaultPluginFolder().c_str());
}

// Fills `o` from left to right. A repeated option keeps its last value, except --plugin, which
// collects. On failure the reason is already on standard error and main only has to return 64.
// --help and --version exit at once, so a mistake after them is not noticed, while one before them
// is.
bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Reads the argument after the current option and moves `i` past it, so the loop does not
        // take the value for an option. The next argument is taken whatever it looks like; only
        // the end of the command line counts as a missing value.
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
        } else if (arg == "--script") {
            if (!value(&o->script))
                return false;
        } else if (arg == "--record-script") {
            if (!value(&o->recordScript))
                return false;
        } else if (arg == "--system-version") {
            if (!value(&o->systemVersion))
                return false;
        } else if (arg == "--support-folder") {
            if (!value(&o->supportFolder))
                return false;
        } else if (arg == "--record-urls") {
            o->recordURLs = true;
        } else if (arg == "--gui") {
            o->gui = true;
        } else if (arg == "--batch") {
            o->batch = true;
        } else if (arg == "--print") {
            if (!value(&o->printFile))
                return false;
        } else if (arg == "--print-timeout" || arg == "--print-deadline") {
            if (!value(&v))
                return false;
            char* end = nullptr;
            const double seconds = strtod(v.c_str(), &end);
            // A non-zero *end catches text left after the number, as in "30s"; the empty string
            // needs its own test because strtod then stops at the terminator. The range is written
            // as a negated "inside" test so that NaN, for which each comparison is false, is
            // refused as well. 0 is refused, 86400 is accepted.
            if (v.empty() || *end || !(seconds > 0 && seconds <= 86400)) {
                fprintf(stderr, "ondak-print-dialog: %s takes a number of seconds from 0 to 86400\n", arg.c_str());
                return false;
            }
            // One value sets two limits: --print-timeout 5 gives 5 seconds to connect and 5
            // seconds for each wait, and leaves the limit of the whole request alone.
            if (arg == "--print-timeout")
                o->deadlines.connectSeconds = o->deadlines.waitSeconds = seconds;
            else
                o->deadlines.requestSeconds = seconds;
        } else if (arg == "--print-options") {
            o->printOptions = true;
        } else if (arg == "--cups-options") {
            o->cupsOptions = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            exit(0);
        } else if (arg == "--version") {
            printf("ondak-print-dialog %s\n", ONDAK_VERSION);
            exit(0);
        } else {
            fprintf(stderr, "ondak-print-dialog: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return false;
        }
    }
    // As a print dialog does: every plug-in of the printer's driver.
    if (o->plugins.empty()) {
        // A single --plugin switches both defaults off. The features bundle is added without a
        // look at the disk, so when it is absent the run fails at loading, with a message.
        const std::string folder = DefaultPluginFolder();
        o->plugins.push_back(folder + "/OndakFeatures.plugin");
        const std::string accounting = folder + "/OndakAccounting.plugin";
        // The accounting bundle is optional: it joins the list only when its Info.plist can be
        // read, because a listed bundle that does not load ends the run.
        if (access((accounting + "/Contents/Info.plist").c_str(), R_OK) == 0)
            o->plugins.push_back(accounting);
    }
    return true;
}

// Standard output is checked on every write: a full disk or a closed pipe is
// a failed run, never a silent exit 0.
bool WriteStandardOutput(const std::string& text)
{
    // fwrite may only fill the buffer, so the flush is what brings a write error to light here,
    // while the run can still return a failure. Empty text passes, as 0 bytes written equals its
    // size.
    if (fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0)
        return true;
    fprintf(stderr, "ondak-print-dialog: cannot write to standard output (%s)\n", strerror(errno));
    return false;
}

// The files the run reads that no output of it may replace. The ticket set
// read with --ticket-in is not among them for --ticket-out: reading a ticket
// set and writing it back is the round trip the host is for.
std::vector<systemfolders::RunInput> RunInputs(const Options& options)
{
    // Used three times: by main before the dialog runs, by the script host for save-png, and by
    // WriteTickets when the file is written. The two callers that must protect the --ticket-in
    // file as well append it themselves.
    return {{options.printFile, "the document to print (--print)"},
            {options.ppd, "the printer's PPD (--ppd)"},
            {options.script, "the script (--script)"}};
}

// Writes the tickets to --ticket-out or standard output, then the --cups-options lines, which go
// to standard output in either case. With both options standard output holds just the
// keyword=choice lines; without --ticket-out they follow the XML. Returns the exit status, 0 or 1.
int WriteTickets(const Options& options, const printing::PrintSession& session)
{
    std::string why;
    const std::string xml = plist::WriteXML(*printing::CopyTicketSetAsPlist(session), &why);
    // Empty text is how WriteXML reports failure, with the reason in `why`; stopping here keeps an
    // existing --ticket-out file from being replaced by nothing.
    if (xml.empty()) {
        fprintf(stderr, "ondak-print-dialog: the tickets cannot be written: %s\n", why.c_str());
        return 1;
    }
    if (!options.ticketOut.empty()) {
        std::string error;
        // Tickets may hold accounting codes: readable by their owner only.
        if (systemfolders::WriteCommandOutput(options.ticketOut, xml, 0600, RunInputs(options), &error) != 0) {
            fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
            return 1;
        }
    } else if (!WriteStandardOutput(xml)) {
        return 1;
    }
    if (options.cupsOptions) {
        std::string lines;
        if (host::CupsOptionsFromTickets(session, &lines, &why) != 0) {
            fprintf(stderr, "ondak-print-dialog: %s\n", why.c_str());
            return 1;
        }
        if (!WriteStandardOutput(lines))
            return 1;
    }
    return 0;
}

// A closed standard stream would be handed to the next file opened, and the
// tickets written into it; a descriptor that refuses writes keeps the place.
void KeepStandardStreamsTaken()
{
    // Goes upwards because open returns the lowest free descriptor: with 0 and 1 already taken,
    // opening for a closed 2 gives 2 itself. The dup2 below covers the case where another number
    // comes back.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Standard output gets a read-only descriptor on purpose: writing to it fails, so
            // WriteStandardOutput reports a failed run instead of losing the tickets in /dev/null.
            // Standard error is opened for writing, so messages simply vanish.
            int opened = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

// Sets the platform version the plug-ins are told. Empty text leaves the default of systeminfo in
// force; false means the text was refused and the reason printed.
bool ApplySystemVersion(const std::string& text)
{
    if (text.empty())
        return true;
    if (text == "unknown") {
        // No value at all stands for a version that cannot be determined, which is different from
        // leaving the default alone.
        systeminfo::SetSystemVersion(std::nullopt);
        return true;
    }
    systeminfo::SystemVersion v;
    // sscanf returns how many numbers it read: "10.5.8" gives 3 and "10.5" gives 2, both accepted,
    // while "10" gives 1 and is refused.
    if (sscanf(text.c_str(), "%d.%d.%d", &v.major, &v.minor, &v.bugfix) < 2) {
        fprintf(stderr, "ondak-print-dialog: --system-version takes MAJOR.MINOR[.BUGFIX] or unknown\n");
        return false;
    }
    systeminfo::SetSystemVersion(v);
    return true;
}

// Every job to a printer with a CUPS queue goes through it, for the
// queue's filters (ondak-stage among them) to apply the choices.
int PrintThroughQueue(const Options& options, const printing::PrintSession& session, const std::string& queue,
                      const host::KeywordValues& values, const host::NetworkOptions& network)
{
    // Takes the PPD from the session and not from the options, because the user may have changed
    // the printer in the dialog.
    const host::QueueJob job = host::PlanQueueJob(session, session.currentPrinter().ppdPath, values);
    for (const std::string& choice : job.leftOut)
        fprintf(stderr, "ondak-print-dialog: %s; left out of the job\n", choice.c_str());
    // Tested before --print-options, so a job that would be refused is not described as if it
    // could go.
    if (!job.refusal.empty()) {
        fprintf(stderr, "ondak-print-dialog: %s; nothing was printed\n", job.refusal.c_str());
        return 1;
    }
    // Returns before SubmitQueueJob, so showing the options sends nothing, even when --print names
    // a document.
    if (options.printOptions) {
        const std::string text = host::DescribeQueueJob(job, queue, options.printFile);
        if (fputs(text.c_str(), stdout) < 0 || fflush(stdout) != 0) {
            fprintf(stderr, "ondak-print-dialog: cannot write the job's options: %s\n", strerror(errno));
            return 1;
        }
        return 0;
    }
    host::SubmitResult submitted;
    std::string error;
    if (host::SubmitQueueJob(queue, options.printFile, job, &submitted, &error, network) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s; nothing was printed\n", error.c_str());
        return 1;
    }
    // Status messages go to standard error because standard output may be carrying the ticket XML.
    fprintf(stderr, "ondak-print-dialog: job %d sent to %s\n", submitted.jobId, submitted.target.c_str());
    return 0;
}

} // namespace

// Runs in stages: check the command line and files, find the printer, load the panes, run the
// dialog by script or window or neither, write the tickets, then send or describe the job. Returns
// 64 for a wrong command line, 1 for a failure, the script's own status when a script fails, and 0
// otherwise, a cancelled dialog included.
int main(int argc, char** argv)
{
    // Has to come before anything opens a file, or that file could receive the number of a closed
    // standard stream.
    KeepStandardStreamsTaken();
    Options options;
    // The version is set here, ahead of loading the bundles, so that it is in force when their
    // prologues run.
    if (!ParseOptions(argc, argv, &options) || !ApplySystemVersion(options.systemVersion))
        return 64;
    if (!options.supportFolder.empty())
        systemfolders::SetSupportFolder(options.supportFolder);

    // Locals are destroyed in reverse order, so the session outlives the panes, the presenter and
    // the dialog declared after it. Keep that order when moving declarations.
    printing::PrintSession session;
    printing::Printer printer;
    std::string error;
    // An output that would replace one of the run's inputs is refused before
    // the dialog runs, so nothing the user did is lost.
    {
        std::vector<systemfolders::RunInput> inputs = RunInputs(options);
        const systemfolders::RunInput* same = nullptr;
        if (systemfolders::OutputIsAnInput(options.ticketOut, inputs, &same)) {
            fprintf(stderr, "ondak-print-dialog: --ticket-out %s\n",
                    systemfolders::OutputIsInputMessage(options.ticketOut, *same).c_str());
            return 1;
        }
        // Added only after the --ticket-out test: a ticket set may be written back over itself,
        // but a recorded script must not replace it.
        inputs.push_back({options.ticketIn, "the ticket set read (--ticket-in)"});
        if (systemfolders::OutputIsAnInput(options.recordScript, inputs, &same)) {
            fprintf(stderr, "ondak-print-dialog: --record-script %s\n",
                    systemfolders::OutputIsInputMessage(options.recordScript, *same).c_str());
            return 1;
        }
    }
    // A document that cannot be sent is refused before the dialog runs.
    if (!options.printFile.empty() && access(options.printFile.c_str(), R_OK) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s: %s\n", options.printFile.c_str(), strerror(errno));
        return 1;
    }
    if (host::FindPrinter(options.ppd, options.deviceURI, options.printer, &printer, &error) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
        return 1;
    }
    // The session gets its printer first, so a ticket set is loaded into a session that already
    // has one.
    session.setCurrentPrinter(printer);
    if (!options.ticketIn.empty() && printing::LoadTicketSet(session, options.ticketIn, &error) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
        return 1;
    }

    // What the printing system tells the dialog about the printer.
    host::UsePrinter(session, printer);
    // Naming a PPD file means working without CUPS. It turns off the choice of other destinations
    // and makes queueName return "", which later sends the job by SubmitJob instead of
    // PrintThroughQueue.
    const bool onCups = options.ppd.empty();

    // Panes load in the order of the --plugin options, and each runs its prologue before the next
    // one loads. The first failure ends the run. The order also matters to keywordValues, which
    // takes the first keyword map it finds.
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

    // A real window when asked for, or when a display is there and nothing
    // else was asked for.
    std::unique_ptr<toolkit::EventSource> presenter;
    // --gui wins over everything. Otherwise a window needs DISPLAY and neither --batch nor
    // --script: DISPLAY with --script gives no window, while --gui with --script loads the
    // presenter and still lets the script drive the dialog.
    const bool wantGui = options.gui || (!options.batch && options.script.empty() && getenv("DISPLAY"));
#ifdef ONDAK_HAVE_GTK
    if (wantGui) {
        presenter = host::LoadGtkPresenter(host::PresenterModulePath(), &argc, &argv, &error);
        // A missing presenter is an error only when --gui asked for it. When DISPLAY alone
        // suggested a window, the run goes on without one, like a batch run.
        if (!presenter && options.gui) {
            fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
            return 1;
        }
    }
#else
    (void)wantGui;
    // A display alone does not fail such a build; only the explicit request does.
    if (options.gui) {
        fprintf(stderr, "ondak-print-dialog: built without the GTK presenter\n");
        return 1;
    }
#endif

    // Without a presenter there are no user actions to record. This is tested on the presenter and
    // not on `wantGui`, so a display whose presenter did not load ends here too.
    if (!options.recordScript.empty() && !presenter) {
        fprintf(stderr, "ondak-print-dialog: --record-script records the window: give --gui with a display, and no "
                        "--script or --batch\n");
        return 64;
    }

    // Replaced before the dialog exists, so no pane can open a real address first. Answering 0
    // lets the caller carry on as if the address had been opened.
    if (options.recordURLs) {
        toolkit::SetURLOpener([](const std::string& url) {
            host::RecordOpenedURL(url);
            fprintf(stderr, "ondak-print-dialog: would open %s\n", url.c_str());
            return 0;
        });
    }

    host::PrintDialog dialog(session, panes);
    dialog.setDocument(options.printFile);
    // On a CUPS queue the printer line offers CUPS's other destinations.
    if (onCups && (presenter || !options.script.empty())) {
        host::PrintDialog::PrinterChoice choice;
        std::string why;
        // Failing to list the queues is reported but does not end the run: the list stays empty
        // and the dialog is built without a choice of printers.
        if (host::ListCupsPrinters(&choice.destinations, &why) != 0)
            fprintf(stderr, "ondak-print-dialog: %s\n", why.c_str());
        choice.pluginPaths = options.plugins;
        // The empty PPD and device URI make FindPrinter look the new printer up by its queue name
        // alone.
        choice.find = [](const std::string& name, printing::Printer* out, std::string* e) {
            return host::FindPrinter("", "", name, out, e);
        };
        if (!choice.destinations.empty())
            dialog.setPrinterChoice(std::move(choice));
    }
    // The queue of the current printer (it may change in the dialog).
    auto queueName = [&]() { return onCups ? session.currentPrinter().name : std::string(); };
    // Looks through the panes at each call and keeps the first exported map. When no pane has one
    // the pointer stays null, which gives an empty KeywordValues.
    auto keywordValues = [&]() {
        const void* keywordMap = nullptr;
        for (const auto& pane : panes)
            if (!keywordMap)
                keywordMap = pane->exportedSymbol("MainKeywordMap");
        return host::KeywordValues(keywordMap);
    };

    // A window run (GTK or script) names what the printer does not support
    // before the job goes, and the user may go back; batch runs say it on
    // standard error.
    // In a window, a progress window with Cancel while the printer is asked
    // or the job is sent; every network operation has its deadlines.
    std::unique_ptr<host::ProgressWindow> progress;
    if (presenter)
        progress = std::make_unique<host::ProgressWindow>(presenter.get());
    // Holds a bare pointer to the progress window, or null without a presenter, in which case
    // requests run with deadlines only. `progress` must therefore live until the last network call
    // at the end of main.
    const host::NetworkOptions network{options.deadlines, progress.get()};
    // Handed by pointer to the notice below and read after the dialog has closed, to tell a
    // declined job from a dialog that was merely left open.
    bool noticeDeclined = false;
    if (!options.printFile.empty() && !options.printOptions && (presenter || !options.script.empty())) {
        // Installed only when a document will really be sent and a user or script can answer;
        // --print-options asks the printer nothing. The two lambdas are passed instead of their
        // results, so the check can follow a change of printer in the dialog.
        dialog.setPrintCheck(
            host::UnsupportedNotice(dialog, session, queueName, keywordValues, &noticeDeclined, network));
    }

    if (dialog.build(&error) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s\n", error.c_str());
        return 1;
    }

    if (!options.script.empty()) {
        // Lets a script name a control by its English text. The bundle paths are collected at each
        // lookup from the dialog's current panes, not from the --plugin list.
        toolkit::SetScriptKeyNames([&dialog](const std::string& key, const std::string& word) {
            std::vector<std::string> bundles;
            for (const auto& pane : dialog.panes())
                bundles.push_back(pane->bundlePath());
            return host::IsEnglishTextOfKey(bundles, key, word);
        });
        toolkit::ScriptHost scriptHost;
        scriptHost.command = [&](const toolkit::ScriptCommand& c, std::string* message) {
            return host::RunHostScriptCommand(dialog, session, c, message);
        };
        // save-png writes over none of the files the run reads.
        scriptHost.inputs = RunInputs(options);
        scriptHost.inputs.push_back({options.ticketIn, "the ticket set read (--ticket-in)"});
        const toolkit::ScriptResult result = toolkit::RunScriptFile(options.script, scriptHost);
        // A failed script ends the run here, before the panes store and before any ticket is
        // written or job sent.
        if (result.status != 0) {
            fprintf(stderr, "ondak-print-dialog: %s: %s\n", options.script.c_str(), result.message.c_str());
            return result.status;
        }
    } else if (presenter) {
        std::unique_ptr<host::ScriptRecorder> recorder;
        if (!options.recordScript.empty()) {
            recorder = std::make_unique<host::ScriptRecorder>(options.recordScript);
            // This first write happens before the window opens, so a path that cannot be written
            // is found before the user has done any work. The write after runModal saves the
            // recorded actions.
            if (recorder->write(&error) != 0) {
                fprintf(stderr, "ondak-print-dialog: --record-script: %s\n", error.c_str());
                return 1;
            }
            toolkit::SetUserActionObserver(recorder.get());
        }
        // The presenter serves as event source just for the modal run and is taken out again
        // afterwards, so the shared application does not keep a pointer to an object that dies
        // with main.
        toolkit::Application::shared().setEventSource(presenter.get());
        int32_t result = 0;
        dialog.window().runModal(&result);
        toolkit::Application::shared().setEventSource(nullptr);
        if (recorder) {
            // Must be cleared before this block ends, because the recorder is destroyed there and
            // the toolkit holds only a bare pointer to it.
            toolkit::SetUserActionObserver(nullptr);
            if (recorder->write(&error) != 0) {
                fprintf(stderr, "ondak-print-dialog: --record-script: %s\n", error.c_str());
                return 1;
            }
            // The count gives the last variable name: with 3 secrets left out, the message names
            // ONDAK_SECRET_1..3.
            if (recorder->secretCount() > 0)
                fprintf(stderr,
                        "ondak-print-dialog: %s: secrets were left out; the replay takes them from "
                        "ONDAK_SECRET_1..%d or asks for them\n",
                        options.recordScript.c_str(), recorder->secretCount());
        }
    }

    const host::PrintDialog::Outcome outcome = dialog.outcome();
    // Cancelling is a normal end with status 0. The panes are finished without storeAll, an
    // existing --ticket-out file stays untouched, and --print sends nothing.
    if (outcome == host::PrintDialog::Outcome::Cancelled) {
        dialog.finish();
        fprintf(stderr, "ondak-print-dialog: cancelled; no tickets written\n");
        return 0;
    }
    // A dialog left open (batch runs, scripts that end without Print) keeps
    // what the panes hold: they store as the dialog closes.
    if (outcome == host::PrintDialog::Outcome::Open)
        dialog.storeAll();
    // Comes after storeAll, so the panes have stored their choices before they are closed, and
    // before WriteTickets, which reads the session.
    dialog.finish();
    // With --print the job is not printed yet: the later stage below says
    // whether it went.
    if (outcome == host::PrintDialog::Outcome::Printed && options.printFile.empty() && !options.printOptions)
        fprintf(stderr, "ondak-print-dialog: the job was printed\n");
    // The tickets are written before the job goes: if that fails nothing is printed, and if the
    // job fails later the tickets are already there.
    if (int status = WriteTickets(options, session); status != 0)
        return status;
    if (options.printFile.empty() && !options.printOptions)
        return 0;

    // Both conditions are needed. A user may decline the notice, change a setting and print after
    // all; the outcome is then Printed and the job goes. An Open outcome without a refusal also
    // goes on, which is how a --batch run with --print sends its document.
    if (outcome == host::PrintDialog::Outcome::Open && noticeDeclined) {
        fprintf(stderr, "ondak-print-dialog: not printed: the printer's missing support was declined\n");
        return 0;
    }

    // The later stage of the printing system: the job with the choices the
    // panes stored, for the printer the dialog ended on.
    printer = session.currentPrinter();
    // Below this point there is no queue name, as with --ppd, so the job is planned as IPP
    // attributes for the printer itself.
    if (!queueName().empty())
        return PrintThroughQueue(options, session, queueName(), keywordValues(), network);
    const host::JobPlan plan = host::PlanJob(session, printer.ppdPath, keywordValues());
    for (const std::string& choice : plan.leftOut)
        fprintf(stderr, "ondak-print-dialog: %s; left out of the job\n", choice.c_str());
    if (!plan.refusal.empty()) {
        fprintf(stderr, "ondak-print-dialog: %s; nothing was printed\n", plan.refusal.c_str());
        return 1;
    }
    if (options.printOptions) {
        const std::string text = host::DescribeJob(plan, printer.name, options.printFile);
        if (fputs(text.c_str(), stdout) < 0 || fflush(stdout) != 0) {
            fprintf(stderr, "ondak-print-dialog: cannot write the job's options: %s\n", strerror(errno));
            return 1;
        }
        return 0;
    }
    host::SubmitResult submitted;
    // Answers true in every case, so missing support is reported but does not stop the job; window
    // and script runs had their chance to go back in the print check. The names are joined as in
    // "media-col, job-hold-until".
    const auto announce = [](const std::vector<std::string>& unsupported) {
        std::string names;
        for (const std::string& n : unsupported)
            names += (names.empty() ? "" : ", ") + n;
        fprintf(stderr, "ondak-print-dialog: the printer does not support %s; sent without\n", names.c_str());
        return true;
    };
    // queueName() is empty here, so SubmitJob sends to the printer's own IPP URI.
    if (host::SubmitJob(printer, queueName(), options.printFile, plan, announce, &submitted, &error, network) != 0) {
        fprintf(stderr, "ondak-print-dialog: %s; nothing was printed\n", error.c_str());
        return 1;
    }
    fprintf(stderr, "ondak-print-dialog: job %d sent to %s\n", submitted.jobId, submitted.target.c_str());
    return 0;
}

// A small IPP printer on loopback for the printing tests: it answers what a
// queue's backend and the host ask (printer attributes with their
// *-supported values, job creation, job attributes) and logs every job's
// attributes, one per line, so a test can read back what the printer got.
//
//   ipp_test_printer --port-file FILE --log FILE [--spool DIR] [--unsupported NAME]... [--refuse NAME]...
//                    [--supported NAME=VALUE,...]... [--no-faxout]
//
// It binds 127.0.0.1 on a free port, writes the port to FILE once it
// listens, and runs until killed. --unsupported drops NAME-supported from
// its answers and refuses jobs that carry NAME; --refuse advertises NAME but
// refuses jobs that carry it; --supported replaces the values of
// NAME-supported (keywords, or numbers for enums). Beside the print service
// (/ipp/print) it runs a FaxOut service (/ipp/faxout), the only one that
// takes destination-uris, unless --no-faxout. Each job's log names its
// service, and operation attributes beyond the basic ones are logged as
// "op:NAME=VALUE".

#include <cups/cups.h>
#include <cups/ipp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <set>
#include <string>
#include <vector>

namespace {

// A request travels from the accept loop in main to a thread running Serve, which reads the HTTP
// and IPP headers and lets Answer build the response. Answer checks job attributes against the
// command-line options, reads document data where the operation carries it, and records accepted
// jobs in the Printer shared by the threads. A job is logged when its data is complete: at once
// for Print-Job, after the last Send-Document for Create-Job. Nothing is rendered, and jobs are
// reported as completed except in the answer to Create-Job.
struct Job {
    int id = 0;
    std::string name;
    std::string user;
    std::vector<std::string> attributes; // "name=value" as received
    std::string service;                 // the resource the job was sent to
    size_t documentBytes = 0;
};

// One instance lives in main and is shared by the connection threads. The options and the port are
// set before the first thread starts and only read afterwards. The jobs, nextJob and the log file
// change while requests are served, so code that touches them must hold lock.
struct Printer {
    std::mutex lock; // one request at a time; connections are threads
    int port = 0;
    std::string logPath;
    std::string spool; // documents kept as job-N.data when set
    std::set<std::string> unsupported;
    std::set<std::string> refused;                          // advertised, but jobs carrying them fail
    std::map<std::string, std::vector<std::string>> values; // NAME-supported values given on the command line
    bool faxOut = true;
    std::map<int, Job> jobs;
    // Ids start at 1, which leaves 0 free as RequestedJob's answer for a request that names no
    // job.
    int nextJob = 1;
};

// Job attributes this printer knows; the test decides what it supports.
const char* const kJobAttributes[] = {
    "copies",
    "sides",
    "print-quality",
    "media",
    "media-col",
    "output-bin",
    "finishings",
    "finishings-col",
    "job-password",
    "job-password-encryption",
    "job-account-id",
    "job-accounting-user-id",
    "job-hold-until",
    "job-hold-until-time",
    "cover-front",
    "cover-back",
    "insert-sheet",
    "overrides",
    "separator-sheets",
    "destination-uris",
    "page-ranges",
    "job-name",
    "job-priority",
    "multiple-document-handling",
    "orientation-requested",
    "number-up",
    "print-color-mode",
};

// Only names given to --unsupported yield false. A name missing from kJobAttributes still counts
// as supported, so a job carrying it is accepted and logged.
bool Supported(const Printer& p, const std::string& name)
{
    return !p.unsupported.count(name);
}

// The match is exact; any other resource path is treated as the print service.
bool IsFaxOut(const std::string& resource)
{
    return resource == "/ipp/faxout";
}

// Adds the part of the printer's answer that the command line can change. Names given to --refuse
// are not looked at here, which is what keeps them advertised while ReadJobAttributes turns their
// jobs away.
void AddSupported(const Printer& p, ipp_t* r, bool fax)
{
    std::vector<const char*> creation;
    for (const char* name : kJobAttributes)
        if (Supported(p, name))
            creation.push_back(name);
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "job-creation-attributes-supported", int(creation.size()),
                  nullptr, creation.data());

    // Looks up a --supported override under the bare name: "sides-supported" loses its
    // 10-character suffix and is found as "sides". The name passed in must end in "-supported", as
    // the length is subtracted without a check. The result points into p.values and is null when
    // no override was given.
    auto given = [&](const char* name) {
        auto it = p.values.find(std::string(name).substr(0, strlen(name) - strlen("-supported")));
        return it == p.values.end() ? nullptr : &it->second;
    };
    // Writes a keyword list unless --unsupported names the attribute, so that option wins over
    // --supported for the same name.
    auto keywords = [&](const char* name, std::vector<const char*> values) {
        if (!Supported(p, std::string(name).substr(0, strlen(name) - strlen("-supported"))))
            return;
        // An override replaces the built-in values rather than adding to them. The pointers stored
        // here refer to strings in p.values, which outlive this call.
        if (const std::vector<std::string>* v = given(name)) {
            values.clear();
            for (const std::string& s : *v)
                values.push_back(s.c_str());
        }
        ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, name, int(values.size()), nullptr, values.data());
    };
    // The same rules as for keywords, but the values are written with the enum tag. Overrides pass
    // through atoi, so text that is not a number becomes 0.
    auto integers = [&](const char* name, std::vector<int> values) {
        if (!Supported(p, std::string(name).substr(0, strlen(name) - strlen("-supported"))))
            return;
        if (const std::vector<std::string>* v = given(name)) {
            values.clear();
            for (const std::string& s : *v)
                values.push_back(atoi(s.c_str()));
        }
        ippAddIntegers(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, name, int(values.size()), values.data());
    };
    keywords("sides-supported", {"one-sided", "two-sided-long-edge", "two-sided-short-edge"});
    integers("print-quality-supported", {3, 4, 5});
    keywords("media-supported", {"na_letter_8.5x11in", "iso_a4_210x297mm", "na_legal_8.5x14in", "iso_a3_297x420mm",
                                 "na_ledger_11x17in", "iso_a5_148x210mm"});
    keywords("media-col-supported", {"media-size", "media-type", "media-color", "media-source", "media-size-name"});
    keywords("media-type-supported", {"stationery", "stationery-recycled", "stationery-heavyweight",
                                      "stationery-letterhead", "stationery-preprinted", "stationery-prepunched",
                                      "labels", "transparency", "cardstock", "envelope", "tab-stock"});
    keywords("media-color-supported", {"white", "blue", "yellow", "green", "pink", "ivory", "no-color"});
    keywords("media-source-supported", {"auto", "tray-1", "tray-2", "tray-3", "tray-4", "by-pass-tray"});
    if (Supported(p, "media-size")) {
        // Custom sizes from 3 x 5 to 13 x 19 inches.
        ipp_t* size = ippNew();
        // Dimensions are in hundredths of a millimetre, 2540 to the inch: 3 inches give 7620 and
        // 13 inches give 33020.
        ippAddRange(size, IPP_TAG_ZERO, "x-dimension", 7620, 33020);
        ippAddRange(size, IPP_TAG_ZERO, "y-dimension", 12700, 48260);
        ippAddCollection(r, IPP_TAG_PRINTER, "media-size-supported", size);
        // The response keeps its own reference to the collection, so this only releases the one
        // from ippNew.
        ippDelete(size);
    }
    keywords("output-bin-supported", {"top", "face-down", "stacker", "tray-1", "tray-2", "mailbox-1"});
    integers("finishings-supported",
             {3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 20, 21, 22, 23, 28, 29, 74, 75, 76, 77, 78, 82, 93, 94, 96, 100});
    keywords("finishings-col-supported",
             {"finishing-template", "baling", "binding", "folding", "punching", "stitching"});
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "job-password-supported", 255);
    keywords("job-password-encryption-supported", {"none", "sha2-256"});
    if (Supported(p, "job-account-id"))
        ippAddBoolean(r, IPP_TAG_PRINTER, "job-account-id-supported", 1);
    if (Supported(p, "job-accounting-user-id"))
        ippAddBoolean(r, IPP_TAG_PRINTER, "job-accounting-user-id-supported", 1);
    keywords("job-hold-until-supported", {"no-hold", "indefinite", "day-time", "evening", "night"});
    if (Supported(p, "job-hold-until-time"))
        ippAddRange(r, IPP_TAG_PRINTER, "job-hold-until-time-supported", 0, INT32_MAX);
    keywords("cover-front-supported", {"cover-type", "media", "media-col"});
    keywords("cover-back-supported", {"cover-type", "media", "media-col"});
    keywords("insert-sheet-supported", {"insert-after-page-number", "insert-count", "media", "media-col"});
    keywords("overrides-supported", {"pages", "document-numbers", "media", "media-col", "sides"});
    keywords("separator-sheets-supported", {"media", "media-col", "separator-sheets-type"});
    keywords("destination-uris-supported", {"destination-uri", "pre-dial-string", "t33-subaddress"});
    // The print dialog's own panes: copies, pages, n-up, orientation.
    if (Supported(p, "copies"))
        ippAddRange(r, IPP_TAG_PRINTER, "copies-supported", 1, 9999);
    keywords("multiple-document-handling-supported",
             {"separate-documents-collated-copies", "separate-documents-uncollated-copies"});
    if (Supported(p, "page-ranges"))
        ippAddBoolean(r, IPP_TAG_PRINTER, "page-ranges-supported", 1);
    if (Supported(p, "number-up")) {
        // These values are plain integers, not enums, so they cannot go through the integers
        // helper, and --supported does not affect them.
        const int ups[] = {1, 2, 4, 6, 9, 16};
        ippAddIntegers(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "number-up-supported", 6, ups);
    }
    integers("orientation-requested-supported", {3, 4, 5, 6});
    if (Supported(p, "destination-uris"))
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URISCHEME, "destination-uri-schemes-supported", nullptr, "tel");
    // Only a FaxOut service sends faxes.
    if (fax) {
        keywords("destination-uris-supported", {"destination-uri", "pre-dial-string", "t33-subaddress"});
        if (Supported(p, "destination-uris"))
            ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URISCHEME, "destination-uri-schemes-supported", nullptr, "tel");
    }
}

// Builds the complete attribute set whatever the request asked for; a requested-attributes list is
// not consulted. The caller owns the response.
ipp_t* PrinterAttributes(const Printer& p, ipp_t* request, const std::string& resource)
{
    ipp_t* r = ippNewResponse(request);
    const bool fax = IsFaxOut(resource);
    // With --no-faxout the fax resource answers not-found, the same status that Answer gives to
    // jobs sent there.
    if (fax && !p.faxOut) {
        ippSetStatusCode(r, IPP_STATUS_ERROR_NOT_FOUND);
        return r;
    }
    char uri[256];
    snprintf(uri, sizeof uri, "ipp://127.0.0.1:%d%s", p.port, fax ? "/ipp/faxout" : "/ipp/print");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-authentication-supported", nullptr, "none");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-security-supported", nullptr, "none");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "Ondak Test Printer");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr, "Ondak C4050 MFP");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
    ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "queued-job-count", 0);
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-up-time", int(time(nullptr)));
    const char* versions[] = {"1.1", "2.0"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "ipp-versions-supported", 2, nullptr, versions);
    const int ops[] = {IPP_OP_PRINT_JOB,  IPP_OP_VALIDATE_JOB,       IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT,
                       IPP_OP_CANCEL_JOB, IPP_OP_GET_JOB_ATTRIBUTES, IPP_OP_GET_JOBS,   IPP_OP_GET_PRINTER_ATTRIBUTES};
    ippAddIntegers(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "operations-supported", int(sizeof ops / sizeof ops[0]), ops);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_CHARSET, "charset-configured", nullptr, "utf-8");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_CHARSET, "charset-supported", nullptr, "utf-8");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_LANGUAGE, "natural-language-configured", nullptr, "en");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_LANGUAGE, "generated-natural-language-supported", nullptr, "en");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-default", nullptr, "application/pdf");
    const char* formats[] = {"application/pdf", "application/postscript", "application/octet-stream"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", 3, nullptr, formats);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pdl-override-supported", nullptr, "attempted");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "compression-supported", nullptr, "none");
    ippAddBoolean(r, IPP_TAG_PRINTER, "color-supported", 1);
    ippAddBoolean(r, IPP_TAG_PRINTER, "multiple-document-jobs-supported", 0);
    AddSupported(p, r, fax);
    return r;
}

// Adds one job's status to a response. The state is fixed as completed, so a backend that polls
// after sending its data sees the job finished at once.
void AddJobStatus(ipp_t* r, const Printer& p, const Job& job)
{
    char uri[256];
    snprintf(uri, sizeof uri, "ipp://127.0.0.1:%d/ipp/print/%d", p.port, job.id);
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", job.id);
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, "job-completed-successfully");
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-impressions-completed", 1);
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-media-sheets-completed", 1);
}

// The job group's attributes as text, or the first one this printer refuses.
bool ReadJobAttributes(const Printer& p, ipp_t* request, Job* job, std::string* refused)
{
    // Operation attributes describe the request and job attributes describe the job, so the two
    // groups are handled apart. Stopping at the first refused name leaves job partly filled, and
    // the caller must then discard it.
    for (ipp_attribute_t* a = ippFirstAttribute(request); a; a = ippNextAttribute(request)) {
        const char* name = ippGetName(a);
        // Separators between groups appear in this walk as attributes without a name.
        if (!name)
            continue;
        const ipp_tag_t group = ippGetGroupTag(a);
        // Operation attributes are not checked against the unsupported and refused sets; only the
        // job group can make this function fail.
        if (group == IPP_TAG_OPERATION) {
            if (strcmp(name, "job-name") == 0 && ippGetString(a, 0, nullptr)) {
                job->name = ippGetString(a, 0, nullptr);
            } else if (strcmp(name, "requesting-user-name") == 0 && ippGetString(a, 0, nullptr)) {
                job->user = ippGetString(a, 0, nullptr);
            } else if (strcmp(name, "attributes-charset") != 0 && strcmp(name, "attributes-natural-language") != 0 &&
                       strcmp(name, "printer-uri") != 0 && strcmp(name, "document-format") != 0) {
                char value[8192];
                // Turns any value type into text, including lists and collections, so one log
                // format serves them all. Text that does not fit the buffer is cut off.
                ippAttributeString(a, value, sizeof value);
                job->attributes.push_back("op:" + std::string(name) + "=" + value);
            }
            continue;
        }
        if (group != IPP_TAG_JOB)
            continue;
        // Both sets lead to the same refusal; they differ only in whether AddSupported advertised
        // the name beforehand.
        if (!Supported(p, name) || p.refused.count(name)) {
            *refused = name;
            return false;
        }
        char value[8192];
        ippAttributeString(a, value, sizeof value);
        job->attributes.push_back(std::string(name) + "=" + value);
    }
    return true;
}

void LogJob(const Printer& p, const Job& job)
{
    // The stream is opened for appending and closed on return, so the job's lines are in the file
    // before its response is sent. A client that has its answer can read the log straight away.
    std::ofstream log(p.logPath, std::ios::app);
    log << "job " << job.id << " name=" << job.name << " user=" << job.user << " bytes=" << job.documentBytes
        << " service=" << job.service << "\n";
    for (const std::string& a : job.attributes)
        log << "job " << job.id << " " << a << "\n";
    // The end line marks the record as complete, for a reader that looks at the log while the
    // printer is still running.
    log << "job " << job.id << " end\n";
}

// Reads the rest of the request body and returns its size. With an empty keepAs the data is thrown
// away, which is how Serve drains a body that no operation wanted.
size_t ReadDocument(http_t* http, const std::string& keepAs = std::string())
{
    char buffer[16384];
    size_t total = 0;
    ssize_t n;
    std::ofstream out;
    // Appending lets several Send-Document requests for one job build up a single file.
    if (!keepAs.empty())
        out.open(keepAs, std::ios::binary | std::ios::app);
    // Zero marks the end of the body and a negative result an error; both end the loop with the
    // bytes counted so far.
    while ((n = httpRead2(http, buffer, sizeof buffer)) > 0) {
        total += size_t(n);
        if (out)
            out.write(buffer, n);
    }
    return total;
}

// An empty path means that nothing is kept, and ReadDocument understands it that way.
std::string SpoolFile(const Printer& p, int job)
{
    return p.spool.empty() ? std::string() : p.spool + "/job-" + std::to_string(job) + ".data";
}

// Clients may name a job by number or by uri, and the number wins when both are present. A job-uri
// ending in /ipp/print/7 gives 7, the part after the last slash.
int RequestedJob(ipp_t* request)
{
    if (ipp_attribute_t* id = ippFindAttribute(request, "job-id", IPP_TAG_INTEGER))
        return ippGetInteger(id, 0);
    if (ipp_attribute_t* uri = ippFindAttribute(request, "job-uri", IPP_TAG_URI)) {
        const char* text = ippGetString(uri, 0, nullptr);
        const char* slash = text ? strrchr(text, '/') : nullptr;
        return slash ? atoi(slash + 1) : 0;
    }
    return 0;
}

// Runs with the printer's lock held and returns a response that the caller must delete. It sets
// readDocument when it has consumed the body, so that Serve does not try to read it again.
ipp_t* Answer(Printer& p, ipp_t* request, const std::string& resource, http_t* http, bool* readDocument)
{
    const ipp_op_t op = ippGetOperation(request);
    switch (op) {
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
        return PrinterAttributes(p, request, resource);
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_PRINT_JOB:
    case IPP_OP_CREATE_JOB: {
        Job job;
        job.service = resource;
        std::string refused;
        ipp_t* r = ippNewResponse(request);
        if (IsFaxOut(resource) && !p.faxOut) {
            ippSetStatusCode(r, IPP_STATUS_ERROR_NOT_FOUND);
            return r;
        }
        // destination-uris belong to the FaxOut service only.
        if (!IsFaxOut(resource) && ippFindAttribute(request, "destination-uris", IPP_TAG_ZERO))
            refused = "destination-uris";
        // A refusal found above skips the attribute scan. Either way refused holds the name that
        // goes into the message and the unsupported group below.
        if (!refused.empty() || !ReadJobAttributes(p, request, &job, &refused)) {
            ippSetStatusCode(r, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES);
            ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                         (refused + " is not supported").c_str());
            ippAddString(r, IPP_TAG_UNSUPPORTED_GROUP, IPP_TAG_KEYWORD, refused.c_str(), nullptr, "unsupported");
            return r;
        }
        // Validation ends before an id is taken, so it runs the same checks as a real job but
        // leaves no entry in jobs or in the log.
        if (op == IPP_OP_VALIDATE_JOB)
            return r;
        job.id = p.nextJob++;
        if (op == IPP_OP_PRINT_JOB) {
            // The id has to be assigned first, because the spool file is named after it.
            job.documentBytes = ReadDocument(http, SpoolFile(p, job.id));
            *readDocument = true;
            LogJob(p, job);
        }
        // The copy is stored only after the document was read, so that it includes the byte count.
        p.jobs[job.id] = job;
        AddJobStatus(r, p, p.jobs[job.id]);
        if (op == IPP_OP_CREATE_JOB) {
            // AddJobStatus wrote completed, but a created job still waits for its document, so the
            // state in this response is changed to pending.
            ipp_attribute_t* state = ippFindAttribute(r, "job-state", IPP_TAG_ENUM);
            ippSetInteger(r, &state, 0, IPP_JSTATE_PENDING);
        }
        return r;
    }
    case IPP_OP_SEND_DOCUMENT: {
        ipp_t* r = ippNewResponse(request);
        // An unknown id leaves readDocument false, and Serve then discards the document that came
        // with the request.
        auto it = p.jobs.find(RequestedJob(request));
        if (it == p.jobs.end()) {
            ippSetStatusCode(r, IPP_STATUS_ERROR_NOT_FOUND);
            return r;
        }
        // Sizes add up over the requests: documents of 100 and 50 bytes make a job of 150.
        it->second.documentBytes += ReadDocument(http, SpoolFile(p, it->first));
        *readDocument = true;
        ipp_attribute_t* last = ippFindAttribute(request, "last-document", IPP_TAG_BOOLEAN);
        // A missing last-document counts as true. Waiting for the last document gives each job a
        // single log record with its full size.
        if (!last || ippGetBoolean(last, 0))
            LogJob(p, it->second);
        AddJobStatus(r, p, it->second);
        return r;
    }
    case IPP_OP_GET_JOB_ATTRIBUTES:
    case IPP_OP_CANCEL_JOB: {
        ipp_t* r = ippNewResponse(request);
        // Cancel-Job shares this lookup: a known job is acknowledged and stays unchanged, an
        // unknown one gives not-found.
        auto it = p.jobs.find(RequestedJob(request));
        if (it == p.jobs.end())
            ippSetStatusCode(r, IPP_STATUS_ERROR_NOT_FOUND);
        else if (op == IPP_OP_GET_JOB_ATTRIBUTES)
            AddJobStatus(r, p, it->second);
        return r;
    }
    case IPP_OP_GET_JOBS: {
        ipp_t* r = ippNewResponse(request);
        for (const auto& [id, job] : p.jobs) {
            AddJobStatus(r, p, job);
            // Every job needs a group of its own. Without the separator the attributes of
            // neighbouring jobs would run together in one group.
            ippAddSeparator(r);
        }
        return r;
    }
    default: {
        ipp_t* r = ippNewResponse(request);
        ippSetStatusCode(r, IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED);
        return r;
    }
    }
}

// Handles requests on one connection until the client leaves or an error occurs. It does not close
// the connection; the thread that calls it does.
void Serve(Printer& p, http_t* http)
{
    for (;;) {
        char uri[1024];
        const http_state_t state = httpReadRequest(http, uri, sizeof uri);
        if (state == HTTP_STATE_WAITING || state == HTTP_STATE_ERROR)
            return;
        http_status_t status;
        // Each call consumes header lines and returns continue while more are to come; the loop
        // ends with OK at the blank line after them.
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {}
        if (status != HTTP_STATUS_OK)
            return;
        if (state != HTTP_STATE_POST) {
            httpSetLength(http, 0);
            httpWriteResponse(http, HTTP_STATUS_NOT_IMPLEMENTED);
            return;
        }
        // A client that sent an Expect header may hold back the body until it gets this interim
        // answer, so it must go out before ippRead.
        if (httpGetExpect(http) == HTTP_STATUS_CONTINUE)
            httpWriteResponse(http, HTTP_STATUS_CONTINUE);
        ipp_t* request = ippNew();
        ipp_state_t ipp;
        // The data state means that the IPP attributes are complete. Document bytes, if there are
        // any, are still unread on the connection.
        while ((ipp = ippRead(http, request)) != IPP_STATE_DATA)
            if (ipp == IPP_STATE_ERROR) {
                ippDelete(request);
                return;
            }
        bool readDocument = false;
        ipp_t* response;
        {
            std::lock_guard<std::mutex> hold(p.lock);
            // The lock covers the whole of Answer, so job numbering, the job table and the log
            // stay consistent between connections. The response is written after the lock is
            // released.
            response = Answer(p, request, uri, http, &readDocument);
        }
        // Leftover body bytes would be taken for the start of the next request on this connection,
        // so they are drained before answering.
        if (!readDocument)
            ReadDocument(http);
        ippDelete(request);
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        // The length belongs in the HTTP header, so it must be set before httpWriteResponse sends
        // that header.
        httpSetLength(http, size_t(ippLength(response)));
        if (httpWriteResponse(http, HTTP_STATUS_OK) < 0) {
            ippDelete(response);
            return;
        }
        ipp_state_t w;
        while ((w = ippWrite(http, response)) != IPP_STATE_DATA)
            if (w == IPP_STATE_ERROR)
                break;
        ippDelete(response);
        httpFlushWrite(http);
    }
}

} // namespace

// Returns 2 for bad arguments and 1 when the socket cannot be set up; otherwise it accepts
// connections until the process is killed.
int main(int argc, char** argv)
{
    Printer p;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // This is the only option without a value, so it is handled before the check that another
        // argument follows.
        if (arg == "--no-faxout") {
            p.faxOut = false;
            continue;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "ipp_test_printer: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--port-file")
            portFile = argv[++i];
        else if (arg == "--log")
            p.logPath = argv[++i];
        else if (arg == "--unsupported")
            p.unsupported.insert(argv[++i]);
        else if (arg == "--spool")
            p.spool = argv[++i];
        else if (arg == "--refuse")
            p.refused.insert(argv[++i]);
        else if (arg == "--supported") {
            const std::string entry = argv[++i];
            const size_t eq = entry.find('=');
            // Repeating the option for one name extends the same list. An entry with no equals
            // sign or nothing after it still creates an empty list, which replaces the built-in
            // values.
            std::vector<std::string>& list = p.values[entry.substr(0, eq)];
            // Splits at commas. In "sides=one-sided,two-sided-long-edge" at starts at 6, the comma
            // at 15 yields "one-sided", and at moves to 16. No further comma is found, so the end
            // at 35 closes the last value and 36 stops the loop.
            for (size_t at = eq == std::string::npos ? entry.size() : eq + 1; at < entry.size();) {
                const size_t comma = std::min(entry.find(',', at), entry.size());
                list.push_back(entry.substr(at, comma - at));
                at = comma + 1;
            }
        } else {
            fprintf(stderr, "ipp_test_printer: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (portFile.empty() || p.logPath.empty()) {
        fprintf(stderr, "usage: ipp_test_printer --port-file FILE --log FILE [--unsupported NAME]...\n");
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below then reads the chosen one back
    // into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        perror("ipp_test_printer: listen on 127.0.0.1");
        return 1;
    }
    p.port = ntohs(addr.sin_port);
    {
        // The port is written to a temporary file that is renamed into place, so a test waiting
        // for the port file never finds it empty or half written. The socket already listens by
        // now, so the test can connect at once.
        const std::string tmp = portFile + ".tmp";
        std::ofstream out(tmp);
        out << p.port << "\n";
        // Closing flushes the text; the rename has to come after it.
        out.close();
        rename(tmp.c_str(), portFile.c_str());
    }
    for (;;) {
        http_t* http = httpAcceptConnection(listener, 1);
        if (!http)
            continue;
        // The queue's backend polls job status on a second connection
        // while the first is still open.
        std::thread([&p, http] {
            // The detached thread refers to p in main, which stays alive because this loop does
            // not end. The connection belongs to the thread, which closes it once Serve returns.
            Serve(p, http);
            httpClose(http);
        }).detach();
    }
}

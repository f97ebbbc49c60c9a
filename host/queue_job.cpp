/*
 * Turns the session's tickets into a list of job options and a separate string of secrets, shows
 * them as an lp command line, or sends them with the document to a local CUPS queue over IPP.
 * PlanQueueJob starts from the choices PlanJob finds, overrides some of them from the settings,
 * then appends the stage's options. DescribeQueueJob and SubmitQueueJob both read the resulting
 * QueueJob. Neither looks at its refusal, so a caller has to test that before sending.
 * SubmitQueueJob asks the queue about its privacy first when there are secrets, then sends the job
 * in a second network operation.
 */
#include "host/queue_job.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "host/ppd_choice.h"
#include "host/standard_job_options.h"
#include "platform/printing/shared_ppd.h"
#include "settings/print_settings.h"
#include "settings/stage_settings.h"
#include "settings/ticket_keys.h"
#include "stage/stage_job.h"

namespace host {

namespace {

// Keeps a reference to the shared PPD for as long as the raw pointer is used. The pointer is null
// when no PPD could be opened, and has() then answers false.
struct PPDFile {
    std::shared_ptr<ppd_file_t> shared;
    ppd_file_t* file;
    explicit PPDFile(const std::string& path) : shared(printing::OpenSharedPPD(path)), file(shared.get()) {}
    bool has(const char* keyword, const std::string& choice) const
    {
        // ppdFindOption gives null for a keyword the PPD lacks, and ppdFindChoice takes that null
        // and finds nothing.
        return file && ppdFindChoice(ppdFindOption(file, keyword), choice.c_str());
    }
};

// Overrides a keyword in place, so it keeps its position and does not appear twice: PageSize=A4 in
// the list followed by a call with Letter leaves the single entry PageSize=Letter. An unknown
// keyword goes to the end. Keywords are compared with case.
void SetOption(std::vector<std::pair<std::string, std::string>>* options, const std::string& keyword,
               const std::string& choice)
{
    for (auto& [k, c] : *options)
        if (k == keyword) {
            c = choice;
            return;
        }
    options->emplace_back(keyword, choice);
}

// Tells the document type from its first bytes, not from its file name. An empty result stands for
// a file that cannot be opened or read as well as for one of another type; SubmitQueueJob tells
// the two apart for its message.
std::string Format(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char head[5] = {};
    const ssize_t n = fd < 0 ? -1 : read(fd, head, sizeof head);
    if (fd >= 0)
        close(fd);
    // The length is tested before the bytes, so a file shorter than the mark is not matched
    // against the zeros head was filled with.
    if (n >= 5 && !memcmp(head, "%PDF-", 5))
        return "application/pdf";
    if (n >= 2 && !memcmp(head, "%!", 2))
        return "application/postscript";
    return {};
}

// Lets unique_ptr free an IPP answer on each way out of the lambdas below.
struct IppDeleter {
    void operator()(ipp_t* i) const { ippDelete(i); }
};

} // namespace

// The order of the steps matters: the choices of the direct plan come first, and the settings read
// afterwards replace them under the same keyword. Without a print settings ticket the job comes
// back empty.
QueueJob PlanQueueJob(const printing::PrintSession& session, const std::string& ppdPath, const KeywordValues& values)
{
    QueueJob job;
    const printing::Ticket* ticket = session.ticket(printing::kPrintSettingsTicketName);
    if (!ticket)
        return job;
    const PPDFile ppd(ppdPath);
    // The PPD choices the job's settings hold, as the direct plan has them.
    const JobPlan plan = PlanJob(session, ppdPath, values);
    // Copied before the overrides below, so SetOption finds the plan's keywords and replaces their
    // choices.
    job.options = plan.ppdOptions;
    job.leftOut = plan.leftOut;
    job.refusal = plan.refusal;

    // The settings that have a PPD choice of their own.
    if (const std::optional<settings::TwoSided> sides = settings::ReadTwoSided(*ticket, ppd.file))
        if (ppd.has(kPPDDuplex, settings::TwoSidedChoice(*sides)))
            SetOption(&job.options, kPPDDuplex, settings::TwoSidedChoice(*sides));
    // The ticket holds a size number, which choiceFor turns into a choice name. If that name is
    // empty or the PPD does not have it, the plan's own PageSize stays.
    if (const std::optional<int32_t> size = settings::ReadJobPaperSize(*ticket)) {
        const std::string choice = values.choiceFor(kPPDPageSize, *size);
        if (!choice.empty() && ppd.has(kPPDPageSize, choice))
            SetOption(&job.options, kPPDPageSize, choice);
    }
    // Booklet layout: the queue's pdftopdf imposes the pages two-up in
    // booklet order (none of the printers imposes them itself).
    if (settings::ReadBookletLayout(*ticket)) {
        // Not tested against the PPD, unlike the choices above: the filter reads this option, and
        // it is no PPD keyword.
        SetOption(&job.options, "booklet", "On");
        if (settings::ReadBookletOptions(*ticket).drawOutlines == 2)
            SetOption(&job.options, "page-border", "single");
    }
    // Written as True or False whenever the PPD offers the banner, so the queue's default does not
    // decide for a job whose ticket says no.
    if (ppd.has("JCLBanner", "True"))
        SetOption(&job.options, "JCLBanner", settings::ReadBannerPage(*ticket) ? "True" : "False");

    // The dialog's own panes: copies, pages, pages per sheet and
    // orientation are CUPS job options the queue's pdftopdf applies.
    for (const JobAttribute& a : plan.attributes)
        if (IsStandardPaneAttribute(a.name))
            // "2-" (to the end) as a closed range, which libcups encodes.
            SetOption(&job.options, a.name,
                      a.name == "page-ranges" && a.shown.back() == '-' ? a.shown + "2147483647" : a.shown);

    // What the stage does, read through the print settings; the page
    // format's scale too, which only the stage applies.
    const stage::StageJob stageJob = stage::ReadStageJob(
        *ticket, ppd.file, [&](const std::string& keyword, int64_t v) { return values.choiceFor(keyword, v); },
        int64_t(time(nullptr)), session.ticket(printing::kPageFormatTicketName));
    // Appended without SetOption's search. If a name were already in the list, both entries would
    // stay here and in the lp text, while cupsAddOption in SubmitQueueJob would keep the later
    // value.
    for (const auto& option : stage::EncodeStageOptions(stageJob))
        job.options.push_back(option);
    // Kept apart from the options because those are printed by DescribeQueueJob and sent as
    // ordinary job attributes.
    job.secrets = stage::EncodeStageSecrets(stageJob);
    // auth-info is IPP text: 1023 bytes at most, which cupsd enforces.
    constexpr size_t kMaxAuthInfo = 1023;
    // A refusal from PlanJob is kept, as it came first. 1023 bytes still pass and 1024 are
    // refused; the message gives the size and not the content.
    if (job.secrets.size() > kMaxAuthInfo && job.refusal.empty())
        job.refusal = "the job's passcode, accounting codes and fax numbers take " +
                      std::to_string(job.secrets.size()) + " bytes, more than the " + std::to_string(kMaxAuthInfo) +
                      " a queue keeps private for one job (send the fax to fewer recipients at a time)";
    return job;
}

std::string DescribeQueueJob(const QueueJob& job, const std::string& queue, const std::string& document)
{
    // Name and value are quoted together, so a blank in either stays inside one shell word.
    std::string text = "lp -d " + ShellQuoted(queue);
    for (const auto& [name, value] : job.options)
        text += " -o " + ShellQuoted(name + "=" + value);
    // The "--" ends the options, so a document whose name begins with '-' is still taken as a
    // file.
    text += " -- " + (document.empty() ? std::string("FILE") : ShellQuoted(document)) + "\n";
    if (!job.secrets.empty())
        text += "auth-info = (hidden: the passcode, accounting codes or fax numbers, private to the queue's filter)\n";
    return text;
}

// Both lambdas put their reason in `why`, which reaches `error` when an operation fails. `result`
// is written once the job has been accepted.
int SubmitQueueJob(const std::string& queue, const std::string& document, const QueueJob& job, SubmitResult* result,
                   std::string* error, const NetworkOptions& network)
{
    // Done before any connection is made, so a file that cannot be printed costs no network wait.
    const std::string format = Format(document);
    if (format.empty()) {
        *error =
            document + ": " + (access(document.c_str(), R_OK) != 0 ? strerror(errno) : "neither PDF nor PostScript");
        return 1;
    }
    // The coding flag escapes characters a URI cannot hold: a queue named "a b" ends in
    // /printers/a%20b.
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    const std::string resource = "/printers/" + queue;
    const std::string who = std::string("CUPS at ") + cupsServer() + ":" + std::to_string(ippPort());
    std::string why;

    // Secrets only to a queue that keeps them from other users.
    if (!job.secrets.empty()) {
        // Runs as an operation of its own, before the job request is built, so a queue that fails
        // the test never receives the secrets.
        const int status = RunNetworkOperation("Asking CUPS about the queue…", network, [&](NetworkOperation& op) {
            http_t* http = op.connect(cupsServer(), ippPort(), false, who, &why);
            if (!http)
                return 1;
            ipp_t* query = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
            ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                         "auth-info-required");
            // The request is not freed here or below, because cupsDoRequest frees it whatever the
            // result.
            op.beginRequest("Get-Printer-Attributes");
            std::unique_ptr<ipp_t, IppDeleter> answer(cupsDoRequest(http, query, resource.c_str()));
            op.endRequest();
            int s = 0;
            ipp_attribute_t* required =
                answer ? ippFindAttribute(answer.get(), "auth-info-required", IPP_TAG_KEYWORD) : nullptr;
            // Looked at before the answer: when the operation was stopped, the reason comes from
            // op.failure and not from CUPS's last error.
            if (op.stopped()) {
                why = op.failure(who, "");
                s = 1;
            } else if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING) {
                // Status codes up to successful-ok-conflicting count as success; a higher one, or
                // no answer, ends here.
                why = "CUPS queue " + queue + ": " + cupsLastErrorString();
                s = 1;
            } else if (!required || ippGetCount(required) != 2 ||
                       strcmp(ippGetString(required, 0, nullptr), "username") != 0 ||
                       strcmp(ippGetString(required, 1, nullptr), "password") != 0) {
                // The queue must name exactly username and password, in that order, since the
                // job's auth-info is filled in the same order. A single value such as "none" is
                // refused.
                why = "the queue " + queue +
                      " cannot keep the passcode, accounting codes or fax numbers from other users; an "
                      "administrator sets it up with: lpadmin -p " +
                      queue + " -o auth-info-required=username,password";
                s = 1;
            }
            op.close(http);
            return s;
        });
        if (status != 0) {
            *error = why;
            return 1;
        }
    }

    const int status = RunNetworkOperation("Sending the job to the printer…", network, [&](NetworkOperation& op) {
        ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB); // one request: a refused job leaves nothing
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        // The job is named after the last part of the path: "/tmp/a.pdf" gives "a.pdf", and a name
        // without a slash is used whole.
        const size_t slash = document.find_last_of('/');
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                     document.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
        if (!job.secrets.empty()) {
            // Matches the username,password order tested above: the user's name comes first and
            // the secrets take the password's place.
            const char* values[2] = {cupsUser(), job.secrets.c_str()};
            ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_TEXT, "auth-info", 2, nullptr, values);
        }
        cups_option_t* options = nullptr;
        int count = 0;
        // cupsAddOption may move the array and returns the new count, so both are carried from one
        // call to the next.
        for (const auto& [name, value] : job.options)
            count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
        cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
        // The encoded attributes have their own copies, so the option array can go before the
        // request is sent.
        cupsFreeOptions(count, options);

        http_t* http = op.connect(cupsServer(), ippPort(), false, who, &why);
        if (!http) {
            // Without a connection nothing else takes over the request. Further down,
            // cupsDoFileRequest frees it.
            ippDelete(request);
            return 1;
        }
        op.beginRequest("Print-Job");
        std::unique_ptr<ipp_t, IppDeleter> answer(cupsDoFileRequest(http, request, resource.c_str(), document.c_str()));
        op.endRequest();
        int s = 0;
        if (op.stopped()) {
            why = op.failure(who, "");
            s = 1;
        } else if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING) {
            // CUPS's own error text is the fallback; a status-message in the answer replaces it.
            std::string message = cupsLastErrorString();
            if (answer)
                if (ipp_attribute_t* msg = ippFindAttribute(answer.get(), "status-message", IPP_TAG_TEXT))
                    message = ippGetString(msg, 0, nullptr);
            why = "the job was refused by " + std::string(uri) + ": " + message;
            s = 1;
        } else if (ipp_attribute_t* id = ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER)) {
            // An accepted answer without a job-id leaves result->jobId as the caller set it.
            result->jobId = ippGetInteger(id, 0);
        }
        op.close(http);
        return s;
    });
    if (status != 0) {
        *error = why;
        return 1;
    }
    result->target = uri;
    return 0;
}

} // namespace host

#pragma GCC diagnostic pop

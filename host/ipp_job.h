#pragma once

// The job the host sends when the dialog prints: the PPD choices of the print
// settings ticket as job options, and the system's own ticket items mapped to
// the standard IPP job attributes (PWG 5100.x) that stand for them.

#include <cups/ipp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/network_deadline.h"
#include "platform/printing/print_session.h"

namespace host {

/// PPD main keyword -> (choice keyword -> ticket number), read from the
/// plug-in's exported keyword map; turns the numbers of stock dictionaries
/// back into PPD choices. Empty when no plug-in exports the map.
class KeywordValues {
public:
    /// Reads the exported "MainKeywordMap" table at `table` (null: empty).
    explicit KeywordValues(const void* table = nullptr);
    /// The PPD choice keyword of `value` for `keyword`, or "" when none.
    std::string choiceFor(const std::string& keyword, int64_t value) const;

private:
    struct Pair {
        std::string keyword, choice;
        int64_t value;
    };
    std::vector<Pair> pairs_;
};

struct JobAttribute {
    std::string name;                // the IPP attribute, e.g. "media-col"
    std::string shown;               // the value as text; secrets masked
    bool collection = false;         // cupsd does not forward collections
    bool inPPD = false;              // the PPD choices say the same; a queue applies those instead
    std::function<void(ipp_t*)> add; // adds it to a request's job group (operation group when `operation`)
    bool operation = false;          // an operation attribute: added before the job group
    /// Whether the printer's answer (its *-supported values) takes this
    /// value; null: "NAME-supported" being there is enough.
    std::function<bool(ipp_t* printerAttributes)> supported = nullptr;
    /// Sent instead when the printer does not take this one
    /// (job-hold-until for job-hold-until-time).
    std::shared_ptr<JobAttribute> fallback = nullptr;
};

struct JobPlan {
    std::vector<std::pair<std::string, std::string>> ppdOptions; // keyword, choice
    /// PPD choices of the tickets left out: "keyword=choice why" (a choice
    /// the PPD lacks, a custom value outside its limits).
    std::vector<std::string> leftOut;
    /// Non-empty when the tickets hold a PPD choice that is no PPD name at
    /// all: the job must not go (says why, without the choice).
    std::string refusal;
    std::vector<JobAttribute> attributes;
    /// Choices no IPP attribute carries ("scale 50 %"): a printer reached
    /// without the queue's stage cannot apply them, so they are named as
    /// unsupported before the job goes.
    std::vector<std::string> notCarried;
    /// Collections that a queue's PPD choices do not already carry.
    bool hasCollections() const;
};

/// Builds the job of `session`'s tickets. `ppdPath` gives the paper sizes of
/// the PPD's choices; `values` the ticket numbers of stock dictionaries.
JobPlan PlanJob(const printing::PrintSession& session, const std::string& ppdPath, const KeywordValues& values);

/// The `lp` command line and the IPP attributes of `plan`, one per line,
/// secrets masked (the --print-options text).
std::string DescribeJob(const JobPlan& plan, const std::string& queue, const std::string& document);

struct SubmitResult {
    int jobId = 0;
    std::string target;                   // the URI the job went to
    std::vector<std::string> unsupported; // attributes the printer does not support, not sent
};

/// Asks the printer (or the queue, as SubmitJob would send the job) which
/// attributes of `plan` it does not support, under `network`'s deadlines
/// (connect, every wait, the request in all) and waiter. 0, or non-zero with
/// `error` naming what failed when it cannot be asked.
int UnsupportedAttributes(const printing::Printer& printer, const std::string& queue, const JobPlan& plan,
                          std::vector<std::string>* unsupported, std::string* error,
                          const NetworkOptions& network = {});

/// Sends `document` (PDF or PostScript) as one Print-Job request, so that a
/// refused job leaves nothing behind: to the printer's own IPP URI when the
/// plan holds collections or no CUPS queue is named, else through the queue
/// with the PPD options. `announce` is called with the unsupported
/// attributes before the job goes; answering false stops it. Every network
/// operation runs under `network`'s deadlines, in its waiter when given.
/// Returns 0, or non-zero with `error` naming what failed (a printer that did
/// not answer, a deadline, a cancel, a refusal); never 0 without the
/// printer's answer that it took the job.
int SubmitJob(const printing::Printer& printer, const std::string& queue, const std::string& document,
              const JobPlan& plan, const std::function<bool(const std::vector<std::string>&)>& announce,
              SubmitResult* result, std::string* error, const NetworkOptions& network = {});

} // namespace host

#pragma once

// A job sent through the printer's CUPS queue: the PPD choices of the print
// settings (the paper size, print quality and banner sheet among them) and
// the printing stage's job options, which the queue's ondak-stage filter
// reads; the stage's secrets go as the job's auth-info, which cupsd keeps
// from other users and gives to the queue's filters only in their
// environment.

#include <string>
#include <utility>
#include <vector>

#include "host/ipp_job.h"
#include "host/network_deadline.h"
#include "platform/printing/print_session.h"

namespace host {

struct QueueJob {
    std::vector<std::pair<std::string, std::string>> options; ///< PPD choices, then the stage's
    std::string secrets;                                      ///< "" for none; never shown
    std::vector<std::string> leftOut;                         ///< PPD choices left out, as JobPlan has them
    std::string refusal;                                      ///< non-empty: the job must not go (JobPlan's)
};

/// The queue job of `session`'s tickets for the PPD at `ppdPath`.
QueueJob PlanQueueJob(const printing::PrintSession& session, const std::string& ppdPath, const KeywordValues& values);

/// The `lp` command line of `job` (the --print-options text), every word
/// quoted for a POSIX shell; secrets are named, never shown.
std::string DescribeQueueJob(const QueueJob& job, const std::string& queue, const std::string& document);

/// Sends `document` to `queue` as one Print-Job request. A job with secrets
/// needs a queue that keeps them private (auth-info-required
/// username,password); another queue is refused with the command that sets
/// it up. Every request runs under `network`'s deadlines. 0, or non-zero
/// with `error`.
int SubmitQueueJob(const std::string& queue, const std::string& document, const QueueJob& job, SubmitResult* result,
                   std::string* error, const NetworkOptions& network = {});

} // namespace host

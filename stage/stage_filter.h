#pragma once

// The printing stage's rewrite of one job's PostScript (as CUPS's filters
// wrote it for the PPD): the PJL job header items before the interpreter
// switch, and per page the paper code of special pages, inserted sheets,
// separators, image shift and the watermark.

#include <string>

#include "stage/stage_job.h"

struct ppd_file_s;

namespace stage {

/// The PJL lines of `job` (each ending in a line feed), with every value
/// stripped of quotes and control characters so no value can end its line.
std::string StagePJL(const StageJob& job);

/// The PostScript that selects `paper` on the printer: the PPD's code of each
/// choice, each in its own stopped context. `ppd` null: nothing.
std::string PaperCode(ppd_file_s* ppd, const Paper& paper);

/// Rewrites `input` into `output`. `ppd` (marked with the job's options; may
/// be null) gives the paper code; `watermarkProlog` (may be empty) defines
/// ODWatermarkDraw, the watermark in default page coordinates. Returns the
/// number of pages seen.
int RewriteJob(const std::string& input, const StageJob& job, ppd_file_s* ppd, const std::string& watermarkProlog,
               std::string* output);

/// The watermark's procedures: the font program stored under the job's font
/// name and ODWatermarkDraw placing the recorded glyphs at the recorded
/// origin. False with `error` when the watermark or its program cannot be
/// read from the shared watermarks file.
bool WatermarkProlog(const StageJob& job, std::string* prolog, std::string* error);

} // namespace stage

#pragma once

// The run's page: one HTML document, its CSS and pictures (SVG) inline, no
// script, nothing fetched. For each run: what it was (run id, station,
// operator, versions, times, exit code and what it means, how it was
// stopped), the figures of its summary, its timeline, each phone's yield, its
// steps' durations and the table of its packages in batch order. A page of
// several runs (read from reports) starts with the table of the runs and the
// records that were skipped.

#include "core/RunPageModel.h"
#include "core/RunReportReader.h"

#include <string>
#include <vector>

namespace quarn {

struct RunPageInput {
    std::vector<PageRun> runs;
    // The reports mode: the files read, and what was skipped in them.
    bool fromReports = false;
    std::vector<std::string> files;
    std::vector<ReportProblem> problems;
    // A run under way: the page says so and asks the browser to reload it.
    bool live = false;
    int reloadSeconds = 5;
    std::string programVersion; // quarn's, which made the page
};

std::string runPageHtml(const RunPageInput& input);

// The runs newest first (by their start; runs without a known time last).
void sortNewestFirst(std::vector<PageRun>& runs);

// What an exit code means: the run's own error text, or the code's message.
std::string exitCodeMeaning(const PageRunEnd& end);

} // namespace quarn

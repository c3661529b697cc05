#pragma once

// Run reports read back: JSON Lines files as a line collects them (several
// runs, several stations, each record naming its run by run_id), gathered
// into runs. A line that is no JSON, or a record that breaks the report's
// schema, is named by file and line and skipped; everything else is kept.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// A line that was skipped, or (line 0) something about a whole file.
struct ReportProblem {
    std::string file;
    std::size_t line = 0;
    std::string why;
};

// One run's records as they were written.
struct ReportRunRecords {
    std::string runId;
    std::optional<nlohmann::json> start;
    std::vector<nlohmann::json> variants;
    std::optional<nlohmann::json> end;
    // Each variant's time and position, to find a record read twice.
    std::multimap<std::string, std::size_t> variantKeys;
};

// Records gathered into runs, in the order their runs were first seen.
class ReportRuns {
  public:
    // Adds a record of any kind; false for one without a kind or a run id,
    // which belongs to no run. A record read twice (the same file given
    // twice, a run_start written again into a replaced report) is kept once.
    bool add(nlohmann::json record);
    const std::vector<ReportRunRecords>& runs() const { return runs_; }

  private:
    std::vector<ReportRunRecords> runs_;
    std::map<std::string, std::size_t> index_;
};

// At most this many problems are named for one file; the rest are counted.
inline constexpr std::size_t kMaxProblemsPerFile = 100;

// Reads the text of one report file, named `file` in the problems: each
// line one record, checked against the run report's schema.
void readReportFile(const std::string& file, std::string_view content, ReportRuns& runs,
                    std::vector<ReportProblem>& problems);

} // namespace quarn

#pragma once

// One quarn run of the fault sweep: the batch of sample packages in a folder
// of its own, a fresh working, log, SPR and simulator folder for every run,
// and what the run left behind.

#include "../e2e/QuarnRun.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarn::sweep {

struct RunOutcome {
    e2e::RunResult result;
    std::vector<std::string> journal;      // the simulator's journal lines
    std::optional<std::string> log;        // quarn_00.log, when written
    std::optional<std::string> failedList; // quarn_ListOfFailedVariants_00.txt, when written
    std::vector<std::string> strayFiles;   // written where quarn has no business
};

class SweepBench {
  public:
    SweepBench();

    // The packages of the batch, full paths in the order quarn takes them.
    const std::vector<std::string>& packages() const { return packages_; }
    // The sample R&D certificate, in the packages' folder.
    std::string certificate() const { return packageFolder_ + "rd_certificate.bin"; }

    // Runs the batch with the options (after -v, -pl and -po) and the
    // simulator profile; ends the run after timeLimitMs.
    RunOutcome run(const std::vector<std::string>& options, const std::string& profile,
                   unsigned long timeLimitMs);

  private:
    using Snapshot = std::map<std::string, std::string>;
    static Snapshot snapshot(const std::string& folder);
    void strayFiles(RunOutcome& outcome) const;

    e2e::TempDir root_;
    std::string packageFolder_;
    std::vector<std::string> packages_;
    Snapshot packagesBefore_;
    std::string programFolder_;
    Snapshot programBefore_;
};

} // namespace quarn::sweep

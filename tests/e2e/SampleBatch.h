// A fixture for batch runs over copies of the QM7 sample package.

#pragma once

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn::e2e {

// Packages A, B and C (copies of the QM7 sample) in a folder of their own,
// which is also the working and the log folder, so that every run logs to
// quarn_00.log; SPR generation skipped.
class SampleBatch : public ::testing::Test {
  protected:
    void SetUp() override;

    // Runs the packages listed (names relative to the folder) with -vf and
    // the options given, against a simulated phone with the profile given;
    // then reads the journal and the log. `whileRunning` (RunSetup) acts on
    // the run meanwhile.
    RunResult run(const std::vector<std::string>& packages, const std::vector<std::string>& options,
                  const std::string& profile = "",
                  std::function<void(unsigned long processId)> whileRunning = {});

    // The journal position of the first line from `from` on that starts so;
    // journal_.size() when there is none.
    std::size_t find(const std::string& start, std::size_t from = 0) const;
    // How many journal lines start so.
    std::size_t count(const std::string& start) const;
    // Whether a log line (without its time stamp) is exactly `text`.
    bool logHas(const std::string& text) const;

    TempDir dir_;
    std::vector<std::string> journal_;
    std::string logContent_;
    std::vector<std::string> log_;
};

} // namespace quarn::e2e

// A fixture for batch runs over copies of the QM7 sample package.

#pragma once

#include "QuarnFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace quarn::e2e {

// Packages A, B and C (copies of the QM7 sample) in a folder of their own,
// which is also the working and the log folder, so that every run logs to
// quarn_00.log; SPR generation skipped.
class SampleBatch : public QuarnFixture {
  protected:
    void SetUp() override;

    // Runs the packages listed (names relative to the folder) with -vf and
    // the options given, against a simulated phone with the profile given;
    // then reads the journal and the log. `whileRunning` (RunSetup) acts on
    // the run meanwhile.
    RunResult run(const std::vector<std::string>& packages, const std::vector<std::string>& options,
                  const std::string& profile = "",
                  std::function<void(unsigned long processId)> whileRunning = {});
};

} // namespace quarn::e2e

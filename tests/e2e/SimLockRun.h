// A fixture for runs of the SIM lock step alone against the simulated phone.

#pragma once

#include "QuarnFixture.h"

#include <map>
#include <string>
#include <vector>

namespace quarn::e2e {

// A private copy of the sample packages and the sample certificate; the step
// runs alone (-sf -ss -sv) with -a, so that a failure's code is the exit code.
class SimLockRun : public QuarnFixture {
  protected:
    void SetUp() override;

    // Runs the package (a full path) with the options given, against a
    // simulated phone with the profile given, with extra environment
    // variables; then reads the journal and the log.
    RunResult run(const std::string& package, const std::vector<std::string>& options,
                  const std::string& profile = "",
                  const std::map<std::string, std::string>& environment = {});
    RunResult runQm7(const std::vector<std::string>& options, const std::string& profile = "");
    RunResult runKalo(const std::vector<std::string>& options = {}, const std::string& profile = "",
                      const std::map<std::string, std::string>& environment = {});
    // -prdc with the copy of the sample certificate.
    std::vector<std::string> certificate() const;
};

} // namespace quarn::e2e

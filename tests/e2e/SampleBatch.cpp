/*
 * Prepares a folder of package copies once per test, then turns each call into a command line, an
 * environment and a read-back of what the run left.
 */
#include "SampleBatch.h"

namespace quarn::e2e {

void SampleBatch::SetUp() {
    copyFolder(samplesFolder(), dir_.path());
    copyQm7SampleAs(dir_, {"A", "B", "C"});
}

RunResult SampleBatch::run(const std::vector<std::string>& packages,
                           const std::vector<std::string>& options, const std::string& profile,
                           std::function<void(unsigned long processId)> whileRunning) {
    // Numbering starts over, so a second run in the same test also gets quarn_00.log.
    removeLogs();
    RunSetup setup;
    setup.arguments = {"-vf", writePackageList(dir_, packages), "-pl", dir_.path(), "-sv"};
    setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
    setup.environment = simulatorEnvironment(dir_, profile);
    setup.whileRunning = std::move(whileRunning);
    return runAndRead(setup);
}

} // namespace quarn::e2e

#include "SampleBatch.h"

#include <windows.h>

#include <algorithm>

namespace quarn::e2e {

void SampleBatch::SetUp() {
    copyFolder(samplesFolder(), dir_.path());
    copyQm7SampleAs(dir_, {"A", "B", "C"});
}

RunResult SampleBatch::run(const std::vector<std::string>& packages,
                           const std::vector<std::string>& options, const std::string& profile,
                           std::function<void(unsigned long processId)> whileRunning) {
    // A log left by an earlier run would give this one another number.
    for (int n = 0; n < 100; ++n)
        DeleteFileA(
            dir_.file("quarn_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".log")
                .c_str());
    RunSetup setup;
    setup.arguments = {"-vf", writePackageList(dir_, packages), "-pl", dir_.path(), "-sv"};
    setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
    setup.workingDirectory = dir_.path();
    setup.environment = simulatorEnvironment(dir_, profile);
    setup.whileRunning = std::move(whileRunning);
    RunResult result = runQuarn(setup);
    journal_ = lines(readFile(dir_.file("journal.txt")));
    logContent_ = readFile(dir_.file("quarn_00.log"));
    log_ = logTexts(logContent_);
    return result;
}

std::size_t SampleBatch::find(const std::string& start, std::size_t from) const {
    return findLineStarting(journal_, start, from);
}

std::size_t SampleBatch::count(const std::string& start) const {
    return countLinesStarting(journal_, start);
}

bool SampleBatch::logHas(const std::string& text) const {
    return std::find(log_.begin(), log_.end(), text) != log_.end();
}

} // namespace quarn::e2e

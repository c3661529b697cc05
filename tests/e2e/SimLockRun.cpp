#include "SimLockRun.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace quarn::e2e {

void SimLockRun::SetUp() {
    copyFolder(samplesFolder(), dir_.path());
    CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
              dir_.file("rd_certificate.bin").c_str(), FALSE);
}

RunResult SimLockRun::run(const std::string& package, const std::vector<std::string>& options,
                          const std::string& profile,
                          const std::map<std::string, std::string>& environment) {
    DeleteFileA(dir_.file("quarn_00.log").c_str());
    RunSetup setup;
    setup.arguments = {"-v", package, "-pl", dir_.path(), "-sf", "-ss", "-sv", "-siml", "-a"};
    setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
    setup.workingDirectory = dir_.path();
    setup.environment = environment;
    for (auto& [name, value] : simulatorEnvironment(dir_, profile))
        setup.environment[name] = value;
    RunResult result = runQuarn(setup);
    journal_ = lines(readFile(dir_.file("journal.txt")));
    log_ = logTexts(readFile(dir_.file("quarn_00.log")));
    return result;
}

RunResult SimLockRun::runQm7(const std::vector<std::string>& options, const std::string& profile) {
    return run(dir_.file("QM7_Sample.vpl"), options, profile);
}

RunResult SimLockRun::runKalo(const std::vector<std::string>& options, const std::string& profile,
                              const std::map<std::string, std::string>& environment) {
    return run(dir_.file("KALO_Sample.vpl"), options, profile, environment);
}

std::vector<std::string> SimLockRun::certificate() const {
    return {"-prdc", dir_.file("rd_certificate.bin")};
}

std::vector<std::string> SimLockRun::journalLines(const std::string& start) const {
    std::vector<std::string> result;
    std::copy_if(journal_.begin(), journal_.end(), std::back_inserter(result),
                 [&](const std::string& l) { return l.starts_with(start); });
    return result;
}

std::vector<std::string> SimLockRun::variantLines(const std::string& label) const {
    std::vector<std::string> result;
    for (const auto& line : log_)
        if (line.starts_with(label))
            result.push_back(line.substr(label.size()));
    return result;
}

} // namespace quarn::e2e

/*
 * Gives each test its own copy of the packages and the certificate, and funnels the two package
 * shortcuts through one method that builds the command line and reads the results back.
 */
#include "SimLockRun.h"

#include <windows.h>

namespace quarn::e2e {

void SimLockRun::SetUp() {
    copyFolder(samplesFolder(), dir_.path());
    // The certificate lies one level above the samples folder, so copyFolder does not bring it
    // along.
    CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
              dir_.file("rd_certificate.bin").c_str(), FALSE);
}

RunResult SimLockRun::run(const std::string& package, const std::vector<std::string>& options,
                          const std::string& profile,
                          const std::map<std::string, std::string>& environment) {
    removeLogs();
    RunSetup setup;
    setup.arguments = {"-v", package, "-pl", dir_.path(), "-sf", "-ss", "-sv", "-siml", "-a"};
    setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
    setup.environment = environment;
    // Assigned after the caller's variables: on a name present in both, the simulator's value
    // wins.
    for (auto& [name, value] : simulatorEnvironment(dir_, profile))
        setup.environment[name] = value;
    return runAndRead(setup);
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

} // namespace quarn::e2e

#include "SweepBench.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace quarn::sweep {

namespace fs = std::filesystem;

namespace {

const char* const kRunFolders[] = {"work", "log", "spr", "sim"};
const std::string kLogFile = "quarn_00.log";
const std::string kFailedListFile = "quarn_ListOfFailedVariants_00.txt";
const std::string kResumeListFile = "quarn_ListOfVariantsToResume_00.txt";
const std::string kReportFile = "report.jsonl";
const std::string kHeldFile = "held.txt";

std::string programFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::optional<std::string> readIfThere(const std::string& path) {
    if (!e2e::fileExists(path))
        return std::nullopt;
    return e2e::readFile(path);
}

// Waits until the stand-in holds the call (the file appears) or quarn has
// ended without reaching it.
bool waitForHold(const std::string& held, unsigned long processId, unsigned long timeLimitMs) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    const ULONGLONG until = GetTickCount64() + timeLimitMs;
    bool found = false;
    while (!(found = e2e::fileExists(held)) && GetTickCount64() < until &&
           !(process && WaitForSingleObject(process, 5) == WAIT_OBJECT_0))
        if (!process)
            Sleep(5);
    if (process)
        CloseHandle(process);
    return found;
}

} // namespace

SweepBench::SweepBench()
    : packageFolder_(root_.file("packages\\")), programFolder_(programFolder()) {
    fs::create_directories(packageFolder_);
    e2e::copyFolder(e2e::samplesFolder(), packageFolder_);
    fs::copy_file(e2e::samplesFolder() + "..\\rd_certificate.bin", certificate());
    for (const auto& entry : fs::directory_iterator(packageFolder_)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.ends_with(".vpl"))
            packages_.push_back(packageFolder_ + name);
    }
    // quarn orders them by name without regard to case; these names differ in
    // their first letter, upper case.
    std::sort(packages_.begin(), packages_.end());
    if (packages_.size() < 2)
        throw std::runtime_error("the sweep needs two sample packages in " + packageFolder_);
    packagesBefore_ = snapshot(packageFolder_);
    programBefore_ = snapshot(programFolder_);
}

SweepBench::Snapshot SweepBench::snapshot(const std::string& folder) {
    Snapshot result;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string stamp = entry.is_directory() ? "folder" : std::to_string(entry.file_size());
        if (!entry.is_directory())
            stamp += " " + std::to_string(entry.last_write_time().time_since_epoch().count());
        result[entry.path().string()] = stamp;
    }
    return result;
}

RunOutcome SweepBench::run(const std::vector<std::string>& options, const std::string& profile,
                           unsigned long timeLimitMs, const std::optional<StopPlan>& stop) {
    for (const char* folder : kRunFolders) {
        // The console of a stopped run goes away a moment after quarn, and
        // holds its working folder until then.
        std::error_code error;
        for (int tries = 0; fs::remove_all(root_.file(folder), error), error && tries < 100;
             ++tries)
            Sleep(50);
        if (error)
            throw fs::filesystem_error("cannot empty", root_.file(folder), error);
        fs::create_directories(root_.file(folder));
    }
    const std::string work = root_.file("work\\");
    const std::string sim = root_.file("sim\\");
    const std::string held = sim + kHeldFile;
    e2e::writeFile(sim + "profile.txt", stop ? profile + "hold.op." +
                                                   std::to_string(stop->operation) + " = " + held +
                                                   "\n"
                                             : profile);
    RunOutcome outcome;

    e2e::RunSetup setup;
    setup.arguments = {"-v",  packageFolder_ + "*.vpl", "-pl", root_.file("log\\"),
                       "-po", root_.file("spr\\")};
    setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
    setup.workingDirectory = work;
    setup.environment = {{"PRODUCTAPI_SIM_PROFILE", sim + "profile.txt"},
                         {"PRODUCTAPI_SIM_JOURNAL", sim + "journal.txt"}};
    setup.timeLimitMs = timeLimitMs;
    if (stop)
        setup.whileRunning = [&](unsigned long processId) {
            outcome.held = waitForHold(held, processId, timeLimitMs);
            if (!outcome.held)
                return;
            outcome.pressed = e2e::pressConsoleKeys(processId, stop->presses);
            // The handler has run by now; the call returns and quarn sees the stop.
            std::error_code ignored;
            fs::remove(held, ignored);
        };

    outcome.result = e2e::runQuarn(setup);
    outcome.journal = e2e::lines(e2e::readFile(sim + "journal.txt"));
    outcome.log = readIfThere(root_.file("log\\") + kLogFile);
    outcome.failedList = readIfThere(work + kFailedListFile);
    outcome.resumeList = readIfThere(work + kResumeListFile);
    outcome.report = readIfThere(reportFile());
    strayFiles(outcome);
    return outcome;
}

// quarn may write its log, its failed-variants and resume lists in the working folder and
// SPR files; the simulator its journal. Anything else is a stray write, and so
// is any change to the packages or next to the programs.
void SweepBench::strayFiles(RunOutcome& outcome) const {
    auto allowed = [&](const fs::path& path) {
        const std::string folder = path.parent_path().filename().string();
        const std::string name = path.filename().string();
        if (folder == "work")
            return name == kFailedListFile || name == kResumeListFile;
        if (folder == "log")
            return name == kLogFile || name == kReportFile;
        if (folder == "spr")
            return name.ends_with(".spr");
        if (folder == "sim")
            return name == "profile.txt" || name == "journal.txt";
        return false;
    };
    for (const auto& entry : fs::directory_iterator(root_.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "packages")
            continue;
        if (std::find(std::begin(kRunFolders), std::end(kRunFolders), name) ==
            std::end(kRunFolders)) {
            outcome.strayFiles.push_back(entry.path().string());
            continue;
        }
        for (const auto& inner : fs::recursive_directory_iterator(entry.path()))
            if (!inner.is_regular_file() || !allowed(inner.path()))
                outcome.strayFiles.push_back(inner.path().string());
    }
    auto compare = [&](const Snapshot& before, const std::string& folder) {
        const Snapshot after = snapshot(folder);
        for (const auto& [path, stamp] : after) {
            auto found = before.find(path);
            if (found == before.end() || found->second != stamp)
                outcome.strayFiles.push_back(path);
        }
        for (const auto& [path, stamp] : before)
            if (!after.contains(path))
                outcome.strayFiles.push_back(path + " (removed)");
    };
    compare(packagesBefore_, packageFolder_);
    compare(programBefore_, programFolder_);
}

} // namespace quarn::sweep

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
const std::string kCsvReportFile = "report.csv";
const std::string kHeldFile = "held.txt";
const std::string kSecondJournal = "second.journal";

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

// Kills the process that the hold file names; the held operation's name, or
// empty when it could not. A read that fails for a moment (the file just
// renamed into place) is tried again.
std::string killHolder(const std::string& held) {
    std::vector<std::string> lines;
    DWORD id = 0;
    for (const ULONGLONG until = GetTickCount64() + 10000; id == 0 && GetTickCount64() < until;) {
        lines = e2e::lines(e2e::readFile(held));
        for (const std::string& line : lines)
            if (line.starts_with("process "))
                id = std::stoul(line.substr(8));
        if (id == 0)
            Sleep(5);
    }
    HANDLE process = id ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id) : nullptr;
    if (!process)
        return {};
    const bool killed = TerminateProcess(process, 9) != FALSE &&
                        WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return killed ? lines.front() : std::string();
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

void SweepBench::prepare(const std::string& profile) {
    for (const char* folder : kRunFolders) {
        // The console of a stopped run goes away a moment after quarn, and
        // holds its working folder until then.
        std::error_code error;
        for (const ULONGLONG until = GetTickCount64() + 60000;
             fs::remove_all(root_.file(folder), error), error && GetTickCount64() < until;)
            Sleep(50);
        if (error)
            throw fs::filesystem_error("cannot empty", root_.file(folder), error);
        fs::create_directories(root_.file(folder));
    }
    e2e::writeFile(root_.file("sim\\profile.txt"), profile);
}

RunOutcome SweepBench::run(const std::vector<std::string>& options, const std::string& profile,
                           unsigned long timeLimitMs, const std::optional<StopPlan>& stop) {
    const std::string held = root_.file("sim\\") + kHeldFile;
    prepare(stop ? profile + "hold.op." + std::to_string(stop->operation) + " = " + held + "\n"
                 : profile);
    RunOutcome outcome;

    e2e::RunSetup setup;
    setup.arguments = options;
    setup.timeLimitMs = timeLimitMs;
    setup.environment["PRODUCTAPI_SIM_JOURNAL"] = root_.file("sim\\journal.txt");
    phones_ = 0;
    if (stop)
        setup.whileRunning = [&](unsigned long processId) {
            outcome.held = waitForHold(held, processId, timeLimitMs);
            if (!outcome.held)
                return;
            outcome.pressed = e2e::pressConsoleKeys(processId, stop->presses, held);
            // quarn's handler has had every press: the call returns and quarn sees the stop.
            std::error_code ignored;
            fs::remove(held, ignored);
        };
    // The hold's watcher above fills in `outcome` itself while quarn runs.
    launch(setup, outcome);
    return outcome;
}

RunOutcome SweepBench::runStation(const std::vector<std::string>& options,
                                  const std::string& profile, int phones, unsigned long timeLimitMs,
                                  const std::optional<KillPlan>& kill) {
    const std::string sim = root_.file("sim\\");
    const std::string held = sim + kHeldFile;
    std::string phoneList, phoneProfile;
    if (kill)
        phoneProfile = "device." + std::to_string(kill->phone) + ".hold.op." +
                       std::to_string(kill->operation) + " = " + held + "\n";
    for (int phone = 1; phone <= phones; ++phone) {
        const std::string key = "device." + std::to_string(phone) + ".";
        phoneList += "USB DEVICE_INDEX:" + std::to_string(phone) + "\r\n";
        phoneProfile += key + "journal = " + sim + "phone" + std::to_string(phone) + ".journal\n" +
                        key + "product_id = " + std::string(14, '0') + std::to_string(phone) + "\n";
    }
    // Without a kill, at its end phone 1 is still the station's (its
    // connection is being closed), whatever the other phone did.
    if (!kill)
        phoneProfile += "device.1.hold.IConnection.Close.1 = " + held + "\n";
    // Each phone has a journal of its own; none of the whole process, which
    // the phone processes would share.
    prepare(phoneProfile + profile);
    e2e::writeFile(sim + "phones.txt", phoneList);
    phones_ = phones;
    e2e::RunSetup setup;
    setup.arguments = {"-cf", sim + "phones.txt"};
    setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
    setup.timeLimitMs = timeLimitMs;
    RunOutcome outcome;
    if (kill) {
        setup.whileRunning = [&](unsigned long processId) {
            if (!waitForHold(held, processId, timeLimitMs))
                return;
            outcome.killedIn = killHolder(held);
            // Whatever holds the same number later goes on at once.
            HANDLE station = OpenProcess(SYNCHRONIZE, FALSE, processId);
            std::error_code ignored;
            do
                fs::remove(held, ignored);
            while (station && WaitForSingleObject(station, 20) == WAIT_TIMEOUT);
            if (station)
                CloseHandle(station);
        };
    } else {
        setup.whileRunning = [&](unsigned long processId) {
            if (!waitForHold(held, processId, timeLimitMs))
                return;
            outcome.secondQuarn = runOnPhone1(timeLimitMs);
            std::error_code ignored;
            fs::remove(held, ignored);
        };
    }
    launch(setup, outcome);
    outcome.secondJournal = e2e::lines(readIfThere(sim + kSecondJournal).value_or(""));
    for (int phone = 1; phone <= phones; ++phone) {
        const auto journal = readIfThere(sim + "phone" + std::to_string(phone) + ".journal");
        outcome.phoneJournals.push_back(journal ? e2e::lines(*journal)
                                                : std::vector<std::string>{});
    }
    return outcome;
}

e2e::RunResult SweepBench::runOnPhone1(unsigned long timeLimitMs) const {
    const std::string sim = root_.file("sim\\");
    e2e::RunSetup setup;
    // Phone 1 written otherwise than in the station's list; the stand-in's
    // plain phone, should it run at all.
    setup.arguments = {
        "-v", packageFolder_ + "*.vpl", "-c", "usb  device_index:01", "-pl", sim, "-po", sim};
    setup.workingDirectory = sim;
    setup.environment = {{"PRODUCTAPI_SIM_PROFILE", ""},
                         {"PRODUCTAPI_SIM_JOURNAL", sim + kSecondJournal}};
    setup.timeLimitMs = timeLimitMs;
    return e2e::runQuarn(setup);
}

void SweepBench::launch(e2e::RunSetup& setup, RunOutcome& outcome) {
    const std::string work = root_.file("work\\");
    const std::string sim = root_.file("sim\\");
    std::vector<std::string> arguments = {
        "-v", packageFolder_ + "*.vpl", "-pl", root_.file("log\\"), "-po", root_.file("spr\\")};
    arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());
    setup.arguments = arguments;
    setup.workingDirectory = work;
    setup.environment["PRODUCTAPI_SIM_PROFILE"] = sim + "profile.txt";

    outcome.result = e2e::runQuarn(setup);
    outcome.journal = e2e::lines(readIfThere(sim + "journal.txt").value_or(""));
    outcome.log = readIfThere(root_.file("log\\") + kLogFile);
    outcome.failedList = readIfThere(work + kFailedListFile);
    outcome.resumeList = readIfThere(work + kResumeListFile);
    outcome.report = readIfThere(reportFile());
    if (!outcome.report)
        outcome.report = readIfThere(reportFile(true));
    strayFiles(outcome);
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
        // A station's phones log after it, one number each.
        auto phoneFile = [&](const std::string& before, const std::string& after) {
            for (int phone = 1; phone <= phones_; ++phone)
                if (name == before + (phone < 10 && before == "quarn_" ? "0" : "") +
                                std::to_string(phone) + after)
                    return true;
            return false;
        };
        if (folder == "log")
            return name == kLogFile || name == kReportFile || name == kCsvReportFile ||
                   phoneFile("quarn_", ".log");
        if (folder == "spr")
            return name.ends_with(".spr");
        if (folder == "sim")
            return name == "profile.txt" || name == "journal.txt" ||
                   (phones_ && (name == "phones.txt" || name == kSecondJournal)) ||
                   phoneFile("phone", ".journal");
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

// A station with three phones when one of them fails the station rather than
// a package: a phone that does not come online, a phone process that is
// killed, a phone that hangs; and the operator's Ctrl+C while all three are
// busy. Whatever happens to one phone, every package of the batch is run at
// most once, on one phone, and every package not done is in the resume list;
// a phone whose process ended while it had changed the phone is put back by
// a process of the station's, and every package has its record.

#include "PhoneHolds.h"
#include "QuarnFixture.h"
#include "ReportTool.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

using Json = nlohmann::json;

constexpr int kPhones = 3;
constexpr unsigned long kStopped = 46;
constexpr unsigned long kWaitMs = 60000;
const std::vector<std::string> kPackages = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};

std::string connectionOf(int phone) {
    return "USB DEVICE_INDEX:" + std::to_string(phone);
}

class StationFailure : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        copyQm7SampleAs(dir_, kPackages);
        CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
                  dir_.file("rd_certificate.bin").c_str(), FALSE);
    }

    std::string journalOf(int phone) const {
        return dir_.file("phone" + std::to_string(phone) + ".journal");
    }
    std::string heldFile(int phone) const {
        return dir_.file("held" + std::to_string(phone) + ".txt");
    }

    // Runs the nine packages on three phones, each with an identity and a
    // journal of its own, plus `profile` and `options`.
    RunResult runStation(const std::string& profile, const std::vector<std::string>& options,
                         std::function<void(unsigned long)> whileRunning = {}) {
        std::string phones, phoneProfile;
        for (int phone = 1; phone <= kPhones; ++phone) {
            const std::string device = "device." + std::to_string(phone) + ".";
            phones += connectionOf(phone) + "\r\n";
            phoneProfile += device + "product_id = 00000000000000" + std::to_string(phone) + "\n" +
                            device + "journal = " + journalOf(phone) + "\n";
            DeleteFileA(journalOf(phone).c_str());
        }
        writeFile(dir_.file("phones.txt"), phones);
        std::vector<std::string> packageFiles;
        for (const auto& name : packages_)
            packageFiles.push_back(name + ".vpl");
        removeLogs();
        RunSetup setup;
        setup.arguments = {"-vf", writePackageList(dir_, packageFiles),
                           "-cf", dir_.file("phones.txt"),
                           "-pl", dir_.path(),
                           "-sv"};
        setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
        setup.workingDirectory = dir_.path();
        setup.environment = simulatorEnvironment(dir_, phoneProfile + profile);
        setup.whileRunning = std::move(whileRunning);
        setup.timeLimitMs = 240000;
        const auto start = std::chrono::steady_clock::now();
        RunResult result = runQuarn(setup);
        elapsed_ = std::chrono::steady_clock::now() - start;
        return result;
    }

    // The packages (names without the folder) that the phone loaded, in order.
    std::vector<std::string> loadsOf(int phone) const {
        std::vector<std::string> loads;
        if (!fileExists(journalOf(phone)))
            return loads;
        const std::string load = "IVariantPackageLoader.Load(\"" + dir_.path();
        for (const std::string& line : lines(readFile(journalOf(phone))))
            if (line.rfind(load, 0) == 0)
                loads.push_back(line.substr(load.size(), line.find(".vpl") - load.size()));
        return loads;
    }

    // Every package loaded by exactly one phone, once, unless `never` names it.
    void expectEachPackageOnce(const std::set<std::string>& never = {}) const {
        std::map<std::string, int> loads;
        for (int phone = 1; phone <= kPhones; ++phone)
            for (const auto& package : loadsOf(phone))
                ++loads[package];
        for (const auto& package : packages_)
            EXPECT_EQ(loads[package], never.count(package) ? 0 : 1) << package;
    }

    // The lines of the one list of the folder whose name starts so; fails
    // when there is none or more than one.
    std::vector<std::string> onlyList(const std::string& start) const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().rfind(start, 0) == 0)
                found.push_back(entry.path().string());
        EXPECT_EQ(found.size(), 1u) << start;
        if (found.size() != 1)
            return {};
        return lines(readFile(found.front()));
    }
    bool hasList(const std::string& start) const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().rfind(start, 0) == 0)
                return true;
        return false;
    }
    // Phone 2 ran one package, and it is the one package failed and left to
    // resume; the other phones did the rest.
    void expectOnlyPhone2sPackageFailed(const RunResult& result) const {
        const std::vector<std::string> phone2 = loadsOf(2);
        ASSERT_EQ(phone2.size(), 1u) << result.output;
        const std::vector<std::string> failed{packagePath(phone2.front())};
        EXPECT_EQ(onlyList("quarn_ListOfFailedVariants_"), failed);
        EXPECT_EQ(onlyList("quarn_ListOfVariantsToResume_"), failed);
    }

    std::string packagePath(const std::string& name) const { return dir_.file(name + ".vpl"); }

    // Ends the process that holds a call of the stand-in (it names the
    // process in the hold file), then lets the call go; false when it could not.
    bool killHolder(int phone) const { return killHolderOf(heldFile(phone)); }
    bool killHolderOf(const std::string& file) const {
        if (!waitForFile(file, kWaitMs))
            return false;
        // The file is there whole; a read that fails for a moment (the file
        // just renamed into place) is tried again.
        DWORD id = 0;
        const ULONGLONG until = GetTickCount64() + kWaitMs;
        while (id == 0 && GetTickCount64() < until) {
            for (const std::string& line : lines(readFile(file)))
                if (line.rfind("process ", 0) == 0)
                    id = std::stoul(line.substr(8));
            if (id == 0)
                Sleep(5);
        }
        bool killed = false;
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            killed = TerminateProcess(process, 9) != FALSE &&
                     WaitForSingleObject(process, kWaitMs) == WAIT_OBJECT_0;
            CloseHandle(process);
        }
        DeleteFileA(file.c_str());
        return killed;
    }

    // The calls of the phone's journal from its second session on (the
    // process that put it back); none when there is no second session.
    std::vector<std::string> putBackSession(int phone) const {
        const std::vector<std::string> calls = lines(readFile(journalOf(phone)));
        const std::string load = "IProductApiLoader.Load";
        const std::size_t first = findLineStarting(calls, load);
        if (first == calls.size())
            return {};
        std::vector<std::string> after(calls.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                       calls.end());
        const std::size_t second = findLineStarting(after, load);
        if (second == after.size())
            return {};
        return {after.begin() + static_cast<std::ptrdiff_t>(second), after.end()};
    }

    // The variant records (JSON Lines) or rows (CSV) of the report, each as
    // a JSON object, after the report's own check (the schema, or Python's
    // CSV reader).
    std::vector<Json> packageRecords(const std::string& report) const {
        std::vector<Json> records;
        if (report.ends_with(".csv")) {
            const ToolResult rows = reportTool({"csv", unixPath(report)});
            EXPECT_EQ(rows.exitCode, 0u) << rows.output;
            for (const Json& row : Json::parse(rows.output, nullptr, false))
                records.push_back(row);
            return records;
        }
        const ToolResult validation = validateReport(report);
        EXPECT_EQ(validation.exitCode, 0u) << validation.output;
        for (const std::string& line : lines(readFile(report))) {
            Json record = Json::parse(line, nullptr, false);
            if (record.value("record", "") == "variant")
                records.push_back(std::move(record));
        }
        return records;
    }

    // Every package of the batch has exactly one record or row; the one of
    // the package at `position` (1-based), or null.
    Json expectOneRecordEach(const std::vector<Json>& records, std::size_t position) const {
        std::map<std::string, int> seen;
        Json found;
        for (const Json& record : records) {
            const std::string at = record["position"].is_string()
                                       ? record["position"].get<std::string>()
                                       : std::to_string(record["position"].get<std::size_t>());
            ++seen[at];
            if (at == std::to_string(position))
                found = record;
        }
        for (std::size_t at = 1; at <= kPackages.size(); ++at)
            EXPECT_EQ(seen[std::to_string(at)], 1) << "records of package " << at;
        EXPECT_EQ(records.size(), kPackages.size());
        return found;
    }

    // The summary's line for a phone that left the station; empty when the
    // summary has none.
    static std::string leftLineOf(const RunResult& result, int phone) {
        const std::string summary = result.output.substr(
            std::min(result.output.find("Successful :"), result.output.size()));
        for (const std::string& line : lines(summary))
            if (contains(line, connectionOf(phone) + " left the station"))
                return line;
        return {};
    }

    // While the station runs: once every phone is in its first flash,
    // `meanwhile` (when given), then every phone goes on. `held_` tells
    // whether they all got there.
    std::function<void(unsigned long)>
    onceAllHeld(std::function<void(unsigned long)> meanwhile = {}) {
        return [this, meanwhile](unsigned long processId) {
            held_ = flashes_.waitForAll();
            if (held_ && meanwhile)
                meanwhile(processId);
            flashes_.releaseAll();
        };
    }

    // Every phone's first flash, held: each phone gets one of the first
    // three packages.
    PhoneHolds flashes_{dir_, kPhones, "IFlasher.Flash.1"};
    std::vector<std::string> packages_ = kPackages; // the batch, in order
    std::chrono::steady_clock::duration elapsed_{};
    bool held_ = false;
};

// The phone whose journal loaded `package`; 0 for none.
int phoneThatLoaded(const std::vector<std::vector<std::string>>& loads,
                    const std::string& package) {
    for (std::size_t phone = 0; phone < loads.size(); ++phone)
        for (const auto& loaded : loads[phone])
            if (loaded == package)
                return static_cast<int>(phone) + 1;
    return 0;
}

// A phone that does not come online at the end of its package ends its own
// run with the code of the online wait: it takes no more packages, the one
// it ran is failed, and the other two phones finish the batch. The batch ran
// to its end: exit 0. (Without SPR generation, a package's second online
// wait is the one at its end; the first, in the flashing step, would only
// fail the package.)
TEST_F(StationFailure, APhoneThatDoesNotComeOnlineLeavesAndTheRestFinish) {
    const RunResult result = runStation(
        flashes_.profile() + "device.2.fail.IProductMode.WaitForOnline.2 = 0x80004005 Not online\n",
        {}, onceAllHeld());
    ASSERT_TRUE(held_) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    expectEachPackageOnce();

    expectOnlyPhone2sPackageFailed(result);
    // The summary names the phone that left and why: the online wait's failure.
    EXPECT_TRUE(contains(leftLineOf(result, 2), "Transition to online state failed."))
        << result.output;
}

// A phone process killed in the middle of a flash: the station notices at
// once (long before its hang limit), fails the package with that reason, and
// the other phones finish the batch.
TEST_F(StationFailure, AKilledPhoneProcessFailsItsPackageAndTheRestFinish) {
    bool killed = false;
    const RunResult result =
        runStation(flashes_.profile(), {"-hang", "600"},
                   onceAllHeld([&](unsigned long) { killed = killHolderOf(flashes_.file(2)); }));
    ASSERT_TRUE(held_) << result.output;
    ASSERT_TRUE(killed) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_LT(elapsed_, std::chrono::seconds(180)) << "waited for the hang limit";
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    expectEachPackageOnce();

    expectOnlyPhone2sPackageFailed(result);
}

// A phone whose flash never returns and which sends nothing for the hang
// limit is ended by the station: its package failed with the reason, the
// rest of the batch done on the other phones, well before the flash would
// have returned.
TEST_F(StationFailure, APhoneThatHangsIsEndedAfterTheLimit) {
    const RunResult result =
        runStation(flashes_.profile() + "device.2.delay.IFlasher.Flash = 120000\n", {"-hang", "10"},
                   onceAllHeld());
    ASSERT_TRUE(held_) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_LT(elapsed_, std::chrono::seconds(100)) << result.output;
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    expectEachPackageOnce();

    expectOnlyPhone2sPackageFailed(result);
    // The summary names the phone that left and why: it did not answer.
    EXPECT_TRUE(contains(leftLineOf(result, 2), "did not answer")) << result.output;
}

// A power-down pause between packages longer than the hang limit is the
// phone's time, not silence: the phone says it is alive while it waits, and
// the station ends none of them. (The limit also counts from a phone
// process's start, which Wine may take seconds over on a busy machine: it is
// not set lower than that. Three packages: after each of the first two, a
// pause.)
TEST_F(StationFailure, APowerDownPauseLongerThanTheHangLimitIsNoSilence) {
    packages_ = {"P1", "P2", "P3"};
    const RunResult result = runStation("", {"-pwrd", "-pwrt", "12000", "-hang", "10"});
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    expectEachPackageOnce();
    EXPECT_FALSE(hasList("quarn_ListOfFailedVariants_")) << result.output;
    EXPECT_FALSE(contains(result.output, "did not answer")) << result.output;
}

// Ctrl+C once while each of the three phones is in the middle of a flash:
// every phone ends the package it runs, nothing more is handed out, the run
// ends stopped (46) and the packages never begun are in the resume list, in
// batch order.
TEST_F(StationFailure, CtrlCOnceLetsEveryPhoneEndItsPackage) {
    bool pressed = false;
    const RunResult result =
        runStation(flashes_.profile(), {}, onceAllHeld([&](unsigned long processId) {
                       // The station has the press before any phone ends its
                       // package: its log says so.
                       pressed =
                           pressConsoleKeys(processId, 1) &&
                           waitForText(dir_.path(), "quarn_", "Stop requested (Ctrl+C)", kWaitMs);
                   }));
    ASSERT_TRUE(held_ && pressed) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, kStopped) << result.output;

    // One package each, the first three of the batch, each done.
    std::vector<std::vector<std::string>> loads;
    for (int phone = 1; phone <= kPhones; ++phone) {
        loads.push_back(loadsOf(phone));
        EXPECT_EQ(loads.back().size(), 1u) << "phone " << phone;
    }
    for (const std::string package : {"P1", "P2", "P3"})
        EXPECT_NE(phoneThatLoaded(loads, package), 0) << package;
    expectEachPackageOnce({"P4", "P5", "P6", "P7", "P8", "P9"});
    EXPECT_FALSE(hasList("quarn_ListOfFailedVariants_")) << result.output;
    std::vector<std::string> notBegun;
    for (const std::string name : {"P4", "P5", "P6", "P7", "P8", "P9"})
        notBegun.push_back(packagePath(name));
    EXPECT_EQ(onlyList("quarn_ListOfVariantsToResume_"), notBegun);
    // Each phone ended its package and closed its connection.
    for (int phone = 1; phone <= kPhones; ++phone) {
        const std::vector<std::string> calls = lines(readFile(journalOf(phone)));
        EXPECT_LT(findLineStarting(calls, "IProductMode.WaitForOnline("), calls.size());
        EXPECT_LT(findLineStarting(calls, "IConnection.Close("), calls.size());
    }
}

// A phone process that ends (killed, or ended for its silence) while it has
// changed its phone: the station has a process of its own open the phone and
// undo exactly what was left, and says what was put back, or what is left;
// the package is failed, and it has its record and its CSV row like every
// other package.
TEST_F(StationFailure, APhoneEndedMidChangeIsPutBackAndItsPackageRecorded) {
    const std::string certificate = dir_.file("rd_certificate.bin");
    const std::vector<std::string> simLock = {"-siml", "-prdc", certificate, "-hang", "10"};
    struct Case {
        const char* what;
        std::string profile; // phone 2's keys
        std::vector<std::string> options;
        bool kill; // killed at its held call; else ended for its silence
        std::vector<std::string> putBackCalls; // in order, in the put-back's session
        std::vector<std::string> changes, putBack, left;
        std::string summary; // the summary's line about what was put back; empty: none
        const char* report;
    };
    const std::string erase = "ICertificates.Erase(\"R&D\", 2)";
    const std::vector<std::string> eraseCalls = {
        "IConnection.Open(\"BUS_NAME:USB DEVICE_INDEX:2\")",
        "ICommands.Execute(\"QM7 TRACE_ON\")",
        "IModeControl.EnterFlashMode(\"QM7\")",
        erase,
        "IModeControl.Restart()",
        "IProductMode.WaitForOnline(",
        "IConnection.Close()"};
    std::vector<std::string> failedEraseCalls = eraseCalls;
    failedEraseCalls[3] = erase + " -> 0x80004005";
    const Case cases[] = {
        {"ended for its silence while the R&D certificate is in the phone",
         "device.2.delay.ISecurity.WriteSimLock = 120000\n",
         simLock,
         false,
         eraseCalls,
         {"rd_certificate"},
         {"rd_certificate"},
         {},
         "Phone 2 USB DEVICE_INDEX:2 : put back after its process ended: the R&D certificate.",
         "report.jsonl"},
        {"killed while powered down between packages",
         "device.2.hold.IPowerControl.SetPower.2 = " + heldFile(2) + "\n",
         {"-pwrd", "-pwrt", "500"},
         true,
         {"IConnection.Open(\"BUS_NAME:USB DEVICE_INDEX:2\")", "IPowerControl.SetPower(1)",
          "IProductMode.WaitForOnline(", "IConnection.Close()"},
         {"powered_down"},
         {"powered_down"},
         {},
         "Phone 2 USB DEVICE_INDEX:2 : put back after its process ended: the power-down.",
         "report.csv"},
        {"the put-back fails: what is left is said",
         "device.2.delay.ISecurity.WriteSimLock = 120000\n"
         "device.2.fail.ICertificates.Erase = 0x80004005 Erase refused\n",
         simLock,
         false,
         failedEraseCalls,
         {"rd_certificate"},
         {},
         {"rd_certificate"},
         "Phone 2 USB DEVICE_INDEX:2 : left on the phone: the R&D certificate (Erase refused",
         "report.jsonl"},
        {"killed mid-flash: the flash session ended with its process, nothing to put back",
         "device.2.hold.IFlasher.Flash.1 = " + heldFile(2) + "\n",
         {},
         true,
         {},
         {"flasher"},
         {},
         {},
         "",
         "report.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = dir_.file(c.report);
        DeleteFileA(report.c_str());
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-pr", report});
        bool killed = false;
        const RunResult result = runStation(c.profile, options, [&](unsigned long) {
            if (c.kill)
                killed = killHolder(2);
        });
        ASSERT_FALSE(result.timedOut) << result.output;
        readBack();
        EXPECT_EQ(killed, c.kill);
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        expectEachPackageOnce();
        expectOnlyPhone2sPackageFailed(result);

        // The put-back's own session of the phone: exactly these calls' undo, in order.
        const std::vector<std::string> session = putBackSession(2);
        std::size_t at = 0;
        for (const std::string& call : c.putBackCalls) {
            at = findLineStarting(session, call, at);
            EXPECT_LT(at, session.size()) << call << "\n" << readFile(journalOf(2));
        }
        if (c.putBackCalls.empty()) {
            EXPECT_TRUE(session.empty()) << readFile(journalOf(2));
        }
        for (const char* call : {"ICertificates.Write(", "IVariantPackageLoader.Load("})
            EXPECT_EQ(findLineStarting(session, call), session.size()) << call;

        // Said on the console and in the station's log.
        const std::string summary = result.output.substr(
            std::min(result.output.find("Successful :"), result.output.size()));
        if (!c.summary.empty()) {
            EXPECT_TRUE(contains(summary, c.summary)) << result.output;
            EXPECT_TRUE(logHasStart(c.summary)) << logContent_;
        } else {
            EXPECT_FALSE(contains(summary, "put back")) << result.output;
        }

        // Every package has its record or row; phone 2's is failed by the station.
        const std::vector<Json> records = packageRecords(report);
        const std::string failed = loadsOf(2).empty() ? "" : loadsOf(2).front();
        const std::size_t position =
            failed.empty() ? 0 : std::stoul(failed.substr(1)); // "P4" is package 4
        const Json record = expectOneRecordEach(records, position);
        ASSERT_TRUE(record.is_object());
        EXPECT_EQ(record["result"], "failed");
        EXPECT_EQ(record["error_code"], "0x00000031");
        if (record.contains("put_back")) {
            EXPECT_EQ(record["put_back"]["changes"], Json(c.changes));
            EXPECT_EQ(record["put_back"]["put_back"], Json(c.putBack));
            EXPECT_EQ(record["put_back"]["left"], Json(c.left));
            EXPECT_EQ(record["phone"]["number"], 2);
        } else {
            EXPECT_TRUE(std::string(c.report).ends_with(".csv")) << record.dump();
        }
        if (std::string(c.report).ends_with(".jsonl")) {
            const Json end = Json::parse(lines(readFile(report)).back());
            if (c.left.empty()) {
                EXPECT_FALSE(end.contains("phones_left_changed")) << end.dump();
            } else {
                EXPECT_EQ(end["phones_left_changed"],
                          Json::parse(R"([{"number":2,"connection":"BUS_NAME:USB DEVICE_INDEX:2",)"
                                      R"("left":["rd_certificate"]}])"));
            }
        }
    }
}

// After a second press each phone's line says which call the station waits
// for; a third press ends the phone processes at once, and the station puts
// their phones back.
TEST_F(StationFailure, AThirdPressEndsThePhoneProcessesAndPutsTheirPhonesBack) {
    std::string holds;
    for (int phone = 1; phone <= kPhones; ++phone)
        holds += "device." + std::to_string(phone) +
                 ".hold.ICertificates.Write.1 = " + heldFile(phone) + "\n";
    const std::string report = dir_.file("report.jsonl");
    DeleteFileA(report.c_str());
    bool allWaitedFor = false, pressed = false;
    const RunResult result = runStation(
        holds, {"-siml", "-prdc", dir_.file("rd_certificate.bin"), "-pr", report},
        [&](unsigned long processId) {
            bool allHeld = true;
            for (int phone = 1; phone <= kPhones; ++phone)
                allHeld = allHeld && waitForFile(heldFile(phone), kWaitMs);
            // Two presses close together may reach the station as one: the
            // second once the station has shown the first.
            if (!allHeld || !pressConsoleKeys(processId, 1) ||
                !waitForText(dir_.path(), "quarn_00.log", "Stop requested (Ctrl+C)", kWaitMs) ||
                !pressConsoleKeys(processId, 1))
                return;
            // The station's log says what it waits for, phone by phone.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!allWaitedFor && std::chrono::steady_clock::now() < until) {
                const std::string log = readFile(dir_.file("quarn_00.log"));
                allWaitedFor = true;
                for (int phone = 1; phone <= kPhones; ++phone)
                    allWaitedFor =
                        allWaitedFor &&
                        contains(log, "Phone " + std::to_string(phone) + " " + connectionOf(phone) +
                                          " : stopping: waiting for "
                                          "ICertificates.Write to return");
                if (!allWaitedFor)
                    Sleep(50);
            }
            pressed = allWaitedFor && pressConsoleKeys(processId, 1);
        });
    for (int phone = 1; phone <= kPhones; ++phone)
        DeleteFileA(heldFile(phone).c_str());
    ASSERT_TRUE(allWaitedFor) << result.output;
    ASSERT_TRUE(pressed) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    // Long before the held calls would have gone on by themselves.
    EXPECT_LT(elapsed_, std::chrono::seconds(100)) << result.output;
    EXPECT_EQ(result.exitCode, kStopped) << result.output;
    EXPECT_TRUE(contains(result.output, "Stop requested a third time: the station ends the phone "
                                        "processes and puts their phones back."))
        << result.output;

    // Every phone was in the middle of the SIM lock: its certificate is
    // erased in the put-back's session; nothing more was loaded.
    std::vector<std::string> resume;
    for (const std::string& name : kPackages)
        resume.push_back(packagePath(name));
    EXPECT_EQ(onlyList("quarn_ListOfVariantsToResume_"), resume);
    for (int phone = 1; phone <= kPhones; ++phone) {
        SCOPED_TRACE("phone " + std::to_string(phone));
        EXPECT_EQ(loadsOf(phone).size(), 1u);
        const std::vector<std::string> session = putBackSession(phone);
        EXPECT_LT(findLineStarting(session, "ICertificates.Erase(\"R&D\""), session.size())
            << readFile(journalOf(phone));
        EXPECT_TRUE(contains(result.output, "Phone " + std::to_string(phone) + " " +
                                                connectionOf(phone) +
                                                " : put back after its process ended: the R&D "
                                                "certificate, flash mode."))
            << result.output;
    }
    // The three packages under way: failed by the station, each with its record.
    std::size_t failedByPress = 0;
    for (const Json& record : packageRecords(report)) {
        EXPECT_EQ(record["error_text"], "The station ended the phone process at the operator's "
                                        "third press (Ctrl+C).");
        EXPECT_EQ(record["put_back"]["left"], Json::array());
        ++failedByPress;
    }
    EXPECT_EQ(failedByPress, static_cast<std::size_t>(kPhones));
}

} // namespace
} // namespace quarn::e2e

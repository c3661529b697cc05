// A station with three phones when one of them fails the station rather than
// a package: a phone that does not come online, a phone process that is
// killed, a phone that hangs; and the operator's Ctrl+C while all three are
// busy. Whatever happens to one phone, every package of the batch is run at
// most once, on one phone, and every package not done is in the resume list.

#include "PhoneHolds.h"
#include "QuarnFixture.h"

#include <gtest/gtest.h>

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
    }

    std::string journalOf(int phone) const {
        return dir_.file("phone" + std::to_string(phone) + ".journal");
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
        runStation(flashes_.profile(), {"-hang", "600"}, onceAllHeld([&](unsigned long) {
                       // The stand-in names the held call and the process that holds it.
                       for (const std::string& line : lines(readFile(flashes_.file(2))))
                           if (line.rfind("process ", 0) == 0) {
                               const DWORD id = std::stoul(line.substr(8));
                               if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
                                   killed = TerminateProcess(process, 9) != FALSE;
                                   CloseHandle(process);
                               }
                           }
                   }));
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

} // namespace
} // namespace quarn::e2e

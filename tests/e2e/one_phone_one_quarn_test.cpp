// One phone, one quarn: a run holds its phone (a station every phone of its
// list) from before it touches it until the last process that drives it has
// ended. A second quarn that names a held phone, however it writes its
// connection string, is refused before it loads the Product API; a phone of
// its own it may drive. The stand-in holds a call so that the holder is
// surely at work while the second quarn starts.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

constexpr unsigned long kPhoneInUse = 53;
constexpr unsigned long kWaitMs = 60000;
const std::vector<std::string> kPackages = {"P1", "P2", "P3"};

class OnePhoneOneQuarn : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        copyQm7SampleAs(dir_, kPackages);
        std::vector<std::string> files;
        for (const std::string& name : kPackages)
            files.push_back(name + ".vpl");
        packageList_ = writePackageList(dir_, files);
        writeFile(dir_.file("phones.txt"), "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\n");
    }

    std::string journalOf(int phone) const {
        return dir_.file("phone" + std::to_string(phone) + ".journal");
    }
    std::string held() const { return dir_.file("held.txt"); }

    // The run that holds the phones: the batch on the connection (-c) or the
    // list (-cf) of `where`, phone 1 holding its first flash.
    RunResult runHolder(const std::vector<std::string>& where,
                        std::function<void(unsigned long)> whileRunning) {
        // Phone 2 answers with an identity of its own: the station keeps both.
        std::string profile = "device.1.hold.IFlasher.Flash.1 = " + held() +
                              "\ndevice.2.product_id = 000000000000002\n";
        for (int phone = 1; phone <= 2; ++phone)
            profile += "device." + std::to_string(phone) + ".journal = " + journalOf(phone) + "\n";
        RunSetup setup;
        setup.arguments = {"-vf", packageList_, "-pl", dir_.path(), "-sv"};
        setup.arguments.insert(setup.arguments.end(), where.begin(), where.end());
        setup.environment = simulatorEnvironment(dir_, profile);
        setup.workingDirectory = dir_.path();
        setup.whileRunning = std::move(whileRunning);
        setup.timeLimitMs = 240000;
        return runQuarn(setup);
    }

    // A second quarn beside it, in a folder of its own, with a journal of its
    // own (the stand-in's plain phone): one package, quickly.
    struct Second {
        RunResult result;
        std::string journal; // empty: it made no Product API call
        bool logged = false; // it started a log
    };
    Second runSecond(const std::vector<std::string>& where) const {
        TempDir other;
        writeFile(other.file("phones.txt"), "USB DEVICE_INDEX:3\r\nUSB DEVICE_INDEX:2\r\n");
        RunSetup setup;
        setup.arguments = {"-v", dir_.file("P1.vpl"), "-pl", other.path(), "-sf", "-ss", "-sv"};
        for (const std::string& argument : where)
            setup.arguments.push_back(argument == "{other phones}" ? other.file("phones.txt")
                                                                   : argument);
        setup.environment = simulatorEnvironment(other, "");
        setup.workingDirectory = other.path();
        setup.timeLimitMs = 120000;
        Second second;
        second.result = runQuarn(setup);
        second.journal = readFile(other.file("journal.txt"));
        second.logged = fileExists(other.file("quarn_00.log"));
        return second;
    }

    // The process that the stand-in names in the file of the held call; 0
    // when it names none in time. Under Wine the file, written whole and
    // renamed into place, is now and then read empty just after it appears
    // (7 of 80 reads here): it is read again.
    static DWORD heldBy(const std::string& heldFile) {
        const ULONGLONG until = GetTickCount64() + kWaitMs;
        do {
            for (const std::string& line : lines(readFile(heldFile)))
                if (line.starts_with("process "))
                    return std::stoul(line.substr(8));
            Sleep(10);
        } while (GetTickCount64() < until);
        return 0;
    }

    // Ends the process; what went wrong otherwise.
    static std::string kill(DWORD processId) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
        if (!process)
            return "process " + std::to_string(processId) + " not opened, error " +
                   std::to_string(GetLastError());
        std::string failed;
        if (!TerminateProcess(process, 9))
            failed = "not terminated, error " + std::to_string(GetLastError());
        else if (WaitForSingleObject(process, kWaitMs) != WAIT_OBJECT_0)
            failed = "did not end";
        CloseHandle(process);
        return failed;
    }

    std::string packageList_;
};

// While a station's phone 1 is at work: every second quarn that names one of
// the station's phones is refused before it loads the Product API, a phone
// of its own runs, and the package check takes no phone. The station runs
// its batch to the end, each package once.
TEST_F(OnePhoneOneQuarn, ASecondQuarnOnAHeldPhoneIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> where;
        unsigned long code;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const std::string inUse = " is in use: another quarn holds it for its run (a phone is "
                              "driven by one quarn at a time).";
    const Case cases[] = {
        {"the phone at work",
         {"-c", "USB DEVICE_INDEX:1"},
         kPhoneInUse,
         {"ERROR: The phone BUS_NAME:USB DEVICE_INDEX:1" + inUse},
         {}},
        {"written otherwise", {"-c", " usb  device_index:01"}, kPhoneInUse, {inUse}, {}},
        {"the station's other phone", {"-c", "USB DEVICE_INDEX:2"}, kPhoneInUse, {inUse}, {}},
        {"a second station on the same list",
         {"-cf", dir_.file("phones.txt")},
         kPhoneInUse,
         {"ERROR: Phone 1 of the station (BUS_NAME:USB DEVICE_INDEX:1)" + inUse,
          "ERROR: Phone 2 of the station (BUS_NAME:USB DEVICE_INDEX:2)" + inUse},
         {}},
        {"a station with one phone in use",
         {"-cf", "{other phones}"},
         kPhoneInUse,
         {"ERROR: Phone 2 of the station (BUS_NAME:USB DEVICE_INDEX:2)" + inUse},
         {"Phone 1 of the station"}},
        {"a phone of its own", {"-c", "USB DEVICE_INDEX:3"}, 0, {"Successful : 1"}, {inUse}},
        {"the package check", {"-c", "USB DEVICE_INDEX:1", "-check"}, 0, {}, {inUse}},
    };
    std::vector<Second> seconds;
    bool reached = false;
    const RunResult station = runHolder({"-cf", dir_.file("phones.txt")}, [&](unsigned long) {
        reached = waitForFile(held(), kWaitMs);
        if (reached)
            for (const Case& c : cases)
                seconds.push_back(runSecond(c.where));
        DeleteFileA(held().c_str());
    });
    ASSERT_TRUE(reached) << station.output;
    ASSERT_EQ(seconds.size(), std::size(cases));
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        const Case& c = cases[i];
        const Second& second = seconds[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(second.result.exitCode, c.code) << second.result.output;
        for (const std::string& text : c.shown)
            EXPECT_TRUE(contains(second.result.output, text)) << second.result.output;
        for (const std::string& text : c.notShown)
            EXPECT_FALSE(contains(second.result.output, text)) << second.result.output;
        // Refused before anything: no Product API call, no log.
        EXPECT_EQ(second.journal.empty(), c.code == kPhoneInUse) << second.journal;
        EXPECT_EQ(second.logged, c.code != kPhoneInUse);
    }

    ASSERT_FALSE(station.timedOut) << station.output;
    EXPECT_EQ(station.exitCode, 0u) << station.output;
    std::vector<std::string> loads;
    const std::string load = "IVariantPackageLoader.Load(";
    for (int phone = 1; phone <= 2; ++phone)
        for (const std::string& line : lines(readFile(journalOf(phone))))
            if (line.starts_with(load))
                loads.push_back(line);
    std::sort(loads.begin(), loads.end());
    EXPECT_EQ(loads.size(), kPackages.size());
    EXPECT_EQ(std::unique(loads.begin(), loads.end()), loads.end());
}

// The claim lives as long as a process drives the phone, however it ends: a
// station's phone process holds it on after its station was killed, a
// single run holds its own; once the holder is killed, the phone is free.
TEST_F(OnePhoneOneQuarn, TheClaimLastsAsLongAsTheProcessThatDrivesThePhone) {
    writeFile(dir_.file("phone1.txt"), "usb device_index:1\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> holder;
        bool station; // the holder is a station: it is killed first
        std::vector<std::string> second;
    };
    const Case cases[] = {
        {"a station's phone process",
         {"-cf", dir_.file("phone1.txt")},
         true,
         {"-c", "USB DEVICE_INDEX:1"}},
        {"a single run", {"-c", "USB DEVICE_INDEX:1"}, false, {"-cf", dir_.file("phone1.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(held().c_str());
        removeLogs();
        Second whileHeld, afterwards;
        bool reached = false;
        std::string stationKilled = c.station ? "not tried" : "", holderKilled = "not tried";
        const RunResult holder = runHolder(c.holder, [&](unsigned long processId) {
            reached = waitForFile(held(), kWaitMs);
            if (!reached)
                return;
            const DWORD driver = heldBy(held());
            if (c.station)
                stationKilled = driver == processId ? "it drives the phone" : kill(processId);
            whileHeld = runSecond(c.second);
            holderKilled = kill(driver);
            afterwards = runSecond(c.second);
            DeleteFileA(held().c_str());
        });
        ASSERT_TRUE(reached) << holder.output;
        EXPECT_EQ(stationKilled, "");
        EXPECT_EQ(holderKilled, "");
        EXPECT_EQ(whileHeld.result.exitCode, kPhoneInUse) << whileHeld.result.output;
        EXPECT_TRUE(whileHeld.journal.empty()) << whileHeld.journal;
        EXPECT_EQ(afterwards.result.exitCode, 0u) << afterwards.result.output;
        EXPECT_TRUE(contains(afterwards.result.output, "Successful : 1"))
            << afterwards.result.output;
    }
}

} // namespace
} // namespace quarn::e2e

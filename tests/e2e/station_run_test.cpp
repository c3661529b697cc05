// A station: three phones from one console (-cf), nine packages handed out
// one at a time, phone 2 failing every flash. What the phones did is read
// from the simulated phones' own journals; what the station says of it from
// its summary, its lists, the phones' logs and the run report.

#include "PhoneHolds.h"
#include "QuarnFixture.h"
#include "ReportTool.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

using Json = nlohmann::json;

constexpr int kPhones = 3;
constexpr int kPackages = 9;
const std::string kLoad = "IVariantPackageLoader.Load(\"";

class StationRun : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        for (int i = 1; i <= kPackages; ++i)
            names_.push_back("P" + std::to_string(i));
        copyQm7SampleAs(dir_, names_);
        std::vector<std::string> packages;
        for (const std::string& name : names_)
            packages.push_back(name + ".vpl");
        packageList_ = writePackageList(dir_, packages);
        writeFile(dir_.file("phones.txt"),
                  "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\n\r\nUSB DEVICE_INDEX:3\r\n");
    }

    std::string profile() const {
        // Every load takes a while on every phone, so that all three phones
        // are at work; phone 2 fails every flash.
        return withJournals("delay.IVariantPackageLoader.Load = 700\n"
                            "device.2.fail.IFlasher.Flash = 0x80004005 Flash broke\n");
    }

    // The profile's keys and a journal of its own for every phone; with
    // `ownIdentities` an identity of its own too (phones that answer alike
    // are taken for one).
    std::string withJournals(std::string text, bool ownIdentities = true) const {
        for (int phone = 1; phone <= kPhones; ++phone) {
            const std::string device = "device." + std::to_string(phone) + ".";
            text += device + "journal = " + journal(phone) + "\n";
            if (ownIdentities)
                text += device + "product_id = 00000000000000" + std::to_string(phone) + "\n";
        }
        return text;
    }

    // Runs the batch on the phones of phones.txt, with the stand-in's
    // profile `text` and `options` after the common ones; `whileRunning` as
    // RunSetup has it.
    RunResult runStation(const std::string& text, const std::vector<std::string>& options = {},
                         std::function<void(unsigned long)> whileRunning = {}) {
        RunSetup setup;
        setup.arguments = {"-vf", packageList_, "-cf", dir_.file("phones.txt"),
                           "-pl", dir_.path(),  "-sv"};
        setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
        setup.environment = simulatorEnvironment(dir_, text);
        setup.timeLimitMs = 180000;
        setup.whileRunning = std::move(whileRunning);
        return runAndRead(setup);
    }

    // Every phone's first load, held until all three are in it: each phone
    // gets one of the first three packages.
    PhoneHolds loads_{dir_, kPhones, "IVariantPackageLoader.Load.1"};
    bool held_ = false;

    std::string journal(int phone) const {
        return dir_.file("phone" + std::to_string(phone) + ".journal");
    }

    // The packages that the phone loaded, by the phone's own journal.
    std::vector<std::string> loadedBy(int phone) const {
        std::vector<std::string> loaded;
        if (!fileExists(journal(phone)))
            return loaded;
        for (const std::string& line : lines(readFile(journal(phone))))
            if (line.starts_with(kLoad))
                loaded.push_back(
                    line.substr(kLoad.size(), line.find('"', kLoad.size()) - kLoad.size()));
        return loaded;
    }

    std::vector<std::string> names_;
    std::string packageList_;
};

TEST_F(StationRun, NinePackagesOnThreePhonesEachOnceWithOneSummary) {
    const RunResult result = runStation(loads_.profile() + profile(),
                                        {"-pr", dir_.file("report.jsonl")}, [&](unsigned long) {
                                            held_ = loads_.waitForAll();
                                            loads_.releaseAll();
                                        });
    ASSERT_TRUE(held_) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    // The batch ran to its end: failed packages are listed, the code is 0.
    EXPECT_EQ(result.exitCode, 0u) << result.output;

    // Every package processed exactly once, on one phone.
    std::map<std::string, int> phoneOf;
    std::vector<std::string> all;
    for (int phone = 1; phone <= kPhones; ++phone) {
        for (const std::string& path : loadedBy(phone)) {
            all.push_back(path);
            phoneOf[path] = phone;
        }
    }
    std::vector<std::string> expected;
    for (const std::string& name : names_)
        expected.push_back(dir_.file(name + ".vpl"));
    std::vector<std::string> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    ASSERT_EQ(sorted, sortedExpected) << result.output;
    for (int phone = 1; phone <= kPhones; ++phone)
        EXPECT_FALSE(loadedBy(phone).empty()) << "phone " << phone << " got no package\n"
                                              << result.output;

    // Phone 2's packages are the failed ones: the list, sorted as a run
    // writes it, and the resume list in batch order.
    std::vector<std::string> failed = loadedBy(2);
    std::vector<std::string> failedInOrder;
    for (const std::string& path : expected)
        if (phoneOf[path] == 2)
            failedInOrder.push_back(path);
    std::sort(failed.begin(), failed.end());
    std::string failedList;
    for (const std::string& path : failed)
        failedList += path + "\r\n";
    std::string resumeList;
    for (const std::string& path : failedInOrder)
        resumeList += path + "\r\n";
    EXPECT_EQ(readFile(dir_.file("quarn_ListOfFailedVariants_00.txt")), failedList);
    EXPECT_EQ(readFile(dir_.file("quarn_ListOfVariantsToResume_00.txt")), resumeList);

    // The summary adds up: the single run's words and numbers for the batch.
    char rate[16];
    std::snprintf(rate, sizeof rate, "%.2f",
                  100.0 * static_cast<double>(failed.size()) / kPackages);
    const std::string summary = "Successful : " + std::to_string(kPackages - failed.size()) +
                                "    Failed : " + std::to_string(failed.size()) +
                                "    Failure rate : " + rate + "%";
    EXPECT_TRUE(contains(result.output, summary)) << result.output;
    EXPECT_TRUE(logHas(summary));
    // Through a pipe: whole lines only, no cursor moves.
    EXPECT_FALSE(contains(result.output, "\x1b[")) << result.output;

    // The station's log is quarn_00.log and names each phone's log, which
    // follow in the phones' order and hold exactly the phone's packages.
    for (int phone = 1; phone <= kPhones; ++phone) {
        SCOPED_TRACE("phone " + std::to_string(phone));
        const std::string phoneLog = dir_.file("quarn_0" + std::to_string(phone) + ".log");
        EXPECT_TRUE(logHasStart("Phone " + std::to_string(phone) + " USB DEVICE_INDEX:" +
                                std::to_string(phone) + " : log file " + phoneLog));
        const std::string text = readFile(phoneLog);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string label = names_[i] + " (" + std::to_string(i + 1) + "/9) : ";
            const bool ours = phoneOf[expected[i]] == phone;
            EXPECT_EQ(contains(text, label), ours) << label;
            if (ours) {
                EXPECT_TRUE(contains(text, label + (phone == 2 ? "Flash broke" : "done.")))
                    << label;
            }
        }
    }

    // One run in the report: its run_start, a record per package naming
    // the phone that ran it, its run_end; all valid by the schema.
    const ToolResult validation = validateReport(dir_.file("report.jsonl"));
    EXPECT_EQ(validation.exitCode, 0u) << validation.output;
    std::vector<Json> records;
    for (const std::string& line : lines(readFile(dir_.file("report.jsonl"))))
        records.push_back(Json::parse(line));
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kPackages + 2));
    EXPECT_EQ(records.front()["record"], "run_start");
    EXPECT_EQ(records.back()["record"], "run_end");
    EXPECT_EQ(records.back()["failed"], failed.size());
    EXPECT_EQ(records.back()["succeeded"], kPackages - failed.size());
    std::vector<std::size_t> positions;
    for (const Json& record : records) {
        EXPECT_EQ(record["run_id"], records.front()["run_id"]);
        if (record["record"] != "variant")
            continue;
        const std::string package = record["package"];
        const int phone = phoneOf[package];
        positions.push_back(record["position"]);
        EXPECT_EQ(record["phone"]["number"], phone) << package;
        EXPECT_EQ(record["phone"]["connection"],
                  "BUS_NAME:USB DEVICE_INDEX:" + std::to_string(phone));
        EXPECT_EQ(record["phone"]["log_file"],
                  dir_.file("quarn_0" + std::to_string(phone) + ".log"));
        EXPECT_EQ(record["result"], phone == 2 ? "failed" : "done") << package;
    }
    std::sort(positions.begin(), positions.end());
    const std::vector<std::size_t> everyPosition = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(positions, everyPosition);
}

// A phone whose connection cannot be opened leaves at once; the others do
// the whole batch, and the phone's log, which says why it left, stays.
TEST_F(StationRun, APhoneThatCannotConnectLeavesAndTheOthersFinish) {
    const RunResult result = runStation(
        withJournals("delay.IVariantPackageLoader.Load = 300\n"
                     "device.2.fail.IConnection.Open = 0x80004005 No phone on the port\n"));
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0u) << result.output;

    EXPECT_TRUE(loadedBy(2).empty());
    std::vector<std::string> done = loadedBy(1);
    const std::vector<std::string> third = loadedBy(3);
    done.insert(done.end(), third.begin(), third.end());
    EXPECT_EQ(done.size(), static_cast<std::size_t>(kPackages)) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 9    Failed : 0    Failure rate : 0.00%"))
        << result.output;
    const std::string left =
        "Phone 2 USB DEVICE_INDEX:2 left the station: No phone on the port (0x80004005)";
    EXPECT_TRUE(contains(result.output, left)) << result.output;
    EXPECT_TRUE(logHas(left));
    EXPECT_FALSE(fileExists(dir_.file("quarn_ListOfFailedVariants_00.txt")));

    // Each phone's log under its own number in the phones' order: the one
    // that left keeps its own, which names the failure.
    EXPECT_TRUE(contains(readFile(dir_.file("quarn_02.log")), "No phone on the port"));
    EXPECT_TRUE(logHasStart("Phone 3 USB DEVICE_INDEX:3 : log file " + dir_.file("quarn_03.log")))
        << result.output;
}

// Two phones of the station that answer with one identity would write one
// SPR file name: the later to answer is taken out before anything changes
// on it, named; the other phones do the whole batch.
TEST_F(StationRun, TheLaterOfTwoPhonesWithOneIdentityIsTakenOut) {
    // Phones 1 and 3 answer as the stand-in's plain phone; phone 2 has an
    // identity of its own.
    const RunResult result = runStation(withJournals(
        "delay.IVariantPackageLoader.Load = 300\ndevice.2.product_id = 000000000000002\n", false));
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 9    Failed : 0")) << result.output;

    const std::string why = " (RM-1234 004401ABCDEF012): the same phone, or one whose SPR files "
                            "would take the other's names; taken out before any change to it.";
    int takenOut = 0;
    for (const auto& [out, kept] : {std::pair{1, 3}, std::pair{3, 1}}) {
        const std::string left =
            "Phone " + std::to_string(out) + " USB DEVICE_INDEX:" + std::to_string(out) +
            " left the station: It answers with the identity of Phone " + std::to_string(kept) +
            " USB DEVICE_INDEX:" + std::to_string(kept) + why;
        if (!contains(result.output, left))
            continue;
        ++takenOut;
        EXPECT_TRUE(logHas(left));
        EXPECT_TRUE(loadedBy(out).empty());
        EXPECT_EQ(loadedBy(kept).size() + loadedBy(2).size(), static_cast<std::size_t>(kPackages));
        // After the connection opened: its identity read, the connection
        // closed, nothing else.
        const std::vector<std::string> calls = lines(readFile(journal(out)));
        std::vector<std::string> after;
        for (std::size_t i = findLineStarting(calls, "IConnection.Open(") + 1; i < calls.size();
             ++i)
            after.push_back(calls[i].substr(0, calls[i].find('(')));
        const std::vector<std::string> identityAndClose = {
            "IProduct.StateServices",     "IStateServices.IdentityServices",
            "IIdentityServices.Identity", "IProductLabel.ProductId",
            "IProductLabel.ProductType",  "IConnection.Close"};
        EXPECT_EQ(after, identityAndClose);
    }
    EXPECT_EQ(takenOut, 1) << result.output;
    // The station's log names what each phone answered.
    EXPECT_TRUE(logHas("Phone 2 USB DEVICE_INDEX:2 : identity RM-1234 000000000000002"));
}

// The switch by which a station starts its phone processes is refused when
// given by hand, without the station's pipe, before any Product API call.
TEST_F(StationRun, TheStationsSwitchWithoutItsPipeIsRefused) {
    RunSetup setup;
    setup.arguments = {
        "-vf",          packageList_,
        "-pl",          dir_.path(),
        "-stationlink", "\\\\.\\pipe\\quarn-station-none|1|6f1c2a9e-3b7d-4c52-9a0e-8d4b1f7e2c31"};
    setup.environment = simulatorEnvironment(dir_, "");
    const RunResult result = runAndRead(setup);
    EXPECT_EQ(result.exitCode, 49u) << result.output;
    EXPECT_TRUE(contains(result.output, "no station's pipe is there")) << result.output;
    EXPECT_TRUE(journal_.empty());
}

// With -a the first failed package ends the handing out: the phones end the
// packages they run, and the batch ends with that failure's code.
TEST_F(StationRun, AbortOnFirstFailureStopsTheHandingOut) {
    // Phone 2 fails its package while the others are held in theirs; they
    // go on once the station has recorded the failure.
    bool recorded = false;
    const RunResult result = runStation(
        loads_.profile() + profile(), {"-a", "-pr", dir_.file("report.jsonl")}, [&](unsigned long) {
            held_ = loads_.waitForAll();
            loads_.release(2);
            recorded =
                held_ && waitForText(dir_.path(), "report.jsonl", "\"result\":\"failed\"", 60000);
            loads_.releaseAll();
        });
    ASSERT_TRUE(held_ && recorded) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0x80004005u) << result.output;

    // Phone 2 ran one package; nothing was handed out after it failed, so
    // the phones together ran fewer than the batch, each package once.
    EXPECT_EQ(loadedBy(2).size(), 1u) << result.output;
    std::vector<std::string> ran;
    for (int phone = 1; phone <= kPhones; ++phone) {
        const std::vector<std::string> loaded = loadedBy(phone);
        ran.insert(ran.end(), loaded.begin(), loaded.end());
    }
    std::vector<std::string> distinct = ran;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), ran.size());
    EXPECT_LT(ran.size(), static_cast<std::size_t>(kPackages)) << result.output;

    // The resume list holds every package not done, in batch order.
    std::string resume;
    for (const std::string& name : names_) {
        const std::string path = dir_.file(name + ".vpl");
        const bool done =
            std::find(ran.begin(), ran.end(), path) != ran.end() && path != loadedBy(2).front();
        if (!done)
            resume += path + "\r\n";
    }
    EXPECT_EQ(readFile(dir_.file("quarn_ListOfVariantsToResume_00.txt")), resume);
    EXPECT_TRUE(contains(result.output, "Flash broke (0x80004005)")) << result.output;
}

// When every phone has left, the batch ends with the last one's failure.
TEST_F(StationRun, WhenEveryPhoneLeftTheLastFailureEndsTheBatch) {
    writeFile(dir_.file("phones.txt"), "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\n");
    // Phone 2's opening is held until the station has seen phone 1 leave,
    // so that phone 2 is the last to leave.
    const PhoneHolds opening{dir_, 2, "IConnection.Open.1"};
    bool left = false;
    const RunResult result = runStation(
        "device.1.fail.IConnection.Open = 0x80004005 No phone\n"
        "device.2.fail.IConnection.Open = 0x80070015 Not ready\n"
        "device.2.hold.IConnection.Open.1 = " +
            opening.file(2) + "\n",
        {}, [&](unsigned long) {
            left = opening.waitFor(2) &&
                   waitForText(dir_.path(), "quarn_", "Phone 1 USB DEVICE_INDEX:1 : left: ", 60000);
            opening.release(2);
        });
    ASSERT_TRUE(left) << result.output;
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0x80070015u) << result.output;
    EXPECT_TRUE(contains(result.output, "Not processed : 9")) << result.output;
    EXPECT_TRUE(contains(result.output, "Phone 1 USB DEVICE_INDEX:1 left the station: No phone"))
        << result.output;
    EXPECT_TRUE(contains(result.output, "Phone 2 USB DEVICE_INDEX:2 left the station: Not ready"))
        << result.output;
    EXPECT_EQ(count("IVariantPackageLoader.Load("), 0u);
}

} // namespace
} // namespace quarn::e2e

// Runs stopped by the operator while the phone is in the middle of a step,
// and runs side by side that share a working folder. The stand-in holds one
// call of the run (hold.Interface.Method.K) while the console delivers the
// presses, as an operator's Ctrl+C reaches quarn blocked in a long call.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

constexpr unsigned long kStopped = 46;
constexpr unsigned long kWaitMs = 60000;

class StoppedRun : public SampleBatch {
  protected:
    void SetUp() override {
        SampleBatch::SetUp();
        CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
                  dir_.file("rd_certificate.bin").c_str(), FALSE);
    }

    // The profile line that holds `call`, and what to do while it is held.
    std::string holdLine(const std::string& call) const {
        return "hold." + call + " = " + dir_.file("held.txt") + "\n";
    }
    std::function<void(unsigned long)> pressWhileHeld(int presses) {
        return [this, presses](unsigned long processId) {
            held_ = waitForFile(dir_.file("held.txt"), kWaitMs);
            pressed_ = held_ && pressConsoleKeys(processId, presses, dir_.file("held.txt"));
            DeleteFileA(dir_.file("held.txt").c_str());
        };
    }
    // The journal lines from `from` on, joined for a message.
    std::string journalFrom(std::size_t from) const {
        std::string text;
        for (std::size_t i = from; i < journal_.size(); ++i)
            text += journalAt(i) + "\n";
        return text;
    }

    bool held_ = false, pressed_ = false;
};

// A second press while the phone is mid-step: the run stops when the call
// under way returns, and puts back what the package had changed, each piece
// logged: the R&D certificate written for the SIM lock erased and the phone
// out of flash mode; the flasher that flashed finished (the Finish of another
// flasher would leave its flash unfinished, which the stand-in's journal
// tells); then the connection closed. The package counts as failed, the next
// is never started.
TEST_F(StoppedRun, SecondPressPutsThePhoneBack) {
    struct Case {
        const char* held;                  // the call held while the keys are pressed
        std::vector<std::string> options;  // besides -siml's certificate
        std::vector<std::string> putBack;  // the calls that must follow, in this order
        std::vector<std::string> logLines; // what the log says of them
        std::vector<std::string> notAfter; // calls of the package's steps that must not follow
    };
    const Case cases[] = {
        {"ISecurity.WriteSimLock.1",
         {"-siml", "-prdc", dir_.file("rd_certificate.bin")},
         {"ICertificates.Erase(", "IModeControl.Restart(", "IConnection.Close("},
         {"R&D certificate erased.", "Phone restarted.", "Connection closed."},
         {"IFlashServices.Flasher(", "IFlasher.Flash("}},
        // The restart after the certificate was written: the phone comes
        // back online before it can take flash mode for the erase.
        {"IModeControl.Restart.1",
         {"-siml", "-prdc", dir_.file("rd_certificate.bin")},
         {"IProductMode.WaitForOnline(", "IModeControl.EnterFlashMode(", "ICertificates.Erase(",
          "IModeControl.Restart(", "IConnection.Close("},
         {"R&D certificate erased.", "Phone restarted.", "Connection closed."},
         {"ISecurity.WriteSimLock(", "IFlasher.Flash("}},
        {"IFlasher.Flash.1",
         {},
         {"IFlasher.Finish()", "IConnection.Close("},
         {"Flasher finished.", "Connection closed."},
         {"IFlasher.WriteSettings(", "ISprGenerator.Generate("}},
        {"IFlasher.WriteSettings.1",
         {},
         {"IFlasher.Finish()", "IConnection.Close("},
         {"Flasher finished.", "Connection closed."},
         {"ISprGenerator.Generate("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        const RunResult result =
            run({"A.vpl", "B.vpl"}, c.options, holdLine(c.held), pressWhileHeld(2));
        ASSERT_TRUE(held_ && pressed_) << "held " << held_ << ", pressed " << pressed_;
        EXPECT_EQ(result.exitCode, kStopped) << result.output;
        const std::string call = std::string(c.held).substr(0, std::string(c.held).rfind('.'));
        const std::size_t heldAt = find(call + "(");
        ASSERT_LT(heldAt, journal_.size());
        std::size_t at = heldAt;
        for (const auto& putBack : c.putBack) {
            at = find(putBack, at + 1);
            EXPECT_LT(at, journal_.size()) << putBack << " after the held call:\n"
                                           << journalFrom(heldAt);
        }
        for (const auto& step : c.notAfter)
            EXPECT_EQ(find(step, heldAt + 1), journal_.size()) << step << " after the stop:\n"
                                                               << journalFrom(heldAt);
        EXPECT_EQ(count("IConnection.Close("), 1u);
        EXPECT_EQ(journalText_.find("flash stays unfinished"), std::string::npos)
            << journalFrom(heldAt);
        EXPECT_EQ(count("IVariantPackageLoader.Load("), 1u) << "B was started";
        for (const auto& line : c.logLines)
            EXPECT_TRUE(logHas(line)) << line << "\n" << logContent_;
        EXPECT_TRUE(logHas("The run was stopped (Ctrl+C, at once) after 1 of 2 packages."))
            << logContent_;
        EXPECT_EQ(readFile(dir_.file("quarn_ListOfVariantsToResume_00.txt")),
                  dir_.file("A.vpl") + "\r\n" + dir_.file("B.vpl") + "\r\n");
    }
}

// One press while the phone is mid-step: the package ends its steps (the
// certificate erased by the SIM lock step itself, the flash and the rest
// done), then the run ends: the next package is never started.
TEST_F(StoppedRun, FirstPressLetsThePackageEnd) {
    const RunResult result =
        run({"A.vpl", "B.vpl"}, {"-siml", "-prdc", dir_.file("rd_certificate.bin")},
            holdLine("ISecurity.WriteSimLock.1"), pressWhileHeld(1));
    ASSERT_TRUE(held_ && pressed_);
    EXPECT_EQ(result.exitCode, kStopped) << result.output;
    EXPECT_TRUE(logHas("A (1/2) : done.")) << logContent_;
    EXPECT_EQ(count("ICertificates.Erase("), 1u);
    EXPECT_EQ(count("IVariantPackageLoader.Load("), 1u);
    EXPECT_EQ(readFile(dir_.file("quarn_ListOfVariantsToResume_00.txt")),
              dir_.file("B.vpl") + "\r\n");
}

// Two quarns at once in one working folder, each with a log folder of its
// own, so that both would take log number 00: the lists that both write in
// the working folder keep apart, each holding its own run's packages.
TEST_F(StoppedRun, RunsWithOtherLogFoldersKeepTheirListsApart) {
    TempDir logsOther, simOther;
    RunResult other;
    auto runOtherMeanwhile = [&](unsigned long) {
        held_ = waitForFile(dir_.file("held.txt"), kWaitMs);
        RunSetup setup;
        // A phone of its own: the first run holds its phone.
        setup.arguments = {"-vf", writePackageList(dir_, {"C.vpl"}),
                           "-pl", logsOther.path(),
                           "-c",  "USB DEVICE_INDEX:2",
                           "-sf", "-ss",
                           "-sv"};
        setup.workingDirectory = dir_.path();
        setup.environment = simulatorEnvironment(
            simOther, "fail.IVariantPackageLoader.Load = 0x80070002 No such package\n");
        other = runQuarn(setup);
        DeleteFileA(dir_.file("held.txt").c_str());
    };
    // This run fails A and holds its opening until the other has ended.
    const RunResult result = run({"A.vpl", "B.vpl"}, {"-sf", "-ss"},
                                 holdLine("IConnection.Open.1") +
                                     "fail.IVariantPackageLoader.Load.1 = 0x80070002 No such\n",
                                 runOtherMeanwhile);
    ASSERT_TRUE(held_);
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(other.exitCode, 0u) << other.output;
    std::vector<std::string> failedLists, resumeLists;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("quarn_ListOfFailedVariants_"))
            failedLists.push_back(readFile(entry.path().string()));
        if (name.starts_with("quarn_ListOfVariantsToResume_"))
            resumeLists.push_back(readFile(entry.path().string()));
    }
    std::sort(failedLists.begin(), failedLists.end());
    std::sort(resumeLists.begin(), resumeLists.end());
    const std::vector<std::string> expected = {dir_.file("A.vpl") + "\r\n",
                                               dir_.file("C.vpl") + "\r\n"};
    EXPECT_EQ(failedLists, expected);
    EXPECT_EQ(resumeLists, expected);
}

} // namespace
} // namespace quarn::e2e

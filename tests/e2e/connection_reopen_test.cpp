// A failed flash closes the connection; the batch goes on with the
// connection opened again (and shared again), and a run that ends early
// without -a still leaves the list of the packages that failed.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

const std::string kListFile = "quarn_ListOfFailedVariants_00.txt";
const std::string kNotice = "A file containing paths to failed variants (" + kListFile + ")";
const std::string kFlashFails = "fail.IFlasher.Flash.1 = 0x80004005 Flash broke\n";

class ConnectionReopen : public SampleBatch {
  protected:
    RunResult run(const std::vector<std::string>& packages, const std::vector<std::string>& options,
                  const std::string& profile) {
        DeleteFileA(dir_.file(kListFile).c_str());
        return SampleBatch::run(packages, options, profile);
    }

    std::size_t loadOf(const std::string& package) const {
        return find("IVariantPackageLoader.Load(\"" + dir_.file(package) + "\"");
    }
    std::size_t logPosition(const std::string& text) const {
        return static_cast<std::size_t>(std::find(log_.begin(), log_.end(), text) - log_.begin());
    }
};

TEST_F(ConnectionReopen, FailedFlashClosesAndTheNextPackageGetsTheConnectionAgain) {
    RunResult result = run({"A.vpl", "B.vpl", "C.vpl"}, {"-ss"}, kFlashFails);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 2    Failed : 1    Failure rate : 33.33%"))
        << result.output;
    EXPECT_EQ(readFile(dir_.file(kListFile)), listOf({"A.vpl"}));
    EXPECT_EQ(logged("B (2/3) : done."), 1u);
    EXPECT_EQ(logged("C (3/3) : done."), 1u);

    // Closed after the failed flash, opened again with the same connection
    // string before B, closed once more at the end.
    const std::size_t flash = find("IFlasher.Flash(");
    const std::size_t stepClose = find("IConnection.Close()", flash);
    const std::size_t reopen = find("IConnection.Open(", stepClose);
    EXPECT_LT(stepClose, reopen);
    EXPECT_LT(reopen, loadOf("B.vpl"));
    EXPECT_EQ(journalAt(reopen), journalAt(find("IConnection.Open(")));
    EXPECT_EQ(count("IConnection.Open("), 2u);
    EXPECT_EQ(count("IConnection.Close()"), 2u);

    EXPECT_EQ(logged("Connection reopened."), 1u);
    EXPECT_LT(logPosition("A (1/3) : Flash broke (0x80004005)"),
              logPosition("Connection reopened."));
    EXPECT_LT(logPosition("Connection reopened."), logPosition("B (2/3) : Flashing phone"));
    EXPECT_EQ(log_.back(), "Connection closed.");
}

TEST_F(ConnectionReopen, SharedConnectionIsSharedAgainWithoutASecondPrompt) {
    const std::string port = std::to_string(freeLoopbackPort());
    RunResult result = run({"A.vpl", "B.vpl"}, {"-ss", "-cs", port + ",rw,1"}, kFlashFails);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 1    Failed : 1")) << result.output;
    const std::string prompt =
        "Connect tracing software to shared connection now. Press Space bar to continue.";
    const std::size_t first = result.output.find(prompt);
    ASSERT_NE(first, std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(prompt, first + 1), std::string::npos) << "a second prompt";

    // Both starts on the same port, full control, one client; each stopped.
    const std::string start = "IConnectionSharing.Start(" + port + ", 1, 1)";
    const std::size_t stepClose = find("IConnection.Close()");
    const std::size_t reopen = find("IConnection.Open(", stepClose);
    EXPECT_EQ(count("IConnectionSharing.Start("), 2u);
    EXPECT_EQ(journalAt(find("IConnectionSharing.Start(")), start);
    EXPECT_EQ(journalAt(find("IConnectionSharing.Start(", reopen)), start);
    EXPECT_LT(find("IConnectionSharing.Start(", reopen), loadOf("B.vpl"));
    EXPECT_EQ(count("IConnectionSharing.Stop()"), 2u);
    EXPECT_LT(find("IConnectionSharing.Stop()"), stepClose);
    EXPECT_EQ(logged("Connection sharing started."), 2u);
    EXPECT_LT(logPosition("Connection reopened."), logPosition("B (2/2) : Flashing phone"));
}

TEST_F(ConnectionReopen, FailedFlashOnTheLastPackageClosesOnce) {
    RunResult result =
        run({"A.vpl", "B.vpl"}, {"-ss"}, "fail.IFlasher.Flash.2 = 0x80004005 Flash broke\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 1    Failed : 1")) << result.output;
    EXPECT_EQ(readFile(dir_.file(kListFile)), listOf({"B.vpl"}));
    EXPECT_EQ(count("IConnection.Open("), 1u);
    EXPECT_EQ(count("IConnection.Close()"), 1u);
    EXPECT_LT(find("IFlasher.Flash(", loadOf("B.vpl")), find("IConnection.Close()"));
    EXPECT_EQ(logged("Connection reopened."), 0u);
    EXPECT_EQ(logged("Connection closed."), 0u);
}

// With -cs a failed flash stops sharing and then closes; when that Close
// fails, the connection stays open with sharing stopped. Neither is undone a
// second time: sharing is not stopped again (a Product API refuses a Stop of
// sharing that is not started), the Close is tried again where the run needs
// it, and the run ends with its own outcome.
TEST_F(ConnectionReopen, SharingStoppedBeforeAFailedCloseIsNotStoppedAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> packages;
        std::vector<std::string> options;
        std::string profile;
        unsigned long exitCode;
        std::string summary;
        std::size_t closes; // IConnection.Close calls, the failed one included
    };
    const std::string closeFails = "fail.IConnection.Close.1 = 0x80070015 Close broke\n";
    const Case cases[] = {
        {"the last package",
         {"A.vpl"},
         {"-ss"},
         kFlashFails + closeFails,
         0,
         "Successful : 0    Failed : 1",
         2},
        {"a package before another",
         {"A.vpl", "B.vpl"},
         {"-ss"},
         kFlashFails + closeFails,
         0,
         "Successful : 1    Failed : 1",
         2},
        // B's failed flash closes again, this time for good: the run's end
        // finds the connection closed.
        {"two failed flashes",
         {"A.vpl", "B.vpl"},
         {"-ss"},
         "fail.IFlasher.Flash = 0x80004005 Flash broke\n" + closeFails,
         0,
         "Successful : 0    Failed : 2",
         2},
        {"-a after a failed settings step",
         {"A.vpl", "B.vpl"},
         {"-sf", "-a"},
         "setting.Profiles = 3 0x80004005 Write error\n" + closeFails,
         5,
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string port = std::to_string(freeLoopbackPort());
        std::vector<std::string> options = {"-cs", port + ",r,1"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        RunResult result = run(c.packages, options, c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        if (!c.summary.empty()) {
            EXPECT_TRUE(contains(result.output, c.summary)) << result.output;
        }
        EXPECT_EQ(count("IConnectionSharing.Start("), 1u);
        EXPECT_EQ(count("IConnectionSharing.Stop()"), 1u) << journalText_;
        EXPECT_EQ(count("IConnectionSharing.Stop() -> "), 0u) << journalText_;
        EXPECT_EQ(count("IConnection.Close()"), c.closes) << journalText_;
        EXPECT_EQ(journalAt(find("IConnection.Close()")), "IConnection.Close() -> 0x80070015");
        EXPECT_TRUE(logHas("A (1/" + std::to_string(c.packages.size()) +
                           ") : Closing the connection after the failure failed: Close broke "
                           "(0x80070015)"))
            << logContent_;
        if (c.closes > 1) {
            EXPECT_EQ(journalAt(find("IConnection.Close()", find("IConnection.Close()") + 1)),
                      "IConnection.Close()");
        }
    }
}

// Failures that end the run even without -a: the packages that failed so far
// and the one that ended the run are listed (not under -a); those never tried
// are not.
TEST_F(ConnectionReopen, RunThatEndsEarlyKeepsTheFailedList) {
    struct Case {
        const char* what;
        std::vector<std::string> packages;
        std::vector<std::string> options;
        std::string profile;
        unsigned long exitCode;
        std::string message; // the entry point's error report
        std::vector<std::string> listed;
        std::string untried;
    };
    const std::string mode = "fail.IProductMode.CurrentMode.2 = 0x80004005 Mode lost\n";
    const Case cases[] = {
        {"the last online wait fails",
         {"missing.vpl", "A.vpl", "C.vpl"},
         {"-sf", "-ss"},
         "fail.IProductMode.WaitForOnline = 0x80004005 Offline\n",
         32,
         "ERROR: Transition to online state failed.",
         {"A.vpl", "missing.vpl"},
         "C.vpl"},
        {"the mode read fails",
         {"A.vpl", "missing.vpl", "B.vpl", "C.vpl"},
         {"-sf", "-ss"},
         mode,
         0x80004005,
         "ERROR: Mode lost (0x80004005)",
         {"B.vpl", "missing.vpl"},
         "C.vpl"},
        {"the connection cannot be opened again",
         {"A.vpl", "B.vpl"},
         {"-ss"},
         kFlashFails + "fail.IConnection.Open.2 = 0x80070015 Port gone\n",
         0x80070015,
         "ERROR: Port gone (0x80070015)",
         {"A.vpl"},
         "B.vpl"},
        {"the mode read fails under -a",
         {"A.vpl", "B.vpl", "C.vpl"},
         {"-sf", "-ss", "-a"},
         mode,
         0x80004005,
         "ERROR: Mode lost (0x80004005)",
         {},
         "C.vpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = run(c.packages, c.options, c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_FALSE(contains(result.output, "Successful : ")) << result.output;
        EXPECT_EQ(loadOf(c.untried), journal_.size());
        if (c.listed.empty()) {
            EXPECT_FALSE(fileExists(dir_.file(kListFile)));
            EXPECT_FALSE(contains(result.output, kNotice)) << result.output;
        } else {
            EXPECT_EQ(readFile(dir_.file(kListFile)), listOf(c.listed));
            EXPECT_TRUE(contains(result.output, kNotice)) << result.output;
        }
        // The error report comes last, once.
        const std::size_t report = result.output.rfind(c.message);
        ASSERT_NE(report, std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("ERROR: "), report) << result.output;
        EXPECT_GT(report, result.output.rfind(kNotice) + 1) << result.output;
    }
}

} // namespace
} // namespace quarn::e2e

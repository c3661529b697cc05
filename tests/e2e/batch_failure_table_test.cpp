// The batch loop's failure policy, row by row: which Product API failures
// fail only the variant and which end the run, and what each leaves behind;
// the options that reach the flasher; the list of failed variants with its
// name, folder and order; the mode restore; and the order in which a data
// item is read. Run against the simulated phone with its journal of calls.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// Packages A and B (copies of the QM7 sample) in the working directory; the
// log goes to its own folder "logs".
class BatchPolicy : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        copyQm7SampleAs(dir_, {"A", "B"});
        CreateDirectoryA(logs().c_str(), nullptr);
        logFolder_ = logs();
    }

    std::string logs() const { return dir_.path() + "logs\\"; }

    // Runs the packages (paths relative to the folder) with -vf; every run
    // starts with an empty log folder, so it logs to quarn_00.log.
    RunResult run(const std::vector<std::string>& packages, std::vector<std::string> options,
                  const std::string& profile = "") {
        removeLogs();
        RunSetup setup;
        setup.arguments = {"-vf", writePackageList(dir_, packages), "-pl", logs()};
        setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
        setup.environment = simulatorEnvironment(dir_, profile);
        return runAndRead(setup);
    }
};

const std::string kLoad = "IVariantPackageLoader.Load(";
const std::string kOneFailed = "Successful : 1    Failed : 1    Failure rate : 50.00%";
const std::string kNoneFailed = "Successful : 2    Failed : 0    Failure rate : 0.00%";

TEST_F(BatchPolicy, FailureTable) {
    const std::string port = std::to_string(freeLoopbackPort());
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string profile;
        unsigned long exitCode;
        std::size_t loads;                         // packages the run got to
        std::vector<std::string> log;              // lines the log must hold
        std::string summary;                       // the summary line; empty: no summary at all
        std::string output = {};                   // shown on the console
        std::string finishedAfter = {};            // a failed call the flasher is finished after
        std::vector<std::string> notLogged = {};   // starts of lines the log must not hold
        std::vector<std::string> journalEnds = {}; // ends of lines the journal must hold
    };
    const std::vector<std::string> none = {"-sf", "-ss", "-sv"};
    const Case cases[] = {
        // Opening the run: every failure ends it.
        {"configure fails",
         none,
         "fail.IVariantPackageLoader.Configure = 0x80004005 Configure broke\n",
         0x80004005,
         0,
         {},
         "",
         "\r\nERROR: Configure broke (0x80004005)\r\n"},
        {"connection cannot be opened",
         none,
         "fail.IConnection.Open = 0x80070015 Not ready\n",
         0x80070015,
         0,
         {},
         "",
         "\r\nERROR: Not ready (0x80070015)\r\n"},
        {"sharing cannot start",
         {"-sf", "-ss", "-sv", "-cs", port + ",rw,1"},
         "fail.IConnectionSharing.Start = 0x80004005 Port taken\n",
         35,
         0,
         {"Error in start connection sharing. Please close all other applications that use "
          "connection sharing and try again."},
         "",
         "\r\nERROR: Connection sharing failed. Please close all other applications that use "
         "\r\nconnection sharing and try again.\r\n"},
        // Reading the saved mode: the run ends.
        {"mode cannot be read",
         none,
         "fail.IProductMode.CurrentMode.1 = 0x80004005 Mode unknown\n",
         0x80004005,
         1,
         {},
         "",
         "\r\nERROR: Mode unknown (0x80004005)\r\n"},
        // Power cycle and mode restore: the variant fails.
        {"power down fails",
         {"-sf", "-ss", "-sv", "-pwrd", "-pwrt", "10"},
         "fail.IPowerControl.SetPower.1 = 0x80004005 Power broke\n",
         0,
         2,
         {"A (1/2) : Power down.", "A (1/2) : Power broke (0x80004005)", "B (2/2) : done."},
         kOneFailed},
        {"mode restore fails",
         none,
         "fail.IProductMode.SetMode.1 = 0x80004005 Mode refused\n",
         0,
         2,
         {"A (1/2) : Mode refused (0x80004005)", "B (2/2) : done."},
         kOneFailed},
        // Flashing step: a failure before the flash goes through the error
        // exit; the failure shown is the one that ended the attempt, and the
        // exit's own failing Finish is logged on its own line.
        {"option fails, and so does the finish after it",
         {"-ss", "-sv"},
         "fail.IFlasher.SetOption.1 = 0x80004005 Option broke\n"
         "fail.IFlasher.Finish.1 = 0x80004005 Finish broke\n",
         0,
         2,
         {"A (1/2) : Option broke (0x80004005)",
          "A (1/2) : Finishing the flasher after the failure failed: Finish broke (0x80004005)",
          "B (2/2) : done."},
         kOneFailed,
         "",
         "IFlasher.SetOption(",
         {"A (1/2) : Finish broke"}},
        {"field query of a candidate file fails",
         {"-smcu", "-ss", "-sv"},
         "fail.IXmlNode.GetBool = 0x80004005 No flag\n",
         0,
         2,
         {"A (1/2) : Flashing done.", "A (1/2) : done.", "B (2/2) : done."},
         kNoneFailed,
         "",
         "",
         {},
         {"QM7_content.bin\", false, \"-erase\", 2, 3)"}},
        {"finish fails",
         {"-sf", "-sv"},
         "fail.IFlasher.Finish.1 = 0x80004005 Finish broke\n",
         0,
         2,
         {"A (1/2) : Finish broke (0x80004005)", "B (2/2) : done."},
         kOneFailed,
         "",
         "IFlasher.Finish("},
        // Settings step: a COM failure goes through the flashing step's error exit.
        {"settings cannot be listed",
         {"-sf", "-sv"},
         "fail.IFlasher.Settings.1 = 0x80004005 Settings broke\n",
         0,
         2,
         {"A (1/2) : Settings broke (0x80004005)", "B (2/2) : done."},
         kOneFailed,
         "",
         "IFlasher.Settings("},
        {"settings cannot be written",
         {"-sf", "-sv"},
         "fail.IFlasher.WriteSettings.1 = 0x80004005 Write broke\n",
         0,
         2,
         {"A (1/2) : Write broke (0x80004005)", "B (2/2) : done."},
         kOneFailed,
         "",
         "IFlasher.WriteSettings("},
        {"data item status cannot be read",
         {"-sf", "-sv"},
         "fail.IDataItemStatus.Result.1 = 0x80004005 Status broke\n",
         0,
         2,
         {"A (1/2) : Status broke (0x80004005)", "B (2/2) : done."},
         kOneFailed,
         "",
         "IDataItemStatus.Result(",
         {"A (1/2) : Data item status check completed"}},
        // SPR step: the variant fails.
        {"data items for the SPR cannot be created",
         {"-sf", "-ss"},
         "fail.ISprGenerator.CreateDataItems.1 = 0x80004005 Items broke\n",
         0,
         2,
         {"A (1/2) : Items broke (0x80004005)", "B (2/2) : SPR file generated.", "B (2/2) : done."},
         kOneFailed,
         "",
         "",
         {"A (1/2) : SPR file generated."}},
        {"SPR cannot be generated",
         {"-sf", "-ss"},
         "fail.ISprGenerator.Generate.1 = 0x80004005 Generate broke\n",
         0,
         2,
         {"A (1/2) : Generate broke (0x80004005)", "B (2/2) : SPR file generated.",
          "B (2/2) : done."},
         kOneFailed,
         "",
         "",
         {"A (1/2) : SPR file generated."}},
        // Closing the run: a failure ends it after the summary.
        {"sharing cannot be stopped",
         {"-sf", "-ss", "-sv", "-cs", port + ",rw,1"},
         "fail.IConnectionSharing.Stop = 0x80004005 Stop broke\n",
         0x80004005,
         2,
         {},
         kNoneFailed,
         "\r\nERROR: Stop broke (0x80004005)\r\n"},
        {"connection cannot be closed",
         none,
         "fail.IConnection.Close = 0x80004005 Close broke\n",
         0x80004005,
         2,
         {},
         kNoneFailed,
         "\r\nERROR: Close broke (0x80004005)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = run({"A.vpl", "B.vpl"}, c.options, c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ(countLinesStarting(journal_, kLoad), c.loads);
        for (const auto& line : c.log)
            EXPECT_TRUE(logHas(line)) << line << "\n" << result.output;
        for (const auto& start : c.notLogged)
            EXPECT_FALSE(logHasStart(start)) << start;
        if (c.summary.empty()) {
            EXPECT_FALSE(contains(result.output, "Successful : ")) << result.output;
        } else {
            EXPECT_TRUE(logHas(c.summary)) << result.output;
        }
        EXPECT_TRUE(contains(result.output, c.output)) << result.output;
        if (!c.finishedAfter.empty()) {
            const std::size_t failed = find(c.finishedAfter);
            ASSERT_LT(failed, journal_.size());
            EXPECT_NE(journalAt(failed).find(") -> 0x"), std::string::npos) << journalAt(failed);
            EXPECT_LT(find("IFlasher.Finish(", failed + 1), find(kLoad, failed));
        }
        for (const auto& end : c.journalEnds)
            EXPECT_TRUE(std::any_of(journal_.begin(), journal_.end(), [&](const std::string& l) {
                return l.ends_with(end);
            })) << end;
    }
}

// The list of failed packages goes to the working directory, not to the log
// folder, is named after the run's log number, and is sorted byte by byte.
TEST_F(BatchPolicy, FailedListInTheWorkingDirectoryNamedAfterTheLog) {
    writeFile(logs() + "quarn_06.log", "an earlier run\r\n");
    DeleteFileA((logs() + "quarn_07.log").c_str());
    const std::vector<std::string> failing = {"gone\\b.vpl", "gone\\Zed.vpl", "gone\\_x.vpl",
                                              "gone\\a1.vpl", "gone\\A.vpl"};
    std::string list;
    for (const auto& p : failing)
        list += dir_.file(p) + "\r\n";
    writeFile(dir_.file("packages.txt"), list);
    RunSetup setup;
    setup.arguments = {"-vf", dir_.file("packages.txt"), "-pl", logs(), "-sf", "-ss", "-sv"};
    setup.workingDirectory = dir_.path();
    RunResult result = runQuarn(setup);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(fileExists(logs() + "quarn_07.log"));
    const std::string name = "quarn_ListOfFailedVariants_07.txt";
    EXPECT_TRUE(contains(result.output,
                         "\r\nA file containing paths to failed variants (" + name + ")\r\n"))
        << result.output;
    EXPECT_FALSE(fileExists(logs() + name));
    EXPECT_FALSE(fileExists(dir_.file("quarn_ListOfFailedVariants_00.txt")));
    const std::string g = dir_.file("gone\\");
    EXPECT_EQ(readFile(dir_.file(name)), g + "A.vpl\r\n" + g + "Zed.vpl\r\n" + g + "_x.vpl\r\n" +
                                             g + "a1.vpl\r\n" + g + "b.vpl\r\n");
}

TEST_F(BatchPolicy, FlashingOptionsReachTheFlasher) {
    // The first attempt fails: the retry sets the product check option again.
    const std::string adl = dir_.path() + "adl\\";
    RunResult result = run(
        {"A.vpl"}, {"-ss", "-sv", "-spc", "-padl", adl, "-pin", "1234", "-onto", "1234", "-r", "2"},
        "fail.IFlasher.Flash.1 = 0x80004005 Flash broke\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(logHas("A (1/1) : done.")) << result.output;
    EXPECT_EQ(countLinesStarting(journal_, "IFlasher.SetOption("), 2u);
    EXPECT_EQ(countLinesStarting(journal_, "IFlasher.SetOption(2, 1)"), 2u);
    EXPECT_LT(find("IFlasher.Flash("),
              find("IFlasher.SetOption(", find("IFlasher.SetOption(") + 1));
    EXPECT_EQ(countLinesStarting(journal_, "IFlasher.SetSmartCardPin(<4 characters>)"), 1u);
    EXPECT_EQ(countLinesStarting(journal_, "IModeControl.SetAdlLoaderPath(\"" + adl + "\")"), 1u);
    EXPECT_GT(countLinesStarting(journal_, "IProductMode.WaitForOnline("), 0u);
    EXPECT_EQ(countLinesStarting(journal_, "IProductMode.WaitForOnline("),
              countLinesStarting(journal_, "IProductMode.WaitForOnline(1234)"));

    // Without them: the product check stays on, no PIN, no loader folder,
    // and the default time-out.
    result = run({"A.vpl"}, {"-ss", "-sv"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(countLinesStarting(journal_, "IFlasher.SetOption("), 1u);
    EXPECT_EQ(countLinesStarting(journal_, "IFlasher.SetOption(2, 0)"), 1u);
    EXPECT_EQ(countLinesStarting(journal_, "IFlasher.SetSmartCardPin("), 0u);
    EXPECT_EQ(countLinesStarting(journal_, "IModeControl.SetAdlLoaderPath("), 0u);
    EXPECT_GT(countLinesStarting(journal_, "IProductMode.WaitForOnline("), 0u);
    EXPECT_EQ(countLinesStarting(journal_, "IProductMode.WaitForOnline("),
              countLinesStarting(journal_, "IProductMode.WaitForOnline(40000)"));
}

// Closing after a failure that ends the variant: sharing stops before the
// connection closes, under -a and after the last failed flash alike.
TEST_F(BatchPolicy, SharingStopsBeforeTheConnectionCloses) {
    const std::string sharing = std::to_string(freeLoopbackPort()) + ",rw,1";
    struct Case {
        const char* what;
        std::vector<std::string> packages;
        std::vector<std::string> options;
        std::string profile;
        std::string failedCall;
    };
    const Case cases[] = {
        {"abort", {"missing.vpl", "A.vpl"}, {"-sf", "-ss", "-sv", "-a"}, "", kLoad},
        {"last flash attempt",
         {"A.vpl"},
         {"-ss", "-sv"},
         "fail.IFlasher.Flash = 0x80004005 Flash broke\n",
         "IFlasher.Flash("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-cs", sharing});
        RunResult result = run(c.packages, options, c.profile);
        ASSERT_LT(find("IConnectionSharing.Start("), journal_.size()) << result.output;
        const std::size_t failed = find(c.failedCall);
        ASSERT_LT(failed, journal_.size()) << result.output;
        const std::size_t isOpen = find("IConnection.IsOpen(", failed);
        const std::size_t stop = find("IConnectionSharing.Stop(", failed);
        const std::size_t close = find("IConnection.Close(", failed);
        EXPECT_LT(isOpen, stop);
        EXPECT_LT(stop, close);
        EXPECT_LT(close, journal_.size());
    }
}

// A package without a software version passes unless -swvpl asks for it.
TEST_F(BatchPolicy, SoftwareVersionIsReadOnlyWithSwvpl) {
    std::string vpl = readFile(dir_.file("QM7_Sample.vpl"));
    const std::size_t start = vpl.find("<SwVersion>");
    const std::size_t end = vpl.find("</SwVersion>");
    ASSERT_NE(end, std::string::npos);
    vpl.erase(start, end + std::string("</SwVersion>").size() - start);
    writeFile(dir_.file("NoVersion.vpl"), vpl);

    RunResult result = run({"NoVersion.vpl"}, {"-sf", "-ss", "-sv"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(logHas("NoVersion (1/1) : done.")) << result.output;
    EXPECT_EQ(std::count_if(journal_.begin(), journal_.end(),
                            [](const std::string& l) { return contains(l, "SwVersion"); }),
              0);

    result = run({"NoVersion.vpl"}, {"-sf", "-ss", "-sv", "-swvpl"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::size_t query = find("IXmlNode.GetText(\"/VariantPackingList/Variant/SwVersion\")");
    ASSERT_LT(query, journal_.size());
    EXPECT_NE(journalAt(query).find(") -> 0x"), std::string::npos) << journalAt(query);
    EXPECT_FALSE(logHas("NoVersion (1/1) : done.")) << result.output;
    EXPECT_TRUE(logHas("Successful : 0    Failed : 1    Failure rate : 100.00%")) << result.output;
}

// One package through every step on a phone whose mode is not the usual 1.
TEST_F(BatchPolicy, EveryStepOfAHealthyRun) {
    RunResult result = run({"A.vpl"}, {}, "mode = 4\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(logHas("A (1/1) : done.")) << result.output;

    // The saved mode comes back, not a default one.
    EXPECT_EQ(countLinesStarting(journal_, "IProductMode.SetMode("), 1u);
    EXPECT_EQ(countLinesStarting(journal_, "IProductMode.SetMode(4)"), 1u);

    // Each settings item is read field by field in this order.
    const std::size_t item = find("IDataItems.Item(1)", find("IFlasher.WriteSettings("));
    ASSERT_LT(item + 6, journal_.size());
    EXPECT_EQ(
        std::vector<std::string>(journal_.begin() + static_cast<std::ptrdiff_t>(item) + 1,
                                 journal_.begin() + static_cast<std::ptrdiff_t>(item) + 7),
        (std::vector<std::string>{"IDataItem.Status()", "IDataItem.Name()", "IDataItem.Version()",
                                  "IDataItemStatus.Message()", "IDataItemStatus.ErrorCode()",
                                  "IDataItemStatus.Result()"}));

    // The SPR progress reaches the status line and the log.
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](const std::string& l) {
        return l.starts_with("A (1/1) : Generating SPR (") && l.ends_with(")");
    })) << result.output;
}

} // namespace
} // namespace quarn::e2e

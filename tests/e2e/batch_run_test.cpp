// The batch run as a user meets it: the failure policy, flashing retries, the
// power cycle between variants, the online wait, the summary and the list of
// failed variants, the flash file list and the progress lines, against the
// simulated phone with its journal of calls.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

const std::string kSummaryStart = "Successful : ";
const std::string kListFile = "quarn_ListOfFailedVariants_00.txt";
// A fragment of the notice, enough to tell whether it was shown.
const std::string kGenerated =
    "has been generated in the current directory. This file can be used as a source";

class BatchRun : public SampleBatch {
  protected:
    // The list is written to the run's working directory, which here is also the folder of the
    // packages.
    std::string listFile() const { return dir_.file(kListFile); }
};

// Flashing and settings are skipped by the options and SPR generation by the fixture, so loading
// missing.vpl is what fails in this run.
TEST_F(BatchRun, FailedVariantIsRecordedAndTheRunGoesOn) {
    RunResult result = run({"A.vpl", "missing.vpl", "C.vpl"}, {"-sf", "-ss"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(logHas("A (1/3) : done.")) << result.output;
    EXPECT_TRUE(logHas("C (3/3) : done.")) << result.output;
    // The load failure is shown after the label with its COM error text.
    auto failed = std::find_if(log_.begin(), log_.end(), [](const std::string& l) {
        // Only the opening of the code is matched, so the test does not depend on which error the
        // load reports.
        return l.starts_with("missing (2/3) : ") && contains(l, " (0x");
    });
    EXPECT_NE(failed, log_.end()) << result.output;
    EXPECT_TRUE(logHas("Successful : 2    Failed : 1    Failure rate : 33.33%")) << result.output;
    EXPECT_TRUE(
        contains(result.output, "\nA file containing paths to failed variants (" + kListFile + ")"))
        << result.output;
    EXPECT_TRUE(contains(result.output, kGenerated));
    // The whole file is compared: one full path with its line break, and no trace of the packages
    // that passed.
    EXPECT_EQ(readFile(listFile()), dir_.file("missing.vpl") + "\r\n");
    // One connection for the whole run, closed at its end.
    EXPECT_EQ(count("IConnection.Open("), 1u);
    EXPECT_EQ(count("IConnection.Close("), 1u);
    const std::size_t lastLoad = find("IVariantPackageLoader.Load(\"" + dir_.file("C.vpl"));
    // The wait is searched for from the last load on, so a wait belonging to A cannot satisfy this
    // check.
    EXPECT_LT(find("IProductMode.WaitForOnline(", lastLoad), find("IConnection.Close("));
    // A search without a match gives the journal's size, which would also pass the comparison
    // above; this line proves that the close was really called.
    EXPECT_LT(find("IConnection.Close("), journal_.size());
    EXPECT_EQ(log_.back(), "Connection closed.");
}

// With -a the first failure ends the run: its code becomes the exit code, and neither the summary
// nor the list of failed variants is produced.
TEST_F(BatchRun, AbortClosesTheConnectionAndEndsWithTheFailure) {
    RunResult result = run({"A.vpl", "missing.vpl", "C.vpl"}, {"-sf", "-ss", "-a"});
    const std::size_t load = find("IVariantPackageLoader.Load(\"" + dir_.file("missing.vpl"));
    ASSERT_LT(load, journal_.size());
    const std::size_t arrow = journalAt(load).find(" -> 0x");
    ASSERT_NE(arrow, std::string::npos) << journalAt(load);
    // The expected code is taken from the journal instead of being fixed here. The text " -> 0x"
    // is 6 characters long, so arrow + 6 is the first hex digit, and stoul stops at the first
    // character that is not one.
    const unsigned long code = std::stoul(journalAt(load).substr(arrow + 6), nullptr, 16);
    EXPECT_EQ(result.exitCode, code) << result.output;
    EXPECT_TRUE(contains(result.output, "ERROR: ")) << result.output;
    EXPECT_FALSE(contains(result.output, kSummaryStart)) << result.output;
    EXPECT_FALSE(fileExists(listFile()));
    // Both searches start at the failed load, so the pair belongs to the clean-up that follows it.
    EXPECT_LT(find("IConnection.IsOpen(", load), find("IConnection.Close(", load));
    EXPECT_LT(find("IConnection.Close(", load), journal_.size());
    // An index equal to the journal's size means no match: C was never loaded.
    EXPECT_EQ(find("IVariantPackageLoader.Load(\"" + dir_.file("C.vpl")), journal_.size());
}

TEST_F(BatchRun, SamePathFailingTwiceIsListedOnce) {
    RunResult result = run({"missing.vpl", "A.vpl", "missing.vpl"}, {"-sf", "-ss"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    // Failures are counted by distinct path. Three entries with one path failing twice give 1
    // failed and 3 - 1 = 2 successful, hence 1/3 = 33.33%.
    EXPECT_TRUE(contains(result.output, "Successful : 2    Failed : 1    Failure rate : 33.33%"))
        << result.output;
    EXPECT_EQ(readFile(listFile()), dir_.file("missing.vpl") + "\r\n");
}

// The number at the end of a fail key picks the call that fails: Load.2 breaks the second load,
// which is B. Without a number every such call fails.
TEST_F(BatchRun, FailedListFeedsBackWithVf) {
    RunResult first = run({"A.vpl", "B.vpl", "C.vpl"}, {"-sf", "-ss"},
                          "fail.IVariantPackageLoader.Load.2 = 0x80004005 Bad package");
    ASSERT_EQ(first.exitCode, 0u) << first.output;
    // Must hold before the second run, which takes this very file as its input.
    ASSERT_EQ(readFile(listFile()), dir_.file("B.vpl") + "\r\n");

    // Built by hand because run() would write a package list of its own from names; here the
    // program's own output has to be passed to -vf unchanged.
    RunSetup again;
    again.arguments = {"-vf", listFile(), "-pl", dir_.path(), "-sf", "-ss", "-sv"};
    again.workingDirectory = dir_.path();
    // A separate journal file keeps the loads of the second run apart from those of the first.
    again.environment = {{"PRODUCTAPI_SIM_PROFILE", ""},
                         {"PRODUCTAPI_SIM_JOURNAL", dir_.file("again.txt")}};
    RunResult second = runQuarn(again);
    EXPECT_EQ(second.exitCode, 0u) << second.output;
    EXPECT_TRUE(contains(second.output, "Successful : 1    Failed : 0    Failure rate : 0.00%"))
        << second.output;
    auto journal = lines(readFile(dir_.file("again.txt")));
    // One load in total and one load of B together mean that nothing but B was tried again.
    EXPECT_EQ(countLinesStarting(journal, "IVariantPackageLoader.Load("), 1u);
    EXPECT_EQ(countLinesStarting(journal, "IVariantPackageLoader.Load(\"" + dir_.file("B.vpl")),
              1u);
}

TEST_F(BatchRun, WithoutFailuresNoListAndNoNotice) {
    // A list left by an earlier run must survive: a run without failures neither rewrites nor
    // deletes it.
    writeFile(listFile(), "from an earlier run\r\n");
    RunResult result = run({"A.vpl", "B.vpl"}, {"-sf", "-ss"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 2    Failed : 0    Failure rate : 0.00%"))
        << result.output;
    EXPECT_FALSE(contains(result.output, "A file containing paths"));
    EXPECT_EQ(readFile(listFile()), "from an earlier run\r\n");
}

TEST_F(BatchRun, ListThatCannotBeWrittenIsNotAnnounced) {
    // A folder stands where the list file should go.
    ASSERT_TRUE(CreateDirectoryA(listFile().c_str(), nullptr));
    RunResult result = run({"missing.vpl", "A.vpl"}, {"-sf", "-ss"});
    // The exit code says that a list is missing.
    ASSERT_EQ(result.exitCode, 47u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 1    Failed : 1    Failure rate : 50.00%"))
        << result.output;
    // The notice would send the user to a file that does not exist, so the error has to replace
    // it, not follow it.
    EXPECT_FALSE(contains(result.output, kGenerated)) << result.output;
    const std::string error = "Error: the file containing paths to failed variants (" + kListFile +
                              ") could not be written in the current directory.";
    EXPECT_TRUE(contains(result.output, error)) << result.output;
    // The error goes to the log too, so it can still be found when the console output is gone.
    EXPECT_TRUE(logHas(error));
}

// The value of -r is the total number of attempts, not of extra ones: -r 3 allows 3 flashes and so
// at most 2 retries, and without -r there is a single attempt. With -a the first failure ends the
// run even if attempts are left.
TEST_F(BatchRun, FlashRetries) {
    const std::string failFlash = " = 0x80004005 Flash broke\n";
    struct Case {
        const char* what;
        std::string profile;
        std::vector<std::string> options;
        std::size_t flashes;
        std::size_t retries;
        bool flashed;
        bool closedByStep; // closed right after the last flash, before its Finish
        unsigned long exitCode;
    };
    // Keys ending in .1 and .2 fail the first two attempts and let the third through; the key
    // without a number fails every attempt.
    const Case cases[] = {
        {"two failures of three",
         "fail.IFlasher.Flash.1" + failFlash + "fail.IFlasher.Flash.2" + failFlash,
         {"-r", "3"},
         3,
         2,
         true,
         false,
         0},
        {"three failures of three",
         "fail.IFlasher.Flash" + failFlash,
         {"-r", "3"},
         3,
         2,
         false,
         true,
         0},
        {"one attempt", "fail.IFlasher.Flash" + failFlash, {}, 1, 0, false, true, 0},
        {"abort at the first failure",
         "fail.IFlasher.Flash" + failFlash,
         {"-r", "3", "-a"},
         1,
         0,
         false,
         false,
         0x80004005},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = c.options;
        options.push_back("-ss");
        RunResult result = run({"A.vpl"}, options, c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << result.output;
        EXPECT_EQ(count("IFlasher.Flash("), c.flashes) << c.what;
        // Both possible retry numbers are checked in each case: with 2 retries each line appears
        // once, with 0 neither may appear.
        for (std::size_t k = 1; k <= 2; ++k)
            // The retry text starts and ends with a line break: a line of its own.
            EXPECT_EQ(
                countLinesStarting(lines(logContent_), "A (1/1) : Retry " + std::to_string(k)),
                k <= c.retries ? 1u : 0u)
                << c.what << " retry " << k;
        EXPECT_EQ(logHas("A (1/1) : Flashing done."), c.flashed) << c.what;
        // Shown before each retry, or by the loop for the failed variant.
        EXPECT_EQ(logHas("A (1/1) : Flash broke (0x80004005)"), c.exitCode == 0) << c.what;
        // Every failed attempt that is retried is finished first.
        std::size_t flash = find("IFlasher.Flash(");
        // Steps from flash to flash, demanding a Finish as the very next call after each failed
        // one. With 2 retries the index moves twice and ends on the third flash; with 0 it stays
        // on the first.
        for (std::size_t k = 0; k < c.retries; ++k) {
            EXPECT_EQ(journalAt(flash + 1), "IFlasher.Finish()") << c.what;
            flash = find("IFlasher.Flash(", flash + 1);
        }
        std::size_t lastFlash = flash;
        // The failed last attempt leaves the step through its error exit,
        // which finishes the flasher.
        if (!c.flashed) {
            EXPECT_LT(find("IFlasher.Finish(", lastFlash), journal_.size()) << c.what;
        }
        // When the last attempt fails without -a, the connection is closed before the flasher is
        // finished. The abort case promises no such order and is only checked for a close further
        // down.
        if (c.closedByStep) {
            EXPECT_LT(find("IConnection.Close(", lastFlash), find("IFlasher.Finish(", lastFlash))
                << c.what;
            EXPECT_TRUE(contains(result.output, "Failed : 1")) << c.what << result.output;
        }
        if (c.exitCode == 0 && c.flashed) {
            EXPECT_TRUE(contains(result.output, "Failed : 0")) << c.what << result.output;
        }
        // An aborted run shows no summary but must still close the connection after the failed
        // flash.
        if (c.exitCode != 0) {
            EXPECT_FALSE(contains(result.output, kSummaryStart)) << c.what;
            EXPECT_LT(find("IConnection.Close(", lastFlash), journal_.size()) << c.what;
        }
    }
}

// A power cycle takes the place of the mode restore between two variants. Three packages with
// -pwrd give 2 cycles and 1 restore, after the last; without -pwrd each of two variants restores
// the mode. With the mode reported as -1 nothing is restored, but the cycle between the two
// variants still happens.
TEST_F(BatchRun, PowerCycleBetweenVariantsOrModeRestore) {
    struct Case {
        const char* what;
        std::vector<std::string> packages;
        std::vector<std::string> options;
        std::string profile;
        std::size_t powerCycles;
        std::size_t modeRestores;
    };
    const Case cases[] = {
        {"three packages", {"A.vpl", "B.vpl", "C.vpl"}, {"-pwrd", "-pwrt", "10"}, "", 2, 1},
        {"one package", {"A.vpl"}, {"-pwrd", "-pwrt", "10"}, "", 0, 1},
        {"without -pwrd", {"A.vpl", "B.vpl"}, {}, "", 0, 2},
        {"no valid mode", {"A.vpl", "B.vpl"}, {"-pwrd", "-pwrt", "10"}, "mode = -1\n", 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-sf", "-ss"});
        RunResult result = run(c.packages, options, c.profile);
        ASSERT_EQ(result.exitCode, 0u) << c.what << result.output;
        // Equal counts for both arguments show that every power down has its power up; one without
        // the other would leave the phone off for the next variant.
        EXPECT_EQ(count("IPowerControl.SetPower(0)"), c.powerCycles) << c.what;
        EXPECT_EQ(count("IPowerControl.SetPower(1)"), c.powerCycles) << c.what;
        EXPECT_EQ(count("IProductMode.SetMode("), c.modeRestores) << c.what;
        // The log is held to the same number as the journal. The cast is there because count_if
        // gives a signed count.
        EXPECT_EQ(std::count_if(
                      log_.begin(), log_.end(),
                      [](const std::string& line) { return line.ends_with(") : Power down."); }),
                  static_cast<std::ptrdiff_t>(c.powerCycles))
            << c.what;
        // The last variant never powers down; each variant ends with its wait.
        const std::size_t lastLoad =
            find("IVariantPackageLoader.Load(\"" + dir_.file(c.packages.back()));
        // No call is found after the last load, so the search gives the journal's size.
        EXPECT_EQ(find("IPowerControl.SetPower(", lastLoad), journal_.size()) << c.what;
        // One wait per package, since the flashing step, which has a wait of its own, is skipped
        // here.
        EXPECT_EQ(count("IProductMode.WaitForOnline("), c.packages.size()) << c.what;
        EXPECT_TRUE(contains(result.output, "Failed : 0")) << c.what << result.output;
    }
}

// The failed package is still listed; the untried one is not.
TEST_F(BatchRun, FailedOnlineWaitAfterTheStepsEndsTheRun) {
    // The key has no number, but the first failed wait already ends the run, although -a is not
    // given: unlike a failure inside a step, this one is not left to the next variant.
    RunResult result = run({"A.vpl", "B.vpl"}, {"-sf", "-ss"},
                           "fail.IProductMode.WaitForOnline = 0x80004005 Timeout\n");
    EXPECT_EQ(result.exitCode, 32u) << result.output;
    EXPECT_TRUE(logHas("A (1/2) : Error in method WaitForOnline. Please refer to Product API log "
                       "file for details."));
    EXPECT_TRUE(contains(result.output, "ERROR: Transition to online state failed."));
    EXPECT_FALSE(contains(result.output, kSummaryStart));
    // The list is written on this exit as well, although the summary is not shown.
    EXPECT_EQ(readFile(listFile()), dir_.file("A.vpl") + "\r\n");
    // This exit leaves the connection without a close call, in contrast to an abort with -a.
    EXPECT_EQ(find("IConnection.Close("), journal_.size());
    EXPECT_EQ(find("IVariantPackageLoader.Load(\"" + dir_.file("B.vpl")), journal_.size());
}

// The same call fails as in the test above, but within the flashing step, which -ss leaves
// switched on. The failure then counts against A only, and because the key names the first wait, B
// gets through.
TEST_F(BatchRun, FailedOnlineWaitInsideTheFlashingStepFailsOnlyTheVariant) {
    RunResult result = run({"A.vpl", "B.vpl"}, {"-ss"},
                           "fail.IProductMode.WaitForOnline.1 = 0x80004005 Timeout\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(logHas("A (1/2) : Error in method WaitForOnline. Please refer to Product API log "
                       "file for details."));
    EXPECT_TRUE(logHas("B (2/2) : done."));
    EXPECT_TRUE(contains(result.output, "Successful : 1    Failed : 1")) << result.output;
    EXPECT_EQ(readFile(listFile()), dir_.file("A.vpl") + "\r\n");
}

// With -smcu the flasher gets a list of separate files. Adding -smmc takes QM7_mmc.bin out of that
// list and logs the omission, while -smmc alone builds no list at all and the flash goes ahead
// without one.
TEST_F(BatchRun, RefurbishListWithoutMainImage) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> added;
        std::vector<std::string> logged;
    };
    const std::string l = "A (1/1) : ";
    const Case cases[] = {
        {"-smcu -smmc",
         {"-smcu", "-smmc"},
         {"QM7_ppm.bin\", false, \"\", 2, 2)", "QM7_content.bin\", true, \"-erase\", 2, 3)"},
         {l + "Included file QM7_ppm.bin in list of flashing files.",
          l + "Included file QM7_content.bin in list of flashing files.",
          l + "File QM7_mmc.bin was not included in list of flashing files."}},
        {"-smcu",
         {"-smcu"},
         {"QM7_ppm.bin\", false, \"\", 2, 2)", "QM7_content.bin\", true, \"-erase\", 2, 3)",
          "QM7_mmc.bin\", true, \"\", 2, 4)"},
         {l + "Included file QM7_ppm.bin in list of flashing files.",
          l + "Included file QM7_content.bin in list of flashing files.",
          l + "Included file QM7_mmc.bin in list of flashing files."}},
        {"-smmc alone", {"-smmc"}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = c.options;
        options.push_back("-ss");
        RunResult result = run({"A.vpl"}, options);
        ASSERT_EQ(result.exitCode, 0u) << c.what << result.output;
        // The list is cleared once before it is filled, and left alone when there is nothing to
        // add.
        EXPECT_EQ(count("IFlashFileList.Clear("), c.added.empty() ? 0u : 1u) << c.what;
        std::vector<std::string> added;
        for (const auto& line : journal_)
            if (line.starts_with("IFlashFileList.AddFile("))
                added.push_back(line);
        // Has to stop the test on a mismatch, because the loop below indexes the expected names by
        // the position of the calls.
        ASSERT_EQ(added.size(), c.added.size()) << c.what;
        for (std::size_t i = 0; i < added.size(); ++i) {
            // The folder text, a backslash (always added), the name.
            EXPECT_TRUE(added[i].starts_with("IFlashFileList.AddFile(\"" + dir_.path() + "\\"))
                << added[i];
            // The expected text runs to the end of the call, so the arguments after the name are
            // checked together with it.
            EXPECT_TRUE(added[i].ends_with("\\" + c.added[i])) << added[i];
        }
        std::vector<std::string> logged;
        for (const auto& line : log_)
            if (contains(line, "in list of flashing files."))
                logged.push_back(line);
        // Comparing whole vectors fixes the order of the lines and rules out any extra one.
        EXPECT_EQ(logged, c.logged) << c.what;
        // These lines go to the log only.
        EXPECT_FALSE(contains(result.output, "in list of flashing files.")) << c.what;
        EXPECT_TRUE(logHas(l + "Flashing done.")) << c.what;
    }
}

// The profile breaks Bookmarks for every package, so both variants fail. One bad item out of three
// is enough, even though the other two were written.
TEST_F(BatchRun, FailedDataItemFailsTheVariant) {
    const std::string profile = "setting.Bookmarks = 3 0x80004005 Write error\n";
    RunResult result = run({"A.vpl", "B.vpl"}, {"-sf"}, profile);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::vector<std::string> expected = {
        "A (1/2) : Checking status of data items.",
        "A (1/2) : Bookmarks 2.1 failed : Write error (0x80004005)",
        "A (1/2) : Data item status check completed (2 succeeded, 1 failed).",
        "A (1/2) : Settings failed. See logfile for details."};
    // Looks for the four lines as one unbroken block, so a line missing, swapped or slipped in
    // between fails the test.
    auto at = std::search(log_.begin(), log_.end(), expected.begin(), expected.end());
    EXPECT_NE(at, log_.end()) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 0    Failed : 2")) << result.output;
    // Finished, and no online wait after the failed settings.
    const std::size_t write = find("IFlasher.WriteSettings(");
    EXPECT_LT(find("IFlasher.Finish(", write), find("IVariantPackageLoader.Load(", write));
    // A wait may not come before the next package's load. If there is none at all, the search
    // gives the journal's size, which is also greater.
    EXPECT_GT(find("IProductMode.WaitForOnline(", write),
              find("IVariantPackageLoader.Load(", write));

    RunResult aborted = run({"A.vpl", "B.vpl"}, {"-sf", "-a"}, profile);
    // Under -a the exit code is the step's own 5, not the error code of the item.
    EXPECT_EQ(aborted.exitCode, 5u) << aborted.output;
    EXPECT_TRUE(contains(aborted.output, "ERROR: Data item(s) failed. See logfile for details."));
}

// Every data item of the list is judged, the first and the last as well.
TEST_F(BatchRun, FailedFirstOrLastDataItemFailsTheVariant) {
    for (const std::string item : {"Profiles 1.0", "ProductCustomization 1.3"}) {
        SCOPED_TRACE(item);
        // The profile key takes the name without the version, while the log shows both: "Profiles
        // 1.0" becomes the key setting.Profiles.
        const std::string name = item.substr(0, item.find(' '));
        RunResult result =
            run({"A.vpl"}, {"-sf"}, "setting." + name + " = 3 0x80004005 Write error\n");
        ASSERT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(logHas("A (1/1) : " + item + " failed : Write error (0x80004005)"))
            << logContent_;
        // The total stays at three wherever the bad item stands, so the check does not stop at the
        // first failure and does not leave out the last item.
        EXPECT_TRUE(logHas("A (1/1) : Data item status check completed (2 succeeded, 1 failed)."))
            << logContent_;
        EXPECT_TRUE(contains(result.output, "A (1/1) : Settings failed. See logfile for details."))
            << result.output;
        EXPECT_TRUE(contains(result.output, "Successful : 0    Failed : 1")) << result.output;
    }
}

// Runs every step but SPR generation and expects each stage in the log, with the percentages of
// the flash and the name of each settings item.
TEST_F(BatchRun, ProgressLinesInTheLogAndClippedOnTheConsole) {
    RunResult result = run({"A.vpl"}, {});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::string l = "A (1/1) : ";
    for (const std::string text :
         {"Flashing phone", "Flashing phone (0%)", "Flashing phone (100%)", "Flashing done.",
          "Writing settings", "Writing settings (Profiles)", "Writing settings (Bookmarks)",
          "Writing settings (ProductCustomization)", "Settings written.", "done."})
        EXPECT_TRUE(logHas(l + text)) << text;
    EXPECT_TRUE(logHas(l + "Checking status of data items."));
    EXPECT_TRUE(logHas(l + "Data item status check completed (3 succeeded, 0 failed)."));

    // A long package name: the settings progress is cut to 78 characters on
    // the console (80 columns when there is none) and logged whole.
    const std::string name(60, 'L');
    // The label in front of each line comes from the package's file name, so a copy under a long
    // name is enough to make the line too wide.
    CopyFileA(dir_.file("QM7_Sample.vpl").c_str(), dir_.file(name + ".vpl").c_str(), FALSE);
    RunResult longRun = run({name + ".vpl"}, {"-sf"});
    ASSERT_EQ(longRun.exitCode, 0u) << longRun.output;
    // The line has 60 + 9 + 39 = 108 characters: the name, the counter with its separators, and
    // the progress text. A cut at 78 therefore falls within the progress text, after "Writing s".
    const std::string full = name + " (1/1) : Writing settings (ProductCustomization)";
    EXPECT_TRUE(logHas(full));
    EXPECT_TRUE(contains(longRun.output, full.substr(0, 78)));
    // Needed next to the check above, which an uncut line would pass as well.
    EXPECT_FALSE(contains(longRun.output, full));
}

} // namespace
} // namespace quarn::e2e

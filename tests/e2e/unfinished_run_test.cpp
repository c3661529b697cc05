// Runs that do not end with every package done, and runs side by side: the
// list of what is left to do, lists written whole or not at all, SPR files
// that never claim more than was done, and quarns sharing one folder.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quarn::e2e {
namespace {

using Json = nlohmann::json;

const std::string kResumeList = "quarn_ListOfVariantsToResume_00.txt";
const std::string kFailedList = "quarn_ListOfFailedVariants_00.txt";

class UnfinishedRun : public SampleBatch {
  protected:
    void SetUp() override {
        SampleBatch::SetUp();
        copyQm7SampleAs(dir_, {"D"});
    }
    std::vector<Json> report() const {
        std::vector<Json> records;
        for (const auto& line : lines(readFile(dir_.file("report.jsonl"))))
            records.push_back(Json::parse(line));
        return records;
    }
};

// An early end (the online wait, or a failure under -a) leaves the failed
// package and those never reached, in batch order, for -vf.
TEST_F(UnfinishedRun, EarlyEndListsWhatIsLeftInBatchOrder) {
    struct Case {
        const char* profile;
        std::vector<std::string> options;
        unsigned long exitCode;
        bool failedList;
    };
    const Case cases[] = {
        {"fail.IProductMode.WaitForOnline.2 = 0x80004005 Offline\n", {}, 32, true},
        {"fail.IVariantPackageLoader.Load.2 = 0x80070002 No such package\n",
         {"-a"},
         0x80070002,
         false},
    };
    for (const auto& c : cases) {
        DeleteFileA(dir_.file(kResumeList).c_str());
        DeleteFileA(dir_.file(kFailedList).c_str());
        DeleteFileA(dir_.file("report.jsonl").c_str());
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-sf", "-ss", "-pr", dir_.file("report.jsonl")});
        RunResult result = run({"A.vpl", "B.vpl", "C.vpl", "D.vpl"}, options, c.profile);
        SCOPED_TRACE(c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ(readFile(dir_.file(kResumeList)), listOf({"B.vpl", "C.vpl", "D.vpl"}));
        EXPECT_EQ(fileExists(dir_.file(kFailedList)), c.failedList);
        EXPECT_TRUE(contains(result.output, "A file containing paths to the variants not done (" +
                                                kResumeList + ")"))
            << result.output;
        EXPECT_TRUE(logHas("Variants not done (3) listed in " + dir_.file(kResumeList) + "."));
        const std::vector<Json> records = report();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back()["record"], "run_end");
        EXPECT_EQ(records.back()["resume_list_file"], dir_.file(kResumeList));
        EXPECT_EQ(records.back()["not_processed"], 2);
    }
}

TEST_F(UnfinishedRun, FailuresAloneListTheFailedOnesInBatchOrderOnce) {
    const std::string profile = "fail.IVariantPackageLoader.Load.1 = 0x80070002 No\n"
                                "fail.IVariantPackageLoader.Load.3 = 0x80070002 No\n"
                                "fail.IVariantPackageLoader.Load.4 = 0x80070002 No\n";
    RunResult result = run({"D.vpl", "B.vpl", "C.vpl", "D.vpl", "A.vpl"}, {"-sf", "-ss"}, profile);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(readFile(dir_.file(kResumeList)), listOf({"D.vpl", "C.vpl"}));
    // The failed-variants list keeps its own order.
    EXPECT_EQ(readFile(dir_.file(kFailedList)), listOf({"C.vpl", "D.vpl"}));
}

TEST_F(UnfinishedRun, WholeRunWritesNoResumeList) {
    RunResult result = run({"A.vpl", "B.vpl"}, {"-sf", "-ss"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_FALSE(fileExists(dir_.file(kResumeList)));
    EXPECT_FALSE(contains(result.output, "variants not done")) << result.output;
}

// A list that cannot be written is said, leaves nothing under its name, and
// the exit code says it.
TEST_F(UnfinishedRun, ListThatCannotBeWrittenEndsWithItsCode) {
    ASSERT_TRUE(CreateDirectoryA(dir_.file(kResumeList).c_str(), nullptr));
    RunResult result = run({"missing.vpl", "A.vpl"}, {"-sf", "-ss"});
    EXPECT_EQ(result.exitCode, 47u) << result.output;
    const std::string error = "Error: the file containing paths to the variants not done (" +
                              kResumeList + ") could not be written in the current directory.";
    EXPECT_TRUE(contains(result.output, error)) << result.output;
    EXPECT_TRUE(logHas(error));
    EXPECT_TRUE(contains(result.output, "ERROR: A list file of the run could not be written."))
        << result.output;
    // The failed-variants list beside it was written whole.
    EXPECT_EQ(readFile(dir_.file(kFailedList)), listOf({"missing.vpl"}));
    // No temporary file is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// The same phone gives every variant the same SPR file name: the second
// file replaces the first, and the run says so.
TEST_F(UnfinishedRun, SprFileReplacedInTheSameRunIsSaid) {
    const std::string out = dir_.path() + "out\\";
    ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
    RunSetup setup;
    setup.arguments = {"-vf", writePackageList(dir_, {"A.vpl", "B.vpl", "C.vpl"}),
                       "-pl", dir_.path(),
                       "-po", out,
                       "-sf", "-ss",
                       "-pr", dir_.file("report.jsonl")};
    setup.workingDirectory = dir_.path();
    setup.environment = simulatorEnvironment(dir_, "");
    RunResult result = runQuarn(setup);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::string spr = out + "RM1234_004401ABCDEF012.spr";
    const std::string warning =
        "WARNING: The SPR file written earlier in this run is replaced: " + spr;
    EXPECT_FALSE(contains(result.output, "A (1/3) : " + warning)) << result.output;
    EXPECT_TRUE(contains(result.output, "B (2/3) : " + warning)) << result.output;
    EXPECT_TRUE(contains(result.output, "C (3/3) : " + warning)) << result.output;
    EXPECT_TRUE(contains(readFile(dir_.file("quarn_00.log")), "B (2/3) : " + warning));
    std::vector<bool> replaced;
    for (const Json& record : report())
        if (record["record"] == "variant")
            replaced.push_back(record.value("spr_file_overwritten", false));
    EXPECT_EQ(replaced, (std::vector<bool>{false, true, true}));
}

// The sample batch stands for two phones (a QM7 and a KALO one, which no
// phone is at once): with the sample phones' profile, as ./quarn runs it,
// each answers with its own identity and gets an SPR file of its own.
TEST_F(UnfinishedRun, SamplePhonesEachGetTheirOwnSprFile) {
    const std::string out = dir_.path() + "out\\";
    ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
    RunSetup setup;
    setup.arguments = {"-vf", writePackageList(dir_, {"QM7_Sample.vpl", "KALO_Sample.vpl"}),
                       "-pl", dir_.path(),
                       "-po", out};
    setup.workingDirectory = dir_.path();
    setup.environment =
        simulatorEnvironment(dir_, readFile(samplesFolder() + "..\\sample_phones.profile"));
    RunResult result = runQuarn(setup);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 2")) << result.output;
    EXPECT_FALSE(contains(result.output, "WARNING")) << result.output;
    EXPECT_TRUE(fileExists(out + "RM1234_004401ABCDEF012.spr"));
    EXPECT_TRUE(fileExists(out + "RM2345_004402BCDEF0123.spr"));
}

// Six quarns started together in one folder, each with its own phone: each
// gets a log of its own, and the one report file holds every record whole.
TEST_F(UnfinishedRun, SixQuarnsSideBySideInOneFolder) {
    constexpr int kRuns = 6;
    const std::string profile = dir_.file("profile.txt");
    writeFile(profile, "");
    std::vector<RunResult> results(kRuns);
    std::vector<std::thread> runs;
    for (int k = 0; k < kRuns; ++k) {
        runs.emplace_back([&, k] {
            RunSetup setup;
            setup.arguments = {"-v",
                               dir_.file("A.vpl"),
                               "-c",
                               "USB" + std::to_string(k),
                               "-sf",
                               "-ss",
                               "-sv",
                               "-pr",
                               dir_.file("report.jsonl")};
            setup.workingDirectory = dir_.path();
            setup.environment = {
                {"PRODUCTAPI_SIM_PROFILE", profile},
                {"PRODUCTAPI_SIM_JOURNAL", dir_.file("journal" + std::to_string(k) + ".txt")}};
            results[static_cast<std::size_t>(k)] = runQuarn(setup);
        });
    }
    for (auto& run : runs)
        run.join();
    for (const auto& result : results)
        EXPECT_EQ(result.exitCode, 0u) << result.output;

    // Six logs, six numbers; each log is one run's alone. Which numbers is a
    // matter of timing: a run that starts after another ended follows the
    // ring from the newest log, and skips numbers that running quarns hold.
    std::vector<std::string> logs;
    for (int n = 0; n < 100; ++n) {
        const std::string log =
            dir_.file(std::string("quarn_") + (n < 10 ? "0" : "") + std::to_string(n) + ".log");
        if (fileExists(log))
            logs.push_back(log);
    }
    ASSERT_EQ(logs.size(), static_cast<std::size_t>(kRuns));
    std::set<std::string> connections;
    for (const std::string& log : logs) {
        const std::vector<std::string> texts = logTexts(readFile(log));
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Connection opened."), 1) << log;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Connection closed."), 1) << log;
        // The logged command line names the run's phone.
        for (int k = 0; k < kRuns; ++k)
            for (const auto& text : texts)
                if (contains(text, " -c USB" + std::to_string(k) + " "))
                    connections.insert(log + " " + std::to_string(k));
    }
    EXPECT_EQ(connections.size(), static_cast<std::size_t>(kRuns));

    // Every record parses; each run (by its run_id) has one run_start and
    // one run_end, and names one of the six logs.
    std::map<std::string, std::pair<int, int>> recordsByRun;
    std::set<std::string> logsOfRuns;
    for (const Json& record : report()) {
        auto& [starts, ends] = recordsByRun[record.at("run_id").get<std::string>()];
        if (record["record"] == "run_start") {
            ++starts;
            logsOfRuns.insert(record.at("log_file").get<std::string>());
        }
        ends += record["record"] == "run_end";
    }
    EXPECT_EQ(recordsByRun.size(), static_cast<std::size_t>(kRuns));
    for (const auto& [run, counts] : recordsByRun) {
        EXPECT_EQ(counts.first, 1) << run;
        EXPECT_EQ(counts.second, 1) << run;
    }
    EXPECT_EQ(logsOfRuns.size(), static_cast<std::size_t>(kRuns));
}

} // namespace
} // namespace quarn::e2e

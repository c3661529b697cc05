// The run report (-pr) as the line's own systems read it: every record parsed
// as JSON and held against what the simulated phone's journal and quarn's log
// say about the same run: counts, codes, paths, and times in order.

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace quarn::e2e {
namespace {

using Json = nlohmann::json;

// Every line of the report, each parsed as one JSON object.
std::vector<Json> records(const std::string& path) {
    std::vector<Json> result;
    const std::string content = readFile(path);
    EXPECT_TRUE(content.empty() || content.back() == '\n') << "a record ends with LF";
    EXPECT_FALSE(contains(content, "\r")) << "LF line ends only";
    for (const std::string& line : lines(content)) {
        result.push_back(Json::parse(line));
        EXPECT_EQ(result.back()["report"], 1) << line;
    }
    return result;
}

// The local clock part of a record's time, "YYYY-MM-DDThh:mm:ss.mmm",
// after checking the whole ISO 8601 form with its UTC offset.
std::string clock(const Json& time) {
    const std::string text = time.get<std::string>();
    EXPECT_EQ(text.size(), 29u) << text;
    EXPECT_TRUE(text[10] == 'T' && text[19] == '.' && (text[23] == '+' || text[23] == '-') &&
                text[26] == ':')
        << text;
    return text.substr(0, 23);
}

// The same part of a log line "YYYY-MM-DD / hh:mm:ss.mmm : text".
std::string logClock(const std::string& logLine) {
    return logLine.substr(0, 10) + "T" + logLine.substr(13, 12);
}

// The HRESULT of a failed journal line "...) -> 0x80070002".
std::string journalCode(const std::string& line) {
    const std::size_t arrow = line.find(" -> 0x");
    return arrow == std::string::npos ? std::string() : "0x" + line.substr(arrow + 6);
}

// Packages A, B and C (copies of the QM7 sample) and the KALO sample in a
// folder of their own, run from there with the log and the report there too.
class RunReport : public ::testing::Test {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
                  dir_.file("rd_certificate.bin").c_str(), FALSE);
        copyQm7SampleAs(dir_, {"A", "B", "C"});
    }

    RunSetup setupFor(const std::vector<std::string>& packages, std::vector<std::string> options,
                      const std::string& profile) {
        DeleteFileA(dir_.file("quarn_00.log").c_str());
        DeleteFileA(listFile().c_str());
        RunSetup setup;
        setup.arguments = {"-vf", writePackageList(dir_, packages), "-pr", "report.jsonl"};
        setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
        setup.workingDirectory = dir_.path();
        setup.environment = simulatorEnvironment(dir_, profile);
        return setup;
    }

    void collect() {
        journal_ = lines(readFile(dir_.file("journal.txt")));
        logLines_ = lines(readFile(dir_.file("quarn_00.log")));
        log_ = logTexts(readFile(dir_.file("quarn_00.log")));
        records_ = records(reportFile());
    }

    RunResult run(const std::vector<std::string>& packages, std::vector<std::string> options,
                  const std::string& profile = "") {
        RunResult result = runQuarn(setupFor(packages, std::move(options), profile));
        collect();
        return result;
    }

    std::string reportFile() const { return dir_.file("report.jsonl"); }
    std::string listFile() const { return dir_.file("quarn_ListOfFailedVariants_00.txt"); }

    // Index of the first journal line at or after `from` that starts with `start`.
    std::size_t find(const std::string& start, std::size_t from = 0) const {
        return findLineStarting(journal_, start, from);
    }
    std::size_t countBetween(const std::string& start, std::size_t from, std::size_t to) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < to && i < journal_.size(); ++i)
            n += journal_[i].starts_with(start);
        return n;
    }
    // The journal lines of each package, from its load to the next load.
    std::vector<std::pair<std::size_t, std::size_t>> packageSpans() const {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (std::size_t at = find("IVariantPackageLoader.Load("); at < journal_.size();) {
            const std::size_t next = find("IVariantPackageLoader.Load(", at + 1);
            spans.push_back({at, next});
            at = next;
        }
        return spans;
    }
    // The time of the first and the last log line that starts with `text`.
    std::string firstLogTime(const std::string& start) const {
        for (std::size_t i = 0; i < log_.size(); ++i)
            if (log_[i].starts_with(start))
                return logClock(logLines_[i]);
        ADD_FAILURE() << "no log line " << start;
        return {};
    }
    std::string lastLogTime(const std::string& start) const {
        for (std::size_t i = log_.size(); i-- > 0;)
            if (log_[i].starts_with(start))
                return logClock(logLines_[i]);
        ADD_FAILURE() << "no log line " << start;
        return {};
    }
    bool logHas(const std::string& text) const {
        return std::find(log_.begin(), log_.end(), text) != log_.end();
    }

    // The records in order: run_start, one variant per package that ended,
    // run_end; times never go back, and each variant record follows every log
    // line of its package and comes before the next package's first one.
    void expectFrame(std::size_t variants) const {
        ASSERT_EQ(records_.size(), variants + 2);
        EXPECT_EQ(records_.front()["record"], "run_start");
        EXPECT_EQ(records_.back()["record"], "run_end");
        for (std::size_t i = 1; i <= variants; ++i) {
            const Json& v = records_[i];
            EXPECT_EQ(v["record"], "variant");
            EXPECT_EQ(v["position"], i);
            const std::string label = labelOf(v);
            EXPECT_GE(clock(v["time"]), lastLogTime(label)) << label;
            EXPECT_LE(firstLogTime(label), clock(v["time"])) << label;
            EXPECT_GE(firstLogTime(label), clock(records_[i - 1]["time"])) << label;
            std::string previous = clock(records_[i - 1]["time"]);
            for (const Json& step : v["steps"]) {
                EXPECT_GE(clock(step["start"]), previous) << label << step;
                EXPECT_GE(step["duration_ms"].get<long long>(), 0);
                previous = clock(step["start"]);
            }
            EXPECT_LE(previous, clock(v["time"])) << label;
        }
        EXPECT_GE(clock(records_.back()["time"]), clock(records_[variants]["time"]));
        EXPECT_GE(records_.back()["duration_ms"].get<long long>(), 0);
    }

    // "NAME (i/n) : " of a variant record.
    static std::string labelOf(const Json& v) {
        std::string name = v["package"].get<std::string>();
        name = name.substr(name.find_last_of('\\') + 1);
        name = name.substr(0, name.find_last_of('.'));
        return name + " (" + std::to_string(v["position"].get<int>()) + "/" +
               std::to_string(v["count"].get<int>()) + ") : ";
    }
    static std::vector<std::string> stepNames(const Json& v) {
        std::vector<std::string> names;
        for (const Json& step : v["steps"])
            names.push_back(step["name"]);
        return names;
    }
    // The list file is named only when the run wrote it.
    void expectListFileAsWritten(const Json& end) const {
        EXPECT_EQ(end.contains("failed_list_file"), fileExists(listFile())) << end;
        if (end.contains("failed_list_file")) {
            EXPECT_EQ(end["failed_list_file"], listFile());
        }
    }

    TempDir dir_;
    std::vector<std::string> journal_;
    std::vector<std::string> logLines_;
    std::vector<std::string> log_;
    std::vector<Json> records_;
};

const std::vector<std::string> kAllSteps = {"load_package", "read_mode",
                                            "sim_lock",     "flashing_and_settings",
                                            "spr",          "power_cycle_or_mode_restore",
                                            "online_wait"};

TEST_F(RunReport, SucceedingRunWithIdentitiesStepsAndFiles) {
    const std::string pin = "PIN-2468-SECRET";
    const std::string keyFile = testDataFolder() + "simlock\\test-key.pkcs8.b64";
    RunSetup setup =
        setupFor({"KALO_Sample.vpl", "A.vpl"},
                 {"-siml", "-prdc", dir_.file("rd_certificate.bin"), "-pin", pin, "-c", "usb"},
                 "imei = 356938035643809\nproduct_type = RM-77\nproduct_id = 0099ZZ\n"
                 "release_name = Sim API\nrelease_version = 4.5.6\n");
    setup.environment["QUARN_SIMLOCK_KEY_FILE"] = keyFile;
    RunResult result = runQuarn(setup);
    collect();
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    expectFrame(2);

    const Json& start = records_[0];
    EXPECT_EQ(start["mode"], "run");
    EXPECT_EQ(start["program_version"], "1.0.0.8");
    EXPECT_EQ(start["log_file"], dir_.file("quarn_00.log"));
    EXPECT_TRUE(
        logHas("Path to Trevik Product API : " + start["product_api"]["path"].get<std::string>()));
    EXPECT_EQ(start["product_api"]["release"],
              Json::parse(R"({"name": "Sim API", "version": "4.5.6"})"));
    ASSERT_LT(find("IConnection.Open("), journal_.size());
    EXPECT_EQ("IConnection.Open(\"" + start["connection"].get<std::string>() + "\")",
              journal_[find("IConnection.Open(")]);
    EXPECT_EQ(start["variant_count"], 2);
    EXPECT_EQ(start["abort_on_first_failure"], false);
    std::vector<std::string> configured;
    for (const Json& step : start["steps"])
        configured.push_back(step["name"]);
    EXPECT_EQ(configured, kAllSteps);
    // Never the PIN, never key material.
    const std::string report = readFile(reportFile());
    EXPECT_FALSE(contains(report, pin));
    const std::string key = readFile(keyFile);
    ASSERT_GT(key.size(), 100u);
    EXPECT_FALSE(contains(report, key.substr(0, 40)));
    EXPECT_FALSE(contains(report, key.substr(key.size() / 2, 40)));

    const auto spans = packageSpans();
    ASSERT_EQ(spans.size(), 2u);
    const char* packages[] = {"KALO_Sample.vpl", "A.vpl"};
    for (std::size_t i = 0; i < 2; ++i) {
        const Json& v = records_[i + 1];
        const auto [from, to] = spans[i];
        EXPECT_EQ(v["package"], dir_.file(packages[i]));
        EXPECT_EQ(journal_[from], "IVariantPackageLoader.Load(\"" + dir_.file(packages[i]) + "\")");
        EXPECT_EQ(v["count"], 2);
        EXPECT_EQ(v["result"], "done");
        EXPECT_TRUE(logHas(labelOf(v) + "done."));
        EXPECT_EQ(stepNames(v), kAllSteps);
        for (const Json& step : v["steps"])
            EXPECT_EQ(step["result"], "done") << step;
        EXPECT_EQ(v["product_type"], "RM-77");
        EXPECT_EQ(v["product_id"], "0099ZZ");
        EXPECT_EQ(v["flash_attempts"], countBetween("IFlasher.Flash(", from, to));
        const std::size_t generate = find("ISprGenerator.Generate(\"", from);
        ASSERT_LT(generate, to);
        EXPECT_TRUE(journal_[generate].starts_with("ISprGenerator.Generate(\"" +
                                                   v["spr_file"].get<std::string>() + "\""));
        EXPECT_EQ(v["spr_file"], dir_.file("RM77_0099ZZ.spr"));
        EXPECT_TRUE(fileExists(v["spr_file"]));
        EXPECT_FALSE(v.contains("error_code"));
    }
    // The IMEI is read only by the KALO SIM lock step.
    EXPECT_EQ(records_[1]["imei"], "356938035643809");
    EXPECT_EQ(countBetween("IProductInformation.GetInfo(65)", spans[0].first, spans[0].second), 1u);
    EXPECT_FALSE(records_[2].contains("imei"));

    const Json& end = records_[3];
    EXPECT_TRUE(logHas("Successful : 2    Failed : 0    Failure rate : 0.00%"));
    Json expectedEnd = Json::parse(R"({"report": 1, "record": "run_end", "variant_count": 2,
        "succeeded": 2, "failed": 0, "not_processed": 0, "failure_rate": 0.0, "exit_code": 0})");
    expectedEnd["time"] = end["time"];
    expectedEnd["duration_ms"] = end["duration_ms"];
    EXPECT_EQ(end, expectedEnd);
    EXPECT_GE(clock(end["time"]), lastLogTime("Connection closed."));
    expectListFileAsWritten(end);

    // A second run appends its records behind the first run's.
    const std::string before = readFile(reportFile());
    RunResult again = runQuarn(setupFor({"A.vpl"}, {"-sf", "-ss", "-sv"}, ""));
    ASSERT_EQ(again.exitCode, 0u) << again.output;
    const std::string after = readFile(reportFile());
    ASSERT_TRUE(after.starts_with(before));
    const auto all = records(reportFile());
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[4]["record"], "run_start");
    EXPECT_EQ(all[5]["package"], dir_.file("A.vpl"));
    EXPECT_EQ(all[6]["record"], "run_end");
}

TEST_F(RunReport, FailedVariantAndRetriedFlash) {
    RunResult result = run({"A.vpl", "missing.vpl", "C.vpl"}, {"-r", "3", "-ss", "-sv"},
                           "fail.IFlasher.Flash.1 = 0x80004005 Flash broke\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    expectFrame(3);
    const auto spans = packageSpans();
    ASSERT_EQ(spans.size(), 3u);

    const Json& a = records_[1];
    EXPECT_EQ(a["result"], "done");
    EXPECT_EQ(a["flash_attempts"], 2);
    EXPECT_EQ(a["flash_attempts"],
              countBetween("IFlasher.Flash(", spans[0].first, spans[0].second));
    // The retry text starts and ends with a line break: a line of its own.
    const auto rawLog = lines(readFile(dir_.file("quarn_00.log")));
    EXPECT_NE(std::find(rawLog.begin(), rawLog.end(), "A (1/3) : Retry 1"), rawLog.end());

    const Json& missing = records_[2];
    EXPECT_EQ(missing["result"], "failed");
    EXPECT_EQ(stepNames(missing), std::vector<std::string>{"load_package"});
    EXPECT_EQ(missing["steps"][0]["result"], "failed");
    const std::string code = journalCode(journal_[spans[1].first]);
    ASSERT_FALSE(code.empty()) << journal_[spans[1].first];
    EXPECT_EQ(missing["error_code"], code);
    // The text shown after the label, as the log has it.
    EXPECT_TRUE(logHas("missing (2/3) : " + missing["error_text"].get<std::string>()));
    EXPECT_TRUE(missing["error_text"].get<std::string>().ends_with(" (" + code + ")"));
    EXPECT_EQ(missing["flash_attempts"], 0);
    EXPECT_FALSE(missing.contains("product_type"));
    EXPECT_FALSE(missing.contains("spr_file"));

    EXPECT_EQ(records_[3]["result"], "done");
    EXPECT_EQ(records_[3]["flash_attempts"], 1);

    const Json& end = records_[4];
    EXPECT_TRUE(logHas("Successful : 2    Failed : 1    Failure rate : 33.33%"));
    EXPECT_EQ(end["succeeded"], 2);
    EXPECT_EQ(end["failed"], 1);
    EXPECT_EQ(end["not_processed"], 0);
    EXPECT_EQ(end["failure_rate"], 33.33);
    EXPECT_EQ(end["exit_code"], 0);
    EXPECT_FALSE(end.contains("error_code"));
    ASSERT_TRUE(end.contains("failed_list_file"));
    expectListFileAsWritten(end);
    EXPECT_EQ(readFile(listFile()), dir_.file("missing.vpl") + "\r\n");
}

TEST_F(RunReport, RunEndingEarly) {
    struct Case {
        const char* what;
        std::vector<std::string> packages;
        std::vector<std::string> options;
        std::string profile;
        unsigned long exitCode;
        const char* lastStep;     // the failed step of the second package
        std::string variantError; // its error text
        std::string endError;     // the run's, as the console shows it after "ERROR: "
    };
    const std::string waitError =
        "Error in method WaitForOnline. Please refer to Product API log file for details.";
    const Case cases[] = {
        {"-a and a failing flash",
         {"A.vpl", "B.vpl", "C.vpl"},
         {"-a", "-ss"},
         "fail.IFlasher.Flash.2 = 0x80004005 Flash broke\n",
         0x80004005,
         "flashing_and_settings",
         "Flash broke (0x80004005)",
         "Flash broke (0x80004005)"},
        // A QM7 phone without certificate and no -prdc: the SIM lock step's
        // last error line is the one the operator is left with.
        {"-a and a refused SIM lock",
         {"KALO_Sample.vpl", "B.vpl", "C.vpl"},
         {"-a", "-siml", "-sf", "-ss"},
         "",
         18,
         "sim_lock",
         "Failed to write SIM lock.",
         "Product is not R&D certified."},
        // The wait that ends the variant ends the run, even without -a.
        {"a failed online wait",
         {"A.vpl", "B.vpl", "C.vpl"},
         {"-sf", "-ss"},
         "fail.IProductMode.WaitForOnline.2 = 0x80004005 Timeout\n",
         32,
         "online_wait",
         waitError,
         "Transition to online state failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(reportFile().c_str());
        std::vector<std::string> options = c.options;
        options.push_back("-sv");
        RunResult result = run(c.packages, options, c.profile);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(contains(result.output, "ERROR: " + c.endError)) << result.output;
        expectFrame(2);
        if (records_.size() != 4)
            continue;
        EXPECT_EQ(records_[1]["result"], "done");

        const Json& b = records_[2];
        EXPECT_EQ(b["result"], "failed");
        EXPECT_EQ(b["steps"].back()["name"], c.lastStep);
        EXPECT_EQ(b["steps"].back()["result"], "failed");
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", c.exitCode);
        EXPECT_EQ(b["error_code"], code);
        EXPECT_EQ(b["error_text"], c.variantError);
        // Shown on the status line; under -a a COM failure is shown by the
        // entry point instead.
        if (c.exitCode == 0x80004005)
            EXPECT_TRUE(contains(result.output, "ERROR: " + c.variantError)) << result.output;
        else
            EXPECT_TRUE(logHas("B (2/3) : " + c.variantError));

        const Json& end = records_[3];
        EXPECT_EQ(end["exit_code"], c.exitCode);
        EXPECT_EQ(end["error_code"], code);
        EXPECT_EQ(end["error_text"], c.endError);
        EXPECT_EQ(end["variant_count"], 3);
        EXPECT_EQ(end["succeeded"], 1);
        EXPECT_EQ(end["failed"], 1);
        EXPECT_EQ(end["not_processed"], 1);
        expectListFileAsWritten(end);
        // C was never reached.
        EXPECT_EQ(find("IVariantPackageLoader.Load(\"" + dir_.file(c.packages[2])),
                  journal_.size());
    }
}

TEST_F(RunReport, UnusablePathEndsTheRunBeforeItStarts) {
    CreateDirectoryA(dir_.file("folder.jsonl").c_str(), nullptr);
    for (const std::string& path :
         {dir_.file("missing\\report.jsonl"), dir_.file("folder.jsonl")}) {
        RunSetup setup;
        setup.arguments = {"-v", dir_.file("A.vpl"), "-pr", path};
        setup.workingDirectory = dir_.path();
        RunResult result = runQuarn(setup);
        EXPECT_EQ(result.exitCode, 41u) << path << result.output;
        EXPECT_TRUE(
            contains(result.output, "\r\nERROR: The given run report file cannot be written.\r\n"))
            << result.output;
        // Nothing of the run has started: no log file.
        EXPECT_FALSE(fileExists(dir_.file("quarn_00.log"))) << path;
    }
}

TEST_F(RunReport, ReportThatCannotBeWrittenDoesNotStopTheRun) {
    // The pause of each power cycle leaves time to lock the report once the
    // first package's record is in it.
    RunSetup setup =
        setupFor({"A.vpl", "B.vpl", "C.vpl"}, {"-sf", "-ss", "-sv", "-pwrd", "-pwrt", "2500"}, "");
    RunResult result;
    std::thread quarn([&] { result = runQuarn(setup); });
    HANDLE lock = INVALID_HANDLE_VALUE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lock == INVALID_HANDLE_VALUE && std::chrono::steady_clock::now() < deadline) {
        // No sharing: quarn's appends fail while this is open.
        if (lines(readFile(reportFile())).size() >= 2)
            lock = CreateFileA(reportFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        Sleep(5);
    }
    quarn.join();
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    CloseHandle(lock);
    collect();

    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 3    Failed : 0")) << result.output;
    const std::string error = "Error: the run report (" + reportFile() + ") could not be written.";
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = result.output.find(error, at)) != std::string::npos; ++at)
        ++shown;
    EXPECT_EQ(shown, 1u) << result.output;
    EXPECT_EQ(std::count(log_.begin(), log_.end(), error), 1)
        << readFile(dir_.file("quarn_00.log"));
    // What was written before stays; nothing after it got in.
    ASSERT_EQ(records_.size(), 2u);
    EXPECT_EQ(records_[1]["package"], dir_.file("A.vpl"));
    EXPECT_TRUE(logHas("C (3/3) : done."));
}

} // namespace
} // namespace quarn::e2e

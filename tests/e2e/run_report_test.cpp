// The run report (-pr) as the line's own systems read it: every record parsed
// as JSON, validated against the report's schema, and held against what the
// simulated phone's journal and quarn's log say about the same run: counts,
// codes, paths, identities, digests, and times in order. The CSV form is read
// with Python's csv module and compared with the JSON Lines form.

#include "QuarnFixture.h"
#include "ReportTool.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <set>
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

// SHA-256 of a file as Python's hashlib gives it.
std::string pythonSha256(const std::string& path) {
    ToolResult result = reportTool({"sha256", unixPath(path)});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    return result.output.substr(0, result.output.find_first_of("\r\n"));
}

std::uint64_t sizeOf(const std::string& path) {
    return std::filesystem::file_size(path);
}

// The computer's and the user's name as the system gives them, in UTF-8.
std::string utf8(const wchar_t* text, DWORD length) {
    std::string result(length * 4, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(),
                                         static_cast<int>(result.size()), nullptr, nullptr);
    result.resize(static_cast<std::size_t>(std::max(size, 0)));
    return result;
}
std::string computerName() {
    wchar_t name[64];
    DWORD length = 64;
    return GetComputerNameW(name, &length) ? utf8(name, length) : "";
}
std::string userName() {
    wchar_t name[300];
    DWORD length = 300;
    return GetUserNameW(name, &length) && length > 0 ? utf8(name, length - 1) : "";
}

// Packages A, B and C (copies of the QM7 sample) and the KALO sample in a
// folder of their own, run from there with the log and the report there too.
class RunReport : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
                  dir_.file("rd_certificate.bin").c_str(), FALSE);
        copyQm7SampleAs(dir_, {"A", "B", "C"});
    }

    // Every JSON Lines report that a test left is valid against the schema.
    void TearDown() override {
        std::error_code error;
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), error))
            if (entry.is_regular_file())
                paths.push_back(entry.path().string());
        for (const std::string& path : paths) {
            if (!path.ends_with(".jsonl") || skipValidation_.count(path))
                continue;
            const ToolResult result = validateReport(path);
            EXPECT_EQ(result.exitCode, 0u) << path << "\n" << result.output;
        }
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
        readBack();
        records_ = records(reportFile());
    }

    RunResult run(const std::vector<std::string>& packages, std::vector<std::string> options,
                  const std::string& profile = "") {
        RunResult result = runQuarn(setupFor(packages, std::move(options), profile));
        collect();
        return result;
    }

    std::string reportFile() const { return dir_.file("report.jsonl"); }
    // The stand-in holds the second package's load while this file is there.
    std::string heldFile() const { return dir_.file("held.txt"); }
    std::string holdSecondPackage() const {
        return "hold.IVariantPackageLoader.Load.2 = " + heldFile() + "\n";
    }
    std::string listFile() const { return dir_.file("quarn_ListOfFailedVariants_00.txt"); }

    std::size_t countBetween(const std::string& start, std::size_t from, std::size_t to) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < to && i < journal_.size(); ++i)
            n += journalAt(i).starts_with(start);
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

    std::set<std::string> skipValidation_; // reports broken on purpose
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
    // One run id for the run's records; the station and the operator.
    const Json runId = start["run_id"];
    for (const Json& record : records_)
        EXPECT_EQ(record["run_id"], runId) << record;
    EXPECT_EQ(start["station"], computerName());
    EXPECT_EQ(start["operator"], userName());
    EXPECT_FALSE(start["station"].get<std::string>().empty());
    EXPECT_FALSE(start["operator"].get<std::string>().empty());
    EXPECT_EQ(start["program_version"], "1.0.0.8");
    EXPECT_EQ(start["log_file"], dir_.file("quarn_00.log"));
    EXPECT_TRUE(
        logHas("Path to Trevik Product API : " + start["product_api"]["path"].get<std::string>()));
    EXPECT_EQ(start["product_api"]["release"],
              Json::parse(R"({"name": "Sim API", "version": "4.5.6"})"));
    ASSERT_LT(find("IConnection.Open("), journal_.size());
    EXPECT_EQ("IConnection.Open(\"" + start["connection"].get<std::string>() + "\")",
              journalAt(find("IConnection.Open(")));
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
        Json v = records_[i + 1];
        const auto [from, to] = spans[i];
        EXPECT_EQ(v["package"], dir_.file(packages[i]));
        EXPECT_EQ(journalAt(from),
                  "IVariantPackageLoader.Load(\"" + dir_.file(packages[i]) + "\")");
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
        EXPECT_TRUE(journalAt(generate).starts_with("ISprGenerator.Generate(\"" +
                                                    v["spr_file"].get<std::string>() + "\""));
        EXPECT_EQ(v["spr_file"], dir_.file("RM77_0099ZZ.spr"));
        EXPECT_TRUE(fileExists(v["spr_file"]));
        EXPECT_FALSE(v.contains("error_code"));
        EXPECT_FALSE(v.contains("failed_step"));
        EXPECT_FALSE(v.contains("identity_error"));
        // The package by content: its files' digests, and the files that
        // the flasher got ("N files" in the journal) with their size.
        const std::string prefix = i == 0 ? "KALO" : "QM7";
        EXPECT_EQ(v["vpl_sha256"], pythonSha256(dir_.file(packages[i])));
        EXPECT_EQ(v["configuration_sha256"],
                  pythonSha256(dir_.file(prefix + "_Sample_config.xml")));
        const std::size_t flash = find("IFlasher.Flash(", from);
        ASSERT_LT(flash, to);
        EXPECT_EQ(journalAt(flash),
                  "IFlasher.Flash(" + std::to_string(v["flash_file_count"].get<int>()) + " files)");
        std::uint64_t bytes = 0;
        for (const char* file : {"_mcu.bin", "_ppm.bin", "_content.bin", "_mmc.bin"})
            bytes += sizeOf(dir_.file(prefix + file));
        EXPECT_EQ(v["flash_bytes"], bytes);
        EXPECT_GE(v["duration_ms"].get<long long>(), v["steps"][0]["duration_ms"].get<long long>());
    }
    EXPECT_NE(records_[1]["vpl_sha256"], records_[2]["vpl_sha256"]);
    // The IMEI is read only by the KALO SIM lock step.
    EXPECT_EQ(records_[1]["imei"], "356938035643809");
    EXPECT_EQ(countBetween("IProductInformation.GetInfo(65)", spans[0].first, spans[0].second), 1u);
    EXPECT_FALSE(records_[2].contains("imei"));

    const Json& end = records_[3];
    EXPECT_TRUE(logHas("Successful : 2    Failed : 0    Failure rate : 0.00%"));
    Json expectedEnd = Json::parse(R"({"report": 1, "record": "run_end", "variant_count": 2,
        "succeeded": 2, "failed": 0, "not_processed": 0, "failure_rate": 0.0, "exit_code": 0})");
    expectedEnd["time"] = end["time"];
    expectedEnd["run_id"] = runId;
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
    // A run id of its own, in each of its records.
    EXPECT_NE(all[4]["run_id"], runId);
    EXPECT_EQ(all[5]["run_id"], all[4]["run_id"]);
    EXPECT_EQ(all[6]["run_id"], all[4]["run_id"]);
    // Nothing was flashed: no flash files are named.
    EXPECT_FALSE(all[5].contains("flash_file_count"));
    EXPECT_EQ(all[5]["vpl_sha256"], records_[2]["vpl_sha256"]);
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
    const std::string code = journalCode(journalAt(spans[1].first));
    ASSERT_FALSE(code.empty()) << journalAt(spans[1].first);
    EXPECT_EQ(missing["error_code"], code);
    // The text shown after the label, as the log has it.
    EXPECT_TRUE(logHas("missing (2/3) : " + missing["error_text"].get<std::string>()));
    EXPECT_TRUE(missing["error_text"].get<std::string>().ends_with(" (" + code + ")"));
    EXPECT_EQ(missing["flash_attempts"], 0);
    EXPECT_EQ(missing["failed_step"], "load_package");
    // The phone was read as the package ended; no package to name.
    EXPECT_EQ(missing["product_type"], "RM-1234");
    EXPECT_EQ(missing["product_id"], "004401ABCDEF012");
    for (const char* absent :
         {"identity_error", "vpl_sha256", "configuration_sha256", "flash_file_count", "spr_file"})
        EXPECT_FALSE(missing.contains(absent)) << absent;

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

// The phone's identity in the record of a variant that failed before the SPR
// step read it: read as the package ends, while the connection is open.
TEST_F(RunReport, PhoneIdentityReadAsAFailedVariantEnds) {
    struct Case {
        const char* what;
        std::vector<std::string> packages;
        std::vector<std::string> options;
        std::string profile;
        std::size_t failed; // position of the failed package
        const char* failedStep;
        std::string identityError; // empty: the identity is read
    };
    const std::string closed = "Not read: the connection to the phone was closed.";
    const Case cases[] = {
        {"a failed load",
         {"A.vpl", "missing.vpl", "C.vpl"},
         {"-sf", "-ss"},
         "",
         2,
         "load_package",
         ""},
        {"a failed flash closes the connection",
         {"A.vpl", "B.vpl"},
         {"-ss"},
         "fail.IFlasher.Flash.2 = 0x80004005 Flash broke\n",
         2,
         "flashing_and_settings",
         closed},
        {"failed settings",
         {"A.vpl"},
         {},
         "setting.Bookmarks = 3 0x80004005 Write error\n",
         1,
         "flashing_and_settings",
         ""},
        {"a refused SIM lock", {"B.vpl"}, {"-siml", "-sf", "-ss"}, "", 1, "sim_lock", ""},
        {"the read fails",
         {"missing.vpl", "A.vpl"},
         {"-sf", "-ss"},
         "fail.IProductLabel.ProductType.1 = 0x80004005 Label broke\n",
         1,
         "load_package",
         "Label broke (0x80004005)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(reportFile().c_str());
        std::vector<std::string> options = c.options;
        options.push_back("-sv");
        RunResult result = run(c.packages, options, c.profile);
        // The variant's failure, not the read, decides the run.
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        expectFrame(c.packages.size());
        if (records_.size() != c.packages.size() + 2)
            continue;
        Json v = records_[c.failed];
        EXPECT_EQ(v["result"], "failed");
        EXPECT_EQ(v["failed_step"], c.failedStep);
        EXPECT_EQ(v["steps"].back()["name"], c.failedStep);
        const auto span = packageSpans()[c.failed - 1];
        const std::size_t reads =
            countBetween("IProductLabel.ProductType", span.first, span.second);
        if (c.identityError.empty()) {
            EXPECT_EQ(v["product_type"], "RM-1234");
            EXPECT_EQ(v["product_id"], "004401ABCDEF012");
            EXPECT_FALSE(v.contains("identity_error"));
            EXPECT_EQ(reads, 1u);
        } else {
            EXPECT_EQ(v["identity_error"], c.identityError);
            EXPECT_FALSE(v.contains("product_type"));
            EXPECT_FALSE(v.contains("product_id"));
            // A closed connection is not asked.
            EXPECT_EQ(reads, c.identityError == closed ? 0u : 1u);
        }
        for (const Json& other : records_)
            if (other["record"] == "variant" && other["position"] != c.failed) {
                EXPECT_EQ(other["result"], "done") << other;
            }
    }
}

// Under -a the read comes before the connection is closed; without -pr the
// run makes none of the report's calls.
TEST_F(RunReport, ReportCallsOnlyWithTheReport) {
    RunResult result = run({"A.vpl", "missing.vpl", "C.vpl"}, {"-a", "-sf", "-ss", "-sv"});
    EXPECT_NE(result.exitCode, 0u) << result.output;
    ASSERT_EQ(records_.size(), 4u);
    EXPECT_EQ(records_[2]["product_type"], "RM-1234");
    const std::size_t failedLoad = packageSpans()[1].first;
    const std::size_t close = find("IConnection.Close", failedLoad);
    ASSERT_LT(close, journal_.size());
    EXPECT_EQ(countBetween("IProductLabel.ProductType", failedLoad, close), 1u);
    EXPECT_EQ(countBetween("IProductLabel.ProductType", close, journal_.size()), 0u);

    // The same batches without -pr: the identity only where the SPR step
    // reads it, the packing list never asked for the configuration's name.
    struct Case {
        std::vector<std::string> packages;
        std::vector<std::string> options;
        std::string profile;
        std::size_t sprSteps;
    };
    const Case cases[] = {
        {{"A.vpl", "missing.vpl", "C.vpl"}, {"-sf", "-ss", "-sv"}, "", 2},
        {{"A.vpl", "missing.vpl", "C.vpl"}, {"-a", "-sf", "-ss", "-sv"}, "", 1},
        {{"A.vpl", "B.vpl"}, {"-ss", "-sv"}, "fail.IFlasher.Flash.1 = 0x80004005 Flash broke\n", 1},
    };
    for (const auto& c : cases) {
        RunSetup setup = setupFor(c.packages, c.options, c.profile);
        setup.arguments.erase(setup.arguments.begin() + 2, setup.arguments.begin() + 4);
        ASSERT_EQ(std::count(setup.arguments.begin(), setup.arguments.end(), "-pr"), 0);
        runAndRead(setup);
        EXPECT_EQ(countLinesStarting(journal_, "IProductLabel.ProductType"), c.sprSteps);
        EXPECT_EQ(countLinesStarting(journal_, "IPackageDocuments.PackingList"), 0u);
        EXPECT_EQ(std::count_if(
                      journal_.begin(), journal_.end(),
                      [](const std::string& line) { return contains(line, "ConfigurationFile"); }),
                  0);
    }
}

// -check names the packages as a run does, so a check on one PC and a run on
// another can be matched; a changed package shows.
TEST_F(RunReport, CheckNamesPackagesAsARunDoes) {
    const std::vector<std::string> packages = {"KALO_Sample.vpl", "A.vpl"};
    const std::vector<std::string> refurbish = {"-smcu", "-smmc", "-ss", "-sv"};
    std::vector<std::string> checkOptions = refurbish;
    checkOptions.push_back("-check");
    RunResult check = run(packages, checkOptions);
    ASSERT_EQ(check.exitCode, 0u) << check.output;
    const std::vector<Json> checked = records_;
    RunResult result = run(packages, refurbish);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    ASSERT_EQ(checked.size(), 4u);
    ASSERT_EQ(records_.size(), 8u);
    EXPECT_EQ(checked[0]["mode"], "check");
    const auto spans = packageSpans();
    for (std::size_t i = 1; i <= 2; ++i) {
        Json c = checked[i];
        Json r = records_[i + 4];
        for (const char* key :
             {"vpl_sha256", "configuration_sha256", "flash_file_count", "flash_bytes"}) {
            ASSERT_TRUE(c.contains(key)) << key << c;
            EXPECT_EQ(c[key], r[key]) << key;
        }
        // No phone in a check.
        EXPECT_FALSE(c.contains("product_type"));
        EXPECT_FALSE(c.contains("identity_error"));
        // The refurbish list without the memory card content, as the run
        // handed it over.
        EXPECT_EQ(r["flash_file_count"],
                  countBetween("IFlashFileList.AddFile(", spans[i - 1].first, spans[i - 1].second));
    }

    // The configuration document changed: only its digest changes.
    std::string configuration = readFile(dir_.file("QM7_Sample_config.xml"));
    writeFile(dir_.file("QM7_Sample_config.xml"), configuration + "<!-- changed -->\n");
    ASSERT_EQ(run({"A.vpl"}, checkOptions).exitCode, 0u);
    Json changed = records_[records_.size() - 2];
    EXPECT_EQ(changed["vpl_sha256"], checked[2]["vpl_sha256"]);
    EXPECT_NE(changed["configuration_sha256"], checked[2]["configuration_sha256"]);
    EXPECT_EQ(changed["configuration_sha256"], pythonSha256(dir_.file("QM7_Sample_config.xml")));
}

// A report path ending in .csv: one row per package, for a spreadsheet,
// holding what the JSON Lines report of the same batch holds.
TEST_F(RunReport, CsvRowsHoldWhatTheRecordsHold) {
    copyQm7SampleAs(dir_, {"D,1"});
    const std::vector<std::string> packages = {"A.vpl", "D,1.vpl", "missing.vpl"};
    const std::vector<std::string> options = {"-ss", "-sv"};
    const std::string profile = "fail.IFlasher.Flash.2 = 0x80004005 Flash \"broke\", badly\n";
    RunResult json = run(packages, options, profile);
    ASSERT_EQ(json.exitCode, 0u) << json.output;
    const std::vector<Json> records = records_;
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2]["error_text"], "Flash \"broke\", badly (0x80004005)");

    const std::string csv = dir_.file("report.csv");
    for (int runs = 1; runs <= 2; ++runs) {
        RunSetup setup = setupFor(packages, options, profile);
        setup.arguments[3] = "report.csv";
        ASSERT_EQ(runQuarn(setup).exitCode, 0u);

        const std::string raw = readFile(csv);
        ASSERT_TRUE(raw.starts_with("\xEF\xBB\xBFrun_id,station,operator,")) << raw;
        ASSERT_TRUE(raw.ends_with("\r\n"));
        std::size_t headers = 0;
        for (std::size_t at = 0; (at = raw.find("run_id,station", at)) != std::string::npos; ++at)
            ++headers;
        EXPECT_EQ(headers, 1u) << "a header only when the file is new";
        for (std::size_t at = 0; (at = raw.find('\n', at)) != std::string::npos; ++at)
            EXPECT_EQ(raw[at - 1], '\r') << at;

        const ToolResult parsed = reportTool({"csv", unixPath(csv)});
        ASSERT_EQ(parsed.exitCode, 0u) << parsed.output;
        const Json rows = Json::parse(parsed.output);
        ASSERT_EQ(rows.size(), 3u * runs);
        const Json runId = rows[3 * (runs - 1)]["run_id"];
        for (std::size_t i = 0; i < 3; ++i) {
            Json row = rows[3 * (runs - 1) + i];
            Json record = records[i + 1];
            SCOPED_TRACE(record.dump());
            EXPECT_EQ(row["run_id"], runId);
            EXPECT_NE(row["run_id"], records[0]["run_id"]);
            EXPECT_EQ(row["station"], records[0]["station"]);
            EXPECT_EQ(row["operator"], records[0]["operator"]);
            EXPECT_EQ(row["mode"], "run");
            EXPECT_EQ(row["time"].get<std::string>().size(), 29u);
            EXPECT_FALSE(row["duration_ms"].get<std::string>().empty());
            for (const char* key :
                 {"package", "position", "count", "result", "failed_step", "error_code",
                  "error_text", "product_type", "product_id", "imei", "identity_error",
                  "flash_attempts", "spr_file", "vpl_sha256", "configuration_sha256",
                  "flash_file_count", "flash_bytes"}) {
                std::string expected;
                if (record.contains(key))
                    expected = record[key].is_string() ? record[key].get<std::string>()
                                                       : record[key].dump();
                EXPECT_EQ(row[key], expected) << key;
            }
        }
        EXPECT_EQ(rows[3 * (runs - 1) + 1]["package"], dir_.file("D,1.vpl"));
    }
}

// A last line without its line end (a crash, a full disk) gets one before the
// next record: what follows parses. A quoted CSV field left open is closed.
TEST_F(RunReport, UnfinishedLastLineIsEndedBeforeTheNextRecord) {
    const std::string fragment = "{\"report\":1,\"record\":\"variant\",\"package\":\"C:\\\\p";
    writeFile(reportFile(), fragment);
    skipValidation_.insert(reportFile());
    ASSERT_EQ(runQuarn(setupFor({"A.vpl"}, {"-sf", "-ss", "-sv"}, "")).exitCode, 0u);
    const std::string content = readFile(reportFile());
    ASSERT_TRUE(content.starts_with(fragment + "\n")) << content;
    const std::string rest = content.substr(fragment.size() + 1);
    writeFile(dir_.file("rest.jsonl"), rest);
    const std::vector<Json> after = records(dir_.file("rest.jsonl"));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]["record"], "run_start");
    EXPECT_EQ(after[2]["record"], "run_end");

    const std::string csv = dir_.file("report.csv");
    const std::string header = "\xEF\xBB\xBFrun_id,station,operator,mode,time,package\r\n";
    writeFile(csv, header + "x,\"half a quoted, field");
    RunSetup setup = setupFor({"A.vpl"}, {"-sf", "-ss", "-sv"}, "");
    setup.arguments[3] = "report.csv";
    ASSERT_EQ(runQuarn(setup).exitCode, 0u);
    const ToolResult parsed = reportTool({"csv", unixPath(csv)});
    ASSERT_EQ(parsed.exitCode, 0u) << parsed.output;
    const Json rows = Json::parse(parsed.output);
    ASSERT_EQ(rows.size(), 2u) << parsed.output;
    EXPECT_EQ(rows[0]["station"], "half a quoted, field");
    EXPECT_EQ(rows[1]["run_id"].get<std::string>().size(), 36u);
    EXPECT_EQ(rows[1]["mode"], "run");
    EXPECT_EQ(rows[1]["package"], dir_.file("A.vpl"));
}

// The report file deleted or replaced while the run writes it: said once,
// and the run's run_start comes again before its next record.
TEST_F(RunReport, ReportReplacedDuringTheRunStartsAgain) {
    const char* cases[] = {"deleted", "replaced by another file"};
    for (const std::string what : cases) {
        SCOPED_TRACE(what);
        DeleteFileA(reportFile().c_str());
        RunSetup setup =
            setupFor({"A.vpl", "B.vpl", "C.vpl"}, {"-sf", "-ss", "-sv"}, holdSecondPackage());
        RunResult result;
        std::thread quarn([&] { result = runQuarn(setup); });
        std::vector<Json> before;
        // Held before B: A's record is in, nothing after it yet.
        if (waitForFile(heldFile(), 60000)) {
            for (const std::string& line : lines(readFile(reportFile())))
                before.push_back(Json::parse(line));
            const std::string aside = dir_.file("aside.jsonl");
            DeleteFileA(aside.c_str());
            MoveFileA(reportFile().c_str(), aside.c_str());
            if (what != "deleted" && !before.empty()) {
                Json other = before[0];
                other["run_id"] = "00000000-0000-4000-8000-000000000000";
                writeFile(reportFile(), other.dump() + "\n");
            }
        }
        DeleteFileA(heldFile().c_str());
        quarn.join();
        ASSERT_EQ(before.size(), 2u);
        collect();
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        const std::string notice =
            "Warning: the run report (" + reportFile() +
            ") was replaced during the run; the run goes on in the new file.";
        std::size_t shown = 0;
        for (std::size_t at = 0; (at = result.output.find(notice, at)) != std::string::npos; ++at)
            ++shown;
        EXPECT_EQ(shown, 1u) << result.output;
        EXPECT_EQ(std::count(log_.begin(), log_.end(), notice), 1);

        const std::size_t first = what == "deleted" ? 0 : 1;
        ASSERT_EQ(records_.size(), first + 4);
        Json again = records_[first];
        EXPECT_EQ(again["record"], "run_start");
        EXPECT_EQ(again["report_file_replaced"], true);
        EXPECT_EQ(again["run_id"], before[0]["run_id"]);
        EXPECT_EQ(again["log_file"], before[0]["log_file"]);
        EXPECT_EQ(records_[first + 1]["package"], dir_.file("B.vpl"));
        EXPECT_EQ(records_[first + 2]["package"], dir_.file("C.vpl"));
        EXPECT_EQ(records_[first + 3]["record"], "run_end");
        for (std::size_t i = first; i < records_.size(); ++i)
            EXPECT_EQ(records_[i]["run_id"], before[0]["run_id"]);
    }
}

// Several quarns, one per phone, append to one report at the same time:
// every line a whole record, each run framed by its run_start and run_end.
TEST_F(RunReport, SeveralQuarnsAppendToOneReport) {
    constexpr int kRuns = 4;
    const std::string shared = reportFile();
    std::vector<std::unique_ptr<TempDir>> folders;
    std::vector<RunSetup> setups;
    for (int i = 0; i < kRuns; ++i) {
        folders.push_back(std::make_unique<TempDir>());
        RunSetup setup;
        // One phone each: a phone is driven by one quarn at a time.
        setup.arguments = {"-vf", writePackageList(dir_, {"A.vpl", "B.vpl", "C.vpl"}),
                           "-pr", shared,
                           "-c",  "USB DEVICE_INDEX:" + std::to_string(i),
                           "-sf", "-ss",
                           "-sv"};
        setup.workingDirectory = folders.back()->path();
        setup.environment = simulatorEnvironment(*folders.back(), "");
        setups.push_back(setup);
    }
    std::vector<RunResult> results(kRuns);
    std::vector<std::thread> quarns;
    for (int i = 0; i < kRuns; ++i)
        quarns.emplace_back([&, i] { results[i] = runQuarn(setups[i]); });
    for (auto& quarn : quarns)
        quarn.join();
    for (const RunResult& result : results)
        EXPECT_EQ(result.exitCode, 0u) << result.output;

    std::map<std::string, std::vector<std::string>> kinds;
    for (Json record : records(shared))
        kinds[record["run_id"]].push_back(record["record"]);
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(kRuns));
    const std::vector<std::string> frame = {"run_start", "variant", "variant", "variant",
                                            "run_end"};
    for (const auto& [runId, sequence] : kinds)
        EXPECT_EQ(sequence, frame) << runId;
}

// The schema is strict: a wrong type, a missing or unknown key fails.
TEST_F(RunReport, SchemaRefusesRecordsALineCouldNotRead) {
    ASSERT_EQ(run({"A.vpl", "missing.vpl"}, {"-sf", "-ss", "-sv"}).exitCode, 0u);
    ASSERT_EQ(records_.size(), 4u);
    ASSERT_EQ(validateReport(reportFile()).exitCode, 0u);
    struct Case {
        const char* what;
        std::size_t record;
        std::function<void(Json&)> change;
    };
    const Case cases[] = {
        {"a number as text", 1, [](Json& r) { r["flash_attempts"] = "1"; }},
        {"a count below zero", 3, [](Json& r) { r["failed"] = -1; }},
        {"no run id", 1, [](Json& r) { r.erase("run_id"); }},
        {"a run id that is no UUID", 3, [](Json& r) { r["run_id"] = "run-1"; }},
        {"no station", 0, [](Json& r) { r.erase("station"); }},
        {"an unknown key", 3, [](Json& r) { r["colour"] = "red"; }},
        {"an unknown key in a step", 0, [](Json& r) { r["steps"][0]["extra"] = true; }},
        {"a failure without its code", 2, [](Json& r) { r.erase("error_code"); }},
        {"an error code in another form", 2, [](Json& r) { r["error_code"] = "0x8007002"; }},
        {"a step result of its own", 1, [](Json& r) { r["steps"][0]["result"] = "ok"; }},
        {"a digest of another length", 1, [](Json& r) { r["vpl_sha256"] = "abc"; }},
        {"another version", 0, [](Json& r) { r["report"] = 2; }},
        {"an unknown kind", 3, [](Json& r) { r["record"] = "run_stop"; }},
    };
    const std::string mutated = dir_.file("mutated.jsonl");
    skipValidation_.insert(mutated);
    for (const auto& c : cases) {
        std::string content;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            Json record = records_[i];
            if (i == c.record)
                c.change(record);
            content += record.dump() + "\n";
        }
        writeFile(mutated, content);
        const ToolResult result = validateReport(mutated);
        EXPECT_EQ(result.exitCode, 1u) << c.what << "\n" << result.output;
    }
}

// A computer name outside ASCII is written in UTF-8. Wine gives the computer
// name from its registry. (Wine takes the user name from the Unix USER of
// the process, which a Windows parent cannot set for its child: the operator
// takes the same conversion.)
TEST_F(RunReport, StationOutsideAsciiInUtf8) {
    const wchar_t* key = L"System\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName";
    wchar_t old[64];
    DWORD size = sizeof old;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"ComputerName", RRF_RT_REG_SZ, nullptr, old,
                     &size) != ERROR_SUCCESS)
        GTEST_SKIP() << "no computer name in the registry";
    auto setName = [&](const wchar_t* name) {
        return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"ComputerName", REG_SZ, name,
                               static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t)));
    };
    if (setName(L"CAF\u00C9-7") != ERROR_SUCCESS)
        GTEST_SKIP() << "the computer name cannot be changed here";
    RunResult result = runQuarn(setupFor({"A.vpl"}, {"-sf", "-ss", "-sv"}, ""));
    setName(old);
    collect();
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    ASSERT_EQ(records_.size(), 3u);
    EXPECT_EQ(records_[0]["station"], "CAF\xC3\x89-7");
    EXPECT_TRUE(contains(readFile(reportFile()), "\"station\":\"CAF\xC3\x89-7\""));
}

TEST_F(RunReport, UnusablePathEndsTheRunBeforeItStarts) {
    CreateDirectoryA(dir_.file("folder.jsonl").c_str(), nullptr);
    CreateDirectoryA(dir_.file("folder.csv").c_str(), nullptr);
    // A path in a missing folder cannot be written (41); a folder given as the
    // report is refused as no file, naming the option (45).
    struct Case {
        std::string path;
        unsigned code;
        std::string message;
    };
    const std::string unwritable = "\r\nERROR: The given run report file cannot be written.\r\n";
    const std::string folder = "\r\nERROR: The value of -pr names a folder, not a file: ";
    for (const Case& c : std::vector<Case>{{dir_.file("missing\\report.jsonl"), 41, unwritable},
                                           {dir_.file("folder.jsonl"), 45, folder},
                                           {dir_.file("missing\\report.csv"), 41, unwritable},
                                           {dir_.file("folder.csv"), 45, folder}}) {
        const std::string& path = c.path;
        RunSetup setup;
        setup.arguments = {"-v", dir_.file("A.vpl"), "-pr", path};
        setup.workingDirectory = dir_.path();
        RunResult result = runQuarn(setup);
        EXPECT_EQ(result.exitCode, c.code) << path << result.output;
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        // Nothing of the run has started: no log file.
        EXPECT_FALSE(fileExists(dir_.file("quarn_00.log"))) << path;
    }
}

TEST_F(RunReport, ReportThatCannotBeWrittenDoesNotStopTheRun) {
    // The report is locked while the second package's load is held: the
    // first package's record is in it, nothing after it.
    RunSetup setup =
        setupFor({"A.vpl", "B.vpl", "C.vpl"}, {"-sf", "-ss", "-sv"}, holdSecondPackage());
    RunResult result;
    std::thread quarn([&] { result = runQuarn(setup); });
    HANDLE lock = INVALID_HANDLE_VALUE;
    // No sharing: quarn's appends fail while this is open.
    if (waitForFile(heldFile(), 60000))
        lock = CreateFileA(reportFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DeleteFileA(heldFile().c_str());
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

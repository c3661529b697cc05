#include "StationChecks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <regex>

namespace quarn::sweep {

namespace {

using Json = nlohmann::json;

// A quarn refused because its phone is another's (README, "Exit codes").
constexpr unsigned long kPhoneInUse = 53;

std::string loadStart(const std::string& package) {
    return "IVariantPackageLoader.Load(\"" + package + "\"";
}

// The phones (1-based) whose journals load the package, once for each load.
std::vector<int> phonesLoading(const RunOutcome& outcome, const std::string& package) {
    std::vector<int> phones;
    for (std::size_t k = 0; k < outcome.phoneJournals.size(); ++k)
        for (const auto& line : outcome.phoneJournals[k])
            if (line.starts_with(loadStart(package)))
                phones.push_back(static_cast<int>(k) + 1);
    return phones;
}

std::string listOf(const std::vector<std::string>& paths) {
    std::string text;
    for (const auto& path : paths)
        text += path + "\r\n";
    return text;
}

// The variant records of the report by position (1-based); a problem for
// anything but one run_start, one run_end and one record a position.
std::map<std::size_t, Json> variantRecords(const RunOutcome& outcome, std::size_t count,
                                           std::vector<std::string>& problems) {
    std::map<std::size_t, Json> records;
    for (const Json& record : readReport(outcome, problems).variants) {
        const std::size_t position = record.value("position", std::size_t{0});
        if (position < 1 || position > count || record.value("count", std::size_t{0}) != count)
            problems.push_back("a variant record at position " + std::to_string(position));
        else if (!records.emplace(position, record).second)
            problems.push_back("two variant records for package " + std::to_string(position));
    }
    return records;
}

} // namespace

Verdict checkStationRun(const StationFacts& facts, const RunOutcome& outcome) {
    Verdict verdict;
    if (endedAsHang(outcome, verdict))
        return verdict;
    auto& problems = verdict.problems;
    const std::string& output = outcome.result.output;
    // A phone process that crashed or hung is the station's news, not a
    // Product API failure's: the failure is always one the API returned.
    for (const char* sign : {"Unhandled", "terminate called", "ended unexpectedly"})
        if (output.find(sign) != std::string::npos)
            verdict.crash = true;
    if (output.find("did not answer") != std::string::npos)
        verdict.hang = true;
    if (verdict.crash)
        problems.push_back("crash of the station or of a phone process");
    if (verdict.hang)
        problems.push_back("a phone process hung");

    // The sound phones carry the batch to its end whatever the faulty one does.
    if (outcome.result.exitCode != 0)
        problems.push_back("exit code " + std::to_string(outcome.result.exitCode) +
                           " although the sound phones could run the batch");

    const std::size_t n = facts.packages.size();
    const auto records = variantRecords(outcome, n, problems);
    std::vector<std::string> failed; // in batch order
    std::size_t succeeded = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& package = facts.packages[i];
        const std::string what = "package " + std::to_string(i + 1);
        const std::vector<int> loading = phonesLoading(outcome, package);
        if (loading.size() > 1)
            problems.push_back(what + " loaded " + std::to_string(loading.size()) + " times");
        const auto record = records.find(i + 1);
        if (record == records.end()) {
            problems.push_back(what + " has no variant record");
            failed.push_back(package);
            continue;
        }
        const Json& r = record->second;
        const bool done = r.value("result", "") == "done";
        const int phone = r.contains("phone") ? r["phone"].value("number", 0) : 0;
        if (phone < 1 || phone > facts.phones)
            problems.push_back(what + "'s record names no phone of the station");
        else if (!loading.empty() && loading.front() != phone)
            problems.push_back(what + " loaded by phone " + std::to_string(loading.front()) +
                               " but recorded for phone " + std::to_string(phone));
        if (done && loading.empty())
            problems.push_back(what + " done but never loaded");
        if (!done && phone != facts.faultyPhone)
            problems.push_back(what + " failed on sound phone " + std::to_string(phone));
        if (done)
            ++succeeded;
        else
            failed.push_back(package);
    }

    static const std::regex summaryLine(R"(Successful : (\d+)    Failed : (\d+))");
    std::smatch summary;
    if (!std::regex_search(output, summary, summaryLine))
        problems.push_back("no summary");
    else if (std::stoul(summary[1]) != succeeded || std::stoul(summary[2]) != failed.size())
        problems.push_back("summary \"" + summary.str() + "\" for " +
                           std::to_string(failed.size()) + " failed of " + std::to_string(n));

    // The failed list sorted, the resume list in batch order; none when nothing failed.
    std::vector<std::string> sorted = failed;
    std::sort(sorted.begin(), sorted.end());
    const std::optional<std::string> due =
        failed.empty() ? std::nullopt : std::optional(listOf(sorted));
    if (outcome.failedList != due)
        problems.push_back("failed-variants list \"" + outcome.failedList.value_or("(none)") +
                           "\" instead of \"" + due.value_or("(none)") + "\"");
    const std::optional<std::string> resumeDue =
        failed.empty() ? std::nullopt : std::optional(listOf(failed));
    if (outcome.resumeList != resumeDue)
        problems.push_back("resume list \"" + outcome.resumeList.value_or("(none)") +
                           "\" instead of \"" + resumeDue.value_or("(none)") + "\"");

    // One phone, one quarn: each phone's journal holds one session of the
    // Product API, and a second quarn on a phone that the station holds is
    // refused before it makes a call.
    for (std::size_t k = 0; k < outcome.phoneJournals.size(); ++k) {
        std::size_t sessions = 0;
        for (const auto& line : outcome.phoneJournals[k])
            sessions += line.starts_with("IProductApiLoader.Load(") ||
                        line.starts_with("IProductApiLoader.LoadFrom(");
        if (sessions > 1)
            problems.push_back("phone " + std::to_string(k + 1) + " driven by " +
                               std::to_string(sessions) + " processes");
    }
    if (!outcome.secondQuarn)
        problems.push_back("no second quarn was tried on phone 1: it never came to its end");
    else if (outcome.secondQuarn->exitCode != kPhoneInUse || !outcome.secondJournal.empty())
        problems.push_back("a second quarn on phone 1, which the station held, was not refused: "
                           "exit code " +
                           std::to_string(outcome.secondQuarn->exitCode) + ", " +
                           std::to_string(outcome.secondJournal.size()) + " calls");

    // Each phone's connection and flashes as a single run keeps them.
    for (std::size_t k = 0; k < outcome.phoneJournals.size(); ++k) {
        RunOutcome phone;
        phone.journal = outcome.phoneJournals[k];
        std::vector<std::string> phoneProblems;
        checkConnection(RunFacts{}, phone, false, phoneProblems);
        checkFlashesFinished(phone, phoneProblems);
        for (const auto& problem : phoneProblems)
            problems.push_back("phone " + std::to_string(k + 1) + ": " + problem);
    }
    for (const auto& path : outcome.strayFiles)
        problems.push_back("written outside the log, SPR and working folders: " + path);
    return verdict;
}

} // namespace quarn::sweep

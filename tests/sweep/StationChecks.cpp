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

// The rows of a CSV text (RFC 4180: a quoted field may hold commas, quotes
// doubled and line breaks), each as its fields.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = rows.back().back();
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            rows.emplace_back(1);
        } else if (c != '\r') {
            field += c;
        }
    }
    if (rows.back().size() == 1 && rows.back().front().empty())
        rows.pop_back();
    return rows;
}

// The CSV report's rows as records (the header's names as keys, position a
// number); a problem for a report without its header.
std::vector<Json> csvRecords(const std::string& report, std::vector<std::string>& problems) {
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<std::vector<std::string>> rows =
        csvRows(report.starts_with(bom) ? report.substr(bom.size()) : report);
    std::vector<Json> records;
    if (rows.empty() || rows.front().empty() || rows.front().front() != "run_id") {
        problems.push_back("a CSV report without its header");
        return records;
    }
    const std::vector<std::string> header = rows.front();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != header.size()) {
            problems.push_back("a CSV row of " + std::to_string(rows[r].size()) + " fields");
            continue;
        }
        Json record;
        for (std::size_t f = 0; f < header.size(); ++f)
            record[header[f]] = rows[r][f];
        const std::string& position = record["position"].get_ref<const std::string&>();
        record["position"] =
            position.empty() || position.find_first_not_of("0123456789") != std::string::npos
                ? 0
                : std::stoul(position);
        record["count"] = std::stoul("0" + record["count"].get<std::string>());
        records.push_back(std::move(record));
    }
    return records;
}

// The variant records of the report (or its CSV rows) by position
// (1-based); a problem for anything but one record a position, and in JSON
// Lines one run_start and one run_end.
std::map<std::size_t, Json> variantRecords(const RunOutcome& outcome, std::size_t count,
                                           std::vector<std::string>& problems) {
    std::map<std::size_t, Json> records;
    const bool csv = outcome.report && outcome.report->starts_with("\xEF\xBB\xBF");
    for (const Json& record :
         csv ? csvRecords(*outcome.report, problems) : readReport(outcome, problems).variants) {
        const std::size_t position = record.value("position", std::size_t{0});
        if (position < 1 || position > count || record.value("count", std::size_t{0}) != count)
            problems.push_back("a variant record at position " + std::to_string(position));
        else if (!records.emplace(position, record).second)
            problems.push_back("two variant records for package " + std::to_string(position));
    }
    return records;
}

// A phone's journal in its sessions (each from a load of the Product API):
// the phone process's, and that of the station's process that put it back.
std::vector<std::vector<std::string>> sessionsOf(const std::vector<std::string>& journal) {
    std::vector<std::vector<std::string>> sessions;
    for (const std::string& line : journal) {
        if (sessions.empty() || line.starts_with("IProductApiLoader.Load"))
            sessions.emplace_back();
        sessions.back().push_back(line);
    }
    return sessions;
}

// What every station run must show: each package loaded at most once and
// recorded once, failed only on the faulty phone, the summary and the lists
// in agreement, each session of each phone's connection as a single run
// keeps it, nothing written astray.
void checkBatch(const StationFacts& facts, const RunOutcome& outcome,
                std::vector<std::string>& problems) {
    const std::string& output = outcome.result.output;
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
        // A CSV row names no phone: the one that loaded the package ran it.
        const bool named = r.contains("phone");
        const int phone = named             ? r["phone"].value("number", 0)
                          : loading.empty() ? 0
                                            : loading.front();
        if (named && (phone < 1 || phone > facts.phones))
            problems.push_back(what + "'s record names no phone of the station");
        else if (named && !loading.empty() && loading.front() != phone)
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
    // Product API (a killed phone's, and the put-back's after it, are
    // counted by the put-back's check), and a second quarn on a phone that
    // the station holds is refused before it makes a call.
    const bool killed = !outcome.killedIn.empty();
    for (std::size_t k = 0; k < outcome.phoneJournals.size(); ++k) {
        const std::size_t sessions = sessionsOf(outcome.phoneJournals[k]).size();
        if (sessions > 1 && !(killed && static_cast<int>(k) + 1 == facts.faultyPhone))
            problems.push_back("phone " + std::to_string(k + 1) + " driven by " +
                               std::to_string(sessions) + " processes");
    }
    if (!killed && !outcome.secondQuarn)
        problems.push_back("no second quarn was tried on phone 1: it never came to its end");
    else if (!killed &&
             (outcome.secondQuarn->exitCode != kPhoneInUse || !outcome.secondJournal.empty()))
        problems.push_back("a second quarn on phone 1, which the station held, was not refused: "
                           "exit code " +
                           std::to_string(outcome.secondQuarn->exitCode) + ", " +
                           std::to_string(outcome.secondJournal.size()) + " calls");

    // Each phone's connection and flashes as a single run keeps them,
    // session by session.
    for (std::size_t k = 0; k < outcome.phoneJournals.size(); ++k)
        for (const std::vector<std::string>& session : sessionsOf(outcome.phoneJournals[k])) {
            RunOutcome phone;
            phone.journal = session;
            std::vector<std::string> phoneProblems;
            checkConnection(RunFacts{}, phone, false, phoneProblems);
            checkFlashesFinished(phone, phoneProblems);
            for (const auto& problem : phoneProblems)
                problems.push_back("phone " + std::to_string(k + 1) + ": " + problem);
        }
    for (const auto& path : outcome.strayFiles)
        problems.push_back("written outside the log, SPR and working folders: " + path);
}

// What a phone holds after the calls of its session, and what the call that
// was under way when its process ended may have done: a change counts from
// the start of the call that makes it until the call that undoes it returned.
struct HeldChanges {
    bool certificate = false, flashMode = false, poweredDown = false;
};
HeldChanges changesLeft(const std::vector<std::string>& session, const std::string& underWay) {
    HeldChanges held;
    auto apply = [&](const std::string& call, bool returned) {
        if (call.starts_with("ICertificates.Write("))
            held.certificate = true;
        else if (call.starts_with("IModeControl.EnterFlashMode("))
            held.flashMode = true;
        else if (call.starts_with("IPowerControl.SetPower(0)"))
            held.poweredDown = true;
        else if (returned && call.starts_with("ICertificates.Erase("))
            held.certificate = false;
        else if (returned && call.starts_with("IModeControl.Restart("))
            held.flashMode = false;
        else if (returned && call.starts_with("IPowerControl.SetPower(1)"))
            held.poweredDown = false;
    };
    for (const std::string& call : session)
        if (call.find(") -> 0x") == std::string::npos)
            apply(call, true);
    // The stand-in names the held call without its arguments: a power
    // control call under way may be either.
    if (underWay == "IPowerControl.SetPower")
        held.poweredDown = true;
    apply(underWay + "(", false);
    return held;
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

    checkBatch(facts, outcome, problems);
    return verdict;
}

Verdict checkPutBackRun(const StationFacts& facts, const RunOutcome& outcome) {
    Verdict verdict;
    if (endedAsHang(outcome, verdict))
        return verdict;
    auto& problems = verdict.problems;
    const std::string& output = outcome.result.output;
    if (outcome.killedIn.empty()) {
        problems.push_back("the phone's process was not killed at its held operation");
        return verdict;
    }
    for (const char* sign : {"Unhandled", "terminate called", "did not answer"})
        if (output.find(sign) != std::string::npos)
            problems.push_back("\"" + std::string(sign) + "\" in the output");
    if (outcome.result.exitCode != 0)
        problems.push_back("exit code " + std::to_string(outcome.result.exitCode) +
                           " although the sound phone could run the batch");
    checkBatch(facts, outcome, problems);

    // The killed process's session, and the one that put the phone back.
    const auto sessions = sessionsOf(outcome.phoneJournals[facts.faultyPhone - 1]);
    if (sessions.empty() || sessions.size() > 2) {
        problems.push_back(std::to_string(sessions.size()) + " sessions of the killed phone");
        return verdict;
    }
    const HeldChanges left = changesLeft(sessions.front(), outcome.killedIn);
    const std::vector<std::string> none;
    const std::vector<std::string>& putBack = sessions.size() == 2 ? sessions[1] : none;
    auto made = [&](const std::string& call) {
        return std::any_of(putBack.begin(), putBack.end(), [&](const std::string& line) {
            return line.starts_with(call) && line.find(") -> 0x") == std::string::npos;
        });
    };
    struct Undo {
        bool due;
        const char* call;
        const char* what;
    };
    const Undo undos[] = {
        {left.certificate, "ICertificates.Erase(", "the R&D certificate"},
        {left.certificate || left.flashMode, "IModeControl.Restart(", "flash mode"},
        {left.poweredDown, "IPowerControl.SetPower(1)", "the power-down"},
    };
    std::string shown;
    for (const Undo& undo : undos) {
        if (undo.due != made(undo.call))
            problems.push_back(std::string(undo.due ? "not put back: " : "put back unasked: ") +
                               undo.call);
        // flash mode is named when it was left, not when the erase took it.
        const bool named = std::string(undo.what) == "flash mode" ? left.flashMode : undo.due;
        if (named)
            shown += (shown.empty() ? "" : ", ") + std::string(undo.what);
    }
    const bool due = left.certificate || left.flashMode || left.poweredDown;
    if (due != !putBack.empty())
        problems.push_back(due ? "the phone was not put back" : "a put-back with nothing to undo");
    if (due && !putBack.empty() && !made("IConnection.Close("))
        problems.push_back("the put-back did not close the connection");
    const std::string line = "Phone " + std::to_string(facts.faultyPhone) +
                             " USB DEVICE_INDEX:" + std::to_string(facts.faultyPhone) +
                             " : put back after its process ended: " + shown + ".";
    if (due && output.find(line) == std::string::npos)
        problems.push_back("the console does not say \"" + line + "\"");
    if (output.find("left on the phone") != std::string::npos)
        problems.push_back("something was left on the phone");
    return verdict;
}

} // namespace quarn::sweep

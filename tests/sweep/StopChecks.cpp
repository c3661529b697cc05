#include "StopChecks.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quarn::sweep {

namespace {

using Json = nlohmann::json;
constexpr unsigned long kStopped = 46;

bool startsWithAny(const std::string& line, std::initializer_list<const char*> starts) {
    return std::any_of(starts.begin(), starts.end(),
                       [&](const char* start) { return line.starts_with(start); });
}

// The 0-based index of the last line in [from, to) starting with `start`; -1 for none.
long lastLine(const std::vector<std::string>& lines, long from, long to, const char* start) {
    for (long i = std::min<long>(to, static_cast<long>(lines.size())) - 1; i >= from; --i)
        if (lines[i].starts_with(start))
            return i;
    return -1;
}

bool anyLine(const std::vector<std::string>& lines, long from, const char* start) {
    return lastLine(lines, from, static_cast<long>(lines.size()), start) >= 0;
}

long countLines(const std::vector<std::string>& lines, const std::string& whole) {
    return static_cast<long>(std::count(lines.begin(), lines.end(), whole));
}

std::string loadLine(const std::string& package) {
    return "IVariantPackageLoader.Load(\"" + package + "\")";
}

// What the package under way had changed on the phone when the held call
// returned (the journal of the run without a stop, up to the held call),
// and the call that must follow the stop to put it back.
void checkPutBack(const StopFacts& facts, const RunOutcome& outcome, long packageStart,
                  std::vector<std::string>& problems) {
    const auto& clean = facts.cleanJournal;
    const long held = facts.held; // the held call is at index held - 1; what follows it is after
    auto changed = [&](const char* did, const char* undid) {
        const long at = lastLine(clean, packageStart, held, did);
        return at >= 0 && lastLine(clean, at + 1, held, undid) < 0;
    };
    auto expectAfter = [&](const char* what, const char* call) {
        if (!anyLine(outcome.journal, held, call))
            problems.push_back(std::string("stopped at once with ") + what + ", but no " + call +
                               " followed");
    };
    if (packageStart >= 0) {
        // A step that has obtained the flasher finishes it on every way out;
        // this flasher, whose Finish ends the flash (a plain journal line).
        if (changed("IFlashServices.Flasher(", "IFlasher.Finish("))
            expectAfter("the flasher in use", "IFlasher.Finish()");
        if (changed("ICertificates.Write(", "ICertificates.Erase("))
            expectAfter("the R&D certificate written", "ICertificates.Erase(");
        if (changed("IModeControl.EnterFlashMode(", "IModeControl.Restart("))
            expectAfter("the phone in flash mode", "IModeControl.Restart(");
        if (changed("IPowerControl.SetPower(0)", "IPowerControl.SetPower(1)"))
            expectAfter("the phone powered down", "IPowerControl.SetPower(1)");
    }
    if (lastLine(clean, 0, held, "IConnectionSharing.Start(") >= 0)
        expectAfter("sharing started", "IConnectionSharing.Stop(");
    if (lastLine(clean, 0, held, "IConnection.Open(") >= 0)
        expectAfter("the connection open", "IConnection.Close(");
}

} // namespace

Verdict checkStoppedRun(const StopFacts& facts, const RunOutcome& outcome) {
    Verdict verdict;
    if (endedAsHang(outcome, verdict))
        return verdict;
    auto& problems = verdict.problems;
    if (!outcome.held || !outcome.pressed)
        problems.push_back(outcome.held ? "the presses could not be delivered"
                                        : "the held operation was never reached");
    checkExitCode(outcome, verdict);
    const std::vector<std::string> texts = logTexts(outcome.log.value_or(""), problems);
    checkErrorReport(outcome, problems);
    checkErrorTexts(texts, problems);
    checkConnection(RunFacts{}, outcome, false, problems);
    checkFlashesFinished(outcome, problems);
    for (const auto& path : outcome.strayFiles)
        problems.push_back("written outside the log, SPR and working folders: " + path);

    // Where the held call was: the package under way (-1 before the first),
    // and whether the run's closing had begun.
    const auto& clean = facts.cleanJournal;
    const std::size_t n = facts.packages.size();
    // A package is under way from the first call of its load step: the data
    // services and the package loader that its Load goes through.
    long underWay = -1, packageStart = -1;
    for (long i = 0; i < static_cast<long>(clean.size()); ++i) {
        if (!clean[i].starts_with("IVariantPackageLoader.Load("))
            continue;
        long begin = i;
        if (begin > 0 && clean[begin - 1].starts_with("IProductData.VariantPackage("))
            --begin;
        if (begin > 0 && clean[begin - 1].starts_with("IProduct.DataServices("))
            --begin;
        if (begin >= facts.held)
            break;
        ++underWay;
        packageStart = begin;
    }
    long closing = static_cast<long>(clean.size());
    for (long i = 0; i < static_cast<long>(clean.size()); ++i)
        if (startsWithAny(clean[i], {"IConnectionSharing.Stop(", "IConnection.Close("})) {
            closing = i + 1;
            break;
        }

    // Stopped, and how: a press before the closing always stops the run.
    const ReportRecords report = readReport(outcome, problems);
    const unsigned long code = outcome.result.exitCode;
    const Json runEnd = report.runEnds.empty() ? Json::object() : report.runEnds.front();
    const bool stopped = runEnd.contains("stopped");
    if (facts.held < closing && !stopped)
        problems.push_back("the press before the run's closing did not stop it");
    if (code != (stopped ? kStopped : 0))
        problems.push_back("exit code " + std::to_string(code) + " for a run " +
                           (stopped ? "stopped" : "not stopped"));
    if (runEnd.value("exit_code", -1L) != static_cast<long>(code))
        problems.push_back("run_end's exit code is not the run's");
    bool atOnce = false;
    if (stopped) {
        const Json& how = runEnd["stopped"];
        atOnce = how.value("at_once", false);
        if (how.value("by", "") != "ctrl_c")
            problems.push_back("run_end: stopped by " + how.dump());
        if (facts.presses == 2 && !atOnce)
            problems.push_back("two presses, and the package under way was let end");
        if (facts.presses == 1 && underWay >= 0 && atOnce)
            problems.push_back("one press during a package stopped at once");
    }

    // Every package done, or else listed to resume, exactly once.
    std::vector<bool> done(n, false);
    std::vector<std::string> failedPackages;
    std::size_t started = 0, succeeded = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string label = labelOf(facts.packages[i], i + 1, n);
        done[i] = std::count(texts.begin(), texts.end(), label + "done.") == 1;
        const long loads = countLines(outcome.journal, loadLine(facts.packages[i]));
        if (loads > 1)
            problems.push_back("package " + std::to_string(i + 1) + " loaded twice");
        // The package under way counts as begun even when the stop came
        // before its Load returned.
        const long position = static_cast<long>(i);
        const bool begun = loads || (stopped && position == underWay);
        started += begun ? 1 : 0;
        succeeded += done[i] ? 1 : 0;
        if (begun && !done[i])
            failedPackages.push_back(facts.packages[i]);
        if (position < underWay && !done[i])
            problems.push_back("package " + std::to_string(i + 1) + ", before the stop, not done");
        if (position == underWay && facts.presses == 1 && stopped && !done[i])
            problems.push_back("one press, and the package under way was not let end");
        if (position > underWay && stopped && loads)
            problems.push_back("package " + std::to_string(i + 1) + " started after the stop");
    }
    checkResumeList(facts.packages, done, started > 0, outcome, problems);
    std::sort(failedPackages.begin(), failedPackages.end());
    std::string expectedFailed;
    for (const auto& path : failedPackages)
        expectedFailed += path + "\r\n";
    if (failedPackages.empty() ? outcome.failedList.has_value()
                               : outcome.failedList != expectedFailed)
        problems.push_back("failed-variants list \"" + outcome.failedList.value_or("(none)") +
                           "\" for the packages started and not done \"" + expectedFailed + "\"");
    if (report.variants.size() != started)
        problems.push_back(std::to_string(report.variants.size()) + " variant records for " +
                           std::to_string(started) + " packages started");
    for (const auto& variant : report.variants) {
        const auto position = variant.value("position", 0UL);
        if (position >= 1 && position <= n &&
            (variant.value("result", "") == "done") != done[position - 1])
            problems.push_back("variant record " + std::to_string(position) + " says " +
                               variant.value("result", "nothing"));
    }
    if (!report.runEnds.empty() &&
        (runEnd.value("variant_count", 0UL) != n || runEnd.value("succeeded", 0UL) != succeeded ||
         runEnd.value("failed", 0UL) != failedPackages.size() ||
         runEnd.value("not_processed", 0UL) != n - started))
        problems.push_back("run_end counts " + runEnd.dump() + " for " + std::to_string(succeeded) +
                           " done, " + std::to_string(failedPackages.size()) + " failed, " +
                           std::to_string(n - started) + " not processed");

    // The connection closed once; one press lets the package end as the last
    // one does, without a power-down after it; a second puts the phone back.
    if (anyLine(outcome.journal, 0, "IConnection.Open(") &&
        countLines(outcome.journal, "IConnection.Close()") != 1)
        problems.push_back("the connection was not closed exactly once");
    if (stopped && !atOnce && anyLine(outcome.journal, facts.held, "IPowerControl.SetPower(0)"))
        problems.push_back("a power-down after the stop was asked for");
    if (stopped && atOnce)
        checkPutBack(facts, outcome, underWay >= 0 ? packageStart : -1, problems);
    return verdict;
}

} // namespace quarn::sweep

/*
 * Judges a quarn run by holding its exit code, console output, log, journal of operations and list
 * files against each other. checkRun drives the checks: a hang ends the judging at once, otherwise
 * the exit code is classified and logTexts turns the log into the texts that later checks search.
 * Packages are found in those texts by the label from labelOf, and in the journal by their Load
 * lines. Findings are appended to one list of problems instead of stopping the judging, so a
 * single run can collect several. runEndingOperations works out, from a journal, the operation
 * numbers whose failure may end a run, the kind of set that checkConnection consults.
 */
#include "Invariants.h"

#include "ExitCodes.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace quarn::sweep {

namespace {

// These four count as quarn's own failures: checkExitCode accepts them even when no journal line
// returned them.
constexpr unsigned long kPointerFailure = 0x80004003;  // a call through an empty reference
constexpr unsigned long kNoInterface = 0x80004002;     // a refused interface
constexpr unsigned long kInvalidArgument = 0x80070057; // an event source missing
constexpr unsigned long kOutOfMemory = 0x8007000E;     // a text conversion
const std::string kListName = "quarn_ListOfFailedVariants_00.txt";
// Written with a bare line feed, because checkErrorReport removes the carriage returns before it
// searches the output.
const std::string kFatalStartup = "ERROR: Fatal startup error.\n       Verify that you have "
                                  "installed both Trevik Product and Communication APIs.";

std::string hex(unsigned long code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", code);
    return text;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The closing bracket ties the result to the end of the call, so an operation line that ends at
// its bracket counts as a success.
bool failed(const std::string& journalLine) {
    return journalLine.find(") -> 0x") != std::string::npos;
}

// The failure codes the Product API returned in this run.
std::set<unsigned long> returnedFailures(const std::vector<std::string>& journal) {
    std::set<unsigned long> codes;
    for (const auto& line : journal) {
        // The last arrow is taken, so that one inside an argument is not read as the result.
        // Skipping its 6 characters leaves the digits, and stoul stops at the first character that
        // is no hexadecimal digit: " -> 0x80070002 No such package" gives 0x80070002.
        auto at = line.rfind(" -> 0x");
        if (at != std::string::npos)
            codes.insert(std::stoul(line.substr(at + 6), nullptr, 16));
    }
    return codes;
}

} // namespace

// The label that quarn puts before a package's texts: "C:\in\A.vpl" as the second of three gives
// "A (2/3) : ". A path without a backslash is used from its start, since npos + 1 is 0, and a name
// without a dot stays whole. Positions count from 1.
std::string labelOf(const std::string& path, std::size_t position, std::size_t count) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    name = name.substr(0, name.find_last_of('.'));
    return name + " (" + std::to_string(position) + "/" + std::to_string(count) + ") : ";
}

// The log's lines: every one starts with its time stamp and ends with CR LF.
// A text that holds line breaks itself (a status text that starts or ends
// with one, for the console) is written unchanged within its line.
std::vector<std::string> logTexts(const std::string& log, std::vector<std::string>& problems) {
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} / \d{2}:\d{2}:\d{2}\.\d{3} : )");
    std::vector<std::string> texts;
    if (!log.empty() && !log.ends_with("\r\n"))
        problems.push_back("the log ends inside a line");
    std::size_t start = 0;
    while (start < log.size()) {
        // Only CR LF ends a line here, so a bare line feed stays within its text. An unfinished
        // last line is taken up to the end of the log, and start then lies past the end, which
        // stops the loop.
        std::size_t end = log.find("\r\n", start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 2;
        std::smatch match;
        // A line with a stray carriage return or no stamp is reported and left out of the texts,
        // so the checks that search them do not see it.
        if (line.find('\r') != std::string::npos || !std::regex_search(line, match, stamp)) {
            problems.push_back("incomplete log line: \"" + line + "\"");
            continue;
        }
        texts.push_back(line.substr(match.length()));
    }
    return texts;
}

// Sets the crash flag on a sign of a fault in the output or on an exit code that nothing accounts
// for. The output is searched as well because a crash can end with a code that looks like one of
// quarn's.
void checkExitCode(const RunOutcome& outcome, Verdict& verdict) {
    const unsigned long code = outcome.result.exitCode;
    const std::string& output = outcome.result.output;
    // Wine's report of a fault, and the C++ run-time's of std::terminate
    // (whose abort() exit code 3 is also one of quarn's).
    for (const char* sign : {"Unhandled", "terminate called", "Runtime to terminate"})
        if (output.find(sign) != std::string::npos)
            verdict.crash = true;
    // Tested before the general case for the high bit, which this code has too; otherwise a
    // journal line returning the same value would excuse it.
    if (code == kUnexpectedFailure) {
        verdict.crash = true;
    } else if (code & 0x80000000) {
        // A code with the high bit set is a COM failure. It is accepted when some operation in the
        // journal returned it: exit code 0x80070002 needs a line ending in that result, or must be
        // in this set.
        static const std::set<unsigned long> quarnsOwn = {kPointerFailure, kNoInterface,
                                                          kInvalidArgument, kOutOfMemory};
        if (!returnedFailures(outcome.journal).contains(code) && !quarnsOwn.contains(code))
            verdict.crash = true;
    } else if (!quarnExitReport(code)) {
        verdict.crash = true;
    }
    if (verdict.crash)
        verdict.problems.push_back("crash: exit code " + hex(code));
}

// One error report at the end of a run that ended early, none otherwise, and
// never an empty error text.
void checkErrorReport(const RunOutcome& outcome, std::vector<std::string>& problems) {
    const unsigned long code = outcome.result.exitCode;
    // The expected messages hold bare line feeds, while the console output may hold CR LF.
    const std::string output = withoutCarriageReturns(outcome.result.output);
    const std::size_t reports = occurrences(output, "ERROR: ");
    if (code == 0) {
        if (reports != 0)
            problems.push_back("exit code 0 with an error report");
        return;
    }
    // Exactly one report is wanted, either the fatal startup text or a line with some visible text
    // before the code, such as "ERROR: No such package (0x80070002)". A report of blanks and the
    // code alone does not match.
    if (code & 0x80000000) {
        const std::regex described("ERROR: [^\n]*[^ \n][^\n]* \\(" + hex(code) + "\\)\n");
        if (reports != 1 || (output.find(kFatalStartup) == std::string::npos &&
                             !std::regex_search(output, described)))
            problems.push_back("exit code " + hex(code) + " without one report of it");
        return;
    }
    // A code missing from the table falls back to no report expected; checkExitCode has already
    // marked such a run as a crash.
    const ExitReport report = quarnExitReport(code).value_or(ExitReport{});
    bool expected = true;
    switch (report.kind) {
    case ExitReport::Kind::None:
        expected = reports == 0;
        break;
    case ExitReport::Kind::Message:
        // The message must match exactly and be the only report. The messages in the table begin
        // with a line feed, so the report must also start on a new line.
        expected = reports == 1 && output.find(report.message) != std::string::npos;
        break;
    // The wording is free, but the report must start a line and hold at least one character that
    // is no blank.
    case ExitReport::Kind::OneReport:
        expected = reports == 1 && std::regex_search(output, std::regex("\nERROR: [^\n]*[^ \n]"));
        break;
    // Nothing is known about the form, so expected stays true and any output passes.
    case ExitReport::Kind::Unjudged:
        break;
    }
    if (!expected)
        problems.push_back("exit code " + std::to_string(code) + " without its one message");
}

namespace {

// The summary, the failed-variants list, its notice and the exit code agree
// with what happened to each package.
void checkOutcomeAgreement(const RunFacts& facts, const RunOutcome& outcome,
                           const std::vector<std::string>& texts,
                           std::vector<std::string>& problems) {
    const std::size_t n = facts.packages.size();
    const std::string& output = outcome.result.output;
    // Packages that started without being done, which is narrower than what the resume list holds:
    // packages never reached are only false in doneFlags.
    std::vector<std::string> failedPackages;
    std::vector<bool> doneFlags(n, false);
    std::size_t attempted = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& path = facts.packages[i];
        // Started: loaded, or shown with its label (a failure before the load).
        const std::string label = labelOf(path, i + 1, n);
        // Either sign is enough: the journal shows a load even if nothing was logged, and a
        // labelled text shows a failure that came before the load. The closing quote in the Load
        // text keeps a longer path from matching.
        const bool started =
            std::any_of(outcome.journal.begin(), outcome.journal.end(),
                        [&](const std::string& line) {
                            return line.starts_with("IVariantPackageLoader.Load(\"" + path + "\"");
                        }) ||
            std::any_of(texts.begin(), texts.end(),
                        [&](const std::string& text) { return text.starts_with(label); });
        // Done means that the whole text equals the label and "done.", for example "B (2/3) :
        // done."; a text that only begins so does not count.
        const bool done = std::find(texts.begin(), texts.end(), label + "done.") != texts.end();
        attempted += started ? 1 : 0;
        doneFlags[i] = done;
        if (done && !started)
            problems.push_back("package " + std::to_string(i + 1) + " done but never loaded");
        if (started && !done)
            failedPackages.push_back(path);
    }
    // The failed-variants list is expected in path order, not in batch order: failures of D.vpl
    // and then C.vpl are listed as C.vpl, D.vpl.
    std::sort(failedPackages.begin(), failedPackages.end());

    static const std::regex summaryLine(
        R"(Successful : (\d+)    Failed : (\d+)    Failure rate : (\d+\.\d\d)%)");
    std::smatch summary;
    const bool hasSummary = std::regex_search(output, summary, summaryLine);
    const unsigned long code = outcome.result.exitCode;
    // Success promises that each package was started and the summary shown. A package may still
    // have failed, because failures alone leave the exit code at 0.
    if (code == 0 && (!hasSummary || attempted != n))
        problems.push_back("exit code 0 without the whole batch and its summary");
    if (hasSummary) {
        const std::size_t failedCount = failedPackages.size();
        char rate[32];
        // The rate is compared as text with two decimals: 1 failed of 3 must read "33.33", with 2
        // successful.
        std::snprintf(rate, sizeof rate, "%.2f", 100.0 * double(failedCount) / double(n));
        if (std::stoul(summary[1]) != n - failedCount || std::stoul(summary[2]) != failedCount ||
            summary[3] != rate)
            problems.push_back("summary \"" + summary.str() + "\" for " +
                               std::to_string(failedCount) + " failed of " + std::to_string(n));
        // The log must hold the same summary as a text of its own, character for character.
        if (std::find(texts.begin(), texts.end(), summary.str()) == texts.end())
            problems.push_back("summary missing in the log");
    }

    // Under -a a run that ends early writes no list; every other run lists
    // exactly the failed packages, the one that ended the run included.
    const bool listExpected =
        !(code != 0 && !hasSummary && facts.abortOnFirstFailure) && !failedPackages.empty();
    // Each path ends with CR LF, the last one too. A missing list compares unequal to any text, so
    // the one comparison below catches both a missing and a wrong list.
    std::string expectedList;
    for (const auto& path : failedPackages)
        expectedList += path + "\r\n";
    if (listExpected && outcome.failedList != expectedList)
        problems.push_back("failed-variants list \"" + outcome.failedList.value_or("(none)") +
                           "\" instead of \"" + expectedList + "\"");
    if (!listExpected && outcome.failedList)
        problems.push_back("a failed-variants list where none is due");
    // The notice and the file must come together; either one alone is a problem, whether or not a
    // list was due.
    const bool notice = output.find("A file containing paths to failed variants (" + kListName +
                                    ")") != std::string::npos;
    if (notice != outcome.failedList.has_value())
        problems.push_back(notice ? "the list is announced but not there"
                                  : "the list is there but not announced");
    // Whether anything started decides if a resume list is required or merely allowed.
    checkResumeList(facts.packages, doneFlags, attempted > 0, outcome, problems);
}

} // namespace

// The connection is open whenever a package is loaded, never closed when it
// is not open, and closed by a run that -a ends in a variant's steps.
void checkConnection(const RunFacts& facts, const RunOutcome& outcome, bool endedEarly,
                     std::vector<std::string>& problems) {
    bool open = false;
    bool everOpened = false;
    bool closedAfterFailure = false;
    for (std::size_t i = 0; i < outcome.journal.size(); ++i) {
        const std::string& line = outcome.journal[i];
        // A failed operation changes no state: a refused Open leaves the connection closed, so a
        // second attempt is not reported as opening it twice.
        if (failed(line))
            continue;
        const long number = static_cast<long>(i) + 1;
        if (line.starts_with("IConnection.Open(")) {
            if (open)
                problems.push_back("connection opened again while open, operation " +
                                   std::to_string(number));
            open = everOpened = true;
        } else if (line == "IConnection.Close()") {
            if (!open)
                problems.push_back("connection closed while not open, operation " +
                                   std::to_string(number));
            open = false;
            // Only a successful Close after the failed operation counts; a Close before it says
            // nothing about how the run ended.
            closedAfterFailure = closedAfterFailure || number > facts.singleFailure;
        } else if (everOpened && !open && line.starts_with("IVariantPackageLoader.Load(")) {
            problems.push_back("package loaded on a closed connection, operation " +
                               std::to_string(number));
        }
    }
    // Zero stands for no single failure to judge, and a failure of a run-ending operation may end
    // the run with or without -a. The rules below hold for neither.
    if (facts.singleFailure == 0 || facts.runEndingOperations.contains(facts.singleFailure))
        return;
    // One failure inside a variant's steps: the variant fails; only -a ends
    // the run for it, and then closes the connection first.
    if (!facts.abortOnFirstFailure && endedEarly)
        problems.push_back("a failure in a variant's steps ended the run without -a");
    if (facts.abortOnFirstFailure && endedEarly && !closedAfterFailure)
        problems.push_back("-a ended the run without closing the connection");
}

void checkErrorTexts(const std::vector<std::string>& texts, std::vector<std::string>& problems) {
    // Matches a text that ends right after its label, such as "A (1/3) : ", where the reason for a
    // failure should follow.
    static const std::regex bareLabel(R"(.* \(\d+/\d+\) : *)");
    for (const auto& text : texts)
        if (std::regex_match(text, bareLabel))
            problems.push_back("log line without text after its label: \"" + text + "\"");
}

// Relies on the journal itself noting a flash that was cut short by another flasher, and reports
// each such line by its number.
void checkFlashesFinished(const RunOutcome& outcome, std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < outcome.journal.size(); ++i)
        if (outcome.journal[i].find("flash stays unfinished") != std::string::npos)
            problems.push_back("a flash left unfinished by the Finish of another flasher, "
                               "operation " +
                               std::to_string(i + 1));
}

// Cuts the journal into one stretch per package, from its Load line up to the next package's, and
// looks there for a flash without files. Such a package must not be shown as done.
void checkEmptyFlashes(const RunFacts& facts, const RunOutcome& outcome,
                       const std::vector<std::string>& texts, std::vector<std::string>& problems) {
    const std::vector<std::string>& journal = outcome.journal;
    const std::size_t n = facts.packages.size();
    // The journal's size stands for never loaded: the stretch of such a package is empty, and the
    // value never shortens another's.
    std::vector<std::size_t> loads(n, journal.size());
    for (std::size_t i = 0; i < journal.size(); ++i)
        for (std::size_t k = 0; k < n; ++k)
            if (journal[i].starts_with("IVariantPackageLoader.Load(\"" + facts.packages[k] + "\""))
                loads[k] = i;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t end = journal.size();
        // Finds the nearest later load. With loads at 2 and 9 in a journal of 15 lines, the
        // stretches are 2 to 8 and 9 to 14.
        for (std::size_t later : loads)
            if (later > loads[k] && later < end)
                end = later;
        bool emptyFlash = false;
        for (std::size_t i = loads[k]; i < end && !emptyFlash; ++i)
            emptyFlash = journal[i] == "IFlasher.Flash(0 files)";
        const std::string done = labelOf(facts.packages[k], k + 1, n) + "done.";
        if (emptyFlash && std::find(texts.begin(), texts.end(), done) != texts.end())
            problems.push_back("package " + std::to_string(k + 1) +
                               " shown done after a flash of 0 files");
    }
}

// Expects the packages not done, in batch order, including those never reached. The flags in done
// must match packages one to one. With A done and B and C not, the list is "B.vpl\r\nC.vpl\r\n".
void checkResumeList(const std::vector<std::string>& packages, const std::vector<bool>& done,
                     bool anyStarted, const RunOutcome& outcome,
                     std::vector<std::string>& problems) {
    std::string expected;
    for (std::size_t i = 0; i < packages.size(); ++i)
        if (!done[i])
            expected += packages[i] + "\r\n";
    // A run that ended before its first package may leave the whole batch
    // listed, or nothing: the batch as given is what is left either way.
    const bool due = !expected.empty() && anyStarted;
    if (due && outcome.resumeList != expected)
        problems.push_back("resume list \"" + outcome.resumeList.value_or("(none)") +
                           "\" instead of \"" + expected + "\"");
    // When no list is required, one that is there must still match. If each package was done,
    // expected is empty, so a list with any content is a problem.
    if (!due && outcome.resumeList && outcome.resumeList != expected)
        problems.push_back("resume list \"" + *outcome.resumeList + "\" where " +
                           (expected.empty() ? "none is due" : "the whole batch or none is due"));
}

// Returns true when the run was cut off, so that the caller stops: output, log and lists may break
// off anywhere, and judging them would only add noise.
bool endedAsHang(const RunOutcome& outcome, Verdict& verdict) {
    if (!outcome.result.timedOut)
        return false;
    verdict.hang = true;
    verdict.problems.push_back("hang: ended after the time limit");
    return true;
}

// Sorts the report's records by kind and keeps reading after a bad line. Records of other kinds
// are passed over, and the ends and variants keep the order of the file.
ReportRecords readReport(const RunOutcome& outcome, std::vector<std::string>& problems) {
    ReportRecords report;
    if (!outcome.report) {
        problems.push_back("no run report");
        return report;
    }
    for (const auto& line : e2e::lines(*outcome.report)) {
        try {
            const nlohmann::json record = nlohmann::json::parse(line);
            // On JSON that is no object, or a "record" that is no string, this throws one of the
            // library's exceptions, so the handler below reports that line as well.
            const std::string kind = record.value("record", "");
            if (kind == "run_start")
                ++report.runStarts;
            else if (kind == "run_end")
                report.runEnds.push_back(record);
            else if (kind == "variant")
                report.variants.push_back(record);
        } catch (const nlohmann::json::exception&) {
            problems.push_back("a run report line that is no JSON record: " + line);
        }
    }
    if (report.runStarts != 1 || report.runEnds.size() != 1)
        problems.push_back("run report with " + std::to_string(report.runStarts) +
                           " run_start and " + std::to_string(report.runEnds.size()) +
                           " run_end records");
    return report;
}

Verdict checkRun(const RunFacts& facts, const RunOutcome& outcome) {
    Verdict verdict;
    if (endedAsHang(outcome, verdict))
        return verdict;
    checkExitCode(outcome, verdict);
    auto& problems = verdict.problems;
    // A missing log reads as an empty one and gives no texts; a run that printed its summary is
    // then reported for not having it in the log.
    const std::vector<std::string> texts = logTexts(outcome.log.value_or(""), problems);
    checkErrorReport(outcome, problems);
    checkOutcomeAgreement(facts, outcome, texts, problems);
    // A nonzero code alone does not mean an early end: a run can go through its batch, print the
    // summary and still return an error code. Only a missing summary makes it early.
    const bool endedEarly = outcome.result.exitCode != 0 &&
                            outcome.result.output.find("Successful : ") == std::string::npos;
    checkConnection(facts, outcome, endedEarly, problems);
    checkErrorTexts(texts, problems);
    checkFlashesFinished(outcome, problems);
    checkEmptyFlashes(facts, outcome, texts, problems);
    checkOutcome(facts, outcome, texts, problems);
    for (const auto& path : outcome.strayFiles)
        problems.push_back("written outside the log, SPR and working folders: " + path);
    return verdict;
}

// Collects the 1-based numbers of the operations whose failure may end the whole run instead of
// one package. The journal should come from a run that loaded each package once, or the part for
// the single packages is left out.
std::set<long> runEndingOperations(const std::vector<std::string>& cleanJournal,
                                   const std::vector<std::string>& packages) {
    std::set<long> numbers;
    const long count = static_cast<long>(cleanJournal.size());
    // Callers must keep the number between 1 and count, since the index is not checked.
    auto line = [&](long number) -> const std::string& { return cleanJournal[number - 1]; };
    // An operation and the two lookups of the product mode object before it.
    auto withModeLookups = [&](long number) {
        numbers.insert(number);
        // At most two lines back are looked at, and only the two lookups are added: for operation
        // 10 that is 9 and 8, never below 1.
        for (long before = number - 1; before >= number - 2 && before >= 1; --before)
            if (line(before) == "IStateServices.Mode()" ||
                line(before) == "IProduct.StateServices()")
                numbers.insert(before);
    };

    long number = 1;
    // All that comes before the connection opens concerns the whole run, and so does the Open
    // itself, added after the loop. Without an Open that number is count + 1, which matches no
    // operation.
    for (; number <= count && !line(number).starts_with("IConnection.Open("); ++number)
        numbers.insert(number);
    numbers.insert(number);
    // Connection sharing is set up directly after the Open; the first other operation ends this
    // stretch.
    for (++number; number <= count && (line(number) == "IConnection.Sharing()" ||
                                       line(number).starts_with("IConnectionSharing.Start("));
         ++number)
        numbers.insert(number);

    std::vector<long> loads;
    for (long n = 1; n <= count; ++n) {
        if (line(n) == "IProductMode.CurrentMode()")
            withModeLookups(n);
        if (line(n).starts_with("IVariantPackageLoader.Load("))
            loads.push_back(n);
    }
    // Without one load per package the journal cannot be divided among them, so only the
    // operations found so far are returned.
    if (loads.size() != packages.size())
        return numbers;
    for (std::size_t k = 0; k < loads.size(); ++k) {
        // The stretch ends before the next load; for the last package it runs to the end of the
        // journal.
        const long end = k + 1 < loads.size() ? loads[k + 1] : count + 1;
        long lastWait = 0;
        // Later waits overwrite earlier ones, so only the last wait of the package counts. Zero
        // means none, as numbers start at 1.
        for (long n = loads[k]; n < end; ++n)
            if (line(n).starts_with("IProductMode.WaitForOnline("))
                lastWait = n;
        if (lastWait)
            withModeLookups(lastWait);
        // What follows the last package's final wait also belongs to the end of the run. With 20
        // operations, loads at 6 and 12 and waits at 10 and 17, this adds 18 to 20, while 11 stays
        // a step of the first package.
        if (k + 1 == loads.size())
            for (long n = lastWait + 1; n <= count; ++n)
                numbers.insert(n);
    }
    return numbers;
}

} // namespace quarn::sweep

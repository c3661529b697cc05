#pragma once

// What must hold after every quarn run of the fault sweep, whatever failed:
// rules about the outcome, never a copy of quarn's own decisions.

#include "Outcomes.h"
#include "SweepBench.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace quarn::sweep {

// What the checks know of the run besides its outcome.
struct RunFacts {
    std::vector<std::string> packages; // full paths, in run order
    bool abortOnFirstFailure = false;
    // The number of the one operation that failed (a single failure), 0 for
    // a run with no such failure or with every operation failing from some on.
    long singleFailure = 0;
    // Numbers of the operations whose failure ends the run with or without
    // -a, found in the journal of a run without failures: the opening of the
    // run, each package's mode read and its last online wait, the closing.
    std::set<long> runEndingOperations;

    // The first operation made to fail (0: none), whether it is the only
    // one, the code it fails with and the text quarn shows for it.
    long firstFailure = 0;
    bool onlyThatOne = false;
    unsigned long failureCode = 0;
    std::string failureText;
    long flashAttempts = 1;
    // What each operation's failure must lead to (Outcomes.h).
    std::vector<Expectation> expectations;
};

struct Verdict {
    bool hang = false;
    bool crash = false;
    std::vector<std::string> problems; // broken invariants, crashes and hangs included

    bool invariantFailure() const { return !hang && !crash && !problems.empty(); }
};

Verdict checkRun(const RunFacts& facts, const RunOutcome& outcome);

// Pieces of checkRun that the checks of stopped runs and of stations share.

// A run that the sweep ended at its time limit: a hang, with nothing more to
// judge.
bool endedAsHang(const RunOutcome& outcome, Verdict& verdict);
// The run report's records by kind. No report, a line that is no JSON
// record, and anything but one run_start and one run_end are problems.
struct ReportRecords {
    std::vector<nlohmann::json> variants;
    std::vector<nlohmann::json> runEnds;
    long runStarts = 0;
};
ReportRecords readReport(const RunOutcome& outcome, std::vector<std::string>& problems);

// "NAME (i/n) : ": the file name without its extension, the position and count.
std::string labelOf(const std::string& path, std::size_t position, std::size_t count);
// The texts of the log's lines, after their time stamps; a line that is not
// one is a problem.
std::vector<std::string> logTexts(const std::string& log, std::vector<std::string>& problems);
// A crash: Wine's report of a fault, or an exit code that is none of quarn's.
void checkExitCode(const RunOutcome& outcome, Verdict& verdict);
// One error report for a run that ended with a code, none for 0.
void checkErrorReport(const RunOutcome& outcome, std::vector<std::string>& problems);
// The connection opened and closed in order; a failure inside a variant's
// steps (RunFacts::singleFailure) ends the run only with -a.
void checkConnection(const RunFacts& facts, const RunOutcome& outcome, bool endedEarly,
                     std::vector<std::string>& problems);
// No log line that ends after a variant's label.
void checkErrorTexts(const std::vector<std::string>& texts, std::vector<std::string>& problems);
// Every flash begun is finished by its own flasher: the stand-in journals a
// Finish of another flasher, which leaves the flash unfinished on the phone.
void checkFlashesFinished(const RunOutcome& outcome, std::vector<std::string>& problems);
// A flash of no file flashes nothing: its package is never shown done.
void checkEmptyFlashes(const RunFacts& facts, const RunOutcome& outcome,
                       const std::vector<std::string>& texts, std::vector<std::string>& problems);
// The resume list holds exactly the packages not done (`done`, in batch
// order), each once; a run in which no package started may leave none.
void checkResumeList(const std::vector<std::string>& packages, const std::vector<bool>& done,
                     bool anyStarted, const RunOutcome& outcome,
                     std::vector<std::string>& problems);

// The operation numbers that end the run when they fail (see RunFacts), from
// the journal of a run without failures.
std::set<long> runEndingOperations(const std::vector<std::string>& cleanJournal,
                                   const std::vector<std::string>& packages);

} // namespace quarn::sweep

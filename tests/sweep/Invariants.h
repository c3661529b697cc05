#pragma once

// What must hold after every quarn run of the fault sweep, whatever failed:
// rules about the outcome, never a copy of quarn's own decisions.

#include "Outcomes.h"
#include "SweepBench.h"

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

// The operation numbers that end the run when they fail (see RunFacts), from
// the journal of a run without failures.
std::set<long> runEndingOperations(const std::vector<std::string>& cleanJournal,
                                   const std::vector<std::string>& packages);

} // namespace quarn::sweep

#pragma once

// What must hold after a run that the operator stopped (Ctrl+C while the
// stand-in held one operation), judged against the journal of the same run
// without a stop: rules about the outcome, never a copy of quarn's own
// decisions.

#include "Invariants.h"
#include "SweepBench.h"

#include <string>
#include <vector>

namespace quarn::sweep {

struct StopFacts {
    std::vector<std::string> packages;     // full paths, in run order
    std::vector<std::string> cleanJournal; // the same run without a stop
    long held = 0;                         // the operation held while the keys were pressed
    int presses = 1;
};

// Every package done, or else listed to resume, exactly once; the run's one
// run_end says it was stopped, and how; the connection closed once; after a
// second press, the phone put back as far as the package had changed it.
Verdict checkStoppedRun(const StopFacts& facts, const RunOutcome& outcome);

} // namespace quarn::sweep

#pragma once

// What must hold after a station's run in which one phone's Product API
// fails while the other phones are sound: whatever fails on that phone, the
// batch runs to its end on the others, every package is run at most once and
// recorded once (its record, or its CSV row), and the summary, the lists and
// the run report agree; no phone is driven by two processes at once, and a
// second quarn on a phone of the station is refused. And after a run in
// which that phone's process was killed in the middle of an operation: the
// same, and the phone put back with exactly what the process had changed on
// it and not undone.

#include "Invariants.h"
#include "SweepBench.h"

#include <string>
#include <vector>

namespace quarn::sweep {

struct StationFacts {
    std::vector<std::string> packages; // full paths, in batch order
    int phones = 2;
    int faultyPhone = 2; // the one phone whose operations fail
};

Verdict checkStationRun(const StationFacts& facts, const RunOutcome& outcome);
// The faulty phone's process was killed while the stand-in held one of its
// operations (outcome.killedIn).
Verdict checkPutBackRun(const StationFacts& facts, const RunOutcome& outcome);

} // namespace quarn::sweep

#pragma once

// The operator's requests to stop the run, as the console delivers them:
// Ctrl+C and Ctrl+Break, the console window closed, a logoff or a shutdown.
// The console's control handler runs on a thread of its own; it only records
// the request here. The main thread asks for it after each Product API call,
// between packages and while it waits.

#include "core/RunStop.h"

namespace quarn {

struct StopRequest {
    StopSource source = StopSource::none; // what asked first
    int presses = 0;                      // Ctrl+C and Ctrl+Break presses so far
    // The system ends the process within a few seconds (the console closed,
    // a logoff, a shutdown): nothing waits for the package to end.
    bool ending = false;
};

// Installs the console control handler; until then requests are not seen.
void installStopHandler();

// The requests recorded so far.
StopRequest stopRequest();

// Sleeps `milliseconds`, or less when `interrupts` says, for the request seen
// at that moment, that the wait is over. True when the time ran out.
bool sleepUnlessStopped(unsigned long milliseconds, bool (*interrupts)(const StopRequest&));

} // namespace quarn

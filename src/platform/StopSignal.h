#pragma once

// The operator's requests to stop the run, as the console delivers them:
// Ctrl+C and Ctrl+Break, the console window closed, a logoff or a shutdown.
// The console's control handler runs on a thread of its own; it only records
// the request here. A run asks for it on its own thread after each Product API
// call, between packages and while it waits.

#include "core/RunStop.h"

#include <functional>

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

// A phone process of a station: its station forwards the operator's presses
// (feedStop), so the console's Ctrl+C and Ctrl+Break, which reach every
// process of the console, are not counted here a second time. The console
// closing, a logoff and a shutdown are still handled here.
void ignoreConsoleBreaks();

// A request from elsewhere than the console, taken as the console's would
// be: a first press, or (atOnce) a second one.
void feedStop(StopSource source, bool atOnce);

// The requests recorded so far.
StopRequest stopRequest();

// Sleeps `milliseconds`, or less when `interrupts` says, for the request seen
// at that moment, that the wait is over. True when the time ran out.
bool sleepUnlessStopped(unsigned long milliseconds,
                        const std::function<bool(const StopRequest&)>& interrupts);

} // namespace quarn

#pragma once

// Stopping a run on the operator's request: what the run keeps track of for
// it. The requests themselves come from platform/StopSignal.

#include "core/RunStop.h"

#include <optional>

namespace quarn {

// Raised on the main thread, when the Product API call under way has
// returned, for a stop at once. Deliberately no std::exception: no handler of
// a step's failures takes it for one.
struct RunStopped {};

// What the package under way has done to the phone that a stop at once puts
// back. Each flag is set before the call that makes the change, and cleared
// before the call that undoes it, so that a stop right after either call
// sees what the phone holds.
struct PhoneChanges {
    bool flasherInUse = false;         // the flashing and settings step is under way
    bool inFlashMode = false;          // the SIM lock step switched to flash mode
    bool rdCertificateWritten = false; // the SIM lock step wrote the R&D certificate
    bool poweredDown = false;          // powered down between packages
};

struct StopState {
    bool armed = false;     // the run may be stopped at a call's return
    bool inPackage = false; // a first press lets this package end
    int announcedPresses = 0;
    std::optional<RunStop> stop; // how the run is being stopped, once asked
};

} // namespace quarn

namespace quarn {

class PhoneRun;

// For the life of a run: the run is asked whether to stop after every
// Product API call that its main thread makes.
class StopCheckpoint {
  public:
    explicit StopCheckpoint(PhoneRun& app);
    ~StopCheckpoint();
    StopCheckpoint(const StopCheckpoint&) = delete;
    StopCheckpoint& operator=(const StopCheckpoint&) = delete;
};

} // namespace quarn

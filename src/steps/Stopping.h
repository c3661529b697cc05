#pragma once

// Stopping a run on the operator's request: what the run keeps track of for
// it. The requests themselves come from platform/StopSignal.

#include "core/RunStop.h"
#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <functional>
#include <optional>

namespace quarn {

// Raised on the run's thread, when the Product API call under way has
// returned, for a stop at once. Deliberately no std::exception: no handler of
// a step's failures takes it for one.
struct RunStopped {};

// What the package under way has done to the phone that a stop at once puts
// back. A stop comes at the return of any call, so each is set just before
// the call that makes the change and cleared just before the call that undoes
// it, after the calls that lead to it: a stop right after any call sees what
// the phone holds.
struct PhoneChanges {
    // The flasher of the flashing and settings step, from the call that hands
    // it out to the step's end: a flash belongs to the flasher that began it,
    // so the put-back finishes this one, never another.
    ComPtr<IFlasher> flasher;
    bool inFlashMode = false; // the SIM lock step switched to flash mode
    // Set while the R&D certificate that the SIM lock step wrote may be in
    // the phone: erases it from the phone in flash mode.
    std::function<void()> rdCertificateEraser;
    bool poweredDown = false; // powered down between packages
};

struct StopState {
    bool armed = false;     // the run may be stopped at a call's return
    bool inPackage = false; // a first press lets this package end
    int announcedPresses = 0;
    int seenPresses = 0;         // presses already seen, for the waits that end on a new one
    std::optional<RunStop> stop; // how the run is being stopped, once asked
};

} // namespace quarn

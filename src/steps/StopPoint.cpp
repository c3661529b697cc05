// Stopping a run on the operator's request. The console's control handler
// only records the request (platform/StopSignal); everything else happens
// here, on the run's thread, which makes every Product API call of the run.

#include "steps/StopPoint.h"

#include "platform/StopSignal.h"
#include "steps/VariantScreen.h"

#include <windows.h>

#include <algorithm>

namespace quarn {

void StopPoint::checkForStop() {
    if (alive_)
        alive_();
    if (!state_.armed)
        return;
    const StopRequest request = stopRequest();
    if (request.source == StopSource::none)
        return;
    state_.seenPresses = request.presses;
    // A second press, the console closing, or any press while no package is
    // under way: the run stops now.
    if (request.ending || request.presses >= 2 || !state_.inPackage) {
        state_.armed = false;
        state_.stop = RunStop{request.source, true};
        screen_.noticeLine(stopAtOnceNotice(request.source));
        throw RunStopped{};
    }
    if (request.presses > state_.announcedPresses) {
        state_.announcedPresses = request.presses;
        state_.stop = RunStop{request.source, false};
        screen_.noticeLine(stopAfterPackageNotice(request.source));
    }
}

void StopPoint::pauseUnlessStopped(unsigned long milliseconds) {
    // A press already shown does not end the wait; a new one or the end of
    // the process does.
    auto newRequest = [this](const StopRequest& request) {
        return request.ending || request.presses > state_.seenPresses;
    };
    // In slices of a second at most, so that a long pause is no silence.
    constexpr ULONGLONG kSliceMs = 1000;
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const bool elapsed = sleepUnlessStopped(
            static_cast<unsigned long>(std::min(end - now, kSliceMs)), newRequest);
        if (!elapsed)
            checkForStop();
        else if (alive_)
            alive_();
    }
}

} // namespace quarn

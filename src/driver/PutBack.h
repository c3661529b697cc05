#pragma once

// The process that a station starts to put a phone back after the phone's
// own process ended (the station ended it, or it died) while it had changed
// the phone: it opens the phone and undoes exactly what the phone process
// had told the station it left, each piece on its own, logged in the
// phone's log, and tells the station over its pipe what is still left as
// it goes.

#include "core/StationMessage.h"
#include "driver/PhoneWorker.h"

namespace quarn {

// Returns 0 when everything was put back, else the code of the first
// failure (the station reads the outcome from the messages).
int runPutBack(const PutBackOrder& order, PhoneWorker& station);

} // namespace quarn

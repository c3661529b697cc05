#pragma once

#include <functional>

namespace quarn {

// Reads keys from the console input until the space bar is pressed and
// returns ' '; other keys are ignored. EOF when there is no console input to
// read (input redirected, or at its end) or it cannot be read. Calls
// `whileWaiting` every few milliseconds; what it raises ends the wait.
int readKeysUntilSpace(const std::function<void()>& whileWaiting);

} // namespace quarn

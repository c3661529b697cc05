#pragma once

#include <functional>
#include <string>

namespace quarn {

// Shows `prompt` at the cursor without a line end and waits, without time
// limit, until the space bar is pressed; other keys are ignored. Then blanks
// the prompt and leaves the cursor where the prompt began. Without console
// input to read (input redirected, or at its end), nobody can press the key:
// it does not wait, and returns false. `whileWaiting` is called every few
// milliseconds during the wait; what it raises ends the wait (the prompt is
// blanked first).
bool waitForSpaceBar(const std::string& prompt, const std::function<void()>& whileWaiting);

} // namespace quarn

#pragma once

#include <string>

namespace quarn {

// Shows `prompt` at the cursor without a line end and waits, without time
// limit, until the space bar is pressed; other keys are ignored. Then blanks
// the prompt and leaves the cursor where the prompt began. Without console
// input to read (input redirected, or at its end), nobody can press the key:
// it does not wait, and returns false.
bool waitForSpaceBar(const std::string& prompt);

} // namespace quarn

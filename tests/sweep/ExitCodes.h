#pragma once

// The exit codes quarn may end with, and what it prints for each: the one
// place to extend when quarn gets a new code.

#include <optional>
#include <string>

namespace quarn::sweep {

// The console message of one of quarn's own exit codes (empty for a code
// that prints none), or nothing when quarn never ends with that code.
std::optional<std::string> quarnExitMessage(unsigned long code);

// The code of any exception that is neither an ErrorCode nor a COM failure.
inline constexpr unsigned long kUnexpectedFailure = 0x8000FFFF;

} // namespace quarn::sweep

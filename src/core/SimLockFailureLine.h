#pragma once

#include <string>

namespace quarn {

// The error line that the SIM lock step shows for a failure with ErrorCode
// `code`: the phone's answer or the data file's rejection for 19 to 31, the
// plain "Failed to write SIM lock." for every other code.
std::string simLockFailureLine(int code);

} // namespace quarn

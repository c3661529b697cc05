#pragma once

#include <string>

namespace quarn {

// Chooses this run's log number in `logFolder` (ending in "\") and deletes the
// log file that carries it, so the run starts that file empty.
std::string chooseLogNumber(const std::string& logFolder);

} // namespace quarn

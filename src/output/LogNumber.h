#pragma once

#include "driver/FileSearch.h"

#include <string>
#include <vector>

namespace quarn {

// The number after the one of the most recently written log among `logs`
// (ordered by path): "00" when there is none, "00" after "99".
std::string nextLogNumber(const std::vector<FoundFile>& logs);

// Chooses this run's log number in `logFolder` (ending in "\") and deletes the
// log file that carries it, so the run starts that file empty.
std::string chooseLogNumber(const std::string& logFolder);

// logFolder + "quarn_" + number + ".log".
std::string logFilePath(const std::string& logFolder, const std::string& number);

} // namespace quarn

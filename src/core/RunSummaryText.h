#pragma once

#include "core/RunOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// The run configuration lines that open a run, each to be followed by an end
// of line: the log file, the connection, sharing, abort policy, SIM lock and
// R&D certificate, the steps, the power cycle, the run report, the package
// check, and an empty line.
std::vector<std::string> runConfigurationLines(const RunOptions& options,
                                               const std::string& logFilePath);

// "Successful : S    Failed : F    Failure rate : R%", with the rate F / n
// in percent and two decimals.
std::string runSummaryLine(std::size_t variantCount, std::int32_t failedCount);

// The summary of a run that ended before every package was reached: the
// same, with "    Not processed : K" after the failures; the successful are
// those neither failed nor left. Without packages left it is the line above.
std::string runSummaryLine(std::size_t variantCount, std::int32_t failedCount,
                           std::size_t notProcessedCount);

// The console notice that a list file of the failed variants was written.
std::vector<std::string> failedListNotice(const std::string& listFileName);

// The error shown instead of that notice when the list could not be written.
std::string failedListWriteError(const std::string& listFileName);

// The console notice of the list of the variants to resume, and the error
// shown instead when it could not be written.
std::vector<std::string> resumeListNotice(const std::string& listFileName);
std::string resumeListWriteError(const std::string& listFileName);

} // namespace quarn

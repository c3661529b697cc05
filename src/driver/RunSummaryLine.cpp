/*
 * Builds the closing texts of a run as strings, leaving it to the caller to show or log them.
 */
#include "driver/RunSummaryLine.h"

#include <cstdio>

namespace quarn {

std::string runSummaryLine(std::size_t variantCount, std::int32_t failedCount) {
    // The rate is the failed share in percent: 1 failed of 8 gives 12.50, with 7 successful. No
    // variants gives 0.00 instead of a division by zero.
    double rate = variantCount == 0 ? 0.0
                                    : static_cast<double>(failedCount) /
                                          static_cast<double>(variantCount) * 100.0;
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.2f", rate);
    // Converted to signed before subtracting, so that a failed count above the variant count gives
    // a negative number and does not wrap.
    long long succeeded = static_cast<long long>(variantCount) - failedCount;
    return "Successful : " + std::to_string(succeeded) +
           "    Failed : " + std::to_string(failedCount) + "    Failure rate : " + rateText + "%";
}

std::vector<std::string> failedListNotice(const std::string& listFileName) {
    return {"\nA file containing paths to failed variants (" + listFileName + ")",
            "has been generated in the current directory. This file can be used as a source",
            "of VPL files for quarn.exe by using the command line option -vf."};
}

std::string failedListWriteError(const std::string& listFileName) {
    return "Error: the file containing paths to failed variants (" + listFileName +
           ") could not be written in the current directory.";
}

} // namespace quarn

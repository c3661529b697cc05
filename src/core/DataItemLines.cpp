/*
 * Builds the result texts for data items and returns them, leaving the writing to the caller.
 */
#include "core/DataItemLines.h"

#include "core/HexCode.h"

namespace quarn {

std::string dataItemFailureLine(const std::string& name, const std::string& version,
                                const std::string& message, std::int32_t code) {
    // A code of -2147467259 ends the line with "(0x80004005)".
    return name + " " + version + " failed : " + message + " (" + hexCode(code) + ")";
}

std::string dataItemCheckCompletedLine(std::int32_t succeeded, std::int32_t failed) {
    return "Data item status check completed (" + std::to_string(succeeded) + " succeeded, " +
           std::to_string(failed) + " failed).";
}

} // namespace quarn

#pragma once

#include <cstdint>
#include <string>

namespace quarn {

// "<name> <version> failed : <message> (0x<code>)", the code as its unsigned
// 32-bit value in upper-case hexadecimal.
std::string dataItemFailureLine(const std::string& name, const std::string& version,
                                const std::string& message, std::int32_t code);

// "Data item status check completed (<s> succeeded, <f> failed)."
std::string dataItemCheckCompletedLine(std::int32_t succeeded, std::int32_t failed);

} // namespace quarn

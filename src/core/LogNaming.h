#pragma once

// Names and line form of the ring of numbered log files.

#include "core/FileOrder.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

// The ring's numbers: 00 to 99.
inline constexpr std::size_t kLogRingSize = 100;

// The number after the one of the most recently written log among `logs`
// (ordered by path): "00" when there is none, "00" after "99".
std::string nextLogNumber(const std::vector<FoundFile>& logs);

// logFolder + "quarn_" + number + ".log".
std::string logFilePath(const std::string& logFolder, const std::string& number);

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// "2007-09-28 / 09:05:03.007 : text" (without the line end).
std::string formatLogLine(const LocalTime& time, const std::string& text);

// The time stamp at the start of a log line, as formatLogLine writes it;
// none when the text does not start with one.
std::optional<LocalTime> logLineTime(const std::string& line);

} // namespace quarn

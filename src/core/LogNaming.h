#pragma once

// Names and line form of the ring of numbered log files.

#include "core/FileOrder.h"

#include <string>
#include <vector>

namespace quarn {

// The number after the one of the most recently written log among `logs`
// (ordered by path): "00" when there is none, "00" after "99".
std::string nextLogNumber(const std::vector<FoundFile>& logs);

// logFolder + "quarn_" + number + ".log".
std::string logFilePath(const std::string& logFolder, const std::string& number);

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// "2007-09-28 / 09:05:03.007 : text" (without the line end), the text without
// the line breaks it starts or ends with.
std::string formatLogLine(const LocalTime& time, const std::string& text);

} // namespace quarn

#include "core/LogNaming.h"

#include "core/Options.h"

#include <cstdio>

namespace quarn {

std::string nextLogNumber(const std::vector<FoundFile>& logs) {
    if (logs.empty())
        return "00";
    const FoundFile* newest = nullptr;
    std::uint64_t best = 0;
    for (const FoundFile& log : logs) {
        if (log.lastWriteTime > best) {
            best = log.lastWriteTime;
            newest = &log;
        }
    }
    std::string text;
    if (newest) {
        std::size_t underscore = newest->path.find_last_of('_');
        if (underscore != std::string::npos)
            text = newest->path.substr(underscore + 1, 2);
    }
    if (text == "99")
        return "00";
    int next = toNumber(text) + 1;
    return (next < 10 ? "0" : "") + std::to_string(next);
}

std::string logFilePath(const std::string& logFolder, const std::string& number) {
    return logFolder + "quarn_" + number + ".log";
}

// Line breaks before and after a text place it on the console; in the log
// they would leave a line without its time stamp, so they are left out.
std::string formatLogLine(const LocalTime& t, const std::string& text) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d / %02d:%02d:%02d.%03d : ", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.millisecond);
    const std::size_t first = text.find_first_not_of("\r\n");
    if (first == std::string::npos)
        return stamp;
    return stamp + text.substr(first, text.find_last_not_of("\r\n") - first + 1);
}

} // namespace quarn

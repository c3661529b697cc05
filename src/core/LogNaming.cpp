#include "core/LogNaming.h"

#include "core/Options.h"

#include <cstdio>
#include <string_view>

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

std::string formatLogLine(const LocalTime& t, const std::string& text) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d / %02d:%02d:%02d.%03d : ", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.millisecond);
    return stamp + text;
}

std::optional<LocalTime> logLineTime(const std::string& line) {
    // "YYYY-MM-DD / HH:MM:SS.mmm : ", every digit where formatLogLine puts one.
    constexpr std::string_view shape = "dddd-dd-dd / dd:dd:dd.ddd : ";
    if (line.size() < shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == 'd' ? !digit : line[i] != shape[i])
            return std::nullopt;
    }
    auto field = [&](std::size_t at, std::size_t length) {
        return std::stoi(line.substr(at, length));
    };
    return LocalTime{field(0, 4),  field(5, 2),  field(8, 2), field(13, 2),
                     field(16, 2), field(19, 2), field(22, 3)};
}

} // namespace quarn

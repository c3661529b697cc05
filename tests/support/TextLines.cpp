/*
 * Splits texts into lines and searches them for the tests. Text goes through lines or logTexts
 * first, and the resulting vector is then passed to the search functions, which compare
 * case-sensitively and keep the order of the lines.
 */
#include "TextLines.h"

#include <algorithm>
#include <sstream>

namespace quarn::test {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    // A final line end adds no empty line, but empty lines inside the text are kept:
    // "a\r\n\r\nb\r\n" gives "a", "" and "b".
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> logTexts(const std::string& logContent) {
    std::vector<std::string> result;
    for (const auto& line : lines(logContent)) {
        // "YYYY-MM-DD / hh:mm:ss.mmm : text"
        const std::size_t at = line.find(" : ", 0);
        // Only the first " : " is cut, so "2024-01-02 / 03:04:05.678 : A (1/3) : done." keeps "A
        // (1/3) : done."; a line without one stays whole.
        result.push_back(at == std::string::npos ? line : line.substr(at + 3));
    }
    return result;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t findLineStarting(const std::vector<std::string>& lines, const std::string& start,
                             std::size_t from) {
    // A start at or past the end skips the loop and gives lines.size(), so callers must test the
    // index before using it.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].starts_with(start))
            return i;
    return lines.size();
}

std::size_t countLinesStarting(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); }));
}

std::vector<std::string> linesStarting(const std::vector<std::string>& lines,
                                       const std::string& start) {
    std::vector<std::string> result;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(result),
                 [&](const std::string& l) { return l.starts_with(start); });
    return result;
}

std::vector<std::string> linesAfter(const std::vector<std::string>& lines,
                                    const std::string& start) {
    std::vector<std::string> result;
    // With the start "Load " the line "Load A" gives "A".
    for (const auto& line : lines)
        if (line.starts_with(start))
            result.push_back(line.substr(start.size()));
    return result;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

} // namespace quarn::test

#pragma once

// Lines of the texts that the tests read back: the log (with its time
// stamps), the simulated phone's journal, the console output.

#include <cstddef>
#include <string>
#include <vector>

namespace quarn::test {

// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string> lines(const std::string& text);
// The log lines without their time stamps ("... : text" gives "text").
std::vector<std::string> logTexts(const std::string& logContent);

// Whether `part` occurs in `text`.
bool contains(const std::string& text, const std::string& part);

// The index of the first line at or after `from` that starts with `start`;
// lines.size() when there is none.
std::size_t findLineStarting(const std::vector<std::string>& lines, const std::string& start,
                             std::size_t from = 0);
// How many of the lines start with `start`.
std::size_t countLinesStarting(const std::vector<std::string>& lines, const std::string& start);
// The lines that start with `start`, whole.
std::vector<std::string> linesStarting(const std::vector<std::string>& lines,
                                       const std::string& start);
// The lines that start with `start`, without it.
std::vector<std::string> linesAfter(const std::vector<std::string>& lines,
                                    const std::string& start);
// Whether one of the lines is exactly `text`.
bool hasLine(const std::vector<std::string>& lines, const std::string& text);

} // namespace quarn::test

#pragma once

#include <string>
#include <vector>

namespace bench {

// One line of the simulated Product API's journal:
// "Interface.Method(ARGUMENTS)", with " -> 0xHRESULT" after a failed call.
struct JournalLine {
    std::string operation;              // "Interface.Method"
    std::vector<std::string> arguments; // texts without their quotes
    bool failed = false;
};

// Splits a journal line. Texts are written verbatim in double quotes, so a
// text ends at the quote that is followed by ", " or by the end of the list.
JournalLine parseJournalLine(const std::string& line);

} // namespace bench

#include "JournalLine.h"

#include <string_view>

namespace bench {

namespace {

std::vector<std::string> splitArguments(std::string_view list) {
    std::vector<std::string> arguments;
    while (!list.empty()) {
        size_t end;
        if (list.front() == '"') {
            end = list.find("\", ", 1);
            if (end == std::string_view::npos)
                end = list.size() - 1;
            arguments.emplace_back(list.substr(1, end - 1));
            ++end;
        } else {
            end = list.find(", ");
            if (end == std::string_view::npos)
                end = list.size();
            arguments.emplace_back(list.substr(0, end));
        }
        list.remove_prefix(end < list.size() ? end + 2 : list.size());
    }
    return arguments;
}

} // namespace

JournalLine parseJournalLine(const std::string& line) {
    JournalLine parsed;
    std::string_view text = line;
    const size_t arrow = text.rfind(" -> 0x");
    if (arrow != std::string_view::npos &&
        text.find_first_not_of("0123456789ABCDEF", arrow + 6) == std::string_view::npos) {
        parsed.failed = true;
        text = text.substr(0, arrow);
    }
    const size_t open = text.find('(');
    if (open == std::string_view::npos || text.empty() || text.back() != ')')
        return parsed;
    parsed.operation = text.substr(0, open);
    parsed.arguments = splitArguments(text.substr(open + 1, text.size() - open - 2));
    return parsed;
}

} // namespace bench

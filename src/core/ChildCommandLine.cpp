#include "core/ChildCommandLine.h"

#include "core/TextCase.h"

namespace quarn {

std::string quoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Each backslash before a quote doubled, and the quote escaped.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, backslashes are doubled so that it stays one.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string joinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += quoteArgument(argument);
    }
    return line;
}

std::vector<std::string> phoneProcessArguments(const std::vector<std::string>& stationArguments,
                                               const std::string& connection,
                                               const StationLinkArgument& link) {
    // The link first: the process is the station's phone whatever follows.
    std::vector<std::string> arguments = {kStationLinkSwitch, stationLinkText(link)};
    bool connectionGiven = false;
    for (std::size_t i = 1; i < stationArguments.size(); ++i) {
        if (lowerCase(stationArguments[i]) == "-cf" && i + 1 < stationArguments.size()) {
            if (!connectionGiven) {
                arguments.push_back("-c");
                arguments.push_back(connection);
                connectionGiven = true;
            }
            ++i; // the list's path
            continue;
        }
        arguments.push_back(stationArguments[i]);
    }
    return arguments;
}

std::size_t phoneCommandLineLength(std::size_t programPathLength,
                                   const std::vector<std::string>& stationArguments,
                                   const std::string& connection) {
    const std::vector<std::string> arguments =
        phoneProcessArguments(stationArguments, connection, StationLinkArgument{});
    // The link's text needs no quotes: it holds no blank, tab or quote.
    return programPathLength + 3 + joinCommandLine(arguments).size() - arguments[1].size() +
           kMaxStationLinkLength;
}

} // namespace quarn
